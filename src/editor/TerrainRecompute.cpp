#include "editor/TerrainRecompute.h"

#include "editor/EditorState.h"
#include "editor/TerrainTexturing.h"
#include "editor/TunnelCells.h"
#include "level/CellGrid.h"
#include "level/LevelMap.h"
#include "level/TerrainSet.h"
#include "world/GameRandom.h"

namespace
{
/** Slope the ground may take between an edge vertex and the levelled footprint, and beyond it. */
constexpr i32 SlopeTolerance = 160;
/** Heights spread over more than this make a cell rock; over SlopeSpread a slope. */
constexpr i32 SteepSpread = 179;
constexpr i32 SlopeSpread = 93;
/** Water shallower than this over a cell's deepest corner is shallow water. */
constexpr i32 ShallowDepth = 256;
/** SetVertexKind gives up after this many failed tile look-ups. */
constexpr i32 MaxTileFailures = 120;

constexpr u8 TrashBit = 0x08;
constexpr u8 DiagonalBit = 0x80;

i32 VertexHeight(i32 x, i32 y)
{
	return TerrainHeights[CellIndex(x, y)];
}

i32 Kind(i32 x, i32 y)
{
	return CornerKindLayer[CellIndex(x, y)] & 7;
}

i32 CellClass(i32 x, i32 y)
{
	return static_cast<i32>(CellWords[CellIndex(x, y)] & 0xF);
}

void SetCellClass(i32 x, i32 y, u32 value)
{
	u32& word = CellWords[CellIndex(x, y)];
	word = (word & ~0xFu) | (value & 0xF);
}

/** Sets the kind bits of vertex (@p x, @p y), keeping its trash and diagonal bits. */
void WriteKind(i32 x, i32 y, i32 kind)
{
	u8& byte = CornerKindLayer[CellIndex(x, y)];
	byte = static_cast<u8>((byte & ~7) | (kind & 7));
}

/** The four corner vertices of cell (@p x, @p y), in corner order. */
void CornerCells(i32 x, i32 y, i32 out[4][2])
{
	const i32 offsets[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
	for (i32 i = 0; i < 4; ++i)
	{
		out[i][0] = x + offsets[i][0];
		out[i][1] = y + offsets[i][1];
	}
}

/** Index of the first highest and the first lowest of four heights. */
void HighLow(const i32 h[4], i32& hi, i32& lo)
{
	hi = 0;
	lo = 0;
	for (i32 i = 1; i < 4; ++i)
	{
		hi = h[i] > h[hi] ? i : hi;
		lo = h[i] < h[lo] ? i : lo;
	}
}

/** Bit i set when corner i is at least as close to the lowest height as to the highest. */
i32 LowPattern(const i32 h[4], i32 hi, i32 lo)
{
	i32 p = 0;
	for (i32 i = 0; i < 4; ++i)
	{
		const i32 toLow = h[i] - h[lo];
		const i32 toHigh = h[hi] - h[i];
		p |= toLow <= toHigh ? (1 << i) : 0;
	}
	return p;
}

/** A tile of @p count found ones drawn from the game generator: trunc ((r - 1) n / 32767), kept inside the list. */
i32 DrawTileIndex(i32 count)
{
	const i32 r = NextGameRandom();
	i32 index = static_cast<i32>((static_cast<i64>(r) - 1) * count / 32767);
	index = index < 0 ? 0 : index;
	return index >= count ? count - 1 : index;
}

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
/** The clockwise neighbours of a vertex, from the upper-left. */
constexpr i32 NeighbourOffsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};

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

namespace
{
/** Step 3 of the recompute for one cell: the tile, from the corner kinds, with the fallbacks when none fits. */
u32 ChooseCellTile(const CLevelMap& level, i32 x, i32 y, bool full, i32& diagonalState)
{
	i32 corners[4][2];
	CornerCells(x, y, corners);
	i32 k[4];
	i32 h[4];
	for (i32 i = 0; i < 4; ++i)
	{
		k[i] = Kind(corners[i][0], corners[i][1]);
		h[i] = VertexHeight(corners[i][0], corners[i][1]);
	}
	const i32 index = CellIndex(x, y);
	const i32 trash = (CornerKindLayer[index] & TrashBit) ? 1 : 0;
	i32 hi = 0;
	i32 lo = 0;
	HighLow(h, hi, lo);
	i32 orientation = 0;
	if (k[0] == 1 && k[1] == 1 && k[2] == 1 && k[3] == 1)
	{
		orientation = h[(hi + 1) & 3] < h[(hi + 3) & 3] ? (hi + 3) & 3 : hi;
	}
	u16 found[MaxTilesPerCode];
	i32 count = FindTerrainTiles(k[0], k[1], k[2], k[3], trash, found, orientation);
	if (count <= 0 && trash)
	{
		count = FindTerrainTiles(k[0], k[1], k[2], k[3], 0, found, orientation);
	}
	if (count <= 0)
	{
		// Move a corner to a kind its neighbours can tile with; when none can, the cell falls back to kind 0.
		const bool repaired = SetVertexKind(k[1], 0, x, y) || SetVertexKind(k[2], 0, x + 1, y) ||
							  SetVertexKind(k[3], 0, x + 1, y + 1) || SetVertexKind(k[0], 0, x, y + 1);
		for (i32 i = 0; i < 4; ++i)
		{
			if (!repaired)
			{
				WriteKind(corners[i][0], corners[i][1], 0);
			}
			k[i] = Kind(corners[i][0], corners[i][1]);
		}
		count = FindTerrainTiles(k[0], k[1], k[2], k[3], 0, found, orientation);
	}
	u32 tile = TerrainTiles[index] & 0x7FFF;
	if (count > 0)
	{
		bool kept = false;
		for (i32 i = 0; !full && i < count && !kept; ++i)
		{
			kept = found[i] == tile;
		}
		if (!kept)
		{
			const i32 r = NextGameRandom();
			const i32 step = 32767 / count;
			i32 start = step > 0 ? r / step : 0;
			start = start >= count ? 0 : start;
			i32 pick = start;
			if (x != level.x0 && y != level.y0)
			{
				// Neighbours above and to the left avoid repeating the same variant where another exists.
				const u32 around[3] = {TerrainTiles[CellIndex(x - 1, y)] & 0x7FFF,
									   TerrainTiles[CellIndex(x, y - 1)] & 0x7FFF,
									   TerrainTiles[CellIndex(x - 1, y - 1)] & 0x7FFF};
				i32 fewest = 4;
				for (i32 j = 0; j < count; ++j)
				{
					const i32 candidate = (start + j) % count;
					i32 matches = 0;
					for (const u32 other : around)
					{
						matches += other == found[candidate] ? 1 : 0;
					}
					if (matches < fewest)
					{
						fewest = matches;
						pick = candidate;
					}
					if (matches == 0)
					{
						break;
					}
				}
				diagonalState = pick;
			}
			tile = found[pick];
		}
	}
	// The quad's diagonal runs along the cell's slope.
	const i32 pattern = LowPattern(h, hi, lo);
	i32 d = diagonalState;
	const i32 flipped = (d & 1) ? d : (~d & 3);
	switch (pattern)
	{
	case 1:
	case 4:
	case 11:
	case 14:
		d = 3;
		break;
	case 3:
	case 6:
	case 9:
	case 12:
		d = flipped | 1;
		break;
	case 5:
	case 10:
		d = flipped & ~1;
		break;
	default:
		d = 1;
		break;
	}
	diagonalState = d;
	if (d & 2)
	{
		tile |= 0x8000;
		CornerKindLayer[index] |= DiagonalBit;
	}
	else
	{
		CornerKindLayer[index] &= static_cast<u8>(~DiagonalBit);
	}
	return tile;
}

/** Steps 6 to 9 of the recompute for one cell: its terrain class. */
void ClassifyCell(const CLevelMap& level, i32 x, i32 y)
{
	if (CellClass(x, y) == static_cast<i32>(eTerrainKept))
	{
		return;
	}
	i32 corners[4][2];
	CornerCells(x, y, corners);
	i32 k[4];
	i32 h[4];
	for (i32 i = 0; i < 4; ++i)
	{
		k[i] = Kind(corners[i][0], corners[i][1]);
		h[i] = VertexHeight(corners[i][0], corners[i][1]);
	}
	i32 hi = 0;
	i32 lo = 0;
	HighLow(h, hi, lo);
	const i32 spread = h[hi] - h[lo];
	const i32 byKinds = ClassifyCellKinds(k[0], k[1], k[2], k[3]);
	const bool kindsRockOrSand = byKinds == static_cast<i32>(eTerrainSand) || byKinds == static_cast<i32>(eTerrainRock);
	i32 value = 0;
	if (spread > SteepSpread)
	{
		value = eTerrainRock;
	}
	else if (spread > SlopeSpread)
	{
		value = kindsRockOrSand ? byKinds : static_cast<i32>(eTerrainSlope);
	}
	else
	{
		value = AutoTexture && byKinds == static_cast<i32>(eTerrainRock) ? 0 : byKinds;
	}
	const bool allRock = k[0] == 1 && k[1] == 1 && k[2] == 1 && k[3] == 1;
	if (AutoTexture && value == static_cast<i32>(eTerrainRock) && !allRock)
	{
		for (i32 i = 0; i < 4; ++i)
		{
			(void)SetVertexKind(1, 0, corners[i][0], corners[i][1]);
		}
	}
	if (value != static_cast<i32>(eTerrainRock) && value != static_cast<i32>(eTerrainBlocked))
	{
		// The foot of a rock cliff: a rock neighbour with a corner higher than this cell's highest.
		bool cliffFoot = false;
		for (i32 n = 0; n < 8 && !cliffFoot; ++n)
		{
			const i32 nx = x + NeighbourOffsets[n][0];
			const i32 ny = y + NeighbourOffsets[n][1];
			if (!level.Contains(nx, ny) || !level.Contains(nx + 1, ny + 1) ||
				CellClass(nx, ny) != static_cast<i32>(eTerrainRock))
			{
				continue;
			}
			i32 neighbourCorners[4][2];
			CornerCells(nx, ny, neighbourCorners);
			for (const auto& corner : neighbourCorners)
			{
				const bool shared = corner[0] >= x && corner[0] <= x + 1 && corner[1] >= y && corner[1] <= y + 1;
				cliffFoot = cliffFoot || (!shared && VertexHeight(corner[0], corner[1]) > h[hi]);
			}
		}
		if (cliffFoot)
		{
			value = kindsRockOrSand ? byKinds : static_cast<i32>(eTerrainSlope);
			const bool allSoil = k[0] == 3 && k[1] == 3 && k[2] == 3 && k[3] == 3;
			if (AutoTexture && !allSoil)
			{
				for (i32 i = 0; i < 4; ++i)
				{
					WriteKind(corners[i][0], corners[i][1], 2);
				}
			}
		}
	}
	const i32 b = level.borderWidth;
	if (x <= level.x0 + b || x >= level.x1 - b - 1 || y <= level.y0 + b || y >= level.y1 - b - 1)
	{
		value = eTerrainBorder;
	}
	SetCellClass(x, y, static_cast<u32>(value));
}

/** Step 5 of the recompute: cells under water and on the shore. */
void ClassifyWaterCells(const CLevelMap& level, i32 x0, i32 y0, i32 x1, i32 y1)
{
	const i32 b = level.borderWidth;
	const i32 left = x0 > level.x0 + b + 1 ? x0 : level.x0 + b + 1;
	const i32 top = y0 > level.y0 + b + 1 ? y0 : level.y0 + b + 1;
	const i32 right = x1 < level.x1 - b - 1 ? x1 : level.x1 - b - 1;
	const i32 bottom = y1 < level.y1 - b - 1 ? y1 : level.y1 - b - 1;
	const bool normal = level.description.landKind != 2;
	auto inRange = [&](i32 x, i32 y) { return x >= left && x <= right && y >= top && y <= bottom; };
	for (i32 y = top; y <= bottom; ++y)
	{
		for (i32 x = left; x <= right; ++x)
		{
			if (CellClass(x, y) == static_cast<i32>(eTerrainKept))
			{
				continue;
			}
			i32 corners[4][2];
			CornerCells(x, y, corners);
			i32 below = 0;
			i32 deepest = 0;
			for (const auto& corner : corners)
			{
				const i32 index = CellIndex(corner[0], corner[1]);
				const i32 depth = TerrainHeights[index] - (WaterLayer[index] & WaterLevelMask);
				below += depth < 0 ? 1 : 0;
				deepest = depth < deepest ? depth : deepest;
			}
			u32& word = CellWords[CellIndex(x, y)];
			if (below == 4)
			{
				const i32 towards[4][3] = {{0, -1, static_cast<i32>(ePassageUp)},
										   {-1, 0, static_cast<i32>(ePassageLeft)},
										   {-1, -1, static_cast<i32>(ePassageUpLeft)},
										   {1, -1, static_cast<i32>(ePassageUpRight)}};
				for (const auto& to : towards)
				{
					const i32 nx = x + to[0];
					const i32 ny = y + to[1];
					const i32 neighbourClass = inRange(nx, ny) ? CellClass(nx, ny) : -1;
					const bool open = normal && neighbourClass >= 0 &&
									  neighbourClass != static_cast<i32>(eTerrainRock) &&
									  neighbourClass != static_cast<i32>(eTerrainKept);
					word = open ? (word | static_cast<u32>(to[2])) : (word & ~static_cast<u32>(to[2]));
				}
				const u32 value =
					!normal ? eTerrainRock : (-deepest < ShallowDepth ? eTerrainShallowWater : eTerrainDeepWater);
				SetCellClass(x, y, value);
			}
			else if (below > 0)
			{
				if (CellClass(x, y) != static_cast<i32>(eTerrainRock))
				{
					SetCellClass(x, y, normal ? eTerrainShore : eTerrainRock);
				}
				if (!normal)
				{
					// Nothing enters a lava shore: this cell's own passages and those of the cells below and right.
					word &= ~static_cast<u32>(ePassageMask);
					CellWords[CellIndex(x, y + 1)] &= ~static_cast<u32>(ePassageUp);
					CellWords[CellIndex(x + 1, y)] &= ~static_cast<u32>(ePassageLeft);
					CellWords[CellIndex(x + 1, y + 1)] &= ~static_cast<u32>(ePassageUpLeft);
					CellWords[CellIndex(x - 1, y + 1)] &= ~static_cast<u32>(ePassageUpRight);
				}
			}
		}
	}
}
} // namespace

u32 RecomputeTerrainRect(CLevelMap& level, i32 x0, i32 y0, i32 x1, i32 y1, i32 mode)
{
	if (mode == 1)
	{
		// The tunnel level: only the links between tunnel cells.
		UpdateTunnelLinks(x0, y0, x1, y1);
		return 1;
	}
	CLevelMap* const previous = CurrentLevel;
	CurrentLevel = &level;
	const bool full = x0 == level.x0 && y0 == level.y0 && x1 == level.x1 && y1 == level.y1;
	x0 = x0 < level.x0 ? level.x0 : x0;
	y0 = y0 < level.y0 ? level.y0 : y0;
	x1 = x1 > level.x1 - 1 ? level.x1 - 1 : x1;
	y1 = y1 > level.y1 - 1 ? level.y1 - 1 : y1;
	u32 result = 0;
	if (x0 < x1 && y0 < y1)
	{
		for (i32 y = y0; y < y1; ++y)
		{
			i32 diagonalState = 0;
			for (i32 x = x0; x < x1; ++x)
			{
				const i32 index = CellIndex(x, y);
				const u32 tile = ChooseCellTile(level, x, y, full, diagonalState);
				TerrainTiles[index] = (TerrainTiles[index] & 0xFFFF0000u) | tile;
				ClassifyCell(level, x, y);
			}
		}
		result = static_cast<u32>(ComputePassageBits(x0, y0, x1 - 1, y1 - 1));
		DrainDryCells(x0, y0, x1 - 1, y1 - 1);
		ClassifyWaterCells(level, x0, y0, x1 - 1, y1 - 1);
		UpdateClearanceClasses(x0, y0, x1, y1, level.editorWindow);
		result |= static_cast<u32>(ClosePassablePockets(x0, y0, x1, y1));
	}
	CurrentLevel = previous;
	return result;
}

i32 ComputePassageBits(i32 x0, i32 y0, i32 x1, i32 y1)
{
	const CLevelMap* level = CurrentLevel;
	if (!level)
	{
		return 0;
	}
	// Passages join cells inside the border only: a ring cell neither gives nor takes one.
	const i32 b = level->borderWidth;
	const i32 left = level->x0 + b + 1;
	const i32 top = level->y0 + b + 1;
	const i32 right = level->x1 - b - 2;
	const i32 bottom = level->y1 - b - 2;
	auto inner = [&](i32 x, i32 y) { return x >= left && x <= right && y >= top && y <= bottom; };
	auto blocked = [](i32 x, i32 y)
	{
		const i32 value = CellClass(x, y);
		return value == static_cast<i32>(eTerrainRock) || value == static_cast<i32>(eTerrainBlocked);
	};
	// Whether the step from (ax, ay) to (bx, by) matches the step from (bx, by) to (cx, cy) within the tolerance.
	auto follows = [](i32 ax, i32 ay, i32 bx, i32 by, i32 cx, i32 cy)
	{
		const i32 into = VertexHeight(bx, by) - VertexHeight(ax, ay);
		const i32 onwards = VertexHeight(cx, cy) - VertexHeight(bx, by);
		const i32 difference = into - onwards;
		return difference >= -SlopeTolerance && difference <= SlopeTolerance;
	};
	i32 result = 0;
	for (i32 y = y0 < top ? top : y0; y <= y1 && y <= bottom; ++y)
	{
		for (i32 x = x0 < left ? left : x0; x <= x1 && x <= right; ++x)
		{
			const i32 value = CellClass(x, y);
			if (value == static_cast<i32>(eTerrainKept))
			{
				continue;
			}
			u32& word = CellWords[CellIndex(x, y)];
			word &= ~static_cast<u32>(ePassageMask);
			if (value == static_cast<i32>(eTerrainRock) || value == static_cast<i32>(eTerrainBlocked))
			{
				continue;
			}
			const i32 h0 = VertexHeight(x, y);
			const i32 h1 = VertexHeight(x + 1, y);
			const i32 h2 = VertexHeight(x + 1, y + 1);
			const i32 h3 = VertexHeight(x, y + 1);
			const bool diagonal = (TerrainTiles[CellIndex(x, y)] & 0x8000) != 0;
			const i32 twist = diagonal ? h1 + h3 - 2 * ((h0 + h2) / 2) : h0 + h2 - 2 * ((h1 + h3) / 2);
			if (twist > SlopeTolerance || twist < -SlopeTolerance)
			{
				SetCellClass(x, y, eTerrainRock);
				continue;
			}
			u32 bits = 0;
			if (inner(x, y - 1) && !blocked(x, y - 1) && follows(x, y - 1, x, y, x, y + 1))
			{
				bits |= ePassageUp;
			}
			if (inner(x - 1, y) && !blocked(x - 1, y) && follows(x - 1, y, x, y, x + 1, y))
			{
				bits |= ePassageLeft;
			}
			if (inner(x - 1, y - 1) && !blocked(x - 1, y - 1) && follows(x - 1, y - 1, x, y, x + 1, y + 1))
			{
				bits |= ePassageUpLeft;
			}
			if (inner(x + 1, y - 1) && !blocked(x + 1, y - 1) && follows(x + 2, y - 1, x + 1, y, x, y + 1))
			{
				bits |= ePassageUpRight;
			}
			word |= bits;
			result = result || bits ? 1 : 0;
		}
	}
	return result;
}

i32 IsAreaPassable(i32 x0, i32 y0, i32 x1, i32 y1)
{
	const CLevelMap* level = CurrentLevel;
	if (!level)
	{
		return 0;
	}
	x0 = x0 < level->x0 + 1 ? level->x0 + 1 : x0;
	y0 = y0 < level->y0 + 1 ? level->y0 + 1 : y0;
	x1 = x1 > level->x1 - 2 ? level->x1 - 2 : x1;
	y1 = y1 > level->y1 - 2 ? level->y1 - 2 : y1;
	for (i32 y = y0; y <= y1; ++y)
	{
		for (i32 x = x0; x <= x1; ++x)
		{
			const bool leaves = (CellWords[CellIndex(x, y)] & ePassageMask) != 0;
			const bool entered = (CellWords[CellIndex(x + 1, y)] & ePassageLeft) ||
								 (CellWords[CellIndex(x, y + 1)] & ePassageUp) ||
								 (CellWords[CellIndex(x + 1, y + 1)] & ePassageUpLeft) ||
								 (CellWords[CellIndex(x - 1, y + 1)] & ePassageUpRight);
			if (!leaves && !entered)
			{
				return 0;
			}
		}
	}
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

void DrainDryCells(i32 x0, i32 y0, i32 x1, i32 y1)
{
	const CLevelMap* level = CurrentLevel;
	if (!level)
	{
		return;
	}
	for (i32 y = y0 < level->y0 ? level->y0 : y0; y <= y1 && y < level->y1 - 1; ++y)
	{
		for (i32 x = x0 < level->x0 ? level->x0 : x0; x <= x1 && x < level->x1 - 1; ++x)
		{
			const i32 water = WaterLayer[CellIndex(x, y)] & WaterLevelMask;
			if (water == 0)
			{
				continue;
			}
			bool dry = true;
			for (i32 vy = y - 1; vy <= y + 2 && dry; ++vy)
			{
				for (i32 vx = x - 1; vx <= x + 2 && dry; ++vx)
				{
					dry = !level->Contains(vx, vy) || water < VertexHeight(vx, vy);
				}
			}
			if (!dry)
			{
				continue;
			}
			for (const i32 index : {CellIndex(x, y), CellIndex(x + 1, y), CellIndex(x + 1, y + 1), CellIndex(x, y + 1)})
			{
				WaterLayer[index] &= static_cast<u16>(~WaterLevelMask);
			}
		}
	}
}
