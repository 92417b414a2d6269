#include "app/GameThread.h"

#include "app/Session.h"
#include "base/Console.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace
{
struct SRun
{
	std::thread::id thread;
	u32 consoleTick = 0;
	bool onGameThread = false;
};

std::atomic<int> Runs{0};
SRun LastRun;

i32 Record(const char*)
{
	LastRun.thread = std::this_thread::get_id();
	LastRun.consoleTick = GetConsole()->GetCurrentTick();
	LastRun.onGameThread = LastRun.thread == GetGameThreadId();
	++Runs;
	return 1;
}

i32 StopFromTick(const char*)
{
	(void)StartStopGameThread(0);
	++Runs;
	return 1;
}

/** Waits up to five seconds for @p count runs. */
bool WaitForRuns(int count)
{
	for (int i = 0; i < 500 && Runs.load() < count; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	return Runs.load() >= count;
}

class GameThreadTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Runs = 0;
		LastRun = SRun();
		// The game thread ticks the game in the game modes.
		GameMode = eModeCustom;
		CreateConsole();
		CConsoleCommand entry;
		ASSERT_EQ(GetConsole()->RegisterConsoleCommand(entry.InitIntTextCommand("Record", &Record)), 1);
		ASSERT_EQ(GetConsole()->RegisterConsoleCommand(entry.InitIntTextCommand("StopFromTick", &StopFromTick)), 1);
	}
	void TearDown() override
	{
		(void)StartStopGameThread(0);
		(void)PauseGameThread(0);
		GameMode = eModeStartUp;
		DestroyConsole();
	}
	/** Runs a console line on this thread, under the world semaphore as the UI thread does. */
	int RunLine(const char* line)
	{
		WorldSemaphore.acquire();
		int result = GetConsole()->ExecuteConsoleLine(line);
		WorldSemaphore.release();
		return result;
	}
};

TEST_F(GameThreadTest, ScheduledLinesRunOnTheGameThreadAtTheirTick)
{
	ASSERT_EQ(StartStopGameThread(1), 1);
	WorldSemaphore.acquire();
	const u32 now = GetConsole()->GetCurrentTick();
	const u32 ticks = GameTickCounter;
	ASSERT_EQ(GetConsole()->ExecuteConsoleLine("+3:Record tick"), 1);
	WorldSemaphore.release();

	ASSERT_TRUE(WaitForRuns(1));
	EXPECT_EQ(LastRun.consoleTick, now + 3);
	EXPECT_TRUE(LastRun.onGameThread);
	EXPECT_NE(LastRun.thread, std::this_thread::get_id());
	ASSERT_EQ(StartStopGameThread(0), 1);
	// Each tick runs the schedule first, then the game tick.
	EXPECT_GE(GameTickCounter - ticks, 3u);
}

TEST_F(GameThreadTest, StartingAndStoppingTwiceChangesNothing)
{
	EXPECT_EQ(StartStopGameThread(1), 1);
	EXPECT_EQ(IsGameThreadRunning(), 1);
	EXPECT_EQ(StartStopGameThread(1), 0);
	EXPECT_EQ(StartStopGameThread(0), 1);
	EXPECT_EQ(IsGameThreadRunning(), 0);
	EXPECT_EQ(StartStopGameThread(0), 0);
}

TEST_F(GameThreadTest, TheThreadMayStopItselfAndStartAgain)
{
	ASSERT_EQ(StartStopGameThread(1), 1);
	ASSERT_EQ(RunLine("+1:StopFromTick now"), 1);
	ASSERT_TRUE(WaitForRuns(1));
	for (int i = 0; i < 500 && IsGameThreadRunning(); ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	EXPECT_EQ(IsGameThreadRunning(), 0);

	// The world semaphore is free again, and a new thread runs the schedule.
	ASSERT_EQ(RunLine("+1:Record again"), 1);
	ASSERT_EQ(StartStopGameThread(1), 1);
	ASSERT_TRUE(WaitForRuns(2));
	EXPECT_TRUE(LastRun.onGameThread);
}

TEST_F(GameThreadTest, APausedThreadRunsNoTicksAndStopsPromptly)
{
	EXPECT_EQ(PauseGameThread(1), 1);
	EXPECT_EQ(PauseGameThread(1), 0);
	EXPECT_EQ(IsGamePaused(), 1);
	const u32 ticks = GetTickRunCount();
	ASSERT_EQ(StartStopGameThread(1), 1);
	std::this_thread::sleep_for(std::chrono::milliseconds(150));
	EXPECT_EQ(GetTickRunCount(), ticks);
	EXPECT_EQ(PauseGameThread(0), 1);
	EXPECT_EQ(IsGamePaused(), 0);
	for (int i = 0; i < 500 && GetTickRunCount() == ticks; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	EXPECT_NE(GetTickRunCount(), ticks);

	// Stopping while holding the world semaphore does not wait for a thread that waits for the semaphore.
	WorldSemaphore.acquire();
	EXPECT_EQ(StartStopGameThread(0), 1);
	WorldSemaphore.release();
	EXPECT_EQ(IsGameThreadRunning(), 0);
}

// The race of a paused frame: the thread had passed its pause check and waited for the world semaphore while a frame
// held it; the frame paused the game and showed the pause; the thread then took the semaphore and ran a tick anyway.
TEST_F(GameThreadTest, APauseMadeWhileTheThreadWaitsForTheSemaphoreHoldsItBeforeItsTick)
{
	WorldSemaphore.acquire();
	const u32 ticks = GetTickRunCount();
	const u32 counter = GameTickCounter;
	ASSERT_EQ(StartStopGameThread(1), 1);
	// The thread is past its pause check by now and waits for the semaphore this frame holds.
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	EXPECT_EQ(PauseGameThread(1), 1);
	WorldSemaphore.release();
	std::this_thread::sleep_for(std::chrono::milliseconds(150));
	WorldSemaphore.acquire();
	EXPECT_EQ(GetTickRunCount(), ticks);
	EXPECT_EQ(GameTickCounter, counter);
	WorldSemaphore.release();

	// Going on runs ticks again.
	EXPECT_EQ(PauseGameThread(0), 1);
	for (int i = 0; i < 500 && GetTickRunCount() == ticks; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	EXPECT_NE(GetTickRunCount(), ticks);
}
} // namespace
