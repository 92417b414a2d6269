/** @file
 * Map objects as scripts name them: the world's resolver of map-object handles, and the questions of the host code
 * about the map object a handle names.
 *
 * A map object's handle is its object id + 1 (0 stays null) and resolves through the object id table. A map object
 * that has no id yet takes one when its handle is asked for (a loaded game's objects get theirs back only when they
 * are placed again); a dead object, one whose id entry is gone and any object that is no map object have no handle,
 * and a handle resolves only to a live object.
 *
 * Threading: under the world lock.
 */
#pragma once

#include "platform/Types.h"
#include "script/ScriptHandles.h"
#include "script/ScriptTypes.h"

class CWorldObject;

/**
 * Installs the world's resolver of map-object handles (script/ScriptHandles.h). The script runtime's start-up
 * installs it (RegisterScriptBuiltins).
 */
void InstallScriptMapObjectResolver();

/**
 * The map object of @p handle when it is alive (attached bit set) and its class id has every bit of @p classMask;
 * null otherwise.
 */
CWorldObject* ResolveScriptMapObject(u32 handle, u32 classMask);
/** The handle of a map object (0 for null). */
u32 GetScriptMapObjectHandle(CWorldObject* object);

/** What the handles of a script type are: their kind and, for map objects, the class bits they must have. */
struct SScriptHandleType
{
	EScriptHandleKind kind;
	u32 classMask;
};
/**
 * The handle kind of @p type (GetScriptHandleKind) with its class bits: unit types take any map object (buildings and
 * passive objects answer unit questions too); the special unit types and the platoon take only their own class.
 */
SScriptHandleType GetScriptHandleType(EScriptTypeId type);
