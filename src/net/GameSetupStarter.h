/** @file
 * The program's start of a game from a set-up record, which the set-up screens and a network game call: the program
 * installs it at start-up (app/GameStart.h, StartGameFromSetup). Until then it is null and no game starts.
 *
 * Main thread inside a frame (holding the world semaphore).
 */
#pragma once

#include "platform/Types.h"

struct CGameSetup;

/** Starts the game of a set-up record; 1 when it started, else 0. It takes the record's game-type instance over from
 * the call on. */
using GameSetupStartFunction = i32 (*)(const CGameSetup& setup);

/** The installed starter, or null (a caller then starts nothing and keeps the record's game-type instance). */
extern GameSetupStartFunction GameSetupStarter;
