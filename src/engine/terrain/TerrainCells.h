/** @file
 * What the terrain passes that draw cell by cell share (the water and lava passes and the tunnels): a cell's four
 * corners as projected screen points with their texture square, the cursor picking of a cell and the arrows and
 * marker symbol drawn over it. Main thread only, inside a frame, after the grid of the view was prepared.
 */
#pragma once

#include "engine/terrain/TerrainGrid.h"

/** Corners of a cell in the order (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1). */
constexpr i32 CellCornerDX[4] = {0, 1, 0, 1};
constexpr i32 CellCornerDY[4] = {0, 0, 1, 1};

/** The projected corners of one cell: screen x, y and view depth each. */
struct CCellCorners
{
	float p[4][3];
};

/** Screen x, y and view depth of the world point (x, y, z), in cells. */
void ProjectTerrainPoint(float* out, float x, float y, float z);

/** The texture square of orientation @p k (0..7) with inset @p lo .. @p hi: (u, v) of the four corners. */
void OrientedSquare(i32 k, float lo, float hi, float (&uv)[4][2]);

/**
 * Cursor picking of a cell whose corners are @p c: when picking is on and `PickPoint` lies strictly inside their
 * bounding box, the triangles (x, y), (x, y + 1), (x + 1, y + 1) and (x, y), (x + 1, y + 1), (x + 1, y) are tested;
 * a hit nearer than the best so far (sum of the three depths) makes (x, y, @p level) the picked cell.
 */
void PickCell(const CCellCorners& c, i32 x, i32 y, i32 level);

/** Which bits of the cell word the overlays read: the surface's or the tunnel level's. */
struct COverlayBits
{
	i32 arrowShift;  ///< the first of the four arrow bits
	i32 symbolShift; ///< the first of the five symbol-kind bits
};
constexpr COverlayBits SurfaceOverlayBits = {4, 22};
constexpr COverlayBits TunnelOverlayBits = {8, 27};

/**
 * The arrows (when @p arrows) and the marker symbol over cell (x, y) with corners @p c, split by @p diagonal like the
 * cell; grey corner colours from the `Shade` of the grid vertices, the two middle corners crossed.
 */
void DrawCellOverlays(const CTerrainRange& range, const CCellCorners& c, i32 x, i32 y, u32 diagonal, i32 arrows,
					  COverlayBits bits);

/** Loads "Textures\Arrows.tex" on its first need and keeps it. */
void LoadArrowsTexture();
