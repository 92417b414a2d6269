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

constexpr u64 Ms = NanosecondsPerMs;

/** Runs ticks of @p tickMs each from @p start as the game thread does within one hold of the world semaphore;
 * answers the number run and leaves @p now at the end of the run. */
int RunTickBurst(u64& now, u64 tickMs, int network)
{
	int ticks = 0;
	do
	{
		BeginScheduledTick(now, network);
		now += tickMs * Ms;
		EndScheduledTick();
		++ticks;
	} while (ShouldCatchUp(now) && ticks < 100);
	return ticks;
}

class GameClockTest : public ::testing::Test
{
protected:
	void SetUp() override { ResetGameClock(); }
	void TearDown() override { ResetGameClock(); }
};

TEST_F(GameClockTest, DefaultsAndPacingAreKeptInNanoseconds)
{
	EXPECT_EQ(GetTickRate(), 20u);
	EXPECT_EQ(GetTickPeriod(), 50 * Ms);
	EXPECT_EQ(GetFramePeriod(), 50 * Ms);
	EXPECT_EQ(GetCatchUpBound(), 200 * Ms);
	SetFrameLock(1);
	EXPECT_EQ(GetCatchUpBound(), 0u);
	SetFrameLock(0);
	EXPECT_EQ(GetCatchUpBound(), 200 * Ms);
	SetFramePacing(20, 1);
	EXPECT_EQ(GetCatchUpBound(), 1000 * Ms);
	SetFramePacing(0, 0); // taken as one a second, never a division by zero
	EXPECT_EQ(GetFramePeriod(), 1000 * Ms);
	SetTickRate(0);
	EXPECT_EQ(GetTickPeriod(), 1000 * Ms);
}

TEST_F(GameClockTest, SinglePlayerTicksRestartFromNowAndCatchUpOnlyWithinTheBound)
{
	SetFrameStartTime(0);
	u64 now = 0;
	// A quick tick: the next one is due a period after its start.
	EXPECT_EQ(RunTickBurst(now, 10, 0), 1);
	EXPECT_EQ(GetNextTickTime(), 50 * Ms);
	EXPECT_EQ(IsResyncRequested(), 0);

	// Ticks of 80 ms run back to back until 200 ms after the frame's start: at 80, 160, then 240 is past the bound.
	now = 0;
	EXPECT_EQ(RunTickBurst(now, 80, 0), 3);
	EXPECT_EQ(now, 240 * Ms);
	EXPECT_EQ(GetNextTickTime(), 210 * Ms) << "scheduled from the last tick's start, not from the first";

	// Under the frame lock there is never a second tick.
	SetFrameLock(1);
	now = 0;
	EXPECT_EQ(RunTickBurst(now, 80, 0), 1);
	EXPECT_EQ(GetTickRunCount(), 5u);
}

TEST_F(GameClockTest, NetworkTicksKeepTheirAbsoluteSchedule)
{
	SetTickRate(10); // 100 ms, and a re-sync
	SetFramePacing(20, 1);
	SetFrameStartTime(0);
	u64 now = 0;
	EXPECT_EQ(RunTickBurst(now, 10, 1), 1);
	EXPECT_EQ(GetNextTickTime(), 100 * Ms);
	// A stall until 350 ms: the ticks due at 100, 200 and 300 run at once, and the schedule stays on its grid.
	now = 350 * Ms;
	EXPECT_EQ(RunTickBurst(now, 10, 1), 3);
	EXPECT_EQ(GetNextTickTime(), 400 * Ms);

	// A pause re-syncs once: the schedule starts again from the present time.
	EXPECT_EQ(PauseGameThread(1), 1);
	EXPECT_EQ(PauseGameThread(0), 1);
	now = 1234 * Ms;
	EXPECT_EQ(RunTickBurst(now, 10, 1), 1);
	EXPECT_EQ(GetNextTickTime(), 1334 * Ms);
}

TEST_F(GameClockTest, SpeedAdjustmentsStayWithinTheirLimit)
{
	SetTickRate(10);
	EXPECT_EQ(AdjustGameSpeed(50, 300), 105 * Ms);
	u64 period = 0;
	for (int i = 0; i < 20; ++i)
		period = AdjustGameSpeed(50, 300);
	EXPECT_EQ(period, 100 * Ms * 1000 / 700); // about 142.9 ms
	EXPECT_EQ(IsResyncRequested(), 1) << "from SetTickRate only; adjusting does not re-sync";

	SetTickRate(10);
	EXPECT_EQ(AdjustGameSpeed(-25, 200), 97500 * 1000u);
	for (int i = 0; i < 20; ++i)
		period = AdjustGameSpeed(-25, 200);
	EXPECT_EQ(period, 100 * Ms * 1000 / 1200); // about 83.3 ms
	// A limit outside 0..999 never divides by zero or turns the bounds over.
	EXPECT_EQ(AdjustGameSpeed(-1000, 5000), 100 * Ms * 1000 / 1999);
	EXPECT_EQ(AdjustGameSpeed(1000, -3), 100 * Ms);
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
} // namespace
