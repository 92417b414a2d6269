/*
 * Builds, lays out and drives trees of menu windows. AddItem, directly or through the two build
 * methods, fills the tree; Open then lays out the whole tree at once, making a top-level window
 * for each item that is not a separator, with the items of nested popups hidden. The mouse
 * handlers search from the root for the item under the pointer, move the highlight and the active
 * item, and open a popup merely by clearing hidden bits. The callback and active item used are
 * those of the root, which gets no window of its own.
 */
#include "gui/Menu.h"

#include "base/TranslationTable.h"
#include "gui/Font.h"
#include "gui/LookTable.h"
#include "gui/WindowManager.h"
#include "platform/MenuTemplate.h"

namespace
{
// A root opened as a pop-up column also carries MenuPopup, so the parent test is what leaves only
// popups nested in another menu.
bool IsPopupMenu(const CMenuItem* item)
{
	return (item->menuState & MenuPopup) && item->parentMenu;
}

/** Takes every listed item window of the tree out of the window manager. */
void TakeDownTree(CMenuItem* item)
{
	if (item->menuState & MenuOpen)
	{
		RemoveTopLevelWindow(item);
	}
	if (item->menuState & MenuPopup)
	{
		for (CMenuItem* child : static_cast<CMenuWindow*>(item)->items)
		{
			TakeDownTree(child);
		}
	}
}

const CFont* MenuFont(const CLookTable* table)
{
	// A null table gives index -1, which fails the range test below and yields null; PlaceColumn
	// then refuses the layout.
	const i32 index = table ? GetLookFontIndex(table->Find(0)) : -1;
	return index >= 0 && index < GuiFonts.Count() ? GuiFonts[index] : nullptr;
}
} // namespace

i32 CMenuItem::Close()
{
	// An item without visuals also drops out of hit testing, since ItemFromPoint skips it.
	visuals.SetSize(0, -1, 1);
	menuState &= ~MenuOpen;
	return 0;
}

void CMenuItem::Draw(u32)
{
	CWindow::Draw(0);
}

CMenuWindow* CMenuItem::Root()
{
	// Climbs to the item without a parent. The cast holds because parents are CMenuWindow objects;
	// a leaf that was never added to a menu must not come here.
	CMenuItem* item = this;
	while (item->parentMenu)
	{
		item = item->parentMenu;
	}
	return static_cast<CMenuWindow*>(item);
}

void CMenuItem::SetHighlight(bool on)
{
	// The highlight bit lies inside MenuLookMask, so changing it changes the look id from
	// GetLookId; Update follows for that reason.
	menuState = on ? (menuState | MenuHighlighted) : (menuState & ~MenuHighlighted);
	Update();
}

i32 CMenuItem::Remove()
{
	if (menuState & MenuOpen)
	{
		RemoveTopLevelWindow(this);
	}
	// This may drop the last reference, so no member is touched after it.
	Release();
	return 1;
}

i32 CMenuItem::Place(CRect& box, u32 flags, CLookTable* table)
{
	// An item that is laid out again leaves the window manager first, so that it is not listed
	// twice.
	if (menuState & MenuOpen)
	{
		RemoveTopLevelWindow(this);
	}
	// These bits belong to the layout and are replaced; the others survive. MenuBeside and
	// MenuChecked share the value 0x8, so it is taken from the flags only for a popup. A ticked
	// leaf with state 0xC placed with flags 0x18 becomes 0x1C: the 0x10 is taken over, and the 8
	// neither sets nor clears its tick.
	const u32 taken = MenuHidden | MenuGroupTop | MenuGroupBottom | ((menuState & MenuPopup) ? MenuBeside : 0);
	menuState = (menuState & ~taken) | (flags & taken);
	CLookTable* look = table ? table : GetLookTable(1);
	(void)AlignRect(box, look, menuState & MenuLookMask);
	if (!CWindow::Create(box, look))
	{
		return 0;
	}
	AddTopLevelWindow(this);
	menuState |= MenuOpen;
	Update();
	return 1;
}

void CMenuItem::Highlight(CMenuItem* item)
{
	// The ancestors go first because a menu on the path may clear the old highlight, which can
	// include this very item when it is still the active one. Setting its own bit last restores
	// it.
	if (parentMenu)
	{
		parentMenu->Highlight(item);
	}
	SetHighlight(true);
}

void CMenuItem::Unhighlight(CMenuItem* stop)
{
	// No comparison with the stop item is needed here: callers pass null or a menu, and
	// CMenuWindow's override does the test.
	SetHighlight(false);
	if (parentMenu)
	{
		parentMenu->Unhighlight(stop);
	}
}

i32 CMenuItem::OnLButtonDown(i32 x, i32 y, u32 keys)
{
	CMenuWindow* root = Root();
	// With no active item the menu is idle, and this press only wakes it. A popup's column opens
	// on the next mouse move or press over it.
	if (!root->activeItem)
	{
		root->SetActive(this);
		SetFocusWindow(this, 1);
		return 1;
	}
	CMenuItem* under = root->ItemFromPoint(x, y);
	if (!under)
	{
		// A press outside the menu closes it.
		root->ClosePopups();
		// The old path is cleared through the active item, so this must come before SetActive
		// drops that item and its reference.
		root->activeItem->Unhighlight(nullptr);
		root->SetActive(nullptr);
		(void)root->Notify(MenuClosed, 0, 0);
		SetFocusWindow(nullptr, 0);
		return 1;
	}
	root->SetActive(under);
	i32 result = 1;
	// The press may reach a window other than the one under the pointer. It is handed on once: the
	// same search there finds the receiver itself.
	if (under != this)
	{
		result = under->OnLButtonDown(x, y, keys);
	}
	if (root->activeItem == under && IsPopupMenu(under))
	{
		static_cast<CMenuWindow*>(under)->ShowItems();
	}
	return result;
}

i32 CMenuItem::OnMouseMove(i32 x, i32 y, u32 keys)
{
	CMenuWindow* root = Root();
	// Hovering over an idle menu does nothing; a press has to wake it first.
	if (!root->activeItem)
	{
		return 0;
	}
	CMenuItem* under = root->ItemFromPoint(x, y);
	if (!under)
	{
		root->activeItem->Unhighlight(nullptr);
		SetHighlight(false);
		// The root becomes active instead of null, so the menu stays awake and moving back over an
		// item highlights it without another press.
		root->SetActive(root);
		return 1;
	}
	if (under != this)
	{
		return under->OnMouseMove(x, y, keys);
	}
	// Must run before SetActive: CMenuWindow::Highlight finds the old path through the root's
	// active item.
	Highlight(this);
	SetHighlight(true);
	root->SetActive(this);
	if (IsPopupMenu(this))
	{
		static_cast<CMenuWindow*>(this)->ShowItems();
	}
	return 1;
}

i32 CMenuItem::OnLButtonUp(i32 x, i32 y, u32 keys)
{
	CMenuWindow* root = Root();
	CMenuItem* under = root->ItemFromPoint(x, y);
	if (!under)
	{
		return 0;
	}
	if (under != this)
	{
		return under->OnLButtonUp(x, y, keys);
	}
	// Releasing over a popup item chooses nothing, and its column stays as it is.
	if (menuState & MenuPopup)
	{
		return 0;
	}
	root->ClosePopups();
	if (root->activeItem)
	{
		root->activeItem->Unhighlight(nullptr);
	}
	root->SetActive(nullptr);
	SetFocusWindow(nullptr, 0);
	// Toggled before the command is sent, so a callback that reads menuState sees the new tick:
	// 0xC becomes 0x4 and the reverse.
	if (menuState & MenuCheckable)
	{
		menuState ^= MenuChecked;
		Update();
	}
	// Last: the callback may take the menu down.
	(void)root->Notify(MenuCommand, commandId, 0);
	return 1;
}

i32 CMenuItem::SetFocus(i32 on)
{
	CMenuWindow* root = Root();
	if (on)
	{
		// Focus wakes the menu without picking an item, by making the root its own active item.
		root->SetActive(root);
		return 0;
	}
	// One close message: a menu that a press outside or a choice already closed has no active item any more.
	if (root->activeItem)
	{
		root->ClosePopups();
		root->activeItem->Unhighlight(nullptr);
		root->SetActive(nullptr);
		(void)root->Notify(MenuClosed, 0, 0);
	}
	return 0;
}

CMenuWindow::~CMenuWindow()
{
	// Gives back the reference SetActive took on the active item.
	SetActive(nullptr);
}

void CMenuWindow::SetActive(CMenuItem* item)
{
	// The root may be its own active item; it holds no reference on itself, or it would never be destroyed.
	CMenuItem* old = activeItem;
	activeItem = item;
	// The new reference is taken before the old one is released, so setting the same item again
	// cannot destroy it.
	if (item && item != this)
	{
		item->AddRef();
	}
	if (old && old != this)
	{
		old->Release();
	}
}

void CMenuWindow::RemoveItems()
{
	for (i32 i = items.Count() - 1; i >= 0; --i)
	{
		// The slot is emptied before the array shrinks, so Remove alone gives up the array's
		// reference. Going from the end keeps the remaining indices valid.
		CMenuItem* item = items.items[i];
		items.items[i] = nullptr;
		items.SetSize(i, -1, 0);
		(void)item->Remove();
	}
}

i32 CMenuWindow::Remove()
{
	// The children go first, because the base method may destroy this menu.
	RemoveItems();
	return CMenuItem::Remove();
}

void CMenuWindow::Highlight(CMenuItem* item)
{
	// Climbs until it meets a highlighted menu or the root, the point where the new path joins the
	// old one. There the old path is cleared from the active item up to, but not including, this
	// menu. Moving from item A to item B of one popup thus clears only A, while the popup and its
	// ancestors keep their highlight.
	if (!(menuState & MenuHighlighted) && parentMenu)
	{
		parentMenu->Highlight(item);
		SetHighlight(true);
		return;
	}
	CMenuWindow* root = Root();
	if (root->activeItem && root->activeItem != root)
	{
		root->activeItem->Unhighlight(this);
	}
}

void CMenuWindow::Unhighlight(CMenuItem* stop)
{
	// The root has no parent, so it is never changed here.
	if (this != stop && parentMenu)
	{
		SetHighlight(false);
		parentMenu->Unhighlight(stop);
	}
}

i32 CMenuWindow::BuildFromMenu(const std::vector<CMenuTemplateItem>& menu)
{
	RemoveItems();
	menuState &= ~MenuOpen;
	for (const CMenuTemplateItem& entry : menu)
	{
		const u32 flags = ((entry.type & MenuTypeSeparator) ? MenuItemSeparator : 0) |
						  (entry.isPopup ? MenuItemPopup : 0) |
						  ((entry.state & MenuStateChecked) ? MenuItemChecked : 0) |
						  ((entry.state & MenuStateGrayed) ? MenuItemGrayed : 0) |
						  ((entry.type & MenuTypeMenuBarBreak) ? MenuItemBarBreak : 0);
		// A null key makes AddItem store an empty text without asking for a translation.
		const char* key = entry.text.empty() ? nullptr : entry.text.c_str();
		if (entry.isPopup)
		{
			// The nested menu is filled before it is added. AddItem takes a reference of its own,
			// so the Release below leaves the item array as the owner.
			CMenuWindow* popup = new CMenuWindow;
			(void)popup->BuildFromMenu(entry.items);
			(void)AddItem(-1, flags, -1, popup, key);
			popup->Release();
		}
		else
		{
			(void)AddItem(-1, flags, static_cast<i32>(entry.id), nullptr, key);
		}
	}
	return 1;
}

i32 CMenuWindow::BuildFromResource(u16 id)
{
	CMenuTemplate menu;
	if (!LoadMenuTemplate(MakeIntResource(id), &menu))
	{
		(void)BuildFromMenu({});
		return 0;
	}
	return BuildFromMenu(menu.items);
}

i32 CMenuWindow::AddItem(i32 position, u32 flags, i32 id, CMenuWindow* popup, const char* textKey)
{
	if (position > items.Count())
	{
		return 0;
	}
	// Translates item flags to state bits. Grayed (0x3) with checked (0x8) gives 0x1 | 0xC = 0xD:
	// disabled, checkable and ticked. The bar-break flag makes an item checkable without a tick.
	u32 state = ((flags & 2) ? MenuDisabled : 0) | ((flags & MenuItemBarBreak) ? MenuCheckable : 0) |
				((flags & MenuItemChecked) ? (MenuCheckable | MenuChecked) : 0) |
				((flags & MenuItemSeparator) ? MenuSeparator : 0);
	CMenuItem* item = nullptr;
	// Both the menu and the flag are needed; with one missing, a plain leaf is made instead. The
	// popup's previous state is overwritten.
	if (popup && (flags & MenuItemPopup))
	{
		popup->AddRef();
		popup->commandId = -1;
		popup->menuState = state | MenuBeside | MenuPopup;
		item = popup;
	}
	else
	{
		item = new CMenuItem;
		item->commandId = id;
		item->menuState = state;
	}
	item->parentMenu = this;
	item->text = textKey ? Translate(textKey) : "";
	const i32 at = position < 0 ? items.Count() : position;
	items.SetSize(items.Count() + 1, -1, 0);
	// Opens a gap from the end downwards. Inserting at 1 among three items moves slot 2 to 3 and
	// slot 1 to 2, then slot 1 takes the new item.
	for (i32 i = items.Count() - 1; i > at; --i)
	{
		items.items[i] = items.items[i - 1];
	}
	items.items[at] = item;
	return 1;
}

i32 CMenuWindow::Open(CRect& rect, MenuProc proc, u32 flags, u32 parameter)
{
	if (parentMenu)
	{
		return 0;
	}
	callback = proc ? proc : DefaultMenuProc;
	// Drops an active item left from an earlier opening, so the menu starts idle.
	SetActive(nullptr);
	openWord = 0;
	// Stored as a state bit because Place and ClosePopups later tell a column root from a bar by
	// it.
	menuState = (flags & 8) ? (menuState | MenuPopup) : (menuState & ~MenuPopup);
	if (!Place(rect, flags, GetLookTable(1)))
	{
		// Nothing of a failed layout stays on the screen.
		TakeDownTree(this);
		return 0;
	}
	(void)Notify(MenuOpened, 0, parameter);
	return 1;
}

i32 CMenuWindow::Notify(u32 type, i32 id, u32 parameter)
{
	CMenuWindow* root = Root();
	return root->callback ? root->callback(root, type, id, parameter) : 1;
}

CMenuItem* CMenuWindow::ItemFromPoint(i32 x, i32 y)
{
	for (CMenuItem* item : items)
	{
		// A hidden or closed popup item is skipped together with its whole subtree.
		const bool counts = (item->menuState & MenuOpen) && !(item->menuState & (MenuSeparator | MenuHidden)) &&
							item->visuals.Count() != 0 && !(item->stateFlags & WindowNoVisual);
		if (!counts)
		{
			continue;
		}
		// An item is tested before its own column, and where rectangles overlap the first hit in
		// item order wins.
		if (item->rect.Contains(x, y))
		{
			return item;
		}
		if (item->menuState & MenuPopup)
		{
			CMenuItem* found = static_cast<CMenuWindow*>(item)->ItemFromPoint(x, y);
			if (found)
			{
				return found;
			}
		}
	}
	return nullptr;
}

void CMenuWindow::ShowItems()
{
	for (CMenuItem* item : items)
	{
		// Separators are never placed, so they have no window to show. Only this level is
		// unhidden; deeper columns wait for their own popup.
		if (!(item->menuState & MenuSeparator))
		{
			item->menuState &= ~MenuHidden;
			item->Update();
		}
	}
}

void CMenuWindow::ClosePopups()
{
	// The items of a bar stay visible; only its popups' columns are hidden.
	const bool hideOwn = parentMenu || (menuState & MenuPopup);
	for (CMenuItem* item : items)
	{
		if (hideOwn && !(item->menuState & MenuSeparator))
		{
			item->menuState |= MenuHidden;
			item->Update();
		}
		if (item->menuState & MenuPopup)
		{
			static_cast<CMenuWindow*>(item)->ClosePopups();
		}
	}
}

i32 CMenuWindow::Place(CRect& box, u32 flags, CLookTable* table)
{
	menuTable = table ? table : GetLookTable(1);
	menuRect = box;
	if (!parentMenu && !(menuState & MenuPopup))
	{
		return PlaceBar(box, flags, menuTable);
	}
	return PlaceColumn(box, flags, menuTable);
}

i32 CMenuWindow::PlaceBar(CRect& rect, u32 flags, CLookTable* table)
{
	const i32 h = static_cast<i32>(16.0f * GuiScaleY);
	const i32 width = static_cast<i32>(100.0f * GuiScaleX);
	// Items start 200 units apart but are 100 wide. At scale 1, three items from left 0 lie at 0,
	// 200 and 400, and the caller's rectangle is cut to right 500 and bottom 16.
	const i32 step = static_cast<i32>(200.0f * GuiScaleX);
	const bool up = flags & 2;
	const bool leftwards = flags & 1;
	CRect box;
	box.top = up ? rect.bottom - h : rect.top;
	box.bottom = box.top + h;
	box.left = leftwards ? rect.right - width : rect.left;
	box.right = box.left + width;
	if (up)
	{
		rect.top = box.top;
	}
	else
	{
		rect.bottom = box.bottom;
	}
	const i32 count = items.Count();
	for (i32 n = 0; n < count; ++n)
	{
		// A bar filled from the right takes the items backwards, so they still read left to right.
		CMenuItem* item = items[leftwards ? count - 1 - n : n];
		if (!(item->menuState & MenuSeparator))
		{
			CRect placed = box;
			// Passing neither the beside bit nor the direction bits makes a popup's column start
			// below its bar item and choose its direction by the room there. A copy of the box is
			// passed because Place may adjust it.
			if (!item->Place(placed, MenuGroupTop | MenuGroupBottom, table))
			{
				return 0;
			}
		}
		if (n + 1 < count)
		{
			box.left += leftwards ? -step : step;
			box.right += leftwards ? -step : step;
		}
	}
	if (leftwards)
	{
		rect.left = box.left;
	}
	else
	{
		rect.right = box.right;
	}
	return 1;
}

i32 CMenuWindow::PlaceColumn(const CRect& rect, u32 flags, CLookTable* table)
{
	CRect m = rect;
	const bool popup = parentMenu != nullptr;
	if (popup && !CMenuItem::Place(m, flags, table))
	{
		return 0;
	}
	// The group bits are worked out anew for each item below, and bit 8 makes nested popups open
	// beside their item.
	u32 f = (flags | 8) & ~(MenuGroupTop | MenuGroupBottom);
	if (popup)
	{
		f |= MenuHidden;
	}
	const i32 h = static_cast<i32>(16.0f * GuiScaleY);
	const CLookTable* menuLook = GetLookTable(1);
	const CLookEntry* look = menuLook ? menuLook->Find(0) : nullptr;
	const CFont* font = MenuFont(menuLook);
	if (h <= 0 || !font || !look)
	{
		return 0;
	}
	i32 w = 0;
	i32 need = 0;
	for (CMenuItem* item : items)
	{
		if (!(item->menuState & MenuSeparator))
		{
			const i32 width = MeasureText(item->text.Text(), 5, *font, 0, nullptr).width;
			w = width > w ? width : w;
			need += h;
		}
	}
	w += look->BorderLeft() + look->BorderRight();

	// Anchor: beside the item (a popup in a column, or a pop-up root), or under or over a bar item.
	const bool beside = !popup || (menuState & MenuBeside);
	const i32 downStart = beside ? m.top : m.bottom;
	const i32 upEnd = beside ? m.bottom : m.top;
	const i32 roomDown = GuiScreenHeight - downStart;
	const i32 roomUp = upEnd;
	bool up = (f & 2) != 0;
	i32 room = up ? roomUp : roomDown;
	// Changes direction only when the other side has more room. A bar item at 464 to 480 on a
	// screen 480 high has 0 below and 464 above, so three 16-high items go up and start at 416.
	// The changed bit passes on to nested popups.
	if (need > room && (up ? roomDown : roomUp) > room)
	{
		up = !up;
		f ^= 2;
		room = up ? roomUp : roomDown;
	}
	if (need > room)
	{
		f |= 4;
	}
	if (room < h)
	{
		return 0;
	}
	// Columns filled greedily; a separator stays with the column of the item before it.
	CDynArray<i32> columnOf;
	i32 columns = 1;
	i32 used = 0;
	for (CMenuItem* item : items)
	{
		if (!(item->menuState & MenuSeparator))
		{
			// With room 40 and height 16, five items fill columns of 2, 2 and 1.
			if (used + h > room)
			{
				++columns;
				used = 0;
			}
			used += h;
		}
		// Separators get an entry too, so columnOf keeps the same indices as items.
		columnOf.Add(columns - 1);
	}
	// Under a bar item the column is as wide as the item, or as its widest text where that is wider.
	const i32 columnWidth = beside || w > m.Width() ? w : m.Width();
	bool leftwards = (f & 1) != 0;
	const i32 rightRoom = GuiScreenWidth - (beside ? m.right : m.left);
	const i32 leftRoom = beside ? m.left : m.right;
	// Unlike the vertical choice, the other side is taken only if all columns fit there; otherwise
	// the layout fails.
	if (columns * columnWidth > (leftwards ? leftRoom : rightRoom))
	{
		if (columns * columnWidth > (leftwards ? rightRoom : leftRoom))
		{
			return 0;
		}
		leftwards = !leftwards;
		f ^= 1;
	}
	const i32 count = items.Count();
	for (i32 column = 0; column < columns; ++column)
	{
		i32 height = 0;
		for (i32 i = 0; i < count; ++i)
		{
			height += (columnOf[i] == column && !(items[i]->menuState & MenuSeparator)) ? h : 0;
		}
		const i32 x0 = beside ? (leftwards ? m.left - (column + 1) * columnWidth : m.right + column * columnWidth)
							  : (leftwards ? m.right - (column + 1) * columnWidth : m.left + column * columnWidth);
		i32 y = up ? upEnd - height : downStart;
		bool first = true;
		for (i32 i = 0; i < count; ++i)
		{
			CMenuItem* item = items[i];
			if (columnOf[i] != column || (item->menuState & MenuSeparator))
			{
				continue;
			}
			// Separators take no height; they only split the groups. For A, B, separator, C in one
			// column, A gets the top bit, B the bottom bit and C both.
			const bool afterSeparator = i > 0 && (items[i - 1]->menuState & MenuSeparator);
			const bool last = i + 1 >= count || columnOf[i + 1] != column;
			const bool beforeSeparator = i + 1 < count && (items[i + 1]->menuState & MenuSeparator);
			const u32 bits =
				((first || afterSeparator) ? MenuGroupTop : 0) | ((last || beforeSeparator) ? MenuGroupBottom : 0);
			CRect box = {x0, y, x0 + columnWidth, y + h};
			// For a nested popup this virtual call lays out its own column as well, so the
			// recursion covers the whole tree.
			if (!item->Place(box, f | bits, table))
			{
				return 0;
			}
			y += h;
			first = false;
		}
	}
	return 1;
}

i32 DefaultMenuProc(CMenuWindow*, u32, i32, u32)
{
	return 1;
}
