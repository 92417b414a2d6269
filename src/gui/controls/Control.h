/** @file
 * `CControl`: the base of every control, a window that belongs to one dialog, carries an id and a state word whose
 * low 14 bits choose its look entry, and reports what the user does to the root dialog of its owner chain. With it
 * `COwnedWindow` (the decoration windows of controls), `CTextControl` (a control with a caption) and `CStatic`.
 *
 * Main thread only. A control is held by its owner's control list; the owner pointer is not counted.
 */
#pragma once

#include "base/CountedString.h"
#include "gui/Window.h"

class CDialog;
class CToolTip;
struct CFont;

/** State bits of every control. */
constexpr u32 ControlDisabled = 0x1;
constexpr u32 ControlFocus = 0x2;
constexpr u32 ControlPressed = 0x4;
constexpr u32 ControlChecked = 0x8;
constexpr u32 ControlLookMask = 0x3FFF;
constexpr u32 ControlHidden = 0x4000;
constexpr u32 ControlOpen = 0x8000;
constexpr u32 ControlGroupStart = 0x80000000;

/** Caption bits of text controls. */
constexpr u32 CaptionCentre = 0x40000000;
constexpr u32 CaptionRight = 0x20000000;
constexpr u32 CaptionBottom = 0x10000000;
constexpr u32 CaptionVCentre = 0x08000000;
constexpr u32 CaptionPlain = 0x04000000;
constexpr u32 CaptionWrap = 0x02000000;
constexpr u32 ControlBorder = 0x01000000;

/** Layout flags of `CControl::Create`: keep top, bottom, left, right edge; the rectangle is in screen pixels. */
constexpr u32 LayoutKeepTop = 0x1;
constexpr u32 LayoutKeepBottom = 0x2;
constexpr u32 LayoutKeepLeft = 0x4;
constexpr u32 LayoutKeepRight = 0x8;
constexpr u32 ControlPixelLayout = 0x10;

/** Window-style bits the controls read. */
constexpr u32 StylePopup = 0x80000000;
constexpr u32 StyleVisible = 0x10000000;
constexpr u32 StyleDisabled = 0x08000000;
constexpr u32 StyleBorder = 0x00800000;
constexpr u32 StyleVScroll = 0x00200000;
constexpr u32 StyleHScroll = 0x00100000;
constexpr u32 StyleGroup = 0x00020000;

/** Window-style bits to state bits: disabled, hidden without WS_VISIBLE, group start. */
u32 StyleToControlState(u32 style);
/** The lower-cased character after the first '&' of @p caption; -1 when there is none or it ends in '&'. */
i32 GetMnemonic(const char* caption);
/** The font of @p table's default entry, or null. */
const CFont* LookTableFont(const CLookTable* table);
/** The look table named by word @p word of tagged record 2 of @p table's default entry, or null. */
CLookTable* GetPartLookTable(const CLookTable* table, i32 word);

class CControl : public CWindow
{
public:
	~CControl() override;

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

	/** Clears the open bit and leaves the owner's control list (which may release the control). */
	virtual void RemoveFromDialog();
	/** This control when its id is @p id, else null; controls that hold controls search them too. */
	virtual CControl* FindControl(i32 wanted) { return wanted == id ? this : nullptr; }
	/** 1 when the control takes hot key @p character (lower case). */
	virtual i32 HandleHotKey(u32 character)
	{
		(void)character;
		return 0;
	}
	/** The control's own text ("" without one). */
	virtual const char* GetWindowText() { return ""; }
	/** Replaces the control's own text; 0 for controls without one. */
	virtual i32 SetWindowText(const char* text)
	{
		(void)text;
		return 0;
	}
	/** Shows or hides; nonzero when it was visible before, 0 when hidden or never created. */
	virtual i32 Show(i32 show);
	virtual i32 IsRadioButton() { return 0; }
	/** Enables or disables; the previous disabled bit. */
	virtual i32 Enable(i32 enable);
	/** Asks the owner to give this control the focus. */
	virtual void RequestFocus(i32 capture);
	/** The window a control asks for the focus: its parent (the owner, or the control that holds it). */
	CWindow* FocusHost() { return GetParent(); }

	/**
	 * Places the control in @p newOwner with @p newState: @p rect in template units (look table 4's size in eighths
	 * of a pixel per unit) from the owner's client corner, or screen pixels with ControlPixelLayout; fitted to a
	 * fixed-size look by the keep-edge bits; added to the owner's controls and updated unless hidden. 0 only when
	 * the rectangle cannot carry the look.
	 */
	i32 Create(u32 newState, const CRect& rect, CLookTable* table, CDialog* newOwner, i32 newId, u32 layout);
	/** @p rect as Create places it (before the look's fixed size). */
	static CRect ToPixels(CDialog* newOwner, const CRect& rect, u32 layout);
	/** Sets (@p on) or clears @p mask; updates when the state changed; applies the tool-tip rule. */
	void SetStateBits(u32 mask, i32 on);
	/** Holds @p tip (counted; null releases the old one). */
	void SetToolTip(CToolTip* tip);
	void SetText(const char* text) { (void)SetWindowText(text); }
	void SetTextString(const CCountedString& text) { (void)SetWindowText(text.Text()); }
	void GetString(CCountedString& out) { out = GetWindowText(); }
	i32 GetId() const { return id; }
	/** The root window of the parent chain when it is a dialog, else null. */
	CDialog* RootDialog();
	/** Sends (@p type, id, @p parameter) to the root dialog; its answer, 0 without one. */
	i32 SendToRoot(u32 type, u32 parameter);
	/** Suppresses the tool tip while hidden (after every state change). */
	void ApplyToolTipRule();

	CDialog* owner = nullptr;
	CToolTip* toolTip = nullptr;
	i32 id = -1;
	u32 state = 0;

protected:
	/** Sends @p message with the packed point to the root dialog; its answer. */
	i32 Report(u32 message, i32 x, i32 y);
};

/** (y << 16) | (x & 0xFFFF), the point parameter of mouse messages. */
inline u32 PackControlPoint(i32 x, i32 y)
{
	return (static_cast<u32>(y) << 16) | (static_cast<u32>(x) & 0xFFFF);
}

/** A decoration window of a control (thumb, fill, corner, frame piece): its parent is the control. */
class COwnedWindow : public CWindow
{
public:
	/** @p followLook: answers the owner's look id (thumb, fill, frame pieces), else CWindow's. */
	COwnedWindow(CControl* owningControl, bool followLook) : owningControl(owningControl), followLook(followLook) {}
	CWindow* GetParent() override { return owningControl; }
	i32 GetLookId() override { return followLook ? owningControl->GetLookId() : CWindow::GetLookId(); }

	CControl* owningControl;
	bool followLook;
};

/** A control with a caption; its text flags come from the caption bits of the state. */
class CTextControl : public CControl
{
public:
	const CCountedString* GetText() override { return &text; }
	u32 GetTextFlags() override;
	const char* GetWindowText() override { return text.Text(); }
	i32 SetWindowText(const char* newText) override;

	CCountedString text;
};

/** A static text: never takes the mouse. */
class CStatic : public CTextControl
{
public:
	CWindow* WindowFromPoint(i32, i32) override { return nullptr; }
	/**
	 * Creates a static text from an SS_ style (left, centre, right or left without wrap; 0 for any other) in look
	 * table 2 or @p table; pixel layout with WS_POPUP or ControlPixelLayout in @p layout.
	 */
	i32 Create(CDialog* newOwner, const CRect& rect, u32 style, i32 newId, const char* newText, CLookTable* table,
			   u32 layout);
	/** Stores the caption and creates with @p newState as given. */
	i32 CreateEx(const char* newText, u32 newState, const CRect& rect, CLookTable* table, CDialog* newOwner, i32 newId,
				 u32 layout);
};

/** The caption bits of an SS_ style (alignment, centre image); 0 for an unsupported style. */
u32 StaticStyleToState(u32 style);

/**
 * A maker of one dialog class for the control factory, with CreateDialogControl's arguments: 1 when made.
 */
using ControlMaker = i32 (*)(CDialog* owner, const CRect& rect, u32 style, u32 exStyle, i32 id, const char* text);
/**
 * The maker of video controls (class 4), which play through the sound system: set by RegisterVideoControl, so that
 * programs without videos do not link the sound system. Null: video controls are not made.
 */
extern ControlMaker VideoControlMaker;

/**
 * Makes the control of @p factoryIndex (0 track bar, 1 progress bar, 2 tab control, 3 picture, 4 video, 5 animated
 * button, 0x80 button, 0x81 edit, 0x82 static, 0x83 list box, 0x84 scroll bar, 0x85 combo box) in @p owner; 1 when
 * made, 0 for a class or style the toolkit has no control for.
 */
i32 CreateDialogControl(CDialog* owner, u32 factoryIndex, const CRect& rect, u32 style, u32 exStyle, i32 id,
						const char* text);
