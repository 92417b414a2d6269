/*
 * Finds ways for flyers over the height classes and packs them into path words. The straight line
 * does not use the cost grid. The costed way takes two calls in order: the flood fills
 * `RegionCostGrid` outwards from the goal, then the tracer walks down those costs from the start,
 * so nothing may write that grid in between. The push stamp counter at the end stands apart from
 * both.
 */
#include "level/AirPlanner.h"

#include "level/RegionGraph.h"
#include "level/RegionRoute.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/WorldObject.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

u16 PushStamp = 0;
PushStampClearFunction PushStampClearer = nullptr;

namespace
{
/** Direction of a step (dx, dy) with dx, dy in -1..1 (not both 0). */
i32 DirectionOfStep(i32 dx, i32 dy)
{
	// A step (1, 0) reads table[2][1] = 1. The -1 in the middle must not be packed: widened to 64
	// bits it would set every higher bit of the path.
	static const i32 table[3][3] = {{4, 3, 7}, {0, -1, 2}, {5, 1, 6}}; // [dx + 1][dy + 1]
	return table[dx + 1][dy + 1];
}

i32 HeightClass(i32 x, i32 y)
{
	return SmoothedHeights[CellIndex(x, y)] >> 12;
}

bool InCurrentLevel(i32 x, i32 y)
{
	return x >= CurrentLevelRect.left && x < CurrentLevelRect.right && y >= CurrentLevelRect.top &&
		   y < CurrentLevelRect.bottom;
}

/** Cost of stepping from height class @p from into height class @p to (climbs and falls over one level cost). */
i32 ClimbCost(i32 from, i32 to)
{
	// Falling from class 5 to 2 costs (5 - 2 - 1) * 5 * 4 = 40; climbing from 1 to 3 costs 1 * 3 =
	// 3.
	if (to < from - 1)
	{
		return (from - to - 1) * from * 4;
	}
	if (to > from + 1)
	{
		return from * (to - from + 1);
	}
	return 0;
}

struct SOpenCell
{
	u8 x, y;
	u16 cost;
};
std::vector<SOpenCell> AirOpenList;
/** The goal of the last flood. */
i32 AirGoalX = -1, AirGoalY = -1;
} // namespace

u64 PlanAirLine(i32 x, i32 y, i32 goalX, i32 goalY, i32)
{
	const i32 dx = goalX - x;
	const i32 dy = goalY - y;
	const bool alongX = std::abs(dx) > std::abs(dy);
	const i32 steps = alongX ? std::abs(dx) : std::abs(dy);
	u64 path = 0;
	i32 count = 0;
	i32 px = x, py = y;
	for (i32 i = 1; i <= steps && count < MaxPathDirections; ++i)
	{
		// The longer axis moves one cell per turn and the other follows by truncating division, so
		// no step exceeds one cell. From (0, 0) to (4, 2) y runs 0, 1, 1, 2, which packs the
		// directions 1, 6, 1, 6.
		const i32 cx = alongX ? x + (dx > 0 ? i : -i) : x + i * dx / std::abs(dy);
		const i32 cy = alongX ? y + i * dy / std::abs(dx) : y + (dy > 0 ? i : -i);
		if (cx < 0 || cx >= GridSize || cy < 0 || cy >= GridSize || SmoothedHeights[CellIndex(cx, cy)] > 0xEFFF)
		{
			break;
		}
		path |= static_cast<u64>(DirectionOfStep(cx - px, cy - py)) << (3 * count++);
		px = cx;
		py = cy;
	}
	// A line cut short by a border cell gets the bit too; one that fills all 19 places does not.
	if (count < MaxPathDirections)
	{
		path |= PathComplete;
	}
	return path | static_cast<u64>(count) << PathCountShift;
}

u64 AppendPath(u64 a, u64 b)
{
	const i32 countA = PathCount(a);
	if (countA == 0)
	{
		return b ? b : a;
	}
	const i32 total = std::min(countA + PathCount(b), MaxPathDirections);
	u64 path = a & ((1ull << (3 * countA)) - 1);
	for (i32 i = countA; i < total; ++i)
	{
		path |= static_cast<u64>(PathDirection(b, i - countA)) << (3 * i);
	}
	return path | (a & (PathComplete | PathRouteChanged)) | static_cast<u64>(total) << PathCountShift;
}

i32 FloodAirDistances(i32 x, i32 y, i32 goalX, i32 goalY)
{
	std::fill_n(RegionCostGrid, GridCellCount, CostUnreached);
	AirOpenList.clear();
	AirGoalX = goalX;
	AirGoalY = goalY;
	if (!InCurrentLevel(goalX, goalY) || !InCurrentLevel(x, y))
	{
		return 0;
	}
	RegionCostGrid[CellIndex(goalX, goalY)] = 0;
	// Kept sorted by cost, cheapest last, so that taking the cheapest is a pop.
	AirOpenList.push_back({static_cast<u8>(goalX), static_cast<u8>(goalY), 0});
	i32 found = -1;
	i32 lastCost = 0;
	// Once the start has a cost, the flood goes on until the last step it tried costs more than
	// that.
	while (!AirOpenList.empty() && !(found >= 0 && lastCost > found))
	{
		const SOpenCell c = AirOpenList.back();
		AirOpenList.pop_back();
		const i32 o = HeightClass(c.x, c.y);
		for (i32 d = 0; d < 8; ++d)
		{
			const i32 nx = c.x + DirectionDx[d];
			const i32 ny = c.y + DirectionDy[d];
			if (!InCurrentLevel(nx, ny))
			{
				if (IsGridCell(nx, ny, 0))
				{
					// `TraceAirPath` tests just the grid bounds; this mark keeps it from leaving
					// the level.
					RegionCostGrid[CellIndex(nx, ny)] = CostBlocked;
				}
				continue;
			}
			u16& cost = RegionCostGrid[CellIndex(nx, ny)];
			const i32 m = HeightClass(nx, ny);
			if (cost == CostBlocked || m == 15 || std::abs(m - o) >= 8)
			{
				continue;
			}
			const i32 step = m + ClimbCost(o, m) + (AirLayerGrid[CellIndex(nx, ny)] ? 64 : 0);
			const i32 newCost = c.cost + step;
			lastCost = newCost;
			if (newCost >= cost || newCost >= CostBlocked)
			{
				continue;
			}
			// The cell was reached before at a higher cost, so its old entry, if still waiting,
			// goes before the new one is inserted.
			if (cost != CostUnreached)
			{
				const auto at = std::find_if(AirOpenList.begin(), AirOpenList.end(),
											 [&](const SOpenCell& e) { return e.x == nx && e.y == ny; });
				if (at != AirOpenList.end())
				{
					AirOpenList.erase(at);
				}
			}
			cost = static_cast<u16>(newCost);
			const SOpenCell entry{static_cast<u8>(nx), static_cast<u8>(ny), cost};
			AirOpenList.insert(std::upper_bound(AirOpenList.begin(), AirOpenList.end(), entry,
												[](const SOpenCell& a, const SOpenCell& b) { return a.cost > b.cost; }),
							   entry);
			if (nx == x && ny == y)
			{
				found = newCost;
			}
		}
	}
	return found > 0 ? found : 0;
}

u64 TraceAirPath(i32 x, i32 y, i32)
{
	u64 path = 0;
	i32 count = 0;
	if (!IsGridCell(x, y, 0))
	{
		return 0;
	}
	while (count < MaxPathDirections)
	{
		const i32 f = RegionCostGrid[CellIndex(x, y)];
		const i32 a = HeightClass(x, y);
		const i32 v = AirLayerGrid[CellIndex(x, y)] ? 64 : 0;
		i32 best = -1;
		// Starting at the current cost makes each move go strictly downhill, so the walk cannot
		// circle. With classes b = 1 and a = 3, t = 10 and v = 0, the test below holds for f = 10
		// + 3 + 3 = 16.
		i32 bestCost = f;
		for (i32 d = 0; d < 8; ++d)
		{
			const i32 nx = x + DirectionDx[d];
			const i32 ny = y + DirectionDy[d];
			if (!IsGridCell(nx, ny, 0))
			{
				continue;
			}
			const i32 t = RegionCostGrid[CellIndex(nx, ny)];
			const i32 b = HeightClass(nx, ny);
			// The flood stepped from r into the current cell: its cost plus that step gives the current cost.
			if (std::abs(a - b) < 8 && t < bestCost && t + a + ClimbCost(b, a) + v == f)
			{
				best = d;
				bestCost = t;
			}
		}
		if (best < 0)
		{
			break;
		}
		path |= static_cast<u64>(best) << (3 * count++);
		x += DirectionDx[best];
		y += DirectionDy[best];
		if (bestCost == 0)
		{
			path |= PathComplete;
			break;
		}
	}
	return path | static_cast<u64>(count) << PathCountShift;
}

u16 NextPushStamp()
{
	if (PushStamp <= 0xFFFD)
	{
		PushStamp = static_cast<u16>(PushStamp + 2);
		return PushStamp;
	}
	// Two more would overflow the counter, so old stamps are cleared before low values are handed
	// out again. Without a clearer installed they stay.
	for (CBlockObjectList* list : BlockObjectLists)
	{
		for (i32 i = 0; list && i < list->count;)
		{
			CWorldObject* object = list->items[i];
			if (!object || !(object->flags & 1))
			{
				// The index stays, so the entry that then stands in this place is looked at too.
				RemoveBlockListEntry(*list, i);
				continue;
			}
			if (IsClassId(object->GetTypeId(), eClassMovingUnit) && !object->carrier && PushStampClearer)
			{
				PushStampClearer(object);
			}
			++i;
		}
	}
	PushStamp = 1;
	return PushStamp;
}
