/** @file
 * `CButton`: push button, default push button, check box, radio button and group box. A press holds the owner's
 * focus with capture until the release; a release over the button completes the click, which automatic check boxes
 * and radio buttons turn into a toggle, and which is reported to the root dialog as message 0 with the id.
 *
 * Main thread only.
 */
#pragma once

#include "gui/controls/Control.h"

/** Kind field of the button state. */
constexpr u32 ButtonKindMask = 0x70000;
constexpr u32 ButtonKindPush = 0x10000;
constexpr u32 ButtonKindDefault = 0x20000;
constexpr u32 ButtonKindCheck = 0x30000;
constexpr u32 ButtonKindRadio = 0x40000;
constexpr u32 ButtonAutomatic = 0x80000;

/** BS_ style bits the buttons read. */
constexpr u32 ButtonStyleLeftText = 0x20;
constexpr u32 ButtonStyleIcon = 0x40;
constexpr u32 ButtonStylePushLike = 0x1000;

class CButton : public CTextControl
{
public:
	~CButton() override;

	CWindow* GetChild(i32 index) override;
	const CCountedString* GetText() override { return label ? label->GetText() : &text; }
	const char* GetWindowText() override { return label ? label->GetWindowText() : text.Text(); }
	i32 SetWindowText(const char* newText) override;
	i32 HitTest(i32 x, i32 y) override;
	i32 OnMouseMove(i32 x, i32 y, u32 keys) override;
	i32 OnLButtonDown(i32 x, i32 y, u32 keys) override;
	i32 OnLButtonUp(i32 x, i32 y, u32 keys) override;
	i32 OnKeyDown(u32 key, u32 data) override;
	i32 OnKeyUp(u32 key, u32 data) override;
	void RemoveFromDialog() override;
	i32 HandleHotKey(u32 character) override;
	i32 IsRadioButton() override { return (state & ButtonKindMask) == ButtonKindRadio; }
	i32 Enable(i32 enable) override;
	/** Sends (@p type, id, @p parameter) to the root dialog. */
	virtual i32 Notify(u32 type, u32 parameter) { return SendToRoot(type, parameter); }

	/**
	 * Creates a button from a BS_ style. Without @p table: group box look table 7, push buttons 3, check boxes 4,
	 * radio buttons 5; check and radio boxes and group boxes so chosen draw their caption in a separate label of
	 * the look named by their look's part tables. 0 when the look does not exist or the rectangle cannot carry it.
	 */
	i32 Create(CDialog* newOwner, const CRect& rect, u32 style, i32 newId, const char* caption, CLookTable* table,
			   u32 layout);
	u32 GetCheck() const { return state & ControlChecked; }
	/** Checks or unchecks button and label. */
	void SetCheck(i32 on);

	/** The caption beside a check box or radio button, or above a group box; null when on the button. */
	CTextControl* label = nullptr;
	/** A group box's frame pieces: left corner, right corner, top line left and right of the caption. */
	COwnedWindow* frame[4] = {};
	i32 mnemonic = -1;

private:
	/** Sets or clears @p mask on button and label. */
	void SetBothBits(u32 mask, i32 on);
	bool HoldsCapture();
	/** Unchecks every radio button of this button's group. */
	void ClearRadioGroup();
	/** Creates a group box: the frame below half the caption, the caption over its top line. */
	i32 CreateGroupBox(u32 newState, u32 style, const CRect& area, const char* caption, CLookTable* look,
					   CLookTable* labelLook, CDialog* newOwner, i32 newId);
	/** Makes frame piece @p slot over @p place in @p pieceLook (fitted to its fixed size from the top left). */
	void MakeFramePiece(i32 slot, CRect place, CLookTable* pieceLook);
};
