/** @file
 * The constant parts of the host-function table (ScriptHostEntries*.cpp); ScriptHostEntries.cpp joins them with the
 * text families into the whole table. Only the table's own sources include this header.
 */
#pragma once

#include "platform/Types.h"
#include "script/ScriptHostTable.h"

/** Indexes 0-351, in index order. */
extern const SScriptHostEntry ScriptHostUnitEntries[];
extern const i32 ScriptHostUnitEntriesCount;
/** Indexes 352-1223 without the text families, in index order. */
extern const SScriptHostEntry ScriptHostScenarioEntries[];
extern const i32 ScriptHostScenarioEntriesCount;
/** Gives every entry of @p entries (ScriptHostFunctionCount of them, in index order) its rights and its cost. */
void ClassifyScriptHostEntries(SScriptHostEntry* entries);
