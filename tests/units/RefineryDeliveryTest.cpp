// A miner digs the sample level's field, unloads at a refinery, and the refinery turns the loads into the owner's
// money while both run their ticks.
#include "app/GameThread.h"
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "game/PlayerStatistics.h"
#include "level/LevelFixture.h"
#include "units/Miner.h"
#include "units/MinerFixture.h"
#include "world/CellGrid.h"

#include <gtest/gtest.h>

namespace
{
class CRefineryDeliveryTest : public CLevelFixture
{
protected:
	/** One game tick of the miner and the refinery; answers the ticks until @p done held (limit + 1: never). */
	template <class Done>
	i32 RunBoth(i32 limit, Done done)
	{
		for (i32 tick = 1; tick <= limit; ++tick)
		{
			++GameTickCounter;
			miner->StepState();
			EXPECT_EQ(refinery->Update(0), 1);
			if (done())
			{
				return tick;
			}
		}
		return limit + 1;
	}

	/** The sample level with a working refinery of player 0 that takes containers and has a miner dock (0x21),
	 * 250 a load over 100 refining ticks. */
	void PlaceRefinery()
	{
		ResourceUnitsPerLoad = 8;
		MoneyPerLoad = 250;
		ASSERT_EQ(StartLevel(SampleMissionGuid, 0, 15, 0, 0), 1);
		CLevelMap* map = LevelTable[0];
		CLevelPlayer* owner = CLevelPlayer::CreateOnLevel(PlayerTable[0], map, 0);
		ASSERT_NE(owner, nullptr);
		AddDockModel();
		const i32 refineryId = SBuildingHelpers::Define(
			0x7D, "RefineryTicking", 10, "Dock",
			{{CBuilding::eWordEntranceFlags, 0x21}, {CBuilding::eWordRefiningTicks, 100}}, PlayerTable[0]->race);
		refinery = CRefHolder<CBuilding>(new CBuilding);
		ASSERT_EQ(refinery->InitFromDefinition(refineryId), 1);
		refinery->SetLevelPlayer(owner);
		refinery->Setup(-1);
		ASSERT_EQ(refinery->PlaceAtCell(map->x0 + 22, map->y0 + 12, 0, 64, 1), 1);
		ASSERT_EQ(refinery->working, 1);
	}

	CRefHolder<CBuilding> refinery;
	CRefHolder<CMiner> miner;
};

TEST_F(CRefineryDeliveryTest, MinedLoadsAreRefinedIntoTheOwnersMoneyLoadByLoad)
{
	ASSERT_NO_FATAL_FAILURE(PlaceRefinery());
	CLevelMap* map = LevelTable[0];
	CLevelPlayer* owner = refinery->owner;
	const i32 minerId = DefineMinerRecord("RefineryMiner", SMinerValues{}, 0x7E);

	miner = CRefHolder<CMiner>(new CMiner);
	ASSERT_EQ(miner->InitFromDefinition(minerId), 1);
	miner->SetLevelPlayer(owner);
	miner->Setup(-1);
	ASSERT_EQ(miner->PlaceAtCell(map->x0 + 10, map->y0 + 10, 0, 0, 1), 1);
	// The field of the sample level lies at cells 14..19 in both directions, 200 units a cell.
	const i32 fx = map->x0 + 14;
	const i32 fy = map->y0 + 14;
	ASSERT_EQ(ResourceLayer[CellIndex(fx, fy)], 200);
	miner->SetUnitCommandPoint(2, fx, fy, 0);
	ASSERT_LE(RunBoth(2000, [&] { return miner->unitState == 0; }), 2000);
	miner->StartCommand14();
	ASSERT_LE(RunBoth(1000, [&] { return miner->unitState == 0; }), 1000);
	ASSERT_EQ(miner->IsFull(), 1);

	ASSERT_EQ(miner->SetDeliveryBuilding(refinery.Get()), 1);
	miner->SetUnitCommandPoint(2, miner->GetDeliveryBuildingX(), miner->GetDeliveryBuildingY(),
							   miner->GetDeliveryBuildingZ());
	ASSERT_LE(RunBoth(2000, [&] { return miner->unitState == 0; }), 2000);
	const i32 moneyBefore = owner->money;
	const i32 refinedBefore = owner->statistics.words[1];
	miner->StartCommand15();
	ASSERT_LE(RunBoth(1000, [&] { return refinery->refining == 1; }), 1000);
	EXPECT_EQ(miner->cargo, 0);
	EXPECT_EQ(refinery->refineBatches, 5);
	EXPECT_EQ(refinery->workState, 0) << "the unloading animation ended";
	EXPECT_EQ(owner->money, moneyBefore) << "refining pays from the next tick on";

	// 250 over 100 refining ticks: 2 a tick for 100 ticks, the other 50 on the 101st; then the next load.
	struct SStep
	{
		i32 ticks;
		i32 paid;
		i32 batches;
	};
	const SStep steps[] = {{1, 2, 5}, {99, 200, 5}, {1, 250, 4}, {101, 500, 3}, {303, 1250, 0}};
	for (const SStep& step : steps)
	{
		EXPECT_EQ(RunBoth(step.ticks, [] { return false; }), step.ticks + 1);
		EXPECT_EQ(owner->money - moneyBefore, step.paid) << "after " << step.ticks << " more ticks";
		EXPECT_EQ(refinery->refineBatches, step.batches);
	}
	EXPECT_EQ(refinery->refining, 0);
	EXPECT_EQ(owner->statistics.words[1] - refinedBefore, 5 * 250);
	EXPECT_EQ(RunBoth(50, [] { return false; }), 51);
	EXPECT_EQ(owner->money - moneyBefore, 1250) << "nothing more once the loads are refined";

	miner->RemoveFromMap(0);
	refinery->RemoveFromMap(0);
}

// Miners queue at the dock: the next one books it as soon as one has unloaded, and its door takes over the track
// the unloading animation runs on. The loads already queued are refined all the same (they once waited for an
// animation that never ended, so that a busy refinery paid nothing any more).
TEST_F(CRefineryDeliveryTest, LoadsQueuedWhileTheNextMinerOpensTheDoorAreRefined)
{
	ASSERT_NO_FATAL_FAILURE(PlaceRefinery());
	CLevelPlayer* owner = refinery->owner;
	const i32 moneyBefore = owner->money;
	const auto tick = [&](i32 ticks)
	{
		for (i32 i = 0; i < ticks; ++i)
		{
			++GameTickCounter;
			EXPECT_EQ(refinery->Update(0), 1);
		}
	};
	// The first miner's unloading (its state 23 ends so), then the waiting one's booking (state 21).
	refinery->BookLoads(5);
	ASSERT_EQ(refinery->workState, 3);
	refinery->ClearMinerMark();
	refinery->SetMinerMark(1);
	ASSERT_EQ(refinery->workState, 4) << "the door opens for the next miner";
	tick(2);
	EXPECT_EQ(refinery->refining, 1);
	EXPECT_EQ(refinery->refineBatches, 5);
	// The next miner's loads join the queue.
	tick(100);
	refinery->BookLoads(5);
	refinery->ClearMinerMark();
	tick(10 * 101);
	EXPECT_EQ(refinery->refineBatches, 0);
	EXPECT_EQ(refinery->refining, 0);
	EXPECT_EQ(owner->money - moneyBefore, 10 * 250);
	refinery->RemoveFromMap(0);
}
} // namespace
