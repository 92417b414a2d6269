// Stored pictures of the drawing tests: the frame of the OpenGL test window read back, compared with (or, with
// ORVALE_UPDATE_IMAGES=1, written to) tests/engine/images/<name>.ppm.
#pragma once

#include "render/OpenGLFixture.h"
#include "render/RenderDriver.h"

#include <cstdlib>
#include <fstream>
#include <string>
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

inline std::string StoredImagePath(const std::string& name)
{
	return std::string(ORVALE_SOURCE_DIR) + "/tests/engine/images/" + name + ".ppm";
}

/** Compares @p pixels with the stored image @p name, within @p tolerance per channel. */
inline void ExpectStoredImage(const std::string& name, const std::vector<u32>& pixels, i32 tolerance = 3)
{
	const std::string path = StoredImagePath(name);
	if (std::getenv("ORVALE_UPDATE_IMAGES"))
	{
		std::ofstream out(path, std::ios::binary);
		out << "P6\n" << ImageWidth << " " << ImageHeight << "\n255\n";
		for (u32 pixel : pixels)
		{
			const char rgb[3] = {static_cast<char>(pixel & 0xFF), static_cast<char>((pixel >> 8) & 0xFF),
								 static_cast<char>((pixel >> 16) & 0xFF)};
			out.write(rgb, 3);
		}
		return;
	}
	std::ifstream in(path, std::ios::binary);
	ASSERT_TRUE(in.good()) << "no stored image " << path << "; ORVALE_UPDATE_IMAGES=1 writes it";
	std::string magic;
	i32 width = 0, height = 0, maximum = 0;
	in >> magic >> width >> height >> maximum;
	in.get();
	ASSERT_EQ(magic, "P6");
	ASSERT_EQ(width, ImageWidth);
	ASSERT_EQ(height, ImageHeight);
	i32 differing = 0;
	for (u32 pixel : pixels)
	{
		unsigned char rgb[3] = {};
		in.read(reinterpret_cast<char*>(rgb), 3);
		for (int c = 0; c < 3; ++c)
		{
			if (std::abs(static_cast<i32>((pixel >> (8 * c)) & 0xFF) - rgb[c]) > tolerance)
			{
				++differing;
				break;
			}
		}
	}
	EXPECT_EQ(differing, 0) << name << ": pixels that differ from the stored image";
}
