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
class CWorldObject;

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
 * handle, which named nothing any more. 0 for null.
 */
u32 GetLoadedScriptHandle(EScriptHandleKind kind, CSerializable* object);

/**
 * The map object of @p handle when it is alive (attached bit set) and its class id has every bit of @p classMask;
 * null otherwise.
 */
CWorldObject* ResolveScriptMapObject(u32 handle, u32 classMask);
/** The handle of a map object (0 for null). */
u32 GetScriptMapObjectHandle(CWorldObject* object);

/**
 * Installs the world's resolver of map-object handles: a map object's handle is its object id + 1 (0 stays null) and
 * resolves through the object id table. A map object that has no id yet takes one when its handle is asked for (a
 * loaded game's objects get theirs back only when they are placed again); a dead object, one whose id entry is gone
 * and any object that is no map object have no handle, and a handle resolves only to a live object. The script
 * runtime installs it at start-up (RegisterScriptBuiltins).
 */
void InstallScriptMapObjectResolver();

/** What the handles of a script type are: their kind and, for map objects, the class bits they must have. */
struct SScriptHandleType
{
	EScriptHandleKind kind;
	u32 classMask;
};
/** The handle kind of @p type (eScriptHandleNone for the value types, the root and the scenario base). */
SScriptHandleType GetScriptHandleType(EScriptTypeId type);
