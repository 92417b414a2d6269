// The OpenGL back end's frame, render state, triangles, face lists, screen quads, read-back and gamma. Triangles are
// gathered in `OpenGLBatch` and drawn together at the next state change.
#include "render/FaceHitTest.h"
#include "render/RenderServices.h"
#include "render/ScreenVertex.h"
#include "render/TextureImage.h"
#include "render/VertexBlock.h"
#include "render/opengl/OpenGLDriver.h"
#include "render/opengl/OpenGLSlots.h"

#include <cmath>
#include <cstring>

namespace
{
// The facing of this driver's faces: screen y points up.
constexpr float FrontSign = ScreenYUpFrontSign;

// Views the shared vertex array in this driver's own record layout. It does not check the pointer;
// callers test ScreenVertices first.
COpenGLScreenVertex* Records()
{
	return reinterpret_cast<COpenGLScreenVertex*>(ScreenVertices);
}

float MappedDepth(float z)
{
	return z * OpenGLDepthScale + OpenGLDepthOffset;
}

// One vertex of a triangle slot; @p fog 0..255 (255 = none).
void EmitSlotVertex(const float* p, const float* c, float alpha, float u, float v, float fog)
{
	// Slot positions get the current depth range here, as the vertex is added; EmitRecord passes a
	// record's z on unchanged.
	OpenGLAddVertex(p[0], p[1], MappedDepth(p[2]), c, alpha, u, v, fog);
}

// One vertex of a screen-vertex record: its alpha is not drawn.
void EmitRecord(const COpenGLScreenVertex& r)
{
	OpenGLAddVertex(r.x, r.y, r.z, &r.r, 1.0f, r.u, r.v, r.Fog);
}

// Counts the triangle and applies the rejection; true when it is to be drawn.
bool AcceptTriangle(const float* p1, const float* p2, const float* p3, bool culled)
{
	return AcceptScreenTriangle(p1, p2, p3, culled, FrontSign);
}

// The fog values of a slot's three vertices; slots without fog pass 255 (none).
struct CSlotFog
{
	float f1, f2, f3;
};
// For slots without fog: 255 turns into a fog coordinate of about 0 in OpenGLAddVertex.
constexpr CSlotFog NoFog = {NoFogValue, NoFogValue, NoFogValue};

// Where a slot's vertex alpha comes from: opaque, the fourth component of each colour, or one value for the triangle.
enum ESlotAlpha
{
	eAlphaOpaque,
	eAlphaFromColour,
	eAlphaGiven,
};

float SlotAlpha(const float* c, ESlotAlpha kind, float given)
{
	switch (kind)
	{
	case eAlphaFromColour:
		// Needs a colour of four floats; the other kinds read just three.
		return c[3];
	case eAlphaGiven:
		return given;
	case eAlphaOpaque:
		break;
	}
	return 1.0f;
}

void DrawSlot(const float* p1, const float* c1, float u1, float v1, const float* p2, const float* c2, float u2,
			  float v2, const float* p3, const float* c3, float u3, float v3, bool culled, CSlotFog fog,
			  ESlotAlpha alpha, float given = 1.0f)
{
	// Rejected triangles leave before any vertex is added, so the batch always receives whole
	// triangles from here.
	if (!AcceptTriangle(p1, p2, p3, culled))
	{
		return;
	}
	EmitSlotVertex(p1, c1, SlotAlpha(c1, alpha, given), u1, v1, fog.f1);
	EmitSlotVertex(p2, c2, SlotAlpha(c2, alpha, given), u2, v2, fog.f2);
	EmitSlotVertex(p3, c3, SlotAlpha(c3, alpha, given), u3, v3, fog.f3);
}

// The fog coordinate of a fog value 0..255 (255 = no fog): linear fog from 0 (none) to 1 (the fog colour); NaN
// counts as no fog.
float FogCoordinate(float fog)
{
	// The order of the tests matters: NaN fails both comparisons and ends at 255. A fog value of
	// 51 gives a coordinate of 0.8.
	const float clamped = fog > 0.0f ? (fog < 255.0f ? fog : 255.0f) : (fog <= 0.0f ? 0.0f : 255.0f);
	return 1.0f - clamped * (1.0f / 255.0f);
}

} // namespace

// Draws what is still gathered before the clear, then returns the depth range to 0..1. A null
// colour keeps the clear colour set earlier.
i32 OpenGLBeginFrame(const float* colour, i32 clear)
{
	OpenGLFlushBatch();
	DepthFar = 1.0f;
	DepthNear = 0.0f;
	OpenGLDepthOffset = 0.0f;
	OpenGLDepthScale = 1.0f;
	if (colour != nullptr)
	{
		glClearColor(colour[0], colour[1], colour[2], colour[3]);
	}
	glClearDepth(1.0);
	if (clear != 0)
	{
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	}
	glShadeModel(GL_SMOOTH);
	glEnable(GL_TEXTURE_2D);
	// Recorded along with the enable above, so the held state agrees with OpenGL.
	OpenGLHeld.textures = 1;
	glEnable(GL_COLOR_MATERIAL);
	return 1;
}

// The flush comes first, or the last triangles would miss this frame. Returns the result of the
// swap, and 0 when nothing is presented.
i32 OpenGLEndFrame(i32 present)
{
	OpenGLFlushBatch();
	glFinish();
	if (present != 0)
	{
		return GlSwapBuffers(GlGetCurrentWindow());
	}
	return 0;
}

void OpenGLSetBlendNone()
{
	// The held blend mode is 0 for none, 1 for alpha and 2 for additive. An unchanged mode returns
	// early, which keeps the batch growing.
	if (OpenGLHeld.blend == 0)
	{
		return;
	}
	OpenGLFlushBatch();
	glDisable(GL_BLEND);
	OpenGLHeld.blend = 0;
}

void OpenGLSetBlendAdditive()
{
	if (OpenGLHeld.blend == 2)
	{
		return;
	}
	// Gathered triangles belong to the old mode, so they are drawn before OpenGL's state changes.
	// The other state setters keep the same order.
	OpenGLFlushBatch();
	glEnable(GL_BLEND);
	glBlendFunc(GL_ONE, GL_ONE);
	OpenGLHeld.blend = 2;
}

void OpenGLSetBlendAlpha()
{
	if (OpenGLHeld.blend == 1)
	{
		return;
	}
	OpenGLFlushBatch();
	glEnable(GL_BLEND);
	glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(GL_MODULATE));
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	OpenGLHeld.blend = 1;
}

// Any non-zero value counts as 1, so that two different true values do not cause a needless flush.
void OpenGLSetDepthWrite(i32 on)
{
	const i32 wanted = on != 0 ? 1 : 0;
	if (OpenGLHeld.depthWrite == wanted)
	{
		return;
	}
	OpenGLFlushBatch();
	glDepthMask(wanted != 0 ? GL_TRUE : GL_FALSE);
	OpenGLHeld.depthWrite = wanted;
}

void OpenGLSetDepthTest(i32 on)
{
	const i32 wanted = on != 0 ? 1 : 0;
	if (OpenGLHeld.depthTest == wanted)
	{
		return;
	}
	OpenGLFlushBatch();
	// Off means that every depth passes, not that GL_DEPTH_TEST is disabled: with the test
	// disabled OpenGL would also stop writing depth, and OpenGLSetDepthWrite would lose its
	// effect.
	glDepthFunc(wanted != 0 ? GL_LEQUAL : GL_ALWAYS);
	OpenGLHeld.depthTest = wanted;
}

void OpenGLSetTextureWrap(i32 on)
{
	// The terrain walk asks for the mode after every cell: where the bound texture holds it already nothing changes,
	// and the gathered triangles go on.
	const i32 wanted = on != 0 ? 1 : 0;
	// Wrap mode belongs to the texture object in OpenGL, so it is remembered by texture name and
	// not in OpenGLHeld.
	if (OpenGLKnownWrap(OpenGLBoundName) == wanted)
	{
		return;
	}
	OpenGLFlushBatch();
	const GLfloat mode = static_cast<GLfloat>(on != 0 ? GL_REPEAT : GL_CLAMP);
	glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
	glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
	// Must follow the two calls above; otherwise the early return would trust a stale mode for
	// this texture.
	OpenGLNoteWrap(OpenGLBoundName, wanted);
}

void OpenGLSetBilinearFilter(i32 on)
{
	const i32 wanted = on != 0 ? 1 : 0;
	if (OpenGLHeld.linearFilter == wanted)
	{
		return;
	}
	OpenGLFlushBatch();
	const GLfloat filter = static_cast<GLfloat>(wanted != 0 ? GL_LINEAR : GL_NEAREST);
	glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
	glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
	OpenGLHeld.linearFilter = wanted;
}

void OpenGLSetDither(i32 on)
{
	// Dithering is not part of the held state, so each call flushes, even one that changes
	// nothing.
	OpenGLFlushBatch();
	if (on != 0)
	{
		glEnable(GL_DITHER);
	}
	else
	{
		glDisable(GL_DITHER);
	}
}

void OpenGLSetFog(i32 on)
{
	OpenGLFlushBatch();
	// Without fog coordinates the engine darkens the land through vertex colours and OpenGL fog stays off.
	if (on != 0 && OpenGLHasFogCoordinates() != 0)
	{
		glEnable(GL_FOG);
	}
	else
	{
		glDisable(GL_FOG);
	}
}

void OpenGLSetFogColor(const float* rgb)
{
	// The fog colour applies when triangles are drawn, so those gathered under the old colour go
	// out first.
	OpenGLFlushBatch();
	if (rgb == nullptr)
	{
		return;
	}
	const GLfloat colour[4] = {rgb[0], rgb[1], rgb[2], 0.0f};
	glFogfv(GL_FOG_COLOR, colour);
}

// No flush is needed: the range is worked into each slot vertex's z when it is added, so gathered
// vertices keep the range they came with. For a range of 0.5 to 1, the scale is 0.5 and the offset
// 0.5, and z 0.5 becomes 0.75.
void OpenGLSetDepthRange(float nearZ, float farZ)
{
	DepthNear = nearZ;
	DepthFar = farZ;
	OpenGLDepthScale = farZ - nearZ;
	OpenGLDepthOffset = nearZ;
}

i32 OpenGLHasFogCoordinates()
{
	// The entry point stays null when the library does not offer it, so the pointer itself is the
	// test.
	return glFogCoordf != nullptr ? 1 : 0;
}

// Leaves fog off; OpenGLSetFog turns it on later when coordinates are available.
void OpenGLSetUpFog()
{
	OpenGLFlushBatch();
	glDisable(GL_FOG);
	GlUseFogCoordinates();
}

// Triangles waiting to be drawn. Code that changes OpenGL state has to call OpenGLFlushBatch
// first, or these would be drawn with the new state.
CGlBatch OpenGLBatch;
// The state OpenGL is believed to have. A change made without updating it would make a later
// setter return early and leave the wrong state in place.
SOpenGLHeldState OpenGLHeld;

void OpenGLFlushBatch()
{
	OpenGLBatch.Flush();
}

// The common way into the batch. It takes z as already mapped and fog as 0..255, which it turns
// into a coordinate; rgb must point to at least three floats.
void OpenGLAddVertex(float x, float y, float z, const float* rgb, float alpha, float u, float v, float fog)
{
	OpenGLBatch.Add({x, y, z, rgb[0], rgb[1], rgb[2], alpha, u, v, FogCoordinate(fog)});
}

// Builds one 256-entry ramp for each channel, red first, and returns the result of handing it to
// the window. With a gamma of 2, entry 64 is the square root of 64/255 times 65,535, about 32,831;
// a gamma of 1 gives a straight line.
i32 OpenGLSetGamma(float red, float green, float blue)
{
	u16 ramp[3 * 256];
	const float gamma[3] = {red, green, blue};
	for (i32 channel = 0; channel < 3; ++channel)
	{
		for (i32 i = 0; i < 256; ++i)
		{
			const float x = static_cast<float>(i) * (1.0f / 255.0f);
			float value = std::pow(x, 1.0f / gamma[channel]) * 65535.0f;
			// A NaN (a gamma of NaN) counts as 0, like a negative value.
			if (!(value > 0.0f))
			{
				value = 0.0f;
			}
			// Clamped before the cast, since converting a float outside the u16 range is
			// undefined.
			if (value > 65535.0f)
			{
				value = 65535.0f;
			}
			ramp[channel * 256 + i] = static_cast<u16>(value);
		}
	}
	return SetWindowGammaRamp(OpenGLWindow, ramp);
}

void OpenGLDrawTriangle(const float* p1, const float* c1, float u1, float v1, const float* p2, const float* c2,
						float u2, float v2, const float* p3, const float* c3, float u3, float v3)
{
	// The triangle slots differ just in culling, fog and the source of alpha; DrawSlot does the
	// work for all of them.
	DrawSlot(p1, c1, u1, v1, p2, c2, u2, v2, p3, c3, u3, v3, false, NoFog, eAlphaOpaque);
}

void OpenGLDrawTriangleFog(const float* p1, const float* c1, float u1, float v1, float f1, const float* p2,
						   const float* c2, float u2, float v2, float f2, const float* p3, const float* c3, float u3,
						   float v3, float f3)
{
	DrawSlot(p1, c1, u1, v1, p2, c2, u2, v2, p3, c3, u3, v3, false, {f1, f2, f3}, eAlphaOpaque);
}

void OpenGLDrawTriangleFogCulled(const float* p1, const float* c1, float u1, float v1, float f1, const float* p2,
								 const float* c2, float u2, float v2, float f2, const float* p3, const float* c3,
								 float u3, float v3, float f3)
{
	DrawSlot(p1, c1, u1, v1, p2, c2, u2, v2, p3, c3, u3, v3, true, {f1, f2, f3}, eAlphaOpaque);
}

void OpenGLDrawTriangleRGBA(const float* p1, const float* c1, float u1, float v1, const float* p2, const float* c2,
							float u2, float v2, const float* p3, const float* c3, float u3, float v3)
{
	DrawSlot(p1, c1, u1, v1, p2, c2, u2, v2, p3, c3, u3, v3, false, NoFog, eAlphaFromColour);
}

void OpenGLDrawTriangleRGBAFog(const float* p1, const float* c1, float u1, float v1, float f1, const float* p2,
							   const float* c2, float u2, float v2, float f2, const float* p3, const float* c3,
							   float u3, float v3, float f3)
{
	DrawSlot(p1, c1, u1, v1, p2, c2, u2, v2, p3, c3, u3, v3, false, {f1, f2, f3}, eAlphaFromColour);
}

void OpenGLDrawTriangleRGBAFogCulled(const float* p1, const float* c1, float u1, float v1, float f1, const float* p2,
									 const float* c2, float u2, float v2, float f2, const float* p3, const float* c3,
									 float u3, float v3, float f3)
{
	DrawSlot(p1, c1, u1, v1, p2, c2, u2, v2, p3, c3, u3, v3, true, {f1, f2, f3}, eAlphaFromColour);
}

void OpenGLDrawTriangleAlpha(const float* p1, const float* c1, float u1, float v1, float f1, const float* p2,
							 const float* c2, float u2, float v2, float f2, const float* p3, const float* c3, float u3,
							 float v3, float f3, float alpha)
{
	// One alpha for the whole triangle; any fourth component of the colours is ignored.
	DrawSlot(p1, c1, u1, v1, p2, c2, u2, v2, p3, c3, u3, v3, false, {f1, f2, f3}, eAlphaGiven, alpha);
}

// Draws the faces whose Mask shares a bit with mask and which pass the visibility test. Faces with
// a blended texture are queued for OpenGLFlushDeferredTriangles; the rest go straight to the
// batch.
void OpenGLDrawPolygonList(CTexture* texture, const CFaceList* faces, i32 mask)
{
	if (faces == nullptr || ScreenVertices == nullptr)
	{
		return;
	}
	const COpenGLScreenVertex* records = Records();
	// Counts the whole list, including faces the mask or the visibility test drops below.
	TrianglesSubmitted += faces->count;
	if (texture != nullptr && (RenderServices.textureStatus(texture) & TextureBlended) != 0)
	{
		for (i32 i = 0; i < faces->count; ++i)
		{
			const CFace& face = (*faces)[i];
			if ((face.Mask & static_cast<u32>(mask)) == 0 || !IsScreenFaceVisible(records, face, FrontSign))
			{
				continue;
			}
			(void)QueueDeferredTriangle(ScreenVertices[face.a], ScreenVertices[face.b], ScreenVertices[face.c], texture,
										AnimationTime);
		}
		return;
	}
	// Selected once for the list, since all its faces share the texture and time.
	RenderServices.selectTexture(texture, AnimationTime, FullDetail);
	for (i32 i = 0; i < faces->count; ++i)
	{
		const CFace& face = (*faces)[i];
		if ((face.Mask & static_cast<u32>(mask)) == 0 || !IsScreenFaceVisible(records, face, FrontSign))
		{
			continue;
		}
		++TrianglesDrawn;
		// The second and third corners are swapped, as for the deferred triangles, so both paths
		// give the same winding.
		EmitRecord(records[face.a]);
		EmitRecord(records[face.c]);
		EmitRecord(records[face.b]);
	}
}

// Emits the queued triangles in the order they were queued. It does not reset the queue's count.
void OpenGLFlushDeferredTriangles(i32)
{
	if (DeferredTriangles == nullptr || DeferredTextures == nullptr)
	{
		return;
	}
	// Keeps the loop inside the queue even if the count has run past its capacity.
	const i32 count = DeferredTriangleCount < MaxDeferredTriangles ? DeferredTriangleCount : MaxDeferredTriangles;
	// Needed because the first entry may have a null texture and time 0, which would look the same
	// as the starting values and skip the selection.
	bool first = true;
	CTexture* lastTexture = nullptr;
	u32 lastTime = 0;
	for (i32 i = 0; i < count; ++i)
	{
		const COpenGLScreenVertex* v = reinterpret_cast<const COpenGLScreenVertex*>(DeferredTriangles[i].Vertices);
		// A triangle with any corner marked as clipped is dropped whole.
		if (v[0].Clip != 0 || v[1].Clip != 0 || v[2].Clip != 0)
		{
			continue;
		}
		const CDeferredTexture& held = DeferredTextures[i];
		// Time is compared as well as the texture, because selectTexture takes both and the same
		// texture may be queued at different times.
		if (first || held.Texture != lastTexture || held.Time != lastTime)
		{
			RenderServices.selectTexture(held.Texture, held.Time, FullDetail);
			lastTexture = held.Texture;
			lastTime = held.Time;
			first = false;
		}
		EmitRecord(v[0]);
		EmitRecord(v[2]);
		EmitRecord(v[1]);
		++TrianglesDrawn;
	}
}

i32 OpenGLHitTestFaces(const CFaceList* faces)
{
	// Passes null when there is no vertex array, leaving that case to the hit test.
	return HitTestScreenFaces(faces, ScreenVertices != nullptr ? Records() : nullptr, FrontSign);
}

void OpenGLDrawScreenQuad(float x1, float x2, float y1, float y2, float u1, float u2, float v1, float v2, u32 colour,
						  float z)
{
	// The quad skips the acceptance test that counts other triangles, so both of its triangles are
	// counted here.
	TrianglesSubmitted += 2;
	TrianglesDrawn += 2;
	// The caller's y grows downward; OpenGL's grows upward from the bottom row.
	const float h = 2.0f * ScreenHalfHeight;
	// With a half height of 240, a y of 0 becomes 479 and a y of 479 becomes 0.
	const float top = h - y1 - 1.0f;
	const float bottom = h - y2 - 1.0f;
	const float scale = 1.0f / 256.0f;
	// Red is the lowest byte and alpha the highest. Dividing by 256 makes a full byte 0.996, just
	// under 1.
	const float rgba[4] = {static_cast<float>(colour & 0xFF) * scale, static_cast<float>((colour >> 8) & 0xFF) * scale,
						   static_cast<float>((colour >> 16) & 0xFF) * scale,
						   static_cast<float>((colour >> 24) & 0xFF) * scale};
	// The quad's corners go round from the top right; it is the fan of two triangles on the first corner.
	const float corners[4][4] = {{x2, top, u2, v1}, {x1, top, u1, v1}, {x1, bottom, u1, v2}, {x2, bottom, u2, v2}};
	// Corner 0 starts both triangles, which share the edge from corner 0 to corner 2.
	constexpr i32 Fan[6] = {0, 1, 2, 0, 2, 3};
	for (const i32 k : Fan)
	{
		const float* c = corners[k];
		OpenGLAddVertex(c[0], c[1], z, rgba, rgba[3], c[2], c[3], NoFogValue);
	}
}

void OpenGLReadScreenRect(i32 left, i32 top, i32 right, i32 bottom, u32* out)
{
	// Gathered triangles must reach the frame buffer before it is read.
	OpenGLFlushBatch();
	glFinish();
	// Both edges are inclusive: left 10 and right 19 make a width of 10. The caller's buffer must
	// hold width times height values.
	const i32 w = right - left + 1;
	const i32 h = bottom - top + 1;
	if (out == nullptr || w < 1 || h < 1)
	{
		return;
	}
	// Rows that fall outside the frame buffer are not written by OpenGL: they read as 0, not as stale memory.
	std::memset(out, 0, static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * sizeof(u32));
	glReadPixels(left, ScreenHeight - bottom - 2, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
	// OpenGL gives the rows from the bottom; the caller wants them from the top.
	for (i32 k = 0; k < h / 2; ++k)
	{
		u32* a = out + static_cast<std::size_t>(k) * static_cast<std::size_t>(w);
		u32* b = out + static_cast<std::size_t>(h - 1 - k) * static_cast<std::size_t>(w);
		for (i32 x = 0; x < w; ++x)
		{
			const u32 t = a[x];
			a[x] = b[x];
			b[x] = t;
		}
	}
}

// Writes u and v from the x and y of each vertex in the block, scaled and shifted, then multiplied
// by TexCoordScale. With a scale of 0.5, an offset of 0.25 and a TexCoordScale of 1, an x of 1
// gives a u of 0.75.
void OpenGLSetTextureCoordinates(CVertexBlock* block, float uOffset, float uScale, float vOffset, float vScale)
{
	if (block == nullptr || ScreenVertices == nullptr)
	{
		return;
	}
	COpenGLScreenVertex* records = Records();
	const float s = TexCoordScale;
	// Limits the writes to the capacity of the screen vertex array when the block is larger.
	const i32 count = block->GetVertexCount() < MaxScreenVertices ? block->GetVertexCount() : MaxScreenVertices;
	for (i32 i = 0; i < count; ++i)
	{
		const CVertexGroup& g = block->GroupOf(i);
		// Groups hold their vertices in lanes of four, so vertex 6 is lane 2 of its group.
		const i32 lane = i & 3;
		records[i].u = g.x[lane] * (uScale * s) + uOffset * s;
		records[i].v = vOffset * s + (vScale * s) * g.y[lane];
	}
}
