// The OpenGL back end's terrain slots: the shared terrain walk, each quad gathered as two triangles.
#include "render/RenderServices.h"
#include "render/opengl/OpenGLDriver.h"
#include "render/opengl/OpenGLSlots.h"

namespace
{
// The two triangles of a cell by its diagonal bit, as corner numbers (wound for y up).
constexpr u8 TriangleOrder[2][6] = {
	{0, 3, 2, 1, 3, 0},
	{0, 1, 2, 1, 3, 2},
};

// The terrain colours are plain colours under this driver (alpha is not drawn); the fog goes in as the fog
// coordinate where the library has one.
void EmitQuad(const CTerrainCorner (&corners)[4], u32 diagonal)
{
	const u8* order = TriangleOrder[diagonal != 0 ? 1 : 0];
	for (i32 k = 0; k < 6; ++k)
	{
		const CTerrainCorner& c = corners[order[k]];
		OpenGLAddVertex(c.position[0], c.position[1], c.position[2], c.colour, 1.0f, c.uv[0], c.uv[1], c.fog);
	}
}

const CTerrainBackEnd BackEnd = {EmitQuad, OpenGLSetTextureWrap, &OpenGLDepthScale, &OpenGLDepthOffset};
} // namespace

i32 OpenGLDrawTerrainMesh(i32, i32 arrows, i32, i32 resources)
{
	return RenderServices.walkTerrainMesh(BackEnd, arrows, resources);
}

void OpenGLDrawTerrainDecal(i32 x1, i32 y1, i32 x2, i32 y2, float ox, float oy, i32 direction, float a8, float a9,
							float a10, float a11)
{
	RenderServices.walkTerrainDecal(BackEnd, eDecalPlain, x1, y1, x2, y2, ox, oy, direction, a8, a9, a10, a11, nullptr,
									0.0f, 0);
}

void OpenGLDrawTerrainDecalColored(i32 x1, i32 y1, i32 x2, i32 y2, float ox, float oy, i32 direction, float a8,
								   float a9, float a10, float a11, const float* colour, i32 fogged)
{
	RenderServices.walkTerrainDecal(BackEnd, eDecalColored, x1, y1, x2, y2, ox, oy, direction, a8, a9, a10, a11, colour,
									0.0f, fogged);
}

void OpenGLDrawTerrainDecalShaded(i32 x1, i32 y1, i32 x2, i32 y2, float ox, float oy, i32 direction, float a8, float a9,
								  float a10, float a11, float alpha, i32 fogged)
{
	RenderServices.walkTerrainDecal(BackEnd, eDecalShaded, x1, y1, x2, y2, ox, oy, direction, a8, a9, a10, a11, nullptr,
									alpha, fogged);
}
