// The scrolling of an interface tab's item strip: its scroll buttons, right-button drag scrolling and the page's
// messages.
#include "gui/KeyboardState.h"
#include "gui/controls/Button.h"
#include "gui/controls/TabControl.h"
#include "interface/Interface.h"
#include "interface/tabs/InterfaceTab.h"
#include "interface/tabs/InterfaceTabShared.h"

#include <algorithm>
#include <cstdlib>

namespace
{
/** DirectInput scan codes of the two Shift keys. */
constexpr i32 eKeyLeftShift = 0x2A;
constexpr i32 eKeyRightShift = 0x36;

bool ShiftHeld()
{
	// The high bit of a key's byte is set while the key is down, so joining both bytes first lets
	// either Shift key count.
	return ((KeyboardState[eKeyLeftShift] | KeyboardState[eKeyRightShift]) & 0x80) != 0;
}
} // namespace

void CInterfaceTab::ShowScrollUpButton(i32 on)
{
	if (!scrollUpButton)
	{
		return;
	}
	// The option picks the state that the argument drives: with it an unneeded button is hidden,
	// without it the button keeps its place and is only disabled.
	if (ScrollersOnlyIfNeeded())
	{
		(void)scrollUpButton->Show(on);
	}
	else
	{
		(void)scrollUpButton->Enable(on);
	}
}

void CInterfaceTab::ShowScrollDownButton(i32 on)
{
	if (!scrollDownButton)
	{
		return;
	}
	if (ScrollersOnlyIfNeeded())
	{
		(void)scrollDownButton->Show(on);
	}
	else
	{
		(void)scrollDownButton->Enable(on);
	}
}

void CInterfaceTab::UpdateScrollButtons()
{
	// With 10 items, 4 slots and firstVisible 6, up is on because 6 >= 1, and down is off because
	// 4 < 10 - 6 is false.
	if (visibleSlots < itemCount)
	{
		ShowScrollUpButton(firstVisible >= 1 ? 1 : 0);
		ShowScrollDownButton(visibleSlots < itemCount - firstVisible ? 1 : 0);
		return;
	}
	ShowScrollUpButton(0);
	ShowScrollDownButton(0);
}

// Undoes what the other option mode may have left behind, a hidden or a disabled button, before
// UpdateScrollButtons applies the current mode. Without this a button disabled in one mode would
// stay disabled in the other, which changes only visibility.
void CInterfaceTab::ResetScrollButtons()
{
	for (CButton* button : {scrollUpButton, scrollDownButton})
	{
		if (!button)
		{
			continue;
		}
		(void)button->Enable(1);
		if (!ScrollersOnlyIfNeeded())
		{
			(void)button->Show(1);
		}
	}
	UpdateScrollButtons();
}

void CInterfaceTab::ScrollUp(i32 page)
{
	if (firstVisible > 0)
	{
		firstVisible = page ? std::max(firstVisible - visibleSlots, 0) : firstVisible - 1;
		RebuildVisibleItems();
	}
	UpdateScrollButtons();
}

// A page step never runs past the last full page. With 10 items and 4 slots firstVisible goes 0,
// 4, 6: from 4 the test 4 < 10 - 4 - 4 fails, so the position becomes 10 - 4.
void CInterfaceTab::ScrollDown(i32 page)
{
	if (visibleSlots < itemCount - firstVisible)
	{
		if (!page)
		{
			++firstVisible;
		}
		else if (visibleSlots < itemCount - firstVisible - visibleSlots)
		{
			firstVisible += visibleSlots;
		}
		else
		{
			firstVisible = std::max(itemCount - visibleSlots, 0);
		}
		RebuildVisibleItems();
	}
	UpdateScrollButtons();
}

void CInterfaceTab::ScrollTo(i32 item)
{
	// With 10 items and 4 slots, item 3 becomes the first visible one, while item 8 gives 6 so
	// that the last slots stay filled.
	firstVisible = visibleSlots < itemCount - item ? std::max(item, 0) : std::max(itemCount - visibleSlots, 0);
	if (visibleSlots < itemCount)
	{
		RebuildVisibleItems();
	}
	UpdateScrollButtons();
}

i32 CInterfaceTab::OnMouseMove(i32 x, i32 y, u32 keys)
{
	const i32 step = drag.Move(x, y, keys, Scaled(5.0f));
	if (step != CDragScroll::eDrag)
	{
		return step;
	}
	const i32 d = horizontal ? x - drag.lastX : y - drag.lastY;
	const i32 across = horizontal ? itemHeight : itemWidth;
	// A move shorter than half the item size is consumed without touching the drag's last
	// position, so the distance is still measured from the same point next time.
	if (d == 0 || std::abs(d) < across / 2)
	{
		return 1;
	}
	drag.lastX = x;
	drag.lastY = y;
	// Dragging towards smaller coordinates brings later items into view, the other way earlier
	// ones. One message moves the strip by one item at most, however long the move.
	if (d < 0)
	{
		ScrollDown(0);
	}
	else if (firstVisible > 0)
	{
		--firstVisible;
		RebuildVisibleItems();
		UpdateScrollButtons();
	}
	return 1;
}

i32 CInterfaceTab::SlotOfButtonAt(i32 x, i32 y) const
{
	for (size_t k = 0; k < itemButtons.size(); ++k)
	{
		if (itemButtons[k] && itemButtons[k]->rect.Contains(x, y))
		{
			return static_cast<i32>(k);
		}
	}
	return -1;
}

i32 CInterfaceTab::OnMessage(u32 type, i32 id, u32 parameter)
{
	// The casts to i16 keep the sign, so a packed 0xFFFF becomes -1 and not 65535.
	const i32 x = static_cast<i16>(parameter & 0xFFFF);
	const i32 y = static_cast<i16>(parameter >> 16);
	switch (type)
	{
	case DialogButton:
		if (id == eIdTabScrollUp)
		{
			ScrollUp(ShiftHeld() ? 1 : 0);
			return 1;
		}
		if (id == eIdTabScrollDown)
		{
			ScrollDown(ShiftHeld() ? 1 : 0);
			return 1;
		}
		if (id >= eIdTabItemButton && id < eIdTabItemButton + visibleSlots)
		{
			const i32 slot = id - eIdTabItemButton;
			const i32 item = firstVisible + slot;
			if (item >= itemCount)
			{
				return 0;
			}
			if (IsCheckable())
			{
				// A page that does not toggle has its button set back to the stored flag, so the
				// click alone cannot alter the check shown; OnItemClick has to bring about the
				// change.
				if (TogglesOnClick())
				{
					checkFlags[static_cast<size_t>(item)] ^= 1;
				}
				else if (CAnimButton* button = SlotButton(slot))
				{
					button->SetCheck(checkFlags[static_cast<size_t>(item)]);
				}
			}
			OnItemClick(item, 0);
			return 1;
		}
		return 0;
	case DialogClosed:
		return 1;
	case DialogLButtonDblClk:
	{
		const i32 slot = SlotOfButtonAt(x, y);
		if (slot < 0 || firstVisible + slot >= itemCount)
		{
			return 0;
		}
		OnItemClick(firstVisible + slot, 1);
		return 1;
	}
	case DialogRButtonUp:
	{
		// The end of a drag must not count as a right click. After a plain click the item is asked
		// first, and the tab switches only if the item did not take the click.
		if (drag.EndDrag())
		{
			return 0;
		}
		drag.armed = 0;
		const i32 slot = SlotOfButtonAt(x, y);
		if (slot >= 0 && firstVisible + slot < itemCount && OnItemRightClick(firstVisible + slot))
		{
			return 1;
		}
		CWindow* root = RootOf(this);
		if (RightClickSwitchesTab() && UseRightListClickToSwitchNextTab && root && root->GetClientRect().Contains(x, y))
		{
			SelectNextTab(Tabs());
			return 1;
		}
		return 0;
	}
	default:
		return 0;
	}
}
