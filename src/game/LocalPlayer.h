/** @file
 * The level player whose view this machine shows, for the code below the game controller that draws or decides by
 * it (the status bars, the terrain's fog, the script calls that act only for the local player). The controller knows
 * it; the program installs LocalPlayerSource at start-up to ask the current controller. Until then there is none.
 *
 * Main thread and game thread, under the world semaphore.
 */
#pragma once

class CLevelPlayer;

/** Answers the local view's level player, or null; null while not installed. Not owned, not counted. */
extern CLevelPlayer* (*LocalPlayerSource)();

/** The local view's level player: null when there is none or no source is installed. */
[[nodiscard]] CLevelPlayer* GetLocalLevelPlayer();
