/** @file
 * The toolkit's message box: a modal dialog built by code with a centred text and a row of standard buttons whose
 * captions come from one translation key. The pressed button's result goes to the caller's answer slot (-1 while
 * none is pressed) and to the dialog's callback.
 */
#pragma once

#include "gui/Dialog.h"

/** Request flags: bits 0-3 the button set, 8-10 the default button, pause while open, run with parameter 0. */
constexpr u32 MessageBoxButtonSetMask = 0xF;
constexpr u32 MessageBoxPause = 0x1000;
constexpr u32 MessageBoxInitZero = 0x2000;

/** Result codes. */
constexpr i32 MessageBoxOk = 1;
constexpr i32 MessageBoxCancel = 2;
constexpr i32 MessageBoxAbort = 3;
constexpr i32 MessageBoxRetry = 4;
constexpr i32 MessageBoxIgnore = 5;
constexpr i32 MessageBoxYes = 6;
constexpr i32 MessageBoxNo = 7;

/** The game's pause, set by the interface: pause (1) or resume (0); whether the game is paused. Null: no game. */
extern i32 (*MessageBoxPauseGame)(i32 pause);
extern i32 (*MessageBoxIsGamePaused)();

/**
 * Builds and runs a message box of @p text; the running box (the window manager holds it), or null when it could
 * not be made (nothing shown, the game not paused). Null look tables take tables 0 (frame), 2 (text) and 3 (buttons).
 * With @p raise the box moves up so that its buttons row lies where its top was.
 */
CDialog* ShowMessageBox(const char* text, u32 flags, DialogProc callback, i32* result, CLookTable* dialogTable,
						CLookTable* textTable, i32 raise);
/** The callback of a box whose caller gives none: a button stores its result, resumes a game the box paused, closes. */
i32 MessageBoxProc(CDialog* dialog, u32 type, i32 id, u32 parameter);
