/*
 * Derives periods from per-second rates and decides when game ticks are due. BeginScheduledTick
 * sets the due time, EndScheduledTick moves it on and ShouldCatchUp compares it with the present.
 * SetTickRate and a change of pause leave that time alone and raise a re-sync flag, which the next
 * BeginScheduledTick consumes.
 */
#include "base/GameClock.h"

#include "base/GameTick.h"
#include "platform/Cpu.h"

#include <atomic>
#include <mutex>

namespace
{
constexpr u64 NanosecondsPerSecond = 1000000000;
constexpr u32 DefaultRate = 20;
constexpr u32 DefaultCatchUpRate = 5;

/** The monotonic clock in nanoseconds (the performance counter counts 100 ns). */
u64 MonotonicNanoseconds()
{
	i64 count = 0;
	(void)QueryPerformanceCounter(&count);
	// The quotient is taken first (100 at 100 ns a count), which keeps the product small; the
	// result is exact only while the frequency divides a second evenly.
	return static_cast<u64>(count) * (NanosecondsPerSecond / PerformanceCounterFrequency);
}

std::atomic<GameClockSource> ClockSource{&MonotonicNanoseconds};

/** The clock words (see the header). */
std::atomic<u64> TickPeriod{NanosecondsPerSecond / DefaultRate};
std::atomic<u32> FrameRate{DefaultRate};
std::atomic<u64> FramePeriod{NanosecondsPerSecond / DefaultRate};
std::atomic<u32> CatchUpRate{DefaultCatchUpRate};
std::atomic<u64> CatchUpBound{NanosecondsPerSecond / DefaultCatchUpRate};
std::atomic<u64> NextTickTime{0};
std::atomic<u64> FrameStartTime{0};
std::atomic<int> Resync{1};
std::atomic<u32> TickRunCount{0};

/** The pause; its change and its re-sync request are made together under the lock. */
std::mutex PauseMutex;
bool Paused = false;
std::atomic<GamePauseListener> PauseListener{nullptr};

/** The network session's step before each tick (SetNetworkTickHook). */
std::atomic<NetworkTickHook> NetworkHook{nullptr};
/** Told of tick-rate changes (SetTickRateListener). */
std::atomic<TickRateListener> RateListener{nullptr};

/** Nanoseconds of one of @p perSecond events a second; 0 is taken as 1. */
u64 PeriodOf(u32 perSecond)
{
	return NanosecondsPerSecond / (perSecond ? perSecond : 1);
}
} // namespace

void SetGameClockSource(GameClockSource source)
{
	ClockSource = source ? source : &MonotonicNanoseconds;
}

u64 GameClockNow()
{
	return ClockSource.load()();
}

void SetTickRate(u32 ticksPerSecond)
{
	// Stored before the listener runs, so a listener that reads GetTickPeriod gets the new period.
	TickPeriod = PeriodOf(StoreTickRate(ticksPerSecond));
	Resync = 1;
	if (const TickRateListener listener = RateListener.load())
	{
		listener();
	}
}

u64 GetTickPeriod()
{
	return TickPeriod;
}

void SetFramePacing(u32 framesPerSecond, u32 catchUpsPerSecond)
{
	FrameRate = framesPerSecond ? framesPerSecond : 1;
	CatchUpRate = catchUpsPerSecond ? catchUpsPerSecond : 1;
	FramePeriod = PeriodOf(FrameRate);
	// Overwrites a bound of 0 too, so this call also ends a frame lock.
	CatchUpBound = PeriodOf(CatchUpRate);
}

u64 GetFramePeriod()
{
	return FramePeriod;
}

void SetFrameLock(int lock)
{
	CatchUpBound = lock ? 0 : PeriodOf(CatchUpRate);
}

u64 GetCatchUpBound()
{
	return CatchUpBound;
}

u64 AdjustGameSpeed(i32 change, i32 limit)
{
	// The cap of 999 keeps the divisor 1000 - bound at 1 or more. At 20 ticks a second and limit
	// 100, the period stays within 45454545..55555555 ns.
	const u64 bound = static_cast<u64>(limit < 0 ? 0 : (limit > 999 ? 999 : limit));
	const u64 nominal = PeriodOf(GetTickRate());
	const u64 lower = nominal * 1000 / (1000 + bound);
	const u64 upper = nominal * 1000 / (1000 - bound);
	const i64 period = static_cast<i64>(TickPeriod.load());
	// Steps build on the current period, not the nominal one: two changes of 10 turn 50000000 into
	// 50500000, then 51005000.
	const i64 moved = period + period * change / 1000;
	u64 result = moved < 0 ? 0 : static_cast<u64>(moved);
	if (result < lower)
	{
		result = lower;
	}
	else if (result > upper)
	{
		result = upper;
	}
	TickPeriod = result;
	return result;
}

void SetFrameStartTime(u64 time)
{
	FrameStartTime = time;
}

u64 GetFrameStartTime()
{
	return FrameStartTime;
}

u32 GetTickRunCount()
{
	return TickRunCount;
}

void BeginScheduledTick(u64 now, int network)
{
	if (Resync || !network)
	{
		NextTickTime = now;
		Resync = 0;
	}
}

void EndScheduledTick()
{
	// Counts from the due time, not the present: a network tick due at 1000 ms but run at 1020
	// leaves the next one due at 1050.
	NextTickTime += TickPeriod.load();
	++TickRunCount;
}

int ShouldCatchUp(u64 now)
{
	const u64 bound = CatchUpBound;
	// With a 200 ms bound and a frame begun at 1000 ms, a tick due at 1050 is caught up at 1200
	// but not at 1201.
	return bound != 0 && NextTickTime.load() < now && now <= FrameStartTime.load() + bound ? 1 : 0;
}

void RestartTickSchedule(u64 now)
{
	// The request stays set, so the first BeginScheduledTick puts its own time in place of this
	// one.
	Resync = 1;
	NextTickTime = now;
}

u64 GetNextTickTime()
{
	return NextTickTime;
}

int IsResyncRequested()
{
	return Resync;
}

void ResetGameClock()
{
	// Going through SetTickRate also tells the rate listener and leaves a re-sync requested;
	// pause, hooks and clock source stay as they are.
	SetTickRate(DefaultRate);
	SetFramePacing(DefaultRate, DefaultCatchUpRate);
	NextTickTime = 0;
	FrameStartTime = 0;
	TickRunCount = 0;
}

int PauseGameThread(int pause)
{
	{
		std::lock_guard<std::mutex> lock(PauseMutex);
		if (Paused == (pause != 0))
		{
			return 0;
		}
		Paused = pause != 0;
		Resync = 1;
	}
	// Called after the lock is released, so the listener can call IsGamePaused without deadlocking
	// on PauseMutex.
	if (const GamePauseListener listener = PauseListener.load())
	{
		listener();
	}
	return 1;
}

int IsGamePaused()
{
	std::lock_guard<std::mutex> lock(PauseMutex);
	return Paused ? 1 : 0;
}

void SetGamePauseListener(GamePauseListener listener)
{
	PauseListener = listener;
}

void SetNetworkTickHook(NetworkTickHook hook)
{
	NetworkHook = hook;
}

int MayRunNetworkTick()
{
	const NetworkTickHook hook = NetworkHook.load();
	return !hook || hook() ? 1 : 0;
}

void SetTickRateListener(TickRateListener listener)
{
	RateListener = listener;
}
