/** @file
 * The keyboard state of the input poll: one byte per DirectInput key code.
 */
#pragma once

#include "platform/Types.h"

/**
 * 256 bytes, one per DirectInput key code, bit 7 set while the key is down. Refreshed by the input poll of the UI
 * thread; read by the shortcut checks under the world semaphore.
 */
extern u8 KeyboardState[256];
