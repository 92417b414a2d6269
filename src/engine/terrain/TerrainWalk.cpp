// The terrain walk that the back ends share: the visible grid of the current view projected and drawn cell by cell
// with its tile texture and overlays, and the decals drawn over rectangles of the same cells from the projected
// corners. The back end draws each quad.
#include "engine/terrain/TerrainWalk.h"

#include "base/LookupTables.h"
#include "engine/terrain/TerrainGrid.h"
#include "engine/texture/Texture.h"
#include "engine/view/View.h"
#include "game/LevelPlayer.h"
#include "game/LocalPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "render/RenderDriver.h"
#include "world/CellGrid.h"
#include "world/LocalView.h"

#include <cmath>

namespace
{
// Tile texture coordinates by orientation: (u, v) of c0, c1, c2, c3, as 0 (lo) or 1 (hi).
constexpr u8 OrientationTable[8][4][2] = {
	{{0, 0}, {0, 1}, {1, 0}, {1, 1}}, {{0, 1}, {1, 1}, {0, 0}, {1, 0}}, {{1, 1}, {1, 0}, {0, 1}, {0, 0}},
	{{1, 0}, {0, 0}, {1, 1}, {0, 1}}, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}, {{1, 1}, {0, 1}, {1, 0}, {0, 0}},
	{{1, 0}, {1, 1}, {0, 0}, {0, 1}}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}},
};

using CRange = CTerrainRange;

i32 GridIndex(i32 x, i32 y)
{
	return y * 256 + x;
}

u8& Visibility(i32 x, i32 y)
{
	return CellVisibility[x * 256 + y];
}

bool Submerged(i32 x, i32 y)
{
	return TerrainHeights[GridIndex(x, y)] < (WaterLayer[GridIndex(x, y)] & WaterLevelMask);
}

// One quad to the back end, counted as two triangles.
void EmitQuad(const CTerrainBackEnd& backEnd, const CTerrainCorner (&corners)[4], u32 diagonal)
{
	backEnd.EmitQuad(corners, diagonal);
	TrianglesSubmitted += 2;
	TrianglesDrawn += 2;
}

// Grid positions of the corners c0 = (x, y), c1 = (x, y + 1), c2 = (x + 1, y), c3 = (x + 1, y + 1).
constexpr i32 CornerDX[4] = {0, 0, 1, 1};
constexpr i32 CornerDY[4] = {0, 1, 0, 1};

// Projects grid vertex (x, y) into its `ProjectedCorners` record and marks it projected.
void ProjectCorner(const CRange& range, i32 x, i32 y)
{
	i32 h = TerrainHeights[GridIndex(x, y)];
	const i32 water = WaterLayer[GridIndex(x, y)] & WaterLevelMask;
	// Deep liquid: the ground is drawn at most 512 units under the surface.
	if (water - h > 512)
	{
		h = water - 512;
	}
	const float(&V)[4][4] = CurrentView.ViewMatrix.m;
	const float X = static_cast<float>(x);
	const float Y = static_cast<float>(y);
	const float Z = static_cast<float>(h) / 256.0f;
	const float W = X * V[0][2] + Y * V[1][2] + Z * V[2][2] + V[3][2];
	const float q = CurrentView.DepthScale / W;
	CProjectedCorner& p = ProjectedCorners[range.Index(x, y)];
	p.x = CurrentView.CurrentViewRecord.CenterX + q * (X * V[0][0] + Y * V[1][0] + V[3][0]);
	p.y = CurrentView.CurrentViewRecord.CenterY + q * (X * V[0][1] + Y * V[1][1] + Z * V[2][1] + V[3][1]);
	p.w = W;
	Visibility(x, y) |= CellProjected;
}

// Fills position and view depth of the four corners from `ProjectedCorners`.
void LoadCornerPositions(const CTerrainBackEnd& backEnd, const CRange& range, i32 x, i32 y,
						 CTerrainCorner (&corners)[4])
{
	for (i32 k = 0; k < 4; ++k)
	{
		const CProjectedCorner& p = ProjectedCorners[range.Index(x + CornerDX[k], y + CornerDY[k])];
		corners[k].position[0] = p.x;
		corners[k].position[1] = p.y;
		corners[k].position[2] = p.w * *backEnd.DepthScale + *backEnd.DepthOffset;
		corners[k].w = p.w;
	}
}

// The colour pre-pass: light sources and lava glow go into `TerrainColor`, which is then clamped and shaded.
void PrepareColours(const CRange& range, const CLevelMap& level)
{
	for (i32 y = range.firstY; y <= range.lastY; ++y)
	{
		for (i32 x = range.firstX; x <= range.lastX; ++x)
		{
			const i32 i = range.Index(x, y);
			if (Submerged(x, y))
			{
				if (level.description.landKind != 2)
				{
					continue;
				}
				TerrainColor[i].r += 0.3f;
				for (i32 dy = -1; dy <= 1; ++dy)
				{
					for (i32 dx = -1; dx <= 1; ++dx)
					{
						if ((dx != 0 || dy != 0) && range.Contains(x + dx, y + dy))
						{
							TerrainColor[range.Index(x + dx, y + dy)].r += 0.1f;
						}
					}
				}
			}
			else
			{
				const CTerrainVertex& v = TerrainVertices[i];
				TerrainColor[i].r += v.AddedLight[0];
				TerrainColor[i].g += v.AddedLight[1];
				TerrainColor[i].b += v.AddedLight[2];
			}
		}
	}
	const auto clamp = [](float value) { return value > 1.0f ? 1.0f : (value < 0.0f ? 0.0f : value); };
	for (i32 i = 0; i < TerrainColor.count; ++i)
	{
		const float shade = TerrainVertices[i].Shade;
		TerrainColor[i].r = clamp(TerrainColor[i].r) * shade;
		TerrainColor[i].g = clamp(TerrainColor[i].g) * shade;
		TerrainColor[i].b = clamp(TerrainColor[i].b) * shade;
	}
}

// The detail of a cell's tile: one level less per 15 cells of eye distance, one more with render option 13.
u32 TileDetail(float eyeDistance)
{
	float steps = eyeDistance / 15.0f;
	if (!(steps >= 0.0f))
	{
		steps = 0.0f;
	}
	if (steps > 4095.0f)
	{
		steps = 4095.0f;
	}
	i32 detail = static_cast<i32>(FullDetail) - static_cast<i32>(steps);
	if (IsRenderOptionOn(RenderOptionTerrainDetail) != 0)
	{
		--detail;
	}
	return detail < 1 ? 1u : static_cast<u32>(detail);
}

u32 CellWordAt(i32 x, i32 y)
{
	if (x < 0 || x > 255 || y < 0 || y > 255)
	{
		return 0;
	}
	return CellWords[GridIndex(x, y)];
}

// Grey corner colours from the shades of the grid vertices, the two middle corners crossed.
void SetGreyCorners(const CRange& range, i32 x, i32 y, CTerrainCorner (&corners)[4])
{
	const float shades[4] = {
		TerrainVertices[range.Index(x, y)].Shade,
		TerrainVertices[range.Index(x + 1, y)].Shade,
		TerrainVertices[range.Index(x, y + 1)].Shade,
		TerrainVertices[range.Index(x + 1, y + 1)].Shade,
	};
	for (i32 k = 0; k < 4; ++k)
	{
		corners[k].colour[0] = corners[k].colour[1] = corners[k].colour[2] = shades[k];
	}
}

void SetCornerUVs(CTerrainCorner (&corners)[4], const float (&uv)[4][2])
{
	for (i32 k = 0; k < 4; ++k)
	{
		corners[k].uv[0] = uv[k][0];
		corners[k].uv[1] = uv[k][1];
	}
}

void DrawArrowOverlay(const CTerrainBackEnd& backEnd, const CRange& range, i32 x, i32 y, u32 diagonal,
					  CTerrainCorner (&corners)[4])
{
	if (ArrowsTexture == nullptr)
	{
		return;
	}
	const float lo = TexCoordScale / 32.0f;
	const float hi = TexCoordScale * 31.0f / 32.0f;
	const u32 own = CellWordAt(x, y);
	const u32 codes[2] = {
		(own >> 4) & 0xF,
		((CellWordAt(x, y + 1) >> 4) & 1) | (((CellWordAt(x + 1, y) >> 5) & 1) << 1) |
			(((CellWordAt(x + 1, y + 1) >> 6) & 1) << 2) | (((CellWordAt(x - 1, y + 1) >> 7) & 1) << 3),
	};
	const float layouts[2][4][2] = {
		{{lo, lo}, {lo, hi}, {hi, lo}, {hi, hi}},
		{{hi, hi}, {hi, lo}, {lo, hi}, {lo, lo}},
	};
	for (i32 pass = 0; pass < 2; ++pass)
	{
		if (codes[pass] == 0)
		{
			continue;
		}
		SelectTexture(ArrowsTexture, codes[pass], FullDetail);
		SetCornerUVs(corners, layouts[pass]);
		SetGreyCorners(range, x, y, corners);
		EmitQuad(backEnd, corners, diagonal);
	}
}

void DrawSymbolOverlay(const CTerrainBackEnd& backEnd, const CRange& range, i32 x, i32 y, u32 diagonal,
					   CTerrainCorner (&corners)[4])
{
	const u32 kind = (CellWordAt(x, y) >> 22) & 31;
	if (kind == 0 || SymbolTexture == nullptr)
	{
		return;
	}
	const float lo = TexCoordScale / 32.0f;
	const float hi = TexCoordScale * 31.0f / 32.0f;
	const float layout[4][2] = {{lo, lo}, {lo, hi}, {hi, lo}, {hi, hi}};
	SelectTexture(SymbolTexture, SymbolFrameTable[kind - 1], FullDetail);
	SetCornerUVs(corners, layout);
	SetGreyCorners(range, x, y, corners);
	EmitQuad(backEnd, corners, diagonal);
}

void DrawResourceOverlay(const CTerrainBackEnd& backEnd, i32 x, i32 y, u32 diagonal, i32 levelSlot, u16 playerBit,
						 CTerrainCorner (&corners)[4])
{
	const u32 amount = ResourceLayer[GridIndex(x, y)];
	const u16 hidden = FogPlane[levelSlot * 4096 + (y / 4) * 64 + x / 4];
	if (amount == 0 || (hidden & playerBit) != 0)
	{
		// Nothing to draw: only the wrap mode the overlay leaves for the following tiles. Selecting the resource
		// texture and switching the wrap mode here anyway would cost the OpenGL and Glide drivers a texture switch
		// in every cell, and each switch ends the batch of vertices the library gathered since the last one.
		backEnd.SetTextureWrap(1);
		return;
	}
	backEnd.SetTextureWrap(0);
	SelectTexture(ResourceTexture, 0, FullDetail);
	const float r = 32.0f / (static_cast<float>(amount) + 16.0f);
	const float a = (0.5f - r) * TexCoordScale;
	const float b = (0.5f + r) * TexCoordScale;
	const float layout[4][2] = {{a, a}, {a, b}, {b, a}, {b, b}};
	SetCornerUVs(corners, layout);
	for (CTerrainCorner& c : corners)
	{
		c.colour[0] = c.colour[1] = c.colour[2] = ColorScale;
	}
	EmitQuad(backEnd, corners, diagonal);
	backEnd.SetTextureWrap(1);
}

// The cell rectangle of a decal cut to the cells whose four corners lie in the visible range.
bool ClipDecal(const CRange& range, i32& x1, i32& y1, i32& x2, i32& y2)
{
	if (!range.valid)
	{
		return false;
	}
	x1 = x1 > range.firstX ? x1 : range.firstX;
	y1 = y1 > range.firstY ? y1 : range.firstY;
	x2 = x2 < range.lastX ? x2 : range.lastX;
	y2 = y2 < range.lastY ? y2 : range.lastY;
	return x1 < x2 && y1 < y2;
}

} // namespace

void WalkTerrainDecal(const CTerrainBackEnd& backEnd, ETerrainDecalKind kind, i32 x1, i32 y1, i32 x2, i32 y2, float ox,
					  float oy, i32 direction, float a8, float a9, float a10, float a11, const float* colour,
					  float alpha, i32 fogged)
{
	backEnd.SetTextureWrap(0);
	const CRange range = GetTerrainRange();
	// A decal of no extent has no texture scale (the scale would divide by zero): nothing of it is drawn.
	if (a10 != a8 && a11 != a9 && ClipDecal(range, x1, y1, x2, y2))
	{
		const float A = -1.0f / (a10 - a8);
		const float B = -1.0f / (a11 - a9);
		const float co = CosineTable[direction & 255];
		const float si = SineTable[direction & 255];
		const float t = TexCoordScale;
		for (i32 x = x1; x < x2; ++x)
		{
			for (i32 y = y1; y < y2; ++y)
			{
				bool drawn = false;
				bool projected = true;
				for (i32 k = 0; k < 4; ++k)
				{
					const u8 bits = Visibility(x + CornerDX[k], y + CornerDY[k]);
					drawn = drawn || (bits & (CellVisible | CellLiquid)) != 0;
					projected = projected && (bits & CellProjected) != 0;
				}
				// Corners that the terrain mesh did not project in this view have no screen position to draw at.
				if (!drawn || !projected)
				{
					continue;
				}
				CTerrainCorner corners[4];
				LoadCornerPositions(backEnd, range, x, y, corners);
				for (i32 k = 0; k < 4; ++k)
				{
					const float dx = static_cast<float>(x + CornerDX[k]) - ox;
					const float dy = static_cast<float>(y + CornerDY[k]) - oy;
					CTerrainCorner& c = corners[k];
					const float cornerFog = TerrainVertices[range.Index(x + CornerDX[k], y + CornerDY[k])].Fog;
					c.fog = kind == eDecalPlain || fogged != 0 ? cornerFog : 255.0f;
					if (kind == eDecalPlain)
					{
						c.uv[0] = t * (A * co * dx - B * si * dy);
						c.uv[1] = t * (B * co * dy + A * si * dx);
						c.colour[0] = c.colour[1] = c.colour[2] = c.colour[3] = ColorScale;
					}
					else
					{
						c.uv[0] = t - t * A * (co * dx - si * dy);
						c.uv[1] = t * B * (co * dy + si * dx);
						if (kind == eDecalColored)
						{
							c.colour[0] = colour != nullptr ? colour[0] : ColorScale;
							c.colour[1] = colour != nullptr ? colour[1] : ColorScale;
							c.colour[2] = colour != nullptr ? colour[2] : ColorScale;
							c.colour[3] = colour != nullptr ? colour[3] : ColorScale;
						}
						else
						{
							const CTerrainColor& tc = TerrainColor[range.Index(x + CornerDX[k], y + CornerDY[k])];
							c.colour[0] = tc.r;
							c.colour[1] = tc.g;
							c.colour[2] = tc.b;
							c.colour[3] = alpha;
						}
					}
				}
				EmitQuad(backEnd, corners, TerrainTiles[GridIndex(x, y)] & 0x8000);
			}
		}
	}
	backEnd.SetTextureWrap(1);
}

i32 WalkTerrainMesh(const CTerrainBackEnd& backEnd, i32 arrows, i32 resources)
{
	const CLevelMap* level = CurrentLevel;
	const CLevelPlayer* localPlayer = GetLocalLevelPlayer();
	if (localPlayer == nullptr || level == nullptr)
	{
		return 0;
	}
	backEnd.SetTextureWrap(0);
	const CRange range = GetTerrainRange();
	if (!range.valid)
	{
		backEnd.SetTextureWrap(1);
		return 1;
	}
	PrepareColours(range, *level);
	ComputeMergeFlags();

	const u16 playerBit = localPlayer->player != nullptr ? localPlayer->player->ownBit : 0;
	const i32 levelSlot = GetCurrentLevelSlot();
	const float lo = TexCoordScale / 64.0f;
	const float hi = TexCoordScale * 63.0f / 64.0f;
	for (i32 y = range.firstY; y < range.lastY; ++y)
	{
		for (i32 x = range.firstX; x < range.lastX; ++x)
		{
			bool visible = false;
			for (i32 k = 0; k < 4; ++k)
			{
				visible = visible || (Visibility(x + CornerDX[k], y + CornerDY[k]) & CellVisible) != 0;
			}
			if (!visible)
			{
				continue;
			}
			// Project the corners not yet projected in this view; W of the last one projected now is the cell's
			// pick depth (c0's when all came projected already).
			i32 depthCorner = 0;
			for (i32 k = 0; k < 4; ++k)
			{
				if ((Visibility(x + CornerDX[k], y + CornerDY[k]) & CellProjected) == 0)
				{
					ProjectCorner(range, x + CornerDX[k], y + CornerDY[k]);
					depthCorner = k;
				}
			}
			CTerrainCorner corners[4];
			LoadCornerPositions(backEnd, range, x, y, corners);

			if (TerrainPicking != 0)
			{
				float minX = corners[0].position[0];
				float maxX = minX;
				float minY = corners[0].position[1];
				float maxY = minY;
				for (const CTerrainCorner& c : corners)
				{
					minX = c.position[0] < minX ? c.position[0] : minX;
					maxX = c.position[0] > maxX ? c.position[0] : maxX;
					minY = c.position[1] < minY ? c.position[1] : minY;
					maxY = c.position[1] > maxY ? c.position[1] : maxY;
				}
				if (PickPoint[0] > minX && PickPoint[0] < maxX && PickPoint[1] > minY && PickPoint[1] < maxY)
				{
					const float* p0 = corners[0].position;
					const float* p1 = corners[1].position;
					const float* p2 = corners[2].position;
					const float* p3 = corners[3].position;
					if (PointInScreenTriangle(p0, p1, p3, PickPoint, PickWinding) != 0 ||
						PointInScreenTriangle(p0, p3, p2, PickPoint, PickWinding) != 0)
					{
						const float depth = 3.0f * corners[depthCorner].w;
						if (TerrainPickDepth < 0.0f || TerrainPickDepth > depth)
						{
							TerrainPickDepth = depth;
							PickedCellX = x;
							PickedCellY = y;
							PickedCellLevel = 0;
						}
					}
				}
			}

			const u32 tile = TerrainTiles[GridIndex(x, y)];
			const u32 diagonal = tile & 0x8000;
			SelectTexture(TerrainTileTexture, tile & 0x1FF, TileDetail(TerrainVertices[range.Index(x, y)].EyeDistance));
			const auto& orientation = OrientationTable[(tile >> 9) & 7];
			for (i32 k = 0; k < 4; ++k)
			{
				corners[k].uv[0] = orientation[k][0] != 0 ? hi : lo;
				corners[k].uv[1] = orientation[k][1] != 0 ? hi : lo;
				const CTerrainColor& colour = TerrainColor[range.Index(x + CornerDX[k], y + CornerDY[k])];
				corners[k].colour[0] = colour.r;
				corners[k].colour[1] = colour.g;
				corners[k].colour[2] = colour.b;
				corners[k].colour[3] = ColorScale;
				corners[k].fog = TerrainVertices[range.Index(x + CornerDX[k], y + CornerDY[k])].Fog;
			}
			EmitQuad(backEnd, corners, diagonal);

			bool dry = true;
			for (i32 k = 0; k < 4; ++k)
			{
				dry = dry && !Submerged(x + CornerDX[k], y + CornerDY[k]);
			}
			if (dry)
			{
				if (arrows != 0)
				{
					DrawArrowOverlay(backEnd, range, x, y, diagonal, corners);
				}
				DrawSymbolOverlay(backEnd, range, x, y, diagonal, corners);
			}
			if (resources != 0)
			{
				DrawResourceOverlay(backEnd, x, y, diagonal, levelSlot, playerBit, corners);
			}
		}
	}
	backEnd.SetTextureWrap(1);
	return 1;
}
