/*
 * Bakes interface fonts into texture pages, then measures, wraps and draws text with them. Baking
 * packs one cell per character into pages and notes each cell's place and advance in the CFont,
 * which measuring and drawing read afterwards. LayoutText splits a text into lines by way of
 * MeasureLine, and BuildLineGlyphs turns one line at a time into quads through BuildGlyphQuad.
 * ReadTag is shared by measuring, drawing and tag stripping, so all three skip the same
 * characters. Page numbers in a CFont are resolved against FontPages, so a font must be baked into
 * that array before it is drawn.
 */
#include "gui/Font.h"

#include "base/Stream.h"
#include "engine/texture/Texture.h"
#include "gui/LookTable.h"
#include "gui/TextDrawRecord.h"
#include "gui/Window.h"
#include "gui/WindowVisual.h"
#include "platform/Ascii.h"
#include "platform/Fonts.h"
#include "platform/Registry.h"

#include <cstdlib>
#include <cstring>

namespace
{
enum ETagKind
{
	eNoTag,
	eColourTag,
	eResetTag,
	eLessTag
};

/**
 * A tag at text[i] (a "<" under flag 0x40): its kind, its colour and how many characters it takes. The digits are
 * read as the C library's unsigned base-16 conversion reads them (leading blanks, an optional 0x; too large a value
 * saturates), then one more character is taken.
 */
ETagKind ReadTag(const char* text, i32 i, i32 length, u32& colour, i32& taken)
{
	// Tested ahead of the number: read as a colour, "<*>" has no digits and would take two
	// characters as colour 0, leaving the ">" in the text.
	if (i + 2 < length && text[i + 1] == '*' && text[i + 2] == '>')
	{
		taken = 3;
		return eResetTag;
	}
	if (i + 1 < length && text[i + 1] == '<')
	{
		// The character after "<<" is swallowed whatever it is; at the end of the text there is
		// none, so two are taken.
		taken = i + 2 < length ? 3 : 2;
		return eLessTag;
	}
	i32 p = i + 1;
	while (p < length && (text[p] == ' ' || text[p] == '\t'))
	{
		++p;
	}
	// The prefix is skipped only with a hex digit behind it. In "<0x>" the number is the "0"
	// alone, the "x" is the one further character taken, and the ">" stays as text.
	if (p + 1 < length && text[p] == '0' && (text[p + 1] == 'x' || text[p + 1] == 'X') && p + 2 < length &&
		HexDigitValue(static_cast<u8>(text[p + 2])) >= 0)
	{
		p += 2;
	}
	u64 value = 0;
	bool saturated = false;
	i32 digits = 0;
	while (p < length && HexDigitValue(static_cast<u8>(text[p])) >= 0)
	{
		value = value * 16 + static_cast<u64>(HexDigitValue(static_cast<u8>(text[p])));
		// Once set the flag stays set, so a digit string long enough to wrap even the 64-bit value
		// still gives the saturated colour.
		saturated = saturated || value > 0xFFFFFFFFull;
		++p;
		++digits;
	}
	// Without digits the conversion stops at the character after the "<".
	i32 end = digits ? p : i + 1;
	colour = saturated ? 0xFFFFFFFF : static_cast<u32>(value);
	// "<FF0000>" gives colour 0x00FF0000 and takes 8: the "<", six digits and the closing
	// character. A "<" that ends the text takes 1, so the result never runs past the length and is
	// never 0.
	taken = (end < length ? end + 1 : end) - i;
	return eColourTag;
}

/** The character set of the interface fonts: the Interface key's Charset value, 1 written when neither branch has it.
 */
u32 InterfaceFontCharset()
{
	CSettingsKeys keys = OpenProgramSettingsKeys("Interface");
	const u32 charset = ReadSettingNumber(keys, "Charset", FontCharsetDefault);
	CloseSettingsKeys(&keys);
	return charset;
}
} // namespace

CCountedString TextWithoutColourTags(const char* text)
{
	CCountedString plain;
	// A null text reads as an empty one.
	const i32 length = text ? static_cast<i32>(std::strlen(text)) : 0;
	for (i32 i = 0; i < length;)
	{
		if (text[i] != '<')
		{
			plain += text[i++];
			continue;
		}
		u32 colour = 0;
		i32 taken = 1;
		if (ReadTag(text, i, length, colour, taken) == eLessTag)
		{
			plain += '<';
		}
		// At least one character is taken for each "<", so the loop always moves on.
		i += taken;
	}
	return plain;
}

i32 ReadFontDescription(CStream& stream, u32 nameLength, CFontDescription& description)
{
	CCountedString face;
	AllocString(face, static_cast<i32>(nameLength));
	stream.Read(face.Data(), nameLength);
	// The reads follow the stored order and sizes: 15 bytes after the name, with no padding
	// between the fields.
	stream.Read(&description.height, 2).Read(&description.weight, 2).Read(&description.italic, 1);
	stream.Read(&description.shadowX, 1).Read(&description.shadowY, 1);
	stream.Read(&description.faceColour, 4).Read(&description.shadowColour, 4);
	// One check after all the reads also refuses a height outside 1 to 255. On failure the numeric
	// fields may already be overwritten, while the face name is not.
	if (stream.status != 0 || description.height <= 0 || description.height > 255)
	{
		return 0;
	}
	description.face = face;
	return 1;
}

i32 BuildInterfaceFont(const CFontDescription& description, float scaleY, CFont& font, CDynArray<CTexture*>& pages)
{
	// Only the height is scaled, and the fraction is cut off: 15 at scale 1.5 gives 22. The shadow
	// offsets stay in unscaled pixels.
	const i32 pixelHeight = static_cast<i32>(static_cast<float>(description.height) * scaleY);
	CPlatformFont* face = CreatePlatformFont(description.face.Text(), pixelHeight, description.weight,
											 description.italic, InterfaceFontCharset());
	if (!face)
	{
		return 0;
	}
	font.lineHeight = GetFontLineHeight(face);
	font.shadowX = description.shadowX;
	font.shadowY = description.shadowY;
	const i32 sx = std::abs(description.shadowX);
	const i32 sy = std::abs(description.shadowY);
	i32 widths[256] = {};
	i32 widest = 0;
	i64 area = 0;
	for (i32 c = 32; c < 256; ++c)
	{
		// Each character but the blank gets one pixel more than the face's own width, which keeps
		// neighbours apart both in the page and on the screen.
		widths[c] = GetFontCharWidth(face, static_cast<u8>(c)) + (c > 32 ? 1 : 0);
		widest = widths[c] > widest ? widths[c] : widest;
		if (c > 32)
		{
			// Sums cell widths for now; the multiplication by the cell height below turns this
			// into the pixels still to be placed. The blank has no cell and is left out.
			area += widths[c] + sx;
		}
	}
	// The test that follows also holds the widest character to 255, since advances are stored in
	// one byte.
	const i32 cellHeight = font.lineHeight + sy;
	// A cell larger than the largest page would never fit: refuse the font instead of making pages without end.
	if (widest > 255 || widest + sx > MaxFontPageSide || cellHeight > MaxFontPageSide || font.lineHeight <= 0)
	{
		DestroyPlatformFont(face);
		return 0;
	}
	area *= cellHeight;
	font.glyphs[0] = {0, 0, static_cast<u8>(widths[32]), 0xFF};

	CTexture* page = nullptr;
	i32 side = 0;
	i32 penX = 0;
	i32 penY = 0;
	// One bitmap, as wide as the widest character, serves for each character in turn.
	const i32 bitmapWidth = widest > 0 ? widest : 1;
	CDynArray<u8> bits;
	bits.SetSize(bitmapWidth * font.lineHeight, -1, 1);
	for (i32 c = 33; c < 256; ++c)
	{
		const i32 cellWidth = widths[c] + sx;
		// Cells fill a page in rows from left to right; when the next row would pass the bottom,
		// the test after this one starts a new page.
		if (page && penX + cellWidth > side)
		{
			penX = 0;
			penY += cellHeight;
		}
		if (!page || penY + cellHeight > side)
		{
			// The side that the rest wants, but never smaller than one cell.
			side = 32;
			for (i32 s = 256; s >= 32; s /= 2)
			{
				// Takes the largest side whose square is at most nine tenths of the remaining
				// area, so that a big page is not left half empty. With 20000 pixels left, 128
				// fits (16384 against 18000) and 256 does not; what 128 cannot hold goes to a
				// further page.
				if (static_cast<i64>(s) * s * 10 <= area * 9)
				{
					side = s;
					break;
				}
			}
			while (side < cellWidth || side < cellHeight)
			{
				side *= 2;
			}
			page = CreateTexture(static_cast<u32>(side), static_cast<u32>(side), 1, 0x80, nullptr);
			// Page number 0xFF marks a character without a glyph, so the last usable index is 254.
			// The limit counts the pages already in the array, those of other fonts included.
			if (!page || page->Images.Count() == 0 || pages.Count() >= 0xFF)
			{
				if (page)
				{
					(void)ReleaseTexture(page);
				}
				DestroyPlatformFont(face);
				return 0;
			}
			pages.Add(page);
			penX = 0;
			penY = 0;
		}
		// The casts lose nothing: a page side is at most 256 and a cell at least one pixel each
		// way, so a cell corner is at most 255.
		font.glyphs[c - 32] = {static_cast<u8>(penX), static_cast<u8>(penY), static_cast<u8>(widths[c]),
							   static_cast<u8>(pages.Count() - 1)};
		// Leaves the area of the characters still to come, by which the next page is sized.
		area -= static_cast<i64>(cellWidth) * cellHeight;

		DrawFontChar(face, static_cast<u8>(c), bits.items, bitmapWidth, font.lineHeight);
		CTextureImage& image = page->Images[0];
		struct CCopy
		{
			i32 dx, dy;
			u32 colour;
		};
		// The shadow comes first so that the face overwrites it where they overlap. A negative
		// offset moves the face instead of the shadow, which keeps both inside the cell: shadowX
		// -2 puts the shadow at column 0 and the face at column 2.
		const CCopy copies[2] = {
			{description.shadowX > 0 ? description.shadowX : 0, description.shadowY > 0 ? description.shadowY : 0,
			 description.shadowColour},
			{description.shadowX < 0 ? -description.shadowX : 0, description.shadowY < 0 ? -description.shadowY : 0,
			 description.faceColour},
		};
		for (const CCopy& copy : copies)
		{
			if (sx == 0 && sy == 0 && &copy == &copies[0])
			{
				continue; // without a shadow the face covers it exactly
			}
			for (i32 y = 0; y < font.lineHeight; ++y)
			{
				for (i32 x = 0; x < widths[c] && x < bitmapWidth; ++x)
				{
					if (bits[y * bitmapWidth + x])
					{
						i32 px = penX + copy.dx + x;
						i32 py = penY + copy.dy + y;
						image.Pixels[py * side + px] = copy.colour;
					}
				}
			}
		}
		penX += cellWidth;
	}
	DestroyPlatformFont(face);
	return 1;
}

// Baking runs only after a good read, and its pages go to FontPages, where BuildGlyphQuad looks
// them up.
i32 CreateInterfaceFont(CStream& stream, u32 nameLength, CFont& font)
{
	CFontDescription description;
	return ReadFontDescription(stream, nameLength, description) &&
		   BuildInterfaceFont(description, GuiScaleY, font, FontPages);
}

CTextSize MeasureLine(const char* text, i32 length, u32 flags, const CFont& font, i32* caret)
{
	const i32 blank = font.Advance(' ');
	const i32 underscore = font.Advance('_');
	i32 w = 0;
	bool placed = false;
	for (i32 i = 0; i < length; ++i)
	{
		const u8 c = static_cast<u8>(text[i]);
		if (c == '\n')
		{
			w += blank;
		}
		else if (c == '\t')
		{
			w += 8 * blank;
		}
		else if (c == '<' && (flags & TextColourTags))
		{
			u32 colour = 0;
			i32 taken = 1;
			if (ReadTag(text, i, length, colour, taken) == eLessTag)
			{
				w += font.Advance('<');
			}
			// The loop's own increment takes the last character of the tag. Tags other than "<<"
			// add no width.
			i += taken - 1;
		}
		else if (c == '&' && !(flags & TextNoAccelerator))
		{
			const bool atEnd = i + 1 >= length;
			const u8 next = atEnd ? 0 : static_cast<u8>(text[i + 1]);
			if (atEnd || next == '\n' || next == '\t' || next == ' ')
			{
				w += underscore + (next == '\t' ? 7 * blank : 0);
			}
			else
			{
				// The pair is as wide as the wider of the character and its underscore: with an
				// underscore of 8, a character of 4 counts as 8 and one of 12 as 12.
				w += font.Advance(next) > underscore ? font.Advance(next) : underscore;
			}
			// The character after "&" was counted with it and is skipped. A newline that breaks
			// lines is not: it is left for the next turn, which counts it as a blank.
			if (!atEnd && !(next == '\n' && !(flags & TextNewlineNoBreak)))
			{
				++i;
			}
		}
		else
		{
			w += font.Advance(c);
		}
		if (caret && !placed && *caret <= i)
		{
			*caret = w;
			// From here the caret holds pixels, no longer an index, so later turns must not
			// compare it again.
			placed = true;
		}
	}
	// BuildLineGlyphs starts its pen half a blank in, and this blank makes room for that margin.
	// An empty line is therefore one blank wide.
	w += blank;
	if (caret && !placed && *caret == length)
	{
		*caret = w;
	}
	return {w, font.lineHeight};
}

CTextSize LayoutText(const char* text, u32 flags, const CFont& font, i32 maxWidth, CDynArray<CTextLine>& lines)
{
	lines.SetSize(0, -1, 1);
	const i32 length = static_cast<i32>(std::strlen(text));
	const bool breakAtNewline = !(flags & TextNewlineNoBreak);
	i32 start = 0;
	i32 widest = 0;
	for (;;)
	{
		i32 end = start;
		while (end < length && !(breakAtNewline && text[end] == '\n'))
		{
			++end;
		}
		i32 lineEnd = end; // the break character's index
		i32 width = MeasureLine(text + start, end - start, flags, font, nullptr).width;
		if (width > maxWidth && (flags & TextWrap))
		{
			i32 firstBlank = -1;
			i32 lastFitting = -1;
			// Looks for the last blank whose preceding text still fits; the blank itself is not
			// measured, as it becomes the break character. If no such text fits, the first blank
			// breaks the line, and a line without blanks stays whole, wider than the maximum.
			for (i32 b = start; b < end; ++b)
			{
				if (text[b] != ' ')
				{
					continue;
				}
				if (firstBlank < 0)
				{
					firstBlank = b;
				}
				if (MeasureLine(text + start, b - start, flags, font, nullptr).width > maxWidth)
				{
					break;
				}
				lastFitting = b;
			}
			if (lastFitting >= 0 || firstBlank >= 0)
			{
				lineEnd = lastFitting >= 0 ? lastFitting : firstBlank;
				width = MeasureLine(text + start, lineEnd - start, flags, font, nullptr).width;
			}
		}
		// The length counts the break character, and on the last line the terminator's place:
		// "a\nb" gives start 0 length 2, then start 2 length 2. Lines thus join without gaps, and
		// an empty text still gives one line.
		lines.Add({width, start, lineEnd - start + 1});
		widest = width > widest ? width : widest;
		if (lineEnd >= length)
		{
			break;
		}
		start = lineEnd + 1;
	}
	return {widest + std::abs(font.shadowX), lines.Count() * font.lineHeight + std::abs(font.shadowY)};
}

namespace
{
/** The caret's line and x in laid-out @p lines; see LocateCaret. */
void CaretInLines(const char* text, u32 flags, const CFont& font, const CDynArray<CTextLine>& lines, i32 index, i32* x,
				  i32* line)
{
	// LayoutText makes at least one line, so this index is valid; an index outside all lines falls
	// to the last one.
	i32 found = lines.Count() - 1;
	for (i32 i = lines.Count() - 1; i >= 0; --i)
	{
		if (index >= lines[i].start && index < lines[i].start + lines[i].length)
		{
			found = i;
			break;
		}
	}
	const CTextLine& record = lines[found];
	if (found + 1 < lines.Count() && index == record.start + record.length - 1)
	{
		*line = found + 1;
		*x = 0;
		return;
	}
	// Goes in as an index within the line and comes back as pixels. At the end of the last line it
	// equals the length passed, for which MeasureLine answers the full width.
	i32 place = index - record.start;
	(void)MeasureLine(text + record.start, record.length - 1, flags, font, &place);
	*line = found;
	*x = place;
}
} // namespace

CTextSize MeasureText(const char* text, u32 flags, const CFont& font, i32 maxWidth, i32* caret)
{
	if (maxWidth < 1)
	{
		flags &= ~TextWrap;
	}
	CDynArray<CTextLine> lines;
	CTextSize size = LayoutText(text, flags, font, maxWidth, lines);
	if (caret)
	{
		i32 x = 0;
		i32 line = 0;
		CaretInLines(text, flags, font, lines, *caret, &x, &line);
		*caret = ((line << 10) | (x & 0x3FF)) << 12;
	}
	return size;
}

void LocateCaret(const char* text, u32 flags, const CFont& font, i32 maxWidth, i32 index, i32* x, i32* line)
{
	if (maxWidth < 1)
	{
		flags &= ~TextWrap;
	}
	CDynArray<CTextLine> lines;
	(void)LayoutText(text, flags, font, maxWidth, lines);
	CaretInLines(text, flags, font, lines, index, x, line);
}

CScreenQuad* BuildGlyphQuad(const CFont& font, u8 c, i32 penX, i32 penY, const i32* clip, u32 colour)
{
	const CGlyph& glyph = font.Glyph(c);
	const i32 width = glyph.advance + std::abs(font.shadowX);
	const i32 height = font.lineHeight + std::abs(font.shadowY);
	i32 sourceLeft = glyph.x;
	i32 sourceTop = glyph.y;
	// With a negative shadow the face lies further inside its cell, so the quad starts earlier by
	// that much: at pen 10 with shadowX -2 it starts at 8, and the face lands on 10.
	i32 left = penX + (font.shadowX < 0 ? font.shadowX : 0);
	i32 top = penY + (font.shadowY < 0 ? font.shadowY : 0);
	i32 right = left + width;
	i32 bottom = top + height;
	// Cut destination and source together.
	if (left < clip[0])
	{
		sourceLeft += clip[0] - left;
		left = clip[0];
	}
	if (top < clip[1])
	{
		sourceTop += clip[1] - top;
		top = clip[1];
	}
	// The right and bottom cuts need no change to the source here, because the texture coordinates
	// below are taken from the size that is left.
	right = right < clip[2] ? right : clip[2];
	bottom = bottom < clip[3] ? bottom : clip[3];
	if (right <= left || bottom <= top)
	{
		return nullptr;
	}
	CScreenQuad* quad = new CScreenQuad;
	quad->left = left;
	quad->top = top;
	quad->right = right;
	quad->bottom = bottom;
	quad->colour = colour;
	quad->frame = 0;
	// The blank, and with it the characters below 32, has no page: its quad is still returned, but
	// without a texture set.
	if (glyph.page != 0xFF && glyph.page < FontPages.Count())
	{
		CTexture* page = FontPages[glyph.page];
		u32 pageWidth = 1;
		u32 pageHeight = 1;
		FrameSize(page, 0, pageWidth, pageHeight);
		quad->SetTexture(page);
		quad->u0 = TexCoord(sourceLeft, pageWidth, false);
		quad->u1 = TexCoord(sourceLeft + (right - left), pageWidth, true);
		quad->v0 = TexCoord(sourceTop, pageHeight, false);
		quad->v1 = TexCoord(sourceTop + (bottom - top), pageHeight, true);
	}
	return quad;
}

void BuildLineGlyphs(CWindowVisual& visual, const char* line, i32 length, i32 firstIndex, u32 flags, i32 x, i32 y,
					 const i32* clip, const CFont& font, u32 defaultColour, u32& lineRecord, u32& colour)
{
	const i32 blank = font.Advance(' ');
	const i32 underscore = font.Advance('_');
	i32 pen = x + blank / 2;
	i32 first = -1;
	i32 last = -1;
	bool firstWhole = false;
	// Places one character in the current colour and tracks the first and last index drawn.
	// Characters cut away entirely leave no quad and do not enter the range.
	auto emit = [&](u8 c, i32 at, i32 index)
	{
		CScreenQuad* quad = BuildGlyphQuad(font, c, at, y, clip, colour);
		if (!quad)
		{
			return;
		}
		visual.glyphQuads.Add(quad);
		if (index < 0)
		{
			return; // an underscore is not a character
		}
		if (first < 0)
		{
			first = index;
			// Comes down to the quad's left edge being no further right than the pen, meaning that
			// the clip cut nothing from the first character's advance on that side.
			firstWhole = at + font.Advance(c) - quad->left >= font.Advance(c);
		}
		last = index;
	};
	for (i32 i = 0; i < length; ++i)
	{
		const u8 c = static_cast<u8>(line[i]);
		if (c == '<' && (flags & TextColourTags))
		{
			u32 value = 0;
			i32 taken = 1;
			ETagKind kind = ReadTag(line, i, length, value, taken);
			if (kind == eLessTag)
			{
				emit('<', pen, i);
				pen += font.Advance('<');
			}
			else
			{
				// The caller's variable is changed, so a colour set in one line holds in the next
				// until another tag changes it.
				colour = kind == eResetTag ? defaultColour : value;
			}
			i += taken - 1;
			continue;
		}
		// Only the underscore is drawn here; the character after "&" is left for the next turn,
		// which draws it over the underscore.
		if (c == '&' && !(flags & TextNoAccelerator))
		{
			if (i + 1 >= length)
			{
				emit('_', pen, -1);
				continue;
			}
			const i32 next = font.Advance(static_cast<u8>(line[i + 1]));
			if (next > underscore)
			{
				// The narrower of the two is centred. With an underscore of 8, a character of 12
				// has it moved right by 2, while for a character of 4 the pen itself moves by 2
				// before the character is drawn.
				emit('_', pen + (next - underscore) / 2, -1);
			}
			else
			{
				emit('_', pen, -1);
				pen += (underscore - next) / 2;
			}
			continue;
		}
		emit(c, pen, i);
		// Measuring counts a tab as eight blanks; drawing keeps to the same width.
		pen += c == '\t' ? 8 * blank : font.Advance(c);
	}
	// Counts all quads in the visual so far, underscores and earlier lines included. The count
	// takes bits 0-9, the first drawn index bits 10-19 and the last bits 20-29, each kept modulo
	// 1024.
	lineRecord = static_cast<u32>(visual.glyphQuads.Count()) & 0x3FF;
	if (first < 0)
	{
		lineRecord |= LineEmpty;
		return;
	}
	lineRecord |= (static_cast<u32>(firstIndex + first) & 0x3FF) << 10;
	lineRecord |= (static_cast<u32>(firstIndex + last) & 0x3FF) << 20;
	if (firstWhole)
	{
		lineRecord |= LineFirstWhole;
	}
}
