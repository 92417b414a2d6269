/*
 * Checks where a building may be placed and what placing it does to the terrain. Placement
 * questions go through Answer, which asks a newly made building and leaves it off the map; a test
 * that needs a standing neighbour, power source or obstacle places one first, so the order of
 * steps inside a test matters. The answers run from 0 (blocked) through 1 (no power in reach) and
 * 2 (power in reach but too little) to 3 (fine). The later tests place buildings and read back the
 * global height, water, corner and tunnel layers, mostly after filling them with known values.
 */
#include "BuildingFixture.h"

#include <algorithm>
#include <string>

namespace
{
class CBuildingPlacementTest : public CBuildingWorldTest
{
protected:
	void SetUp() override
	{
		// The base fixture comes first: the models "One" and "Two" used below are not added here.
		// Ids 2 to 9 are taken by these definitions, so tests that define their own types start at
		// 10.
		CBuildingWorldTest::SetUp();
		AddModel("Factory", 0x8000, {{47, 0, 256, 0}}, 0);
		AddModel("Yard", 0xCC00, {{46, 0, 0, 0, 64}, {47, 0, 256, 0}}, 0); // the dock faces south, to the water
		plant = Define(
			2, "Plant", 1, "One",
			{{CBuilding::eWordRatedPower, 10}, {CBuilding::eWordSourceRange, 6}, {CBuilding::eWordConsumerRange, 6}});
		// The demands of 5 and 8 are chosen against the plant's output of 10: either fits alone,
		// but together they need 13.
		hut = Define(3, "Hut", 12, "One", {{CBuilding::eWordPowerDemand, 5}});
		shed = Define(4, "Shed", 12, "One");
		mine = Define(5, "Mine", 9, "One");
		factory = Define(6, "Works", 5, "Factory");
		user = Define(7, "User", 12, "One", {{CBuilding::eWordPowerDemand, 8}});
		yard = Define(8, "Yard", 7, "Yard");
		hall = Define(9, "Hall", 12, "Two", {{CBuilding::eWordFoundationTerrain, 16}});
	}
	/** The placement answer of a fresh building of @p id at (@p x, @p y, @p levelNumber), direction 1. */
	i32 Answer(i32 id, i32 x, i32 y, i32 levelNumber = 0)
	{
		CBuilding* probe = Make(id);
		// -1 lies outside the answers 0 to 3, so a building that could not be made matches no
		// expected answer.
		return probe ? probe->TestPlacement(x, y, levelNumber, 1, 0) : -1;
	}
	static void SetKind(i32 x, i32 y, u32 kind)
	{
		// Only the low four bits hold the ground kind; the rest of the cell word must survive the
		// change.
		u32& word = CellWords[CellIndex(x, y)];
		word = (word & ~0xFu) | kind;
	}

	i32 plant = -1, hut = -1, shed = -1, mine = -1, factory = -1, user = -1, yard = -1, hall = -1;
};

TEST_F(CBuildingPlacementTest, AnswersByGroundAndPower)
{
	ResourceLayer[CellIndex(30, 40)] = 9;
	// Must be asked before any plant stands: the same site drops to answer 1 once the plant at
	// (10, 10) exists.
	EXPECT_EQ(Answer(plant, 40, 40), 3) << "the owner's first power plant";
	EXPECT_EQ(Answer(hut, 40, 40), 1) << "no power source reaches the site";
	EXPECT_EQ(Answer(shed, 40, 40), 3) << "no power needed";
	EXPECT_EQ(Answer(shed, 40, 40, 1), 0) << "only tunnel entrances stand on the tunnel level";
	EXPECT_EQ(Answer(shed, 30, 40), 0) << "a factory-like building on resources";
	EXPECT_EQ(Answer(mine, 30, 40), 3) << "a mine on resources";
	EXPECT_EQ(Answer(mine, 31, 40), 0) << "a mine without resources under it";
	// Column 63 is the last of the 64, so the ring around the building would need column 64.
	EXPECT_EQ(Answer(shed, 63, 40), 0) << "the ring leaves the level";

	CBuilding* root = Place(plant, 10, 10);
	ASSERT_EQ(root->isNetworkRoot, 1);
	EXPECT_EQ(Answer(hut, 12, 10), 3) << "supplied";
	EXPECT_EQ(Answer(plant, 40, 40), 1) << "a plant far from the owner's plants";
	// 4 cells from the root, within the range of 6; the site asked about before it is 30 cells
	// away.
	EXPECT_EQ(Answer(plant, 14, 10), 3) << "a plant in reach";
	(void)Place(user, 11, 11);
	ASSERT_EQ(root->networkDemand, 8);
	// Output 10 less demand 8 leaves 2.
	EXPECT_EQ(Answer(hut, 12, 10), 2) << "in reach, but the network cannot take 5 more";
	// A blocked cell outranks the power shortage, which alone would give 2 here.
	EXPECT_EQ(Answer(hut, 11, 11), 0) << "occupied";
}

TEST_F(CBuildingPlacementTest, NeighboursMayStandAtMost48Apart)
{
	CBuilding* neighbour = Place(shed, 30, 30);
	for (const auto& [height, answer] : {std::pair{48, 3}, std::pair{49, 0}})
	{
		SCOPED_TRACE(height);
		// Written straight into the standing building, so only its height changes and not the
		// ground around it.
		neighbour->position.z = static_cast<u16>(height);
		EXPECT_EQ(Answer(shed, 31, 30), answer);
		EXPECT_EQ(Answer(shed, 32, 30), 3) << "two cells away: not a neighbour";
	}
	// A carried building is judged by the ground it will stand on.
	neighbour->buildingKind = 35;
	neighbour->groundHeight = 49;
	neighbour->position.z = 0;
	// With z at 0 the height difference would pass, so the refusal shows that groundHeight is what
	// counts for kind 35.
	EXPECT_EQ(Answer(shed, 31, 30), 0);
	neighbour->buildingKind = 12;
}

TEST_F(CBuildingPlacementTest, EntranceCellsBlockAndAreBlocked)
{
	CBuilding* works = Place(factory, 20, 30);
	ASSERT_NE(works, nullptr);
	i32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
	// Anchor 47 lies 256 units, one cell, south of the factory's cell. The model has no second
	// entrance, which is reported as x2 = -1.
	works->GetEntranceCells(20, 30, 64, x1, y1, x2, y2);
	EXPECT_EQ(x1, 20);
	EXPECT_EQ(y1, 31);
	EXPECT_EQ(x2, -1);
	const CCellRect rect{0, 0, 64, 64};
	EXPECT_EQ(IsBuildingEntranceCell(20, 31, 0, rect), 1);
	EXPECT_EQ(IsBuildingEntranceCell(21, 31, 0, rect), 0);
	EXPECT_EQ(Answer(shed, 20, 31), 0) << "on the factory's exit";
	EXPECT_EQ(Answer(shed, 21, 31), 3);
	// A factory whose exit would lie on a building.
	(void)Place(shed, 40, 41);
	// The exit would fall on (40, 41), where the shed stands; from (42, 40) it falls on the free
	// cell (42, 41).
	EXPECT_EQ(Answer(factory, 40, 40), 0);
	EXPECT_EQ(Answer(factory, 42, 40), 3);
}

TEST_F(CBuildingPlacementTest, ShipyardNeedsWaterBeyondItsFrontEdge)
{
	// The yard's front runs from anchor 46 (own cell) towards anchor 47 (the cell below): its south edge.
	CBuilding* probe = Make(yard);
	// Starting at -1 makes sure the values checked below were really written by the call.
	i32 column = -1, row = -1, side = -1;
	EXPECT_EQ(probe->GetWaterSide(64, column, row, side), 2);
	EXPECT_EQ(column, 0);
	EXPECT_EQ(row, 1);
	EXPECT_EQ(Answer(yard, 20, 20), 0) << "no water";
	// Row 19 is north of the yard, which covers rows 20 and 21. Kind 8 counts as water in the next
	// test, so it is the position that fails here.
	SetKind(20, 19, 8);
	EXPECT_EQ(Answer(yard, 20, 20), 0) << "water behind the yard does not count";
	SetKind(21, 22, 9);
	EXPECT_EQ(Answer(yard, 20, 20), 3) << "water beyond the south edge";
}

TEST_F(CBuildingPlacementTest, ShipyardStandsJustAboveItsWater)
{
	for (i32 i = 0; i < GridCellCount; ++i)
	{
		TerrainHeights[i] = 100;
	}
	SetKind(21, 22, 8);
	WaterLayer[CellIndex(21, 22)] = 60;
	CBuilding* built = Place(yard, 20, 20);
	EXPECT_EQ(built->position.z, 92) << "water 40 below the levelled ground: water + 32";
	EXPECT_EQ(TerrainHeights[CellIndex(22, 20)], 92) << "levelled ground beside the channel";
	// The channel runs from the entrance cell (20, 20) south to the exit cell (20, 21) and stops there: every corner
	// of those two cells lies 32 below the water and carries its surface.
	for (i32 y = 20; y <= 22; ++y)
	{
		// Two cells in a column have 2 x 3 corners, hence columns 20 to 21 and rows 20 to 22.
		// Their height is 60 - 32 = 28.
		for (i32 x = 20; x <= 21; ++x)
		{
			EXPECT_EQ(TerrainHeights[CellIndex(x, y)], 28) << x << "," << y;
			EXPECT_EQ(WaterLayer[CellIndex(x, y)] & WaterLevelMask, 60) << x << "," << y;
		}
	}
	EXPECT_EQ(TerrainHeights[CellIndex(20, 23)], 100) << "the channel ends after the exit cell";
	EXPECT_EQ(WaterLayer[CellIndex(20, 23)], 0);
}

TEST_F(CBuildingPlacementTest, ShipyardFarBelowItsWaterCutsNoChannel)
{
	// Only water within 512 of the yard's ground gets a channel; water 512 or more above it is left alone.
	for (i32 i = 0; i < GridCellCount; ++i)
	{
		TerrainHeights[i] = 1000;
	}
	SetKind(21, 22, 8);
	// 1512 - 1000 is exactly 512, the first difference that gets no channel.
	WaterLayer[CellIndex(21, 22)] = 1512;
	(void)Place(yard, 20, 20);
	EXPECT_EQ(TerrainHeights[CellIndex(20, 20)], 1000);
	EXPECT_EQ(WaterLayer[CellIndex(20, 20)], 0);
}

TEST_F(CBuildingPlacementTest, GroundIsLevelledToTheMeanAndBecomesBuiltGround)
{
	for (i32 y = 0; y < 64; ++y)
	{
		for (i32 x = 0; x < 64; ++x)
		{
			// A slope rising 10 per column: the footprint's vertex columns 20 to 22 give 200, 210
			// and 220 in every row.
			TerrainHeights[CellIndex(x, y)] = static_cast<u16>(10 * x);
		}
	}
	CBuilding* building = Place(Define(10, "Block", 12, "Two"), 20, 20);
	EXPECT_EQ(building->position.z, 210) << "the mean of the vertices 200, 210, 220";
	for (i32 y = 20; y <= 22; ++y)
	{
		for (i32 x = 20; x <= 22; ++x)
		{
			EXPECT_EQ(TerrainHeights[CellIndex(x, y)], 210);
			EXPECT_EQ(CornerKindLayer[CellIndex(x, y)] & 7, 3);
		}
	}
	EXPECT_EQ(TerrainHeights[CellIndex(23, 20)], 230) << "outside the footprint";
	EXPECT_EQ(GetOccupancyCode(CellWords[CellIndex(21, 21)], 0), 4u);
	EXPECT_EQ(building->aimPoint.z, 210 + 64);

	// A kept ground height within 256 of the terrain stands; one further away is recomputed.
	for (const auto& [kept, expected] : {std::pair{40 * 10 + 256, 40 * 10 + 256}, std::pair{40 * 10 + 257, 410}})
	{
		// The even height 656 and the odd 657 get separate types and rows six apart, so the ground
		// levelled for the first does not touch the second.
		CBuilding* moved = Make(Define(static_cast<u16>(11 + (kept & 1)), kept & 1 ? "Odd" : "Even", 12, "Two"));
		// Must be set before placing. The limit is measured from the terrain at the building's own
		// cell, 400, not from the mean 410: 657 is only 247 above the mean and is still
		// recomputed.
		moved->groundHeight = kept;
		(void)moved->PlaceAtCell(40, 40 + (kept & 1) * 6, 0, 64, 1);
		EXPECT_EQ(moved->position.z, expected);
	}
}

TEST_F(CBuildingPlacementTest, TransportCentreLevelsItsLandingPlace)
{
	for (i32 i = 0; i < GridCellCount; ++i)
	{
		TerrainHeights[i] = 300;
	}
	AddModel("Centre", 0x8000, {{48, 0, -256, 0}}, 0);
	TerrainHeights[CellIndex(20, 19)] = 380;
	TerrainHeights[CellIndex(20, 17)] = 380;
	CBuilding* built = Place(Define(10, "Centre", 29, "Centre"), 20, 20);
	// The centre's cell and the landing cell north of it have six corners, one of them raised: (5
	// x 300 + 380) / 6 = 313, rounded down. Without the landing place the raised corner would not
	// count.
	EXPECT_EQ(built->position.z, 313) << "levelled over the centre with its landing place";
	EXPECT_EQ(TerrainHeights[CellIndex(20, 19)], 313) << "the row of the landing place";
	EXPECT_EQ(TerrainHeights[CellIndex(20, 17)], 380) << "beyond it";
}

TEST_F(CBuildingPlacementTest, DomePreparesTheGroundOfItsBuilding)
{
	for (i32 i = 0; i < GridCellCount; ++i)
	{
		TerrainHeights[i] = 300;
	}
	TerrainHeights[CellIndex(22, 22)] = 380; // the far corner of the hall's 2 x 2 footprint
	const i32 dome = Define(11, "Dome", 26, "One");
	struct SCase
	{
		const char* what;
		i32 level;
		i32 levelGround;
		i32 stages;
	};
	const SCase cases[] = {
		{"levelled over ten stages", 0, 1, 10},
		{"levelled without stages: all at once", 0, 1, 0},
		{"ground kept as it is", 0, 0, 10},
		{"tunnel level: floor height, cellar dug", 1, 1, 10},
	};
	i32 column = 20;
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		CBuilding* site = Make(dome);
		CBuilding* raised = Make(hall);
		// The site holds a counted reference of its own to the hall.
		raised->AddRef();
		site->domeBuilding.Reset(raised);
		site->levelGround = c.levelGround;
		site->workTicks = c.stages;
		// Each case moves 8 columns on and needs its own raised corner, set before placing reads
		// the heights.
		TerrainHeights[CellIndex(column + 2, 22)] = 380;
		(void)site->PlaceAtCell(column, 20, c.level, 64, 1);
		EXPECT_EQ(site->working, 1);
		EXPECT_EQ(site->groundRect[0], column);
		EXPECT_EQ(site->groundRect[2], column + 2) << "the hall's footprint, not the dome's";
		EXPECT_EQ(site->position.z, site->groundHeight);
		if (c.level == 1)
		{
			EXPECT_EQ(site->groundHeight, 8192 + 2048);
			// The case asked for levelling, but on the tunnel level placing clears the flag.
			EXPECT_EQ(site->levelGround, 0);
			EXPECT_NE(CellWords[CellIndex(column + 1, 21)] & CellTunnelOpen, 0u) << "the hall's cellar";
			EXPECT_EQ(TunnelLayer[CellIndex(column - 1, 19)], 16) << "its foundation tiles";
		}
		else if (c.levelGround)
		{
			const i32 height = site->groundHeight;
			EXPECT_GT(height, 300);
			EXPECT_LT(height, 380);
			const i32 distance = std::max(380 - height, height - 300);
			// The stage step is the largest height change divided by the stages, at least 1; with
			// no stages it is the whole change. If the nine corners average to 308, the change is
			// 72, giving 7 over ten stages or 72 at once.
			EXPECT_EQ(site->stageValue, c.stages ? std::max(distance / c.stages, 1) : distance);
			EXPECT_EQ(CornerKindLayer[CellIndex(column + 1, 21)] & 7, 3) << "built ground";
		}
		else
		{
			// The raised far corner does not count: unlevelled ground keeps the height at the
			// site's own cell.
			EXPECT_EQ(site->groundHeight, 300);
			EXPECT_EQ(site->stageValue, 0);
		}
		site->RemoveFromMap(0);
		column += 8;
	}
}

TEST_F(CBuildingPlacementTest, CellarIsDugWithNumberedTiles)
{
	for (i32 i = 0; i < GridCellCount; ++i)
	{
		// The second half of GroundHeights belongs to the tunnel level, so its index is offset by
		// GridCellCount.
		GroundHeights[GridCellCount + i] = TunnelRockHeight;
		TunnelLayer[i] = NoTunnel;
	}
	// This cell lies in the top border row, third from the left. It uses up no number: 17 stands
	// before it and the next row goes on with 18.
	TunnelLayer[CellIndex(21, 19)] = ClosedToTunnels;
	(void)Place(hall, 20, 20);
	// The 2 x 2 footprint with a border of one cell: corners tile 16, the others 17, 18, 19, 17 ... in row order,
	// the closed cell skipped.
	const u8 expected[4][4] = {
		{16, 17, ClosedToTunnels, 16},
		{18, 19, 17, 18},
		{19, 17, 18, 19},
		{16, 17, 18, 16},
	};
	for (i32 row = 0; row < 4; ++row)
	{
		for (i32 column = 0; column < 4; ++column)
		{
			// The border starts one cell up and left of (20, 20), hence 19.
			const i32 index = CellIndex(19 + column, 19 + row);
			SCOPED_TRACE(std::to_string(column) + ", " + std::to_string(row));
			EXPECT_EQ(TunnelLayer[index], expected[row][column]);
			const bool dug = expected[row][column] != ClosedToTunnels;
			EXPECT_EQ((CellWords[index] & CellTunnelOpen) != 0, dug);
			EXPECT_EQ(GroundHeights[GridCellCount + index], dug ? TunnelRockHeight - 512 : TunnelRockHeight);
		}
	}
	EXPECT_EQ(TunnelLayer[CellIndex(18, 18)], NoTunnel);
}

TEST_F(CBuildingPlacementTest, TunnelLevelBuildingStandsOnTheTunnelFloor)
{
	const i32 entrance = Define(12, "Entrance", 25, "One");
	// This bit marks a tunnel at (30, 30); the neighbour (31, 30) lacks it and is refused.
	CellWords[CellIndex(30, 30)] |= 1u << 19;
	CBuilding* below = Make(entrance);
	EXPECT_EQ(below->TestPlacement(30, 30, 1, 1, 0), 3);
	EXPECT_EQ(below->TestPlacement(31, 30, 1, 1, 0), 0) << "no tunnel there";
	(void)below->PlaceAtCell(30, 30, 1, 64, 1);
	// The height is the fixed tunnel floor, 10240, not a mean of the terrain above.
	EXPECT_EQ(below->position.z, 8192 + 2048);
}
} // namespace
