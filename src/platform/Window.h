/** @file
 * The main window: creation, client size, full-screen and windowed placement, the display's gamma ramp and message
 * boxes.
 *
 * One window object stands for the program's top-level window for its whole life, even where the layer has to
 * rebuild the system window underneath (a new OpenGL pixel format, a new size on a display that cannot resize a
 * drawing surface). Main thread only.
 */
#pragma once

#include "platform/Types.h"

class CWindow;
/** Handle of a window made by `CreateMainWindow`; also stands for the window's device context. */
typedef CWindow* WindowHandle;

/**
 * Creates a window with a caption and a client area of the given size, placed at the system's default position.
 * Starts the video system on first use. Returns null when no window can be made (no video system).
 */
[[nodiscard]] WindowHandle CreateMainWindow(const char* title, i32 clientWidth, i32 clientHeight);

/** Destroys the window; null is allowed. */
void DestroyMainWindow(WindowHandle window);

/**
 * Keeps the video system started across windows (@p hold true; answers false when it cannot start) or lets it go
 * again (false). A program that closes its window and makes a new one holds it, so that the display is not
 * connected to afresh, which a busy display server can refuse.
 */
bool HoldVideoSystem(bool hold);

/** Size of the client area in pixels. */
void GetWindowClientSize(WindowHandle window, i32* width, i32* height);

/**
 * Resizes the client area; non-zero on success. A framed window is then centred on the screen (the screen a window
 * of 640 x 480 was centred on keeps a larger one whole); a window without frame stays where it is.
 */
[[nodiscard]] i32 SetWindowClientSize(WindowHandle window, i32 width, i32 height);

/**
 * Size of the screen that windows open on, in pixels: 1 with the size, 0 when there is no screen to show windows on
 * (no video system, or one that draws only off screen).
 */
[[nodiscard]] i32 GetScreenSize(i32* width, i32* height);

/**
 * Takes the display exclusively in a mode of the given size and colour depth and makes the window cover it without
 * caption or border; non-zero on success. A display that cannot switch to that size (a virtual display, most
 * desktops under a compositor) shows the window without caption or border, centred, at its size on the screen as
 * it is, when the size fits the screen (IsDisplayModeSwitched tells the two apart). Every render driver's full screen
 * comes here.
 */
[[nodiscard]] i32 SetWindowFullScreen(WindowHandle window, i32 width, i32 height, i32 bitsPerPixel);

/** Whether the window holds the display in a mode of its own (SetWindowFullScreen switched it). */
bool IsDisplayModeSwitched(WindowHandle window);

/**
 * Gives the display back its desktop mode and shows the window with its caption at (x, y) with a client area of
 * width x height.
 */
void SetWindowWindowed(WindowHandle window, i32 x, i32 y, i32 width, i32 height);

/** 1 when the display under the window accepts a gamma ramp. */
[[nodiscard]] i32 IsGammaRampAvailable(WindowHandle window);

/**
 * Sets the display's gamma ramp: 3 x 256 entries of 16 bits, red, then green, then blue. Non-zero on success; 0
 * when the display has no gamma ramp (as under a display that only draws off screen).
 */
i32 SetWindowGammaRamp(WindowHandle window, const u16* ramp);

/** Shows (non-zero) or hides the mouse cursor over the program's windows. */
void ShowMouseCursor(i32 show);

/** 1 while the mouse cursor is shown. */
[[nodiscard]] i32 IsMouseCursorShown();

/** 1 when @p window has the keyboard focus (it is the active window of the desktop). */
[[nodiscard]] i32 IsWindowActive(WindowHandle window);

/**
 * What PumpWindowEvents calls when a window of the program gains (1) or loses (0) the keyboard focus, on the main
 * thread; null (the default): nothing.
 */
void SetWindowActivationHandler(void (*handler)(i32 active));

/**
 * What PumpWindowEvents calls, on the main thread, when the desktop asks to close a window of the program (its close
 * button, the window manager's Close): the program asks its player. Null (the default): the program quits, as
 * PumpWindowEvents then answers 1. An interrupt (Ctrl+C, a termination signal) quits without asking.
 */
void SetWindowCloseHandler(void (*handler)());

/** Raises @p window above the others and gives it the focus, as far as the desktop allows. */
void BringWindowToFront(WindowHandle window);

/** Message box buttons. */
enum EMessageBoxFlags : u32
{
	eMessageBoxOk = 0,
};

/** Result of a message box closed with its OK button. */
constexpr i32 MessageBoxResultOk = 1;

/**
 * Shows a modal message box with an OK button and returns `MessageBoxResultOk` when it is closed. Without a display
 * the message goes to standard error as "caption: text" and the call returns `MessageBoxResultOk` at once.
 */
i32 ShowMessageBox(WindowHandle owner, const char* text, const char* caption, u32 flags);

/**
 * Takes every queued event of the video system off its queue: keyboard, pointer, button and wheel events go to the
 * input layer's device buffers (platform/Input.h) in queue order, the rest is served by the window layer itself.
 * Answers 1 when the system asked the program to quit (an interrupt, or a window's close button without a close
 * handler), else 0. Nothing
 * when the video system has not been started.
 */
i32 PumpWindowEvents();
