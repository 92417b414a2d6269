/** @file
 * The fonts layer: a font by face name, character height, weight and italic; its metrics and character widths; and
 * one 8-bit character (Windows-1252) drawn into a monochrome bitmap. Faces are found by fontconfig and drawn by
 * FreeType; a face name that fontconfig does not know gives DejaVu Sans, so that text looks the same on every machine.
 *
 * Main thread only.
 */
#pragma once

#include "platform/Types.h"

struct CPlatformFont;

/** Character sets of a font: the code page its 8-bit characters are read in. */
constexpr u32 FontCharsetAnsi = 0;
constexpr u32 FontCharsetDefault = 1;

/** The face every unknown name falls back to. */
constexpr const char* FallbackFontFace = "DejaVu Sans";

/**
 * A font of @p face at a character height of @p height pixels (the em size), @p weight (400 normal, 700 bold; bold
 * is made from the regular face when the family has none), @p italic and character set @p charset. Its 8-bit
 * characters are those of Windows-1252, the program's text: the ANSI and default sets are that code page, and no
 * other code page is built in, so any other set draws as the default one. Null when no face can be opened at all or
 * the height is not 1 to 255.
 */
[[nodiscard]] CPlatformFont* CreatePlatformFont(const char* face, i32 height, i32 weight, i32 italic,
												u32 charset = FontCharsetDefault);
void DestroyPlatformFont(CPlatformFont* font);
/** Releases the font libraries once no font is left; the next CreatePlatformFont starts them again. */
void ShutdownFonts();
/** Line height (ascent + descent) and ascent in pixels. */
i32 GetFontLineHeight(const CPlatformFont* font);
i32 GetFontAscent(const CPlatformFont* font);
/** The family name of the face in use (the fallback's when the asked one was not found). */
const char* GetFontFamily(const CPlatformFont* font);
/** Advance width of character @p c in whole pixels. */
i32 GetFontCharWidth(CPlatformFont* font, u8 c);
/**
 * Draws character @p c into @p bits (@p width x @p height bytes, row after row from the top, 1 where the
 * glyph sets a pixel): the pen at x 0 on the baseline at the ascent. The bitmap is cleared first; pixels outside it
 * are cut.
 */
void DrawFontChar(CPlatformFont* font, u8 c, u8* bits, i32 width, i32 height);
