/** @file
 * The game thread, the world semaphore and the game tick counter.
 */
#pragma once

#include "platform/Types.h"

#include <semaphore>
#include <thread>

/**
 * The world semaphore (count 1): held by the game thread for each game tick and by the UI thread for each frame
 * with its input handling. Everything that touches the console, the object pools or commands runs under it.
 */
extern std::binary_semaphore WorldSemaphore;

/** The count of game ticks; changed by GameTick on the game thread, under the world semaphore. */
extern u32 GameTickCounter;

/** Time between two game ticks, in milliseconds (20 ticks a second). */
constexpr u32 DefaultTickPeriodMs = 50;

/** One game tick: increments GameTickCounter. Game thread, under the world semaphore. */
void GameTick(u32 flags);

/**
 * Starts (@p run 1) or stops (@p run 0) the game thread. Once per tick period the game thread takes the world
 * semaphore, runs the global console's scheduled lines (RunScheduledConsoleLines with -1), then GameTick, and
 * releases the semaphore. Answers 1 when the state changed, 0 when the thread was
 * already running or already stopped. Stopping waits for the thread to end unless the game thread stops itself;
 * the caller must not hold the world semaphore then.
 */
int StartStopGameThread(int run);

/** 1 while the game thread runs. */
int IsGameThreadRunning();

/** The id of the running game thread (a default id when it is not running). */
std::thread::id GetGameThreadId();
