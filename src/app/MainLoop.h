/** @file
 * The main thread's loop: serve the window, draw a frame under the world semaphore, wait for the next frame. The
 * game thread (app/GameThread.h) runs the ticks between the frames.
 *
 * The frame's own work sits behind RunFrame, the one place that calls the renderer's frame; the sound update behind
 * UpdateGameSound (app/GameThread.h).
 */
#pragma once

#include "platform/Types.h"

/** What the main loop calls; tests give their own. A null entry is the default below. */
struct CMainLoopHooks
{
	/** Serves the queued window events; 1 when the program is to quit (default PumpWindowEvents). */
	i32 (*pump)() = nullptr;
	/** The frame's work, called under the world semaphore (default RunFrame). */
	void (*frame)() = nullptr;
	/** Waits @p nanoseconds (0: gives up the processor once); the default sleeps. */
	void (*sleep)(u64 nanoseconds) = nullptr;
};

/**
 * Runs frames until the pump asks to quit or the "Quit" command was given (the loop installs itself as the command's
 * quit request while it runs), then stops the game thread (without holding the world semaphore) and
 * returns. Each frame: the pump, the world semaphore, the frame start time, the frame's work, the sound update while
 * the game thread stands (stopped or paused), the frame counter, the semaphore released; then a wait until one frame
 * period after the frame's start. Under the frame lock (catch-up bound 0) the loop also waits until the game thread
 * ran its tick, unless the thread is stopped, paused or the pump or "Quit" asks to quit meanwhile, so that no wait
 * hangs. Answers the number of frames drawn.
 */
u32 RunMainLoop(const CMainLoopHooks& hooks);

/** Frames drawn by the main loop since the start of the process. */
[[nodiscard]] u32 GetFrameCount();

/** One frame of the renderer that runs (nothing while none runs): begin, clear to black, end and show. */
void RunFrame();
