/** @file
 * The game's side of the host-function table (script/ScriptHostTable.h): its 1,224 entries, joined once from the
 * constant lists of the unit and the scenario types and the four text families, and the random built-in, which draws
 * from the game's generator.
 *
 * Threading: the entries are constant; the random built-in runs on the game thread, under the world lock.
 */
#pragma once

#include "platform/Types.h"
#include "script/ScriptHostTable.h"

class CHostCall;

/**
 * The game's entries, ScriptHostFunctionCount of them in index order. Joined on first use; an index that no list or
 * family fills, or that two fill, stops the program with a message on the standard error.
 */
const SScriptHostEntry* GetScriptHostEntries();
/** Installs the game's entries in the script runtime (SetScriptHostEntries). Start-up and tests. */
void InstallScriptHostEntries();

/** 0 .. @p n - 1 from the game random generator (world/GameRandom.h); 0 without drawing when @p n is 0 or less. */
i32 ScriptRandom(i32 n);
/** Host code of the random built-in. */
u32 HostScriptRandom(CHostCall& call);
