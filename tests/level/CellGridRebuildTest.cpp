/*
 * Checks how the cell grids of a started level follow changes to the raw terrain heights. The
 * tests write the global grids directly, run an update of one rectangle or a rebuild of the whole
 * level, then read the derived heights, light factors and cell words. Both calls obey the hold
 * flag in the map's flags, so the order of holding, changing and releasing matters. The last tests
 * cover the map's numbered points and the ground height under a position.
 */
#include "LevelFixture.h"
#include "engine/terrain/TerrainGrid.h"

#include <algorithm>
#include <cmath>

class CellGridRebuildTest : public CLevelFixture
{
protected:
	// The level must be started before its map is taken from slot 0.
	void SetUp() override
	{
		CLevelFixture::SetUp();
		ASSERT_EQ(StartLevel(TestMissionGuid, 0, 15, 0, 0), 1);
		map = LevelTable[0];
	}
	CLevelMap* map = nullptr;
};

TEST_F(CellGridRebuildTest, AHeightChangeIsRecomputedAroundIt)
{
	const u16 before = SmoothedHeights[CellIndex(16, 16)];
	const u32 tile = TerrainTiles[CellIndex(16, 16)];
	for (i32 y = 14; y < 19; ++y)
	{
		for (i32 x = 14; x < 19; ++x)
		{
			TerrainHeights[CellIndex(x, y)] = 3000;
		}
	}
	EXPECT_EQ(map->UpdateTerrainRect(14, 14, 19, 19, 0), 1);
	EXPECT_GT(SmoothedHeights[CellIndex(16, 16)] & 0xFFF, before & 0xFFF);
	EXPECT_EQ(SmoothedHeights[CellIndex(16, 16)] >> 12, 3) << "above the sea: height class 3";
	EXPECT_EQ(TerrainTiles[CellIndex(16, 16)], tile);
	// A pit: the smoothed height is never below the cell's own height minus 96.
	TerrainHeights[CellIndex(16, 16)] = 100;
	// With its east, south and south-east neighbours also at 100, the cell's four corners are
	// equal, so its own height is 100.
	TerrainHeights[CellIndex(17, 16)] = 100;
	TerrainHeights[CellIndex(16, 17)] = 100;
	TerrainHeights[CellIndex(17, 17)] = 100;
	EXPECT_EQ(map->UpdateTerrainRect(16, 16, 17, 17, 0), 1);
	const i32 centre = 100;
	// The low 12 bits hold (height + 384) / 2. The bound is 100 - 96 - 1 = 3, the 1 allowing for
	// the bit lost in halving: 194 decodes to 4 and passes, 193 decodes to 2 and fails.
	EXPECT_GE(static_cast<i32>(SmoothedHeights[CellIndex(16, 16)] & 0xFFF) * 2 - 384, centre - 96 - 1);

	// Held updates do nothing until the hold is released.
	map->mapFlags |= CLevelMap::eTerrainUpdatesHeld;
	// Zero serves as a marker: a held update also answers 1, so only the untouched cell shows that
	// nothing ran.
	SmoothedHeights[CellIndex(16, 16)] = 0;
	EXPECT_EQ(map->UpdateTerrainRect(14, 14, 19, 19, 0), 1);
	EXPECT_EQ(SmoothedHeights[CellIndex(16, 16)], 0);
	EXPECT_EQ(map->RebuildCellGrid(0), 1);
	EXPECT_NE(SmoothedHeights[CellIndex(16, 16)], 0);
}

// The ground's light follows a height change inside the rectangle; the tunnel pass and held updates leave it.
TEST_F(CellGridRebuildTest, AHeightChangeRelightsTheGround)
{
	const auto factor = [](i32 x, i32 y) { return TerrainLightFactors[CellIndex(x, y)]; };
	// The slope is taken across both neighbours on each axis. Flat ground gives 1 / sqrt(65536) =
	// 1/256, and steeper ground gives less.
	const auto expected = [](i32 x, i32 y)
	{
		const float dx = static_cast<float>(TerrainHeights[CellIndex(x + 1, y)] - TerrainHeights[CellIndex(x - 1, y)]);
		const float dy = static_cast<float>(TerrainHeights[CellIndex(x, y + 1)] - TerrainHeights[CellIndex(x, y - 1)]);
		return 1.0f / std::sqrt(dx * dx + dy * dy + 65536.0f);
	};
	ASSERT_FLOAT_EQ(factor(16, 16), expected(16, 16)) << "the level's rebuild lit its land";
	const float outside = factor(30, 30);
	TerrainHeights[CellIndex(17, 16)] = static_cast<u16>(TerrainHeights[CellIndex(15, 16)] + 1000);

	map->mapFlags |= CLevelMap::eTerrainUpdatesHeld;
	const float stale = factor(16, 16);
	EXPECT_EQ(map->UpdateTerrainRect(14, 14, 19, 19, 0), 1);
	EXPECT_EQ(factor(16, 16), stale);
	// The flag is cleared by hand because RebuildCellGrid(0) would also recompute the grid and
	// lose the stale factor.
	map->mapFlags &= ~CLevelMap::eTerrainUpdatesHeld;
	EXPECT_EQ(map->UpdateTerrainRect(14, 14, 19, 19, 1), 1);
	EXPECT_EQ(factor(16, 16), stale) << "the tunnel pass";

	EXPECT_EQ(map->UpdateTerrainRect(14, 14, 19, 19, 0), 1);
	EXPECT_FLOAT_EQ(factor(16, 16), expected(16, 16));
	// The x difference alone is 1000, so the root exceeds 1000 whatever the y slope is.
	EXPECT_LT(factor(16, 16), 1.0f / 1000.0f);
	EXPECT_EQ(factor(30, 30), outside);
}

TEST_F(CellGridRebuildTest, ResetClosesTheBorderOpensTunnelsAndKeepsMarks)
{
	CellWords[CellIndex(10, 10)] = 0x12345;
	GroundHeights[CellIndex(1, 1)] = 5;
	EXPECT_EQ(map->RebuildCellGrid(0x80000003), 1);
	EXPECT_NE(map->mapFlags & CLevelMap::eTerrainUpdatesHeld, 0u);
	EXPECT_EQ(SmoothedHeights[CellIndex(16, 16)], 0) << "nothing recomputed";
	EXPECT_EQ(CellWords[CellIndex(10, 10)], 0u);
	EXPECT_EQ(CellWords[CellIndex(1, 1)], 255u);
	EXPECT_EQ(GroundHeights[CellIndex(1, 1)], 8191);
	EXPECT_EQ(CellWords[CellIndex(2, 2)], 0u) << "border width 2";
	// On a side of 32 cells the far border is 30 and 31, so this is its first cell.
	EXPECT_EQ(CellWords[CellIndex(30, 30)], 255u);
	EXPECT_EQ(CellWords[CellIndex(8, 24)], CellTunnelOpen);
	// The second half of GroundHeights, from GridCellCount on, belongs to the tunnel level.
	EXPECT_EQ(GroundHeights[GridCellCount + CellIndex(8, 24)], 2048);
	EXPECT_EQ(CellWords[CellIndex(8, 25)], 0u);
	i32 x = 0, y = 0, level = 0, value = 0;
	EXPECT_EQ(map->FindPoint(5, x, y, level, value), 1);
	EXPECT_EQ((std::vector<i32>{x, y, level, value}), (std::vector<i32>{4, 4, 0, 1}));

	EXPECT_EQ(map->RebuildCellGrid(0), 1);
	EXPECT_EQ(map->mapFlags & CLevelMap::eTerrainUpdatesHeld, 0u);
	EXPECT_EQ(CellWords[CellIndex(22, 22)] & 0xF, 8u) << "the pond is water again";
}

TEST_F(CellGridRebuildTest, HighGroundDoesNotRunIntoTheHeightClass)
{
	for (i32 y = 0; y < 32; ++y)
	{
		for (i32 x = 0; x < 32; ++x)
		{
			// 8100 would encode as (8100 + 384) / 2 = 4242, which needs 13 bits, so it has to stop
			// at 4095 to keep out of the class bits.
			TerrainHeights[CellIndex(x, y)] = 8100;
		}
	}
	EXPECT_EQ(map->RebuildCellGrid(1), 1);
	EXPECT_EQ(SmoothedHeights[CellIndex(16, 16)], 0xFFF | (3 << 12));
	EXPECT_EQ(SmoothedHeights[CellIndex(1, 16)] >> 12, 15) << "border cells keep class 15";
}

TEST_F(CellGridRebuildTest, MarkPointsPackRelativeToTheLevel)
{
	// Ids 272 and 16 share their low byte, so an id cut to 8 bits would mix them up.
	map->SetPoint(272, 0, 0, 1, 3);
	map->SetPoint(16, 31, 31, 0, 4095);
	map->SetPoint(272, 1, 2, 0, 9); // an existing id is updated
	i32 x = 0, y = 0, level = 0, value = 0;
	ASSERT_EQ(map->FindPoint(272, x, y, level, value), 1);
	EXPECT_EQ((std::vector<i32>{x, y, level, value}), (std::vector<i32>{1, 2, 0, 9}));
	EXPECT_EQ(map->FindPoint(999, x, y, level, value), 0);
	EXPECT_EQ(x, 1) << "outputs unchanged";
	EXPECT_EQ(map->HasPoints(), -1);
	// Walking visits every point once.
	std::vector<u32> ids;
	u32 id = 0;
	// The walk starts from -1, and an answer of 0 comes together with the last point, so the id is
	// stored before the test.
	for (i32 it = map->NextPoint(-1, id, x, y, level, value);; it = map->NextPoint(it, id, x, y, level, value))
	{
		ids.push_back(id);
		if (it == 0)
		{
			break;
		}
	}
	std::sort(ids.begin(), ids.end());
	EXPECT_EQ(ids, (std::vector<u32>{5, 16, 272}));
}

// The largest heights a damaged land file can hold, weighted between four cells, once overflowed the interpolation.
TEST_F(CellGridRebuildTest, GroundUnderAPointBetweenMaximalHeights)
{
	for (i32 y = 20; y < 22; ++y)
	{
		for (i32 x = 20; x < 22; ++x)
		{
			TerrainHeights[CellIndex(x, y)] = 0xFFFF;
		}
	}
	CPosition point;
	point.x = 20 * 256 + 128;
	point.y = 20 * 256 + 128;
	point.z = 0;
	// The answer keeps the full height, while the position's z stops at 8191.
	EXPECT_EQ(SnapPointToGround(point), 0xFFFF);
	EXPECT_EQ(point.z, 0x1FFF);
}
