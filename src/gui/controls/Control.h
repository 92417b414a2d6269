/** @file
 * `CControl`: the base of every control, a window that belongs to one dialog, carries an id and a state word whose
 * low 14 bits choose its look entry, and reports what the user does to the root dialog of its owner chain. With it
 * the two controls the message box and simple templates need: `CStatic` (a text) and `CButton` (a push button).
 */
#pragma once

#include "base/CountedString.h"
#include "gui/Window.h"

class CDialog;

/** State bits of every control. */
constexpr u32 ControlDisabled = 0x1;
constexpr u32 ControlFocus = 0x2;
constexpr u32 ControlPressed = 0x4;
constexpr u32 ControlChecked = 0x8;
constexpr u32 ControlLookMask = 0x3FFF;
constexpr u32 ControlHidden = 0x4000;
constexpr u32 ControlOpen = 0x8000;
constexpr u32 ControlBorder = 0x1000000;
constexpr u32 ControlGroupStart = 0x80000000;

/** Layout flag of `CControl::Create`: the rectangle is in screen pixels, not template units. */
constexpr u32 ControlPixelLayout = 0x10;

/** Window-style bits to state bits: disabled, hidden without WS_VISIBLE, group start. */
u32 StyleToControlState(u32 style);

class CControl : public CWindow
{
public:
	i32 IsOpen() override { return (state & ControlOpen) != 0; }
	CWindow* GetParent() override;
	i32 GetLookId() override { return (state & ControlHidden) ? -1 : static_cast<i32>(state & ControlLookMask); }
	CWindow* WindowFromPoint(i32 x, i32 y) override;
	i32 OnLButtonDown(i32 x, i32 y, u32) override { return Report(513, x, y); }
	i32 OnLButtonUp(i32 x, i32 y, u32) override { return Report(514, x, y); }
	i32 OnRButtonDown(i32 x, i32 y, u32) override { return Report(516, x, y); }
	i32 OnRButtonUp(i32 x, i32 y, u32) override { return Report(517, x, y); }
	i32 OnLButtonClick(i32 x, i32 y, u32) override { return Report(528, x, y); }
	i32 OnLButtonDblClk(i32 x, i32 y, u32) override { return Report(515, x, y); }
	i32 OnKeyDown(u32 key, u32 data) override;
	i32 OnKeyUp(u32 key, u32 data) override;

	/** 1 when the control takes hot key @p character. */
	virtual i32 HandleHotKey(u32 character)
	{
		(void)character;
		return 0;
	}
	/** This control when its id is @p id, else null. */
	virtual CControl* FindControl(i32 wanted) { return wanted == id ? this : nullptr; }
	/** Replaces the control's text (controls without one ignore it). */
	virtual void SetText(const char* text) { (void)text; }

	/**
	 * Places the control in @p owner: @p rect in template units (look table 4's size in eighths of a pixel) from the
	 * owner's client corner, or in screen pixels with ControlPixelLayout; fitted to a fixed-size look; added to the
	 * owner's controls. 0 when the rectangle does not fit the look.
	 */
	i32 CreateControl(CDialog* newOwner, const CRect& rect, u32 style, i32 newId, CLookTable* table, u32 layout);
	/** The root dialog of the owner chain. */
	CDialog* RootDialog();

	CDialog* owner = nullptr;
	i32 id = -1;
	u32 state = 0;

protected:
	/** Sends @p message with the packed point to the root dialog; its answer. */
	i32 Report(u32 message, i32 x, i32 y);
};

/** A static text; its text flags come from the static style. */
class CStatic : public CControl
{
public:
	const CCountedString* GetText() override { return &text; }
	u32 GetTextFlags() override { return textFlags; }
	void SetText(const char* newText) override;
	/** Creates a static text of look table 2 (or @p table) with text flags from the static style's low bits. */
	i32 Create(CDialog* newOwner, const CRect& rect, u32 style, i32 newId, const char* newText, CLookTable* table,
			   u32 layout);

	CCountedString text;
	u32 textFlags = 0;
};

/** A push button: pressed while the left button is held on it; a release on it reports message 0 with its id. */
class CButton : public CControl
{
public:
	const CCountedString* GetText() override { return &text; }
	u32 GetTextFlags() override { return 0; }
	void SetText(const char* newText) override;
	i32 OnLButtonDown(i32 x, i32 y, u32 keys) override;
	i32 OnLButtonUp(i32 x, i32 y, u32 keys) override;
	i32 HandleHotKey(u32 character) override;
	/** Creates a push button of look table 3 (or @p table). */
	i32 Create(CDialog* newOwner, const CRect& rect, u32 style, i32 newId, const char* newText, CLookTable* table,
			   u32 layout);
	/** Reports the press to the root dialog (message 0 with the id); nothing for id -1. */
	void Press();

	CCountedString text;
};

/**
 * Makes the control of @p factoryIndex (a template class: 0x80 button, 0x82 static) in @p owner; 1 when made, 0
 * for a class the toolkit has no control for yet or a static style it does not draw.
 */
i32 CreateDialogControl(CDialog* owner, u32 factoryIndex, const CRect& rect, u32 style, u32 exStyle, i32 id,
						const char* text);
