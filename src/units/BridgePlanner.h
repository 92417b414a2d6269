/** @file
 * The bridge planner: which cells a bridge between two surface points covers, which of them carry its two end rows
 * and which its span, and the height of its deck. It serves the builder's bridge jobs, the order markers and the map
 * editor, which also builds whole bridges and tunnels at once here.
 *
 * A height vertex v(x, y) is the `TerrainHeights` entry of cell (x, y), the height at its north-west corner. Direction
 * codes of a bridge: 0 towards +y, 1 towards -y, 2 towards +x, 3 towards -x. Marks of planned cells: 2 an end row
 * (the start row and the landing row), 1 a span cell, 0 not part of the bridge.
 *
 * Game thread (and the main thread while the editor edits) under the world semaphore.
 */
#pragma once

#include "platform/Types.h"
#include "world/PointArray.h"

#include <functional>

/** Height tolerance of the planner. */
constexpr i32 BridgeHeightTolerance = 160;

/** 1 when a bridge may leave cell (@p x, @p y) in direction @p direction. */
i32 IsBridgeAbutment(i32 x, i32 y, i32 direction);
/** 1 when a narrow bridge may start at the cell: level 0 and an abutment in some direction. */
i32 CanStartNarrowBridgeAt(i32 x, i32 y, i32 level);
/** 1 when a wide bridge may start at the cell: level 0, and for some direction the cell and one of its two side
 * neighbours across that direction are both abutments. */
i32 CanStartWideBridgeAt(i32 x, i32 y, i32 level);

/** The edge height (the ground at the end cell's land-side edge) and the outer height (one row further onto the land)
 * of a narrow bridge end at (@p x, @p y) for a bridge running (@p dx, @p dy). */
void GetNarrowBridgeEndHeights(i32 x, i32 y, i32 dx, i32 dy, i32& edge, i32& outer);
/** The same for the two cells of a wide end row: three vertices averaged along the row's land-side edge. */
void GetWideBridgeEndHeights(i32 x1, i32 y1, i32 x2, i32 y2, i32 dx, i32 dy, i32& edge, i32& outer);
/** 1 when a narrow bridge with deck @p deck and near outer height @p nearOuter can land on cell (@p x, @p y); the
 * landing deck height into @p out. */
i32 FitNarrowBridgeEnd(i32 x, i32 y, i32 dx, i32 dy, i32 extending, i32 deck, i32 nearOuter, i32& out);
/** The same for a wide landing row of two cells. */
i32 FitWideBridgeEnd(i32 x1, i32 y1, i32 x2, i32 y2, i32 dx, i32 dy, i32 extending, i32 deck, i32 nearOuter, i32& out);

/** Plans a narrow bridge from @p start to @p end (both on level 0) into @p out with its deck height; 1 when planned.
 * The caller cuts the plan at the first cell with mark 0. */
i32 PlanNarrowBridge(CCellPoint start, CCellPoint end, CPointArray& out, i32& deck);
/** Plans a wide bridge (a band two cells wide); a plan of a single row gets the deck height of that row's land
 * side. */
i32 PlanWideBridge(CCellPoint start, CCellPoint end, CPointArray& out, i32& deck);

/** A planned bridge as its builders use it: the cells cut at the first mark 0, the deck and the end codes. */
struct SBridgePlan
{
	CPointArray cells;
	i32 deck = 0;
	i32 wide = 0;
	i32 dx = 0;
	i32 dy = 0;
	u8 nearDirection = 255; ///< the direction code given to the start row's pieces
	u8 farDirection = 255;  ///< the direction code given to the landing row's pieces; 255 none
	i32 landing = -1;       ///< index of the first landing-row cell, -1 when the bridge has no landing row
};

/** Plans a bridge into @p plan (the wide or the narrow planner) and works out its end codes; 0 when the planner
 * refuses or too few cells remain (two for a wide bridge, one for a narrow one). */
i32 PlanBridge(i32 wide, CCellPoint start, CCellPoint end, SBridgePlan& plan);

/** One vertex of a bridge ramp: set to the deck height (kind 1) or lowered below it (kind 2). */
struct SRampVertex
{
	i32 x;
	i32 y;
	i32 kind;
};

/** The ramp vertices of one end of @p plan (@p far: the landing row, else the start row): the land-side edge
 * vertices of its cells that are not bridge cells (kind 1), each followed by the vertex one row further onto the
 * land when that one lies above deck - 32 (kind 2). Appended to @p out; the count appended is answered. */
i32 CollectRampVertices(const SBridgePlan& plan, i32 far, SRampVertex* out, i32 capacity);

/** Writes @p height to the height vertex (x, y) on @p level: `TerrainHeights`, and the ground height of the level
 * where the cell is free and no bridge cell; the minimap's heights layer is redrawn. No limit is tested here. */
void SetLandVertex(i32 x, i32 y, i32 level, i32 height);

/** Digs tunnel cell @p index of @p cells with base tunnel piece code @p base as a builder digs it: the rock floor
 * goes down to the open floor (once), the cell opens, and inner cells take base + index % 4. */
void DigTunnelCell(const CPointArray& cells, i32 index, i32 wide, i32 base);

/** One piece of an instant bridge: its cell, the version (shape) of the piece definition, its heading, the deck
 * height and the ramp end it meets (-1 none). */
struct SBridgePiece
{
	i32 x = 0;
	i32 y = 0;
	i32 version = 0;
	i32 heading = 0;
	i32 deck = 0;
	i32 end = -1;
};

/** Plans a bridge (@p wide or narrow) between the two surface cells, reshapes both its ends at once and hands
 * @p lay each piece still to lay (cells that are bridge cells already are skipped). 1 when planned. */
i32 LayInstantBridge(i32 wide, i32 x0, i32 y0, i32 x1, i32 y1, const std::function<void(const SBridgePiece&)>& lay);

/** The map editor's instant bridges: the whole bridge with its ramps at once, pieces without owner. 1 when built. */
i32 BuildWideBridge(i32 x0, i32 y0, i32 x1, i32 y1, i32 pieceDefinition);
i32 BuildNarrowBridge(i32 x0, i32 y0, i32 x1, i32 y1, i32 pieceDefinition);
/** The map editor's instant tunnels: every diggable cell of the line dug at once. 1 when planned. */
i32 BuildWideTunnel(i32 x0, i32 y0, i32 x1, i32 y1, i32 baseCode);
i32 BuildNarrowTunnel(i32 x0, i32 y0, i32 x1, i32 y1, i32 baseCode);
