/** @file
 * The vertex records of the terrain grid of the current view, as the vertex transform and the drivers read them. The
 * engine's terrain renderer sizes and fills them for each view (engine/terrain/TerrainGrid.h).
 *
 * Main thread only, inside the frame's hold of the world semaphore.
 */
#pragma once

#include "base/DynArray.h"
#include "platform/Types.h"

/** One grid vertex of the visible range (28 bytes). */
struct CTerrainVertex
{
	/** Light that light sources and the lava pass add this frame, red, green, blue. */
	float AddedLight[3];
	/** Multiplier of the vertex colour, at most `ColorScale`. */
	float Shade;
	/**
	 * Which neighbours the quad of this vertex equals: 1 the right pair equal and the lower pair equal, 2 the lower
	 * pairs equal, 3 all four equal, 0 otherwise; the last column carries 1, the last row 2, the last vertex 3.
	 */
	i32 MergeFlags;
	/** 0..255; 255 = no fog. */
	float Fog;
	/** Approximate distance from the eye in cells. */
	float EyeDistance;
};
static_assert(sizeof(CTerrainVertex) == 28, "a terrain vertex is 28 bytes");

/** The vertex records of the visible range, row-major: index (y - y first) x width + (x - x first). */
class CTerrainVertexArray : public CDynArray<CTerrainVertex>
{
public:
	/** Address of record @p index. */
	[[nodiscard]] CTerrainVertex* At(i32 index) { return items + index; }
	[[nodiscard]] const CTerrainVertex* At(i32 index) const { return items + index; }
	/** Number of records. */
	[[nodiscard]] i32 GetCount() const { return count; }
};

/** One record per grid vertex of the visible range of the current view. */
extern CTerrainVertexArray TerrainVertices;

/** What the drivers and the transform read of the grid of the current view. */
struct CTerrainGridView
{
	i32 FirstX, LastX, FirstY, LastY;
	i32 Width;
	CTerrainVertexArray* Vertices;
};
extern CTerrainGridView TerrainGridView;
