/** @file
 * The passes that draw the surface level of a view from its prepared grid: the ground (through the driver's terrain
 * mesh), the lava before the objects and the water after them. Main thread only, inside the frame.
 */
#pragma once

#include "platform/Types.h"

/** The ground, its overlays and the land marker symbols; with render option 2 off only the merge flags. */
void DrawSurfaceTerrain();
/** The water surfaces of a water level (liquid kind 0 or 1), their shores, picking, arrows and symbols. */
void DrawWater();
/** The lava cells of a lava level (liquid kind 2), drawn in full, with picking, arrows and symbols. */
void DrawLava();
/** The frame of a water cell of corner mask @p mask (bit 0 (x, y), 1 (x + 1, y), 2 (x, y + 1), 3 (x + 1, y + 1)),
 * with the split flag and the random byte of the cell at frame counter @p frame; its orientation in @p orientation. */
[[nodiscard]] u32 WaterFrame(u32 mask, bool split, u8 randomByte, u32 frame, i32& orientation);
