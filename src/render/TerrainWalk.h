/** @file
 * What the terrain walk asks of a back end: the corners of each cell quad and how to draw them. The walk itself (the
 * visible grid of the current view projected, picked and drawn cell by cell with its tile texture and overlays, and
 * the decals over rectangles of the same cells) is the engine's; the back ends' terrain slots reach it through
 * `RenderServices` with their own `CTerrainBackEnd`.
 *
 * Main thread only, inside a frame.
 */
#pragma once

#include "platform/Types.h"

/** One corner of a cell as the walk hands it to the back end. */
struct CTerrainCorner
{
	float position[3]; ///< screen x, y and the depth after the back end's depth mapping
	float w;           ///< view depth
	float uv[2];
	float colour[4]; ///< r, g, b, a in the units of the triangle slots (`ColorScale`)
	float fog;       ///< 0..255, 255 = no fog
};

/** What the walk needs of a back end. */
struct CTerrainBackEnd
{
	/**
	 * Draws the two triangles of a cell: corners c0 = (x, y), c1 = (x, y + 1), c2 = (x + 1, y), c3 = (x + 1, y + 1);
	 * @p diagonal non-zero splits the cell along c1-c2, else along c0-c3.
	 */
	void (*EmitQuad)(const CTerrainCorner (&corners)[4], u32 diagonal);
	void (*SetTextureWrap)(i32 on);
	/** The back end's depth mapping: depth = W x scale + offset. */
	const float* DepthScale;
	const float* DepthOffset;
};

enum ETerrainDecalKind
{
	eDecalPlain,
	eDecalColored,
	eDecalShaded,
};
