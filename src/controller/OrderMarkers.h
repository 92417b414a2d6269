/** @file
 * `COrderMarkers`: the markers of commands on the map and the marker modes, embedded in the game controller.
 *
 * Markers are not objects: every cell word of the cell grid carries one 5-bit marker field per level (level 0 the
 * surface at bits 22..26, level 1 the tunnels at bits 27..31), the terrain renderer draws a symbol for each non-zero
 * field, and this object paints the fields. A marker mode follows the mouse while the player picks the cells of a
 * command: one cell (type 0), a line (1, 2), a rectangle (7), a building's place and direction (8) or a cell for a
 * building (9). Every erase writes 0, so after each erase the persistent layers (the tunnel overlay, the range
 * circles) are painted again and the mode's own markers on top of them.
 *
 * Painting keeps to the local player's map rectangle; the cell tests to the band inside its border, so nothing near
 * the edges is read or written outside the grid. Files: OrderMarkers.cpp (record, modes), MarkerLayer.cpp (the cell
 * layer, styles and painters).
 *
 * Threads: the interface thread (mouse, keys) and the game thread (Tick), each holding the world semaphore.
 */
#pragma once

#include "controller/OrderDisplay.h"
#include "platform/Types.h"
#include "world/Footprint.h"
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
	/** Good and bad style 1, test flags 1, no definition; the symbol frames are filled. */
	COrderMarkers();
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
	/** A one-point mode for a command waiting for its target: BeginCellMarker without a marker value. */
	void BeginMode(i32) { BeginCellMarker(3, 0, 0); }
	/** Mode type 0: one cell, @p value painted under the cursor (0: nothing). */
	void BeginCellMarker(i32 allowedLevels, i32 value, i32 unused);
	/** Mode types 1 and 2: a line between two points, 8-connected or 4-connected, tested and styled for @p kind. */
	void BeginLine(i32 allowedLevels, i32 kind);
	void BeginEdgeLine(i32 allowedLevels, i32 kind);
	/** Mode type 7: every cell of a rectangle, tested and styled for @p kind. */
	void BeginArea(i32 allowedLevels, i32 kind);
	/** Mode type 8: a preview of definition @p definition follows the cursor with its footprint and direction. */
	void BeginObjectPlacement(i32 definition, i32 allowedLevels);
	/** Mode type 9: a cell for @p target (held), coloured by the building's cell test. */
	void BeginBuildingCell(CWorldObject* target, i32 allowedLevels);
	/** Mode types 3 and 4: a wide or narrow bridge between two surface cells; while the first end is chosen the
	 * banks in view where such a bridge can start are shown. @p viewLevel is the level of the current view. */
	void BeginWideBridge(i32 allowedLevels, i32 viewLevel = 0);
	void BeginNarrowBridge(i32 allowedLevels, i32 viewLevel = 0);
	/** Mode types 5 and 6: a wide or narrow tunnel between two cells of the tunnel level. */
	void BeginWideTunnel(i32 allowedLevels);
	void BeginNarrowTunnel(i32 allowedLevels);
	/** Leaves the current mode: its markers erased, the layers painted again, the preview and the building dropped. */
	void EndMode();
	/** 1 while a marker mode is on. */
	i32 IsModeOn() const { return state != 0 ? 1 : 0; }
	/** 1 while the mode follows the cursor with markers (not while it waits for the first point of a line). */
	i32 IsTrackingCursor() const;
	/**
	 * Follows the cursor over cell (@p x, @p y) of @p level: 1 when the mode can use the cell, else 0. With @p force 0
	 * a cursor still on the cell of the last call answers the last result without painting. @p player is -1, or in
	 * the map editor the player a preview is tested for.
	 */
	i32 TrackCursor(i32 x, i32 y, i32 level, i32 unused, i32 force, i32 player);
	/** A click on cell (@p x, @p y) of @p level: 1 when it finished the mode (the caller issues the command), 0 when
	 * the mode goes on (a first point was taken) or a placement was refused. */
	i32 ClickCell(i32 x, i32 y, i32 level);
	/** The first point of the last mode: cell x, cell y and level. */
	void GetFirstPoint(i32& x, i32& y, i32& level) const
	{
		x = firstPoint.x;
		y = firstPoint.y;
		level = firstPoint.z;
	}
	/** Both points of the last two-point mode. */
	void GetDragPoints(CMapPoint& first, CMapPoint& second) const
	{
		first = firstPoint;
		second = secondPoint;
	}
	/** The placement of the last mode 8 or 9: definition, point and (mode 8) direction; drops the preview. */
	void TakePlacement(i32& definition, CMapPoint& point, i32& placementDirection);
	/** Once per game tick: every 11th tick (16th with the all-units flag off) the periodic refresh. */
	void Tick();
	/** Paints the persistent layers again: the tunnel overlay and the range circles when shown. */
	void RepaintLayers();
	/** The ground cell under the pointer (level 0 surface, 1 tunnels), or none (@p level -1). */
	void SetCursorCell(i32 x, i32 y, i32 level)
	{
		cursorCell = level < 0 ? CMapPoint{0, 0, 0xFFFF}
							   : CMapPoint{static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(level)};
	}
	/**
	 * Paints the mode's markers at the cursor again after the layers were repainted: a mode that follows the cursor
	 * tracks the cell under it (when it lies on the local player's level); a bridge waiting for its first end
	 * repaints its banks.
	 */
	void RefreshAtCursor();
	/** The range circles of the local player's power sources and what they power. */
	void CollectRanges();

	// ---- The cell marker layer (controller/MarkerLayer.cpp) ----

	/** Styles of command kind @p kind: whether its cells are tested, the test's rule bits, the values of accepted and
	 * refused cells. The sapper kinds take their rules from @p unit, or from the sappers of the selection. */
	static void GetCommandStyles(i32 kind, i32& areaTestOut, u8& flagsOut, i32& good, i32& bad, CWorldObject* unit);
	/** The marker value of cell (@p x, @p y) on @p level (0 outside the grid). */
	static i32 GetCellMarker(i32 x, i32 y, i32 level);
	/** Paints @p value (0..31) into the marker field of the cell on @p level; nothing outside the grid. */
	static void SetCellMarker(i32 x, i32 y, i32 level, i32 value);
	/** Whether the fog hides the cell's block from the local player (none without a local player; every cell outside
	 * the grid). */
	bool IsCellHidden(i32 x, i32 y, i32 level) const;
	/** The local player's map rectangle (x0, y0, x1, y1; end exclusive) and border; 0 without a local player. */
	i32 GetMapRect(CCellRect& rect, i32& border) const;
	/** 1 when the cell lies in the tested band of the map and, with @p test, passes the rules of @p flags. */
	i32 TestCell(i32 x, i32 y, i32 level, i32 test, u8 flags) const;
	/** Writes into each cell's third value whether it passes TestCell on @p level. */
	void TestAreaCells(CPointArray& list, i32 level, i32 test, u8 flags) const;
	/** Paints each cell on @p level: accepted and visible @p good, else @p bad; 0 with @p draw 0. */
	void PaintCellList(const CPointArray& list, i32 level, i32 good, i32 bad, i32 draw);
	/** Tests and paints the rectangle between @p a and @p b on @p level. */
	void PaintTestedRect(const CMapPoint& a, const CMapPoint& b, i32 level, i32 test, u8 flags, i32 bad, i32 good,
						 i32 draw);
	/** The cell of a placement: 6 + code for codes 0..3, else 6; 0 with @p draw 0. */
	void PaintPlacementCell(const CMapPoint& point, i32 code, i32 draw);
	/** The footprint of @p preview at @p point facing @p facing, its entrance cells and direction arrow, clipped to
	 * the map rectangle. */
	void PaintFootprint(CWorldObject* preview, const CMapPoint& point, i32 facing, i32 code, i32 draw);
	/** Bridge cells by their plan code: 2 -> 22, 1 -> 23, else or hidden 24; 0 with @p draw 0. */
	void PaintBridgeCells(const CPointArray& list, i32 level, i32 draw);
	/** Tunnel cells: plan value 1 -> 25, else 26; 0 with @p draw 0. */
	static void PaintTunnelCells(const CPointArray& list, i32 level, i32 draw);
	/** The banks of the stored view rectangle where the bridge of the mode can start, visible on the surface: 22.
	 * With @p draw 0 the whole rectangle is cleared on the surface and the layers are painted again. */
	void PaintBankOverlay(i32 draw);
	/** Tests and paints each cell on the level of its own third value: accepted and visible @p good, else @p bad. */
	void PaintTestedCellList(const CPointArray& list, i32 test, u8 flags, i32 good, i32 bad, i32 draw);
	/** The part of the mine field between @p a and @p b that a sapper at @p current sweeping in @p pattern (0..7)
	 * has not covered yet: the rest of its row or column and the rows or columns still ahead. */
	void PaintRemainingArea(const CMapPoint& a, const CMapPoint& b, i32 level, const CMapPoint& current, i32 pattern,
							i32 test, u8 flags, i32 bad, i32 good, i32 draw);
	/** The tunnel overlay: 29 on the surface over dug tunnel cells of blocks visible on the tunnel level. */
	void PaintTunnelView(i32 draw);
	/** Every cell within octagonal distance @p radius of @p centre, inside the map rectangle, gets @p value. */
	void PaintRangeDisc(const CMapPoint& centre, i32 radius, i32 value);
	/** The range circles: second ranges (when larger) with 5, then first ranges with 4; the larger disc 0 with
	 * @p draw 0. */
	void PaintRanges(i32 draw);
	/** Fills the renderer's symbol frames of marker values 1..31. */
	static void ResetMarkerSymbols();

	/**
	 * Draws (@p draw 1) or erases (0) the area of a selection rectangle between two corners (cell x, cell y, height
	 * word) in the marker layer @p layer (0 surface, 1 tunnels) of the view: marker 1, 2 or 3 for @p modifier 0
	 * replace, 1 add, 2 remove. With the projected selection on, the rectangle is turned to the view's heading
	 * @p angle as the selection takes it. Only cells of the local player's map are painted; erasing repaints the
	 * layers under it.
	 */
	void PaintDragRect(i32 draw, const CMapPoint& cornerA, const CMapPoint& cornerB, u32 angle, u8 modifier, i32 layer);

	/** The key toggles of the range circles, the order display, the orders of every unit and the tunnel overlay. */
	void ToggleRanges();
	/** While the ranges are shown: collects and paints them again (erasing the old circles first unless @p keep),
	 * with the tunnel overlay and the order markers over them. */
	void RefreshRanges(i32 keep);
	void ToggleOrders();
	void ToggleUnitOrders();
	void ToggleTunnelView();
	/** A placement (mode 8) with a preview turns to the next of its four directions. */
	void RotatePlacement();

	/** Paints the layers again after a save game was read. */
	void RedrawAll();

	// ---- The order display of the selection (controller/OrderDisplay.cpp) ----

	/** With the display on: drops the entries of units that are gone and makes entries for the own units and
	 * factories of the current controller's selection; the display keeps every unit selected since it was switched
	 * on. Then paints. */
	void RebuildOrderEntries();
	/** Follows the units' commands, targets and destinations; answers bit 0 when markers were added, bit 1 when some
	 * were removed or moved. */
	i32 UpdateOrderEntries();
	/** Paints after changes of UpdateOrderEntries (@p flags). */
	void AfterOrderChanges(i32 flags);
	/** Paints (@p draw 1) or erases (0) every order marker. */
	void PaintAllOrderMarkers(i32 draw);
	/** Paints or erases one marker. */
	void PaintOrderMarker(COrderMarker& marker, i32 draw);

	/** The shown units and buildings; not saved (they are made again from the selection). */
	std::vector<COrderEntry> orderEntries;

	i32 refreshCountdown = 0;
	u8 modeType = 0;
	u8 allowedLevels = 0;
	i32 cellMarkerValue = 0;
	i32 areaTest = 0;
	u8 areaTestFlags = 1;
	i32 goodStyle = 1;
	i32 badStyle = 1;
	CLevelPlayer* localPlayer = nullptr; ///< not owned
	u8 state = 0;
	CPointArray cells;
	CMapPoint firstPoint = {};
	CMapPoint secondPoint = {};
	CMapPoint cursorCell = {0, 0, 0xFFFF}; ///< ground cell under the pointer; z the level, 0xFFFF none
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
	i32 allUnitsOrders = 1;
	i32 orderEntriesGrowBy = 0;
	i32 playerOrderCount = 0;

private:
	/** Starts mode @p type in @p firstState with the styles of command kind @p kind. */
	void Begin(u8 type, u8 firstState, i32 levels, i32 kind);
	/** Whether the allowed levels take @p level. */
	i32 LevelAllowed(i32 level) const;
	/** Erases the markers of the mode in its current state. */
	void EraseModeMarkers();
	/** TrackCursor of mode 8. */
	i32 TrackPlacement(i32 x, i32 y, i32 level);
	/** TrackCursor of the bridge and tunnel modes (types 3..6). */
	i32 TrackBridgeOrTunnel(const CMapPoint& cell);
	/** In a bridge mode's first state: when the view moved, the bank overlay is painted for the new view rectangle. */
	void FollowViewForBanks();
	/** The visible cells of the main view (x0, y0, x1, y1 inclusive; empty without a controller). */
	static void ReadViewRect(i32 out[4]);
	/** The markers of @p entry's unit: its current command and the shown part of its queue. */
	void BuildUnitMarkers(COrderEntry& entry);
	/** A marker of @p command (current 1 or queued 2) appended to @p entry; nothing for a command without one. */
	void AddCommandMarker(COrderEntry& entry, CCommand* command, i32 current);
	/** Whether @p object still belongs on the display: in the world, on the grid, on the local player's level. */
	bool IsShownObject(CWorldObject* object) const;
	/** The marker of a builder command (kinds 28..36) into @p marker; false when it has none. */
	bool MakeBuilderMarker(CWorldObject* builder, CCommand* command, i32 current, COrderMarker& marker);
	/** The marker of a sapper command (kinds 37..40) into @p marker; false when it has none. */
	bool MakeSapperMarker(CWorldObject* sapper, CCommand* command, i32 current, COrderMarker& marker);
	/** Follows the work of @p unit for its current builder or sapper marker: cells already worked are dropped, a
	 * placed building and a changed mine-laying cell are followed. Bit 1 when something was erased; @p keep false
	 * when the marker is to go. */
	i32 TrimWorkMarker(CWorldObject* unit, COrderMarker& marker, bool& keep);

public:
	// Not saved: the rubber band drawn last.
	i32 dragRectShown = 0; ///< 1 while a rubber band is drawn
	u16 dragRect[6] = {};  ///< its two corners
};
