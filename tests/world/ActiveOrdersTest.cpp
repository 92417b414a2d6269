/*
 * Checks how an active object handles orders: which kinds it acknowledges with talk, refuses,
 * starts at once, or records into its command queue. Commands go in through GiveCommand; a queued
 * one waits as pending until the next Update hands it to StartCommand, and AdvanceCommandQueue
 * moves the queue on when it ends. A recording subclass notes what reaches StartCommand, so the
 * tests can compare the starts with the queue's position and flags. Later tests cover change of
 * owner, presence counts per map block, platoons, announcements and the removal of a level.
 */
#include "ActiveFixture.h"
#include "units/MovingUnit.h"
#include "units/Platoon.h"
#include "world/Command.h"

#include <vector>

namespace
{
/** An active object that carries commands out by recording them; its busy answer is set by the test. */
class CRecordingActive : public CActive
{
public:
	// Kinds in the order StartCommand received them. A recorded order shows up here after a Tick,
	// not when it is given.
	std::vector<i32> started;
	// Nonzero when kind 245 arrives makes the queue wait for the command in progress instead of
	// taking the next order at once.
	i32 busy = 0;
	// Becomes the result of GiveCommand for a plain order, so 0 plays a refusal.
	i32 startAnswer = 1;

	i32 StartCommand(CCommand* command) override
	{
		started.push_back(command->kind);
		return startAnswer;
	}
	i32 IsCommandBusy() override { return busy; }
};

// Puts one recording unit of player 0 at cell 10, 10 and keeps a reference to each command made by
// Order, so a test can still use a command after the queue has dropped it.
class CActiveOrdersTest : public CActiveWorldTest
{
protected:
	CRecordingActive* unit = nullptr;
	std::vector<CCommand*> commands;

	void SetUp() override
	{
		CActiveWorldTest::SetUp();
		CActiveDefinition definition;
		definition.voice = VoicePackId;
		unit = MakeActive<CRecordingActive>(Define("Talker", definition), 0, 10, 10);
	}

	void TearDown() override
	{
		for (CCommand* command : commands)
		{
			command->Release();
		}
		commands.clear();
		CActiveWorldTest::TearDown();
	}

	/** A command of @p kind that the test keeps until TearDown. */
	CCommand* Order(i32 kind)
	{
		CCommand* command = new CCommand(static_cast<u16>(kind));
		commands.push_back(command);
		return command;
	}

	// Makes a new command per call, so two orders of the same kind are still two distinct queue
	// entries.
	i32 Give(i32 kind) { return unit->GiveCommand(Order(kind)); }

	/** Lets the unit start its pending command (Update step 2), as the next tick does. */
	void Tick()
	{
		// The counter moves first, so Update sees a new tick.
		++GameTickCounter;
		unit->Update(0);
	}

	/** The command the unit runs: the queue entry at its position. */
	CCommand* Running() const
	{
		// The position is -1 when the queue idles and -2 while it waits for a command in progress.
		// Neither is an index, so both give nullptr.
		return unit->queuePosition >= 0 && unit->queuePosition < unit->commandQueue.count
				   ? unit->commandQueue.items[unit->queuePosition]
				   : nullptr;
	}
};

// The unit has at most 100 hit points and integer thirds set the limits: 100 / 3 = 33 and 200 / 3
// = 66. So 32 gives state 2, 33 gives state 1 and 66 gives state 0, which is the fourth field of
// the expected event.
TEST_F(CActiveOrdersTest, AcknowledgementTalksWithTheHealthState)
{
	struct CCase
	{
		i32 kind;
		u16 hitPoints;
		std::vector<CTalkEvent> talk;
	};
	const CCase cases[] = {
		{8, 32, {{"object", 0, 2, 2, false}}},  // below 100 / 3
		{8, 33, {{"object", 0, 2, 1, false}}},  // not below 33, below 66
		{8, 66, {{"object", 0, 2, 0, false}}},  // not below 2 x 100 / 3 = 66
		{7, 100, {{"object", 0, 1, 0, false}}}, // move
		{25, 100, {{"object", 0, 1, 0, false}}},
		{9, 100, {{"object", 0, 2, 0, false}}},
		{5, 100, {{"object", 0, 3, 0, false}}}, // any other order: talk 3
		{47, 100, {}},                          // talk -1 plays nothing
		{250, 100, {}},                         // kinds 248-276 are not acknowledged
		{243, 100, {}},                         // queue control neither
	};
	for (const CCase& c : cases)
	{
		SCOPED_TRACE(c.kind);
		// The listener and the unit are shared by the rows, so talk of the previous row has to go
		// before the next order. The hit points are set before the order because the
		// acknowledgement reads them.
		listener.events.clear();
		unit->hitPoints = c.hitPoints;
		Give(c.kind);
		EXPECT_EQ(listener.events, c.talk);
	}
}

// A refused kind answers 0, is not recorded and does not end the recording that 242 began.
TEST_F(CActiveOrdersTest, KindsOutsideTheRangesAreRefusedAndLeaveTheQueue)
{
	Give(242);
	Give(7);
	// 241 lies just below the queue control kinds, which begin at 242, and 277 just past the
	// direct kinds 248-276.
	for (i32 kind : {0, 2, 4, 125, 200, 241, 277, 294, 1000})
	{
		SCOPED_TRACE(kind);
		EXPECT_EQ(Give(kind), 0);
	}
	// The one entry left is the order of kind 7 given before the loop.
	EXPECT_EQ(unit->commandQueue.count, 1);
	EXPECT_EQ(unit->queueFlags, static_cast<u32>(CActive::eQueueRecording));
	EXPECT_TRUE(unit->started.empty());
}

// Outside recording, an order such as 9 throws away what was recorded (here 7 and 8) and goes to
// StartCommand within GiveCommand, without waiting for a tick.
TEST_F(CActiveOrdersTest, PlainOrderStartsAtOnceAndEmptiesTheQueue)
{
	Give(242);
	Give(7);
	Give(8);
	Give(243);
	// Set after the recording, so the refusal can concern only the plain order 9.
	unit->startAnswer = 0;
	EXPECT_EQ(Give(9), 0) << "a refusal of StartCommand is the answer";
	EXPECT_EQ(unit->started, std::vector<i32>{9});
	EXPECT_EQ(unit->commandQueue.count, 0);
	EXPECT_EQ(unit->queuePosition, -1);
	EXPECT_EQ(unit->queueFlags & CActive::eQueueRunning, 0u);
}

// 242 begins recording and 244 ends it and sets the queue running. From then on a Tick starts the
// pending entry and AdvanceCommandQueue makes the next one pending.
TEST_F(CActiveOrdersTest, RecordedQueueRunsEachOrderOnceThenIdles)
{
	EXPECT_EQ(Give(242), 1);
	EXPECT_EQ(Give(7), 1);
	EXPECT_EQ(Give(8), 1);
	EXPECT_EQ(Give(9), 1);
	EXPECT_TRUE(unit->started.empty()) << "recording only stores";
	EXPECT_EQ(unit->commandQueue.count, 3);
	EXPECT_EQ(Give(244), 1);
	EXPECT_EQ(unit->queueFlags, static_cast<u32>(CActive::eQueueRunning));
	EXPECT_TRUE(unit->started.empty()) << "a queued command never starts inside GiveCommand";
	for (i32 step = 0; step < 3; ++step)
	{
		Tick();
		// Has to be read before the queue advances: AdvanceCommandQueue ignores a command that is
		// not the running entry.
		CCommand* running = Running();
		ASSERT_NE(running, nullptr);
		unit->AdvanceCommandQueue(running, 1);
	}
	// One tick more than there are entries, to show that nothing starts again after the last one,
	// although the entries were advanced with keep = 1.
	Tick();
	EXPECT_EQ(unit->started, (std::vector<i32>{7, 8, 9}));
	EXPECT_EQ(unit->queuePosition, -1);
	EXPECT_EQ(unit->queueFlags, 0u);
	EXPECT_EQ(unit->pendingCommand, nullptr);
}

// Six steps go through a queue of two. With keep the sixth advance wraps from entry 1 back to
// position 0. Without it the queue is empty after two steps, Running gives nullptr and the other
// four ticks start nothing.
TEST_F(CActiveOrdersTest, CyclicQueueRepeatsWithKeepAndDrainsWithout)
{
	struct CCase
	{
		i32 keep;
		std::vector<i32> started;
		i32 finalPosition;
		u32 finalFlags;
	};
	const CCase cases[] = {
		{1, {7, 8, 7, 8, 7, 8}, 0, CActive::eQueueRunning | CActive::eQueueCyclic},
		{0, {7, 8}, -1, 0},
	};
	for (const CCase& c : cases)
	{
		SCOPED_TRACE(c.keep);
		// The plain order at the end of the previous row was recorded as a start too.
		unit->started.clear();
		Give(242);
		Give(7);
		Give(8);
		Give(247);
		Give(244);
		for (i32 step = 0; step < 6; ++step)
		{
			Tick();
			if (CCommand* running = Running())
			{
				unit->AdvanceCommandQueue(running, c.keep);
			}
		}
		EXPECT_EQ(unit->started, c.started);
		EXPECT_EQ(unit->queuePosition, c.finalPosition);
		EXPECT_EQ(unit->queueFlags, c.finalFlags);
		Give(5); // a plain order ends the queue
		// Clears the cyclic bit as well, so that the next row begins from a queue without flags.
		unit->queueFlags = 0;
	}
}

// With the unit busy, 245 sets the position to -2. Recorded orders then pile up without becoming
// pending until the command in progress reports its end.
TEST_F(CActiveOrdersTest, RecordWhileBusyWaitsForTheRunningCommand)
{
	unit->busy = 1;
	EXPECT_EQ(Give(245), 1);
	EXPECT_EQ(unit->queuePosition, -2);
	EXPECT_EQ(unit->queueFlags, static_cast<u32>(CActive::eQueueRecordingWhileRunning));
	Give(7);
	EXPECT_EQ(unit->queuePosition, -2);
	EXPECT_EQ(unit->pendingCommand, nullptr);
	Give(8);
	Tick();
	EXPECT_TRUE(unit->started.empty()) << "the first recorded order waits";

	// The command in progress ends: the queue takes over from its first entry.
	CCommand* finished = Order(5);
	unit->busy = 0;
	// The finished command was never in the queue. At position -2 it still moves the queue to
	// entry 0, whereas at a real position such a command would be ignored.
	unit->AdvanceCommandQueue(finished, 1);
	EXPECT_EQ(unit->queuePosition, 0);
	Tick();
	EXPECT_EQ(unit->started, std::vector<i32>{7});
	unit->AdvanceCommandQueue(Running(), 1);
	Tick();
	EXPECT_EQ(unit->started, (std::vector<i32>{7, 8}));
}

// The unit is idle here, so the first order recorded after 245 gets position 0 and the running bit
// at once, but still starts on the next tick.
TEST_F(CActiveOrdersTest, RecordWhileRunningStartsTheFirstOrderWhenIdle)
{
	EXPECT_EQ(Give(245), 1);
	EXPECT_EQ(unit->queueFlags, static_cast<u32>(CActive::eQueueRecordingWhileRunning));
	Give(7);
	EXPECT_EQ(unit->queuePosition, 0);
	EXPECT_EQ(unit->queueFlags & CActive::eQueueRunning, static_cast<u32>(CActive::eQueueRunning));
	Give(8);
	EXPECT_EQ(unit->commandQueue.count, 2);
	Tick();
	unit->AdvanceCommandQueue(Running(), 1);
	Tick();
	unit->AdvanceCommandQueue(Running(), 1);
	EXPECT_EQ(unit->queuePosition, -1);

	// Still recording: the next order runs at once as the queue's new entry.
	Give(9);
	// The finished entries 7 and 8 were kept, so the new order is appended at index 2 and the
	// position jumps from -1 to it.
	EXPECT_EQ(unit->queuePosition, 2);
	Tick();
	EXPECT_EQ(unit->started, (std::vector<i32>{7, 8, 9}));
}

// Kinds 248-276 bypass the queue. No Tick has run when 250 is given, so the queued 7 and 8 have
// not started and 250 is the only start.
TEST_F(CActiveOrdersTest, DirectKindsStartAtOnceAndLeaveARunningQueueAlone)
{
	Give(242);
	Give(7);
	Give(8);
	Give(244);
	const u32 flags = unit->queueFlags;
	const i32 position = unit->queuePosition;
	EXPECT_EQ(Give(250), 1);
	EXPECT_EQ(unit->started, std::vector<i32>{250});
	EXPECT_EQ(unit->queueFlags, flags);
	EXPECT_EQ(unit->queuePosition, position);
	EXPECT_EQ(unit->commandQueue.count, 2);
}

// The steps share one unit and build on each other: the order of kind 7 recorded here is still
// entry 0 in the last two checks.
TEST_F(CActiveOrdersTest, QueueControlEdges)
{
	// 244 on an empty queue only clears the running bit.
	unit->queueFlags = CActive::eQueueRunning;
	Give(244);
	EXPECT_EQ(unit->queueFlags, 0u);
	// 242 while recording keeps what was recorded.
	Give(242);
	Give(7);
	Give(242);
	EXPECT_EQ(unit->commandQueue.count, 1);
	// 246 ends recording like 243.
	Give(246);
	EXPECT_EQ(unit->queueFlags, 0u);
	// 245 while the queue has a position: only the recording bits change.
	unit->queuePosition = 0;
	unit->queueFlags = CActive::eQueueRecording | CActive::eQueueRunning;
	Give(245);
	EXPECT_EQ(unit->queueFlags, static_cast<u32>(CActive::eQueueRecordingWhileRunning | CActive::eQueueRunning));
	// AdvanceCommandQueue with a command that is not the running entry changes nothing.
	unit->AdvanceCommandQueue(Order(9), 1);
	EXPECT_EQ(unit->queuePosition, 0);
}

// The unit begins with player 0, to whom player 1 is an ally and player 2 is not. The last row
// gives it to its own owner again, which keeps the orders too.
TEST_F(CActiveOrdersTest, ChangeOfOwnerKeepsOrdersOnlyForAllies)
{
	struct CCase
	{
		i32 newOwner;
		bool kept;
	};
	for (const CCase& c : {CCase{1, true}, CCase{2, false}, CCase{0, true}})
	{
		SCOPED_TRACE(c.newOwner);
		// Brings the unit back from the previous row's owner before new orders are recorded.
		unit->ChangeOwner(levelPlayers[0]);
		Give(242);
		Give(7);
		Give(244);
		unit->ChangeOwner(levelPlayers[c.newOwner]);
		EXPECT_EQ(unit->commandQueue.count, c.kept ? 1 : 0);
		EXPECT_EQ(unit->queuePosition, c.kept ? 0 : -1);
		EXPECT_EQ(unit->colourIndex, 10 + c.newOwner);
		EXPECT_EQ(unit->owner, levelPlayers[c.newOwner]);
		EXPECT_EQ(unit->designNumber, -1);
		// A kept queue would otherwise carry its entry, flags and position into the next row.
		unit->commandQueue.RemoveAll();
		unit->queueFlags = 0;
		unit->queuePosition = -1;
	}
}

// Every step an active takes on and off the grid keeps its player's count in its block at one: placing (which
// registers its id), moving inside and out of the block, placing it again, taking it off and removing it.
TEST_F(CActiveOrdersTest, AnActiveCountsOnceInTheBlockItStandsIn)
{
	CActive* active = MakeActive<CActive>(unitDefinition, 3, 40, 40);
	// Cells 40 and 44 lie in neighbouring blocks, while 41, 41 shares the block of 40, 40.
	const i32 first = BlockIndexOfCell(40, 40);
	const i32 second = BlockIndexOfCell(44, 40);
	const auto at = [](i32 x, i32 y)
	{
		// Gives the centre of a cell, with 256 units to a cell: cell 40 becomes 40 * 256 + 128 =
		// 10368.
		CPosition where;
		where.x = static_cast<u16>(x * 256 + 128);
		where.y = static_cast<u16>(y * 256 + 128);
		return where;
	};
	EXPECT_EQ(BlockPlayerCounts[first][3], 1) << "placed";
	// The rows run in order on one object, each starting where the one before left it. Mode 3
	// moves it, 2 takes it off the grid and 1 puts it back on.
	struct SStep
	{
		const char* what;
		i32 x, y, mode;
		bool place;
		u8 firstCount, secondCount;
	} steps[] = {
		{"moved inside its block", 41, 41, 3, false, 1, 0},
		{"moved to the next block", 44, 40, 3, false, 0, 1},
		{"placed again where it stands", 44, 40, 3, true, 0, 1},
		{"placed again with a move back", 40, 40, 3, true, 1, 0},
		{"taken off the grid", 40, 40, 2, false, 0, 0},
		{"put on the grid again", 44, 40, 1, false, 0, 1},
	};
	for (const SStep& step : steps)
	{
		if (step.place)
		{
			(void)active->PlaceAtCell(step.x, step.y, 0, 0, step.mode);
		}
		else
		{
			(void)active->SetPosition(at(step.x, step.y), 0, 0, 0, step.mode);
		}
		EXPECT_EQ(BlockPlayerCounts[first][3], step.firstCount) << step.what;
		EXPECT_EQ(BlockPlayerCounts[second][3], step.secondCount) << step.what;
		// The mask must agree with the count: bit 3, value 0x8, is set while player 3 has
		// something in the block.
		EXPECT_EQ((BlockPlayerMasks[second] >> 3) & 1, step.secondCount ? 1 : 0) << step.what;
	}
	active->RemoveFromMap(1);
	EXPECT_EQ(BlockPlayerCounts[second][3], 0) << "removed";
	EXPECT_EQ(BlockPlayerMasks[second] & 0x8, 0) << "removed";
}

TEST_F(CActiveOrdersTest, ChangeOfOwnerMovesThePresenceOfTheBlock)
{
	const i32 block = BlockIndexOfCell(10, 10);
	// Remembered rather than taken as 1, since the check is about the change by one.
	const u8 before = BlockPlayerCounts[block][0];
	ASSERT_GT(before, 0);
	unit->ChangeOwner(levelPlayers[2]);
	EXPECT_EQ(BlockPlayerCounts[block][0], before - 1) << "the old owner's own count goes down";
	EXPECT_EQ(BlockPlayerCounts[block][2], 1);
	EXPECT_TRUE(BlockPlayerMasks[block] & 0x0004);
	for (i32 n = 3; n < 16; ++n)
	{
		EXPECT_EQ(BlockPlayerCounts[block][n], 0) << "no other count changes, player " << n;
	}
}

TEST_F(CActiveOrdersTest, PlatoonMembership)
{
	CPlatoon* platoon = MakeActive<CPlatoon>(unitDefinition, 0, 0, 0, 0, false);
	// Only vehicles form platoons: an order naming any other object leaves it without one.
	EXPECT_EQ(unit->SetPlatoon(platoon, 1), 0);
	EXPECT_EQ(unit->GetPlatoon(), nullptr);
	CActiveDefinition vehicle;
	// The member relies on this class id to count as a vehicle; the fixture's unit is refused
	// without it.
	vehicle.classId = 0xc00101;
	CActive* member = MakeActive<CMovingUnit>(Define("Vehicle", vehicle), 0, 12, 12);
	EXPECT_EQ(member->SetPlatoon(platoon, 1), 1);
	EXPECT_EQ(member->GetPlatoon(), platoon);
	EXPECT_EQ(platoon->FindMember(member), 0);
	// Orders that end go to the platoon's queue.
	member->queueFlags = CActive::eQueueRunning;
	member->AdvanceCommandQueue(Order(7), 1);
	EXPECT_EQ(member->queueFlags, static_cast<u32>(CActive::eQueueRunning));
	// A null platoon takes the member out on both sides: its own link and the platoon's member
	// list.
	EXPECT_EQ(member->SetPlatoon(nullptr, 1), 1);
	EXPECT_EQ(member->GetPlatoon(), nullptr);
	EXPECT_EQ(platoon->FindMember(member), -1);
}

TEST_F(CActiveOrdersTest, TalkOperationsGoThroughTheOwner)
{
	// A game starts at tick 6144: a delayed announcement then plays at once, as no other played before it.
	GameTickCounter = 6144;
	const CPosition at{0x100, 0x200, 0};
	unit->PlayTalkAt(6, at);
	EXPECT_EQ(unit->CanReportEvent(12, 1), 1);
	levelPlayers[0]->side = 1;
	EXPECT_EQ(unit->CanReportNoMoney(), 1);
	unit->ReportNoMoney();
	levelPlayers[0]->side = 2;
	unit->CanReportNoMoney();
	unit->ReportNoMoney();
	// In call order: PlayTalkAt gives 6, CanReportEvent gives 12. For side 1 CanReportNoMoney
	// gives 5 and ReportNoMoney 7; for side 2 they give 4 and 6. So CanReportNoMoney plays a talk
	// besides answering.
	const std::vector<CTalkEvent> expected = {
		{"object", 0, 6, 0, true}, {"player", 0, 12, 1, false}, {"player", 0, 5, 0, false},
		{"player", 0, 7, 0, true}, {"player", 0, 4, 0, false},  {"player", 0, 6, 0, true},
	};
	EXPECT_EQ(listener.events, expected);
}

TEST_F(CActiveOrdersTest, ResourcesFoundAreAnnouncedToTheOwnerAndItsAllies)
{
	unit->ReportResourcesFound(2, 3);
	const std::vector<CTalkEvent> expected = {{"player", 0, 21, 0, true}, {"player", 1, 21, 0, true}};
	EXPECT_EQ(listener.events, expected);
	// The position is the argument plus one, times 1024: 2 gives 3072 and 3 gives 4096.
	EXPECT_EQ(levelPlayers[1]->lastEventPosition.x, 3 * 1024);
	EXPECT_EQ(levelPlayers[1]->lastEventPosition.y, 4 * 1024);
}

// Entry 1 of the queue 7, 8, 9 targets an object whose player belongs to level 1. Removing that
// level drops this entry, and the position moves from 2 to 1 so that it still points at 9.
TEST_F(CActiveOrdersTest, LevelRemovalDropsCommandsOfItsObjects)
{
	CLevelMap other;
	LevelTable[1] = &other;
	CLevelPlayer stranger;
	stranger.levelMap = &other;
	CActive* target = MakeActive(unitDefinition, -1, 20, 20, 0, false);
	target->SetLevelPlayer(&stranger);
	Give(242);
	Give(7);
	CCommand* attack = Order(8);
	attack->SetTarget(target);
	unit->GiveCommand(attack);
	Give(9);
	Give(244);
	unit->queuePosition = 2;
	unit->OnLevelRemoved(1);
	EXPECT_EQ(unit->commandQueue.count, 2);
	EXPECT_EQ(unit->queuePosition, 1) << "an earlier index moves down";
	EXPECT_EQ(unit->commandQueue.items[1]->kind, 9);
	// The other level and its player are locals, so neither the target nor the level table may
	// point at them once the test returns.
	target->SetLevelPlayer(nullptr);
	LevelTable[1] = nullptr;
}
} // namespace
