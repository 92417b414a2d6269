/** @file
 * The session's switch of the game mode, as the views and the interface ask for it: the first frame at start-up
 * moves to the front end, and so does the interface once a finished game's windows are closed. The session
 * (SetGameMode) is installed at start-up; null: the mode stays as it is.
 *
 * Main thread, inside the frame's hold of the world semaphore.
 */
#pragma once

/** Switches the session to game mode @p mode (an EGameMode), with the switch's teardown and the game thread. */
extern void (*GameModeSwitch)(int mode);

/** Asks the installed switch for @p mode; nothing without one. */
void SwitchGameMode(int mode);
