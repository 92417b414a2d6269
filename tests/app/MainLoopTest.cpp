#include "app/MainLoop.h"

#include "app/GameThread.h"
#include "app/Session.h"
#include "app/SessionCommands.h"
#include "base/Console.h"
#include "sound/SoundUpdateCounter.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{
constexpr u64 LoopMs = NanosecondsPerMs;

/** The injected clock: moves only when the loop sleeps or a frame takes its time. */
std::atomic<u64> LoopClock{0};
u64 ReadLoopClock()
{
	return LoopClock;
}

struct SLoopRecord
{
	std::vector<u64> frameStarts;
	std::vector<u32> ticksAtFrame;
	u64 frameCost = 0;
	u32 quitAfter = 0;
	/** The frame (counted from 1) whose work gives the console command "Quit"; 0 none. */
	u32 quitCommandAt = 0;
	u32 pumps = 0;
	u32 sleepsOfZero = 0;
};
SLoopRecord Loop;

i32 PumpUntilEnough()
{
	++Loop.pumps;
	return Loop.frameStarts.size() >= Loop.quitAfter ? 1 : 0;
}

void RecordFrame()
{
	Loop.frameStarts.push_back(GetFrameStartTime());
	Loop.ticksAtFrame.push_back(GetTickRunCount());
	LoopClock += Loop.frameCost;
	if (Loop.quitCommandAt != 0 && Loop.frameStarts.size() == Loop.quitCommandAt)
	{
		(void)GetConsole()->ExecuteConsoleLine("Quit");
	}
}

void SleepOnLoopClock(u64 nanoseconds)
{
	if (nanoseconds == 0)
	{
		++Loop.sleepsOfZero;
		std::this_thread::yield();
	}
	LoopClock += nanoseconds;
}

class MainLoopTest : public testing::Test
{
protected:
	void SetUp() override
	{
		Loop = SLoopRecord();
		LoopClock = 1000 * LoopMs;
		SetGameClockSource(&ReadLoopClock);
		ResetGameClock();
		// A game with nothing loaded: its ticks only count.
		GameMode = eModeCustom;
		hooks.pump = &PumpUntilEnough;
		hooks.frame = &RecordFrame;
		hooks.sleep = &SleepOnLoopClock;
	}
	void TearDown() override
	{
		(void)StartStopGameThread(0);
		(void)PauseGameThread(0);
		SetGameClockSource(nullptr);
		ResetGameClock();
		GameMode = eModeStartUp;
	}
	CMainLoopHooks hooks;
};

TEST_F(MainLoopTest, FramesStartOneFramePeriodApartUnlessAFrameTakesLonger)
{
	const struct
	{
		u64 cost;
		u64 spacing;
	} cases[] = {{30 * LoopMs, 50 * LoopMs}, {50 * LoopMs, 50 * LoopMs}, {80 * LoopMs, 80 * LoopMs}};
	for (const auto& c : cases)
	{
		Loop = SLoopRecord();
		Loop.frameCost = c.cost;
		Loop.quitAfter = 4;
		const u32 sounds = SoundUpdateCounter;
		EXPECT_EQ(RunMainLoop(hooks), 4u);
		ASSERT_EQ(Loop.frameStarts.size(), 4u);
		for (size_t i = 1; i < Loop.frameStarts.size(); ++i)
		{
			EXPECT_EQ(Loop.frameStarts[i] - Loop.frameStarts[i - 1], c.spacing) << "frame cost " << c.cost / LoopMs;
		}
		EXPECT_EQ(SoundUpdateCounter - sounds, 4u) << "without a game thread the main loop updates the sound";
	}
}

TEST_F(MainLoopTest, QuittingStopsTheGameThreadAndTheFrameLockAlternatesFramesAndTicks)
{
	ASSERT_EQ(StartStopGameThread(1), 1);
	SetFrameLock(1);
	Loop.quitAfter = 6;
	const u32 sounds = SoundUpdateCounter;
	EXPECT_EQ(RunMainLoop(hooks), 6u);
	EXPECT_EQ(IsGameThreadRunning(), 0) << "the loop stopped the thread on its way out";
	ASSERT_EQ(Loop.ticksAtFrame.size(), 6u);
	for (size_t i = 2; i < Loop.ticksAtFrame.size(); ++i)
	{
		EXPECT_EQ(Loop.ticksAtFrame[i] - Loop.ticksAtFrame[i - 1], 1u) << "frame " << i;
	}
	EXPECT_GE(SoundUpdateCounter - sounds, 4u) << "the ticks update the sound";

	// Under the frame lock a paused or stopped thread ends the frame's wait for its tick: no frame hangs.
	for (int paused : {1, 0})
	{
		Loop = SLoopRecord();
		Loop.quitAfter = 3;
		ASSERT_EQ(StartStopGameThread(1), 1);
		(void)PauseGameThread(paused);
		if (!paused)
		{
			ASSERT_EQ(StartStopGameThread(0), 1);
		}
		EXPECT_EQ(RunMainLoop(hooks), 3u) << "paused " << paused;
		(void)PauseGameThread(0);
	}
}

TEST_F(MainLoopTest, TheQuitCommandEndsTheLoopAfterItsFrame)
{
	CreateConsole();
	RegisterSessionCommands();
	// Free running and under the frame lock with a running game thread (the wait for the tick sees the request).
	for (i32 frameLock : {0, 1})
	{
		Loop = SLoopRecord();
		Loop.quitAfter = 1000;
		Loop.quitCommandAt = 3;
		SetFrameLock(frameLock);
		ASSERT_EQ(StartStopGameThread(1), 1);
		EXPECT_EQ(RunMainLoop(hooks), 3u) << "frame lock " << frameLock;
		EXPECT_EQ(IsGameThreadRunning(), 0) << frameLock;
	}
	SetFrameLock(0);
	// Outside a loop the command asks nothing; the next loop runs until its pump quits.
	(void)GetConsole()->ExecuteConsoleLine("Quit");
	Loop = SLoopRecord();
	Loop.quitAfter = 2;
	EXPECT_EQ(RunMainLoop(hooks), 2u);
	DestroyConsole();
}

ThreadHandle RefuseThread(ThreadRoutine, void*)
{
	return nullptr;
}

TEST_F(MainLoopTest, AThreadThatCannotStartLeavesTheGameStopped)
{
	SetGameThreadStarter(&RefuseThread);
	EXPECT_EQ(StartStopGameThread(1), 0);
	EXPECT_EQ(IsGameThreadRunning(), 0);
	EXPECT_EQ(StartStopGameThread(0), 0) << "a stop has no thread to wait for";
	SetGameThreadStarter(nullptr);
	EXPECT_EQ(StartStopGameThread(1), 1);
	EXPECT_EQ(StartStopGameThread(0), 1);
}
} // namespace
