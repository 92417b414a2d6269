// The Direct3D back end's terrain slots: the shared terrain walk, each quad one indexed draw of its four corners.
#include "render/RenderServices.h"
#include "render/direct3d/Direct3DDepth.h"
#include "render/direct3d/Direct3DDriver.h"
#include "render/direct3d/Direct3DSlots.h"

#include <cmath>

namespace
{
// The two triangles of a cell by its diagonal bit, as indices of c0..c3.
constexpr u16 CellIndices[2][6] = {
	{0, 2, 3, 1, 0, 3},
	{0, 2, 1, 1, 2, 3},
};

// A channel rounded to nearest and kept within a byte.
u32 Rounded(float value)
{
	if (!(value > 0.0f))
	{
		return 0;
	}
	return value >= 255.0f ? 255u : static_cast<u32>(std::lround(value));
}

void EmitQuad(const CTerrainCorner (&corners)[4], u32 diagonal)
{
	D3DTLVERTEX v[4];
	for (i32 k = 0; k < 4; ++k)
	{
		const CTerrainCorner& c = corners[k];
		v[k].sx = c.position[0];
		v[k].sy = c.position[1];
		v[k].sz = c.position[2];
		v[k].rhw = 1.0f;
		v[k].color = (Rounded(c.colour[3]) << 24) + (Rounded(c.colour[0]) << 16) + (Rounded(c.colour[1]) << 8) +
					 Rounded(c.colour[2]);
		v[k].specular = Rounded(c.fog) << 24;
		v[k].tu = c.uv[0];
		v[k].tv = c.uv[1];
	}
	LastResult = Device3D->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 4,
												CellIndices[diagonal != 0 ? 1 : 0], 6, 0);
}

const CTerrainBackEnd BackEnd = {EmitQuad, Direct3DSetTextureWrap, &DepthScaleD3D, &DepthOffsetD3D};
} // namespace

i32 Direct3DDrawTerrainMesh(i32, i32 arrows, i32, i32 resources)
{
	return RenderServices.walkTerrainMesh(BackEnd, arrows, resources);
}

void Direct3DDrawTerrainDecal(i32 x1, i32 y1, i32 x2, i32 y2, float ox, float oy, i32 direction, float a8, float a9,
							  float a10, float a11)
{
	RenderServices.walkTerrainDecal(BackEnd, eDecalPlain, x1, y1, x2, y2, ox, oy, direction, a8, a9, a10, a11, nullptr,
									0.0f, 1);
}

void Direct3DDrawTerrainDecalColored(i32 x1, i32 y1, i32 x2, i32 y2, float ox, float oy, i32 direction, float a8,
									 float a9, float a10, float a11, const float* colour, i32 fogged)
{
	RenderServices.walkTerrainDecal(BackEnd, eDecalColored, x1, y1, x2, y2, ox, oy, direction, a8, a9, a10, a11, colour,
									0.0f, fogged);
}

void Direct3DDrawTerrainDecalShaded(i32 x1, i32 y1, i32 x2, i32 y2, float ox, float oy, i32 direction, float a8,
									float a9, float a10, float a11, float alpha, i32 fogged)
{
	RenderServices.walkTerrainDecal(BackEnd, eDecalShaded, x1, y1, x2, y2, ox, oy, direction, a8, a9, a10, a11, nullptr,
									alpha, fogged);
}
