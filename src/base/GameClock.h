/** @file
 * The game clock: the tick period, the frame pacing and the schedule the game thread follows, the pause that holds
 * the game thread, and the network session's hooks on the schedule.
 *
 * Times are nanoseconds of the monotonic clock (64-bit); tests replace the clock with SetGameClockSource. Outside
 * network games every tick is scheduled one tick period after the start of the tick before it, so a slow machine
 * plays slower; a network game keeps an absolute schedule that only a pause or a change of the tick rate restarts
 * from the present time. Extra ticks run back to back only while a tick overran its period and the current frame
 * began no more than the catch-up bound (200 ms by default) ago; a catch-up bound of 0 is the frame lock, under which
 * frames and ticks alternate.
 *
 * The clock words are shared by the main thread and the game thread without a lock; they are atomics, and a stale
 * value costs at most one early or late tick or frame. The game thread itself is the program's (app/GameThread.h).
 */
#pragma once

#include "platform/Types.h"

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
/** The game thread's start: a re-sync asked and the next tick due at @p now. */
void RestartTickSchedule(u64 now);
/** The time the next tick is due. */
[[nodiscard]] u64 GetNextTickTime();
/** 1 while a re-sync is asked (the next tick is scheduled from the present time). */
[[nodiscard]] int IsResyncRequested();
/** Puts the clock back to its start: 20 ticks and 20 frames a second, 5 catch-ups a second, counters 0. */
void ResetGameClock();

// ---- The pause ----

/** @p pause 1 holds the game thread before its next run of ticks, 0 lets it go on; either asks for a re-sync.
 * Answers 1 when the state changed (and then tells the pause listener), else 0. Any thread. */
int PauseGameThread(int pause);

/** 1 while the game stands still outside network games (paused); network games ask the network. */
int IsGamePaused();

/** Told after every change of the pause, on the caller's thread: the game thread wakes to look at it again. Null:
 * nobody is told. The game thread installs it before it starts. */
typedef void (*GamePauseListener)();
void SetGamePauseListener(GamePauseListener listener);

// ---- Network session hooks ----

/**
 * The network session's step before each game tick on the game thread (under the world semaphore). It answers 1 when
 * the tick may run; 0 holds the game thread (a turn of the session is missing): the tick does not run and the thread
 * asks again a millisecond later. Null: every tick runs. Installed while no game thread runs.
 */
typedef int (*NetworkTickHook)();
void SetNetworkTickHook(NetworkTickHook hook);
/** The game thread's question before each tick: 1 when the tick may run (no hook, or the hook answers 1). */
[[nodiscard]] int MayRunNetworkTick();
/** Told after every change of the tick rate (SetTickRate), on the caller's thread: a network session's turns follow
 * the tick period. Null: nobody is told. */
typedef void (*TickRateListener)();
void SetTickRateListener(TickRateListener listener);
