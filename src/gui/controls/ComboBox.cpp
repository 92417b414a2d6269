/*
 * Joins an edit, an optional button and a list into one control and keeps their focus, text and
 * open state in step. The parts are created in the owner dialog and then detached from it, so the
 * combo box holds them and acts as their parent. Key and mouse input goes on to focusChild; what
 * the parts notice comes back through their Notify overrides, and the combo box tells the root
 * dialog with ComboChanged. The edit's disabled bit stands for the whole control, and the list
 * counts as open while it lacks ControlHidden.
 */
#include "gui/controls/ComboBox.h"

#include "gui/Dialog.h"
#include "gui/Font.h"
#include "gui/LookTable.h"

namespace
{

template <class T>
void ReleaseInner(T*& control)
{
	if (control)
	{
		control->Release();
		control = nullptr;
	}
}
} // namespace

CWindow* CComboEdit::GetParent()
{
	return combo;
}

i32 CComboEdit::Notify(u32 type, u32 parameter)
{
	return combo ? combo->OnEditNotify(type, parameter) : 0;
}

CWindow* CComboList::GetParent()
{
	return combo;
}

// A press marks the coming selection as made by mouse: Notify then passes the plain index, for
// which OnListNotify closes the list.
i32 CComboList::OnLButtonDown(i32 x, i32 y, u32 keys)
{
	state |= ListKeepsFocus;
	return CListBox::OnLButtonDown(x, y, keys);
}

i32 CComboList::OnKeyDown(u32 key, u32 data)
{
	state &= ~ListKeepsFocus;
	// The second byte of the key is its character, here Enter. When (-1, -1) hits no part,
	// OnLButtonDown takes its branch that drops the focus and closes the list.
	if (((key >> 8) & 0xFF) == 13 && combo)
	{
		return combo->OnLButtonDown(-1, -1, 0);
	}
	return CListBox::OnKeyDown(key, data);
}

i32 CComboList::Notify(u32 type, u32 parameter)
{
	if (type == ListSelectionChanged && combo)
	{
		const i32 index = static_cast<i32>(parameter);
		// The sign tells how the choice was made: after a key, item 2 goes out as ~2 = -3, and
		// OnListNotify turns it back into 2 but leaves the list open. Unlike a minus, the
		// complement can mark item 0 too, as -1.
		combo->OnListNotify(type, (state & ListKeepsFocus) ? index : ~index);
		return 1;
	}
	return 0;
}

CWindow* CComboButton::GetParent()
{
	return combo;
}

i32 CComboButton::Notify(u32 type, u32 parameter)
{
	// A press on the button of an open list closes it, even though the release has closed it already.
	if (combo && !(type == DialogButton && combo->listOpenAtPress))
	{
		combo->OnButtonNotify(type, parameter);
	}
	return 1;
}

// A part outlives the combo box if something else still holds a reference to it, so its uncounted
// owner and combo pointers are cleared before the references are given up.
CComboBox::~CComboBox()
{
	SetFocusChildQuietly(nullptr);
	for (CControl* inner : {static_cast<CControl*>(edit), static_cast<CControl*>(list), static_cast<CControl*>(button)})
	{
		if (inner)
		{
			inner->owner = nullptr;
		}
	}
	if (edit)
	{
		edit->combo = nullptr;
	}
	if (list)
	{
		list->combo = nullptr;
	}
	if (button)
	{
		button->combo = nullptr;
	}
	ReleaseInner(edit);
	ReleaseInner(list);
	ReleaseInner(button);
}

CWindow* CComboBox::GetChild(i32 index)
{
	// Without a button the list moves up to index 1, so a simple combo box answers edit, list,
	// null.
	CWindow* parts[3] = {edit, button ? static_cast<CWindow*>(button) : list, button ? list : nullptr};
	return index >= 0 && index < 3 ? parts[index] : nullptr;
}

i32 CComboBox::HitTest(i32 x, i32 y)
{
	return edit && (edit->state & ControlDisabled) ? 0 : CWindow::HitTest(x, y);
}

// Asks the parts instead of testing the combo box's own rectangle, which covers only the edit's
// row; an open list lies outside it.
CWindow* CComboBox::WindowFromPoint(i32 x, i32 y)
{
	if (state & ControlHidden)
	{
		return nullptr;
	}
	if (CWindow* hit = button ? button->WindowFromPoint(x, y) : nullptr)
	{
		return hit;
	}
	if (CWindow* hit = edit ? edit->WindowFromPoint(x, y) : nullptr)
	{
		return hit;
	}
	return list ? list->WindowFromPoint(x, y) : nullptr;
}

i32 CComboBox::OnMouseMove(i32 x, i32 y, u32 keys)
{
	return focusChild ? focusChild->OnMouseMove(x, y, keys) : 0;
}

i32 CComboBox::OnLButtonUp(i32 x, i32 y, u32 keys)
{
	return focusChild ? focusChild->OnLButtonUp(x, y, keys) : 0;
}

i32 CComboBox::OnLButtonClick(i32 x, i32 y, u32 keys)
{
	return focusChild ? focusChild->OnLButtonClick(x, y, keys) : 0;
}

i32 CComboBox::OnKeyDown(u32 key, u32 data)
{
	return focusChild ? focusChild->OnKeyDown(key, data) : 0;
}

i32 CComboBox::OnKeyUp(u32 key, u32 data)
{
	return focusChild ? focusChild->OnKeyUp(key, data) : 0;
}

// Swaps the counted reference without calling SetFocus on either part or telling the owner. The
// new child is counted first, so that passing the current one again cannot free it.
void CComboBox::SetFocusChildQuietly(CControl* child)
{
	if (child)
	{
		child->AddRef();
	}
	if (focusChild)
	{
		focusChild->Release();
	}
	focusChild = child;
}

i32 CComboBox::OnLButtonDown(i32 x, i32 y, u32 keys)
{
	// The calls below can reach the owner and other handlers; the extra reference keeps this
	// object alive until the last line.
	AddRef();
	CWindow* hit = WindowFromPoint(x, y);
	CControl* inner = nullptr;
	// The hit may be a window inside the list or the edit, such as a scroll bar, so its parent is
	// compared as well.
	if (hit && button && hit == button)
	{
		inner = button;
	}
	else if (hit && list && (hit == list || hit->GetParent() == list))
	{
		inner = list;
	}
	else if (hit && edit && (hit == edit || hit->GetParent() == edit))
	{
		inner = edit;
	}
	SetFocusChildQuietly(inner);
	// A press on the button or the list goes on to the exact window hit. Anything else, the edit
	// included, gives up the focus, which closes an open list.
	if (inner && inner != edit)
	{
		(void)hit->OnLButtonDown(x, y, keys);
	}
	else
	{
		(void)SetFocus(0);
		if (owner)
		{
			owner->SetFocusChild(nullptr, 0);
		}
	}
	Release();
	return 0;
}

void CComboBox::CloseList()
{
	if (IsDropDown() && list && !(list->state & ControlHidden))
	{
		(void)list->Show(0);
	}
}

// Refused without an enabled edit. Losing the focus also closes a drop-down list, and OnListNotify
// relies on that to close it after a mouse choice.
i32 CComboBox::SetFocus(i32 on)
{
	if (!edit || (edit->state & ControlDisabled))
	{
		return 0;
	}
	if (focusChild)
	{
		(void)focusChild->SetFocus(on);
	}
	if (!on)
	{
		CloseList();
	}
	return 1;
}

CWindow* CComboBox::GetFocusChild(i32* capture)
{
	if (capture)
	{
		*capture = (state & ComboCapture) ? 1 : 0;
	}
	return focusChild;
}

void CComboBox::SetFocusChild(CWindow* child, i32 capture)
{
	CControl* control = static_cast<CControl*>(child);
	if (control && control == button && capture)
	{
		// Noted at the press because the list is already closed when the button's notification
		// arrives; CComboButton::Notify reads it to avoid opening the list again.
		listOpenAtPress = list && !(list->state & ControlHidden);
	}
	if (control != focusChild)
	{
		// The old part needs its own reference, since the swap drops the one held here. The swap
		// comes before its SetFocus(0), so calls made from there already see the new focusChild.
		CControl* old = focusChild;
		if (old)
		{
			old->AddRef();
		}
		SetFocusChildQuietly(control);
		if (old)
		{
			(void)old->SetFocus(0);
			old->Release();
		}
		if (control)
		{
			(void)control->SetFocus(1);
		}
	}
	state = (control && capture) ? (state | ComboCapture) : (state & ~ComboCapture);
	if (owner)
	{
		// The owner is given the combo box, not the part, because the parts are no longer in its
		// control list.
		owner->SetFocusChild(control ? this : nullptr, control ? capture : 0);
	}
}

i32 CComboBox::Enable(i32 enable)
{
	if (!enable)
	{
		CloseList();
	}
	// Read before the edit changes, as this bit is the previous state that the method returns.
	const i32 wasDisabled = edit ? ((edit->state & ControlDisabled) ? 1 : 0) : 0;
	if (edit)
	{
		(void)edit->Enable(enable);
	}
	if (button)
	{
		(void)button->Enable(enable);
	}
	if (list)
	{
		(void)list->Enable(enable);
	}
	(void)CControl::Enable(enable);
	return wasDisabled;
}

// Toggles the list: an open one is hidden, a hidden one is shown, laid out and given the focus.
// With items but no selection, the first item is chosen.
void CComboBox::OnButtonNotify(u32 type, u32)
{
	if (type != DialogButton || !IsDropDown() || !list || !edit || (edit->state & ControlDisabled))
	{
		return;
	}
	if (!(list->state & ControlHidden))
	{
		(void)list->Show(0);
		return;
	}
	(void)list->Show(1);
	list->LayoutItems();
	SetFocusChild(list, 0);
	if (list->Count() > 0 && list->selection < 0)
	{
		(void)SetCurSel(0);
	}
}

// The answer 1 also serves the edit's EditAllowChar and EditAllowKey questions, so the combo box
// refuses no key.
i32 CComboBox::OnEditNotify(u32 type, u32 parameter)
{
	if (type == DialogLButtonClick)
	{
		// Where the edit only shows the choice, a click on it opens the list; an edit that takes typing keeps the
		// focus for the typing, and its button opens the list.
		if ((state & ComboKindMask) == ComboDropDownList)
		{
			OnButtonNotify(DialogButton, parameter);
		}
	}
	else
	{
		(void)SendToRoot(ComboChanged, 0);
	}
	return 1;
}

void CComboBox::OnListNotify(u32 type, i32 index)
{
	if (type != ListSelectionChanged || !list || !edit)
	{
		return;
	}
	AddRef();
	// Undoes the complement from CComboList::Notify: -3 becomes item 2. The edit gets its text
	// before ComboChanged goes out, so a handler reads the new choice.
	const i32 item = index < 0 ? ~index : index;
	CCountedString chosen;
	if (list->GetItemText(item, chosen) >= 0)
	{
		(void)edit->SetWindowText(chosen.Text());
	}
	if (index >= 0)
	{
		(void)SetFocus(0);
	}
	(void)SendToRoot(ComboChanged, 0);
	Release();
}

i32 CComboBox::SetCurSel(i32 index)
{
	if (!list || list->SetCurSel(index) < 0)
	{
		return -1;
	}
	CCountedString chosen;
	if (edit && list->GetItemText(index, chosen) >= 0)
	{
		(void)edit->SetWindowText(chosen.Text());
	}
	return index;
}

i32 CComboBox::Create(u32 style, const CRect& templateRect, CDialog* newOwner, i32 newId, CLookTable* table)
{
	CLookTable* look = table ? table : GetLookTable(54);
	CLookTable* listLook = GetPartLookTable(look, 4);
	CLookTable* buttonLook = GetPartLookTable(look, 5);
	listLook = listLook ? listLook : GetLookTable(6);
	buttonLook = buttonLook ? buttonLook : GetLookTable(47);
	const CFont* font = LookTableFont(look);
	if (!look || !font || !newOwner)
	{
		return 0;
	}
	// The template rectangle spans edit and list together: its top strip becomes the combo box,
	// and the remaining height goes to the list.
	const CRect area = ToPixels(newOwner, templateRect, (style & StylePopup) ? ControlPixelLayout : 0);
	const i32 editHeight = font->lineHeight - look->height;
	const CRect comboRect = {area.left, area.top, area.right, area.top + editHeight};
	u32 kind = (style & 3) == 1   ? ComboSimple
			   : (style & 3) == 2 ? ComboDropDown
			   : (style & 3) == 3 ? ComboDropDownList
								  : 0;
	CRect editRect = comboRect;
	if (kind >= ComboDropDown)
	{
		CComboButton* made = new CComboButton;
		made->combo = this;
		if (made->Create(newOwner, {comboRect.right - editHeight, comboRect.top, comboRect.right, comboRect.bottom},
						 0x90000000, 0, "", buttonLook, ControlPixelLayout))
		{
			// Detaching takes the part out of the dialog's list; the reference from new stays with
			// the combo box.
			newOwner->DetachControl(made, false);
			button = made;
			editRect.right = button->rect.left; // back at its shown place
		}
		else
		{
			made->Release();
		}
	}
	CComboEdit* madeEdit = new CComboEdit;
	madeEdit->combo = this;
	// 0x90000000 is StylePopup with StyleVisible, so the rectangle is taken as pixels; 0x800 makes
	// the edit read-only when it only shows the choice.
	if (madeEdit->Create(0x90000000 | (kind == ComboDropDownList ? 0x800u : 0u), editRect, newOwner, 0, look))
	{
		newOwner->DetachControl(madeEdit, false);
		edit = madeEdit;
	}
	else
	{
		madeEdit->Release();
	}
	if (kind != 0)
	{
		const i32 height = area.bottom - comboRect.bottom;
		CRect listRect = {area.left, comboRect.bottom, area.right, area.bottom};
		CRect ownerRect;
		newOwner->GetSlideRect(ownerRect);
		// Opens upwards when the list would pass the owner's bottom and fits above. With the edit
		// at 100 to 120, a height of 80 and an owner from 0 to 180, the list moves from 120..200
		// to 20..100.
		if (kind >= ComboDropDown && listRect.bottom > ownerRect.bottom && comboRect.top - height >= ownerRect.top)
		{
			listRect = {area.left, comboRect.top - height, area.right, comboRect.top};
		}
		CComboList* madeList = new CComboList;
		madeList->combo = this;
		const u32 listStyle = kind == ComboSimple ? 0x90000000 : 0x80000000;
		if (height > 0 && madeList->Create(listStyle, listRect, newOwner, 0, listLook) && madeList->VisibleRows() >= 1)
		{
			newOwner->DetachControl(madeList, false);
			list = madeList;
		}
		else
		{
			if (madeList->owner)
			{
				newOwner->DetachControl(madeList, false);
			}
			madeList->Release();
			// Without a usable list the control carries on as a plain edit, and IsDropDown answers
			// false.
			kind = 0;
		}
	}
	return CControl::Create(StyleToControlState(style) | kind, comboRect, GetLookTable(2), newOwner, newId,
							ControlPixelLayout);
}
