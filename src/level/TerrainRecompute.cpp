// The terrain recompute: tiles, diagonals, classes, passage bits and water of a rectangle of cells, the wide classes
// and closed pockets that refine the classes, and the links of the tunnel level.

#include "level/TerrainRecompute.h"

#include "level/LevelMap.h"
#include "level/TerrainCells.h"
#include "level/TerrainSet.h"
#include "world/CellQueries.h"

#include <vector>

using namespace TerrainCells;

namespace
{
/** Bit position of the surface marker field of the cell word. */
constexpr u32 MarkerShift = 22;

bool IsTunnel(i32 x, i32 y)
{
	return IsGridCell(x, y, 0) && (CellWords[CellIndex(x, y)] & CellTunnelOpen) != 0;
}

void SetBit(u32& word, u32 bit, bool on)
{
	word = on ? (word | bit) : (word & ~bit);
}

bool HasBlockedMarker(i32 x, i32 y)
{
	return ((CellWords[CellIndex(x, y)] >> MarkerShift) & 31) == BlockedCellMarker;
}

/** Whether cell (@p x, @p y) and its neighbour in direction @p d (0..7) are joined by a passage bit. */
bool Linked(i32 x, i32 y, i32 d, i32& nx, i32& ny)
{
	// Up, left, upper-left, upper-right use the cell's own bits; the opposite four the neighbour's.
	static constexpr i32 Steps[8][2] = {{0, -1}, {-1, 0}, {-1, -1}, {1, -1}, {0, 1}, {1, 0}, {1, 1}, {-1, 1}};
	static constexpr u32 Bits[4] = {ePassageUp, ePassageLeft, ePassageUpLeft, ePassageUpRight};
	nx = x + Steps[d][0];
	ny = y + Steps[d][1];
	if (!IsGridCell(nx, ny, 0))
	{
		return false;
	}
	return d < 4 ? (CellWords[CellIndex(x, y)] & Bits[d]) != 0 : (CellWords[CellIndex(nx, ny)] & Bits[d - 4]) != 0;
}

} // namespace

namespace
{
/** The diagonal bit of the top-left vertex byte of cell @p index (the tile word carries it in bit 15). */
void SetDiagonalBit(i32 index, bool on)
{
	CornerKindLayer[index] = on ? static_cast<u8>(CornerKindLayer[index] | DiagonalBit)
								: static_cast<u8>(CornerKindLayer[index] & ~DiagonalBit);
}

/** A value 0..32767 fixed for cell (@p x, @p y): the draw of its tile variant. */
i32 CellTileDraw(i32 x, i32 y)
{
	u32 h = static_cast<u32>(x) * 0x9E3779B1u ^ static_cast<u32>(y) * 0x85EBCA77u;
	h ^= h >> 15;
	h *= 0x2C1B3C6Du;
	h ^= h >> 12;
	return static_cast<i32>(h & 0x7FFF);
}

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
			// The variant is drawn from the cell's place rather than the game generator: a level loaded from a save
			// recomputes its terrain and must find every cell, and so every diagonal and passage, as it was.
			const i32 r = CellTileDraw(x, y);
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
	}
	SetDiagonalBit(index, (d & 2) != 0);
	return tile;
}

/**
 * Steps 6 to 9 of the recompute for one cell: its terrain class. The steps run in two sweeps over the rectangle:
 * @p footPass 0 classes each cell by its slope and kinds (steps 6 and 7), @p footPass 1 finds the feet of cliffs and
 * the border (steps 8 and 9) once every cell of the rectangle has its new class, so that the result does not depend on
 * the classes the cells had before (a level load and the editor give the same cells).
 */
void ClassifyCell(const CLevelMap& level, i32 x, i32 y, bool footPass)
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
	i32 value = CellClass(x, y);
	if (!footPass)
	{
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
		SetCellClass(x, y, static_cast<u32>(value));
		return;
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

/** Cells around an updated rectangle that are classed again with it. */
constexpr i32 UpdateRing = 2;

u32 RecomputeTerrainRect(CLevelMap& level, i32 x0, i32 y0, i32 x1, i32 y1, i32 mode)
{
	CLevelMap* const previous = CurrentLevel;
	const CCellRect previousRect = CurrentLevelRect;
	CurrentLevel = &level;
	CurrentLevelRect = CCellRect{level.x0, level.y0, level.x1, level.y1};
	u32 result = 0;
	if (mode == 1)
	{
		// The tunnel level: the links between tunnel cells, then what the objects down there close again.
		UpdateTunnelLinks(x0, y0, x1, y1);
		result = 1 | static_cast<u32>(RemoveFootprintsInRect(CCellRect{x0, y0, x1, y1}, 1));
	}
	else
	{
		const bool full = x0 == level.x0 && y0 == level.y0 && x1 == level.x1 && y1 == level.y1;
		// A level read from a save game has its saved tiles back in place (RebuildCellGrid): they stay, with the
		// diagonals they carry, so that the loaded cells are the saved ones.
		const bool restoring =
			full && level.savedTiles.size() == static_cast<size_t>(level.x1 - level.x0) * (level.y1 - level.y0);
		if (!full)
		{
			// The classes write corner kinds (rock and cliff feet), which the cells around the rectangle read: they
			// are classed again too, so that an update leaves the cells a whole recompute of the same land gives.
			x0 -= UpdateRing;
			y0 -= UpdateRing;
			x1 += UpdateRing;
			y1 += UpdateRing;
		}
		x0 = x0 < level.x0 ? level.x0 : x0;
		y0 = y0 < level.y0 ? level.y0 : y0;
		x1 = x1 > level.x1 - 1 ? level.x1 - 1 : x1;
		y1 = y1 > level.y1 - 1 ? level.y1 - 1 : y1;
		if (x0 < x1 && y0 < y1)
		{
			for (i32 y = y0; y < y1; ++y)
			{
				i32 diagonalState = 0;
				for (i32 x = x0; x < x1; ++x)
				{
					const i32 index = CellIndex(x, y);
					if (restoring)
					{
						SetDiagonalBit(index, (TerrainTiles[index] & 0x8000) != 0);
					}
					else
					{
						const u32 tile = ChooseCellTile(level, x, y, full, diagonalState);
						TerrainTiles[index] = (TerrainTiles[index] & 0xFFFF0000u) | tile;
					}
				}
			}
			// The tiles may move the corner kinds a cell shares with the next ones: every cell is classed from the
			// kinds all tiles leave, as a loaded game, whose tiles are kept, classes them.
			for (i32 y = y0; y < y1; ++y)
			{
				for (i32 x = x0; x < x1; ++x)
				{
					ClassifyCell(level, x, y, false);
				}
			}
			for (i32 y = y0; y < y1; ++y)
			{
				for (i32 x = x0; x < x1; ++x)
				{
					ClassifyCell(level, x, y, true);
				}
			}
			result = static_cast<u32>(ComputePassageBits(x0, y0, x1 - 1, y1 - 1));
			DrainDryCells(x0, y0, x1 - 1, y1 - 1);
			ClassifyWaterCells(level, x0, y0, x1 - 1, y1 - 1);
			// A cell's wide form looks at the window around it: the cells whose window reaches into the changed
			// rectangle are looked at again too, so that an update leaves the classes a whole recompute gives.
			const i32 reach = level.editorWindow > 0 ? level.editorWindow / 2 : 0;
			UpdateClearanceClasses(x0 - reach, y0 - reach, x1 + reach, y1 + reach, level.editorWindow);
			result |= static_cast<u32>(ClosePassablePockets(x0, y0, x1, y1));
			// The passages were opened from the ground alone: the static objects close theirs again (buildings keep
			// their doors, bridges their joins, laser walls their lines). Objects are not refitted to the ground here:
			// in a game that would move them after every load away from where the save had them; the editor's tools
			// refit them after their strokes.
			const CCellRect rect{x0, y0, x1, y1};
			result |= static_cast<u32>(RemoveFootprintsInRect(rect, 0));
		}
	}
	CurrentLevel = previous;
	CurrentLevelRect = previousRect;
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

void UpdateClearanceClasses(i32 x0, i32 y0, i32 x1, i32 y1, i32 wideSize)
{
	const CLevelMap* level = CurrentLevel;
	if (!level || wideSize < 0)
	{
		return;
	}
	const i32 r = wideSize / 2;
	const i32 margin = level->borderWidth > r ? level->borderWidth : r;
	x0 = x0 < level->x0 + margin ? level->x0 + margin : x0;
	y0 = y0 < level->y0 + margin ? level->y0 + margin : y0;
	x1 = x1 > level->x1 - margin ? level->x1 - margin : x1;
	y1 = y1 > level->y1 - margin ? level->y1 - margin : y1;
	// Changes between a class and its wide form leave the three window facts as they were: the cells are changed
	// in place.
	for (i32 y = y0; y < y1; ++y)
	{
		for (i32 x = x0; x < x1; ++x)
		{
			const u32 own = static_cast<u32>(CellClass(x, y));
			if (own != 0 && own != 1 && own != 2 && own != 3 && own != 9 && own != 10)
			{
				continue;
			}
			bool notOpen = false;
			bool notSandy = false;
			bool notDeep = false;
			for (i32 wy = y - r; wy <= y + r; ++wy)
			{
				for (i32 wx = x - r; wx <= x + r; ++wx)
				{
					const u32 value = static_cast<u32>(CellClass(wx, wy));
					const bool blocked = HasBlockedMarker(wx, wy);
					notOpen = notOpen || blocked || (value != 0 && value != 2);
					notSandy =
						notSandy || blocked || (value != 0 && value != 1 && value != 2 && value != 3 && value != 7);
					notDeep = notDeep || blocked || (value != 9 && value != 10);
				}
			}
			static constexpr u32 Narrow[3] = {eTerrainOpen, eTerrainSand, eTerrainDeepWater};
			static constexpr u32 Wide[3] = {eTerrainWideOpen, eTerrainWideSand, eTerrainWideDeepWater};
			const bool closed[3] = {notOpen, notSandy, notDeep};
			for (i32 k = 0; k < 3; ++k)
			{
				if (own == Narrow[k] && !closed[k])
				{
					SetCellClass(x, y, Wide[k]);
				}
				else if (own == Wide[k] && closed[k])
				{
					SetCellClass(x, y, Narrow[k]);
				}
			}
		}
	}
}

i32 ClosePassablePockets(i32 x0, i32 y0, i32 x1, i32 y1)
{
	const CLevelMap* level = CurrentLevel;
	if (!level)
	{
		return 0;
	}
	x0 = x0 < level->x0 ? level->x0 : x0;
	y0 = y0 < level->y0 ? level->y0 : y0;
	x1 = x1 > level->x1 ? level->x1 : x1;
	y1 = y1 > level->y1 ? level->y1 : y1;
	const i32 limit = level->editorSetting;
	auto startable = [](i32 x, i32 y)
	{
		const u32 value = static_cast<u32>(CellClass(x, y));
		return value != eTerrainRock && value != eTerrainBlocked && value != eTerrainBorder && value != eTerrainKept &&
			   !HasBlockedMarker(x, y);
	};
	auto inRect = [&](i32 x, i32 y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
	std::vector<u64> visited(GridCellCount / 64);
	auto seen = [&](i32 index) { return (visited[static_cast<size_t>(index >> 6)] >> (index & 63)) & 1; };
	auto mark = [&](i32 index) { visited[static_cast<size_t>(index >> 6)] |= u64{1} << (index & 63); };
	std::vector<i32> stack;
	std::vector<i32> region;
	stack.reserve(256);
	region.reserve(256);
	i32 closed = 0;
	for (i32 y = y0; y < y1; ++y)
	{
		for (i32 x = x0; x < x1; ++x)
		{
			const i32 start = CellIndex(x, y);
			if (seen(start) || !startable(x, y))
			{
				continue;
			}
			mark(start);
			stack.assign(1, start);
			region.assign(1, start);
			while (!stack.empty())
			{
				const i32 at = stack.back();
				stack.pop_back();
				for (i32 d = 0; d < 8; ++d)
				{
					i32 nx = 0;
					i32 ny = 0;
					if (!Linked(at % GridSize, at / GridSize, d, nx, ny))
					{
						continue;
					}
					const i32 index = CellIndex(nx, ny);
					// Beyond the limit the region is known to stay open: it grows only inside the rectangle.
					if (seen(index) || (static_cast<i32>(region.size()) > limit && !inRect(nx, ny)))
					{
						continue;
					}
					mark(index);
					stack.push_back(index);
					region.push_back(index);
				}
			}
			if (static_cast<i32>(region.size()) <= limit)
			{
				for (const i32 index : region)
				{
					CellWords[index] |= 0xF;
				}
				closed = 1;
			}
		}
	}
	return closed;
}

void UpdateTunnelLinks(i32 x0, i32 y0, i32 x1, i32 y1)
{
	x0 = x0 < 0 ? 0 : x0;
	y0 = y0 < 0 ? 0 : y0;
	x1 = x1 > GridSize ? GridSize : x1;
	y1 = y1 > GridSize ? GridSize : y1;
	for (i32 y = y0; y < y1; ++y)
	{
		for (i32 x = x0; x < x1; ++x)
		{
			u32& word = CellWords[CellIndex(x, y)];
			u32* right = x + 1 < GridSize ? &CellWords[CellIndex(x + 1, y)] : nullptr;
			if (!IsTunnel(x, y))
			{
				word &= ~(eTunnelLinkUp | eTunnelLinkUpLeft | eTunnelLinkUpRight);
				if (right)
				{
					*right &= ~static_cast<u32>(eTunnelLinkLeft);
				}
				continue;
			}
			if (right)
			{
				SetBit(*right, eTunnelLinkLeft, IsTunnel(x + 1, y));
			}
			if (!IsTunnel(x, y - 1))
			{
				word &= ~(eTunnelLinkUp | eTunnelLinkUpLeft | eTunnelLinkUpRight);
				continue;
			}
			word |= eTunnelLinkUp;
			SetBit(word, eTunnelLinkUpRight, IsTunnel(x + 1, y) && IsTunnel(x + 1, y - 1));
			SetBit(word, eTunnelLinkUpLeft, IsTunnel(x - 1, y) && IsTunnel(x - 1, y - 1));
		}
	}
}
