/** @file
 * The shortcut tests that the dialogs and the object drawing use beside the controller's key handler
 * (CGameController::HandleKey). They read the live bindings and the keyboard state; main thread under the world
 * semaphore.
 */
#pragma once

#include "platform/Types.h"

/** 1 when @p key is the bound key of shortcut record @p entry, the record is active in the game and its modifier
 * condition holds (the constructor and research dialogs test their shortcuts with it). */
i32 IsShortcutKey(i32 entry, i32 key);
/** 1 while the key of the edge-grid shortcut is held with its modifier condition (read by the object drawing). */
i32 IsShortcutHeld();
