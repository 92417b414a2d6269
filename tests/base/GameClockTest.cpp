// The game clock: the tick period, the frame pacing, the catch-up bound and the schedule of the game thread, driven
// with the tests' own times; and the pause that holds the game thread.
#include "base/GameClock.h"

#include "base/GameTick.h"

#include <gtest/gtest.h>

namespace
{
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

i32 PauseChanges = 0;

// Guards the fault where the game thread slept on through a lifted pause: every change, and only a change, of the
// pause tells its listener, so that the waiting thread wakes to look again.
TEST_F(GameClockTest, EveryChangeOfThePauseTellsItsListenerOnce)
{
	PauseChanges = 0;
	SetGamePauseListener([] { ++PauseChanges; });
	const struct
	{
		int pause;
		int changed;
		int paused;
	} steps[] = {{1, 1, 1}, {1, 0, 1}, {0, 1, 0}, {0, 0, 0}, {5, 1, 1}, {0, 1, 0}};
	i32 told = 0;
	for (const auto& step : steps)
	{
		SCOPED_TRACE(step.pause);
		EXPECT_EQ(PauseGameThread(step.pause), step.changed);
		told += step.changed;
		EXPECT_EQ(PauseChanges, told);
		EXPECT_EQ(IsGamePaused(), step.paused);
	}
	SetGamePauseListener(nullptr);
	EXPECT_EQ(PauseGameThread(1), 1) << "no listener: the pause still changes";
	EXPECT_EQ(PauseGameThread(0), 1);
	EXPECT_EQ(PauseChanges, told);
}

// The network session's hook holds a tick only while it answers 0; without one every tick runs.
TEST_F(GameClockTest, TheNetworkHookDecidesWhetherATickRuns)
{
	EXPECT_EQ(MayRunNetworkTick(), 1);
	SetNetworkTickHook([] { return 0; });
	EXPECT_EQ(MayRunNetworkTick(), 0);
	SetNetworkTickHook([] { return 1; });
	EXPECT_EQ(MayRunNetworkTick(), 1);
	SetNetworkTickHook(nullptr);
	EXPECT_EQ(MayRunNetworkTick(), 1);
}
} // namespace
