// The land of the shipped skirmish maps as units meet it: cliffs that tracked units drive round, water that only a
// hover unit crosses, sand that slows and rock that stops as the definitions' step times say.
#include "databuilder/SkirmishMaps.h"
#include "game/LevelPlayer.h"
#include "level/LevelFixture.h"
#include "level/RegionGraph.h"
#include "level/TerrainRecompute.h"
#include "objects/PassiveObject.h"
#include "units/BridgePlanner.h"
#include "units/Builder.h"
#include "units/MovingUnit.h"
#include "world/CellQueries.h"

#include <cstdlib>
#include <utility>
#include <vector>

namespace
{
/** What a unit's drive visited: the cells entered, in order. */
struct SDrive
{
	std::vector<std::pair<i32, i32>> cells;
	i32 ticks = 0;
};

/** Terrain nibble of a surface cell. */
u32 NibbleAt(i32 x, i32 y)
{
	return GetSurfaceKind(CellWords[CellIndex(x, y)]);
}
} // namespace

class CSkirmishTerrainTest : public CLevelFixture
{
protected:
	void SetUp() override
	{
		CLevelFixture::SetUp();
		CDataSet data(DataRoot());
		AddSkirmishMaps(data);
		ASSERT_EQ(data.GetFailures(), 0);
		Rescan();
		(void)MakeHighlandsMap(&highlands);
	}

	void TearDown() override
	{
		for (CMovingUnit* unit : units)
		{
			unit->RemoveFromMap(1);
			unit->Release();
		}
		CLevelFixture::TearDown();
	}

	/** A ground unit: land step times 8, 10, 12, 14 for classes 0..3; @p water gives classes 4 and 5 a time and the
	 * unit the land-and-water chassis (a hover unit); @p groundFit is the ground-fit mode. */
	static i32 DefineUnit(const char* name, bool water, i32 groundFit = 0)
	{
		i32 words[49] = {};
		words[20] = groundFit;
		words[0] = 0xc00101;
		words[7] = words[9] = words[11] = words[13] = -1;
		words[14] = 100;
		words[17] = words[18] = 100;
		words[21] = 3;
		words[23] = words[25] = -1;
		const i32 steps[7] = {8, 10, 12, 14, water ? 9 : 0, water ? 9 : 0, 0};
		for (i32 i = 0; i < 7; ++i)
		{
			words[31 + i] = steps[i];
		}
		words[38] = water ? 1 << 3 : 0;
		for (i32 i = 39; i < 49; ++i)
		{
			words[i] = -1;
		}
		return ParameterDatabase.AddRecord(water ? 0x7E : 0x7F, name, words, 49, "TestModel");
	}

	CMovingUnit* Place(i32 definition, i32 x, i32 y)
	{
		CMovingUnit* unit = new CMovingUnit;
		EXPECT_EQ(unit->InitFromDefinition(definition), 1);
		unit->Setup(-1);
		EXPECT_EQ(unit->PlaceAtCell(x, y, 0, 0, 1), 1);
		units.push_back(unit);
		return unit;
	}

	/** Drives @p unit towards (@p x, @p y) until it stops (at most @p limit ticks), recording its cells. */
	static SDrive Drive(CMovingUnit* unit, i32 x, i32 y, i32 limit = 20000)
	{
		SDrive drive;
		unit->SetUnitCommandPoint(2, x, y, 0);
		drive.cells.push_back({unit->CellX(), unit->CellY()});
		for (; drive.ticks < limit && unit->unitState != 0; ++drive.ticks)
		{
			++GameTickCounter;
			unit->MoveStep();
			if (unit->CellX() != drive.cells.back().first || unit->CellY() != drive.cells.back().second)
			{
				drive.cells.push_back({unit->CellX(), unit->CellY()});
			}
		}
		return drive;
	}

	static bool Visits(const SDrive& drive, u32 nibbleLow, u32 nibbleHigh)
	{
		for (const auto& [x, y] : drive.cells)
		{
			if (NibbleAt(x, y) >= nibbleLow && NibbleAt(x, y) <= nibbleHigh)
			{
				return true;
			}
		}
		return false;
	}

	/** Width of the channel round the island (the water between its west bank and the island). */
	static i32 ChannelWidthOf() { return 4; }

	SSkirmishLayout highlands;
	std::vector<CMovingUnit*> units;
};

TEST_F(CSkirmishTerrainTest, TheMapsLandHasEveryClassOfGround)
{
	ASSERT_EQ(StartLevel(HighlandsMissionGuid, 0, 15, 0, 0), 1);
	const CLevelMap& map = *LevelTable[0];
	i32 counts[16] = {};
	for (i32 y = map.y0; y < map.y1 - 1; ++y)
	{
		for (i32 x = map.x0; x < map.x1 - 1; ++x)
		{
			++counts[NibbleAt(x, y)];
		}
	}
	EXPECT_GT(counts[eTerrainOpen] + counts[eTerrainWideOpen], 1000) << "open ground";
	EXPECT_GT(counts[eTerrainSand] + counts[eTerrainWideSand], 0) << "sand";
	EXPECT_GT(counts[eTerrainShore], 20) << "shores";
	EXPECT_GT(counts[eTerrainShallowWater], 20) << "the channel";
	EXPECT_GT(counts[eTerrainDeepWater] + counts[eTerrainWideDeepWater], 20) << "the lake";
	EXPECT_GT(counts[eTerrainRock], 20) << "the mesa's cliff";
	EXPECT_EQ(NibbleAt(highlands.mesaX, highlands.mesaY - highlands.mesaRadius), static_cast<u32>(eTerrainRock));
	// Every start point stands on open ground that a land unit's region covers.
	for (i32 p = 0; p < highlands.players; ++p)
	{
		const CStartPoint& start = map.description.startPoints[p];
		EXPECT_LE(NibbleAt(start.x, start.y), 3u) << p;
		EXPECT_NE(RegionAt(start.x, start.y, 0), nullptr) << p;
	}
}

TEST_F(CSkirmishTerrainTest, ATrackedUnitDrivesRoundTheCliffAndUpTheRamp)
{
	ASSERT_EQ(StartLevel(HighlandsMissionGuid, 0, 15, 0, 0), 1);
	const SSkirmishLayout& l = highlands;
	// From the foot of the cliff north of the mesa to the middle of its top: the straight way climbs the cliff.
	const i32 sx = l.mesaX;
	const i32 sy = l.mesaY - l.mesaRadius - 3;
	ASSERT_LE(NibbleAt(sx, sy), 3u);
	CMovingUnit* tank = Place(DefineUnit("SkirmishTank", false), sx, sy);
	const SDrive drive = Drive(tank, l.mesaX, l.mesaY);
	EXPECT_EQ(tank->CellX(), l.mesaX);
	EXPECT_EQ(tank->CellY(), l.mesaY);
	EXPECT_FALSE(Visits(drive, 8, 15)) << "never on rock or water";
	bool onRamp = false;
	for (const auto& [x, y] : drive.cells)
	{
		onRamp = onRamp || (std::abs(x - l.rampX) <= 2 && y > l.mesaY + l.mesaRadius && y <= l.rampY);
	}
	EXPECT_TRUE(onRamp) << "up the ramp on the far side";
	EXPECT_GT(static_cast<i32>(drive.cells.size()), 2 * l.mesaRadius + 6) << "round the mesa, not over its edge";
}

TEST_F(CSkirmishTerrainTest, AHoverUnitCrossesTheChannelThatATrackedUnitCannot)
{
	ASSERT_EQ(StartLevel(HighlandsMissionGuid, 0, 15, 0, 0), 1);
	const SSkirmishLayout& l = highlands;
	const i32 sx = l.islandX0 - 8;
	const i32 sy = l.islandY0 + 6;
	const i32 gx = l.islandX0 + 5;
	const i32 gy = l.islandY0 + 6;
	ASSERT_LE(NibbleAt(sx, sy), 3u);
	ASSERT_LE(NibbleAt(gx, gy), 3u);
	ASSERT_EQ(NibbleAt(l.islandX0 - 2, gy), static_cast<u32>(eTerrainShallowWater));

	CMovingUnit* tank = Place(DefineUnit("SkirmishTank", false), sx, sy);
	const SDrive tracked = Drive(tank, gx, gy);
	EXPECT_FALSE(Visits(tracked, 8, 15)) << "the tracked unit never enters the water";
	EXPECT_LT(tank->CellX(), l.islandX0 - 1) << "and stays on its bank";
	EXPECT_EQ(tank->unitState, 0) << "it stops";

	CMovingUnit* hover = Place(DefineUnit("SkirmishHover", true), sx, sy + 2);
	const SDrive hovered = Drive(hover, gx, gy + 2);
	EXPECT_EQ(hover->CellX(), gx);
	EXPECT_EQ(hover->CellY(), gy + 2);
	EXPECT_TRUE(Visits(hovered, 8, 10)) << "over the water";
}

// A unit of ground-fit mode 0 (the sample repairers) kept the height 0 it was placed with: below the land, where no
// weapon reached it and a beaten side never lost its last units.
TEST_F(CSkirmishTerrainTest, UnitsStandOnTheLandWhateverTheirGroundFitModeAndClimbWithIt)
{
	ASSERT_EQ(StartLevel(HighlandsMissionGuid, 0, 15, 0, 0), 1);
	const SSkirmishLayout& l = highlands;
	const struct
	{
		const char* name;
		i32 groundFit;
	} cases[] = {{"SkirmishFlat", 0}, {"SkirmishTilting", 1}};
	i32 column = 0;
	for (const auto& c : cases)
	{
		const i32 x = l.mesaX - 2 + 2 * column;
		const i32 y = l.rampY + 2;
		const i32 topX = l.mesaX - 1 + column++;
		CMovingUnit* unit = Place(DefineUnit(c.name, false, c.groundFit), x, y);
		EXPECT_EQ(unit->position.z & 0x1FFF, GetGroundHeightAt(x, y)) << c.name << " placed on the flat";
		// Up the ramp to the mesa's top: at every tick the unit stands on the land under it, never below it.
		unit->SetUnitCommandPoint(2, topX, l.mesaY, 0);
		i32 below = 0;
		i32 highest = 0;
		for (i32 tick = 0; tick < 20000 && unit->unitState != 0; ++tick)
		{
			++GameTickCounter;
			unit->MoveStep();
			CPosition ground = unit->position;
			const i32 z = unit->position.z & 0x1FFF;
			below += z < SnapPointToGround(ground) ? 1 : 0;
			highest = z > highest ? z : highest;
		}
		EXPECT_EQ(below, 0) << c.name;
		EXPECT_EQ(unit->CellX(), topX) << c.name;
		EXPECT_EQ(unit->CellY(), l.mesaY) << c.name;
		EXPECT_EQ(unit->position.z & 0x1FFF, GetGroundHeightAt(topX, l.mesaY)) << c.name << " on the top";
		EXPECT_GT(highest, GetGroundHeightAt(x, y)) << c.name << " climbed";
	}
}

// Aircraft were left at the height 0 they were placed with, below the land: a gunship from a factory or placed by the
// level stood under the hills, and its first climb started from there.
TEST_F(CSkirmishTerrainTest, AircraftStandOnTheLandWhenPlacedOrLandedAndClimbFromIt)
{
	ASSERT_EQ(StartLevel(HighlandsMissionGuid, 0, 15, 0, 0), 1);
	const SSkirmishLayout& l = highlands;
	// A gunship: chassis kind 3, flying steps only, ground-fit mode 0 as the sample one.
	i32 words[49] = {};
	words[0] = 0xc00101;
	words[7] = words[9] = words[11] = words[13] = -1;
	words[14] = 100;
	words[17] = words[18] = 100;
	words[21] = 3;
	words[23] = words[25] = -1;
	words[35] = words[36] = words[37] = 4;
	words[38] = 0x19;
	for (i32 i = 39; i < 49; ++i)
	{
		words[i] = -1;
	}
	const i32 gunship = ParameterDatabase.AddRecord(0x7E, "SkirmishGunship", words, 49, "TestModel");
	const i32 lowX = l.mesaX - 2;
	const i32 lowY = l.rampY + 2;
	ASSERT_GT(GetGroundHeightAt(l.mesaX, l.mesaY), GetGroundHeightAt(lowX, lowY)) << "the mesa's top is higher";
	ASSERT_GT(GetGroundHeightAt(lowX, lowY), 0) << "the land lies above height 0 here";
	const auto onTheLand = [](const CMovingUnit& unit)
	{ return (unit.position.z & 0x1FFF) == GetGroundHeightAt(unit.CellX(), unit.CellY()); };

	// Placed by the level, and made in a factory (on the grid or only given its position).
	const struct
	{
		const char* how;
		i32 placing; ///< 0: PlaceAtCell, else PlaceAt with this kind of new unit
		i32 x, y;
	} placings[] = {
		{"placed by the level", 0, lowX, lowY},
		{"placed by the level on the mesa", 0, l.mesaX, l.mesaY},
		{"made in a factory", CMovingUnit::ePlaceNew, lowX + 2, lowY},
		{"made and sent on by its home", CMovingUnit::ePlaceNewOffGrid, lowX + 4, lowY},
	};
	for (const auto& p : placings)
	{
		CMovingUnit* unit = new CMovingUnit;
		ASSERT_EQ(unit->InitFromDefinition(gunship), 1);
		unit->Setup(-1);
		units.push_back(unit);
		if (p.placing == 0)
		{
			ASSERT_EQ(unit->PlaceAtCell(p.x, p.y, 0, 0, 1), 1);
		}
		else
		{
			const CPosition inside{static_cast<u16>(p.x * 256 + 128), static_cast<u16>(p.y * 256 + 128), 0};
			unit->PlaceAt(inside, 0, p.placing);
		}
		EXPECT_TRUE(unit->IsLanded()) << p.how;
		EXPECT_TRUE(onTheLand(*unit)) << p.how << ": at " << (unit->position.z & 0x1FFF);
	}

	// From the low land it takes off, flies to the mesa's top and lands there, then flies back down and lands: at no
	// tick is it below the land, and it climbs from where it stood.
	CMovingUnit* flyer = units[0];
	const struct
	{
		i32 x, y;
	} legs[] = {{l.mesaX + 1, l.mesaY}, {lowX, lowY - 1}};
	for (const auto& leg : legs)
	{
		const i32 start = flyer->position.z & 0x1FFF;
		flyer->SetUnitCommandPoint(4, leg.x, leg.y, 0);
		i32 below = 0;
		i32 highest = 0;
		i32 firstRise = -1;
		for (i32 tick = 0; tick < 20000 && flyer->unitState != 0; ++tick)
		{
			++GameTickCounter;
			flyer->MoveStep();
			CPosition ground = flyer->position;
			const i32 z = flyer->position.z & 0x1FFF;
			below += z < SnapPointToGround(ground) ? 1 : 0;
			highest = z > highest ? z : highest;
			firstRise = firstRise < 0 && z != start ? z : firstRise;
		}
		EXPECT_EQ(below, 0) << leg.x << "," << leg.y;
		EXPECT_GT(firstRise, start) << "the take-off climbs from the land";
		EXPECT_LT(firstRise - start, 64) << "by a step, not from under it";
		EXPECT_GT(highest, GetGroundHeightAt(leg.x, leg.y)) << "flew above its landing place";
		EXPECT_EQ(flyer->CellX(), leg.x);
		EXPECT_EQ(flyer->CellY(), leg.y);
		EXPECT_TRUE(flyer->IsLanded());
		EXPECT_TRUE(onTheLand(*flyer)) << "landed at " << (flyer->position.z & 0x1FFF);
	}
}

TEST_F(CSkirmishTerrainTest, StepTimesFollowTheClassOfTheGround)
{
	ASSERT_EQ(StartLevel(HighlandsMissionGuid, 0, 15, 0, 0), 1);
	CMovingUnit* tank = Place(DefineUnit("SkirmishTank", false), highlands.mesaX, highlands.rampY + 2);
	CMovingUnit* hover = Place(DefineUnit("SkirmishHover", true), highlands.mesaX + 2, highlands.rampY + 2);
	// Nibble, its class, and each unit's step time there (0: it cannot enter).
	const struct
	{
		u32 nibble;
		i32 terrainClass;
		i32 tracked;
		i32 hovering;
	} cases[] = {
		{eTerrainOpen, 0, 8, 8},    {eTerrainSand, 2, 12, 12},       {eTerrainShore, 3, 14, 14},
		{eTerrainSlope, 2, 12, 12}, {eTerrainShallowWater, 4, 0, 9}, {eTerrainDeepWater, 5, 0, 9},
		{eTerrainRock, -1, 0, 0},   {eTerrainBorder, -1, 0, 0},
	};
	for (const auto& c : cases)
	{
		EXPECT_EQ(CMovingUnit::NibbleClass(c.nibble), c.terrainClass) << c.nibble;
		if (c.terrainClass >= 0)
		{
			EXPECT_EQ(tank->GetTerrainStepTime(c.terrainClass, 0, 0, 0), c.tracked) << c.nibble;
			EXPECT_EQ(hover->GetTerrainStepTime(c.terrainClass, 0, 0, 0), c.hovering) << c.nibble;
		}
		// The map has cells of the nibble, so that the planner meets these times on it.
		bool found = false;
		const CLevelMap& map = *LevelTable[0];
		for (i32 y = map.y0; y < map.y1 && !found; ++y)
		{
			for (i32 x = map.x0; x < map.x1 && !found; ++x)
			{
				found = NibbleAt(x, y) == c.nibble;
				if (found && c.terrainClass >= 0)
				{
					EXPECT_EQ(tank->GetTerrainStepTime(CMovingUnit::TerrainClassOf(x, y, 0), x, y, 0), c.tracked);
				}
			}
		}
		EXPECT_TRUE(found) << c.nibble;
	}
}

TEST_F(CSkirmishTerrainTest, AGroundUnitCrossesABuiltBridgeToTheIslandAndStopsWhenItIsGone)
{
	ASSERT_EQ(StartLevel(HighlandsMissionGuid, 0, 15, 0, 0), 1);
	const SSkirmishLayout& l = highlands;
	// Seven versions of a bridge piece (one per shape of its joins), free and built at once.
	i32 piece = -1;
	for (i32 v = 0; v < 7; ++v)
	{
		i32 words[24] = {};
		words[0] = 0x201;
		words[7] = words[9] = words[11] = words[13] = -1;
		words[14] = 100;
		words[19] = -1;
		words[CMapObject::eWordFlags] = CPassiveObject::eFlagBridge;
		words[CPassiveObject::eWordEffect] = -1;
		const i32 id = ParameterDatabase.AddRecord(0x7D, "IslandBridge", words, 24, "TestModel");
		piece = piece < 0 ? id : piece;
	}
	// The builder: land step times, the bridge piece, and its work times.
	i32 words[81] = {};
	words[0] = 0x2c00101;
	words[7] = words[9] = words[11] = words[13] = -1;
	words[14] = 100;
	words[17] = words[18] = 100;
	words[21] = 3;
	words[23] = words[25] = -1;
	for (i32 i = 31; i < 35; ++i)
	{
		words[i] = 16;
	}
	for (i32 i = 39; i < 49; ++i)
	{
		words[i] = -1;
	}
	words[50] = -1;
	words[52] = piece;
	words[53] = 20;
	words[56] = 30;
	words[57] = 12;
	words[80] = -1;
	const i32 builderDefinition = ParameterDatabase.AddRecord(0x7C, "IslandBuilder", words, 81, "TestModel");

	// Across the channel on the row of the island's middle, from the west bank to the island.
	const i32 y = (l.islandY0 + l.islandY1) / 2;
	i32 west = l.islandX0 - ChannelWidthOf();
	while (NibbleAt(west - 1, y) >= 8 || NibbleAt(west - 1, y) == eTerrainShore)
	{
		--west;
	}
	i32 east = l.islandX0;
	while (NibbleAt(east, y) >= 6)
	{
		++east;
	}
	ASSERT_GT(east - west, 4) << "a channel to span";
	CBuilder* builder = new CBuilder;
	ASSERT_EQ(builder->InitFromDefinition(builderDefinition), 1);
	builder->SetLevelPlayer(PlayerTable[0]->GetLevelPlayer(0));
	builder->Setup(-1);
	ASSERT_EQ(builder->PlaceAtCell(west - 3, y, 0, 0, 1), 1);
	builder->SetJobKind(buildNarrowBridge);
	ASSERT_EQ(builder->AddJobLine(west - 1, y, 0, east + 1, y, 0), 1);
	i32 cells = 0;
	do
	{
		builder->ComputeWorkPosition();
		builder->RemoveFromMap(1);
		builder->PlaceAtCell(builder->workX, builder->workY, 0, 0, 1);
		builder->StartCommand26();
		for (i32 tick = 0; tick < 2000 && builder->unitState != 0; ++tick)
		{
			++GameTickCounter;
			builder->StepState();
		}
		++cells;
	} while (builder->NextJobCell() && cells < 40);
	builder->RemoveFromMap(1);
	builder->Release();
	i32 bridgeCells = 0;
	for (i32 x = west; x < east; ++x)
	{
		bridgeCells += NibbleAt(x, y) == eCellKindBridge ? 1 : 0;
	}
	ASSERT_GT(bridgeCells, 0) << "the builder laid the bridge";

	// A tracked unit drives over it onto the island.
	CMovingUnit* tank = Place(DefineUnit("SkirmishTank", false), west - 6, y);
	const SDrive over = Drive(tank, east + 3, y);
	EXPECT_EQ(tank->CellX(), east + 3);
	EXPECT_TRUE(Visits(over, eCellKindBridge, eCellKindBridge)) << "over the bridge";
	EXPECT_FALSE(Visits(over, 8, 15)) << "never in the water";

	// Back towards the bank: the bridge goes while the unit is on its way, and the unit stops on the island.
	tank->SetUnitCommandPoint(2, west - 6, y, 0);
	for (i32 tick = 0; tick < 3; ++tick)
	{
		++GameTickCounter;
		tank->MoveStep();
	}
	for (i32 x = west - 1; x <= east + 1; ++x)
	{
		CMapObjectHolder held;
		if (CMapObject* bridge = FindBridgeInCell(x, y, 0, held))
		{
			bridge->RemoveFromMap(0);
		}
	}
	EXPECT_EQ(NibbleAt((west + east) / 2, y), static_cast<u32>(eTerrainShallowWater)) << "water again";
	const SDrive back = Drive(tank, west - 6, y);
	EXPECT_FALSE(Visits(back, 8, 15)) << "the unit never drives into the water";
	EXPECT_GE(tank->CellX(), east - 1) << "it stays on the island";
	EXPECT_EQ(tank->unitState, 0) << "and stops";
}
