/** @file
 * `CWindow`: the base of every element of the retained-mode user interface. A window is a rectangle in screen pixels
 * with a look (a nine-part frame and a font from a look table), an optional text and optional children. It builds
 * textured screen quads from its look, text and caret, keeps up to four such visuals keyed by what shaped them, and
 * hands the current one's quads to the render driver every frame.
 *
 * Windows are reference counted: every holder of a pointer holds a reference. Main thread only.
 */
#pragma once

#include "base/CountedString.h"
#include "base/DynArray.h"
#include "base/RefArray.h"
#include "base/RefCounted.h"
#include "platform/Types.h"

class CLookTable;
class CLookEntry;
class CScreenQuad;
class CTexture;
struct CFont;

/** Plays GUI sound @p index (the GUI data file's sound list) as an interface sound; set by the sound system's owner
 * at start-up, nothing while null (tests set a recording one). Windows play their looks' sounds through it. */
extern void (*DialogPlaySound)(i32 index);

/** A rectangle in screen pixels, right and bottom exclusive. */
struct CRect
{
	i32 left = 0, top = 0, right = 0, bottom = 0;

	i32 Width() const { return right - left; }
	i32 Height() const { return bottom - top; }
	bool Contains(i32 x, i32 y) const { return x >= left && x < right && y >= top && y < bottom; }
};

/** Quads owned by a visual. */
using CQuadArray = CDynArray<CScreenQuad*>;

/** Edit state fields: bits 0-9 caret, 10-19 selection start, 20-29 selection end; 0x3FF is none. */
constexpr u32 EditNone = 0x3FF;
constexpr u32 MakeEditState(u32 caret, u32 start, u32 end)
{
	return (caret & 0x3FF) | ((start & 0x3FF) << 10) | ((end & 0x3FF) << 20);
}

/** Line record bits of a visual with an edit state. */
constexpr u32 LineFirstWhole = 0x40000000;
constexpr u32 LineEmpty = 0x80000000;
constexpr u32 LineQuadCount(u32 record)
{
	return record & 0x3FF;
}
constexpr i32 LineFirstChar(u32 record)
{
	return static_cast<i32>((record >> 10) & 0x3FF);
}
constexpr i32 LineLastChar(u32 record)
{
	return static_cast<i32>((record >> 20) & 0x3FF);
}

/** One complete rendering of a window for one look id, text, text flags and edit state. */
class CWindowVisual : public CRefCounted
{
public:
	~CWindowVisual() override;

	i32 lookId = 0;
	CCountedString text;
	u32 textFlags = 0;
	u32 editState = 0;
	CQuadArray frameQuads;
	CQuadArray glyphQuads;
	CQuadArray extraQuads;
	CScreenQuad* caret = nullptr;
	/** Windows with an edit state: the y of the first line and one record per line. */
	i32 textTop = 0;
	CDynArray<u32> lineRecords;

	/** Moves every quad and the text top. */
	void MoveBy(i32 dx, i32 dy);
};

/** How a picture lies in the frames of its texture: frames across, frames down, and the number of images. */
struct CPictureGrid
{
	i32 across = 1;
	i32 down = 1;
	i32 images = 1;
};

/** State flag bits of a window. */
constexpr u32 WindowCreated = 0x1;
constexpr u32 WindowNoVisual = 0x80;
/** Most visuals a window keeps. */
constexpr i32 MaxCachedVisuals = 4;

class CWindow : public CRefCounted
{
public:
	CWindow() = default;
	~CWindow() override;

	/** Gives the window its look table (null: no look) and rectangle; 0 when the rectangle does not fit the look. */
	virtual i32 Create(const CRect& rect, CLookTable* lookTable);
	/** Non-zero when the window agrees to close. */
	virtual i32 Close() { return 1; }
	virtual i32 IsOpen() { return 1; }
	/** Rebuilds the visual when its inputs changed, then updates every child. */
	virtual void Update();
	/** Draws the current visual, then every child (with flag bit 1 cleared). */
	virtual void Draw(u32 flags);
	virtual CWindow* GetParent() { return nullptr; }
	virtual CWindow* GetChild(i32 index)
	{
		(void)index;
		return nullptr;
	}
	virtual u32 GetLayer() { return 0; }
	virtual i32 IsFullScreen() { return 0; }
	/** Negative: no visual. */
	virtual i32 GetLookId() { return 0; }
	/** Plays the sound of look entry @p entryId of the window's look table, when it has one. */
	void PlayLookSound(i32 entryId);
	virtual const CCountedString* GetText() { return nullptr; }
	virtual u32 GetTextFlags() { return 0; }
	virtual u32 GetEditState() { return 0; }
	virtual i32 HitTest(i32 x, i32 y);
	virtual CWindow* WindowFromPoint(i32 x, i32 y) { return HitTest(x, y) ? this : nullptr; }
	virtual i32 OnMouseMove(i32 x, i32 y, u32 keys) { return Unused(x, y, keys); }
	virtual i32 OnLButtonDown(i32 x, i32 y, u32 keys) { return Unused(x, y, keys); }
	virtual i32 OnLButtonUp(i32 x, i32 y, u32 keys) { return Unused(x, y, keys); }
	virtual i32 OnRButtonDown(i32 x, i32 y, u32 keys) { return Unused(x, y, keys); }
	virtual i32 OnRButtonUp(i32 x, i32 y, u32 keys) { return Unused(x, y, keys); }
	virtual i32 OnLButtonClick(i32 x, i32 y, u32 keys) { return Unused(x, y, keys); }
	virtual i32 OnLButtonDblClk(i32 x, i32 y, u32 keys) { return Unused(x, y, keys); }
	virtual i32 OnKeyDown(u32 key, u32 data) { return Unused(0, key, data); }
	virtual i32 OnKeyUp(u32 key, u32 data) { return Unused(0, key, data); }
	virtual i32 OnMove(i32 dx, i32 dy) { return Unused(dx, dy, 0); }
	virtual i32 SetFocus(i32 on) { return Unused(on, 0, 0); }
	/** Once a frame for top-level windows, with the frame counter. */
	virtual i32 OnTimer(u32 time) { return Unused(0, 0, time); }
	virtual CWindow* GetFocusChild(i32* capture)
	{
		if (capture)
		{
			*capture = 0;
		}
		return nullptr;
	}
	virtual void SetFocusChild(CWindow* child, i32 capture)
	{
		(void)child;
		(void)capture;
	}
	/** The rectangle less the default entry's borders. */
	virtual CRect GetClientRect();
	virtual void FillClientRect(CRect& out) { out = GetClientRect(); }
	virtual i32 IsDialog() { return 0; }

	/** Moves the rectangle and every cached quad, tells OnMove, then moves every child; 1. */
	i32 MoveBy(i32 dx, i32 dy);
	/** Gives the rectangle a new width and height, keeping its top left; the cached quads are dropped, so the next
	 * Update builds the frame at the new size. Children stay where they are. */
	void Resize(i32 width, i32 height);
	/** Fits @p rect to the look table's fixed size by the alignment bits; 1 when it did not change. */
	static i32 AlignRect(CRect& rect, const CLookTable* lookTable, u32 alignment);
	/**
	 * Replaces the visual cache by one visual (look id -1, text flags -1) that shows a picture over the rectangle:
	 * @p source (left, top, right, bottom as fractions of the picture) of @p texture laid out in frames by @p grid;
	 * @p border: each frame holds its tile with a 2-pixel border, and the picture is filtered. 1.
	 */
	i32 SetPictureVisual(CTexture* texture, const float source[4], const CPictureGrid& grid, i32 border);
	/** The character under the point, or -1 (windows with an edit state). */
	i32 CharIndexFromPoint(i32 x, i32 y);
	/** The client rectangle moved to (0, 0). */
	void GetRelativeClientRect(CRect& out);

	/** The look table (not owned), or null. */
	CLookTable* lookTable = nullptr;
	CRect rect;
	u32 stateFlags = 0;
	/** Most recent first; entry 0 is drawn. */
	CRefArray<CWindowVisual> visuals;

	/** The font of the current look entry, or null. */
	const CFont* CurrentFont();

private:
	static i32 Unused(i32, u32, u32) { return 0; }
};
