// Footprints, directions, free cells and occupancy marks of map objects.
#include "world/ArcTangentTable.h"
#include "world/CellGrid.h"
#include "world/CellLine.h"
#include "world/ClassIds.h"
#include "world/Footprint.h"
#include "world/LocalView.h"
#include "world/MapObject.h"
#include "world/ModelPart.h"

#include <climits>
#include <cstdlib>

namespace
{
/** The one-cell footprint: cell (0, 0), offsets 0. */
constexpr u32 OneCellFootprint = 0x8000;

/** The passability kinds asked for by a search: 0 land, 1 land or water, 2 water. */
u32 KindMask(i32 kinds)
{
	// Only 0 and 2 narrow the search to one kind; 1 and any other value accept both.
	switch (kinds)
	{
	case 0:
		return eKindsLand;
	case 2:
		return eKindsWater;
	default:
		return eKindsLand | eKindsWater;
	}
}

/** Heading by the arctangent table for a cell that shares neither row nor column with (cx, cy). */
i32 ArcTangentHeading(i32 cx, i32 cy, i32 x, i32 y)
{
	const i32 ax = std::abs(x - cx);
	const i32 ay = std::abs(y - cy);
	// The larger difference is the divisor, so the index runs from 0 to 256: differences 1 and 4
	// give 64, and equal differences such as 3 and 3 give 256.
	auto t = [](i32 a, i32 b) { return static_cast<i32>(ArcTangentTable[(256 * a) / b]); };
	// Headings count 256 steps, with 0 towards larger y, 64 towards smaller x, 128 towards smaller
	// y and 192 towards larger x. Each branch adds to or subtracts from the nearest axis.
	if (x < cx && y > cy)
	{
		return ay < ax ? 64 - t(ay, ax) : t(ax, ay);
	}
	if (x < cx && y < cy)
	{
		return ay < ax ? 64 + t(ay, ax) : 128 - t(ax, ay);
	}
	if (x > cx && y > cy)
	{
		// A table value of 0 would give 256 here; the mask wraps it back to heading 0.
		return ay < ax ? 192 + t(ay, ax) : (256 - t(ax, ay)) & 0xFF;
	}
	return ay < ax ? 192 - t(ay, ax) : 128 + t(ax, ay);
}

/** A free-cell candidate and the best one so far. */
struct CCellChoice
{
	bool taken = false;
	bool free = false;
	i32 slope = 0;
	i32 distance = 0;
	i32 x = 0, y = 0;

	/** Offers a candidate; free cells beat cells held by units, then smaller slope, then smaller distance. */
	void Offer(bool isFree, i32 candidateSlope, i32 candidateDistance, i32 cx, i32 cy)
	{
		bool better;
		if (!taken)
		{
			better = true;
		}
		else if (isFree != free)
		{
			better = isFree;
		}
		else if (candidateSlope != slope)
		{
			better = candidateSlope < slope;
		}
		else
		{
			// Strictly smaller, so on a full tie the candidate offered first stays and the scan
			// order of the caller decides.
			better = candidateDistance < distance;
		}
		if (better)
		{
			taken = true;
			free = isFree;
			slope = candidateSlope;
			distance = candidateDistance;
			x = cx;
			y = cy;
		}
	}
};

i32 DistanceToCellCentre(const CPosition& from, i32 x, i32 y)
{
	// Positions are in 1/256 cell, so the centre of cell 3 is at 3 * 256 + 128 = 896.
	return OctagonalLength(static_cast<i32>(from.x) - (x * 256 + 128), static_cast<i32>(from.y) - (y * 256 + 128));
}

/**
 * Classifies a candidate cell of a free-cell search: false when it is excluded, outside the grid, of a kind not asked
 * for or held by something other than a unit (codes 1-3); else @p isFree tells whether it is free.
 */
bool Candidate(i32 x, i32 y, i32 level, u32 kindMask, const CPosition& from, i32 x1, i32 y1, i32 x2, i32 y2,
			   bool& isFree)
{
	// An x1 or x2 of -1 switches that exclusion off. The grid test comes first because the lookups
	// below index by x and y.
	if (!IsGridCell(x, y, level) || (x1 != -1 && x == x1 && y == y1) || (x2 != -1 && x == x2 && y == y2))
	{
		return false;
	}
	if (!(kindMask & (1u << GetPassabilityKind(x, y, level))))
	{
		return false;
	}
	const u32 code = GetOccupancyCode(CellWords[CellIndex(x, y)], level);
	// The cell that `from` lies in counts as free whatever code it holds, so a unit already
	// standing beside the object can be given its own cell.
	isFree = code == 0 || (x == (from.x >> 8) && y == (from.y >> 8));
	return isFree || (code >= 1 && code <= 3);
}
} // namespace

u32 CMapObject::GetFootprintMask(i32 footprintDirection) const
{
	// Directions have 256 steps, so the shift gives the quarter: 200 >> 6 = 3. The & 3 keeps the
	// index within the four words for directions below 0 or above 255.
	return model ? model->FootprintWords[(footprintDirection >> 6) & 3] : OneCellFootprint;
}

bool CMapObject::IsInFootprint(i32 x, i32 y, i32 level) const
{
	if (level != Level())
	{
		return false;
	}
	if (singleCell)
	{
		return x == CellX() && y == CellY();
	}
	return FootprintCoversOffset(GetFootprintMask(direction), x - CellX(), y - CellY());
}

bool CMapObject::FootprintHasCell(i32 dx, i32 dy) const
{
	if (singleCell)
	{
		return dx == 0 && dy == 0;
	}
	return FootprintCoversOffset(GetFootprintMask(direction), dx, dy);
}

bool CMapObject::IsAdjacentAt(i32 cx, i32 cy, i32 level, i32 footprintDirection, i32 x, i32 y, i32 level2) const
{
	if (level != level2)
	{
		return false;
	}
	if (singleCell)
	{
		// A sum of exactly 1 accepts the four side neighbours and rejects both the diagonals and
		// the cell itself.
		return std::abs(x - cx) + std::abs(y - cy) == 1;
	}
	const u32 footprint = GetFootprintMask(footprintDirection);
	// The edge mask covers 6 x 6 cells, the 4 x 4 footprint with a margin of one cell all round,
	// hence the + 1: with offset 0, x = cx - 1 gives e = 0 and x = cx gives e = 1.
	const i32 e = x - cx + FootprintXOffset(footprint) + 1;
	const i32 f = y - cy + FootprintYOffset(footprint) + 1;
	if (e < 0 || e > 5 || f < 0 || f > 5)
	{
		return false;
	}
	return (GetFootprintEdgeNeighbours(FootprintCells(footprint)) & AreaBit(e, f)) != 0;
}

bool CMapObject::IsAdjacentTo(i32 x, i32 y, i32 level) const
{
	return IsAdjacentAt(CellX(), CellY(), Level(), direction, x, y, level);
}

i32 CMapObject::GetDirectionToCell(i32 x, i32 y, i32 level) const
{
	return GetDirectionToCellFrom(CellX(), CellY(), level, direction, x, y);
}

i32 CMapObject::GetDirectionToCellFrom(i32 cx, i32 cy, i32, i32 footprintDirection, i32 x, i32 y) const
{
	if (!singleCell)
	{
		// A cell beside a footprint cell faces that side exactly.
		const u32 footprint = GetFootprintMask(footprintDirection);
		// If the cell at y - 1 is covered, the target lies on the footprint's larger-y side, which
		// is heading 0. The first match wins, so a cell in an inner corner that touches two sides
		// gets the y side.
		if (FootprintCoversOffset(footprint, x - cx, y - 1 - cy))
		{
			return 0;
		}
		if (FootprintCoversOffset(footprint, x - cx, y + 1 - cy))
		{
			return 128;
		}
		if (FootprintCoversOffset(footprint, x - 1 - cx, y - cy))
		{
			return 192;
		}
		if (FootprintCoversOffset(footprint, x + 1 - cx, y - cy))
		{
			return 64;
		}
	}
	// Reached by single-cell objects and by cells beside no footprint cell; the heading is then
	// measured from (cx, cy), not from the middle of the footprint. Settling equal columns and
	// rows here keeps the arctangent divisor above zero.
	if (x == cx)
	{
		return y > cy ? 0 : 128;
	}
	if (y == cy)
	{
		return x < cx ? 64 : 192;
	}
	return ArcTangentHeading(cx, cy, x, y);
}

i32 CMapObject::FindFreeCell(const CPosition& from, i32 kinds, i32 x1, i32 y1, i32 x2, i32 y2, CCellPoint& out) const
{
	const i32 cx = CellX();
	const i32 cy = CellY();
	const i32 level = Level();
	const u32 kindMask = KindMask(kinds);
	CCellChoice best;
	auto offer = [&](i32 x, i32 y)
	{
		bool isFree = false;
		if (Candidate(x, y, level, kindMask, from, x1, y1, x2, y2, isFree))
		{
			// The slope is 0 for each candidate, so only being free and then the distance decide.
			best.Offer(isFree, 0, DistanceToCellCentre(from, x, y), x, y);
		}
	};
	if (singleCell)
	{
		offer(cx, cy - 1);
		offer(cx - 1, cy);
		offer(cx + 1, cy);
		offer(cx, cy + 1);
	}
	else
	{
		const u32 footprint = GetFootprintMask(direction);
		const u64 edge = GetFootprintEdgeNeighbours(FootprintCells(footprint));
		for (i32 f = 0; f < 6; ++f)
		{
			for (i32 e = 0; e < 6; ++e)
			{
				if (edge & AreaBit(e, f))
				{
					// The inverse of the mapping in IsAdjacentAt: with offset 0, e = 0 is column
					// cx - 1.
					offer(cx + e - 1 - FootprintXOffset(footprint), cy + f - 1 - FootprintYOffset(footprint));
				}
			}
		}
	}
	if (!best.taken)
	{
		return 0;
	}
	// The cell need not be empty: when no free one exists, the nearest one with occupancy code 1-3
	// is given. `out` is written only on success.
	out = CCellPoint{static_cast<u16>(best.x), static_cast<u16>(best.y), static_cast<u16>(level)};
	return 1;
}

i32 CMapObject::FindFreeNeighbourCell(const CPosition& from, i32 kinds, CCellPoint& out) const
{
	return FindFreeCell(from, kinds, -1, -1, -1, -1, out);
}

i32 CMapObject::FindFreeNeighbourCellExcept(const CPosition& from, i32 kinds, i32 x1, i32 y1, i32 x2, i32 y2,
											CCellPoint& out) const
{
	return FindFreeCell(from, kinds, x1, y1, x2, y2, out);
}

// Ranks the cells around a footprint at a given place and direction, which need not be the
// object's own. Unlike FindFreeCell it also weighs how uneven each cell would be, with `height`
// replacing the terrain inside the bounds of the expanded footprint.
i32 CMapObject::FindFreeCellAround(i32 cx, i32 cy, i32 level, i32 footprintDirection, const CPosition& from, i32 kinds,
								   i32 height, i32 x1, i32 y1, i32 x2, i32 y2, CCellPoint& out) const
{
	const u32 footprint = GetFootprintMask(footprintDirection);
	const i32 xOffset = FootprintXOffset(footprint);
	const i32 yOffset = FootprintYOffset(footprint);
	const u16 cells = FootprintCells(footprint);
	u64 expanded = 0;
	ExpandFootprintMask(cells, expanded);
	CCellRect bounds{};
	// The origin passed is the grid cell of area cell (0, 0), one cell up and left of the
	// footprint's 4 x 4 square, so the bounds come out in grid coordinates.
	GetMaskBounds(static_cast<u32>(expanded), static_cast<u32>(expanded >> 32), cx - xOffset - 1, cy - yOffset - 1,
				  bounds);
	const u32 kindMask = KindMask(kinds);
	auto heightAt = [&](i32 x, i32 y) -> i32
	{
		if (x >= bounds.left && x <= bounds.right && y >= bounds.top && y <= bounds.bottom)
		{
			return height;
		}
		if (level != 0)
		{
			return 2048;
		}
		// Corners at x + 1 or y + 1 can fall off the grid; they count as height 0 instead of being
		// read.
		return IsGridCell(x, y, 0) ? TerrainHeights[CellIndex(x, y)] : 0;
	};
	CCellChoice best;
	const u64 edge = GetFootprintEdgeNeighbours(cells);
	for (i32 f = 0; f < 6; ++f)
	{
		for (i32 e = 0; e < 6; ++e)
		{
			if (!(edge & AreaBit(e, f)))
			{
				continue;
			}
			const i32 x = cx + e - 1 - xOffset;
			const i32 y = cy + f - 1 - yOffset;
			bool isFree = false;
			if (!Candidate(x, y, level, kindMask, from, x1, y1, x2, y2, isFree))
			{
				continue;
			}
			i32 slope;
			if (level == 0 && GetSurfaceKind(CellWords[CellIndex(x, y)]) == eCellKindShore)
			{
				// Shore cells rank last among cells that are equally free, yet one is still taken
				// when nothing better is offered.
				slope = INT_MAX;
			}
			else
			{
				i32 low = INT_MAX, high = INT_MIN;
				for (i32 dy = 0; dy <= 1; ++dy)
				{
					for (i32 dx = 0; dx <= 1; ++dx)
					{
						const i32 h = heightAt(x + dx, y + dy);
						low = h < low ? h : low;
						high = h > high ? h : high;
					}
				}
				// Differences below 32 count as level and leave the choice to distance: corners
				// from 100 to 131 give 0, corners from 100 to 132 give 32.
				slope = high - low < 32 ? 0 : high - low;
			}
			best.Offer(isFree, slope, DistanceToCellCentre(from, x, y), x, y);
		}
	}
	if (!best.taken)
	{
		return 0;
	}
	out = CCellPoint{static_cast<u16>(best.x), static_cast<u16>(best.y), static_cast<u16>(level)};
	return 1;
}

void CMapObject::SetFootprintCode(i32 code, i32 x, i32 y, i32 level, i32 footprintDirection)
{
	// In each of these four arguments -1 stands for the object's own value.
	x = x == -1 ? CellX() : x;
	y = y == -1 ? CellY() : y;
	level = level == -1 ? Level() : level;
	footprintDirection = footprintDirection == -1 ? direction : footprintDirection;
	if (level != 0 && level != 1)
	{
		return;
	}
	// Level 0 keeps its code in bits 12-14 and level 1 in bits 15-17; another level would shift
	// into bits outside these two fields, hence the return above.
	const u32 shift = 12 + 3 * static_cast<u32>(level);
	auto mark = [&](i32 cellX, i32 cellY)
	{
		if (IsGridCell(cellX, cellY, level))
		{
			u32& word = CellWords[CellIndex(cellX, cellY)];
			// Replaces just this level's three bits, so the rest of the shared cell word survives.
			// Code 0 empties the field.
			word = (word & ~(7u << shift)) | ((static_cast<u32>(code) & 7) << shift);
		}
	};
	if (singleCell)
	{
		mark(x, y);
		return;
	}
	const u32 footprint = GetFootprintMask(footprintDirection);
	for (i32 row = 0; row < 4; ++row)
	{
		for (i32 column = 0; column < 4; ++column)
		{
			if (FootprintHasRowColumn(footprint, row, column))
			{
				mark(x + column - FootprintXOffset(footprint), y + row - FootprintYOffset(footprint));
			}
		}
	}
}

// Clears the passage-blocking bits that a standing object left in its own and the neighbouring
// cells. Occupancy codes are read but not changed here, so footprint cells still coded static
// count as blocking for the diagonals below.
void CMapObject::RemoveFootprint()
{
	if (IsClassId(GetTypeId(), eClassMovingUnit))
	{
		return;
	}
	const i32 level = Level();
	if (level != 0 && level != 1)
	{
		return;
	}
	// Level 0 uses bits 4-7 and level 1 bits 8-11. A cell stores only its links to the upper row
	// and to the left; the links to the right and downwards are stored in the neighbours there.
	const u32 up = 1u << (4 * level + 4);
	const u32 left = 1u << (4 * level + 5);
	const u32 upLeft = 1u << (4 * level + 6);
	const u32 upRight = 1u << (4 * level + 7);
	auto clear = [&](i32 x, i32 y, u32 bits)
	{
		if (IsGridCell(x, y, level))
		{
			CellWords[CellIndex(x, y)] &= ~bits;
		}
	};
	// A cell outside the grid counts as blocking: nothing opens towards it.
	auto blocking = [&](i32 x, i32 y)
	{
		if (!IsGridCell(x, y, level))
		{
			return true;
		}
		const u32 word = CellWords[CellIndex(x, y)];
		return GetOccupancyCode(word, level) == eOccupancyStatic ||
			   (level == 0 && GetSurfaceKind(word) == eCellKindBridge);
	};
	const u32 footprint = singleCell ? OneCellFootprint : GetFootprintMask(direction);
	const u64 keep = model ? model->SideWords[(direction >> 6) & 3] : 0;
	const i32 cx = CellX();
	const i32 cy = CellY();
	for (i32 k = 0; k < 16; ++k)
	{
		const i32 row = k / 4;
		const i32 column = k % 4;
		if (!FootprintHasRowColumn(footprint, row, column))
		{
			continue;
		}
		const i32 x = cx + column - FootprintXOffset(footprint);
		const i32 y = cy + row - FootprintYOffset(footprint);
		// Each footprint cell has one nibble, first cell topmost: k = 0 reads bits 63-60, k = 5
		// reads bits 43-40. A set flag keeps the diagonal across that corner closed.
		const bool f0 = (keep >> (63 - 4 * k)) & 1;
		const bool f1 = (keep >> (62 - 4 * k)) & 1;
		const bool f2 = (keep >> (61 - 4 * k)) & 1;
		const bool f3 = (keep >> (60 - 4 * k)) & 1;
		clear(x, y, up | left | upLeft | upRight);
		// These four calls clear the cell's remaining links, held by the cells right, below, below
		// left and below right.
		clear(x + 1, y, left);
		clear(x, y + 1, up);
		clear(x - 1, y + 1, upRight);
		clear(x + 1, y + 1, upLeft);
		// The diagonal from (x - 1, y) to (x, y - 1) cuts this cell's corner without entering it.
		// It opens only if neither end blocks; the next three tests do the same for the other
		// corners.
		if (!blocking(x, y - 1) && !blocking(x - 1, y) && !f0)
		{
			clear(x - 1, y, upRight);
		}
		if (!blocking(x + 1, y) && !blocking(x, y - 1) && !f1)
		{
			clear(x + 1, y, upLeft);
		}
		if (!blocking(x, y + 1) && !blocking(x + 1, y) && !f2)
		{
			clear(x, y + 1, upRight);
		}
		if (!blocking(x - 1, y) && !blocking(x, y + 1) && !f3)
		{
			clear(x, y + 1, upLeft);
		}
	}
}

// Passes a mark to the installed drawing callback only if the object, its cell and its owner get
// through every filter below; otherwise nothing happens.
void CMapObject::MarkOnMinimap(i32 kind, i32 x, i32 y, i32 level, i32 set)
{
	if (!IsGridCell(x, y, level))
	{
		return;
	}
	u16 ownerMask = 0;
	i32 colour = 16;
	if (CObjectOwner* owner = GetObjectOwner())
	{
		// The & 15 keeps the shift within the 16-bit mask. An object without an owner keeps mask 0
		// and colour 16, and so skips the shown-players test.
		ownerMask = static_cast<u16>(1u << (owner->playerNumber & 15));
		colour = GetColourIndex();
	}
	if (!IsVisibleTo(MinimapView.viewingMask))
	{
		return;
	}
	// The plane holds one run of GridBlockCount entries per level; a bit set for any viewing
	// player suppresses the mark.
	if (FogPlane[level * GridBlockCount + BlockIndexOfCell(x, y)] & MinimapView.viewingMask)
	{
		return;
	}
	if (ownerMask != 0 && !(ownerMask & MinimapView.shownPlayersMask))
	{
		return;
	}
	if (x < MinimapView.left || x >= MinimapView.right || y < MinimapView.top || y >= MinimapView.bottom)
	{
		return;
	}
	if (MinimapDrawing.addMark)
	{
		MinimapDrawing.addMark(kind, ownerMask, colour, x, y, level, set);
	}
}
