/** @file
 * The map editor as the interface reaches it: the game screen's keys and pointer go to the running editor instead of
 * the game controller. The editor fills the table at start-up (InstallEditorHooks); while it is empty there is no
 * editor: no controller is one, and the keys and the pointer go to the game controller.
 *
 * Main thread, inside the frame's hold of the world semaphore.
 */
#pragma once

#include "platform/Types.h"

class CGameController;
struct CPosition;

struct SEditorHooks
{
	/** The running map editor as the current controller it is, or null. */
	CGameController* (*running)() = nullptr;
	/** A key down for the running editor: scan code, repeat flag; 1 when taken. */
	i32 (*keyDown)(i32 key, i32 flags) = nullptr;
	/** The pointer over the running editor's view: the ground position under it (@p ground false when none), the
	 * left button held (0 no, 1 yes, 2 with Left Shift) and the tunnel view. The editor notes it and strokes its
	 * brush while the button is held over the ground. */
	void (*pointerMoved)(const CPosition& position, bool ground, i32 held, i32 tunnelView) = nullptr;
};
extern SEditorHooks EditorHooks;

/** Whether @p controller is the running map editor; never while a hook of the table is missing. */
[[nodiscard]] bool IsRunningEditor(const CGameController* controller);
