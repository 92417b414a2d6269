// The corner kinds of vertices and the tiles around them, and the land tests of building placement.

#include "level/LevelMap.h"
#include "level/TerrainCells.h"
#include "level/TerrainRecompute.h"
#include "level/TerrainSet.h"

using namespace TerrainCells;

i32 AutoTexture = 0;
i32 ReplaceableKinds[8] = {1, 1, 1, 1, 1, 1, 1, 1};

namespace
{
/** SetVertexKind gives up after this many failed tile look-ups. */
constexpr i32 MaxTileFailures = 120;

/** The heights one edge allows: the intersection of its vertices' ranges, and whether the edge can be used. */
struct CEdgeRange
{
	i32 low = -8191;
	i32 high = 8191;
	bool usable = false;
};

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

i32 ClassifyCellKinds(i32 k0, i32 k1, i32 k2, i32 k3)
{
	i32 counts[8] = {};
	for (const i32 k : {k0, k1, k2, k3})
	{
		++counts[k & 7];
	}
	i32 winner = 0;
	for (i32 k = 1; k < 8; ++k)
	{
		winner = counts[k] > counts[winner] ? k : winner;
	}
	if (counts[winner] == 2)
	{
		i32 second = -1;
		for (i32 k = 0; k < 8; ++k)
		{
			second = k != winner && counts[k] == 2 ? k : second;
		}
		if (second >= 0)
		{
			const i32 low = second < winner ? second : winner;
			const i32 high = second < winner ? winner : second;
			winner = low < 3 ? low : high;
		}
	}
	if (winner == 1 && counts[1] == 4)
	{
		return eTerrainRock;
	}
	return winner == 5 || winner == 6 ? eTerrainSand : eTerrainOpen;
}

namespace
{
/** The tile search of SetVertexKind on a 5 x 5 window of corner kinds around the vertex. */
class CVertexKindSearch
{
public:
	CVertexKindSearch(i32 x, i32 y) : cx(x), cy(y)
	{
		const CLevelMap& level = *CurrentLevel;
		for (i32 dy = -2; dy <= 2; ++dy)
		{
			for (i32 dx = -2; dx <= 2; ++dx)
			{
				const bool inside = level.Contains(x + dx, y + dy);
				window[dy + 2][dx + 2] = inside ? Kind(x + dx, y + dy) : 3;
				original[dy + 2][dx + 2] = window[dy + 2][dx + 2];
			}
		}
	}

	i32 Centre() const { return window[2][2]; }

	/** Sets the centre to @p kind and gives each neighbour its candidate kinds; then the search. 1 found. */
	i32 Run(i32 kind)
	{
		window[2][2] = kind;
		for (i32 n = 0; n < 8; ++n)
		{
			const i32 c = NeighbourKind(n);
			SCandidates& list = candidates[n];
			list.kinds[list.count++] = c;
			if (ReplaceableKinds[c])
			{
				if (c != kind)
				{
					list.kinds[list.count++] = kind;
				}
				if (c != 3)
				{
					list.kinds[list.count++] = 3;
				}
			}
		}
		i32 failures = 0;
		i32 group = 0;
		for (i32 done = 0; done < 4;)
		{
			if (FillGroup(group))
			{
				++done;
				group = (group + 2) & 7;
				continue;
			}
			if (++failures > MaxTileFailures || !MoveCandidates(group))
			{
				return 0;
			}
			// Groups already done may have lost tiles with the moved neighbours: start the count again.
			done = 0;
		}
		return 1;
	}

	/** Writes the tiles of the changed cells and the window's kinds into the level. */
	void Commit() const
	{
		const CLevelMap& level = *CurrentLevel;
		for (i32 cy4 = 0; cy4 < 4; ++cy4)
		{
			for (i32 cx4 = 0; cx4 < 4; ++cx4)
			{
				const i32 x = cx - 2 + cx4;
				const i32 y = cy - 2 + cy4;
				if (!level.Contains(x, y) || !CornersChanged(cx4, cy4))
				{
					continue;
				}
				const i32 index = CellIndex(x, y);
				const u32 diagonal = (CornerKindLayer[index] & DiagonalBit) ? 0x8000u : 0u;
				TerrainTiles[index] = (TerrainTiles[index] & 0xFFFF0000u) | tiles[cy4][cx4] | diagonal;
			}
		}
		for (i32 dy = -2; dy <= 2; ++dy)
		{
			for (i32 dx = -2; dx <= 2; ++dx)
			{
				if (level.Contains(cx + dx, cy + dy))
				{
					WriteKind(cx + dx, cy + dy, window[dy + 2][dx + 2]);
				}
			}
		}
	}

private:
	struct SCandidates
	{
		i32 kinds[3] = {};
		i32 count = 0;
		i32 at = 0;
	};

	i32 NeighbourKind(i32 n) const { return window[2 + NeighbourOffsets[n][1]][2 + NeighbourOffsets[n][0]]; }
	void SetNeighbourKind(i32 n, i32 kind) { window[2 + NeighbourOffsets[n][1]][2 + NeighbourOffsets[n][0]] = kind; }

	/** The cell (0..3, 0..3 of the block) of quarter @p q (0..3) of the cells around neighbour @p n. */
	static void GroupCell(i32 n, i32 q, i32& bx, i32& by)
	{
		// Neighbour n is the shared corner of the cells left and above of it.
		bx = 2 + NeighbourOffsets[n][0] - 1 + (q & 1);
		by = 2 + NeighbourOffsets[n][1] - 1 + (q >> 1);
	}

	bool CornersChanged(i32 bx, i32 by) const
	{
		for (i32 i = 0; i < 4; ++i)
		{
			const i32 vx = bx + (i == 1 || i == 2 ? 1 : 0);
			const i32 vy = by + (i >= 2 ? 1 : 0);
			if (window[vy][vx] != original[vy][vx])
			{
				return true;
			}
		}
		return false;
	}

	/** Chooses tiles for the cells of group @p n that have none; 0 at the first cell without a tile. */
	bool FillGroup(i32 n)
	{
		u16 found[MaxTilesPerCode];
		for (i32 q = 0; q < 4; ++q)
		{
			i32 bx = 0;
			i32 by = 0;
			GroupCell(n, q, bx, by);
			if (chosen[by][bx])
			{
				continue;
			}
			const i32 count = FindTerrainTiles(window[by][bx], window[by][bx + 1], window[by + 1][bx + 1],
											   window[by + 1][bx], 0, found, 0);
			if (count <= 0)
			{
				Forget(n);
				return false;
			}
			tiles[by][bx] = found[DrawTileIndex(count)];
			chosen[by][bx] = true;
		}
		return true;
	}

	void Forget(i32 n)
	{
		for (i32 q = 0; q < 4; ++q)
		{
			i32 bx = 0;
			i32 by = 0;
			GroupCell(n, q, bx, by);
			chosen[by][bx] = false;
		}
	}

	/** Moves neighbour @p n to its next candidate of another kind; false when its list is at its end. */
	bool Advance(i32 n)
	{
		SCandidates& list = candidates[n];
		while (list.at + 1 < list.count)
		{
			++list.at;
			if (list.kinds[list.at] != NeighbourKind(n))
			{
				SetNeighbourKind(n, list.kinds[list.at]);
				return true;
			}
		}
		return false;
	}

	void ResetCandidates(i32 n)
	{
		candidates[n].at = 0;
		SetNeighbourKind(n, candidates[n].kinds[0]);
	}

	/** The neighbour of the failed group, then the next and the previous one. false when all three are spent. */
	bool MoveCandidates(i32 group)
	{
		Forget(group);
		if (Advance(group))
		{
			return true;
		}
		ResetCandidates(group);
		const i32 next = (group + 1) & 7;
		Forget(next);
		if (Advance(next))
		{
			return true;
		}
		ResetCandidates(next);
		const i32 previous = (group + 7) & 7;
		Forget(previous);
		return Advance(previous);
	}

	i32 cx;
	i32 cy;
	i32 window[5][5] = {};
	i32 original[5][5] = {};
	SCandidates candidates[8];
	u16 tiles[4][4] = {};
	bool chosen[4][4] = {};
};
} // namespace

i32 SetVertexKind(i32 kind, i32 trash, i32 x, i32 y)
{
	CLevelMap* level = CurrentLevel;
	if (!level || !level->Contains(x, y))
	{
		return 0;
	}
	CVertexKindSearch search(x, y);
	const i32 current = search.Centre();
	if (!ReplaceableKinds[current])
	{
		return 0;
	}
	if (kind < 0 || kind == current)
	{
		if (x + 1 >= level->x1 || y + 1 >= level->y1 || Kind(x + 1, y) != current || Kind(x + 1, y + 1) != current ||
			Kind(x, y + 1) != current)
		{
			return 1;
		}
		u16 found[MaxTilesPerCode];
		const i32 count = FindTerrainTiles(current, current, current, current, trash, found, 0);
		if (count <= 0)
		{
			return 0;
		}
		const i32 index = CellIndex(x, y);
		const u32 diagonal = (CornerKindLayer[index] & DiagonalBit) ? 0x8000u : 0u;
		TerrainTiles[index] = (TerrainTiles[index] & 0xFFFF0000u) | found[DrawTileIndex(count)] | diagonal;
		CornerKindLayer[index] = static_cast<u8>((CornerKindLayer[index] & ~TrashBit) | (trash ? TrashBit : 0));
		return 1;
	}
	if (kind > 7 || !search.Run(kind))
	{
		return 0;
	}
	search.Commit();
	return 1;
}

i32 IsCellFlat(i32 h0, i32 h1, i32 h2, i32 h3)
{
	const i32 h[4] = {h0, h1, h2, h3};
	i32 hi = 0;
	i32 lo = 0;
	HighLow(h, hi, lo);
	if (h[hi] - h[lo] > SteepSpread)
	{
		return 0;
	}
	const i32 pattern = LowPattern(h, hi, lo);
	i32 twist = 0;
	switch (pattern)
	{
	case 1:
	case 3:
	case 4:
	case 5:
	case 6:
	case 9:
	case 10:
	case 11:
	case 12:
	case 14:
		twist = h3 - 2 * ((h2 + h0) / 2) + h1;
		break;
	default:
		twist = h2 - 2 * ((h3 + h1) / 2) + h0;
		break;
	}
	return twist >= -SlopeTolerance && twist <= SlopeTolerance ? 1 : 0;
}
