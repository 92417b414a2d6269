#include "app/GameThread.h"

#include "app/Session.h"
#include "base/Console.h"
#include "platform/Cpu.h"
#include "platform/Thread.h"
#include "sound/SoundUpdate.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

std::binary_semaphore WorldSemaphore(1);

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

/** Nanoseconds of one of @p perSecond events a second; 0 is taken as 1. */
u64 PeriodOf(u32 perSecond)
{
	return NanosecondsPerSecond / (perSecond ? perSecond : 1);
}

/** The stop event (set while the thread is not running or must end) and the run event (reset while paused). */
std::mutex StopMutex;
std::condition_variable StopSignal;
bool StopRequested = true;
bool Paused = false;

/** Counts the threads started, so that a thread that stopped itself never runs on beside a newer one. */
u32 GameThreadGeneration = 0;

ThreadHandle GameThread = nullptr;
std::thread::id GameThreadId;
std::atomic<ThreadStarter> Starter{&StartThread};
/** The network session's step before each tick (SetNetworkTickHook). */
std::atomic<NetworkTickHook> NetworkHook{nullptr};
/** Told of tick-rate changes (SetTickRateListener). */
std::atomic<TickRateListener> RateListener{nullptr};

bool IsStopRequested()
{
	std::lock_guard<std::mutex> lock(StopMutex);
	return StopRequested;
}

/** 1 when the thread of @p generation must end. Called with StopMutex held. */
bool MustEnd(u32 generation)
{
	return StopRequested || generation != GameThreadGeneration;
}

/** 1 when the thread of @p generation must end; takes the lock. */
bool MustEndNow(u32 generation)
{
	std::lock_guard<std::mutex> lock(StopMutex);
	return MustEnd(generation);
}

bool IsRunning(u32 generation)
{
	std::lock_guard<std::mutex> lock(StopMutex);
	return !MustEnd(generation) && !Paused;
}

/** The game thread's routine; @p argument carries the thread's generation. */
void GameThreadProc(void* argument)
{
	const u32 generation = static_cast<u32>(reinterpret_cast<uintptr_t>(argument));
	{
		std::lock_guard<std::mutex> lock(StopMutex);
		if (generation == GameThreadGeneration)
		{
			GameThreadId = std::this_thread::get_id();
		}
	}
	Resync = 1;
	NextTickTime = GameClockNow();
	for (;;)
	{
		{
			// Held here while paused, until it goes on or must end.
			std::unique_lock<std::mutex> lock(StopMutex);
			StopSignal.wait(lock, [generation] { return MustEnd(generation) || !Paused; });
			if (MustEnd(generation))
			{
				return;
			}
		}
		// The world semaphore or the stop, whichever comes first: a thread that stops the game while it holds the
		// semaphore is not kept waiting.
		while (!WorldSemaphore.try_acquire_for(std::chrono::milliseconds(1)))
		{
			if (MustEndNow(generation))
			{
				return;
			}
		}
		if (MustEndNow(generation))
		{
			WorldSemaphore.release();
			return;
		}
		bool held = false;
		do
		{
			BeginScheduledTick(GameClockNow(), GameMode == eModeNetwork);
			// Network session hooks: a missing turn holds the tick; the clock keeps its schedule, so the ticks held
			// back run as catch-ups once the turn is there.
			const NetworkTickHook hook = NetworkHook.load();
			if (hook && !hook())
			{
				held = true;
				break;
			}
			if (CConsole* console = GetConsole())
			{
				(void)console->RunScheduledConsoleLines(-1);
			}
			UpdateGameSound();
			(void)GameTick(0);
			EndScheduledTick();
		} while (ShouldCatchUp(GameClockNow()) && IsRunning(generation));
		const u64 frameSeen = FrameStartTime;
		WorldSemaphore.release();
		if (MustEndNow(generation))
		{
			return;
		}

		if (held)
		{
			std::unique_lock<std::mutex> lock(StopMutex);
			if (StopSignal.wait_for(lock, std::chrono::milliseconds(1), [generation] { return MustEnd(generation); }))
			{
				return;
			}
			continue;
		}
		const i64 wait = static_cast<i64>(NextTickTime.load() - GameClockNow());
		if (wait > 0 && !Resync)
		{
			std::unique_lock<std::mutex> lock(StopMutex);
			if (StopSignal.wait_for(lock, std::chrono::nanoseconds(wait), [generation] { return MustEnd(generation); }))
			{
				return;
			}
		}
		else
		{
			std::this_thread::yield();
		}
		// Frame lock: one tick per frame, until a new frame began or the thread must end or pauses.
		while (CatchUpBound == 0 && FrameStartTime == frameSeen && IsRunning(generation))
		{
			std::this_thread::yield();
		}
	}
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
	const u64 bound = static_cast<u64>(limit < 0 ? 0 : (limit > 999 ? 999 : limit));
	const u64 nominal = PeriodOf(GetTickRate());
	const u64 lower = nominal * 1000 / (1000 + bound);
	const u64 upper = nominal * 1000 / (1000 - bound);
	const i64 period = static_cast<i64>(TickPeriod.load());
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
	NextTickTime += TickPeriod.load();
	++TickRunCount;
}

int ShouldCatchUp(u64 now)
{
	const u64 bound = CatchUpBound;
	return bound != 0 && NextTickTime.load() < now && now <= FrameStartTime.load() + bound ? 1 : 0;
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
	SetTickRate(DefaultRate);
	SetFramePacing(DefaultRate, DefaultCatchUpRate);
	NextTickTime = 0;
	FrameStartTime = 0;
	TickRunCount = 0;
}

int StartStopGameThread(int run)
{
	if (run)
	{
		std::lock_guard<std::mutex> lock(StopMutex);
		if (!StopRequested)
		{
			return 0;
		}
		// The new thread notes its id under this lock before its first tick.
		const u32 generation = ++GameThreadGeneration;
		ThreadHandle thread =
			Starter.load()(&GameThreadProc, reinterpret_cast<void*>(static_cast<uintptr_t>(generation)));
		if (thread == nullptr)
		{
			// No thread: the state stays stopped, so that a later stop does not wait for a thread that never ran.
			return 0;
		}
		StopRequested = false;
		GameThread = thread;
		return 1;
	}
	bool fromGameThread = false;
	ThreadHandle thread = nullptr;
	{
		std::lock_guard<std::mutex> lock(StopMutex);
		if (StopRequested)
		{
			return 0;
		}
		StopRequested = true;
		fromGameThread = std::this_thread::get_id() == GameThreadId;
		GameThreadId = std::thread::id();
		thread = GameThread;
		GameThread = nullptr;
	}
	StopSignal.notify_all();
	if (fromGameThread)
	{
		// The thread cannot wait for itself: it ends on its own right after this tick.
		DetachThread(thread);
	}
	else
	{
		JoinThread(thread);
	}
	return 1;
}

int PauseGameThread(int pause)
{
	{
		std::lock_guard<std::mutex> lock(StopMutex);
		if (Paused == (pause != 0))
		{
			return 0;
		}
		Paused = pause != 0;
		Resync = 1;
	}
	StopSignal.notify_all();
	return 1;
}

int IsGamePaused()
{
	std::lock_guard<std::mutex> lock(StopMutex);
	return Paused ? 1 : 0;
}

int IsGameThreadRunning()
{
	return IsStopRequested() ? 0 : 1;
}

std::thread::id GetGameThreadId()
{
	std::lock_guard<std::mutex> lock(StopMutex);
	return GameThreadId;
}

void SetGameThreadStarter(ThreadStarter starter)
{
	Starter = starter ? starter : &StartThread;
}

void UpdateGameSound()
{
	UpdateSound();
}

void SetNetworkTickHook(NetworkTickHook hook)
{
	NetworkHook = hook;
}

void SetTickRateListener(TickRateListener listener)
{
	RateListener = listener;
}
