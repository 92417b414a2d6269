/*
 * Exercises domes, buildings that carry another building through its construction and set it on
 * the map when the build time is over. Raise makes both objects, gives the dome its building and
 * target cell and then places the dome, after which the tests advance it tick by tick with Work. A
 * plain dome starts in state 20, where time and payments run, and leaves as it sets the building
 * down. An animated one opens first in state 19 and closes in state 22, holding the building at
 * kind 34 until it has gone. Money, the height grids and the computer player's deferred commands
 * are shared state, so tests that loop over cases set them again for each case.
 */
#include "BuildingKindsFixture.h"
#include "ai/PlayerAI.h"
#include "game/Player.h"
#include "world/CellGrid.h"
#include "world/Command.h"

namespace
{
class CDomeRaisingTest : public CBuildingKindsTest
{
protected:
	void SetUp() override
	{
		CBuildingKindsTest::SetUp();
		AddTrackModel("AnimatedDome", 0xCC00, {}, {1, 3, 5, 2});
		plainDome = Define(2, "PlainDome", 26, "Two");
		animatedDome = Define(3, "AnimatedDome", 26, "AnimatedDome", {{CBuilding::eWordDomeFlags, 2}});
		// Enough for the prices used here, so payments are blocked only where a test lowers the
		// money itself.
		levelPlayer->money = 100000;
	}
	/** A building definition of @p kind (a table of its own) built in @p time ticks for @p price. */
	i32 DefineRaised(i32 kind, i32 time, i32 price, std::vector<std::pair<i32, i32>> words = {})
	{
		// The list is taken by value, so adding the build time and price does not alter the
		// caller's words.
		words.emplace_back(CBuilding::eWordBuildTime, time);
		words.emplace_back(CBuilding::eWordCost, price);
		// Tables count up from 10, clear of the domes' 2 and 3. The eleventh call in one test
		// would reach 20, the table used for tunnel entrances.
		return Define(static_cast<u16>(10 + raisedTables++), "Raised", kind, "Two", words);
	}
	/** A dome of @p domeId raising a new building of @p raisedId at cell (@p x, @p y, @p level). */
	CBuilding* Raise(i32 domeId, i32 raisedId, i32 x, i32 y, i32 level = 0, CBuilding** raised = nullptr)
	{
		CBuilding* dome = Make(domeId);
		CBuilding* building = Make(raisedId);
		// The building is only handed to the dome here. It stays off the map until the dome sets
		// it down.
		dome->StartRaising(building, CPosition{static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(level)}, 64,
						   0, 0);
		(void)dome->PlaceAtCell(x, y, level, 64, 1);
		if (raised)
		{
			*raised = building;
		}
		return dome;
	}

	i32 plainDome = -1, animatedDome = -1, raisedTables = 0;
};

// A build time of 60 gives 60 / 20 = 3 instalments, each 600 / 3 + 1 = 201. Two of them make 402,
// so the third is cut to 198 to end exactly on the price. They fall 21 ticks apart, at ticks 1, 22
// and 43.
TEST_F(CDomeRaisingTest, PriceIsPaidInInstalmentsAndTheBuildingIsPlacedWhenTheTimeEnds)
{
	CBuilding* raised = nullptr;
	CBuilding* dome = Raise(plainDome, DefineRaised(12, 60, 600), 20, 20, 0, &raised);
	ASSERT_EQ(dome->workState, 20) << "a dome without animations raises at once";
	EXPECT_EQ(dome->paymentStep, 201);
	// This points at the owner's list pointer, not at the list, so reading it again at the end
	// shows that the list has gone.
	CLazyList* const* sites = levelPlayer->GetConstructionSiteList();
	i32 index = 0;
	ASSERT_EQ(NextLiveObject(*sites, index), dome) << "the dome is its owner's construction site";
	const i32 start = levelPlayer->money;
	std::vector<i32> paidAt;
	// Stops one tick short of the build time so that the 60th tick, in which the building replaces
	// the dome, can be checked on its own.
	for (i32 tick = 1; tick <= 59; ++tick)
	{
		const i32 before = dome->amountPaid;
		Work(dome);
		if (dome->amountPaid != before)
		{
			paidAt.push_back(tick);
		}
	}
	EXPECT_EQ(paidAt, (std::vector<i32>{1, 22, 43}));
	EXPECT_EQ(dome->amountPaid, 600) << "the last instalment is capped to 198";
	EXPECT_EQ(levelPlayer->money, start - 600);
	EXPECT_TRUE(dome->flags & CWorldObject::eFlagOnGrid);
	EXPECT_FALSE(raised->flags & CWorldObject::eFlagOnGrid);

	Work(dome);
	EXPECT_FALSE(dome->flags & CWorldObject::eFlagOnGrid) << "the dome goes in the tick the time ends";
	EXPECT_EQ(*sites, nullptr) << "and leaves its owner's construction sites";
	EXPECT_TRUE(raised->flags & CWorldObject::eFlagOnGrid);
	EXPECT_EQ(raised->CellX(), 20);
	EXPECT_EQ(raised->CellY(), 20);
	EXPECT_EQ(dome->domeBuilding.Get(), nullptr);
}

TEST_F(CDomeRaisingTest, ADomeWhoseLastRegularInstalmentFallsWith19To21TicksLeftStillFinishes)
{
	// A build time of 20 n ticks asks for n instalments of 101 (the price is 100 n); the last regular one falls with
	// 21, 20 or 19 ticks left, too many for the rest to be due at once, and the n-th would fall after the time: it is
	// paid in its turn at 0 ticks left instead of never.
	struct SCase
	{
		i32 time;
		i32 ticksLeftAtLastRegular;
	};
	i32 column = 8;
	for (const SCase& c : {SCase{420, 21}, SCase{440, 20}, SCase{460, 19}})
	{
		const i32 n = c.time / 20;
		CBuilding* raised = nullptr;
		CBuilding* dome = Raise(plainDome, DefineRaised(12, c.time, 100 * n), column, 20, 0, &raised);
		// Domes of successive cases stand 6 columns apart, since each finished building stays on
		// the map.
		column += 6;
		ASSERT_EQ(dome->paymentStep, 101);
		// For 420 ticks the instalments fall at ticks 1, 22 and so on up to 400, the 20th of 21.
		// After 399 ticks 21 are left, and the next tick pays, bringing the total to 20 * 101 =
		// 2020 of 2100.
		Work(dome, c.time - c.ticksLeftAtLastRegular);
		const i32 before = dome->amountPaid;
		Work(dome);
		EXPECT_EQ(dome->amountPaid, before + 101)
			<< "a regular instalment with " << c.ticksLeftAtLastRegular << " left";
		Work(dome, c.ticksLeftAtLastRegular - 1);
		EXPECT_EQ(dome->workTicks, 0);
		EXPECT_LT(dome->amountPaid, 100 * n) << "the countdown ended before the price was paid";
		EXPECT_FALSE(raised->flags & CWorldObject::eFlagOnGrid);
		// The rest falls due 21 ticks after the last regular instalment, and the building is set down with it.
		i32 ticks = 0;
		// The cap of 30 ticks turns a dome that never finishes into a failed check instead of an
		// endless loop.
		while (!(raised->flags & CWorldObject::eFlagOnGrid) && ticks < 30)
		{
			Work(dome);
			++ticks;
		}
		// With 420 ticks the rest is due at tick 400 + 21 = 421, 1 tick after the countdown ended;
		// with 440 it takes 2 ticks and with 460 it takes 3.
		EXPECT_EQ(ticks, 22 - c.ticksLeftAtLastRegular) << "the dome did not stall: build time " << c.time;
		EXPECT_EQ(dome->amountPaid, 100 * n);
	}
}

TEST_F(CDomeRaisingTest, LackOfMoneyStopsTheCountdownUntilAnInstalmentIsPaid)
{
	CBuilding* dome = Raise(plainDome, DefineRaised(12, 60, 600), 20, 20);
	// Less than the instalment of 201: the dome takes the 50 there is and then counts as blocked.
	levelPlayer->money = 50;
	Work(dome);
	EXPECT_EQ(dome->amountPaid, 50);
	EXPECT_EQ(dome->paymentBlocked, 1);
	const i32 ticks = dome->workTicks;
	// 30 ticks are longer than the 21 between two instalments, so the countdown is seen to stand
	// still over more than one full payment interval.
	Work(dome, 30);
	EXPECT_EQ(dome->workTicks, ticks) << "no progress while the payment is blocked";
	levelPlayer->money = 1000;
	Work(dome, 21);
	EXPECT_EQ(dome->paymentBlocked, 0);
	EXPECT_LT(dome->workTicks, ticks);
}

TEST_F(CDomeRaisingTest, LevellingMovesTheGroundByTheStepAndLeavesWaterAndTheSurfaceOfTunnels)
{
	struct SCase
	{
		i32 raisedKind;
		u32 cellKind;
		i32 level;
		bool moves;
	};
	// The cases are an ordinary building on the surface, a water-side factory (kind 7) over water
	// and over land, and a dome on the tunnel level. Only the factory over water leaves its cell
	// alone.
	for (const SCase& c : {SCase{12, 0, 0, true}, SCase{7, 8, 0, false}, SCase{7, 0, 0, true}, SCase{12, 0, 1, true}})
	{
		const i32 x = 40;
		const i32 y = 40;
		const i32 index = CellIndex(x, y);
		// The cell kind sits in the low four bits; the mask keeps the rest of the word. Kind and
		// heights are written afresh for each case, so earlier levelling does not carry over.
		CellWords[index] = (CellWords[index] & ~0xFu) | c.cellKind;
		TerrainHeights[index] = 1100;
		GroundHeights[index] = 1100;
		// The second half of GroundHeights, from GridCellCount on, holds the tunnel level.
		GroundHeights[GridCellCount + index] = DefaultTerrainHeight;
		CBuilding* dome = Raise(plainDome, DefineRaised(c.raisedKind, 100, 0), 20, 20, c.level);
		dome->levelGround = 1;
		// The levelled area is narrowed to one cell well away from the dome at (20, 20), so
		// exactly one height has to be followed.
		dome->groundRect[0] = dome->groundRect[2] = x;
		dome->groundRect[1] = dome->groundRect[3] = y;
		dome->stageValue = 16;
		const i32 oldHeight = c.level == 0 ? 1100 : DefaultTerrainHeight;
		// The target height includes the level, at 8192 per level, whereas the grids store heights
		// without it. The goal is 100 below the old height.
		dome->groundHeight = c.level * 8192 + oldHeight - 100;
		std::vector<i32> heights;
		for (i32 tick = 0; tick < 7; ++tick)
		{
			Work(dome);
			heights.push_back(c.level == 0 ? TerrainHeights[index] : GroundHeights[GridCellCount + index]);
		}
		// The dome is removed before any check or continue, because the next case raises its own
		// dome at the same cell.
		dome->RemoveFromMap(0);
		if (!c.moves)
		{
			EXPECT_EQ(heights, std::vector<i32>(7, oldHeight)) << "water cells of a water-side factory stay";
			continue;
		}
		const i32 h = oldHeight;
		// With steps of 16, six ticks cover 96 of the 100. The seventh moves only the last 4, so
		// the ground stops on the target instead of overshooting it.
		EXPECT_EQ(heights, (std::vector<i32>{h - 16, h - 32, h - 48, h - 64, h - 80, h - 96, h - 100}))
			<< "kind " << c.raisedKind << " level " << c.level;
		if (c.level == 0)
		{
			EXPECT_EQ(GroundHeights[index], h - 100) << "a free cell stands at the new height";
		}
		else
		{
			EXPECT_EQ(TerrainHeights[index], 1100) << "a tunnel dome leaves the surface above alone";
		}
	}
}

TEST_F(CDomeRaisingTest, AnAnimatedDomeOpensRaisesClosesAndThenActivatesTheBuilding)
{
	CBuilding* raised = nullptr;
	// A price of 0 keeps payments from delaying the build time, so the tick counts below depend
	// only on the door and the 10 build ticks.
	CBuilding* dome = Raise(animatedDome, DefineRaised(12, 10, 0), 20, 20, 0, &raised);
	ASSERT_EQ(dome->workState, 19);
	EXPECT_EQ(WorkUntil(dome, 20), 3) << "the door on track 1 opens over its frames";
	// Set while the building is still being raised, because the snow is passed on when the dome
	// sets it down.
	dome->snowCover = 77;
	EXPECT_EQ(WorkUntil(dome, 22), 10) << "the build time";
	EXPECT_EQ(raised->buildingKind, 34) << "placed under the closing dome, not yet alive";
	EXPECT_EQ(raised->snowCover, 77) << "a dome that shows the progress hands its snow on";
	EXPECT_TRUE(raised->flags & CWorldObject::eFlagOnGrid);
	Work(dome, 2);
	EXPECT_TRUE(dome->flags & CWorldObject::eFlagOnGrid);
	Work(dome);
	EXPECT_FALSE(dome->flags & CWorldObject::eFlagOnGrid);
	EXPECT_EQ(raised->buildingKind, 12) << "the building has its own kind again";
}

TEST_F(CDomeRaisingTest, ATunnelEntranceIsRaisedWithItsPartnerUnderASecondDome)
{
	const i32 surfaceEntrance = Define(20, "Entrance", 25, "One", {{CBuilding::eWordBuildTime, 40}});
	// The same table and name as the line above make this the second version of the entrance, so
	// it gets the following id. The order of the two definitions matters.
	const i32 tunnelEntrance = Define(
		20, "Entrance", 25, "One", {{CBuilding::eWordBuildTime, 40}, {CBuilding::eWordCarrierDefinition, plainDome}});
	ASSERT_EQ(tunnelEntrance, surfaceEntrance + 1);
	CBuilding* raised = nullptr;
	CBuilding* dome = Raise(plainDome, surfaceEntrance, 20, 20, 0, &raised);
	// Raise made only one building and one dome. The partner and the second dome come into being
	// through the dome itself, and each pair is linked in both directions.
	CBuilding* partner = raised->GetLinkedBuilding();
	ASSERT_NE(partner, nullptr);
	EXPECT_EQ(partner->definitionId, tunnelEntrance) << "version 1 for the surface dome's partner";
	EXPECT_EQ(partner->GetLinkedBuilding(), raised);
	CBuilding* second = dome->GetLinkedBuilding();
	ASSERT_NE(second, nullptr);
	// The second dome did not come from Make, so the test enters it in the fixture's list and
	// takes a reference itself.
	objects.push_back(second);
	second->AddRef();
	EXPECT_EQ(second->GetLinkedBuilding(), dome);
	EXPECT_EQ(second->domeBuilding.Get(), partner);
	EXPECT_EQ(second->domeCell.z, 1);
	EXPECT_TRUE(second->flags & CWorldObject::eFlagOnGrid) << "the second dome stands on the tunnel level";
	EXPECT_EQ(second->Level(), 1);
	EXPECT_EQ(dome->builtUnderDome, 1);
	EXPECT_EQ(raised->builtUnderDome, 1);
	EXPECT_EQ(partner->builtUnderDome, 1);

	// The two domes count down separately, so each has to be given its own 40 ticks.
	Work(dome, 40);
	Work(second, 40);
	EXPECT_TRUE(raised->flags & CWorldObject::eFlagOnGrid);
	EXPECT_TRUE(partner->flags & CWorldObject::eFlagOnGrid);
	EXPECT_EQ(raised->Level(), 0);
	EXPECT_EQ(partner->Level(), 1);
}

// A dome destroyed before its building stands gives the order back to its owner: a computer player queues the
// construction again at the dome's cell, with the building's definition (side 3 as a construction order for its
// lifters, the others through a builder, kind 28).
TEST_F(CDomeRaisingTest, ADestroyedDomesOrderGoesBackToItsOwner)
{
	// The kind is set before the AI is looked up, since only a computer player queues the
	// construction again.
	player->kind = 2;
	CPlayerAI* ai = PlayerAIOf(levelPlayer);
	ASSERT_NE(ai, nullptr);
	struct SCase
	{
		i32 race;
		u16 kind; ///< the order queued again
	};
	const SCase cases[] = {{1, 28}, {3, 292}};
	i32 column = 8;
	for (const SCase& c : cases)
	{
		player->race = c.race;
		// Emptied for each case, so a size of 1 counts only the order handed back by this dome.
		ai->DeferredCommands.clear();
		CBuilding* raised = nullptr;
		const i32 raisedId = DefineRaised(12, 60, 600);
		CBuilding* dome = Raise(plainDome, raisedId, column, 20, 0, &raised);
		// 5 of 60 ticks leave the building off the map, so it is the dome's destruction that
		// returns the order.
		Work(dome, 5);
		ASSERT_FALSE(raised->flags & CWorldObject::eFlagOnGrid);
		dome->Kill(0, 0);
		EXPECT_FALSE(dome->flags & CWorldObject::eFlagOnGrid);
		ASSERT_EQ(ai->DeferredCommands.size(), 1u) << c.race;
		const CCommand* order = ai->DeferredCommands[0].Command.Get();
		EXPECT_EQ(order->kind, c.kind);
		EXPECT_EQ(order->cellX, column);
		EXPECT_EQ(order->cellY, 20);
		// Each case defines its own building, so an order from the previous case could not match
		// this id.
		EXPECT_EQ(order->value, raisedId);
		column += 6;
	}
	ai->DeferredCommands.clear();
}

// A building destroyed while it stands under its closing dome (kind 34, not yet alive) gives its own order back, and
// the dome that then finishes does not bring it to life.
TEST_F(CDomeRaisingTest, ABuildingDestroyedUnderItsClosingDomeGivesItsOrderBack)
{
	player->kind = 2;
	player->race = 1;
	CPlayerAI* ai = PlayerAIOf(levelPlayer);
	ASSERT_NE(ai, nullptr);
	ai->DeferredCommands.clear();
	CBuilding* raised = nullptr;
	const i32 raisedId = DefineRaised(12, 10, 0);
	CBuilding* dome = Raise(animatedDome, raisedId, 30, 24, 0, &raised);
	// About 13 ticks are expected, 3 for the door and 10 of build time; the limit only guards
	// against a dome that gets stuck.
	ASSERT_LE(WorkUntil(dome, 22), 20) << "the door opens and the build time ends";
	ASSERT_EQ(raised->buildingKind, 34);
	ASSERT_TRUE(raised->flags & CWorldObject::eFlagOnGrid);
	raised->Kill(0, 0);
	ASSERT_EQ(ai->DeferredCommands.size(), 1u);
	const CCommand* order = ai->DeferredCommands[0].Command.Get();
	EXPECT_EQ(order->kind, 28);
	EXPECT_EQ(order->cellX, 30);
	EXPECT_EQ(order->cellY, 24);
	EXPECT_EQ(order->value, raisedId);
	// Closing takes 3 ticks, so 10 are ample for the dome to finish and leave. Its departure must
	// neither revive the destroyed building nor queue a second order.
	Work(dome, 10);
	EXPECT_FALSE(dome->flags & CWorldObject::eFlagOnGrid) << "the dome has gone";
	EXPECT_FALSE(raised->flags & CWorldObject::eFlagOnGrid);
	EXPECT_EQ(raised->buildingKind, 34) << "not brought to life";
	EXPECT_EQ(ai->DeferredCommands.size(), 1u) << "handed back once";
	ai->DeferredCommands.clear();
}
} // namespace
