#include "app/GameThread.h"

#include "app/Session.h"
#include "base/Console.h"
#include "base/GameMode.h"
#include "platform/Thread.h"
#include "sound/SoundUpdate.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

std::binary_semaphore WorldSemaphore(1);

namespace
{
/** The stop event (set while the thread is not running or must end); the pause (base/GameClock.h) wakes the thread
 * through it too. */
std::mutex StopMutex;
std::condition_variable StopSignal;
bool StopRequested = true;

/** Counts the threads started, so that a thread that stopped itself never runs on beside a newer one. */
u32 GameThreadGeneration = 0;

ThreadHandle GameThread = nullptr;
std::thread::id GameThreadId;
std::atomic<ThreadStarter> Starter{&StartThread};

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
	return !MustEnd(generation) && !IsGamePaused();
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
	RestartTickSchedule(GameClockNow());
	for (;;)
	{
		{
			// Held here while paused, until it goes on or must end.
			std::unique_lock<std::mutex> lock(StopMutex);
			StopSignal.wait(lock, [generation] { return MustEnd(generation) || !IsGamePaused(); });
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
		// A pause that came while the thread waited for the semaphore (a frame paused the game and showed it) holds
		// the thread before its next tick: the world stays as the paused frame left it.
		if (IsGamePaused())
		{
			WorldSemaphore.release();
			continue;
		}
		bool held = false;
		do
		{
			BeginScheduledTick(GameClockNow(), GameMode == eModeNetwork);
			// Network session hooks: a missing turn holds the tick; the clock keeps its schedule, so the ticks held
			// back run as catch-ups once the turn is there.
			if (!MayRunNetworkTick())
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
		const u64 frameSeen = GetFrameStartTime();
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
		const i64 wait = static_cast<i64>(GetNextTickTime() - GameClockNow());
		if (wait > 0 && !IsResyncRequested())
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
		while (GetCatchUpBound() == 0 && GetFrameStartTime() == frameSeen && IsRunning(generation))
		{
			std::this_thread::yield();
		}
	}
}
/** The pause listener: the lock taken between the change and the signal, so that a thread about to wait cannot miss
 * it. */
void WakeGameThread()
{
	{
		std::lock_guard<std::mutex> lock(StopMutex);
	}
	StopSignal.notify_all();
}
} // namespace

int StartStopGameThread(int run)
{
	if (run)
	{
		std::lock_guard<std::mutex> lock(StopMutex);
		if (!StopRequested)
		{
			return 0;
		}
		SetGamePauseListener(&WakeGameThread);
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
