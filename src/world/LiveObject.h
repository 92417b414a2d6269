/** @file
 * The two checks of an object's state that its flags answer: alive (initialised and not yet killed), and alive and
 * set up on the map (standing on the cell grid).
 */
#pragma once

#include "world/WorldObject.h"

/** True when @p object is alive (initialised and not yet killed). */
inline bool IsLiveObject(const CWorldObject* object)
{
	return object && (object->flags & CWorldObject::eFlagInitialised);
}

/** True for a live object set up on the map: initialised and standing on the cell grid. False for null. */
inline bool IsSetUpOnGrid(const CWorldObject* object)
{
	constexpr u32 wanted = CWorldObject::eFlagInitialised | CWorldObject::eFlagOnGrid;
	return object && (object->flags & wanted) == wanted;
}
