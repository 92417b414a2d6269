/** @file
 * Helpers that the air layers and the flying steps of the moving unit share: altitudes of layers, the replan answer.
 */
#pragma once

#include "platform/Types.h"
#include "world/CellGrid.h"

namespace AirMovementInternal
{
/** The smoothed ground height of cell (x, y); 0 off the grid. */
inline i32 SmoothedHeight(i32 x, i32 y)
{
	return IsGridCell(x, y, 0) ? (SmoothedHeights[CellIndex(x, y)] & 0xFFF) : 0;
}

/** Altitude of layer @p layer over cell (x, y): 2 h + 64 L. */
inline i32 Altitude(i32 x, i32 y, i32 layer)
{
	return 2 * SmoothedHeight(x, y) + 64 * layer;
}

/** Answer of the layer plan when the way must be planned again. */
inline constexpr i32 AirReplan = static_cast<i32>(0x80000002u);
} // namespace AirMovementInternal
