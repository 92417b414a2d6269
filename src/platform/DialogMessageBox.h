/** @file
 * Message boxes on the desktop toolkit (library `platformgtk`), for programs whose windows are template dialogs.
 *
 * Main thread only.
 */
#pragma once

#include "platform/Types.h"

/** Button set: one OK button. */
constexpr u32 DialogMessageBoxOk = 0x00000000;
/** Icon: an error sign. */
constexpr u32 DialogMessageBoxIconError = 0x00000010;
/** Icon: an exclamation mark. */
constexpr u32 DialogMessageBoxIconWarning = 0x00000030;
/** Icon: an information sign. */
constexpr u32 DialogMessageBoxIconInformation = 0x00000040;

/** Answer of a box closed with its OK button (or closed otherwise, having only that button). */
constexpr i32 DialogMessageBoxResultOk = 1;

/**
 * Shows a modal message box with @p text, the title @p caption and an OK button, without an owner window, and
 * waits until it is closed. Without a display the message goes to standard error as "caption: text" and the call
 * answers at once.
 * @param flags DialogMessageBoxOk, with at most one icon flag.
 * @return DialogMessageBoxResultOk.
 */
i32 ShowDialogMessageBox(const char* text, const char* caption, u32 flags);
