// The cell search of the route planner on the shipped maps: over many random queries, with units and buildings marked
// on the cells and a range of unit tables, it gives every cell of the search area the cost that the plain best-first
// search gives it (a binary heap of (cost, cell) pairs, each neighbour's passage looked at first), and the same answer.
// The costs left in the grid are what the trace walks and what the planner's closed-link retry reads, so a search that
// took the cells in another order, or reached one more or one fewer, would change the units' ways.
#include "databuilder/SkirmishMaps.h"
#include "level/LevelFixture.h"
#include "level/RegionGraph.h"
#include "level/RegionRoute.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace
{
/** The passage test written out from the cell that holds each passage bit (the moving cell, or its neighbour for E,
 * S, SE and SW). */
bool ReferencePassageOpen(i32 x, i32 y, i32 d, i32 level)
{
	static const i32 testedDx[8] = {0, 1, 0, 0, 0, 0, 1, -1};
	static const i32 testedDy[8] = {0, 0, 1, 0, 0, 0, 1, 1};
	const i32 nx = x + DirectionDx[d];
	const i32 ny = y + DirectionDy[d];
	const i32 tx = x + testedDx[d];
	const i32 ty = y + testedDy[d];
	if (!IsGridCell(x, y, level) || !IsGridCell(nx, ny, level) || !IsGridCell(tx, ty, level))
	{
		return false;
	}
	const u32 bit = 4u + 4u * static_cast<u32>(level) + static_cast<u32>(d & 1) + static_cast<u32>(d / 4) * 2u;
	return ((CellWords[CellIndex(tx, ty)] >> bit) & 1) != 0;
}

/** The plain search over @p grid: a cell's cost is fixed when it is first reached; the search ends when the start cell
 * is taken from the heap (its cost) or the heap runs empty (0). */
i32 ReferenceCellSearch(u16* grid, i32 x, i32 y, i32 targetX, i32 targetY, i32 level, const u16* stepTimes,
						const u16* occupancyCosts)
{
	typedef std::pair<u32, i32> SEntry;
	std::vector<SEntry> heap;
	const i32 start = CellIndex(x, y);
	grid[CellIndex(targetX, targetY)] = 0;
	heap.push_back({0, CellIndex(targetX, targetY)});
	while (!heap.empty())
	{
		std::pop_heap(heap.begin(), heap.end(), std::greater<>());
		const SEntry entry = heap.back();
		heap.pop_back();
		if (entry.second == start)
		{
			return static_cast<i32>(entry.first);
		}
		const i32 cx = entry.second & 255;
		const i32 cy = entry.second >> 8;
		for (i32 d = 0; d < 8; ++d)
		{
			const i32 nx = cx + DirectionDx[d];
			const i32 ny = cy + DirectionDy[d];
			if (!IsGridCell(nx, ny, level))
			{
				continue;
			}
			const i32 cell = CellIndex(nx, ny);
			const u32 word = CellWords[cell];
			const bool step =
				ReferencePassageOpen(cx, cy, d, level) || GetOccupancyCode(word, level) == eOccupancyStatic;
			if (!step || grid[cell] != CostUnreached)
			{
				continue;
			}
			const u32 v = stepTimes[GetPassabilityKind(nx, ny, level)];
			const u32 w = occupancyCosts[GetOccupancyCode(word, level)];
			const u32 cost = entry.first + v + w;
			if (v == 0 || w == 0xFFFF || cost >= 0xFFFF)
			{
				grid[cell] = CostBlocked;
				continue;
			}
			grid[cell] = static_cast<u16>(cost);
			heap.push_back({cost, cell});
			std::push_heap(heap.begin(), heap.end(), std::greater<>());
		}
	}
	return 0;
}

/** Step tables by cell kind: a tracked unit, a hover unit (water too), a slow unit that avoids sand, and a walled
 * table whose sums reach 0xFFFF after a few cells. */
const u16 SearchStepTables[4][16] = {
	{8, 10, 12, 14, 8, 10, 16, 20, 0, 0, 0, 0, 0, 0, 0, 0},
	{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 0, 0, 0, 0, 0},
	{40, 41, 300, 300, 45, 50, 60, 0, 0, 0, 0, 0, 0, 0, 0, 0},
	{9000, 9000, 9000, 9000, 9000, 9000, 9000, 9000, 0, 0, 0, 0, 0, 0, 0, 0},
};
/** Occupancy cost tables: a unit that drives through its own side's units, one that waits for units and enters
 * buildings' cells, and one for which every mark is a wall. */
const u16 SearchOccupancyTables[3][8] = {
	{0, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
	{0, 30, 60, 90, 5, 0xFFFF, 0xFFFF, 0xFFFF},
	{0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
};
} // namespace

class CellSearchSampleTest : public CLevelFixture
{
protected:
	void SetUp() override
	{
		CLevelFixture::SetUp();
		CDataSet data(DataRoot());
		AddSkirmishMaps(data);
		ASSERT_EQ(data.GetFailures(), 0);
		Rescan();
	}

	/** A random cell of the map that has a region in @p plane, or x -1 after many misses. */
	static std::pair<i32, i32> RandomRegionCell(std::mt19937& random, const CLevelMap& map, i32 plane)
	{
		for (i32 attempt = 0; attempt < 10000; ++attempt)
		{
			const i32 x = map.x0 + static_cast<i32>(random() % static_cast<u32>(map.x1 - map.x0));
			const i32 y = map.y0 + static_cast<i32>(random() % static_cast<u32>(map.y1 - map.y0));
			if (RegionAt(x, y, plane))
			{
				return {x, y};
			}
		}
		return {-1, -1};
	}

	/** Marks occupancy codes 1..4 on about one cell in @p share of the map, on both levels, as units and buildings do
	 * in a game; answers the cell words to put back. */
	static std::vector<u32> MarkCells(std::mt19937& random, const CLevelMap& map, u32 share)
	{
		std::vector<u32> words(CellWords, CellWords + GridCellCount);
		for (i32 y = map.y0; y < map.y1; ++y)
		{
			for (i32 x = map.x0; x < map.x1; ++x)
			{
				for (i32 level = 0; level < 2; ++level)
				{
					if (random() % share == 0)
					{
						const u32 shift = 12 + 3 * static_cast<u32>(level);
						const u32 code = 1 + random() % 4;
						CellWords[CellIndex(x, y)] = (CellWords[CellIndex(x, y)] & ~(7u << shift)) | code << shift;
					}
				}
			}
		}
		return words;
	}
};

TEST_F(CellSearchSampleTest, TheSearchCostsEveryCellAsThePlainSearchOnTheShippedMaps)
{
	std::mt19937 random(107);
	std::vector<u16> reference(GridCellCount);
	for (const GUID& guid : {SampleMissionGuid, HighlandsMissionGuid, CrossroadsMissionGuid, RiversideMissionGuid})
	{
		ASSERT_EQ(StartLevel(guid, 0, 15, 0, 0), 1);
		const CLevelMap& map = *LevelTable[0];
		i32 searches = 0;
		i32 reached = 0;
		for (const u32 share : {1000u, 12u, 4u})
		{
			const std::vector<u32> words = MarkCells(random, map, share);
			for (i32 query = 0; query < 150; ++query)
			{
				// Mostly the land plane; the hover plane and the tunnel level now and then.
				const i32 level = query % 10 == 9 ? 1 : 0;
				const i32 plane = level * 2 + (query % 3 == 2 ? 1 : 0);
				const auto [x, y] = RandomRegionCell(random, map, plane);
				const auto [gx, gy] = RandomRegionCell(random, map, plane);
				if (x < 0 || gx < 0)
				{
					continue;
				}
				// The search area of a plan: the first regions of the route from the start's region towards the goal's
				// (or the start's region alone), the target in the last of them.
				CRegionNode* r0 = RegionAt(x, y, plane);
				CRegionNode* goal = RegionAt(gx, gy, plane);
				CRegionRoute route;
				u32 linkMask = 0;
				if (goal == r0 || !SearchRegionGraph(r0, goal) || !BuildRegionRoute(r0, goal, route, linkMask))
				{
					route.SetSize(0, -1, 1);
					r0->AddRef();
					route.Add(r0);
				}
				const i32 k = std::min(route.count - 1, 2);
				i32 tx = gx, ty = gy;
				if (RegionAt(gx, gy, plane) != route.items[k])
				{
					tx = route.items[k]->representativeX;
					ty = route.items[k]->representativeY;
				}
				std::fill(RegionCostGrid, RegionCostGrid + GridCellCount, CostBlocked);
				(void)PrepareSearchArea(route.items[0], k >= 1 ? route.items[1] : nullptr,
										k >= 2 ? route.items[2] : nullptr);
				std::copy(RegionCostGrid, RegionCostGrid + GridCellCount, reference.begin());
				const u16* steps = SearchStepTables[query % 4];
				const u16* occupancy = SearchOccupancyTables[query % 3];
				const i32 expected = ReferenceCellSearch(reference.data(), x, y, tx, ty, level, steps, occupancy);
				const i32 cost = SearchCellCosts(x, y, tx, ty, level, steps, occupancy);
				ASSERT_EQ(cost, expected)
					<< "from " << x << "," << y << " to " << tx << "," << ty << " level " << level;
				ASSERT_EQ(std::memcmp(RegionCostGrid, reference.data(), sizeof(u16) * GridCellCount), 0)
					<< "from " << x << "," << y << " to " << tx << "," << ty << " level " << level;
				++searches;
				reached += cost > 0;
				route.SetSize(0, -1, 1);
			}
			std::copy(words.begin(), words.end(), CellWords);
		}
		// The queries are worth something only when many of them find a way and some do not.
		EXPECT_GT(searches, 300);
		EXPECT_GT(reached, searches / 3);
		EXPECT_LT(reached, searches);
		RemoveAllLevels();
	}
}
