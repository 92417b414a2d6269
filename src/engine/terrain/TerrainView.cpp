// The per-view preparation of the terrain grid: which cells the view sees (a flood fill from the camera target), the
// visible range and its arrays, sun shadows, the lit colour, shade and fog of every vertex, and the light sources
// that add to the grid while the objects are collected.
#include "engine/frame/FogMode.h"
#include "engine/light/DayLight.h"
#include "engine/terrain/TerrainGrid.h"
#include "engine/view/View.h"
#include "game/LevelPlayer.h"
#include "game/LocalPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "render/RenderDriver.h"
#include "render/SceneLight.h"
#include "world/CellGrid.h"
#include "world/ModelText.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace
{
// The fill's work stack and, per cell code y x 256 + x, whether the cell was queued in this view: every cell enters
// the stack at most once, so the stack can never hold more than the grid's 65,536 cells.
u16 VisitStack[256 * 256];
u8 CellQueued[256 * 256];
// The largest depth of all points the fill tested, rejected ones included; PrepareTerrainView
// derives the camera scale from it.
float MaxDepth = 0.0f;
// The box starts inside out, so the first accepted cell sets all four sides.
i32 FillMinX = 256, FillMaxX = 0, FillMinY = 256, FillMaxY = 0;

bool TunnelView()
{
	return CurrentView.CurrentCamera.Layer != 0;
}

i32 Height(i32 x, i32 y)
{
	return TerrainHeights[y * 256 + x];
}

i32 LiquidHeight(i32 x, i32 y)
{
	return WaterLayer[y * 256 + x] & WaterLevelMask;
}

bool UnderLiquid(i32 x, i32 y)
{
	return Height(x, y) < LiquidHeight(x, y);
}

float Octagonal(float dx, float dy)
{
	dx = std::fabs(dx);
	dy = std::fabs(dy);
	// The longer side plus half the shorter, without a square root: 3 and 4 give 5.5 instead of 5.
	// The result is never below the true distance and at most about 12 percent above it.
	return dx > dy ? dx + dy / 2.0f : dy + dx / 2.0f;
}

float Clamp01(float v)
{
	return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

float TargetDistance(i32 x, i32 y)
{
	// Measured on the ground from the camera's target, not from the eye. The fill, the shade and
	// the fog must all use this same measure for their limits to agree.
	const CCamera& camera = CurrentView.CurrentCamera;
	return Octagonal(camera.X - static_cast<float>(x), camera.Y - static_cast<float>(y));
}

// Projects (x, y, z) as the fill sees it; true when inside the view's frustum. Raises the maximum depth.
bool ProjectsInside(float x, float y, float z)
{
	const CCamera& c = CurrentView.CurrentCamera;
	const float ca = c.HeadingMatrix[0];
	const float sa = c.HeadingMatrix[1];
	const float ct = c.TiltMatrix[0];
	const float st = c.TiltMatrix[1];
	const float w = (y + c.OriginY) * ca - (x + c.OriginX) * sa;
	const float depth = c.EyeDepth - (w * st + z * ct);
	// Raised before the frustum test, so points that turn out to be outside count as well.
	MaxDepth = depth > MaxDepth ? depth : MaxDepth;
	const float px = c.DepthFactor / depth * ((y + c.OriginY) * sa + (x + c.OriginX) * ca);
	const float py = c.DepthFactor / depth * (w * ct - z * st);
	// The vertical limit has a margin of 0.1, the horizontal one none: an aspect of 0.75 accepts
	// -0.85 to 0.85.
	const float aspect = CurrentView.CurrentViewRecord.Aspect + 0.1f;
	return px >= -1.0f && px <= 1.0f && py >= -aspect && py <= aspect;
}

void Queue(i32& top, i32 x, i32 y)
{
	const i32 code = y * 256 + x;
	// The mark stays on a rejected cell too, so a later seed of the same view does not test it
	// again. The two arrays index the cell in opposite orders.
	if (CellQueued[code] != 0 || CellVisibility[x * 256 + y] != 0 || top >= 256 * 256)
	{
		return;
	}
	CellQueued[code] = 1;
	// The code of a grid cell is 0..65535 and just fits the 16 bits of a stack entry.
	VisitStack[top++] = static_cast<u16>(code);
}

i32 Fill(i32 seedX, i32 seedY, bool tunnels)
{
	// Seeds may come from a target outside the grid, and everything after this line indexes
	// without a check.
	if (seedX < 0 || seedX > 255 || seedY < 0 || seedY > 255)
	{
		return 0;
	}
	i32 top = 0;
	i32 accepted = 0;
	Queue(top, seedX, seedY);
	while (top > 0)
	{
		// The last queued cell is taken first. The order does not change which cells are reached,
		// only the path to them.
		const i32 code = VisitStack[--top];
		const i32 x = code & 255;
		const i32 y = code >> 8;
		u8& visibility = CellVisibility[x * 256 + y];
		if (visibility != 0)
		{
			continue;
		}
		bool passes = false;
		if (tunnels)
		{
			// Tunnel cells are tested at the fixed height 8 and have no distance limit.
			passes = ProjectsInside(static_cast<float>(x), static_cast<float>(y), 8.0f);
		}
		else
		{
			const float fx = static_cast<float>(x);
			const float fy = static_cast<float>(y);
			passes = ProjectsInside(fx, fy, static_cast<float>(Height(x, y)) / 256.0f);
			if (LiquidHeight(x, y) > 0)
			{
				// The call stands before the || so that it runs even when the ground already
				// passed; otherwise the liquid surface would not raise MaxDepth.
				passes = ProjectsInside(fx, fy, static_cast<float>(LiquidHeight(x, y)) / 256.0f) || passes;
			}
			// Reaches 3 cells past the view distance. Vertices in that margin are in the range but
			// get no shade or fog value above 0 of their own where those are distance-limited.
			passes = passes && TargetDistance(x, y) <= TerrainViewDistance + 3.0f;
		}
		// A rejected cell does not spread, so only cells connected to the seed through accepted
		// ones are found.
		if (!passes)
		{
			continue;
		}
		FillMinX = x < FillMinX ? x : FillMinX;
		FillMaxX = x > FillMaxX ? x : FillMaxX;
		FillMinY = y < FillMinY ? y : FillMinY;
		FillMaxY = y > FillMaxY ? y : FillMaxY;
		// A step towards a side is allowed only while the cell is still inside the inner bounds
		// there. This keeps the fill in the level and its neighbours inside the grid.
		const bool left = x > MapInnerBounds[0];
		const bool right = x < MapInnerBounds[1];
		const bool up = y > MapInnerBounds[2];
		const bool down = y < MapInnerBounds[3];
		for (i32 dy = -1; dy <= 1; ++dy)
		{
			for (i32 dx = -1; dx <= 1; ++dx)
			{
				if ((dx == 0 && dy == 0) || (dx < 0 && !left) || (dx > 0 && !right) || (dy < 0 && !up) ||
					(dy > 0 && !down))
				{
					continue;
				}
				Queue(top, x + dx, y + dy);
			}
		}
		if (tunnels)
		{
			visibility = 3;
		}
		else
		{
			const i32 h = Height(x, y);
			const i32 liquid = LiquidHeight(x, y);
			// 3 is dry, 7 under liquid, 15 more than a full height unit under it. Ground 100 gives
			// 7 below a level of 300 and 15 below a level of 400.
			visibility = h >= liquid ? 3 : (h + 256 < liquid ? 15 : 7);
		}
		accepted = 1;
	}
	return accepted;
}

// The fog-of-war weight 0..8 of vertex (x, y): how much of the hidden blocks around it reaches it.
i32 HiddenWeight(i32 x, i32 y, i32 levelSlot, u16 bit)
{
	const auto hidden = [&](i32 cx, i32 cy) -> i32
	{
		// Anything beyond the grid counts as hidden, so the fog closes in at its border.
		if (cx < 0 || cx > 255 || cy < 0 || cy > 255)
		{
			return 1;
		}
		return (FogPlane[levelSlot * GridBlockCount + BlockIndexOfCell(cx, cy)] & bit) != 0 ? 1 : 0;
	};
	const i32 c = hidden(x, y);
	// Near the level's inner bounds the neighbour is taken as hidden without asking the fog plane.
	// Otherwise 4 cells away is always the adjoining block.
	const i32 l = x < MapInnerBounds[0] + 3 ? 1 : hidden(x - 4, y);
	const i32 r = x > MapInnerBounds[1] - 4 ? 1 : hidden(x + 4, y);
	const i32 u = y < MapInnerBounds[2] + 3 ? 1 : hidden(x, y - 4);
	const i32 d = y > MapInnerBounds[3] - 4 ? 1 : hidden(x, y + 4);
	// Each axis gives 0..4. On a block's border column the neighbour weighs 3 and the own block 1;
	// the inner columns use only the own block. With x & 3 equal to 0, a hidden left block and a
	// visible own block, this is 3.
	const i32 horizontal = (x & 3) == 0 ? c + 3 * l : ((x & 3) == 3 ? c + 3 * r : 4 * c);
	const i32 vertical = (y & 3) == 0 ? c + 3 * u : ((y & 3) == 3 ? c + 3 * d : 4 * c);
	return horizontal + vertical;
}

// Sun shadows of the range into the sun factors of `ProjectedCorners`.
void ComputeSunShadows(const CTerrainRange& range)
{
	// Must run for every view, because the colouring step multiplies the cloud factor into the
	// same field.
	for (i32 i = 0; i < ProjectedCorners.count; ++i)
	{
		ProjectedCorners[i].Sun = 1.0f;
	}
	if (IsRenderOptionOn(RenderOptionSunShadows) == 0)
	{
		return;
	}
	const float lx = SceneLight.LightDirection[0];
	const float ly = SceneLight.LightDirection[1];
	const float lz = SceneLight.LightDirection[2];
	// A sun on the horizon divides by zero: the quotients are cut to the grid's size before they become integers (a
	// walk longer than the grid ends at the level border anyway).
	constexpr i32 Limit = 1 << 20;
	// nx and ny are the cells walked while the ray climbs 32 height units; rx and ry are the climb
	// per cell in 1/256 unit. With a light of 0.6 across and 0.8 up, nx is 24 and rx 341.
	i32 nx = TruncClamped(32.0 * lx / lz, -Limit, Limit);
	i32 ny = TruncClamped(32.0 * ly / lz, -Limit, Limit);
	i32 rx = TruncClamped(256.0 * lz / lx, -Limit, Limit);
	i32 ry = TruncClamped(256.0 * lz / ly, -Limit, Limit);
	const i32 sx = nx < 0 ? -1 : 1;
	nx = std::abs(nx);
	// The quotient carries the sign of the horizontal direction; multiplying by the step's sign
	// makes the climb positive for a sun above the horizon.
	rx *= sx;
	const i32 sy = ny < 0 ? -1 : 1;
	ny = std::abs(ny);
	ry *= sy;
	// The longer axis advances at each step and the climb is counted along it alone. Equal lengths
	// walk by rows.
	const i32 steps = nx > ny ? nx : ny;
	const bool xMajor = nx > ny;
	const i32 major = xMajor ? nx : ny;
	const i32 minor = xMajor ? ny : nx;
	for (i32 y = range.firstY; y <= range.lastY; ++y)
	{
		for (i32 x = range.firstX; x <= range.lastX; ++x)
		{
			i32 h = Height(x, y);
			i32 px = x;
			i32 py = y;
			i32 error = 0;
			for (i32 step = 0; step < steps; ++step)
			{
				if (xMajor)
				{
					px += sx;
					h += rx;
				}
				else
				{
					py += sy;
					h += ry;
				}
				// Integer line stepping: with 24 and 10 the error reaches 30 on the third step,
				// the short axis moves once and 6 remains.
				error += minor;
				if (error >= major)
				{
					error -= major;
					if (xMajor)
					{
						py += sy;
					}
					else
					{
						px += sx;
					}
				}
				// Beyond the level nothing casts a shadow, so the vertex stays lit.
				if (px < MapInnerBounds[0] || px > MapInnerBounds[1] || py < MapInnerBounds[2] ||
					py > MapInnerBounds[3])
				{
					break;
				}
				if (h < Height(px, py))
				{
					// A shadowed vertex also takes half the sun from its four direct neighbours,
					// which softens the edge: a lit vertex beside one shadow keeps 0.5, beside two
					// or more nothing.
					ProjectedCorners[range.Index(x, y)].Sun = 0.0f;
					const i32 nx4[4] = {x - 1, x + 1, x, x};
					const i32 ny4[4] = {y, y, y - 1, y + 1};
					for (i32 k = 0; k < 4; ++k)
					{
						if (range.Contains(nx4[k], ny4[k]))
						{
							ProjectedCorners[range.Index(nx4[k], ny4[k])].Sun -= 0.5f;
						}
					}
					break;
				}
			}
		}
	}
	for (i32 i = 0; i < ProjectedCorners.count; ++i)
	{
		// The deductions can go below 0. Cutting only after the whole walk makes the result
		// independent of the order of the vertices.
		ProjectedCorners[i].Sun = ProjectedCorners[i].Sun < 0.0f ? 0.0f : ProjectedCorners[i].Sun;
	}
}

// The area of step 6: the range without the map-edge columns and rows that fog of war blackens.
struct CShadeArea
{
	i32 x0, x1, y0, y1;
};

void ClearVertex(const CTerrainRange& range, i32 x, i32 y)
{
	const i32 i = range.Index(x, y);
	TerrainColor[i] = CTerrainColor{0.0f, 0.0f, 0.0f};
	CTerrainVertex& v = TerrainVertices[i];
	v.Shade = 0.0f;
	v.AddedLight[0] = v.AddedLight[1] = v.AddedLight[2] = 0.0f;
}

// A side is blackened only where the range touches the level's inner bound. Each step shrinks the
// area before the next, so a corner vertex is cleared once. Without shading the area is the whole
// range.
CShadeArea TakeOutMapEdge(const CTerrainRange& range, bool shading)
{
	CShadeArea area = {range.firstX, range.lastX, range.firstY, range.lastY};
	if (!shading)
	{
		return area;
	}
	if (area.x0 == MapInnerBounds[0])
	{
		for (i32 y = area.y0; y <= area.y1; ++y)
		{
			ClearVertex(range, area.x0, y);
		}
		++area.x0;
	}
	if (area.x1 == MapInnerBounds[1])
	{
		for (i32 y = area.y0; y <= area.y1; ++y)
		{
			ClearVertex(range, area.x1, y);
		}
		--area.x1;
	}
	if (area.y0 == MapInnerBounds[2])
	{
		for (i32 x = area.x0; x <= area.x1; ++x)
		{
			ClearVertex(range, x, area.y0);
		}
		++area.y0;
	}
	if (area.y1 == MapInnerBounds[3])
	{
		for (i32 x = area.x0; x <= area.x1; ++x)
		{
			ClearVertex(range, x, area.y1);
		}
		--area.y1;
	}
	return area;
}

void ColourVertices(const CTerrainRange& range, const CShadeArea& area, bool shading, i32 liquidKind)
{
	const CSceneLight& light = SceneLight;
	const float lx = light.LightDirection[0];
	const float ly = light.LightDirection[1];
	const float lz = light.LightDirection[2];
	const i32 levelSlot = GetCurrentLevelSlot();
	const u16 bit = LocalPlayerBit();
	const bool tunnel = TunnelView();
	for (i32 y = area.y0; y <= area.y1; ++y)
	{
		for (i32 x = area.x0; x <= area.x1; ++x)
		{
			const i32 i = range.Index(x, y);
			CTerrainVertex& v = TerrainVertices[i];
			if (shading)
			{
				// Beyond the view distance a vertex counts as fully hidden and its shade is 0. A
				// weight of 3 leaves 5/8 of ColorScale.
				const i32 n = TargetDistance(x, y) > TerrainViewDistance ? 8 : HiddenWeight(x, y, levelSlot, bit);
				v.Shade = static_cast<float>(8 - n) * ColorScale / 8.0f;
			}
			else
			{
				v.Shade = ColorScale;
			}
			// A reference, so the cloud factor stays in the stored sun value for later readers.
			float& sun = ProjectedCorners[i].Sun;
			if (GraphCloudShadows != 0)
			{
				// A mark of 0 leaves the sun alone and one of 255 halves it.
				sun *= static_cast<float>(510 - PrecipitationMarks[BlockIndexOfCell(x, y)]) / 510.0f;
			}
			// Light sources must therefore be added after the preparation; anything added earlier
			// is lost.
			v.AddedLight[0] = v.AddedLight[1] = v.AddedLight[2] = 0.0f;
			CTerrainColor& colour = TerrainColor[i];
			if (tunnel)
			{
				// Tunnels get ambient light only, and the slope and the sun play no part.
				colour = CTerrainColor{light.Ambient[0], light.Ambient[1], light.Ambient[2]};
				continue;
			}
			// The slope is the difference between the two neighbours, in 1/256 unit. At the right
			// and lower inner bounds the ground is taken as flat along that axis.
			const float hx = x >= MapInnerBounds[1] ? 0.0f : static_cast<float>(Height(x + 1, y) - Height(x - 1, y));
			const float hy = y >= MapInnerBounds[3] ? 0.0f : static_cast<float>(Height(x, y + 1) - Height(x, y - 1));
			// The dot product of the light with the unscaled surface normal (-hx, -hy, 256). The
			// stored factor of the vertex scales it, and the clamp removes faces turned away from
			// the sun.
			const float lit = Clamp01((256.0f * lz - (hx * lx + hy * ly)) * sun * TerrainLightFactors[y * 256 + x]);
			float rgb[3];
			if (UnderLiquid(x, y))
			{
				// Depth in height units. Zero for lava reduces the formula below to the one for
				// dry ground.
				const float depth =
					liquidKind == 2 ? 0.0f : static_cast<float>(LiquidHeight(x, y) - Height(x, y)) / 256.0f;
				for (i32 c = 0; c < 3; ++c)
				{
					// Blends linearly with depth from the surface colours to the deep ones. Fully
					// lit, depth 0 gives Ambient + Diffuse and depth 1 gives AmbientDeep +
					// DiffuseDeep.
					rgb[c] = light.Ambient[c] + (light.AmbientDeep[c] - light.Ambient[c] - light.Diffuse[c]) * depth +
							 (light.Diffuse[c] + light.DiffuseDeep[c] * depth) * lit;
				}
			}
			else
			{
				for (i32 c = 0; c < 3; ++c)
				{
					rgb[c] = light.Ambient[c] + light.Diffuse[c] * lit;
				}
			}
			colour = CTerrainColor{rgb[0], rgb[1], rgb[2]};
			if (liquidKind == 2 && UnderLiquid(x, y))
			{
				// Lava glows onto its neighbours; one that the loop reaches later sets its own colour over it.
				colour.r += 0.3f;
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
		}
	}
}

// Smooths a per-vertex value in place over the 3 x 3 neighbourhood of every vertex strictly inside the area whose
// value is above 0; @p limit caps the mean when not negative.
template <class Value>
void Smooth(const CTerrainRange& range, const CShadeArea& area, Value value, float limit)
{
	for (i32 pass = 0; pass < GraphFogSmooth; ++pass)
	{
		// Leaves out the border of the area, so the 3 x 3 block never reads outside it.
		for (i32 y = area.y0 + 1; y < area.y1; ++y)
		{
			for (i32 x = area.x0 + 1; x < area.x1; ++x)
			{
				// Works in place, so the neighbours above and to the left already hold their new
				// values within a pass.
				float& own = value(TerrainVertices[range.Index(x, y)]);
				// A value of 0 stays 0: fully hidden vertices remain black however many passes
				// run, though they still pull down the mean of their neighbours.
				if (!(own > 0.0f))
				{
					continue;
				}
				float sum = 0.0f;
				for (i32 dy = -1; dy <= 1; ++dy)
				{
					for (i32 dx = -1; dx <= 1; ++dx)
					{
						sum += value(TerrainVertices[range.Index(x + dx, y + dy)]);
					}
				}
				const float mean = sum / 9.0f;
				// A negative limit switches the cap off.
				own = limit >= 0.0f && mean > limit ? limit : mean;
			}
		}
	}
}

// The vertices (i, j) of a light around (x, y) in 1/256 cell, from @p before cells before while below @p after
// cells after, cut to the visible range.
template <class Visit>
void ForLightVertices(const CTerrainRange& range, i32 x, i32 y, i32 before, i32 after, Visit visit)
{
	const i32 cx = x / 256;
	const i32 cy = y / 256;
	const i32 i0 = cx - before > range.firstX ? cx - before : range.firstX;
	// The upper ends are exclusive. With 5 before and 7 after, a light in cell 10 visits 5 to 16,
	// and the range may cut both ends.
	const i32 i1 = cx + after < range.lastX ? cx + after : range.lastX;
	const i32 j0 = cy - before > range.firstY ? cy - before : range.firstY;
	const i32 j1 = cy + after < range.lastY ? cy + after : range.lastY;
	for (i32 j = j0; j < j1; ++j)
	{
		for (i32 i = i0; i < i1; ++i)
		{
			visit(i, j);
		}
	}
}

void RaiseLight(const CTerrainRange& range, i32 i, i32 j, float f, const float* colour)
{
	// Weak contributions are dropped. At intensity 1 this happens beyond about 4.4 cells, where 1
	// / (s * s + 1) falls under 0.05.
	if (f < 0.05f)
	{
		return;
	}
	float* added = TerrainVertices[range.Index(i, j)].AddedLight;
	for (i32 c = 0; c < 3; ++c)
	{
		const float value = f * colour[c];
		// Takes the larger value rather than the sum, so overlapping point lights do not add up
		// and their order among themselves does not matter.
		added[c] = value > added[c] ? value : added[c];
	}
}

// The ground distance of the point lights, in 1/256 cell.
i32 GroundLightDistance(i32 l, i32 m)
{
	// A piecewise estimate whose smallest result is 256, reached at the light itself: 0 and 0 give
	// 256, while 512 and 0 give 512 + 128 = 640.
	if (l <= 256)
	{
		if (m >= 256)
		{
			return m + l / 4 + 128;
		}
		return l < m ? m / 2 + l / 4 + 256 : m / 4 + l / 2 + 256;
	}
	if (m <= 256 && m < l)
	{
		return l + m / 4 + 128;
	}
	if (m > 256 && m < l)
	{
		return l + m / 2 + 64;
	}
	return m + l / 2 + 64;
}

void AddGroundLight(i32 x, i32 y, const float* colour, float intensity, i32 before, i32 after)
{
	const CTerrainRange range = GetTerrainRange();
	if (!range.valid || colour == nullptr)
	{
		return;
	}
	ForLightVertices(range, x, y, before, after,
					 [&](i32 i, i32 j)
					 {
						 const i32 d = GroundLightDistance(std::abs(x - 256 * i), std::abs(y - 256 * j));
						 const float s = static_cast<float>(d) / 256.0f;
						 // As the distance is at least one cell, a vertex gets at most half the
						 // intensity: intensity 2 at distance 256 gives 2 / (1 + 1) = 1.
						 RaiseLight(range, i, j, intensity / (s * s + 1.0f), colour);
					 });
}
} // namespace

// Continues with the marks, box and depth already present. PrepareTerrainView clears them once per
// view, and without that, cells queued earlier would be skipped.
i32 FillVisibleCells(i32 seedX, i32 seedY)
{
	return Fill(seedX, seedY, false);
}

i32 FillVisibleTunnelCells(i32 seedX, i32 seedY)
{
	return Fill(seedX, seedY, true);
}

i32 PrepareTerrainView()
{
	if (TerrainLoaded == 0)
	{
		return 0;
	}
	// With a detail of 50 this is 125000 / 65536 + 5, about 6.9 cells.
	const float least = TerrainDetail * TerrainDetail * TerrainDetail / 65536.0f + 5.0f;
	if (TerrainViewDistance < least)
	{
		TerrainViewDistance = least;
	}
	else if (TerrainViewDistance > MaxTerrainViewDistance)
	{
		TerrainViewDistance = MaxTerrainViewDistance;
	}
	const CLevelMap* level = CurrentLevel;
	if (level == nullptr)
	{
		return 0;
	}
	// A computed factor is never 0 inside a level: a level none of whose land was lit yet is lit now.
	if (level->x1 - level->x0 > 4 && level->y1 - level->y0 > 4 && level->x0 >= 0 && level->y0 >= 0 &&
		level->x0 + 2 < 256 && level->y0 + 2 < 256 &&
		TerrainLightFactors[(level->y0 + 2) * 256 + level->x0 + 2] == 0.0f)
	{
		(void)UpdateTerrainLighting(*level, level->x0, level->y0, level->x1, level->y1, 0);
	}
	// Set before the fill, which stops at these bounds, as do the shadows and the edge shading
	// later.
	MapInnerBounds[0] = level->x0 + 1;
	MapInnerBounds[1] = level->x1 - 1;
	MapInnerBounds[2] = level->y0 + 1;
	MapInnerBounds[3] = level->y1 - 1;
	// The fill projects with the camera's matrices, so the view has to be built before it starts.
	BuildViewMatrix();
	FillMinX = 256;
	FillMaxX = 0;
	FillMinY = 256;
	FillMaxY = 0;
	// Cleared once for all four seeds, not before each, so that a cell rejected from one seed is
	// not tested again from the next.
	std::memset(CellVisibility, 0, sizeof(CellVisibility));
	std::memset(CellQueued, 0, sizeof(CellQueued));
	MaxDepth = 0.0f;

	CCamera& camera = CurrentView.CurrentCamera;
	// A target far outside the grid (or not a number) gives no seed inside it rather than an undefined conversion.
	const i32 seedX = TruncClamped(camera.X, -1, 256);
	const i32 seedY = TruncClamped(camera.Y, -1, 256);
	const bool tunnels = TunnelView();
	// The target's cell corners are tried in turn, and the first from which anything is visible
	// supplies the whole view.
	const i32 seeds[4][2] = {{seedX, seedY}, {seedX + 1, seedY}, {seedX, seedY + 1}, {seedX + 1, seedY + 1}};
	bool filled = false;
	for (const auto& seed : seeds)
	{
		if ((tunnels ? FillVisibleTunnelCells(seed[0], seed[1]) : FillVisibleCells(seed[0], seed[1])) != 0)
		{
			filled = true;
			break;
		}
	}
	if (filled)
	{
		// The box grows by one vertex on each side and is then cut to the level. With a bound of
		// 10, a smallest x of 10 stays 10, and 20 becomes 19.
		const u32 firstX = static_cast<u32>(MapInnerBounds[0] > FillMinX - 1 ? MapInnerBounds[0] : FillMinX - 1);
		const u32 lastX = static_cast<u32>(MapInnerBounds[1] < FillMaxX + 1 ? MapInnerBounds[1] : FillMaxX + 1);
		const u32 firstY = static_cast<u32>(MapInnerBounds[2] > FillMinY - 1 ? MapInnerBounds[2] : FillMinY - 1);
		const u32 lastY = static_cast<u32>(MapInnerBounds[3] < FillMaxY + 1 ? MapInnerBounds[3] : FillMaxY + 1);
		// The arrays and the camera scale are touched only when the range differs from the last
		// view's.
		if (firstX != VisibleRange[eRangeFirstX] || lastX != VisibleRange[eRangeLastX] ||
			firstY != VisibleRange[eRangeFirstY] || lastY != VisibleRange[eRangeLastY])
		{
			SetVisibleRange(firstX, lastX, firstY, lastY);
			// A view whose every point lay behind the eye keeps its scale rather than dividing by zero.
			if (MaxDepth > 0.0f)
			{
				// Leaves a fifth of headroom over the deepest point tested: a depth of 50 gives 1
				// / 60.
				camera.Scale = 1.0f / (MaxDepth * 1.2f);
			}
			// The scale has just changed, so the view matrix is built a second time.
			BuildViewMatrix();
		}
	}
	// At least two columns and two rows are needed, because a cell lies between neighbouring
	// vertices.
	if (VisibleRange[eRangeFirstX] >= VisibleRange[eRangeLastX] ||
		VisibleRange[eRangeFirstY] >= VisibleRange[eRangeLastY] || TerrainVertices.count == 0)
	{
		return 0;
	}
	const CTerrainRange range = GetTerrainRange();
	if (!range.valid)
	{
		return 0;
	}
	// The order matters: this resets the sun factors that the colouring reads and scales, the edge
	// is taken out before it, and smoothing needs the finished shade.
	ComputeSunShadows(range);
	// Fog mode 1 and tunnels show fog of war through the shade. In mode 2 on the surface,
	// ComputeTerrainFog puts it into the fog value instead.
	const bool shading = FogMode == 1 || tunnels;
	const CShadeArea area = TakeOutMapEdge(range, shading);
	ColourVertices(range, area, shading, level->description.landKind);
	if (shading)
	{
		// The cap is the full shade, so smoothing cannot brighten a vertex beyond an unhidden one.
		Smooth(
			range, area, [](CTerrainVertex& v) -> float& { return v.Shade; }, ColorScale);
	}
	TerrainGridView.FirstX = range.firstX;
	TerrainGridView.LastX = range.lastX;
	TerrainGridView.FirstY = range.firstY;
	TerrainGridView.LastY = range.lastY;
	TerrainGridView.Width = range.width;
	// Points at the array object, not its elements, so a later resize does not leave it dangling.
	TerrainGridView.Vertices = &TerrainVertices;
	return 1;
}

void ComputeTerrainFog()
{
	const CTerrainRange range = GetTerrainRange();
	if (!range.valid)
	{
		return;
	}
	float ex = 0.0f, ey = 0.0f, ez = 0.0f;
	GetEyePosition(ex, ey, ez);
	const bool tunnel = TunnelView();
	const bool distanceFog =
		IsRenderOptionOn(RenderOptionDistanceFog) != 0 && FogMode != 1 && !(FogMode == 2 && tunnel);
	const bool fogOfWar = FogMode == 2 && !tunnel;
	const i32 levelSlot = GetCurrentLevelSlot();
	const u16 bit = LocalPlayerBit();
	float largestQ = 0.0f;
	for (i32 y = range.firstY; y <= range.lastY; ++y)
	{
		for (i32 x = range.firstX; x <= range.lastX; ++x)
		{
			CTerrainVertex& v = TerrainVertices[range.Index(x, y)];
			// Distance is measured to what is seen: the liquid surface where there is one, else
			// the ground.
			const i32 surface = UnderLiquid(x, y) ? LiquidHeight(x, y) : Height(x, y);
			float d[3] = {std::fabs(ez - static_cast<float>(surface) / 256.0f), std::fabs(ex - static_cast<float>(x)),
						  std::fabs(ey - static_cast<float>(y))};
			// Sorted largest first.
			for (i32 a = 0; a < 2; ++a)
			{
				for (i32 b = a + 1; b < 3; ++b)
				{
					if (d[b] > d[a])
					{
						const float t = d[a];
						d[a] = d[b];
						d[b] = t;
					}
				}
			}
			// Approximates the straight distance from the sorted sides without a root: 8, 4 and 4
			// give 8 + 2 + 1 = 11.
			v.EyeDistance = d[0] + d[1] / 2.0f + d[2] / 4.0f;
			const float q = TargetDistance(x, y);
			largestQ = q > largestQ ? q : largestQ;
			if (distanceFog)
			{
				float fog = DayLight.RangeA * std::pow(v.EyeDistance, DayLight.RangeB) + DayLight.RangeC;
				fog = fog < 0.0f ? 0.0f : (fog > 255.0f ? 255.0f : fog);
				// The stored value runs the other way from the computed fog: 255 is clear and 0
				// fully fogged.
				v.Fog = q > TerrainViewDistance ? 0.0f : 255.0f - fog;
			}
			else
			{
				v.Fog = 255.0f;
			}
			if (fogOfWar)
			{
				// Weight 0 gives 256, above any fog value and so no limit; weight 3 gives 160,
				// weight 8 gives 0. The stronger of the two fogs wins.
				const float limit = static_cast<float>((8 - HiddenWeight(x, y, levelSlot, bit)) * 32);
				v.Fog = v.Fog < limit ? v.Fog : limit;
				// Needed because without distance fog the value was set to 255 even beyond the
				// view distance.
				if (q > TerrainViewDistance)
				{
					v.Fog = 0.0f;
				}
			}
		}
	}
	if (fogOfWar)
	{
		const CShadeArea whole = {range.firstX, range.lastX, range.firstY, range.lastY};
		// Needs no cap, since a mean of values up to 255 cannot exceed 255.
		Smooth(
			range, whole, [](CTerrainVertex& v) -> float& { return v.Fog; }, -1.0f);
	}
	// Pulls the view distance in to the farthest vertex of the range plus 3. It comes last because
	// the loop above still compares against the old distance; the next preparation starts from the
	// new one.
	if (largestQ + 3.0f < TerrainViewDistance)
	{
		TerrainViewDistance = largestQ + 3.0f;
	}
}

void AddTerrainLightLine(i32 x1, i32 y1, i32 x2, i32 y2, float red, float green, float blue)
{
	const CTerrainRange range = GetTerrainRange();
	if (!range.valid)
	{
		return;
	}
	const float colour[3] = {red, green, blue};
	// Walks along the longer axis so that each row or column is met once and the line has no gaps.
	// Equal lengths walk by columns.
	const bool byRows = std::abs(x2 - x1) < std::abs(y2 - y1);
	// By columns the roles of x and y swap: a is the walked coordinate, b the other one.
	i32 a1 = byRows ? y1 : x1, a2 = byRows ? y2 : x2, b1 = byRows ? x1 : y1, b2 = byRows ? x2 : y2;
	// Both ends swap together, so the walk always goes upwards on the same line.
	if (a2 < a1)
	{
		std::swap(a1, a2);
		std::swap(b1, b2);
	}
	// The longer axis has no length, so the line is a single point. It adds no light, and the
	// slope below would divide by zero.
	if (a1 == a2)
	{
		return;
	}
	const i32 aFirst = byRows ? range.firstY : range.firstX;
	const i32 aLast = byRows ? range.lastY : range.lastX;
	const i32 bFirst = byRows ? range.firstX : range.firstY;
	const i32 bLast = byRows ? range.lastX : range.lastY;
	const float slope = static_cast<float>(b2 - b1) / static_cast<float>(a2 - a1) / 256.0f;
	const i32 j0 = a1 / 256 > aFirst ? a1 / 256 : aFirst;
	const i32 j1 = a2 / 256 < aLast ? a2 / 256 : aLast;
	for (i32 j = j0; j <= j1; ++j)
	{
		// The line's position across the walk, in cells. From (512, 256) to (1536, 768) in walked
		// and other coordinate, step 3 gives 256 / 512 + 1 = 1.5.
		const float u = static_cast<float>(256 * j - a1) * slope + static_cast<float>(b1) / 256.0f;
		const i32 v = TruncClamped(u, -1, 256);
		if (v < bFirst || v > bLast)
		{
			continue;
		}
		const float frac = u - static_cast<float>(v);
		float* near = TerrainVertices[byRows ? range.Index(v, j) : range.Index(j, v)].AddedLight;
		for (i32 c = 0; c < 3; ++c)
		{
			// The light is shared between the two nearest vertices by distance, half each at 1.5.
			// It is added to what is there, unlike the point lights, which take the larger value.
			near[c] += (1.0f - frac) * colour[c];
		}
		// At the edge of the range the second vertex does not exist and its share is dropped.
		if (v < bLast)
		{
			float* far = TerrainVertices[byRows ? range.Index(v + 1, j) : range.Index(j, v + 1)].AddedLight;
			for (i32 c = 0; c < 3; ++c)
			{
				far[c] += frac * colour[c];
			}
		}
	}
}

void AddTerrainLight3D(i32 x, i32 y, i32 z, float red, float green, float blue)
{
	const CTerrainRange range = GetTerrainRange();
	if (!range.valid)
	{
		return;
	}
	const float colour[3] = {red, green, blue};
	ForLightVertices(range, x, y, 5, 7,
					 [&](i32 i, i32 j)
					 {
						 // The light falls on whichever is higher, the ground or the liquid
						 // surface.
						 const i32 ground = Height(i, j) > LiquidHeight(i, j) ? Height(i, j) : LiquidHeight(i, j);
						 i32 d[3] = {std::abs(x - 256 * i), std::abs(y - 256 * j), std::abs(z - ground)};
						 for (i32 a = 0; a < 2; ++a)
						 {
							 for (i32 b = a + 1; b < 3; ++b)
							 {
								 if (d[b] > d[a])
								 {
									 std::swap(d[a], d[b]);
								 }
							 }
						 }
						 // Uses the same sorted estimate as the eye distance, then converts to
						 // cells. Sides of 512, 256 and 0 give 640, which is 2.5 cells and a
						 // factor of about 0.14.
						 const float s = static_cast<float>(d[0] + d[1] / 2 + d[2] / 4) / 256.0f;
						 RaiseLight(range, i, j, 1.0f / (s * s + 1.0f), colour);
					 });
}

void AddTerrainLight(i32 x, i32 y, const float* colour, float intensity)
{
	AddGroundLight(x, y, colour, intensity, 5, 7);
}

void AddTerrainLightSmall(i32 x, i32 y, const float* colour, float intensity)
{
	// The smaller reach: a light in cell 10 visits vertices 8 to 12.
	AddGroundLight(x, y, colour, intensity, 2, 3);
}

void SampleTerrainLight(i32 x, i32 y, float* out)
{
	const CTerrainRange range = GetTerrainRange();
	if (out == nullptr)
	{
		return;
	}
	if (!range.valid)
	{
		// Without a prepared grid the caller gets black rather than untouched memory.
		out[0] = out[1] = out[2] = 0.0f;
		return;
	}
	x = x < range.firstX ? range.firstX : (x > range.lastX ? range.lastX : x);
	y = y < range.firstY ? range.firstY : (y > range.lastY ? range.lastY : y);
	const i32 i = range.Index(x, y);
	const CTerrainVertex& v = TerrainVertices[i];
	// The count check keeps the index inside WaterColors, which must match the current range. It
	// holds what the last water pass stored.
	if (UnderLiquid(x, y) && WaterColors.count == TerrainVertices.count)
	{
		out[0] = WaterColors[i].r + v.AddedLight[0];
		out[1] = WaterColors[i].g + v.AddedLight[1];
		out[2] = WaterColors[i].b + v.AddedLight[2];
		return;
	}
	// The sum is not clamped and can exceed 1 near strong lights.
	out[0] = TerrainColor[i].r + v.AddedLight[0];
	out[1] = TerrainColor[i].g + v.AddedLight[1];
	out[2] = TerrainColor[i].b + v.AddedLight[2];
}

u16 LocalPlayerBit()
{
	const CLevelPlayer* local = GetLocalLevelPlayer();
	// With 0 no fog plane bit matches, so only the level's borders count as hidden.
	return local != nullptr && local->player != nullptr ? local->player->ownBit : 0;
}
