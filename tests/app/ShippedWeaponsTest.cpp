// The sides' weapons of the shipped data in a skirmish that the program started (`orvale --headless --level L
// --players 2`): each side researches them, and a unit that carries one fires its shot as the shot's flight has it.
// Player 0's shooter and player 1's target stand on open ground at the middle of Crossroads, away from both bases. A
// computer player arms against aircraft while its enemy flies.
#include "CensusReport.h"
#include "ai/PlayerAI.h"
#include "ai/ProductionPlanner.h"
#include "app/Headless.h"
#include "app/ShippedGameFixture.h"
#include "base/GameTick.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "objects/Missile.h"
#include "objects/Weapon.h"
#include "units/MovingUnit.h"
#include "world/Command.h"
#include "world/LiveObject.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"
#include "world/ResearchEntry.h"

#include <initializer_list>
#include <map>
#include <string>

#include <gtest/gtest.h>

namespace
{
class ShippedWeaponsTest : public CShippedSkirmishTest
{
protected:
	/**
	 * A unit of player @p n of chassis @p chassis carrying @p weapon (none when empty) loaded with the ammunition part
	 * @p ammunition (none when empty), standing on the first free cell from @p dx cells east of the map's middle; the
	 * caller holds a reference. Null when it stands nowhere.
	 */
	static CMovingUnit* Place(i32 n, const std::string& chassis, const std::string& weapon, i32 dx,
							  const std::string& ammunition = "")
	{
		CUnitDesign design;
		design.chassis = ParameterDatabase.FindRecordIdByName(chassis.c_str());
		if (!weapon.empty())
		{
			design.slots[0].part = ParameterDatabase.FindRecordIdByName(weapon.c_str());
		}
		if (!ammunition.empty())
		{
			design.slots[0].subPart = ParameterDatabase.FindRecordIdByName(ammunition.c_str());
		}
		if (design.chassis < 0 || (!weapon.empty() && design.slots[0].part < 0))
		{
			ADD_FAILURE() << chassis << " with " << weapon << " is not in the data";
			return nullptr;
		}
		WorldSemaphore.acquire();
		CMovingUnit* unit = static_cast<CMovingUnit*>(CreateObjectWithParts(design, LevelPlayer(n)));
		const CLevelMap* map = LevelPlayer(n)->GetLevelMap();
		const i32 x = (map->x0 + map->x1) / 2 + dx;
		const i32 y = (map->y0 + map->y1) / 2;
		i32 placed = 0;
		for (i32 d = 0; unit && d < 6 && !placed; ++d)
		{
			placed = unit->PlaceAtCell(x, y + d, 0, 0, 1);
		}
		WorldSemaphore.release();
		if (unit && !placed)
		{
			ADD_FAILURE() << chassis << " stands nowhere near " << x << "," << y;
			unit->Release();
			return nullptr;
		}
		return unit;
	}

	/**
	 * A building of player @p n of definition @p name, standing on the first free cell from @p dx cells east of the
	 * map's middle, two rows north of the units that Place puts there; the map holds it. Null when it stands nowhere.
	 */
	static CWorldObject* PlaceBuilding(i32 n, const std::string& name, i32 dx)
	{
		const i32 id = ParameterDatabase.FindRecordIdByName(name.c_str());
		WorldSemaphore.acquire();
		CWorldObject* building = id < 0 ? nullptr : CreateObjectFromDefinition(id, LevelPlayer(n), 1);
		const CLevelMap* map = LevelPlayer(n)->GetLevelMap();
		const i32 x = (map->x0 + map->x1) / 2 + dx;
		const i32 y = (map->y0 + map->y1) / 2 - 2;
		i32 placed = 0;
		for (i32 d = 0; building && d < 8 && !placed; ++d)
		{
			placed = building->PlaceAtCell(x + d, y, 0, 64, 1);
		}
		if (building)
		{
			building->Release();
		}
		WorldSemaphore.release();
		EXPECT_NE(placed, 0) << name << " stands nowhere near " << x << "," << y;
		return placed ? building : nullptr;
	}

	/** Orders @p unit to cell (@p x, @p y) as a click of player @p n orders it. */
	static void MoveTo(CMovingUnit* unit, i32 n, i32 x, i32 y)
	{
		WorldSemaphore.acquire();
		CCommand* move = new CCommand(7);
		move->cellX = static_cast<u8>(x);
		move->cellY = static_cast<u8>(y);
		move->issuingPlayer = static_cast<u8>(n);
		(void)unit->GiveCommand(move);
		move->Release();
		WorldSemaphore.release();
	}

	/** Takes @p units off the map (those still alive) and drops the references that Place gave. */
	static void Remove(std::initializer_list<CMovingUnit*> units)
	{
		WorldSemaphore.acquire();
		for (CMovingUnit* unit : units)
		{
			if (IsLiveObject(unit))
			{
				unit->Kill(0, 0);
			}
			unit->Release();
		}
		WorldSemaphore.release();
	}

	/** The hit points of @p unit, 0 once it is destroyed. */
	static i32 HitPoints(CMovingUnit* unit) { return IsLiveObject(unit) ? unit->hitPoints : 0; }
	/** The hit points and shield points of @p unit (its shield takes a hit first), 0 once it is destroyed. */
	static i32 Health(CMovingUnit* unit) { return IsLiveObject(unit) ? unit->hitPoints + unit->GetShield() : 0; }
};
} // namespace

// No weapon of the shipped data could aim at an aircraft in the air, so a gunship flew over every army unharmed. A
// side's flak gun, once it has researched ballistics, engages a gunship flying over it and shoots it down; the side's
// cannon, which cannot shoot up, leaves it alone.
TEST_F(ShippedWeaponsTest, AFlakGunShootsDownAGunshipFlyingOverIt)
{
	const std::string own = Side(0);
	const i32 flak = ParameterDatabase.FindRecordIdByName((own + "FlakGun").c_str());
	ASSERT_GE(flak, 0) << own + "FlakGun";
	const CSortedIdArray& weapons = PlayerTable[0]->technology.availableRecords[CTechnologyState::eRecordsKind2];
	EXPECT_FALSE(weapons.Contains(flak)) << "before its research";
	PlayerTable[0]->AddResearch(FindEntryByName((own + "Ballistics").c_str()));
	EXPECT_TRUE(weapons.Contains(flak)) << "after its research";

	const struct
	{
		const char* weapon;
		bool shootsDown;
	} cases[] = {{"FlakGun", true}, {"Cannon0", false}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.weapon);
		CMovingUnit* gun = Place(0, own + "Tank0", own + c.weapon, 0);
		ASSERT_NE(gun, nullptr);
		CMovingUnit* gunship = Place(1, Side(1) + "Gunship", "", 8);
		ASSERT_NE(gunship, nullptr);
		// Back and forth over the gun, in the air all the way.
		const i32 x = gun->CellX();
		const i32 y = gun->CellY();
		i32 flying = 0;
		for (i32 leg = 0; leg < 8 && HitPoints(gunship) > 0; ++leg)
		{
			MoveTo(gunship, 1, x + (leg % 2 ? 8 : -8), y);
			for (i32 t = 0; t < 60 && HitPoints(gunship) > 0; ++t)
			{
				PlayOn(1);
				flying += IsLiveObject(gunship) && gunship->IsFlying() && !gunship->IsLanded() ? 1 : 0;
			}
		}
		EXPECT_GT(flying, 0) << "the gunship flew";
		EXPECT_EQ(HitPoints(gunship) == 0, c.shootsDown) << HitPoints(gunship) << " hit points left";
		EXPECT_GT(HitPoints(gun), 0);
		Remove({gun, gunship});
	}
}

// Every one of the projectiles of the shipped games hit on the tick it was fired: no weapon of the data used another
// flight. Each flight now has a side's weapon, which the side gets with its research or has from the start: a tank
// carrying it fires at an enemy tank five cells away, its shot flying for the ticks that its flight takes (a beam or a
// delayed hit lasting its ticks) before the target loses hit points, and the census counts the shot in its flight; a
// beam hurts on several ticks.
TEST_F(ShippedWeaponsTest, EachFlightsWeaponFiresItsShotThatFliesBeforeItHits)
{
	const std::string own = Side(0);
	for (const char* research : {"Ballistics", "Rockets", "Shield1", "Lasers", "CompositeArmour", "HeavyChassis",
								 "Aviation", "Radar", "Targeting"})
	{
		PlayerTable[0]->AddResearch(FindEntryByName((own + research).c_str()));
	}
	const struct
	{
		const char* weapon;
		const char* ammunition; ///< the ammunition part of a weapon that takes one, as a design fits it
		i32 flightTicks;        ///< at least this many ticks with the shot alive before the first hit
		bool beam;              ///< hurts on several ticks
		const char* flight;     ///< the census line of the shot's flight
	} cases[] = {
		{"MissileLauncher", "", 3, false, "guided"},
		{"FlakGun", "", 3, false, "guided-air"},
		{"Mortar", "", 3, false, "arc"}, // bursting into a shock wave
		{"Artillery", "", 3, false, "ballistic"},
		{"HeavyRocketLauncher", "", 3, false, "ballistic"}, // at full speed
		{"RocketPod", "", 3, false, "straight"},
		{"PlasmaCannon", "", 3, false, "delayed-hit"},
		{"ElectricGun", "", 0, true, "beam"}, // electric beam
		{"HeavyLaser", "", 0, true, "beam"},  // laser pulse
		// The guns a side has from the start, which computer players field from their first army on.
		{"AntiTankGun", "", 3, false, "straight"},
		{"SeekerLauncher", "", 3, false, "guided"},
		{"GuidedRocketLauncher", "", 3, false, "guided-to-point"},
		{"Howitzer", "", 3, false, "ballistic"}, // bursting into a shock wave
		{"GrenadeLauncher", "", 3, false, "arc"},
		{"RailGun", "", 3, false, "straight"},
	};
	const CSortedIdArray& weapons = PlayerTable[0]->technology.availableRecords[CTechnologyState::eRecordsKind2];
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.weapon);
		ASSERT_TRUE(weapons.Contains(ParameterDatabase.FindRecordIdByName((own + c.weapon).c_str()))) << "researched";
		CMovingUnit* gun = Place(0, own + "Tank0", own + c.weapon, 0, c.ammunition);
		ASSERT_NE(gun, nullptr);
		CMovingUnit* target = Place(1, Side(1) + "Tank1", "", 5);
		ASSERT_NE(target, nullptr);
		const long long launched = CensusTotals(CensusReport())[std::string("projectiles-") + c.flight];
		const i32 full = Health(target);
		i32 inFlight = 0;  // ticks with a shot alive before the first hit
		i32 hurtTicks = 0; // ticks on which the target lost hit points
		i32 last = full;
		// Its player's orders would drive the tank off while a slow shell flies: it is ordered back to its cell.
		const i32 cellX = target->CellX();
		const i32 cellY = target->CellY();
		for (i32 t = 0; t < 400 && hurtTicks < 4 && last > 0; ++t)
		{
			MoveTo(target, 1, cellX, cellY);
			PlayOn(1);
			const i32 now = Health(target);
			hurtTicks += now < last ? 1 : 0;
			inFlight += hurtTicks == 0 && MissilePool.GetLiveCount() > 0 ? 1 : 0;
			last = now;
		}
		EXPECT_GT(hurtTicks, 0) << "the target was hit; " << inFlight << " ticks with shots in flight";
		EXPECT_GE(inFlight, c.flightTicks);
		EXPECT_GT(CensusTotals(CensusReport())[std::string("projectiles-") + c.flight], launched) << c.flight;
		if (c.beam)
		{
			EXPECT_GE(hurtTicks, 2) << "a beam hurts on several ticks";
		}
		Remove({gun, target});
	}
}

// The sides' towers all carried the tower cannon. A laser tower burns an enemy tank at its foot with a beam, a plasma
// bunker strikes it with a delayed hit, and a shock tower's charge bursts at once around the tower in a shock wave that
// reaches the tank: each tower of the side that has it, powered by a plant beside it, hurts a tank two cells away, and
// the census counts its shots in their flights.
TEST_F(ShippedWeaponsTest, EachTowerWeaponHurtsAnEnemyTankAtItsFoot)
{
	const struct
	{
		const char* towers[3]; ///< per side; empty where the side has no such tower
		const char* flights[2];
	} cases[] = {
		{{"RIRBST", "EDBST", "LCBDE"}, {"beam", "beam"}},
		{{"", "EDBPB", ""}, {"delayed-hit", "delayed-hit"}},
		{{"RIRBBT", "EDBBT", ""}, {"immediate", "shock-wave"}},
	};
	const char* const plants[3] = {"RIRBPP", "EDBPP", "LCBPP"};
	for (const auto& c : cases)
	{
		// The first player whose side has the tower raises it; the other's tank stands at its foot.
		const i32 n = *c.towers[PlayerTable[0]->race - 1] ? 0 : 1;
		const char* name = c.towers[PlayerTable[n]->race - 1];
		ASSERT_TRUE(*name) << "neither side has the tower";
		SCOPED_TRACE(name);
		ASSERT_NE(PlaceBuilding(n, plants[PlayerTable[n]->race - 1], -6), nullptr);
		CWorldObject* tower = PlaceBuilding(n, name, 0);
		ASSERT_NE(tower, nullptr);
		CMovingUnit* target = Place(1 - n, Side(1 - n) + "Tank1", "", 2);
		ASSERT_NE(target, nullptr);
		std::map<std::string, long long> before = CensusTotals(CensusReport());
		const i32 full = Health(target);
		for (i32 t = 0; t < 300 && Health(target) == full; ++t)
		{
			PlayOn(1);
		}
		EXPECT_LT(Health(target), full) << "the tank was hurt";
		std::map<std::string, long long> after = CensusTotals(CensusReport());
		for (const char* flight : c.flights)
		{
			const std::string line = std::string("projectiles-") + flight;
			EXPECT_GT(after[line], before[line]) << line;
		}
		Remove({target});
		WorldSemaphore.acquire();
		if (IsLiveObject(tower))
		{
			tower->Kill(0, 0);
		}
		WorldSemaphore.release();
	}
}

// The computer players armed their ground units by the worth of a weapon's shots alone. With flak guns and missile
// launchers researched, a player's ground design carries one of them while the enemy has an aircraft, and none while
// it has none (a weapon that can shoot up counts at a quarter of its worth otherwise).
TEST_F(ShippedWeaponsTest, AComputerPlayerArmsItsGroundUnitsAgainstAircraftOnlyWhileTheEnemyFlies)
{
	const std::string own = Side(0);
	for (const char* research : {"Ballistics", "Rockets"})
	{
		PlayerTable[0]->AddResearch(FindEntryByName((own + research).c_str()));
	}
	CProductionPlanner* planner = PlayerAIOf(LevelPlayer(0))->GetPlanner();
	ASSERT_NE(planner, nullptr);
	const auto antiAirDesigns = [&]()
	{
		i32 count = 0;
		WorldSemaphore.acquire();
		for (i32 i = 0; i < 10; ++i)
		{
			const i32 number = planner->GetBestDesign(8, 1);
			const CUnitDesign* design = PlayerTable[0]->technology.FindDesignAnyList(number);
			const i32 weapon = design ? design->slots[0].part : -1;
			count += weapon >= 0 && GetDefinitionValue(weapon, 27, 0) != 0 ? 1 : 0;
		}
		WorldSemaphore.release();
		return count;
	};
	EXPECT_EQ(antiAirDesigns(), 0) << "no enemy aircraft";
	CMovingUnit* gunship = Place(1, Side(1) + "Gunship", "", 8);
	ASSERT_NE(gunship, nullptr);
	EXPECT_EQ(antiAirDesigns(), 10) << "an enemy gunship";
	Remove({gunship});
}
