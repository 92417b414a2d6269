/** @file
 * Whole-level texturing for the map editor: filling the level with one corner kind, painting kinds by altitude with a
 * fractal variation and scattered trash tiles, and re-tiling a rectangle (the wide classes and closed pockets it
 * refreshes are the level's, level/TerrainRecompute.h).
 *
 * Corner kinds (bits 0-2 of the corner-kind byte): 0 soil 2, 1 rock 1, 2 rock 2, 3 soil 1, 4 grass 1, 5 sand 1,
 * 6 sand 2, 7 grass 2. Editor strokes and the editor's tick, under the world semaphore; random
 * numbers from the game's one generator.
 */
#pragma once

#include "level/TerrainRecompute.h"
#include "platform/Types.h"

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

/** Runs texture button @p button (1168 fill with @p kind, 1302 add textures). 1 when it is one of them. */
i32 RunTextureButton(i32 button, i32 kind);
