/*
 * Fontconfig turns a family name, weight and slant into a font file, and FreeType opens it at a
 * pixel height and supplies metrics and glyphs. Creation starts both libraries on demand, looks
 * for the requested family, then the fallback, and stores rounded metrics with the open face.
 * Measuring and drawing share one glyph loader, so both see the same hinting and emboldening. The
 * FreeType library handle is shared by the fonts, which must be destroyed before shutdown.
 */
#include "platform/Fonts.h"

#include "platform/Resources.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <cstring>
#include <string>

struct CPlatformFont
{
	FT_Face face = nullptr;
	// Set when bold was asked for but the matched face is lighter; LoadChar then thickens each
	// outline.
	bool embolden = false;
	i32 lineHeight = 0;
	i32 ascent = 0;
	std::string family;
};

namespace
{
FT_Library library = nullptr;

// Runs on every font creation: FreeType starts only while the handle is null, and FcInit does
// nothing once a configuration is loaded.
bool StartLibraries()
{
	if (!library && FT_Init_FreeType(&library) != 0)
	{
		library = nullptr;
		return false;
	}
	return FcInit() == FcTrue;
}

/** The file and face index fontconfig picks for @p family; empty when its best match is another family. */
bool MatchFace(const char* family, i32 weight, i32 italic, std::string& file, i32& index, bool& bold)
{
	FcPattern* pattern = FcPatternCreate();
	if (!pattern)
	{
		return false;
	}
	FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
	FcPatternAddInteger(pattern, FC_WEIGHT, weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
	FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
	FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
	FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
	FcDefaultSubstitute(pattern);
	FcResult result = FcResultNoMatch;
	FcPattern* match = FcFontMatch(nullptr, pattern, &result);
	FcPatternDestroy(pattern);
	if (!match)
	{
		return false;
	}
	bool found = false;
	FcChar8* matchedFamily = nullptr;
	FcChar8* path = nullptr;
	int faceIndex = 0;
	int matchedWeight = FC_WEIGHT_REGULAR;
	// fontconfig always answers something; only a face of the family asked for counts as found.
	if (FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch &&
		FcStrCmpIgnoreCase(matchedFamily, reinterpret_cast<const FcChar8*>(family)) == 0 &&
		FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
	{
		(void)FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex);
		(void)FcPatternGetInteger(match, FC_WEIGHT, 0, &matchedWeight);
		// The path belongs to the match pattern, so it is copied before that pattern is destroyed.
		file = reinterpret_cast<const char*>(path);
		index = faceIndex;
		bold = matchedWeight >= FC_WEIGHT_BOLD;
		found = true;
	}
	FcPatternDestroy(match);
	return found;
}

i32 Round26(FT_Pos value)
{
	return static_cast<i32>((value + 32) >> 6);
}

// The returned slot belongs to the face and is overwritten by the next load, so callers use it at
// once. A character the face lacks loads glyph 0, the missing-glyph shape.
FT_GlyphSlot LoadChar(CPlatformFont* font, u8 c)
{
	// The five bytes that the code page leaves undefined ask for their own code points, which no face draws.
	const char16_t code = Windows1252ToUnicode(c);
	FT_UInt glyph = FT_Get_Char_Index(font->face, code != 0 ? code : c);
	if (FT_Load_Glyph(font->face, glyph, FT_LOAD_TARGET_MONO) != 0)
	{
		return nullptr;
	}
	if (font->embolden)
	{
		// Emboldening also widens the advance, so it must precede any reading of the width.
		FT_GlyphSlot_Embolden(font->face->glyph);
	}
	return font->face->glyph;
}
} // namespace

CPlatformFont* CreatePlatformFont(const char* face, i32 height, i32 weight, i32 italic, u32 charset)
{
	// One code page is built in: every character set draws as Windows-1252 (LoadChar).
	(void)charset;
	if (height < 1 || height > 255 || !StartLibraries())
	{
		return nullptr;
	}
	std::string file;
	i32 index = 0;
	bool bold = false;
	const char* family = face && face[0] ? face : FallbackFontFace;
	if (!MatchFace(family, weight, italic, file, index, bold))
	{
		family = FallbackFontFace;
		if (!MatchFace(family, weight, italic, file, index, bold))
		{
			return nullptr;
		}
	}
	CPlatformFont* font = new CPlatformFont;
	if (FT_New_Face(library, file.c_str(), index, &font->face) != 0 || FT_Set_Pixel_Sizes(font->face, 0, height) != 0)
	{
		DestroyPlatformFont(font);
		return nullptr;
	}
	font->embolden = weight >= 600 && !bold;
	font->family = family;
	const FT_Size_Metrics& metrics = font->face->size->metrics;
	font->ascent = Round26(metrics.ascender);
	// The descender is negative below the baseline, hence the sign change before rounding.
	font->lineHeight = font->ascent + Round26(-metrics.descender);
	return font;
}

void DestroyPlatformFont(CPlatformFont* font)
{
	if (!font)
	{
		return;
	}
	if (font->face)
	{
		FT_Done_Face(font->face);
	}
	delete font;
}

void ShutdownFonts()
{
	if (library)
	{
		FT_Done_FreeType(library);
		library = nullptr;
		FcFini();
	}
}

i32 GetFontLineHeight(const CPlatformFont* font)
{
	return font->lineHeight;
}

i32 GetFontAscent(const CPlatformFont* font)
{
	return font->ascent;
}

// The text stays valid only until the font is destroyed.
const char* GetFontFamily(const CPlatformFont* font)
{
	return font->family.c_str();
}

i32 GetFontCharWidth(CPlatformFont* font, u8 c)
{
	FT_GlyphSlot slot = LoadChar(font, c);
	return slot ? Round26(slot->advance.x) : 0;
}

void DrawFontChar(CPlatformFont* font, u8 c, u8* bits, i32 width, i32 height)
{
	std::memset(bits, 0, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
	FT_GlyphSlot slot = LoadChar(font, c);
	if (!slot || FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0)
	{
		return;
	}
	const FT_Bitmap& bitmap = slot->bitmap;
	for (u32 row = 0; row < bitmap.rows; ++row)
	{
		// bitmap_top counts upwards from the baseline: with ascent 12 and top 9, the first row
		// lands at y 3.
		i32 y = font->ascent - slot->bitmap_top + static_cast<i32>(row);
		if (y < 0 || y >= height)
		{
			continue;
		}
		const u8* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
		for (u32 column = 0; column < bitmap.width; ++column)
		{
			i32 x = slot->bitmap_left + static_cast<i32>(column);
			// Eight pixels share a byte, leftmost in the high bit: column 10 is byte 1, mask 0x20.
			if (x >= 0 && x < width && (source[column >> 3] & (0x80 >> (column & 7))))
			{
				bits[y * width + x] = 1;
			}
		}
	}
}
