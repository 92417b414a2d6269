/** @file
 * The mouse cursor and the texel-alignment test picture. The cursor is no system cursor: every frame the world
 * renderer draws one to four stacked images of the cursor atlas at the mouse position, on top of everything else.
 * Which images show (the cursor code, one image index per byte from the low byte) is the interface's choice; each
 * image's record in the atlas gives its hot spot and its animation (the four words after the image's size: hot spot
 * x from the left and y from the bottom, of 32; animation kind; period in frames).
 *
 * Main thread only, inside the frame's hold of the world semaphore.
 */
#pragma once

#include "platform/Types.h"

class CSharedObject;

/** The command cursor code: the interface then chooses the cursor by the object or cell under the pointer. */
constexpr u32 CommandCursorCode = 36;

/**
 * What the cursor asks of the interface and of the game controller; installed by them. A null entry answers 0
 * (cursor image 0; no command cursor; the clocks at their start).
 */
struct CCursorSource
{
	/** The interface's current cursor code. */
	u32 (*currentCode)() = nullptr;
	/** The command cursor code for the object under the pointer (or null) and the picked cell (-1 when none). */
	u32 (*commandCode)(CSharedObject* object, i32 cellX, i32 cellY) = nullptr;
	/** Main-loop frames since the controller last started the cursor's one-shot animation. */
	u32 (*animationClock)() = nullptr;
	/** The main loop's frame count, which the looping cursor animations follow. */
	u32 (*frameCount)() = nullptr;
};
void SetCursorSource(const CCursorSource& source);

/**
 * Replaces the cursor atlas by texture @p name (the default texture when the file does not read). 1 when a texture
 * was obtained, else 0 with no atlas.
 */
i32 SetCursorTexture(const char* name);

/** Draws the cursor for @p objectUnderCursor (the map object the frame found under the pointer, or null). */
void DrawCursor(CSharedObject* objectUnderCursor);

/**
 * Draws atlas image @p image with its hot spot at (@p x, @p y) in the driver's screen coordinates, @p width x
 * @p height pixels (the height negative where the driver's y points up). An @p animated image plays once from the
 * controller's cursor clock and then disappears; others loop on the main loop's frame count.
 */
void DrawCursorImage(float x, float y, float width, float height, u32 image, i32 animated);

/**
 * Which of the 2 x 2 animation frames of an image shows at step @p n of its animation of kind @p kind (0: 0, 1, 2, 3;
 * else 0, 1, 2, 3, 2, 1); -1 when a one-shot animation (@p once) is over.
 */
[[nodiscard]] i32 CursorAnimationFrame(i32 n, u32 kind, bool once);

/** The texel-alignment test: five squares of single white dots over a cyan backdrop in the top-left corner. */
void DrawPlacementTest();
