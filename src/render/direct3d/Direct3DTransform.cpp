// The Direct3D back end's own transform variants: the simple one (scene light only) and the one of effect models
// (one colour for every vertex), on the inputs and light-grid sample of the shared transform.
#include "render/RenderDriver.h"
#include "render/SceneLight.h"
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
	return TransformBlockSimple<CD3DLayout>(GatherTransformInputs(part, DepthScaleD3D, DepthOffsetD3D),
											ColorScale * SelfLitFactor);
}
