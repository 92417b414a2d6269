/** @file
 * The interface's block in save games: the hooks with which the save and the load (app/SaveGame.h) write and read it.
 * The windowed program's interface installs them (InstallInterfaceHooks); without them a save game has no interface
 * block (the headless program).
 *
 * Main thread, under the world semaphore.
 */
#pragma once

#include "platform/Types.h"

class CObjectArchive;

/** Where the interface keeps its block of a save game; both null: no block. `load` reads the block while the
 * loaded game is not installed yet; `loaded` follows every load that read a body: 1 after the loaded game was
 * installed (the interface's views for it exist only from then), 0 when it was refused and the session went back to
 * the front end. */
struct SSaveInterfaceHooks
{
	i32 (*save)(CObjectArchive& archive) = nullptr;
	i32 (*load)(CObjectArchive& archive) = nullptr;
	void (*loaded)(i32 loaded) = nullptr;
};
/** The installed hooks, as the save and the load call them. */
extern SSaveInterfaceHooks SaveInterfaceHooks;
/** Installs @p hooks (an empty record: none). */
void SetSaveInterfaceHooks(const SSaveInterfaceHooks& hooks);
