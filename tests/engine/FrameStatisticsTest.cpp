#include "engine/frame/FrameStatistics.h"

#include "base/CpuInfo.h"
#include "engine/overlay/TextOverlay.h"
#include "render/RenderDriver.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace
{
class FrameStatisticsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		savedTicks = TicksPerMillisecond;
		savedSse = CpuSseUsable;
		TicksPerMillisecond = 1000;
		ClearFrameRing();
		DisplayClear();
	}
	void TearDown() override
	{
		TicksPerMillisecond = savedTicks;
		CpuSseUsable = savedSse;
		GraphVariri = 0;
	}
	/** Runs @p frames frames @p milliseconds apart; answers the last shown rate. */
	static float RunFrames(int frames, u64 milliseconds)
	{
		for (int i = 1; i <= frames; ++i)
		{
			TrianglesSubmitted = 10;
			TrianglesDrawn = 7;
			DrawFrameStatisticsAt(static_cast<u64>(i) * milliseconds * 1000);
		}
		return FramesPerSecond;
	}
	static std::string OverlayLine(i32 row)
	{
		const char* start = reinterpret_cast<const char*>(OverlayText + row * OverlayColumns + 3);
		return std::string(start, strnlen(start, OverlayColumns - 3));
	}
	u32 savedTicks = 0;
	u32 savedSse = 0;
};
} // namespace

TEST_F(FrameStatisticsTest, TwentyFiveFramesAtFiftyMillisecondsShowTwenty)
{
	EXPECT_NEAR(RunFrames(25, 50), 20.0f, 1e-3f);
	EXPECT_EQ(OverlayLine(5), "FPS=20.00  ");
	EXPECT_EQ(OverlayLine(6), "TPF=7/10  ");
	EXPECT_EQ(TrianglesSubmitted, 0);
	EXPECT_EQ(TrianglesDrawn, 0);
}

// With SSE present and "Graph.Variri" on (its default) the weather's rate moves toward 20, while the counter shows
// the rate measured. The counter once showed the raised rate: 1.15 times the real one.
TEST_F(FrameStatisticsTest, SmoothedRateMovesTowardTwentyButTheCounterShowsTheMeasuredRate)
{
	CpuSseUsable = 1;
	GraphVariri = 1;
	EXPECT_NEAR(RunFrames(25, 100), 11.5f, 1e-3f);
	EXPECT_EQ(OverlayLine(5), "FPS=10.00  ");
	ClearFrameRing();
	const float raised = RunFrames(25, 1000 / 30);
	EXPECT_GE(raised, 19.951f);
	EXPECT_LE(raised, 20.050f);
	EXPECT_EQ(OverlayLine(5), "FPS=30.30  ") << "20 frames in 19 x 33 ms";
}

TEST_F(FrameStatisticsTest, FirstFramePrintsNothing)
{
	DrawFrameStatisticsAt(5000);
	EXPECT_EQ(OverlayLine(5), "");
}
