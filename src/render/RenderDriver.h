/** @file
 * The render driver table: the one seam between the 3D engine and the graphics back ends.
 *
 * `CRenderDriver` is not an object but a table of function pointers (static members) plus a handful of global values
 * that describe the running back end. Exactly one back end fills it at a time; everything above it draws only through
 * these slots and reads only these values. A slot that the running back end does not fill holds null and must not be
 * called. Only the main thread calls the table, while it holds the world semaphore; nothing here is locked.
 *
 * Colour words are 32 bits with red in bits 0-7, green 8-15, blue 16-23 and alpha 24-31 unless a slot says otherwise.
 * Colours and fog values passed to the triangle slots are floats already multiplied by `ColorScale`, texture
 * coordinates by `TexCoordScale`.
 */
#pragma once

#include "base/DynArray.h"
#include "platform/Types.h"

class CTexture;
class CTextureImage;
class CVertexBlock;

/** Number of 64-byte records in `ScreenVertices` and in the deferred queue. */
constexpr i32 MaxScreenVertices = 50000;
/** Triangles the deferred queue can hold: three records each. */
constexpr i32 MaxDeferredTriangles = MaxScreenVertices / 3;

/** One face of a mesh part: three indices into `ScreenVertices` and a mask word tested against the face mask. */
struct CFace
{
	u16 a, b, c;
	u16 Mask;
};
static_assert(sizeof(CFace) == 8, "a face is 8 bytes");

/** The faces of one mesh part. */
using CFaceList = CDynArray<CFace>;

/** One screen-vertex record as raw words; each back end reads it through its own layout (render/ScreenVertex.h). */
struct alignas(16) CScreenVertexRecord
{
	u32 Words[16];
};
static_assert(sizeof(CScreenVertexRecord) == 64, "screen vertices are 64 bytes");

/** One queued blended triangle: its three screen vertices as they were when queued. */
struct CDeferredTriangle
{
	CScreenVertexRecord Vertices[3];
};
static_assert(sizeof(CDeferredTriangle) == 192, "a deferred triangle is 192 bytes");

/** The texture of a queued triangle (a counted reference held until the slot is reused) and its animation time. */
struct CDeferredTexture
{
	CTexture* Texture;
	u32 Time;
};

/** Triangle slot taking three vertices of (position {x, y, z}, colour {r, g, b}, u, v). */
typedef void (*DrawTriangleFn)(const float* p1, const float* c1, float u1, float v1, const float* p2, const float* c2,
							   float u2, float v2, const float* p3, const float* c3, float u3, float v3);
/** Triangle slot taking three vertices of (position, colour, u, v, fog 0..255). */
typedef void (*DrawTriangleFogFn)(const float* p1, const float* c1, float u1, float v1, float f1, const float* p2,
								  const float* c2, float u2, float v2, float f2, const float* p3, const float* c3,
								  float u3, float v3, float f3);
/** Triangle slot taking three vertices of (position, colour {r, g, b}, u, v, fog) and one alpha for the triangle. */
typedef void (*DrawTriangleAlphaFn)(const float* p1, const float* c1, float u1, float v1, float f1, const float* p2,
									const float* c2, float u2, float v2, float f2, const float* p3, const float* c3,
									float u3, float v3, float f3, float alpha);

/**
 * The slots. Which back end fills which slot, and what each does, is described with each member; the drawing order
 * within a frame is `BeginFrame`, state changes and drawing, `FlushDeferredTriangles` (the caller then sets
 * `DeferredTriangleCount` to 0), the GUI through `DrawScreenQuad`, `EndFrame`.
 */
struct CRenderDriver
{
	// Frame.
	/** Starts a frame: depth range back to 0..1; with @p clear non-zero clears colour (r, g, b, a) and depth. */
	static i32 (*BeginFrame)(const float* colour, i32 clear);
	/** Ends the frame and shows it when @p present is non-zero. */
	static i32 (*EndFrame)(i32 present);
	/** Draws every queued blended triangle with the current state; does not empty the queue. */
	static void (*FlushDeferredTriangles)(i32 unused);

	// Render state.
	static void (*SetBlendNone)();
	static void (*SetBlendAlpha)();
	static void (*SetBlendAdditive)();
	static void (*SetBlendModulate)();
	static void (*SetDepthWrite)(i32 on);
	static void (*SetDepthTest)(i32 on);
	static void (*SetTextureWrap)(i32 on);
	static void (*SetFog)(i32 on);
	static void (*SetFogColor)(const float* rgb);
	static void (*SetBilinearFilter)(i32 on);
	static void (*SetDither)(i32 on);
	static void (*SetDepthRange)(float nearZ, float farZ);
	/** Called only while `GammaAvailable` is 1. */
	static i32 (*SetGamma)(float red, float green, float blue);

	// Textures.
	/** With null: draw untextured until the next `BindTexture`. */
	static void (*EnableTextures)(CTextureImage* image);
	static void (*BindTexture)(CTextureImage* image);
	/** Puts the image into card memory at its upload detail; 0 means card memory is full. */
	static i32 (*UploadTexture)(CTextureImage* image);
	static void (*FreeTexture)(CTextureImage* image);
	/** Replaces the top level with width x height pixels that carry red in bits 16-23 and blue in bits 0-7. */
	static i32 (*UpdateTexturePixels)(CTextureImage* image, const u32* pixels);
	static void (*BindTextureUnit1)(CTextureImage* image);
	static i32 (*UploadTextureUnit1)(CTextureImage* image);
	static void (*FreeTextureUnit1)(CTextureImage* image);

	// Drawing.
	static DrawTriangleFn DrawTriangle;
	static DrawTriangleFogFn DrawTriangleFog;
	static DrawTriangleFogFn DrawTriangleFogCulled;
	static DrawTriangleFn DrawTriangleRGBA;
	static DrawTriangleFogFn DrawTriangleRGBAFog;
	static DrawTriangleFogFn DrawTriangleRGBAFogCulled;
	static DrawTriangleAlphaFn DrawTriangleAlpha;
	/** Draws the selected faces of the last transformed block; faces of a blended texture go to the queue. */
	static void (*DrawPolygonList)(CTexture* texture, const CFaceList* faces, i32 mask);
	/** 1 when `PickPoint` lies inside a visible face of the last transformed block. */
	static i32 (*HitTestFaces)(const CFaceList* faces);
	/** An axis-aligned textured rectangle in screen pixels (y grows downward), two triangles, no rejection. */
	static void (*DrawScreenQuad)(float x1, float x2, float y1, float y2, float u1, float u2, float v1, float v2,
								  u32 colour, float z);
	/** Copies the back-buffer rectangle (both corners included) row by row from the top, red in bits 0-7. */
	static void (*ReadScreenRect)(i32 left, i32 top, i32 right, i32 bottom, u32* out);
	/** 1 when the back end fogs from the per-vertex fog values. */
	static i32 (*HasFogCoordinates)();

	// Terrain.
	static i32 (*DrawTerrainMesh)(i32 textured, i32 arrows, i32 terrainKinds, i32 resources);
	static void (*DrawTerrainDecal)(i32 x1, i32 y1, i32 x2, i32 y2, float ox, float oy, i32 direction, float a8,
									float a9, float a10, float a11);
	static void (*DrawTerrainDecalColored)(i32 x1, i32 y1, i32 x2, i32 y2, float ox, float oy, i32 direction, float a8,
										   float a9, float a10, float a11, const float* colour, i32 fogged);
	static void (*DrawTerrainDecalShaded)(i32 x1, i32 y1, i32 x2, i32 y2, float ox, float oy, i32 direction, float a8,
										  float a9, float a10, float a11, float alpha, i32 fogged);

	// Vertex transform: each takes the mesh part that begins with its vertex block.
	/** The active transform, a copy of one of the three variants below. */
	static i32 (*TransformVertices)(CVertexBlock* part);
	static i32 (*TransformVerticesX87)(CVertexBlock* part);
	static i32 (*TransformVerticesFast)(CVertexBlock* part);
	static i32 (*TransformVerticesSimple)(CVertexBlock* part);
	/** Effect models: one colour {r, g, b, a} for every vertex. */
	static i32 (*TransformVerticesEx)(CVertexBlock* part, const float* colour, float fog);
	static void (*SetTextureCoordinates)(CVertexBlock* block, float uOffset, float uScale, float vOffset, float vScale);

	// Window activation and pass-through (one back end only).
	static void (*EnablePassThrough)();
	static void (*DisablePassThrough)();
	static void (*SetPassThrough)(i32 on);
};

/** 1 while a back end is started. */
extern i32 DriverRunning;
/** Size of the render target in pixels. */
extern i32 ScreenWidth;
extern i32 ScreenHeight;
extern float ScreenWidthF;
extern float ScreenHeightF;
extern i32 FullScreenActive;
/**
 * The driver's x and y scales (half the screen width; the y scale is negative where screen y grows downward and
 * positive where it points up) and half the screen height.
 */
extern float ScreenScaleX;
extern float ScreenScaleY;
extern float ScreenHalfHeight;
/** Multiplier from 0..1 colour channels to the units of the triangle slots. */
extern float ColorScale;
/** Multiplier of texture coordinates. */
extern float TexCoordScale;
/** Winding argument that terrain picking hands to the screen-triangle test. */
extern i32 PickWinding;
/** Current depth range; `BeginFrame` resets it to 0 and 1. */
extern float DepthNear;
extern float DepthFar;
/**
 * 1 from the start; cleared by a back end whose device cannot depth-test screen quads. Chooses the depth values of
 * GUI quads, and whether the depth test is switched off around quads drawn at the far plane.
 */
extern i32 QuadDepthTestOff;
/** Triangles handed to the driver this frame, and those that passed rejection; the frame statistics zero them. */
extern i32 TrianglesSubmitted;
extern i32 TrianglesDrawn;
extern i32 GammaAvailable;
extern float GammaRed;
extern float GammaGreen;
extern float GammaBlue;
extern i32 AdditiveBlendAvailable;
/** The transformed-vertex buffer: `MaxScreenVertices` records (null until allocated). */
extern CScreenVertexRecord* ScreenVertices;
/** The deferred queue, its parallel texture array and the number of queued triangles (emptied by the caller). */
extern CDeferredTriangle* DeferredTriangles;
extern CDeferredTexture* DeferredTextures;
extern i32 DeferredTriangleCount;
/** Screen position tested by the hit tests; -10000 when there is no cursor. */
extern float PickPoint[2];
/** Time code with which `DrawPolygonList` selects the image of an animated texture. */
extern u32 AnimationTime;
/** Renderer frame counter, incremented by the world renderer before `BeginFrame` and before each view. */
extern u32 FrameNumber;

/**
 * Allocates `ScreenVertices`, the deferred queue and its texture array at full size, zero-filled, releasing the
 * textures an earlier queue still held. Called by the graphics start before a back end starts.
 */
void AllocateRenderBuffers();
/** Releases the queued texture references and frees the three buffers (program end, tests). */
void FreeRenderBuffers();

/**
 * Appends one triangle to the deferred queue: copies the three records, stores @p texture (adding a reference and
 * releasing the one the slot held from an earlier frame) and @p time. A full queue drops the triangle and returns 0.
 */
i32 QueueDeferredTriangle(const CScreenVertexRecord& a, const CScreenVertexRecord& b, const CScreenVertexRecord& c,
						  CTexture* texture, u32 time);

/**
 * Calls @p visit with a reference to every slot of the table, in declaration order. This is the one list of the slots
 * (clearing the table, a back end's start and stop walk it): a slot added to CRenderDriver is added here too.
 */
template <class Visit>
void ForEachRenderDriverSlot(Visit&& visit)
{
	visit(CRenderDriver::BeginFrame);
	visit(CRenderDriver::EndFrame);
	visit(CRenderDriver::FlushDeferredTriangles);
	visit(CRenderDriver::SetBlendNone);
	visit(CRenderDriver::SetBlendAlpha);
	visit(CRenderDriver::SetBlendAdditive);
	visit(CRenderDriver::SetBlendModulate);
	visit(CRenderDriver::SetDepthWrite);
	visit(CRenderDriver::SetDepthTest);
	visit(CRenderDriver::SetTextureWrap);
	visit(CRenderDriver::SetFog);
	visit(CRenderDriver::SetFogColor);
	visit(CRenderDriver::SetBilinearFilter);
	visit(CRenderDriver::SetDither);
	visit(CRenderDriver::SetDepthRange);
	visit(CRenderDriver::SetGamma);
	visit(CRenderDriver::EnableTextures);
	visit(CRenderDriver::BindTexture);
	visit(CRenderDriver::UploadTexture);
	visit(CRenderDriver::FreeTexture);
	visit(CRenderDriver::UpdateTexturePixels);
	visit(CRenderDriver::BindTextureUnit1);
	visit(CRenderDriver::UploadTextureUnit1);
	visit(CRenderDriver::FreeTextureUnit1);
	visit(CRenderDriver::DrawTriangle);
	visit(CRenderDriver::DrawTriangleFog);
	visit(CRenderDriver::DrawTriangleFogCulled);
	visit(CRenderDriver::DrawTriangleRGBA);
	visit(CRenderDriver::DrawTriangleRGBAFog);
	visit(CRenderDriver::DrawTriangleRGBAFogCulled);
	visit(CRenderDriver::DrawTriangleAlpha);
	visit(CRenderDriver::DrawPolygonList);
	visit(CRenderDriver::HitTestFaces);
	visit(CRenderDriver::DrawScreenQuad);
	visit(CRenderDriver::ReadScreenRect);
	visit(CRenderDriver::HasFogCoordinates);
	visit(CRenderDriver::DrawTerrainMesh);
	visit(CRenderDriver::DrawTerrainDecal);
	visit(CRenderDriver::DrawTerrainDecalColored);
	visit(CRenderDriver::DrawTerrainDecalShaded);
	visit(CRenderDriver::TransformVertices);
	visit(CRenderDriver::TransformVerticesX87);
	visit(CRenderDriver::TransformVerticesFast);
	visit(CRenderDriver::TransformVerticesSimple);
	visit(CRenderDriver::TransformVerticesEx);
	visit(CRenderDriver::SetTextureCoordinates);
	visit(CRenderDriver::EnablePassThrough);
	visit(CRenderDriver::DisablePassThrough);
	visit(CRenderDriver::SetPassThrough);
}

/**
 * Sets every slot of the table to null. A back end's start calls it before filling the slots it serves (the others
 * stay null), and its stop calls it, so that no slot still leads into a stopped back end.
 */
void ClearRenderDriverTable();

/**
 * The screen-triangle rejection shared by every triangle slot: true when a vertex has x or y outside -2000..2000 or
 * z outside 0..1; a NaN also rejects.
 */
[[nodiscard]] inline bool IsScreenVertexRejected(const float* p)
{
	return !(p[0] >= -2000.0f && p[0] <= 2000.0f && p[1] >= -2000.0f && p[1] <= 2000.0f && p[2] >= 0.0f &&
			 p[2] <= 1.0f);
}

/**
 * The front sign of a driver: the sign of `ScreenTriangleTurn` for a face that faces the viewer. Screen y points up
 * under OpenGL and grows downward under Direct3D and Glide, which mirrors every triangle on the screen, so a face
 * that turns one way under one driver turns the other way under the other two.
 */
constexpr float ScreenYUpFrontSign = 1.0f;
constexpr float ScreenYDownFrontSign = -1.0f;

/** Twice the signed area of the screen triangle (x1, y1), (x2, y2), (x3, y3): positive when it turns from x to y. */
[[nodiscard]] inline float ScreenTriangleTurn(float x1, float y1, float x2, float y2, float x3, float y3)
{
	return (x2 - x1) * (y3 - y2) - (y2 - y1) * (x3 - x2);
}

/**
 * The facing test of the culled slots and the face lists: true when the screen triangle faces the viewer on a driver
 * of front sign @p frontSign (an edge-on triangle counts as facing it). Where y grows downward this is
 * (y2 - y1) (x3 - x2) >= (y3 - y2) (x2 - x1); where y points up the same triangle lies mirrored, and the comparison
 * turns round (the sign of a rounded difference is that of the exact one, so the two forms agree).
 */
[[nodiscard]] inline bool IsScreenTriangleFront(float x1, float y1, float x2, float y2, float x3, float y3,
												float frontSign)
{
	return frontSign * ScreenTriangleTurn(x1, y1, x2, y2, x3, y3) >= 0.0f;
}

/**
 * The screen-triangle test of terrain picking: 1 when point @p p lies in the triangle (a, b, c). With @p winding 1
 * the triangle must run one way round (g < 0, no edge term positive), with 0 the other (g > 0, every edge term zero
 * or positive). Points are (x, y) pairs.
 */
[[nodiscard]] i32 PointInScreenTriangle(const float* a, const float* b, const float* c, const float* p, i32 winding);
