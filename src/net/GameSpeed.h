/** @file
 * The game speed steps of the speed orders and the settings: the tick rate goes up or down by 5 (between 5 and 50)
 * or back to 20. In a network game the rate belongs to the game: only the orders that every machine runs (the Now
 * forms) change it there.
 *
 * Threading: any thread (the tick rate is the game clock's).
 */
#pragma once

#include "platform/Types.h"

/** The game speed steps; each answers the tick rate after the call. The Now forms skip the network test. */
i32 SpeedUpGame();
i32 SlowDownGame();
i32 ResetGameSpeed();
i32 SetGameSpeed(i32 rate);
i32 SpeedUpGameNow();
i32 SlowDownGameNow();
i32 ResetGameSpeedNow();
