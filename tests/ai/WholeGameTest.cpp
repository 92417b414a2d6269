// Faults that only whole games showed, each played after the program's own start-up on the shipped data set: the
// computer players' designs, orders and decisions, aircraft and miners under the orders of a running game.
#include "FreeLandCell.h"
#include "ai/PlayerAI.h"
#include "ai/ProductionPlanner.h"
#include "app/GameStart.h"
#include "app/GameThread.h"
#include "app/Headless.h"
#include "app/ProgramEntry.h"
#include "app/Session.h"
#include "base/FileSystemFixture.h"
#include "base/GameTick.h"
#include "buildings/Building.h"
#include "buildings/BuildingQueries.h"
#include "controller/GameController.h"
#include "databuilder/SkirmishMaps.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "game/PlayerStatistics.h"
#include "level/LevelMap.h"
#include "level/RegionGraph.h"
#include "units/MovingUnit.h"
#include "world/CellGrid.h"
#include "world/CellQueries.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/GameRandom.h"
#include "world/ObjectCreation.h"
#include "world/ObjectIdTable.h"
#include "world/ParameterDatabase.h"
#include "world/RecordLayout.h"
#include "world/UnitDesign.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace
{
class WholeGameTest : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		ResetRecordLayouts();
		// The data set as the data builder writes it: the sample data and the skirmish maps.
		ASSERT_NO_FATAL_FAILURE(WriteSampleDataSet([](CDataSet& data) { AddSkirmishMaps(data); }));
		ASSERT_EQ(ProgramStartUp(), 1);
	}
	void TearDown() override
	{
		WorldSemaphore.acquire();
		SetGameMode(eModeFrontEnd);
		WorldSemaphore.release();
		TearDownSession();
		(void)DeleteGameController();
		GameMode = eModeStartUp;
		ProgramShutDown();
		CFileSystemFixture::TearDown();
	}

	/** Starts @p players computer players on @p level as `orvale --headless --players` does; 1 when it started. */
	static i32 Start(const char* level, i32 players)
	{
		WorldSemaphore.acquire();
		TearDownSession();
		ResetObjectIds();
		SetGameRandomSeed(1);
		const i32 started = StartComputerGame(level, players);
		(void)StartStopGameThread(0);
		WorldSemaphore.release();
		return started;
	}

	/** Starts @p level as `orvale --level` does: the local human player and the computer players; 1 when it started. */
	static i32 StartWithHuman(const char* level)
	{
		WorldSemaphore.acquire();
		TearDownSession();
		ResetObjectIds();
		SetGameRandomSeed(1);
		const i32 started = StartLevelGame(level);
		(void)StartStopGameThread(0);
		WorldSemaphore.release();
		return started;
	}

	static void RunTicks(i32 count)
	{
		for (i32 i = 0; i < count; ++i)
		{
			WorldSemaphore.acquire();
			(void)GameTick(0);
			WorldSemaphore.release();
		}
	}

	static CLevelPlayer* LevelPlayerOf(i32 n) { return PlayerTable[n] ? PlayerTable[n]->GetLevelPlayer(0) : nullptr; }

	/** A unit of chassis @p chassis with @p weapon in its first slot, made as a factory makes it, for player @p n
	 * at the free cell nearest (@p x, @p y); null when it could not be made or placed. */
	static CMovingUnit* MakeUnit(const char* chassis, const char* weapon, i32 n, i32 x, i32 y)
	{
		CUnitDesign design;
		design.chassis = ParameterDatabase.FindRecordIdByName(chassis);
		design.slots[0].part = weapon ? ParameterDatabase.FindRecordIdByName(weapon) : -1;
		CWorldObject* unit = CreateObjectWithParts(design, LevelPlayerOf(n));
		if (!unit)
		{
			return nullptr;
		}
		const auto [cx, cy] = FreeLandCell(x, y);
		const i32 placed = static_cast<CMovingUnit*>(unit)->PlaceAtCell(cx, cy, 0, 0, 1);
		unit->Release();
		return placed ? static_cast<CMovingUnit*>(unit) : nullptr;
	}

	/** Queues @p command for @p object alone as the controller queues an order for the next tick, and lets go of
	 * the caller's command. */
	static void QueueOrder(CWorldObject* object, CCommand* command)
	{
		CLazyList units;
		object->AddRef();
		units.Add(object);
		WorldSemaphore.acquire();
		static_cast<CLevelPlayer*>(object->GetLevelPlayer())->QueueCommand(command, &units);
		WorldSemaphore.release();
		units.SetSize(0, -1, 0);
		command->Release();
	}

	/** Queues a move order to cell (@p x, @p y) for @p unit as a click on the ground queues it. */
	static void OrderMove(CMovingUnit* unit, i32 x, i32 y)
	{
		CCommand* command = new CCommand(7);
		command->cellX = static_cast<u8>(x);
		command->cellY = static_cast<u8>(y);
		QueueOrder(unit, command);
	}

	/** Queues command @p kind with first parameter @p p0 for @p building, as its panel button does. */
	static void OrderBuilding(CBuilding* building, u16 kind, i32 p0)
	{
		CCommand* command = new CCommand(kind);
		command->cellX = static_cast<u8>(p0);
		QueueOrder(building, command);
	}

	/** Player @p n's start point on the level, in cells. */
	static std::pair<i32, i32> StartCellOf(i32 n)
	{
		const CLevelMap* map = LevelPlayerOf(n)->GetLevelMap();
		const CStartPoint& start = map->description.startPoints[n];
		return {map->x0 + start.x, map->y0 + start.y};
	}
};
} // namespace

/** Player @p n's first working building of kind @p kind, or null. */
CBuilding* WorkingBuildingOf(CLevelPlayer* levelPlayer, i32 kind)
{
	for (i32 i = 0; CWorldObject* object = NextLiveObject(levelPlayer->GetBuildingList(), i); ++i)
	{
		CBuilding* building = IsOfClass(object, eClassBuilding) ? static_cast<CBuilding*>(object) : nullptr;
		if (building && building->buildingKind == kind && building->working)
		{
			return building;
		}
	}
	return nullptr;
}

// Guards the fault where an aircraft that a factory let out stood in its cell and at its height for good under
// every order: driving out over the ground it closed the lowest air layer of each cell it crossed into, and so of
// the cell it stopped on, to its own take-off (all the gunships of a long game stood still under attack orders).
TEST_F(WholeGameTest, AGunshipOutOfAFactoryTakesOffUnderAMoveOrder)
{
	ASSERT_EQ(Start("Sample", 2), 1);
	CLevelPlayer* levelPlayer = LevelPlayerOf(0);
	CBuilding* factory = nullptr;
	for (i32 t = 0; t < 12000 && !factory; t += 100)
	{
		RunTicks(100);
		factory = WorkingBuildingOf(levelPlayer, 6);
	}
	ASSERT_NE(factory, nullptr) << "the computer player raised its military factory";
	CUnitDesign design;
	design.chassis = ParameterDatabase.FindRecordIdByName("RIR_Gunship");
	design.slots[0].part = ParameterDatabase.FindRecordIdByName("RIR_AirCannon0");
	WorldSemaphore.acquire();
	const i32 number = PlayerTable[0]->AddDesign(design);
	levelPlayer->SetMoney(50000);
	(void)factory->OrderProduction(number, 1);
	WorldSemaphore.release();
	// The first gunship the factory lets out (the computer player orders its own too), at rest outside.
	CMovingUnit* gunship = nullptr;
	for (i32 t = 0; t < 20000 && !gunship; t += 10)
	{
		RunTicks(10);
		for (i32 i = 0; CWorldObject* object = NextLiveObject(*levelPlayer->GetUnitList(), i); ++i)
		{
			CMovingUnit* unit = static_cast<CMovingUnit*>(object);
			if (object->definitionId == design.chassis && !(unit->flags & CMovingUnit::eInsideBuilding) &&
				unit->unitState == 0)
			{
				gunship = unit;
				break;
			}
		}
	}
	ASSERT_NE(gunship, nullptr) << "the factory let a gunship out";
	gunship->AddRef();
	EXPECT_TRUE(gunship->flags & CMovingUnit::eLanded) << "it stands on the ground as a landed aircraft";
	const i32 cell[2] = {gunship->CellX(), gunship->CellY()};
	const i32 height = gunship->position.z & 0x1FFF;
	OrderMove(gunship, cell[0] + 8, cell[1] + 4);
	RunTicks(200);
	EXPECT_TRUE(gunship->CellX() != cell[0] || gunship->CellY() != cell[1]) << "it flew off";
	EXPECT_NE(gunship->position.z & 0x1FFF, height) << "it rose";
	gunship->Release();
}

// Guards the fault where the computer player's combat designs took any land chassis with a first step time (value
// 31, which every chassis sets): armed repairers were built as combat units, filed as repairers and never joined a
// platoon. The combat slots, recomputed many times with the computer player's random spread, hold only chassis that
// fight.
TEST_F(WholeGameTest, TheCombatDesignsOfTheSampleSidesAreFightingChassis)
{
	ASSERT_EQ(Start("Sample", 2), 1);
	RunTicks(2);
	for (i32 n = 0; n < 2; ++n)
	{
		CPlayerAI* ai = PlayerAIOf(LevelPlayerOf(n));
		ASSERT_NE(ai, nullptr);
		CProductionPlanner* planner = ai->GetPlanner();
		ASSERT_NE(planner, nullptr);
		i32 designs = 0;
		for (i32 round = 0; round < 40; ++round)
		{
			for (const i32 slot : {8, 13, 11})
			{
				WorldSemaphore.acquire();
				const i32 number = planner->GetBestDesign(slot, 1);
				WorldSemaphore.release();
				const CUnitDesign* design =
					number == -1 ? nullptr : PlayerTable[n]->technology.FindDesignAnyList(number);
				if (!design)
				{
					continue;
				}
				++designs;
				const u32 classId = static_cast<u32>(GetDefinitionValue(design->chassis, 0, 0));
				for (const u32 service : {eClassBuilder, eClassMiner, eClassSapper, eClassRepairer,
										  eClassSupplyTransporter, eClassContainerTransporter})
				{
					EXPECT_FALSE(IsClassId(classId, service))
						<< "player " << n << " slot " << slot << ": " << GetDefinitionName(design->chassis);
				}
			}
		}
		EXPECT_GT(designs, 0) << "player " << n << " has combat designs";
	}
}

// Guards the fault where a computer player's power step queued one more module order for the same power plant on
// every cycle while none was built (68 orders in 20,000 ticks of a long game): each building has at most one module
// order waiting, and the queue stays short, through a game on the sample level.
TEST_F(WholeGameTest, TheComputerPlayersQueueOneModuleOrderPerBuilding)
{
	ASSERT_EQ(Start("Sample", 2), 1);
	size_t longest = 0;
	for (i32 t = 0; t < 16000; t += 50)
	{
		RunTicks(50);
		for (i32 n = 0; n < 2; ++n)
		{
			const CPlayerAI* ai = PlayerAIOf(LevelPlayerOf(n));
			std::vector<u32> tags;
			for (const CBuildOrder& order : ai->BuildOrders)
			{
				if (order.OrderKind == 1)
				{
					EXPECT_EQ(std::count(tags.begin(), tags.end(), order.Tag), 0)
						<< "player " << n << " tick " << GameTickCounter << ": a second module order for " << order.Tag;
					tags.push_back(order.Tag);
				}
			}
			longest = std::max(longest, ai->BuildOrders.size());
		}
		if (HasFailure())
		{
			return;
		}
	}
	EXPECT_LT(longest, 16u);
}

// The headquarters' modes reach the computer player of a human player: the headquarters' own work, so while it has
// no power a mode waits (the human player of the sample level starts without a power plant, and so its modes never
// reached), and once it works the mode it holds does, each new one in place of the one before.
TEST_F(WholeGameTest, TheHeadquartersModesReachTheHumanPlayersComputerPlayerOnceItWorks)
{
	ASSERT_EQ(StartWithHuman("Sample"), 1);
	RunTicks(20);
	CLevelPlayer* levelPlayer = LevelPlayerOf(0);
	CPlayerAI* ai = PlayerAIOf(levelPlayer);
	ASSERT_NE(ai, nullptr);
	CBuilding* headquarters = nullptr;
	for (i32 i = 0; CWorldObject* object = NextLiveObject(levelPlayer->GetBuildingList(), i); ++i)
	{
		if (IsOfClass(object, eClassBuilding) && static_cast<CBuilding*>(object)->buildingKind == 13)
		{
			headquarters = static_cast<CBuilding*>(object);
		}
	}
	ASSERT_NE(headquarters, nullptr);
	EXPECT_EQ(ai->Features, 1u) << "a human player's computer player does nothing of itself";
	EXPECT_EQ(headquarters->working, 0) << "no power plant";
	OrderBuilding(headquarters, CBuilding::eCommandHeadquartersMode, 1);
	RunTicks(40);
	EXPECT_EQ(headquarters->GetHeadquartersMode(), 1);
	EXPECT_EQ(ai->Features, 1u) << "the mode waits for the headquarters to work";

	// A power plant beside it: the headquarters works and hands its mode over.
	CWorldObject* plant =
		CreateObjectFromDefinition(ParameterDatabase.FindRecordIdByName("RIR_PowerPlant"), levelPlayer, 1);
	ASSERT_NE(AsBuilding(plant), nullptr);
	WorldSemaphore.acquire();
	const i32 placed = AsBuilding(plant)->PlaceAtCell(headquarters->CellX(), headquarters->CellY() + 5, 0, 64, 1);
	WorldSemaphore.release();
	plant->Release();
	ASSERT_EQ(placed, 1);
	RunTicks(200);
	ASSERT_EQ(headquarters->working, 1);
	EXPECT_EQ(ai->Features, 1u | 0x1000u) << "research";
	const struct
	{
		i32 mode;
		u32 feature;
	} cases[] = {{2, 0x2}, {4, 0x20000000}, {8, 0x2000}};
	for (const auto& c : cases)
	{
		OrderBuilding(headquarters, CBuilding::eCommandHeadquartersMode, c.mode);
		RunTicks(2);
		EXPECT_EQ(headquarters->GetHeadquartersMode(), c.mode);
		EXPECT_EQ(ai->Features, 1u | c.feature) << "mode " << c.mode;
	}
}

// Guards the stall where the last of four computer players fought the strong ones first and left a spent one (one
// building, no units, no money) standing for 26,000 ticks: among computer players the weakest is the enemy of choice.
TEST_F(WholeGameTest, AComputerPlayerChoosesTheWeakestComputerPlayerAsItsEnemy)
{
	ASSERT_EQ(Start("Crossroads", 4), 1);
	RunTicks(2);
	// Player 3 keeps a single building.
	CLevelPlayer* spent = LevelPlayerOf(3);
	std::vector<CWorldObject*> objects;
	for (CLazyList* list : {*spent->GetUnitList(), spent->GetBuildingList()})
	{
		for (i32 i = 0; CWorldObject* object = NextLiveObject(list, i); ++i)
		{
			objects.push_back(object);
		}
	}
	ASSERT_GE(objects.size(), 2u);
	WorldSemaphore.acquire();
	for (size_t i = 1; i < objects.size(); ++i)
	{
		objects[i]->Kill(0, 0);
	}
	WorldSemaphore.release();
	RunTicks(2);
	for (i32 n = 0; n < 3; ++n)
	{
		CPlayerAI* ai = PlayerAIOf(LevelPlayerOf(n));
		WorldSemaphore.acquire();
		ai->EnemyPlayer = -1;
		ai->ChooseAIEnemy();
		WorldSemaphore.release();
		EXPECT_EQ(ai->EnemyPlayer, 3) << "player " << n;
	}
}

// Miners crowding at one refinery keep delivering: player 0's refinery on Crossroads, whose door cells its miners
// once circled for 80,000 ticks with nothing mined, takes the loads of five more miners in every stretch of 2,000
// ticks.
TEST_F(WholeGameTest, MinersCrowdingAtARefineryKeepDelivering)
{
	ASSERT_EQ(Start("Crossroads", 2), 1);
	RunTicks(3000);
	CLevelPlayer* levelPlayer = LevelPlayerOf(0);
	CBuilding* refinery = WorkingBuildingOf(levelPlayer, 10);
	ASSERT_NE(refinery, nullptr);
	// The watch keeps the refinery alive: the course of the game may destroy it.
	refinery->AddRef();
	for (i32 k = 0; k < 5; ++k)
	{
		EXPECT_NE(MakeUnit("RIR_Miner", nullptr, 0, refinery->CellX() + 3 + k, refinery->CellY() + 4), nullptr);
	}
	i32 income = levelPlayer->statistics.words[CPlayerStatistics::eIncomeTotal];
	for (i32 stretch = 0; stretch < 4; ++stretch)
	{
		RunTicks(2000);
		// The game goes on around the miners: a refinery whose power the course of the game cut takes no loads,
		// whatever its miners do (side ED's first raid reaches the power plant in the third stretch). That may end
		// the watch, but not before two stretches.
		if (!(refinery->flags & CWorldObject::eFlagAttached) || refinery->waitingForPower || !refinery->working)
		{
			EXPECT_GE(stretch, 2) << "the refinery was lost or lost its power early";
			break;
		}
		const i32 now = levelPlayer->statistics.words[CPlayerStatistics::eIncomeTotal];
		EXPECT_GE(now - income, 5 * MoneyPerLoad) << "stretch " << stretch;
		income = now;
	}
	WorldSemaphore.acquire();
	refinery->Release();
	WorldSemaphore.release();
}

// The computer player decides from the game state, not from what the local view has uncovered: with the local
// (human) player's land uncovered at the start, the computer player of the sample level builds, mines and produces
// as it does with the land hidden (uncovering it once made side ED's computer player stop building).
TEST_F(WholeGameTest, TheComputerPlayerPlaysTheSameWhateverTheLocalViewHasUncovered)
{
	std::string lines[2];
	for (i32 uncover = 0; uncover < 2; ++uncover)
	{
		ASSERT_EQ(StartWithHuman("Sample"), 1);
		if (uncover)
		{
			WorldSemaphore.acquire();
			PlayerTable[0]->RevealRect(LevelPlayerOf(0)->GetLevelMap(), 0);
			WorldSemaphore.release();
		}
		for (i32 t = 0; t < 8; ++t)
		{
			RunTicks(1000);
			const CLevelPlayer* levelPlayer = LevelPlayerOf(1);
			const i32* words = levelPlayer->statistics.words;
			char line[160];
			std::snprintf(line, sizeof line, "tick %u money %d income %d buildings %d units %d\n", GameTickCounter,
						  levelPlayer->money, words[CPlayerStatistics::eIncomeTotal],
						  words[CPlayerStatistics::eBuildingsBuilt], words[CPlayerStatistics::eUnitsGained]);
			lines[uncover] += line;
		}
	}
	EXPECT_EQ(lines[0], lines[1]);
	EXPECT_NE(lines[0].find("buildings"), std::string::npos);
}
