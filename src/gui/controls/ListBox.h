/** @file
 * `CListBase`, what list and edit boxes share (scroll bars made and removed on demand, a corner square, a child
 * that holds the mouse), and `CListBox`, a list of text rows. Only the visible rows exist as windows; item texts,
 * selection bytes and row styles are kept in arrays.
 *
 * Main thread only.
 */
#pragma once

#include "base/StringArray.h"
#include "gui/controls/Slider.h"

#include <vector>

class CListBase;

/** The scroll bar of a list or edit box: its parent is the box, which it tells of every move. */
class CListScrollBar : public CScrollBar
{
public:
	CWindow* GetParent() override;
	void RequestFocus(i32 capture) override;
	void NotifyPosition(i32 newPosition, i32 final) override;

	CListBase* box = nullptr;
};

class CListBase : public CControl
{
public:
	~CListBase() override;

	CWindow* GetChild(i32 index) override;
	CWindow* WindowFromPoint(i32 x, i32 y) override;
	CWindow* GetFocusChild(i32* capture) override;
	void SetFocusChild(CWindow* child, i32 capture) override;
	CRect GetClientRect() override;
	void FillClientRect(CRect& out) override { out = GetClientRect(); }

	/** A bar moved to @p position. */
	virtual void OnScroll(CListScrollBar* bar, i32 position, i32 final);
	virtual void OnHScroll(i32 position, i32 final)
	{
		(void)position;
		(void) final;
	}
	virtual void OnVScroll(i32 position, i32 final)
	{
		(void)position;
		(void) final;
	}
	/** The bar of that axis is always shown (disabled while there is nothing to scroll). */
	virtual bool BarAlways(bool vertical) const = 0;
	/** The box never has a bar of that axis. */
	virtual bool BarNever(bool vertical) const = 0;

	/**
	 * Brings the bar of one axis up to date for minimum..maximum: needed when the range is not empty or the bar is
	 * always shown, allowed unless never; created, enabled with the range, disabled at 0, or removed. 1 when a bar
	 * appeared or went (the client area changed).
	 */
	i32 UpdateScrollBar(bool vertical, i32 minimum, i32 maximum);
	/** The bar's position, 0 without a bar. */
	i32 BarPosition(bool vertical) const;

	CListScrollBar* hScroll = nullptr;
	CListScrollBar* vScroll = nullptr;
	COwnedWindow* corner = nullptr;
	CWindow* mouseChild = nullptr;

protected:
	/** Recreates the bars that @p wantV and @p wantH ask for, keeping range, position and enabling. */
	void PlaceBars(bool wantV, bool wantH);
	void SetMouseChild(CWindow* child);
};

/** A row of a list box. */
class CListBoxItem : public CWindow
{
public:
	i32 GetLookId() override { return static_cast<i32>(rowState & 0x3FFF); }
	const CCountedString* GetText() override { return &text; }
	u32 GetTextFlags() override;

	CCountedString text;
	i32 offset = 0;
	/** Bit 0 set: not selected; bits 8-15 the row style OR 0x80; bit 16 colour tags. */
	u32 rowState = 0;
};

/** List state bits. */
constexpr u32 ListModeMask = 0x300000;
constexpr u32 ListModeSingle = 0;
constexpr u32 ListModeNone = 0x100000;
constexpr u32 ListModeMultiple = 0x200000;
constexpr u32 ListModeExtended = 0x300000;
constexpr u32 ListSorted = 0x400000;
constexpr u32 ListVAlways = 0x10000;
constexpr u32 ListHAlways = 0x20000;
constexpr u32 ListVNever = 0x40000;
constexpr u32 ListHNever = 0x80000;
constexpr u32 ListDragBegun = 0x800000;
constexpr u32 ListDragScrolls = 0x1000000;
constexpr u32 ListKeepsFocus = 0x2000000;
constexpr u32 ListColourTags = 0x4000000;

/** List messages: selection changed, top changed (the scroll bars' final message), Enter or double click. */
constexpr u32 ListSelectionChanged = 17;

class CListBox : public CListBase
{
public:
	~CListBox() override;

	CWindow* GetChild(i32 index) override;
	i32 OnMouseMove(i32 x, i32 y, u32 keys) override;
	i32 OnLButtonDown(i32 x, i32 y, u32 keys) override;
	i32 OnLButtonUp(i32 x, i32 y, u32 keys) override;
	i32 OnRButtonUp(i32 x, i32 y, u32 keys) override;
	i32 OnLButtonDblClk(i32 x, i32 y, u32 keys) override;
	i32 OnKeyDown(u32 key, u32 data) override;
	i32 SetFocus(i32 on) override;
	void SetFocusChild(CWindow* child, i32 capture) override;
	i32 Enable(i32 enable) override;
	void OnHScroll(i32 position, i32 final) override;
	void OnVScroll(i32 position, i32 final) override;
	bool BarAlways(bool vertical) const override { return (state & (vertical ? ListVAlways : ListHAlways)) != 0; }
	bool BarNever(bool vertical) const override { return (state & (vertical ? ListVNever : ListHNever)) != 0; }
	virtual i32 Notify(u32 type, u32 parameter) { return SendToRoot(type, parameter); }

	/** Creates a list from an LBS_ style in look table 6 or @p table. */
	i32 Create(u32 style, const CRect& rect, CDialog* newOwner, i32 newId, CLookTable* table);
	/** Inserts at 0..count (sorted lists choose the place); 0 for a position outside. */
	i32 InsertItem(i32 position, const char* itemText, u32 style);
	i32 AddStrings(const CStringArray& strings);
	i32 DeleteItem(i32 index);
	void ResetContent();
	/** The item's text into @p out; its length, -1 for a bad index. */
	i32 GetItemText(i32 index, CCountedString& out) const;
	/** The first item after @p start (wrapping) whose text begins with @p prefix, case-blind; -1 for none. */
	i32 FindStringPrefix(i32 start, const char* prefix) const;
	/** As FindStringPrefix with whole-text equality. */
	i32 FindString(i32 start, const char* wanted) const;
	void SetTopIndex(i32 index);
	/** Scrolls so that @p index (clamped) is a visible row; 1. */
	i32 EnsureVisible(i32 index);
	/** Single mode only: selects @p index (-1 none); the index, or -1 when refused. Sends nothing. */
	i32 SetCurSel(i32 index);
	/** Multiple and extended modes: sets one item's selection byte (every item for -1); 1, or -1 when refused. */
	i32 SetSel(i32 index, i32 on);
	/** The item under the point inside the client area, -1 for none. */
	i32 ItemFromPoint(i32 x, i32 y);
	i32 Count() const { return static_cast<i32>(texts.size()); }
	bool IsSelected(i32 index) const;
	/** Pixel height of a row: the line height of the row look's font (at least 1). */
	i32 RowHeight() const;
	/** Whole rows the client area holds. */
	i32 VisibleRows();
	/** Rebuilds the row windows from the top item. */
	void LayoutItems();

	std::vector<CCountedString> texts;
	std::vector<u8> selected;
	std::vector<u8> styles;
	i32 selection = -1;
	std::vector<CListBoxItem*> rows;
	i32 top = 0;
	i16 dragStartX = 0;
	i16 dragStartY = 0;
	/** Pixel width of the widest item text (the horizontal bar's range). */
	i32 widest = 0;

private:
	void DropRows();
	/** Brings both bars up to date with the items; lays the rows out again. */
	void RefreshBars();
	/** The width of @p text in the row font. */
	i32 TextWidth(const char* text) const;
	void MeasureWidest();
	void SelectByte(i32 index, i32 on, bool report);
	void ChangeTop(i32 newTop);
	bool MultipleMode() const { return (state & ListModeMask) >= ListModeMultiple; }
};
