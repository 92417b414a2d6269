/** @file
 * Script and texture cache listings: the unit scripts by GUID with their display names and script kinds, the scripts
 * that fit an object, and the GUIDs of the scripts and textures this machine holds (installed and received from other
 * players into the cache folder), which players compare before a network game.
 *
 * A script's kind is the number in its file header: 2 armed unit, 3 sapper, 4 miner, 5 container transporter,
 * 6 repairer, 7 supply transporter, 8 builder, 9 armed flying unit, 10 unarmed unit, 11 platoon; bit 0x1000 marks a
 * script that may be given but is left out of the choice lists.
 *
 * Scripts in the cache came from other players: one is listed, and found suitable, only when its header carries a
 * GUID and its body passes the script reader's checks (ReadEcoFile), so a damaged or hostile file is never offered.
 *
 * Threading: main thread under the world semaphore.
 */
#pragma once

#include "base/CountedString.h"
#include "base/DynArray.h"
#include "base/Guid.h"
#include "platform/Types.h"

class CWorldObject;

/** Bit of a script kind: the script is left out of the choice lists. */
constexpr i32 ScriptKindHidden = 0x1000;

/** 1 when a script of @p kind drives an object of @p classId (armed and flying as GetObjectKindFlags says); without
 * @p exact the hidden bit is ignored, with it a hidden kind fits nothing. */
i32 ScriptKindFits(u32 classId, i32 kind, i32 armed, i32 flying, i32 exact);
/** ScriptKindFits for @p object's class and flags; 0 for null. */
i32 ScriptKindFitsObjectOf(CWorldObject* object, i32 kind, i32 exact);
/** The kind of the script file of @p guid in @p kind: 1, or 0 when there is no such file or it is a cached one that
 * fails the checks. */
i32 FindUnitScriptKind(const GUID& guid, i32& kind);
/** 1 when the script file of @p guid exists (a cached one passing the checks) and its kind fits @p object. */
i32 IsUnitScriptSuitable(CWorldObject* object, const GUID& guid, i32 exact);

/** Empties the lists, then appends GUID, display name and kind of every unit script ("Scripts\Units\*.eco"). */
void ListUnitScripts(CDynArray<GUID>& guids, CDynArray<CCountedString>& names, CDynArray<i32>& kinds);
/** The unit scripts whose kind fits exactly, the object's default script moved to the front. */
void ListScriptsForObject(u32 classId, i32 armed, i32 flying, CDynArray<GUID>& guids, CDynArray<CCountedString>& names);
/** The unit scripts' GUIDs (@p unitCount of them), then those of the cached scripts that pass the checks. */
void ListCachedScriptGuids(CDynArray<GUID>& guids, i32& unitCount);
/** The GUIDs of the cached textures ("Cache\*.tex"). */
void ListCachedTextureGuids(CDynArray<GUID>& guids);
