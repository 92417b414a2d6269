// Resource stores and the launch base: full loads and their carriers, the loads aircraft take, the owner's switch of
// sending to base, the store commands, and the level player's design-change notice reaching its factories.
#include "BuildingKindsFixture.h"
#include "game/PlayerStatistics.h"
#include "objects/FollowingEffect.h"
#include "objects/PassiveObject.h"
#include "units/DockingAircraft.h"
#include "world/Command.h"
#include "world/UnitDesign.h"

#include <string>
#include <vector>

namespace
{
// Stations and bases draw table numbers and columns from the same two counters, so no two of them
// share a definition table or a column. A test may therefore mix them freely, but a building
// placed by hand needs a cell outside rows 30 and 40.
class CBuildingStoresTest : public CBuildingKindsTest
{
protected:
	void SetUp() override
	{
		CBuildingKindsTest::SetUp();
		// The crate definition has to exist before Station runs, because its id is written into
		// the station's own definition words.
		i32 crate[40] = {};
		crate[0] = 0x201;
		crate[7] = crate[9] = crate[11] = crate[13] = -1;
		crate[CMapObject::eWordFlags] = CPassiveObject::eFlagContainer;
		crateId = ParameterDatabase.AddRecord(20, "StoreCrate", crate, 40, "One");
		// Track 1, the launch and loading animation: three frames.
		AddTrackModel("Pad", 0x8000, {{20, 0, 0, 0}}, {1, 3, 1, 1});
	}
	/** A launch base of @p mode (1 its aircraft, 2 a container) with a load size of 250. */
	CBuilding* Station(i32 mode, i32 aircraft = -1)
	{
		// The name is built before the call that advances nextTable, because C++ does not fix the
		// order in which arguments are evaluated. The first station is thus "Station40" in table
		// 40, placed at column 3.
		const std::string name = "Station" + std::to_string(nextTable);
		return Place(Define(nextTable++, name.c_str(), 28, "Pad",
							{{CBuilding::eWordStoreCapacity, 250},
							 {CBuilding::eWordDeliveryMode, mode},
							 {CBuilding::eWordContainerDefinition, crateId},
							 {CBuilding::eWordLaunchRecord, aircraft}}),
					 nextX += 3, 30);
	}
	/** A transport base (kind 11) or a mine with a base (31) whose load size is 250. */
	CBuilding* Base(i32 kind)
	{
		const std::string name = "Base" + std::to_string(nextTable);
		// nextX is advanced before it is used, so after the call it holds the column of the
		// building just placed, while nextX + 3 is the column of the next one.
		return Place(Define(nextTable++, name.c_str(), kind, "One",
							{{CBuilding::eWordStoreCapacity, 250}, {CBuilding::eWordExtractionInterval, 10}}),
					 nextX += 3, 40);
	}
	/** Gives the player an air base whose five aircraft are all under way, so that requests wait in its list. */
	void BusyAirBase(CBuilding* base)
	{
		player->SetAirBase(base);
		// Only the count is set and no aircraft are created, so nothing will land during the test
		// and empty the waiting list.
		player->inFlightCount = 5;
	}
	bool WaitsForTransport(CWorldObject* building) const
	{
		// The list pointer can be null, which counts as nobody waiting. Entries are compared by
		// address only.
		if (!player->waitingBuildings)
		{
			return false;
		}
		for (CWorldObject* entry : *player->waitingBuildings)
		{
			if (entry == building)
			{
				return true;
			}
		}
		return false;
	}
	// The values are running totals, so tests read them before and after a step and compare the
	// difference.
	i32 Statistic(i32 word) const { return levelPlayer->statistics.words[word]; }
	// Sends one command straight to the building. The first parameter travels in cellX, and the
	// result is kept in a local so that the test's reference to the command can be dropped before
	// returning.
	i32 Command(CBuilding* building, u16 kind, u8 p0 = 0, i32 value = 0)
	{
		CCommand* command = new CCommand(kind);
		command->cellX = p0;
		command->value = value;
		const i32 result = building->StartCommand(command);
		command->Release();
		return result;
	}

	i32 crateId = -1;
	u16 nextTable = 40;
	i32 nextX = 0;
};

// Follows one load of 250 through the store. Reserving it raises resourcesSent but leaves the
// stock whole; the stock falls only when the container is taken, so 100 + 200 + 250 = 550 ends as
// 300.
TEST_F(CBuildingStoresTest, AFullLoadRaisesAContainerThatStandsReadyForTheAircraft)
{
	CBuilding* station = Station(2);
	const i32 income = Statistic(CPlayerStatistics::eIncomeTotal);
	station->AddResources(100);
	EXPECT_EQ(station->resourcesSent, 0) << "not a full load yet";
	EXPECT_EQ(station->cargo[0], nullptr);
	station->AddResources(200);
	EXPECT_EQ(station->stock, 300);
	EXPECT_EQ(Statistic(CPlayerStatistics::eIncomeTotal) - income, 0) << "stock is not money yet";
	EXPECT_EQ(station->resourcesSent, 250) << "one load reserved";
	ASSERT_NE(station->cargo[0], nullptr) << "a container for it";
	CWorldObject* container = station->cargo[0];
	EXPECT_EQ(station->workState, 23);
	EXPECT_EQ(station->IsReadyForAircraft(), 0) << "the container still rises";
	// The stock is now 550 with 250 reserved, so another full load is there. The unchanged
	// container shows that the limit is one at a time, not a shortage of stock.
	station->AddResources(250);
	EXPECT_EQ(station->cargo[0], container) << "one container at a time";
	EXPECT_EQ(WorkUntil(station, 0), 3) << "frames 1 and 2, then the end of the track";
	EXPECT_EQ(station->IsReadyForAircraft(), 1);

	CWorldObject* taken = nullptr;
	EXPECT_EQ(station->TakeContainerObject(taken), 250);
	EXPECT_EQ(taken, container);
	EXPECT_EQ(station->cargo[0], nullptr);
	EXPECT_EQ(station->resourcesSent, 0);
	EXPECT_EQ(station->stock, 300);
	EXPECT_EQ(station->workState, 24) << "closing";
	EXPECT_EQ(WorkUntil(station, 0), 2);
	EXPECT_EQ(station->animation[1], 0);
	// The container is in the test's hands once it is taken, so the test has to release it.
	if (taken)
	{
		taken->Release();
	}
}

// Unlike a container, the base's own aircraft is loaded at once: of 400 units 250 go aboard and
// 150 stay in stock.
TEST_F(CBuildingStoresTest, AFullLoadLaunchesTheBasesOwnAircraft)
{
	i32 values[37] = {};
	values[0] = 0x2040101;
	values[7] = values[9] = values[11] = values[13] = values[23] = values[25] = -1;
	values[14] = 100;
	values[CDockingAircraft::eWordDockingKind] = 2;
	values[36] = -1;
	const i32 freighter = ParameterDatabase.AddRecord(90, "Freighter", values, 37, "One");
	CBuilding* station = Station(1, freighter);
	station->AddResources(400);
	// The cast gives null both for an empty launch slot and for an object of another class, so the
	// one assertion below covers both.
	CDockingAircraft* aircraft = dynamic_cast<CDockingAircraft*>(station->launchObject.Get());
	ASSERT_NE(aircraft, nullptr);
	// The station lets go of the aircraft at launch, so the test holds its own reference to keep
	// the pointer valid for the later checks.
	aircraft->AddRef();
	EXPECT_EQ(aircraft->owner, levelPlayer);
	EXPECT_EQ(aircraft->mode, CDockingAircraft::eParked);
	EXPECT_EQ(aircraft->load, 250) << "it took one load";
	EXPECT_EQ(station->stock, 150);
	EXPECT_EQ(station->workState, 16);
	// This brings the stock to 350, enough for a second load, so only the waiting aircraft can be
	// what holds back another one.
	station->AddResources(200);
	EXPECT_EQ(station->launchObject.Get(), aircraft) << "no second aircraft while one waits";

	EXPECT_EQ(WorkUntil(station, 17), 3);
	EXPECT_EQ(aircraft->mode, CDockingAircraft::eClimbFromDestination) << "launched";
	EXPECT_EQ(station->launchObject.Get(), nullptr);
	EXPECT_EQ(WorkUntil(station, 18), 50);
	EXPECT_EQ(WorkUntil(station, 0), 2);
	aircraft->RemoveFromMap(0);
	aircraft->Release();
}

TEST_F(CBuildingStoresTest, TheBasesAircraftLeavesATrailThatDiesOutWhenItGoes)
{
	i32 smoke[33] = {};
	smoke[0] = 0x80401;
	smoke[7] = smoke[9] = smoke[11] = smoke[13] = -1;
	// The trail is registered first because the freighter's definition refers to it by id.
	const i32 trailId = ParameterDatabase.AddRecord(0x6E, "Trail", smoke, 33, "One");
	i32 values[37] = {};
	values[0] = 0x2040101;
	values[7] = values[9] = values[11] = values[13] = values[23] = values[25] = -1;
	values[14] = 100;
	values[CDockingAircraft::eWordDockingKind] = 2;
	values[CDockingAircraft::eWordTrailEffect] = trailId;
	const i32 freighter = ParameterDatabase.AddRecord(90, "SmokingFreighter", values, 37, "One");
	CBuilding* station = Station(1, freighter);
	station->AddResources(400);
	CDockingAircraft* aircraft = dynamic_cast<CDockingAircraft*>(station->launchObject.Get());
	ASSERT_NE(aircraft, nullptr);
	aircraft->AddRef();
	CFollowingEffect* trail = dynamic_cast<CFollowingEffect*>(aircraft->trail.Get());
	ASSERT_NE(trail, nullptr) << "the definition names a trail";
	// Both objects get a reference of the test's own: the aircraft drops its trail on leaving the
	// map, and the trail later removes itself, yet both are still inspected afterwards.
	trail->AddRef();
	EXPECT_EQ(trail->target, aircraft);
	EXPECT_NE(trail->flags & CWorldObject::eFlagOnGrid, 0u);
	EXPECT_EQ(trail->position.x, aircraft->position.x);

	EXPECT_EQ(WorkUntil(station, 17), 3);
	EXPECT_EQ(WorkUntil(station, 18), 50);
	EXPECT_EQ(trail->position.x, aircraft->position.x) << "the trail flies along";
	EXPECT_EQ(trail->position.y, aircraft->position.y);

	// Removal cuts the link from both sides, clearing the aircraft's trail and the trail's target,
	// while the trail itself stays on the grid to fade.
	aircraft->RemoveFromMap(0);
	EXPECT_EQ(aircraft->trail.Get(), nullptr);
	EXPECT_EQ(trail->target, nullptr);
	EXPECT_EQ(trail->phase, CFollowingEffect::ePhaseDyingOut);
	EXPECT_NE(trail->flags & CWorldObject::eFlagOnGrid, 0u) << "the trail dies out where the aircraft left it";
	// The limit of 1000 updates keeps a trail that never fades from hanging the run; the check
	// after the loop then fails instead.
	for (i32 tick = 0; tick < 1000 && (trail->flags & CWorldObject::eFlagOnGrid); ++tick)
	{
		(void)trail->Update(0);
	}
	EXPECT_EQ(trail->flags & CWorldObject::eFlagOnGrid, 0u) << "and then leaves the map by itself";
	trail->Release();
	aircraft->Release();
}

// With a load size of 250, a stock of 400 is given out as 250, then the remaining 150, then 0. A
// part load is handed over as it is, and an empty store gives nothing.
TEST_F(CBuildingStoresTest, AnAircraftTakesALoadOrWhatIsLeftAndItCountsAsSentOff)
{
	CBuilding* base = Base(11);
	const i32 spent = Statistic(CPlayerStatistics::eSpentTotal);
	const i32 earned = Statistic(CPlayerStatistics::eIncomeTotal);
	const i32 sent = Statistic(14);
	base->stock = 400;
	EXPECT_EQ(base->GiveLoadToAircraft(), 250);
	EXPECT_EQ(base->GiveLoadToAircraft(), 150);
	EXPECT_EQ(base->GiveLoadToAircraft(), 0);
	EXPECT_EQ(base->stock, 0);
	EXPECT_EQ(Statistic(CPlayerStatistics::eSpentTotal) - spent, 400);
	EXPECT_EQ(Statistic(CPlayerStatistics::eIncomeTotal) - earned, 400) << "earned as it is spent";
	EXPECT_EQ(Statistic(14) - sent, 400);
}

TEST_F(CBuildingStoresTest, SendingToBaseStopsAndRestartsTheBases)
{
	CBuilding* base = Base(11);
	// This is the column the next Base call will use. The resources must lie there beforehand,
	// since the mine is expected to be digging as soon as it is placed.
	ResourceLayer[CellIndex(nextX + 3, 40)] = 40;
	CBuilding* mine = Base(31);
	ASSERT_EQ(mine->workState, 1) << "digging";
	CBuilding* other = Place(Define(nextTable++, "Hut", 12, "One"), 10, 50);

	levelPlayer->EnableSendingToBase(0);
	EXPECT_EQ(levelPlayer->sendingToBase, 0);
	EXPECT_EQ(base->switchedOn, 0);
	EXPECT_EQ(mine->switchedOn, 0);
	EXPECT_EQ(mine->workState, 2) << "digging stops";
	EXPECT_EQ(other->switchedOn, 1) << "other kinds do not follow the switch";

	levelPlayer->EnableSendingToBase(1);
	EXPECT_EQ(base->switchedOn, 1);
	EXPECT_EQ(mine->switchedOn, 1);
	EXPECT_EQ(mine->workState, 1) << "resources are left: digging again";

	// Base has moved nextX on, so the mine's own column is now nextX itself, without the 3 added
	// above.
	ResourceLayer[CellIndex(nextX, 40)] = 0;
	// Switching off stops the digging, and only switching on decides whether to resume. Both calls
	// are needed to show that an empty cell keeps the mine in state 2.
	levelPlayer->EnableSendingToBase(0);
	levelPlayer->EnableSendingToBase(1);
	EXPECT_EQ(mine->workState, 2) << "nothing left: it stays exhausted";
}

TEST_F(CBuildingStoresTest, StoreCommandsCallTheirCarriers)
{
	CBuilding* airBase = Station(0);
	BusyAirBase(airBase);
	levelPlayer->money = 1000;
	CBuilding* base = Base(11);
	// A result of 1 says only that the command was accepted, even when nothing follows from it.
	// The waiting list shows whether a carrier was really called.
	EXPECT_EQ(Command(base, CBuilding::eCommandRequestPickup), 1);
	EXPECT_FALSE(WaitsForTransport(base)) << "an empty store asks for nothing";
	base->stock = 100;
	// The flag is written directly because EnableSendingToBase would also switch the base off, and
	// the refusal could then come from either cause.
	levelPlayer->sendingToBase = 0;
	EXPECT_EQ(Command(base, CBuilding::eCommandRequestPickup), 1);
	EXPECT_FALSE(WaitsForTransport(base)) << "nor while sending to base is off";
	levelPlayer->sendingToBase = 1;
	EXPECT_EQ(Command(base, CBuilding::eCommandRequestPickup), 1);
	EXPECT_TRUE(WaitsForTransport(base)) << "any load can be called for";

	CBuilding* second = Base(31);
	second->stock = 100;
	// The owner's 1000 joins the 100 in store, which gives 1100 and passes the load size of 250.
	EXPECT_EQ(Command(second, CBuilding::eCommandMoneyToBase), 1);
	EXPECT_EQ(second->stock, 1100);
	EXPECT_TRUE(WaitsForTransport(second)) << "the money filled a load";

	// The money is set anew so that the station receives exactly 300: one load of 250 and 50 over.
	levelPlayer->money = 300;
	CBuilding* station = Station(2);
	EXPECT_EQ(Command(station, CBuilding::eCommandMoneyToStation), 1);
	EXPECT_EQ(station->stock, 300);
	EXPECT_EQ(station->resourcesSent, 250);
	EXPECT_EQ(station->workState, 23) << "the full load rises as a container";
	EXPECT_EQ(player->baseAircraftPending, 1) << "and the resource aircraft is called";
	player->ClearAirBase(airBase);
}

TEST_F(CBuildingStoresTest, ProductionOrdersAndDesignChangesReachTheFactory)
{
	for (i32 number : {21, 22})
	{
		CUnitDesign design;
		design.number = number;
		design.totalCost = 500;
		design.totalTime = 100;
		player->technology.militaryDesigns.Add(design);
	}
	// With no money and designs that cost 500, the orders below are still queued, so queuing does
	// not depend on being able to pay.
	levelPlayer->money = 0;
	CBuilding* factory = Place(Define(nextTable++, "Works", 6, "One"), 20, 50);
	CBuilding* hut = Place(Define(nextTable++, "Hut", 12, "One"), 24, 50);
	EXPECT_EQ(Command(factory, CBuilding::eCommandOrderProduction, 1, 21), 1);
	EXPECT_EQ(Command(factory, CBuilding::eCommandOrderProduction, 1, 22), 1);
	EXPECT_EQ(Command(factory, CBuilding::eCommandOrderProduction, 1, 21), 1);
	EXPECT_EQ(Command(hut, CBuilding::eCommandOrderProduction, 1, 21), 1) << "taken, and ignored";
	// Copying the queue into a vector checks order and duplicates together: the repeated 21 must
	// be kept as an entry of its own.
	EXPECT_EQ(std::vector<i32>(factory->productionQueue.begin(), factory->productionQueue.end()),
			  (std::vector<i32>{21, 22, 21}));
	EXPECT_EQ(Command(factory, CBuilding::eCommandOrderProduction, 0, 22), 1);
	EXPECT_EQ(factory->CountQueued(22), 0) << "p0 0 cancels";

	// After the cancellation two entries for 21 remain, so a count of 0 means that both were
	// dropped, not just the first.
	player->DeleteDesign(21);
	EXPECT_EQ(factory->CountQueued(21), 0) << "the level player told its factory of the deleted design";
	EXPECT_EQ(hut->productionQueue.Count(), 0);
}
} // namespace
