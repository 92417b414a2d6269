/*
 * Checks buildings that fire, and buildings that serve the player. A launcher is driven through
 * its work states by ticks: it waits loaded in state 10, takes a target, opens or fires, and then
 * reloads or asks for a new missile. A control building shares fire orders among the silos
 * connected to it. The second group covers weather control, which charges up and then launches,
 * and the headquarters mode and transport centre roles, which buildings of one player hold in
 * turn. Those roles are kept both in the building and in the level player, so the tests compare
 * the two sides.
 */
#include "BuildingKindsFixture.h"
#include "app/GameThread.h"
#include "level/WeatherController.h"
#include "world/Command.h"

namespace
{
class CSiloTest : public CBuildingKindsTest
{
protected:
	void SetUp() override
	{
		CBuildingKindsTest::SetUp();
		// The rocket has damage 200 and range 20, the base of the sums below. It is defined first
		// because the silo and cannon definitions store its record.
		rocket = DefineRocket(200, 20);
		// The last list gives the frames of each animation track. The silo's lid has eight on
		// track 1, and the cannon's recoil has three on track 2; the tick counts expected below
		// follow from them.
		AddTrackModel("Silo", 0x8000, {{4, 0, 0, 96}}, {1, 8, 1, 1});
		AddTrackModel("Cannon", 0x8000, {{4, 0, 0, 96}}, {1, 1, 3, 1});
		control = Define(2, "Ballistic", 14, "Two", {{CBuilding::eWordMaxModules, 3}});
		silo = Define(3, "Silo", 20, "Silo", {{CBuilding::eWordMissileRecord, rocket}});
	}
	/** A cannon definition with @p reload ticks (a table of its own per call). */
	i32 DefineCannon(i32 reload)
	{
		// The counter keeps the table numbers apart and also spaces the cannons on the map in the
		// reload test.
		return Define(static_cast<u16>(10 + cannons++), "Cannon", 21, "Cannon",
					  {{CBuilding::eWordMissileRecord, rocket}, {CBuilding::eWordReloadTicks, reload}});
	}
	/** A loaded silo at cell (@p x, @p y). */
	CBuilding* LoadedSilo(i32 x, i32 y)
	{
		CBuilding* building = Place(silo, x, y);
		building->LoadMissile(rocket);
		return building;
	}

	i32 rocket = -1, control = -1, silo = -1, cannons = 0;
};

// The launch passes through states 10, 16, 17, 18 and 13. The shot exists from the first tick of
// state 16 but stays held until the lid is far enough open.
TEST_F(CSiloTest, SiloLaunchesOnTheFourthOpeningTickAndAsksForANewMissile)
{
	ExperienceTable[0][2] = 150;
	CBuilding* building = LoadedSilo(20, 20);
	ASSERT_EQ(building->workState, 10);
	Work(building, 3);
	EXPECT_EQ(building->workState, 10) << "no target, no shot";

	ASSERT_EQ(building->SetTargetCell(30, 20, 0), 1);
	Work(building);
	ASSERT_EQ(building->workState, 16);
	CMissile* shot = dynamic_cast<CMissile*>(building->missile.Get());
	ASSERT_NE(shot, nullptr);
	// The test keeps its own reference, since the silo lets go of the missile at launch and the
	// shot is examined after that.
	shot->AddRef();
	CRefHolder<CMissile> keep(shot);
	EXPECT_EQ(shot->held, 1) << "the rocket waits in the launcher";
	EXPECT_EQ(shot->damage, 200 + 300) << "the experience row's 150 % of the damage is added";

	// Three more ticks must change nothing, which pins the release to the fourth and not merely to
	// some tick of the opening.
	Work(building, 3);
	EXPECT_EQ(shot->held, 1);
	EXPECT_EQ(building->workState, 16);
	Work(building);
	EXPECT_EQ(shot->held, 0) << "the lid is half open on the fourth tick of the opening";
	EXPECT_EQ(building->missile.Get(), nullptr);
	EXPECT_EQ(building->hasTargetPoint, 0);
	EXPECT_EQ(building->workState, 17);

	// WorkUntil answers the number of ticks it took to reach the state, so the durations are
	// checked exactly: state 17 lasts 40 ticks.
	EXPECT_EQ(WorkUntil(building, 18), 40);
	// The lid closes from frame 4 to the last frame, then the silo is empty and waits for a supplier.
	EXPECT_EQ(WorkUntil(building, 13), 4);
	EXPECT_EQ(building->animation[1], 0);
}

/** Guards the rocket that stayed in the world, held in a launcher that was gone. */
TEST_F(CSiloTest, ARemovedSilosRocketStrikesWhereItIs)
{
	CBuilding* building = LoadedSilo(20, 20);
	ASSERT_EQ(building->SetTargetCell(30, 20, 0), 1);
	Work(building);
	CMissile* shot = dynamic_cast<CMissile*>(building->missile.Get());
	ASSERT_NE(shot, nullptr);
	shot->AddRef();
	CRefHolder<CMissile> keep(shot);
	ASSERT_NE(shot->flags & CWorldObject::eFlagAttached, 0u) << "waiting in the launcher";
	// The rocket is removed before launch, while it is still attached. The building must drop its
	// holder and the rocket must leave the grid as well.
	building->RemoveFromMap(0);
	EXPECT_EQ(building->missile.Get(), nullptr);
	EXPECT_EQ(shot->flags & CWorldObject::eFlagOnGrid, 0u) << "it struck and left the map";
}

// A cannon goes from recoil in state 18 to reloading in state 12 and back to ready, without the
// silo's wait for a supplier in state 13.
TEST_F(CSiloTest, PlasmaCannonReloadsForItsDefinitionsTime)
{
	struct SCase
	{
		i32 reload;
		i32 ticksFromReloadToReady;
	};
	// The reload state takes at least one tick, so reload times 0 and 1 give the same result.
	for (const SCase& c : {SCase{0, 1}, SCase{1, 1}, SCase{5, 5}})
	{
		const i32 id = DefineCannon(c.reload);
		// DefineCannon has already raised the counter, so the cannons stand at x 10, 12 and 14,
		// each within range 20 of the target at x 20.
		CBuilding* cannon = Place(id, 8 + 2 * cannons, 30);
		ASSERT_EQ(cannon->workState, 10);
		ASSERT_EQ(cannon->SetTargetCell(20, 30, 0), 1);
		Work(cannon);
		EXPECT_EQ(cannon->workState, 16);
		Work(cannon);
		EXPECT_EQ(cannon->workState, 18) << "fired, recoiling";
		EXPECT_EQ(cannon->hasTargetPoint, 0) << "every shot consumes the target";
		EXPECT_EQ(WorkUntil(cannon, 12), 3) << "three recoil frames";
		EXPECT_EQ(WorkUntil(cannon, 10), c.ticksFromReloadToReady) << "reload " << c.reload;
		Work(cannon, 3);
		EXPECT_EQ(cannon->workState, 10) << "without a new target the cannon waits";
	}
}

// The distance is the larger axis plus half the smaller one. From (20, 20), cell (36, 28) is 16 +
// 4 = 20 away and accepted, while (36, 30) is 16 + 5 = 21 and refused.
TEST_F(CSiloTest, TargetsWithinTheOctagonalRangeOnly)
{
	CBuilding* building = LoadedSilo(20, 20);
	ASSERT_EQ(building->GetFireRange(), 20);
	struct SCase
	{
		i32 x, y;
		i32 accepted;
	};
	for (const SCase& c : {SCase{40, 20, 1}, SCase{20, 40, 1}, SCase{36, 28, 1}, SCase{36, 30, 0}, SCase{41, 20, 0},
						   SCase{4, 12, 1}, SCase{4, 10, 0}})
	{
		// The mark is cleared for each case, otherwise an earlier accepted target would hide a
		// refusal.
		building->hasTargetPoint = 0;
		EXPECT_EQ(building->SetTargetCell(c.x, c.y, 0), c.accepted) << c.x << ", " << c.y;
		EXPECT_EQ(building->hasTargetPoint, c.accepted);
	}
	ASSERT_EQ(building->SetTargetCell(30, 25, 0), 1);
	// The stored point is the middle of the cell at 256 units a cell: 30 x 256 + 128 = 7808. The
	// height comes from the terrain.
	EXPECT_EQ(building->targetPoint.x, 30 * 256 + 128);
	EXPECT_EQ(building->targetPoint.y, 25 * 256 + 128);
	EXPECT_EQ(building->targetPoint.z, TerrainHeights[CellIndex(30, 25)]);
}

// Just the module at the front of the list is asked, and it moves to the end when it takes the
// order. A refusal leaves the list as it was.
TEST_F(CSiloTest, ControlHandsSuccessiveOrdersToItsSilosInTurn)
{
	CBuilding* ballistic = Place(control, 20, 20);
	CBuilding* near1 = LoadedSilo(22, 20);
	CBuilding* near2 = LoadedSilo(23, 20);
	CBuilding* far = LoadedSilo(50, 20);
	for (CBuilding* module : {near1, near2, far})
	{
		(void)CBuilding::ConnectModule(ballistic, module);
		// The link is set in both directions: the control lists its modules, and a module knows
		// the control whose list must turn when it is ordered directly.
		module->SetParentBuilding(ballistic);
	}
	ASSERT_EQ(ballistic->GetConnectedCount(), 3);
	ASSERT_EQ(ballistic->modules[0], far) << "newest first";

	// The first module cannot reach: the order is refused even though the others could.
	ballistic->FireAtCell(20, 20, 0);
	EXPECT_EQ(far->hasTargetPoint + near1->hasTargetPoint + near2->hasTargetPoint, 0);
	EXPECT_EQ(ballistic->modules[0], far);

	// Orders in the far silo's reach go round all three.
	std::vector<CBuilding*> order;
	// Cell (36, 20) is 14, 13 and 14 cells from the silos at x 22, 23 and 50, so range refuses
	// none of them.
	for (i32 shot = 0; shot < 3; ++shot)
	{
		CBuilding* first = ballistic->modules[0];
		ballistic->FireAtCell(36, 20, 0);
		EXPECT_EQ(ballistic->modules[2], first) << "the module that took the order goes to the end";
		order.push_back(first);
	}
	EXPECT_EQ(far->hasTargetPoint, 1);
	EXPECT_EQ(near2->hasTargetPoint, 1);
	EXPECT_EQ(near1->hasTargetPoint, 1);
	EXPECT_NE(order[0], order[1]);
	EXPECT_NE(order[1], order[2]);
	EXPECT_NE(order[0], order[2]);

	// A module ordered directly moves to the end of its control's list as well.
	ballistic->MoveModuleToEnd(near1);
	CBuilding* front = ballistic->modules[0];
	// The mark left from the round above is cleared, so that the check sees the direct order.
	front->hasTargetPoint = 0;
	front->FireAtCell(36, 20, 0);
	EXPECT_EQ(front->hasTargetPoint, 1);
	EXPECT_EQ(ballistic->modules[2], front);
}

// Column 2 of the experience row is a percentage added to the damage, 200 + 300 = 500, while
// column 5 is added to the range as plain cells, 20 + 3 = 23.
TEST_F(CSiloTest, FirepowerOfSilosUsesTheMissileAndExperience)
{
	ExperienceTable[0][2] = 150;
	ExperienceTable[0][5] = 3;
	CBuilding* building = LoadedSilo(20, 20);
	EXPECT_EQ(building->GetFirePower(), 500);
	EXPECT_EQ(building->GetFireRange(), 23);
}

class CBuildingServicesTest : public CBuildingKindsTest
{
protected:
	void SetUp() override
	{
		CBuildingKindsTest::SetUp();
		// The tick rate is shared with other tests, so the old value is kept here and put back in
		// TearDown.
		savedTickRate = GetTickRate();
		SetTickRate(20);
		AddTrackModel("Weather", 0x8000, {}, {1, 1, 4, 1});
		weather = Define(2, "Weather", 24, "Weather");
		headquarters = Define(3, "Headquarters", 13, "One");
		centre = Define(4, "TransportCentre", 29, "One");
	}
	void TearDown() override
	{
		SetTickRate(savedTickRate);
		CBuildingKindsTest::TearDown();
	}
	static i32 Give(CBuilding* building, u16 kind, u8 p0)
	{
		CCommand* command = new CCommand(kind);
		// A headquarters mode travels in the command's cell x field. The other commands sent
		// through here pass 0.
		command->cellX = p0;
		const i32 answer = building->StartCommand(command);
		// The test gives up its reference once the answer is known; the command must not be used
		// after this.
		command->Release();
		return answer;
	}
	/** Whether the level has a weather area of @p type. */
	bool HasArea(u8 type) const
	{
		for (const CWeatherArea& area : level->weather.areas)
		{
			if (area.type == type)
			{
				return true;
			}
		}
		return false;
	}

	u32 savedTickRate = 20;
	i32 weather = -1, headquarters = -1, centre = -1;
};

// Charging is state 36, fully charged 37 and launching 38. A launch uses up the whole charge and
// returns to state 36.
TEST_F(CBuildingServicesTest, WeatherControlChargesAndLaunchesItsOrder)
{
	CBuilding* building = Place(weather, 20, 20);
	building->workState = 36;
	// The percentage is rounded down: the next tick makes 8999 of 18000, which is 49, and the one
	// after makes 9000, which is 50.
	building->workTicks = 8998;
	Work(building);
	EXPECT_EQ(building->GetWeatherChargePercent(), 49);
	// Clearing the flag ties it to the tick that reaches 9000.
	building->flags &= ~CWorldObject::eFlagCommandsChanged;
	Work(building);
	EXPECT_EQ(building->GetWeatherChargePercent(), 50);
	EXPECT_TRUE(building->flags & CWorldObject::eFlagCommandsChanged) << "the small orders show from 9000 on";
	building->workTicks = 17999;
	Work(building);
	EXPECT_EQ(building->workState, 37);
	EXPECT_EQ(building->workTicks, 18000);
	EXPECT_EQ(building->GetWeatherChargePercent(), 100);
	Work(building, 5);
	EXPECT_EQ(building->workTicks, 18000) << "a full charge stays";

	// The settings are the target cell x and y and the order number; order 1 is snow, as the table
	// of the next test shows.
	building->weatherSettings[0] = 30;
	building->weatherSettings[1] = 30;
	building->weatherSettings[2] = 1;
	building->workState = 38;
	building->animation[2] = 0;
	EXPECT_EQ(WorkUntil(building, 36), 4) << "the launch plays the three steps of track 2 first";
	EXPECT_EQ(building->workTicks, 0);
	EXPECT_TRUE(HasArea(eWeatherSnow));
}

TEST_F(CBuildingServicesTest, WeatherOrdersStartTheirWeather)
{
	struct SCase
	{
		i32 order;
		u8 type;
	};
	CBuilding* building = Place(weather, 20, 20);
	for (const SCase& c : {SCase{0, eWeatherRain}, SCase{1, eWeatherSnow}, SCase{2, eWeatherLightning},
						   SCase{3, eWeatherMeteor}, SCase{4, eWeatherWind}})
	{
		// Areas of the previous order are removed, so that they cannot satisfy the check for this
		// one.
		level->weather.areas.SetSize(0);
		building->StartWeather(40, 40, c.order);
		EXPECT_TRUE(HasArea(c.type)) << "order " << c.order;
	}
	// The wind blows from the building towards the target.
	struct SWind
	{
		i32 x, y, direction;
	};
	// Directions divide a full turn into 256. Seen from (20, 20), smaller y is 0, larger x 64,
	// larger y 128 and smaller x 192.
	for (const SWind& w : {SWind{20, 5, 0}, SWind{30, 20, 64}, SWind{20, 30, 128}, SWind{10, 20, 192}})
	{
		level->weather.areas.SetSize(0);
		building->StartWeather(w.x, w.y, 4);
		ASSERT_EQ(level->weather.areas.Count(), 1);
		EXPECT_EQ(level->weather.areas[0].direction, w.direction) << w.x << ", " << w.y;
	}
}

// A mode belongs to one headquarters at a time. It becomes free when its holder changes mode or
// switches off, and until then a request from another is refused.
TEST_F(CBuildingServicesTest, HeadquartersHoldOneModeEachAndNeverTakeAnothersMode)
{
	CBuilding* first = Place(headquarters, 10, 10);
	CBuilding* second = Place(headquarters, 14, 10);
	EXPECT_EQ(Give(first, CBuilding::eCommandHeadquartersMode, CLevelPlayer::eModeDefence), 1);
	EXPECT_EQ(first->GetHeadquartersMode(), CLevelPlayer::eModeDefence);
	EXPECT_TRUE(levelPlayer->IsHeadquartersAIModeOn(CLevelPlayer::eModeDefence));

	// Defence is held by the first headquarters: the second cannot take it.
	(void)Give(second, CBuilding::eCommandHeadquartersMode, CLevelPlayer::eModeDefence);
	// 255 stands for no mode, so the refused headquarters is left without one.
	EXPECT_EQ(second->GetHeadquartersMode(), 255);

	// Changing its mode gives the old one up.
	(void)Give(first, CBuilding::eCommandHeadquartersMode, CLevelPlayer::eModeResearch);
	EXPECT_EQ(first->GetHeadquartersMode(), CLevelPlayer::eModeResearch);
	EXPECT_FALSE(levelPlayer->IsHeadquartersAIModeOn(CLevelPlayer::eModeDefence));
	(void)Give(second, CBuilding::eCommandHeadquartersMode, CLevelPlayer::eModeDefence);
	EXPECT_EQ(second->GetHeadquartersMode(), CLevelPlayer::eModeDefence);

	// Stopping frees the mode for the other headquarters.
	(void)Give(second, CBuilding::eCommandHeadquartersOff, 0);
	EXPECT_EQ(second->GetHeadquartersMode(), 255);
	EXPECT_FALSE(levelPlayer->IsHeadquartersAIModeOn(CLevelPlayer::eModeDefence));
	(void)Give(first, CBuilding::eCommandHeadquartersMode, CLevelPlayer::eModeDefence);
	EXPECT_EQ(first->GetHeadquartersMode(), CLevelPlayer::eModeDefence);
	EXPECT_TRUE(levelPlayer->IsHeadquartersAIModeOn(CLevelPlayer::eModeDefence));
	// Research must be off again, because the first headquarters gave it up on returning to
	// defence.
	EXPECT_FALSE(levelPlayer->IsHeadquartersAIModeOn(CLevelPlayer::eModeResearch));
}

TEST_F(CBuildingServicesTest, OneTransportCentreCarriesTheMark)
{
	CBuilding* a = Place(centre, 10, 10);
	CBuilding* b = Place(centre, 14, 10);
	// Guards the order that flipped the mark the level player had just set back off.
	for (CBuilding* chosen : {a, b, a})
	{
		CBuilding* other = chosen == a ? b : a;
		// The command toggles: given to the centre that already holds the mark, it would hand the
		// role away. The role is therefore moved to the other centre first.
		if (chosen->IsTransportCenter())
		{
			(void)Give(other, CBuilding::eCommandTransportCentre, 0);
		}
		(void)Give(chosen, CBuilding::eCommandTransportCentre, 0);
		EXPECT_EQ(chosen->IsTransportCenter(), 1);
		EXPECT_EQ(other->IsTransportCenter(), 0) << "one centre carries the mark";
		EXPECT_EQ(levelPlayer->GetTransportCenter(), chosen);
	}
	// The centre that holds the role gives it to the other one.
	(void)Give(a, CBuilding::eCommandTransportCentre, 0);
	// The same command on the holder passes the role on, so the player is not left without a
	// transport centre while another stands.
	EXPECT_EQ(a->IsTransportCenter(), 0);
	EXPECT_EQ(b->IsTransportCenter(), 1);
	EXPECT_EQ(levelPlayer->GetTransportCenter(), b);
	// Without a transporter nothing is coming and no time is estimated.
	EXPECT_EQ(b->IsTransporterComing(), 0);
	EXPECT_EQ(b->GetTransporterSeconds(), 0);
}
} // namespace
