// The service vehicles in games on the shipped data as the program starts them: their sample scripts answer the
// orders that the game screen's command buttons give, and what they do shows in the game.
#include "CensusReport.h"
#include "ai/PlayerAI.h"
#include "app/Headless.h"
#include "app/ShippedGameFixture.h"
#include "base/GameTick.h"
#include "buildings/Building.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "objects/Mine.h"
#include "units/MovingUnit.h"
#include "units/Sapper.h"
#include "units/UnitQueries.h"
#include "world/Active.h"
#include "world/Command.h"
#include "world/CommandList.h"
#include "world/LiveObject.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"
#include "world/UnitDesign.h"

#include <gtest/gtest.h>

namespace
{
class ServiceVehiclesTest : public CShippedGameTest
{
protected:
	/** Starts the two players' game on the sample level, the players at war, and answers the cell that the tests
	 * work around: open flat land between the bases. */
	static void StartSample(i32& x, i32& y)
	{
		SHeadlessRun run;
		run.ticks = 1;
		ASSERT_EQ(RunHeadlessGame("Sample", 2, run), 1);
		PlayerTable[0]->enemyMask |= PlayerTable[1]->ownBit;
		PlayerTable[1]->enemyMask |= PlayerTable[0]->ownBit;
		const CLevelMap* map = LevelPlayer(0)->GetLevelMap();
		ASSERT_NE(map, nullptr);
		x = map->x0 + 40;
		y = map->y0 + 48;
	}

	/** Gives @p unit the order @p kind on @p target. */
	static void OrderOn(CActive* unit, u16 kind, CWorldObject* target)
	{
		CCommand* command = new CCommand(kind);
		command->SetTarget(target);
		(void)unit->StartCommand(command);
		command->Release();
	}

	/** 1 when @p unit's script offers a command button of each of the kinds @p first to @p last. */
	static void ExpectButtons(CScriptedUnit* unit, i32 first, i32 last)
	{
		const std::vector<i32> kinds = ButtonKinds(unit);
		for (i32 kind = first; kind <= last; ++kind)
		{
			EXPECT_NE(std::find(kinds.begin(), kinds.end(), kind), kinds.end()) << "the panel offers order " << kind;
		}
	}

	/** Takes @p unit out of the platoon its computer player filed it into (which would drive it off to assemble) and
	 * stops it: it stands idle where it was placed. */
	static void LeavePlatoon(CActive* unit)
	{
		if (unit->platoon)
		{
			(void)unit->platoon->RemoveMember(unit, 1, 0);
		}
		CCommand* stop = new CCommand(5);
		(void)unit->StartCommand(stop);
		stop->Release();
	}

	/** The kinds of the command buttons that @p unit's script offers on the panel. */
	static std::vector<i32> ButtonKinds(CScriptedUnit* unit)
	{
		CCommandList buttons;
		AddScriptCommandButtons(unit->script, buttons, 0);
		std::vector<i32> kinds;
		for (i32 i = 0; i < buttons.count; ++i)
		{
			kinds.push_back(buttons.items[i].kind);
		}
		return kinds;
	}
};
} // namespace

// The sapper had no script of its own and laid no mine in any game. Its command buttons now offer the mine orders; a
// mine line order makes it drive along the line and lay a mine in every cell; and the mine under an enemy tank that
// drives across the line goes off and destroys it, while the others lie on.
TEST_F(ServiceVehiclesTest, ASappersMineLineDestroysAnEnemyTankDrivingAcrossIt)
{
	i32 x = 0, y = 0;
	ASSERT_NO_FATAL_FAILURE(StartSample(x, y));
	CSapper* sapper = dynamic_cast<CSapper*>(PlaceDesign("ED_Sapper", LevelPlayer(1), x, y));
	ASSERT_NE(sapper, nullptr);
	ExpectButtons(sapper, 37, 40);
	const i32 stock = sapper->mineCount;
	Order(sapper, 40, x + 2, y - 4, x + 2, y);
	TickUntil(1500, [&] { return sapper->mineCount == stock - 5 && !sapper->IsLayingMines(); });
	EXPECT_EQ(sapper->mineCount, stock - 5);
	for (i32 row = y - 4; row <= y; ++row)
	{
		CRefHolder<CMine> mine;
		EXPECT_EQ(FindMineInCell(x + 2, row, 0, mine), 1) << "a mine in row " << row - y;
	}
	CMovingUnit* tank = PlaceDesign("RIR_Tank0", LevelPlayer(0), x + 6, y - 2);
	ASSERT_NE(tank, nullptr);
	tank->AddRef();
	Order(tank, 7, x - 2, y - 2, 0, 0);
	TickUntil(600, [&] { return !IsLiveObject(tank); });
	EXPECT_FALSE(IsLiveObject(tank)) << "the mine destroyed the tank";
	tank->Release();
	CRefHolder<CMine> mine;
	EXPECT_EQ(FindMineInCell(x + 2, y - 2, 0, mine), 0) << "the mine under the tank went off";
	EXPECT_EQ(FindMineInCell(x + 2, y - 1, 0, mine), 1) << "the others lie on";
}

// The repairer had no script of its own and never repaired. Its command buttons now offer repair, convert, repaint
// and upgrade; a repair order on a damaged tank of its side makes it drive beside the tank and work until the tank's
// hit points are whole again.
TEST_F(ServiceVehiclesTest, ARepairerRestoresADamagedTank)
{
	i32 x = 0, y = 0;
	ASSERT_NO_FATAL_FAILURE(StartSample(x, y));
	CMovingUnit* repairer = PlaceDesign("RIR_Repairer", LevelPlayer(0), x, y - 4, "RepairTool");
	ASSERT_NE(repairer, nullptr);
	ExpectButtons(repairer, 14, 17);
	CMovingUnit* tank = PlaceDesign("RIR_Tank0", LevelPlayer(0), x + 4, y - 2);
	ASSERT_NE(tank, nullptr);
	const u16 full = tank->GetMaxHP();
	tank->hitPoints = static_cast<u16>(full / 3);
	OrderOn(repairer, 14, tank);
	bool repairing = false;
	TickUntil(1500,
			  [&]
			  {
				  repairing = repairing || repairer->IsRepairing();
				  return tank->GetHP() >= full;
			  });
	EXPECT_TRUE(repairing);
	EXPECT_EQ(tank->GetHP(), full) << "the tank is whole again";
	EXPECT_TRUE(tank->IsAdjacentTo(repairer->CellX(), repairer->CellY(), repairer->Level())) << "worked from beside it";
}

// No building was ever captured. A repairer ordered to convert a disabled enemy building drives beside it and takes
// it over: the building changes to the repairer's owner.
TEST_F(ServiceVehiclesTest, ARepairerCapturesADisabledEnemyBuilding)
{
	i32 x = 0, y = 0;
	ASSERT_NO_FATAL_FAILURE(StartSample(x, y));
	CMovingUnit* repairer = PlaceDesign("RIR_Repairer", LevelPlayer(0), x, y - 4, "RepairTool");
	ASSERT_NE(repairer, nullptr);
	CWorldObject* made = CreateObjectFromDefinition(ParameterDatabase.FindRecordIdByName("RIRBPP"), LevelPlayer(1), 1);
	ASSERT_NE(made, nullptr);
	ASSERT_EQ(made->PlaceAtCell(x + 6, y - 4, 0, 64, 1), 1);
	made->Release();
	CActive* plant = static_cast<CActive*>(made);
	OrderOn(repairer, 15, plant);
	EXPECT_FALSE(repairer->IsConverting()) << "a working building is not converted";
	plant->disabledCounter = CActive::eMaxElectronics;
	plant->Disable();
	OrderOn(repairer, 15, plant);
	TickUntil(1500, [&] { return plant->GetLevelPlayer() == LevelPlayer(0); });
	EXPECT_EQ(plant->GetLevelPlayer(), LevelPlayer(0)) << "the power plant is captured";
}

// No building was ever captured in a game. A power plant disabled as a full ion hit disables it is converted by an
// enemy repairer: the plant changes to the repairer's owner, and, of another side, stands there inactive (kind 33)
// and joins no power network; its own side's repairer converts it back, and it is a power plant again. The census
// counts both captures.
TEST_F(ServiceVehiclesTest, ADisabledPowerPlantIsCapturedAndRecapturedByRepairers)
{
	i32 x = 0, y = 0;
	ASSERT_NO_FATAL_FAILURE(StartSample(x, y));
	CWorldObject* made = CreateObjectFromDefinition(ParameterDatabase.FindRecordIdByName("EDBPP"), LevelPlayer(1), 1);
	ASSERT_NE(made, nullptr);
	ASSERT_EQ(made->PlaceAtCell(x + 6, y - 4, 0, 64, 1), 1);
	made->Release();
	CBuilding* plant = static_cast<CBuilding*>(made);
	const i32 plantKind = plant->buildingKind;
	ASSERT_NE(plantKind, 33);
	CMovingUnit* captor = PlaceDesign("RIR_Repairer", LevelPlayer(0), x, y - 6, "RepairTool");
	ASSERT_NE(captor, nullptr);
	CMovingUnit* owner = PlaceDesign("ED_Repairer", LevelPlayer(1), x + 12, y - 6, "RepairTool");
	ASSERT_NE(owner, nullptr);
	const bool otherSide = PlayerTable[0]->race != PlayerTable[1]->race;

	const auto convert = [&](CMovingUnit* repairer, i32 n)
	{
		plant->disabledCounter = CActive::eMaxElectronics;
		plant->Disable();
		OrderOn(repairer, 15, plant);
		TickUntil(1500, [&] { return plant->GetLevelPlayer() == LevelPlayer(n); });
	};
	const long long before = CensusTotals(CensusReport())["captures"];
	convert(captor, 0);
	ASSERT_EQ(plant->GetLevelPlayer(), LevelPlayer(0)) << "the power plant is captured";
	EXPECT_EQ(CensusTotals(CensusReport())["captures"], before + 1);
	if (otherSide)
	{
		EXPECT_EQ(plant->buildingKind, 33) << "a plant of another side stands inactive";
		EXPECT_EQ(plant->isNetworkRoot, 0) << "and joins no power network";
	}

	convert(owner, 1);
	ASSERT_EQ(plant->GetLevelPlayer(), LevelPlayer(1)) << "the power plant is recaptured";
	EXPECT_EQ(plant->buildingKind, plantKind) << "a power plant again";
	EXPECT_EQ(CensusTotals(CensusReport())["captures"], before + 2);
}

// A computer player whose switch lets it use sappers sends each idle one to a cell near it (the user point order):
// the sapper drives there and lays a mine.
TEST_F(ServiceVehiclesTest, AComputerPlayersSapperLaysMinesWhereItsPlannerSendsIt)
{
	i32 x = 0, y = 0;
	ASSERT_NO_FATAL_FAILURE(StartSample(x, y));
	CPlayerAI* ai = dynamic_cast<CPlayerAI*>(LevelPlayer(1)->GetComputerPlayer());
	ASSERT_NE(ai, nullptr);
	ai->Features2 |= 0x8;
	CSapper* sapper = dynamic_cast<CSapper*>(PlaceDesign("ED_Sapper", LevelPlayer(1), x, y - 4));
	ASSERT_NE(sapper, nullptr);
	const i32 stock = sapper->mineCount;
	TickUntil(1200, [&] { return sapper->mineCount < stock - 1; });
	EXPECT_LT(sapper->mineCount, stock - 1) << "mines laid on two of the planner's orders";
}

// Computer players' repairers never repaired or captured anything in a game: nothing gave them work. The planner now
// sends an idle repairer of a computer player to a damaged unit of its side near it, and to a disabled building of
// its enemy: the tank is whole again, the power plant changes hands.
TEST_F(ServiceVehiclesTest, AComputerPlayersRepairerRepairsAndCapturesNearIt)
{
	struct SCase
	{
		const char* what;
		bool capture;
	};
	for (const SCase& c : {SCase{"a damaged tank of its side", false}, SCase{"a disabled enemy power plant", true}})
	{
		SCOPED_TRACE(c.what);
		i32 x = 0, y = 0;
		ASSERT_NO_FATAL_FAILURE(StartSample(x, y));
		CPlayerAI* ai = dynamic_cast<CPlayerAI*>(LevelPlayer(1)->GetComputerPlayer());
		ASSERT_NE(ai, nullptr);
		ai->EnemyPlayer = 0;
		ai->Features |= 0x8000000;
		// Further east than the other tests: an idle tank within reach of the level's artefacts would be sent to
		// fetch them.
		x += 24;
		CMovingUnit* repairer = PlaceDesign("ED_Repairer", LevelPlayer(1), x, y - 4, "RepairTool");
		ASSERT_NE(repairer, nullptr);
		// The computer player files the units it has at its first ticks: the repairer joins its repairers.
		TickUntil(10, [] { return false; });
		CActive* target = nullptr;
		if (c.capture)
		{
			CWorldObject* made =
				CreateObjectFromDefinition(ParameterDatabase.FindRecordIdByName("RIRBPP"), LevelPlayer(0), 1);
			ASSERT_NE(made, nullptr);
			ASSERT_EQ(made->PlaceAtCell(x + 6, y - 4, 0, 64, 1), 1);
			made->Release();
			target = static_cast<CActive*>(made);
			target->disabledCounter = CActive::eMaxElectronics;
			target->Disable();
		}
		else
		{
			target = PlaceDesign("ED_Tank0", LevelPlayer(1), x + 4, y - 2);
			ASSERT_NE(target, nullptr);
			LeavePlatoon(target);
			target->hitPoints = static_cast<u16>(target->GetMaxHP() / 3);
		}
		bool worked = false;
		const auto done = [&]
		{
			worked = worked || repairer->IsRepairing() || repairer->IsConverting();
			if (c.capture)
			{
				// Held disabled, as under lasting fire of an ion weapon, until it changes hands.
				target->disabledCounter = CActive::eMaxElectronics;
				return target->GetLevelPlayer() == LevelPlayer(1);
			}
			return target->GetHP() >= target->GetMaxHP();
		};
		TickUntil(1800, done);
		EXPECT_TRUE(done());
		EXPECT_TRUE(worked) << "the repairer did the work, ordered by nobody but its computer player";
	}
}

// No unit or building was ever disabled long enough to be taken over: the electric gun raised the electronics counter
// by a few points a shot. Every defence tower now carries an ion cannon beside its first weapon: an enemy tank that
// stops within its reach, out of the reach of the shock tower's charge, is disabled without a scratch, and the
// computer player's repairer beside it takes the tank over (the census counts the capture).
TEST_F(ServiceVehiclesTest, ADefenceTowersIonCannonDisablesATankThatTheComputerPlayersRepairerTakesOver)
{
	i32 x = 0, y = 0;
	ASSERT_NO_FATAL_FAILURE(StartSample(x, y));
	CPlayerAI* ai = dynamic_cast<CPlayerAI*>(LevelPlayer(1)->GetComputerPlayer());
	ASSERT_NE(ai, nullptr);
	ai->EnemyPlayer = 0;
	ai->Features |= 0x8000000;
	x += 24;
	// The tower works on the power of a plant beside it.
	for (const auto& [name, dx] : {std::pair{"EDBPP", -6}, std::pair{"EDBBT", 0}})
	{
		CWorldObject* made = CreateObjectFromDefinition(ParameterDatabase.FindRecordIdByName(name), LevelPlayer(1), 1);
		ASSERT_NE(made, nullptr) << name;
		ASSERT_EQ(made->PlaceAtCell(x + dx, y, 0, 0, 1), 1) << name;
		made->Release();
	}
	CMovingUnit* repairer = PlaceDesign("ED_Repairer", LevelPlayer(1), x + 7, y + 2, "RepairTool");
	ASSERT_NE(repairer, nullptr);
	TickUntil(10, [] { return false; });
	// Unarmed: the tower's fire alone decides. It drives up to the tower, into its sight.
	CMovingUnit* tank = PlaceDesign("RIR_Tank0", LevelPlayer(0), x + 16, y);
	ASSERT_NE(tank, nullptr);
	tank->AddRef();
	Order(tank, 7, x + 7, y);
	const u16 full = tank->GetHP();
	const long long before = CensusTotals(CensusReport())["captures"];
	bool disabled = false;
	TickUntil(1500,
			  [&]
			  {
				  disabled = disabled || (tank->flags & CWorldObject::eFlagDisabled);
				  return tank->GetLevelPlayer() == LevelPlayer(1) || !(tank->flags & CWorldObject::eFlagAttached);
			  });
	EXPECT_TRUE(disabled) << "the ion charge disabled the tank";
	EXPECT_EQ(tank->GetHP(), full) << "and harmed no hit points";
	EXPECT_EQ(tank->GetLevelPlayer(), LevelPlayer(1)) << "the repairer took the tank over";
	EXPECT_EQ(CensusTotals(CensusReport())["captures"], before + 1);
	tank->Release();
}

// Artefacts lay on the levels and none was ever taken: computer players sent nobody to them. A computer player now
// sends an idle fighting unit to an artefact that it sees, and the unit takes it.
TEST_F(ServiceVehiclesTest, AComputerPlayersTankFetchesAnArtefactItSees)
{
	i32 x = 0, y = 0;
	ASSERT_NO_FATAL_FAILURE(StartSample(x, y));
	// After the computer player's first ticks, at which it files the units it has.
	TickUntil(10, [] { return false; });
	CMovingUnit* tank = PlaceDesign("ED_Tank0", LevelPlayer(1), x, y);
	ASSERT_NE(tank, nullptr);
	LeavePlatoon(tank);
	CWorldObject* artefact =
		CreateObjectFromDefinition(ParameterDatabase.FindRecordIdByName("SampleMoneyArtefact"), nullptr, 1);
	ASSERT_NE(artefact, nullptr);
	ASSERT_EQ(artefact->PlaceAtCell(x + 5, y, 0, 0, 1), 1);
	artefact->Release();
	const auto taken = [] { return CensusTotals(CensusReport())["artefacts-taken"]; };
	const long long before = taken();
	TickUntil(1000, [&] { return taken() > before; });
	EXPECT_EQ(taken(), before + 1) << "an artefact is taken";
	EXPECT_EQ(tank->CellX(), x + 5) << "by the tank, which drove onto it";
	EXPECT_EQ(tank->CellY(), y);
}
