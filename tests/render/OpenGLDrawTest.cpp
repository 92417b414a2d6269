// The OpenGL back end's frame, render state, triangle slots, screen quads, read-back, face lists and the deferred
// queue, drawn on Mesa off screen and checked by reading pixels back.
#include "OpenGLFixture.h"
#include "engine/texture/Texture.h"
#include "platform/Gl.h"
#include "render/ScreenVertex.h"
#include "render/opengl/OpenGLDriver.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Draws small scenes through the CRenderDriver slots and compares pixels, counters and texture
// reference counts with known values. OpenGLFixture starts the driver and allocates the render
// buffers before a test and undoes both after it. In between, a test clears a frame, sets state,
// draws and reads back. Geometry goes to the slots directly, or as records in the shared
// ScreenVertices buffer that the faces of a CFaceList index. Triangles and GlPixel count y
// upwards, while screen quads and ReadScreenRect count rows from the top.
const float White[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float Red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
const float Green[4] = {0.0f, 1.0f, 0.0f, 1.0f};

// A triangle covering the square (x0, y0)-(x1, y1) of OpenGL pixels, at depth z, in one colour.
void FillRect(float x0, float y0, float x1, float y1, float z, const float* colour)
{
	// Both legs are twice the side of the square, so the long edge passes through (x1, y1). For
	// (0, 0)-(40, 40) the corners are (0, 0), (80, 0) and (0, 80). The triangle therefore also
	// paints outside the square, up to x + y = 80, and a pixel meant to stay background must lie
	// beyond that line, as (60, 60) does.
	const float a[3] = {x0, y0, z};
	const float b[3] = {x0 + 2.0f * (x1 - x0), y0, z};
	const float c[3] = {x0, y0 + 2.0f * (y1 - y0), z};
	CRenderDriver::DrawTriangle(a, colour, 0, 0, b, colour, 0, 0, c, colour, 0, 0);
}

// Same shape as FillRect, but through the slot that passes the fourth colour component on, which
// the blending tests need for their alpha.
void FillRectRGBA(float x0, float y0, float x1, float y1, float z, const float* colour)
{
	const float a[3] = {x0, y0, z};
	const float b[3] = {x0 + 2.0f * (x1 - x0), y0, z};
	const float c[3] = {x0, y0 + 2.0f * (y1 - y0), z};
	CRenderDriver::DrawTriangleRGBA(a, colour, 0, 0, b, colour, 0, 0, c, colour, 0, 0);
}

// Compares the three colour bytes one at a time, because a difference of the whole words would mix
// the channels. With a tolerance of 1, 127 matches 128 in a channel but 126 does not. Bits 24-31
// are ignored.
i32 Near(u32 a, u32 b, u32 tolerance)
{
	for (int shift = 0; shift < 24; shift += 8)
	{
		// The bytes become signed before the subtraction, so a darker first pixel gives a small
		// negative difference instead of wrapping round.
		const int ca = static_cast<int>((a >> shift) & 0xFF);
		const int cb = static_cast<int>((b >> shift) & 0xFF);
		if (std::abs(ca - cb) > static_cast<int>(tolerance))
		{
			return 0;
		}
	}
	return 1;
}

// Views the shared vertex buffer in the layout of this back end. The pointer is good only while
// the render buffers are allocated, so it is fetched anew on each use.
COpenGLScreenVertex* Records()
{
	return reinterpret_cast<COpenGLScreenVertex*>(ScreenVertices);
}

// Fills a record as a transform would leave it for the face lists. The index is not checked, and
// fields not named here keep what an earlier write left. A test that wants fog must change Fog
// after this call, since 255 leaves the colour unfogged.
void SetRecord(i32 i, float x, float y, float z, const float* colour, i32 clip = 0)
{
	COpenGLScreenVertex& r = Records()[i];
	r.x = x;
	r.y = y;
	r.z = z;
	r.r = colour[0];
	r.g = colour[1];
	r.b = colour[2];
	r.u = 0.0f;
	r.v = 0.0f;
	r.Fog = 255.0f;
	r.Clip = clip;
}
} // namespace

class OpenGLDrawTest : public OpenGLFixture
{
};

TEST_F(OpenGLDrawTest, StartSetsTheSharedValues)
{
	EXPECT_EQ(DriverRunning, 1);
	EXPECT_EQ(ScreenWidth, Width);
	EXPECT_EQ(ScreenHeight, Height);
	EXPECT_EQ(ColorScale, 1.0f);
	EXPECT_EQ(TexCoordScale, 1.0f);
	EXPECT_EQ(PickWinding, 0);
	EXPECT_EQ(ScreenScaleX, Width / 2.0f);
	EXPECT_GT(ScreenScaleY, 0.0f) << "y points up under OpenGL";
	EXPECT_EQ(ScreenHalfHeight, Height / 2.0f);
	EXPECT_EQ(CRenderDriver::HasFogCoordinates(), 1) << "Mesa has the fog coordinate";
	// The off-screen display has no gamma ramp.
	EXPECT_EQ(GammaAvailable, 0);
	EXPECT_GE(OpenGLVersion, 65537u);
	EXPECT_EQ(CRenderDriver::TransformVertices, CRenderDriver::TransformVerticesX87);
	// These slots stay null under this driver, so a caller has to test them before calling through
	// them.
	EXPECT_EQ(CRenderDriver::SetBlendModulate, nullptr);
	EXPECT_EQ(CRenderDriver::EnablePassThrough, nullptr);
	EXPECT_EQ(CRenderDriver::UploadTextureUnit1, nullptr);
}

TEST_F(OpenGLDrawTest, ClearedFrameHasTheClearColourEverywhere)
{
	ClearFrame(51, 102, 204);
	// The rectangle includes both its corners: columns 0 to 127 and rows 0 to 94 make 128 x 95
	// pixels. The row count is Height - 1 because row 0 of the read-back lies one row below
	// OpenGL's top row.
	std::vector<u32> pixels(static_cast<std::size_t>(Width) * (Height - 1));
	CRenderDriver::ReadScreenRect(0, 0, Width - 1, Height - 2, pixels.data());
	for (u32 p : pixels)
	{
		// The top byte is masked off, so the comparison does not depend on the alpha that the
		// read-back returns.
		ASSERT_EQ(p & 0xFFFFFF, Rgb(51, 102, 204));
	}
	EXPECT_EQ(DepthNear, 0.0f);
	EXPECT_EQ(DepthFar, 1.0f);
}

TEST_F(OpenGLDrawTest, FrameWithoutClearKeepsColourAndDepth)
{
	ClearFrame(0, 0, 0);
	FillRect(0, 0, 40, 40, 0.5f, Red);
	// Blue occurs nowhere else in this test, so a frame start that cleared in spite of the 0 would
	// show at (60, 60), which the red triangle does not reach.
	const float other[4] = {0.0f, 0.0f, 1.0f, 1.0f};
	ASSERT_EQ(CRenderDriver::BeginFrame(other, 0), 1);
	CRenderDriver::EnableTextures(nullptr);
	EXPECT_EQ(GlPixel(10, 10), Rgb(255, 0, 0)) << "colour buffer kept";
	EXPECT_EQ(GlPixel(60, 60), Rgb(0, 0, 0));
	// The depth buffer still holds 0.5 where the red triangle is: a farther triangle does not pass.
	FillRect(0, 0, 40, 40, 0.7f, Green);
	EXPECT_EQ(GlPixel(10, 10), Rgb(255, 0, 0));
	// 0.3 is nearer than the stored 0.5 and passes, which shows that the 0.7 triangle was stopped
	// by depth and not by some other state.
	FillRect(0, 0, 40, 40, 0.3f, Green);
	EXPECT_EQ(GlPixel(10, 10), Rgb(0, 255, 0));
}

TEST_F(OpenGLDrawTest, ColouredTriangleIsDrawnWhereItLies)
{
	ClearFrame(0, 0, 0);
	const float a[3] = {10.0f, 10.0f, 0.5f};
	const float b[3] = {70.0f, 10.0f, 0.5f};
	const float c[3] = {10.0f, 70.0f, 0.5f};
	CRenderDriver::DrawTriangle(a, Red, 0, 0, b, Green, 0, 0, c, Green, 0, 0);
	EXPECT_EQ(TrianglesSubmitted, 1);
	EXPECT_EQ(TrianglesDrawn, 1);
	// Pixels are sampled at their centres, half a pixel inside the corner, so a little of the
	// other vertices' colour is mixed in. Red is about 59/60 of full here, roughly 251, hence the
	// tolerance of 8.
	EXPECT_TRUE(Near(GlPixel(10, 10), Rgb(255, 0, 0), 8)) << "colour of the first vertex at its corner";
	EXPECT_TRUE(Near(GlPixel(68, 10), Rgb(0, 255, 0), 8));
	// Near (30, 30) the three vertices weigh about a third each, so the red and the green part
	// must both be above zero.
	const u32 middle = GlPixel(30, 30);
	EXPECT_GT(middle & 0xFF, 0u);
	EXPECT_GT((middle >> 8) & 0xFF, 0u) << "colours are interpolated";
	EXPECT_EQ(GlPixel(60, 60), Rgb(0, 0, 0)) << "outside the triangle";
	EXPECT_EQ(GlPixel(5, 5), Rgb(0, 0, 0));
}

TEST_F(OpenGLDrawTest, RejectionDropsVerticesOutsideTheGuardRange)
{
	struct CCase
	{
		float x, y, z;
		bool drawn;
	};
	// A NaN compares false with everything, so a range check that only asks whether a value is too
	// large would let it through. The check has to accept what is inside the range instead.
	const float nan = std::numeric_limits<float>::quiet_NaN();
	// The limits themselves are still accepted: 2000 and -2000 for x, and 1 for z. The smallest
	// steps beyond them, such as 2000.5 or 1.0001, drop the whole triangle.
	const CCase cases[] = {
		{2000.0f, 0.0f, 0.5f, true},   {2000.5f, 0.0f, 0.5f, false}, {-2000.0f, 0.0f, 0.5f, true},
		{0.0f, -2000.5f, 0.5f, false}, {0.0f, 0.0f, 1.0f, true},     {0.0f, 0.0f, -0.0001f, false},
		{0.0f, 0.0f, 1.0001f, false},  {nan, 0.0f, 0.5f, false},     {0.0f, 0.0f, nan, false},
	};
	ClearFrame(0, 0, 0);
	for (const CCase& k : cases)
	{
		// Both counters run on until someone resets them, so they are zeroed for each case to make
		// the expected values 1 and 0 or 1.
		TrianglesSubmitted = 0;
		TrianglesDrawn = 0;
		const float a[3] = {k.x, k.y, k.z};
		const float b[3] = {10.0f, 0.0f, 0.5f};
		const float c[3] = {0.0f, 10.0f, 0.5f};
		// The vertex under test goes in second place, between two good ones, so checking just the
		// first vertex would not be enough.
		CRenderDriver::DrawTriangleRGBA(b, Red, 0, 0, a, Red, 0, 0, c, Red, 0, 0);
		EXPECT_EQ(TrianglesSubmitted, 1) << k.x << " " << k.y << " " << k.z;
		EXPECT_EQ(TrianglesDrawn, k.drawn ? 1 : 0) << k.x << " " << k.y << " " << k.z;
	}
}

// Screen y points up here: the triangle that the Direct3D and Glide slots draw as (0, 0), (0, 10), (10, 0) lies
// mirrored on this screen as (0, 0), (0, -10), (10, 0) and turns the other way round, as listed below. The culled
// slots once used the other drivers' comparison as it stood and drew every mesh inside out.
TEST_F(OpenGLDrawTest, CulledSlotsDropTrianglesFacingAway)
{
	ClearFrame(0, 0, 0);
	const float p0[3] = {0.0f, 0.0f, 0.5f};
	const float p1[3] = {0.0f, 10.0f, 0.5f};
	const float p2[3] = {10.0f, 0.0f, 0.5f};
	// The cross product of the edges p0-p1 and p0-p2 is 0 * 0 - 10 * 10 = -100, clockwise with y
	// up, so the triangle is dropped. Swapping p1 and p2 in the next call gives +100 and it is
	// drawn.
	CRenderDriver::DrawTriangleFogCulled(p0, Red, 0, 0, 255, p1, Red, 0, 0, 255, p2, Red, 0, 0, 255);
	EXPECT_EQ(TrianglesSubmitted, 1);
	EXPECT_EQ(TrianglesDrawn, 0);
	CRenderDriver::DrawTriangleFogCulled(p0, Red, 0, 0, 255, p2, Red, 0, 0, 255, p1, Red, 0, 0, 255);
	EXPECT_EQ(TrianglesDrawn, 1);
	CRenderDriver::DrawTriangleRGBAFogCulled(p0, Red, 0, 0, 255, p1, Red, 0, 0, 255, p2, Red, 0, 0, 255);
	// A culled triangle still counts as submitted; the drawn counter is the one that tells the two
	// apart.
	EXPECT_EQ(TrianglesSubmitted, 3);
	EXPECT_EQ(TrianglesDrawn, 1);
	// The unculled slot draws either winding.
	CRenderDriver::DrawTriangleFog(p0, Red, 0, 0, 255, p1, Red, 0, 0, 255, p2, Red, 0, 0, 255);
	EXPECT_EQ(TrianglesDrawn, 2);
}

TEST_F(OpenGLDrawTest, ScreenQuadCountsTwoTrianglesAndScalesColourBy256)
{
	ClearFrame(0, 0, 0);
	// The arguments are left, right, top and bottom, with y counted down from the top. The right
	// and bottom edges are exclusive, so the quad fills columns 10 to 29 and rows 5 to 14, which
	// is the 20 x 10 block read below.
	CRenderDriver::DrawScreenQuad(10.0f, 30.0f, 5.0f, 15.0f, 0, 1, 0, 1, 0xFFFFFFFFu, 0.5f);
	EXPECT_EQ(TrianglesSubmitted, 2);
	EXPECT_EQ(TrianglesDrawn, 2);
	// 255 / 256 of full colour: 254 in every channel.
	std::vector<u32> pixels(20 * 10);
	CRenderDriver::ReadScreenRect(10, 5, 29, 14, pixels.data());
	for (u32 p : pixels)
	{
		ASSERT_EQ(p & 0xFFFFFF, Rgb(254, 254, 254));
	}
	// The read-back rectangle of the quad is exactly its rectangle: one row or column more is background.
	u32 outside[4] = {};
	// One single-pixel read on each side, in the order left, right, above and below, so a quad
	// shifted by one pixel in any direction fails.
	CRenderDriver::ReadScreenRect(9, 5, 9, 5, &outside[0]);
	CRenderDriver::ReadScreenRect(30, 5, 30, 5, &outside[1]);
	CRenderDriver::ReadScreenRect(10, 4, 10, 4, &outside[2]);
	CRenderDriver::ReadScreenRect(10, 15, 10, 15, &outside[3]);
	for (u32 p : outside)
	{
		EXPECT_EQ(p & 0xFFFFFF, 0u);
	}
}

TEST_F(OpenGLDrawTest, ReadScreenRectGivesRowsFromTheTop)
{
	ClearFrame(0, 0, 0);
	// Three quads, each one row high, are stacked from the top. Their colour words carry red in
	// the lowest byte, so 0xFF0000FF is red and 0xFFFF0000 is blue.
	CRenderDriver::DrawScreenQuad(0.0f, 4.0f, 0.0f, 1.0f, 0, 0, 0, 0, 0xFF0000FFu, 0.5f);
	CRenderDriver::DrawScreenQuad(0.0f, 4.0f, 1.0f, 2.0f, 0, 0, 0, 0, 0xFF00FF00u, 0.5f);
	CRenderDriver::DrawScreenQuad(0.0f, 4.0f, 2.0f, 3.0f, 0, 0, 0, 0, 0xFFFF0000u, 0.5f);
	u32 two[2 * 4] = {};
	// Rows are packed without padding, at the width of the rectangle: with columns 0 to 3 the
	// second row starts at index 4.
	CRenderDriver::ReadScreenRect(0, 0, 3, 1, two);
	EXPECT_EQ(two[0] & 0xFFFFFF, Rgb(254, 0, 0)) << "first row is the top row";
	EXPECT_EQ(two[4] & 0xFFFFFF, Rgb(0, 254, 0));
	u32 three[3] = {};
	CRenderDriver::ReadScreenRect(1, 0, 1, 2, three);
	EXPECT_EQ(three[0] & 0xFFFFFF, Rgb(254, 0, 0));
	EXPECT_EQ(three[1] & 0xFFFFFF, Rgb(0, 254, 0));
	EXPECT_EQ(three[2] & 0xFFFFFF, Rgb(0, 0, 254));
	// An empty rectangle writes nothing.
	u32 guard = 0xDEADBEEFu;
	// The right column 4 lies left of column 5, so the width is 4 - 5 + 1 = 0 and the guard word
	// must survive.
	CRenderDriver::ReadScreenRect(5, 5, 4, 5, &guard);
	EXPECT_EQ(guard, 0xDEADBEEFu);
}

TEST_F(OpenGLDrawTest, DepthTestAndDepthWrite)
{
	ClearFrame(0, 0, 0);
	FillRect(0, 0, 40, 40, 0.5f, Red);
	FillRect(0, 0, 40, 40, 0.7f, Green);
	EXPECT_EQ(GlPixel(10, 10), Rgb(255, 0, 0)) << "farther triangle fails less-or-equal";
	FillRect(0, 0, 40, 40, 0.5f, Green);
	EXPECT_EQ(GlPixel(10, 10), Rgb(0, 255, 0)) << "equal depth passes";

	// Disabling GL_DEPTH_TEST in OpenGL also stops depth writes. This slot has to let every
	// fragment pass and still store its depth, which the 0.8 triangle at the end depends on.
	CRenderDriver::SetDepthTest(0);
	FillRect(0, 0, 40, 40, 0.9f, Red);
	EXPECT_EQ(GlPixel(10, 10), Rgb(255, 0, 0)) << "always passes with the test off";
	CRenderDriver::SetDepthTest(1);

	// The test-off triangle wrote 0.9. With depth writes off a near triangle leaves it so, and 0.8 still passes.
	CRenderDriver::SetDepthWrite(0);
	FillRect(0, 0, 40, 40, 0.1f, Green);
	CRenderDriver::SetDepthWrite(1);
	EXPECT_EQ(GlPixel(10, 10), Rgb(0, 255, 0));
	// This passes only if 0.9 is still stored. Had the test-off triangle not written, 0.5 would
	// stop it; had the near green one written, 0.1 would.
	FillRect(0, 0, 40, 40, 0.8f, Red);
	EXPECT_EQ(GlPixel(10, 10), Rgb(255, 0, 0)) << "0.8 passes against the 0.9 written before";
}

TEST_F(OpenGLDrawTest, DepthRangeMapsTriangleDepths)
{
	ClearFrame(0, 0, 0);
	CRenderDriver::SetDepthRange(0.0f, 0.5f);
	EXPECT_EQ(DepthFar, 0.5f);
	FillRect(0, 0, 40, 40, 0.8f, Red); // lands at 0.4
	// Starting a frame puts the depth range back to 0..1 while the depth buffer keeps its 0.4.
	// With the old range still in force, 0.45 would land at 0.225 and wrongly pass.
	ASSERT_EQ(CRenderDriver::BeginFrame(White, 0), 1);
	CRenderDriver::EnableTextures(nullptr);
	EXPECT_EQ(DepthFar, 1.0f);
	FillRect(0, 0, 40, 40, 0.45f, Green);
	EXPECT_EQ(GlPixel(10, 10), Rgb(255, 0, 0)) << "0.45 is behind the mapped 0.4";
}

TEST_F(OpenGLDrawTest, BlendModes)
{
	ClearFrame(0, 0, 0);
	CRenderDriver::SetDepthTest(0);
	CRenderDriver::SetBlendAlpha();
	const float halfRed[4] = {1.0f, 0.0f, 0.0f, 0.5f};
	// Half of full red over black is 0.5 * 255 = 127.5, so either rounding is accepted.
	FillRectRGBA(0, 0, 40, 40, 0.5f, halfRed);
	EXPECT_TRUE(Near(GlPixel(10, 10), Rgb(128, 0, 0), 1));

	CRenderDriver::SetBlendAdditive();
	const float green[4] = {0.0f, 0.4f, 0.0f, 1.0f};
	// The place is clear of the red triangle, which ends at x + y = 80, so the sum starts from
	// black. Two layers of 0.4 add up to 0.8, and 0.8 * 255 = 204.
	FillRectRGBA(90, 50, 100, 60, 0.5f, green);
	FillRectRGBA(90, 50, 100, 60, 0.5f, green);
	EXPECT_TRUE(Near(GlPixel(92, 52), Rgb(0, 204, 0), 1));

	CRenderDriver::SetBlendNone();
	FillRectRGBA(0, 0, 40, 40, 0.5f, halfRed);
	EXPECT_EQ(GlPixel(10, 10), Rgb(255, 0, 0)) << "no blending: alpha ignored";
}

TEST_F(OpenGLDrawTest, StateSlotsSetOpenGLState)
{
	ClearFrame(0, 0, 0);
	CRenderDriver::SetFog(1);
	EXPECT_EQ(glIsEnabled(GL_FOG), GL_TRUE);
	CRenderDriver::SetFog(0);
	EXPECT_EQ(glIsEnabled(GL_FOG), GL_FALSE);
	CRenderDriver::SetDither(0);
	EXPECT_EQ(glIsEnabled(GL_DITHER), GL_FALSE);
	CRenderDriver::SetDither(1);
	EXPECT_EQ(glIsEnabled(GL_DITHER), GL_TRUE);
	const float fog[3] = {0.25f, 0.5f, 0.75f};
	// The slot reads three components; OpenGL keeps four, and the fourth is expected back as 0.
	CRenderDriver::SetFogColor(fog);
	GLfloat got[4] = {};
	glGetFloatv(GL_FOG_COLOR, got);
	EXPECT_FLOAT_EQ(got[0], 0.25f);
	EXPECT_FLOAT_EQ(got[2], 0.75f);
	EXPECT_FLOAT_EQ(got[3], 0.0f);
	EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_FALSE) << "EnableTextures (null) draws untextured";
	// OpenGL holds an error until it is asked for, so one query at the end also catches errors
	// raised by the earlier calls.
	EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

// The fog values of the slots, the face lists and the screen quads move a pixel towards the fog colour as the other
// drivers do: 255 keeps the colour, 0 is the fog colour. Without them the land far from the start camera went black
// where the drivers with fog coordinates showed the sky's colour.
TEST_F(OpenGLDrawTest, FogValuesBlendTowardsTheFogColour)
{
	ClearFrame(0, 0, 0);
	const float blue[3] = {0.0f, 0.0f, 1.0f};
	CRenderDriver::SetFogColor(blue);
	CRenderDriver::SetFog(1);
	// The weight of the triangle's own colour is fog / 255, held within 0 and 1. For 102 it is
	// 0.4, giving red 0.4 * 255 = 102 and blue 0.6 * 255 = 153. -7 acts like 0 and 400 like 255.
	struct
	{
		float fog;
		u32 expected;
	} const cases[] = {{255.0f, Rgb(255, 0, 0)},
					   {0.0f, Rgb(0, 0, 255)},
					   {-7.0f, Rgb(0, 0, 255)},
					   {102.0f, Rgb(102, 0, 153)},
					   {400.0f, Rgb(255, 0, 0)}};
	float x = 0.0f;
	for (const auto& k : cases)
	{
		const float a[3] = {x, 0.0f, 0.5f};
		const float b[3] = {x + 20.0f, 0.0f, 0.5f};
		const float c[3] = {x, 20.0f, 0.5f};
		CRenderDriver::DrawTriangleFog(a, Red, 0, 0, k.fog, b, Red, 0, 0, k.fog, c, Red, 0, 0, k.fog);
		EXPECT_TRUE(Near(GlPixel(static_cast<i32>(x) + 3, 3), k.expected, 2))
			<< k.fog << " " << std::hex << GlPixel(static_cast<i32>(x) + 3, 3);
		// Each case gets its own 20 pixel wide place, so no triangle covers an earlier one and
		// five of them fit into the 128 columns.
		x += 20.0f;
	}
	// A face list's records carry their own fog value.
	SetRecord(0, 0.0f, 40.0f, 0.5f, Red);
	SetRecord(1, 20.0f, 40.0f, 0.5f, Red);
	SetRecord(2, 0.0f, 60.0f, 0.5f, Red);
	// SetRecord has just stored 255 in each record, so the fog value must be lowered after it.
	for (i32 i = 0; i < 3; ++i)
	{
		Records()[i].Fog = 0.0f;
	}
	CFaceList faces;
	faces.Add(CFace{0, 1, 2, 1});
	CRenderDriver::EnableTextures(nullptr);
	CRenderDriver::DrawPolygonList(nullptr, &faces, 1);
	EXPECT_TRUE(Near(GlPixel(3, 43), Rgb(0, 0, 255), 2)) << std::hex << GlPixel(3, 43);
	// Slots without fog values, and screen quads, are never fogged.
	FillRect(40.0f, 40.0f, 60.0f, 60.0f, 0.5f, Red);
	EXPECT_TRUE(Near(GlPixel(43, 43), Rgb(255, 0, 0), 1)) << std::hex << GlPixel(43, 43);
	CRenderDriver::DrawScreenQuad(80.0f, 100.0f, 40.0f, 60.0f, 0, 0, 0, 0, 0xFF0000FFu, 0.5f);
	// Quad rows count from the top and GlPixel from the bottom: y = 96 - 43 = 53 reads screen row
	// 96 - 2 - 53 = 41, inside the quad's rows 40 to 59.
	EXPECT_TRUE(Near(GlPixel(83, Height - 43), Rgb(254, 0, 0), 1)) << std::hex << GlPixel(83, Height - 43);
	CRenderDriver::SetFog(0);
}

TEST_F(OpenGLDrawTest, PolygonListDrawsSelectedVisibleFrontFaces)
{
	ClearFrame(0, 0, 0);
	// Faces in screen space, y up; (a, b, c) front-facing: counter-clockwise as seen.
	SetRecord(0, 10, 10, 0.5f, Red);
	SetRecord(1, 50, 10, 0.5f, Red);
	SetRecord(2, 10, 50, 0.5f, Red);
	SetRecord(3, 70, 10, 0.5f, Green);
	SetRecord(4, 110, 10, 0.5f, Green, 1); // clipped
	SetRecord(5, 70, 50, 0.5f, Green);
	CFaceList faces;
	faces.Add(CFace{0, 1, 2, 1});
	faces.Add(CFace{3, 4, 5, 1});
	faces.Add(CFace{0, 2, 1, 1});     // faces away
	faces.Add(CFace{0, 1, 2, 2});     // not selected by mask 1
	faces.Add(CFace{0, 1, 60000, 1}); // index outside the buffer
	CTexture* texture = CreateTexture(1, 1, 1, 0, "white");
	// An opaque white texel leaves the vertex colour unchanged, so pure red is expected on the
	// screen.
	texture->Images[0].Pixels[0] = 0xFFFFFFFFu;
	CRenderDriver::DrawPolygonList(texture, &faces, 1);
	// The submitted counter takes the whole list, including faces that the mask, the winding, the
	// clip flag or the index check then drops. Only the first face passes all four.
	EXPECT_EQ(TrianglesSubmitted, 5);
	EXPECT_EQ(TrianglesDrawn, 1);
	EXPECT_EQ(DeferredTriangleCount, 0);
	EXPECT_EQ(GlPixel(15, 15), Rgb(255, 0, 0));
	EXPECT_EQ(GlPixel(75, 15), Rgb(0, 0, 0)) << "a face with a clipped vertex is not drawn";
	texture->Unload();
	ReleaseTexture(texture);
}

TEST_F(OpenGLDrawTest, BlendedFacesWaitForTheFlushAndAFlushDoesNotEmptyTheQueue)
{
	ClearFrame(0, 0, 0);
	const float grey[4] = {0.25f, 0.25f, 0.25f, 1.0f};
	SetRecord(0, 10, 10, 0.5f, grey);
	SetRecord(1, 50, 10, 0.5f, grey);
	SetRecord(2, 10, 50, 0.5f, grey);
	CFaceList faces;
	faces.Add(CFace{0, 1, 2, 1});
	// Half-transparent white: each flush blends the grey in by half.
	CTexture* texture = CreateTexture(1, 1, 1, 0x80, "blended");
	texture->Images[0].Pixels[0] = 0x80FFFFFFu;
	CRenderDriver::DrawPolygonList(texture, &faces, 1);
	EXPECT_EQ(DeferredTriangleCount, 1);
	EXPECT_EQ(texture->RefCount, 2) << "the queue slot holds a reference";
	EXPECT_EQ(TrianglesDrawn, 0);
	EXPECT_EQ(GlPixel(15, 15), Rgb(0, 0, 0)) << "nothing drawn before the flush";
	// The records may change after queueing: the queue keeps its own copy.
	SetRecord(0, 100, 100, 0.5f, Red);

	// With the depth test off, the colours read below depend on the blending alone.
	CRenderDriver::SetDepthTest(0);
	CRenderDriver::FlushDeferredTriangles(0);
	EXPECT_EQ(TrianglesDrawn, 1);
	// The grey is 0.25 * 255, about 64, and half of it over black gives 32. The second flush adds
	// half the grey to half of what is there: 32 + 16 = 48.
	EXPECT_TRUE(Near(GlPixel(15, 15), Rgb(32, 32, 32), 1));
	CRenderDriver::FlushDeferredTriangles(0);
	EXPECT_EQ(TrianglesDrawn, 2);
	EXPECT_EQ(DeferredTriangleCount, 1) << "the caller empties the queue";
	EXPECT_TRUE(Near(GlPixel(15, 15), Rgb(48, 48, 48), 2)) << "a second flush draws again";

	// Resetting the count does not drop the slot's reference, so one is left after the release.
	// Freeing the buffers gives it up, and allocating them again leaves TearDown the state it
	// expects.
	DeferredTriangleCount = 0;
	texture->Unload();
	EXPECT_EQ(ReleaseTexture(texture), 1);
	FreeRenderBuffers();
	AllocateRenderBuffers();
}

TEST_F(OpenGLDrawTest, DeferredQueueDropsTrianglesBeyondItsSize)
{
	CTexture* texture = CreateTexture(1, 1, 1, 0x80, "blended");
	const CScreenVertexRecord record = {};
	for (i32 i = 0; i < MaxDeferredTriangles; ++i)
	{
		ASSERT_EQ(QueueDeferredTriangle(record, record, record, texture, 0), 1);
	}
	// A full queue refuses with 0 and changes neither the count nor the texture's references.
	EXPECT_EQ(QueueDeferredTriangle(record, record, record, texture, 0), 0);
	EXPECT_EQ(DeferredTriangleCount, MaxDeferredTriangles);
	EXPECT_EQ(texture->RefCount, 1 + MaxDeferredTriangles) << "a dropped triangle holds no reference";
	// Reusing a slot releases the reference it held from the earlier frame.
	DeferredTriangleCount = 0;
	CTexture* other = CreateTexture(1, 1, 1, 0x80, "other");
	// The first slot now holds the other texture, so the old one loses exactly one reference: from
	// 1 + MaxDeferredTriangles to MaxDeferredTriangles.
	ASSERT_EQ(QueueDeferredTriangle(record, record, record, other, 0), 1);
	EXPECT_EQ(texture->RefCount, MaxDeferredTriangles);
	EXPECT_EQ(other->RefCount, 2);
	// The count is 1 here, yet all the slots beyond it still hold the old texture. Freeing must
	// therefore go over the whole queue, not just the counted part.
	FreeRenderBuffers();
	EXPECT_EQ(texture->RefCount, 1);
	EXPECT_EQ(other->RefCount, 1);
	ReleaseTexture(texture);
	ReleaseTexture(other);
	AllocateRenderBuffers();
}

TEST_F(OpenGLDrawTest, HitTestFacesFindsThePickPointInsideAFace)
{
	SetRecord(0, 10, 10, 0.5f, Red);
	SetRecord(1, 50, 10, 0.5f, Red);
	SetRecord(2, 10, 50, 0.5f, Red);
	CFaceList faces;
	faces.Add(CFace{0, 1, 2, 0});
	// The long edge of the face is x + y = 60, so (20, 20) lies inside it and (45, 45) outside.
	PickPoint[0] = 20.0f;
	PickPoint[1] = 20.0f;
	EXPECT_EQ(CRenderDriver::HitTestFaces(&faces), 1) << "the face mask is not consulted";
	PickPoint[0] = 45.0f;
	PickPoint[1] = 45.0f;
	EXPECT_EQ(CRenderDriver::HitTestFaces(&faces), 0);
	PickPoint[0] = 20.0f;
	PickPoint[1] = 20.0f;
	// One clipped vertex is enough to take the face out of the search.
	Records()[1].Clip = 1;
	EXPECT_EQ(CRenderDriver::HitTestFaces(&faces), 0) << "clipped faces are skipped";
	Records()[1].Clip = 0;
	faces[0] = CFace{0, 2, 1, 0};
	EXPECT_EQ(CRenderDriver::HitTestFaces(&faces), 0) << "the other winding does not count";
	// PickPoint is shared and the fixture does not reset it, so it is moved far off the screen
	// before the next test.
	PickPoint[0] = -10000.0f;
	PickPoint[1] = -10000.0f;
}

TEST_F(OpenGLDrawTest, StopClearsTheSlotsAndStartFillsThemAgain)
{
	// Same order as TearDown: the buffers are freed while the driver is still running.
	FreeRenderBuffers();
	StopOpenGL();
	EXPECT_EQ(DriverRunning, 0);
	EXPECT_EQ(CRenderDriver::BeginFrame, nullptr);
	EXPECT_EQ(CRenderDriver::EndFrame, nullptr);
	EXPECT_EQ(CRenderDriver::DrawPolygonList, nullptr);
	EXPECT_EQ(CRenderDriver::DrawTriangle, nullptr);
	EXPECT_EQ(CRenderDriver::DrawScreenQuad, nullptr);
	EXPECT_EQ(CRenderDriver::SetBlendAlpha, nullptr);
	EXPECT_EQ(OpenGLLibrary, nullptr);
	EXPECT_EQ(glClear, nullptr) << "no entry point outlives the library";
	// Starts again on the same window with the values of the fixture's SetUp, so TearDown finds a
	// running driver and allocated buffers to undo.
	ASSERT_EQ(StartOpenGLContext(OpenGLLibraryName, window, 0, Width, Height, 32, 3), 1);
	AllocateRenderBuffers();
	EXPECT_NE(CRenderDriver::BeginFrame, nullptr);
	EXPECT_EQ(DriverRunning, 1);
}

TEST_F(OpenGLDrawTest, EndFramePresentsAndReportsTheSwap)
{
	ClearFrame(0, 0, 0);
	EXPECT_EQ(CRenderDriver::EndFrame(0), 0);
	EXPECT_EQ(CRenderDriver::EndFrame(1), 1);
}
