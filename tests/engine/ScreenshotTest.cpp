/*
 * Checks the BMP screenshot writer against a synthetic screen. The fixture points the driver's
 * screen read at a pattern that encodes each pixel's coordinates, the tests set the global screen
 * size, and the files written are read back as raw bytes, so a swapped channel or flipped row
 * shows up as a wrong value.
 */
#include "engine/frame/Screenshot.h"

#include "base/FileSystemFixture.h"
#include "render/RenderDriver.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
/** A screen whose pixel (x, y) is red x, green y, blue 0x5A. */
void PatternScreen(i32 left, i32 top, i32 right, i32 bottom, u32* out)
{
	// Both bounds are inclusive, so out must hold (right - left + 1) * (bottom - top + 1) pixels.
	for (i32 y = top; y <= bottom; ++y)
	{
		for (i32 x = left; x <= right; ++x)
		{
			*out++ = 0xFF000000u | 0x5A0000u | static_cast<u32>(y & 0xFF) << 8 | static_cast<u32>(x & 0xFF);
		}
	}
}

u32 ReadLe32(const std::vector<u8>& bytes, size_t at)
{
	// The top byte is cast before its shift because a promoted int would overflow from 0x80 up.
	return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<u32>(bytes[at + 3]) << 24;
}

class ScreenshotTest : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		BuildDefault();
		CRenderDriver::ReadScreenRect = PatternScreen;
	}
	void TearDown() override
	{
		// The hook and the sizes are globals that outlive the fixture, so they are reset here.
		CRenderDriver::ReadScreenRect = nullptr;
		ScreenWidth = 0;
		ScreenHeight = 0;
		CFileSystemFixture::TearDown();
	}
	std::vector<u8> ReadShot(const std::string& name)
	{
		// A missing file yields an empty vector, which the size checks then report.
		std::ifstream in(DataFile(name), std::ios::binary);
		return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
};
} // namespace

TEST_F(ScreenshotTest, BmpFilesAreValidAtEveryWidth)
{
	const struct
	{
		i32 width;
		i32 height;
		// Rows are padded to a multiple of 4 bytes: 1366 * 3 = 4098 becomes 4100, and 3 * 3 = 9
		// becomes 12.
		u32 size;
	} cases[] = {{640, 480, 921654}, {1366, 768, 4100 * 768 + 54}, {3, 2, 12 * 2 + 54}};
	for (const auto& k : cases)
	{
		SCOPED_TRACE(k.width);
		ScreenWidth = k.width;
		ScreenHeight = k.height;
		ASSERT_EQ(WriteScreenshotBmp("Shot.bmp"), 1);
		const std::vector<u8> bytes = ReadShot("Shot.bmp");
		// Stops the test on a short file before the fixed offsets below are indexed.
		ASSERT_EQ(bytes.size(), k.size);
		EXPECT_EQ(bytes[0], 'B');
		EXPECT_EQ(bytes[1], 'M');
		EXPECT_EQ(ReadLe32(bytes, 2), k.size);
		EXPECT_EQ(ReadLe32(bytes, 10), 54u);
		EXPECT_EQ(ReadLe32(bytes, 18), static_cast<u32>(k.width));
		EXPECT_EQ(ReadLe32(bytes, 22), static_cast<u32>(k.height));
		EXPECT_EQ(bytes[28], 24);
		// The first row in the file is the bottom one; pixel x = 2 of it, blue first.
		const size_t at = 54 + 2 * 3;
		EXPECT_EQ(bytes[at + 0], 0x5A);
		// Green holds only the low byte of y: 479 gives 223, 767 gives 255.
		EXPECT_EQ(bytes[at + 1], static_cast<u8>(k.height - 1));
		EXPECT_EQ(bytes[at + 2], 2);
	}
}

TEST_F(ScreenshotTest, SecondScreenshotTakesTheNextNumber)
{
	ScreenWidth = 8;
	ScreenHeight = 4;
	ASSERT_EQ(SaveScreenshot(), 1);
	ASSERT_EQ(SaveScreenshot(), 1);
	// A row of 8 * 3 = 24 bytes needs no padding.
	EXPECT_EQ(ReadShot("SShot000.bmp").size(), 8u * 4 * 3 + 54);
	EXPECT_EQ(ReadShot("SShot001.bmp").size(), 8u * 4 * 3 + 54);
}

TEST_F(ScreenshotTest, NoScreenWritesNothing)
{
	ScreenWidth = 0;
	ScreenHeight = 480;
	EXPECT_EQ(WriteScreenshotBmp("Empty.bmp"), 0);
	EXPECT_FALSE(std::filesystem::exists(DataFile("Empty.bmp")));
}
