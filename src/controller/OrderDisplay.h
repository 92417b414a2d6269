/** @file
 * The records of the order display: one `COrderEntry` per shown unit or building, with one `COrderMarker` per shown
 * command or destination. The entries live in `COrderMarkers`, which builds, updates and paints them
 * (OrderDisplay.cpp). Copies of a record hold their own references.
 */
#pragma once

#include "base/RefCounted.h"
#include "platform/Types.h"
#include "world/PointArray.h"

#include <vector>

class CCommand;
class CWorldObject;

/** One shown command, target or destination of a unit or building. */
struct COrderMarker
{
	/** Kinds painted here: 8 a factory's destination, 9 a target object, 10 a target point. */
	enum : i32
	{
		eDestination = 8,
		eTargetObject = 9,
		eTargetPoint = 10,
	};

	i32 kind = 0;
	i32 current = 0;                 ///< 1 the unit's current command, 2 a queued one, 0 a destination
	CRefHolder<CCommand> command;    ///< the command shown; null for a destination
	CMapPoint point = {};            ///< the cell painted (kinds 8..10; kind 9: where its object was painted)
	i32 goodStyle = 0;               ///< the marker value
	CRefHolder<CWorldObject> target; ///< kind 9: the object shown
};

/** The shown orders of one unit (kind 1) or building (kind 2). */
struct COrderEntry
{
	i32 kind = 1;
	CRefHolder<CWorldObject> unit;
	i32 queuePosition = -1;          ///< the unit's queue position at the last update
	i32 queueLength = 0;             ///< its queue length then
	CCommand* lastCurrent = nullptr; ///< its current command then; compared only, never followed
	std::vector<COrderMarker> markers;
};
