// The Direct3D driver on an off-screen window beside the OpenGL driver, for its own tests and for frames compared
// between the two: each driver draws the same scene, read back through its `ReadScreenRect`.
#pragma once

#include "OpenGLFixture.h"
#include "base/TempFolder.h"
#include "platform/Window.h"
#include "render/RenderDriver.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class CDisplayModeInfo;

/** A frame read back row by row from the top, red in bits 0-7. */
struct CFrame
{
	i32 width = 0;
	i32 height = 0;
	std::vector<u32> pixels;

	[[nodiscard]] u32 At(i32 x, i32 y) const
	{
		return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] &
			   0xFFFFFF;
	}
};

class Direct3DFixture : public ::testing::Test
{
public:
	static constexpr i32 Width = 128;
	static constexpr i32 Height = 96;
	/** Half the pixels that a comparison reads. */
	static constexpr i32 HalfFrame = Width * (Height - 1) / 2;

	/**
	 * Starts the Direct3D driver's hardware (or software) device on the test window in a @p bits-bit mode of Width x
	 * Height; 1 or 0.
	 */
	static i32 StartDirect3DTest(i32 bits = 32, bool fullScreen = false, bool hardware = true);
	/** Starts the OpenGL driver as its own tests do (32-bit colour, 24-bit depth). */
	static void StartOpenGLTest();
	/**
	 * Starts the Glide driver over our Glide library in 320 x 240 (the smallest Glide size holding the test frame,
	 * which is read from its top-left corner); 1 or 0.
	 */
	static i32 StartGlideTest();
	/**
	 * Runs @p scene under OpenGL, then under Glide, and compares the frames: Glide reads back 565, so the OpenGL frame
	 * is cut to the same bits and may then lie one 565 step apart besides the tolerance of 2. Answers "" when equal.
	 * @p leastCompared as for `CompareFrames`.
	 */
	static std::string CompareWithGlide(const std::function<void()>& scene, i32 leastCompared = HalfFrame);
	/** Unloads every texture image and stops whichever driver runs. */
	static void StopDriver();
	/** True while the OpenGL driver runs (its y points up). */
	static bool OpenGLRunning() { return PickWinding == 0; }
	/** The screen y of a row counted from the top, for the running driver. */
	static float Y(float row) { return OpenGLRunning() ? static_cast<float>(Height - 1) - row : row; }
	/** A colour channel given as a byte, in the units of the running driver. */
	static float C(float byte) { return byte * ColorScale / 255.0f; }
	/** Starts a frame cleared to (r, g, b) given as bytes, textures off. */
	static void ClearFrame(u32 r, u32 g, u32 b);
	/** The whole frame read back. */
	static CFrame ReadFrame();
	/** Runs @p scene under OpenGL, then under Direct3D, and answers the two frames. */
	static void DrawWithBoth(const std::function<void()>& scene, CFrame& openGl, CFrame& direct3D);
	/**
	 * Compares two frames: a pixel whose 3 x 3 neighbourhood varies by at most 4 per channel in both frames must
	 * match within @p tolerance per channel; pixels on an edge or a steep gradient may differ by the rasterisers'
	 * rules (Direct3D centres pixels on whole coordinates, OpenGL half a pixel further). Rows 0 to Height - 2 only:
	 * the OpenGL read-back leaves the last row empty. Fewer than @p leastCompared pixels compared is a mismatch too
	 * (an empty comparison would pass anything). Answers a description of the first mismatch, or "".
	 */
	static std::string CompareFrames(const CFrame& a, const CFrame& b, u32 tolerance, i32 leastCompared = HalfFrame);
	/**
	 * A frame of many overlapping triangles in runs of changing state (textures and their wrap and filter, blending,
	 * depth test and writes, fog, a run longer than a device's batch, screen quads), read back. Colours and places
	 * come from a fixed sequence, so every call draws the same frame. @p drawn receives the triangles drawn.
	 */
	static CFrame DrawStateRuns(i32& drawn);
	/** The number of pixels (rows 0 to Height - 2) of two frames that differ by more than @p tolerance per channel. */
	static i32 CountDifferentPixels(const CFrame& a, const CFrame& b, u32 tolerance);
	/** Writes a number below the program's key in the test's user registry. */
	static void SetUserNumber(const char* path, const char* name, u32 value);

protected:
	static void SetUpTestSuite();
	static void TearDownTestSuite();
	void SetUp() override;
	void TearDown() override;

	static WindowHandle window;
	static CTempFolder* registryFolder;
};

/** 1 when every channel of two colour words lies within @p tolerance. */
bool NearColour(u32 a, u32 b, u32 tolerance);
