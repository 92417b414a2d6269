// The surface passes: the ground through the driver's terrain mesh, and the water and lava surfaces drawn here cell
// by cell with their picking, arrows and marker symbols; and the cell helpers the tunnels share with them.
#include "engine/terrain/TerrainPasses.h"

#include "base/GameTick.h"
#include "base/LookupTables.h"
#include "engine/effect/EffectDraw.h"
#include "engine/terrain/TerrainCells.h"
#include "engine/texture/Texture.h"
#include "level/LevelMap.h"
#include "render/RenderDriver.h"
#include "render/SceneLight.h"
#include "world/CellGrid.h"

namespace
{
// (u, v) of the corners (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1) by orientation, 0 = lo, 1 = hi.
constexpr u8 Orientations[8][4][2] = {
	{{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}, {{1, 1}, {0, 1}, {1, 0}, {0, 0}},
	{{1, 0}, {1, 1}, {0, 0}, {0, 1}}, {{0, 1}, {1, 1}, {0, 0}, {1, 0}}, {{1, 1}, {1, 0}, {0, 1}, {0, 0}},
	{{1, 0}, {0, 0}, {1, 1}, {0, 1}}, {{0, 0}, {0, 1}, {1, 0}, {1, 1}},
};

// Shore shapes by corner mask 1..14: orientation and first frame; masks 6 and 9 depend on the split flag (clear,
// set).
struct CShoreShape
{
	i32 orientation[2];
	u32 firstFrame[2];
};
// Entry 0 is a filler, since DrawWater leaves a cell of mask 0 before asking for a frame. One wet
// corner starts at frame 12, two along a side at 4, three at 8. Masks 6 and 9 are opposite
// corners: mask 6 gives orientation 0 and frame 16 with the flag clear, orientation 1 and frame 20
// with it set.
constexpr CShoreShape ShoreShapes[15] = {
	{{0, 0}, {0, 0}}, {{1, 1}, {12, 12}}, {{2, 2}, {12, 12}}, {{0, 0}, {4, 4}},   {{0, 0}, {12, 12}},
	{{3, 3}, {4, 4}}, {{0, 1}, {16, 20}}, {{3, 3}, {8, 8}},   {{3, 3}, {12, 12}}, {{0, 1}, {20, 16}},
	{{1, 1}, {4, 4}}, {{0, 0}, {8, 8}},   {{2, 2}, {4, 4}},   {{2, 2}, {8, 8}},   {{1, 1}, {8, 8}},
};

// The triangles of a liquid cell as corner numbers (0 (x, y), 1 (x + 1, y), 2 (x, y + 1), 3 (x + 1, y + 1)).
constexpr u8 SplitClear[2][3] = {{2, 3, 0}, {0, 3, 1}};
// SplitClear cuts the cell along corners 0 and 3, this one along corners 1 and 2.
constexpr u8 SplitSet[2][3] = {{2, 3, 1}, {2, 1, 0}};

// Row by row, as heights, water layer, tiles and cell words are stored. CellVisibility is indexed
// the other way round, x * 256 + y. Nothing is checked here, so both coordinates must be 0..255.
i32 GridIndex(i32 x, i32 y)
{
	return y * 256 + x;
}

bool UnderLiquid(i32 x, i32 y)
{
	// Strictly below: a vertex exactly at the liquid level counts as dry. The mask must stay,
	// because the layer word is not the bare level.
	return TerrainHeights[GridIndex(x, y)] < (WaterLayer[GridIndex(x, y)] & WaterLevelMask);
}

u32 CellWordAt(i32 x, i32 y)
{
	// Outside the grid reads as an empty word, so the overlay code may ask for neighbours such as
	// x - 1 at column 0.
	return x < 0 || x > 255 || y < 0 || y > 255 ? 0 : CellWords[GridIndex(x, y)];
}

float Clamp01(float v)
{
	return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

bool LiquidCell(i32 x, i32 y)
{
	for (i32 k = 0; k < 4; ++k)
	{
		// Reads the flags that the view's flood fill wrote. A corner the fill did not accept is
		// still 0 and cannot make the cell liquid.
		if ((CellVisibility[(x + CellCornerDX[k]) * 256 + y + CellCornerDY[k]] & CellLiquid) != 0)
		{
			return true;
		}
	}
	return false;
}

// Projects the four corners at their liquid heights; a corner under liquid keeps its screen point.
void ProjectLiquidCorners(const CTerrainRange& range, i32 x, i32 y, CCellCorners& c)
{
	for (i32 k = 0; k < 4; ++k)
	{
		const i32 cx = x + CellCornerDX[k];
		const i32 cy = y + CellCornerDY[k];
		// Levels are in 1/256 of a height unit: 512 becomes 2.0.
		const float z = static_cast<float>(WaterLayer[GridIndex(cx, cy)] & WaterLevelMask) / 256.0f;
		ProjectTerrainPoint(c.p[k], static_cast<float>(cx), static_cast<float>(cy), z);
		// Only x, y and w are replaced. The sun factor in the same record stays, and a dry corner
		// keeps the point an earlier pass stored.
		if (UnderLiquid(cx, cy))
		{
			CProjectedCorner& stored = ProjectedCorners[range.Index(cx, cy)];
			stored.x = c.p[k][0];
			stored.y = c.p[k][1];
			stored.w = c.p[k][2];
		}
	}
}

u32 RandomByteIndex(i32 x, i32 y)
{
	// Depends on the position alone, so a cell keeps its random byte from frame to frame. For (3,
	// 4) it is 5 * 3 + 4 = 19.
	return static_cast<u32>((y + 1) * x + y) & 255u;
}

// The seed that the liquid passes give the renderer's generator; rain and snow continue from it.
void SeedFromRange()
{
	SeedRendererRandom(VisibleRange[eRangeLastY] * VisibleRange[eRangeLastX] * VisibleRange[eRangeFirstX] *
					   VisibleRange[eRangeFirstY]);
}

const CLevelMap* LiquidLevel(bool lava)
{
	const CLevelMap* level = CurrentLevel;
	if (TerrainLoaded == 0 || level == nullptr || !GetTerrainRange().valid)
	{
		return nullptr;
	}
	// At most one of the two liquid passes gets a level: land kind 2 goes to the lava pass, the
	// others to the water pass. Null tells the caller to draw nothing.
	return (level->description.landKind == 2) == lava ? level : nullptr;
}

float Fog(const CTerrainRange& range, i32 x, i32 y, i32 k)
{
	return TerrainVertices[range.Index(x + CellCornerDX[k], y + CellCornerDY[k])].Fog;
}

// One triangle of corner numbers @p t with per-corner colours through a fog slot.
void DrawCornerTriangle(DrawTriangleFogFn slot, const CCellCorners& c, const float* const (&colours)[4],
						const float (&uv)[4][2], const float (&fog)[4], const u8 (&t)[3])
{
	// Each colour is a bare pointer, so the component count must suit the slot: callers pass three
	// floats per corner with DrawTriangleFog and four with DrawTriangleRGBAFog.
	slot(c.p[t[0]], colours[t[0]], uv[t[0]][0], uv[t[0]][1], fog[t[0]], c.p[t[1]], colours[t[1]], uv[t[1]][0],
		 uv[t[1]][1], fog[t[1]], c.p[t[2]], colours[t[2]], uv[t[2]][0], uv[t[2]][1], fog[t[2]]);
}
} // namespace

void ProjectTerrainPoint(float* out, float x, float y, float z)
{
	const CScreenPoint point = ProjectWorldPoint(x, y, z);
	out[0] = point.p[0];
	out[1] = point.p[1];
	out[2] = point.p[2];
}

void OrientedSquare(i32 k, float lo, float hi, float (&uv)[4][2])
{
	// The number wraps at 8, so orientation 9 is the same as 1 and no value reads past the table.
	const auto& o = Orientations[k & 7];
	for (i32 c = 0; c < 4; ++c)
	{
		uv[c][0] = o[c][0] != 0 ? hi : lo;
		uv[c][1] = o[c][1] != 0 ? hi : lo;
	}
}

void PickCell(const CCellCorners& c, i32 x, i32 y, i32 level)
{
	if (TerrainPicking == 0)
	{
		return;
	}
	// The bounding box of the four screen points rejects most misses cheaply before the exact
	// triangle test.
	float minX = c.p[0][0], maxX = minX, minY = c.p[0][1], maxY = minY;
	for (const auto& p : c.p)
	{
		minX = p[0] < minX ? p[0] : minX;
		maxX = p[0] > maxX ? p[0] : maxX;
		minY = p[1] < minY ? p[1] : minY;
		maxY = p[1] > maxY ? p[1] : maxY;
	}
	// The bounds are strict, so a point on the box edge misses. Written as a negation, the test
	// also rejects a cell whose box holds a value that is not a number.
	if (!(PickPoint[0] > minX && PickPoint[0] < maxX && PickPoint[1] > minY && PickPoint[1] < maxY))
	{
		return;
	}
	// Picking cuts the cell along corners 0 and 3 whatever diagonal it is drawn with.
	const u8 triangles[2][3] = {{0, 2, 3}, {0, 3, 1}};
	for (const auto& t : triangles)
	{
		if (PointInScreenTriangle(c.p[t[0]], c.p[t[1]], c.p[t[2]], PickPoint, PickWinding) == 0)
		{
			continue;
		}
		// The depth is the sum of three corner depths, not their mean: 10, 11 and 12 give 33. It
		// may only be compared with other sums of this kind, and the starting 1000 is on the same
		// scale.
		const float depth = c.p[t[0]][2] + c.p[t[1]][2] + c.p[t[2]][2];
		// On equal depth the cell tested first stays picked. A negative best depth gives way to
		// any hit.
		if (depth < TerrainPickDepth || TerrainPickDepth < 0.0f)
		{
			TerrainPickDepth = depth;
			PickedCellX = x;
			PickedCellY = y;
			PickedCellLevel = level;
		}
		// One hit settles the cell, even when it was too deep to win, so the second triangle is
		// not tried.
		return;
	}
}

void LoadArrowsTexture()
{
	// Loads on first use. While the pointer is null, every call tries again.
	if (ArrowsTexture == nullptr)
	{
		ArrowsTexture = GetTexture("Textures\\Arrows.tex");
	}
}

void DrawCellOverlays(const CTerrainRange& range, const CCellCorners& c, i32 x, i32 y, u32 diagonal, i32 arrows,
					  COverlayBits bits)
{
	const float lo = TexCoordScale / 32.0f;
	const float hi = TexCoordScale * 31.0f / 32.0f;
	float fog[4];
	float grey[4][3];
	// The two middle corners take each other's shade.
	const i32 shadeOf[4] = {0, 2, 1, 3};
	for (i32 k = 0; k < 4; ++k)
	{
		// Fog is taken from the corner itself; only the shade goes through the swapped order.
		fog[k] = Fog(range, x, y, k);
		const i32 s = shadeOf[k];
		const float shade = TerrainVertices[range.Index(x + CellCornerDX[s], y + CellCornerDY[s])].Shade;
		grey[k][0] = grey[k][1] = grey[k][2] = shade;
	}
	const float* const colours[4] = {grey[0], grey[1], grey[2], grey[3]};
	// The overlay uses the same cut as the water below it, so both lie on the same two planes.
	const auto& triangles = diagonal != 0 ? SplitSet : SplitClear;
	const auto drawQuad = [&](CTexture* texture, u32 frame, i32 orientation)
	{
		float uv[4][2];
		OrientedSquare(orientation, lo, hi, uv);
		SelectTexture(texture, frame, TerrainTextureDetail());
		for (const auto& t : triangles)
		{
			DrawCornerTriangle(CRenderDriver::DrawTriangleFog, c, colours, uv, fog, t);
		}
	};
	if (arrows != 0 && ArrowsTexture != nullptr)
	{
		const i32 s = bits.arrowShift;
		// Four bits of the cell's own word form the frame number directly, and 0 means no arrows.
		const u32 quadA = (CellWordAt(x, y) >> s) & 15;
		// The second image gathers one bit from each of four neighbouring cells. If only (x + 1,
		// y) has its bit s + 1 set, quadB is 2, and frame 2 is drawn with orientation 2, which
		// turns it by half a circle.
		const u32 quadB = ((CellWordAt(x, y + 1) >> s) & 1) | (((CellWordAt(x + 1, y) >> (s + 1)) & 1) << 1) |
						  (((CellWordAt(x + 1, y + 1) >> (s + 2)) & 1) << 2) |
						  (((CellWordAt(x - 1, y + 1) >> (s + 3)) & 1) << 3);
		if (quadA != 0)
		{
			drawQuad(ArrowsTexture, quadA, 0);
		}
		if (quadB != 0)
		{
			drawQuad(ArrowsTexture, quadB, 2);
		}
	}
	// The symbol does not depend on the arrows switch. Kind 0 is none, and kind 1 reads entry 0 of
	// the frame table.
	const u32 kind = (CellWordAt(x, y) >> bits.symbolShift) & 31;
	if (kind != 0 && SymbolTexture != nullptr)
	{
		drawQuad(SymbolTexture, SymbolFrameTable[kind - 1], 0);
	}
}

u32 WaterFrame(u32 mask, bool split, u8 randomByte, u32 frame, i32& orientation)
{
	// The picture moves on every fourth frame and repeats after sixteen. At frame 22 the step is 5
	// % 4 = 1, so a shore of mask 3 shows 4 + 1 = 5.
	const u32 step = (frame / 4) % 4;
	if (mask >= 15)
	{
		orientation = 0;
		// Open water adds the random byte so that neighbouring cells are out of step: byte 7 at
		// frame 22 gives (7 + 5) % 4 = 0. Shore frames leave it out and all move together.
		return (randomByte + frame / 4) % 4;
	}
	const CShoreShape& shape = ShoreShapes[mask];
	const i32 s = split ? 1 : 0;
	orientation = shape.orientation[s];
	return shape.firstFrame[s] + step;
}

void DrawSurfaceTerrain()
{
	if (TerrainLoaded == 0)
	{
		return;
	}
	if (IsRenderOptionOn(RenderOptionSurface) == 0)
	{
		// Called before the range check below, as it does nothing itself without a valid range.
		ComputeMergeFlags();
		return;
	}
	if (!GetTerrainRange().valid)
	{
		return;
	}
	const i32 arrows = TerrainArrowsOn();
	const i32 resources = IsRenderOptionOn(RenderOptionResources);
	if (arrows != 0)
	{
		LoadArrowsTexture();
	}
	if (resources != 0 && ResourceTexture == nullptr)
	{
		ResourceTexture = GetTexture("Textures\\resource.tex");
	}
	(void)CRenderDriver::DrawTerrainMesh(1, arrows, 0, resources);
}

void DrawWater()
{
	const CLevelMap* level = LiquidLevel(false);
	if (level == nullptr)
	{
		return;
	}
	const CTerrainRange range = GetTerrainRange();
	SeedFromRange();
	const i32 arrows = TerrainArrowsOn();
	if (arrows != 0)
	{
		LoadArrowsTexture();
	}
	// A light from below the horizon adds no diffuse part and leaves only the ambient light.
	const float s = SceneLight.LightDirection[2] > 0.0f ? SceneLight.LightDirection[2] : 0.0f;
	float base[3];
	for (i32 c = 0; c < 3; ++c)
	{
		// The clamp comes before the tint, so strong light never lifts the water above its tint:
		// 0.3 + 0.8 is cut to 1, then multiplied.
		base[c] = Clamp01(SceneLight.Ambient[c] + SceneLight.Diffuse[c] * s) * WaterTint[c];
		WaterSurfaceColor[c] = base[c] * ColorScale;
	}
	WaterSurfaceColor[3] = WaterAlpha;
	// The triangle loop keeps pointers into this array, so it must reach its size here and not
	// change until the pass ends.
	WaterColors.SetSize(TerrainVertices.count, -1, 1);
	for (i32 y = range.firstY; y <= range.lastY; ++y)
	{
		for (i32 x = range.firstX; x <= range.lastX; ++x)
		{
			const i32 i = range.Index(x, y);
			const CTerrainVertex& v = TerrainVertices[i];
			const bool under = UnderLiquid(x, y);
			float rgb[3];
			for (i32 c = 0; c < 3; ++c)
			{
				// Light sources count only for submerged vertices. Shade is already in slot units,
				// so the product needs no further ColorScale.
				rgb[c] = Clamp01(base[c] + (under ? v.AddedLight[c] : 0.0f)) * v.Shade;
			}
			WaterColors[i] = CWaterColor{rgb[0], rgb[1], rgb[2], ColorScale};
		}
	}
	const u32 frame = FrameNumber;
	const float lo = TexCoordScale / 64.0f;
	const float hi = TexCoordScale * 63.0f / 64.0f;
	// Stops one short of the last row and column, because a cell reads the vertices at x + 1 and y
	// + 1.
	for (i32 y = range.firstY; y < range.lastY; ++y)
	{
		for (i32 x = range.firstX; x < range.lastX; ++x)
		{
			if (!LiquidCell(x, y))
			{
				continue;
			}
			CCellCorners c;
			ProjectLiquidCorners(range, x, y, c);
			// Picking precedes the mask test, so it does not depend on whether any water is drawn
			// in the cell.
			PickCell(c, x, y, 0);
			u32 mask = 0;
			for (i32 k = 0; k < 4; ++k)
			{
				mask |= UnderLiquid(x + CellCornerDX[k], y + CellCornerDY[k]) ? 1u << k : 0u;
			}
			if (mask == 0)
			{
				continue;
			}
			const u32 diagonal = TerrainTiles[GridIndex(x, y)] & 0x8000;
			i32 orientation = 0;
			const u32 waterFrame =
				WaterFrame(mask, diagonal != 0, RandomByteTable[RandomByteIndex(x, y)], frame, orientation);
			SelectTexture(WaterTexture, waterFrame, TerrainTextureDetail());
			float uv[4][2];
			OrientedSquare(orientation, lo, hi, uv);
			float fog[4];
			const float* colours[4];
			for (i32 k = 0; k < 4; ++k)
			{
				fog[k] = Fog(range, x, y, k);
				colours[k] = &WaterColors[range.Index(x + CellCornerDX[k], y + CellCornerDY[k])].r;
			}
			const float* const fixedColours[4] = {colours[0], colours[1], colours[2], colours[3]};
			for (const auto& t : diagonal != 0 ? SplitSet : SplitClear)
			{
				// A triangle without a submerged corner is left out. With mask 8 and the flag set,
				// {2, 3, 1} is drawn and {2, 1, 0} is not.
				if ((mask & ((1u << t[0]) | (1u << t[1]) | (1u << t[2]))) != 0)
				{
					DrawCornerTriangle(CRenderDriver::DrawTriangleRGBAFog, c, fixedColours, uv, fog, t);
				}
			}
			DrawCellOverlays(range, c, x, y, diagonal, arrows, SurfaceOverlayBits);
		}
	}
	CRenderDriver::SetBlendNone();
}

void DrawLava()
{
	const CLevelMap* level = LiquidLevel(true);
	if (level == nullptr)
	{
		return;
	}
	const CTerrainRange range = GetTerrainRange();
	SeedFromRange();
	const i32 arrows = TerrainArrowsOn();
	if (arrows != 0)
	{
		LoadArrowsTexture();
	}
	LavaColors.SetSize(TerrainVertices.count, -1, 1);
	for (i32 y = range.firstY; y <= range.lastY; ++y)
	{
		for (i32 x = range.firstX; x <= range.lastX; ++x)
		{
			const i32 i = range.Index(x, y);
			CTerrainVertex& v = TerrainVertices[i];
			if (UnderLiquid(x, y))
			{
				// This adds to the grid itself, so a second call in one view would add it twice;
				// PrepareTerrainView sets it back to 0. LavaColors does not contain it, but later
				// readers of the vertex light do.
				v.AddedLight[0] += 1.0f;
			}
			LavaColors[i] = CTerrainColor{v.Shade, v.Shade, v.Shade};
		}
	}
	// Lava moves with the game tick, while water moves with the frame counter.
	const u32 tick = GameTickCounter;
	float uv[4][2];
	OrientedSquare(0, TexCoordScale / 64.0f, TexCoordScale * 63.0f / 64.0f, uv);
	for (i32 y = range.firstY; y < range.lastY; ++y)
	{
		for (i32 x = range.firstX; x < range.lastX; ++x)
		{
			if (!LiquidCell(x, y))
			{
				continue;
			}
			CCellCorners c;
			ProjectLiquidCorners(range, x, y, c);
			PickCell(c, x, y, 0);
			const u32 b = RandomByteTable[RandomByteIndex(x, y)];
			// The byte picks one of four groups of four frames and the phase within it. Tick 40
			// and byte 6 give (5 + 6) % 4 + 2 * 4 = 11.
			SelectTexture(LavaTexture, (tick / 8 + b) % 4 + (b % 4) * 4, TerrainTextureDetail());
			float fog[4];
			const float* colours[4];
			for (i32 k = 0; k < 4; ++k)
			{
				fog[k] = Fog(range, x, y, k);
				colours[k] = &LavaColors[range.Index(x + CellCornerDX[k], y + CellCornerDY[k])].r;
			}
			const float* const fixedColours[4] = {colours[0], colours[1], colours[2], colours[3]};
			// Lava has no shore shapes: both triangles are drawn whatever corners are submerged,
			// and the split flag matters only to the overlays.
			for (const auto& t : SplitClear)
			{
				DrawCornerTriangle(CRenderDriver::DrawTriangleFog, c, fixedColours, uv, fog, t);
			}
			DrawCellOverlays(range, c, x, y, TerrainTiles[GridIndex(x, y)] & 0x8000, arrows, SurfaceOverlayBits);
		}
	}
	CRenderDriver::SetBlendNone();
}
