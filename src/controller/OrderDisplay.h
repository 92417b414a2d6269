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
	/** Kinds: 0 a building a builder will put up or the player ordered, 1 an ordered module (one cell), 2 an ordered
	 * laser-wall tower (one cell), 3 a builder's line, 4 its bridge, 5 its tunnel, 6 a sapper's mine line, 7 its mine
	 * field, 8 a factory's destination, 9 a target object or a unit's linked object, 10 a target point or a unit's
	 * first work point, 11 its second work point. */
	enum : i32
	{
		eBuilding = 0,
		eOrderedModule = 1,
		eOrderedTower = 2,
		eBuilderLine = 3,
		eBuilderBridge = 4,
		eBuilderTunnel = 5,
		eMineLine = 6,
		eMineField = 7,
		eDestination = 8,
		eTargetObject = 9,
		eTargetPoint = 10,
		eSecondWorkPoint = 11,
	};

	i32 kind = 0;
	i32 current = 0;                 ///< 1 the unit's current command, 2 a queued one, 0 a work point, a destination
									 ///< or a construction order
	CRefHolder<CCommand> command;    ///< the command or construction order shown; null for work points, destinations
	CMapPoint point = {};            ///< the cell painted (kinds 0..2 and 8..11; kind 9: where its object was painted)
	i32 goodStyle = 0;               ///< the marker value
	CRefHolder<CWorldObject> target; ///< kind 9: the object shown

	// Builder and sapper markers (kinds 0..7).
	CRefHolder<CWorldObject> preview; ///< kind 0: made from the building's definition
	i32 direction = 0;                ///< kind 0: 0..3
	i32 placementCode = 0;            ///< kind 0: the placement test when made
	i32 badStyle = 0;                 ///< marker value of refused or hidden cells
	CPointArray cells;                ///< kinds 3..6: x, y and the accepted flag, plan code or (kind 6) level
	i32 areaTest = 0;                 ///< kinds 6 and 7: whether cells are tested
	u8 areaTestFlags = 0;             ///< kinds 6 and 7: the test's rules
	CMapPoint cornerA = {};           ///< kind 7: the corner with the smaller x and y
	CMapPoint cornerB = {};           ///< kind 7: the other corner
	CMapPoint layingCell = {};        ///< kind 7, current: the cell the sapper works on
	i32 layingPattern = -1;           ///< kind 7: 0..7, -1 the whole field
};

/** The shown orders of the local player's construction orders (kind 0), a unit (kind 1) or a building (kind 2). */
struct COrderEntry
{
	/** Flags: the work markers the entry has. */
	enum : i32
	{
		eHasLinkedObject = 1,
		eHasFirstWorkPoint = 2,
		eHasSecondWorkPoint = 4,
	};

	i32 kind = 1;
	i32 flags = 0;
	CRefHolder<CWorldObject> unit;   ///< null in kind 0
	i32 queuePosition = -1;          ///< the unit's queue position at the last update
	i32 queueLength = 0;             ///< its queue length then
	CCommand* lastCurrent = nullptr; ///< its current command then; compared only, never followed
	std::vector<COrderMarker> markers;
};
