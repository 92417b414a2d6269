/** @file
 * The session's console commands: "Quit", and the hidden commands that change a single-player game. The hidden
 * commands do nothing until the enabling command was accepted with its key combination held, and never in a network
 * game; "All_are_seen" alone works in any mode.
 *
 * Threading: the console runs its commands under the world semaphore.
 */
#pragma once

#include "platform/Types.h"

/** The cheat state; ResetCheats puts it back at every start of a game. */
struct SCheatState
{
	i32 enabled = 0;
	/** When set, the world renderer draws the objects the local player cannot see. */
	i32 drawHiddenObjects = 0;
};
extern SCheatState Cheats;

/** Cheats off, instant research off, research divisors 1, hidden objects not drawn. */
void ResetCheats();

/** The check of the enabling command: 1 while its key combination is held (installed by the input layer). */
using CheatKeysHeldFunction = i32 (*)();
void SetCheatKeysHeld(CheatKeysHeldFunction function);
/** The program's check: left Ctrl and left Shift held, right Ctrl, right Shift and both Alt keys up, as the input
 * poll last saw the keyboard (gui/KeyboardState.h). */
[[nodiscard]] i32 CheatKeysHeldOnKeyboard();
/** What "Quit" does: asks the main loop to end (installed by the program; null does nothing). */
void SetQuitRequest(void (*request)());

/** The cell under the active camera's target point: 1 and (@p x, @p y), or 0 without a view (installed by the 3D
 * engine; without it the commands take the centre of the current level). */
using CheatViewCentreFunction = i32 (*)(i32& x, i32& y);
void SetCheatViewCentre(CheatViewCentreFunction function);

/** Registers the commands with the global console (once at start-up). */
void RegisterSessionCommands();
