/** @file
 * The keyboard state that the shortcut checks read: 256 bytes, one per DirectInput key code, bit 7 set while the key
 * is down. The GUI toolkit's input poll keeps it (gui/KeyboardState.h); the program points ShortcutKeyState at it at
 * start-up. Until then no key reads as down.
 *
 * Main thread, under the world semaphore.
 */
#pragma once

#include "platform/Types.h"

/** The 256-byte keyboard state, or null while none is installed. */
extern const u8* ShortcutKeyState;

/** 1 while key code @p code (0..255) is down in the installed state; 0 when it is up, out of range or not installed. */
[[nodiscard]] i32 IsShortcutKeyDown(i32 code);
