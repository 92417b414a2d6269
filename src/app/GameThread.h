/** @file
 * The game thread and the world semaphore. The thread follows the schedule of the game clock and holds still while the
 * game is paused (both base/GameClock.h); the tick count and rate it advances are in base/GameTick.h.
 */
#pragma once

#include "base/GameClock.h"
#include "base/GameTick.h"
#include "platform/Thread.h"
#include "platform/Types.h"

#include <semaphore>
#include <thread>

/**
 * The world semaphore (count 1): held by the game thread for each run of game ticks and by the UI thread for each
 * frame with its input handling. Everything that touches the console, the object pools or commands runs under it.
 */
extern std::binary_semaphore WorldSemaphore;

// ---- The game thread ----

/**
 * Starts (@p run 1) or stops (@p run 0) the game thread. The game thread waits while paused, takes the world
 * semaphore, runs the global console's scheduled lines (RunScheduledConsoleLines with -1), the sound update and
 * GameTick for each tick of a run (the schedule of base/GameClock.h), releases the semaphore and waits for the next
 * tick; every wait also ends on a stop. Answers 1 when the state changed, 0 when the thread was already running or
 * already stopped. Stopping waits for the thread to end unless the game thread stops itself; the caller may hold the
 * world semaphore (a frame that ends the game), since the thread gives up its wait for it on a stop. A thread that
 * cannot be started leaves the state stopped and answers 0.
 */
int StartStopGameThread(int run);

/** The function that starts threads (null: StartThread again). Tests only, while no game thread runs. */
typedef ThreadHandle (*ThreadStarter)(ThreadRoutine routine, void* argument);
void SetGameThreadStarter(ThreadStarter starter);

/** 1 while the game thread runs. */
int IsGameThreadRunning();

/** The id of the running game thread (a default id when it is not running). */
std::thread::id GetGameThreadId();

/**
 * One update of the sound system: from the main loop while the game thread stands, else once per tick on the game
 * thread. The sound system's own update comes here; until it exists the updates are only counted.
 */
void UpdateGameSound();
