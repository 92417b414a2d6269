// The Glide back end's frame, render state, triangle slots, face lists, deferred queue, hit test, screen quads and
// read-back. Triangles are built in static records of the Glide vertex layout and handed to `grDrawTriangle`; face
// lists and the queue pass pointers straight into their records, a face list's visible faces in one
// `grDrawVertexArray`.
#include "render/FaceHitTest.h"
#include "render/RenderServices.h"
#include "render/ScreenVertex.h"
#include "render/TextureImage.h"
#include "render/Transform.h"
#include "render/VertexBlock.h"
#include "render/glide/GlideDriver.h"
#include "render/glide/GlideFog.h"
#include "render/glide/GlideSlots.h"

#include <cmath>
#include <vector>

// Carries out the renderer's draw and state calls through Glide, once FillGlideSlots has put these
// functions into the driver's slots, in a variant with or without fog coordinates. GlideBeginFrame
// resets the depth mapping and clears the buffers; single triangles are then tested, written into
// static records and drawn at once, while blended faces of a list wait in a queue for
// GlideFlushDeferredTriangles. GlideCombineState remembers whether the textured combine is set, so
// that GlideBindTexture sets it again only after untextured drawing. The records, the shared
// screen vertices and this state are global, so calls must not overlap.
const void* GlideSavedStateData();

namespace
{
// The facing of this driver's faces: screen y grows downward.
constexpr float FrontSign = ScreenYDownFrontSign;

// Scratch space for one triangle and one quad, overwritten by the next of its kind.
CGlideScreenVertex TriangleRecords[3];
CGlideScreenVertex QuadRecords[4];

CGlideScreenVertex* Records()
{
	// Reads the shared screen vertices in this driver's layout, which holds only after one of its
	// own transforms has filled them. Callers test ScreenVertices for null first.
	return reinterpret_cast<CGlideScreenVertex*>(ScreenVertices);
}

// A colour channel rounded to the nearest byte, ties to even; values outside 0..255 are held at the ends so that
// they cannot run into the neighbouring channel.
u32 Round(float value)
{
	// The negated test also sends NaN to 0, which a plain "value <= 0" would let through to the
	// conversion.
	if (!(value > 0.0f))
	{
		return 0;
	}
	// With the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
	return value >= 255.0f ? 255u : static_cast<u32>(std::nearbyint(value));
}

// A colour channel truncated to a byte (clear and fog colours).
u32 Truncate(float value)
{
	if (!(value > 0.0f))
	{
		return 0;
	}
	// Drops the fraction, so 254.9 becomes 254 where Round would give 255.
	return value >= 255.0f ? 255u : static_cast<u32>(value);
}

u32 Rgb(const float* c)
{
	// The alpha byte is fixed at 255. Each channel is already held to a byte, so the sums cannot
	// carry into one another.
	return 0xFF000000u + (Round(c[0]) << 16) + (Round(c[1]) << 8) + Round(c[2]);
}

u32 Argb(const float* c, float alpha)
{
	// Alpha is on the same 0..255 scale as the colours.
	return (Round(alpha) << 24) + (Round(c[0]) << 16) + (Round(c[1]) << 8) + Round(c[2]);
}

// The fog coordinate of a fog value 0..255 (255 = no fog); values outside are held at the ends.
float FogCoordinate(float fog)
{
	// Keeps the index within the table's entries 0 to 255: 12.7 takes entry 12, while NaN and
	// negative values take entry 0.
	const i32 index = fog > 0.0f ? (fog < 255.0f ? static_cast<i32>(fog) : 255) : 0;
	return FogCoordinateTable[index];
}

void Build(CGlideScreenVertex& v, const float* p, u32 colour, float u, float t, float fog)
{
	v.x = p[0];
	v.y = p[1];
	v.Color = colour;
	// With the range set at the start of a frame, z = 0 gives 65535 and z = 1 gives 0: nearer
	// points have the larger depth.
	v.z = p[2] * GlideDepthScale + GlideDepthOffset;
	// With w at 1, s and t go in as they are; vertices from a transform need theirs multiplied by
	// w.
	v.w = 1.0f;
	v.s = u;
	v.t = t;
	v.FogCoordinate = FogCoordinate(fog);
}

bool AcceptTriangle(const float* p1, const float* p2, const float* p3, bool culled)
{
	return AcceptScreenTriangle(p1, p2, p3, culled, FrontSign);
}

// Builds and draws one triangle; without fog coordinates the fog values are not used (entry 255 is written, which
// the layout does not declare).
template <bool Fogged>
void DrawSlot(const float* p1, u32 c1, float u1, float v1, float f1, const float* p2, u32 c2, float u2, float v2,
			  float f2, const float* p3, u32 c3, float u3, float v3, float f3)
{
	Build(TriangleRecords[0], p1, c1, u1, v1, Fogged ? f1 : 255.0f);
	Build(TriangleRecords[1], p2, c2, u2, v2, Fogged ? f2 : 255.0f);
	Build(TriangleRecords[2], p3, c3, u3, v3, Fogged ? f3 : 255.0f);
	grDrawTriangle(&TriangleRecords[0], &TriangleRecords[1], &TriangleRecords[2]);
}

template <bool Fogged>
void GlideDrawTriangle(const float* p1, const float* c1, float u1, float v1, const float* p2, const float* c2, float u2,
					   float v2, const float* p3, const float* c3, float u3, float v3)
{
	if (AcceptTriangle(p1, p2, p3, false))
	{
		// No fog values come in, so the corners get entry 255, the one for no fog, whichever
		// variant is installed.
		DrawSlot<false>(p1, Rgb(c1), u1, v1, 255, p2, Rgb(c2), u2, v2, 255, p3, Rgb(c3), u3, v3, 255);
	}
}

// Fogged decides whether the fog values reach the records, Culled what is passed to the acceptance
// test. FillGlideSlots installs one culled and one unculled form for each fog mode.
template <bool Fogged, bool Culled>
void GlideDrawTriangleFog(const float* p1, const float* c1, float u1, float v1, float f1, const float* p2,
						  const float* c2, float u2, float v2, float f2, const float* p3, const float* c3, float u3,
						  float v3, float f3)
{
	if (AcceptTriangle(p1, p2, p3, Culled))
	{
		DrawSlot<Fogged>(p1, Rgb(c1), u1, v1, f1, p2, Rgb(c2), u2, v2, f2, p3, Rgb(c3), u3, v3, f3);
	}
}

template <bool Fogged>
void GlideDrawTriangleRGBA(const float* p1, const float* c1, float u1, float v1, const float* p2, const float* c2,
						   float u2, float v2, const float* p3, const float* c3, float u3, float v3)
{
	if (AcceptTriangle(p1, p2, p3, false))
	{
		// Each corner's alpha is the fourth component of its colour, so the arrays must hold four
		// floats.
		DrawSlot<false>(p1, Argb(c1, c1[3]), u1, v1, 255, p2, Argb(c2, c2[3]), u2, v2, 255, p3, Argb(c3, c3[3]), u3, v3,
						255);
	}
}

template <bool Fogged, bool Culled>
void GlideDrawTriangleRGBAFog(const float* p1, const float* c1, float u1, float v1, float f1, const float* p2,
							  const float* c2, float u2, float v2, float f2, const float* p3, const float* c3, float u3,
							  float v3, float f3)
{
	if (AcceptTriangle(p1, p2, p3, Culled))
	{
		DrawSlot<Fogged>(p1, Argb(c1, c1[3]), u1, v1, f1, p2, Argb(c2, c2[3]), u2, v2, f2, p3, Argb(c3, c3[3]), u3, v3,
						 f3);
	}
}

template <bool Fogged>
void GlideDrawTriangleAlpha(const float* p1, const float* c1, float u1, float v1, float f1, const float* p2,
							const float* c2, float u2, float v2, float f2, const float* p3, const float* c3, float u3,
							float v3, float f3, float alpha)
{
	if (AcceptTriangle(p1, p2, p3, false))
	{
		// One alpha serves the three corners, so only three components of each colour are read.
		DrawSlot<Fogged>(p1, Argb(c1, alpha), u1, v1, f1, p2, Argb(c2, alpha), u2, v2, f2, p3, Argb(c3, alpha), u3, v3,
						 f3);
	}
}

template <bool Fogged>
void GlideDrawScreenQuad(float x1, float x2, float y1, float y2, float u1, float u2, float v1, float v2, u32 colour,
						 float z)
{
	// Quads skip the acceptance test, so both triangles count as drawn right away.
	TrianglesSubmitted += 2;
	TrianglesDrawn += 2;
	// The colour comes with red in the lowest byte and vertices need it in bits 16-23, so red and
	// blue change places: 0x80112233 becomes 0x80332211.
	const u32 argb = (colour & 0xFF00FF00u) | ((colour >> 16) & 0xFFu) | ((colour & 0xFFu) << 16);
	const float k = TexCoordScale;
	// The y1 edge comes first, then the y2 edge, each from x1 to x2; the pointer list below relies
	// on this order.
	const float corners[4][4] = {{x1, y1, u1, v1}, {x2, y1, u2, v1}, {x1, y2, u1, v2}, {x2, y2, u2, v2}};
	for (i32 i = 0; i < 4; ++i)
	{
		CGlideScreenVertex& v = QuadRecords[i];
		v.x = corners[i][0];
		v.y = corners[i][1];
		v.Color = argb;
		v.z = z * GlideDepthScale + GlideDepthOffset;
		v.w = 1.0f;
		v.s = corners[i][2] * k;
		v.t = corners[i][3] * k;
		v.FogCoordinate = FogCoordinateTable[255];
	}
	// Two triangles, 0-1-2 and 2-1-3, share the diagonal and wind the same way. The records are
	// static, so the addresses can be set up once.
	static const void* const pointers[6] = {&QuadRecords[0], &QuadRecords[1], &QuadRecords[2],
											&QuadRecords[2], &QuadRecords[1], &QuadRecords[3]};
	grDrawVertexArray(GR_TRIANGLES, 6, pointers);
}

void GlideDrawPolygonList(CTexture* texture, const CFaceList* faces, i32 mask)
{
	if (faces == nullptr || ScreenVertices == nullptr)
	{
		return;
	}
	const CGlideScreenVertex* records = Records();
	// Counts the whole list, including faces that are then masked out, not visible or queued.
	TrianglesSubmitted += faces->count;
	const bool blended = texture != nullptr && (RenderServices.textureStatus(texture) & TextureBlended) != 0;
	if (!blended)
	{
		// Blended faces are not drawn here; the flush selects their texture when their turn comes.
		RenderServices.selectTexture(texture, AnimationTime, FullDetail);
	}
	// The visible faces of one texture and state go to the library in one call.
	static std::vector<const void*> list;
	// The static list keeps its memory between calls, so it has to be emptied of the previous
	// call's pointers.
	list.clear();
	for (i32 i = 0; i < faces->count; ++i)
	{
		const CFace& face = (*faces)[i];
		// A face needs at least one bit in common with the mask, so a mask of 0 draws nothing.
		if ((face.Mask & static_cast<u32>(mask)) == 0 || !IsScreenFaceVisible(records, face, FrontSign))
		{
			continue;
		}
		if (blended)
		{
			(void)QueueDeferredTriangle(ScreenVertices[face.a], ScreenVertices[face.b], ScreenVertices[face.c], texture,
										AnimationTime);
			continue;
		}
		++TrianglesDrawn;
		list.push_back(&records[face.a]);
		list.push_back(&records[face.b]);
		list.push_back(&records[face.c]);
	}
	// The library takes up to 65,536 vertices a call.
	constexpr size_t Chunk = 3 * 8192;
	// The chunk of 24,576 pointers is a multiple of 3, so no triangle is split: 60,000 go out as
	// 24,576, 24,576 and 10,848. An empty list makes no call.
	for (size_t first = 0; first < list.size(); first += Chunk)
	{
		const size_t count = list.size() - first < Chunk ? list.size() - first : Chunk;
		grDrawVertexArray(GR_TRIANGLES, static_cast<u32>(count), list.data() + first);
	}
}

void GlideFlushDeferredTriangles(i32)
{
	if (DeferredTriangles == nullptr || DeferredTextures == nullptr)
	{
		return;
	}
	// The counter may stand above the queue's capacity, so it is held to the entries that exist.
	const i32 count = DeferredTriangleCount < MaxDeferredTriangles ? DeferredTriangleCount : MaxDeferredTriangles;
	// Needed because a first entry with a null texture and time 0 would match the starting values
	// and never be selected.
	bool first = true;
	CTexture* lastTexture = nullptr;
	u32 lastTime = 0;
	for (i32 i = 0; i < count; ++i)
	{
		const CGlideScreenVertex* v = reinterpret_cast<const CGlideScreenVertex*>(DeferredTriangles[i].Vertices);
		// One clipped corner drops the whole triangle; nothing is cut at the screen's edge here.
		if (v[0].Clip != 0 || v[1].Clip != 0 || v[2].Clip != 0)
		{
			continue;
		}
		const CDeferredTexture& held = DeferredTextures[i];
		// Triangles are drawn in queue order, which blending depends on, so a texture is selected
		// anew only where it or its time changes between neighbours.
		if (first || held.Texture != lastTexture || held.Time != lastTime)
		{
			RenderServices.selectTexture(held.Texture, held.Time, FullDetail);
			lastTexture = held.Texture;
			lastTime = held.Time;
			first = false;
		}
		++TrianglesDrawn;
		grDrawTriangle(&v[0], &v[1], &v[2]);
	}
}

i32 GlideHitTestFaces(const CFaceList* faces)
{
	// Uses the same facing sign as the drawing, so that picking and drawing agree on which side is
	// the front.
	return HitTestScreenFaces(faces, ScreenVertices != nullptr ? Records() : nullptr, FrontSign);
}

void GlideSetTextureCoordinates(CVertexBlock* block, float uOffset, float uScale, float vOffset, float vScale)
{
	if (block == nullptr || ScreenVertices == nullptr)
	{
		return;
	}
	CGlideScreenVertex* records = Records();
	const float s = TexCoordScale;
	i32 count = block->GetVertexCount();
	// Vertices sit four to a group, so the count is held to the groups present and then to the
	// screen buffer: 10 vertices in 3 groups stay 10, in 2 groups they become 8.
	count = count < block->Groups.count * 4 ? count : block->Groups.count * 4;
	count = count < MaxScreenVertices ? count : MaxScreenVertices;
	for (i32 i = 0; i < count; ++i)
	{
		const CVertexGroup& g = block->GroupOf(i);
		const i32 lane = i & 3;
		// Maps the block's own x and y, not the screen position. The record's w must already be
		// there from a transform, because Glide takes s and t multiplied by it. With x = 2, scale
		// 0.5 and offset 0.25 the coordinate is 1.25 before the last two factors.
		records[i].s = (g.x[lane] * uScale + uOffset) * s * records[i].w;
		records[i].t = (g.y[lane] * vScale + vOffset) * s * records[i].w;
	}
}

// The effect-model transform: the shared transform of the chosen layout, then one colour for every vertex and, with
// fog coordinates, the given fog in place of the sampled one when it is above 0.
template <bool Fogged>
i32 GlideTransformVerticesEx(CVertexBlock* part, const float* colour, float fog)
{
	// Has to run first, since the loop below replaces colour and fog in the records it fills. With
	// no colour given, its records and result stand unchanged.
	const i32 result = Fogged ? TransformX87GlideFog(part) : TransformX87Glide(part);
	if (part == nullptr || ScreenVertices == nullptr || colour == nullptr)
	{
		return result;
	}
	CGlideScreenVertex* records = Records();
	i32 count = part->GetVertexCount();
	count = count < part->Groups.count * 4 ? count : part->Groups.count * 4;
	count = count < MaxScreenVertices ? count : MaxScreenVertices;
	const u32 word = Argb(colour, colour[3]);
	for (i32 i = 0; i < count; ++i)
	{
		records[i].Color = word;
		if (Fogged && fog > 0.0f)
		{
			records[i].FogCoordinate = FogCoordinate(fog);
		}
	}
	return 1;
}

void TexturedCombine()
{
	// Texture colour times the interpolated vertex colour.
	grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
				   GR_COMBINE_OTHER_TEXTURE, 0);
	// Wrapping and bilinear filtering are set again here, so a different wrap or filter choice is
	// lost on the change from untextured to textured drawing.
	grTexClampMode(static_cast<i32>(MainTextureMemory.Unit), GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP);
	grTexFilterMode(static_cast<i32>(MainTextureMemory.Unit), GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
	// 1 stands for the textured combine and 2 for the untextured one.
	GlideCombineState = 1;
}

void GlideSetBlendNone()
{
	// The source replaces what is on the screen.
	grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
}

void GlideSetBlendAdditive()
{
	grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ONE, GR_BLEND_ONE, GR_BLEND_ZERO);
}

void GlideSetBlendAlpha()
{
	grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ONE);
	// Alpha comes from the vertices alone; the texture's alpha has no part in it.
	grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_CONSTANT,
				   GR_COMBINE_OTHER_ITERATED, 0);
}

void GlideSetBlendModulate()
{
	grAlphaCombine(GR_COMBINE_FUNCTION_LOCAL_ALPHA, GR_COMBINE_FACTOR_LOCAL_ALPHA, GR_COMBINE_LOCAL_ITERATED,
				   GR_COMBINE_OTHER_CONSTANT, 0);
	// Source times destination is added twice, giving 2 x source x destination: a source of 0.5
	// leaves the screen as it is, less darkens it and more brightens it.
	grAlphaBlendFunction(GR_BLEND_DST_COLOR, GR_BLEND_SRC_COLOR, GR_BLEND_ONE, GR_BLEND_ONE);
}

void GlideSetDepthWrite(i32 on)
{
	grDepthMask(on);
}

void GlideSetDepthTest(i32 on)
{
	// Nearer points have larger depths in this driver, so "greater or equal" lets the nearer one
	// win.
	grDepthBufferFunction(on != 0 ? GR_CMP_GEQUAL : GR_CMP_ALWAYS);
}

void GlideSetBilinearFilter(i32 on)
{
	const i32 filter = on != 0 ? GR_TEXTUREFILTER_BILINEAR : GR_TEXTUREFILTER_POINT_SAMPLED;
	grTexFilterMode(static_cast<i32>(MainTextureMemory.Unit), filter, filter);
}

void GlideSetDither(i32 on)
{
	// Dithers the choice between mipmap levels, not the colours of pixels.
	grTexMipMapMode(GR_TMU0, on != 0 ? GR_MIPMAP_NEAREST_DITHER : GR_MIPMAP_NEAREST, 0);
}

void GlideSetFog(i32 on)
{
	// Without fog coordinates the fog stays off, whatever the caller asks for.
	grFogMode(GlideFogCoordinates != 0 && on != 0 ? GR_FOG_WITH_TABLE_ON_FOGCOORD_EXT : GR_FOG_DISABLE);
}

void GlideSetFogColor(const float* rgb)
{
	// Red goes to the top byte and the lowest byte stays 0, unlike the words of vertices: 255,
	// 128, 0 gives 0xFF800000.
	const u32 word = (Truncate(rgb[0]) << 24) + (Truncate(rgb[1]) << 16) + (Truncate(rgb[2]) << 8);
	grFogColorValue(word);
	grConstantColorValue(word);
}

i32 GlideSetGamma(float red, float green, float blue)
{
	guGammaCorrectionRGB(red, green, blue);
	return 1;
}

void GlideSetDepthRange(float nearZ, float farZ)
{
	DepthNear = nearZ;
	DepthFar = farZ;
	// Turns the range around so that near is large. Near 0.1 and far 0.5 give an offset of 58981.5
	// and a scale of -26214, so z = 0 maps to 58981.5 and z = 1 to 32767.5.
	GlideDepthOffset = (1.0f - nearZ) * 65535.0f;
	GlideDepthScale = (farZ - nearZ) * -65535.0f;
}

i32 GlideHasFogCoordinates()
{
	return GlideFogCoordinates;
}
} // namespace

i32 GlideBeginFrame(const float* colour, i32 clear)
{
	if (GlideActive == 0)
	{
		return 0;
	}
	// The same values as GlideSetDepthRange(0, 1), so a range set during one frame does not last
	// into the next.
	DepthFar = 1.0f;
	DepthNear = 0.0f;
	GlideDepthScale = -65535.0f;
	GlideDepthOffset = 65535.0f;
	if (grSelectContext(GlideContext) == 0)
	{
		// After a lost context every texture image of the program leaves card memory.
		RenderServices.unloadResidentImages();
		if (GlideSavedStateData() != nullptr)
		{
			grGlideSetState(GlideSavedStateData());
		}
	}
	if (GlideFlipWait != 0)
	{
		// A library that keeps answering "pending" is given up after a bounded number of polls.
		for (i32 polls = 0; polls < 100000; ++polls)
		{
			// Starts at 0, so a query that writes nothing ends the wait.
			i32 pending = 0;
			(void)grGet(GR_PENDING_BUFFERSWAPS, 4, &pending);
			if (pending == 0)
			{
				break;
			}
		}
	}
	if (clear == 0)
	{
		// With colour writes off, the clear below still resets the depth buffer but keeps the
		// picture.
		grColorMask(0, 0);
	}
	const u32 word = (Truncate(colour[0]) << 24) + (Truncate(colour[1]) << 16) + (Truncate(colour[2]) << 8);
	// Depth is cleared to 0, the farthest value, so that the first point drawn passes the depth
	// test.
	grBufferClear(word, 0, 0);
	grColorMask(1, 1);
	// Fog is switched on again for each frame where fog coordinates exist, which undoes an earlier
	// GlideSetFog(0).
	grFogMode(GlideFogCoordinates != 0 ? GR_FOG_WITH_TABLE_ON_FOGCOORD_EXT : GR_FOG_DISABLE);
	return 1;
}

i32 GlideEndFrame(i32 present)
{
	if (present != 0)
	{
		grBufferSwap(1);
	}
	else
	{
		// Waits for the drawing to finish without a swap, so the picture stays in the back buffer.
		grFinish();
	}
	return 1;
}

void GlideEnableTextures(CTextureImage* image)
{
	if (image != nullptr)
	{
		TexturedCombine();
		return;
	}
	grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
				   GR_COMBINE_OTHER_CONSTANT, 0);
	grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL_ALPHA, GR_COMBINE_LOCAL_ITERATED,
				   GR_COMBINE_OTHER_ITERATED, 0);
	// Makes the next GlideBindTexture set the textured combine again.
	GlideCombineState = 2;
}

void GlideBindTexture(CTextureImage* image)
{
	if (image == nullptr)
	{
		return;
	}
	if (GlideCombineState != 1)
	{
		TexturedCombine();
	}
	// Both branches set the alpha combine and the blend function, so a blend mode chosen before
	// the bind is lost; it has to be set afterwards.
	if ((image->Flags & ImageAlphaMask) == 0)
	{
		grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_CONSTANT,
					   GR_COMBINE_OTHER_CONSTANT, 0);
		grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
	}
	else
	{
		// Alpha is the texture's times the vertex's, so masked images can be faded through their
		// vertices.
		grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
					   GR_COMBINE_OTHER_TEXTURE, 0);
		grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ONE);
	}
	const GrTexInfo info = GlideTextureInfo(*image);
	// Reads the image's start address in texture memory from its driver words, so the image must
	// have been uploaded before.
	grTexSource(static_cast<i32>(MainTextureMemory.Unit), image->DriverWords[GlideWordStart], GR_MIPMAPLEVELMASK_BOTH,
				&info);
}

void GlideSetTextureWrap(i32 on)
{
	const i32 mode = on != 0 ? GR_TEXTURECLAMP_WRAP : GR_TEXTURECLAMP_CLAMP;
	grTexClampMode(static_cast<i32>(MainTextureMemory.Unit), mode, mode);
}

void GlideReadScreenRect(i32 left, i32 top, i32 right, i32 bottom, u32* out)
{
	// Drawing still under way must reach the back buffer before it is read.
	grFinish();
	if (out == nullptr || right < left || bottom < top)
	{
		return;
	}
	const u32 w = static_cast<u32>(right - left + 1);
	const u32 h = static_cast<u32>(bottom - top + 1);
	// Filled with ones beforehand, so pixels that the read does not deliver come out nearly white.
	std::vector<u16> buffer(static_cast<std::size_t>(w) * h + 10, 0xFFFF);
	(void)grLfbReadRegion(GR_BUFFER_BACKBUFFER, static_cast<u32>(left), static_cast<u32>(top), w, h, w * 2,
						  buffer.data());
	for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i)
	{
		const u32 p = buffer[i];
		// Takes a 5-6-5 pixel apart and puts red in the lowest byte, with alpha at 255: pure red
		// 0xF800 becomes 0xFF0000F8.
		out[i] = 0xFF000000u + ((p & 0x1F) << 19) + (((p >> 5) & 0x3F) << 10) + ((p >> 11) << 3);
	}
}

void FillGlideSlots(i32 fogCoordinates)
{
	CRenderDriver::BeginFrame = GlideBeginFrame;
	CRenderDriver::EndFrame = GlideEndFrame;
	CRenderDriver::FlushDeferredTriangles = GlideFlushDeferredTriangles;
	CRenderDriver::SetBlendNone = GlideSetBlendNone;
	CRenderDriver::SetBlendAlpha = GlideSetBlendAlpha;
	CRenderDriver::SetBlendAdditive = GlideSetBlendAdditive;
	CRenderDriver::SetBlendModulate = GlideSetBlendModulate;
	CRenderDriver::SetDepthWrite = GlideSetDepthWrite;
	CRenderDriver::SetDepthTest = GlideSetDepthTest;
	CRenderDriver::SetTextureWrap = GlideSetTextureWrap;
	CRenderDriver::SetFog = GlideSetFog;
	CRenderDriver::SetFogColor = GlideSetFogColor;
	CRenderDriver::SetBilinearFilter = GlideSetBilinearFilter;
	CRenderDriver::SetDither = GlideSetDither;
	CRenderDriver::SetDepthRange = GlideSetDepthRange;
	CRenderDriver::SetGamma = GlideSetGamma;
	CRenderDriver::HasFogCoordinates = GlideHasFogCoordinates;
	CRenderDriver::EnableTextures = GlideEnableTextures;
	CRenderDriver::BindTexture = GlideBindTexture;
	CRenderDriver::UploadTexture = GlideUploadTexture;
	CRenderDriver::FreeTexture = GlideFreeTexture;
	CRenderDriver::UpdateTexturePixels = GlideUpdateTexturePixels;
	CRenderDriver::DrawPolygonList = GlideDrawPolygonList;
	CRenderDriver::HitTestFaces = GlideHitTestFaces;
	CRenderDriver::ReadScreenRect = GlideReadScreenRect;
	CRenderDriver::SetTextureCoordinates = GlideSetTextureCoordinates;
	CRenderDriver::DrawTerrainMesh = GlideDrawTerrainMesh;
	CRenderDriver::DrawTerrainDecal = GlideDrawTerrainDecal;
	CRenderDriver::DrawTerrainDecalColored = GlideDrawTerrainDecalColored;
	CRenderDriver::DrawTerrainDecalShaded = GlideDrawTerrainDecalShaded;
	// Drawing and transform slots are switched together, because the transforms fill the records
	// that the drawing functions read and both must agree on the fog coordinate.
	if (fogCoordinates != 0)
	{
		CRenderDriver::DrawTriangle = GlideDrawTriangle<true>;
		CRenderDriver::DrawTriangleFog = GlideDrawTriangleFog<true, false>;
		CRenderDriver::DrawTriangleFogCulled = GlideDrawTriangleFog<true, true>;
		CRenderDriver::DrawTriangleRGBA = GlideDrawTriangleRGBA<true>;
		CRenderDriver::DrawTriangleRGBAFog = GlideDrawTriangleRGBAFog<true, false>;
		CRenderDriver::DrawTriangleRGBAFogCulled = GlideDrawTriangleRGBAFog<true, true>;
		CRenderDriver::DrawTriangleAlpha = GlideDrawTriangleAlpha<true>;
		CRenderDriver::DrawScreenQuad = GlideDrawScreenQuad<true>;
		CRenderDriver::TransformVerticesX87 = TransformX87GlideFog;
		CRenderDriver::TransformVerticesFast = TransformBatchGlideFog;
		CRenderDriver::TransformVerticesSimple = TransformSimpleGlideFog;
		CRenderDriver::TransformVerticesEx = GlideTransformVerticesEx<true>;
	}
	else
	{
		CRenderDriver::DrawTriangle = GlideDrawTriangle<false>;
		CRenderDriver::DrawTriangleFog = GlideDrawTriangleFog<false, false>;
		CRenderDriver::DrawTriangleFogCulled = GlideDrawTriangleFog<false, true>;
		CRenderDriver::DrawTriangleRGBA = GlideDrawTriangleRGBA<false>;
		CRenderDriver::DrawTriangleRGBAFog = GlideDrawTriangleRGBAFog<false, false>;
		CRenderDriver::DrawTriangleRGBAFogCulled = GlideDrawTriangleRGBAFog<false, true>;
		CRenderDriver::DrawTriangleAlpha = GlideDrawTriangleAlpha<false>;
		CRenderDriver::DrawScreenQuad = GlideDrawScreenQuad<false>;
		CRenderDriver::TransformVerticesX87 = TransformX87Glide;
		CRenderDriver::TransformVerticesFast = TransformBatchGlide;
		CRenderDriver::TransformVerticesSimple = TransformSimpleGlide;
		CRenderDriver::TransformVerticesEx = GlideTransformVerticesEx<false>;
	}
	// Has to follow the choice above, since it copies the slot just filled.
	CRenderDriver::TransformVertices = CRenderDriver::TransformVerticesX87;
}
