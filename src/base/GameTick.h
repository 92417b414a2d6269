/** @file
 * The game's tick count and tick rate: what the simulation and its views read of the game clock. The game thread
 * (app/GameThread.h) advances the count, the game clock (base/GameClock.h) sets the rate; lower folders read them.
 */
#pragma once

#include "platform/Types.h"

/** The count of game ticks; changed by the game tick on the game thread, under the world semaphore. */
extern u32 GameTickCounter;

/** When set, the next game tick passes all three update flags (saved with the game). */
extern int FullTickRequest;

/** Sets the full-tick request (alliances or vision changed). */
void RequestFullTick();

/** The stored tick rate (ticks per second, never 0). */
[[nodiscard]] u32 GetTickRate();

/** Stores the tick rate (0 is taken as 1) and answers the stored value; the game clock derives its period from it. */
u32 StoreTickRate(u32 ticksPerSecond);
