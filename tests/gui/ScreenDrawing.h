// The screen of the drawing tests: a main window on the offscreen video driver with the OpenGL driver started on it,
// every GUI window drawn over a dark grey screen and the frame read back for the tests to check.
#pragma once

#include "platform/Types.h"
#include "platform/Window.h"

#include <cstddef>
#include <vector>

/** The cleared screen where no window lies, as read back. */
constexpr u32 ScreenBackground = 0x404040;

/**
 * Mixed into a test fixture beside its own base: the fixture starts the screen where its set-up needs the driver (the
 * interface, a dialog or a screen loads its textures through it) and stops it in its tear-down. One screen at a time.
 */
class CScreenDrawing
{
protected:
	/**
	 * Opens the main window and starts the OpenGL driver (32-bit colour, 24-bit depth) on a frame of @p frameWidth x
	 * @p frameHeight, with the render buffers. The window is as large as the frame unless @p windowWidth and
	 * @p windowHeight say otherwise. A fatal test failure when either does not start: wrap the call in
	 * ASSERT_NO_FATAL_FAILURE.
	 */
	void StartScreen(i32 frameWidth, i32 frameHeight, i32 windowWidth = 0, i32 windowHeight = 0);
	/** Frees the render buffers, stops the driver and closes the window; nothing when no window is open. */
	void StopScreen();
	/**
	 * One frame: cleared to dark grey, depth test off, alpha blending, then every window; the whole frame read back
	 * row by row from the top (red in bits 0-7, alpha dropped) before the frame is ended.
	 */
	[[nodiscard]] std::vector<u32> Draw() const;
	/** The pixel at (x, y) from the top left of a frame that `Draw` read back. */
	[[nodiscard]] u32 At(const std::vector<u32>& pixels, i32 x, i32 y) const
	{
		return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
	}

	WindowHandle window = nullptr;
	/** The frame's size in pixels. */
	i32 width = 0;
	i32 height = 0;
};
