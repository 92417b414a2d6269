/** @file
 * The arrays and small records that buildings keep: reference and value arrays, supply targets and requests.
 */
#pragma once

#include "base/ArrayKinds.h"
#include "base/DynArray.h"
#include "base/ObjectArchive.h"
#include "base/RefCounted.h"
#include "platform/Types.h"
#include "world/WorldObject.h"

class CBuilding;

/** An array of counted building references that is saved through the object-reference archive. */
typedef CArchivedObjectArray<CBuilding> CBuildingArray;
/** An array of counted object references that is saved through the object-reference archive. */
typedef CArchivedObjectArray<CWorldObject> CObjectRefArray;
/** An array of 32-bit values saved as an array record. */
typedef CDynArray<i32, CPersistentPlainKind<i32>> CValueArray;

/** One unit a supply centre serves: the unit, three values of the centre's dispatch and a list of values. */
struct SSupplyTarget
{
	CRefHolder<CWorldObject> unit;
	i32 values[3] = {0, 0, 0};
	CValueArray list;
};

/** A supply request: the unit that asked and the supplier that answers (both counted). */
struct SSupplyRequest
{
	CRefHolder<CWorldObject> unit;
	CRefHolder<CWorldObject> supplier;
};
