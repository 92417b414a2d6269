// The long-game check on a game of computer players started as the program starts it on the shipped data: each kind
// of fault is named with its player and tick once its window is over, and not before.
#include "app/LongGameCheck.h"

#include "ai/PlayerAI.h"
#include "app/GameThread.h"
#include "app/Headless.h"
#include "app/ProgramEntry.h"
#include "app/Session.h"
#include "app/ShippedGameFixture.h"
#include "base/GameTick.h"
#include "buildings/Building.h"
#include "databuilder/SampleData.h"
#include "databuilder/SkirmishMaps.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "units/MovingUnit.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"
#include "world/RecordLayout.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
class LongGameCheckTest : public CShippedGameTest
{
protected:
	/** Two computer players on Highlands, as `--players 2` starts them, played for @p ticks ticks. */
	static void Play(u32 ticks)
	{
		SHeadlessRun run;
		run.ticks = ticks;
		ASSERT_EQ(RunHeadlessGame("Highlands", 2, run), 1);
	}

	/** Plays @p ticks ticks with @p check looking at each; 1 while it passes. */
	i32 PlayChecked(CLongGameCheck& check, u32 ticks)
	{
		i32 passes = 1;
		for (u32 i = 0; i < ticks && passes; ++i)
		{
			WorldSemaphore.acquire();
			(void)GameTick(0);
			passes = check.Observe(sink);
			WorldSemaphore.release();
		}
		return passes;
	}

	/** Looks with @p check at the game as it stands @p later ticks on (the game itself does not go on). */
	i32 LookLater(CLongGameCheck& check, u32 later)
	{
		GameTickCounter += later;
		return check.Observe(sink);
	}
};

/** The limits with every window as long as @p ticks and the queue bound @p bound. */
SLongGameLimits Limits(u32 ticks, u32 bound = 64)
{
	SLongGameLimits limits;
	limits.stallTicks = limits.hoardTicks = limits.moveTicks = limits.minerTicks = ticks;
	limits.queueBound = bound;
	return limits;
}
} // namespace

// A player whose counts (units, buildings, money, mined, produced, research, losses) stay the same for the window is
// named at the tick the window ends; one whose money moved in the meantime is not.
TEST_F(LongGameCheckTest, APlayerThatChangesNothingForTheWindowIsNamedWithTheTick)
{
	ASSERT_NO_FATAL_FAILURE(Play(300));
	SLongGameLimits limits = Limits(100000);
	limits.stallTicks = 1000;
	CLongGameCheck check(limits);
	const u32 start = GameTickCounter;
	ASSERT_EQ(check.Observe(sink), 1);
	EXPECT_EQ(LookLater(check, 999), 1) << "the window is not over yet";
	LevelPlayer(0)->money += 1;
	EXPECT_EQ(LookLater(check, 1), 0);
	ASSERT_EQ(check.Faults().size(), 1u) << "player 0's money moved";
	EXPECT_EQ(check.Faults()[0], "check failed: tick " + std::to_string(start + 1000) +
									 " player 1 side ED: nothing changed since tick " + std::to_string(start) +
									 check.Faults()[0].substr(check.Faults()[0].find(" (units")));
}

// A queue of a computer player longer than the bound is named at once, with the queue.
TEST_F(LongGameCheckTest, AnOrderQueuePastTheBoundIsNamed)
{
	ASSERT_NO_FATAL_FAILURE(Play(50));
	CLongGameCheck check(Limits(100000, 8));
	CPlayerAI* ai = PlayerAIOf(LevelPlayer(1));
	ASSERT_NE(ai, nullptr);
	ai->BuildOrders.resize(8);
	EXPECT_EQ(check.Observe(sink), 1) << "at the bound";
	ai->BuildOrders.resize(9);
	EXPECT_EQ(check.Observe(sink), 0);
	ASSERT_EQ(check.Faults().size(), 1u);
	EXPECT_NE(check.Faults()[0].find(" player 1 side ED: its queue of building orders holds 9 entries, more than 8"),
			  std::string::npos)
		<< check.Faults()[0];
	ai->BuildOrders.clear();
}

// Objects that pile up in one block of the map and never end (a weapon's shells once burst in the map's corner every
// tick, a storm's lightnings once stayed where they struck) are named with the block and their class, looked at
// every 100 ticks; a block at the bound passes.
TEST_F(LongGameCheckTest, ObjectsPilingUpInOneBlockAreNamedWithTheBlock)
{
	ASSERT_NO_FATAL_FAILURE(Play(50));
	SLongGameLimits limits = Limits(100000);
	limits.blockBound = 40;
	CLongGameCheck check(limits);
	i32 at = 0;
	CWorldObject* unit = NextLiveObject(*LevelPlayer(0)->GetUnitList(), at);
	ASSERT_NE(unit, nullptr);
	const i32 bx = BlockGridSize - 1;
	const i32 by = BlockGridSize - 2;
	CBlockObjectList* const& list = BlockObjectLists[by * BlockGridSize + bx];
	const i32 already = list ? list->count : 0;
	ASSERT_LT(already, 40);
	for (i32 i = already; i < 40; ++i)
	{
		ASSERT_EQ(AddToBlockObjectList(unit, bx, by), 1);
	}
	EXPECT_EQ(LookLater(check, 100 - GameTickCounter % 100), 1) << "at the bound";
	ASSERT_EQ(AddToBlockObjectList(unit, bx, by), 1);
	EXPECT_EQ(LookLater(check, 50), 1) << "looked at every 100 ticks";
	EXPECT_EQ(LookLater(check, 50), 0);
	ASSERT_EQ(check.Faults().size(), 1u);
	char expected[128];
	std::snprintf(expected, sizeof expected, ": block %d,%d lists 41 objects, more than 40 (", bx, by);
	EXPECT_NE(check.Faults()[0].find(expected), std::string::npos) << check.Faults()[0];
	EXPECT_EQ(check.Faults()[0].find(" player "), std::string::npos) << "a fault of the map, not of a player";
	for (i32 i = already; i < 41; ++i)
	{
		ASSERT_EQ(RemoveFromBlockObjectList(unit, bx, by), 1);
	}
}

// Money above twice the dearest buildable item with every builder idle is named after the window; no more than twice
// is not.
TEST_F(LongGameCheckTest, MoneyHeldWithIdleBuildersIsNamedAfterTheWindow)
{
	ASSERT_NO_FATAL_FAILURE(Play(2));
	SLongGameLimits limits = Limits(100000);
	limits.hoardTicks = 500;
	CLevelPlayer* levelPlayer = LevelPlayer(0);
	const i32 dearest = MostExpensiveBuildable(PlayerTable[0]);
	ASSERT_GT(dearest, 0);
	// The builders are kept idle: their orders are taken away.
	CPlayerAI* ai = PlayerAIOf(levelPlayer);
	for (i32 i = 0; i < ai->Builders.count; ++i)
	{
		CActive* builder = static_cast<CActive*>(ai->Builders.items[i]);
		if (builder->pendingCommand)
		{
			builder->pendingCommand->Release();
			builder->pendingCommand = nullptr;
		}
		if (IsOfClass(builder, eClassScriptedUnit) && static_cast<CScriptedUnit*>(builder)->currentCommand)
		{
			static_cast<CScriptedUnit*>(builder)->currentCommand->Release();
			static_cast<CScriptedUnit*>(builder)->currentCommand = nullptr;
		}
	}
	ASSERT_EQ(BuildersIdle(levelPlayer), 1);
	// Player 1 holds nothing.
	LevelPlayer(1)->money = 0;
	const struct
	{
		i32 money;
		bool named;
	} cases[] = {{2 * dearest + 1, true}, {2 * dearest, false}};
	for (const auto& c : cases)
	{
		levelPlayer->money = c.money;
		CLongGameCheck check(limits);
		ASSERT_EQ(check.Observe(sink), 1);
		EXPECT_EQ(LookLater(check, 499), 1) << c.money;
		EXPECT_EQ(LookLater(check, 1), c.named ? 0 : 1) << c.money;
		if (c.named)
		{
			ASSERT_EQ(check.Faults().size(), 1u);
			EXPECT_NE(check.Faults()[0].find(" player 0 side RIR: holds " + std::to_string(c.money) + " money"),
					  std::string::npos)
				<< check.Faults()[0];
		}
	}
}

// A unit under a move order that has its path and stays in its cell is named once the window is over; the same unit
// driving off under the same order, as the game moves it, is not.
TEST_F(LongGameCheckTest, AUnitThatKeepsItsCellUnderAMoveOrderIsNamed)
{
	ASSERT_NO_FATAL_FAILURE(Play(2));
	// A tank of player 0's side beside its start, ordered across the map as a click orders it.
	CLevelPlayer* levelPlayer = LevelPlayer(0);
	CUnitDesign design;
	design.chassis = ParameterDatabase.FindRecordIdByName("RIR_Tank0");
	design.slots[0].part = ParameterDatabase.FindRecordIdByName("RIR_Cannon0");
	design.slots[0].subPart = ParameterDatabase.FindRecordIdByName("CannonShell");
	WorldSemaphore.acquire();
	CMovingUnit* tank = static_cast<CMovingUnit*>(CreateObjectWithParts(design, levelPlayer));
	ASSERT_NE(tank, nullptr);
	const CLevelMap* map = levelPlayer->GetLevelMap();
	const CStartPoint& start = map->description.startPoints[0];
	i32 placed = 0;
	for (i32 d = 3; d < 12 && !placed; ++d)
	{
		placed = tank->PlaceAtCell(map->x0 + start.x + d, map->y0 + start.y - d, 0, 0, 1);
	}
	ASSERT_EQ(placed, 1);
	CCommand* move = new CCommand(7);
	move->cellX = static_cast<u8>(map->x0 + start.x + 30);
	move->cellY = static_cast<u8>(map->y0 + start.y - 40);
	move->issuingPlayer = 0;
	(void)tank->GiveCommand(move);
	move->Release();
	// The map holds the tank now.
	tank->Release();
	WorldSemaphore.release();
	SLongGameLimits limits = Limits(100000);
	limits.moveTicks = 200;
	CLongGameCheck check(limits);
	// The tick that takes up the order plans the path.
	for (i32 i = 0; i < 10 && !(tank->currentCommand && tank->PathDirectionCount() > 0); ++i)
	{
		ASSERT_EQ(PlayChecked(check, 1), 1);
	}
	ASSERT_NE(tank->currentCommand, nullptr);
	ASSERT_GT(tank->PathDirectionCount(), 0);

	// Held: the window passes with the tank where it stood.
	CLongGameCheck held(limits);
	WorldSemaphore.acquire();
	ASSERT_EQ(held.Observe(sink), 1);
	EXPECT_EQ(LookLater(held, 199), 1);
	EXPECT_EQ(LookLater(held, 1), 0);
	WorldSemaphore.release();
	ASSERT_FALSE(held.Faults().empty());
	EXPECT_NE(held.Faults().back().find(" player 0 side RIR: unit " + std::to_string(tank->objectId) +
										" (RIR_Tank0) under a move order"),
			  std::string::npos)
		<< held.Faults().back();
	GameTickCounter -= 200;

	// Played: the tank drives off.
	EXPECT_EQ(PlayChecked(check, 400), 1) << (check.Faults().empty() ? "" : check.Faults()[0]);
}

// A miner whose owner has a refinery, with a resource field in reach, that delivers nothing for the window is named
// with its id once the window is over.
TEST_F(LongGameCheckTest, AMinerThatDeliversNothingForTheWindowIsNamed)
{
	// By then side RIR mines from its refinery.
	ASSERT_NO_FATAL_FAILURE(Play(6000));
	SLongGameLimits limits = Limits(100000);
	limits.minerTicks = 1000;
	CLongGameCheck check(limits);
	WorldSemaphore.acquire();
	ASSERT_EQ(check.Observe(sink), 1);
	EXPECT_EQ(LookLater(check, 999), 1);
	EXPECT_EQ(LookLater(check, 1), 0);
	WorldSemaphore.release();
	ASSERT_FALSE(check.Faults().empty());
	EXPECT_NE(check.Faults()[0].find(" player 0 side RIR: miner "), std::string::npos) << check.Faults()[0];
	EXPECT_NE(check.Faults()[0].find("delivered nothing since tick " + std::to_string(GameTickCounter - 1000)),
			  std::string::npos)
		<< check.Faults()[0];

	// A refinery without power takes no loads: its miners are not named while none of their refineries works.
	WorldSemaphore.acquire();
	std::vector<CBuilding*> powered;
	for (i32 i = 0; CWorldObject* object = NextLiveObject(*LevelPlayer(0)->GetBuildingListAddress(), i); ++i)
	{
		CBuilding* building = IsOfClass(object, eClassBuilding) ? static_cast<CBuilding*>(object) : nullptr;
		if (building && building->tickRoutine == CBuildingFields::eRoutineRefinery && !building->waitingForPower)
		{
			building->waitingForPower = 1;
			powered.push_back(building);
		}
	}
	ASSERT_FALSE(powered.empty());
	CLongGameCheck unpowered(limits);
	ASSERT_EQ(unpowered.Observe(sink), 1);
	EXPECT_EQ(LookLater(unpowered, 1000), 1) << unpowered.Faults()[0];
	for (CBuilding* building : powered)
	{
		building->waitingForPower = 0;
	}
	WorldSemaphore.release();
}

// At the end of a game the check reports, per player, the building kinds it raised and those its tables offered that
// it never raised: a construction site is no building raised, a kind offered by research only once it is researched.
TEST_F(LongGameCheckTest, TheBuildingKindsRaisedAndNeverRaisedAreReportedPerPlayer)
{
	// By then side RIR has raised its first buildings.
	ASSERT_NO_FATAL_FAILURE(Play(6000));
	CLongGameCheck check(Limits(100000));
	WorldSemaphore.acquire();
	for (const char* research : {"RIR_Ballistics", "RIR_Rockets"})
	{
		PlayerTable[0]->AddResearch(FindEntryByName(research));
	}
	ASSERT_EQ(check.Observe(sink), 1);
	std::string standing;
	for (i32 i = 0; CWorldObject* building = NextLiveObject(*LevelPlayer(0)->GetBuildingListAddress(), i); ++i)
	{
		standing += std::string(" ") + GetDefinitionName(building->definitionId);
	}
	WorldSemaphore.release();
	char* text = nullptr;
	size_t size = 0;
	std::FILE* out = open_memstream(&text, &size);
	ASSERT_NE(out, nullptr);
	check.ReportBuildingKinds(out);
	std::fclose(out);
	const std::string report(text, size);
	std::free(text);
	const auto line = [&report](const std::string& head)
	{
		const size_t at = report.find(head);
		return at == std::string::npos ? std::string("missing") : report.substr(at, report.find('\n', at) - at) + " ";
	};
	const std::string raised = line("raised building kinds player 0 side RIR:");
	const std::string unraised = line("unraised building kinds player 0 side RIR:");
	ASSERT_NE(line("raised building kinds player 1 side ED:"), "missing") << report;
	ASSERT_NE(standing, "");
	for (size_t at = 1; at < standing.size();)
	{
		const size_t end = std::min(standing.find(' ', at), standing.size());
		const std::string name = standing.substr(at, end - at);
		at = end + 1;
		if (name.starts_with("ConstructionSite"))
		{
			EXPECT_EQ(raised.find(name), std::string::npos) << "a site under way is no building raised: " << raised;
			continue;
		}
		EXPECT_NE(raised.find(" " + name + " "), std::string::npos) << name << " stands: " << raised;
		EXPECT_EQ(unraised.find(" " + name + " "), std::string::npos) << name << ": " << unraised;
	}
	for (const char* name : {" RIRBPB ", " RIR_Silo "})
	{
		EXPECT_NE(unraised.find(name), std::string::npos) << name << "is offered once researched: " << unraised;
	}
	EXPECT_EQ(unraised.find(" RIR_LaserWallTower "), std::string::npos) << "not researched: " << unraised;
}

// The miners of a refinery wait their turn at its unloading point, one unloading at a time: on the sample level the
// same one got the point each time it came free, and one of side RIR's miners carried its load for 10,000 ticks.
TEST_F(LongGameCheckTest, TheMinersOfTheSampleLevelEachTakeTheirTurnAtTheRefinery)
{
	SHeadlessRun run;
	run.ticks = 1;
	ASSERT_EQ(RunHeadlessGame("Sample", 2, run), 1);
	SLongGameLimits limits = Limits(100000);
	limits.minerTicks = 10000;
	CLongGameCheck check(limits);
	// Up to tick 24,145: the game ends at about 26,000.
	EXPECT_EQ(PlayChecked(check, 18000), 1) << (check.Faults().empty() ? "" : check.Faults()[0]);
}

// Movement jams at the bases of Crossroads failed the check: with 3 players, at tick 21,719, a tank of player 0 stood
// at its factory's exit for 200 ticks under a move order, while two members of its platoon, sent to the exit and the
// cell beside it, waited for it and it for them round a circle; with 4 players, at tick 25,180, a tank of player 3
// stood by its refinery for 650 ticks behind two tanks that had waited since tick 11,263 for a pushed tank destroyed
// meanwhile. Since the computer players raise towers and the weather's meteors and wind come early, the game of 3
// players ends at tick 18,514, before its jam: it is played to its last ticks.
TEST_F(LongGameCheckTest, CrossroadsGamesPassTheCheckPastTheirBaseJams)
{
	const struct
	{
		i32 players;
		u32 ticks;
	} cases[] = {{3, 18514}, {4, 25200}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.players);
		CLongGameCheck check;
		SHeadlessRun run;
		run.ticks = c.ticks;
		run.report = sink;
		run.check = &check;
		ASSERT_EQ(RunHeadlessGame("Crossroads", c.players, run), 1);
		EXPECT_TRUE(check.Faults().empty()) << (check.Faults().empty() ? "" : check.Faults()[0]);
		EXPECT_GE(GameTickCounter, c.ticks - 1) << "the game ran to the tick";
	}
}
