/** @file
 * What the other platform layers need of the window layer's SDL side. Only src/platform includes this.
 */
#pragma once

#include "platform/Window.h"

struct SDL_Window;

/** The SDL window under the window object (it can change when the window is rebuilt). */
SDL_Window* GetSdlWindow(WindowHandle window);

/**
 * Rebuilds the SDL window with the same caption, position, size and mode; with @p openGl the new window can carry an
 * OpenGL context made with the GL attributes in force now. Returns false when the new window cannot be made (the
 * old one is kept then).
 */
bool RebuildSdlWindow(WindowHandle window, bool openGl);

/** True when the window's SDL window was made for OpenGL. */
bool IsOpenGlWindow(WindowHandle window);

/**
 * Ends the program at once, with a line on standard error, when the connection to the X display breaks (instead of
 * the X library's exit() on whatever thread noticed). Does nothing on other video drivers. Called once video runs.
 */
void WatchDisplayConnection();

/** Called by the window layer after it rebuilt the window: a context current on it is made current on the new one. */
void GlWindowRebuilt(WindowHandle window);
