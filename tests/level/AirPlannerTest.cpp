#include "level/AirPlanner.h"

#include "level/LevelMap.h"
#include "level/RegionGraph.h"
#include "level/RegionRoute.h"
#include "world/CellGrid.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace
{
/** The directions of a path word, in order. */
std::vector<i32> AirDirections(u64 path)
{
	std::vector<i32> directions;
	for (i32 i = 0; i < PathCount(path); ++i)
	{
		directions.push_back(PathDirection(path, i));
	}
	return directions;
}

u64 MakeAirPath(const std::vector<i32>& directions, u64 flags)
{
	u64 path = flags | static_cast<u64>(directions.size()) << PathCountShift;
	for (size_t i = 0; i < directions.size(); ++i)
	{
		path |= static_cast<u64>(directions[i]) << (3 * i);
	}
	return path;
}
} // namespace

/** A flat current level of 64 x 64 cells (height class 1) with a closed border at x 63. */
class AirPlannerTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ClearCellGrid();
		CurrentLevelRect = CCellRect{0, 0, 64, 64};
		for (i32 y = 0; y < 64; ++y)
		{
			for (i32 x = 0; x < 64; ++x)
			{
				SmoothedHeights[CellIndex(x, y)] = static_cast<u16>(x == 63 ? 0xF000 : 0x1000);
			}
		}
	}
	void TearDown() override { ClearCellGrid(); }
};

TEST_F(AirPlannerTest, StraightLines)
{
	struct SCase
	{
		i32 x, y, gx, gy;
		std::vector<i32> directions;
		bool complete;
	} const cases[] = {
		{10, 10, 12, 9, {1, 5}, true},                    // E, then NE where the row changes
		{10, 10, 10, 10, {}, true},                       // already there
		{10, 10, 7, 13, {7, 7, 7}, true},                 // SW diagonal
		{10, 10, 10, 6, {0, 0, 0, 0}, true},              // N
		{58, 10, 62, 10, {1, 1, 1, 1}, true},             // up to the border
		{58, 10, 63, 10, {1, 1, 1, 1}, true},             // stops before the border cell
		{10, 10, 40, 10, std::vector<i32>(19, 1), false}, // 19 directions at most
	};
	for (const SCase& c : cases)
	{
		const u64 path = PlanAirLine(c.x, c.y, c.gx, c.gy);
		EXPECT_EQ(AirDirections(path), c.directions) << c.gx << ", " << c.gy;
		EXPECT_EQ((path & PathComplete) != 0, c.complete) << c.gx << ", " << c.gy;
	}
}

// Directions end at bit 56: a join past 19 directions is cut at 19 instead of running into the flag bits.
TEST_F(AirPlannerTest, AppendPathKeepsAFlagsAndCapsAt19)
{
	const u64 b = MakeAirPath({2, 3, 4}, PathComplete);
	EXPECT_EQ(AppendPath(MakeAirPath({}, PathComplete), b), b);
	EXPECT_EQ(AppendPath(0, 0), 0u);
	const u64 joined = AppendPath(MakeAirPath({1, 5}, PathRouteChanged), b);
	EXPECT_EQ(AirDirections(joined), (std::vector<i32>{1, 5, 2, 3, 4}));
	EXPECT_EQ(joined & (PathComplete | PathRouteChanged), PathRouteChanged);
	const u64 longJoin = AppendPath(MakeAirPath(std::vector<i32>(15, 6), 0), MakeAirPath(std::vector<i32>(10, 7), 0));
	EXPECT_EQ(PathCount(longJoin), 19);
	EXPECT_EQ(AirDirections(longJoin)[18], 7);
	EXPECT_EQ(longJoin & (PathComplete | PathRouteChanged), 0u);
}

TEST_F(AirPlannerTest, FloodAndTraceLeadToTheGoal)
{
	EXPECT_EQ(FloodAirDistances(25, 20, 20, 20), 5) << "one per flat cell";
	u64 path = TraceAirPath(25, 20);
	EXPECT_EQ(AirDirections(path), (std::vector<i32>{3, 3, 3, 3, 3}));
	EXPECT_NE(path & PathComplete, 0u);

	// Cells where aircraft hold layers cost 64 more: the flood goes round them.
	for (i32 y = 15; y < 26; ++y)
	{
		AirLayerGrid[CellIndex(22, y)] = 1;
	}
	const i32 cost = FloodAirDistances(25, 20, 20, 20);
	EXPECT_GT(cost, 5);
	EXPECT_LT(cost, 64);
	path = TraceAirPath(25, 20);
	i32 x = 25, y = 20;
	for (i32 d : AirDirections(path))
	{
		x += DirectionDx[d];
		y += DirectionDy[d];
		EXPECT_EQ(AirLayerGrid[CellIndex(x, y)], 0);
	}
	EXPECT_EQ(std::make_pair(x, y), std::make_pair(20, 20));
	EXPECT_NE(path & PathComplete, 0u);

	EXPECT_EQ(FloodAirDistances(25, 20, 70, 20), 0) << "goal outside the level";
	std::fill_n(AirLayerGrid, GridCellCount, 0);
	EXPECT_EQ(FloodAirDistances(62, 20, 20, 20), 42);
	EXPECT_EQ(FloodAirDistances(63, 20, 20, 20), 0) << "a border cell is never entered";
}

TEST_F(AirPlannerTest, PushStampCountsByTwoAndWraps)
{
	PushStamp = 0;
	EXPECT_EQ(NextPushStamp(), 2);
	EXPECT_EQ(NextPushStamp(), 4);
	PushStamp = 65532;
	EXPECT_EQ(NextPushStamp(), 65534);
	EXPECT_EQ(NextPushStamp(), 1);
	EXPECT_EQ(NextPushStamp(), 3);
	PushStamp = 0;
}
