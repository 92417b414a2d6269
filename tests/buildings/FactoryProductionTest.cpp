/*
 * Runs a factory building tick by tick through UpdateFactory and checks what it pays, makes and
 * sends out. A design goes into the owner's technology list, a factory is placed and given an
 * order, and workState then names the phase: 9 takes the next queue item, 1 pays and counts down,
 * 5 opens the door, 6 sends the unit out, 7 waits for it to leave, 8 closes the door and 0 is
 * idle. The helpers must be called in that order, since running a phase the factory is not in does
 * nothing.
 */
#include "BuildingFixture.h"
#include "engine/model/Model.h"
#include "game/TechnologyState.h"
#include "world/UnitDesign.h"

#include <string>
#include <vector>

namespace
{
/** A produced unit (an active object, not a scripted one) that records how the factory places and releases it. */
class CProducedProbe : public CActive
{
public:
	static constexpr u32 TypeId = 0x50000101u;
	static CClassRegistration classRegistration;
	u32 GetTypeId() const override { return TypeId; }
	// Records the call and does not run the base placement, so the probe never joins its owner's
	// units; the unit limit test counts on that.
	void PlaceAt(const CPosition& at, i32 heading, i32 mode) override
	{
		placedAt = at;
		placedHeading = heading;
		placeMode = mode;
	}
	void ExitBuilding(CActive* building, CWorldObject*) override { exitedFrom = building; }
	CPosition placedAt;
	// No heading the factory passes can equal -1, because GetAnchorPoint answers a u8; a probe
	// that was never placed therefore fails the heading check.
	i32 placedHeading = -1;
	i32 placeMode = -1;
	CActive* exitedFrom = nullptr;
};
// Ties the type id to a creation function. SetUp writes the same id into word 0 of the chassis
// record, which is how a design built on that record yields a probe.
CClassRegistration CProducedProbe::classRegistration(CProducedProbe::TypeId, sizeof(CProducedProbe),
													 CreateRegisteredObject<CProducedProbe>);

/** Records the player talks and where they were played. */
class CFactoryTalkRecorder : public CLevelPlayerListener
{
public:
	void ObjectTalk(CLevelPlayer*, CWorldObject*, CSoundPack*, i32, const CPosition*, i32) override {}
	i32 PlayerTalk(CLevelPlayer*, i32 index, const CPosition* at, i32) override
	{
		talks.push_back(index);
		// A talk without a position is stored as a triple of 0xFFFF, so talks and places stay the
		// same length and share their indices.
		places.push_back(at ? *at : CPosition{0xFFFF, 0xFFFF, 0xFFFF});
		return 1;
	}
	void AttackNoted(CLevelPlayer*) override {}
	void ObjectChanged(CLevelPlayer*, CWorldObject*, i32) override {}
	void SupplyRequested(CLevelPlayer*, CWorldObject*, i32) override {}
	std::vector<i32> talks;
	std::vector<CPosition> places;
};

/** Design numbers of the fixture. */
enum : i32
{
	eDesignA = 1,
	eDesignB = 2,
	eDesignC = 3,
	eDesignBroken = 9, ///< its chassis is not a definition: no unit can be made of it
};

// Supplies a chassis record, a rich owner and helpers that move a factory from phase to phase.
class CFactoryProductionTest : public CBuildingWorldTest
{
protected:
	void SetUp() override
	{
		CBuildingWorldTest::SetUp();
		i32 words[40] = {};
		words[0] = static_cast<i32>(CProducedProbe::TypeId);
		words[7] = words[9] = words[11] = words[13] = -1;
		words[14] = 100;
		words[23] = words[25] = -1;
		chassis = ParameterDatabase.AddRecord(7, "Probe", words, 40, "One");
		// More than any design here costs, so a payment fails only where a test lowers the money.
		// Some tests also compare against this exact sum.
		levelPlayer->money = 100000;
	}

	/** A factory of @p kind whose door (animation track 1) has @p doorFrames frames, standing at (20, 20). */
	CBuilding* MakeFactory(i32 kind = 6, i32 doorFrames = 0)
	{
		// The number makes the name unique ("Plant40", "Plant41"). It names both the model and the
		// definition, so each factory gets a model with its own door frame count, even within one
		// test.
		const std::string name = "Plant" + std::to_string(nextTable);
		CModel* model = new CModel;
		model->Name = name.c_str();
		model->Footprint = 0xCC00;
		for (u32& word : model->FootprintWords)
		{
			word = 0xCC00;
		}
		for (i16& box : model->BoxHeights)
		{
			box = 64;
		}
		// Track 1 has its frame count in the upper 16 bits: 5 door frames give 0x00050000, and
		// track 0 gets none.
		model->FrameCounts = static_cast<u32>(doorFrames) << 16; // the door is animation track 1
		model->Slots[46] = CModelSlot{0, 0, 0, 64, 0};
		model->Slots[47] = CModelSlot{0, 512, 0, 0, 0};
		AddModelToCache(model);
		CBuilding* factory = Place(Define(nextTable++, name.c_str(), kind, name.c_str()), 20, 20);
		// Production is expected to start from the idle state, whatever state placing has left.
		factory->workState = 0;
		return factory;
	}

	/** Stores design @p number (price, time, flags) in the list @p list of the owner's technology. */
	void AddDesign(CUnitDesignArray& list, i32 number, i32 price, i32 time, i32 flags = 0, i32 chassisId = -2)
	{
		CUnitDesign design;
		design.number = number;
		// The default of -2 stands for the probe chassis. Any other value is taken as it is, which
		// lets a test name a record that does not exist.
		design.chassis = chassisId == -2 ? chassis : chassisId;
		design.totalCost = price;
		design.totalTime = time;
		design.flags = flags;
		list.Add(design);
	}
	// Answers the list itself, not a copy, so a test can change the price of a stored design while
	// it is in production.
	CUnitDesignArray& Military() { return player->technology.militaryDesigns; }

	/** Runs the work routine until the factory leaves @p state or @p limit ticks ran; answers the ticks run. */
	i32 RunWhile(CBuilding* factory, i32 state, i32 limit = 1000)
	{
		// Answers 0 at once if the factory is not in the given state, so callers may name a phase
		// that was skipped. A state that does not end by itself answers the limit instead of
		// looping forever.
		i32 ticks = 0;
		while (factory->workState == state && ticks < limit)
		{
			factory->UpdateFactory();
			++ticks;
		}
		return ticks;
	}
	/** Lets the held unit out as the passage does once it reached the exit: door closing. */
	static void UnitHasLeft(CBuilding* factory)
	{
		// A failed ASSERT leaves only this helper, not the test that called it; the unit then
		// stays held and the caller goes on.
		ASSERT_EQ(factory->workState, 7);
		factory->heldObject.Reset();
		factory->workState = 8;
	}
	/** Runs production of the current queue to the end of one unit: answers the design it was made of. */
	i32 ProduceOne(CBuilding* factory)
	{
		(void)RunWhile(factory, 9);
		// Read after state 9 has picked the item and before the next pick replaces it.
		const i32 made = factory->currentProduction;
		(void)RunWhile(factory, 1);
		(void)RunWhile(factory, 6);
		UnitHasLeft(factory);
		(void)RunWhile(factory, 8);
		return made;
	}
	// The cast is unchecked, so it holds only for units made on the probe chassis. With no unit
	// held it answers null.
	CProducedProbe* Held(CBuilding* factory) { return static_cast<CProducedProbe*>(factory->heldObject.Get()); }

	i32 chassis = -1;
	// Counts up with every factory, which keeps table numbers and model names distinct within a
	// test.
	u16 nextTable = 40;
};

TEST_F(CFactoryProductionTest, PriceIsPaidInInstalmentsEvery21TicksAndTheUnitAppearsWhenTheTimeRunsOut)
{
	struct SPayment
	{
		i32 tick, amount;
	};
	struct SCase
	{
		i32 time, price;
		std::vector<SPayment> payments;
	};
	// An instalment is price / (time / 20) + 1 in whole numbers, due on ticks 1, 22, 43 and so on,
	// and the last one takes what is left. For time 100 and price 1000 that is 1000 / 5 + 1 = 201:
	// four times 201 is 804, which leaves 196 for tick 85. For time 45 the division 45 / 20 gives
	// 2, so 900 / 2 + 1 = 451, then 449.
	const SCase cases[] = {
		{100, 1000, {{1, 201}, {22, 201}, {43, 201}, {64, 201}, {85, 196}}},
		{20, 500, {{1, 500}}},
		{30, 100, {{1, 100}}}, // step 100 / 1 + 1 is capped to the price
		{45, 900, {{1, 451}, {22, 449}}},
		{60, 300, {{1, 101}, {22, 101}, {43, 98}}},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.time);
		// Each case reuses the same design number, so the previous case's design has to go first.
		Military().SetSize(0);
		AddDesign(Military(), eDesignA, c.price, c.time);
		CBuilding* factory = MakeFactory();
		(void)factory->OrderProduction(eDesignA, 1);
		// This tick only takes the item from the queue and sets the total. The ticks of the
		// payment table are counted from the next one.
		factory->UpdateFactory();
		ASSERT_EQ(factory->workState, 1);
		EXPECT_EQ(factory->amountTotal, c.price);
		// The statistic keeps growing over the cases, so only the difference belongs to this one.
		const i32 spentBefore = levelPlayer->statistics.words[CBuilding::ProductionMoneySlot];
		std::vector<SPayment> payments;
		i32 tick = 0;
		while (factory->workState == 1 && tick < 1000)
		{
			const i32 before = levelPlayer->money;
			++tick;
			factory->UpdateFactory();
			if (levelPlayer->money != before)
			{
				payments.push_back({tick, before - levelPlayer->money});
			}
			// Together with the tick count checked below, this shows that the unit appears on the
			// last tick and not earlier.
			if (factory->workState == 1)
			{
				EXPECT_EQ(factory->heldObject.Get(), nullptr) << tick;
			}
		}
		EXPECT_EQ(tick, c.time) << "the unit is made on the last tick of its time";
		ASSERT_EQ(payments.size(), c.payments.size());
		for (std::size_t i = 0; i < payments.size(); ++i)
		{
			EXPECT_EQ(payments[i].tick, c.payments[i].tick) << i;
			EXPECT_EQ(payments[i].amount, c.payments[i].amount) << i;
		}
		EXPECT_EQ(factory->amountPaid, c.price);
		ASSERT_NE(Held(factory), nullptr);
		EXPECT_EQ(Held(factory)->owner, levelPlayer);
		EXPECT_EQ(levelPlayer->statistics.words[CBuilding::ProductionMoneySlot] - spentBefore, c.price);
	}
}

TEST_F(CFactoryProductionTest, LackOfMoneyHoldsProductionUntilAnInstalmentIsPaidAndDebtIsNeverCredited)
{
	AddDesign(Military(), eDesignA, 1000, 100);
	struct SCase
	{
		const char* what;
		i32 money;
		i32 paidFirst; ///< what the first instalment takes
		i32 moneyLeft;
	};
	// The instalment due is 1000 / 5 + 1 = 201, more than each of these sums. What money there is
	// gets taken, and the tick still counts as failed.
	const SCase cases[] = {
		{"some money", 150, 150, 0},
		{"none", 0, 0, 0},
		{"in debt", -50, 0, -50}, // paying the negative sum would have raised the debt's money
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		CBuilding* factory = MakeFactory();
		levelPlayer->money = c.money;
		(void)factory->OrderProduction(eDesignA, 1);
		factory->UpdateFactory();
		// The first update took the item from the queue; this one is tick 1, which tries the first
		// instalment.
		factory->UpdateFactory();
		EXPECT_EQ(factory->amountPaid, c.paidFirst);
		EXPECT_EQ(levelPlayer->money, c.moneyLeft);
		EXPECT_EQ(factory->paymentBlocked, 1);
		EXPECT_EQ(factory->workTicks, 100) << "the time does not run on a failed instalment";
		// Ticks 2 to 21, the wait between two instalments. Nothing is tried here, so money that
		// arrives would not help before tick 22.
		for (i32 i = 0; i < 20; ++i)
		{
			factory->UpdateFactory();
		}
		EXPECT_EQ(factory->workTicks, 100) << "nor while the factory waits for the next one";
		EXPECT_EQ(factory->amountPaid, c.paidFirst);
		levelPlayer->money = 5000;
		factory->UpdateFactory(); // the 22nd tick: the next instalment
		EXPECT_EQ(factory->paymentBlocked, 0);
		// The second instalment is a plain step of 201; the shortfall of the first is not added to
		// it.
		EXPECT_EQ(factory->amountPaid, c.paidFirst + 201);
		EXPECT_EQ(factory->workTicks, 99);
	}
}

TEST_F(CFactoryProductionTest, AFullUnitsLimitHoldsProductionWithoutPaying)
{
	player->EnableMilitaryUnitsLimit(1);
	player->SetMilitaryUnitsLimit(100);
	player->AddMilitaryUnits(50);
	// A design whose price is to count against the limit carries flag 0x10. Its price of 80 does
	// not fit into the 50 that are left.
	AddDesign(Military(), eDesignA, 80, 40, 0x10);
	CBuilding* factory = MakeFactory();
	(void)factory->OrderProduction(eDesignA, 1);
	factory->UpdateFactory();
	for (i32 i = 0; i < 30; ++i)
	{
		factory->UpdateFactory();
	}
	EXPECT_EQ(factory->amountPaid, 0);
	EXPECT_EQ(factory->workTicks, 40);
	EXPECT_EQ(factory->reservedLimitCost, 0);
	player->RemoveMilitaryUnits(50);
	// This is tick 31, which is not an instalment tick (22 or 43). A full limit is thus tried
	// again without the 21-tick wait that missing money causes.
	factory->UpdateFactory();
	EXPECT_EQ(factory->reservedLimitCost, 80) << "the price is what the limit counts";
	EXPECT_EQ(player->GetMilitaryUnitsLeft(), 20);
	// The first instalment is 80 / (40 / 20) + 1 = 41, paid on the same tick that made the
	// reservation.
	EXPECT_EQ(factory->amountPaid, 41);
	(void)RunWhile(factory, 1);
	ASSERT_NE(Held(factory), nullptr);
	EXPECT_EQ(factory->reservedLimitCost, 0);
	EXPECT_EQ(player->GetMilitaryUnitsLeft(), 100)
		<< "the reservation ends with the unit made: the unit counts its own price once it joins its owner's units "
		   "(the probe's placement joins none), and a removed unit gives back only that price";
}

TEST_F(CFactoryProductionTest, TheDoorOpensFrameByFrameThenTheUnitIsSentOutAndTheDoorCloses)
{
	AddDesign(Military(), eDesignA, 10, 5);
	struct SCase
	{
		i32 frames;
		i32 openingTicks; ///< ticks in state 5
		i32 closingTicks; ///< ticks in state 8
	};
	// A door needs at least two frames to move. Opening then takes one tick for each frame and
	// closing one less, but closing never takes less than one tick: 5 frames give 5 and 4, while 0
	// frames give 0 and 1.
	const SCase cases[] = {{0, 0, 1}, {1, 0, 1}, {2, 2, 1}, {5, 5, 4}};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.frames);
		CBuilding* factory = MakeFactory(6, c.frames);
		(void)factory->OrderProduction(eDesignA, 1);
		(void)RunWhile(factory, 9);
		(void)RunWhile(factory, 1);
		CProducedProbe* unit = Held(factory);
		ASSERT_NE(unit, nullptr);
		CPosition inside;
		u8 heading = 0;
		// The unit is placed at the factory's anchor point as soon as it is made, while the door
		// is still shut.
		factory->GetAnchorPoint(inside, heading);
		EXPECT_EQ(unit->placedAt.x, inside.x);
		EXPECT_EQ(unit->placedAt.y, inside.y);
		EXPECT_EQ(unit->placedHeading, heading);
		EXPECT_EQ(unit->placeMode, 1);
		EXPECT_EQ(unit->exitedFrom, nullptr) << "not before the door is open";
		if (c.frames >= 2)
		{
			ASSERT_EQ(factory->workState, 5);
			EXPECT_EQ(factory->animation[1], 0);
			EXPECT_EQ(factory->changeFlags & 2, 2) << "the door animation is announced";
		}
		else
		{
			ASSERT_EQ(factory->workState, 6) << "no door to open";
		}
		EXPECT_EQ(RunWhile(factory, 5), c.openingTicks);
		if (c.frames >= 2)
		{
			EXPECT_EQ(factory->animation[1], c.frames - 1) << "fully open";
		}
		EXPECT_EQ(RunWhile(factory, 6), 1);
		EXPECT_EQ(factory->workState, 7);
		EXPECT_EQ(unit->exitedFrom, factory);
		// State 7 does not time out, so the run uses up its limit of 50. UnitHasLeft has to stand
		// in for the unit's way out before state 8 can be tested.
		EXPECT_EQ(RunWhile(factory, 7, 50), 50) << "the unit's way out ends this state";
		UnitHasLeft(factory);
		EXPECT_EQ(RunWhile(factory, 8), c.closingTicks);
		EXPECT_EQ(factory->workState, 9);
		factory->UpdateFactory();
		EXPECT_EQ(factory->workState, 0) << "the queue is done";
	}
}

// Normal mode removes each item it makes. Continuous mode keeps them all and starts again after
// the last.
TEST_F(CFactoryProductionTest, NormalModeUsesTheQueueUpWhileContinuousModeRepeatsIt)
{
	AddDesign(Military(), eDesignA, 10, 5);
	AddDesign(Military(), eDesignB, 10, 5);

	CBuilding* normal = MakeFactory();
	(void)normal->OrderProduction(eDesignA, 1);
	(void)normal->OrderProduction(eDesignA, 1);
	EXPECT_EQ(ProduceOne(normal), eDesignA);
	EXPECT_EQ(ProduceOne(normal), eDesignA);
	EXPECT_EQ(normal->productionQueue.Count(), 0);
	// An empty queue is noticed only when state 9 runs again; that tick resets the index, the
	// current design and the progress to -1.
	normal->UpdateFactory();
	EXPECT_EQ(normal->workState, 0);
	EXPECT_EQ(normal->productionIndex, -1);
	EXPECT_EQ(normal->currentProduction, -1);
	EXPECT_EQ(normal->GetProductionProgress(), -1);

	CBuilding* continuous = MakeFactory();
	continuous->productionMode = 1;
	(void)continuous->OrderProduction(eDesignA, 1);
	(void)continuous->OrderProduction(eDesignB, 1);
	std::vector<i32> made;
	// Five units from a queue of two go round twice and start a third time, so the step from the
	// last item back to the first is covered.
	for (i32 i = 0; i < 5; ++i)
	{
		made.push_back(ProduceOne(continuous));
	}
	EXPECT_EQ(made, (std::vector<i32>{eDesignA, eDesignB, eDesignA, eDesignB, eDesignA}));
	EXPECT_EQ(continuous->productionQueue.Count(), 2) << "the queue stays";
}

TEST_F(CFactoryProductionTest, AUnitThatCannotBeMadeGivesBackItsPriceAndLimitAndTheQueueMovesOn)
{
	player->EnableMilitaryUnitsLimit(1);
	player->SetMilitaryUnitsLimit(1000);
	// No record 12345 exists, which shows only when the unit is to be made. Until then the design
	// is paid for and reserved like any other: 300 / 1 + 1 is capped to 300 on tick 1.
	AddDesign(Military(), eDesignBroken, 300, 30, 0x10, 12345);
	AddDesign(Military(), eDesignA, 10, 5);
	CBuilding* factory = MakeFactory();
	(void)factory->OrderProduction(eDesignBroken, 1);
	(void)factory->OrderProduction(eDesignA, 1);
	(void)RunWhile(factory, 9);
	EXPECT_EQ(RunWhile(factory, 1), 30);
	// The factory goes straight back to picking an item; the door states are skipped because there
	// is no unit to let out.
	EXPECT_EQ(factory->workState, 9);
	EXPECT_EQ(factory->heldObject.Get(), nullptr);
	EXPECT_EQ(levelPlayer->money, 100000) << "all that was paid came back";
	EXPECT_EQ(player->GetMilitaryUnitsLeft(), 1000) << "the reservation was given back";
	EXPECT_EQ(factory->amountPaid, 0);
	EXPECT_EQ(ProduceOne(factory), eDesignA) << "the next item is made";
	EXPECT_EQ(factory->productionQueue.Count(), 0);
}

// The twentieth instalment falls on tick 1 + 19 * 21 = 400 and the next on 421, one tick after the
// time is over.
TEST_F(CFactoryProductionTest, AUnitWhoseTimeRanOutWaitsForItsLastInstalment)
{
	// 2100 / (420 / 20) + 1 = 101 a time: twenty instalments up to tick 400 leave 80 unpaid when the time runs out.
	AddDesign(Military(), eDesignA, 2100, 420);
	CBuilding* factory = MakeFactory();
	(void)factory->OrderProduction(eDesignA, 1);
	(void)RunWhile(factory, 9);
	for (i32 tick = 1; tick <= 420; ++tick)
	{
		factory->UpdateFactory();
	}
	EXPECT_EQ(factory->workState, 1);
	// The countdown stops at 0 while money is still owed, and the state stays 1.
	EXPECT_EQ(factory->workTicks, 0);
	EXPECT_EQ(factory->amountPaid, 2020);
	EXPECT_EQ(factory->heldObject.Get(), nullptr);
	factory->UpdateFactory(); // tick 421: the last instalment
	EXPECT_EQ(factory->amountPaid, 2100);
	EXPECT_NE(factory->heldObject.Get(), nullptr) << "made on the tick of its last instalment";
}

// The step worked out from the old price stays in use after the change. At time 40 it is 100 / 2 +
// 1 = 51, and tick 22 takes another 51, where a step from the new price would be 251. With less
// time left, tick 22 takes the whole rest instead.
TEST_F(CFactoryProductionTest, ARaisedPriceIsPaidInFullWhenTheTimeLeftIsShorterThanAnInstalment)
{
	struct SCase
	{
		i32 time;
		i32 paidFirst;   ///< tick 1, at the old price of 100
		i32 paidAfter22; ///< at the raised price of 500
	};
	const SCase cases[] = {
		{30, 100, 500}, // 9 ticks left on tick 22: the step, then the rest
		{39, 100, 500}, // 18 left
		{40, 51, 102},  // 19 left: the next instalment still comes in time
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.time);
		Military().SetSize(0);
		AddDesign(Military(), eDesignA, 100, c.time);
		// Set anew for each case, because the check below compares with the full sum.
		levelPlayer->money = 100000;
		CBuilding* factory = MakeFactory();
		(void)factory->OrderProduction(eDesignA, 1);
		(void)RunWhile(factory, 9);
		factory->UpdateFactory();
		EXPECT_EQ(factory->amountPaid, c.paidFirst);
		// Changing the stored design is not enough: the factory takes over the new total in
		// OnDesignChanged.
		Military()[0].totalCost = 500;
		factory->OnDesignChanged(eDesignA, -1, 1);
		EXPECT_EQ(factory->amountTotal, 500);
		EXPECT_EQ(factory->workState, 1);
		for (i32 tick = 2; tick <= 22; ++tick)
		{
			factory->UpdateFactory();
		}
		EXPECT_EQ(factory->amountPaid, c.paidAfter22);
		EXPECT_EQ(levelPlayer->money, 100000 - c.paidAfter22);
		if (c.paidAfter22 == 500)
		{
			EXPECT_EQ(RunWhile(factory, 1), c.time - 22) << "made when its time runs out";
			EXPECT_NE(factory->heldObject.Get(), nullptr);
		}
	}
}

// Two instalments of 201 make 402 paid. The new price of 300 sends 102 back, and the countdown
// goes on.
TEST_F(CFactoryProductionTest, ACheaperDesignRefundsWhatWasPaidAboveTheNewPrice)
{
	player->EnableMilitaryUnitsLimit(1);
	player->SetMilitaryUnitsLimit(1000);
	AddDesign(Military(), eDesignA, 1000, 100, 0x10);
	CBuilding* factory = MakeFactory();
	(void)factory->OrderProduction(eDesignA, 1);
	(void)RunWhile(factory, 9);
	for (i32 i = 0; i < 22; ++i)
	{
		factory->UpdateFactory();
	}
	ASSERT_EQ(factory->amountPaid, 402);
	EXPECT_EQ(player->GetMilitaryUnitsLeft(), 0);
	Military()[0].totalCost = 300;
	factory->OnDesignChanged(eDesignA, -1, 1);
	EXPECT_EQ(factory->amountPaid, 300);
	EXPECT_EQ(levelPlayer->money, 100000 - 300);
	EXPECT_EQ(factory->reservedLimitCost, 0);
	EXPECT_EQ(player->GetMilitaryUnitsLeft(), 1000) << "reserved again by the next production tick";
	EXPECT_EQ(factory->workState, 1);
}
TEST_F(CFactoryProductionTest, TheOwnerHearsOfMissingMoneyByItsLevelKindAndOfTheUnitAtTheFactory)
{
	AddDesign(Military(), eDesignA, 40, 10);
	CFactoryTalkRecorder recorder;
	// Put back on every way out of the test, failed assertions included.
	struct SListenerGuard
	{
		// Takes the old listener when it is constructed, so the guard must be declared before the
		// recorder is installed. It is also destroyed before the recorder, which is declared
		// earlier, so the global pointer does not outlive its target.
		CLevelPlayerListener* before = LevelPlayerListener;
		~SListenerGuard() { LevelPlayerListener = before; }
	} guard;
	LevelPlayerListener = &recorder;
	struct SCase
	{
		u8 baseLevel;
		i32 talk;
	};
	// Base level 0 is told of missing money with talk 4, base level 1 with talk 5.
	for (const SCase& c : {SCase{0, 4}, SCase{1, 5}})
	{
		SCOPED_TRACE(c.talk);
		recorder.talks.clear();
		levelPlayer->baseLevel = c.baseLevel;
		levelPlayer->money = 0;
		CBuilding* factory = MakeFactory();
		(void)factory->OrderProduction(eDesignA, 1);
		(void)RunWhile(factory, 9);
		factory->UpdateFactory();
		ASSERT_FALSE(recorder.talks.empty());
		EXPECT_EQ(recorder.talks.back(), c.talk);
	}
	levelPlayer->money = 1000;
	CBuilding* factory = MakeFactory();
	(void)factory->OrderProduction(eDesignA, 1);
	(void)RunWhile(factory, 9);
	(void)RunWhile(factory, 1);
	// Drops whatever was said during production, so only the talk of state 6 is left to compare.
	recorder.talks.clear();
	recorder.places.clear();
	(void)RunWhile(factory, 6);
	ASSERT_EQ(recorder.talks, (std::vector<i32>{10}));
	EXPECT_EQ(recorder.places[0].x, factory->position.x);
	EXPECT_EQ(recorder.places[0].y, factory->position.y);
}
} // namespace
