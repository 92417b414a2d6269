/** @file
 * The pointer position: where the input poll (gui/KeyboardState.h) has moved the mouse pointer, in 1/8 pixel, and
 * the wheel position. The interface sets and clamps them; the renderer reads them once a frame.
 *
 * Main thread only.
 */
#pragma once

#include "platform/Types.h"

/** Pointer position in 1/8 pixel and the wheel position; the interface sets and clamps them. */
extern i32 PointerX;
extern i32 PointerY;
extern i32 PointerWheel;
