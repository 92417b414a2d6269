/** @file
 * Bitmap fonts and text layout. A font is rasterised once, when the GUI data file is loaded, into square 32-bit
 * texture pages (face and drop shadow in two colours); text is then laid out in lines (word wrap, accelerator
 * underlines, colour tags) and drawn as one quad per character. Characters are Latin-1 bytes.
 *
 * Colour tags (text flag 0x40): "<" hexadecimal digits and one more character sets the colour; "<*>" goes back to the
 * look's text colour; "<<" and one more character draws one "<". Accelerators (flag 0x20 clear): "&" underlines the
 * next character.
 *
 * Main thread only.
 */
#pragma once

#include "base/CountedString.h"
#include "base/DynArray.h"
#include "platform/Types.h"

class CStream;
class CTexture;
class CScreenQuad;
class CWindowVisual;

/** Text flags used by the layout (the alignment and scroll bits are the window's). */
constexpr u32 TextAlignTop = 0x1;
constexpr u32 TextAlignBottom = 0x2;
constexpr u32 TextAlignLeft = 0x4;
constexpr u32 TextAlignRight = 0x8;
constexpr u32 TextWrap = 0x10;
constexpr u32 TextNoAccelerator = 0x20;
constexpr u32 TextColourTags = 0x40;
constexpr u32 TextNewlineNoBreak = 0x80;

/** A font as the GUI data file describes it. */
struct CFontDescription
{
	CCountedString face;
	i16 height = 0;
	i16 weight = 400;
	u8 italic = 0;
	i8 shadowX = 0;
	i8 shadowY = 0;
	u32 faceColour = 0xFFFFFFFF;
	u32 shadowColour = 0xFF000000;
};

/** Where one character of a font lies: cell corner in its page, advance, page (0xFF: the blank, no glyph). */
struct CGlyph
{
	u8 x, y, advance, page;
};

/** A baked font: characters 32 to 255. */
struct CFont
{
	CGlyph glyphs[224] = {};
	i32 lineHeight = 0;
	i8 shadowX = 0;
	i8 shadowY = 0;

	/** The glyph of Latin-1 character @p c; characters below 32 are drawn and measured as blanks. */
	const CGlyph& Glyph(u8 c) const { return glyphs[c < 32 ? 0 : c - 32]; }
	i32 Advance(u8 c) const { return Glyph(c).advance; }
};

/** Largest glyph cell side a page can take. */
constexpr i32 MaxFontPageSide = 256;

/** Reads one font description (face of @p nameLength bytes, then its fields); 0 when the stream failed. */
[[nodiscard]] i32 ReadFontDescription(CStream& stream, u32 nameLength, CFontDescription& description);
/**
 * Bakes @p description at GUI scale @p scaleY into @p font, appending its pages to @p pages (one reference each;
 * the font's page numbers index that array). 0 when the face cannot be made, or when a glyph cell is larger than a
 * page (MaxFontPageSide); pages made before a failure stay in @p pages (the caller drops them all).
 */
[[nodiscard]] i32 BuildInterfaceFont(const CFontDescription& description, float scaleY, CFont& font,
									 CDynArray<CTexture*>& pages);
/** `ReadFontDescription` and `BuildInterfaceFont` at the current GUI scale. */
[[nodiscard]] i32 CreateInterfaceFont(CStream& stream, u32 nameLength, CFont& font);

/** One laid-out line: its width, its start index and its length including its break character. */
struct CTextLine
{
	i32 width;
	i32 start;
	i32 length;
};

/** The size of a text. */
struct CTextSize
{
	i32 width;
	i32 height;
};

/** @p text as it reads without its colour tags (a "<<" stands for one "<"), for outputs that show no colours. */
CCountedString TextWithoutColourTags(const char* text);
/** Width and line height of the first @p length characters of @p text; the caret (in/out) as in MeasureText. */
CTextSize MeasureLine(const char* text, i32 length, u32 flags, const CFont& font, i32* caret);
/** Splits @p text into @p lines; answers the widest line + |shadow x| and lines x line height + |shadow y|. */
CTextSize LayoutText(const char* text, u32 flags, const CFont& font, i32 maxWidth, CDynArray<CTextLine>& lines);
/**
 * The laid-out size of @p text (a maximum width below 1 does not wrap). With @p caret, the caret's character index
 * comes in and its place goes out: x in bits 12-21, the line index in bits 22-31.
 */
CTextSize MeasureText(const char* text, u32 flags, const CFont& font, i32 maxWidth, i32* caret);
/** The place of the caret before character @p index as MeasureText finds it, unpacked: @p x in pixels from the line's
 * start (any width, where the packed field holds 10 bits) and the line index @p line. */
void LocateCaret(const char* text, u32 flags, const CFont& font, i32 maxWidth, i32 index, i32* x, i32* line);
/** The quad of character @p c at the pen, cut to @p clip (left, top, right, bottom); null when nothing is left. */
CScreenQuad* BuildGlyphQuad(const CFont& font, u8 c, i32 penX, i32 penY, const i32* clip, u32 colour);
/**
 * The glyph quads of one line, appended to @p visual; @p lineRecord gets the count and drawn character range
 * (relative to the line plus @p firstIndex), @p colour carries the current colour from line to line.
 */
void BuildLineGlyphs(CWindowVisual& visual, const char* line, i32 length, i32 firstIndex, u32 flags, i32 x, i32 y,
					 const i32* clip, const CFont& font, u32 defaultColour, u32& lineRecord, u32& colour);
