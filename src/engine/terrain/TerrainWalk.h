/** @file
 * The terrain walk that the back ends' terrain slots share: the visible grid of the current view prepared (colours,
 * merge flags), projected once per vertex and view into `ProjectedCorners`, picked and drawn cell by cell with its
 * tile texture and overlays; and the decals drawn over rectangles of the same cells from those projections. The walk
 * selects the textures and counts the triangles; the back end only turns each quad of four corners into its own
 * vertices and draws them along the cell's diagonal. The engine installs both as render services.
 *
 * Main thread only, inside a frame, after the terrain grid of the view was prepared.
 */
#pragma once

#include "platform/Types.h"
#include "render/TerrainWalk.h"

/**
 * Draws the terrain mesh of the current view with the arrow and resource overlays when asked; 0 without a local
 * player or level map, else 1.
 */
i32 WalkTerrainMesh(const CTerrainBackEnd& backEnd, i32 arrows, i32 resources);

/**
 * Draws the current texture over cells x1 <= x < x2, y1 <= y < y2 of the projected grid. @p colour (r, g, b, a) is
 * read by coloured decals, @p alpha by shaded ones; @p fogged 0 leaves coloured and shaded decals unfogged. A decal
 * whose extent is empty (a10 = a8 or a11 = a9) draws nothing.
 */
void WalkTerrainDecal(const CTerrainBackEnd& backEnd, ETerrainDecalKind kind, i32 x1, i32 y1, i32 x2, i32 y2, float ox,
					  float oy, i32 direction, float a8, float a9, float a10, float a11, const float* colour,
					  float alpha, i32 fogged);
