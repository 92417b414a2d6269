// Stored pictures that the drawing tests compare their frames with: tests/engine/images/<name>.ppm, written instead of
// compared when the tests run with ORVALE_UPDATE_IMAGES=1 (the file is then looked at and committed).
#pragma once

#include "platform/Types.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

inline std::string StoredImagePath(const std::string& name)
{
	return std::string(ORVALE_SOURCE_DIR) + "/tests/engine/images/" + name + ".ppm";
}

/** How many pixels of two pictures of the same size differ by more than @p tolerance in a channel. */
inline i32 DifferingPixels(const std::vector<u32>& a, const std::vector<u32>& b, i32 tolerance)
{
	i32 differing = 0;
	for (size_t i = 0; i < a.size() && i < b.size(); ++i)
	{
		for (int c = 0; c < 3; ++c)
		{
			if (std::abs(static_cast<i32>((a[i] >> (8 * c)) & 0xFF) - static_cast<i32>((b[i] >> (8 * c)) & 0xFF)) >
				tolerance)
			{
				++differing;
				break;
			}
		}
	}
	return differing + static_cast<i32>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

/** Reads the stored image @p name of @p width x @p height into @p pixels (red in bits 0-7); false when it is missing
 * or of another size. */
inline bool ReadStoredImage(const std::string& name, i32 width, i32 height, std::vector<u32>& pixels)
{
	std::ifstream in(StoredImagePath(name), std::ios::binary);
	std::string magic;
	i32 storedWidth = 0, storedHeight = 0, maximum = 0;
	in >> magic >> storedWidth >> storedHeight >> maximum;
	in.get();
	if (!in.good() || magic != "P6" || storedWidth != width || storedHeight != height)
	{
		return false;
	}
	pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
	for (u32& pixel : pixels)
	{
		unsigned char rgb[3] = {};
		in.read(reinterpret_cast<char*>(rgb), 3);
		pixel = static_cast<u32>(rgb[0] | rgb[1] << 8 | rgb[2] << 16);
	}
	return in.good();
}

/** Compares @p pixels (@p width x @p height, row by row from the top, red in bits 0-7) with the stored image @p name,
 * within @p tolerance per channel. */
inline void ExpectStoredImage(const std::string& name, i32 width, i32 height, const std::vector<u32>& pixels,
							  i32 tolerance = 3)
{
	ASSERT_EQ(pixels.size(), static_cast<size_t>(width) * static_cast<size_t>(height)) << name;
	const std::string path = StoredImagePath(name);
	if (std::getenv("ORVALE_UPDATE_IMAGES"))
	{
		std::ofstream out(path, std::ios::binary);
		out << "P6\n" << width << " " << height << "\n255\n";
		for (u32 pixel : pixels)
		{
			const char rgb[3] = {static_cast<char>(pixel & 0xFF), static_cast<char>((pixel >> 8) & 0xFF),
								 static_cast<char>((pixel >> 16) & 0xFF)};
			out.write(rgb, 3);
		}
		return;
	}
	std::vector<u32> stored;
	ASSERT_TRUE(ReadStoredImage(name, width, height, stored))
		<< "no stored image " << path << " of " << width << " x " << height << "; ORVALE_UPDATE_IMAGES=1 writes it";
	EXPECT_EQ(DifferingPixels(pixels, stored, tolerance), 0) << name << ": pixels that differ from the stored image";
}
