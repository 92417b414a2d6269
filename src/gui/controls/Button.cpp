/*
 * Builds push buttons, check boxes, radio buttons and group boxes from a BS_ style and runs their
 * clicks. Create turns the style into state bits, picks a look and may put the caption into a
 * separate label; group boxes branch off into CreateGroupBox. Mouse and keyboard meet in the
 * pressed bit: a button down or a hot key sets it, and OnLButtonUp, which OnKeyUp calls too,
 * clears it, gives up the focus and decides whether the click counts. Pressed, disabled and
 * checked go through SetBothBits, so that button and label change together.
 */
#include "gui/controls/Button.h"

#include "gui/Dialog.h"
#include "gui/Font.h"
#include "gui/LookTable.h"

#include <cstdlib>

namespace
{
constexpr u32 ButtonCaptionCentred = 0x48000000;

// Maps the low four style bits to a kind. Values without a case, 7 among them, give 0, which
// Create builds as a group box and HitTest refuses.
u32 ButtonKindOf(u32 style)
{
	switch (style & 0xF)
	{
	case 0:
		return ButtonKindPush;
	case 1:
		return ButtonKindDefault;
	case 2:
		return ButtonKindCheck;
	case 3:
		return ButtonKindCheck | ButtonAutomatic;
	case 4:
		return ButtonKindRadio;
	case 9:
		return ButtonKindRadio | ButtonAutomatic;
	default:
		return 0;
	}
}

/** Caption bits of a label from the BS_ alignment bits. */
u32 LabelAlignment(u32 style)
{
	// 0x300 and 0xC00 are two-bit fields, each compared as a whole. Style bits 0xE00 give
	// CaptionRight here, and the switch adds CaptionVCentre.
	u32 bits = (style & 0x300) == 0x300 ? CaptionCentre : (style & 0x300) == 0x200 ? CaptionRight : 0;
	switch (style & 0xC00)
	{
	case 0x800:
		return bits | CaptionBottom;
	case 0xC00:
		return bits | CaptionVCentre;
	default:
		return bits;
	}
}
} // namespace

CButton::~CButton()
{
	if (label)
	{
		label->Release();
	}
	for (COwnedWindow* piece : frame)
	{
		if (piece)
		{
			piece->Release();
		}
	}
}

CWindow* CButton::GetChild(i32 index)
{
	// The decrement runs only when there is a label and moves the frame pieces up by one: index 2
	// is frame[1] with a label and frame[2] without.
	if (label && index-- == 0)
	{
		return label;
	}
	return index >= 0 && index < 4 ? frame[index] : nullptr;
}

i32 CButton::SetWindowText(const char* newText)
{
	if (label)
	{
		return label->SetWindowText(newText);
	}
	return CTextControl::SetWindowText(newText);
}

i32 CButton::HitTest(i32 x, i32 y)
{
	const u32 kind = state & ButtonKindMask;
	if ((state & ControlDisabled) || kind == 0)
	{
		return 0;
	}
	// The clickable area spans the box, the label and the gap between them, but only over the
	// label's height. The right and bottom edges lie outside.
	if (label && (kind == ButtonKindCheck || kind == ButtonKindRadio))
	{
		const i32 left = rect.left < label->rect.left ? rect.left : label->rect.left;
		const i32 right = rect.right > label->rect.right ? rect.right : label->rect.right;
		return x >= left && x < right && y >= label->rect.top && y < label->rect.bottom;
	}
	return CWindow::HitTest(x, y);
}

void CButton::SetBothBits(u32 mask, i32 on)
{
	if (label)
	{
		label->SetStateBits(mask, on);
	}
	SetStateBits(mask, on);
}

bool CButton::HoldsCapture()
{
	i32 capture = 0;
	return owner && FocusHost()->GetFocusChild(&capture) == this && capture;
}

i32 CButton::OnLButtonDown(i32, i32, u32)
{
	if (!(state & ControlPressed))
	{
		SetBothBits(ControlPressed, 1);
		PlayLookSound(GetLookId());
		RequestFocus(1);
	}
	return 1;
}

i32 CButton::OnMouseMove(i32 x, i32 y, u32)
{
	if (!HoldsCapture())
	{
		return 0;
	}
	// While the capture lasts, the pressed bit follows the pointer: off when it leaves the button,
	// on again when it returns.
	SetBothBits(ControlPressed, HitTest(x, y));
	return 1;
}

void CButton::ClearRadioGroup()
{
	if (!owner)
	{
		return;
	}
	CRefArray<CControl>& list = owner->controls;
	i32 self = -1;
	for (i32 i = 0; i < list.Count(); ++i)
	{
		if (list[i] == this)
		{
			self = i;
		}
	}
	if (self < 0)
	{
		return;
	}
	// The group runs from the nearest group start at or before this button (or the first control)
	// up to the next group start. With starts at 2 and 6 and this button at 4, controls 2 to 5 are
	// visited.
	i32 start = self;
	while (start > 0 && !(list[start]->state & ControlGroupStart))
	{
		--start;
	}
	for (i32 i = start; i < list.Count(); ++i)
	{
		if (i > start && (list[i]->state & ControlGroupStart))
		{
			break;
		}
		// Must come before the cast: the list holds other kinds of controls too.
		if (list[i]->IsRadioButton())
		{
			static_cast<CButton*>(list[i])->SetCheck(0);
		}
	}
}

i32 CButton::OnLButtonUp(i32 x, i32 y, u32)
{
	// The click may close the dialog, and with it this button.
	AddRef();
	SetBothBits(ControlPressed, 0);
	if (owner)
	{
		FocusHost()->SetFocusChild(nullptr, 0);
	}
	i32 report = HitTest(x, y);
	const u32 kind = state & (ButtonKindMask | ButtonAutomatic);
	if (report && kind == (ButtonKindCheck | ButtonAutomatic))
	{
		SetCheck(GetCheck() ? 0 : 1);
	}
	else if (report && kind == (ButtonKindRadio | ButtonAutomatic))
	{
		// A radio button that is already checked stays so and reports nothing.
		if (GetCheck())
		{
			report = 0;
		}
		else
		{
			// Clears this button as well, so its own check has to be set afterwards.
			ClearRadioGroup();
			SetCheck(1);
		}
	}
	// An id of -1 marks a button that changes its state without sound or message.
	if (report && id != -1)
	{
		PlayLookSound(GetLookId());
		(void)Notify(DialogButton, 0);
	}
	Release();
	return 1;
}

i32 CButton::OnKeyDown(u32 key, u32)
{
	// The character sits in bits 8 to 15 of the key and is folded to lower case before the
	// comparison: 0x4100 is 'A' and becomes 'a'.
	u32 character = (key >> 8) & 0xFF;
	if (character >= 'A' && character <= 'Z')
	{
		character += 'a' - 'A';
	}
	return HandleHotKey(character);
}

i32 CButton::OnKeyUp(u32, u32)
{
	// The centre of the button stands in for a pointer position, so that the hit test in
	// OnLButtonUp can succeed without a mouse.
	return OnLButtonUp((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, 0);
}

void CButton::RemoveFromDialog()
{
	if (label)
	{
		// The button holds its own reference to the label, so it drops it here; the null keeps the
		// destructor from releasing it again.
		label->Release();
		label = nullptr;
	}
	CControl::RemoveFromDialog();
}

i32 CButton::HandleHotKey(u32 character)
{
	if (state & (ControlDisabled | ControlHidden))
	{
		return 0;
	}
	const bool enter = character == 13 && (state & ButtonKindDefault);
	// A negative mnemonic means there is none. A match only presses the button; the click follows
	// at the key up.
	if (!enter && (mnemonic < 0 || character != static_cast<u32>(mnemonic)))
	{
		return 0;
	}
	if (!(state & ControlPressed))
	{
		SetBothBits(ControlPressed, 1);
		PlayLookSound(GetLookId());
		RequestFocus(0);
	}
	return 1;
}

// Returns 1 when the button was disabled before. Any press is abandoned first, without a report.
i32 CButton::Enable(i32 enable)
{
	if (owner && FocusHost()->GetFocusChild(nullptr))
	{
		FocusHost()->SetFocusChild(nullptr, 0);
	}
	const i32 wasDisabled = (state & ControlDisabled) ? 1 : 0;
	SetBothBits(ControlPressed, 0);
	SetBothBits(ControlDisabled, !enable);
	return wasDisabled;
}

void CButton::SetCheck(i32 on)
{
	SetBothBits(ControlChecked, on);
}

// The slot is only an upper limit: if the left corner is missing, the right corner goes into
// frame[0]. A null look or an empty width makes no piece.
void CButton::MakeFramePiece(i32 slot, CRect place, CLookTable* pieceLook)
{
	if (!pieceLook || place.Width() <= 0)
	{
		return;
	}
	(void)AlignRect(place, pieceLook, LayoutKeepLeft | LayoutKeepTop);
	COwnedWindow* piece = new COwnedWindow(this, true);
	if (!piece->Create(place, pieceLook))
	{
		piece->Release();
		return;
	}
	// Pieces fill from the front, so that the child list ends at the first missing one.
	i32 free = 0;
	while (free < slot && frame[free])
	{
		++free;
	}
	frame[free] = piece;
}

i32 CButton::CreateGroupBox(u32 newState, u32 style, const CRect& area, const char* caption, CLookTable* look,
							CLookTable* labelLook, CDialog* newOwner, i32 newId)
{
	const CFont* font = LookTableFont(labelLook);
	CLookTable* lineLook = GetPartLookTable(look, 1);
	const i32 lineHeight = lineLook ? lineLook->height : 0;
	const i32 captionHeight = font && *caption ? MeasureText(caption, TextNoAccelerator, *font, 0, nullptr).height : 0;
	CRect box = area;
	box.top += captionHeight / 2 + lineHeight;
	if (!CControl::Create(newState, box, look, newOwner, newId, ControlPixelLayout))
	{
		return 0;
	}
	const CRect inner = GetClientRect();
	// Without a caption both edges stay at the right end, so piece 2 covers the whole top line and
	// piece 3 has no width and is skipped.
	i32 captionLeft = inner.right;
	i32 captionRight = inner.right;
	if (font && *caption)
	{
		const i32 width = MeasureText(caption, TextNoAccelerator, *font, 0, nullptr).width;
		// The caption is placed against the owner's shown position, like every control.
		const CRect placed = newOwner->ToShown(rect);
		const CRect placedInner = newOwner->ToShown(inner);
		const i32 border = placedInner.left - placed.left;
		const i32 left = (style & 0x300) == 0x300   ? (placed.left + placed.right - width) / 2
						 : (style & 0x300) == 0x200 ? placedInner.right - width
													: placed.left + 2 * border;
		const i32 centre = placed.top - lineHeight;
		CTextControl* side = new CTextControl;
		side->text = caption;
		const u32 labelState =
			(newState & (ControlHidden | ControlDisabled | ControlGroupStart)) | CaptionCentre | CaptionVCentre;
		if (side->Create(labelState,
						 {left, centre - captionHeight / 2, left + width, centre - captionHeight / 2 + captionHeight},
						 labelLook, newOwner, 0, ControlPixelLayout))
		{
			// This reference is the one the label pointer keeps, taken before the dialog lets go
			// of the control. The Release below gives up the creator's, on failure too.
			side->AddRef();
			newOwner->DetachControl(side, true);
			label = side;
			captionLeft = side->rect.left;
			captionRight = side->rect.right;
		}
		side->Release();
	}
	const i32 lineBottom = rect.top + (lineHeight > 0 ? lineHeight : 1);
	CLookTable* leftCorner = GetPartLookTable(look, 2);
	CLookTable* rightCorner = GetPartLookTable(look, 3);
	MakeFramePiece(0, {rect.left, rect.top, rect.left + (leftCorner ? leftCorner->width : 0), lineBottom}, leftCorner);
	MakeFramePiece(1, {rect.right - (rightCorner ? rightCorner->width : 0), rect.top, rect.right, lineBottom},
				   rightCorner);
	MakeFramePiece(2, {inner.left, rect.top, captionLeft, lineBottom}, lineLook);
	MakeFramePiece(3, {captionRight, rect.top, inner.right, lineBottom}, lineLook);
	Update();
	return 1;
}

i32 CButton::Create(CDialog* newOwner, const CRect& templateRect, u32 style, i32 newId, const char* caption,
					CLookTable* table, u32 layout)
{
	u32 newState = StyleToControlState(style) | ButtonKindOf(style);
	const u32 kind = newState & ButtonKindMask;
	const char* shown = caption ? caption : "";
	CLookTable* look = table;
	if (style & ButtonStyleIcon)
	{
		// The caption is the number of a look table here, not text. Base 0 accepts decimal, octal
		// and hexadecimal, so "0x10" selects table 16. It takes precedence over the caller's
		// table.
		look = GetLookTable(static_cast<i32>(std::strtol(shown, nullptr, 0)));
		shown = "";
	}
	else if (!look && (style & ButtonStylePushLike))
	{
		look = GetLookTable(3);
	}
	CLookTable* labelLook = nullptr;
	if (!look)
	{
		look = GetLookTable(kind == 0 ? 7 : kind == ButtonKindCheck ? 4 : kind == ButtonKindRadio ? 5 : 3);
		// Only looks chosen here get a label look; with a caller's table the caption stays on the
		// button itself.
		if (kind == 0 || kind == ButtonKindCheck || kind == ButtonKindRadio)
		{
			labelLook = GetPartLookTable(look, 0);
		}
	}
	if (!look)
	{
		return 0;
	}
	const u32 pixel = ((style & StylePopup) ? ControlPixelLayout : 0) | (layout & ControlPixelLayout);
	const CRect area = ToPixels(newOwner, templateRect, pixel);
	if (kind == 0)
	{
		return CreateGroupBox(newState, style, area, shown, look, labelLook, newOwner, newId);
	}
	mnemonic = GetMnemonic(shown);
	text = labelLook ? "" : shown;
	// Left text keeps the box at the right edge. For an area from 10 to 110 and a box 13 wide, the
	// box takes 97 to 110 and the label 10 to 96; otherwise the box takes 10 to 23 and the label
	// 24 to 110.
	const u32 keepEdge = (style & ButtonStyleLeftText) ? LayoutKeepRight : LayoutKeepLeft;
	if (!CControl::Create(newState | ButtonCaptionCentred, area, look, newOwner, newId, keepEdge | ControlPixelLayout))
	{
		return 0;
	}
	if (labelLook && *shown)
	{
		// Parts are placed against the owner's shown position, like the button's area.
		const CRect placed = newOwner->ToShown(rect);
		CRect labelRect = area;
		if (style & ButtonStyleLeftText)
		{
			labelRect.right = placed.left - 1;
		}
		else
		{
			labelRect.left = placed.right + 1;
		}
		if (labelRect.Width() > 0)
		{
			CTextControl* side = new CTextControl;
			side->text = shown;
			const u32 labelState =
				(state & (ControlHidden | ControlDisabled | ControlLookMask)) | LabelAlignment(style) | CaptionPlain;
			if (side->Create(labelState, labelRect, labelLook, newOwner, 0, ControlPixelLayout))
			{
				side->AddRef();
				newOwner->DetachControl(side, true);
				label = side;
			}
			side->Release();
		}
	}
	return 1;
}
