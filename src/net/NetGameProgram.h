/** @file
 * What a network game asks of the program around its game: the running game torn down before the start, and the
 * game thread stopped at the end. The session's (app/Session.h, InstallNetGameProgramHooks) are installed at
 * start-up; a null member does nothing.
 *
 * Main thread, with the world semaphore held.
 */
#pragma once

/** The program's side of a network game's start and end. */
struct SNetGameProgramHooks
{
	/** Tears the running game down (levels, players, controller) before the network game starts. */
	void (*tearDownSession)() = nullptr;
	/** Stops the game thread (the caller may hold the world semaphore). */
	void (*stopGameThread)() = nullptr;
};
extern SNetGameProgramHooks NetGameProgramHooks;
