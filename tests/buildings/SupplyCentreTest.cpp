/*
 * Checks how a supply centre queues targets, plans what each one needs, loads a supplier and sends
 * it off. A target waits in list 0 when it can be supplied and in list 1 while its supplies are
 * not available. StepSupplyCentre picks the time and the supplier, LoadSupplier turns queued
 * targets into orders through PlanSupply, charges the player and records requests, and
 * RemoveSupplyRequest ends a request or queues its target again. The real supplier is replaced by
 * functions in the global SupplierHooks, which write to a shared log. Both must be reset around
 * each test.
 */
#include "BuildingFixture.h"
#include "app/GameThread.h"
#include "buildings/SupplyOrder.h"
#include "objects/AttachedObject.h"
#include "objects/Weapon.h"

#include <vector>

namespace
{
/** A supplier that records its commands and reports itself busy on request. */
class CSupplyTestSupplier : public CActive
{
public:
	static constexpr u32 TypeId = 0x41c00101u;
	static CClassRegistration classRegistration;
	u32 GetTypeId() const override { return TypeId; }
	// Just the kind is kept, and the command is not carried out. A test that dispatches this
	// supplier therefore still finds the target in the centre's queue.
	i32 StartCommand(CCommand* command) override
	{
		commands.push_back(command->kind);
		return 1;
	}
	// A nonzero answer makes the centre treat the supplier as not idle.
	i32 HasSupplyTargets() override { return busy; }
	std::vector<u16> commands;
	i32 busy = 0;
};
// Registration lets the object be created from a database record whose word 0 holds this type id.
CClassRegistration CSupplyTestSupplier::classRegistration(CSupplyTestSupplier::TypeId, sizeof(CSupplyTestSupplier),
														  CreateRegisteredObject<CSupplyTestSupplier>);

/** What the supplier double was asked: its orders, in the order taken, and whether it set off. */
struct SSupplierLog
{
	// Serves as both the full and the free capacity, and does not shrink as orders are taken.
	i32 capacity = 0;
	i32 refuseAfter = 1000; ///< orders taken before it refuses
	std::vector<CSupplyOrder> orders;
	i32 trips = 0;
};
// The hooks are lambdas without captures, so they reach their data through this global object.
SSupplierLog SupplierLog;

constexpr u16 SupplyAmmoTable = 7;
constexpr u16 SupplyWeaponTable = 6;
constexpr u16 SupplyMissileTable = 8;
} // namespace

class CSupplyCentreTest : public CBuildingWorldTest
{
protected:
	void SetUp() override
	{
		CBuildingWorldTest::SetUp();
		// Starts from an empty log, so that nothing an earlier test recorded can count here.
		SupplierLog = SSupplierLog{};
		SupplierHooks.definitionCapacity = [](CWorldObject*) { return SupplierLog.capacity; };
		SupplierHooks.freeCapacity = [](CWorldObject*) { return SupplierLog.capacity; };
		SupplierHooks.takeOrder = [](CWorldObject*, CSupplyOrder& order)
		{
			// The order is moved out after this check, so a refused order stays intact with the
			// caller.
			if (static_cast<i32>(SupplierLog.orders.size()) >= SupplierLog.refuseAfter)
			{
				return 0;
			}
			SupplierLog.orders.push_back(std::move(order));
			return 1;
		};
		SupplierHooks.startTrip = [](CWorldObject*) { ++SupplierLog.trips; };
		centreDefinition = Define(2, "Depot", 8, "One");
		postDefinition = Define(3, "Post", 3, "One");
		// Ammunition: word 4 money per round, word 5 load per round.
		i32 words[40] = {};
		words[0] = 0;
		// A round costs 2 and weighs 1, so the load equals the rounds and the cost is twice that.
		// These numbers underlie the sums in the tests below.
		words[4] = 2;
		words[5] = 1;
		ammo = ParameterDatabase.AddRecord(SupplyAmmoTable, "Shells", words, 40, "");
		// The same words are used again for the missile, with a price of 300 and a load of 20.
		words[4] = 300;
		words[5] = 20;
		missile = ParameterDatabase.AddRecord(SupplyMissileTable, "Rocket", words, 40, "");
		ParameterDatabase.tables[SupplyAmmoTable].kind = 3;
		ParameterDatabase.tables[SupplyMissileTable].kind = 3;
		i32 weaponWords[40] = {};
		weaponWords[0] = 0x102;
		weaponWords[7] = weaponWords[11] = weaponWords[13] = -1;
		weapon = ParameterDatabase.AddRecord(SupplyWeaponTable, "Gun", weaponWords, 40, "One");
		// The missile record must exist by now, since its number goes into the silo's definition.
		siloDefinition = Define(4, "Silo", 20, "One", {{CBuilding::eWordMissileRecord, missile}});
		// A centre delivers only supplies that have been researched; without these two lines
		// targets would count as waiting.
		player->technology.AddResearched(ammo);
		player->technology.AddResearched(missile);
		levelPlayer->money = 10000;
	}
	void TearDown() override
	{
		// The hooks are global, so the defaults are put back for whichever test runs next.
		SupplierHooks = CSupplierHooks{};
		SupplierLog = SSupplierLog{};
		CBuildingWorldTest::TearDown();
	}

	/** A weapon missing @p missing of 100 rounds in slot code @p slot of @p target. */
	CWeapon* Arm(CActive* target, i32 slot, i32 missing)
	{
		CWorldObject* object = CWorldObject::CreateObjectForDefinition(weapon);
		EXPECT_NE(object, nullptr);
		CWeapon* gun = static_cast<CWeapon*>(object);
		gun->maxAmmo = 100;
		gun->ammoCount = 100 - missing;
		gun->ammoRecord = ammo;
		// An even slot code means part slot / 2 itself, and an odd one the sub-part hanging on
		// that part: 2 is part 1, and 1 is the sub-part of part 0.
		if (slot % 2 == 0)
		{
			target->parts[slot / 2] = gun;
		}
		else
		{
			// The part must already be there, so slot 0 has to be armed before slot 1.
			static_cast<CAttachedObject*>(target->parts[slot / 2])->subPart = gun;
		}
		return gun;
	}
	/** A placed supply target at cell (@p x, @p y) with weapons missing the given rounds in slots 0, 2, 4 ... */
	CBuilding* Target(i32 x, i32 y, std::initializer_list<i32> missing)
	{
		CBuilding* target = Place(postDefinition, x, y);
		i32 slot = 0;
		for (i32 rounds : missing)
		{
			Arm(target, slot, rounds);
			// Steps of two fill whole parts and leave the sub-parts empty.
			slot += 2;
		}
		return target;
	}
	CSupplyTestSupplier* Supplier(i32 x, i32 y)
	{
		i32 words[40] = {};
		words[0] = static_cast<i32>(CSupplyTestSupplier::TypeId);
		words[7] = words[9] = words[11] = words[13] = -1;
		words[14] = 100;
		words[23] = words[25] = -1;
		// The record is added once per test and used again for further suppliers. The test
		// framework builds a new fixture for each test, so the number starts at -1 again.
		if (supplierDefinition == -1)
		{
			supplierDefinition = ParameterDatabase.AddRecord(5, "Carrier", words, 40, "One");
		}
		CWorldObject* object = CreateObjectFromDefinition(supplierDefinition, levelPlayer, 0);
		EXPECT_NE(object, nullptr);
		objects.push_back(object);
		CSupplyTestSupplier* supplier = static_cast<CSupplyTestSupplier*>(object);
		(void)supplier->PlaceAtCell(x, y, 0, 64, 1);
		return supplier;
	}
	static SSupplyTarget Entry(CWorldObject* target, i32 urgent = 0, i32 priority = 0)
	{
		SSupplyTarget entry;
		// The entry's holder needs its own reference, as the target also belongs to the fixture.
		target->AddRef();
		entry.unit.Reset(target);
		entry.values[CBuilding::eTargetUrgent] = urgent;
		entry.values[CBuilding::eTargetPriority] = priority;
		return entry;
	}

	i32 centreDefinition = -1;
	i32 postDefinition = -1;
	i32 siloDefinition = -1;
	i32 supplierDefinition = -1;
	i32 ammo = -1;
	i32 missile = -1;
	i32 weapon = -1;
};

// The delay is a base set by urgency, mode and priority, plus a part for distance. From ten cells
// on, 60 ticks are added, and then 80 for every 62976 units beyond that.
TEST_F(CSupplyCentreTest, DelayFollowsUrgencyModePriorityAndDistance)
{
	CBuilding* centre = Make(centreDefinition);
	CBuilding* target = Make(postDefinition);
	centre->position = CPosition{256 * 10, 256 * 10, 0};
	struct SCase
	{
		const char* what;
		i32 dx, dy; ///< target offset in 1/256 cell
		u8 mode;
		i32 urgent, priority, delay;
	};
	// Thirty cells are 7680 units, 5120 past the first ten: 5120 x 80 / 62976 is 6 when rounded
	// down, so the quick delay is 80 + 60 + 6 = 146. A second axis of 2000 adds 1000 to the
	// distance and 1 tick to the delay. Urgent replaces the base by 40, giving 106.
	const SCase cases[] = {
		{"quick, nine cells: the base", 2304, 0, 2, 0, 0, 80},
		{"quick, thirty cells: 80 + 60 + 5120 x 80 / 62976", 7680, 0, 2, 0, 0, 146},
		{"the smaller axis counts half", 7680, 2000, 2, 0, 0, 146 + 1000 * 80 / 62976},
		{"exactly ten cells already pays the extra", 2560, 0, 1, 0, 0, 350},
		{"slow, priority 2", 0, 0, 0, 0, 2, 250},
		{"average, priority 1, far", 2560 + 31488, 0, 1, 0, 1, 200 + 100 + 100},
		{"urgent ignores the slow mode", 7680, 0, 0, 1, 2, 40 + 60 + 5120 * 80 / 62976},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		// Positions are unsigned 16-bit values; the farthest case reaches 2560 + 34048 = 36608,
		// which would not fit a signed one.
		target->position = CPosition{static_cast<u16>(256 * 10 + c.dx), static_cast<u16>(256 * 10 + c.dy), 0};
		centre->supplyMode = c.mode;
		EXPECT_EQ(centre->GetSupplyDelay(Entry(target, c.urgent, c.priority)), c.delay);
	}
}

// A weapon is refilled completely or left out, and both capacity and money limit the plan. A plan
// that leaves a needy weapon out is partial, and one that can serve no weapon at all is none. That
// differs from nothing needed, where every weapon is full.
TEST_F(CSupplyCentreTest, PlanningTakesWholeWeaponsWithinCapacityAndMoney)
{
	CBuilding* centre = Make(centreDefinition);
	struct SCase
	{
		const char* what;
		std::vector<i32> missing; ///< rounds missing per weapon, slots 0, 2, ...
		i32 capacity, money;
		i32 code;
		std::vector<i32> slots; ///< slot codes planned
		i32 load, cost;
	};
	// With 30 and 30 missing and 100 money, the first weapon costs 60, and the 40 left do not pay
	// the 60 of the second. With capacity 50 the same split comes from the load, as 20 is less
	// than 30.
	const SCase cases[] = {
		{"80 missing do not fit 50: nothing", {80}, 50, 10000, CBuilding::eSupplyNone, {}, 0, 0},
		{"30 and 30 in 50: the first, partial", {30, 30}, 50, 10000, CBuilding::eSupplyPartial, {0}, 30, 60},
		{"both fit: complete", {30, 20}, 50, 10000, CBuilding::eSupplyComplete, {0, 2}, 50, 100},
		{"a full weapon is skipped", {0, 20}, 50, 10000, CBuilding::eSupplyComplete, {2}, 20, 40},
		{"money for one weapon only", {30, 30}, 500, 100, CBuilding::eSupplyPartial, {0}, 30, 60},
		{"no money at all", {10}, 500, 0, CBuilding::eSupplyNone, {}, 0, 0},
		{"everything full", {0, 0}, 50, 10000, CBuilding::eSupplyNothingNeeded, {}, 0, 0},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		// A new target for each case keeps the weapons of earlier cases out of the plan.
		CBuilding* target = Make(postDefinition);
		i32 slot = 0;
		for (i32 rounds : c.missing)
		{
			Arm(target, slot, rounds);
			slot += 2;
		}
		CSupplyOrder order;
		// Both start at -1, so the cases that expect 0 prove that the plan writes its results even
		// when it delivers nothing.
		i32 load = -1;
		i32 cost = -1;
		EXPECT_EQ(centre->PlanSupply(Entry(target), c.capacity, c.money, order, load, cost), c.code);
		std::vector<i32> slots;
		for (const CSupplyDelivery& delivery : order.deliveries)
		{
			slots.push_back(delivery.slot);
			EXPECT_EQ(delivery.recordId, ammo);
		}
		EXPECT_EQ(slots, c.slots);
		EXPECT_EQ(load, c.load);
		EXPECT_EQ(cost, c.cost);
	}
}

TEST_F(CSupplyCentreTest, PlanningSkipsCoveredSlotsAndReachesSubParts)
{
	CBuilding* centre = Make(centreDefinition);
	CBuilding* target = Make(postDefinition);
	// Slot 0 comes first because slot 1 is attached to the part it creates.
	Arm(target, 0, 10);
	Arm(target, 1, 5);
	Arm(target, 2, 7);
	SSupplyTarget entry = Entry(target);
	// The entry's list names slots an earlier order already covers. Slot 0 is still short of
	// rounds, so it is left out for this reason alone.
	entry.list.Add(0);
	CSupplyOrder order;
	i32 load = 0;
	i32 cost = 0;
	ASSERT_EQ(centre->PlanSupply(entry, 100, 10000, order, load, cost), CBuilding::eSupplyComplete);
	ASSERT_EQ(order.deliveries.size(), 2u);
	EXPECT_EQ(order.deliveries[0].slot, 1) << "the sub-part of part 0";
	EXPECT_EQ(order.deliveries[0].count, 5);
	EXPECT_EQ(order.deliveries[1].slot, 2);
	EXPECT_EQ(order.deliveries[1].count, 7);
}

// A silo is supplied in work state 13, when it is empty. The missile's load of 20 and price of 300
// are accepted when met exactly and refused at 19 and 299.
TEST_F(CSupplyCentreTest, SiloGetsOneMissileWhenWaitingForIt)
{
	CBuilding* centre = Make(centreDefinition);
	CBuilding* silo = Make(siloDefinition);
	struct SCase
	{
		const char* what;
		i32 workState, capacity, money, code;
	};
	const SCase cases[] = {
		{"not waiting for a missile", 0, 100, 1000, CBuilding::eSupplyNothingNeeded},
		{"waiting, fits", 13, 20, 300, CBuilding::eSupplyComplete},
		{"too little capacity", 13, 19, 1000, CBuilding::eSupplyNone},
		{"too little money", 13, 100, 299, CBuilding::eSupplyNone},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		silo->workState = c.workState;
		CSupplyOrder order;
		i32 load = 0;
		i32 cost = 0;
		EXPECT_EQ(centre->PlanSupply(Entry(silo), c.capacity, c.money, order, load, cost), c.code);
		if (c.code == CBuilding::eSupplyComplete)
		{
			ASSERT_EQ(order.deliveries.size(), 1u);
			// Slot -1 marks a delivery to the building itself and not to one of its weapons.
			EXPECT_EQ(order.deliveries[0].slot, -1);
			EXPECT_EQ(order.deliveries[0].recordId, missile);
			EXPECT_EQ(order.deliveries[0].count, 1);
			EXPECT_EQ(load, 20);
			EXPECT_EQ(cost, 300);
		}
	}
	// The last case left the silo in state 13. Lack of money or capacity does not matter here,
	// because the question is whether its supplies exist.
	EXPECT_EQ(centre->CanSupplyNow(silo), 1);
}

// One supplier may serve several targets in a trip. A partly served target remains queued with its
// delivered slots noted, so it appears among both the targets and the requests.
TEST_F(CSupplyCentreTest, LoadingChargesSplitsPartialOrdersAndSkipsTunnels)
{
	CBuilding* centre = Place(centreDefinition, 10, 10);
	CSupplyTestSupplier* supplier = Supplier(12, 10);
	CBuilding* twoGuns = Target(20, 10, {30, 30});
	CBuilding* tunnelled = Target(22, 10, {10});
	// This height puts the target in the tunnels. It stands between the other two in the queue,
	// which shows that the centre passes over it and goes on.
	tunnelled->position.z = 1 << 13;
	CBuilding* small = Target(24, 10, {10});
	ASSERT_GE(centre->FindSupplyTarget(twoGuns, 5, 0), 0);
	ASSERT_GE(centre->FindSupplyTarget(tunnelled, 6, 0), 0);
	ASSERT_GE(centre->FindSupplyTarget(small, 7, 0), 0);
	// The first gun takes 30 of the 50, the second no longer fits in the remaining 20, and the
	// small target's 10 do.
	SupplierLog.capacity = 50;
	// A value other than 1 makes the reset by the loading visible.
	centre->workTicks = 40;

	centre->LoadSupplier(supplier);

	ASSERT_EQ(SupplierLog.orders.size(), 2u) << "the first gun of the first target, then the small target";
	EXPECT_EQ(SupplierLog.orders[0].target.Get(), twoGuns);
	EXPECT_EQ(SupplierLog.orders[0].queuedTick, 5);
	ASSERT_EQ(SupplierLog.orders[0].deliveries.size(), 1u);
	EXPECT_EQ(SupplierLog.orders[0].deliveries[0].slot, 0);
	EXPECT_EQ(SupplierLog.orders[1].target.Get(), small);
	EXPECT_EQ(SupplierLog.trips, 1);
	EXPECT_EQ(centre->workTicks, 1);
	// The charge is 30 rounds and 10 rounds at 2 each, 60 + 20, and it is taken when the supplier
	// is loaded, not on delivery.
	EXPECT_EQ(levelPlayer->money, 10000 - 60 - 20);
	ASSERT_EQ(centre->supplyTargets[0].size(), 2u) << "the partial target stays, the complete one goes";
	EXPECT_EQ(centre->supplyTargets[0][0].unit.Get(), twoGuns);
	ASSERT_EQ(centre->supplyTargets[0][0].list.count, 1);
	EXPECT_EQ(centre->supplyTargets[0][0].list.items[0], 0) << "the delivered slot is covered";
	EXPECT_EQ(centre->supplyTargets[0][1].unit.Get(), tunnelled) << "a target in the tunnels waits unserved";
	ASSERT_EQ(centre->supplyRequests.size(), 2u);
	EXPECT_EQ(centre->supplyRequests[1].unit.Get(), small);
	EXPECT_EQ(centre->supplyRequests[1].supplier.Get(), supplier);
	EXPECT_TRUE(centre->IsSupplyTarget(small)) << "a request still counts";

	// The next supplier takes the rest of the first target: the covered slot is not planned twice.
	SupplierLog.orders.clear();
	centre->LoadSupplier(supplier);
	ASSERT_EQ(SupplierLog.orders.size(), 1u);
	ASSERT_EQ(SupplierLog.orders[0].deliveries.size(), 1u);
	EXPECT_EQ(SupplierLog.orders[0].deliveries[0].slot, 2);
	ASSERT_EQ(centre->supplyTargets[0].size(), 1u);
	EXPECT_EQ(centre->supplyTargets[0][0].unit.Get(), tunnelled);
}

// Payment depends on the supplier taking the order. A refused target stays in the queue unpaid and
// can be planned again.
TEST_F(CSupplyCentreTest, RefusedOrShortLoadingChargesNothing)
{
	CBuilding* centre = Place(centreDefinition, 10, 10);
	CSupplyTestSupplier* supplier = Supplier(12, 10);
	CBuilding* first = Target(20, 10, {10});
	CBuilding* second = Target(22, 10, {10});
	ASSERT_GE(centre->FindSupplyTarget(first, -1, 0), 0);
	ASSERT_GE(centre->FindSupplyTarget(second, -1, 0), 0);
	SupplierLog.capacity = 100;
	SupplierLog.refuseAfter = 1;
	centre->LoadSupplier(supplier);
	EXPECT_EQ(SupplierLog.orders.size(), 1u);
	EXPECT_EQ(levelPlayer->money, 10000 - 20) << "the refused order is not charged";
	EXPECT_EQ(centre->supplyTargets[0].size(), 1u);

	// Without the supplier's functions nothing is taken, so nothing is paid.
	SupplierHooks = CSupplierHooks{};
	centre->LoadSupplier(supplier);
	EXPECT_EQ(levelPlayer->money, 10000 - 20);
	EXPECT_EQ(centre->supplyTargets[0].size(), 1u);
}

// A request that ends undelivered returns its target to the queue with the tick given in the call,
// here 77 in place of the first -1.
TEST_F(CSupplyCentreTest, RequestsEndOrComeBack)
{
	CBuilding* centre = Place(centreDefinition, 10, 10);
	CSupplyTestSupplier* supplier = Supplier(12, 10);
	CBuilding* target = Target(20, 10, {10});
	ASSERT_GE(centre->FindSupplyTarget(target, -1, 0), 0);
	SupplierLog.capacity = 100;
	centre->LoadSupplier(supplier);
	ASSERT_EQ(centre->supplyRequests.size(), 1u);
	ASSERT_TRUE(centre->supplyTargets[0].empty());

	centre->RemoveSupplyRequest(supplier, target, 77);
	EXPECT_TRUE(centre->supplyRequests.empty());
	ASSERT_EQ(centre->supplyTargets[0].size(), 1u) << "an undelivered target is queued again";
	EXPECT_EQ(centre->supplyTargets[0][0].values[CBuilding::eTargetQueuedTick], 77);

	// The loading cost 20, and this refund alone restores it. Taking the request back returned no
	// money, or the balance would now pass 10000.
	centre->RefundSupplies(ammo, 10);
	EXPECT_EQ(levelPlayer->money, 10000) << "ten rounds at 2 come back";
}

TEST_F(CSupplyCentreTest, LoadIsFullWhenTheNeedsFillOneSupplier)
{
	CBuilding* centre = Place(centreDefinition, 10, 10);
	EXPECT_EQ(centre->IsSupplyLoadFull(), 0) << "no supplier capacity known yet";
	CSupplyTestSupplier* supplier = Supplier(12, 10);
	SupplierLog.capacity = 50;
	// Adding a supplier tells the centre the capacity against which it measures the queued needs.
	centre->AddSupplier(supplier);
	EXPECT_EQ(centre->supplierCapacity, 50);
	CBuilding* first = Target(20, 10, {30});
	ASSERT_GE(centre->FindSupplyTarget(first, -1, 0), 0);
	EXPECT_EQ(centre->IsSupplyLoadFull(), 0);
	CBuilding* second = Target(22, 10, {20});
	ASSERT_GE(centre->FindSupplyTarget(second, -1, 0), 0);
	// Needs of 30 + 20 reach the capacity of 50 exactly, and that already counts as full.
	EXPECT_EQ(centre->IsSupplyLoadFull(), 1);
	second->position.z = 1 << 13;
	EXPECT_EQ(centre->IsSupplyLoadFull(), 0) << "needs in the tunnels do not count";
}

// The step does its work when its counter has run out and then sets the next wait according to the
// outcome: 40 when no target is due, 100 after sending a supplier, 80 when nothing could be
// planned.
TEST_F(CSupplyCentreTest, DispatchSendsTheNearestIdleSupplierWhenDue)
{
	CBuilding* centre = Place(centreDefinition, 10, 10);
	CSupplyTestSupplier* far = Supplier(30, 10);
	CSupplyTestSupplier* near = Supplier(14, 10);
	CSupplyTestSupplier* busy = Supplier(11, 10);
	// The busy supplier is the nearest, one cell away, so the choice of the one four cells away
	// proves that idleness is checked as well as distance.
	busy->busy = 1;
	SupplierLog.capacity = 100;
	for (CSupplyTestSupplier* supplier : {far, near, busy})
	{
		centre->AddSupplier(supplier);
	}
	i32 total = 0;
	i32 idle = 0;
	centre->CountSuppliers(total, idle);
	EXPECT_EQ(total, 3);
	EXPECT_EQ(idle, 2);
	EXPECT_EQ(centre->FindIdleSupplier(), near);

	CBuilding* target = Target(12, 10, {10});
	// The target is queued at tick 1000 with a delay of 80, so it is not yet due in the first
	// step, while 1081 lies past its time.
	GameTickCounter = 1000;
	ASSERT_GE(centre->FindSupplyTarget(target, 1000, 0), 0);
	centre->workTicks = 0;
	centre->StepSupplyCentre();
	EXPECT_EQ(centre->workTicks, 40) << "not due yet: quick mode waits 80 ticks";
	EXPECT_TRUE(near->commands.empty());

	GameTickCounter = 1081;
	// Forty steps count the wait down to zero, and the step after them does the work.
	for (i32 tick = 0; tick < 40; ++tick)
	{
		centre->StepSupplyCentre();
	}
	EXPECT_TRUE(near->commands.empty()) << "the step runs only every 41 ticks";
	centre->StepSupplyCentre();
	ASSERT_EQ(near->commands.size(), 1u);
	EXPECT_EQ(near->commands[0], CBuilding::eCommandLoadSupplies);
	EXPECT_TRUE(far->commands.empty());
	EXPECT_EQ(centre->workTicks, 100);

	// Nothing the supplier could plan: wait longer.
	levelPlayer->money = 0;
	centre->workTicks = 0;
	centre->StepSupplyCentre();
	EXPECT_EQ(centre->workTicks, 80);
	EXPECT_EQ(near->commands.size(), 1u);
	// The tick counter is global, so it is set back for the tests that follow.
	GameTickCounter = 0;
}

// Targets keep their queued tick and urgency when handed over, so they do not lose their waiting
// time. The urgent one was added second but comes first in the new queue.
TEST_F(CSupplyCentreTest, CentreWithoutSuppliersHandsItsTargetsOn)
{
	CBuilding* lonely = Place(centreDefinition, 10, 10);
	CBuilding* busyCentre = Place(centreDefinition, 40, 40);
	CSupplyTestSupplier* supplier = Supplier(42, 40);
	busyCentre->AddSupplier(supplier);
	CBuilding* alive = Target(20, 10, {10});
	CBuilding* urgent = Target(22, 10, {10});
	ASSERT_GE(lonely->FindSupplyTarget(alive, 30, 0), 0);
	// The last argument marks the target as urgent.
	ASSERT_GE(lonely->FindSupplyTarget(urgent, 40, 1), 0);
	lonely->workTicks = 0;
	lonely->StepSupplyCentre();
	EXPECT_TRUE(lonely->supplyTargets[0].empty());
	ASSERT_EQ(busyCentre->supplyTargets[0].size(), 2u);
	EXPECT_EQ(busyCentre->supplyTargets[0][0].unit.Get(), urgent) << "the urgent flag went along";
	EXPECT_EQ(busyCentre->supplyTargets[0][0].values[CBuilding::eTargetQueuedTick], 40);
	EXPECT_EQ(busyCentre->supplyTargets[0][1].values[CBuilding::eTargetQueuedTick], 30);
	EXPECT_EQ(lonely->workTicks, 80);

	busyCentre->RemoveSupplier(supplier);
	EXPECT_EQ(busyCentre->suppliers, nullptr) << "the list goes with the last supplier";
}

// Refilling at the centre buys single rounds, whereas a planned delivery takes a weapon's whole
// need or nothing. The second gun goes from 70 to 80 rounds for 20 of the 21 left.
TEST_F(CSupplyCentreTest, RefillAtTheCentreStopsAtTheMoney)
{
	CBuilding* centre = Place(centreDefinition, 10, 10);
	CBuilding* unit = Make(postDefinition);
	CWeapon* first = Arm(unit, 0, 30);
	CWeapon* second = Arm(unit, 2, 30);
	levelPlayer->money = 81;
	centre->ResupplyUnit(unit);
	EXPECT_EQ(first->ammoCount, 100) << "30 rounds at 2 are paid in full";
	EXPECT_EQ(second->ammoCount, 80) << "21 left pay for 10 rounds";
	EXPECT_EQ(levelPlayer->money, 1);
	// A negative balance must not turn into a negative number of rounds.
	levelPlayer->money = -50;
	centre->ResupplyUnit(unit);
	EXPECT_EQ(second->ammoCount, 80) << "debt buys nothing";
	EXPECT_EQ(levelPlayer->money, -50);
}

TEST_F(CSupplyCentreTest, WaitingTargetsJoinTheQueueOnceTheirSuppliesExist)
{
	CBuilding* centre = Place(centreDefinition, 10, 10);
	i32 words[40] = {};
	words[4] = 1;
	words[5] = 1;
	const i32 newAmmo = ParameterDatabase.AddRecord(9, "Flares", words, 40, "");
	ParameterDatabase.tables[9].kind = 3;
	CBuilding* waiting = Target(20, 10, {10});
	// The weapon now needs ammunition that has not been researched, so the target cannot be
	// supplied yet.
	static_cast<CWeapon*>(waiting->parts[0])->ammoRecord = newAmmo;
	CBuilding* gone = Target(22, 10, {10});
	CBuilding* early = Target(24, 10, {10});
	ASSERT_GE(centre->FindSupplyTarget(early, 50, 0), 0);
	for (CBuilding* target : {waiting, gone})
	{
		SSupplyTarget entry = Entry(target);
		entry.values[CBuilding::eTargetQueuedTick] = 10;
		// The entries go straight into the waiting list; list 0 already holds the early target.
		centre->supplyTargets[1].push_back(std::move(entry));
	}
	// Without this flag a target counts as dead, although the entry still holds a reference to it.
	gone->flags &= ~CWorldObject::eFlagInitialised;

	EXPECT_EQ(centre->CanSupplyNow(waiting), 0);
	centre->RecheckWaitingTargets();
	ASSERT_EQ(centre->supplyTargets[1].size(), 1u) << "the dead target is dropped, the other keeps waiting";
	EXPECT_EQ(centre->supplyTargets[1][0].unit.Get(), waiting);

	player->technology.AddResearched(newAmmo);
	centre->RecheckWaitingTargets();
	EXPECT_TRUE(centre->supplyTargets[1].empty());
	ASSERT_EQ(centre->supplyTargets[0].size(), 2u);
	// The target is appended and not sorted by tick: it was queued at 10, yet it stands behind the
	// one queued at 50.
	EXPECT_EQ(centre->supplyTargets[0][1].unit.Get(), waiting) << "joins behind, keeping its queued tick";
	EXPECT_EQ(centre->supplyTargets[0][1].values[CBuilding::eTargetQueuedTick], 10);
	// The flag is restored so that the fixture takes down the target in the state in which it was
	// made.
	gone->flags |= CWorldObject::eFlagInitialised;
}
