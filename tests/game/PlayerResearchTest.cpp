/*
 * Drives one player's research queue tick by tick against a small global parameter database and
 * checks money, time and state after chosen ticks. StartResearch queues a project, a working
 * laboratory makes it current, and Tick counts its time down and charges the level-players whose
 * slots have laboratories. Pausing, cancelling, adding or removing laboratories changes which
 * project runs and how fast. The last test fills the database with names instead and checks which
 * research a player starts with. The database and the switches are global, so they have to be
 * restored after use.
 */
#include "ai/PlayerAI.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "world/ParameterDatabase.h"
#include "world/WorldObject.h"

#include <gtest/gtest.h>

namespace
{
/** A research building that answers its level-player directly. */
class CResearchLabStub : public CWorldObject
{
public:
	explicit CResearchLabStub(CLevelPlayer* owner) : levelPlayer(owner) { flags |= 1; }
	CObjectOwner* GetObjectOwner() override { return levelPlayer; }
	// Borrowed from the player's table; the stub does not free it.
	CLevelPlayer* levelPlayer;
};

/**
 * Research entries 0..2 in the global database (cost 400, 1,200 ticks; cost 1,000, 2,400 ticks; cost 60, 1,200
 * ticks) and a player with level-players on slots 0 and 3, each with 10,000.
 */
class PlayerResearchTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ParameterDatabase.Clear();
		ParameterDatabase.research.SetSize(3, -1, 1);
		const i32 costs[3] = {400, 1000, 60};
		const i32 units[3] = {1, 2, 1};
		for (i32 i = 0; i < 3; ++i)
		{
			ParameterDatabase.research[i].costOneLevel = costs[i];
			// The time is in units of 1,200 ticks, so 1 gives 1,200 ticks and 2 gives 2,400.
			ParameterDatabase.research[i].timeOneLevel = units[i];
		}
		ComputerPlayerMakers = PlayerAIMakers;
		player = new CPlayer;
		ASSERT_EQ(player->Setup(1, 1, 1, 1, "R"), 1);
		// While this is set, a tick enters the starting research and clears it. At 0 the ticks
		// touch queued projects only.
		player->technologyRefresh = 0;
		for (i32 slot : {0, 3})
		{
			CLevelPlayer::CreateOnLevel(player, nullptr, slot)->money = 10000;
		}
	}
	void TearDown() override
	{
		// The laboratories point at the player's level-players, so they are released while the
		// player still exists.
		for (CResearchLabStub* lab : labs)
		{
			lab->Release();
		}
		delete player;
		ParameterDatabase.Clear();
		ComputerPlayerMakers = SComputerPlayerMakers{};
	}

	CResearchLabStub* AddLab(i32 slot)
	{
		// The slot must be 0 or 3, the two SetUp filled. The order of calls fixes the index in
		// labs that the tests use for removal.
		labs.push_back(new CResearchLabStub(player->levelPlayers[slot]));
		player->AddWorkingBuilding(labs.back());
		return labs.back();
	}
	void RunTicks(i32 n)
	{
		// Ticks add up within a test, so a payment due on tick 22 or 43 depends on the sum of all
		// earlier calls.
		for (i32 i = 0; i < n; ++i)
		{
			player->Tick(0);
		}
	}
	i32 Money(i32 slot) const { return player->levelPlayers[slot]->money; }

	CPlayer* player = nullptr;
	std::vector<CResearchLabStub*> labs;
};
} // namespace

TEST_F(PlayerResearchTest, PaysEveryStepAndCompletes)
{
	player->StartResearch(0);
	player->StartResearch(0);
	ASSERT_EQ(player->GetResearchCount(), 1) << "queued once";
	EXPECT_EQ(player->currentResearch, -1) << "no working building: waiting";
	EXPECT_EQ(player->researchList[0].state, CResearchListEntry::eWaiting);
	RunTicks(5);
	EXPECT_EQ(Money(0), 10000) << "nothing charged while waiting";

	AddLab(0);
	ASSERT_EQ(player->currentResearch, 0);
	EXPECT_EQ(player->researchList[0].state, CResearchListEntry::eInProgress);
	// In whole numbers 1200 / 20 is 60 steps and 400 / 60 is 6. The added 1 makes it 7, so the
	// rounding down cannot leave the cost unpaid when the time ends.
	EXPECT_EQ(player->perStepPayment, 400 / (1200 / 20) + 1);

	// A payment on the first tick, then one every 21st tick (the countdown of 20 runs out on the 21st).
	RunTicks(1);
	EXPECT_EQ(Money(0), 10000 - 7);
	RunTicks(20);
	EXPECT_EQ(Money(0), 10000 - 7);
	RunTicks(1);
	EXPECT_EQ(Money(0), 10000 - 14);
	EXPECT_EQ(player->researchList[0].timeLeft, 1200 - 22);
	// This word follows what the slot has spent on research: two steps of 7 here, and back to 0
	// after a refund in a later test.
	EXPECT_EQ(player->levelPlayers[0]->statistics.words[8], 14);
	EXPECT_EQ(Money(3), 10000) << "no working building on slot 3";

	// 57 steps of 7 and one of 1 pay the 400 by tick 1,198; the time runs out at tick 1,201.
	RunTicks(1200 - 22);
	// Tick 1,200 brings the time to 0 but leaves the entry in the list; completion is seen on the
	// following tick.
	ASSERT_EQ(player->GetResearchCount(), 1);
	EXPECT_EQ(player->researchList[0].paid, 400);
	EXPECT_EQ(player->researchList[0].timeLeft, 0);
	EXPECT_EQ(Money(0), 10000 - 400);
	RunTicks(1);
	EXPECT_EQ(player->GetResearchCount(), 0);
	EXPECT_EQ(player->currentResearch, -1);
	EXPECT_EQ(player->technology.IsResearchCompleted(0), 1);
	EXPECT_EQ(Money(0), 10000 - 400);
	// Every level player counts it, also where no laboratory works.
	for (i32 slot : {0, 3})
	{
		EXPECT_EQ(player->levelPlayers[slot]->statistics.words[CPlayerStatistics::eResearchDone], 1) << slot;
	}
}

TEST_F(PlayerResearchTest, StallsWithoutMoneyAndResumes)
{
	player->levelPlayers[0]->money = 20;
	AddLab(0);
	player->StartResearch(0);
	// Steps fall on ticks 1 and 22, so 20 - 7 - 7 leaves 6 when tick 42 ends.
	RunTicks(42);
	EXPECT_EQ(Money(0), 6);
	EXPECT_EQ(player->researchList[0].timeLeft, 1200 - 42);
	RunTicks(1); // tick 43: 7 due, 6 there
	EXPECT_EQ(Money(0), 0) << "all its money, and it stays charged";
	EXPECT_EQ(player->researchList[0].paid, 20);
	EXPECT_EQ(player->stalled, 1);
	RunTicks(15);
	EXPECT_EQ(player->researchList[0].timeLeft, 1200 - 42) << "time stands still";
	player->levelPlayers[0]->money = 100;
	// New money alone does not restart the clock. After the failed step on tick 43 the next
	// attempt comes 21 ticks later, on tick 64.
	RunTicks(5); // tick 63
	EXPECT_EQ(player->researchList[0].timeLeft, 1200 - 42);
	RunTicks(1); // tick 64: the next step pays
	EXPECT_EQ(player->stalled, 0);
	EXPECT_EQ(Money(0), 93);
	EXPECT_EQ(player->researchList[0].timeLeft, 1200 - 43);

	// In debt: nothing is taken, the step fails.
	player->levelPlayers[0]->money = -50;
	RunTicks(21);
	EXPECT_EQ(Money(0), -50);
	EXPECT_EQ(player->stalled, 1);
}

TEST_F(PlayerResearchTest, TwoSlotsShareAndAlternate)
{
	player->StartResearch(0);
	AddLab(0);
	EXPECT_EQ(player->researchList[0].timeLeft, 1200);
	// A second laboratory rescales the time still left, and the step payment is worked out again
	// from the shorter time: 1020 / 20 is 51, 400 / 51 is 7, plus 1 is 8.
	AddLab(3);
	EXPECT_EQ(player->researchFactor, 0.85f);
	EXPECT_EQ(player->researchList[0].timeLeft, 1020) << "1,200 x 0.85";
	EXPECT_EQ(player->workingPerSlot[0], 1);
	EXPECT_EQ(player->workingPerSlot[3], 1);
	const i32 step = player->perStepPayment;
	ASSERT_EQ(step, 400 / (1020 / 20) + 1); // 8: 4 each
	RunTicks(1);
	EXPECT_EQ(Money(0), 10000 - 4);
	EXPECT_EQ(Money(3), 10000 - 4);

	// 7 a step: a share of 3 each, then the 1 left from the slot charged first, which alternates.
	player->perStepPayment = 7;
	RunTicks(21);
	const i32 firstZero = 10000 - 4 - Money(0);
	const i32 firstThree = 10000 - 4 - Money(3);
	// Only the sum is checked, because either slot may be the first to pay the odd unit. After two
	// such steps each has paid 3 + 4.
	EXPECT_EQ(firstZero + firstThree, 7);
	RunTicks(21);
	EXPECT_EQ(10000 - 4 - Money(0), 7) << "the other slot took the odd unit this time";
	EXPECT_EQ(10000 - 4 - Money(3), 7);
	EXPECT_EQ(player->researchList[0].paidPerSlot[0] + player->researchList[0].paidPerSlot[3], 4 + 4 + 14);

	// Cancel refunds exactly what each slot paid.
	player->CancelResearch(0);
	EXPECT_EQ(Money(0), 10000);
	EXPECT_EQ(Money(3), 10000);
	EXPECT_EQ(player->levelPlayers[0]->statistics.words[8], 0);
	EXPECT_EQ(player->currentResearch, -1);

	// A third lab: 0.7; the last one going stops the research.
	player->StartResearch(1);
	AddLab(0);
	// With two laboratories the project starts at 2,040 ticks; the ratio of the new factor to the
	// old brings that to about 1,680. The expectation stays in float because a result just under
	// 1,680 would be cut to 1,679.
	EXPECT_EQ(player->researchList[0].timeLeft, static_cast<i32>(2400 * 0.85f * (0.7f / 0.85f)));
	player->RemoveWorkingBuilding(labs[0]);
	player->RemoveWorkingBuilding(labs[1]);
	player->RemoveWorkingBuilding(labs[2]);
	// Removing a laboratory that is already gone must be ignored, or the count would fall below 0.
	player->RemoveWorkingBuilding(labs[2]);
	EXPECT_EQ(player->workingBuildingCount, 0);
	EXPECT_EQ(player->currentResearch, -1);
	EXPECT_EQ(player->researchList[0].state, CResearchListEntry::eWaiting);
}

TEST_F(PlayerResearchTest, PauseResumeAndQueuePositions)
{
	AddLab(0);
	player->StartResearch(0);
	player->StartResearch(1);
	player->StartResearch(2);
	player->StartResearch(7); // no such entry
	ASSERT_EQ(player->GetResearchCount(), 3);
	// currentResearch is an index into researchList, not a research number; it is -1 when nothing
	// runs.
	EXPECT_EQ(player->currentResearch, 0);

	player->ToggleResearchPause(0);
	EXPECT_EQ(player->researchList[0].state, CResearchListEntry::ePaused);
	EXPECT_EQ(player->currentResearch, 1) << "the next waiting project takes over";
	// Positions count from 1 over the projects that are not paused, so a paused one gets -1 and
	// the next becomes 1.
	EXPECT_EQ(player->researchList[0].queuePosition, -1);
	EXPECT_EQ(player->researchList[1].queuePosition, 1);
	EXPECT_EQ(player->researchList[2].queuePosition, 2);

	player->ToggleResearchPause(0);
	EXPECT_EQ(player->currentResearch, 0) << "an earlier project resumed takes over";
	EXPECT_EQ(player->researchList[1].state, CResearchListEntry::eWaiting);
	EXPECT_EQ(player->researchList[0].state, CResearchListEntry::eInProgress);

	player->CancelResearch(1);
	EXPECT_EQ(player->currentResearch, 0);
	player->CancelResearch(0);
	EXPECT_EQ(player->currentResearch, 0) << "entry 2 moved up and became current";
	EXPECT_EQ(player->researchList[0].researchNumber, 2);
	EXPECT_EQ(player->researchList[0].queuePosition, 1);

	// A time that runs out between two steps waits at 0 for the step that pays the rest.
	RunTicks(1);
	// 60 / 60 + 1 makes a step of 2. The next step is due on tick 22 and takes the remaining 58 at
	// once, since the time is already 0.
	EXPECT_EQ(Money(0), 10000 - 2);
	player->researchList[0].timeLeft = 2;
	RunTicks(5);
	EXPECT_EQ(player->researchList[0].timeLeft, 0);
	RunTicks(15);
	ASSERT_EQ(player->GetResearchCount(), 1);
	RunTicks(1);
	EXPECT_EQ(player->GetResearchCount(), 0);
	EXPECT_EQ(player->technology.IsResearchCompleted(2), 1);
	EXPECT_EQ(Money(0), 10000 - 60);
}

TEST_F(PlayerResearchTest, InstantResearchSwitches)
{
	AddLab(0);
	player->StartResearch(1);
	InstantResearchHumans = 1;
	player->kind = 2;
	RunTicks(1);
	EXPECT_EQ(player->GetResearchCount(), 1) << "a computer player is not a human";
	player->kind = 1;
	RunTicks(1);
	// TearDown does not reset this switch, so it is cleared here before other tests can see it.
	InstantResearchHumans = 0;
	EXPECT_EQ(player->GetResearchCount(), 0);
	EXPECT_EQ(player->technology.IsResearchCompleted(1), 1);
}

namespace
{
/** Sets research entry names and the special names 1..4 of the global database; answers the research numbers. */
void SetUpStartingNames()
{
	const char* researchNames[4] = {"Basics", "Network", "Solo", "Extra"};
	ParameterDatabase.research.SetSize(4, -1, 1);
	for (i32 i = 0; i < 4; ++i)
	{
		ParameterDatabase.research[i].name = researchNames[i];
	}
	// The order differs from the research entries, so the match has to go by name: special name 2,
	// "Basics", is research 0.
	const char* specialNames[5] = {"", "Extra", "Basics", "Network", "Solo"};
	for (i32 n = 0; n < 5; ++n)
	{
		const i32 word = 0;
		const i32 id = ParameterDatabase.AddRecord(1, nullptr, &word, 1, "");
		// The low 16 bits of an id are the record's index and the bits above them its table, so 2
		// << 16 is record 0 of table 2.
		CParameterRecord* record = ParameterDatabase.tables[1].GetRecord(id & 0xFFFF);
		record->texts.SetSize(1, -1, 1);
		record->texts[0] = specialNames[n];
	}
	ParameterDatabase.secondLinkedId = 1 << 16;
	// Table 2 (side 1): version 0 needs "Basics" and "Solo"; table 3 (side 2) needs "Basics".
	for (u16 table : {2, 3})
	{
		const i32 word = 0;
		const i32 id = ParameterDatabase.AddRecord(table, nullptr, &word, 1, "");
		CParameterRecord* record = ParameterDatabase.tables[table].GetRecord(id & 0xFFFF);
		record->numbers.Add(0);
		if (table == 2)
		{
			record->numbers.Add(2);
		}
		ParameterDatabase.tables[table].race = table - 1;
		ParameterDatabase.tables[table].kind = 4;
	}
}
} // namespace

TEST_F(PlayerResearchTest, StartingResearchFromTheSpecialNames)
{
	SetUpStartingNames();
	player->technologyRefresh = 1;
	RunTicks(1);
	EXPECT_EQ(player->technologyRefresh, 0);
	EXPECT_EQ(player->technology.IsResearchCompleted(0), 1);
	EXPECT_EQ(player->technology.IsResearchCompleted(2), 1);
	EXPECT_EQ(player->technology.IsResearchCompleted(1), 0);
	// The requirement of table 3, "Basics", is complete too; only its race of 2 keeps it out.
	ASSERT_EQ(player->technology.availableBuildings.count, 1) << "the side's table whose requirements are complete";
	EXPECT_EQ(player->technology.availableBuildings[0], 2 << 16);
	RunTicks(1);
	EXPECT_EQ(player->technology.completedResearch.count, 2) << "entered once";

	CTechnologyState network;
	// With 1 the player gets "Basics" and "Network", where the tick above gave "Basics" and
	// "Solo".
	network.AddStartingResearch(1);
	EXPECT_EQ(network.IsResearchCompleted(0), 1);
	EXPECT_EQ(network.IsResearchCompleted(1), 1);
	EXPECT_EQ(network.IsResearchCompleted(2), 0);

	CLevelMap* extra = new CLevelMap;
	// A level at index 2 replaces the usual starting research with "Extra" alone, number 3. The
	// entry is cleared before the level is deleted, and before the ASSERT that could leave the
	// test early.
	LevelTable[2] = extra;
	CTechnologyState withExtraLevel;
	withExtraLevel.AddStartingResearch(0);
	LevelTable[2] = nullptr;
	delete extra;
	ASSERT_EQ(withExtraLevel.completedResearch.count, 1);
	EXPECT_EQ(withExtraLevel.completedResearch[0], 3);
}
