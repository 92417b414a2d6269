/** @file
 * The layers of the cell grid: one 256 x 256 grid of cells in which the loaded levels lie side by side, each cell
 * with a surface level (0) and a tunnel level (1), and 64 x 64 blocks of 4 x 4 cells.
 *
 * Cell layers are indexed y * 256 + x, block layers by * 64 + bx with (bx, by) = (x >> 2, y >> 2). The level map
 * fills and rebuilds them; the world-object classes read and change them in place. Touched by the game thread during
 * a tick and by the main thread while it draws or edits, always under the world semaphore.
 */
#pragma once

#include "base/ObjectArray.h"
#include "platform/Types.h"
#include "world/Footprint.h"
#include "world/Position.h"

class CWorldObject;

/** Cells per side of the grid. */
constexpr i32 GridSize = 256;
/** Blocks per side of the grid. */
constexpr i32 BlockGridSize = 64;
/** Cells of the grid. */
constexpr i32 GridCellCount = GridSize * GridSize;
/** Blocks of the grid. */
constexpr i32 GridBlockCount = BlockGridSize * BlockGridSize;

/** True for an object of the map-object classes (class id bit 0); the block lists also hold cell markers. */
bool IsMapObject(CWorldObject* object);

/** An object list of a block: counted references to the map objects and cell markers standing in it. */
typedef CObjectArray<CWorldObject> CBlockObjectList;

/**
 * The cell word: bits 0-3 surface cell kind (5 bridge, 6 shore, 8-10 water); bits 4l+4 .. 4l+7 the passage bits of
 * level l, set while the passage is open (towards (x, y-1), (x-1, y), (x-1, y-1), (x+1, y-1); the terrain recompute
 * opens them from the ground and a static object's RemoveFootprint closes them around it); bits 12-14 and 15-17 the
 * occupancy
 * codes of levels 0 and 1; bit 18 teleport destination; bit 19 the tunnel level is dug; bits 22-31 other subsystems'
 * (bits 22-26 the kind of the surface marker symbol the terrain draws).
 */
extern u32 CellWords[GridCellCount];
/** Per block, the block's object list, or null before its first object. */
extern CBlockObjectList* BlockObjectLists[GridBlockCount];
/** Terrain height of each cell's first corner (0..8191, the units of a position's z); the surface is interpolated
 * between a cell and its neighbours at x + 1, y + 1 and both. The land file holds it. */
extern u16 TerrainHeights[GridCellCount];
/** What objects stand on, per level: plane 0 (surface) at y * 256 + x, plane 1 (tunnels) at 65536 + y * 256 + x.
 * Plane 0 starts as the terrain height and is raised where structures stand (8191 on the closed border); plane 1 is
 * 2560 in rock and 2048 in an open tunnel cell. */
extern u16 GroundHeights[2 * GridCellCount];
/** Air layers that buildings fill, 4 bits per cell: byte y * 128 + x / 2, even x in the high nibble. */
extern u8 AirFloorNibbles[GridSize * GridSize / 2];
/** Per cell, one bit per air layer in which a flying object is over the cell. */
extern u16 AirLayerGrid[GridCellCount];
/** Per block, the number of objects of each player 0..14; index 15 counts neutral objects with a presence mark. */
extern u8 BlockPlayerCounts[GridBlockCount][16];
/** Per block, bit p set while BlockPlayerCounts [block][p] > 0. */
extern u16 BlockPlayerMasks[GridBlockCount];
/** Per level l, one word per block at l * 4096 + by * 64 + bx: a set bit hides the block from that player. */
extern u16 FogPlane[4 * GridBlockCount];

/** Per cell: 0..63 the tunnel piece drawn in the cell, NoTunnel, or ClosedToTunnels. */
extern u8 TunnelLayer[GridCellCount];
/** Terrain kind code 0..7 of each cell's first corner; a cell's tile comes from the codes of its four corners. */
extern u8 CornerKindLayer[GridCellCount];
/** Amount of mineable resource in each cell, 0 = none. */
extern u8 ResourceLayer[GridCellCount];
/** Water of each cell: bits 0-12 the height of the water surface (0 where there is none), bits 13-15 three flags that
 * every change of the height keeps (the editors' bits). */
extern u16 WaterLayer[GridCellCount];
/** Mask of the water height in a `WaterLayer` word. */
constexpr u16 WaterLevelMask = 0x1FFF;
/** Per cell: bits 0-8 the tile image, bits 9-11 its orientation 0..7 (rotation, plus 4 mirrored), bit 15 the
 * diagonal (set: the cell's quad is split along the (x + 1, y)-(x, y + 1) diagonal). */
extern u32 TerrainTiles[GridCellCount];
/** Per cell: bits 0-11 (smoothed height + 384) / 2, bits 12-15 the height class (1, 3, or 15 on the border). */
extern u16 SmoothedHeights[GridCellCount];
/** Region numbers of the path planners, four planes of one byte per cell (plane p at p * 65536 + y * 256 + x). */
extern u8 RegionCells[4 * GridCellCount];
/** Per block, the weather's precipitation byte (204 and above: rain or snow falls there). */
extern u8 PrecipitationMarks[GridBlockCount];

/** Land defaults and tunnel values. */
constexpr u16 DefaultTerrainHeight = 2048; ///< height of a new land, and the tunnel floor
constexpr u16 TunnelRockHeight = 2560;     ///< plane-1 height of a cell without open tunnel
constexpr u16 BorderGroundHeight = 8191;   ///< plane-0 height of the closed border
constexpr u8 NoTunnel = 64;                ///< `TunnelLayer`: no tunnel in the cell
constexpr u8 ClosedToTunnels = 65;         ///< `TunnelLayer`: the cell is closed to tunnels
constexpr u8 DefaultCornerKind = 3;        ///< `CornerKindLayer` of a new land
/** Cell-word bit of a cell whose tunnel level is open. */
constexpr u32 CellTunnelOpen = 0x80000;

/** Occupancy codes. */
enum : u32
{
	eOccupancyFree = 0,
	eOccupancyMovingUnit = 1,
	eOccupancyStatic = 4,
};

/** Surface cell kinds the world code tests. */
enum : u32
{
	eCellKindBridge = 5,
	eCellKindShore = 6,
};

/** Passability kind masks of searches (1 << kind). */
enum : u32
{
	eKindsLand = 0x00FF,
	eKindsWater = 0x0700,
};

/** True for a cell of the grid on level 0 or 1: every cell that comes from a command, a file or a peer is checked
 * with this before it indexes a layer. */
constexpr bool IsGridCell(i32 x, i32 y, i32 level)
{
	return x >= 0 && x < GridSize && y >= 0 && y < GridSize && (level == 0 || level == 1);
}
/** The index of cell (x, y) in the cell layers (a cell of the grid). */
constexpr i32 CellIndex(i32 x, i32 y)
{
	return y * GridSize + x;
}
/** The index of the block of cell (x, y) in the block layers. */
constexpr i32 BlockIndexOfCell(i32 x, i32 y)
{
	return (y >> 2) * BlockGridSize + (x >> 2);
}
/** The occupancy code of @p level (0 or 1) in a cell word. */
constexpr u32 GetOccupancyCode(u32 cellWord, i32 level)
{
	return (cellWord >> (12 + 3 * level)) & 7;
}
/** The surface cell kind of a cell word. */
constexpr u32 GetSurfaceKind(u32 cellWord)
{
	return cellWord & 0xF;
}
/** The passability kind of a grid cell's word on @p level (0 or 1): the surface kind on level 0; on level 1 kind 0
 * where the tunnel level is dug (bit 18 + level), else 15. */
constexpr u32 PassabilityKindOfWord(u32 cellWord, i32 level)
{
	if (level == 0)
	{
		return GetSurfaceKind(cellWord);
	}
	return (cellWord & (1u << (18 + level))) ? 0 : 15;
}
/** The passability kind of cell (x, y) on @p level (PassabilityKindOfWord); 15 for a cell outside the grid. */
u32 GetPassabilityKind(i32 x, i32 y, i32 level);

/**
 * Appends @p object to the list of block (@p blockX, @p blockY) with a counted reference, creating the list on first
 * use; -1, -1 takes the block of the object's position. A block outside the grid is refused (answers 0); else 1.
 */
i32 AddToBlockObjectList(CWorldObject* object, i32 blockX, i32 blockY);
/** Removes the first entry of @p object from that block's list and releases the list's reference; -1, -1 as above.
 * Answers 1 when it was found. */
i32 RemoveFromBlockObjectList(CWorldObject* object, i32 blockX, i32 blockY);
/** Drops entry @p index of @p list (the later entries move down one) and releases the entry, which may be null. */
void RemoveBlockListEntry(CBlockObjectList& list, i32 index);

/**
 * Sets @p point's height to the terrain height interpolated bilinearly from TerrainHeights at the point; points on a
 * level above the surface get 2048. The level bits of z are kept. Answers the height.
 */
i32 SnapPointToGround(CPosition& point);
/** Sets @p point's z to the water-surface height interpolated bilinearly from the heights in WaterLayer (the level
 * bits are not kept); answers it. */
i32 WaterHeightAtPoint(CPosition& point);

/** What the minimap shows, for the objects that put their marks (level/Minimap.cpp keeps it): the viewing player's
 * bit, the players whose objects are shown and the cells under its window. */
struct CMinimapView
{
	u16 viewingMask;
	u16 shownPlayersMask;
	i32 left, top, right, bottom; ///< cells; right and bottom exclusive
};
/** The minimap's view. */
extern CMinimapView MinimapView;
/** The local viewing player's mask: the bit of the player whose view is shown (0: none). The minimap sets it. */
extern u16 LocalViewMask;

/** The cell rectangle of the current level map (left, top inclusive; right, bottom exclusive). */
extern CCellRect CurrentLevelRect;

/** Empties every layer, releasing the block lists and their objects. The level's ClearCellGrid calls it and also
 * dismantles the path planners' regions built on the layers. */
void ClearCellLayers();
