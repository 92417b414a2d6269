// The terrain recompute against hand-worked cells: classes from corner kinds and heights, passages, water classes,
// the tiles kept by a partial recompute and varied by a full one, and the vertex-kind repair.
#include "level/TerrainRecompute.h"

#include "EditorFixture.h"

namespace
{
class TerrainRecomputeTest : public CEditorFixture
{
protected:
	CLevelMap& Level() { return *LevelTable[0]; }
	/** Recomputes the whole level. */
	u32 RecomputeAll() { return RecomputeTerrainRect(Level(), 0, 0, 96, 96, 0); }
	static void SetCellHeights(i32 x, i32 y, i32 h0, i32 h1, i32 h2, i32 h3)
	{
		TerrainHeights[CellIndex(x, y)] = static_cast<u16>(h0);
		TerrainHeights[CellIndex(x + 1, y)] = static_cast<u16>(h1);
		TerrainHeights[CellIndex(x + 1, y + 1)] = static_cast<u16>(h2);
		TerrainHeights[CellIndex(x, y + 1)] = static_cast<u16>(h3);
	}
};
} // namespace

TEST(CellKinds, TheWinningKindGivesTheClass)
{
	const struct
	{
		i32 k[4];
		i32 expected;
	} cases[] = {
		{{1, 1, 1, 1}, 11},                    // all rock
		{{1, 1, 1, 3}, 0},                     // mostly rock is not rock
		{{5, 5, 5, 3}, 1},                     // sand
		{{6, 6, 3, 3}, 1},                     // a tie of 6 and 3: neither below 3, the larger wins
		{{2, 2, 5, 5}, 0},                     // a tie of 2 and 5: the smaller is below 3 and wins
		{{3, 3, 3, 3}, 0},  {{5, 6, 5, 4}, 1}, // sand 5 wins alone
		{{5, 6, 3, 4}, 0},                     // four different kinds: the lowest kind of the highest count (3)
	};
	for (const auto& c : cases)
	{
		EXPECT_EQ(ClassifyCellKinds(c.k[0], c.k[1], c.k[2], c.k[3]), c.expected)
			<< c.k[0] << c.k[1] << c.k[2] << c.k[3];
	}
}

TEST(CellFlatness, SpreadAndTwistDecide)
{
	const struct
	{
		i32 h[4];
		i32 flat;
	} cases[] = {
		{{2048, 2048, 2048, 2048}, 1}, {{2048, 2048, 2048, 2228}, 0}, // spread 180
		{{2048, 2048, 2048, 2198}, 1}, // one corner 150 up: twist 2048 - 2 x 2123 + 2048 = -150
		{{2048, 2048, 2048, 2227}, 0}, // one corner 179 up: twist -178
		{{2048, 2128, 2048, 2128}, 1}, // a saddle of 80: twist 160
		{{2048, 2148, 2048, 2148}, 0}, // a saddle of 100: twist 200
	};
	for (const auto& c : cases)
	{
		EXPECT_EQ(IsCellFlat(c.h[0], c.h[1], c.h[2], c.h[3]), c.flat)
			<< c.h[0] << " " << c.h[1] << " " << c.h[2] << " " << c.h[3];
	}
}

TEST_F(TerrainRecomputeTest, FlatGroundIsOpenAndPassableInsideTheBorder)
{
	EXPECT_EQ(RecomputeAll(), 1u);
	const i32 b = Level().borderWidth;
	EXPECT_EQ(ClassAt(48, 48), 2u) << "open over the whole clearance window: wide open ground";
	EXPECT_EQ(PassagesAt(48, 48), 0xF0u);
	EXPECT_EQ(ClassAt(b, 48), 15u) << "the border ring";
	EXPECT_EQ(ClassAt(96 - b - 1, 48), 15u);
	EXPECT_EQ(ClassAt(96 - b - 2, 48), 0u);
	EXPECT_EQ(ClassAt(b + 1, 48), 0u);
	EXPECT_EQ(PassagesAt(b + 1, 48) & (ePassageLeft | ePassageUpLeft), 0u) << "no passage into the ring";
	EXPECT_EQ(IsAreaPassable(30, 30, 60, 60), 1);
}

TEST_F(TerrainRecomputeTest, HeightsMakeSlopesRockAndBlockedPassages)
{
	// Hand-worked cells: (40, 40) spreads 120 (a slope), (50, 50) 200 (rock), (60, 60) a twisted quad of 0 spread...
	SetCellHeights(40, 40, 2048, 2048, 2168, 2168);
	TerrainHeights[CellIndex(50, 51)] = 2248; // corner 3 of (50, 50), corner 0 of (50, 51)
	RecomputeAll();
	EXPECT_EQ(ClassAt(40, 40), 7u) << "spread 120 over kind 3";
	EXPECT_EQ(ClassAt(50, 50), 11u) << "spread 200";
	EXPECT_EQ(PassagesAt(50, 50), 0u) << "rock has no passage";
	EXPECT_EQ(PassagesAt(51, 50) & ePassageLeft, 0u) << "nothing passes into rock";
	EXPECT_EQ(PassagesAt(50, 51) & ePassageUp, 0u);
	// Cell (40, 40): from (40, 39) to (40, 40) a step of 0, from (40, 40) to (40, 41) one of 120: within 160.
	EXPECT_NE(PassagesAt(40, 40) & ePassageUp, 0u);
	// Cell (40, 41) sits on the ridge: up 120, then down 120, a difference of 240.
	EXPECT_EQ(PassagesAt(40, 41) & ePassageUp, 0u);
	// A step of 170 followed by a flat one breaks the slope's rule.
	SetCellHeights(30, 30, 2048, 2048, 2048, 2048);
	TerrainHeights[CellIndex(30, 31)] = 2218;
	TerrainHeights[CellIndex(31, 31)] = 2218;
	TerrainHeights[CellIndex(30, 32)] = 2218;
	TerrainHeights[CellIndex(31, 32)] = 2218;
	RecomputeAll();
	EXPECT_EQ(PassagesAt(30, 31) & ePassageUp, 0u) << "170 up then flat: a difference of 170";
}

TEST_F(TerrainRecomputeTest, WaterCellsAndShoresTakeTheirClasses)
{
	// Water 100 above cell (40, 40), 300 above (44, 40), half over (48, 40).
	for (i32 y = 40; y <= 41; ++y)
	{
		for (i32 x = 40; x <= 41; ++x)
		{
			WaterLayer[CellIndex(x, y)] = 2148;
			WaterLayer[CellIndex(x + 4, y)] = 2348;
		}
	}
	WaterLayer[CellIndex(48, 40)] = 2148;
	WaterLayer[CellIndex(48, 41)] = 2148;
	TerrainHeights[CellIndex(49, 40)] = 2200;
	TerrainHeights[CellIndex(49, 41)] = 2200;
	WaterLayer[CellIndex(49, 40)] = 2148;
	WaterLayer[CellIndex(49, 41)] = 2148;
	RecomputeAll();
	EXPECT_EQ(ClassAt(40, 40), 8u) << "shallow";
	EXPECT_EQ(ClassAt(44, 40), 9u) << "deep";
	EXPECT_EQ(ClassAt(48, 40), 6u) << "a shore: two corners under water";
	// On a lava level the same cells are impassable.
	Level().description.landKind = 2;
	RecomputeAll();
	EXPECT_EQ(ClassAt(40, 40), 11u);
	EXPECT_EQ(ClassAt(48, 40), 11u);
	EXPECT_EQ(PassagesAt(48, 40), 0u);
}

TEST_F(TerrainRecomputeTest, APartialRecomputeKeepsTilesAndAFullOneVariesThem)
{
	RecomputeAll();
	// Where the cells to the left and above show the same variant, another variant is chosen.
	for (i32 y = 1; y < 95; ++y)
	{
		for (i32 x = 1; x < 95; ++x)
		{
			const u32 tile = TerrainTiles[CellIndex(x, y)] & 0x7FFF;
			const u32 left = TerrainTiles[CellIndex(x - 1, y)] & 0x7FFF;
			const u32 above = TerrainTiles[CellIndex(x, y - 1)] & 0x7FFF;
			ASSERT_FALSE(tile == left && left == above) << x << ", " << y;
		}
	}
	std::vector<u32> before(TerrainTiles, TerrainTiles + GridCellCount);
	RecomputeTerrainRect(Level(), 20, 20, 40, 40, 0);
	EXPECT_EQ(std::vector<u32>(TerrainTiles, TerrainTiles + GridCellCount), before) << "unchanged corners keep tiles";
}

TEST_F(TerrainRecomputeTest, SetVertexKindRepairsTheTilesAroundIt)
{
	RecomputeAll();
	// Kind 4 has tiles with kind 3 around it: the vertex takes it and the sixteen cells around it keep tiles.
	ASSERT_EQ(SetVertexKind(4, 0, 48, 48), 1);
	EXPECT_EQ(CornerKindLayer[CellIndex(48, 48)] & 7, 4);
	// Among rows of kinds 4 and 7, kind 5 would make cells of three kinds, which no tile of the sample set joins,
	// whatever kinds the neighbours take: nothing changes.
	for (i32 y = 25; y <= 35; ++y)
	{
		for (i32 x = 25; x <= 35; ++x)
		{
			u8& byte = CornerKindLayer[CellIndex(x, y)];
			byte = static_cast<u8>((byte & ~7) | ((y & 1) ? 7 : 4));
		}
	}
	const u8 before = CornerKindLayer[CellIndex(30, 30)];
	EXPECT_EQ(SetVertexKind(5, 0, 30, 30), 0);
	EXPECT_EQ(CornerKindLayer[CellIndex(30, 30)], before);
	// A kind that may not be replaced stays.
	ReplaceableKinds[3] = 0;
	EXPECT_EQ(SetVertexKind(2, 0, 20, 20), 0);
	EXPECT_EQ(CornerKindLayer[CellIndex(20, 20)] & 7, 3);
}

TEST_F(TerrainRecomputeTest, DryWaterIsDrained)
{
	// Water below the ground all around its cell is cleared, the flag bits kept.
	WaterLayer[CellIndex(40, 40)] = 0x2000 | 2000;
	RecomputeAll();
	EXPECT_EQ(WaterAt(40, 40), 0);
	EXPECT_EQ(WaterLayer[CellIndex(40, 40)] & 0xE000, 0x2000);
}
