#include "app/MainLoop.h"

#include "app/GameThread.h"
#include "app/SessionCommands.h"
#include "engine/frame/WorldRenderer.h"
#include "platform/Window.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
std::atomic<u32> FrameCount{0};
/** Set by the "Quit" command while a loop runs; the loop ends before its next frame. */
std::atomic<bool> QuitRequested{false};

void RequestQuit()
{
	QuitRequested = true;
}

/** Installs (or with null removes) the quit request under the world semaphore, as the console reads it there. */
void InstallQuitRequest(void (*request)())
{
	WorldSemaphore.acquire();
	SetQuitRequest(request);
	WorldSemaphore.release();
}

void SleepFor(u64 nanoseconds)
{
	if (nanoseconds == 0)
	{
		std::this_thread::yield();
		return;
	}
	std::this_thread::sleep_for(std::chrono::nanoseconds(nanoseconds));
}
} // namespace

u32 RunMainLoop(const CMainLoopHooks& hooks)
{
	i32 (*const pump)() = hooks.pump ? hooks.pump : &PumpWindowEvents;
	void (*const frame)() = hooks.frame ? hooks.frame : &RunFrame;
	void (*const sleep)(u64) = hooks.sleep ? hooks.sleep : &SleepFor;
	u32 frames = 0;
	QuitRequested = false;
	InstallQuitRequest(&RequestQuit);
	while (pump() == 0 && !QuitRequested)
	{
		WorldSemaphore.acquire();
		const u64 start = GameClockNow();
		SetFrameStartTime(start);
		frame();
		if (!IsGameThreadRunning() || IsGamePaused())
		{
			UpdateGameSound();
		}
		++FrameCount;
		++frames;
		const u64 tickSeen = GetNextTickTime();
		WorldSemaphore.release();

		const u64 due = start + GetFramePeriod();
		const u64 now = GameClockNow();
		sleep(due > now ? due - now : 0);
		// Frame lock: frames and ticks alternate, as long as there is a running thread to tick.
		while (GetCatchUpBound() == 0 && GetNextTickTime() == tickSeen && IsGameThreadRunning() && !IsGamePaused())
		{
			if (pump() != 0 || QuitRequested)
			{
				InstallQuitRequest(nullptr);
				(void)StartStopGameThread(0);
				return frames;
			}
			sleep(0);
		}
	}
	InstallQuitRequest(nullptr);
	(void)StartStopGameThread(0);
	return frames;
}

u32 GetFrameCount()
{
	return FrameCount;
}

void RunFrame()
{
	RenderFrame();
}
