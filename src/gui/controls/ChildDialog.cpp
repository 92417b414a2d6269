/*
 * Lets a dialog live inside another window: it keeps its own focus control while passing focus
 * changes to its parent, and hands messages to the dialog at the top of the parent chain. Both
 * create functions fall back to look table 21.
 */
#include "gui/controls/ChildDialog.h"

#include "gui/LookTable.h"

void CChildDialog::SetFocusChild(CWindow* child, i32 capture)
{
	CControl* control = static_cast<CControl*>(child);
	if (control)
	{
		dialogState = capture ? (dialogState | DialogCapture) : (dialogState & ~DialogCapture);
		if (control != focusControl)
		{
			CControl* old = focusControl;
			// The new control is referenced and stored before the old one hears of its loss, so a
			// callback already sees the new focus.
			control->AddRef();
			focusControl = control;
			if (old)
			{
				(void)old->SetFocus(0);
				old->Release();
			}
			(void)control->SetFocus(1);
		}
		if (parent)
		{
			parent->SetFocusChild(this, capture);
		}
		return;
	}
	if (!focusControl)
	{
		return;
	}
	CControl* old = focusControl;
	// Cleared before SetFocus(0), so that a nested call finds no focus and returns at once.
	focusControl = nullptr;
	dialogState &= ~DialogCapture;
	(void)old->SetFocus(0);
	old->Release();
	if (parent)
	{
		parent->SetFocusChild(nullptr, 0);
	}
}

i32 CChildDialog::Show(i32 show)
{
	if (!(stateFlags & WindowCreated))
	{
		return 0;
	}
	const i32 wasVisible = (dialogState & DialogHidden) ? 0 : 1;
	if (show && !wasVisible)
	{
		dialogState &= ~DialogHidden;
		// The style's visible bit is kept opposite to the hidden bit.
		style |= DialogVisible;
		Update();
	}
	else if (!show && wasVisible)
	{
		dialogState |= DialogHidden;
		style &= ~DialogVisible;
		Update();
	}
	return wasVisible;
}

i32 CChildDialog::SendMessage(u32 type, i32 messageId, u32 parameter)
{
	CWindow* root = parent;
	while (root && root->GetParent())
	{
		root = root->GetParent();
	}
	return root && root->IsDialog() ? static_cast<CDialog*>(root)->SendMessage(type, messageId, parameter) : 0;
}

i32 CChildDialog::CreateFromResourceId(u16 resourceId, CLookTable* table)
{
	return CreateFromResource(resourceId, table ? table : GetLookTable(21));
}

i32 CChildDialog::CreateChild(u32 newStyle, const CRect& area, CLookTable* table)
{
	return Create(newStyle, area, table ? table : GetLookTable(21));
}
