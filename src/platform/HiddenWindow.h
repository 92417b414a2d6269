/** @file
 * A window that is never shown: a program without a main window of its own makes one to give the OpenGL layer a
 * window to test pixel formats with.
 *
 * Main thread only.
 */
#pragma once

#include "platform/Window.h"

/**
 * Makes a window like `CreateMainWindow` and takes it off the screen again at once. Destroy it with
 * `DestroyMainWindow`. Returns null when no window can be made (no video system).
 */
[[nodiscard]] WindowHandle CreateHiddenWindow(const char* title, i32 clientWidth, i32 clientHeight);
