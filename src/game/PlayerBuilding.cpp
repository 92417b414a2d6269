/*
 * Gets the building interface from a world object: the class id is tested before the cast, and
 * null passes through.
 */
#include "game/PlayerBuilding.h"

#include "world/ClassIds.h"
#include "world/WorldObject.h"

CPlayerBuilding* PlayerBuildingOf(CWorldObject* object)
{
	return object && IsClassId(object->GetTypeId(), eClassBuilding) ? dynamic_cast<CPlayerBuilding*>(object) : nullptr;
}

CPlayerBuilding* LivePlayerBuildingOf(CWorldObject* object)
{
	return object && (object->flags & CWorldObject::eFlagAttached) ? PlayerBuildingOf(object) : nullptr;
}
