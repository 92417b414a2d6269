/** @file
 * Creating objects from definitions and units from designs, the classification of units by their parts, and the
 * default unit scripts.
 *
 * Every creation function answers the object holding one reference, the creation reference, which the caller
 * releases when it lets go; every failure answers null and leaves no object behind. A created object is initialised,
 * owned (when a level-player was given), set up and started, but not on the map.
 *
 * Units with scripts get their script class through the script-class loader: the script runtime's own (its class
 * cache) unless a test installs another with SetScriptClassLoader; without a loader no scripted unit can be made.
 *
 * Threading: under the world semaphore.
 */
#pragma once

#include "base/Guid.h"
#include "platform/Types.h"

class CObjectOwner;
class CScriptClass;
class CUnitDesign;
class CWorldObject;

/** How the world loads and releases script classes. */
struct SScriptClassLoader
{
	/** The class whose file carries the GUID, with one reference for the caller; null when it cannot be loaded. */
	CScriptClass* (*loadByKey)(const GUID& guid);
	/** Drops one reference of a class. */
	i32 (*release)(CScriptClass* scriptClass);
};

/** Installs the script-class loader (null removes it); it must stay alive while installed. */
void SetScriptClassLoader(const SScriptClassLoader* loader);
/** The installed loader, or null. */
const SScriptClassLoader* GetScriptClassLoader();

/** Default unit scripts: set 0 here is set 1 of the game (no owner, or an owner of player kind 1), set 1 is set 2. */
extern const GUID DefaultUnitScriptGuids[2][10];

/**
 * The object that definition @p id makes (the class id in word 0 of its record), initialised from it, given to
 * @p levelPlayer when not null, set up when @p setup is not 0, and started (AfterCreate). Null for an unknown
 * definition (-1 included) or class, or a refused initialisation or level-player. (The object of a definition without
 * owner, Setup or AfterCreate is CWorldObject::CreateObjectForDefinition.)
 */
[[nodiscard]] CWorldObject* CreateObjectFromDefinition(i32 id, CObjectOwner* levelPlayer, i32 setup);
/**
 * A world object of the registered class @p classId, holding its creation reference and not yet initialised. Null for
 * an unregistered class, or for a class that is no world object (the object made is let go of).
 */
[[nodiscard]] CWorldObject* CreateWorldObject(u32 classId);
/**
 * The unit of @p design: its class from GetDesignClassId, the chassis, owner, design number, shield generator, the
 * parts and sub-parts of the four slots, and for scripted units the design's script (or the default one when the
 * design has none or it cannot be loaded). Null when any step fails.
 */
[[nodiscard]] CWorldObject* CreateObjectWithParts(const CUnitDesign& design, CObjectOwner* levelPlayer);

/**
 * The class of the unit that @p design makes: the chassis's class, except for the plain moving unit (0xc00101), which
 * becomes a container transporter or a repairer by the first such equipment in slot order. Sets @p armed for a
 * weapon part of a kind other than 2 and 9 or any weapon sub-part, @p flying for a flying chassis. 0 when the chassis
 * definition is unknown.
 */
u32 GetDesignClassId(const CUnitDesign& design, i32& armed, i32& flying);
/** The same classification for an existing object: its class id, and for a plain moving unit whether it flies and
 * whether a part or a part's first sub-part is a weapon of a kind other than 2 and 9. 0 for null. */
u32 GetObjectKindFlags(CWorldObject* object, i32& armed, i32& flying);
/** Copies the default unit script for a unit of @p classId into @p out, from set 1 when @p set1 is not 0. */
void GetDefaultUnitScriptGuid(u32 classId, i32 armed, i32 flying, GUID& out, i32 set1);
