#include "editor/TerrainRecompute.h"

#include "level/CellGrid.h"

namespace
{
/** Slope the ground may take between an edge vertex and the levelled footprint, and beyond it. */
constexpr i32 SlopeTolerance = 160;

/** The heights one edge allows: the intersection of its vertices' ranges, and whether the edge can be used. */
struct CEdgeRange
{
	i32 low = -8191;
	i32 high = 8191;
	bool usable = false;
};

i32 VertexHeight(i32 x, i32 y)
{
	return TerrainHeights[CellIndex(x, y)];
}

/**
 * Walks the edge vertices (@p x, @p y) + k (@p dx, @p dy), k = 0 .. @p count - 1, each with its outer vertex one
 * step (@p ox, @p oy) further out. A vertex whose range would empty the running range is skipped and breaks the
 * chain; the edge is usable once two consecutive vertices (or its only vertex) were taken in.
 */
CEdgeRange WalkEdge(i32 x, i32 y, i32 dx, i32 dy, i32 count, i32 ox, i32 oy)
{
	CEdgeRange range;
	i32 chain = 0;
	for (i32 k = 0; k < count; ++k)
	{
		const i32 vx = x + k * dx;
		const i32 vy = y + k * dy;
		const i32 e = VertexHeight(vx, vy);
		const i32 o = VertexHeight(vx + ox, vy + oy);
		const i32 lowBound =
			e - SlopeTolerance > 2 * e - SlopeTolerance - o ? e - SlopeTolerance : 2 * e - SlopeTolerance - o;
		const i32 highBound =
			e + SlopeTolerance < 2 * e + SlopeTolerance - o ? e + SlopeTolerance : 2 * e + SlopeTolerance - o;
		const i32 low = lowBound > range.low ? lowBound : range.low;
		const i32 high = highBound < range.high ? highBound : range.high;
		if (low > high)
		{
			chain = 0;
			continue;
		}
		range.low = low;
		range.high = high;
		++chain;
		if (chain >= 2 || count == 1)
		{
			range.usable = true;
		}
	}
	return range;
}
} // namespace

i32 FindFlattenHeight(i32 x0, i32 y0, i32 x1, i32 y1, const CCellRect& levelRect, i32& height, i32& flag)
{
	flag = 0;
	if (x0 - 2 < levelRect.left || y0 - 2 < levelRect.top || x1 + 3 >= levelRect.right || y1 + 3 >= levelRect.bottom)
	{
		return 0;
	}
	const i32 width = x1 - x0 + 1;
	const i32 depth = y1 - y0 + 1;
	const CEdgeRange edges[4] = {
		WalkEdge(x0, y0 - 1, 1, 0, width, 0, -1), // top
		WalkEdge(x0, y1 + 2, 1, 0, width, 0, 1),  // bottom
		WalkEdge(x0 - 1, y0, 0, 1, depth, -1, 0), // left
		WalkEdge(x1 + 2, y0, 0, 1, depth, 1, 0),  // right
	};
	i32 sum = 0;
	for (i32 y = y0; y <= y1; ++y)
	{
		for (i32 x = x0; x <= x1; ++x)
		{
			sum += VertexHeight(x, y);
		}
	}
	const i32 mean = sum / (width * depth);
	for (const CEdgeRange& edge : edges)
	{
		if (edge.usable && mean >= edge.low && mean <= edge.high)
		{
			height = mean;
			return 1;
		}
	}
	return 0;
}
