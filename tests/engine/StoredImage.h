// The frame of the OpenGL test window read back, for the stored pictures of the drawing tests (common/StoredImage.h).
#pragma once

#include "common/StoredImage.h"
#include "render/OpenGLFixture.h"
#include "render/RenderDriver.h"

#include <vector>

#include <gtest/gtest.h>

constexpr i32 ImageWidth = OpenGLFixture::Width;
constexpr i32 ImageHeight = OpenGLFixture::Height - 1; // read-back rows 0 .. height - 2

/** The drawn frame, red in bits 0-7, alpha dropped. */
inline std::vector<u32> ReadFrame()
{
	std::vector<u32> pixels(static_cast<size_t>(ImageWidth * ImageHeight));
	CRenderDriver::ReadScreenRect(0, 0, ImageWidth - 1, ImageHeight - 1, pixels.data());
	for (u32& pixel : pixels)
	{
		pixel &= 0xFFFFFF;
	}
	return pixels;
}

/** Compares @p pixels, a frame of the test window, with the stored image @p name, within @p tolerance per channel. */
inline void ExpectStoredImage(const std::string& name, const std::vector<u32>& pixels, i32 tolerance = 3)
{
	ExpectStoredImage(name, ImageWidth, ImageHeight, pixels, tolerance);
}
