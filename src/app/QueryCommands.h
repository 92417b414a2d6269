/** @file
 * Console commands that print what the player sees: the screen shown, its windows and controls, the pointer, and the
 * units and buildings on the local player's level with their places on the screen, the active view's camera, the
 * game's tick, and the network session's players.
 * They answer a person at the console, and a test that drives the program as a player does reads its state through
 * them instead of looking into the program's memory.
 *
 * Threading: main thread or any thread, holding the world semaphore, as every console line.
 */
#pragma once

/** Registers "Query.Screen", "Query.Windows", "Query.Pointer", "Query.Objects", "Query.Camera", "Query.State",
 * "Query.Network" and "Query.Player" with the console (nothing without one). */
void RegisterQueryCommands();
