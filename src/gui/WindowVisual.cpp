/*
 * Turns look parts, text and pictures into textured screen quads held by a visual. Frame parts are
 * cut into spans along each axis, and the two span lists are crossed into quads. The text builder
 * reads the text, flags and edit state already set in the visual and leaves glyph quads, the text
 * top and, with an edit state, line records. The caret and selection builder works from those
 * results, so it runs after the text was built or copied. Quads are allocated here and belong to
 * the visual that receives them.
 */
#include "gui/WindowVisual.h"

#include "base/CRuntime.h"
#include "engine/frame/ScreenAdjust.h"
#include "engine/texture/Texture.h"
#include "gui/Font.h"
#include "gui/LookTable.h"
#include "gui/TextDrawRecord.h"
#include "gui/Window.h"

#include <cstdlib>

namespace
{
/** One piece of an axis: destination pixels and source pixels (the source may run past the part when it wraps). */
struct CSpan
{
	// Half-open on both sides: in a row of repeats the next span starts at this one's d1.
	i32 d0, d1;
	i32 s0, s1;
};

/** Where a repeated pattern of @p w over @p d starts, by repetition phase @p phase. */
i32 PhaseOffset(i32 w, i32 d, u32 phase)
{
	// The pixels missing from the last repeat: a pattern of 10 over 34 leaves 4, so rest is 6.
	// Starting 6 pixels in makes the row end on a whole repeat, and starting 3 in splits the cut
	// between both ends.
	i32 rest = (w - d % w) % w;
	switch (phase & 3)
	{
	case 1:
		return rest / 2;
	case 2:
		// Widened to 64 bits so that the product cannot overflow; a random value of 32767 gives
		// the full rest.
		return static_cast<i32>(static_cast<i64>(CrtRand()) * rest / 32767);
	case 3:
		return rest;
	default:
		return 0;
	}
}

/**
 * The spans of source [s0, s1) over destination [d0, d1) along one axis: as it is when the sizes match, stretched in
 * a fixed-size table, a window into the part when the destination is smaller, one wrapping span when the part is
 * the whole texture frame, else a row of repeats cut at the end.
 */
i32 SpanAxis(i32 d0, i32 d1, i32 s0, i32 s1, bool fixed, bool wrap, u32 phase, CSpan* out, i32 max)
{
	i32 w = s1 - s0;
	i32 d = d1 - d0;
	if (d <= 0)
	{
		return 0;
	}
	// An empty source still yields one span, so the destination stays covered; this test also
	// keeps a zero width away from the modulo in PhaseOffset.
	if (w == d || w <= 0)
	{
		out[0] = {d0, d1, s0, s1};
		return 1;
	}
	if (fixed)
	{
		// A stretched part ends a little further in so that its last pixel is not half-sampled.
		i32 end = s1 + (d > 1 ? (d - w) / (d - 1) : 0);
		// The correction is a whole-number division: 30 source pixels on 10 give -20 / 9 = -2,
		// while 10 on 30 give 20 / 29 = 0. A destination of one pixel skips it, as the divisor
		// would be 0.
		out[0] = {d0, d1, s0, end};
		return 1;
	}
	i32 offset = PhaseOffset(w, d, phase);
	if (d < w || wrap)
	{
		// For a destination smaller than the part, the offset is at most w - d, so the window
		// stays inside the part. In the wrapping case the source may run past s1 and relies on the
		// texture repeating.
		out[0] = {d0, d1, s0 + offset, s0 + offset + d};
		return 1;
	}
	i32 n = 0;
	i32 pos = d0;
	i32 start = s0 + offset;
	while (pos < d1 && n < max)
	{
		// Only the first piece is shortened by the offset. With w 10, d 34 and offset 6 the pieces
		// are 4, 10, 10 and 10 pixels long; with offset 0 they are 10, 10, 10 and 4.
		i32 length = s1 - start;
		if (pos + length > d1)
		{
			length = d1 - pos;
		}
		out[n++] = {pos, pos + length, start, start + length};
		pos += length;
		start = s0;
	}
	return n;
}

// Capacity of the span buffers and the limit of a row of repeats: a pattern one pixel wide covers
// at most 512 pixels.
constexpr i32 MaxSpans = 512;

// Adds one quad per pair of x and y spans, row by row; a count of 0 on either axis adds nothing.
void AddPartQuads(CWindowVisual& visual, const CLookPart& part, const CSpan* xs, i32 nx, const CSpan* ys, i32 ny)
{
	CTexture* texture = nullptr;
	i32 frame = 0;
	if (part.texture >= 0)
	{
		// The low byte picks the GUI texture and the higher bits the frame: 0x102 is frame 1 of
		// texture 2. A negative value or an index past the list leaves the texture null, and the
		// quads are still added.
		i32 index = part.texture & 0xFF;
		texture = index < GuiTextures.Count() ? GuiTextures[index] : nullptr;
		frame = part.texture >> 8;
	}
	u32 frameWidth = 1;
	u32 frameHeight = 1;
	FrameSize(texture, frame, frameWidth, frameHeight);
	for (i32 j = 0; j < ny; ++j)
	{
		for (i32 i = 0; i < nx; ++i)
		{
			CScreenQuad* quad = new CScreenQuad;
			quad->SetTexture(texture);
			quad->left = xs[i].d0;
			quad->right = xs[i].d1;
			quad->top = ys[j].d0;
			quad->bottom = ys[j].d1;
			quad->u0 = TexCoord(xs[i].s0, frameWidth, false);
			quad->u1 = TexCoord(xs[i].s1, frameWidth, true);
			quad->v0 = TexCoord(ys[j].s0, frameHeight, false);
			quad->v1 = TexCoord(ys[j].s1, frameHeight, true);
			quad->colour = 0xFFFFFFFF;
			// Bit 15 stays clear here; BuildPictureQuads uses it as a flag beside the frame
			// number.
			quad->frame = static_cast<u16>(frame & 0x7FFF);
			visual.frameQuads.Add(quad);
		}
	}
}

/** True when the default entry's centre part is its whole texture frame along x (@p vertical: y). */
bool CentreWraps(const CLookTable& table, bool vertical)
{
	const CLookEntry* entry = table.Find(0);
	if (!entry || entry->parts[eLookCentre].texture < 0)
	{
		return false;
	}
	const CLookPart& centre = entry->parts[eLookCentre];
	i32 index = centre.texture & 0xFF;
	CTexture* texture = index < GuiTextures.Count() ? GuiTextures[index] : nullptr;
	u32 width = 0;
	u32 height = 0;
	FrameSize(texture, centre.texture >> 8, width, height);
	// The part must start at 0 and span the full frame, since a source running past a smaller part
	// would show its neighbours in the texture.
	return vertical ? (centre.top == 0 && static_cast<u32>(centre.Height()) == height)
					: (centre.left == 0 && static_cast<u32>(centre.Width()) == width);
}
} // namespace

// Converts a pixel edge to a texture fraction: edge 16 of 64 gives 0.25 before the adjustment. The
// left or right adjustment is scaled to pixels and added before the division, so its effect
// shrinks as the frame grows.
float TexCoord(i32 edge, u32 size, bool end)
{
	float adjust = (end ? AdjustUVRight : AdjustUVLeft) * 32.0f;
	return (static_cast<float>(edge) + adjust) / static_cast<float>(size ? size : 1);
}

// Yields 1 by 1 without a texture or images, and falls back to image 0 when the frame maps past
// the list.
void FrameSize(const CTexture* texture, i32 frame, u32& width, u32& height)
{
	width = 1;
	height = 1;
	if (!texture || texture->Images.Count() == 0)
	{
		return;
	}
	u32 index = texture->ImageIndex(static_cast<u32>(frame));
	if (index >= static_cast<u32>(texture->Images.Count()))
	{
		index = 0;
	}
	width = texture->Images[static_cast<i32>(index)].Width;
	height = texture->Images[static_cast<i32>(index)].Height;
}

// Splits the outer rectangle r around the inner rectangle c: the centre fills c, the edges fill
// the strips between them, and the corners sit where two strips meet.
void BuildFrameQuads(CWindowVisual& visual, const CLookTable& table, const CLookEntry& entry, const CRect& r,
					 const CRect& c)
{
	// Shared scratch buffers, refilled for each part after AddPartQuads has used them up. Being
	// static, they rule out nested or concurrent calls.
	static CSpan xs[MaxSpans];
	static CSpan ys[MaxSpans];
	static CSpan one[1];
	const bool fixedX = (table.flags & LookFixedWidth) != 0;
	const bool fixedY = (table.flags & LookFixedHeight) != 0;
	// Decided once from the table's default entry and applied to the centre and edges of whichever
	// entry is drawn.
	const bool wrapX = CentreWraps(table, false);
	const bool wrapY = CentreWraps(table, true);
	const u32 phaseX = (table.flags >> 4) & 3;
	const u32 phaseY = (table.flags >> 6) & 3;
	const CLookPart* p = entry.parts;

	auto horizontal = [&](const CLookPart& part, CSpan* out)
	{ return SpanAxis(c.left, c.right, part.left, part.right, fixedX, wrapX, phaseX, out, MaxSpans); };
	auto vertical = [&](const CLookPart& part, CSpan* out)
	{ return SpanAxis(c.top, c.bottom, part.top, part.bottom, fixedY, wrapY, phaseY, out, MaxSpans); };
	// Fills the shared single span and returns its count, 0 for a border without thickness. It is
	// called inside the argument list that also passes the buffer's address, which works because
	// AddPartQuads reads the buffer only after its arguments are evaluated.
	auto plain = [&](i32 d0, i32 d1, i32 s0, i32 s1)
	{
		one[0] = {d0, d1, s0, s1};
		return d1 > d0 ? 1 : 0;
	};

	// Centre.
	i32 nx = horizontal(p[eLookCentre], xs);
	i32 ny = vertical(p[eLookCentre], ys);
	AddPartQuads(visual, p[eLookCentre], xs, nx, ys, ny);
	// Top and bottom edges: repeated along x like the centre, their own height along y.
	nx = horizontal(p[eLookTopEdge], xs);
	AddPartQuads(visual, p[eLookTopEdge], xs, nx, one,
				 plain(r.top, c.top, p[eLookTopEdge].top, p[eLookTopEdge].bottom));
	nx = horizontal(p[eLookBottomEdge], xs);
	AddPartQuads(visual, p[eLookBottomEdge], xs, nx, one,
				 plain(c.bottom, r.bottom, p[eLookBottomEdge].top, p[eLookBottomEdge].bottom));
	// Left and right edges along y.
	ny = vertical(p[eLookLeftEdge], ys);
	AddPartQuads(visual, p[eLookLeftEdge], one, plain(r.left, c.left, p[eLookLeftEdge].left, p[eLookLeftEdge].right),
				 ys, ny);
	ny = vertical(p[eLookRightEdge], ys);
	AddPartQuads(visual, p[eLookRightEdge], one,
				 plain(c.right, r.right, p[eLookRightEdge].left, p[eLookRightEdge].right), ys, ny);
	// Corners at their natural size; a corner beside a border of size 0 is not drawn.
	struct CCorner
	{
		i32 part;
		i32 x, y;
		bool beside;
	};
	const CCorner corners[] = {
		{eLookTopLeft, r.left, r.top, c.left > r.left && c.top > r.top},
		{eLookTopRight, c.right, r.top, r.right > c.right && c.top > r.top},
		{eLookBottomLeft, r.left, c.bottom, c.left > r.left && r.bottom > c.bottom},
		{eLookBottomRight, c.right, c.bottom, r.right > c.right && r.bottom > c.bottom},
	};
	for (const CCorner& corner : corners)
	{
		const CLookPart& part = p[corner.part];
		if (!corner.beside || part.Width() <= 0 || part.Height() <= 0)
		{
			continue;
		}
		CSpan x = {corner.x, corner.x + part.Width(), part.left, part.right};
		CSpan y = {corner.y, corner.y + part.Height(), part.top, part.bottom};
		AddPartQuads(visual, part, &x, 1, &y, 1);
	}
}

// Lays the text out to the width of c, then places each line and appends its glyph quads.
void BuildTextQuads(CWindowVisual& visual, const CLookEntry& entry, const CFont& font, const CRect& c)
{
	const u32 textColour = LookEntryTextColour(entry);
	const u32 flags = visual.textFlags;
	CDynArray<CTextLine> lines;
	(void)LayoutText(visual.text.Text(), flags, font, c.Width(), lines);
	const i32 lineCount = lines.Count();
	// Two 10-bit offsets in the flags, vertical in bits 22-31 and horizontal in bits 12-21. A
	// non-zero one moves the text up or left from the corner of c and overrides the alignment on
	// that axis.
	const i32 v = static_cast<i32>((flags >> 22) & 0x3FF);
	const i32 h = static_cast<i32>((flags >> 12) & 0x3FF);
	const i32 shadowY = font.shadowY;
	i32 y;
	if (v != 0)
	{
		y = c.top - v;
	}
	else if (flags & TextAlignTop)
	{
		y = c.top + (shadowY < 0 ? -shadowY : 0);
	}
	else if (flags & TextAlignBottom)
	{
		y = c.bottom - lineCount * font.lineHeight - (shadowY > 0 ? shadowY : 0);
	}
	else
	{
		// The shadow counts as part of the text height: three lines of 20 with a shadow of 1
		// between 100 and 200 start at 100 + 39 / 2 = 119. Text taller than c starts above it.
		y = c.top + (c.bottom - lineCount * font.lineHeight - (shadowY < 0 ? -shadowY : shadowY) - c.top) / 2;
	}
	visual.textTop = y;
	const i32 clip[4] = {c.left, c.top, c.right, c.bottom};
	// Lives outside the loop, so whatever value a line leaves in it is passed on to the next.
	u32 colour = textColour;
	const char* text = visual.text.Text();
	CDynArray<char> buffer;
	for (const CTextLine& line : lines)
	{
		// A newline inside the line draws as a blank; a line shorter than its record (the end) gets one blank.
		i32 available = visual.text.Length() - line.start;
		i32 copied = line.length < available ? line.length : available;
		buffer.SetSize(line.length + 1, -1, 1);
		for (i32 i = 0; i < copied; ++i)
		{
			char ch = text[line.start + i];
			buffer[i] = ch == '\n' ? ' ' : ch;
		}
		for (i32 i = copied; i < line.length; ++i)
		{
			buffer[i] = ' ';
		}
		buffer[line.length] = 0;
		i32 x;
		if (h != 0)
		{
			x = c.left - h;
		}
		else if (flags & TextAlignLeft)
		{
			x = c.left;
		}
		else if (flags & TextAlignRight)
		{
			x = c.right - line.width;
		}
		else
		{
			x = c.left + (c.right - line.width - c.left) / 2;
		}
		u32 record = 0;
		BuildLineGlyphs(visual, buffer.items, line.length, line.start, flags, x, y, clip, font, textColour, record,
						colour);
		// An edit state of 0 means none. Otherwise each line needs its record, even an empty one,
		// because BuildCaretQuads derives a line's y from the record's index.
		if (visual.editState != 0)
		{
			visual.lineRecords.Add(record);
		}
		y += font.lineHeight;
	}
}

// Walks the line records to find the glyph quads under the caret and the selection. The visual
// must arrive without a caret, as an existing one stops a new one from being built.
void BuildCaretQuads(CWindowVisual& visual, const CLookEntry& entry, const CFont& font, const CRect& c)
{
	const u32 caret = visual.editState & 0x3FF;
	const u32 selStart = (visual.editState >> 10) & 0x3FF;
	const u32 selEnd = (visual.editState >> 20) & 0x3FF;
	const u32 textColour = LookEntryTextColour(entry);
	const i32 clip[4] = {c.left, c.top, c.right, c.bottom};
	// The selection's look: the centre of the default entry of the table named by property record 1.
	const u32* selectionRecord = FindLookProperty(entry.properties, LookSelection);
	const CLookTable* selectionTable = selectionRecord ? GetLookTable(static_cast<i32>(selectionRecord[0])) : nullptr;
	const CLookEntry* selectionEntry = selectionTable ? selectionTable->Find(0) : nullptr;

	i32 firstQuad = 0;
	for (i32 line = 0; line < visual.lineRecords.Count(); ++line)
	{
		const u32 record = visual.lineRecords[line];
		// The count is a running total over the lines: records of 5 and 12 mean quads 0-4 for the
		// first line and 5-11 for the second.
		const i32 endQuad = static_cast<i32>(LineQuadCount(record));
		const i32 lineQuad = firstQuad;
		firstQuad = endQuad;
		if ((record & LineEmpty) || lineQuad >= endQuad || endQuad > visual.glyphQuads.Count())
		{
			continue;
		}
		const i32 first = LineFirstChar(record);
		const i32 last = LineLastChar(record);
		auto quadOf = [&](i32 index)
		{
			// One quad per character from the line's first: with lineQuad 5 and first 20,
			// character 22 is quad 7. Indexes past the line use its last quad; callers must not
			// pass one below first.
			i32 q = lineQuad + (index - first);
			return visual.glyphQuads[q < endQuad ? q : endQuad - 1];
		};
		const i32 y = visual.textTop + line * font.lineHeight;
		// A caret on a line's first character needs the LineFirstWhole bit, and the first line
		// that matches wins.
		if (caret != EditNone && !visual.caret &&
			((static_cast<i32>(caret) > first && static_cast<i32>(caret) <= last) ||
			 (static_cast<i32>(caret) == first && (record & LineFirstWhole))))
		{
			i32 x = quadOf(static_cast<i32>(caret))->left - (font.shadowX < 0 ? font.shadowX : 0);
			visual.caret = BuildGlyphQuad(font, '|', x, y, clip, textColour);
		}
		if (selStart != EditNone && selEnd != EditNone && selectionEntry &&
			selectionEntry->parts[eLookCentre].Width() > 0)
		{
			// The selection end is exclusive. Selecting 3 to 8 on a line holding 5 to 20 gives
			// from 5 and to 7, and the bar ends at the left edge of character 8. An empty
			// selection gives from > to.
			i32 from = static_cast<i32>(selStart) > first ? static_cast<i32>(selStart) : first;
			i32 to = static_cast<i32>(selEnd) - 1 < last ? static_cast<i32>(selEnd) - 1 : last;
			if (from > to)
			{
				continue;
			}
			const CLookPart& part = selectionEntry->parts[eLookCentre];
			CSpan xs = {quadOf(from)->left, to < last ? quadOf(to + 1)->left : quadOf(last)->right, part.left,
						part.right};
			CSpan ys = {y, y + font.lineHeight, part.top, part.bottom};
			// AddPartQuads appends to frame quads, so a temporary visual collects them before they
			// move to the extra quads.
			CWindowVisual extra;
			AddPartQuads(extra, part, &xs, 1, &ys, 1);
			for (CScreenQuad* quad : extra.frameQuads)
			{
				visual.extraQuads.Add(quad);
			}
			// Emptied before the temporary visual is destroyed, since the quads now belong to the
			// other visual.
			extra.frameQuads.SetSize(0, -1, 1);
		}
	}
}

// Opaque white when the entry has no colour property.
u32 LookEntryTextColour(const CLookEntry& entry)
{
	const u32* colourRecord = FindLookProperty(entry.properties, LookTextColour);
	return colourRecord ? colourRecord[0] : 0xFFFFFFFF;
}

// Reuses a donor's text at a new offset and in one colour, without a new layout. The target must
// have no glyph quads or line records yet, because the copied records count quads from 0.
void CopyTextQuads(CWindowVisual& visual, const CWindowVisual& donor, i32 dx, i32 dy, u32 textColour, bool withCaret)
{
	for (const CScreenQuad* quad : donor.glyphQuads)
	{
		CScreenQuad* copy = new CScreenQuad(*quad);
		copy->Offset(dx, dy);
		copy->colour = textColour;
		visual.glyphQuads.Add(copy);
	}
	visual.textTop = donor.textTop + dy;
	for (u32 record : donor.lineRecords)
	{
		// Records hold quad counts and character indexes, not pixels, so they need no offset.
		visual.lineRecords.Add(record);
	}
	if (!withCaret)
	{
		return;
	}
	for (const CScreenQuad* quad : donor.extraQuads)
	{
		CScreenQuad* copy = new CScreenQuad(*quad);
		copy->Offset(dx, dy);
		// Selection quads keep their own colour, unlike the glyphs and the caret.
		visual.extraQuads.Add(copy);
	}
	if (donor.caret)
	{
		visual.caret = new CScreenQuad(*donor.caret);
		visual.caret->Offset(dx, dy);
		visual.caret->colour = textColour;
	}
}

namespace
{
/** The pixel of fraction @p f of @p size, rounded. */
i32 FractionPixel(float f, i32 size)
{
	return static_cast<i32>(f * static_cast<float>(size) + 0.5f);
}

/** Source pixel @p s of [s0, s1) mapped onto [d0, d1). */
i32 MapPixel(i32 s, i32 s0, i32 s1, i32 d0, i32 d1)
{
	// Needs s1 > s0. Pixel 64 of [0, 256) on [10, 110) lands at 10 + 6400 / 256 = 35. Adjacent
	// tiles map their common edge to the same pixel, so no gap opens between them.
	return d0 + static_cast<i32>(static_cast<i64>(s - s0) * (d1 - d0) / (s1 - s0));
}
} // namespace

// Cuts the wanted part of a tiled picture along tile borders and scales each piece into rect.
// Unusable input adds no quads.
void BuildPictureQuads(CWindowVisual& visual, CTexture* texture, const float source[4], const CPictureGrid& grid,
					   bool border, const CRect& rect)
{
	// Every tile's frame number must fit the quad's 15 frame bits.
	if (!texture || grid.across <= 0 || grid.down <= 0 || grid.images <= 0 ||
		static_cast<i64>(grid.across) * grid.down * grid.images > 0x8000)
	{
		return;
	}
	u32 frameWidth = 1;
	u32 frameHeight = 1;
	FrameSize(texture, 0, frameWidth, frameHeight);
	// Tiles of a picture with a border sit 2 pixels into their frames, so that filtering never reads a neighbour.
	const bool bordered = border && (grid.across > 1 || grid.down > 1);
	// The frame width sets the tile size on both axes, so tiles are laid out as squares; a
	// bordered 256-pixel frame holds 252 pixels of picture.
	const i32 tile = static_cast<i32>(frameWidth) - (bordered ? 4 : 0);
	const i32 inset = bordered ? 2 : 0;
	if (tile <= 0)
	{
		return;
	}
	// Crop edges in pixels of the whole picture: fractions 0.25 and 0.75 of two 252-pixel tiles
	// give 126 and 378.
	const i32 sx0 = FractionPixel(source[0], grid.across * tile);
	const i32 sy0 = FractionPixel(source[1], grid.down * tile);
	const i32 sx1 = FractionPixel(source[2], grid.across * tile);
	const i32 sy1 = FractionPixel(source[3], grid.down * tile);
	if (sx1 <= sx0 || sy1 <= sy0)
	{
		return;
	}
	for (i32 image = 0; image < grid.images; ++image)
	{
		for (i32 row = 0; row < grid.down; ++row)
		{
			// The row's overlap with the crop; when it is empty, the column loop does not run.
			const i32 y0 = row * tile > sy0 ? row * tile : sy0;
			const i32 y1 = (row + 1) * tile < sy1 ? (row + 1) * tile : sy1;
			for (i32 column = 0; column < grid.across && y0 < y1; ++column)
			{
				const i32 x0 = column * tile > sx0 ? column * tile : sx0;
				const i32 x1 = (column + 1) * tile < sx1 ? (column + 1) * tile : sx1;
				if (x0 >= x1)
				{
					continue;
				}
				CScreenQuad* quad = new CScreenQuad;
				quad->SetTexture(texture);
				quad->left = MapPixel(x0, sx0, sx1, rect.left, rect.right);
				quad->right = MapPixel(x1, sx0, sx1, rect.left, rect.right);
				quad->top = MapPixel(y0, sy0, sy1, rect.top, rect.bottom);
				quad->bottom = MapPixel(y1, sy0, sy1, rect.top, rect.bottom);
				// Back to pixels within the frame: in that crop, column 0 reads from 126 + 2 = 128
				// to 254, and column 1 from 2 to 128.
				quad->u0 = TexCoord(x0 - column * tile + inset, frameWidth, false);
				quad->u1 = TexCoord(x1 - column * tile + inset, frameWidth, true);
				quad->v0 = TexCoord(y0 - row * tile + inset, frameHeight, false);
				quad->v1 = TexCoord(y1 - row * tile + inset, frameHeight, true);
				quad->colour = 0xFFFFFFFF;
				// Frames run by column, then row, then image: in a 2 by 2 grid, image 1, row 1,
				// column 0 is (1 * 2 + 1) * 2 + 0 = 6.
				const i32 frame = (image * grid.down + row) * grid.across + column;
				quad->frame = static_cast<u16>((frame & 0x7FFF) | (border ? 0 : 0x8000));
				visual.frameQuads.Add(quad);
			}
		}
	}
}
