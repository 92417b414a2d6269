/** @file
 * The start of the script runtime in the game: the game's host functions, handles and the rights of the host calls,
 * then the script types and the host-function table.
 *
 * Threading: start-up and tests, while no script runs.
 */
#pragma once

/**
 * Installs the game's entries of the host-function table (InstallScriptHostEntries), the handle resolvers of map
 * objects, players and missions and the rights check of the host calls, then
 * registers the script types (RegisterScriptTypes), which fills ScriptHostTable; it must be empty.
 */
void RegisterScriptBuiltins();
