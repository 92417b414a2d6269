/** @file
 * Pixel metrics that the in-game dialogs lay their controls out by: sizes scaled by the GUI scale, and the fixed
 * sizes, text heights and text widths of numbered look tables. A look table the GUI does not have measures 0.
 *
 * Main thread, inside the frame's hold of the world semaphore.
 */
#pragma once

#include "platform/Types.h"

class CLookTable;

/** @p n pixels at the GUI scale, truncated toward zero. */
i32 ScaledSize(i32 n);
/** The fixed width of look table @p table (the value as stored: negative when the width is free). */
i32 LookWidth(i32 table);
/** The fixed height of look table @p table, as stored. */
i32 LookHeight(i32 table);
/** The line height of look table @p table's font plus the absolute value of its vertical shadow offset. */
i32 LookTextHeight(i32 table);
/** The width of @p text in look table @p table's font, without a width limit. */
i32 LookTextWidth(i32 table, const char* text);
