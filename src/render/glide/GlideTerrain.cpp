// The Glide back end's terrain slots: the shared terrain walk, each quad two `grDrawTriangle` calls on four static
// records.
#include "render/RenderServices.h"
#include "render/ScreenVertex.h"
#include "render/glide/GlideDriver.h"
#include "render/glide/GlideFog.h"
#include "render/glide/GlideSlots.h"

#include <cmath>

namespace
{
// Draws the terrain through a walk shared with other back ends: the slots below pass
// GlideTerrainBackEnd to RenderServices, and the walk calls back into EmitGlideQuad for its quads.
// Each quad overwrites these four records and is drawn before the function returns, so nothing is
// kept between quads and the code cannot be entered from two threads at once.
CGlideScreenVertex CornerRecords[4];

// A channel rounded to nearest (ties to even) and kept within a byte.
u32 RoundedChannel(float value)
{
	// Written as a negated test so that NaN also gives 0 instead of reaching the integer
	// conversion.
	if (!(value > 0.0f))
	{
		return 0;
	}
	return value >= 255.0f ? 255u : static_cast<u32>(std::nearbyint(value));
}

void EmitGlideQuad(const CTerrainCorner (&corners)[4], u32 diagonal)
{
	for (i32 k = 0; k < 4; ++k)
	{
		const CTerrainCorner& c = corners[k];
		CGlideScreenVertex& v = CornerRecords[k];
		v.x = c.position[0];
		v.y = c.position[1];
		v.z = c.position[2];
		v.w = 1.0f;
		// Packs alpha, red, green and blue from the top byte down. The sums cannot carry, since
		// each channel is at most 255.
		v.Color = (RoundedChannel(c.colour[3]) << 24) + (RoundedChannel(c.colour[0]) << 16) +
				  (RoundedChannel(c.colour[1]) << 8) + RoundedChannel(c.colour[2]);
		v.s = c.uv[0];
		v.t = c.uv[1];
		// Clamped to 0..255 and truncated to index the table; NaN fails the first test and gives
		// 0.
		const i32 fog = c.fog > 0.0f ? (c.fog < 255.0f ? static_cast<i32>(c.fog) : 255) : 0;
		v.FogCoordinate = FogCoordinateTable[fog];
	}
	const CGlideScreenVertex* r = CornerRecords;
	// The flag picks the shared edge: corners 1 and 2 when set, corners 0 and 3 when clear.
	if (diagonal != 0)
	{
		grDrawTriangle(&r[0], &r[1], &r[2]);
		grDrawTriangle(&r[1], &r[3], &r[2]);
	}
	else
	{
		grDrawTriangle(&r[0], &r[3], &r[2]);
		grDrawTriangle(&r[1], &r[3], &r[0]);
	}
}

const CTerrainBackEnd GlideTerrainBackEnd = {EmitGlideQuad, GlideSetTextureWrap, &GlideDepthScale, &GlideDepthOffset};
} // namespace

i32 GlideDrawTerrainMesh(i32, i32 arrows, i32, i32 resources)
{
	return RenderServices.walkTerrainMesh(GlideTerrainBackEnd, arrows, resources);
}

void GlideDrawTerrainDecal(i32 x1, i32 y1, i32 x2, i32 y2, float ox, float oy, i32 direction, float a8, float a9,
						   float a10, float a11)
{
	RenderServices.walkTerrainDecal(GlideTerrainBackEnd, eDecalPlain, x1, y1, x2, y2, ox, oy, direction, a8, a9, a10,
									a11, nullptr, 0.0f, 1);
}

void GlideDrawTerrainDecalColored(i32 x1, i32 y1, i32 x2, i32 y2, float ox, float oy, i32 direction, float a8, float a9,
								  float a10, float a11, const float* colour, i32 fogged)
{
	RenderServices.walkTerrainDecal(GlideTerrainBackEnd, eDecalColored, x1, y1, x2, y2, ox, oy, direction, a8, a9, a10,
									a11, colour, 0.0f, fogged);
}

void GlideDrawTerrainDecalShaded(i32 x1, i32 y1, i32 x2, i32 y2, float ox, float oy, i32 direction, float a8, float a9,
								 float a10, float a11, float alpha, i32 fogged)
{
	RenderServices.walkTerrainDecal(GlideTerrainBackEnd, eDecalShaded, x1, y1, x2, y2, ox, oy, direction, a8, a9, a10,
									a11, nullptr, alpha, fogged);
}
