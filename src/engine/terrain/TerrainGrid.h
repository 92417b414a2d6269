/** @file
 * The per-view terrain grid: the visible range of grid vertices and one record per visible vertex with its light,
 * shade, fog and eye distance, the cell visibility, the projected corners and the picking state. The terrain renderer
 * fills it for each view; the drivers' terrain slots, the terrain passes and the vertex transform read it.
 *
 * Main thread only, inside the frame's hold of the world semaphore.
 */
#pragma once

#include "base/DynArray.h"
#include "level/TerrainLight.h"
#include "level/VisibleCells.h"
#include "platform/Types.h"
#include "render/TerrainGridView.h"

class CLevelMap;
class CTexture;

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

extern CDynArray<CTerrainColor> TerrainColor;
extern CDynArray<CProjectedCorner> ProjectedCorners;

/** A water vertex colour: red, green, blue, alpha in the units of the triangle slots. */
struct CWaterColor
{
	float r, g, b, a;
};
/** Per vertex of the range, filled by the water pass; resized with the range. */
extern CDynArray<CWaterColor> WaterColors;
/** Per vertex of the range, filled by the lava pass. */
extern CDynArray<CTerrainColor> LavaColors;

/**
 * Sets `VisibleRange`, sizes the per-view arrays (`TerrainVertices`, `TerrainColor`, `ProjectedCorners`,
 * `WaterColors`) to one element per grid vertex of the range (new elements zero, existing ones kept) and fills
 * `TerrainGridView`. An empty range (last below first) gives count 0.
 */
void SetVisibleRange(u32 firstX, u32 lastX, u32 firstY, u32 lastY);

/** The range as signed numbers with its width; `valid` only when it is set, inside the grid and the per-vertex
 * arrays hold it (the grid of this view was prepared). */
struct CTerrainRange
{
	i32 firstX, lastX, firstY, lastY, width;
	bool valid;

	[[nodiscard]] i32 Index(i32 x, i32 y) const { return (y - firstY) * width + (x - firstX); }
	[[nodiscard]] bool Contains(i32 x, i32 y) const { return x >= firstX && x <= lastX && y >= firstY && y <= lastY; }
};
[[nodiscard]] CTerrainRange GetTerrainRange();

/**
 * `MergeFlags` of every vertex of the range from `AddedLight` and `Shade` of the quad it is the top-left corner of:
 * 3 all four equal, 1 top and bottom pairs equal, 2 left and right pairs equal, else 0; the last row 2, the last
 * column 1, the last vertex 3. Nothing without a valid range.
 */
void ComputeMergeFlags();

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
/** "Terrains\Water.tex", "Terrains\Lava.tex", the four tunnel textures and "Textures\Terrains.tex"; counted, null
 * until `SetTerrainTextures`. */
extern CTexture* WaterTexture;
extern CTexture* LavaTexture;
extern CTexture* TunnelWallTexture;
extern CTexture* TunnelFloorTexture;
extern CTexture* TunnelForbiddenTexture;
extern CTexture* TunnelAllowedTexture;
extern CTexture* TerrainKindsTexture;
/** "Textures\Arrows.tex", "Textures\Symbolic.tex" and "Textures\resource.tex"; null until loaded. */
extern CTexture* ArrowsTexture;
extern CTexture* SymbolTexture;
extern CTexture* ResourceTexture;
/** Frame codes of the symbol kinds: entry k - 1 for kind k (1..31); the rest unused. */
extern u32 SymbolFrameTable[63];

/** Render options 0..13 (3 and 4 do not exist); option 11 is `GraphWeb`. */
void EnableRenderOption(i32 number);
void DisableRenderOption(i32 number);
[[nodiscard]] i32 IsRenderOptionOn(i32 number);
/** Render option 13: the terrain asks for one mip level less. */
constexpr i32 RenderOptionTerrainDetail = 13;
constexpr i32 RenderOptionRain = 0;
constexpr i32 RenderOptionSnow = 1;
constexpr i32 RenderOptionSurface = 2;
constexpr i32 RenderOptionTunnels = 5;
constexpr i32 RenderOptionGlassPass = 6;
constexpr i32 RenderOptionTunnelWalls = 7;
constexpr i32 RenderOptionGlassWalls = 8;
constexpr i32 RenderOptionDistanceFog = 9;
constexpr i32 RenderOptionSunShadows = 10;
constexpr i32 RenderOptionArrows = 11;
constexpr i32 RenderOptionResources = 12;

/** Console variables "Graph.Fog.Smooth" (0..10, 10), "Graph.Web" (0..1, render option 11) and
 * "Graph.Cloud.Shadows" (0..1, 1). */
extern i32 GraphFogSmooth;
extern i32 GraphWeb;
extern i32 GraphCloudShadows;

/** The detail setting of the game settings (50); the least view distance is `TerrainDetail`^3 / 65536 + 5. */
extern float TerrainDetail;
/** Upper clamp of the view distance, 266. */
extern float MaxTerrainViewDistance;
/** The current level's rectangle shrunk by one: x first, x last, y first, y last. */
extern i32 MapInnerBounds[4];
/** Set by `SetTerrainTextures`; until then every pass and `PrepareTerrainView` do nothing. */
extern i32 TerrainLoaded;
/** Water tint and alpha, set by `ResetTerrainRenderer`. */
extern float WaterTint[3];
extern float WaterAlpha;
/** The sun-lit water colour and alpha of the last water pass (slot units). */
extern float WaterSurfaceColor[4];
/** Length factor of the rain streaks, 4.0. */
extern float RainStreakFactor;
/** Whether the arrows shortcut is held; installed by the controller, null: never. */
extern i32 (*ArrowsShortcutHeld)();
/** 1 when the arrows overlay is shown: the shortcut held or "Graph.Web". */
[[nodiscard]] i32 TerrainArrowsOn();
/** The detail the terrain passes ask of `SelectTexture`: 4096, or 4095 with render option 13. */
[[nodiscard]] u32 TerrainTextureDetail();

/** Program start: range unset, the water tint and alpha, tunnel brightness 0.3, streak factor 4, rain colours. */
i32 ResetTerrainRenderer();
/**
 * After a terrain set was read: holds @p tileTextureName as the tile texture and the fixed terrain textures, clears
 * `SymbolFrameTable`, marks the terrain loaded and chooses the fog mode by the driver.
 */
i32 SetTerrainTextures(const char* tileTextureName);
/** Program end: range unset, every terrain texture released. */
i32 ReleaseTerrainTextures();
/** Registers the terrain's console variables. */
void RegisterTerrainConsoleVariables();

/**
 * The per-view preparation: view distance, flood fill of the visible cells, the range and its arrays, sun shadows,
 * colours, shade and its smoothing. 0 when nothing of the terrain is visible (no terrain, empty range).
 */
[[nodiscard]] i32 PrepareTerrainView();
/** Eye distance and fog of every vertex of the range, after `PrepareTerrainView` returned 1. */
void ComputeTerrainFog();
/** The flood fills from a seed cell; 1 when at least one cell was accepted. The stack is bounded: every cell is
 * queued at most once a fill. */
i32 FillVisibleCells(i32 seedX, i32 seedY);
i32 FillVisibleTunnelCells(i32 seedX, i32 seedY);
/** The own bit of the local player (the game controller's local level-player's owner), 0 when there is none. */
[[nodiscard]] u16 LocalPlayerBit();
/** Light sources: positions in 1/256 cell, colours as floats; each raises `AddedLight` of the vertices around. */
void AddTerrainLightLine(i32 x1, i32 y1, i32 x2, i32 y2, float red, float green, float blue);
void AddTerrainLight3D(i32 x, i32 y, i32 z, float red, float green, float blue);
void AddTerrainLight(i32 x, i32 y, const float* colour, float intensity);
void AddTerrainLightSmall(i32 x, i32 y, const float* colour, float intensity);
/** The light of grid vertex (@p x, @p y), clamped into the range: its water or ground colour plus `AddedLight`. */
void SampleTerrainLight(i32 x, i32 y, float* out);
