/*
 * Drives a platoon of five tanks across the sample level under the built-in platoon script, and
 * checks where it ends up, whether two equal runs end alike and when its script may change. SetUp
 * writes the script archives and adds the definitions; BeginJourney starts the level, fills the
 * platoon and orders the move; Step then advances one tick. The platoon and units kept in the
 * fixture belong to one journey, so EndJourney must run before the next BeginJourney.
 */
#include "databuilder/DataSet.h"
#include "databuilder/SampleData.h"
#include "game/LevelPlayer.h"
#include "level/LevelFixture.h"
#include "level/RegionGraph.h"
#include "script/ScriptClass.h"
#include "script/ScriptHostTable.h"
#include "script/ScriptInstance.h"
#include "script/ScriptTypeRegistry.h"
#include "scriptapi/ScriptRuntimeStart.h"
#include "units/MovingUnit.h"
#include "units/Platoon.h"
#include "world/Command.h"
#include "world/CommandKindTable.h"
#include "world/GameRandom.h"
#include "world/ObjectIdTable.h"

#include <cstdlib>
#include <vector>

namespace
{
/** The nearest free cell to (@p x, @p y) where a land unit may stand, or (-1, -1). */
std::pair<i32, i32> FreeLandCellNear(i32 x, i32 y)
{
	// The square grows by one cell each round, so the first hit lies in the smallest square that
	// has one. Inner cells are tried again but were already rejected. Within a square the lowest y
	// wins, then the lowest x: round (10, 10), radius 1 starts at (9, 9).
	for (i32 r = 0; r < 16; ++r)
	{
		for (i32 dy = -r; dy <= r; ++dy)
		{
			for (i32 dx = -r; dx <= r; ++dx)
			{
				const i32 cx = x + dx;
				const i32 cy = y + dy;
				// The grid test has to come first, because the other two look the cell up.
				if (!IsGridCell(cx, cy, 0) || !RegionAt(cx, cy, 0) ||
					GetOccupancyCode(CellWords[CellIndex(cx, cy)], 0) != 0)
				{
					continue;
				}
				// Classes 0 to 3 are the ones for which DefineUnit gives a tank its land step
				// times.
				const i32 terrainClass = CMovingUnit::NibbleClass(GetSurfaceKind(CellWords[CellIndex(cx, cy)]));
				if (terrainClass >= 0 && terrainClass <= 3)
				{
					return {cx, cy};
				}
			}
		}
	}
	// Callers test for a negative x before they use the cell.
	return {-1, -1};
}

/** Everything of a journey that must come out the same on every machine, at one tick. */
struct SJourneyState
{
	// One flat list, so that a differing member count shows as a differing length.
	std::vector<i32> words;
	bool operator==(const SJourneyState& other) const { return words == other.words; }
};
} // namespace

class CPlatoonJourneyTest : public CLevelFixture
{
protected:
	i32 landUnit = -1;
	i32 flyingUnit = -1;
	i32 platoonDefinition = -1;
	std::vector<CMovingUnit*> units;
	CPlatoon* platoon = nullptr;

	void SetUp() override
	{
		CLevelFixture::SetUp();
		CDataSet data(DataRoot());
		AddPlatoonScriptSamples(data);
		data.WriteArchives();
		ASSERT_EQ(data.GetFailures(), 0);
		Rescan();
		ClearScriptHostTable();
		RegisterScriptBuiltins();
		InitCommandKindTable();
		landUnit = DefineUnit("JourneyTank", 0, 8);
		flyingUnit = DefineUnit("JourneyCopter", 4, 0);
		i32 words[40] = {};
		words[0] = 0x20101;
		words[7] = words[9] = words[11] = words[13] = words[23] = words[25] = -1;
		platoonDefinition = ParameterDatabase.AddRecord(0x7D, "JourneyPlatoon", words, 40, "TestModel");
	}

	void TearDown() override
	{
		// The platoon goes with its script instance while the script registry still exists.
		EndJourney();
		CLevelFixture::TearDown();
		ShutdownScriptRegistry();
		ClearScriptHostTable();
	}

	/** A moving-unit definition: chassis kind @p chassis, land step time @p step (0: flies only). */
	i32 DefineUnit(const char* name, i32 chassis, i32 step)
	{
		i32 words[49] = {};
		words[0] = 0xc00101;
		words[7] = words[9] = words[11] = words[13] = -1;
		words[14] = 100;
		words[17] = words[18] = 100;
		words[21] = 3;
		words[23] = words[25] = -1;
		// A step of 8 gives a tank 8, 10, 12 and 14 on the four land classes and 0, no passage, on
		// the last three.
		const i32 steps[7] = {step, step + 2, step + 4, step + 6, 0, 0, step == 0 ? 8 : 0};
		for (i32 i = 0; i < 7; ++i)
		{
			words[31 + i] = steps[i];
		}
		words[38] = chassis << 3;
		for (i32 i = 39; i < 49; ++i)
		{
			words[i] = -1;
		}
		return ParameterDatabase.AddRecord(static_cast<u16>(0x7E - chassis), name, words, 49, "TestModel");
	}

	CMovingUnit* PlaceUnit(i32 definition, i32 x, i32 y)
	{
		// The caller owns the reference: units in the list are released by EndJourney, another
		// must be removed and released by its test.
		CMovingUnit* unit = new CMovingUnit;
		EXPECT_EQ(unit->InitFromDefinition(definition), 1);
		unit->Setup(-1);
		EXPECT_EQ(unit->PlaceAtCell(x, y, 0, 0, 1), 1);
		return unit;
	}

	/**
	 * The sample level with a platoon of five tanks in rows of four at start point 0, running the built-in platoon
	 * script, ordered to the free cell nearest start point 1 (written to @p goal).
	 */
	void BeginJourney(std::pair<i32, i32>& goal)
	{
		// Tick counter and random seed start from the same values in each journey; without that
		// two runs could not be compared.
		GameTickCounter = 0;
		SetGameRandomSeed(7);
		ASSERT_EQ(StartLevel(SampleMissionGuid, 0, 15, 0, 0), 1);
		const CLevelMap* map = LevelTable[0];
		const CStartPoint& a = map->description.startPoints[0];
		const CStartPoint& b = map->description.startPoints[1];
		// Start points are relative to the map's corner, so its origin is added to get a grid
		// cell.
		goal = FreeLandCellNear(map->x0 + b.x, map->y0 + b.y);
		ASSERT_GE(goal.first, 0);
		CWorldObject* made = CWorldObject::CreateObjectForDefinition(platoonDefinition);
		ASSERT_TRUE(IsOfClass(made, eClassPlatoon));
		platoon = static_cast<CPlatoon*>(made);
		platoon->CreateScript(0);
		ASSERT_NE(platoon->script, nullptr) << "the built-in script is found by its GUID";
		for (i32 i = 0; i < 5; ++i)
		{
			// The search starts from the same point each time; a placed tank occupies its cell, so
			// the next one gets another.
			const auto [x, y] = FreeLandCellNear(map->x0 + a.x, map->y0 + a.y);
			ASSERT_GE(x, 0);
			units.push_back(PlaceUnit(landUnit, x, y));
			ASSERT_EQ(units.back()->SetPlatoon(platoon, 1), 1);
		}
		// Laid out once all five have joined: four in the first row, the fifth at (0, 1).
		platoon->SetGridFormation();
		CCommand* move = new CCommand(7);
		move->cellX = static_cast<u8>(goal.first);
		move->cellY = static_cast<u8>(goal.second);
		EXPECT_EQ(platoon->GiveCommand(move), 1);
		// Only the creator's reference is dropped; the platoon holds its own while the move is its
		// current command.
		move->Release();
	}

	/** One game tick: the platoon first (its level player), then the units. */
	void Step()
	{
		++GameTickCounter;
		BeginScriptTick();
		platoon->Update(0);
		for (CMovingUnit* unit : units)
		{
			// A destroyed leader stays in the list until EndJourney releases it, but must not
			// drive any more.
			if (unit->flags & CWorldObject::eFlagOnGrid)
			{
				unit->MoveStep();
			}
		}
	}

	/** The tank that leads is destroyed: it leaves the map and the platoon. */
	void LoseLeader() { platoon->GetLeader()->RemoveFromMap(0); }

	SJourneyState Snapshot() const
	{
		SJourneyState state;
		for (const CMovingUnit* unit : units)
		{
			state.words.insert(state.words.end(), {unit->position.x, unit->position.y, unit->position.z,
												   unit->direction, unit->unitState, static_cast<i32>(unit->flags)});
		}
		for (const CPlatoonMember& member : platoon->members)
		{
			state.words.insert(state.words.end(), {member.dx, member.dy, static_cast<i32>(member.entryFlags)});
		}
		// The route is 64 bits wide and goes in as two halves, low half first.
		state.words.insert(state.words.end(),
						   {platoon->target[0], platoon->target[1], platoon->waypoint[0], platoon->waypoint[1],
							static_cast<i32>(platoon->route), static_cast<i32>(platoon->route >> 32),
							static_cast<i32>(platoon->mode)});
		// The variable size is in bytes, the variables are read as 4-byte words.
		for (u32 i = 0; i < platoon->script->variableSize / 4; ++i)
		{
			state.words.push_back(static_cast<i32>(platoon->script->Variables()[i]));
		}
		// The grid is folded into one word that wraps at 32 bits. The factor 31 is odd, so a
		// difference in a single cell always changes the result.
		u32 grid = 0;
		for (i32 i = 0; i < GridCellCount; ++i)
		{
			grid = grid * 31 + CellWords[i];
		}
		state.words.push_back(static_cast<i32>(grid));
		return state;
	}

	// May run twice, by a test and again by TearDown: the null platoon and the emptied list leave
	// the second call nothing to release.
	void EndJourney()
	{
		if (platoon)
		{
			platoon->RemoveFromMap(0);
			platoon->Release();
			platoon = nullptr;
		}
		for (CMovingUnit* unit : units)
		{
			unit->RemoveFromMap(0);
			unit->Release();
		}
		units.clear();
		// Levels, ids and regions go as well, so that a second journey in the same process begins
		// like the first.
		RemoveAllLevels();
		ClearObjectIdTable();
		ResetObjectIds();
		ClearAllRegions();
	}
};

TEST_F(CPlatoonJourneyTest, FiveTanksCrossTheSampleLevelInFormationAndLoseTheirLeader)
{
	std::pair<i32, i32> goal;
	BeginJourney(goal);
	const i32 startX = platoon->GetLeaderX();
	const i32 startY = platoon->GetLeaderY();
	ASSERT_GT(std::abs(goal.first - startX) + std::abs(goal.second - startY), 20) << "a journey of several legs";
	ASSERT_NE(platoon->currentCommand, nullptr) << "the script keeps the move";

	// Half way the leader is destroyed: the second tank leads, and the offsets follow it.
	i32 ticks = 0;
	// Each axis is halved in whole cells: 31 and 20 cells to go stop the loop at 15 + 10 = 25. The
	// tick count runs on into the second loop, so 20000 is the limit for both.
	for (; ticks < 20000 && std::abs(platoon->GetLeaderX() - startX) + std::abs(platoon->GetLeaderY() - startY) <
								std::abs(goal.first - startX) / 2 + std::abs(goal.second - startY) / 2;
		 ++ticks)
	{
		Step();
	}
	// Taken before the loss, since the removal moves each later member up one place.
	CMovingUnit* second = platoon->members.items[1].unit;
	LoseLeader();
	ASSERT_EQ(platoon->members.count, 4);
	EXPECT_EQ(platoon->GetLeader(), second);
	// The remaining places were (1, 0), (2, 0), (3, 0) and (0, 1); less the new leader's (1, 0)
	// they give these.
	const i16 offsets[4][2] = {{0, 0}, {1, 0}, {2, 0}, {-1, 1}};
	for (i32 i = 0; i < 4; ++i)
	{
		EXPECT_EQ(platoon->members.items[i].dx, offsets[i][0]) << "member " << i;
		EXPECT_EQ(platoon->members.items[i].dy, offsets[i][1]) << "member " << i;
	}

	// A helicopter does not join a platoon of tanks.
	CMovingUnit* copter = PlaceUnit(flyingUnit, goal.first, goal.second);
	EXPECT_EQ(copter->SetPlatoon(platoon, 1), 0);
	EXPECT_EQ(platoon->members.count, 4);
	copter->RemoveFromMap(0);
	copter->Release();

	for (; ticks < 20000 && platoon->currentCommand; ++ticks)
	{
		Step();
	}
	ASSERT_EQ(platoon->currentCommand, nullptr) << "the script ended the move after " << ticks << " ticks";
	EXPECT_EQ(std::make_pair(platoon->GetLeaderX(), platoon->GetLeaderY()), goal);
	// The others stand at their places, or as near as the ground there lets them.
	for (i32 i = 1; i < platoon->members.count; ++i)
	{
		i32 x = 0;
		i32 y = 0;
		// The place is counted from the goal by the member's offset; two cells either way are
		// allowed on each axis.
		platoon->FormationCell(i, goal.first, goal.second, x, y);
		const CMovingUnit* unit = platoon->members.items[i].unit;
		EXPECT_LE(std::max(std::abs(unit->CellX() - x), std::abs(unit->CellY() - y)), 2) << "member " << i;
	}
}

TEST_F(CPlatoonJourneyTest, TwoRunsOfTwoThousandTicksEndInTheSameState)
{
	std::vector<SJourneyState> runs;
	for (i32 run = 0; run < 2; ++run)
	{
		std::pair<i32, i32> goal;
		BeginJourney(goal);
		for (i32 tick = 1; tick <= 2000; ++tick)
		{
			Step();
			// The loss falls on the same tick in both runs, so the compared state includes the
			// change of leader.
			if (tick == 700)
			{
				LoseLeader();
			}
		}
		// Taken before EndJourney, which releases what the snapshot reads.
		runs.push_back(Snapshot());
		EndJourney();
	}
	EXPECT_TRUE(runs[0] == runs[1]);
}

TEST_F(CPlatoonJourneyTest, TheScriptChangesOnlyToAPlatoonScriptThatLoads)
{
	std::pair<i32, i32> goal;
	BeginJourney(goal);
	const CScriptInstance* first = platoon->script;
	ASSERT_NE(first, nullptr);
	const GUID unknown = {0x7C41D2B9, 0x3E58, 0x4A6F, {0, 0, 0, 0, 0, 0, 0x02, 0x09}};
	EXPECT_EQ(platoon->SetScriptByGuid(GUID{}), 0) << "the zero GUID";
	EXPECT_EQ(platoon->SetScriptByGuid(unknown), 0) << "no such file";
	EXPECT_EQ(platoon->SetScriptByGuid(SamplePlatoonScriptGuids[0]), 1) << "the script that runs";
	EXPECT_EQ(platoon->script, first) << "neither stopped nor started again";
	// Clear under the first script, so that finding it set below proves that the second one ran
	// its start.
	EXPECT_FALSE(platoon->mode & CPlatoon::eModeKeepFormation);

	EXPECT_EQ(platoon->SetScriptByGuid(SamplePlatoonScriptGuids[1]), 1);
	GUID running;
	platoon->GetScriptGuid(running);
	EXPECT_EQ(running, SamplePlatoonScriptGuids[1]);
	EXPECT_TRUE(platoon->mode & CPlatoon::eModeKeepFormation) << "the new script started";
	EXPECT_NE(platoon->currentCommand, nullptr) << "a platoon's commands stay when its script changes";
}

// A script change ordered for a selection (the level player's command) reaches a platoon in it by the same rule.
TEST_F(CPlatoonJourneyTest, AScriptChangeForASelectionReachesItsPlatoon)
{
	std::pair<i32, i32> goal;
	BeginJourney(goal);
	// The journey's platoon has no owner and stands on no cell: here it is a placed platoon of a player.
	CLevelPlayer ownerPlayer;
	// The player lives only in this test while the platoon lasts until TearDown, so owner and
	// flags are put back at the end.
	CLevelPlayer* const owner = &ownerPlayer;
	const u32 flagsBefore = platoon->flags;
	platoon->owner.Set(owner);
	platoon->flags |= CWorldObject::eFlagInitialised | CWorldObject::eFlagOnGrid;
	CLazyList selection;
	// The list gets a reference of its own, apart from the one EndJourney releases.
	platoon->AddRef();
	selection.Add(platoon);
	const GUID unknown = {0x7C41D2B9, 0x3E58, 0x4A6F, {0, 0, 0, 0, 0, 0, 0x02, 0x09}};
	// The result is 1 even for a script that does not exist, so the platoon itself has to be
	// asked.
	EXPECT_EQ(owner->SetScriptsByGuid(unknown, selection), 1);
	GUID running;
	platoon->GetScriptGuid(running);
	EXPECT_EQ(running, SamplePlatoonScriptGuids[0]) << "no such file: the platoon keeps its script";
	EXPECT_EQ(owner->SetScriptsByGuid(SamplePlatoonScriptGuids[1], selection), 1);
	platoon->GetScriptGuid(running);
	EXPECT_EQ(running, SamplePlatoonScriptGuids[1]);
	EXPECT_NE(platoon->currentCommand, nullptr) << "and its commands";
	platoon->owner.Set(nullptr);
	platoon->flags = flagsBefore;
}
