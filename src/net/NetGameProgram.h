/** @file
 * What a network game asks of the program around its game: the running game torn down before the start, and the
 * game thread stopped at the end. The session's (app/Session.h, InstallNetGameProgramHooks) are installed at
 * start-up; a null member does nothing.
 *
 * Main thread, with the world semaphore held.
 */
#pragma once

#include "platform/Types.h"

/** The program's side of a network game's start and end. */
struct SNetGameProgramHooks
{
	/** Tears the running game down (levels, players, controller) before the network game starts. */
	void (*tearDownSession)() = nullptr;
	/** Stops the game thread (the caller may hold the world semaphore). */
	void (*stopGameThread)() = nullptr;
	/** The hash of the state every machine of the game holds alike (game thread, under the world semaphore); null:
	 * the machines do not compare their states. */
	u64 (*stateHash)() = nullptr;
};
extern SNetGameProgramHooks NetGameProgramHooks;
