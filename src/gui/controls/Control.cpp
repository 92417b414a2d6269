#include "gui/controls/Control.h"

#include "base/TranslationTable.h"
#include "gui/Dialog.h"
#include "gui/Font.h"
#include "gui/LookTable.h"

namespace
{
constexpr u32 WindowPopup = 0x80000000;
constexpr u32 WindowVisible = 0x10000000;
constexpr u32 WindowDisabled = 0x8000000;
constexpr u32 WindowGroup = 0x20000;
constexpr u32 WindowBorder = 0x800000;

/** The accelerator of @p text (the character after the first single "&"), lower case; 0 without one. */
u32 AcceleratorOf(const CCountedString& text)
{
	const char* s = text.Text();
	for (i32 i = 0; i + 1 < text.Length(); ++i)
	{
		if (s[i] == '&')
		{
			u32 c = static_cast<u8>(s[i + 1]);
			return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
		}
	}
	return 0;
}
} // namespace

u32 StyleToControlState(u32 style)
{
	return ((style & WindowDisabled) ? ControlDisabled : 0) | ((style & WindowVisible) ? 0 : ControlHidden) |
		   ((style & WindowGroup) ? ControlGroupStart : 0);
}

CWindow* CControl::GetParent()
{
	return owner;
}

CWindow* CControl::WindowFromPoint(i32 x, i32 y)
{
	return (HitTest(x, y) && !(state & ControlHidden)) ? this : nullptr;
}

CDialog* CControl::RootDialog()
{
	CWindow* root = owner;
	while (root && root->GetParent() && root->GetParent()->IsDialog())
	{
		root = root->GetParent();
	}
	return static_cast<CDialog*>(root);
}

i32 CControl::Report(u32 message, i32 x, i32 y)
{
	CDialog* root = RootDialog();
	return root ? root->SendMessage(message, id, (static_cast<u32>(y) << 16) | (static_cast<u32>(x) & 0xFFFF)) : 0;
}

i32 CControl::OnKeyDown(u32 key, u32)
{
	CDialog* root = RootDialog();
	return root ? root->SendMessage(DialogKeyDown, id, key) : 0;
}

i32 CControl::OnKeyUp(u32 key, u32)
{
	CDialog* root = RootDialog();
	return root ? root->SendMessage(DialogKeyUp, id, key) : 0;
}

i32 CControl::CreateControl(CDialog* newOwner, const CRect& templateRect, u32 style, i32 newId, CLookTable* table,
							u32 layout)
{
	CRect placed = templateRect;
	if (!(layout & ControlPixelLayout))
	{
		const CLookTable* units = GetLookTable(4);
		const i32 unitX = units && units->width > 0 ? units->width : 8;
		const i32 unitY = units && units->height > 0 ? units->height : 8;
		const CRect client = newOwner->GetClientRect();
		placed = {client.left + placed.left * unitX / 8, client.top + placed.top * unitY / 8,
				  client.left + placed.right * unitX / 8, client.top + placed.bottom * unitY / 8};
	}
	if (table && (table->width > 0 || table->height > 0))
	{
		(void)AlignRect(placed, table, 0);
	}
	if (!CWindow::Create(placed, table))
	{
		return 0;
	}
	owner = newOwner;
	id = newId;
	state = StyleToControlState(style) | ControlOpen | ((style & WindowBorder) ? ControlBorder : 0);
	(void)newOwner->AddControl(this);
	return 1;
}

void CStatic::SetText(const char* newText)
{
	text = newText;
	Update();
}

i32 CStatic::Create(CDialog* newOwner, const CRect& rect, u32 style, i32 newId, const char* newText, CLookTable* table,
					u32 layout)
{
	switch (style & 0xF)
	{
	case 0:
		textFlags = TextAlignLeft | TextWrap;
		break;
	case 1:
		textFlags = TextWrap;
		break;
	case 2:
		textFlags = TextAlignRight | TextWrap;
		break;
	default:
		textFlags = TextAlignLeft;
		break;
	}
	text = newText;
	return CreateControl(newOwner, rect, style, newId, table ? table : GetLookTable(2), layout);
}

void CButton::SetText(const char* newText)
{
	text = newText;
	Update();
}

i32 CButton::Create(CDialog* newOwner, const CRect& rect, u32 style, i32 newId, const char* newText, CLookTable* table,
					u32 layout)
{
	text = newText;
	return CreateControl(newOwner, rect, style, newId, table ? table : GetLookTable(3), layout);
}

i32 CButton::OnLButtonDown(i32, i32, u32)
{
	if (state & ControlDisabled)
	{
		return 0;
	}
	state |= ControlPressed;
	if (owner)
	{
		owner->SetFocusChild(this, 1);
	}
	Update();
	return 1;
}

i32 CButton::OnLButtonUp(i32 x, i32 y, u32)
{
	if (!(state & ControlPressed))
	{
		return 0;
	}
	state &= ~ControlPressed;
	if (owner)
	{
		owner->SetFocusChild(this, 0);
	}
	Update();
	// Last: the press may close the dialog and with it this button.
	if (rect.Contains(x, y))
	{
		Press();
	}
	return 1;
}

i32 CButton::HandleHotKey(u32 character)
{
	if ((state & (ControlDisabled | ControlHidden)) || character == 0 || AcceleratorOf(text) != character)
	{
		return 0;
	}
	Press();
	return 1;
}

void CButton::Press()
{
	CDialog* root = RootDialog();
	if (root && id != -1)
	{
		(void)root->SendMessage(DialogButton, id, 0);
	}
}

i32 CreateDialogControl(CDialog* owner, u32 factoryIndex, const CRect& rect, u32 style, u32 exStyle, i32 id,
						const char* text)
{
	(void)exStyle;
	if (factoryIndex == 0x80 && (style & 0xF) <= 1)
	{
		CButton* button = new CButton;
		i32 made = button->Create(owner, rect, style, id, Translate(text), nullptr, 0);
		button->Release();
		return made;
	}
	const u32 staticStyle = style & 0xF;
	if (factoryIndex == 0x82 && (staticStyle <= 2 || staticStyle == 12))
	{
		CStatic* label = new CStatic;
		i32 made = label->Create(owner, rect, style, id, Translate(text), nullptr,
								 (style & WindowPopup) ? ControlPixelLayout : 0);
		label->Release();
		return made;
	}
	return 0;
}
