/** @file
 * `CToolTip`: a small text label shown beside the pointer when it comes to rest over a control (or a bare
 * rectangle). Tips are top-level windows of the window manager, one layer above ordinary windows, and never take
 * the mouse; each is shown and hidden only by its own timer.
 *
 * Main thread only.
 */
#pragma once

#include "gui/Window.h"

class CControl;

constexpr u32 ToolTipHidden = 0x4000;
constexpr u32 ToolTipOpen = 0x8000;
constexpr u32 ToolTipSuppressed = 0x10000;
constexpr u32 ToolTipCentred = 0x40000000;
constexpr u32 ToolTipRight = 0x20000000;

class CToolTip : public CWindow
{
public:
	i32 Close() override
	{
		state &= ~ToolTipOpen;
		return 1;
	}
	i32 IsOpen() override { return (state & ToolTipOpen) != 0; }
	u32 GetLayer() override { return 1; }
	i32 GetLookId() override { return (state & ToolTipHidden) ? -1 : 0; }
	const CCountedString* GetText() override { return &text; }
	u32 GetTextFlags() override;
	i32 HitTest(i32, i32) override { return 0; }
	CWindow* WindowFromPoint(i32, i32) override { return nullptr; }
	i32 OnTimer(u32 frame) override;
	/** Leaves the window manager's list. */
	virtual void Remove();

	/**
	 * Makes the tip (hidden) for @p hover: alignment 0 left, 1 centred, 2 right; look table 19 unless @p table;
	 * first placed at @p place (null: the hover rectangle); @p target must be the control under the pointer (null:
	 * any). The window manager lists it. 0 when the window cannot be made.
	 */
	i32 Create(const char* newText, const CRect& hover, i32 alignment, CLookTable* table, const CRect* place,
			   CWindow* target);
	/** Create over @p control's rectangle for @p control; on success the control holds the tip. */
	i32 CreateFor(const char* newText, CControl* control, i32 alignment, CLookTable* table, const CRect* place);
	/** 1 lifts the suppression; 0 hides the tip, suppresses it and disarms the rest. 1. */
	i32 Suppress(i32 lift);

	u32 state = 0xFFFFFFFF;
	CCountedString text;
	CRect hoverRect;
	CWindow* window = nullptr;
	i32 lastX = 0;
	i32 lastY = 0;
	i32 restFrame = -1;

private:
	void Hide();
};
