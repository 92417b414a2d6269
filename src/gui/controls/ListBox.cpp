/*
 * Runs a scrolling list box and the scroll bar handling under it, which other scrolling boxes can
 * share. The item data lies in parallel arrays (text, style and, in multiple mode, a selected
 * byte), while row windows exist just for the items in view and are rebuilt from the arrays.
 * Changes to the items pass through a refresh that settles the bars, clamps the first row shown
 * and lays the rows out again. Mouse, key and bar input changes the selection or the first row,
 * then reports to the dialog. The box holds a reference on each bar and on the child that has the
 * mouse.
 */
#include "gui/controls/ListBox.h"

#include "gui/Dialog.h"
#include "gui/Font.h"
#include "gui/KeyboardState.h"
#include "gui/LookTable.h"

#include <cstring>

namespace
{
constexpr u32 KeyUp = 200;
constexpr u32 KeyPageUp = 201;
constexpr u32 KeyDown = 208;
constexpr u32 KeyPageDown = 209;
constexpr u32 ModifierShift = 4;
constexpr u32 ModifierCtrl = 8;
constexpr u32 ButtonLeft = 1;
constexpr u32 ButtonRight = 2;

char LowerAscii(char c)
{
	return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// ASCII letters compare without case. A text shorter than the prefix stops at its terminating 0,
// which differs from the prefix character, so nothing past its end is read. An empty prefix
// matches any text, or just an empty one when whole is set.
bool StartsNoCase(const char* text, const char* prefix, bool whole)
{
	for (; *prefix; ++text, ++prefix)
	{
		if (LowerAscii(*text) != LowerAscii(*prefix))
		{
			return false;
		}
	}
	return !whole || *text == 0;
}

template <class T>
void ReleaseHeld(T*& window)
{
	if (window)
	{
		window->Release();
		window = nullptr;
	}
}

/** A bar's look table: word 0 of the box look's part tables for the horizontal bar, word 1 for the vertical. */
CLookTable* BarLook(const CLookTable* boxLook, bool vertical)
{
	CLookTable* look = GetPartLookTable(boxLook, vertical ? 1 : 0);
	return look ? look : GetLookTable(vertical ? 10 : 13);
}

// A size fixed in the look table wins. Otherwise the thickness is the two borders of entry 0 plus
// its first part, measured across the bar. Without a look or an entry it is 0.
i32 BarThickness(const CLookTable* look, bool vertical)
{
	if (!look)
	{
		return 0;
	}
	const i32 fixed = vertical ? look->width : look->height;
	if (fixed > 0)
	{
		return fixed;
	}
	const CLookEntry* entry = look->Find(0);
	return entry ? (vertical ? entry->BorderLeft() + entry->BorderRight() + entry->parts[0].Width()
							 : entry->BorderTop() + entry->BorderBottom() + entry->parts[0].Height())
				 : 0;
}
} // namespace

// A bar is created as a control of the box's owner, yet it names the box as its parent, and its
// focus requests and positions go through the box as well.
CWindow* CListScrollBar::GetParent()
{
	return box;
}

void CListScrollBar::RequestFocus(i32 capture)
{
	if (box)
	{
		box->SetFocusChild(this, capture);
	}
}

void CListScrollBar::NotifyPosition(i32 newPosition, i32 final)
{
	if (box)
	{
		box->OnScroll(this, newPosition, final);
	}
}

// The mouse child may be one of the bars and is counted separately, so that reference is dropped
// as well as the box's own.
CListBase::~CListBase()
{
	SetMouseChild(nullptr);
	ReleaseHeld(hScroll);
	ReleaseHeld(vScroll);
	ReleaseHeld(corner);
}

// The parts are packed, so a missing bar leaves no gap: with just a vertical bar and no corner,
// index 0 is that bar and index 1 gives null.
CWindow* CListBase::GetChild(i32 index)
{
	CWindow* parts[3] = {};
	i32 n = 0;
	if (hScroll)
	{
		parts[n++] = hScroll;
	}
	if (vScroll)
	{
		parts[n++] = vScroll;
	}
	if (corner)
	{
		parts[n++] = corner;
	}
	return index >= 0 && index < n ? parts[index] : nullptr;
}

// The bars are asked before the box itself. The corner is not asked, so a point on it counts as
// the box.
CWindow* CListBase::WindowFromPoint(i32 x, i32 y)
{
	if ((state & ControlHidden) || !HitTest(x, y))
	{
		return nullptr;
	}
	if (CWindow* hit = vScroll ? vScroll->WindowFromPoint(x, y) : nullptr)
	{
		return hit;
	}
	if (CWindow* hit = hScroll ? hScroll->WindowFromPoint(x, y) : nullptr)
	{
		return hit;
	}
	return this;
}

CWindow* CListBase::GetFocusChild(i32* capture)
{
	if (capture)
	{
		*capture = 1;
	}
	return mouseChild;
}

// The new child is referenced before the old one is released, so setting the same child again
// cannot drop its last reference in between.
void CListBase::SetMouseChild(CWindow* child)
{
	if (child)
	{
		child->AddRef();
	}
	if (mouseChild)
	{
		mouseChild->Release();
	}
	mouseChild = child;
}

void CListBase::SetFocusChild(CWindow* child, i32 capture)
{
	SetMouseChild(child);
	if (owner)
	{
		FocusHost()->SetFocusChild(this, capture);
	}
}

CRect CListBase::GetClientRect()
{
	CRect client = CWindow::GetClientRect();
	if (vScroll)
	{
		client.right = vScroll->rect.left;
	}
	if (hScroll)
	{
		client.bottom = hScroll->rect.top;
	}
	return client;
}

void CListBase::OnScroll(CListScrollBar* bar, i32 position, i32 final)
{
	if (bar == vScroll)
	{
		OnVScroll(position, final);
	}
	else
	{
		OnHScroll(position, final);
	}
}

i32 CListBase::BarPosition(bool vertical) const
{
	const CListScrollBar* bar = vertical ? vScroll : hScroll;
	return bar ? bar->position : 0;
}

// Destroys both bars and the corner and builds the wanted ones anew, since each bar's length
// depends on the other's presence. Pointers to the old bars are stale afterwards and must be read
// again from the fields. Range, position and disabled bit carry over; a bar that did not exist
// before starts disabled.
void CListBase::PlaceBars(bool wantV, bool wantH)
{
	struct SKept
	{
		bool had;
		i32 minimum, maximum, position;
		u32 disabled;
	};
	auto keep = [](const CListScrollBar* bar)
	{
		return bar ? SKept{true, bar->minimum, bar->maximum, bar->position, bar->state & ControlDisabled}
				   : SKept{false, 0, 0, 0, ControlDisabled};
	};
	const SKept keptV = keep(vScroll);
	const SKept keptH = keep(hScroll);
	// The mouse child is a second reference to the bar. Left in place, it would keep the removed
	// bar alive and go on feeding it mouse input.
	if ((mouseChild && mouseChild == vScroll) || (mouseChild && mouseChild == hScroll))
	{
		SetMouseChild(nullptr);
	}
	ReleaseHeld(vScroll);
	ReleaseHeld(hScroll);
	ReleaseHeld(corner);
	const CRect inner = CWindow::GetClientRect();
	// Bars are controls, placed against the owner's shown position; the corner is the box's own window.
	const CRect barInner = owner ? owner->ToShown(inner) : inner;
	CLookTable* vLook = BarLook(lookTable, true);
	CLookTable* hLook = BarLook(lookTable, false);
	const i32 vWidth = wantV ? BarThickness(vLook, true) : 0;
	const i32 hHeight = wantH ? BarThickness(hLook, false) : 0;
	auto make = [&](bool vertical, const SKept& kept) -> CListScrollBar*
	{
		// Each bar stops short of the other by its thickness. For an inner area of 100 by 80, a
		// vertical width of 10 and a horizontal height of 8, the vertical bar spans x 90 to 100
		// and y 0 to 72, the horizontal one x 0 to 90 and y 72 to 80, and the corner fills the
		// rest.
		const CRect place =
			vertical ? CRect{barInner.right - vWidth, barInner.top, barInner.right, barInner.bottom - hHeight}
					 : CRect{barInner.left, barInner.bottom - hHeight, barInner.right - vWidth, barInner.bottom};
		CListScrollBar* bar = new CListScrollBar;
		bar->box = this;
		const u32 barState = (vertical ? SliderVertical : 0) | kept.disabled | (state & ControlHidden);
		if (!owner ||
			!bar->CreateParts(barState, place, owner, -1, vertical ? vLook : hLook, nullptr, ControlPixelLayout))
		{
			bar->Release();
			return nullptr;
		}
		// The box holds its bars; the dialog does not list them.
		owner->DetachControl(bar, true);
		if (kept.minimum < kept.maximum)
		{
			bar->SetRange(kept.minimum, kept.maximum, 0);
			(void)bar->SetPos(kept.position, 0);
		}
		else
		{
			bar->minimum = kept.minimum;
			bar->maximum = kept.maximum;
		}
		bar->Update();
		return bar;
	};
	if (wantV)
	{
		vScroll = make(true, keptV);
	}
	if (wantH)
	{
		hScroll = make(false, keptH);
	}
	if (vScroll && hScroll)
	{
		CLookTable* cornerLook = GetPartLookTable(lookTable, 2);
		corner = new COwnedWindow(this, false);
		if (!corner->Create({inner.right - vWidth, inner.bottom - hHeight, inner.right, inner.bottom},
							cornerLook ? cornerLook : GetLookTable(12)))
		{
			ReleaseHeld(corner);
		}
		else
		{
			corner->Update();
		}
	}
}

// Returns 1 when a bar came or went, which tells the caller that the client area has a new size
// and must be measured again. BarNever outranks BarAlways, and a bar kept by BarAlways with
// nothing to scroll is disabled and set back to 0.
i32 CListBase::UpdateScrollBar(bool vertical, i32 minimum, i32 maximum)
{
	CListScrollBar* bar = vertical ? vScroll : hScroll;
	const bool needed = (minimum < maximum || BarAlways(vertical)) && !BarNever(vertical);
	i32 changed = 0;
	if (needed && !bar)
	{
		PlaceBars(vertical ? true : vScroll != nullptr, vertical ? hScroll != nullptr : true);
		// PlaceBars has replaced both bars, and creation may have failed, so the pointer is
		// fetched again and can still be null.
		bar = vertical ? vScroll : hScroll;
		changed = 1;
	}
	else if (!needed && bar)
	{
		PlaceBars(vertical ? false : vScroll != nullptr, vertical ? hScroll != nullptr : false);
		return 1;
	}
	if (!bar)
	{
		return changed;
	}
	if (minimum < maximum)
	{
		bar->SetStateBits(ControlDisabled, 0);
		bar->SetRange(minimum, maximum, 1);
	}
	else
	{
		bar->SetStateBits(ControlDisabled, 1);
		bar->SetRange(minimum, maximum, 0);
		bar->position = 0;
		bar->fraction = 0.0f;
		bar->MoveThumb(0.0f);
	}
	return changed;
}

// The horizontal offset goes into bits 12 to 21, a field of ten bits: an offset of 5 adds 0x5000.
// Bit 0x10000 of the row state, which LayoutItems sets for ListColourTags, adds 0x40.
u32 CListBoxItem::GetTextFlags()
{
	return ((rowState & 0x10000) ? 0xC4u : 0x84u) | ((static_cast<u32>(offset) & 0x3FF) << 12);
}

CListBox::~CListBox()
{
	DropRows();
}

// Rows come first, then the bars and the corner: with 4 rows, index 4 is the first part the base
// class has.
CWindow* CListBox::GetChild(i32 index)
{
	const i32 n = static_cast<i32>(rows.size());
	if (index >= 0 && index < n)
	{
		return rows[static_cast<size_t>(index)];
	}
	return CListBase::GetChild(index - n);
}

i32 CListBox::Create(u32 style, const CRect& area, CDialog* newOwner, i32 newId, CLookTable* table)
{
	u32 newState = StyleToControlState(style);
	// Several mode bits may be set at once; the first match in this order decides, so 0x4000
	// outranks 0x800, which outranks 8.
	newState |= (style & 0x4000)  ? ListModeNone
				: (style & 0x800) ? ListModeExtended
				: (style & 8)     ? ListModeMultiple
								  : 0;
	newState |= (style & 2) ? ListSorted : 0;
	newState |= (style & (0x1000 | StyleVScroll)) ? ListVAlways : 0;
	newState |= (style & StyleHScroll) ? ListHAlways : 0;
	newState |= (style & 0x10) ? ListVNever : 0;
	newState |= (style & 0x20) ? ListHNever : 0;
	// This bit works the other way round: the list keeps the focus unless 0x400 is set.
	newState |= (style & 0x400) ? 0 : ListKeepsFocus;
	newState |= (style & StyleBorder) ? ListColourTags : 0;
	if (!CControl::Create(newState, area, table ? table : GetLookTable(6), newOwner, newId,
						  (style & StylePopup) ? ControlPixelLayout : 0))
	{
		return 0;
	}
	if (BarAlways(true) || BarAlways(false))
	{
		PlaceBars(BarAlways(true) && !BarNever(true), BarAlways(false) && !BarNever(false));
	}
	return 1;
}

// The row look's font decides, then the box's own. The result is at least 1 because callers divide
// by it.
i32 CListBox::RowHeight() const
{
	const CFont* font = LookTableFont(GetPartLookTable(lookTable, 3));
	if (!font)
	{
		font = LookTableFont(lookTable);
	}
	return font && font->lineHeight > 0 ? font->lineHeight : 1;
}

// Counts whole rows only: a client height of 50 with rows of 12 gives 4.
i32 CListBox::VisibleRows()
{
	const i32 height = GetClientRect().Height();
	return height > 0 ? height / RowHeight() : 0;
}

// Multiple mode reads the byte of the item; otherwise the selection index alone decides. In
// extended mode that index still matters, as the anchor for shift clicks and the place the keys
// move from.
bool CListBox::IsSelected(i32 index) const
{
	if (MultipleMode())
	{
		return index >= 0 && index < Count() && selected[static_cast<size_t>(index)] != 0;
	}
	return index == selection && index >= 0;
}

void CListBox::DropRows()
{
	for (CListBoxItem* row : rows)
	{
		row->Release();
	}
	rows.clear();
}

// Rebuilds the row windows so that rows[i] shows item top + i, a match that hit testing and the
// Enter key rely on. Rows do not follow the arrays by themselves, so a change to text, selection
// or top needs a new layout to be seen.
void CListBox::LayoutItems()
{
	DropRows();
	if (!(stateFlags & WindowCreated))
	{
		return;
	}
	CLookTable* rowLook = GetPartLookTable(lookTable, 3);
	const CRect client = GetClientRect();
	const i32 height = RowHeight();
	const i32 fit = client.Height() > 0 ? client.Height() / height : 0;
	const i32 left = Count() - top;
	const i32 n = fit < left ? fit : left;
	for (i32 i = 0; i < n; ++i)
	{
		const size_t item = static_cast<size_t>(top + i);
		CListBoxItem* row = new CListBoxItem;
		row->text = texts[item];
		row->offset = BarPosition(false);
		// The low bit is set for an unselected row and the item's style sits one byte up with 0x80
		// added: style 0 gives 0x8001 unselected and 0x8000 selected.
		row->rowState = ((static_cast<u32>(styles[item]) | 0x80) << 8) | (IsSelected(top + i) ? 0 : 1) |
						((state & ListColourTags) ? 0x10000 : 0);
		const CRect place = {client.left, client.top + i * height, client.right, client.top + (i + 1) * height};
		if (!row->Create(place, rowLook))
		{
			row->Release();
			// Stopping at the first failure keeps the rows contiguous; skipping one would shift
			// each later row against its item.
			break;
		}
		if (!(state & ControlHidden))
		{
			row->Update();
		}
		rows.push_back(row);
	}
}

i32 CListBox::TextWidth(const char* text) const
{
	const CFont* font = LookTableFont(GetPartLookTable(lookTable, 3));
	return font ? MeasureText(text, 0x80, *font, 0, nullptr).width : 0;
}

// Needed after a deletion, since the widest item may be the one that went. InsertItem can only
// widen the list and so compares just the new text.
void CListBox::MeasureWidest()
{
	widest = 0;
	for (const CCountedString& item : texts)
	{
		const i32 width = TextWidth(item.Text());
		widest = width > widest ? width : widest;
	}
}

void CListBox::RefreshBars()
{
	// A bar that appears narrows the client area, which may call for the other one: two rounds settle it.
	for (i32 round = 0; round < 2; ++round)
	{
		const i32 overflowRows = Count() - VisibleRows();
		i32 changed = UpdateScrollBar(true, 0, overflowRows > 0 ? overflowRows : 0);
		const i32 overflowWidth = widest - GetClientRect().Width();
		changed |= UpdateScrollBar(false, 0, overflowWidth > 0 ? overflowWidth : 0);
		if (!changed)
		{
			break;
		}
	}
	// The highest first row still fills the view: 10 items with 4 visible give 6. It is worked out
	// after the bars settle, because a horizontal bar can take away a row.
	const i32 highest = Count() - VisibleRows() > 0 ? Count() - VisibleRows() : 0;
	if (top > highest)
	{
		top = highest;
	}
	if (vScroll)
	{
		(void)vScroll->SetPos(top, 1);
	}
	LayoutItems();
}

// The position must lie within 0 to Count() even for a sorted list, which then ignores it and
// places the text after those that compare less or equal. That comparison minds case, unlike the
// searches.
i32 CListBox::InsertItem(i32 position, const char* itemText, u32 style)
{
	if (position < 0 || position > Count())
	{
		return 0;
	}
	const char* newText = itemText ? itemText : "";
	if (state & ListSorted)
	{
		position = 0;
		while (position < Count() && std::strcmp(texts[static_cast<size_t>(position)].Text(), newText) <= 0)
		{
			++position;
		}
	}
	texts.insert(texts.begin() + position, CCountedString(newText));
	const i32 width = TextWidth(newText);
	widest = width > widest ? width : widest;
	styles.insert(styles.begin() + position, static_cast<u8>(style));
	if (MultipleMode())
	{
		selected.insert(selected.begin() + position, 0);
	}
	// The selection follows its item: with item 3 selected, an insertion at 3 or before makes it
	// 4.
	if (selection >= position)
	{
		++selection;
	}
	if (position < top && !BarNever(true))
	{
		++top;
	}
	RefreshBars();
	return 1;
}

i32 CListBox::AddStrings(const CStringArray& strings)
{
	for (const CCountedString& item : strings)
	{
		(void)InsertItem(Count(), item.Text(), 0);
	}
	return 1;
}

i32 CListBox::DeleteItem(i32 index)
{
	if (index < 0 || index >= Count())
	{
		return 0;
	}
	texts.erase(texts.begin() + index);
	styles.erase(styles.begin() + index);
	if (MultipleMode())
	{
		selected.erase(selected.begin() + index);
	}
	if (selection == index)
	{
		selection = -1;
	}
	else if (selection > index)
	{
		--selection;
	}
	if (index < top)
	{
		--top;
	}
	// Near the end of the list a deletion would leave a blank row at the bottom, so the view moves
	// up by one to fill it.
	if (top > 0 && Count() - top < VisibleRows())
	{
		--top;
	}
	MeasureWidest();
	RefreshBars();
	return 1;
}

// The empty range removes the bars, except those BarAlways keeps, which stay disabled at 0.
void CListBox::ResetContent()
{
	texts.clear();
	styles.clear();
	selected.clear();
	top = 0;
	selection = -1;
	widest = 0;
	DropRows();
	(void)UpdateScrollBar(true, 0, 0);
	(void)UpdateScrollBar(false, 0, 0);
	LayoutItems();
}

// Returns the length, so 0 is an empty item and -1 a bad index.
i32 CListBox::GetItemText(i32 index, CCountedString& out) const
{
	if (index < 0 || index >= Count())
	{
		return -1;
	}
	out = texts[static_cast<size_t>(index)];
	return out.Length();
}

// Starts after the given index and wraps round: with 5 items and start 2 it tries 3, 4, 0, 1 and
// 2, and start -1 begins at item 0. An empty list is refused by the range check, before the modulo
// could divide by zero.
i32 CListBox::FindStringPrefix(i32 start, const char* prefix) const
{
	if (start < -1 || start > Count() - 2)
	{
		return -1;
	}
	for (i32 step = 1; step <= Count(); ++step)
	{
		const i32 index = (start + step) % Count();
		if (StartsNoCase(texts[static_cast<size_t>(index)].Text(), prefix ? prefix : "", false))
		{
			return index;
		}
	}
	return -1;
}

i32 CListBox::FindString(i32 start, const char* wanted) const
{
	if (start < -1 || start > Count() - 2)
	{
		return -1;
	}
	for (i32 step = 1; step <= Count(); ++step)
	{
		const i32 index = (start + step) % Count();
		if (StartsNoCase(texts[static_cast<size_t>(index)].Text(), wanted ? wanted : "", true))
		{
			return index;
		}
	}
	return -1;
}

// Takes the index as given, without clamping, and sends no notification; ChangeTop does both.
void CListBox::SetTopIndex(i32 index)
{
	top = index;
	LayoutItems();
	if (vScroll)
	{
		(void)vScroll->SetPos(top, 1);
	}
}

// Scrolls as little as needed: with 4 visible rows and top 0, item 6 gives top 3. The rows are
// laid out even when top stays put, and SetCurSel depends on that to show the new selection.
i32 CListBox::EnsureVisible(i32 index)
{
	if (Count() == 0)
	{
		return 1;
	}
	index = index < 0 ? 0 : index >= Count() ? Count() - 1 : index;
	// The row count comes from the row look, not from a row window: a list lower than one row has none.
	const i32 visible = VisibleRows();
	if (index < top)
	{
		top = index;
	}
	else if (index >= top + visible)
	{
		top = visible > 0 ? index - visible + 1 : index;
	}
	SetTopIndex(top);
	return 1;
}

i32 CListBox::SetCurSel(i32 index)
{
	if ((state & ListModeMask) != ListModeSingle || index < -1 || index >= Count())
	{
		return -1;
	}
	selection = index;
	if (index >= 0)
	{
		(void)EnsureVisible(index);
	}
	else
	{
		LayoutItems();
	}
	return index;
}

// Index -1 sets or clears all items. The anchor in selection stays as it was and nothing is
// reported; SelectByte adds the report.
i32 CListBox::SetSel(i32 index, i32 on)
{
	if (!MultipleMode() || index < -1 || index >= Count())
	{
		return -1;
	}
	for (i32 i = 0; i < Count(); ++i)
	{
		if (index == -1 || i == index)
		{
			selected[static_cast<size_t>(i)] = on ? 1 : 0;
		}
	}
	LayoutItems();
	return 1;
}

i32 CListBox::ItemFromPoint(i32 x, i32 y)
{
	const CRect client = GetClientRect();
	if (!client.Contains(x, y))
	{
		return -1;
	}
	const i32 row = (y - client.top) / RowHeight();
	// Space below the last row window belongs to no item, hence the check against the rows that
	// exist.
	return row < static_cast<i32>(rows.size()) ? top + row : -1;
}

void CListBox::SelectByte(i32 index, i32 on, bool report)
{
	(void)SetSel(index, on);
	if (report)
	{
		(void)Notify(ListSelectionChanged, static_cast<u32>(index));
	}
}

i32 CListBox::OnLButtonDown(i32 x, i32 y, u32 keys)
{
	if (mouseChild)
	{
		return mouseChild->OnLButtonDown(x, y, keys);
	}
	// The notifications below run the dialog's code, which may let go of the box; this reference
	// keeps it alive until the handler ends.
	AddRef();
	if (owner)
	{
		FocusHost()->SetFocusChild(this, 1);
	}
	const u32 mode = state & ListModeMask;
	const i32 k = mode == ListModeNone ? -1 : ItemFromPoint(x, y);
	if (k >= 0 && mode == ListModeSingle)
	{
		if (k != selection)
		{
			(void)SetCurSel(k);
		}
		(void)Notify(ListSelectionChanged, static_cast<u32>(k));
	}
	else if (k >= 0 && mode == ListModeMultiple)
	{
		SelectByte(k, IsSelected(k) ? 0 : 1, true);
	}
	else if (k >= 0 && mode == ListModeExtended)
	{
		const bool shift = (keys & ModifierShift) != 0;
		const bool ctrl = (keys & ModifierCtrl) != 0;
		if (shift && selection > 0 && k != selection)
		{
			// The anchor stays where it is, so a later shift click spans from the same item:
			// anchor 5 and a click on 2 select 2 to 5. Without Ctrl, items outside the span are
			// cleared. Only items that change are reported.
			const i32 low = k < selection ? k : selection;
			const i32 high = k < selection ? selection : k;
			for (i32 i = low; i <= high; ++i)
			{
				if (!IsSelected(i))
				{
					SelectByte(i, 1, true);
				}
			}
			for (i32 i = 0; !ctrl && i < Count(); ++i)
			{
				if ((i < low || i > high) && IsSelected(i))
				{
					SelectByte(i, 0, true);
				}
			}
		}
		else if (ctrl && !shift)
		{
			selection = k;
			SelectByte(k, IsSelected(k) ? 0 : 1, true);
		}
		else
		{
			// The clicked item is cleared along with the others, so if it was already selected the
			// dialog hears of it twice, off and then on.
			for (i32 i = 0; i < Count(); ++i)
			{
				if (IsSelected(i))
				{
					SelectByte(i, 0, true);
				}
			}
			selection = k;
			SelectByte(k, 1, true);
		}
	}
	Release();
	return mode == ListModeNone ? 0 : 1;
}

i32 CListBox::OnLButtonUp(i32 x, i32 y, u32 keys)
{
	if (mouseChild)
	{
		return mouseChild->OnLButtonUp(x, y, keys);
	}
	if (owner)
	{
		FocusHost()->SetFocusChild((state & ListKeepsFocus) ? this : nullptr, 0);
	}
	return 1;
}

// A bar calls this through RequestFocus. When it lets go with a null child, the focus returns to
// the list or is given up, as ListKeepsFocus says, just as on button release.
void CListBox::SetFocusChild(CWindow* child, i32 capture)
{
	SetMouseChild(child);
	if (!owner)
	{
		return;
	}
	if (child)
	{
		FocusHost()->SetFocusChild(this, capture);
	}
	else
	{
		FocusHost()->SetFocusChild((state & ListKeepsFocus) ? this : nullptr, 0);
	}
}

void CListBox::ChangeTop(i32 newTop)
{
	const i32 highest = Count() - VisibleRows() > 0 ? Count() - VisibleRows() : 0;
	newTop = newTop > highest ? highest : newTop;
	newTop = newTop < 0 ? 0 : newTop;
	if (newTop != top)
	{
		OnVScroll(newTop, 1);
		if (vScroll)
		{
			(void)vScroll->SetPos(top, 1);
		}
	}
}

// Holding the right button drags the rows. The first move records the start, and scrolling begins
// once the pointer has gone far enough; letting go of the button clears both drag bits.
i32 CListBox::OnMouseMove(i32 x, i32 y, u32 keys)
{
	if (!(keys & ButtonRight))
	{
		state &= ~(ListDragBegun | ListDragScrolls);
		return mouseChild ? mouseChild->OnMouseMove(x, y, keys) : 0;
	}
	if (!(state & ControlFocus))
	{
		return 0;
	}
	if (!(state & ListDragBegun))
	{
		state |= ListDragBegun;
		dragStartX = static_cast<i16>(x);
		dragStartY = static_cast<i16>(y);
		if (owner)
		{
			FocusHost()->SetFocusChild(this, 1);
		}
		return 1;
	}
	const i32 dx = x > dragStartX ? x - dragStartX : dragStartX - x;
	const i32 dy = y > dragStartY ? y - dragStartY : dragStartY - y;
	// Approximates the distance without a square root, as the longer side plus half the shorter: 3
	// across and 4 down give 4 + 1 = 5, which just reaches the threshold at scale 1.
	const i32 distance = (dx > dy ? dx : dy) + (dx > dy ? dy : dx) / 2;
	if (!(state & ListDragScrolls) && static_cast<float>(distance) < 5.0f * GuiScaleX)
	{
		return 1;
	}
	state |= ListDragScrolls;
	const i32 rowsMoved = (y - dragStartY) / RowHeight();
	if (rowsMoved != 0)
	{
		// Dragging down shows earlier rows: 25 pixels with rows of 12 lower top by 2. The pointer
		// is then put back at the start, or the next move would count the same distance again.
		ChangeTop(top - rowsMoved);
		PointerX = dragStartX * 8;
		PointerY = dragStartY * 8;
	}
	return 1;
}

// A drag that scrolled swallows the button release, so the dialog gets the right click only when
// the list did not move.
i32 CListBox::OnRButtonUp(i32 x, i32 y, u32 keys)
{
	if (state & ListDragScrolls)
	{
		state &= ~(ListDragBegun | ListDragScrolls);
		if (owner && !(keys & ButtonLeft) && !(state & ListKeepsFocus))
		{
			FocusHost()->SetFocusChild(nullptr, 0);
		}
		return 1;
	}
	state &= ~ListDragBegun;
	return Notify(DialogRButtonUp, PackControlPoint(x, y));
}

i32 CListBox::OnLButtonDblClk(i32 x, i32 y, u32)
{
	return ItemFromPoint(x, y) >= 0 ? Notify(DialogLButtonDblClk, PackControlPoint(x, y)) : 0;
}

i32 CListBox::OnKeyDown(u32 key, u32 data)
{
	if (selection < 0 || Count() == 0)
	{
		return 0;
	}
	// The low byte of the key is the scan code and the next byte the character, where 13 is Enter.
	const u32 scan = key & 0xFF;
	if (((key >> 8) & 0xFF) != 13 && scan != KeyUp && scan != KeyDown && scan != KeyPageUp && scan != KeyPageDown)
	{
		// A key the list has no use for goes to its dialog, as any control's does (a page that binds keys, Escape).
		return CControl::OnKeyDown(key, data);
	}
	AddRef();
	const i32 oldTop = top;
	const u32 mode = state & ListModeMask;
	const bool shift = (data & ModifierShift) != 0;
	if (((key >> 8) & 0xFF) == 13)
	{
		// The selection may lie outside the rows: bring it in, so that the point reported lies on its row.
		(void)EnsureVisible(selection);
		const i32 row = selection - top;
		if (row >= 0 && row < static_cast<i32>(rows.size()))
		{
			const CRect& place = rows[static_cast<size_t>(row)]->rect;
			(void)Notify(DialogLButtonDblClk,
						 PackControlPoint((place.left + place.right) / 2, (place.top + place.bottom) / 2));
		}
	}
	else
	{
		// A target of -1 means there is nowhere to go. Page Up and Page Down jump to the first and
		// last item, not by a page.
		i32 target = -1;
		switch (scan)
		{
		case KeyUp:
			target = selection > 0 ? selection - 1 : -1;
			break;
		case KeyDown:
			target = selection < Count() - 1 ? selection + 1 : -1;
			break;
		case KeyPageUp:
			target = selection != 0 ? 0 : -1;
			break;
		case KeyPageDown:
			target = selection != Count() - 1 ? Count() - 1 : -1;
			break;
		default:
			break;
		}
		if (target >= 0 && mode == ListModeSingle)
		{
			(void)SetCurSel(target);
			(void)Notify(ListSelectionChanged, static_cast<u32>(target));
		}
		else if (target >= 0 && mode == ListModeExtended)
		{
			if (shift && (scan == KeyUp || scan == KeyDown))
			{
				// Shift with an arrow toggles the item moved onto and leaves the one left behind
				// as it was.
				selection = target;
				(void)SetSel(target, IsSelected(target) ? 0 : 1);
			}
			else if (!shift)
			{
				(void)SetSel(selection, 0);
				selection = target;
				(void)SetSel(target, 1);
			}
			(void)EnsureVisible(selection);
		}
	}
	// EnsureVisible moves the view without telling the dialog, so one notification goes out here,
	// if top really changed.
	if (top != oldTop)
	{
		(void)Notify(SliderFinal, static_cast<u32>(top));
	}
	Release();
	return 1;
}

i32 CListBox::SetFocus(i32 on)
{
	if (state & ControlDisabled)
	{
		return 0;
	}
	state = on ? (state | ControlFocus) : (state & ~(ControlFocus | ListDragBegun | ListDragScrolls));
	Update();
	return 1;
}

i32 CListBox::Enable(i32 enable)
{
	// The focus must go before the control is disabled: SetFocus refuses while ControlDisabled is
	// set, so a later call to take the focus away would leave the focus bit on.
	if (!enable && (state & ControlFocus) && owner)
	{
		FocusHost()->SetFocusChild(nullptr, 0);
	}
	return CControl::Enable(enable);
}

// Existing rows just take the new offset and redraw; rows made later read it from the bar in
// LayoutItems.
void CListBox::OnHScroll(i32 position, i32)
{
	for (CListBoxItem* row : rows)
	{
		row->offset = position;
		row->Update();
	}
}

void CListBox::OnVScroll(i32 position, i32)
{
	if (position == top)
	{
		return;
	}
	top = position;
	LayoutItems();
	(void)Notify(SliderFinal, static_cast<u32>(top));
}
