/** @file
 * The session's game mode: what everything below the program reads of it. The session (app/Session.h) switches it;
 * the simulation, the views, the sound and the interface only read it.
 *
 * Read and written under the world semaphore, like the rest of the session's state.
 */
#pragma once

/** The game modes. The game thread runs in the modes below eModeFrontEnd. */
enum EGameMode : int
{
	eModeCampaign = 0, ///< a campaign game
	eModeCustom = 1,   ///< a custom single-player game
	eModeNetwork = 2,  ///< a network game (its ticks keep an absolute schedule)
	eModeEditor = 3,   ///< the map editor
	eModeFrontEnd = 4, ///< the front-end screens
	eModeStartUp = 5,  ///< start-up, set at each pass of the program's outer loop
};

/** The mode the session is in; 5 (start-up) until the first switch. */
extern int GameMode;
