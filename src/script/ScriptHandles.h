/** @file
 * Script handles: the 32-bit numbers by which scripts name host objects.
 *
 * A handle is the same number on every machine of a network game: a map object's object id + 1, a player's, mission's
 * or the campaign's number of its own. Each kind of handle is resolved by the subsystem that owns the objects, which
 * installs its resolver here (the world for map objects, the game session for players, missions and the campaign);
 * a kind without resolver resolves nothing. Host functions resolve a handle by the kind that their signature names,
 * so a number of another kind, a dead object or 0 gives null.
 *
 * Threading: under the world lock.
 */
#pragma once

#include "platform/Types.h"
#include "script/ScriptTypes.h"

class CSerializable;

/** The kinds of handles. */
enum EScriptHandleKind : u8
{
	eScriptHandleMapObject,
	eScriptHandlePlayer,
	eScriptHandleMission,
	eScriptHandleCampaign,
	/** Not a handle (integers, texts, arrays, static types). */
	eScriptHandleNone,
	eScriptHandleKindCount = eScriptHandleNone
};

/** How one kind of handle maps to objects and back. */
struct SScriptHandleResolver
{
	/** The live object that @p handle names, or null. */
	CSerializable* (*resolve)(u32 handle);
	/** The handle of @p object; 0 for null or an object that has none. */
	u32 (*handleOf)(CSerializable* object);
	/** The handle of @p object read from a save game (GetLoadedScriptHandle); null when it is handleOf's. */
	u32 (*loadedHandleOf)(CSerializable* object) = nullptr;
	/** True for @p object read from a save game when it had left the game for good by then; null: never. */
	bool (*leftForGood)(CSerializable* object) = nullptr;
};

/** Installs the resolver of @p kind (null removes it). The resolver must stay alive while installed. */
void SetScriptHandleResolver(EScriptHandleKind kind, const SScriptHandleResolver* resolver);

/** The object of @p handle of @p kind, or null (0, no resolver, no such object). */
CSerializable* ResolveScriptHandle(EScriptHandleKind kind, u32 handle);
/** The handle of @p object as a handle of @p kind; 0 for null or without resolver. */
u32 GetScriptHandle(EScriptHandleKind kind, CSerializable* object);
/**
 * The handle that a script variable read from a save game takes for @p object: as GetScriptHandle, but a map object
 * that had left the map for good when the game was saved (initialised bit clear: a dead unit still held by a script)
 * takes a number of its own that no id table entry names, as the variable of the game that was saved kept its old
 * handle, which named nothing any more. 0 for null. The kind's resolver decides (its loadedHandleOf).
 */
u32 GetLoadedScriptHandle(EScriptHandleKind kind, CSerializable* object);
/**
 * True when @p object, read from a save game, had left the game for good when the game was saved (a destroyed unit
 * still held by a weapon or a command), by the resolver of any kind; its script then names no owner.
 */
bool HasScriptObjectLeftForGood(CSerializable* object);

/** The handle kind of @p type (eScriptHandleNone for the value types, the root and the scenario base). */
EScriptHandleKind GetScriptHandleKind(EScriptTypeId type);
