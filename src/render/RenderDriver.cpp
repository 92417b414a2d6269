/*
 * Holds the state that the render drivers share: a table of function slots, the screen and colour
 * settings, and the buffers for screen vertices and deferred triangles. AllocateRenderBuffers must
 * run before QueueDeferredTriangle can accept anything, and FreeRenderBuffers gives back both the
 * memory and the texture references that the queue holds. ClearRenderDriverTable empties the
 * function slots but leaves the buffers and settings alone.
 */
#include "render/RenderDriver.h"

#include "base/Memory.h"
#include "render/RenderServices.h"

#include <cstring>

// The slots start null, so a call through one before a driver has filled it would be a call
// through a null pointer.
i32 (*CRenderDriver::BeginFrame)(const float*, i32) = nullptr;
i32 (*CRenderDriver::EndFrame)(i32) = nullptr;
void (*CRenderDriver::FlushDeferredTriangles)(i32) = nullptr;
void (*CRenderDriver::SetBlendNone)() = nullptr;
void (*CRenderDriver::SetBlendAlpha)() = nullptr;
void (*CRenderDriver::SetBlendAdditive)() = nullptr;
void (*CRenderDriver::SetBlendModulate)() = nullptr;
void (*CRenderDriver::SetDepthWrite)(i32) = nullptr;
void (*CRenderDriver::SetDepthTest)(i32) = nullptr;
void (*CRenderDriver::SetTextureWrap)(i32) = nullptr;
void (*CRenderDriver::SetFog)(i32) = nullptr;
void (*CRenderDriver::SetFogColor)(const float*) = nullptr;
void (*CRenderDriver::SetBilinearFilter)(i32) = nullptr;
void (*CRenderDriver::SetDither)(i32) = nullptr;
void (*CRenderDriver::SetDepthRange)(float, float) = nullptr;
i32 (*CRenderDriver::SetGamma)(float, float, float) = nullptr;
void (*CRenderDriver::EnableTextures)(CTextureImage*) = nullptr;
void (*CRenderDriver::BindTexture)(CTextureImage*) = nullptr;
i32 (*CRenderDriver::UploadTexture)(CTextureImage*) = nullptr;
void (*CRenderDriver::FreeTexture)(CTextureImage*) = nullptr;
i32 (*CRenderDriver::UpdateTexturePixels)(CTextureImage*, const u32*) = nullptr;
void (*CRenderDriver::BindTextureUnit1)(CTextureImage*) = nullptr;
i32 (*CRenderDriver::UploadTextureUnit1)(CTextureImage*) = nullptr;
void (*CRenderDriver::FreeTextureUnit1)(CTextureImage*) = nullptr;
DrawTriangleFn CRenderDriver::DrawTriangle = nullptr;
DrawTriangleFogFn CRenderDriver::DrawTriangleFog = nullptr;
DrawTriangleFogFn CRenderDriver::DrawTriangleFogCulled = nullptr;
DrawTriangleFn CRenderDriver::DrawTriangleRGBA = nullptr;
DrawTriangleFogFn CRenderDriver::DrawTriangleRGBAFog = nullptr;
DrawTriangleFogFn CRenderDriver::DrawTriangleRGBAFogCulled = nullptr;
DrawTriangleAlphaFn CRenderDriver::DrawTriangleAlpha = nullptr;
void (*CRenderDriver::DrawPolygonList)(CTexture*, const CFaceList*, i32) = nullptr;
i32 (*CRenderDriver::HitTestFaces)(const CFaceList*) = nullptr;
void (*CRenderDriver::DrawScreenQuad)(float, float, float, float, float, float, float, float, u32, float) = nullptr;
void (*CRenderDriver::ReadScreenRect)(i32, i32, i32, i32, u32*) = nullptr;
i32 (*CRenderDriver::HasFogCoordinates)() = nullptr;
i32 (*CRenderDriver::DrawTerrainMesh)(i32, i32, i32, i32) = nullptr;
void (*CRenderDriver::DrawTerrainDecal)(i32, i32, i32, i32, float, float, i32, float, float, float, float) = nullptr;
void (*CRenderDriver::DrawTerrainDecalColored)(i32, i32, i32, i32, float, float, i32, float, float, float, float,
											   const float*, i32) = nullptr;
void (*CRenderDriver::DrawTerrainDecalShaded)(i32, i32, i32, i32, float, float, i32, float, float, float, float, float,
											  i32) = nullptr;
i32 (*CRenderDriver::TransformVertices)(CVertexBlock*) = nullptr;
i32 (*CRenderDriver::TransformVerticesX87)(CVertexBlock*) = nullptr;
i32 (*CRenderDriver::TransformVerticesFast)(CVertexBlock*) = nullptr;
i32 (*CRenderDriver::TransformVerticesSimple)(CVertexBlock*) = nullptr;
i32 (*CRenderDriver::TransformVerticesEx)(CVertexBlock*, const float*, float) = nullptr;
void (*CRenderDriver::SetTextureCoordinates)(CVertexBlock*, float, float, float, float) = nullptr;
void (*CRenderDriver::EnablePassThrough)() = nullptr;
void (*CRenderDriver::DisablePassThrough)() = nullptr;
void (*CRenderDriver::SetPassThrough)(i32) = nullptr;

i32 DriverRunning = 0;
i32 ScreenWidth = 0;
i32 ScreenHeight = 0;
float ScreenWidthF = 0.0f;
float ScreenHeightF = 0.0f;
i32 FullScreenActive = 0;
float ScreenScaleX = 0.0f;
// The sign matters as well as the size: CView::SetRect takes a value above 0 to mean that the
// driver's y axis points up, so the initial 0 counts as y down.
float ScreenScaleY = 0.0f;
float ScreenHalfHeight = 0.0f;
float ColorScale = 0.0f;
float TexCoordScale = 0.0f;
i32 PickWinding = 0;
float DepthNear = 0.0f;
float DepthFar = 1.0f;
i32 QuadDepthTestOff = 1;
i32 TrianglesSubmitted = 0;
i32 TrianglesDrawn = 0;
i32 GammaAvailable = 0;
float GammaRed = 1.0f;
float GammaGreen = 1.0f;
float GammaBlue = 1.0f;
i32 AdditiveBlendAvailable = 1;
CScreenVertexRecord* ScreenVertices = nullptr;
CDeferredTriangle* DeferredTriangles = nullptr;
// Entry i holds the counted texture and the time that belong to entry i of DeferredTriangles, so
// the two arrays must be filled with the same index.
CDeferredTexture* DeferredTextures = nullptr;
i32 DeferredTriangleCount = 0;
// Starts far outside the screen, so on-screen faces do not test as picked before a real point is
// stored.
float PickPoint[2] = {-10000.0f, -10000.0f};
u32 AnimationTime = 0;
u32 FrameNumber = 0;

void FreeRenderBuffers()
{
	if (DeferredTextures != nullptr)
	{
		// The whole array is walked, not just the first DeferredTriangleCount entries, because a
		// slot keeps its texture reference until it is reused, whatever the count says. This has
		// to happen before the array itself is freed.
		for (i32 i = 0; i < MaxDeferredTriangles; ++i)
		{
			if (DeferredTextures[i].Texture != nullptr)
			{
				RenderServices.releaseTexture(DeferredTextures[i].Texture);
			}
		}
	}
	FreeMemory(ScreenVertices);
	FreeMemory(DeferredTriangles);
	FreeMemory(DeferredTextures);
	// With null pointers a second call releases no texture twice, and QueueDeferredTriangle
	// refuses new triangles until the buffers exist again.
	ScreenVertices = nullptr;
	DeferredTriangles = nullptr;
	DeferredTextures = nullptr;
	DeferredTriangleCount = 0;
}

void AllocateRenderBuffers()
{
	// Calling this again therefore drops the old buffers with their texture references and starts
	// with an empty queue.
	FreeRenderBuffers();
	ScreenVertices = static_cast<CScreenVertexRecord*>(AllocZeroed(sizeof(CScreenVertexRecord) * MaxScreenVertices));
	// The queue is a buffer of MaxScreenVertices records, three to a triangle.
	DeferredTriangles = static_cast<CDeferredTriangle*>(AllocZeroed(sizeof(CScreenVertexRecord) * MaxScreenVertices));
	// The zero fill is required: a non-null Texture counts as a held reference, so leftover bytes
	// would be released as if they were a texture.
	DeferredTextures = static_cast<CDeferredTexture*>(AllocZeroed(sizeof(CDeferredTexture) * MaxDeferredTriangles));
}

i32 QueueDeferredTriangle(const CScreenVertexRecord& a, const CScreenVertexRecord& b, const CScreenVertexRecord& c,
						  CTexture* texture, u32 time)
{
	// The queue has a fixed size; a frame that queues more than it holds loses the excess triangles.
	if (DeferredTriangles == nullptr || DeferredTriangleCount < 0 || DeferredTriangleCount >= MaxDeferredTriangles)
	{
		// No slot has been written and no texture reference taken at this point, so the caller has
		// nothing to undo.
		return 0;
	}
	CDeferredTriangle& slot = DeferredTriangles[DeferredTriangleCount];
	// The records are copied whole, so the caller's vertices may change before the queue is drawn.
	std::memcpy(&slot.Vertices[0], &a, sizeof(CScreenVertexRecord));
	std::memcpy(&slot.Vertices[1], &b, sizeof(CScreenVertexRecord));
	std::memcpy(&slot.Vertices[2], &c, sizeof(CScreenVertexRecord));
	CDeferredTexture& held = DeferredTextures[DeferredTriangleCount];
	if (texture != nullptr)
	{
		// The new reference is taken before the slot's old one is released. If both are the same
		// texture, the opposite order could drop its last reference and leave the slot with a dead
		// pointer.
		RenderServices.addTextureRef(texture);
	}
	if (held.Texture != nullptr)
	{
		// A texture left from an earlier use of this slot is let go only now, when the slot is
		// filled again.
		RenderServices.releaseTexture(held.Texture);
	}
	held.Texture = texture;
	held.Time = time;
	++DeferredTriangleCount;
	return 1;
}

void ClearRenderDriverTable()
{
	// The slots have different function pointer types, hence the generic parameter; it is a
	// reference so that the table itself is changed and not a copy.
	ForEachRenderDriverSlot([](auto& slot) { slot = nullptr; });
}

// Tests p against the triangle a, b, c with one turn value and three edge values; a non-zero
// winding selects triangles whose turn is negative. For a (0,0), b (10,0), c (0,10) and p (2,2), g
// is 100 and the edges are 20, 60 and 20, so winding 0 answers 1 and any other winding answers 0.
// Moving p to (8,8) makes e2 -60, which puts it outside.
i32 PointInScreenTriangle(const float* a, const float* b, const float* c, const float* p, i32 winding)
{
	const float g = (c[1] - b[1]) * (b[0] - a[0]) - (b[1] - a[1]) * (c[0] - b[0]);
	const float e1 = (b[1] - a[1]) * (a[0] - p[0]) - (b[0] - a[0]) * (a[1] - p[1]);
	const float e2 = (c[1] - b[1]) * (b[0] - p[0]) - (c[0] - b[0]) * (b[1] - p[1]);
	const float e3 = (a[1] - c[1]) * (c[0] - p[0]) - (a[0] - c[0]) * (c[1] - p[1]);
	// A point exactly on an edge counts as inside for either winding, unlike in
	// HitTestScreenFaces, which is strict. A triangle without area has g equal to 0 and is never
	// hit.
	if (winding != 0)
	{
		return g < 0.0f && !(e1 > 0.0f) && !(e2 > 0.0f) && !(e3 > 0.0f) ? 1 : 0;
	}
	return g > 0.0f && e1 >= 0.0f && e2 >= 0.0f && e3 >= 0.0f ? 1 : 0;
}
