/** @file
 * The arrays and small records that buildings keep: reference and value arrays, supply targets and requests.
 */
#pragma once

#include "base/ObjectArchive.h"
#include "base/RefCounted.h"
#include "game/SupplyTarget.h"
#include "platform/Types.h"
#include "world/WorldObject.h"

class CBuilding;

/** An array of counted building references that is saved through the object-reference archive. */
typedef CArchivedObjectArray<CBuilding> CBuildingArray;
/** An array of counted object references that is saved through the object-reference archive. */
typedef CArchivedObjectArray<CWorldObject> CObjectRefArray;
/** A supply request: the unit that asked and the supplier that answers (both counted). */
struct SSupplyRequest
{
	CRefHolder<CWorldObject> unit;
	CRefHolder<CWorldObject> supplier;
};
