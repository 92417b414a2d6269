/** @file
 * The builder's work positions: the cells it stands on to work a line, a tunnel, a bridge or a building.
 */
#include "buildings/Building.h"
#include "level/LevelMap.h"
#include "units/Builder.h"
#include "units/BuilderInternal.h"
#include "world/CellGrid.h"
#include "world/CellLine.h"
#include "world/ClassIds.h"

using namespace BuilderInternal;

namespace
{
/**
 * The choice among candidate cells: a free cell (or the builder's own) is acceptable, a cell held by a unit that can
 * move away (occupancy 1..3) a fallback. The first acceptable cell beats any fallback, later ones only when strictly
 * nearer; fallbacks count only while nothing acceptable was found, and only when strictly nearer.
 */
struct SWorkCellChoice
{
	// Held by reference, so the position measured from must outlive the choice.
	const CPosition& from;
	i32 level;
	bool taken = false;
	bool acceptable = false;
	// Means something only while taken is set; it belongs to the cell held in cell.
	i32 best = 0;
	CMapPoint cell{0, 0, 0};

	// Judges the ground only and leaves occupancy to the callers. Kind 6 is refused on level 0 but
	// accepted on other levels.
	static bool Standable(i32 x, i32 y, i32 level)
	{
		const u32 kind = GetPassabilityKind(x, y, level);
		return IsGridCell(x, y, level) && kind <= 7 && !(level == 0 && kind == 6);
	}

	void Consider(i32 x, i32 y)
	{
		if (!Standable(x, y, level))
		{
			return;
		}
		const u32 code = GetOccupancyCode(CellWords[CellIndex(x, y)], level);
		// Positions count 256 units to a cell, so an x of 1408 lies in cell 5, at its centre (5 *
		// 256 + 128).
		const bool own = x == (from.x >> 8) && y == (from.y >> 8);
		const bool free = code == 0 || own;
		if (!free && (code < 1 || code > 3))
		{
			return;
		}
		const i32 dx = from.x - (256 * x + 128);
		const i32 dy = from.y - (256 * y + 128);
		const i32 distance = OctagonalLength(dx, dy);
		if (free)
		{
			// The distance test applies only between acceptable cells. With a fallback held at
			// 256, a free cell at 512 still replaces it, and a later fallback at 100 is then
			// refused. Equal distances keep the earlier cell, so the caller's scan order settles
			// ties.
			if (acceptable && distance >= best)
			{
				return;
			}
			acceptable = true;
		}
		else if (acceptable || (taken && distance >= best))
		{
			return;
		}
		taken = true;
		best = distance;
		// The z stays 0 whatever level was searched; the caller has to supply the level itself.
		cell = CMapPoint{static_cast<u16>(x), static_cast<u16>(y), 0};
	}
};
} // namespace

// Without a wall job, a previous tower or a job cell there is no link to keep clear, so every cell
// passes. Otherwise the tower judges the cell against the line to the centre of the first job
// cell.
i32 CBuilder::IsOffTowerLink(i32 x, i32 y)
{
	CBuilding* tower = buildingWalls ? AsBuilding(previousTower) : nullptr;
	if (!tower || jobCells.Count() == 0)
	{
		return 1;
	}
	const CPosition first{static_cast<u16>(jobCells[0].x * 256 + 128), static_cast<u16>(jobCells[0].y * 256 + 128), 0};
	return tower->IsCellOffLine(first, x, y);
}

// Tests the slope through the four corner heights of the cell. The far corner at x + 1, y + 1 must
// also be on the grid, or the height lookup would leave it. Corners on level 1 without a pending
// change count as a flat 2048.
i32 CBuilder::IsStandCellLevel(i32 x, i32 y, i32 level)
{
	const u32 kind = GetPassabilityKind(x, y, level);
	if (!IsGridCell(x + 1, y + 1, level) || kind > 7)
	{
		return 0;
	}
	// A vertex that a pending change will move counts at its target height.
	auto height = [&](i32 vx, i32 vy)
	{
		for (const CTerrainChange& change : terrainChanges)
		{
			if (change.x == vx && change.y == vy)
			{
				return change.target;
			}
		}
		return level == 1 ? 2048 : static_cast<i32>(TerrainHeights[CellIndex(vx, vy)]);
	};
	// The corners go round the cell in order, not row by row.
	return IsCellSlopeWalkable(height(x, y), height(x + 1, y), height(x + 1, y + 1), height(x, y + 1));
}

// Looks only at the four side neighbours. On failure out is still overwritten, with cell 0, 0, so
// the return value must be checked first.
i32 CBuilder::FindStandCellNear(i32 x, i32 y, i32 level, CMapPoint& out)
{
	SWorkCellChoice choice{position, level};
	// Row by row, each row with x rising.
	static const i32 offsets[4][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
	for (const auto& offset : offsets)
	{
		if (IsInsideMap(x + offset[0], y + offset[1], level))
		{
			choice.Consider(x + offset[0], y + offset[1]);
		}
	}
	out = choice.cell;
	return choice.taken ? 1 : 0;
}

// Wraps SearchLineWorkPosition so that a trench can be searched on its future profile. Returns 0
// and leaves out alone when there is no level map or no job cell.
i32 CBuilder::FindLineWorkPosition(i32 kind, CMapPoint& out, i32 radius)
{
	const CLevelMap* map = GetLevelMap();
	if (!map || jobCells.Count() == 0)
	{
		return 0;
	}
	const i32 fx = jobCells[0].x;
	const i32 fy = jobCells[0].y;
	// Trench stands are judged on the land as the trench will leave it: the profile of the first cell is worked
	// out into the terrain changes for the search, and the pending changes and timer of the job are put back after.
	const bool trench = kind == buildTrench;
	CTerrainChangeArray pending;
	const i32 timer = jobTimer;
	if (trench)
	{
		for (const CTerrainChange& change : terrainChanges)
		{
			pending.Add(change);
		}
		// The timer is borrowed along with the changes. The search has to run after the profile is
		// built and before the restore, because IsStandCellLevel reads terrainChanges.
		jobTimer = Value(56);
		BuildTrenchProfile();
		ComputeTrenchHeights();
	}
	const i32 found = SearchLineWorkPosition(kind, out, radius, fx, fy);
	if (trench)
	{
		// Emptied first, or the trial profile would stay mixed in with the changes of the job.
		terrainChanges.SetSize(0, -1, 1);
		for (const CTerrainChange& change : pending)
		{
			terrainChanges.Add(change);
		}
		jobTimer = timer;
	}
	return found;
}

// Tries the preferred stands along the line first and returns the first that is free; only when
// none fits does it scan the cells around the first job cell (fx, fy) for the best choice.
i32 CBuilder::SearchLineWorkPosition(i32 kind, CMapPoint& out, i32 radius, i32 fx, i32 fy)
{
	const bool trench = kind == buildTrench;
	// Stricter than Consider: a cell held by another unit is refused here even if that unit could
	// move away. Such cells get their chance in the scan below.
	auto freeStand = [&](i32 x, i32 y)
	{
		return IsInsideMap(x, y, 0) && SWorkCellChoice::Standable(x, y, 0) && (!trench || IsStandCellLevel(x, y, 0)) &&
			   (GetOccupancyCode(CellWords[CellIndex(x, y)], 0) == 0 || (x == CellX() && y == CellY()));
	};
	auto take = [&](i32 x, i32 y)
	{
		out = CMapPoint{static_cast<u16>(x), static_cast<u16>(y), 0};
		return 1;
	};
	// The line turns a corner when the previous cell differs from the first in both axes. The
	// stand is then the cell opposite the current one: with previous (4, 4), current (5, 4) and
	// first (5, 5), x stays 5 and y becomes 6.
	if (kind == buildTrench && previousCell.z && previousCell.x != fx && previousCell.y != fy)
	{
		const i32 x = currentCell.x == fx ? fx : fx + (currentCell.x < fx ? 1 : -1);
		const i32 y = currentCell.x == fx ? fy + (currentCell.y <= fy ? 1 : -1) : fy;
		if (freeStand(x, y))
		{
			return take(x, y);
		}
	}
	if (kind == buildTrench || kind == buildFlatTerrain)
	{
		if (currentCell.z)
		{
			const bool ownStand = IsInsideMap(currentCell.x, currentCell.y, 0) &&
								  SWorkCellChoice::Standable(currentCell.x, currentCell.y, 0) &&
								  (GetOccupancyCode(CellWords[CellIndex(currentCell.x, currentCell.y)], 0) == 0 ||
								   (currentCell.x == CellX() && currentCell.y == CellY()));
			// Levelling does not test the slope of the stand.
			if (trench ? freeStand(currentCell.x, currentCell.y) : ownStand)
			{
				return take(currentCell.x, currentCell.y);
			}
			// Second choice, reached only when the current cell is set but cannot be used.
			if (kind == buildTrench && previousCell.z && freeStand(previousCell.x, previousCell.y))
			{
				return take(previousCell.x, previousCell.y);
			}
		}
		else if (jobCells.Count() >= 2)
		{
			// The cell before the first, continuing the line backwards.
			const i32 sx = jobCells[1].x;
			const i32 sy = jobCells[1].y;
			const i32 x = sx == fx ? fx : fx + (sx > fx ? -1 : 1);
			const i32 y = sx == fx ? fy + (sy > fy ? -1 : 1) : fy;
			// For a line starting (5, 5), (6, 5) this is cell (4, 5).
			if (freeStand(x, y))
			{
				return take(x, y);
			}
		}
	}
	// Walls, bridges and tunnels are worked from a side neighbour only, so a larger radius adds
	// nothing for them; trenches and levelling may also use the diagonals.
	const bool fourOnly = kind == buildWall || (kind >= buildWideBridge && kind <= buildNarrowTunnel);
	SWorkCellChoice choice{position, 0};
	auto search = [&](i32 r, bool ringOnly)
	{
		for (i32 y = fy - r; y <= fy + r; ++y)
		{
			for (i32 x = fx - r; x <= fx + r; ++x)
			{
				const i32 dx = x > fx ? x - fx : fx - x;
				const i32 dy = y > fy ? y - fy : fy - y;
				// The job cell itself is never a stand. The map test comes before the tests that
				// look at the cell.
				if ((dx == 0 && dy == 0) || !IsInsideMap(x, y, 0) || (fourOnly && dx + dy != 1) ||
					(ringOnly && dx != r && dy != r) || (kind == buildWall && !IsOffTowerLink(x, y)) ||
					(trench && !IsStandCellLevel(x, y, 0)))
				{
					continue;
				}
				choice.Consider(x, y);
			}
		}
	};
	search(radius, false);
	// A trench gets a second try on the 16 border cells of the 5 by 5 square; the inner cells are
	// skipped.
	if (!choice.taken && kind == buildTrench)
	{
		search(2, true);
	}
	out = choice.cell;
	return choice.taken ? 1 : 0;
}

// Prefers standing still, then the job cell before this one, then the nearest open and empty side
// neighbour. An index outside the job returns 0 without touching out.
i32 CBuilder::FindTunnelWorkPosition(i32 index, CMapPoint& out)
{
	if (index < 0 || index >= jobCells.Count())
	{
		return 0;
	}
	const i32 cx = jobCells[index].x;
	const i32 cy = jobCells[index].y;
	auto openAndFree = [&](i32 x, i32 y)
	{
		return IsGridCell(x, y, 1) && (CellWords[CellIndex(x, y)] & CellTunnelOpen) &&
			   (GetOccupancyCode(CellWords[CellIndex(x, y)], 1) == 0 || (x == CellX() && y == CellY()));
	};
	// Being beside the cell is enough here; neither the open flag nor occupancy is asked for the
	// builder's own cell.
	if (IsFourNeighbour(CellX(), CellY(), cx, cy))
	{
		out = CMapPoint{static_cast<u16>(CellX()), static_cast<u16>(CellY()), 1};
		return 1;
	}
	if (index > 0)
	{
		const CMapPoint& before = jobCells[index - 1];
		if (IsFourNeighbour(before.x, before.y, cx, cy) && openAndFree(before.x, before.y))
		{
			out = CMapPoint{before.x, before.y, 1};
			return 1;
		}
	}
	static const i32 offsets[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
	i32 best = -1;
	for (const auto& offset : offsets)
	{
		const i32 x = cx + offset[0];
		const i32 y = cy + offset[1];
		if (!IsGridCell(x, y, 1) || !(CellWords[CellIndex(x, y)] & CellTunnelOpen) ||
			GetOccupancyCode(CellWords[CellIndex(x, y)], 1) != 0)
		{
			continue;
		}
		const i32 cost = OctagonalLength(10 * (x - CellX()), 10 * (y - CellY()));
		// Only a strictly lower cost replaces the choice, so ties go to the earlier offset: x - 1,
		// x + 1, y - 1, y + 1.
		if (best < 0 || cost < best)
		{
			best = cost;
			out = CMapPoint{static_cast<u16>(x), static_cast<u16>(y), 1};
		}
	}
	return best >= 0 ? 1 : 0;
}

// Stores the stand for the current job in workX, workY and workLevel. When a search finds nothing,
// the job's own cell is stored instead, so failure is not reported; without a usable job it is the
// builder's own cell.
i32 CBuilder::ComputeWorkPosition()
{
	CMapPoint cell{0, 0, 0};
	auto set = [&](i32 x, i32 y, i32 level)
	{
		workX = static_cast<u8>(x);
		workY = static_cast<u8>(y);
		workLevel = static_cast<u8>(level);
	};
	const i32 kind = jobKind;
	const bool indexValid = currentIndex >= 0 && currentIndex < jobCells.Count();
	if (kind == buildBuilding && IsOfClass(site, eClassMapObject))
	{
		// A cell beside the footprint, keeping off the building's entrance cells.
		const CMapObject* held = static_cast<const CMapObject*>(site);
		CBuilding* shape = AsBuilding(building ? building : site);
		// Without a building shape these stay -1 and match no map cell, so nothing is excluded.
		i32 entrance[4] = {-1, -1, -1, -1};
		if (shape)
		{
			shape->GetEntranceCells(buildX, buildY, buildDirection, entrance[0], entrance[1], entrance[2], entrance[3]);
		}
		SWorkCellChoice choice{position, buildLevel};
		// Scans 9 by 9 cells around the build cell and lets IsAdjacentAt pick those beside the
		// footprint; neighbours more than 4 cells away are not considered.
		for (i32 y = buildY - 4; y <= buildY + 4; ++y)
		{
			for (i32 x = buildX - 4; x <= buildX + 4; ++x)
			{
				const bool isEntrance =
					(x == entrance[0] && y == entrance[1]) || (x == entrance[2] && y == entrance[3]);
				if (!isEntrance && IsInsideMap(x, y, buildLevel) &&
					held->IsAdjacentAt(buildX, buildY, buildLevel, buildDirection, x, y, buildLevel))
				{
					choice.Consider(x, y);
				}
			}
		}
		if (choice.taken)
		{
			set(choice.cell.x, choice.cell.y, buildLevel);
		}
		else
		{
			set(buildX, buildY, buildLevel);
		}
	}
	else if (IsLineKind(kind) && jobCells.Count() > 0)
	{
		if (FindLineWorkPosition(kind, cell, 1))
		{
			set(cell.x, cell.y, 0);
		}
		else
		{
			set(jobCells[0].x, jobCells[0].y, 0);
		}
	}
	else if (IsBridgeKind(kind) && InRampPhase())
	{
		// The bridge planner set the position of the ramp phase.
	}
	else if (IsBridgeKind(kind) && indexValid)
	{
		if (FindBridgeWorkPosition(currentIndex, cell))
		{
			set(cell.x, cell.y, 0);
		}
		else
		{
			set(jobCells[currentIndex].x, jobCells[currentIndex].y, 0);
		}
	}
	else if (IsTunnelKind(kind) && indexValid)
	{
		if (FindTunnelWorkPosition(currentIndex, cell))
		{
			set(cell.x, cell.y, 1);
		}
		else
		{
			set(jobCells[currentIndex].x, jobCells[currentIndex].y, 1);
		}
	}
	else
	{
		set(CellX(), CellY(), Level());
	}
	// Only the x of the stand; the y and level are read from the members.
	return workX;
}
