/** @file
 * `SSupplyTarget`: one unit in a supply centre's queues, as the centre keeps it and its level player hands it on.
 */
#pragma once

#include "base/ArrayKinds.h"
#include "base/DynArray.h"
#include "base/RefCounted.h"
#include "platform/Types.h"
#include "world/WorldObject.h"

/** An array of 32-bit values saved as an array record. */
typedef CDynArray<i32, CPersistentPlainKind<i32>> CValueArray;

/** One unit a supply centre serves: the unit, three values of the centre's dispatch and a list of values. */
struct SSupplyTarget
{
	CRefHolder<CWorldObject> unit;
	i32 values[3] = {0, 0, 0};
	CValueArray list;
};
