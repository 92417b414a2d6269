// Bitmap fonts and text layout: baking DejaVu through the fonts layer, measuring, wrapping, carets, colour tags,
// accelerators, Latin-1 and Windows-1252 characters, and the character set the fonts are made with.

#include "gui/Font.h"

#include "base/TempFolder.h"
#include "engine/texture/Texture.h"
#include "gui/LookTable.h"
#include "gui/TextDrawRecord.h"
#include "gui/Window.h"
#include "platform/Fonts.h"
#include "platform/Registry.h"

#include <string>

#include <gtest/gtest.h>

namespace
{
/** A machine branch whose Interface key holds the character set 0. */
constexpr char CharsetMachineFile[] =
	"REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Tessavane\\Orvale\\BaseGame\\Interface]\n"
	"\"Charset\"=dword:00000000\n";

class FontLayout : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		// Making a font reads the character set from the registry, and writes it when missing.
		registry = new CTempFolder;
		RegistrySetPaths(registry->File("user.reg").c_str(), registry->File("machine.reg").c_str());
		CFontDescription plain;
		plain.face = "DejaVu Sans";
		plain.height = 12;
		ASSERT_EQ(BuildInterfaceFont(plain, 1.0f, font, FontPages), 1);
		CFontDescription shadowed = plain;
		shadowed.shadowX = 2;
		shadowed.shadowY = 2;
		ASSERT_EQ(BuildInterfaceFont(shadowed, 1.0f, shadowFont, FontPages), 1);
	}
	static void TearDownTestSuite()
	{
		EmptyGuiTables();
		ShutdownFonts();
		RegistrySetPaths(nullptr, nullptr);
		delete registry;
	}

	static i32 Advances(const std::string& text)
	{
		i32 sum = 0;
		for (char c : text)
		{
			sum += font.Advance(static_cast<u8>(c));
		}
		return sum;
	}

	static CFont font;
	static CFont shadowFont;
	static CTempFolder* registry;
};

CFont FontLayout::font;
CFont FontLayout::shadowFont;
CTempFolder* FontLayout::registry = nullptr;

TEST_F(FontLayout, FontHasGlyphsForLatin1AndBlanksBelow32)
{
	const i32 blank = font.Advance(' ');
	EXPECT_GT(font.lineHeight, 10);
	EXPECT_GT(blank, 0);
	EXPECT_EQ(font.Glyph(' ').page, 0xFF);
	for (u8 c : {u8('A'), u8('~'), u8(0xE9), u8(0xFF), u8(0xC4)})
	{
		EXPECT_GT(font.Advance(c), 1) << int(c);
		EXPECT_NE(font.Glyph(c).page, 0xFF) << int(c);
	}
	// Characters below 32 are drawn and measured as blanks, never read before the glyph records.
	for (u8 c : {u8(0), u8(1), u8(9), u8(31)})
	{
		EXPECT_EQ(&font.Glyph(c), &font.Glyph(' '));
	}
	// The glyph's face pixels are in its page: some pixel of the cell of "M" is set.
	const CGlyph& m = font.Glyph('M');
	const CTextureImage& page = FontPages[m.page]->Images[0];
	u32 set = 0;
	for (i32 y = m.y; y < m.y + font.lineHeight; ++y)
	{
		for (i32 x = m.x; x < m.x + m.advance; ++x)
		{
			set += page.Pixels[y * static_cast<i32>(page.Width) + x] != 0;
		}
	}
	EXPECT_GT(set, 10u);
}

TEST_F(FontLayout, MeasureTable)
{
	const i32 blank = font.Advance(' ');
	const i32 under = font.Advance('_');
	struct SCase
	{
		const char* text;
		u32 flags;
		i32 width;
	};
	const SCase cases[] = {
		{"", 0, blank},
		{"ab", 0, Advances("ab") + blank},
		{"\xE9t\xE9", 0, Advances("\xE9t\xE9") + blank},
		{"a\tb", 0, Advances("ab") + 9 * blank},
		{"a\x01"
		 "b",
		 0, Advances("ab") + 2 * blank},
		{"<FF00FF00>x", TextColourTags, Advances("x") + blank},
		{"<FF00FF00>x", 0, Advances("<FF00FF00>x") + blank},
		{"<*>x", TextColourTags, Advances("x") + blank},
		{"<<>x", TextColourTags, Advances("<x") + blank},
		{"< 0x1F>x", TextColourTags, Advances("x") + blank},
		{"&File", 0, std::max(font.Advance('F'), under) + Advances("ile") + blank},
		{"&File", TextNoAccelerator, Advances("&File") + blank},
		{"a&", 0, Advances("a") + under + blank},
		{"&\tb", 0, under + 7 * blank + Advances("b") + blank},
	};
	for (const SCase& c : cases)
	{
		CTextSize size = MeasureText(c.text, c.flags, font, 0, nullptr);
		EXPECT_EQ(size.width, c.width) << c.text;
		EXPECT_EQ(size.height, font.lineHeight) << c.text;
	}
	// The shadow adds its size once to the block.
	CTextSize empty = MeasureText("", 0, shadowFont, 0, nullptr);
	EXPECT_EQ(empty.width, shadowFont.Advance(' ') + 2);
	EXPECT_EQ(empty.height, shadowFont.lineHeight + 2);
}

TEST_F(FontLayout, WrapBreaksAtTheLastBlankThatFits)
{
	const i32 ab = MeasureText("a b", 0, font, 0, nullptr).width;
	struct SCase
	{
		const char* text;
		i32 maxWidth;
		std::vector<std::pair<i32, i32>> lines; ///< start and length (break character included)
	};
	const SCase cases[] = {
		{"a b c", ab, {{0, 4}, {4, 2}}},      // only the first two words fit
		{"wwwwwwww x", ab, {{0, 9}, {9, 2}}}, // the first word alone is too wide: break at its blank
		{"wwwwwwwwwwww", ab, {{0, 13}}},      // no blank: one line, too wide
		{"a\nb", 1000, {{0, 2}, {2, 2}}},     // a newline ends a line
		{"", 10, {{0, 1}}},                   // an empty text is one empty line
		{"a b c", 0, {{0, 6}}},               // below 1: no wrapping
	};
	for (const SCase& c : cases)
	{
		CDynArray<CTextLine> lines;
		const u32 flags = c.maxWidth > 0 ? TextWrap : 0;
		CTextSize size = LayoutText(c.text, flags, font, c.maxWidth, lines);
		ASSERT_EQ(lines.Count(), static_cast<i32>(c.lines.size())) << c.text;
		for (i32 i = 0; i < lines.Count(); ++i)
		{
			EXPECT_EQ(lines[i].start, c.lines[static_cast<size_t>(i)].first) << c.text << " line " << i;
			EXPECT_EQ(lines[i].length, c.lines[static_cast<size_t>(i)].second) << c.text << " line " << i;
		}
		EXPECT_EQ(size.height, lines.Count() * font.lineHeight) << c.text;
	}
	CDynArray<CTextLine> lines;
	(void)LayoutText("a\nb", TextNewlineNoBreak, font, 1000, lines);
	EXPECT_EQ(lines.Count(), 1) << "flag 0x80: a newline does not end a line";
}

TEST_F(FontLayout, CaretPositions)
{
	struct SCase
	{
		const char* text;
		i32 caret;
		i32 line;
		i32 x;
	};
	const SCase cases[] = {
		{"ab\ncd", 2, 1, 0}, // on the newline that ends the first line: start of the next
		{"ab\ncd", 5, 1, Advances("cd") + font.Advance(' ')},
		{"ab", 0, 0, Advances("a")},
		{"ab", 1, 0, Advances("ab")},
		{"ab\ncd", 4, 1, Advances("cd")},
	};
	for (const SCase& c : cases)
	{
		i32 caret = c.caret;
		(void)MeasureText(c.text, 0, font, 0, &caret);
		EXPECT_EQ(caret >> 22, c.line) << c.text << " @" << c.caret;
		EXPECT_EQ((caret >> 12) & 0x3FF, c.x) << c.text << " @" << c.caret;
	}
}

TEST_F(FontLayout, GlyphQuadsCarryColourTagsAndShadowCells)
{
	const i32 clip[4] = {0, 0, 1000, 1000};
	CScreenQuad* plain = BuildGlyphQuad(font, 'A', 100, 50, clip, 0xFFFFFFFF);
	CScreenQuad* shadow = BuildGlyphQuad(shadowFont, 'A', 100, 50, clip, 0xFFFFFFFF);
	ASSERT_NE(plain, nullptr);
	ASSERT_NE(shadow, nullptr);
	EXPECT_EQ(plain->right - plain->left, font.Advance('A'));
	EXPECT_EQ(plain->bottom - plain->top, font.lineHeight);
	EXPECT_EQ(shadow->right - shadow->left, shadowFont.Advance('A') + 2);
	EXPECT_EQ(shadow->bottom - shadow->top, shadowFont.lineHeight + 2);
	EXPECT_NE(plain->texture, nullptr);
	delete plain;
	delete shadow;
	// Cut at the clip rectangle; nothing left gives no quad.
	const i32 narrow[4] = {0, 0, 103, 1000};
	CScreenQuad* cut = BuildGlyphQuad(font, 'W', 100, 0, narrow, 0);
	ASSERT_NE(cut, nullptr);
	EXPECT_EQ(cut->right, 103);
	delete cut;
	EXPECT_EQ(BuildGlyphQuad(font, 'W', 200, 0, narrow, 0), nullptr);
	// A blank keeps a quad without texture, so that carets find it.
	CScreenQuad* blank = BuildGlyphQuad(font, 0x07, 0, 0, clip, 0);
	ASSERT_NE(blank, nullptr);
	EXPECT_EQ(blank->texture, nullptr);
	delete blank;

	CWindowVisual visual;
	u32 record = 0;
	u32 colour = 0xFFFFFFFF;
	const char line[] = "a<FF0000FF>b<*>c<<>d&e";
	BuildLineGlyphs(visual, line, static_cast<i32>(sizeof(line) - 1), 0, TextColourTags, 0, 0, clip, font, 0xFFFFFFFF,
					record, colour);
	// a, b, c, "<", the underscore and e.
	ASSERT_EQ(visual.glyphQuads.Count(), 7);
	EXPECT_EQ(visual.glyphQuads[0]->colour, 0xFFFFFFFFu);
	EXPECT_EQ(visual.glyphQuads[1]->colour, 0xFF0000FFu);
	EXPECT_EQ(visual.glyphQuads[2]->colour, 0xFFFFFFFFu);
	EXPECT_EQ(LineQuadCount(record), 7u);
	EXPECT_EQ(LineFirstChar(record), 0);
	EXPECT_EQ(LineLastChar(record), static_cast<i32>(sizeof(line) - 2));
	EXPECT_NE(record & LineFirstWhole, 0u);
}

TEST(FontFaces, UnknownFaceFallsBackAndHugeCellsFailTheFont)
{
	CTempFolder registry;
	RegistrySetPaths(registry.File("user.reg").c_str(), registry.File("machine.reg").c_str());
	CPlatformFont* unknown = CreatePlatformFont("No Such Face Anywhere", 12, 400, 0);
	ASSERT_NE(unknown, nullptr);
	EXPECT_STREQ(GetFontFamily(unknown), FallbackFontFace);
	DestroyPlatformFont(unknown);
	EXPECT_EQ(CreatePlatformFont(FallbackFontFace, 0, 400, 0), nullptr);
	EXPECT_EQ(CreatePlatformFont(FallbackFontFace, 256, 400, 0), nullptr);

	// A glyph cell taller than the largest page never fits one: the font fails instead of making pages forever.
	CFontDescription huge;
	huge.face = FallbackFontFace;
	huge.height = 240;
	CFont font;
	CDynArray<CTexture*> pages;
	EXPECT_EQ(BuildInterfaceFont(huge, 1.0f, font, pages), 0);
	for (CTexture* page : pages)
	{
		(void)ReleaseTexture(page);
	}
	// Bold and italic are made, bold wider than regular.
	CPlatformFont* regular = CreatePlatformFont(FallbackFontFace, 20, 400, 0);
	CPlatformFont* bold = CreatePlatformFont(FallbackFontFace, 20, 700, 1);
	ASSERT_NE(regular, nullptr);
	ASSERT_NE(bold, nullptr);
	EXPECT_GT(GetFontCharWidth(bold, 'M'), GetFontCharWidth(regular, 'M'));
	DestroyPlatformFont(regular);
	DestroyPlatformFont(bold);
	ShutdownFonts();
	RegistrySetPaths(nullptr, nullptr);
}

TEST(FontFaces, CharacterSetComesFromTheInterfaceKey)
{
	CTempFolder registry;
	const std::string user = registry.File("user.reg");
	const std::string machine = registry.File("machine.reg");
	CFontDescription plain;
	plain.face = FallbackFontFace;
	plain.height = 12;
	/** Makes one font and answers the user branch's Charset value, or -1 when it has none. */
	auto buildAndReadUserValue = [&]()
	{
		CFont font;
		CDynArray<CTexture*> pages;
		EXPECT_EQ(BuildInterfaceFont(plain, 1.0f, font, pages), 1);
		for (CTexture* page : pages)
		{
			(void)ReleaseTexture(page);
		}
		HKEY key = nullptr;
		i64 value = -1;
		if (RegOpenKeyEx(HKEY_CURRENT_USER, (std::string(RegistryProgramKey) + "\\Interface").c_str(), 0, KEY_READ,
						 &key) == eRegSuccess)
		{
			u32 number = 0;
			u32 size = sizeof(number);
			if (RegQueryValueEx(key, "Charset", nullptr, &number, &size) == eRegSuccess)
			{
				value = number;
			}
			(void)RegCloseKey(key);
		}
		return value;
	};
	// Neither branch has it: 1 is written to the user branch.
	RegistrySetPaths(user.c_str(), machine.c_str());
	EXPECT_EQ(buildAndReadUserValue(), 1);
	// The machine branch's value counts when the user branch has none: nothing is written then.
	std::filesystem::remove(user);
	registry.Write("machine.reg", std::vector<u8>(std::begin(CharsetMachineFile), std::end(CharsetMachineFile) - 1));
	RegistrySetPaths(user.c_str(), machine.c_str());
	EXPECT_EQ(buildAndReadUserValue(), -1);
	RegistrySetPaths(nullptr, nullptr);
	ShutdownFonts();
}

TEST(FontFaces, Windows1252CharactersHaveTheirGlyphs)
{
	// The bytes 0x80-0x9F of the program's text are Windows-1252 characters, not control codes without a glyph.
	CPlatformFont* face = CreatePlatformFont(FallbackFontFace, 20, 400, 0);
	ASSERT_NE(face, nullptr);
	const i32 size = 32;
	auto bitmap = [&](u8 c)
	{
		std::vector<u8> bits(size * size);
		DrawFontChar(face, c, bits.data(), size, size);
		return bits;
	};
	const std::vector<u8> missing = bitmap(0x81); // left undefined by the code page
	for (u8 c : {u8{0x80}, u8{0x85}, u8{0x93}, u8{0x99}, u8{0x9F}})
	{
		EXPECT_NE(bitmap(c), missing) << static_cast<int>(c);
	}
	EXPECT_GT(GetFontCharWidth(face, 0x80), GetFontCharWidth(face, '.')) << "the euro sign";
	DestroyPlatformFont(face);
	ShutdownFonts();
}
} // namespace
