/*
 * Stores test frames as binary PPM files and compares later frames against them, and sets up and
 * takes down the screen and GUI data for drawing tests. A comparison reads the stored file back
 * into the same packed pixel layout as the frame and counts the pixels that are too far apart.
 * When pictures are being rewritten, the new file goes through that same read and comparison.
 */
#include "GuiPictures.h"

#include "databuilder/DataSet.h"
#include "databuilder/GuiData.h"
#include "databuilder/TextureSamples.h"
#include "engine/texture/Texture.h"
#include "gui/LookTable.h"
#include "gui/WindowManager.h"

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

bool WriteGuiPicture(const std::string& path, const std::vector<u32>& pixels, i32 width, i32 height)
{
	FILE* file = std::fopen(path.c_str(), "wb");
	if (!file)
	{
		return false;
	}
	std::fprintf(file, "P6\n%d %d\n255\n", width, height);
	for (u32 pixel : pixels)
	{
		// Red is the lowest byte, so 0x332211 is written as 11 22 33; bits 24-31 are dropped.
		const u8 rgb[3] = {static_cast<u8>(pixel), static_cast<u8>(pixel >> 8), static_cast<u8>(pixel >> 16)};
		std::fwrite(rgb, 1, 3, file);
	}
	return std::fclose(file) == 0;
}

bool ReadGuiPicture(const std::string& path, std::vector<u32>& pixels, i32 width, i32 height)
{
	FILE* file = std::fopen(path.c_str(), "rb");
	if (!file)
	{
		return false;
	}
	int storedWidth = 0;
	int storedHeight = 0;
	int depth = 0;
	// Exactly one newline is consumed after the depth, because the first pixel byte may itself
	// have the value of a white-space character.
	bool good = std::fscanf(file, "P6 %d %d %d", &storedWidth, &storedHeight, &depth) == 3 && storedWidth == width &&
				storedHeight == height && depth == 255 && std::fgetc(file) == '\n';
	pixels.assign(static_cast<size_t>(width * height), 0);
	for (u32& pixel : pixels)
	{
		u8 rgb[3] = {};
		// After the first short read nothing more is read, and the remaining pixels become 0.
		good = good && std::fread(rgb, 1, 3, file) == 3;
		pixel = rgb[0] | (rgb[1] << 8) | (rgb[2] << 16);
	}
	std::fclose(file);
	return good;
}

bool WithinTwo(u32 pixel, u32 colour)
{
	for (u32 shift : {0u, 8u, 16u})
	{
		// Signed values keep a difference such as 3 - 5 at -2 instead of wrapping around.
		const i32 d = static_cast<i32>((pixel >> shift) & 0xFF) - static_cast<i32>((colour >> shift) & 0xFF);
		if (d > 2 || d < -2)
		{
			return false;
		}
	}
	return true;
}

std::string CompareWithStoredPicture(const std::string& name, const std::vector<u32>& pixels, i32 width, i32 height)
{
	const std::string stored = std::string(ORVALE_GUI_TEST_DATA) + "/" + name;
	if (std::getenv("ORVALE_WRITE_PICTURES") && !WriteGuiPicture(stored, pixels, width, height))
	{
		return "cannot write " + stored;
	}
	std::vector<u32> expected;
	if (!ReadGuiPicture(stored, expected, width, height))
	{
		return "cannot read " + stored;
	}
	i32 different = 0;
	// The frame must hold exactly width x height pixels, as the stored picture is indexed by the
	// frame's size.
	for (size_t i = 0; i < pixels.size(); ++i)
	{
		different += !WithinTwo(pixels[i], expected[i]);
	}
	return different == 0 ? "" : std::to_string(different) + " pixels off by more than 2 from " + stored;
}

void CGuiDrawFixture::SetUp()
{
	CDataSet data(DataRoot());
	AddTextureSamples(data);
	AddGuiSamples(data);
	AddSamples(data);
	BuildDefault();
	ASSERT_NO_FATAL_FAILURE(StartScreen(GuiFrameWidth, GuiFrameHeight, 640, 480));
	ASSERT_EQ(LoadGuiDataFile(SampleGuiDataName, 640, 480), 1);
}

void CGuiDrawFixture::TearDown()
{
	(void)ShutdownWindowManager();
	// Textures are released while the screen is still up.
	ReleaseTextureHoldList();
	StopScreen();
	CFileSystemFixture::TearDown();
}
