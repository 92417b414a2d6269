/*
 * Keeps a ring of frame stamps, derives the frame rate from its span, prints it with the triangle
 * and texel figures, then restarts the triangle counters for the next frame.
 */
#include "engine/frame/FrameStatistics.h"

#include "base/CpuInfo.h"
#include "engine/overlay/TextOverlay.h"
#include "engine/texture/Texture.h"
#include "render/RenderDriver.h"

SFrameRecord FrameRing[FrameRingSize] = {};
i32 FrameRingWrite = 0;
i32 FrameRingOldest = 0;
float FramesPerSecond = 20.0f;
i32 GraphVariri = 0;

namespace
{
u32 RendererRandomState = 17;
} // namespace

int RendererRandom()
{
	RendererRandomState = RendererRandomState * 214013u + 2531011u;
	return static_cast<int>((RendererRandomState >> 16) & 0x7FFF);
}

void ClearFrameRing()
{
	for (SFrameRecord& record : FrameRing)
	{
		record = SFrameRecord{};
	}
	FrameRingWrite = 0;
	FrameRingOldest = 0;
}

void DrawFrameStatisticsAt(u64 stamp)
{
	// Read before the ring advances: once it is full, the 20 stamps from here to the new one span
	// 19 intervals, matching n = 19.
	const i32 oldest = FrameRingOldest;
	FrameRing[FrameRingWrite] = SFrameRecord{stamp, TrianglesSubmitted, TrianglesDrawn};
	FrameRingWrite = (FrameRingWrite + 1) % FrameRingSize;
	if (FrameRingWrite == FrameRingOldest)
	{
		FrameRingOldest = (FrameRingOldest + 1) % FrameRingSize;
	}
	const u64 d = stamp - FrameRing[oldest].Stamp;
	// The first record after a clear is its own oldest, so d is 0 and nothing is divided or
	// printed.
	if (d != 0)
	{
		if (TicksPerMillisecond == 0)
		{
			CalibrateTimer();
		}
		i32 n = FrameRingWrite - FrameRingOldest;
		if (n < 0)
		{
			n += FrameRingSize;
		}
		const float measured = static_cast<float>(n / (static_cast<double>(d) / (TicksPerMillisecond * 1000.0)));
		FramesPerSecond = measured;
		if (CpuSseUsable != 0 && GraphVariri != 0)
		{
			// The cap jitters between 19.951 and 20.05: a measured 10 becomes 11.5, while 60 drops
			// to about 20.
			const float limit = static_cast<float>((50 - RendererRandom() % 100) * 0.001 + 20);
			const float raised = FramesPerSecond * 1.15f;
			FramesPerSecond = raised < limit ? raised : limit;
		}
		// The counter shows the frames really drawn; the raised rate is the weather's alone.
		DisplayPrintAt(3, 5, "FPS=%.2f  ", static_cast<double>(measured));
		DisplayPrintAt(3, 6, "TPF=%d/%d  ", TrianglesDrawn, TrianglesSubmitted);
		DisplayPrintAt(3, 7, "Mem=%dKB  ",
					   static_cast<int>(static_cast<u64>(TexelsUsedThisFrame) * 2736 / 1024 / 1024));
	}
	TrianglesSubmitted = 0;
	TrianglesDrawn = 0;
}

void DrawFrameStatistics()
{
	DrawFrameStatisticsAt(ReadTimeStamp());
}
