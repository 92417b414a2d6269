#include "level/RegionGraph.h"

#include "LevelFixture.h"
#include "base/GameTick.h"
#include "level/RegionRoute.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace
{
/** Teleport destinations of the hand-made levels: cell (x, y, level) -> destination. */
std::map<std::tuple<i32, i32, i32>, std::tuple<i32, i32, i32>> RegionTestTeleports;

u32 RegionTestLinkSource(i32 index, i32& x, i32& y, i32& level)
{
	if (index == 0)
	{
		const auto found = RegionTestTeleports.find({x, y, level});
		if (found == RegionTestTeleports.end())
		{
			return 0xFFFF;
		}
		std::tie(x, y, level) = found->second;
		return 0x100;
	}
	// Index i: the i-th teleport whose destination is this cell.
	i32 seen = 0;
	for (const auto& [from, to] : RegionTestTeleports)
	{
		if (to == std::make_tuple(x, y, level) && ++seen == index)
		{
			std::tie(x, y, level) = from;
			return 0x100;
		}
	}
	return 0xFFFF;
}

/** Step times of a land unit by cell kind, and occupancy costs (static objects closed). */
const u16 RegionTestLandSteps[16] = {4, 5, 3, 3, 3, 3, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0};
const u16 RegionTestOccupancy[8] = {0, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};

/** The cell reached by following @p path from (@p x, @p y). */
std::pair<i32, i32> FollowPath(u64 path, i32 x, i32 y)
{
	for (i32 i = 0; i < PathCount(path); ++i)
	{
		x += DirectionDx[PathDirection(path, i)];
		y += DirectionDy[PathDirection(path, i)];
	}
	return {x, y};
}
} // namespace

/** A hand-made level of 48 x 32 cells (3 x 2 blocks) at the grid's origin, all open land at first. */
class RegionGraphTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ClearCellGrid();
		RegionTestTeleports.clear();
		CellLinkSource = RegionTestLinkSource;
		map = new CLevelMap;
		map->x1 = 48;
		map->y1 = 32;
		// Open land: every passage of both levels open (the tunnel level's count only where it is dug).
		for (i32 y = 0; y < 33; ++y)
		{
			for (i32 x = 0; x < 49; ++x)
			{
				CellWords[CellIndex(x, y)] = 0xFF0;
			}
		}
	}
	void TearDown() override
	{
		route.SetSize(0, -1, 1);
		delete map;
		CellLinkSource = nullptr;
		ClearCellGrid();
	}

	i32 Rebuild(i32 level = 0) { return RebuildRegions(*map, 0, 0, 48, 32, level); }
	static i32 Regions(i32 bx, i32 by, i32 level = 0) { return RegionBlocks[level * 256 + by * 16 + bx].count; }
	static i32 Number(i32 x, i32 y, i32 plane) { return RegionCells[plane * GridCellCount + CellIndex(x, y)]; }
	/** Water in column @p x over the whole level. */
	static void WaterColumn(i32 x)
	{
		for (i32 y = 0; y < 32; ++y)
		{
			CellWords[CellIndex(x, y)] = (CellWords[CellIndex(x, y)] & ~0xFu) | 8;
		}
	}
	/** Closes every passage between columns @p x - 1 and @p x, rows @p ya..yb - 1. */
	static void Wall(i32 x, i32 ya, i32 yb)
	{
		for (i32 y = ya; y < yb; ++y)
		{
			CellWords[CellIndex(x, y)] &= ~0x60u;     // west edge, north-west corner
			CellWords[CellIndex(x - 1, y)] &= ~0x80u; // north-east corner
			CellWords[CellIndex(x, y + 1)] &= ~0x40u; // the north-west corner below
		}
	}
	u64 Plan(i32 x, i32 y, i32 gx, i32 gy, i32 level = 0, i32 goalLevel = 0)
	{
		return PlanRegionRoute(x, y, level, gx, gy, goalLevel, 0, RegionTestLandSteps, RegionTestOccupancy, route);
	}

	CLevelMap* map = nullptr;
	CRegionRoute route;
};

TEST_F(RegionGraphTest, OpenLandGivesOneLandAndOneMixedRegionPerBlockLinkedToItsEightNeighbours)
{
	ASSERT_EQ(Rebuild(), 1);
	for (i32 block = 0; block < 6; ++block)
	{
		EXPECT_EQ(Regions(block % 3, block / 3), 2) << block;
	}
	EXPECT_EQ(Number(5, 5, 0), 1);
	EXPECT_EQ(Number(5, 5, 1), 2);
	CRegionNode* land = RegionAt(20, 20, 0);
	ASSERT_NE(land, nullptr);
	EXPECT_EQ(land->MovementClass(), 0);
	EXPECT_EQ(land->representativeX, 24);
	EXPECT_EQ(land->representativeY, 24);
	EXPECT_EQ(land->x0, 16);
	EXPECT_EQ(land->y1, 32);
	// Block (1, 1) touches all five other blocks; every link is symmetric with one cost.
	EXPECT_EQ(land->neighbours.count, 5);
	for (i32 i = 0; i < land->neighbours.count; ++i)
	{
		CRegionNode* other = land->neighbours[i];
		EXPECT_EQ(other->MovementClass(), 0);
		const i32 back = other->FindNeighbour(land);
		ASSERT_GE(back, 0);
		EXPECT_EQ(other->edges[back], land->edges[i]);
		EXPECT_GT(land->edges[i], 0);
	}
	EXPECT_EQ(RegionAt(5, 5, 1)->neighbours.count, 3) << "corner block: right, below, below-right";
}

TEST_F(RegionGraphTest, WaterAndWallsSplitRegionsByClass)
{
	WaterColumn(8);
	Wall(40, 0, 16);
	ASSERT_EQ(Rebuild(), 1);
	// Block (0, 0): land left and right of the water, one land-and-water region, one water region.
	EXPECT_EQ(Regions(0, 0), 4);
	EXPECT_EQ(Number(2, 2, 0), 1);
	EXPECT_EQ(Number(12, 2, 0), 2);
	EXPECT_EQ(Number(2, 2, 1), 3);
	EXPECT_EQ(Number(12, 2, 1), 3);
	EXPECT_EQ(Number(8, 2, 0), 4);
	EXPECT_EQ(RegionAt(8, 2, 0)->MovementClass(), 2);
	// The wall splits land and land-and-water alike.
	EXPECT_EQ(Regions(2, 0), 4);
	EXPECT_NE(Number(39, 4, 0), Number(40, 4, 0));
	EXPECT_NE(Number(39, 4, 1), Number(40, 4, 1));
	// The two sides still meet through the block below.
	EXPECT_GE(RegionAt(39, 4, 0)->FindNeighbour(RegionAt(40, 20, 0)), 0);
	EXPECT_GE(RegionAt(40, 4, 0)->FindNeighbour(RegionAt(40, 20, 0)), 0);
	EXPECT_LT(RegionAt(39, 4, 0)->FindNeighbour(RegionAt(40, 4, 0)), 0);
}

// A region number is a byte: a block of 256 closed-off cells cannot be numbered and is left without regions.
TEST_F(RegionGraphTest, ABlockNeedingMoreThan255RegionsIsRefused)
{
	for (i32 y = 0; y < 17; ++y)
	{
		for (i32 x = 0; x < 17; ++x)
		{
			CellWords[CellIndex(x, y)] = 0;
		}
	}
	EXPECT_EQ(Rebuild(), 0);
	EXPECT_EQ(Regions(0, 0), 0);
	EXPECT_EQ(Number(3, 3, 0), 0);
	EXPECT_EQ(Regions(1, 0), 2) << "the other blocks are built";
}

TEST_F(RegionGraphTest, RebuildingABlockClearsOldNodesAndDoesNotDoubleLinks)
{
	ASSERT_EQ(Rebuild(), 1);
	CRegionNode* old = RegionAt(20, 4, 0);
	old->AddRef();
	const i32 links = RegionAt(4, 4, 0)->neighbours.count;
	ASSERT_EQ(RebuildRegions(*map, 16, 0, 32, 16, 0), 1);
	EXPECT_FALSE(old->IsValid());
	EXPECT_EQ(old->neighbours.count, 0);
	old->Release();
	EXPECT_TRUE(RegionAt(20, 4, 0)->IsValid());
	EXPECT_EQ(RegionAt(4, 4, 0)->neighbours.count, links);
	EXPECT_EQ(RegionAt(4, 20, 0)->neighbours.count, 3);
}

// A game loaded from a save builds its regions afresh, while the game that ran on changed them block by block: the two
// graphs must be equal down to the order of every neighbour list, which decides ties between equally short routes.
TEST_F(RegionGraphTest, RebuildingChangedBlocksGivesTheGraphOfAWholeRebuild)
{
	// Each text line: a node, its shape, then its links in list order.
	auto graph = []
	{
		std::string text;
		for (i32 block = 0; block < 6; ++block)
		{
			for (const CRegionNode* node : RegionBlocks[(block / 3) * 16 + block % 3])
			{
				text += std::to_string(node->representativeX) + "," + std::to_string(node->representativeY) + " " +
						std::to_string(node->flags) + " " + std::to_string(node->x0) + "," + std::to_string(node->y0) +
						"-" + std::to_string(node->x1) + "," + std::to_string(node->y1) + ":";
				for (i32 i = 0; i < node->neighbours.count; ++i)
				{
					text += " " + std::to_string(node->neighbours[i]->representativeX) + "," +
							std::to_string(node->neighbours[i]->representativeY) + "/" + std::to_string(node->edges[i]);
				}
				text += "\n";
			}
		}
		return text;
	};
	const struct
	{
		i32 x0, y0, x1, y1;
	} changes[] = {
		{16, 16, 32, 32}, // the block below-left of a kept block: it links down-left into the changed one
		{0, 0, 16, 16},   // a corner block
		{20, 4, 21, 5},   // one cell of an upper block
		{0, 16, 32, 32},  // two blocks of the lower row
		{16, 0, 48, 32},  // most of the level
	};
	for (const auto& change : changes)
	{
		TearDown();
		SetUp();
		WaterColumn(8);
		Wall(40, 0, 16);
		CellWords[CellIndex(4, 4)] |= 0x40000;
		CellWords[CellIndex(40, 20)] |= 0x40000;
		RegionTestTeleports[{4, 4, 0}] = {40, 20, 0};
		ASSERT_EQ(Rebuild(), 1);
		// The terrain changes inside the rectangle: a pond that splits its land.
		for (i32 y = change.y0; y < change.y1; ++y)
		{
			CellWords[CellIndex((change.x0 + change.x1) / 2, y)] =
				(CellWords[CellIndex((change.x0 + change.x1) / 2, y)] & ~0xFu) | 9;
		}
		ASSERT_EQ(RebuildRegions(*map, change.x0, change.y0, change.x1, change.y1, 0), 1);
		const std::string changed = graph();
		ASSERT_EQ(Rebuild(), 1);
		EXPECT_EQ(changed, graph()) << change.x0 << "," << change.y0 << " - " << change.x1 << "," << change.y1;
	}
}

// A saved route names its regions by their places; the regions built again after a load answer for them, and a region
// that was no longer valid when saved, or that the rebuilt graph does not have, comes back invalid (its unit plans
// again).
TEST_F(RegionGraphTest, ASavedRouteNamesTheRegionsBuiltAgain)
{
	ASSERT_EQ(Rebuild(), 1);
	CRegionNode* land = RegionAt(20, 4, 0);
	CRegionNode* stale = RegionAt(4, 4, 0);
	stale->AddRef();
	const u32 packedLand = PackRouteNode(land);
	ASSERT_EQ(RebuildRegions(*map, 0, 0, 16, 16, 0), 1);
	const u32 packedStale = PackRouteNode(stale);
	stale->Release();
	EXPECT_EQ(PackRouteNode(nullptr), 0u);
	EXPECT_EQ(UnpackRouteNode(0), nullptr);

	// As after a load: every region made anew.
	ASSERT_EQ(Rebuild(), 1);
	CRegionNode* found = UnpackRouteNode(packedLand);
	EXPECT_EQ(found, RegionAt(20, 4, 0));
	EXPECT_TRUE(found->IsValid());
	found->Release();
	CRegionNode* invalid = UnpackRouteNode(packedStale);
	ASSERT_NE(invalid, nullptr);
	EXPECT_NE(invalid, RegionAt(4, 4, 0));
	EXPECT_FALSE(invalid->IsValid());
	invalid->Release();
	// A cell of the region that is not its representative: not the region that was saved.
	CRegionNode* moved = UnpackRouteNode((packedLand & ~0xFFu) | ((packedLand + 1) & 0xFFu));
	EXPECT_FALSE(moved->IsValid());
	moved->Release();
	EXPECT_TRUE(IsPackedRouteNode(packedLand) && IsPackedRouteNode(0));
	EXPECT_FALSE(IsPackedRouteNode(0x2000000u));
}

TEST_F(RegionGraphTest, TeleportLinksAreOneWay)
{
	WaterColumn(24);
	CellWords[CellIndex(4, 4)] |= 0x40000;
	CellWords[CellIndex(40, 4)] |= 0x40000;
	RegionTestTeleports[{4, 4, 0}] = {40, 4, 0};
	ASSERT_EQ(Rebuild(), 1);
	CRegionNode* from = RegionAt(4, 4, 0);
	CRegionNode* to = RegionAt(40, 4, 0);
	const i32 forward = from->FindNeighbour(to);
	const i32 backward = to->FindNeighbour(from);
	ASSERT_GE(forward, 0);
	ASSERT_GE(backward, 0);
	EXPECT_EQ(from->edges[forward], 256 | eEdgeTeleport);
	EXPECT_EQ(to->edges[backward], 256 | eEdgeTeleport | eEdgeClosed);
	EXPECT_GT(SearchRegionGraph(from, to), 0);
	EXPECT_EQ(SearchRegionGraph(to, from), 0);
	// Re-linking the blocks does not add the teleport twice.
	ASSERT_EQ(Rebuild(), 1);
	from = RegionAt(4, 4, 0);
	i32 teleports = 0;
	for (i32 i = 0; i < from->neighbours.count; ++i)
	{
		teleports += (from->edges[i] & eEdgeTeleport) ? 1 : 0;
	}
	EXPECT_EQ(teleports, 1);
}

TEST_F(RegionGraphTest, RoutesByTheTable)
{
	// Land split by water at column 24; a teleport from (4, 4) leads across to (40, 4); a tunnel on level 1 under
	// row 28 from x 2 to 45, reached from the surface by an entrance at (2, 28).
	WaterColumn(24);
	for (const auto& [x, y] : {std::pair{4, 4}, {40, 4}, {2, 28}})
	{
		CellWords[CellIndex(x, y)] |= 0x40000;
	}
	for (i32 x = 2; x < 46; ++x)
	{
		CellWords[CellIndex(x, 28)] |= CellTunnelOpen;
	}
	RegionTestTeleports[{4, 4, 0}] = {40, 4, 0};
	RegionTestTeleports[{2, 28, 0}] = {2, 28, 1};
	ASSERT_EQ(Rebuild(0), 1);
	ASSERT_EQ(Rebuild(1), 1);
	struct SCase
	{
		const char* what;
		i32 x, y, level, gx, gy, glevel;
		i32 count;     ///< directions, -1 for any above 0
		bool complete; ///< bit 57
		i32 routeLength;
		i32 endX, endY; ///< where the path leads, -1 to skip
	};
	const SCase cases[] = {
		{"same region: straight to the goal", 2, 2, 0, 9, 2, 0, 7, true, 1, 9, 2},
		{"next block: to the goal", 2, 2, 0, 20, 10, 0, 18, true, 2, 20, 10},
		{"standing on the teleport cell", 4, 4, 0, 40, 10, 0, 0, true, 2, 4, 4},
		{"towards the teleport", 10, 10, 0, 40, 10, 0, 6, true, 2, 4, 4},
		{"unreachable: to the nearest reached cell", 40, 10, 0, 10, 10, 0, -1, true, 2, 25, 9},
		{"into the tunnel through the entrance", 10, 20, 0, 30, 28, 1, 8, true, -1, 2, 28},
		{"already there", 5, 5, 0, 5, 5, 0, 0, false, 0, -1, -1},
	};
	for (const SCase& c : cases)
	{
		route.SetSize(0, -1, 1);
		const u64 path = Plan(c.x, c.y, c.gx, c.gy, c.level, c.glevel);
		if (c.count >= 0)
		{
			EXPECT_EQ(PathCount(path), c.count) << c.what;
		}
		else
		{
			EXPECT_GT(PathCount(path), 0) << c.what;
		}
		EXPECT_EQ((path & PathComplete) != 0, c.complete) << c.what;
		if (c.routeLength >= 0)
		{
			EXPECT_EQ(route.count, c.routeLength) << c.what;
		}
		if (c.endX >= 0)
		{
			EXPECT_EQ(FollowPath(path, c.x, c.y), std::make_pair(c.endX, c.endY)) << c.what;
		}
	}
}

TEST_F(RegionGraphTest, LongRoutesArePlannedInStretchesAlongTheKeptRoute)
{
	ASSERT_EQ(Rebuild(), 1);
	i32 x = 2, y = 2;
	u64 path = 0;
	i32 plans = 0;
	do
	{
		path = Plan(x, y, 45, 29);
		ASSERT_GT(PathCount(path), 0);
		EXPECT_EQ(route.items[0], RegionAt(x, y, 0)) << "the route starts in the unit's region";
		std::tie(x, y) = FollowPath(path, x, y);
	} while (!(path & PathComplete) && ++plans < 10);
	EXPECT_EQ(std::make_pair(x, y), std::make_pair(45, 29));
	EXPECT_GE(plans, 2) << "one plan holds at most 19 steps";

	// Planning again from the same cell keeps the whole route (it once lost its elements when nothing was dropped).
	route.SetSize(0, -1, 1);
	const u64 first = Plan(2, 2, 45, 29);
	const i32 length = route.count;
	EXPECT_EQ(Plan(2, 2, 45, 29), first);
	ASSERT_EQ(route.count, length);
	for (CRegionNode* node : route)
	{
		EXPECT_NE(node, nullptr);
	}

	// A kept route that does not start in the unit's region loses its front elements.
	route.SetSize(0, -1, 1);
	Plan(2, 2, 45, 29);
	ASSERT_GE(route.count, 3);
	CRegionNode* second = route.items[1];
	const u64 again = Plan(20, 2, 45, 29);
	EXPECT_GT(PathCount(again), 0);
	EXPECT_EQ(route.items[0], second);
}

TEST_F(RegionGraphTest, EstimatesAndTheirFallback)
{
	WaterColumn(24);
	ASSERT_EQ(Rebuild(), 1);
	i32 gx = 20, gy = 20, glevel = 0;
	EXPECT_GT(EstimateRegionDistance(2, 2, 0, gx, gy, glevel, 0), 0);
	EXPECT_EQ(EstimateRegionDistance(2, 2, 0, gx, gy, glevel, 0x40), 0);
	gx = 3, gy = 3;
	EXPECT_EQ(EstimateRegionDistance(2, 2, 0, gx, gy, glevel, 0), 0) << "same region";
	// Across the water: with bit 7 no answer; without it the goal moves to the nearest reached region.
	gx = 40, gy = 4;
	EXPECT_EQ(EstimateRegionDistance(2, 2, 0, gx, gy, glevel, 0x80), -1);
	EXPECT_EQ(gx, 40);
	EXPECT_GE(EstimateRegionDistance(2, 2, 0, gx, gy, glevel, 0), 0);
	EXPECT_LT(gx, 24);
	// A goal on water lies in a water region that land does not reach.
	gx = 24, gy = 4;
	EXPECT_EQ(EstimateRegionDistance(2, 2, 0, gx, gy, glevel, 0x80), -1);
	gx = 2, gy = 2;
	EXPECT_EQ(EstimateRegionDistance(100, 4, 0, gx, gy, glevel, 0), -1) << "no start region outside the level";
}

/** Cell searches that cost every cell of the 48 x 32 level until a unit would wait to plan (of two neighbouring cells
 * one is always off its phase), 200 at most: the number of searches. */
i32 SearchUntilDeferred()
{
	i32 searches = 0;
	while (!RoutePlanningDeferred(0, 0) && !RoutePlanningDeferred(1, 0) && searches < 200)
	{
		std::fill_n(RegionCostGrid, GridCellCount, CostBlocked);
		for (i32 row = 0; row < 32; ++row)
		{
			std::fill_n(RegionCostGrid + CellIndex(0, row), 47, CostUnreached);
		}
		// The start is walled off: the search takes every other cell.
		RegionCostGrid[CellIndex(45, 29)] = CostBlocked;
		EXPECT_EQ(SearchCellCosts(45, 29, 2, 2, 0, RegionTestLandSteps, RegionTestOccupancy), 0);
		++searches;
	}
	return searches;
}

// A crowd that would plan all at once: while a level's objects update, the searches of one tick take their budget of
// cells and then each unit of the crowd plans on one tick of the next eight, by its cell, never on a neighbour's.
// Outside the updates, and in a new tick until the budget is spent again, nothing waits.
TEST_F(RegionGraphTest, PlansBeyondATicksBudgetSpreadOverTheNextTicksByCell)
{
	ASSERT_EQ(Rebuild(), 1);
	const u32 savedTick = GameTickCounter;
	EXPECT_EQ(SearchUntilDeferred(), 200) << "no plan waits outside the objects' updates";

	const i32 crowdX = 20, crowdY = 10;
	i32 ticksOfCell[5][5] = {};
	i32 dueOfCell[5][5] = {};
	for (u32 tick = 0; tick < RoutePlanningPhases; ++tick)
	{
		GameTickCounter = 1000 + tick;
		BeginRoutePlanningTick();
		for (i32 dy = 0; dy < 5; ++dy)
		{
			for (i32 dx = 0; dx < 5; ++dx)
			{
				ASSERT_FALSE(RoutePlanningDeferred(crowdX + dx, crowdY + dy)) << "a new tick plans freely";
			}
		}
		// The budget holds many plans of a whole level.
		EXPECT_GT(SearchUntilDeferred(), 20);
		for (i32 dy = 0; dy < 5; ++dy)
		{
			for (i32 dx = 0; dx < 5; ++dx)
			{
				if (!RoutePlanningDeferred(crowdX + dx, crowdY + dy))
				{
					++ticksOfCell[dy][dx];
					dueOfCell[dy][dx] = static_cast<i32>(tick);
				}
			}
		}
		EndRoutePlanningTick();
		EXPECT_FALSE(RoutePlanningDeferred(crowdX, crowdY));
	}
	GameTickCounter = savedTick;
	for (i32 dy = 0; dy < 5; ++dy)
	{
		for (i32 dx = 0; dx < 5; ++dx)
		{
			EXPECT_EQ(ticksOfCell[dy][dx], 1) << "cell " << dx << "," << dy << " plans on one tick of eight";
			for (const auto& [nx, ny] : {std::pair{dx + 1, dy}, {dx, dy + 1}, {dx + 1, dy + 1}, {dx - 1, dy + 1}})
			{
				if (nx >= 0 && nx < 5 && ny < 5)
				{
					EXPECT_NE(dueOfCell[dy][dx], dueOfCell[ny][nx]) << "neighbours " << dx << "," << dy;
				}
			}
		}
	}
}

class RegionSampleTest : public CLevelFixture
{
};

TEST_F(RegionSampleTest, TheSampleLevelsHaveRegionsForEveryOpenLandCell)
{
	for (const GUID& guid : {SampleMissionGuid, TestMissionGuid})
	{
		ASSERT_EQ(StartLevel(guid, 0, 15, 0, 0), 1);
		const CLevelMap* map = LevelTable[0];
		i32 regions = 0;
		for (const CRefArray<CRegionNode>& nodes : RegionBlocks)
		{
			regions += nodes.count;
			for (const CRegionNode* node : nodes)
			{
				EXPECT_TRUE(node->IsValid());
				for (i32 i = 0; i < node->neighbours.count; ++i)
				{
					EXPECT_GE(node->neighbours[i]->FindNeighbour(node), 0) << "links come in pairs";
				}
			}
		}
		EXPECT_GT(regions, 0);
		i32 missing = 0;
		for (i32 y = map->y0; y < map->y1; ++y)
		{
			for (i32 x = map->x0; x < map->x1; ++x)
			{
				const u32 word = CellWords[CellIndex(x, y)];
				if (GetSurfaceKind(word) < 8 && GetOccupancyCode(word, 0) == 0 && !RegionAt(x, y, 0))
				{
					++missing;
				}
			}
		}
		EXPECT_EQ(missing, 0);
		RemoveAllLevels();
		for (const CRefArray<CRegionNode>& nodes : RegionBlocks)
		{
			EXPECT_EQ(nodes.count, 0) << "removing the level dismantles its regions";
		}
	}
}
