/** @file
 * Whole-level texturing for the map editor and the refinements of the terrain classes: filling the level with one
 * corner kind, painting kinds by altitude with a fractal variation and scattered trash tiles, re-tiling a rectangle,
 * the wide classes of ground that is open over a whole window, and the closing of small enclosed passable pockets.
 *
 * Corner kinds (bits 0-2 of the corner-kind byte): 0 soil 2, 1 rock 1, 2 rock 2, 3 soil 1, 4 grass 1, 5 sand 1,
 * 6 sand 2, 7 grass 2. Classes written here besides those of TerrainRecompute.h: 2 wide open ground, 3 wide sand,
 * 10 wide deep water, 15 a closed pocket. Editor strokes and the editor's tick, under the world semaphore; random
 * numbers from the game's one generator.
 */
#pragma once

#include "platform/Types.h"

/** Classes of open ground, sand and deep water that are open over the whole clearance window. */
enum : u32
{
	eTerrainWideOpen = 2,
	eTerrainWideSand = 3,
	eTerrainWideDeepWater = 10,
};

/** Flags of RetileTerrainRect. */
enum : i32
{
	eRetileTiles = 0x21,      ///< tiles, diagonals, classes, passages and water (the whole recompute)
	eRetileWide = 0x02,       ///< the wide classes
	eRetilePockets = 0x04,    ///< small pockets closed
	eRetileFootprints = 0x08, ///< the passage bits again
	eRetileWater = 0x10,      ///< the water classes (part of the whole recompute)
	eRetileLighting = 0x40,   ///< the terrain lighting, first
};

/** Surface marker value of a cell that counts as blocked for the wide classes and the pocket walk. */
constexpr u32 BlockedCellMarker = 4;

/**
 * Re-tiles cells @p x0..@p x1 - 1, @p y0..@p y1 - 1 of the current level after corner kinds or heights changed:
 * with eRetileTiles the terrain recompute (tiles, classes, passages, water, wide classes, pockets); else the parts
 * the other flags name. Objects follow the ground.
 */
void RetileTerrainRect(i32 x0, i32 y0, i32 x1, i32 y1, i32 flags);

/** Every corner of the level whose kind may be replaced takes @p kind; every tile is chosen again. */
void FillTextures(i32 kind);

/**
 * Paints the level by altitude in five bands (sand, sand and grass mixed, grass, grass and soil mixed, soil), varies
 * sand and grass with a fractal field, scatters trash tiles, and recomputes the level with the automatic rock texture.
 */
void AddTextures();

/**
 * A fractal field of roughness @p roughness over the level: sand 1 above its middle becomes sand 2, grass 1 below it
 * grass 2. The trash marks are cleared, then one cell of every 8 x 8 block gets one.
 */
void VaryTextures(float roughness);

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

/** Runs texture button @p button (1168 fill with @p kind, 1302 add textures). 1 when it is one of them. */
i32 RunTextureButton(i32 button, i32 kind);
