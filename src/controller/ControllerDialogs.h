/** @file
 * The game controller's side of the in-game dialogs. The dialogs are built above the controller, so their library
 * installs these entry points at start-up (InstallInGameDialogs); while one is null the controller opens, refreshes
 * and shows nothing there (a server, a test without dialogs).
 *
 * Called under the world semaphore on the thread that runs the controller.
 */
#pragma once

#include "platform/Types.h"

class CDialog;

struct CControllerDialogs
{
	/**
	 * Opens the dialog of keyboard command @p command (123 the repaint colour, 124 the change of script, 135 save,
	 * 136 load, 139 research, 141 alliances, 142 the units gift, 143 the money gift) and answers it with one reference
	 * for the controller, or null when it was not opened. The controller has checked its own conditions first.
	 */
	CDialog* (*open)(i32 command) = nullptr;
	/** Opens the request dialog for the alliance request of player @p player; one reference, or null. */
	CDialog* (*openAllianceRequest)(i32 player) = nullptr;
	/** The per-tick refresh of the controller's open dialog (by its kind). */
	void (*refresh)(CDialog* dialog) = nullptr;
	/** The game's pause state changed while @p dialog is the controller's open dialog. */
	void (*pauseChanged)(CDialog* dialog) = nullptr;
	/** Shows the briefing dialog on tab @p tab (0 briefings, 1 goals). */
	i32 (*showBriefing)(i32 tab) = nullptr;
};

extern CControllerDialogs ControllerDialogs;

/** The game menu's goals command, whichever callback receives it. */
constexpr i32 GameMenuGoals = 8200;

/**
 * The game menu's goals item: the briefing dialog on its Goals tab (an open one is only marked for a refresh). 1 when
 * it was shown, 0 while no dialogs are installed.
 */
i32 ShowGoalsDialog();
