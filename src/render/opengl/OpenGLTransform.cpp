// The OpenGL back end's own transform variants: the simple one (scene light only) and the one of effect models (one
// colour for every vertex, the light grid's shade and fog). Both write `COpenGLScreenVertex` records and answer 1
// whatever the pick point.
#include "render/CurrentView.h"
#include "render/Matrix.h"
#include "render/RenderServices.h"
#include "render/SceneLight.h"
#include "render/ScreenVertex.h"
#include "render/Transform.h"
#include "render/TransformCommon.h"
#include "render/VertexBlock.h"
#include "render/opengl/OpenGLDriver.h"
#include "render/opengl/OpenGLSlots.h"

namespace
{
// Vertices of the block that both its groups and the screen-vertex buffer can hold.
i32 UsableVertexCount(const CVertexBlock* part)
{
	if (part == nullptr || ScreenVertices == nullptr)
	{
		return 0;
	}
	i32 count = part->GetVertexCount();
	if (count > part->Groups.count * 4)
	{
		count = part->Groups.count * 4;
	}
	if (count > MaxScreenVertices)
	{
		count = MaxScreenVertices;
	}
	return count < 0 ? 0 : count;
}

// The common first pass of one vertex: screen position and mapped depth; answers the world position and W.
void ProjectVertex(const CVertexBlock& block, i32 i, COpenGLScreenVertex& r, float& worldX, float& worldY, float& w)
{
	const CVertexGroup& g = block.GroupOf(i);
	const i32 lane = i & 3;
	const float(&M)[4][4] = ObjectMatrix.m;
	const float(&V)[4][4] = CurrentView.ViewMatrix.m;
	const float x = g.x[lane];
	const float y = g.y[lane];
	const float z = g.z[lane];
	const float X = x * M[0][0] + y * M[1][0] + z * M[2][0] + M[3][0];
	const float Y = x * M[0][1] + y * M[1][1] + z * M[2][1] + M[3][1];
	const float Z = x * M[0][2] + y * M[1][2] + z * M[2][2] + M[3][2];
	const float W = X * V[0][2] + Y * V[1][2] + Z * V[2][2] + V[3][2];
	const float q = CurrentView.DepthScale / W;
	r.x = q * (X * V[0][0] + Y * V[1][0] + V[3][0]) + CurrentView.CurrentViewRecord.CenterX;
	r.y = q * (X * V[0][1] + Y * V[1][1] + Z * V[2][1] + V[3][1]) + CurrentView.CurrentViewRecord.CenterY;
	r.z = W * OpenGLDepthScale + OpenGLDepthOffset;
	worldX = X;
	worldY = Y;
	w = W;
}

// Inside the screen with its 200-pixel guard band; NaN is outside.
bool OnGuardedScreen(const COpenGLScreenVertex& r)
{
	return r.x >= -200.0f && r.y >= -200.0f && r.x <= ScreenWidthF + 200.0f && r.y <= ScreenHeightF + 200.0f;
}

// The light intensity of the vertex's normal turned by the object matrix; 0 when it faces away.
float Intensity(const CVertexBlock& block, i32 i)
{
	const CVertexGroup& g = block.GroupOf(i);
	const i32 lane = i & 3;
	const float(&M)[4][4] = ObjectMatrix.m;
	const float nx = g.nx[lane];
	const float ny = g.ny[lane];
	const float nz = g.nz[lane];
	const float wx = nx * M[0][0] + ny * M[1][0] + nz * M[2][0];
	const float wy = nx * M[0][1] + ny * M[1][1] + nz * M[2][1];
	const float wz = nx * M[0][2] + ny * M[1][2] + nz * M[2][2];
	const float L =
		wx * SceneLight.LightDirection[0] + wy * SceneLight.LightDirection[1] + wz * SceneLight.LightDirection[2];
	return L < 0.0f ? 0.0f : L;
}

// u after the texture scroll: both steps when both bits are set.
float ScrolledU(float u, u32 status)
{
	return ScrollUBoth(u, status, TextureFrame, TexCoordScale);
}

} // namespace

i32 OpenGLTransformVerticesSimple(CVertexBlock* part)
{
	const i32 count = UsableVertexCount(part);
	if (count == 0)
	{
		return 1;
	}
	COpenGLScreenVertex* records = reinterpret_cast<COpenGLScreenVertex*>(ScreenVertices);
	const u32 status = RenderServices.partTextureStatus(part);
	for (i32 i = 0; i < count; ++i)
	{
		COpenGLScreenVertex& r = records[i];
		float X = 0.0f;
		float Y = 0.0f;
		float W = 0.0f;
		ProjectVertex(*part, i, r, X, Y, W);
		r.Clip = OnGuardedScreen(r) && W <= 1.0f && W >= 0.001f ? 0 : 1;
		r.Shade = ColorScale;
		r.Fog = NoFogValue;
	}
	for (i32 i = 0; i < count; ++i)
	{
		COpenGLScreenVertex& r = records[i];
		const float L = Intensity(*part, i);
		r.Intensity = L;
		if (status & 0x40)
		{
			r.r = r.g = r.b = ColorScale * SelfLitFactor;
		}
		else
		{
			float* channels[3] = {&r.r, &r.g, &r.b};
			for (i32 c = 0; c < 3; ++c)
			{
				float value = SceneLight.Ambient[c] + SceneLight.Diffuse[c] * L;
				if (value > 1.0f)
				{
					value = 1.0f;
				}
				if (value < 0.0f)
				{
					value = 0.0f;
				}
				*channels[c] = value * ColorScale;
			}
		}
		if ((status & 3) == 1)
		{
			const CVertexGroup& g = part->GroupOf(i);
			r.u = ScrolledU(g.u[i & 3], status);
			r.v = g.v[i & 3];
		}
	}
	return 1;
}

i32 OpenGLTransformVerticesEx(CVertexBlock* part, const float* colour, float fog)
{
	const i32 count = UsableVertexCount(part);
	if (count == 0)
	{
		return 1;
	}
	COpenGLScreenVertex* records = reinterpret_cast<COpenGLScreenVertex*>(ScreenVertices);
	const u32 status = RenderServices.partTextureStatus(part);
	const CTransformInputs in = GatherTransformInputs(part, OpenGLDepthScale, OpenGLDepthOffset);
	for (i32 i = 0; i < count; ++i)
	{
		COpenGLScreenVertex& r = records[i];
		float X = 0.0f;
		float Y = 0.0f;
		float W = 0.0f;
		ProjectVertex(*part, i, r, X, Y, W);
		const CGridSample<float> sample = SampleLightGrid<float>(in, X, Y);
		r.Shade = sample.Shade;
		// A positive fog argument stands for every vertex (255 for additive effects); else the land's fog under it.
		r.Fog = fog > 0.0f ? fog : sample.Fog;
		// The near limit is the eye itself here, not 0.001.
		r.Clip = OnGuardedScreen(r) && W <= 1.0f && W >= 0.0f ? 0 : 1;
	}
	for (i32 i = 0; i < count; ++i)
	{
		COpenGLScreenVertex& r = records[i];
		if (colour != nullptr)
		{
			r.r = colour[0];
			r.g = colour[1];
			r.b = colour[2];
			r.a = colour[3];
		}
		const CVertexGroup& g = part->GroupOf(i);
		r.u = ScrolledU(g.u[i & 3], status);
		r.v = g.v[i & 3];
	}
	return 1;
}
