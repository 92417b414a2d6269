/** @file
 * The services that the program's lower libraries call upward, installed in one place: the level table's keepers of
 * level state, the campaign controller and its video player, the local view's listener of the level players (voice
 * messages, the under-attack notice, what the interface shows of the local player's buildings, units, research and
 * designs), the weather's strikes, the level loader's loading dialog, the switch of the game mode that the views and
 * the interface ask for, the game menu's options dialog, the save games and land files of the screens, and the
 * network game's teardown of the running game.
 *
 * ProgramStartUp installs them for the windowed and the headless program alike; the windowed program adds the
 * interface's own hooks around its window. A debug build reports each service that is missing after start-up.
 *
 * Main thread, at start-up, before any level is loaded.
 */
#pragma once

#include "platform/Types.h"

#include <vector>

/** Installs every service of the table (once is enough; again changes nothing). */
void InstallProgramServices();

/** The names of the services of the table that are not installed now; empty after InstallProgramServices. */
[[nodiscard]] std::vector<const char*> FindMissingProgramServices();

/** In a debug build, names each missing service on standard error; in every build answers how many are missing. */
i32 ReportMissingProgramServices();
