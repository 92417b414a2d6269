// The Direct3D back end's own transform variants: the simple one (scene light only) and the one of effect models
// (one colour for every vertex), on the inputs and light-grid sample of the shared transform.
#include "engine/light/SceneLight.h"
#include "render/ScreenVertex.h"
#include "render/TransformCommon.h"
#include "render/direct3d/Direct3DDepth.h"
#include "render/direct3d/Direct3DSlots.h"

namespace
{
struct CProjected
{
	float X, Y, W;
};

// The common position steps of one vertex into its record: screen position, mapped depth and 1 / W.
CProjected Project(const CTransformInputs& in, i32 i, CD3DScreenVertex& r)
{
	const CVertexGroup& g = in.Block->GroupOf(i);
	const i32 lane = i & 3;
	const float(&M)[4][4] = in.M;
	const float(&V)[4][4] = in.V;
	const float x = g.x[lane];
	const float y = g.y[lane];
	const float z = g.z[lane];
	const float X = x * M[0][0] + y * M[1][0] + z * M[2][0] + M[3][0];
	const float Y = x * M[0][1] + y * M[1][1] + z * M[2][1] + M[3][1];
	const float Z = x * M[0][2] + y * M[1][2] + z * M[2][2] + M[3][2];
	const float W = X * V[0][2] + Y * V[1][2] + Z * V[2][2] + V[3][2];
	const float q = in.DepthScale / W;
	r.sx = in.CenterX + q * (X * V[0][0] + Y * V[1][0] + V[3][0]);
	r.sy = in.CenterY + q * (X * V[0][1] + Y * V[1][1] + Z * V[2][1] + V[3][1]);
	CD3DLayout::FinishDepth(r, W, in);
	return {X, Y, W};
}

// On the guard-banded screen with @p nearLimit <= W <= 1; NaN is outside.
i32 Clip(const CTransformInputs& in, const CD3DScreenVertex& r, float W, float nearLimit)
{
	const bool inside = r.sx >= -200.0f && r.sy >= -200.0f && r.sx <= in.ScreenWidthF + 200.0f &&
						r.sy <= in.ScreenHeightF + 200.0f && W <= 1.0f && W >= nearLimit;
	return inside ? 0 : 1;
}

// The light intensity of the vertex's normal turned by the object matrix, 0 when it faces away.
float Intensity(const CTransformInputs& in, i32 i)
{
	const CVertexGroup& g = in.Block->GroupOf(i);
	const i32 lane = i & 3;
	const float(&M)[4][4] = in.M;
	const float nx = g.nx[lane];
	const float ny = g.ny[lane];
	const float nz = g.nz[lane];
	const float L = (nx * M[0][0] + ny * M[1][0] + nz * M[2][0]) * in.LightDirection[0] +
					(nx * M[0][1] + ny * M[1][1] + nz * M[2][1]) * in.LightDirection[1] +
					(nx * M[0][2] + ny * M[1][2] + nz * M[2][2]) * in.LightDirection[2];
	return L > 0.0f ? L : 0.0f;
}

void SetScrolledTexture(const CTransformInputs& in, i32 i, CD3DScreenVertex& r)
{
	const CVertexGroup& g = in.Block->GroupOf(i);
	r.tu = ScrollUBoth(g.u[i & 3], in.TextureStatus, in.TextureFrame, in.TexCoordScale);
	r.tv = g.v[i & 3];
}
} // namespace

i32 Direct3DTransformVerticesEx(CVertexBlock* part, const float* colour, float fog)
{
	const CTransformInputs in = GatherTransformInputs(part, DepthScaleD3D, DepthOffsetD3D);
	CD3DScreenVertex* records = static_cast<CD3DScreenVertex*>(in.Output);
	for (i32 i = 0; i < in.VertexCount; ++i)
	{
		CD3DScreenVertex& r = records[i];
		const CProjected p = Project(in, i, r);
		const CGridSample<float> sample = SampleLightGrid<float>(in, p.X, p.Y);
		r.Shade = sample.Shade;
		r.Specular = ColorByte(fog > 0.0f ? fog : sample.Fog) << 24;
		// The near limit is the eye itself here, not 0.001.
		r.Clip = Clip(in, r, p.W, 0.0f);
	}
	for (i32 i = 0; i < in.VertexCount; ++i)
	{
		CD3DScreenVertex& r = records[i];
		if (colour != nullptr)
		{
			r.Color = (ColorByte(colour[3]) << 24) + (ColorByte(colour[0]) << 16) + (ColorByte(colour[1]) << 8) +
					  ColorByte(colour[2]);
		}
		SetScrolledTexture(in, i, r);
	}
	return 1;
}

i32 Direct3DTransformVerticesSimple(CVertexBlock* part)
{
	const CTransformInputs in = GatherTransformInputs(part, DepthScaleD3D, DepthOffsetD3D);
	CD3DScreenVertex* records = static_cast<CD3DScreenVertex*>(in.Output);
	for (i32 i = 0; i < in.VertexCount; ++i)
	{
		CD3DScreenVertex& r = records[i];
		const CProjected p = Project(in, i, r);
		r.Clip = Clip(in, r, p.W, 0.001f);
		r.Shade = in.ColorScale;
		r.Specular = 0xFF000000u;
	}
	for (i32 i = 0; i < in.VertexCount; ++i)
	{
		CD3DScreenVertex& r = records[i];
		const float L = Intensity(in, i);
		r.Intensity = L;
		if (in.TextureStatus & TextureSelfLit)
		{
			r.Color = 0xFF000000u + ColorByte(in.ColorScale * SelfLitFactor) * 0x010101u;
		}
		else
		{
			u32 channels[3];
			for (i32 c = 0; c < 3; ++c)
			{
				float value = in.Ambient[c] + in.Diffuse[c] * L;
				value = value > 1.0f ? 1.0f : (value < 0.0f ? 0.0f : value);
				channels[c] = ColorByte(in.ColorScale * value);
			}
			r.Color = 0xFF000000u + (channels[0] << 16) + (channels[1] << 8) + channels[2];
		}
		if ((in.TextureStatus & 3) == 1)
		{
			SetScrolledTexture(in, i, r);
		}
	}
	return 1;
}
