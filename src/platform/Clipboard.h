/** @file
 * The system clipboard, plain text only: the edit box copies its selection to it and pastes from it.
 *
 * Main thread only. Works while the video layer is started (the clipboard belongs to the windowing system);
 * without it both calls report failure and change nothing.
 */
#pragma once

#include "platform/Types.h"

#include <string>

/** Puts @p text (zero-terminated) on the clipboard; 1 on success, 0 when the clipboard cannot be reached. */
[[nodiscard]] i32 PutClipboardText(const char* text);
/** The clipboard's text into @p out; 1 when there was text, 0 when it is empty or cannot be reached. */
[[nodiscard]] i32 GetClipboardText(std::string& out);
