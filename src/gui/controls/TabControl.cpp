/*
 * Runs a row of tabs above a page area in which the current page is shown. `tabs` and `pages` are
 * parallel arrays: the same index names a tab and its page, and `current` picks the pair in use,
 * so inserting and deleting must change all three together. A press on a tab first asks the root
 * dialog and then goes through `SetCurSel`; other mouse and key input is passed to the current
 * page, or reported as unhandled when there is none.
 */
#include "gui/controls/TabControl.h"

#include "gui/Font.h"
#include "gui/LookTable.h"
#include "gui/controls/ChildDialog.h"

CWindow* CTabPage::GetParent()
{
	return tabs;
}

// A tab does not store its index, which shifts as pages come and go, so it searches for itself.
// The current tab gets look 1, the others 0.
i32 CTabPage::GetLookId()
{
	for (i32 i = 0; tabs && i < tabs->Count(); ++i)
	{
		if (tabs->tabs[static_cast<size_t>(i)] == this)
		{
			return i == tabs->current ? 1 : 0;
		}
	}
	return 0;
}

// Acts as a press on the middle of the tab, so a hot key goes through the same query and sound as
// the mouse. A mnemonic of -1 matches nothing.
i32 CTabPage::HandleHotKey(u32 character)
{
	if (mnemonic == -1 || character != static_cast<u32>(mnemonic) || !tabs)
	{
		return 0;
	}
	return tabs->OnLButtonDown((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, 0);
}

CTabControl::~CTabControl()
{
	// Others may still hold references to a page, so its parent pointer is cleared before the
	// reference taken by `InsertPage` is given back.
	for (CChildDialog* page : pages)
	{
		page->parent = nullptr;
		page->Release();
	}
	for (CTabPage* tab : tabs)
	{
		tab->Release();
	}
}

CChildDialog* CTabControl::CurrentPage() const
{
	return current >= 0 && current < Count() ? pages[static_cast<size_t>(current)] : nullptr;
}

// Interleaves the two arrays: tab k is child 2k and its page is child 2k + 1, so index 5 is the
// page of tab 2.
CWindow* CTabControl::GetChild(i32 index)
{
	const i32 k = index / 2;
	if (index < 0 || k >= Count())
	{
		return nullptr;
	}
	return (index & 1) ? static_cast<CWindow*>(pages[static_cast<size_t>(k)]) : tabs[static_cast<size_t>(k)];
}

// `rect` covers the page area and not the tabs above it. A point on a tab yields this control
// rather than the tab, so that the press arrives at `OnLButtonDown`.
CWindow* CTabControl::WindowFromPoint(i32 x, i32 y)
{
	if (state & ControlHidden)
	{
		return nullptr;
	}
	if (rect.Contains(x, y) && CurrentPage())
	{
		return CurrentPage()->WindowFromPoint(x, y);
	}
	for (CTabPage* tab : tabs)
	{
		if (tab->rect.Contains(x, y))
		{
			return this;
		}
	}
	return nullptr;
}

i32 CTabControl::OnMouseMove(i32 x, i32 y, u32 keys)
{
	return CurrentPage() ? CurrentPage()->OnMouseMove(x, y, keys) : 0;
}

i32 CTabControl::OnLButtonDown(i32 x, i32 y, u32 keys)
{
	// Searches from the last tab, so the higher index wins if rectangles overlap.
	for (i32 k = Count() - 1; k >= 0; --k)
	{
		if (!tabs[static_cast<size_t>(k)]->rect.Contains(x, y))
		{
			continue;
		}
		// A zero answer from the root dialog forbids the switch; the search goes on and the press
		// may end up with the current page.
		if (!SendToRoot(TabSwitchQuery, static_cast<u32>(k)))
		{
			continue;
		}
		if (k != current)
		{
			tabs[static_cast<size_t>(k)]->PlayLookSound(1);
		}
		(void)SetCurSel(k);
		return 1;
	}
	return CurrentPage() ? CurrentPage()->OnLButtonDown(x, y, keys) : 0;
}

i32 CTabControl::OnLButtonUp(i32 x, i32 y, u32 keys)
{
	return CurrentPage() ? CurrentPage()->OnLButtonUp(x, y, keys) : 0;
}

i32 CTabControl::OnRButtonDown(i32 x, i32 y, u32 keys)
{
	return CurrentPage() ? CurrentPage()->OnRButtonDown(x, y, keys) : 0;
}

i32 CTabControl::OnRButtonUp(i32 x, i32 y, u32 keys)
{
	return CurrentPage() ? CurrentPage()->OnRButtonUp(x, y, keys) : 0;
}

i32 CTabControl::OnLButtonClick(i32 x, i32 y, u32 keys)
{
	return CurrentPage() ? CurrentPage()->OnLButtonClick(x, y, keys) : 0;
}

i32 CTabControl::OnLButtonDblClk(i32 x, i32 y, u32 keys)
{
	return CurrentPage() ? CurrentPage()->OnLButtonDblClk(x, y, keys) : 0;
}

i32 CTabControl::OnKeyDown(u32 key, u32 data)
{
	return CurrentPage() ? CurrentPage()->OnKeyDown(key, data) : 0;
}

i32 CTabControl::OnKeyUp(u32 key, u32 data)
{
	return CurrentPage() ? CurrentPage()->OnKeyUp(key, data) : 0;
}

// The owner is told that this control has the focus, not the child inside the page. A null child
// clears the focus and the capture.
void CTabControl::SetFocusChild(CWindow* child, i32 capture)
{
	if (owner)
	{
		owner->SetFocusChild(child ? this : nullptr, child ? capture : 0);
	}
}

// Searches hidden pages as well, so controls can be reached whichever tab is current; the first
// match in page order wins.
CControl* CTabControl::FindControl(i32 wanted)
{
	if (wanted == id)
	{
		return this;
	}
	for (CChildDialog* page : pages)
	{
		if (CControl* found = page->GetControl(wanted))
		{
			return found;
		}
	}
	return nullptr;
}

i32 CTabControl::HandleHotKey(u32 character)
{
	// The current page is tried before the tabs, so its own hot key wins over a tab with the same
	// letter.
	if (!(state & ControlHidden) && CurrentPage() && CurrentPage()->HandleHotKey(character))
	{
		return 1;
	}
	for (CTabPage* tab : tabs)
	{
		if (tab->HandleHotKey(character))
		{
			return 1;
		}
	}
	return 0;
}

i32 CTabControl::Create(u32 style, const CRect& area, CDialog* newOwner, i32 newId, CLookTable* table)
{
	CLookTable* look = table ? table : GetLookTable(8);
	tabLook = GetPartLookTable(look, 0);
	CRect pageArea = ToPixels(newOwner, area, (style & StylePopup) ? ControlPixelLayout : 0);
	const CLookEntry* tabEntry = tabLook ? tabLook->Find(0) : nullptr;
	if (tabLook && tabEntry)
	{
		// The given area includes the tab row, so the page area starts lower, less the tab's
		// bottom border, by which the tabs overlap the page. A tab height of 24 with a border of 3
		// moves the top down by 21.
		pageArea.top += tabLook->height - tabEntry->BorderBottom();
	}
	return CControl::Create(StyleToControlState(style), pageArea, look, newOwner, newId, ControlPixelLayout);
}

i32 CTabControl::TabWidth(const char* caption) const
{
	const CFont* font = LookTableFont(tabLook);
	const CLookEntry* tabEntry = tabLook ? tabLook->Find(0) : nullptr;
	return font && tabEntry ? MeasureText(caption ? caption : "", 0, *font, 0, nullptr).width + tabEntry->BorderLeft() +
								  tabEntry->BorderRight()
							: 0;
}

i32 CTabControl::InsertPage(i32 index, CChildDialog* page, const char* caption)
{
	const CFont* font = LookTableFont(tabLook);
	const CLookEntry* tabEntry = tabLook ? tabLook->Find(0) : nullptr;
	if (index < 0 || index > Count() || !page || !font || !tabEntry)
	{
		return 0;
	}
	const char* name = caption ? caption : page->title.Text();
	const i32 width = TabWidth(name);
	const i32 height =
		tabLook->height > 0 ? tabLook->height : font->lineHeight + tabEntry->BorderTop() + tabEntry->BorderBottom();
	// The new tab takes the left edge of the one it displaces, or follows the last tab, or starts
	// at the control's left edge.
	const i32 left = index < Count() ? tabs[static_cast<size_t>(index)]->rect.left
					 : Count() > 0   ? tabs.back()->rect.right
									 : rect.left;
	const i32 rowBottom = rect.top + tabEntry->BorderBottom();
	CTabPage* tab = new CTabPage;
	tab->tabs = this;
	tab->caption = name;
	tab->mnemonic = GetMnemonic(name);
	// Nothing has been shifted or inserted yet, so a failure here leaves the control unchanged.
	if (!tab->Create({left, rowBottom - height, left + width, rowBottom}, tabLook))
	{
		tab->Release();
		return 0;
	}
	for (i32 k = index; k < Count(); ++k)
	{
		(void)tabs[static_cast<size_t>(k)]->MoveBy(width, 0);
	}
	// This reference is held until `DeletePage` or the destructor releases it.
	page->AddRef();
	page->parent = this;
	(void)page->MoveBy(rect.left - page->rect.left, rect.top - page->rect.top);
	(void)page->Show(0);
	tabs.insert(tabs.begin() + index, tab);
	pages.insert(pages.begin() + index, page);
	// Keeps `current` on the page it meant before the insertion, so that `SetCurSel` hides the
	// right one. Inserting at 0 with `current` 1 makes it 2; page 2 is then hidden and page 0
	// shown.
	if (current >= index)
	{
		++current;
	}
	(void)SetCurSel(index);
	tab->Update();
	return 1;
}

i32 CTabControl::DeletePage(i32 index)
{
	if (index < 0 || index >= Count())
	{
		return 0;
	}
	CTabPage* tab = tabs[static_cast<size_t>(index)];
	CChildDialog* page = pages[static_cast<size_t>(index)];
	const i32 width = tab->rect.Width();
	tabs.erase(tabs.begin() + index);
	pages.erase(pages.begin() + index);
	for (i32 k = index; k < Count(); ++k)
	{
		(void)tabs[static_cast<size_t>(k)]->MoveBy(-width, 0);
	}
	page->parent = nullptr;
	page->Release();
	tab->Release();
	if (current == index)
	{
		// The old index now names a neighbour or nothing, so it is cleared to stop `SetCurSel`
		// from hiding the wrong page. The page before the deleted one is chosen, or the new first
		// page when index 0 went.
		current = -1;
		const i32 next = Count() == 0 ? -1 : index > 0 ? index - 1 : 0;
		if (next >= 0)
		{
			(void)SetCurSel(next);
		}
	}
	else if (current > index)
	{
		--current;
	}
	return 1;
}

// Switches without asking the root dialog and returns the previous index. `current` must change
// before the updates because `GetLookId` compares against it. An index outside the pages leaves
// none shown.
i32 CTabControl::SetCurSel(i32 index)
{
	const i32 old = current;
	current = index;
	if (old >= 0 && old < Count())
	{
		tabs[static_cast<size_t>(old)]->Update();
		(void)pages[static_cast<size_t>(old)]->Show(0);
	}
	if (CurrentPage())
	{
		tabs[static_cast<size_t>(current)]->Update();
		(void)CurrentPage()->Show(1);
	}
	return old;
}
