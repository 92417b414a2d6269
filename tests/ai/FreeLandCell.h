/** @file
 * The free land cell nearest a point, where the computer-player tests place the units they add to a game.
 */
#pragma once

#include "level/RegionGraph.h"
#include "world/CellGrid.h"
#include "world/CellQueries.h"

#include <utility>

/** The nearest free land cell of a region to (@p x, @p y); x -1 when there is none within 16 cells. */
inline std::pair<i32, i32> FreeLandCell(i32 x, i32 y)
{
	for (i32 r = 0; r < 16; ++r)
	{
		for (i32 dy = -r; dy <= r; ++dy)
		{
			for (i32 dx = -r; dx <= r; ++dx)
			{
				const i32 cx = x + dx;
				const i32 cy = y + dy;
				if (IsGridCell(cx, cy, 0) && RegionAt(cx, cy, 0) &&
					GetOccupancyCode(CellWords[CellIndex(cx, cy)], 0) == 0)
				{
					return {cx, cy};
				}
			}
		}
	}
	return {-1, -1};
}
