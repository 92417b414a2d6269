// The texel alignment calibration run end to end on the OpenGL, Direct3D and Glide drivers: afterwards the 32 x 32
// pattern drawn with the chosen offsets (unfiltered, as screen textures are drawn) reads back texel for pixel, with
// nothing spilled beside it.
#include "engine/frame/TexelCalibration.h"

#include "engine/settings/GraphicsSettings.h"
#include "engine/texture/TexelWrite.h"
#include "engine/texture/Texture.h"
#include "render/Direct3DFixture.h"

#include <cstdio>
#include <string>

namespace
{
class TexelCalibrationTest : public Direct3DFixture
{
protected:
	void SetUp() override
	{
		Direct3DFixture::SetUp();
		GraphX1 = GraphX2 = GraphS1 = GraphS2 = 0.0f;
		CalibrationPending = 1;
	}

	void TearDown() override
	{
		GraphX1 = GraphX2 = GraphS1 = GraphS2 = 0.0f;
		CalibrationPending = 1;
		Direct3DFixture::TearDown();
	}

	/**
	 * Draws the pattern with the calibrated offsets and compares the 33 x 33 read-back with it: each pixel must show
	 * its one texel, white (every channel at least 0xF0: the drivers scale colour words by 1/256 and Glide reads back
	 * 565) or black, never a blend of neighbours. Answers the first difference, or "".
	 */
	static std::string PatternMismatch()
	{
		CTexture* pattern = CreatePatternTexture(CalibrationSide, CalibrationTexel);
		ClearFrame(0, 0, 0);
		SelectTexture(pattern, 0, FullDetail);
		CRenderDriver::SetBilinearFilter(0);
		CRenderDriver::DrawScreenQuad(GraphX1, GraphX2 + 32.0f, GraphX1, GraphX2 + 32.0f, GraphS1, GraphS2 + 1.0f,
									  GraphS1, GraphS2 + 1.0f, 0xFFFFFFFFu, 0.001f);
		u32 read[33 * 33] = {};
		CRenderDriver::ReadScreenRect(0, 0, 32, 32, read);
		(void)CRenderDriver::EndFrame(0);
		(void)ReleaseTexture(pattern);
		for (u32 row = 0; row <= 32; ++row)
		{
			for (u32 column = 0; column <= 32; ++column)
			{
				// The row below and the column right of the pattern stay black.
				const bool white = row < 32 && column < 32 && CalibrationTexel(row, column) == 0xFFFFFFFFu;
				const u32 seen = read[row * 33 + column] & 0xFFFFFF;
				const bool seenWhite = (seen & 0xF0F0F0) == 0xF0F0F0;
				if (white ? !seenWhite : seen != 0)
				{
					char text[96];
					std::snprintf(text, sizeof(text), "row %u column %u: %06X, wanted %s", row, column, seen,
								  white ? "white" : "black");
					return text;
				}
			}
		}
		return "";
	}
};

enum EDriver
{
	eOpenGL,
	eDirect3D,
	eGlide
};

TEST_F(TexelCalibrationTest, PatternReadsBackExactlyOnEveryDriver)
{
	struct SCase
	{
		EDriver driver;
		const char* name;
	};
	const SCase cases[] = {
		{eOpenGL, "OpenGL"},
		{eDirect3D, "Direct3D"},
		{eGlide, "Glide"},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		GraphX1 = GraphX2 = GraphS1 = GraphS2 = 0.0f;
		CalibrationPending = 1;
		if (c.driver == eOpenGL)
		{
			StartOpenGLTest();
		}
		else
		{
			ASSERT_EQ(c.driver == eDirect3D ? StartDirect3DTest() : StartGlideTest(), 1);
		}
		CalibrateTexelAlignment();
		EXPECT_EQ(CalibrationPending, 0);
		EXPECT_EQ(PatternMismatch(), "") << "offsets " << GraphX1 << ", " << GraphX2 << ", " << GraphS1 << ", "
										 << GraphS2;
		StopDriver();
	}
}

void (*RealReadScreenRect)(i32, i32, i32, i32, u32*) = nullptr;

/** The read-back of a frame buffer that gives every pixel full alpha (or has no alpha bits at all). */
void ReadWithOpaqueAlpha(i32 left, i32 top, i32 right, i32 bottom, u32* out)
{
	RealReadScreenRect(left, top, right, bottom, out);
	for (i32 i = 0; i < (right - left + 1) * (bottom - top + 1); ++i)
	{
		out[i] |= 0xFF000000u;
	}
}

// Black read back as 0xFF000000 beside the pattern must not count as light spilled there: testing the whole word
// disqualified every candidate and left the first one, half a pixel off.
TEST_F(TexelCalibrationTest, OpaqueAlphaInTheReadBackDisqualifiesNothing)
{
	StartOpenGLTest();
	CalibrateTexelAlignment();
	const float plain[4] = {GraphX1, GraphX2, GraphS1, GraphS2};

	GraphX1 = GraphX2 = GraphS1 = GraphS2 = 0.0f;
	CalibrationPending = 1;
	RealReadScreenRect = CRenderDriver::ReadScreenRect;
	CRenderDriver::ReadScreenRect = ReadWithOpaqueAlpha;
	CalibrateTexelAlignment();
	CRenderDriver::ReadScreenRect = RealReadScreenRect;
	EXPECT_FLOAT_EQ(GraphX1, plain[0]);
	EXPECT_FLOAT_EQ(GraphX2, plain[1]);
	EXPECT_FLOAT_EQ(GraphS1, plain[2]);
	EXPECT_FLOAT_EQ(GraphS2, plain[3]);
	EXPECT_EQ(PatternMismatch(), "");
}

i32 (*RealBeginFrame)(const float*, i32) = nullptr;
i32 FramesBegun = 0;
i32 FramesAllowed = 0;

i32 CountedBeginFrame(const float* colour, i32 clear)
{
	++FramesBegun;
	return FramesBegun <= FramesAllowed ? RealBeginFrame(colour, clear) : 0;
}

TEST_F(TexelCalibrationTest, RefusedFrameLeavesItPendingAndSettledDrawsNothing)
{
	StartOpenGLTest();
	RealBeginFrame = CRenderDriver::BeginFrame;
	CRenderDriver::BeginFrame = CountedBeginFrame;
	GraphX1 = 7.0f;

	// A lost device in the middle of the run: nothing stored, tried again with the next frame.
	FramesBegun = 0;
	FramesAllowed = 10;
	CalibrateTexelAlignment();
	EXPECT_EQ(FramesBegun, 11);
	EXPECT_EQ(CalibrationPending, 1);
	EXPECT_FLOAT_EQ(GraphX1, 7.0f);

	FramesBegun = 0;
	FramesAllowed = 1 << 20;
	CalibrateTexelAlignment();
	EXPECT_EQ(CalibrationPending, 0);
	EXPECT_EQ(FramesBegun, 512) << "every candidate whose first three fields lie in 0..3";

	// Settled (or set by hand): no frame at all.
	FramesBegun = 0;
	CalibrateTexelAlignment();
	EXPECT_EQ(FramesBegun, 0);
	CRenderDriver::BeginFrame = RealBeginFrame;
	EXPECT_EQ(PatternMismatch(), "");
}
} // namespace
