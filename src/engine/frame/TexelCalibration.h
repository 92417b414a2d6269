/** @file
 * Texel alignment: which sub-pixel offsets make a texture drawn as a screen quad map one texel to one pixel on the
 * running back end. Measured once after a driver start by drawing a 32 x 32 pattern with each candidate and reading
 * it back; the winner goes into "Graph.X1", "Graph.X2", "Graph.S1" and "Graph.S2". Main thread only, inside the
 * frame's hold of the world semaphore.
 */
#pragma once

#include "platform/Types.h"

/** Side of the test pattern in texels (and pixels). */
constexpr i32 CalibrationSide = 32;

/**
 * The test pattern's texel at @p row, @p column: white where both (row & 3) and (column & 3) are non-zero with a sum
 * below 4, in the 8 x 8 top-left corner and in column 0; opaque black elsewhere.
 */
[[nodiscard]] u32 CalibrationTexel(u32 row, u32 column);

/**
 * Tries the 256 candidate offsets in unshown frames and stores the best while `CalibrationPending` is set; does
 * nothing otherwise. A refused frame stops the run with nothing stored and the calibration still pending.
 */
void CalibrateTexelAlignment();
