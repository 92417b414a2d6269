// The Direct3D back end's triangle slots, face lists, deferred queue, hit test and screen quads: a slot's triangle goes
// to the device as three transformed, lit vertices built on the stack, a face list's visible faces in one call.
#include "render/FaceHitTest.h"
#include "render/RenderServices.h"
#include "render/ScreenVertex.h"
#include "render/TextureImage.h"
#include "render/VertexBlock.h"
#include "render/direct3d/Direct3DDepth.h"
#include "render/direct3d/Direct3DDriver.h"
#include "render/direct3d/Direct3DSlots.h"

#include <cstring>
#include <vector>

// The copies out of the vertex buffer take the first 32 bytes of a record as a D3DTLVERTEX, so
// Clip must start right behind the device's fields.
static_assert(sizeof(D3DTLVERTEX) == 32 && offsetof(CD3DScreenVertex, Clip) == 32,
			  "a Direct3D screen vertex is the device's vertex followed by the clip word");

namespace
{
// The facing of this driver's faces: screen y grows downward.
constexpr float FrontSign = ScreenYDownFrontSign;

CD3DScreenVertex* Records()
{
	// Faces index this view and ScreenVertices with the same numbers, so both vertex types must
	// have the same size.
	return reinterpret_cast<CD3DScreenVertex*>(ScreenVertices);
}

// A colour channel truncated to a byte; values outside 0..255 are held at the ends so that they cannot run into the
// neighbouring channel.
u32 Channel(float value)
{
	// The test is negated so that a NaN, which fails the comparison, also gives 0.
	if (!(value > 0.0f))
	{
		return 0;
	}
	// The bound is tested before the cast: 200.9 gives 200, 300 gives 255.
	return value >= 255.0f ? 255u : static_cast<u32>(value);
}

// x and y truncated toward zero to whole pixels.
float Whole(float value)
{
	return static_cast<float>(static_cast<i32>(value));
}

// p holds screen x, y and z; w is the second texture coordinate, not a depth.
void BuildVertex(D3DTLVERTEX& v, const float* p, u32 colour, u32 specular, float u, float w)
{
	v.sx = Whole(p[0]);
	v.sy = Whole(p[1]);
	// A depth range of 0.25 to 0.75 gives scale 0.5 and offset 0.25, so z = 1 lands at 0.75. The
	// next line reads the mapped value, so this one must come first.
	v.sz = p[2] * DepthScaleD3D + DepthOffsetD3D;
	v.rhw = 1.0f / v.sz;
	v.color = colour;
	v.specular = specular;
	v.tu = u;
	v.tv = w;
}

// Packs an opaque colour from three floats on a 0..255 scale. Channel keeps each term within its
// byte, so the sums never carry: (255, 128, 0) gives 0xFFFF8000.
u32 Rgb(const float* c)
{
	return 0xFF000000u + (Channel(c[0]) << 16) + (Channel(c[1]) << 8) + Channel(c[2]);
}

// Alpha comes in separately so that a slot can pass either a vertex's own c[3] or one value for
// the whole triangle; it uses the same 0..255 scale.
u32 Argb(const float* c, float alpha)
{
	return (Channel(alpha) << 24) + (Channel(c[0]) << 16) + (Channel(c[1]) << 8) + Channel(c[2]);
}

// Direct3D takes the fog of a transformed vertex from the top byte of the specular colour: 255 is
// unfogged, 0 is fog colour only. The zero low bytes add no highlight.
u32 Fog(float fog)
{
	return Channel(fog) << 24;
}

// Counts the triangle, applies the facing test of the culled slots and the rejection; true when it is to be drawn.
bool AcceptTriangle(const float* p1, const float* p2, const float* p3, bool culled)
{
	return AcceptScreenTriangle(p1, p2, p3, culled, FrontSign);
}

// The array reference fixes the length at the three vertices the call names. A failed draw only
// leaves its code in LastResult.
void Draw(const D3DTLVERTEX (&v)[3])
{
	LastResult = Device3D->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, 0);
}

// Buffer records already hold device vertices, so unlike DrawSlot this converts nothing and merely
// leaves out the clip word.
void DrawRecords(const CD3DScreenVertex& a, const CD3DScreenVertex& b, const CD3DScreenVertex& c)
{
	D3DTLVERTEX v[3];
	std::memcpy(&v[0], &a, sizeof(D3DTLVERTEX));
	std::memcpy(&v[1], &b, sizeof(D3DTLVERTEX));
	std::memcpy(&v[2], &c, sizeof(D3DTLVERTEX));
	Draw(v);
}

void DrawSlot(const float* p1, u32 c1, u32 f1, float u1, float v1, const float* p2, u32 c2, u32 f2, float u2, float v2,
			  const float* p3, u32 c3, u32 f3, float u3, float v3)
{
	D3DTLVERTEX v[3];
	BuildVertex(v[0], p1, c1, f1, u1, v1);
	BuildVertex(v[1], p2, c2, f2, u2, v2);
	BuildVertex(v[2], p3, c3, f3, u3, v3);
	Draw(v);
}
} // namespace

// Reads three colour floats per vertex; the constant specular word 0xFF000000 means no fog and no
// highlight.
void Direct3DDrawTriangle(const float* p1, const float* c1, float u1, float v1, const float* p2, const float* c2,
						  float u2, float v2, const float* p3, const float* c3, float u3, float v3)
{
	if (AcceptTriangle(p1, p2, p3, false))
	{
		DrawSlot(p1, Rgb(c1), 0xFF000000u, u1, v1, p2, Rgb(c2), 0xFF000000u, u2, v2, p3, Rgb(c3), 0xFF000000u, u3, v3);
	}
}

void Direct3DDrawTriangleFog(const float* p1, const float* c1, float u1, float v1, float f1, const float* p2,
							 const float* c2, float u2, float v2, float f2, const float* p3, const float* c3, float u3,
							 float v3, float f3)
{
	if (AcceptTriangle(p1, p2, p3, false))
	{
		DrawSlot(p1, Rgb(c1), Fog(f1), u1, v1, p2, Rgb(c2), Fog(f2), u2, v2, p3, Rgb(c3), Fog(f3), u3, v3);
	}
}

// Differs from Direct3DDrawTriangleFog only in asking AcceptTriangle for the facing test.
void Direct3DDrawTriangleFogCulled(const float* p1, const float* c1, float u1, float v1, float f1, const float* p2,
								   const float* c2, float u2, float v2, float f2, const float* p3, const float* c3,
								   float u3, float v3, float f3)
{
	if (AcceptTriangle(p1, p2, p3, true))
	{
		DrawSlot(p1, Rgb(c1), Fog(f1), u1, v1, p2, Rgb(c2), Fog(f2), u2, v2, p3, Rgb(c3), Fog(f3), u3, v3);
	}
}

// Each colour must have four floats here, because c[3] is read as the vertex's alpha.
void Direct3DDrawTriangleRGBA(const float* p1, const float* c1, float u1, float v1, const float* p2, const float* c2,
							  float u2, float v2, const float* p3, const float* c3, float u3, float v3)
{
	if (AcceptTriangle(p1, p2, p3, false))
	{
		DrawSlot(p1, Argb(c1, c1[3]), 0xFF000000u, u1, v1, p2, Argb(c2, c2[3]), 0xFF000000u, u2, v2, p3,
				 Argb(c3, c3[3]), 0xFF000000u, u3, v3);
	}
}

void Direct3DDrawTriangleRGBAFog(const float* p1, const float* c1, float u1, float v1, float f1, const float* p2,
								 const float* c2, float u2, float v2, float f2, const float* p3, const float* c3,
								 float u3, float v3, float f3)
{
	if (AcceptTriangle(p1, p2, p3, false))
	{
		DrawSlot(p1, Argb(c1, c1[3]), Fog(f1), u1, v1, p2, Argb(c2, c2[3]), Fog(f2), u2, v2, p3, Argb(c3, c3[3]),
				 Fog(f3), u3, v3);
	}
}

void Direct3DDrawTriangleRGBAFogCulled(const float* p1, const float* c1, float u1, float v1, float f1, const float* p2,
									   const float* c2, float u2, float v2, float f2, const float* p3, const float* c3,
									   float u3, float v3, float f3)
{
	if (AcceptTriangle(p1, p2, p3, true))
	{
		DrawSlot(p1, Argb(c1, c1[3]), Fog(f1), u1, v1, p2, Argb(c2, c2[3]), Fog(f2), u2, v2, p3, Argb(c3, c3[3]),
				 Fog(f3), u3, v3);
	}
}

// One alpha serves all three vertices, so a fourth colour float is not read. No facing test is
// made.
void Direct3DDrawTriangleAlpha(const float* p1, const float* c1, float u1, float v1, float f1, const float* p2,
							   const float* c2, float u2, float v2, float f2, const float* p3, const float* c3,
							   float u3, float v3, float f3, float alpha)
{
	if (AcceptTriangle(p1, p2, p3, false))
	{
		DrawSlot(p1, Argb(c1, alpha), Fog(f1), u1, v1, p2, Argb(c2, alpha), Fog(f2), u2, v2, p3, Argb(c3, alpha),
				 Fog(f3), u3, v3);
	}
}

void Direct3DDrawPolygonList(CTexture* texture, const CFaceList* faces, i32 mask)
{
	if (faces == nullptr || ScreenVertices == nullptr)
	{
		return;
	}
	const CD3DScreenVertex* records = Records();
	// Counts every face of the list, including those that the mask or the visibility test then
	// skips.
	TrianglesSubmitted += faces->count;
	const bool blended = texture != nullptr && (RenderServices.textureStatus(texture) & TextureBlended) != 0;
	if (!blended)
	{
		// A blended texture is not selected here, because its faces are only queued and
		// Direct3DFlushDeferredTriangles selects it when drawing them.
		RenderServices.selectTexture(texture, AnimationTime, FullDetail);
	}
	// The visible faces of one texture and state go to the device in one call.
	static std::vector<D3DTLVERTEX> list;
	// The vector is static and clear() keeps its memory, so later lists reuse the storage. Stale
	// vertices would be drawn again without this call.
	list.clear();
	for (i32 i = 0; i < faces->count; ++i)
	{
		const CFace& face = (*faces)[i];
		// A face needs at least one bit in common with the mask: face mask 6 passes with mask 2
		// but not with mask 1.
		if ((face.Mask & static_cast<u32>(mask)) == 0 || !IsScreenFaceVisible(records, face, FrontSign))
		{
			continue;
		}
		// Queued faces are left out of TrianglesDrawn here; the flush counts those it draws.
		if (blended)
		{
			(void)QueueDeferredTriangle(ScreenVertices[face.a], ScreenVertices[face.b], ScreenVertices[face.c], texture,
										AnimationTime);
			continue;
		}
		++TrianglesDrawn;
		for (const u32 index : {face.a, face.b, face.c})
		{
			list.emplace_back();
			std::memcpy(&list.back(), &records[index], sizeof(D3DTLVERTEX));
		}
	}
	// A list whose faces were all skipped or queued makes no device call.
	if (!list.empty())
	{
		LastResult =
			Device3D->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, list.data(), static_cast<u32>(list.size()), 0);
	}
}

void Direct3DFlushDeferredTriangles(i32)
{
	if (DeferredTriangles == nullptr || DeferredTextures == nullptr)
	{
		return;
	}
	// The counter is capped at the queue's capacity so that the loop cannot read past the stored
	// entries.
	const i32 count = DeferredTriangleCount < MaxDeferredTriangles ? DeferredTriangleCount : MaxDeferredTriangles;
	// Forces a selection for the first drawn triangle, whose null texture and time 0 would
	// otherwise look already selected.
	bool first = true;
	CTexture* lastTexture = nullptr;
	u32 lastTime = 0;
	for (i32 i = 0; i < count; ++i)
	{
		const CD3DScreenVertex* v = reinterpret_cast<const CD3DScreenVertex*>(DeferredTriangles[i].Vertices);
		// One vertex with a non-zero clip word drops the whole triangle; nothing is cut at the
		// screen edge here.
		if (v[0].Clip != 0 || v[1].Clip != 0 || v[2].Clip != 0)
		{
			continue;
		}
		const CDeferredTexture& held = DeferredTextures[i];
		// Neighbours in the queue with equal texture and time share one selection. The queue order
		// is kept, as blending depends on it.
		if (first || held.Texture != lastTexture || held.Time != lastTime)
		{
			RenderServices.selectTexture(held.Texture, held.Time, FullDetail);
			lastTexture = held.Texture;
			lastTime = held.Time;
			first = false;
		}
		++TrianglesDrawn;
		DrawRecords(v[0], v[1], v[2]);
	}
}

i32 Direct3DHitTestFaces(const CFaceList* faces)
{
	// Uses the same facing sign as the drawing, so hits and visible faces agree on which side is
	// the front.
	return HitTestScreenFaces(faces, ScreenVertices != nullptr ? Records() : nullptr, FrontSign);
}

// Takes its corners and depth as given: no truncation to whole pixels, no DepthScaleD3D mapping
// and no facing test.
void Direct3DDrawScreenQuad(float x1, float x2, float y1, float y2, float u1, float u2, float v1, float v2, u32 colour,
							float z)
{
	TrianglesSubmitted += 2;
	TrianglesDrawn += 2;
	// The engine's word has red in bits 0-7; the device's has blue there.
	const u32 argb = (colour & 0xFF00FF00u) | ((colour >> 16) & 0xFFu) | ((colour & 0xFFu) << 16);
	const float rhw = 1.0f / z;
	const D3DTLVERTEX v[4] = {
		{x1, y1, z, rhw, argb, 0xFF000000u, u1, v1},
		{x2, y1, z, rhw, argb, 0xFF000000u, u2, v1},
		{x1, y2, z, rhw, argb, 0xFF000000u, u1, v2},
		{x2, y2, z, rhw, argb, 0xFF000000u, u2, v2},
	};
	// The two triangles share the diagonal between corners 1 and 2 and wind the same way, so
	// culling would treat them alike.
	static const u16 indices[6] = {0, 1, 2, 2, 1, 3};
	LastResult = Device3D->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 4, indices, 6, 0);
}

// Projects the texture along model z: u comes from model x and v from model y. Only tu and tv of
// the screen records change, so position, colour and clip word stay as they were.
void Direct3DSetTextureCoordinates(CVertexBlock* block, float uOffset, float uScale, float vOffset, float vScale)
{
	if (block == nullptr || ScreenVertices == nullptr)
	{
		return;
	}
	CD3DScreenVertex* records = Records();
	const float s = TexCoordScale;
	i32 count = block->GetVertexCount();
	// The loop ends at the smallest of vertex count, stored lanes and screen buffer size, so
	// neither array is overrun.
	count = count < block->Groups.count * 4 ? count : block->Groups.count * 4;
	count = count < MaxScreenVertices ? count : MaxScreenVertices;
	for (i32 i = 0; i < count; ++i)
	{
		const CVertexGroup& g = block->GroupOf(i);
		// Vertex 6 is lane 2 of group 1.
		const i32 lane = i & 3;
		// With x = 2, scale 0.5 and offset 0.25, tu is 1.25 times TexCoordScale.
		records[i].tu = (g.x[lane] * uScale + uOffset) * s;
		records[i].tv = (g.y[lane] * vScale + vOffset) * s;
	}
}
