/*
 * Checks how a factory keeps its queue, its position in that queue, its work state and the
 * player's money in step. An order or a cancellation edits the queue at once, while UpdateFactory
 * does the work tick by tick: an order on an idle factory leaves it in state 9, and the next
 * update moves it to state 1, production. Many tests skip that path and write the factory's fields
 * directly, so each case starts from an exact position and a known sum paid. Expected balances are
 * then derived from the 10000 the fixture hands out. The later tests cover design lookup, design
 * changes, the military units limit and designs that vanish.
 */
#include "BuildingFixture.h"
#include "game/TechnologyState.h"
#include "world/UnitDesign.h"

#include <vector>

namespace
{
/** An active object with the moving-unit class bits, as a unit leaving a factory is. */
class CLeavingProbe : public CActive
{
public:
	static constexpr u32 TypeId = 0x50c00101u;
	static CClassRegistration classRegistration;
	u32 GetTypeId() const override { return TypeId; }
};
CClassRegistration CLeavingProbe::classRegistration(CLeavingProbe::TypeId, sizeof(CLeavingProbe),
													CreateRegisteredObject<CLeavingProbe>);

/** Design numbers of the queue tests. */
enum : i32
{
	eQueueA = 11,
	eQueueB = 12,
	eQueueC = 13,
};

class CProductionQueueTest : public CBuildingWorldTest
{
protected:
	void SetUp() override
	{
		// The base set-up runs first because the lines below use the player and level player it
		// provides.
		CBuildingWorldTest::SetUp();
		levelPlayer->money = 10000;
		for (i32 number : {eQueueA, eQueueB, eQueueC})
		{
			CUnitDesign design;
			design.number = number;
			// Price and time are the same for the three designs, so a case's result depends on
			// queue positions alone and not on which design it uses.
			design.totalCost = 1000;
			design.totalTime = 100;
			player->technology.militaryDesigns.Add(design);
		}
	}

	/** An idle factory of @p kind (nothing placed: the queue needs no map). */
	CBuilding* MakeFactory(i32 kind = 6)
	{
		// Each call takes the next table number, from 60 on, so several factories in one test do
		// not share a definition table.
		CBuilding* factory = Make(Define(nextTable++, "Works", kind, "One"));
		factory->workState = 0;
		return factory;
	}
	/** A factory producing the item at @p index of @p queue, 402 of its price paid (two instalments). */
	CBuilding* Producing(const std::vector<i32>& queue, i32 index, i32 continuous = 0)
	{
		// The running state is written by hand instead of being reached through orders and
		// updates. The index must lie inside the queue, since it also selects the current
		// production.
		CBuilding* factory = MakeFactory();
		factory->productionMode = static_cast<u8>(continuous);
		for (i32 number : queue)
		{
			factory->productionQueue.Add(number);
		}
		factory->workState = 1;
		factory->productionIndex = index;
		factory->currentProduction = queue[static_cast<std::size_t>(index)];
		factory->amountTotal = 1000;
		factory->amountPaid = 402;
		// The sum paid is taken from the balance too, so a full refund of 402 brings the money
		// back to exactly 10000.
		levelPlayer->money = 10000 - 402;
		return factory;
	}
	static std::vector<i32> Queue(const CBuilding* factory)
	{
		return std::vector<i32>(factory->productionQueue.begin(), factory->productionQueue.end());
	}

	u16 nextTable = 60;
};

// The first order sets the position and state 9 without starting work; the update that follows
// finds the design and enters state 1. Orders given in state 1 append to the queue and leave
// position and state alone.
TEST_F(CProductionQueueTest, AnOrderStartsAnIdleFactoryAndOnlyQueuesOnABusyOne)
{
	CBuilding* factory = MakeFactory();
	EXPECT_EQ(factory->productionIndex, -1);
	EXPECT_EQ(factory->GetCurrentProduction(), -1);
	(void)factory->OrderProduction(eQueueA, 1);
	EXPECT_EQ(factory->workState, 9);
	EXPECT_EQ(factory->productionIndex, 0);
	factory->UpdateFactory();
	EXPECT_EQ(factory->workState, 1);
	EXPECT_EQ(factory->GetCurrentProduction(), eQueueA);
	EXPECT_EQ(factory->GetProductionProgress(), 100);
	ASSERT_NE(factory->GetCurrentProductionDesign(), nullptr);
	EXPECT_EQ(factory->GetCurrentProductionDesign()->number, eQueueA);

	(void)factory->OrderProduction(eQueueB, 1);
	(void)factory->OrderProduction(eQueueA, 1);
	EXPECT_EQ(factory->workState, 1);
	EXPECT_EQ(factory->productionIndex, 0);
	EXPECT_EQ(Queue(factory), (std::vector<i32>{eQueueA, eQueueB, eQueueA}));
	EXPECT_EQ(factory->CountQueued(eQueueA), 2);
	// Counting from the position ignores entries already passed: in A, B, A with position 1 just
	// the A at index 2 counts, while CountQueued reports 2.
	factory->productionIndex = 1;
	EXPECT_EQ(factory->CountQueuedFrom(eQueueA), 1);
	factory->productionIndex = 3;
	EXPECT_EQ(factory->CountQueuedFrom(eQueueA), 0) << "beyond the end";
	// A position of -1 gives 0 and is not read as the start of the queue.
	factory->productionIndex = -1;
	EXPECT_EQ(factory->CountQueuedFrom(eQueueA), 0);
}

// The search for the entry to cancel runs from the end of the queue. Production restarts, with
// state 9 and the 402 refunded, when no entry is left for the item being made.
TEST_F(CProductionQueueTest, CancellingRemovesTheLastOccurrenceAndRestartsOnlyWhenTheItemInProductionGoes)
{
	struct SCase
	{
		const char* what;
		std::vector<i32> queue;
		i32 index;
		i32 continuous;
		i32 cancel;
		std::vector<i32> queueAfter;
		i32 indexAfter;
		i32 stateAfter;
		i32 refunded;
	};
	// In B, A, A with position 2 the last A goes, the position falls to 1 and lands on the other
	// A, so work continues unpaid back. In B, A with position 1 cancelling B shifts A to index 0,
	// and the position follows it.
	const SCase cases[] = {
		{"the last A, not the one in production",
		 {eQueueA, eQueueB, eQueueA},
		 0,
		 0,
		 eQueueA,
		 {eQueueA, eQueueB},
		 0,
		 1,
		 0},
		{"the only item", {eQueueA}, 0, 0, eQueueA, {}, 0, 9, 402},
		{"continuous, no other A", {eQueueA, eQueueB}, 0, 1, eQueueA, {eQueueB}, 0, 9, 402},
		{"continuous, another A goes on", {eQueueB, eQueueA, eQueueA}, 2, 1, eQueueA, {eQueueB, eQueueA}, 1, 1, 0},
		{"an entry before the item", {eQueueB, eQueueA}, 1, 1, eQueueB, {eQueueA}, 0, 1, 0},
		{"not queued", {eQueueA}, 0, 0, eQueueC, {eQueueA}, 0, 1, 0},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		CBuilding* factory = Producing(c.queue, c.index, c.continuous);
		(void)factory->OrderProduction(c.cancel, 0);
		EXPECT_EQ(Queue(factory), c.queueAfter);
		EXPECT_EQ(factory->productionIndex, c.indexAfter);
		EXPECT_EQ(factory->workState, c.stateAfter);
		// The balance starts at 9598, so a restart must show 10000 and every other case an
		// unchanged 9598.
		EXPECT_EQ(levelPlayer->money, 10000 - 402 + c.refunded);
	}
}

TEST_F(CProductionQueueTest, CancellingOnAnIdleOrReleasingFactoryKeepsThePositionOnItsItem)
{
	CBuilding* idle = MakeFactory();
	// The entries are added directly, because an order would start the factory and the idle case
	// would be lost.
	idle->productionQueue.Add(eQueueA);
	idle->productionQueue.Add(eQueueB);
	(void)idle->OrderProduction(eQueueA, 0);
	EXPECT_EQ(Queue(idle), (std::vector<i32>{eQueueB}));
	EXPECT_EQ(idle->workState, 0);

	// Continuous mode: the door opens for the unit made from entry 1, and the position moved on to 2.
	CBuilding* releasing = Producing({eQueueA, eQueueB, eQueueC}, 2, 1);
	releasing->workState = 5;
	(void)releasing->OrderProduction(eQueueA, 0);
	// Removing entry 0 shifts C from index 2 to 1. A position left at 2 would point past the end
	// of the two remaining entries.
	EXPECT_EQ(releasing->productionIndex, 1);
	EXPECT_EQ(releasing->productionQueue[releasing->productionIndex], eQueueC);
	EXPECT_EQ(levelPlayer->money, 10000 - 402) << "nothing is refunded outside production";
}

// Unlike a cancellation, a deleted design loses all its entries at once.
TEST_F(CProductionQueueTest, ADeletedDesignLeavesTheQueueAndItsItemInProductionIsRefunded)
{
	struct SCase
	{
		const char* what;
		std::vector<i32> queue;
		i32 index;
		i32 continuous;
		i32 deleted;
		std::vector<i32> queueAfter;
		i32 indexAfter;
		i32 stateAfter;
		i32 refunded;
	};
	// In A, B, A, C with position 1 one A lies before the position, so it drops by one to 0 and
	// stays on B. In C, A, B with position 1 the item itself goes, and index 1 then holds B, the
	// next to start.
	const SCase cases[] = {
		{"other design", {eQueueA, eQueueB, eQueueA, eQueueC}, 1, 0, eQueueA, {eQueueB, eQueueC}, 0, 1, 0},
		{"in production, normal", {eQueueA, eQueueB, eQueueA}, 0, 0, eQueueA, {eQueueB}, 0, 9, 402},
		{"in production, continuous", {eQueueC, eQueueA, eQueueB}, 1, 1, eQueueA, {eQueueC, eQueueB}, 1, 9, 402},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		CBuilding* factory = Producing(c.queue, c.index, c.continuous);
		// With 0 as the last argument the change acts as a deletion; the test of moved designs
		// passes 2 there.
		factory->OnDesignChanged(c.deleted, -1, 0);
		EXPECT_EQ(Queue(factory), c.queueAfter);
		EXPECT_EQ(factory->productionIndex, c.indexAfter);
		EXPECT_EQ(factory->workState, c.stateAfter);
		EXPECT_EQ(levelPlayer->money, 10000 - 402 + c.refunded);
	}
}

TEST_F(CProductionQueueTest, DesignsAreFoundInTheListsOfTheFactoryKind)
{
	CTechnologyState& technology = player->technology;
	// The list is emptied first so that design 21 is its one entry and the fixture's three designs
	// play no part.
	technology.militaryDesigns.SetSize(0);
	CUnitDesign design;
	design.number = 21;
	technology.militaryDesigns.Add(design);
	design.number = 22;
	technology.civilDesigns.Add(design);
	design.number = 23;
	technology.waterDesigns.Add(design);
	struct SCase
	{
		i32 kind;
		bool found[3]; ///< designs 21 (first list), 22 (second), 23 (third)
	};
	// Kind 5 searches the civil list, 6 the military list and 7 the water list. Kind 32 searches
	// military and civil but not water, and kind 9 finds nothing.
	const SCase cases[] = {
		{5, {false, true, false}}, {6, {true, false, false}},  {7, {false, false, true}},
		{32, {true, true, false}}, {9, {false, false, false}},
	};
	for (const SCase& c : cases)
	{
		CBuilding* factory = MakeFactory(c.kind);
		for (i32 i = 0; i < 3; ++i)
		{
			EXPECT_EQ(factory->FindDesign(21 + i) != nullptr, c.found[i]) << c.kind << " " << 21 + i;
		}
	}
}

TEST_F(CProductionQueueTest, AMovedDesignIsAChangeForKind32AndADeletionForTheOtherFactories)
{
	CUnitDesign design;
	design.number = 31;
	design.totalCost = 300;
	player->technology.civilDesigns.Add(design);
	struct SCase
	{
		i32 kind;
		i32 queueCount;
		i32 state;
		i32 paid;
	};
	// Kind 32 keeps the entry at its new price: of the 402 paid, 300 stay and 102 come back. Kind
	// 5 drops the entry, returns all 402 and goes to state 9.
	const SCase cases[] = {{32, 1, 1, 300}, {5, 0, 9, 0}};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.kind);
		CBuilding* factory = MakeFactory(c.kind);
		factory->productionQueue.Add(31);
		factory->workState = 1;
		factory->productionIndex = 0;
		factory->currentProduction = 31;
		factory->amountTotal = 1000;
		factory->amountPaid = 402;
		// Starting from zero makes the final balance equal to the refund.
		levelPlayer->money = 0;
		factory->OnDesignChanged(31, -1, 2);
		EXPECT_EQ(factory->productionQueue.Count(), c.queueCount);
		EXPECT_EQ(factory->workState, c.state);
		EXPECT_EQ(factory->amountPaid, c.paid);
		EXPECT_EQ(levelPlayer->money, 402 - c.paid);
	}
	CBuilding* other = MakeFactory(9);
	other->productionQueue.Add(31);
	other->OnDesignChanged(31, -1, 0);
	EXPECT_EQ(other->productionQueue.Count(), 1) << "not a factory";
}

TEST_F(CProductionQueueTest, TheLimitRecountSeesTheReservationAndTheLeavingUnit)
{
	player->EnableMilitaryUnitsLimit(1);
	player->SetMilitaryUnitsLimit(100);
	player->AddMilitaryUnits(60);
	CBuilding* factory = Producing({eQueueA}, 0);
	factory->limitReserved = 0x10;
	factory->reservedLimitCost = 60;
	// Of the limit of 100, 60 are in use, so the release brings what is left from 40 to 100. It
	// also clears the reserved cost, which is why a second call has nothing to give back.
	factory->ReleaseProductionReservation();
	EXPECT_EQ(factory->reservedLimitCost, 0);
	EXPECT_EQ(player->GetMilitaryUnitsLeft(), 100);
	factory->ReleaseProductionReservation();
	EXPECT_EQ(player->GetMilitaryUnitsLeft(), 100) << "given back once";

	struct SCase
	{
		CWorldObject* held;
		bool leaving[4]; ///< work states 5, 6, 7, 8
	};
	CLeavingProbe* unit = new CLeavingProbe;
	objects.push_back(unit);
	CBuilding* building = MakeFactory(); // an active object that is no moving unit
	// The held object counts as leaving in states 5, 6 and 7 but no longer in 8. The building is
	// held in the same states and is refused for its class.
	const SCase cases[] = {{unit, {true, true, true, false}}, {building, {false, false, false, false}}};
	for (const SCase& c : cases)
	{
		// The holder gets a reference of its own, apart from the one that belongs to the test's
		// object list.
		c.held->AddRef();
		factory->heldObject.Reset(c.held);
		for (i32 i = 0; i < 4; ++i)
		{
			factory->workState = 5 + i;
			EXPECT_EQ(factory->GetLeavingUnit(), c.leaving[i] ? c.held : nullptr) << 5 + i;
		}
	}
	factory->heldObject.Reset();
}

// A design without a price that counts in the units limit reserves nothing: the reservation of 0 answered 0, and
// the factory waited for room in the limit for ever.
TEST_F(CProductionQueueTest, AFreeDesignInTheUnitsLimitIsMadeWithoutWaiting)
{
	player->EnableMilitaryUnitsLimit(1);
	player->SetMilitaryUnitsLimit(100);
	CUnitDesign design;
	design.number = 21;
	design.flags = 0x10;
	design.totalTime = 5;
	player->technology.militaryDesigns.Add(design);
	CBuilding* factory = MakeFactory();
	(void)factory->OrderProduction(21, 1);
	factory->UpdateFactory();
	ASSERT_EQ(factory->workState, 1);
	// The cap of 40 ticks is well above the production time of 5, so a factory that is stuck fails
	// the check below instead of hanging the test.
	for (i32 tick = 0; tick < 40 && factory->workState == 1; ++tick)
	{
		factory->UpdateFactory();
	}
	EXPECT_NE(factory->workState, 1) << "the production time ran out";
	EXPECT_EQ(player->GetMilitaryUnitsLeft(), 100);
}

// The queue accepts a number that has no design; the lookup happens when production starts and
// again when it ends. Both failures lead to state 0.
TEST_F(CProductionQueueTest, AMissingDesignStopsProductionWithoutTouchingTheQueue)
{
	CBuilding* factory = MakeFactory();
	(void)factory->OrderProduction(99, 1);
	factory->UpdateFactory();
	EXPECT_EQ(factory->workState, 0);
	EXPECT_EQ(factory->GetCurrentProduction(), 99);
	EXPECT_EQ(Queue(factory), (std::vector<i32>{99}));
	EXPECT_EQ(levelPlayer->money, 10000);

	// The design goes while its unit is being made: the finished time finds nothing to make.
	CBuilding* busy = MakeFactory();
	(void)busy->OrderProduction(eQueueB, 1);
	busy->UpdateFactory();
	player->technology.militaryDesigns.SetSize(0);
	// A hundred ticks cover the design's whole production time, so the second lookup is reached.
	for (i32 tick = 0; tick < 100; ++tick)
	{
		busy->UpdateFactory();
	}
	EXPECT_EQ(busy->workState, 0);
	EXPECT_EQ(busy->heldObject.Get(), nullptr);
}
} // namespace
