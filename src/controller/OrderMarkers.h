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
};
