/** @file
 * The terrain recompute after land or object changes, one for the game, the level load, the builders, bridges and
 * the map editor: the tile of each cell from its corner kinds, the diagonal of its quad, its
 * terrain class, the passage bits between neighbouring cells and stray water; changing one vertex's corner kind with
 * the tiles around it repaired; and the land tests that placement outside the editor uses (whether a footprint can be
 * levelled, whether a cell is flat, whether an area can be crossed).
 *
 * The land layers are those of level/CellGrid.h. The corner-kind byte of a vertex holds the kind in bits 0-2, the trash
 * flag of the cell whose top-left corner it is in bit 3 and that cell's diagonal in bit 7; the tile word's bit 15
 * repeats the diagonal. Corners are numbered top-left, top-right, bottom-right, bottom-left.
 *
 * Game thread (placement, builders, the editor's tick) or main thread (construction cursor, editor strokes), under
 * the world semaphore. Every draw of a random number advances the game's one generator.
 */
#pragma once

#include "platform/Types.h"
#include "world/Footprint.h"

class CLevelMap;

/** Terrain classes of the cell word's low four bits. */
enum : u32
{
	eTerrainOpen = 0,
	eTerrainSand = 1,
	eTerrainKept = 5, ///< set by other code (bridges); the recompute leaves the class alone
	eTerrainShore = 6,
	eTerrainSlope = 7,
	eTerrainShallowWater = 8,
	eTerrainDeepWater = 9,
	eTerrainRock = 11,
	eTerrainBlocked = 12,
	eTerrainBorder = 15,
};

/** Classes of open ground, sand and deep water that are open over the whole clearance window. */
enum : u32
{
	eTerrainWideOpen = 2,
	eTerrainWideSand = 3,
	eTerrainWideDeepWater = 10,
};

/**
 * Passage bits of the surface level in the cell word, set while the step is open: toward the cell above, to the left,
 * upper-left and upper-right (the steps south and east are the neighbours' bits). The tunnel level's are the same four
 * bits four places higher. The recompute opens them from the ground; static objects then close theirs (a building
 * keeps its door open, a bridge piece opens its joins, a laser wall closes its line).
 */
enum : u32
{
	ePassageUp = 0x10,
	ePassageLeft = 0x20,
	ePassageUpLeft = 0x40,
	ePassageUpRight = 0x80,
	ePassageMask = 0xF0,
};

/** Tunnel-level passage bits of the cell word, set between two dug cells. */
enum : u32
{
	eTunnelLinkUp = 0x100,
	eTunnelLinkLeft = 0x200,
	eTunnelLinkUpLeft = 0x400,
	eTunnelLinkUpRight = 0x800,
	eTunnelLinks = 0xF00,
};

/** Surface marker value of a cell that counts as blocked for the wide classes and the pocket walk. */
constexpr u32 BlockedCellMarker = 4;

/** A corner kind may be overwritten by texture painting and tile repairs only while its entry is 1 (the editor's
 * hold switches). */
extern i32 ReplaceableKinds[8];
/** Steep cells are painted rock, and the foot of a rock cliff gets kind 2, when the terrain is recomputed (the
 * editor's automatic rock switch; off in a game). */
extern i32 AutoTexture;

/**
 * Recomputes tiles, diagonals, classes, passage bits and water classes of cells @p x0..@p x1 - 1, @p y0..@p y1 - 1
 * of @p level (the rectangle is cut to the level, less its last row and column), then the wide classes and the closed
 * pockets, and lets the static objects of the rectangle close their passages again (RemoveFootprint). A recompute of
 * the whole level chooses every tile anew (the variant drawn from the cell's place, so that a level recomputed after a
 * load looks and passes as before); a partial one keeps tiles that still fit their corners. Cells of class 5 (bridges)
 * keep their class and passages. @p mode 1 is the tunnel level: its links from the dug cells, then its objects'
 * footprints. Answers 1 when some cell of the rectangle has a passage (or an object was treated); the tunnel pass
 * always 1.
 */
u32 RecomputeTerrainRect(CLevelMap& level, i32 x0, i32 y0, i32 x1, i32 y1, i32 mode);

/**
 * Gives vertex (@p x, @p y) of the current level corner kind @p kind and repairs the tiles of the 4 x 4 cells around
 * it, moving neighbouring corner kinds where no tile fits (at most 120 failed look-ups). Kind -1 (or the vertex's own
 * kind) re-chooses the tile of cell (@p x, @p y) with trash flag @p trash when its four corners are equal. 1 done,
 * 0 refused (a kind that may not be replaced, or no tiling found: nothing changed).
 */
i32 SetVertexKind(i32 kind, i32 trash, i32 x, i32 y);

/** The class the four corner kinds give a cell: 11 all rock 1, 1 mostly sand (5 or 6), else 0. */
i32 ClassifyCellKinds(i32 k0, i32 k1, i32 k2, i32 k3);

/**
 * The passage bits of cells @p x0..@p x1, @p y0..@p y1 (inclusive) inside the current level less its border: set
 * toward each neighbour that is not rock or blocked and whose height step follows the cell's own slope within 160;
 * a twisted quad becomes rock. 1 when some cell got a passage.
 */
i32 ComputePassageBits(i32 x0, i32 y0, i32 x1, i32 y1);

/** 0 when some cell of the rectangle (inclusive, cut to the level less one cell) can neither be left nor entered. */
i32 IsAreaPassable(i32 x0, i32 y0, i32 x1, i32 y1);

/** 1 when a cell with corner heights @p h0..@p h3 is flat enough to build on. */
i32 IsCellFlat(i32 h0, i32 h1, i32 h2, i32 h3);

/** Clears the water of cells (inclusive rectangle) whose water lies below the ground around them. */
void DrainDryCells(i32 x0, i32 y0, i32 x1, i32 y1);

/**
 * Whether the footprint with vertices @p x0..@p x1, @p y0..@p y1 can be levelled so that it joins the slope around
 * it: the footprint must lie two vertices inside @p levelRect at the top and left and more than three at the bottom
 * and right; each edge gives the range of heights its vertices and the vertices beyond them allow (160 either way),
 * and the mean height of the footprint's vertices must lie in the range of the first usable edge (top, bottom, left,
 * right). 1 with that mean in @p height; 0 otherwise (@p height untouched). @p flag is set to 0.
 */
i32 FindFlattenHeight(i32 x0, i32 y0, i32 x1, i32 y1, const CCellRect& levelRect, i32& height, i32& flag);

/**
 * The wide classes of cells @p x0..@p x1 - 1, @p y0..@p y1 - 1 that lie at least max(border, @p wideSize / 2) inside
 * the current level: open ground (0, 2), sand (1, 3) and deep water (9, 10) are wide exactly when the
 * (2r + 1)-square around the cell (r = @p wideSize / 2) holds nothing else (a blocked marker counts as anything
 * else).
 */
void UpdateClearanceClasses(i32 x0, i32 y0, i32 x1, i32 y1, i32 wideSize);

/**
 * Closes the passable regions that start in cells @p x0..@p x1 - 1, @p y0..@p y1 - 1 and hold at most the level's
 * pocket limit of cells, walking the passage bits in eight directions: their cells become class 15. 1 when a region
 * was closed.
 */
i32 ClosePassablePockets(i32 x0, i32 y0, i32 x1, i32 y1);

/** Recomputes the tunnel-level passage bits 8-11 of cells @p x0..@p x1 - 1, @p y0..@p y1 - 1 (cut to the grid):
 * open between two dug cells. */
void UpdateTunnelLinks(i32 x0, i32 y0, i32 x1, i32 y1);
