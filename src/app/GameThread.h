/** @file
 * The game thread, the world semaphore, the game tick counter and the game clock.
 *
 * Times are nanoseconds of the monotonic clock (64-bit); tests replace the clock with SetGameClockSource. Outside
 * network games every tick is scheduled one tick period after the start of the tick before it, so a slow machine
 * plays slower; a network game keeps an absolute schedule that only a pause or a change of the tick rate restarts
 * from the present time. Extra ticks run back to back only while a tick overran its period and the current frame
 * began no more than the catch-up bound (200 ms by default) ago; a catch-up bound of 0 is the frame lock, under which
 * frames and ticks alternate.
 *
 * The clock words are shared by the main thread and the game thread without a lock; they are atomics, and a stale
 * value costs at most one early or late tick or frame.
 */
#pragma once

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

/** Time between two game ticks at the default rate, in milliseconds (20 ticks a second). */
constexpr u32 DefaultTickPeriodMs = 50;
/** Nanoseconds per millisecond. */
constexpr u64 NanosecondsPerMs = 1000000;

// ---- The game clock ----

/** A source of monotonic time in nanoseconds. */
using GameClockSource = u64 (*)();
/** Replaces the clock (null: the monotonic clock again). Tests only, while no game thread runs. */
void SetGameClockSource(GameClockSource source);
/** The present time in nanoseconds. */
[[nodiscard]] u64 GameClockNow();

/** Stores the tick rate (ticks per second, 0 is taken as 1), sets the tick period from it and asks for a re-sync. */
void SetTickRate(u32 ticksPerSecond);
/** The current tick period in nanoseconds. */
[[nodiscard]] u64 GetTickPeriod();
/** Stores the frame rate and the catch-ups per second (0 is taken as 1): the frame period and the catch-up bound. */
void SetFramePacing(u32 framesPerSecond, u32 catchUpsPerSecond);
/** The frame period in nanoseconds. */
[[nodiscard]] u64 GetFramePeriod();
/** @p lock 1: catch-up bound 0 (one tick per frame); 0: the bound of the stored catch-ups per second again. */
void SetFrameLock(int lock);
/** The catch-up bound in nanoseconds (0 under the frame lock). */
[[nodiscard]] u64 GetCatchUpBound();
/**
 * Moves the tick period by @p change per mille of itself, kept within N x 1000 / (1000 + @p limit) ..
 * N x 1000 / (1000 - @p limit) of the nominal period N (the network client follows the host's pace with it).
 * @p limit is taken within 0..999. Answers the new period. Does not re-sync.
 */
u64 AdjustGameSpeed(i32 change, i32 limit);
/** The main loop's start of a frame: the frame start time the catch-up bound counts from. */
void SetFrameStartTime(u64 time);
/** The time the main loop began its current frame. */
[[nodiscard]] u64 GetFrameStartTime();
/** Ticks run by the game thread. */
[[nodiscard]] u32 GetTickRunCount();

/**
 * The schedule of one run of ticks, as the game thread follows it; tests drive it with their own times.
 * BeginScheduledTick: when re-sync is asked or the game is not a network game (@p network 0), the next tick time
 * becomes @p now (and the re-sync request is cleared). EndScheduledTick: the next tick time moves on by one tick
 * period. ShouldCatchUp: 1 when another tick is to run at once (the next tick time lies before @p now, @p now is
 * within the catch-up bound of the frame start, and the bound is not 0).
 */
void BeginScheduledTick(u64 now, int network);
void EndScheduledTick();
[[nodiscard]] int ShouldCatchUp(u64 now);
/** The time the next tick is due. */
[[nodiscard]] u64 GetNextTickTime();
/** 1 while a re-sync is asked (the next tick is scheduled from the present time). */
[[nodiscard]] int IsResyncRequested();
/** Puts the clock back to its start: 20 ticks and 20 frames a second, 5 catch-ups a second, counters 0. */
void ResetGameClock();

// ---- The game thread ----

/**
 * Starts (@p run 1) or stops (@p run 0) the game thread. The game thread waits while paused, takes the world
 * semaphore, runs the global console's scheduled lines (RunScheduledConsoleLines with -1), the sound update and
 * GameTick for each tick of a run (see the schedule above), releases the semaphore and waits for the next tick; every
 * wait also ends on a stop. Answers 1 when the state changed, 0 when the thread was already running or already
 * stopped. Stopping waits for the thread to end unless the game thread stops itself; the caller may hold the world
 * semaphore (a frame that ends the game), since the thread gives up its wait for it on a stop.
 * A thread that cannot be started leaves the state stopped and answers 0.
 */
int StartStopGameThread(int run);

/** The function that starts threads (null: StartThread again). Tests only, while no game thread runs. */
typedef ThreadHandle (*ThreadStarter)(ThreadRoutine routine, void* argument);
void SetGameThreadStarter(ThreadStarter starter);

/** @p pause 1 holds the game thread before its next run of ticks, 0 lets it go on; either asks for a re-sync.
 * Answers 1 when the state changed, else 0. */
int PauseGameThread(int pause);

/** 1 while the game stands still outside network games (paused); network games ask the network. */
int IsGamePaused();

/** 1 while the game thread runs. */
int IsGameThreadRunning();

/** The id of the running game thread (a default id when it is not running). */
std::thread::id GetGameThreadId();

/**
 * One update of the sound system: from the main loop while the game thread stands, else once per tick on the game
 * thread. The sound system's own update comes here; until it exists the updates are only counted.
 */
void UpdateGameSound();

// ---- Network session hooks ----

/**
 * The network session's step before each game tick on the game thread (under the world semaphore). It answers 1 when
 * the tick may run; 0 holds the game thread (a turn of the session is missing): the tick does not run and the thread
 * asks again a millisecond later. Null: every tick runs. Installed while no game thread runs.
 */
typedef int (*NetworkTickHook)();
void SetNetworkTickHook(NetworkTickHook hook);
/** Told after every change of the tick rate (SetTickRate), on the caller's thread: a network session's turns follow
 * the tick period. Null: nobody is told. */
typedef void (*TickRateListener)();
void SetTickRateListener(TickRateListener listener);
