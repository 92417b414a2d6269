/** @file
 * The two side windows of the game screen that are classes of their own: the panel window, which carries the panel's
 * tab control (the game controller fills its pages), and the production window, which carries the sub-tabs of what
 * the selection can build. Both forward pointer moves to their current page first.
 *
 * Main thread, inside the frame's hold of the world semaphore.
 */
#pragma once

#include "gui/Dialog.h"
#include "platform/Types.h"

class CTabControl;

/** The message the shell sends a new panel (parameter 1) or production window (2) so that the controller fills it. */
constexpr u32 PanelFillMessage = 272;

/** The panel window (dialog kind 6). */
class CPanelWindow : public CDialog
{
public:
	i32 OnMouseMove(i32 x, i32 y, u32 keys) override;
	i32 GetDialogKind() override { return 6; }

	/** The panel's tab control (looked up once; not counted). */
	CTabControl* tabs = nullptr;
};

/** The production window (dialog kind 7). */
class CProductionWindow : public CDialog
{
public:
	i32 OnMouseMove(i32 x, i32 y, u32 keys) override;
	i32 GetDialogKind() override { return 7; }

	/** 0 no sub-tabs, 1 building categories of a builder, 2 production categories of a factory. */
	i32 kind = 0;
	/** The control holding the pages; null for kind 0 (its pages are another subsystem's). */
	CTabControl* subTabs = nullptr;
};

/** The production window's callback: the sliding chain first, then its current page. */
i32 ProductionWindowProc(CDialog* dialog, u32 type, i32 id, u32 parameter);
/** The current page of @p tabs takes the move first; true when it ended it. */
bool ForwardToPage(CTabControl* tabs, i32 x, i32 y, u32 keys);
/** The frame counter the sliding windows' timer step runs once per (null: every call). */
extern u32 (*InterfaceTimerFrame)();
