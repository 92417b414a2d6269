/*
 * Checks the overlay's bitmap font, from its glyph table to the textures built from it, and the
 * console entries that write to engine variables. The glyph helpers read the table as 16 one-byte
 * rows for each character code, and the texture test compares those same bytes with the pixels.
 * The console test changes global variables that outlive the console, so it ends by setting them
 * back.
 */
#include "engine/overlay/OverlayFont.h"

#include "base/Console.h"
#include "engine/EngineConsole.h"
#include "engine/frame/WorldRenderer.h"
#include "engine/overlay/TextOverlay.h"
#include "engine/settings/GraphicsSettings.h"
#include "engine/texture/Texture.h"
#include "render/glide/GlideDriver.h"

#include <cstring>

#include <gtest/gtest.h>

namespace
{
bool GlyphIsEmpty(i32 code)
{
	for (const u8 row : OverlayFontGlyphs[code])
	{
		if (row != 0)
		{
			return false;
		}
	}
	return true;
}

int IgnoreConsoleOutput(const char*)
{
	return 1;
}

bool GlyphsEqual(i32 a, i32 b)
{
	return std::memcmp(OverlayFontGlyphs[a], OverlayFontGlyphs[b], 16) == 0;
}
} // namespace

TEST(OverlayFontTest, GlyphTableCoversTheCodePage)
{
	// Control codes, 127 and the code page's holes are empty; so is the blank; every printable character is not.
	for (const i32 code : {0, 9, 10, 31, 32, 127, 0x81, 0x83, 0x88, 0x90, 0x98, 0xA0})
	{
		EXPECT_TRUE(GlyphIsEmpty(code)) << code;
	}
	for (i32 code = 33; code < 127; ++code)
	{
		EXPECT_FALSE(GlyphIsEmpty(code)) << code;
	}
	// The letters with diacritics are glyphs of their own, not their base letters: S caron, c caron, z dot,
	// l stroke, and the euro sign.
	const i32 distinct[][2] = {{0x8A, 'S'}, {0xE8, 'c'}, {0xBF, 'z'}, {0xB3, 'l'}, {0x80, 'C'}, {0xC8, 0xE8}};
	for (const auto& pair : distinct)
	{
		EXPECT_FALSE(GlyphIsEmpty(pair[0])) << pair[0];
		EXPECT_FALSE(GlyphsEqual(pair[0], pair[1])) << pair[0];
	}
}

TEST(OverlayFontTest, FontTexturesHoldTheGlyphsInSixteenByEightCells)
{
	ASSERT_EQ(CreateOverlayFont(), 1);
	ASSERT_NE(OverlayFontTextures[0], nullptr);
	ASSERT_NE(OverlayFontTextures[1], nullptr);
	EXPECT_EQ(DisplayShow, 0);
	for (const i32 code : {i32{'A'}, i32{'g'}, 0x8A, 0xFF})
	{
		// Each texture holds 128 codes, 16 to a row: 0x8A (138) is in texture 1 at column 10, row
		// 0, so its cell starts at pixel (80, 0), while 'g' (103) is in texture 0 at column 7, row
		// 6, so at (56, 96).
		const CTextureImage& image = OverlayFontTextures[code / 128]->Images[0];
		ASSERT_EQ(image.Width, 128u);
		ASSERT_EQ(image.Height, 128u);
		EXPECT_NE(image.Flags & ImageAlphaMask, 0u) << "alpha images";
		const u32 cellX = static_cast<u32>(code % 16) * 8;
		const u32 cellY = static_cast<u32>(code % 128 / 16) * 16;
		for (u32 row = 0; row < 16; ++row)
		{
			for (u32 x = 0; x < 8; ++x)
			{
				// The highest bit of a row byte is the leftmost pixel. A set bit must give opaque
				// white and a clear one a fully zero pixel.
				const bool set = (OverlayFontGlyphs[code][row] & (0x80u >> x)) != 0;
				EXPECT_EQ(image.Pixels[(cellY + row) * 128 + cellX + x], set ? 0xFFFFFFFFu : 0u);
			}
		}
	}
	EXPECT_EQ(OverlayFontTextures[0]->WriteCount, 0);
	// Building again replaces the textures rather than keeping two sets.
	const i32 live = TextureTable.Count();
	ASSERT_EQ(CreateOverlayFont(), 1);
	EXPECT_EQ(TextureTable.Count(), live);
	ReleaseOverlayFont();
	EXPECT_EQ(OverlayFontTextures[0], nullptr);
	// Both textures must leave the table, so the count drops by exactly two.
	EXPECT_EQ(TextureTable.Count(), live - 2);
}

TEST(OverlayFontTest, EngineConsoleEntriesReachTheirVariables)
{
	CreateConsole();
	RegisterEngineConsoleCommands();
	CConsole* console = GetConsole();
	ASSERT_NE(console, nullptr);
	ASSERT_EQ(console->SetOutput(IgnoreConsoleOutput, nullptr), 1);
	struct Line
	{
		const char* text;
		int result;
	};
	// A result of 0 marks a value the entry refuses. "Display.Show 2" follows an accepted 1, so
	// the check for 1 below also proves that a refused value leaves the variable alone.
	const Line lines[] = {
		{"Display.Show 1", 1},        {"Display.Show 2", 0}, {"Graph.Textures 0", 1},
		{"Graph.Cursor.Size 300", 0}, {"Graph.X1 1.5", 1},   {"Graph.Banners 1", 1},
	};
	for (const Line& line : lines)
	{
		EXPECT_EQ(console->ExecuteConsoleLine(line.text), line.result) << line.text;
	}
	EXPECT_EQ(DisplayShow, 1);
	EXPECT_EQ(GraphTextures, 0);
	// The drivers' entries are there before any driver starts.
	i32 driverEntries = 0;
	for (i32 i = 0; i < console->GetEntryCount(); ++i)
	{
		const char* name = console->GetEntry(i).name.Text();
		driverEntries += std::strcmp(name, "OpenGL.ShowInfo") == 0 || std::strcmp(name, "Glide.WakeUp") == 0 ? 1 : 0;
	}
	EXPECT_EQ(driverEntries, 2);
	const i32 flipWait = GlideFlipWait;
	EXPECT_EQ(console->ExecuteConsoleLine("Glide.FlipWait 3"), 1);
	EXPECT_EQ(GlideFlipWait, 3);
	GlideFlipWait = flipWait;
	EXPECT_FLOAT_EQ(GraphX1, 1.5f);
	// Puts a character in the first cell, so that the clearing has something to remove; the cursor
	// must keep its place.
	DisplayPrintAt(0, 0, "text");
	OverlayCursor = 85;
	EXPECT_EQ(console->ExecuteConsoleLine("Display.Clear"), 1);
	EXPECT_EQ(OverlayText[0], 0);
	EXPECT_EQ(OverlayCursor, 85);
	// Registering twice keeps the first entries.
	const i32 entries = console->GetEntryCount();
	RegisterEngineConsoleCommands();
	EXPECT_EQ(console->GetEntryCount(), entries);
	DestroyConsole();
	DisplayShow = 0;
	GraphBanners = 0;
	GraphTextures = 1;
	GraphX1 = 0.0f;
	OverlayCursor = 0;
}
