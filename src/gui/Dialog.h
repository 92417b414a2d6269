/** @file
 * `CDialog`: the toolkit's top-level window. A framed window with a title that owns a list of controls, routes mouse
 * and keyboard input to them, and reports everything it does not handle to one message callback supplied by its
 * owner. Dialogs come from dialog templates or are created empty and filled by code; they can slide in from and out
 * to a screen edge.
 *
 * Main thread only. A dialog may be destroyed inside `Close` (the window manager's reference is its last).
 */
#pragma once

#include "base/CountedString.h"
#include "base/RefArray.h"
#include "gui/Window.h"
#include "gui/controls/Control.h"

class CDialog;
struct CDialogTemplate;

/** The message callback: (dialog, type, id, parameter) → non-zero when handled. */
typedef i32 (*DialogProc)(CDialog* dialog, u32 type, i32 id, u32 parameter);

/** Message types of the callback (Win32 numbers where one fits). */
constexpr u32 DialogButton = 0;
constexpr u32 DialogInit = 1;
constexpr u32 DialogClosed = 2;
constexpr u32 DialogSlideEnded = 20;
constexpr u32 DialogKeyDown = 256;
constexpr u32 DialogKeyUp = 257;
constexpr u32 DialogAllowChar = 258;
constexpr u32 DialogTimer = 275;
constexpr u32 DialogMouseMove = 512;
constexpr u32 DialogLButtonDown = 513;
constexpr u32 DialogLButtonUp = 514;
constexpr u32 DialogLButtonDblClk = 515;
constexpr u32 DialogRButtonDown = 516;
constexpr u32 DialogRButtonUp = 517;
constexpr u32 DialogLButtonClick = 528;

/** State flags of a dialog. */
constexpr u32 DialogLookMask = 0x3FFF;
constexpr u32 DialogHidden = 0x4000;
constexpr u32 DialogOpen = 0x8000;
constexpr u32 DialogModal = 0x10000;
constexpr u32 DialogPausedGame = 0x20000;
constexpr u32 DialogSliding = 0x40000;
constexpr u32 DialogSlideVertical = 0x80000;
constexpr u32 DialogCloseAfterSlide = 0x100000;
constexpr u32 DialogFullScreen = 0x200000;
constexpr u32 DialogCapture = 0x400000;
constexpr u32 DialogOutside = 0x800000;
constexpr u32 DialogStepShift = 24;

/** Style bits the toolkit reads. */
constexpr u32 DialogAbsAlign = 0x1;
constexpr u32 DialogRunning = 0x20;
constexpr u32 DialogSetFont = 0x40;
constexpr u32 DialogSlides = 0x100;
constexpr u32 DialogControlCentre = 0x400;
constexpr u32 DialogCentre = 0x800;
constexpr u32 DialogMaximize = 0x10000;
constexpr u32 DialogThickFrame = 0x40000;
constexpr u32 DialogDlgFrame = 0x400000;
constexpr u32 DialogBorder = 0x800000;
constexpr u32 DialogVisible = 0x10000000;

/** System frame and border sizes that the thick-frame and border styles take off the rectangle. */
constexpr i32 SystemFrameSize = 4;
constexpr i32 SystemBorderSize = 1;

/**
 * The screen edge that carries the interface panel while a game runs (0 top, 1 bottom, 2 left, 3 right), which no
 * dialog slides to; -1 for none. Set by the interface.
 */
extern i32 SlideForbiddenEdge;

/*
 * Services of the interface shell and the sound system that dialogs call. Each is set by its owner at start-up and
 * does nothing while null; tests set recording ones.
 */
/** Switches the game's 3D views off (1) while a full-screen dialog covers them, or back on (0). */
extern void (*DialogSuspendViews)(i32 on);
/** Non-zero while a game or the editor runs (game mode below 4): only then are there views to switch off. */
extern i32 (*DialogGameViewsRun)();
/** Closes the interface's text line when it holds the focus; a modal dialog calls it before it starts. */
extern void (*DialogCloseTextLine)();

class CDialog : public CWindow
{
public:
	CDialog() = default;
	~CDialog() override;

	// CWindow.
	i32 Close() override;
	i32 IsOpen() override { return (dialogState & DialogOpen) != 0; }
	CWindow* GetChild(i32 index) override;
	i32 IsFullScreen() override { return (dialogState & DialogFullScreen) != 0; }
	i32 GetLookId() override;
	CWindow* WindowFromPoint(i32 x, i32 y) override;
	i32 OnMouseMove(i32 x, i32 y, u32 keys) override;
	i32 OnLButtonDown(i32 x, i32 y, u32 keys) override;
	i32 OnLButtonUp(i32 x, i32 y, u32 keys) override;
	i32 OnRButtonDown(i32 x, i32 y, u32 keys) override;
	i32 OnRButtonUp(i32 x, i32 y, u32 keys) override;
	i32 OnLButtonClick(i32 x, i32 y, u32 keys) override;
	i32 OnLButtonDblClk(i32 x, i32 y, u32 keys) override;
	i32 OnKeyDown(u32 key, u32 data) override;
	i32 OnKeyUp(u32 key, u32 data) override;
	i32 SetFocus(i32 on) override;
	i32 OnTimer(u32 time) override;
	CWindow* GetFocusChild(i32* capture) override;
	void SetFocusChild(CWindow* child, i32 capture) override;
	i32 IsDialog() override { return 1; }

	// Its own.
	/** 1 when one of the controls, asked last to first, takes the hot key @p character. */
	virtual i32 HandleHotKey(u32 character);
	/** The kind of dialog (0 for a plain one). */
	virtual i32 GetDialogKind() { return 0; }
	/** Shows or hides (sliding when it slides); 1 when the dialog is now hidden. */
	virtual i32 Show(i32 show);
	/** The first control that answers to @p id, or null. */
	virtual CControl* GetControl(i32 id);
	/** Calls the callback with (this, type, id, parameter); 0 without one. */
	virtual i32 SendMessage(u32 type, i32 id, u32 parameter);

	/** Creates the dialog: 0 when it has a style or controls already, or the rectangle does not fit the look. */
	i32 Create(u32 newStyle, const CRect& templateRect, CLookTable* table);
	/** Builds the dialog and its controls from @p dialogTemplate (Win32 layout), as CreateFromResource does. */
	i32 CreateFromTemplate(const CDialogTemplate& dialogTemplate, CLookTable* table);
	/** Reads the module's dialog resource @p id and builds from it; 0 when it is missing or refused. */
	i32 CreateFromResource(u16 id, CLookTable* table);
	/** Template coordinates to the screen rectangle: full screen, frames, dialog units, borders, centring. */
	static void ComputeRect(CRect& out, const CRect& templateRect, CLookTable* table, u32 style);
	/** Lists and runs the dialog: 1 running, 2 when it was never created or the callback refused message 1. */
	i32 Run(DialogProc proc, u32 parameter, i32 modal, i32 fullScreen);
	/** Closes: 1 when closed now, 0 when a slide-out started or the dialog was not open. */
	i32 Close(i32 result);
	/**
	 * 1, or 0 when the control is listed already; the list takes a reference. Controls are placed against the shown
	 * position: while the dialog lies elsewhere on its slide, the control is moved along by the slide offset.
	 */
	i32 AddControl(CControl* control);
	/** Takes @p control out of the list (moved back to the shown position's place); 1. */
	i32 RemoveControl(CControl* control);
	/**
	 * Takes @p control out of the list, keeping its owner: for the parts that a control holds itself (labels, scroll
	 * bars), which move with their holder. @p keepPlace: the part stays where it lies, for a holder that is listed
	 * already; else it goes back to the shown position's place, for a holder that is listed after its parts and
	 * then carries them along. The caller holds a reference of its own.
	 */
	void DetachControl(CControl* control, bool keepPlace);
	i32 RemoveAllControls();
	/** Moves every control of @p other into this dialog, after its own, and makes this dialog their owner. */
	void CopyControlsFrom(CDialog* other);
	/**
	 * The nearest control at or before @p control whose group-start bit is set, with its list index in @p index;
	 * the first control (index 0) when none is. Null (index 0) when @p control is not listed here.
	 */
	CControl* GetGroupStart(CControl* control, i32* index);
	/** Moves the dialog's shown position to (@p x, @p y) and, when it slides, picks the hidden edge (-1 any). */
	void MoveTo(i32 x, i32 y, i32 edge);
	/** The rectangle as it is when fully shown. */
	void GetSlideRect(CRect& out) const;
	/** @p at (a rectangle where the dialog lies now) where it lies when the dialog is fully shown. */
	CRect ToShown(const CRect& at) const;
	/** How far the dialog lies from its shown position along its slide axis; 0 when it does not slide. */
	i32 SlideOffset() const;
	/** Sets the slide axis and coordinates directly; equal coordinates switch sliding off. */
	void SetSlideRange(i32 vertical, i32 shown, i32 hidden);
	/** Runs one frame of a slide animation (the default callback's timer message). */
	void StepSlide();
	/** The text of the control @p id into @p buffer (at most @p size - 1 bytes); its length, 0 without one. */
	i32 GetControlText(i32 id, char* buffer, i32 size);
	void SetControlText(i32 id, const char* text);

	CCountedString title;
	u32 style = 0;
	DialogProc callback = nullptr;
	i32 slideShown = 0;
	i32 slideHidden = 0;
	u32 dialogState = 0;
	i32 pendingResult = 0;
	/** A message box's answer slot (the caller's int), or null. */
	i32* answerSlot = nullptr;
	CControl* focusControl = nullptr;
	CRefArray<CControl> controls;

private:
	/** The slide table of the look (word 0 step count, then its percentages), or null. */
	const u32* SlideTable() const;
	void SlideTo(i32 coordinate);
	/** Moves @p window by @p offset along the slide axis. */
	void MoveAlongSlide(CWindow* window, i32 offset) const;
	/** Removes @p control from the list, moving it back by the slide offset when @p moveBack. */
	i32 TakeOut(CControl* control, bool moveBack);
	i32 RouteMouse(i32 (CWindow::*handler)(i32, i32, u32), u32 message, i32 x, i32 y, u32 keys);
	void DropFocusQuietly();
	/** Tells the views whether this full-screen dialog now covers them: shown and not sliding. */
	void SuspendViewsWhileShown();
	i32 FinishCreate(i32 edge);
};

/** Answers 1 to message 258, runs the slide on message 275, and answers 1 to everything else. */
i32 DefaultDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter);
