/** @file
 * The ground's light factors: per grid vertex, 1 / the length of the height field's normal, which the terrain
 * renderer multiplies into the sun's light. The level's cell-grid rebuild keeps them up to date with the heights;
 * they are for drawing only and no part of the game state.
 *
 * Under the world semaphore.
 */
#pragma once

#include "platform/Types.h"

class CLevelMap;

/** Per grid vertex (y x 256 + x), 1 / normal length of the height field; 0 on the level border. */
extern float TerrainLightFactors[256 * 256];

/**
 * Light factors of the rectangle of @p level (its border zero); @p skip non-zero does nothing. Always 1. A level
 * whose factors were never computed is lit whole by the first view of it.
 */
i32 UpdateTerrainLighting(const CLevelMap& level, i32 x0, i32 y0, i32 x1, i32 y1, i32 skip);
