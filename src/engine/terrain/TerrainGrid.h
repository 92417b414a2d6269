/** @file
 * The per-view terrain grid: the visible range of grid vertices and one record per visible vertex with its light,
 * shade, fog and eye distance, the cell visibility, the projected corners and the picking state. The terrain renderer
 * fills it for each view; the drivers' terrain slots, the terrain passes and the vertex transform read it.
 *
 * Main thread only, inside the frame's hold of the world semaphore.
 */
#pragma once

#include "base/DynArray.h"
#include "platform/Types.h"

class CTexture;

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

/** A lit colour before light sources: red, green, blue, 0..1. */
struct CTerrainColor
{
	float r, g, b;
};

/** A grid vertex as the pass that drew it last projected it: screen x, y, view depth W, and the sun factor. */
struct CProjectedCorner
{
	float x, y, w;
	float Sun;
};

/** Indices into `VisibleRange`. */
enum EVisibleRange
{
	eRangeFirstX = 0,
	eRangeLastX = 1,
	eRangeFirstY = 2,
	eRangeLastY = 3,
};

/** Grid vertices of the view: x first, x last, y first, y last, inclusive; all 0xFFFFFFFF when unset. */
extern u32 VisibleRange[4];

/**
 * Per cell, indexed x x 256 + y: 0 not reached, 1 being expanded, 3 visible and dry, 7 visible with shallow
 * liquid, 15 deep liquid; the terrain mesh adds `CellProjected` to a vertex it has projected this view.
 */
extern u8 CellVisibility[256 * 256];
/** Cell visibility bits the drivers test. */
constexpr u8 CellVisible = 0x02;
constexpr u8 CellLiquid = 0x04;
constexpr u8 CellProjected = 0x10;

extern CTerrainVertexArray TerrainVertices;
extern CDynArray<CTerrainColor> TerrainColor;
extern CDynArray<CProjectedCorner> ProjectedCorners;

/** What the drivers and the transform read of the grid of the current view. */
struct CTerrainGridView
{
	i32 FirstX, LastX, FirstY, LastY;
	i32 Width;
	CTerrainVertexArray* Vertices;
};
extern CTerrainGridView TerrainGridView;

/**
 * Sets `VisibleRange`, sizes the per-view arrays to one element per grid vertex of the range (new elements zero,
 * existing ones kept) and fills `TerrainGridView`. An empty range (last below first) gives count 0.
 */
void SetVisibleRange(u32 firstX, u32 lastX, u32 firstY, u32 lastY);

/** Terrain picking of the current view: on between `BeginTerrainPicking` and `EndTerrainPicking`. */
extern i32 TerrainPicking;
/** Best (smallest) pick depth so far; 1000 after `BeginTerrainPicking`. */
extern float TerrainPickDepth;
/** The picked cell x, y and level (0 surface, 1 tunnels); -1 when none. */
extern i32 PickedCellX;
extern i32 PickedCellY;
extern i32 PickedCellLevel;

/** Starts picking for a view: pick depth 1000, no cell, picking on. */
void BeginTerrainPicking();
/** Picking off. */
void EndTerrainPicking();

/** The terrain set's tile texture (one image per tile); null until a terrain set is loaded. */
extern CTexture* TerrainTileTexture;
/** "Textures\Arrows.tex", "Textures\Symbolic.tex" and "Textures\resource.tex"; null until loaded. */
extern CTexture* ArrowsTexture;
extern CTexture* SymbolTexture;
extern CTexture* ResourceTexture;
/** Frame codes of the symbol kinds: entry k - 1 for kind k (1..31); the rest unused. */
extern u32 SymbolFrameTable[63];

/** Render options 0..13 (3 and 4 do not exist). */
void EnableRenderOption(i32 number);
void DisableRenderOption(i32 number);
[[nodiscard]] i32 IsRenderOptionOn(i32 number);
/** Render option 13: the terrain asks for one mip level less. */
constexpr i32 RenderOptionTerrainDetail = 13;
