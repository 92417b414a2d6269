// The resource search of the miner's unit script: rings of blocks around the miner, nearest side of each block first.
#include "game/LevelPlayer.h"
#include "level/LevelMap.h"
#include "units/Miner.h"
#include "world/CellGrid.h"

namespace
{
/** The block rectangle of a search and where its cells are taken. */
struct SResourceScan
{
	u16 hiddenBit;
	CCellPoint& out;

	static bool Takes(i32 x, i32 y)
	{
		const i32 index = CellIndex(x, y);
		return ResourceLayer[index] != 0 && GetSurfaceKind(CellWords[index]) < 8 &&
			   GetOccupancyCode(CellWords[index], 0) == 0;
	}

	/**
	 * The 16 cells of block (@p bx, @p by), unless it is hidden from the player. The cells are taken from the side
	 * nearest the search centre: (@p stepX, @p stepY) is the direction away from it (one of them 0).
	 */
	bool ScanBlockForResources(i32 bx, i32 by, i32 stepX, i32 stepY)
	{
		if (FogPlane[by * BlockGridSize + bx] & hiddenBit)
		{
			return false;
		}
		for (i32 outer = 0; outer < 4; ++outer)
		{
			for (i32 inner = 0; inner < 4; ++inner)
			{
				// The outer loop walks away from the centre, the inner one along the side.
				i32 cx = 0;
				i32 cy = 0;
				if (stepX != 0)
				{
					cx = stepX > 0 ? outer : 3 - outer;
					cy = inner;
				}
				else
				{
					cy = stepY > 0 ? outer : 3 - outer;
					cx = inner;
				}
				const i32 x = bx * 4 + cx;
				const i32 y = by * 4 + cy;
				if (Takes(x, y))
				{
					out = CCellPoint{static_cast<u16>(x), static_cast<u16>(y), 0};
					return true;
				}
			}
		}
		return false;
	}

	bool ScanColumn(i32 bx, i32 top, i32 bottom, i32 stepX)
	{
		for (i32 by = top; by <= bottom; ++by)
		{
			if (ScanBlockForResources(bx, by, stepX, 0))
			{
				return true;
			}
		}
		return false;
	}

	bool ScanRow(i32 by, i32 left, i32 right, i32 stepY)
	{
		for (i32 bx = left; bx <= right; ++bx)
		{
			if (ScanBlockForResources(bx, by, 0, stepY))
			{
				return true;
			}
		}
		return false;
	}
};

i32 Clamp(i32 value, i32 low, i32 high)
{
	return value < low ? low : (value > high ? high : value);
}
} // namespace

i32 FindVisibleResourceCell(CLevelPlayer* levelPlayer, i32 x, i32 y, i32 level, CCellPoint& out)
{
	(void)level;
	if (!IsGridCell(x, y, 0))
	{
		return 0;
	}
	if (ResourceLayer[CellIndex(x, y)] != 0)
	{
		out = CCellPoint{static_cast<u16>(x), static_cast<u16>(y), 0};
		return 1;
	}
	const CLevelMap* map = levelPlayer ? levelPlayer->GetLevelMap() : nullptr;
	if (!map || map->x1 <= map->x0 || map->y1 <= map->y0)
	{
		return 0;
	}
	const i32 bx0 = Clamp(map->x0 >> 2, 0, BlockGridSize - 1);
	const i32 by0 = Clamp(map->y0 >> 2, 0, BlockGridSize - 1);
	const i32 bx1 = Clamp((map->x1 - 1) >> 2, 0, BlockGridSize - 1);
	const i32 by1 = Clamp((map->y1 - 1) >> 2, 0, BlockGridSize - 1);
	i32 left = Clamp(x >> 2, bx0, bx1);
	i32 top = Clamp(y >> 2, by0, by1);
	i32 right = left;
	i32 bottom = top;
	SResourceScan scan{levelPlayer->ownBit, out};
	// The first ring is the centre block alone.
	if (scan.ScanBlockForResources(left, top, -1, 0))
	{
		return 1;
	}
	for (;;)
	{
		const bool leftMoves = left > bx0;
		const bool rightMoves = right < bx1;
		const bool topMoves = top > by0;
		const bool bottomMoves = bottom < by1;
		if (!leftMoves && !rightMoves && !topMoves && !bottomMoves)
		{
			return 0;
		}
		left -= leftMoves ? 1 : 0;
		right += rightMoves ? 1 : 0;
		top -= topMoves ? 1 : 0;
		bottom += bottomMoves ? 1 : 0;
		// The rows leave out the corner blocks that the columns scanned; a column that did not move leaves its
		// corners to the rows, so that no block inside the rectangle is missed.
		const i32 rowLeft = leftMoves ? left + 1 : left;
		const i32 rowRight = rightMoves ? right - 1 : right;
		if ((leftMoves && scan.ScanColumn(left, top, bottom, -1)) ||
			(rightMoves && scan.ScanColumn(right, top, bottom, 1)) ||
			(topMoves && scan.ScanRow(top, rowLeft, rowRight, -1)) ||
			(bottomMoves && scan.ScanRow(bottom, rowLeft, rowRight, 1)))
		{
			return 1;
		}
	}
}

i32 IsResourceAreaEmpty(i32 x, i32 y)
{
	for (i32 cy = Clamp(y - 2, 0, GridSize - 1); cy <= Clamp(y + 2, 0, GridSize - 1); ++cy)
	{
		for (i32 cx = Clamp(x - 2, 0, GridSize - 1); cx <= Clamp(x + 2, 0, GridSize - 1); ++cx)
		{
			if (ResourceLayer[CellIndex(cx, cy)] != 0)
			{
				return 0;
			}
		}
	}
	return 1;
}
