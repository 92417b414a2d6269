/*
 * Gives every control its shared behaviour: placement, state bits, visibility, tool tip and the
 * way messages travel. Create converts the rectangle to pixels, makes the window and enters it in
 * the owner's control list. User input climbs the GetParent chain to the root dialog and arrives
 * there with the control's id. The static text at the end builds on this by translating window
 * styles into caption bits of the same state word.
 */
#include "gui/controls/Control.h"

#include "gui/Dialog.h"
#include "gui/LookTable.h"
#include "gui/controls/ToolTip.h"

// Hidden is the inverse of a style bit: 0x90000000 gives 0, while 0x80000000, which lacks
// StyleVisible, gives ControlHidden.
u32 StyleToControlState(u32 style)
{
	return ((style & StyleDisabled) ? ControlDisabled : 0) | ((style & StyleVisible) ? 0 : ControlHidden) |
		   ((style & StyleGroup) ? ControlGroupStart : 0);
}

i32 GetMnemonic(const char* caption)
{
	for (const char* s = caption ? caption : ""; *s; ++s)
	{
		if (*s == '&')
		{
			// Read as unsigned, so a character above 127 cannot turn negative and pass for the -1
			// of no mnemonic. "E&xit" gives 'x' and "&Open" gives 'o'; only A to Z are lowered.
			const u32 c = static_cast<u8>(s[1]);
			if (c == 0)
			{
				return -1;
			}
			return static_cast<i32>((c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c);
		}
	}
	return -1;
}

const CFont* LookTableFont(const CLookTable* table)
{
	const i32 index = table ? GetLookFontIndex(table->Find(0)) : -1;
	return index >= 0 && index < GuiFonts.Count() ? GuiFonts[index] : nullptr;
}

CLookTable* GetPartLookTable(const CLookTable* table, i32 word)
{
	const CLookEntry* entry = table ? table->Find(0) : nullptr;
	const u32* record = entry ? FindLookProperty(entry->properties, LookPartTables) : nullptr;
	// The record's length sits in the low half of the word before its data.
	if (!record || static_cast<i32>(record[-1] & 0xFFFF) <= word)
	{
		return nullptr;
	}
	return GetLookTable(static_cast<i32>(record[word]));
}

CControl::~CControl()
{
	SetToolTip(nullptr);
}

CWindow* CControl::GetParent()
{
	return owner;
}

CWindow* CControl::WindowFromPoint(i32 x, i32 y)
{
	return (HitTest(x, y) && !(state & ControlHidden)) ? this : nullptr;
}

// Follows the virtual GetParent, so a part of a combo box climbs through the combo box. A control
// without a parent, or a top window that is no dialog, gives null.
CDialog* CControl::RootDialog()
{
	CWindow* root = this;
	while (CWindow* parent = root->GetParent())
	{
		root = parent;
	}
	return root != this && root->IsDialog() ? static_cast<CDialog*>(root) : nullptr;
}

i32 CControl::SendToRoot(u32 type, u32 parameter)
{
	CDialog* root = RootDialog();
	return root ? root->SendMessage(type, id, parameter) : 0;
}

// Both coordinates share one word, 16 bits each: (-1, 2) travels as 0x0002FFFF.
i32 CControl::Report(u32 message, i32 x, i32 y)
{
	return SendToRoot(message, PackControlPoint(x, y));
}

i32 CControl::OnKeyDown(u32 key, u32)
{
	return SendToRoot(DialogKeyDown, key);
}

i32 CControl::OnKeyUp(u32 key, u32)
{
	return SendToRoot(DialogKeyUp, key);
}

void CControl::RemoveFromDialog()
{
	// The bit goes first, because RemoveControl may release this control; nothing here may touch
	// it afterwards.
	state &= ~ControlOpen;
	if (owner)
	{
		(void)owner->RemoveControl(this);
	}
}

// Handles only the hidden case. Show makes the opposite call, Suppress(1), when the control
// reappears, so clearing ControlHidden through SetStateBits does not do that.
void CControl::ApplyToolTipRule()
{
	if (toolTip && (state & ControlHidden))
	{
		(void)toolTip->Suppress(0);
	}
}

void CControl::SetStateBits(u32 mask, i32 on)
{
	const u32 old = state;
	state = on ? (state | mask) : (state & ~mask);
	if (state != old)
	{
		Update();
	}
	ApplyToolTipRule();
}

i32 CControl::Show(i32 show)
{
	if (!(stateFlags & WindowCreated))
	{
		return 0;
	}
	const i32 wasVisible = (state & ControlHidden) ? 0 : 1;
	if (show && !wasVisible)
	{
		state &= ~ControlHidden;
		if (toolTip)
		{
			(void)toolTip->Suppress(1);
		}
		Update();
	}
	else if (!show && wasVisible)
	{
		// Set before the tool-tip rule, which acts only when it finds this bit.
		state |= ControlHidden;
		ApplyToolTipRule();
		Update();
	}
	return wasVisible;
}

i32 CControl::Enable(i32 enable)
{
	const i32 wasDisabled = (state & ControlDisabled) ? 1 : 0;
	SetStateBits(ControlDisabled, !enable);
	return wasDisabled;
}

void CControl::RequestFocus(i32 capture)
{
	if (CWindow* host = FocusHost())
	{
		host->SetFocusChild(this, capture);
	}
}

void CControl::SetToolTip(CToolTip* tip)
{
	if (tip)
	{
		// Counting the new tip first keeps it alive when it is the one already held.
		tip->AddRef();
	}
	if (toolTip)
	{
		toolTip->Release();
	}
	toolTip = tip;
}

// Units are eighths of look table 4's size: with a width of 12, template x 10 lies 10 * 12 / 8 =
// 15 pixels from the client corner. Each edge is scaled by itself, so controls that share a
// template edge also share the pixel. The fallback of 8 makes one unit one pixel.
CRect CControl::ToPixels(CDialog* newOwner, const CRect& templateRect, u32 layout)
{
	if ((layout & ControlPixelLayout) || !newOwner)
	{
		return templateRect;
	}
	const CLookTable* units = GetLookTable(4);
	const i32 unitX = units && units->width > 0 ? units->width : 8;
	const i32 unitY = units && units->height > 0 ? units->height : 8;
	// Against the shown position: AddControl moves the control along when the owner lies elsewhere on its slide.
	const CRect client = newOwner->ToShown(newOwner->GetClientRect());
	return {client.left + templateRect.left * unitX / 8, client.top + templateRect.top * unitY / 8,
			client.left + templateRect.right * unitX / 8, client.top + templateRect.bottom * unitY / 8};
}

i32 CControl::Create(u32 newState, const CRect& templateRect, CLookTable* table, CDialog* newOwner, i32 newId,
					 u32 layout)
{
	// These are set before the window is made and replace the whole state word, so kind bits must
	// come in with newState. On failure owner stays set although the control was not added to the
	// dialog.
	id = newId;
	owner = newOwner;
	state = newState;
	CRect placed = ToPixels(newOwner, templateRect, layout);
	(void)AlignRect(placed, table, layout);
	if (!CWindow::Create(placed, table))
	{
		return 0;
	}
	state |= ControlOpen;
	if (newOwner)
	{
		(void)newOwner->AddControl(this);
	}
	if (!(state & ControlHidden))
	{
		Update();
	}
	return 1;
}

// Horizontally 4 is left, 8 right and 0 centre; vertically 1 is top, 2 bottom and 0 centre. Centre
// wins over right, and bottom over centre: CaptionPlain with CaptionWrap gives 4 + 1 + 16 = 21.
u32 CTextControl::GetTextFlags()
{
	u32 flags = (state & CaptionCentre) ? 0u : (state & CaptionRight) ? 8u : 4u;
	flags |= (state & CaptionBottom) ? 2u : (state & CaptionVCentre) ? 0u : 1u;
	if (state & CaptionWrap)
	{
		flags |= 16;
	}
	if (state & ControlBorder)
	{
		flags |= 0x40;
	}
	return flags;
}

i32 CTextControl::SetWindowText(const char* newText)
{
	text = newText;
	Update();
	return 1;
}

// CaptionPlain chooses nothing in GetTextFlags but keeps a top-left caption nonzero, since 0 means
// refused. Centre image puts CaptionVCentre in its place: 0x06000000 becomes 0x0A000000.
u32 StaticStyleToState(u32 style)
{
	const bool centreImage = (style & 0x200) != 0;
	switch (style & 0x1F)
	{
	case 0:
		return centreImage ? 0x0A000000 : 0x06000000;
	case 1:
		return centreImage ? 0x48000000 : 0x44000000;
	case 2:
		return centreImage ? 0x28000000 : 0x24000000;
	case 0xC:
		return centreImage ? 0x08000000 : 0x04000000;
	default:
		return 0;
	}
}

i32 CStatic::Create(CDialog* newOwner, const CRect& rect, u32 style, i32 newId, const char* newText, CLookTable* table,
					u32 layout)
{
	const u32 caption = StaticStyleToState(style);
	if (caption == 0)
	{
		return 0;
	}
	const u32 newState = StyleToControlState(style) | caption | ((style & StyleBorder) ? ControlBorder : 0);
	text = newText;
	return CControl::Create(newState, rect, table ? table : GetLookTable(2), newOwner, newId,
							((style & StylePopup) ? ControlPixelLayout : 0) | (layout & ControlPixelLayout));
}

i32 CStatic::CreateEx(const char* newText, u32 newState, const CRect& rect, CLookTable* table, CDialog* newOwner,
					  i32 newId, u32 layout)
{
	text = newText;
	return CControl::Create(newState, rect, table, newOwner, newId, layout);
}
