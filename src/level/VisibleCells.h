/** @file
 * What the terrain renderer's current view shows of the grid: the visible range of grid vertices and the visibility
 * of every cell. The renderer fills them for each view (engine/terrain/TerrainGrid.h); the minimap lights the cells
 * they show.
 *
 * Main thread only, inside the frame's hold of the world semaphore.
 */
#pragma once

#include "platform/Types.h"

/** Indices into `VisibleRange`. */
enum EVisibleRange
{
	eRangeFirstX = 0,
	eRangeLastX = 1,
	eRangeFirstY = 2,
	eRangeLastY = 3,
};

/** Grid vertices of the view: x first, x last, y first, y last, inclusive; all 0xFFFFFFFF when unset. */
extern u32 VisibleRange[4];

/**
 * Per cell, indexed x x 256 + y: 0 not reached, 1 being expanded, 3 visible and dry, 7 visible with shallow
 * liquid, 15 deep liquid; the terrain mesh adds `CellProjected` to a vertex it has projected this view.
 */
extern u8 CellVisibility[256 * 256];
/** Cell visibility bits the drivers test. */
constexpr u8 CellVisible = 0x02;
constexpr u8 CellLiquid = 0x04;
constexpr u8 CellProjected = 0x10;
