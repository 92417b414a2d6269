/*
 * Shows a window from the quads of a look table and keeps finished visuals so that a changed look
 * or text need not be rebuilt each time. Create takes the rectangle and table; Update finds or
 * builds the visual for the current look, text, text flags and edit state and puts it at index 0
 * of visuals, which Draw, CurrentFont and CharIndexFromPoint then read. Cached quads hold absolute
 * positions, so a move shifts them all and a resize drops them, after which nothing is drawn or
 * hit until a visual is made again. Update, Draw and MoveBy continue into the children.
 */
#include "gui/Window.h"

#include "engine/frame/ScreenAdjust.h"
#include "engine/texture/Texture.h"
#include "gui/Font.h"
#include "gui/LookTable.h"
#include "gui/QuadDepth.h"
#include "gui/TextDrawRecord.h"
#include "gui/WindowVisual.h"
#include "render/RenderDriver.h"

#include <cstring>

// Null until set from outside; PlayLookSound then stays silent.
void (*DialogPlaySound)(i32 index) = nullptr;

namespace
{
void FreeQuads(CQuadArray& quads)
{
	for (CScreenQuad* quad : quads)
	{
		delete quad;
	}
	// The array holds plain pointers, so it is emptied after the deletes to leave none dangling.
	quads.SetSize(0, -1, 1);
}

void OffsetQuads(CQuadArray& quads, i32 dx, i32 dy)
{
	for (CScreenQuad* quad : quads)
	{
		quad->Offset(dx, dy);
	}
}

bool SameText(const CWindowVisual& visual, const CCountedString& text)
{
	return visual.text.Length() == text.Length() &&
		   std::memcmp(visual.text.Text(), text.Text(), static_cast<std::size_t>(text.Length())) == 0;
}

// The whole cache key of a visual. Anything else that changes the quads, such as the window's
// size, has to empty the cache instead.
bool SameKey(const CWindowVisual& visual, i32 lookId, const CCountedString& text, u32 flags, u32 edit)
{
	return visual.lookId == lookId && visual.textFlags == flags && visual.editState == edit && SameText(visual, text);
}

/**
 * Whether glyphs copied from another look and given its text colour show the same as glyphs built anew: not when
 * colour tags are read and the text has one, whose colours a copy would overwrite.
 */
bool CopiesText(const CCountedString& text, u32 flags)
{
	// The test is cautious: any '<' counts as a tag, which at worst costs a rebuild.
	return !(flags & TextColourTags) ||
		   std::memchr(text.Text(), '<', static_cast<std::size_t>(text.Length())) == nullptr;
}

void DrawQuad(const CScreenQuad& quad, u32 flags)
{
	if (!quad.texture || !CRenderDriver::DrawScreenQuad)
	{
		return;
	}
	// The low 15 bits of frame choose the texture frame; bit 0x8000 turns bilinear filtering off
	// for this quad, so 0x8003 is frame 3 unfiltered.
	SelectTexture(quad.texture, quad.frame & 0x7FFF, FullDetail);
	if (CRenderDriver::SetBilinearFilter)
	{
		CRenderDriver::SetBilinearFilter((quad.frame & 0x8000) ? 0 : 1);
	}
	// Only quads sent to the far depth by flag 2 go without the depth test, and it is switched on
	// again after the draw for whatever follows.
	const bool farPlane = (flags & 2) && QuadDepthTestOff && CRenderDriver::SetDepthTest;
	if (farPlane)
	{
		CRenderDriver::SetDepthTest(0);
	}
	CRenderDriver::DrawScreenQuad(
		static_cast<float>(quad.left) + AdjustXYLeft, static_cast<float>(quad.right) + AdjustXYRight,
		static_cast<float>(quad.top) + AdjustXYLeft, static_cast<float>(quad.bottom) + AdjustXYRight, quad.u0, quad.u1,
		quad.v0, quad.v1, quad.colour, QuadDepth(flags));
	if (farPlane)
	{
		CRenderDriver::SetDepthTest(1);
	}
}
} // namespace

// Flag 2 takes precedence and gives a depth just short of DepthFar; flag 1 gives the smallest
// depth, 0.0005, whether or not QuadDepthTestOff is set.
float QuadDepth(u32 flags)
{
	if (flags & 2)
	{
		return DepthFar - 0.001f;
	}
	if (QuadDepthTestOff)
	{
		return (flags & 1) ? 0.0005f : 0.001f;
	}
	return (flags & 1) ? 0.0005f : 0.5f;
}

CWindowVisual::~CWindowVisual()
{
	FreeQuads(frameQuads);
	FreeQuads(glyphQuads);
	FreeQuads(extraQuads);
	delete caret;
}

void CWindowVisual::MoveBy(i32 dx, i32 dy)
{
	OffsetQuads(frameQuads, dx, dy);
	OffsetQuads(glyphQuads, dx, dy);
	OffsetQuads(extraQuads, dx, dy);
	if (caret)
	{
		caret->Offset(dx, dy);
	}
	// CharIndexFromPoint derives the line from textTop, so it must follow the glyphs. No
	// horizontal counterpart is needed, since x is compared with the quads themselves.
	textTop += dy;
}

CWindow::~CWindow() = default;

// All checks come before the first assignment, so a refused call leaves the window as it was.
// Entry 0 supplies the borders: a rectangle 100 wide with borders of 8 and 8 leaves 84, while one
// 10 wide leaves -6 and is refused. A positive width or height in the table is a fixed size that
// the rectangle must match exactly.
i32 CWindow::Create(const CRect& newRect, CLookTable* newLookTable)
{
	if (newLookTable)
	{
		const CLookEntry* entry = newLookTable->Find(0);
		if (!entry)
		{
			return 0;
		}
		i32 clientWidth = newRect.Width() - entry->BorderLeft() - entry->BorderRight();
		i32 clientHeight = newRect.Height() - entry->BorderTop() - entry->BorderBottom();
		if (clientWidth < 0 || clientHeight < 0)
		{
			return 0;
		}
		if (newLookTable->width > 0 && newLookTable->width != newRect.Width())
		{
			return 0;
		}
		if (newLookTable->height > 0 && newLookTable->height != newRect.Height())
		{
			return 0;
		}
	}
	lookTable = newLookTable;
	rect = newRect;
	stateFlags = WindowCreated;
	visuals.SetSize(0, -1, 1);
	return 1;
}

CRect CWindow::GetClientRect()
{
	CRect client = rect;
	// The borders come from entry 0, whatever look is current, so the client area does not shift
	// when the look changes.
	const CLookEntry* entry = lookTable ? lookTable->Find(0) : nullptr;
	if (entry)
	{
		client.left += entry->BorderLeft();
		client.top += entry->BorderTop();
		client.right -= entry->BorderRight();
		client.bottom -= entry->BorderBottom();
	}
	return client;
}

void CWindow::GetRelativeClientRect(CRect& out)
{
	CRect client = GetClientRect();
	out = {0, 0, client.Width(), client.Height()};
}

const CFont* CWindow::CurrentFont()
{
	// Prefers the look of the visual on show to GetLookId, which may already have changed since
	// the last Update, so that the font fits the glyphs on screen.
	const CLookEntry* entry = lookTable ? lookTable->Find(visuals.Count() ? visuals[0]->lookId : GetLookId()) : nullptr;
	i32 index = GetLookFontIndex(entry);
	return index >= 0 && index < GuiFonts.Count() ? GuiFonts[index] : nullptr;
}

void CWindow::Update()
{
	if (!(stateFlags & WindowCreated))
	{
		return;
	}
	i32 id = GetLookId();
	// A look id that the table lacks draws nothing rather than reading an entry that is not there.
	const CLookEntry* entry = (id >= 0 && lookTable) ? lookTable->Find(id) : nullptr;
	if (id < 0 || (lookTable && !entry))
	{
		stateFlags |= WindowNoVisual;
		return;
	}
	if (!lookTable)
	{
		// Without a table the cache is left alone, so a picture placed by SetPictureVisual stays
		// at the front.
		stateFlags &= ~WindowNoVisual;
		return;
	}
	static const CCountedString Empty;
	const CCountedString* textPointer = GetText();
	const CCountedString& text = textPointer ? *textPointer : Empty;
	u32 flags = GetTextFlags();
	u32 edit = GetEditState();

	i32 hit = -1;
	CWindowVisual* frameDonor = nullptr;
	CWindowVisual* textDonor = nullptr;
	const CLookEntry* textDonorEntry = nullptr;
	for (i32 i = 0; i < visuals.Count(); ++i)
	{
		CWindowVisual* visual = visuals[i];
		if (SameKey(*visual, id, text, flags, edit))
		{
			hit = i;
			break;
		}
		// Same look with other text: its frame can be copied, because every cached visual was
		// built for, or moved to, the present rectangle.
		if (!frameDonor && visual->lookId == id)
		{
			frameDonor = visual;
		}
		if (!textDonor && visual->lookId != id && visual->textFlags == flags && SameText(*visual, text) &&
			CopiesText(text, flags))
		{
			const CLookEntry* other = lookTable->Find(visual->lookId);
			// Glyphs can be taken over from another look only if the font and the size of the
			// centre part agree, as the layout depends on both.
			if (other && GetLookFontIndex(other) == GetLookFontIndex(entry) &&
				other->parts[eLookCentre].Width() == entry->parts[eLookCentre].Width() &&
				other->parts[eLookCentre].Height() == entry->parts[eLookCentre].Height())
			{
				textDonor = visual;
				textDonorEntry = other;
			}
		}
	}
	if (hit > 0)
	{
		// Moves the match to the front and the ones before it back by one: with a hit at 2, A B C
		// becomes C A B. The array thus stays ordered by latest use.
		CWindowVisual* front = visuals[hit];
		for (i32 i = hit; i > 0; --i)
		{
			visuals.items[i] = visuals.items[i - 1];
		}
		visuals.items[0] = front;
	}
	else if (hit < 0)
	{
		CWindowVisual* visual = new CWindowVisual;
		visual->lookId = id;
		visual->text = text;
		visual->textFlags = flags;
		visual->editState = edit;
		CRect client = GetClientRect();
		if (frameDonor)
		{
			for (const CScreenQuad* quad : frameDonor->frameQuads)
			{
				visual->frameQuads.Add(new CScreenQuad(*quad));
			}
		}
		else
		{
			BuildFrameQuads(*visual, *lookTable, *entry, rect, client);
		}
		i32 fontIndex = GetLookFontIndex(entry);
		const CFont* font = fontIndex >= 0 && fontIndex < GuiFonts.Count() ? GuiFonts[fontIndex] : nullptr;
		if (font && (text.Length() != 0 || edit != 0))
		{
			const bool sameEdit = textDonor && textDonor->editState == edit;
			if (textDonor)
			{
				// The glyphs shift by the difference of the borders: from a look with a left
				// border of 4 to one with 6 they move 2 to the right.
				CopyTextQuads(*visual, *textDonor, entry->BorderLeft() - textDonorEntry->BorderLeft(),
							  entry->BorderTop() - textDonorEntry->BorderTop(), LookEntryTextColour(*entry), sameEdit);
			}
			else
			{
				BuildTextQuads(*visual, *entry, *font, client);
			}
			// A donor with the same edit state passes its caret on with the copy; otherwise the
			// caret depends on this edit state and is built here, after the glyphs.
			if (edit != 0 && !sameEdit)
			{
				BuildCaretQuads(*visual, *entry, *font, client);
			}
		}
		visuals.SetSize(visuals.Count() + 1, -1, 1);
		for (i32 i = visuals.Count() - 1; i > 0; --i)
		{
			visuals.items[i] = visuals.items[i - 1];
		}
		visuals.items[0] = visual;
		if (visuals.Count() > MaxCachedVisuals)
		{
			// The last entry is the one unused for longest, so cutting the end drops that one.
			visuals.SetSize(MaxCachedVisuals, -1, 1);
		}
	}
	stateFlags &= ~WindowNoVisual;
	for (i32 i = 0; CWindow* child = GetChild(i); ++i)
	{
		child->Update();
	}
}

i32 CWindow::SetPictureVisual(CTexture* texture, const float source[4], const CPictureGrid& grid, i32 border)
{
	CWindowVisual* visual = new CWindowVisual;
	// Look ids searched for by Update are never negative, so this visual cannot match as a cached
	// look or lend its frame.
	visual->lookId = -1;
	visual->textFlags = 0xFFFFFFFF;
	BuildPictureQuads(*visual, texture, source, grid, border != 0, rect);
	visuals.SetSize(0, -1, 1);
	visuals.Add(visual);
	return 1;
}

void CWindow::Draw(u32 flags)
{
	if ((stateFlags & WindowNoVisual) || visuals.Count() == 0)
	{
		return;
	}
	const CWindowVisual& visual = *visuals[0];
	for (const CScreenQuad* quad : visual.frameQuads)
	{
		DrawQuad(*quad, flags);
	}
	for (const CScreenQuad* quad : visual.extraQuads)
	{
		DrawQuad(*quad, flags);
	}
	for (const CScreenQuad* quad : visual.glyphQuads)
	{
		DrawQuad(*quad, flags);
	}
	// The caret blinks with a period of 20 rendered frames.
	if (visual.caret && ((RenderedFrameCounter / 10) & 1))
	{
		// With the counter at 10 to 19 the caret shows; at 20 to 29 it is hidden.
		DrawQuad(*visual.caret, flags);
	}
	for (i32 i = 0; CWindow* child = GetChild(i); ++i)
	{
		// Flag 2 is removed for children, so only this window's own quads go to the far depth and
		// the children lie in front of them.
		child->Draw(flags & ~2u);
	}
}

i32 CWindow::HitTest(i32 x, i32 y)
{
	return rect.Contains(x, y) && visuals.Count() != 0 && !(stateFlags & WindowNoVisual);
}

void CWindow::Resize(i32 width, i32 height)
{
	rect.right = rect.left + width;
	rect.bottom = rect.top + height;
	// The cached quads were laid out for the old size.
	visuals.SetSize(0, -1, 1);
}

i32 CWindow::MoveBy(i32 dx, i32 dy)
{
	// Moves every cached visual, not just the front one, since Update may bring any of them back
	// without rebuilding it.
	for (CWindowVisual* visual : visuals)
	{
		visual->MoveBy(dx, dy);
	}
	rect.left += dx;
	rect.right += dx;
	rect.top += dy;
	rect.bottom += dy;
	(void)OnMove(dx, dy);
	for (i32 i = 0; CWindow* child = GetChild(i); ++i)
	{
		(void)child->MoveBy(dx, dy);
	}
	return 1;
}

// Bits 4 and 8 hold the left or right edge, bits 1 and 2 the top or bottom; with neither bit of a
// pair the size is centred. Left 100, right 200 and width 60 give (200 - 60 + 100) / 2 = 120, so
// 120 to 180. Returns 1 when the rectangle was already in place.
i32 CWindow::AlignRect(CRect& target, const CLookTable* table, u32 alignment)
{
	CRect old = target;
	i32 width = table && table->width > 0 ? table->width : target.Width();
	i32 height = table && table->height > 0 ? table->height : target.Height();
	if (alignment & 4)
	{
		target.right = target.left + width;
	}
	else if (alignment & 8)
	{
		target.left = target.right - width;
	}
	else
	{
		target.left = (target.right - width + target.left) / 2;
		target.right = target.left + width;
	}
	if (alignment & 1)
	{
		target.bottom = target.top + height;
	}
	else if (alignment & 2)
	{
		target.top = target.bottom - height;
	}
	else
	{
		target.top = (target.bottom - height + target.top) / 2;
		target.bottom = target.top + height;
	}
	return old.left == target.left && old.top == target.top && old.right == target.right && old.bottom == target.bottom;
}

i32 CWindow::CharIndexFromPoint(i32 x, i32 y)
{
	if (visuals.Count() == 0 || !rect.Contains(x, y))
	{
		return -1;
	}
	const CWindowVisual& visual = *visuals[0];
	const CFont* font = CurrentFont();
	if (visual.lineRecords.Count() == 0 || !font || font->lineHeight <= 0)
	{
		return -1;
	}
	i32 line = (y - visual.textTop) / font->lineHeight;
	if (line < 0 || line >= visual.lineRecords.Count())
	{
		return -1;
	}
	u32 record = visual.lineRecords[line];
	if (record & LineEmpty)
	{
		return -1;
	}
	i32 first = line == 0 ? 0 : static_cast<i32>(LineQuadCount(visual.lineRecords[line - 1]));
	i32 end = static_cast<i32>(LineQuadCount(record));
	if (first >= end || end > visual.glyphQuads.Count())
	{
		return -1;
	}
	if (x < visual.glyphQuads[first]->left)
	{
		return LineFirstChar(record);
	}
	// Glyph quads of a line are in character order; underscores of accelerators are not characters, so the index
	// walks the drawn characters from the first.
	i32 index = LineFirstChar(record);
	for (i32 q = first; q < end; ++q)
	{
		const CScreenQuad* quad = visual.glyphQuads[q];
		if (x >= quad->left && x < quad->right)
		{
			// Underscore quads can push the count past the line's characters, so the result is
			// capped: first character 6 plus offset 4 gives 10, but a last character of 9 returns
			// 9.
			return index + (q - first) > LineLastChar(record) ? LineLastChar(record) : index + (q - first);
		}
	}
	// Right of the last glyph, or in a gap between glyphs, the line's last character is taken.
	return LineLastChar(record);
}

void CWindow::PlayLookSound(i32 entryId)
{
	const CLookEntry* entry = lookTable ? lookTable->Find(entryId) : nullptr;
	if (!entry || entry->properties.Count() < 2 || !DialogPlaySound)
	{
		return;
	}
	// The second property of a look entry is its sound index; as an unsigned value, one comparison
	// with the count rejects everything out of range.
	const u32 sound = entry->properties[1];
	if (sound < static_cast<u32>(GuiSoundNames.Count()))
	{
		DialogPlaySound(static_cast<i32>(sound));
	}
}
