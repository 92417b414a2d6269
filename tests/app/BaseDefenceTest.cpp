// A computer player's defences in a skirmish that the program started (`orvale --headless --level L --players 2`) on
// the shipped data: it researches its way to a defence tower while its research queue is busy with its army's
// projects, raises the tower at its base, and the tower shoots an enemy tank that drives up to it; laser-wall posts
// follow the tower and link; late in the game it
// raises a ballistic control with silos, has them loaded and fires them at an enemy within their reach.
#include "CensusReport.h"
#include "ai/PlayerAI.h"
#include "app/Headless.h"
#include "app/ShippedGameFixture.h"
#include "base/GameTick.h"
#include "buildings/Building.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "objects/SpecialEquipment.h"
#include "units/MovingUnit.h"
#include "world/LiveObject.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"
#include "world/ResearchEntry.h"
#include "world/UnitDesign.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
/** The building kind of the sides' defence towers. */
constexpr i32 TowerKind = 18;
/** The building kinds of a ballistic control and of its silos. */
constexpr i32 ControlKind = 14;
constexpr i32 SiloKind = 20;

class BaseDefenceTest : public CShippedSkirmishTest
{
protected:
	/** Plays ticks, the money of player 0 filled up every 200, until @p done answers true or @p most ticks passed. */
	template <class Done>
	static void PlayRichUntil(u32 most, Done done)
	{
		for (u32 tick = 0; tick < most && !done(tick); ++tick)
		{
			if (tick % 200 == 0)
			{
				WorldSemaphore.acquire();
				LevelPlayer(0)->SetMoney(20000);
				WorldSemaphore.release();
			}
			PlayTick();
		}
	}

	/** The first finished building of player @p n of building kind @p kind, or null. */
	static CBuilding* FindBuilding(i32 n, i32 kind)
	{
		for (i32 i = 0; CWorldObject* object = NextLiveObject(LevelPlayer(n)->GetBuildingList(), i); ++i)
		{
			CBuilding* building = dynamic_cast<CBuilding*>(object);
			if (building && building->GetBuildingKind() == kind)
			{
				return building;
			}
		}
		return nullptr;
	}

	/** A tank of player @p n of chassis @p chassis on the first free cell near (@p x, @p y); null when it stands
	 * nowhere. The caller holds a reference. */
	static CMovingUnit* PlaceTank(i32 n, const std::string& chassis, i32 x, i32 y)
	{
		CUnitDesign design;
		design.chassis = ParameterDatabase.FindRecordIdByName(chassis.c_str());
		WorldSemaphore.acquire();
		CMovingUnit* unit = dynamic_cast<CMovingUnit*>(CreateObjectWithParts(design, LevelPlayer(n)));
		i32 placed = 0;
		for (i32 d = 0; unit && d < 16 && !placed; ++d)
		{
			placed = unit->PlaceAtCell(x + d % 4, y + d / 4, 0, 0, 1);
		}
		if (unit && !placed)
		{
			unit->Release();
			unit = nullptr;
		}
		WorldSemaphore.release();
		return unit;
	}
};
} // namespace

// The computer players queued the research of their first tower only while their research queue was empty, which
// the research of their army's parts never left it: no tower stood in any game. Given money enough, a computer
// player now has a tower at its base within a few research projects, and the tower fires at an enemy tank that drives
// up to it until the tank is gone.
TEST_F(BaseDefenceTest, AComputerPlayerRaisesATowerThatShootsAnEnemyTankAtItsBase)
{
	CBuilding* tower = nullptr;
	PlayRichUntil(24000,
				  [&](u32 tick)
				  {
					  tower = tick % 50 == 0 ? FindBuilding(0, TowerKind) : nullptr;
					  return tower != nullptr;
				  });
	ASSERT_NE(tower, nullptr) << "no tower by tick " << LevelPlayer(0)->GetLevelMap()->tickCount;

	// The enemy's computer player rests: its tank stays where it was put instead of joining a platoon.
	PlayerAIOf(LevelPlayer(1))->SetFeatures(0x100000, 0);
	CMovingUnit* tank = PlaceTank(1, Side(1) + "Tank1", tower->CellX() + 2, tower->CellY() - 1);
	ASSERT_NE(tank, nullptr);
	const long long before = CensusTotals(CensusReport())["tower-shots"];
	const i32 full = tank->hitPoints;
	i32 hitPoints = full;
	for (i32 t = 0; t < 600 && hitPoints > 0; ++t)
	{
		PlayTick();
		hitPoints = IsLiveObject(tank) ? tank->hitPoints : 0;
	}
	EXPECT_GT(CensusTotals(CensusReport())["tower-shots"], before) << "the tower fired";
	EXPECT_LT(hitPoints, full) << "the tank was hit";
	WorldSemaphore.acquire();
	if (IsLiveObject(tank))
	{
		tank->Kill(0, 0);
	}
	tank->Release();
	WorldSemaphore.release();
}

// No computer player raised a laser-wall post, and their posts never linked. Once a tower defends its base, a computer
// player raises two posts a few cells apart and links them: each is the other's partner.
TEST_F(BaseDefenceTest, AComputerPlayerRaisesTwoLaserWallPostsThatLink)
{
	const long long before = CensusTotals(CensusReport())["laser-wall-links"];
	PlayRichUntil(24000, [&](u32 tick)
				  { return tick % 50 == 0 && CensusTotals(CensusReport())["laser-wall-links"] > before; });
	EXPECT_NE(FindBuilding(0, TowerKind), nullptr) << "a tower stands first";
	WorldSemaphore.acquire();
	const std::vector<CBuilding*> posts = PlayerAIOf(LevelPlayer(0))->LaserWallPosts();
	WorldSemaphore.release();
	ASSERT_EQ(posts.size(), 2u) << "by tick " << LevelPlayer(0)->GetLevelMap()->tickCount;
	EXPECT_NE(posts[0]->WallSlotOf(posts[1]), -1);
	EXPECT_NE(posts[1]->WallSlotOf(posts[0]), -1);
}

// No computer player raised a silo or fired one: once its base stands (tick 3,000 on) a computer player with money
// researches ballistics, raises its ballistic control, the control's silos and a supply centre whose supply transporter
// brings each silo its rocket, and once a silo is loaded it fires it at an enemy tank that stands within the silo's
// reach.
TEST_F(BaseDefenceTest, AComputerPlayersBallisticControlFiresALoadedSiloAtAnEnemyInReach)
{
	const std::string own = Side(0);
	for (const char* research : {"Ballistics", "Rockets"})
	{
		PlayerTable[0]->AddResearch(FindEntryByName((own + research).c_str()));
	}
	CBuilding* silo = nullptr;
	PlayRichUntil(20000,
				  [&](u32 tick)
				  {
					  if (tick % 50)
					  {
						  return false;
					  }
					  const CBuilding* control = FindBuilding(0, ControlKind);
					  silo = nullptr;
					  for (i32 m = 0; control && m < control->GetConnectedCount() && !silo; ++m)
					  {
						  CBuilding* module = control->GetConnection(m);
						  silo =
							  module && module->buildingKind == SiloKind && module->IsReadyToFire() ? module : nullptr;
					  }
					  return silo != nullptr;
				  });
	ASSERT_NE(silo, nullptr) << "no loaded silo by tick " << LevelPlayer(0)->GetLevelMap()->tickCount;

	PlayerAIOf(LevelPlayer(1))->SetFeatures(0x100000, 0);
	CMovingUnit* tank = PlaceTank(1, Side(1) + "Tank1", silo->CellX() + 8, silo->CellY());
	ASSERT_NE(tank, nullptr);
	const long long before = CensusTotals(CensusReport())["silo-launches"];
	PlayRichUntil(800, [&](u32) { return CensusTotals(CensusReport())["silo-launches"] > before; });
	EXPECT_GT(CensusTotals(CensusReport())["silo-launches"], before) << "the silo fired";
	WorldSemaphore.acquire();
	if (IsLiveObject(tank))
	{
		tank->Kill(0, 0);
	}
	tank->Release();
	WorldSemaphore.release();
}

// From tick 2,000 on a computer player researches the radar (its radar dish's project; the jammer comes with
// aviation) and builds a unit that carries a radar dish or a jammer for a platoon of its army that has none. The census
// counts a turn of the dish only when it showed its friends an object around it or jammed an enemy's: an enemy tank
// that drives up to the unit is reached on the dish's next turns.
TEST_F(BaseDefenceTest, AComputerPlayerFieldsAUnitWhoseRadarOrJammerWorks)
{
	CMovingUnit* equipped = nullptr;
	PlayRichUntil(30000,
				  [&](u32 tick)
				  {
					  for (i32 i = 0; tick % 100 == 0 && !equipped; ++i)
					  {
						  CWorldObject* object = NextLiveObject(*LevelPlayer(0)->GetUnitList(), i);
						  if (!object)
						  {
							  break;
						  }
						  CMovingUnit* unit = dynamic_cast<CMovingUnit*>(object);
						  equipped =
							  unit && unit->HasSpecialCapability(CSpecialEquipment::eRadar | CSpecialEquipment::eJammer)
								  ? unit
								  : nullptr;
					  }
					  return equipped != nullptr;
				  });
	ASSERT_NE(equipped, nullptr) << "no radar or jammer by tick " << LevelPlayer(0)->GetLevelMap()->tickCount;

	PlayerAIOf(LevelPlayer(1))->SetFeatures(0x100000, 0);
	CMovingUnit* tank = PlaceTank(1, Side(1) + "Tank1", equipped->CellX() + 2, equipped->CellY());
	ASSERT_NE(tank, nullptr);
	auto uses = []
	{
		const auto totals = CensusTotals(CensusReport());
		return totals.at("jammer-uses") + totals.at("radar-uses");
	};
	const long long before = uses();
	PlayRichUntil(100, [&](u32) { return uses() > before; });
	EXPECT_GT(uses(), before) << "by tick " << LevelPlayer(0)->GetLevelMap()->tickCount;
	WorldSemaphore.acquire();
	if (IsLiveObject(tank))
	{
		tank->Kill(0, 0);
	}
	tank->Release();
	WorldSemaphore.release();
}
