// Beams and bolts: textured ribbons from the owner to its end position (Laser, LaserWall, ElectricalCannon) and a
// vertical lightning bolt onto the end position (Lighting), built in world space and drawn as screen triangles.
#include "base/AngleTables.h"
#include "engine/effect/EffectDraw.h"
#include "engine/texture/Texture.h"
#include "render/RenderDriver.h"

#include <algorithm>
#include <cstdlib>

namespace
{
struct SPoint
{
	float x, y, z;
};

/** Points of the longest bolt (31 a side) and sideways offsets of its walk (16). */
constexpr i32 MaxBoltPoints = 31;
constexpr i32 MaxBoltOffsets = 16;

/** The values every ribbon draw shares. */
struct SRibbon
{
	CAtlasCell cell;
	float colour[4];
	float fog;
	SPoint width; ///< the width offset o: left edge p + o, right edge p - o
};

SPoint OwnerPoint(const CModelOwner& owner)
{
	return SPoint{owner.x / 256.0f, owner.y / 256.0f, (owner.z & 0x1FFF) / 256.0f};
}

SPoint EndPoint(const CModelOwner& owner)
{
	return SPoint{owner.endX / 256.0f, owner.endY / 256.0f, (owner.endZ & 0x1FFF) / 256.0f};
}

SPoint WidthOffset(u8 direction, float halfWidth)
{
	return SPoint{CosTable[direction] * halfWidth, SinTable[direction] * halfWidth, 0};
}

/** The common steps before the triangles; false when the effect cannot draw. */
bool BeginRibbon(const CEffect& effect, const CModelOwner* owner, u8 direction, SRibbon& ribbon)
{
	CEffectClock clock;
	if (!owner || effect.FrameCount <= 0 || effect.AtlasColumns <= 0 || effect.AtlasRows <= 0 || !effect.Texture ||
		!CRenderDriver::DrawTriangleRGBAFog || !GetEffectClock(effect, owner, clock))
	{
		return false;
	}
	SelectTexture(effect.Texture, 0, 4096);
	ribbon.cell = GetAtlasCell(effect, clock.frame);
	GetEffectColor(effect, owner, clock.t, ribbon.colour);
	ribbon.fog = GetEffectFog(effect);
	ribbon.width = WidthOffset(direction, effect.HalfWidth);
	CRenderDriver::SetDepthWrite(0);
	return true;
}

void EndRibbon(const CEffect& effect)
{
	if (effect.Additive)
	{
		CRenderDriver::SetBlendNone();
	}
	CRenderDriver::SetDepthWrite(1);
}

/** One segment from a to b: two triangles showing the whole atlas cell. */
void DrawSegment(const SRibbon& r, const SPoint& a, const SPoint& b)
{
	const CScreenPoint aL = ProjectWorldPoint(a.x + r.width.x, a.y + r.width.y, a.z + r.width.z);
	const CScreenPoint aR = ProjectWorldPoint(a.x - r.width.x, a.y - r.width.y, a.z - r.width.z);
	const CScreenPoint bL = ProjectWorldPoint(b.x + r.width.x, b.y + r.width.y, b.z + r.width.z);
	const CScreenPoint bR = ProjectWorldPoint(b.x - r.width.x, b.y - r.width.y, b.z - r.width.z);
	const CAtlasCell& c = r.cell;
	DrawEffectTriangle(aL, c.uLeft, c.vBottom, bL, c.uLeft, c.vTop, aR, c.uRight, c.vBottom, r.colour, r.fog);
	DrawEffectTriangle(aR, c.uRight, c.vBottom, bL, c.uLeft, c.vTop, bR, c.uRight, c.vTop, r.colour, r.fog);
}

/** The sideways walk of a bolt: offset k for k = 0..n, each step s x (dx, dy) with s from the renderer's generator. */
void WalkOffsets(i32 n, float dx, float dy, SPoint (&offsets)[MaxBoltOffsets])
{
	SeedRendererRandom(BoltSeedSource());
	offsets[0] = SPoint{0, 0, 0};
	for (i32 k = 1; k <= n; ++k)
	{
		const float s = static_cast<float>((NextRendererRandom() & 63) - 16) * 0.0625f;
		offsets[k] = SPoint{offsets[k - 1].x + s * dx, offsets[k - 1].y + s * dy, 0};
	}
}

/** Moves points 1..2n-1 of a bolt by the walk: out to point n, back the same way. */
void ApplyWalk(SPoint* points, i32 n, const SPoint (&offsets)[MaxBoltOffsets])
{
	for (i32 k = 1; k < 2 * n; ++k)
	{
		const SPoint& o = offsets[k <= n ? k : 2 * n - k];
		points[k].x += o.x;
		points[k].y += o.y;
	}
}
} // namespace

void DrawLaser(const CEffect& effect, const CModelOwner* owner)
{
	SRibbon ribbon;
	if (!BeginRibbon(effect, owner, owner ? owner->heading : 0, ribbon))
	{
		return;
	}
	DrawSegment(ribbon, OwnerPoint(*owner), EndPoint(*owner));
	EndRibbon(effect);
}

void DrawElectricalCannon(const CEffect& effect, const CModelOwner* owner)
{
	SRibbon ribbon;
	if (!BeginRibbon(effect, owner, owner ? owner->heading : 0, ribbon))
	{
		return;
	}
	const SPoint a = OwnerPoint(*owner);
	const SPoint b = EndPoint(*owner);
	const SPoint d{b.x - a.x, b.y - a.y, b.z - a.z};
	const i32 n = std::clamp(std::abs(owner->x - owner->endX) / 64 + std::abs(owner->y - owner->endY) / 64, 5, 15);
	const float m = static_cast<float>(2 * n + 1);
	SPoint points[MaxBoltPoints];
	points[0] = a;
	for (i32 k = 1; k < 2 * n; ++k)
	{
		const float f = static_cast<float>(k) / m;
		points[k] = SPoint{a.x + d.x * f, a.y + d.y * f, a.z + d.z * f};
	}
	points[2 * n] = b;
	SPoint offsets[MaxBoltOffsets];
	WalkOffsets(n, d.y / (2 * m), -d.x / (2 * m), offsets);
	ApplyWalk(points, n, offsets);
	for (i32 k = 0; k < 2 * n; ++k)
	{
		DrawSegment(ribbon, points[k], points[k + 1]);
	}
	EndRibbon(effect);
}

void DrawLighting(const CEffect& effect, const CModelOwner* owner)
{
	if (!owner)
	{
		return;
	}
	const u8 h = ModelCamera.Direction;
	const u8 p = static_cast<u8>(256 - owner->pitch);
	const u8 r = owner->roll;
	const float C = CosTable[h], S = SinTable[h], cp = CosTable[p], sp = SinTable[p], cr = CosTable[r],
				sr = SinTable[r];
	const SPoint at = OwnerPoint(*owner);
	ObjectMatrix = CMatrix{{{cp * S, -cp * C, -sp, 0},
							{cr * C - sp * S * sr, cr * S + sp * C * sr, -sr * cp, 0},
							{sp * S * cr + sr * C, sr * S - sp * C * cr, cr * cp, 0},
							{at.x, at.y, at.z, 1}}};
	ObjectDirection = h;
	ObjectPitch = 0;
	SRibbon ribbon;
	if (!BeginRibbon(effect, owner, h, ribbon))
	{
		return;
	}
	const SPoint e = EndPoint(*owner);
	const SPoint top{e.x, e.y, e.z + 12.0f};
	SPoint points[MaxBoltPoints];
	points[0] = top;
	for (i32 k = 1; k < 30; ++k)
	{
		points[k] = SPoint{top.x, top.y, top.z - 12.0f * static_cast<float>(k) * 0.032258064f};
	}
	points[30] = e;
	SPoint offsets[MaxBoltOffsets];
	WalkOffsets(15, ribbon.width.x, ribbon.width.y, offsets);
	ApplyWalk(points, 15, offsets);
	for (i32 k = 0; k < 30; ++k)
	{
		DrawSegment(ribbon, points[k], points[k + 1]);
	}
	EndRibbon(effect);
}
