// A running OpenGL driver on an off-screen window for the drawing tests, with pixel read-back helpers.
#pragma once

#include "platform/Window.h"
#include "render/RenderDriver.h"

#include <gtest/gtest.h>

/** A small generator of a test scene's places and colours: the same sequence for the same seed, on every pass. */
class CSceneNumbers
{
public:
	explicit CSceneNumbers(u32 seed = 12345u) : state(seed) {}
	/** The next number, between @p low and @p high. */
	float Next(float low, float high)
	{
		state = state * 1664525u + 1013904223u;
		return low + (high - low) * static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
	}

private:
	u32 state;
};

class OpenGLFixture : public ::testing::Test
{
public:
	static constexpr i32 Width = 128;
	static constexpr i32 Height = 96;

	/** Starts a frame cleared to (r, g, b) given as bytes, textures off. */
	static void ClearFrame(u32 r, u32 g, u32 b);
	/** The pixel at OpenGL position (x, y), y up from the bottom row, red in bits 0-7, alpha dropped. */
	static u32 GlPixel(i32 x, i32 y);

protected:
	static void SetUpTestSuite();
	static void TearDownTestSuite();
	void SetUp() override;
	void TearDown() override;

	static WindowHandle window;
};

/** Packs bytes into a colour word, red in bits 0-7. */
constexpr u32 Rgb(u32 r, u32 g, u32 b)
{
	return r | (g << 8) | (b << 16);
}
