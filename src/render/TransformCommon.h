/** @file
 * Internal to the vertex transform (Transform.cpp, TransformBatch.cpp): the inputs of one transform call gathered in
 * one record, the per-back-end record writers and the passes that the x87-style and the four-wide transforms share.
 *
 * The x87-style transform keeps its intermediate values in double precision, standing in for the x87 registers; the
 * four-wide batch computes in single precision throughout. Both round to nearest with ties to even.
 */
#pragma once

#include "render/ScreenVertex.h"
#include "render/VertexBlock.h"

/** One record of the terrain light grid as the transform reads it. */
struct CTerrainVertex;

/** Texture status bits that the transform reads. */
constexpr u32 TextureScrollFourSteps = 0x08;
constexpr u32 TextureScroll64Steps = 0x20;
constexpr u32 TextureSelfLit = 0x40;

/** Everything one transform call reads, copied from the globals at its start. */
struct CTransformInputs
{
	const CVertexBlock* Block;
	/** Vertices to transform: the block's count, limited to its groups and to the output buffer. */
	i32 VertexCount;
	u32 TextureStatus;
	float M[4][4]; ///< object to world
	float V[4][4]; ///< world to view
	float DepthScale, CenterX, CenterY;
	float ScreenWidthF, ScreenHeightF;
	float DepthMapScale, DepthMapOffset; ///< the back end's depth mapping
	float TexCoordScale;
	i32 TextureFrame;
	float ColorScale;
	const CTerrainVertex* Grid;
	i32 GridCount, GridWidth, GridFirstColumn, GridFirstRow;
	const u16* WaterLevels; ///< 256 x 256 (row = y)
	float Ambient[3], Diffuse[3], AmbientDeep[3], DiffuseDeep[3], LightDirection[3];
	float PickX, PickY;
	const float* FogTable; ///< 256 fog coordinates (Glide with fog coordinates only)
	void* Output;          ///< the screen-vertex buffer
	i32 OutputCapacity;    ///< records in the buffer
};

/** The inputs of one call from the globals; @p depthScale and @p depthOffset are the back end's depth mapping. */
CTransformInputs GatherTransformInputs(CVertexBlock* part, float depthScale, float depthOffset);

/**
 * Texture-coordinate u after the texture scroll of the simple and the effect variants: unlike `ScrollU`, both steps
 * are added when both status bits are set.
 */
inline float ScrollUBoth(float u, u32 status, i32 frame, float texCoordScale)
{
	if (status & TextureScrollFourSteps)
	{
		u += texCoordScale * static_cast<float>((static_cast<u32>(frame) >> 3) & 3) * 0.25f;
	}
	if (status & TextureScroll64Steps)
	{
		u += static_cast<float>(static_cast<u32>(frame) & 63) * texCoordScale / 64.0f;
	}
	return u;
}

/** One light-grid sample. */
template <class Real>
struct CGridSample
{
	Real Light[3];
	Real Shade;
	Real Fog;
};

/** The light of the terrain grid under world position (X, Y): the bilinear sample by the record's merge flags. */
template <class Real>
CGridSample<Real> SampleLightGrid(const CTransformInputs& in, Real X, Real Y);

/** Liquid surface height (cells) above the object's origin, from the water map at the rounded origin, clamped. */
float LiquidHeightAtOrigin(const CTransformInputs& in);

/** Texture-coordinate u after the texture scroll. */
template <class Real>
inline Real ScrollU(const CTransformInputs& in, Real u)
{
	if (in.TextureStatus & TextureScrollFourSteps)
	{
		return u + Real(u32(in.TextureFrame) >> 3 & 3) * Real(0.25) * Real(in.TexCoordScale);
	}
	if (in.TextureStatus & TextureScroll64Steps)
	{
		return u + Real(u32(in.TextureFrame) & 63) * Real(1.0 / 64.0) * Real(in.TexCoordScale);
	}
	return u;
}

/** The clip test of a projected vertex: 0 when on the guard-banded screen and 0.001 <= W <= 1; NaN clips. */
template <class Real>
inline i32 ClipFlag(const CTransformInputs& in, Real sx, Real sy, Real W)
{
	const bool inside = sx >= Real(-200) && sy >= Real(-200) && sx <= Real(in.ScreenWidthF) + Real(200) &&
						sy <= Real(in.ScreenHeightF) + Real(200) && W <= Real(1.0) && W >= Real(0.001);
	return inside ? 0 : 1;
}

/** The screen rectangle that a block's vertices span, and whether the pick point lies in it (edges included). */
struct CPickRectangle
{
	float MinX = 10000.0f, MaxX = -10000.0f, MinY = 10000.0f, MaxY = -10000.0f;

	void Include(float sx, float sy)
	{
		MinX = sx < MinX ? sx : MinX;
		MaxX = sx > MaxX ? sx : MaxX;
		MinY = sy < MinY ? sy : MinY;
		MaxY = sy > MaxY ? sy : MaxY;
	}
	/** 1 when the pick point of @p in lies in the rectangle, else 0. */
	i32 HoldsPick(const CTransformInputs& in) const
	{
		const float px = in.PickX, py = in.PickY;
		return (MinX <= px && px <= MaxX && MinY <= py && py <= MaxY) ? 1 : 0;
	}
};

/**
 * Rounds to the nearest integer, ties to even, as the processor does in its default rounding mode; for |value| below
 * 2^22 (float) or 2^51 (double). Adding and taking away 1.5 x 2^(mantissa bits) leaves the rounded value, without a
 * library call.
 */
inline float RoundToEven(float value)
{
	constexpr float magic = 12582912.0f; // 1.5 x 2^23
	return (value + magic) - magic;
}
inline double RoundToEven(double value)
{
	constexpr double magic = 6755399441055744.0; // 1.5 x 2^52
	return (value + magic) - magic;
}

/** A colour channel 0..255 (rounded to nearest, ties to even) from a value that should already be in range. */
template <class Real>
inline u32 ColorByte(Real value)
{
	if (!(value > Real(0)))
	{
		return 0;
	}
	if (value >= Real(255))
	{
		return 255;
	}
	return u32(RoundToEven(value));
}

/** @name Record writers, one per back-end layout */
///@{
struct CD3DLayout
{
	using Record = CD3DScreenVertex;
	static constexpr bool PackedColor = true;
	static constexpr bool FogValue = true;
	static constexpr bool FogCoordinate = false;

	static float& ScreenX(Record& r) { return r.sx; }
	static float& ScreenY(Record& r) { return r.sy; }
	static float& Depth(Record& r) { return r.sz; }
	static float& TexU(Record& r) { return r.tu; }
	static float& TexV(Record& r) { return r.tv; }
	template <class Real>
	static void FinishDepth(Record& r, Real W, const CTransformInputs& in)
	{
		r.sz = float(W * Real(in.DepthMapScale) + Real(in.DepthMapOffset));
		r.rhw = float(Real(1.0) / W);
	}
	template <class Real>
	static void SetFog(Record& r, Real fog, const CTransformInputs&)
	{
		r.Specular = ColorByte(fog) << 24;
	}
	static void SetTexture(Record& r, float u, float v)
	{
		r.tu = u;
		r.tv = v;
	}
};

template <bool WithFog>
struct CGlideLayoutT
{
	using Record = CGlideScreenVertex;
	static constexpr bool PackedColor = true;
	static constexpr bool FogValue = false;
	static constexpr bool FogCoordinate = WithFog;

	static float& ScreenX(Record& r) { return r.x; }
	static float& ScreenY(Record& r) { return r.y; }
	static float& Depth(Record& r) { return r.z; }
	static float& TexU(Record& r) { return r.s; }
	static float& TexV(Record& r) { return r.t; }
	template <class Real>
	static void FinishDepth(Record& r, Real W, const CTransformInputs& in)
	{
		r.z = float(W * Real(in.DepthMapScale) + Real(in.DepthMapOffset));
		r.w = 1.0f;
	}
	template <class Real>
	static void SetFog(Record& r, Real fog, const CTransformInputs& in)
	{
		if constexpr (WithFog)
		{
			// The table has 256 entries; a fog value outside 0..255 is clamped to its ends.
			i32 index = 0;
			if (fog >= Real(255))
			{
				index = 255;
			}
			else if (fog > Real(0))
			{
				index = i32(fog);
			}
			r.FogCoordinate = in.FogTable[index];
		}
	}
	static void SetTexture(Record& r, float u, float v)
	{
		// s = u' x w and t = v x w with w = 1.
		r.s = u * 1.0f;
		r.t = v * 1.0f;
	}
};
using CGlideLayout = CGlideLayoutT<false>;
using CGlideFogLayout = CGlideLayoutT<true>;

struct COpenGLLayout
{
	using Record = COpenGLScreenVertex;
	static constexpr bool PackedColor = false;
	static constexpr bool FogValue = true;
	static constexpr bool FogCoordinate = false;

	static float& ScreenX(Record& r) { return r.x; }
	static float& ScreenY(Record& r) { return r.y; }
	static float& Depth(Record& r) { return r.z; }
	static float& TexU(Record& r) { return r.u; }
	static float& TexV(Record& r) { return r.v; }
	template <class Real>
	static void FinishDepth(Record& r, Real W, const CTransformInputs& in)
	{
		r.z = float(W * Real(in.DepthMapScale) + Real(in.DepthMapOffset));
	}
	template <class Real>
	static void SetFog(Record& r, Real fog, const CTransformInputs&)
	{
		r.Fog = float(fog);
	}
	static void SetTexture(Record& r, float u, float v)
	{
		r.u = u;
		r.v = v;
	}
};
///@}

/** Writes the grid sample into a record: grid light (times @p lightFactor), shade and the layout's fog word. */
template <class Layout, class Real>
inline void StoreGridSample(typename Layout::Record& r, const CGridSample<Real>& s, Real lightFactor,
							const CTransformInputs& in)
{
	r.GridLight[0] = float(s.Light[0] * lightFactor);
	r.GridLight[1] = float(s.Light[1] * lightFactor);
	r.GridLight[2] = float(s.Light[2] * lightFactor);
	r.Shade = float(s.Shade);
	Layout::SetFog(r, s.Fog, in);
}

/**
 * Passes 2 to 4 over vertices 0 .. count - 1: texture coordinates with the scroll, light intensity (honouring the
 * normal share), and the colour from the scene light, the grid light and the depth under the liquid surface.
 */
template <class Layout, class Real>
void TransformPassesTwoToFour(const CTransformInputs& in, typename Layout::Record* out, i32 count)
{
	// The three passes run together, vertex by vertex: each reads only its own vertex and, for a shared normal, the
	// intensity of an earlier vertex, which is final by then.
	const CVertexBlock& block = *in.Block;
	const Real m00 = in.M[0][0], m01 = in.M[0][1], m02 = in.M[0][2];
	const Real m10 = in.M[1][0], m11 = in.M[1][1], m12 = in.M[1][2];
	const Real m20 = in.M[2][0], m21 = in.M[2][1], m22 = in.M[2][2];
	const Real lx = in.LightDirection[0], ly = in.LightDirection[1], lz = in.LightDirection[2];
	const Real h = Real(LiquidHeightAtOrigin(in));
	const bool selfLit = (in.TextureStatus & TextureSelfLit) != 0;
	for (i32 i = 0; i < count; ++i)
	{
		typename Layout::Record& r = out[i];
		const CVertexGroup& g = block.GroupOf(i);
		const i32 lane = i & 3;

		// Texture coordinates with the scroll.
		Layout::SetTexture(r, float(ScrollU<Real>(in, Real(g.u[lane]))), g.v[lane]);

		// Light intensity: the normal turned by the object matrix (not renormalised), toward the light, at least 0.
		const u16 share = g.NormalShare[lane];
		if (share != NoShare && share < i)
		{
			r.Intensity = out[share].Intensity;
		}
		else
		{
			const Real nx = g.nx[lane], ny = g.ny[lane], nz = g.nz[lane];
			const Real wx = nx * m00 + ny * m10 + nz * m20;
			const Real wy = nx * m01 + ny * m11 + nz * m21;
			const Real wz = nx * m02 + ny * m12 + nz * m22;
			const Real L = wx * lx + wy * ly + wz * lz;
			r.Intensity = float(L < Real(0) ? Real(0) : L);
		}

		// Colour from the scene light, the grid light and the depth d under the liquid surface.
		const Real d = h - Real(g.z[lane]);
		const Real S = r.Shade;
		if (selfLit)
		{
			Real grey = S;
			if (d > Real(0))
			{
				grey = S * (Real(1) - d);
				if (grey < Real(0))
				{
					grey = Real(0);
				}
			}
			if constexpr (Layout::PackedColor)
			{
				r.Color = 0xFF000000u + ColorByte(grey) * 0x010101u;
			}
			else
			{
				r.r = r.g = r.b = float(grey);
			}
			continue;
		}
		const Real L = r.Intensity;
		Real c[3];
		for (i32 k = 0; k < 3; ++k)
		{
			const Real A = in.Ambient[k], D = in.Diffuse[k], G = r.GridLight[k];
			Real value;
			if (d <= Real(0))
			{
				value = A + D * L + G;
			}
			else
			{
				value = A + (Real(in.AmbientDeep[k]) - A) * d + (D + (Real(in.DiffuseDeep[k]) - D) * d) * L + G;
			}
			if (value > Real(1))
			{
				value = Real(1);
			}
			if (value < Real(0))
			{
				value = Real(0);
			}
			c[k] = value;
		}
		if constexpr (Layout::PackedColor)
		{
			r.Color = 0xFF000000u + (ColorByte(c[0] * S) << 16) + (ColorByte(c[1] * S) << 8) + ColorByte(c[2] * S);
		}
		else
		{
			r.r = float(c[0] * S);
			r.g = float(c[1] * S);
			r.b = float(c[2] * S);
		}
	}
}

/**
 * The simple transform that model previews draw with, for the layouts with a packed colour: position, depth and the
 * clip word (near limit 0.001), shade `ColorScale`, no fog, the colour from the scene light alone (no light grid, no
 * shares, no liquid; @p selfLitGrey for a self-lit texture), and texture coordinates with both scroll steps only for
 * a texture with images (otherwise the records keep theirs). Answers 1: the pick point is not tested.
 */
template <class Layout>
i32 TransformBlockSimple(const CTransformInputs& in, float selfLitGrey)
{
	static_assert(Layout::PackedColor, "the simple transform writes packed colours");
	typename Layout::Record* out = static_cast<typename Layout::Record*>(in.Output);
	const float(&M)[4][4] = in.M;
	const float(&V)[4][4] = in.V;
	for (i32 i = 0; i < in.VertexCount; ++i)
	{
		typename Layout::Record& r = out[i];
		const CVertexGroup& g = in.Block->GroupOf(i);
		const i32 lane = i & 3;
		const float x = g.x[lane], y = g.y[lane], z = g.z[lane];
		const float X = x * M[0][0] + y * M[1][0] + z * M[2][0] + M[3][0];
		const float Y = x * M[0][1] + y * M[1][1] + z * M[2][1] + M[3][1];
		const float Z = x * M[0][2] + y * M[1][2] + z * M[2][2] + M[3][2];
		const float W = X * V[0][2] + Y * V[1][2] + Z * V[2][2] + V[3][2];
		const float q = in.DepthScale / W;
		Layout::ScreenX(r) = in.CenterX + q * (X * V[0][0] + Y * V[1][0] + V[3][0]);
		Layout::ScreenY(r) = in.CenterY + q * (X * V[0][1] + Y * V[1][1] + Z * V[2][1] + V[3][1]);
		Layout::FinishDepth(r, W, in);
		r.Clip = ClipFlag(in, Layout::ScreenX(r), Layout::ScreenY(r), W);
		r.Shade = in.ColorScale;
		Layout::SetFog(r, 255.0f, in);
	}
	for (i32 i = 0; i < in.VertexCount; ++i)
	{
		typename Layout::Record& r = out[i];
		const CVertexGroup& g = in.Block->GroupOf(i);
		const i32 lane = i & 3;
		const float nx = g.nx[lane], ny = g.ny[lane], nz = g.nz[lane];
		const float L = (nx * M[0][0] + ny * M[1][0] + nz * M[2][0]) * in.LightDirection[0] +
						(nx * M[0][1] + ny * M[1][1] + nz * M[2][1]) * in.LightDirection[1] +
						(nx * M[0][2] + ny * M[1][2] + nz * M[2][2]) * in.LightDirection[2];
		r.Intensity = L > 0.0f ? L : 0.0f;
		if (in.TextureStatus & TextureSelfLit)
		{
			r.Color = 0xFF000000u + ColorByte(selfLitGrey) * 0x010101u;
		}
		else
		{
			u32 channels[3];
			for (i32 c = 0; c < 3; ++c)
			{
				float value = in.Ambient[c] + in.Diffuse[c] * r.Intensity;
				value = value > 1.0f ? 1.0f : (value < 0.0f ? 0.0f : value);
				channels[c] = ColorByte(in.ColorScale * value);
			}
			r.Color = 0xFF000000u + (channels[0] << 16) + (channels[1] << 8) + channels[2];
		}
		if ((in.TextureStatus & 3) == 1)
		{
			Layout::SetTexture(r, ScrollUBoth(g.u[lane], in.TextureStatus, in.TextureFrame, in.TexCoordScale),
							   g.v[lane]);
		}
	}
	return 1;
}

/** The x87-style transform of one block into the layout's records; answers the pick result. */
template <class Layout>
i32 TransformBlockX87(const CTransformInputs& in);

/** The four-wide batch: the x87-style path below 16 vertices, the SSE path from 16 on. */
template <class Layout>
i32 TransformBlockBatch(const CTransformInputs& in);
