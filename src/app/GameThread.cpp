#include "app/GameThread.h"

#include "base/Console.h"
#include "script/ScriptInstance.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

std::binary_semaphore WorldSemaphore(1);
u32 GameTickCounter = 0;

namespace
{
/** The stop event: set while the thread is not running or must end. */
std::mutex StopMutex;
std::condition_variable StopSignal;
bool StopRequested = true;

/** Counts the threads started, so that a thread that stopped itself never runs on beside a newer one. */
u32 GameThreadGeneration = 0;

std::thread GameThread;
std::thread::id GameThreadId;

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

/** The game thread's routine. */
void GameThreadProc(u32 generation)
{
	for (;;)
	{
		WorldSemaphore.acquire();
		{
			std::lock_guard<std::mutex> lock(StopMutex);
			if (MustEnd(generation))
			{
				WorldSemaphore.release();
				return;
			}
		}
		if (CConsole* console = GetConsole())
		{
			(void)console->RunScheduledConsoleLines(-1);
		}
		GameTick(0);
		WorldSemaphore.release();

		std::unique_lock<std::mutex> lock(StopMutex);
		if (StopSignal.wait_for(lock, std::chrono::milliseconds(DefaultTickPeriodMs),
								[generation] { return MustEnd(generation); }))
		{
			return;
		}
	}
}
} // namespace

void GameTick(u32 flags)
{
	(void)flags;
	++GameTickCounter;
	// Every script class starts the tick with its whole instruction budget.
	BeginScriptTick();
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
		StopRequested = false;
		// The new thread reads the stop flag under this lock before its first tick, so its id is known by then.
		GameThread = std::thread(GameThreadProc, ++GameThreadGeneration);
		GameThreadId = GameThread.get_id();
		return 1;
	}
	bool fromGameThread = false;
	{
		std::lock_guard<std::mutex> lock(StopMutex);
		if (StopRequested)
		{
			return 0;
		}
		StopRequested = true;
		fromGameThread = std::this_thread::get_id() == GameThreadId;
		GameThreadId = std::thread::id();
	}
	StopSignal.notify_all();
	if (fromGameThread)
	{
		// The thread cannot wait for itself: it ends on its own right after this tick.
		GameThread.detach();
	}
	else if (GameThread.joinable())
	{
		GameThread.join();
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
