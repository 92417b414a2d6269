/** @file
 * `COrderMarkers`: the markers of commands on the map and the marker modes, embedded in the game controller. So far
 * the saved record and the calls the controller makes; the marker modes and the order display fill them in later.
 */
#pragma once

#include "platform/Types.h"
#include "world/PointArray.h"

#include <vector>

class CLevelMap;
class CLevelPlayer;
class CStream;
class CWorldObject;

/** One range circle: its centre cell and two ranges in cells. */
struct CRangeCircle
{
	u16 centre[3] = {};
	u32 firstRange = 0;
	u32 secondRange = 0;
};

/**
 * The order markers of the local player. Not a world object: its record is written inside the controller's. Holds
 * counted references to a preview object and a building (modes 8 and 9).
 */
class COrderMarkers
{
public:
	COrderMarkers() = default;
	COrderMarkers(const COrderMarkers&) = delete;
	COrderMarkers& operator=(const COrderMarkers&) = delete;
	~COrderMarkers();

	/** Writes the record; 1. */
	[[nodiscard]] int Save(CStream& stream);
	/** Reads the record, releasing the preview and the building first; a damaged part marks the stream as bad data
	 * and reading goes on. Order entries are rebuilt from the selection, so a record that carries some is refused as
	 * bad data. 1. */
	[[nodiscard]] int Load(CStream& stream);

	/** Binds the markers to @p player (not owned). */
	void SetLocalPlayer(CLevelPlayer* player) { localPlayer = player; }
	CLevelPlayer* GetLocalPlayer() const { return localPlayer; }
	/** Asks for a refresh at the next tick. */
	void RequestRefresh() { refreshCountdown = 0; }
	/** Ends the marker mode and drops the preview and the building. */
	void Reset();
	/** Forgets what lies on @p map: the preview and the building. */
	void ReleaseLevelObjects(const CLevelMap* map);
	/** Starts a marker mode (a mode number above 0). */
	void BeginMode(i32 newMode) { modeType = static_cast<u8>(newMode); }
	/** Leaves the current mode; nothing when none is on. */
	void EndMode() { modeType = 0; }
	/** 1 while a marker mode is on. */
	i32 IsModeOn() const { return modeType != 0 ? 1 : 0; }
	/** Follows the cursor over cell (@p x, @p y) of @p level; 1 when the mode can use the cell, else 0. So far every
	 * cell of a mode in progress. */
	i32 TrackCursor(i32 x, i32 y, i32 level, i32 flags, i32 force, i32 player);
	/** A click on cell (@p x, @p y) of @p level: 1 when it finished the mode (the caller issues the command), 0 when
	 * the mode goes on or none is on. So far every mode takes one point. */
	i32 ClickCell(i32 x, i32 y, i32 level);
	/** The first point of the last mode: cell x, cell y and level. */
	void GetFirstPoint(i32& x, i32& y, i32& level) const
	{
		x = firstPoint.x;
		y = firstPoint.y;
		level = firstPoint.z;
	}
	/**
	 * Draws (@p draw 1) or erases (0) the rubber band of a selection rectangle between two corners (cell x, cell y,
	 * height word) turned to @p angle; @p modifier 0 replace, 1 add, 2 remove.
	 */
	void PaintDragRect(i32 draw, const CMapPoint& cornerA, const CMapPoint& cornerB, u32 angle, u8 modifier);

	/** The key toggles of the range circles, the order display, the orders of every unit and the tunnel overlay. */
	void ToggleRanges() { rangesShown = rangesShown ? 0 : 1; }
	void ToggleOrders() { ordersShown = ordersShown ? 0 : 1; }
	void ToggleUnitOrders() { allUnitsOrders = allUnitsOrders ? 0 : 1; }
	void ToggleTunnelView() { tunnelViewShown = tunnelViewShown ? 0 : 1; }
	/** A placement (mode 8) with a preview turns to the next of its four directions. */
	void RotatePlacement();

	/** Hooks of the order display and the marker painting, filled in with them. */
	void Tick() {}
	void RebuildOrderEntries() {}
	void RedrawAll() {}

	i32 refreshCountdown = 0;
	u8 modeType = 0;
	u8 allowedLevels = 0;
	i32 cellMarkerValue = 0;
	i32 areaTest = 0;
	u8 areaTestFlags = 0;
	i32 goodStyle = 0;
	i32 badStyle = 0;
	CLevelPlayer* localPlayer = nullptr; ///< not owned
	u8 state = 0;
	CPointArray cells;
	CMapPoint firstPoint = {};
	CMapPoint secondPoint = {};
	u8 lastResult = 0;
	i32 definitionId = -1;
	i32 reserved = 0;
	CWorldObject* previewObject = nullptr; ///< counted
	i32 direction = 0;
	CWorldObject* building = nullptr; ///< counted
	i32 viewRect[4] = {};
	i32 rangesShown = 0;
	std::vector<CRangeCircle> rangeCircles;
	i32 rangeCirclesGrowBy = 0;
	i32 tunnelViewShown = 0;
	i32 ordersShown = 1;
	i32 allUnitsOrders = 0;
	i32 orderEntriesGrowBy = 0;
	i32 playerOrderCount = 0;

	// Not saved: the rubber band drawn last.
	i32 dragRectShown = 0; ///< 1 while a rubber band is drawn
	u16 dragRect[6] = {};  ///< its two corners
};
