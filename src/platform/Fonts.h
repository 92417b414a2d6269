/** @file
 * The fonts layer: a font by face name, character height, weight and italic; its metrics and character widths; and
 * one Latin-1 character drawn into a monochrome bitmap. Faces are found by fontconfig and drawn by FreeType; a face
 * name that fontconfig does not know gives DejaVu Sans, so that text looks the same on every machine.
 *
 * Main thread only.
 */
#pragma once

#include "platform/Types.h"

struct CPlatformFont;

/** The face every unknown name falls back to. */
constexpr const char* FallbackFontFace = "DejaVu Sans";

/**
 * A font of @p face at a character height of @p height pixels (the em size), @p weight (400 normal, 700 bold; bold
 * is made from the regular face when the family has none) and @p italic. Null when no face can be opened at all or
 * the height is not 1 to 255.
 */
[[nodiscard]] CPlatformFont* CreatePlatformFont(const char* face, i32 height, i32 weight, i32 italic);
void DestroyPlatformFont(CPlatformFont* font);
/** Releases the font libraries once no font is left; the next CreatePlatformFont starts them again. */
void ShutdownFonts();
/** Line height (ascent + descent) and ascent in pixels. */
i32 GetFontLineHeight(const CPlatformFont* font);
i32 GetFontAscent(const CPlatformFont* font);
/** The family name of the face in use (the fallback's when the asked one was not found). */
const char* GetFontFamily(const CPlatformFont* font);
/** Advance width of Latin-1 character @p c in whole pixels. */
i32 GetFontCharWidth(CPlatformFont* font, u8 c);
/**
 * Draws Latin-1 character @p c into @p bits (@p width x @p height bytes, row after row from the top, 1 where the
 * glyph sets a pixel): the pen at x 0 on the baseline at the ascent. The bitmap is cleared first; pixels outside it
 * are cut.
 */
void DrawFontChar(CPlatformFont* font, u8 c, u8* bits, i32 width, i32 height);
