/** @file
 * Cell lines: the cells that a straight line between two cells of the grid crosses, and the octagonal length.
 *
 * Inside the walkers a position is 8.8 fixed point in 16 bits (cell * 256 + fraction; a cell's centre is
 * cell * 256 + 128). The walkers keep no bound of their own: callers pass cells of the 256 x 256 grid, positions beyond
 * it wrap in 16 bits, and corner and side cells next to the grid's edge come out as -1 (0xFFFF) or 256, so a caller
 * that indexes a grid layer with them checks them first.
 *
 * Any thread that owns the output array; no shared state.
 */
#pragma once

#include "platform/Types.h"
#include "world/PointArray.h"

/** Octagonal length of a displacement: max (|dx|, |dy|) + min (|dx|, |dy|) / 2, the division truncating. */
i32 OctagonalLength(i32 dx, i32 dy);

/** Octagonal distance in space: the largest + the middle / 2 + the smallest / 4 of |dx|, |dy|, |dz| (truncating). */
i32 OctagonalLength3(i32 dx, i32 dy, i32 dz);

/** The two line shapes of TraceCellLine. */
enum : i32
{
	eCellLineThin = 1, ///< a 4-connected chain of cells from the start to the target
	eCellLineWide = 0, ///< a band two cells wide (any mode other than 1)
};

/**
 * Lists the cells crossed by the line from @p from to @p to into @p out (count set to 0 first, storage kept; each point
 * is (x, y, 0)). Mode 1 gives the thin 4-connected line, any other mode the two-cell-wide line. The walk advances half
 * a cell of octagonal length per step.
 */
void TraceCellLine(CCellPoint from, CCellPoint to, i32 mode, CPointArray* out);

/**
 * Lists the cells that a line sampled every quarter cell meets, without corner or side cells (consecutive cells may
 * touch only at a corner). @p out's count is set to 0 first.
 */
void TraceCellLineSimple(CPointArray* out, CCellPoint from, CCellPoint to);

/** 1 when 0 <= @p index <= 3 (a part slot of an active object), else 0. */
i32 IsValidSlotIndex(i32 index);
