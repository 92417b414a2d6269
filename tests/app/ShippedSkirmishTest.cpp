// The skirmish games of the shipped data as the program starts them (`orvale --headless --level L --players K`): the
// game type brings weather to each map's weather area, every side plays from a start point, and the sides' building
// tables offer the buildings with routines of their own.
#include "CensusReport.h"
#include "app/Headless.h"
#include "app/ShippedGameFixture.h"
#include "base/GameTick.h"
#include "buildings/Building.h"
#include "game/Player.h"
#include "game/PlayerStatistics.h"
#include "level/LevelMap.h"
#include "level/WeatherController.h"
#include "objects/Weapon.h"
#include "units/ContainerTransporter.h"
#include "units/MovingUnit.h"
#include "units/SupplyTransporter.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/LiveObject.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"
#include "world/UnitDesign.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
class ShippedSkirmishTest : public CShippedGameTest
{
protected:
	/** Plays the computer players' game on @p level with @p players players up to tick @p ticks of the game. */
	static void Play(const char* level, i32 players, u32 ticks)
	{
		SHeadlessRun run;
		run.ticks = ticks;
		ASSERT_EQ(RunHeadlessGame(level, players, run), 1);
	}

	/** 1 when the level in slot 0 has a weather area of @p type whose middle is the level's weather point. */
	static i32 HasWeatherAtPoint(u8 type)
	{
		CLevelMap* level = LevelPlayer(0)->GetLevelMap();
		i32 x = 0, y = 0, layer = 0, radius = 0;
		if (!level || !level->FindPoint(WeatherAreaPoint, x, y, layer, radius))
		{
			return 0;
		}
		// Rain and snow lie in blocks of 4 x 4 cells, lightning and meteor rain in cells.
		const i32 scale = type == eWeatherLightning || type == eWeatherMeteor ? 1 : 4;
		const CWeatherAreaArray& areas = level->weather.areas;
		for (i32 i = 0; i < areas.count; ++i)
		{
			if (areas.items[i].type == type && areas.items[i].x == x / scale && areas.items[i].y == y / scale)
			{
				return 1;
			}
		}
		return 0;
	}
};
} // namespace

// No shipped game had weather: nothing started it, and the maps' weather point was read by nothing. The game type now
// brings a spell over the weather point every 150 of its watches (3,150 ticks), in turn rain, a meteor rain, a wind,
// snow and a storm. The meteor rain and the wind came fourth and fifth, 16,800 and 21,000 ticks into a game, which most
// games never reached: they now come second and third. The meteors fall in the direct flight, which no projectile of
// the games took.
TEST_F(ShippedSkirmishTest, TheGameTypeBringsRainMeteorsWindSnowAndAStormToTheWeatherPoint)
{
	const auto census = [](const char* name) { return CensusTotals(CensusReport())[name]; };
	ASSERT_NO_FATAL_FAILURE(Play("Crossroads", 2, 3050));
	EXPECT_EQ(HasWeatherAtPoint(eWeatherRain), 0) << "the sky is clear before the first spell";
	PlayOn(200);
	EXPECT_EQ(HasWeatherAtPoint(eWeatherRain), 1);
	EXPECT_EQ(census("meteor-rains"), 0);
	PlayOn(3150);
	EXPECT_EQ(HasWeatherAtPoint(eWeatherMeteor), 1) << "the second spell is a meteor rain";
	EXPECT_EQ(census("meteor-rains"), 1);
	// 300 ticks rising, then the lightest fall: a meteor every few dozen ticks.
	PlayOn(900);
	EXPECT_GT(census("projectiles-direct"), 0) << "its meteors fall in the direct flight";
	EXPECT_EQ(census("winds"), 0);
	PlayOn(2250);
	EXPECT_EQ(census("winds"), 1) << "the third spell is a wind";
	EXPECT_EQ(HasWeatherAtPoint(eWeatherRain), 0) << "the rain is over";
	PlayOn(3150);
	EXPECT_EQ(HasWeatherAtPoint(eWeatherSnow), 1);
	PlayOn(3150);
	EXPECT_EQ(HasWeatherAtPoint(eWeatherLightning), 1) << "a storm's lightning";
	EXPECT_EQ(HasWeatherAtPoint(eWeatherRain), 1) << "and its rain";
	EXPECT_EQ(census("meteor-rains"), 1);
	EXPECT_EQ(census("winds"), 1);
}

// The skirmish maps seated only sides RIR and ED: Crossroads' third start point seats side LC, whose player starts
// with its side's default units.
TEST_F(ShippedSkirmishTest, EverySidePlaysFromAStartPointOfCrossroads)
{
	ASSERT_NO_FATAL_FAILURE(Play("Crossroads", 3, 2));
	const i32 expected[3] = {1, 2, 3};
	for (i32 n = 0; n < 3; ++n)
	{
		ASSERT_NE(PlayerTable[n], nullptr);
		EXPECT_EQ(PlayerTable[n]->race, expected[n]) << "player " << n;
		EXPECT_GT(CountLiveObjects(*LevelPlayer(n)->GetUnitList()), 0) << "player " << n;
	}
}

// Side LC on Crossroads builds its base by lifter, mines, completes research and produces beyond its start units.
TEST_F(ShippedSkirmishTest, SideLCBuildsMinesResearchesAndProducesOnCrossroads)
{
	// Its research comes late, and RIR's armies take its base from about tick 13,000 and finish it at 15,000.
	ASSERT_NO_FATAL_FAILURE(Play("Crossroads", 3, 6000));
	CLevelPlayer* lc = LevelPlayer(2);
	ASSERT_EQ(PlayerTable[2]->race, 3);
	const i32* words = lc->statistics.words;
	// Its base, without the batteries it once raised without end.
	EXPECT_GE(CountLiveObjects(*lc->GetBuildingListAddress()), 4);
	EXPECT_GT(words[CPlayerStatistics::eIncomeTotal] - words[CPlayerStatistics::eIncomeGifts], 0) << "mined";
	EXPECT_GT(words[CPlayerStatistics::eUnitsGained], 6) << "produced";
	PlayOn(1000);
	EXPECT_GT(words[CPlayerStatistics::eResearchDone], 0) << "researched";
}

// Side LC's computer player raises batteries until their storage covers the power its buildings need: the sample
// batteries stored nothing, and it raised one every 200 ticks while it stayed poor (28 buildings by tick 15,000).
TEST_F(ShippedSkirmishTest, SideLCRaisesBatteriesOnlyAsItsBuildingsNeedThem)
{
	// Before RIR's armies take its base (from about tick 13,000).
	ASSERT_NO_FATAL_FAILURE(Play("Crossroads", 3, 6000));
	ASSERT_EQ(PlayerTable[2]->race, 3);
	i32 batteries = 0;
	i32 storage = 0;
	i32 perBattery = 0;
	i32 need = 0;
	for (i32 i = 0; CWorldObject* object = NextLiveObject(*LevelPlayer(2)->GetBuildingListAddress(), i); ++i)
	{
		const CBuilding* building = static_cast<const CBuilding*>(object);
		const i32 kind = building->buildingKind;
		if (kind == 4)
		{
			++batteries;
			perBattery = building->Word(CBuilding::eWordAccumulatorCapacity, 0);
			storage += perBattery;
		}
		else if (kind != 1 && kind != 2 && kind != 22 && kind != 23)
		{
			need += building->Word(CBuilding::eWordPowerDemand, 0);
		}
	}
	EXPECT_GT(batteries, 0);
	EXPECT_GT(perBattery, 0) << "a battery stores power";
	// One battery more than the need asks for may have been on its way.
	EXPECT_LE(storage, need + 2 * perBattery) << batteries << " batteries for a need of " << need;
}

// The ballistic control, its silo and the laser-wall tower stood in the common tables only, which the technology of
// no side takes: each side's own now comes with its research.
TEST_F(ShippedSkirmishTest, EachSideIsOfferedItsBallisticControlSiloAndLaserWallTower)
{
	ASSERT_NO_FATAL_FAILURE(Play("Crossroads", 3, 2));
	for (i32 n = 0; n < 3; ++n)
	{
		CPlayer* player = PlayerTable[n];
		const std::string side = player->race == 1 ? "RIR_" : player->race == 2 ? "ED_" : "LC_";
		const std::string control = player->race == 1 ? "RIRBPB" : player->race == 2 ? "EDBBC" : "LCBWC";
		const CSortedIdArray& offered = player->technology.levelAvailableBuildings[0];
		const struct
		{
			std::string name;
			const char* research;
		} cases[] = {{control, "Ballistics"}, {side + "Silo", "Rockets"}, {side + "LaserWallTower", "Fortification"}};
		for (const auto& c : cases)
		{
			const i32 id = ParameterDatabase.FindRecordIdByName(c.name.c_str());
			ASSERT_GE(id, 0) << c.name;
			EXPECT_FALSE(offered.Contains(id)) << c.name << " before its research";
		}
		// Each comes with its own research: the control with ballistics, its silos with rockets after it.
		for (const char* research : {"Ballistics", "Rockets", "Fortification"})
		{
			const i32 number = FindEntryByName((side + research).c_str());
			ASSERT_GE(number, 0) << side + research;
			player->AddResearch(number);
			for (const auto& c : cases)
			{
				const bool done = player->technology.IsResearchCompleted(FindEntryByName((side + c.research).c_str()));
				EXPECT_EQ(offered.Contains(ParameterDatabase.FindRecordIdByName(c.name.c_str())), done)
					<< c.name << " after " << research;
			}
		}
	}
}

// A factory's new aircraft that waited on its way out for a unit to make room drove out marked as pushed, for good: no
// unit could push it any more, and its cell kept the mark of a cell being entered, which the game loaded from a save
// (marking cells from where units stand) did not have, so that the two went on differently. On Sample with 2 players,
// given aviation at tick 5,000 (their research queues reach it later than the game lasts), the gunships stand on the
// ground between their flights: each one met so, every 500 ticks of the following 20,000, stands unpushed on a cell
// marked as standing.
TEST_F(ShippedSkirmishTest, AnAircraftLetOutOfItsFactoryAfterAWaitStandsAsAnyUnit)
{
	ASSERT_NO_FATAL_FAILURE(Play("Sample", 2, 5000));
	for (i32 n = 0; n < 2; ++n)
	{
		const i32 aviation = FindEntryByName((Side(n) + "Aviation").c_str());
		ASSERT_GE(aviation, 0) << Side(n);
		PlayerTable[n]->AddResearch(aviation);
	}
	i32 aircraft = 0;
	for (i32 stretch = 0; stretch < 40; ++stretch)
	{
		PlayOn(500);
		for (i32 n = 0; n < 2; ++n)
		{
			for (i32 i = 0; CWorldObject* object = NextLiveObject(*LevelPlayer(n)->GetUnitList(), i); ++i)
			{
				CMovingUnit* unit = IsOfClass(object, eClassMovingUnit) ? static_cast<CMovingUnit*>(object) : nullptr;
				if (!unit || !unit->FliesInLayers() || unit->airLayers != 0 || unit->unitState != 0)
				{
					continue;
				}
				++aircraft;
				SCOPED_TRACE(std::string(GetDefinitionName(unit->definitionId)) + " of player " + std::to_string(n) +
							 " at tick " + std::to_string(GameTickCounter));
				EXPECT_EQ(unit->flags & CMovingUnit::ePushed, 0u);
				const u32 mark = GetOccupancyCode(CellWords[CellIndex(unit->CellX(), unit->CellY())], unit->Level());
				EXPECT_TRUE(mark == 2 || mark == 3)
					<< mark << " flags " << std::hex << unit->flags << std::dec << " at " << unit->CellX() << ","
					<< unit->CellY() << " z " << unit->position.z << " state " << unit->unitState;
			}
		}
	}
	EXPECT_GT(aircraft, 0) << "aircraft stand on the ground";
}

// Side ED's container transporters take the containers of its mine to its refinery. On Crossroads a builder stood idle
// on one of the refinery's two loading points, and the transporter sent there waited beside it with its container for
// good: the movement pushes no standing unit off the cell that it drives to. A transporter kept from its point now
// tries the building's other one, so every transporter keeps carrying.
TEST_F(ShippedSkirmishTest, EachOfSideEDsContainerTransportersKeepsCarryingOnCrossroads)
{
	ASSERT_NO_FATAL_FAILURE(Play("Crossroads", 2, 3000));
	ASSERT_EQ(PlayerTable[1]->race, 2);
	// Each transporter standing at the start, whether it holds a container, and the containers it set down since.
	struct SCarrier
	{
		CContainerTransporter* transporter;
		i32 holding;
		i32 setDown;
	};
	std::vector<SCarrier> carried;
	for (i32 i = 0; CWorldObject* object = NextLiveObject(*LevelPlayer(1)->GetUnitList(), i); ++i)
	{
		if (IsOfClass(object, eClassContainerTransporter))
		{
			CContainerTransporter* transporter = static_cast<CContainerTransporter*>(object);
			transporter->AddRef();
			carried.push_back({transporter, transporter->HasContainer(), 0});
		}
	}
	ASSERT_GE(carried.size(), 2u) << "two transporters for the refinery";
	for (i32 tick = 0; tick < 2000; ++tick)
	{
		PlayOn(1);
		for (SCarrier& c : carried)
		{
			const i32 holding = c.transporter->HasContainer();
			c.setDown += c.holding && !holding ? 1 : 0;
			c.holding = holding;
		}
	}
	for (SCarrier& c : carried)
	{
		if (IsLiveObject(c.transporter))
		{
			EXPECT_GE(c.setDown, 2) << "the transporter at cell (" << c.transporter->CellX() << ", "
									<< c.transporter->CellY() << ")";
		}
		c.transporter->Release();
	}
}

namespace
{
/** A new object of definition @p name for @p owner at the first free cell east of (@p x, @p y); null when none took
 * it. The map holds it. */
CWorldObject* PlaceNear(const char* name, CLevelPlayer* owner, i32 x, i32 y, i32 building)
{
	const i32 id = ParameterDatabase.FindRecordIdByName(name);
	CWorldObject* object = id == -1 ? nullptr : CreateObjectFromDefinition(id, owner, 1);
	if (!object)
	{
		return nullptr;
	}
	i32 placed = 0;
	for (i32 d = 0; d < 24 && !placed; ++d)
	{
		placed = object->PlaceAtCell(x + d, y, 0, building ? 64 : 0, 1);
	}
	object->Release();
	return placed ? object : nullptr;
}

/** Places @p object at the first free cell east of (@p x, @p y); 1 when a cell took it. The map holds it. */
i32 PlaceUnitNear(CWorldObject* object, i32 x, i32 y)
{
	i32 placed = 0;
	for (i32 d = 0; d < 24 && !placed; ++d)
	{
		placed = object->PlaceAtCell(x + d, y, 0, 0, 1);
	}
	object->Release();
	return placed;
}

/** The supply base of player 0 (@p owner) of a 2-player Highlands game: a power plant and a supply centre west of its
 * start point, and a tank whose weapon (the side's @p weapon, by default the heavy cannon with its shells) loads no
 * rounds by itself. The caller holds the world semaphore. */
struct SSupplyBase
{
	CLevelPlayer* owner = nullptr;
	std::string side;
	i32 x = 0;
	i32 y = 0;
	CWorldObject* centre = nullptr;
	CWorldObject* tank = nullptr;
};

SSupplyBase MakeSupplyBase(CLevelPlayer* owner, bool researched, const char* weapon = "_Cannon1",
						   const char* rounds = "CannonShell")
{
	SSupplyBase base;
	base.owner = owner;
	const CLevelMap* map = base.owner->GetLevelMap();
	const CStartPoint& start = map->description.startPoints[0];
	base.x = map->x0 + start.x - 12;
	base.y = map->y0 + start.y + 10;
	base.side = PlayerTable[0]->race == 1 ? "RIR" : PlayerTable[0]->race == 2 ? "ED" : "LC";
	if (researched)
	{
		PlayerTable[0]->AddResearch(FindEntryByName((base.side + "_Armour2").c_str()));
		base.owner->money += 2000;
	}
	if (!PlaceNear((base.side + "BPP").c_str(), base.owner, base.x, base.y - 6, 1))
	{
		return base;
	}
	base.centre = PlaceNear((base.side + "BAB").c_str(), base.owner, base.x, base.y, 1);
	CUnitDesign design;
	design.chassis = ParameterDatabase.FindRecordIdByName((base.side + "_Tank0").c_str());
	design.slots[0].part = ParameterDatabase.FindRecordIdByName((base.side + weapon).c_str());
	design.slots[0].subPart = rounds ? ParameterDatabase.FindRecordIdByName(rounds) : -1;
	CWorldObject* tank = CreateObjectWithParts(design, base.owner);
	base.tank = tank && PlaceUnitNear(tank, base.x, base.y + 8) ? tank : nullptr;
	return base;
}
} // namespace

// No weapon of the shipped data ran out of rounds: every one loaded its own, and the supply transporters had no
// script to drive them. The sides' heavy cannon now carries 40 shells and loads none by itself: a tank whose cannon
// has fired its last asks its supply centre, whose transporter fetches the shells at the centre, drives to the tank
// and hands them over, for the shells' price.
TEST_F(ShippedSkirmishTest, ATankThatRanDryIsRefilledByTheSupplyTransporter)
{
	ASSERT_NO_FATAL_FAILURE(Play("Highlands", 2, 2));
	WorldSemaphore.acquire();
	const SSupplyBase base = MakeSupplyBase(LevelPlayer(0), false);
	CLevelPlayer* owner = base.owner;
	CWorldObject* centre = base.centre;
	ASSERT_NE(centre, nullptr);
	ASSERT_NE(base.tank, nullptr);
	CMovingUnit* tank = static_cast<CMovingUnit*>(base.tank);
	CUnitDesign supplierDesign;
	supplierDesign.chassis = ParameterDatabase.FindRecordIdByName((base.side + "_SupplyTransporter").c_str());
	CSupplyTransporter* supplier = dynamic_cast<CSupplyTransporter*>(CreateObjectWithParts(supplierDesign, owner));
	ASSERT_NE(supplier, nullptr);
	ASSERT_EQ(PlaceUnitNear(supplier, base.x, base.y - 10), 1);
	CWeapon* cannon = dynamic_cast<CWeapon*>(tank->GetPart(0));
	ASSERT_NE(cannon, nullptr);
	ASSERT_NE(cannon->weaponFlags & CWeapon::eWeaponSupplied, 0) << "the heavy cannon loads no shells by itself";
	ASSERT_EQ(cannon->maxAmmo, 40);
	cannon->SetAmmoCount(0); // its last shell fired: it asks for supplies
	tank->AddRef();
	supplier->AddRef();
	WorldSemaphore.release();

	// Statistics word 12 counts the money spent on supplies.
	const i32 spent = owner->statistics.words[12];
	i32 refilledAt = -1;
	i32 distance = 0;
	for (i32 tick = 0; tick < 3000 && refilledAt == -1; ++tick)
	{
		PlayOn(1);
		EXPECT_TRUE(cannon->ammoCount == 0 || cannon->ammoCount == cannon->maxAmmo) << "nothing reloads it by itself";
		if (cannon->ammoCount == cannon->maxAmmo)
		{
			refilledAt = tick;
			distance =
				std::max(std::abs(tank->CellX() - supplier->CellX()), std::abs(tank->CellY() - supplier->CellY()));
		}
	}
	ASSERT_NE(refilledAt, -1) << "the tank was refilled";
	EXPECT_LE(distance, 1) << "by the transporter beside it";
	EXPECT_EQ(supplier->GetHomeBuilding(), centre) << "from its supply centre";
	EXPECT_EQ(owner->statistics.words[12] - spent, 40 * 2) << "forty shells of 2 paid for";
	tank->Release();
	supplier->Release();
}

// Only the heavy cannon, which no computer player's research took, ran out of rounds. The rocket launchers and the
// howitzer that every side fields from the start of a game now carry 100 rounds and load none by themselves, while the
// other guns still reload theirs; their rounds cost 1 each.
TEST_F(ShippedSkirmishTest, EverySideFieldsLaunchersFromTheStartWhoseRoundsComeBySupply)
{
	ASSERT_NO_FATAL_FAILURE(Play("Crossroads", 3, 2));
	const struct
	{
		const char* weapon;
		const char* rounds; ///< null: the weapon reloads by itself
	} cases[] = {
		{"SeekerLauncher", "HomingRocket"},
		{"GuidedRocketLauncher", "GuidedRocket"},
		{"Howitzer", "HowitzerShell"},
		{"AntiTankGun", nullptr},
		{"GrenadeLauncher", nullptr},
		{"RailGun", nullptr},
		{"Cannon0", nullptr},
	};
	for (i32 n = 0; n < 3; ++n)
	{
		CLevelPlayer* owner = PlayerTable[n]->GetLevelPlayer(0);
		const std::string side = PlayerTable[n]->race == 1 ? "RIR_" : PlayerTable[n]->race == 2 ? "ED_" : "LC_";
		const CSortedIdArray& weapons = PlayerTable[n]->technology.availableRecords[CTechnologyState::eRecordsKind2];
		for (const auto& c : cases)
		{
			const std::string name = side + c.weapon;
			CUnitDesign design;
			design.chassis = ParameterDatabase.FindRecordIdByName((side + "Tank0").c_str());
			design.slots[0].part = ParameterDatabase.FindRecordIdByName(name.c_str());
			ASSERT_GE(design.slots[0].part, 0) << name;
			EXPECT_TRUE(weapons.Contains(design.slots[0].part)) << name << " without research";
			WorldSemaphore.acquire();
			CWorldObject* tank = CreateObjectWithParts(design, owner);
			CWeapon* weapon = tank ? dynamic_cast<CWeapon*>(tank->GetPart(0)) : nullptr;
			const i32 supplied = weapon ? weapon->weaponFlags & CWeapon::eWeaponSupplied : -1;
			const i32 rounds = weapon ? weapon->maxAmmo : -1;
			const i32 count = weapon ? weapon->ammoCount : -1;
			const i32 price = weapon ? GetDefinitionValue(weapon->ammoRecord, CBuilding::eWordSupplyPrice, -1) : -1;
			if (tank)
			{
				tank->Release();
			}
			WorldSemaphore.release();
			ASSERT_NE(weapon, nullptr) << name;
			EXPECT_EQ(supplied != 0, c.rounds != nullptr) << name;
			if (c.rounds)
			{
				EXPECT_EQ(weapon->ammoRecord, ParameterDatabase.FindRecordIdByName(c.rounds)) << name;
				EXPECT_EQ(rounds, 100) << name;
				EXPECT_EQ(count, 100) << name << " comes full";
				EXPECT_EQ(price, 1) << c.rounds;
			}
		}
	}
}

// A tank whose howitzer fired its last asks its supply centre, and the centre's transporter hands it 100 shells at 1
// each, as for the heavy cannon.
TEST_F(ShippedSkirmishTest, AHowitzerThatRanDryIsRefilledByTheSupplyTransporter)
{
	ASSERT_NO_FATAL_FAILURE(Play("Highlands", 2, 2));
	WorldSemaphore.acquire();
	const SSupplyBase base = MakeSupplyBase(LevelPlayer(0), false, "_Howitzer", nullptr);
	CLevelPlayer* owner = base.owner;
	ASSERT_NE(base.centre, nullptr);
	ASSERT_NE(base.tank, nullptr);
	CMovingUnit* tank = static_cast<CMovingUnit*>(base.tank);
	CUnitDesign supplierDesign;
	supplierDesign.chassis = ParameterDatabase.FindRecordIdByName((base.side + "_SupplyTransporter").c_str());
	CSupplyTransporter* supplier = dynamic_cast<CSupplyTransporter*>(CreateObjectWithParts(supplierDesign, owner));
	ASSERT_NE(supplier, nullptr);
	ASSERT_EQ(PlaceUnitNear(supplier, base.x, base.y - 10), 1);
	CWeapon* howitzer = dynamic_cast<CWeapon*>(tank->GetPart(0));
	ASSERT_NE(howitzer, nullptr);
	ASSERT_EQ(howitzer->maxAmmo, 100);
	howitzer->SetAmmoCount(0);
	tank->AddRef();
	WorldSemaphore.release();

	const i32 spent = owner->statistics.words[12];
	const long long refills = CensusTotals(CensusReport())["ammunition-refills"];
	for (i32 tick = 0; tick < 3000 && howitzer->ammoCount != howitzer->maxAmmo; ++tick)
	{
		PlayOn(1);
		ASSERT_TRUE(howitzer->ammoCount == 0 || howitzer->ammoCount == howitzer->maxAmmo) << "it reloads by itself";
	}
	EXPECT_EQ(howitzer->ammoCount, 100) << "the howitzer was refilled";
	EXPECT_EQ(owner->statistics.words[12] - spent, 100) << "100 shells of 1 paid for";
	EXPECT_GT(CensusTotals(CensusReport())["ammunition-refills"], refills) << "the census counts it";
	tank->Release();
}

// A computer player's tanks asked for rounds only once a weapon had fired its last, in the middle of a fight. Now a
// tank whose howitzer holds half of its rounds asks its supply centre at the computer player's next supply step and
// is topped up before it runs dry, while one that holds more waits.
TEST_F(ShippedSkirmishTest, AComputerPlayersTankAtHalfItsRoundsIsToppedUpBeforeItRunsDry)
{
	ASSERT_NO_FATAL_FAILURE(Play("Highlands", 2, 2));
	WorldSemaphore.acquire();
	const SSupplyBase base = MakeSupplyBase(LevelPlayer(0), false, "_Howitzer", nullptr);
	ASSERT_NE(base.centre, nullptr);
	ASSERT_NE(base.tank, nullptr);
	CUnitDesign design;
	design.chassis = base.tank->definitionId;
	design.slots[0].part = ParameterDatabase.FindRecordIdByName((base.side + "_Howitzer").c_str());
	CWorldObject* fuller = CreateObjectWithParts(design, base.owner);
	ASSERT_NE(fuller, nullptr);
	fuller->AddRef();
	ASSERT_EQ(PlaceUnitNear(fuller, base.x + 2, base.y + 8), 1);
	CUnitDesign supplierDesign;
	supplierDesign.chassis = ParameterDatabase.FindRecordIdByName((base.side + "_SupplyTransporter").c_str());
	CWorldObject* supplier = CreateObjectWithParts(supplierDesign, base.owner);
	ASSERT_NE(supplier, nullptr);
	ASSERT_EQ(PlaceUnitNear(supplier, base.x, base.y - 10), 1);
	CWeapon* half = dynamic_cast<CWeapon*>(base.tank->GetPart(0));
	CWeapon* more = dynamic_cast<CWeapon*>(fuller->GetPart(0));
	ASSERT_NE(half, nullptr);
	ASSERT_NE(more, nullptr);
	half->SetAmmoCount(50);
	more->SetAmmoCount(51);
	base.tank->AddRef();
	WorldSemaphore.release();

	for (i32 tick = 0; tick < 3000 && half->ammoCount != 100; ++tick)
	{
		PlayOn(1);
	}
	EXPECT_EQ(half->ammoCount, 100) << "topped up";
	EXPECT_EQ(more->ammoCount, 51) << "more than half: no supply yet";
	base.tank->Release();
	fuller->Release();
}

// The computer player's supply transporter design took a flying chassis only, and every side's supply transporter
// drives on the ground: no computer player ever had one. A computer player whose tank carries the heavy cannon, with a
// supply centre on its base, now builds its side's ground transporter, which makes that centre its home.
TEST_F(ShippedSkirmishTest, AComputerPlayerWithASupplyCentreBuildsItsGroundSupplyTransporter)
{
	ASSERT_NO_FATAL_FAILURE(Play("Highlands", 2, 2));
	WorldSemaphore.acquire();
	const SSupplyBase base = MakeSupplyBase(LevelPlayer(0), true);
	CLevelPlayer* owner = base.owner;
	CWorldObject* centre = base.centre;
	const std::string& side = base.side;
	ASSERT_NE(centre, nullptr);
	ASSERT_NE(base.tank, nullptr);
	WorldSemaphore.release();

	CSupplyTransporter* supplier = nullptr;
	for (i32 stretch = 0; stretch < 30 && !supplier; ++stretch)
	{
		PlayOn(100);
		for (i32 i = 0; CWorldObject* object = NextLiveObject(*owner->GetUnitList(), i); ++i)
		{
			supplier = supplier ? supplier : dynamic_cast<CSupplyTransporter*>(object);
		}
	}
	ASSERT_NE(supplier, nullptr) << "no supply transporter was built";
	EXPECT_EQ(supplier->definitionId, ParameterDatabase.FindRecordIdByName((side + "_SupplyTransporter").c_str()));
	for (i32 tick = 0; tick < 400 && supplier->GetHomeBuilding() != centre; ++tick)
	{
		PlayOn(1);
	}
	EXPECT_EQ(supplier->GetHomeBuilding(), centre) << "its home is the supply centre";
}

// No game ever calmed the weather: only a weather control does, and no side had one. Each side now has one, which its
// computer player raises where weather comes; once it is charged (18,000 ticks), it clears the sky over the first of
// the player's buildings that stands under weather: the rain there turns to its falling phase.
TEST_F(ShippedSkirmishTest, AComputerPlayersChargedWeatherControlCalmsTheRainOverItsBuildings)
{
	ASSERT_NO_FATAL_FAILURE(Play("Crossroads", 2, 3400));
	ASSERT_EQ(HasWeatherAtPoint(eWeatherRain), 1) << "the first rain";
	WorldSemaphore.acquire();
	CLevelPlayer* owner = LevelPlayer(1);
	CLevelMap* map = owner->GetLevelMap();
	// The rain covers 24 cells round the weather point: a control there stands under it.
	i32 x = 0, y = 0, layer = 0, radius = 0;
	const bool point = map->FindPoint(WeatherAreaPoint, x, y, layer, radius);
	CWorldObject* placed = PlaceNear((Side(1) + "WeatherControl").c_str(), owner, x, y, 1);
	// Its own control too, where it has raised one already: the step takes the first it finds.
	for (i32 i = 0; CWorldObject* object = NextLiveObject(owner->GetBuildingList(), i); ++i)
	{
		CBuilding* building = dynamic_cast<CBuilding*>(object);
		if (building && building->buildingKind == 24)
		{
			building->workState = 37;
			building->workTicks = 18000;
		}
	}
	const CWeatherAreaArray& areas = map->weather.areas;
	const auto rainFalling = [&]
	{
		for (i32 i = 0; i < areas.count; ++i)
		{
			if (areas.items[i].type == eWeatherRain)
			{
				return areas.items[i].age >= areas.items[i].fullEnd;
			}
		}
		return true;
	};
	const bool fallingBefore = rainFalling();
	WorldSemaphore.release();
	ASSERT_TRUE(point);
	ASSERT_NE(placed, nullptr);
	ASSERT_FALSE(fallingBefore) << "the rain is at full strength";
	EXPECT_EQ(CensusTotals(CensusReport())["calms"], 0);
	PlayOn(220);
	EXPECT_EQ(CensusTotals(CensusReport())["calms"], 1) << "one calm: the control charges again";
	EXPECT_TRUE(rainFalling());
}

// On Riverside the armies met only on the builders' bridges, and no unit ever drove on water. The river lies on the
// straight way between the starts: the computer players' main platoons take the amphibious chassis (which needs no
// research), and their amphibians cross the river where their routes lead, counted as they enter its cells.
TEST_F(ShippedSkirmishTest, ComputerPlayersAcrossTheRiverSendAmphibiansOverIt)
{
	ASSERT_NO_FATAL_FAILURE(Play("Riverside", 2, 6000));
	i32 amphibians = 0;
	for (i32 n = 0; n < 2; ++n)
	{
		const i32 amphibian = ParameterDatabase.FindRecordIdByName((Side(n) + "Amphibian").c_str());
		for (i32 i = 0; CWorldObject* object = NextLiveObject(*LevelPlayer(n)->GetUnitList(), i); ++i)
		{
			amphibians += object->definitionId == amphibian ? 1 : 0;
		}
	}
	EXPECT_GT(amphibians, 0);
	EXPECT_GT(CensusTotals(CensusReport())["water-moves"], 0);
}
