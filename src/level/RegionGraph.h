/** @file
 * The region graph: every level is divided into blocks of 16 x 16 cells and each block into regions, sets of cells
 * connected inside the block for one movement class; regions of neighbouring blocks that units can pass between are
 * linked, and teleports add one-way links. Ground route planning (RegionRoute.h) searches the graph before cells.
 *
 * Movement classes: 0 land (cell kinds 0-7, plane level x 2), 1 land and water (kinds 0-10, plane level x 2 + 1),
 * 2 water (kinds 8-10, plane level x 2). A passage of the cell word is open while its bit is set: the terrain
 * recompute sets them from the ground (level/TerrainRecompute.h) and the static objects' RemoveFootprint closes them
 * around their footprints.
 *
 * Game thread, under the world semaphore; `RegionCostGrid` is scratch state shared with the route and air planners.
 */
#pragma once

#include "base/RefArray.h"
#include "level/RegionNode.h"
#include "platform/Types.h"

class CLevelMap;

/** Cells per side of a region block, and blocks per side of the grid. */
constexpr i32 RegionBlockSize = 16;
constexpr i32 RegionBlocksPerSide = 16;
/** A block holds at most this many regions: a region number is one byte. */
constexpr i32 MaxBlockRegions = 255;

/** Costs of `RegionCostGrid`: not reached yet, and blocked or outside the search area. */
constexpr u16 CostUnreached = 0xFFFF;
constexpr u16 CostBlocked = 0xFEFE;

/** Per level (0, 1) and block (by * 16 + bx), the block's regions: region number n is element n - 1. */
extern CRefArray<CRegionNode> RegionBlocks[2 * RegionBlocksPerSide * RegionBlocksPerSide];
/** The cost grid of the cell searches (256 x 256, y * 256 + x). */
extern u16 RegionCostGrid[256 * 256];

/** Step costs of the link searches by cell kind 0..15. */
extern const u16 RegionLinkStepCosts[16];

/** Offsets of the eight directions (N, E, S, W, NW, NE, SE, SW). */
extern const i32 DirectionDx[8];
extern const i32 DirectionDy[8];

/** True when the step from cell (@p x, @p y) in direction @p d on @p level is open (both cells in the grid). */
bool IsPassageOpen(i32 x, i32 y, i32 d, i32 level);
/**
 * The passage test of IsPassageOpen for two cells known to be in the grid: @p word is the moving cell's word,
 * @p neighbourWord the word of its neighbour in direction @p d. The passage bit (4 + 4 x level, + 1 for E and W, + 2
 * for the diagonals) is kept in the moving cell's word for N, W, NW and NE and in the neighbour's for E, S, SE and SW.
 */
constexpr bool PassageBitOpen(u32 word, u32 neighbourWord, i32 d, i32 level)
{
	const bool inNeighbour = d == 1 || d == 2 || d == 6 || d == 7;
	const u32 bit = 4u + 4u * static_cast<u32>(level) + static_cast<u32>(d & 1) + static_cast<u32>(d / 4) * 2u;
	return (((inNeighbour ? neighbourWord : word) >> bit) & 1) != 0;
}

/** The region node of cell (@p x, @p y) in `RegionCells` plane @p plane (0..3), or null. */
CRegionNode* RegionAt(i32 x, i32 y, i32 plane);

/**
 * Rebuilds the regions of every block that meets the cell rectangle on @p level and links them with their
 * neighbours and teleports. Answers 1, or 0 when a block would need more than 255 regions (reported on the console;
 * that block is left without regions).
 */
[[nodiscard]] i32 RebuildRegions(const CLevelMap& map, i32 rx0, i32 ry0, i32 rx1, i32 ry1, i32 level);
/** 1 when a path of open region links leads from @p from to @p to (a breadth-first walk over the neighbours). */
bool RegionsConnected(const CRegionNode* from, const CRegionNode* to);
/** Dismantles every region of @p map on both levels. */
void DismantleLevelRegions(const CLevelMap& map);
/** Dismantles every region of the grid (program end and tests). */
void ClearAllRegions();

/** Builds the regions of block (@p blockX, @p blockY) on @p level from the cells inside @p map. 1, or 0 when the
 * block would need more than 255 regions. */
[[nodiscard]] i32 BuildBlockRegions(const CLevelMap& map, i32 blockX, i32 blockY, i32 level);
/** Links the regions of blocks A and B on @p level that units can pass between. */
void LinkRegionBlocks(i32 ax, i32 ay, i32 bx, i32 by, i32 level);
/** Adds the one-way links of the teleports in block (@p blockX, @p blockY) on @p level. */
void LinkTeleportRegions(i32 blockX, i32 blockY, i32 level);

/**
 * Marks the search area of up to three nodes in `RegionCostGrid`: a frame one cell wide around each bounding
 * rectangle becomes blocked, then every cell of each rectangle unreached. Answers node C's packed id (region number
 * OR block x x 256 OR block y x 4096), or -1 without node C.
 */
i32 PrepareSearchArea(const CRegionNode* a, const CRegionNode* b, const CRegionNode* c);
/** The packed id (as PrepareSearchArea) of the region of cell (@p x, @p y) in @p plane; 0 region number when none. */
i32 PackedRegionId(i32 x, i32 y, i32 plane);

/**
 * The source of teleport links, set by the buildings: index 0 gives the destination of the teleport building in the
 * cell, index i the i-th teleport that leads to it; answers 0x100 with the destination's anchor cell and level, or
 * 0xFFFF. Null while no buildings are linked in.
 */
typedef u32 (*CellLinkSourceFunction)(i32 index, i32& x, i32& y, i32& level);
extern CellLinkSourceFunction CellLinkSource;
/** `CellLinkSource` for cell (@p x, @p y, @p level) in/out; 0xFFFF when there is no source or no link. */
u32 EnumerateCellLinks(i32 index, i32& x, i32& y, i32& level);
