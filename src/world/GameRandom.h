/** @file
 * The game-wide random generator: one seed that the scripts and the game's own code advance with the same rule, so
 * that every peer of a network game draws the same numbers in the same order.
 *
 * Game thread only (ticks, orders, scripts), under the world semaphore; save games keep the seed (app/SaveGame).
 */
#pragma once

#include "platform/Types.h"

/** The seed; 1 at program start. */
extern i32 GameRandomSeed;

/** seed = seed x 214013 + 2531011 (wrapping), then bits 16-30 of the new seed: 0 .. 32767. From seed 1 the first
 * value is 41. */
i32 NextGameRandom();

/** One value of NextGameRandom scaled to 0 .. @p n - 1 (value x n / 32768, so the top value stays inside); 0 when
 * @p n is below 1. */
i32 NextGameRandomIndex(i32 n);

/** One value of NextGameRandom as a fraction of @p n: value x n / 32767, truncated, so 0 .. @p n (the top value gives
 * @p n itself); always draws once. */
i32 NextGameRandomScaled(i32 n);

/** Sets the seed (the start of a network game sets 1). */
void SetGameRandomSeed(i32 seed);
