/** @file
 * Internal to the OpenGL back end: the routines that its start puts into the driver table.
 */
#pragma once

#include "platform/GlBatch.h"
#include "render/RenderDriver.h"

// Frame and render state.
i32 OpenGLBeginFrame(const float* colour, i32 clear);
i32 OpenGLEndFrame(i32 present);
void OpenGLSetBlendNone();
void OpenGLSetBlendAlpha();
void OpenGLSetBlendAdditive();
void OpenGLSetDepthWrite(i32 on);
void OpenGLSetDepthTest(i32 on);
void OpenGLSetTextureWrap(i32 on);
void OpenGLSetBilinearFilter(i32 on);
void OpenGLSetDither(i32 on);
void OpenGLSetFog(i32 on);
void OpenGLSetFogColor(const float* rgb);
void OpenGLSetDepthRange(float nearZ, float farZ);
i32 OpenGLHasFogCoordinates();
/** Sets up linear fog on the fog coordinate: 0 no fog, 1 the fog colour. Fog stays off until `SetFog` turns it on. */
void OpenGLSetUpFog();
/** The fog value of a vertex that is not fogged. */
constexpr float NoFogValue = 255.0f;

// The triangles on their way to OpenGL.
/**
 * The driver's triangles, gathered into vertex arrays (immediate mode where the library has no arrays). Every routine
 * of the driver that changes or reads OpenGL state calls `OpenGLFlushBatch` first.
 */
extern CGlBatch OpenGLBatch;
/** Draws the gathered triangles under the state set so far. */
void OpenGLFlushBatch();
/**
 * The render state that the driver last set in OpenGL, each -1 while not known (the context is new, or something
 * changed it behind the driver's back). A routine asked for the state held already changes nothing, and the gathered
 * triangles go on in the same draw; any other value draws them first.
 */
struct SOpenGLHeldState
{
	/** 0 no blending, 1 alpha blending (texture colours modulated), 2 additive. */
	i32 blend = -1;
	i32 depthWrite = -1;
	/** 1 the less-or-equal test, 0 always passing. */
	i32 depthTest = -1;
	/** 1 while 2D texturing is on. */
	i32 textures = -1;
	/** 1 linear, 0 nearest filtering of the bound texture (each bind sets linear). */
	i32 linearFilter = -1;
};
extern SOpenGLHeldState OpenGLHeld;
/** The texture name the driver bound last (0: the default texture). */
extern u32 OpenGLBoundName;
/**
 * The wrap mode that OpenGL holds for texture @p name, as the driver set it: 1 repeat, 0 clamp, -1 not known (a name
 * the driver has not set up, or beyond the record).
 */
i32 OpenGLKnownWrap(u32 name);
/** Records that OpenGL now holds wrap mode @p on (1 repeat, 0 clamp, -1 not known) for texture @p name. */
void OpenGLNoteWrap(u32 name, i32 on);
/** Forgets every binding, wrap mode and held state recorded (the context starts or goes). */
void OpenGLForgetTextureState();
/**
 * Appends one triangle vertex at screen position (x, y) and depth @p z (already mapped), colour @p rgb with @p alpha,
 * texture coordinate (u, v) and fog value @p fog 0..255 (255 = no fog).
 */
void OpenGLAddVertex(float x, float y, float z, const float* rgb, float alpha, float u, float v, float fog);
i32 OpenGLSetGamma(float red, float green, float blue);

// Drawing.
void OpenGLDrawTriangle(const float* p1, const float* c1, float u1, float v1, const float* p2, const float* c2,
						float u2, float v2, const float* p3, const float* c3, float u3, float v3);
void OpenGLDrawTriangleFog(const float* p1, const float* c1, float u1, float v1, float f1, const float* p2,
						   const float* c2, float u2, float v2, float f2, const float* p3, const float* c3, float u3,
						   float v3, float f3);
void OpenGLDrawTriangleFogCulled(const float* p1, const float* c1, float u1, float v1, float f1, const float* p2,
								 const float* c2, float u2, float v2, float f2, const float* p3, const float* c3,
								 float u3, float v3, float f3);
void OpenGLDrawTriangleRGBA(const float* p1, const float* c1, float u1, float v1, const float* p2, const float* c2,
							float u2, float v2, const float* p3, const float* c3, float u3, float v3);
void OpenGLDrawTriangleRGBAFog(const float* p1, const float* c1, float u1, float v1, float f1, const float* p2,
							   const float* c2, float u2, float v2, float f2, const float* p3, const float* c3,
							   float u3, float v3, float f3);
void OpenGLDrawTriangleRGBAFogCulled(const float* p1, const float* c1, float u1, float v1, float f1, const float* p2,
									 const float* c2, float u2, float v2, float f2, const float* p3, const float* c3,
									 float u3, float v3, float f3);
void OpenGLDrawTriangleAlpha(const float* p1, const float* c1, float u1, float v1, float f1, const float* p2,
							 const float* c2, float u2, float v2, float f2, const float* p3, const float* c3, float u3,
							 float v3, float f3, float alpha);
void OpenGLDrawPolygonList(CTexture* texture, const CFaceList* faces, i32 mask);
void OpenGLFlushDeferredTriangles(i32 unused);
i32 OpenGLHitTestFaces(const CFaceList* faces);
void OpenGLDrawScreenQuad(float x1, float x2, float y1, float y2, float u1, float u2, float v1, float v2, u32 colour,
						  float z);
void OpenGLReadScreenRect(i32 left, i32 top, i32 right, i32 bottom, u32* out);
void OpenGLSetTextureCoordinates(CVertexBlock* block, float uOffset, float uScale, float vOffset, float vScale);

// Textures.
void OpenGLEnableTextures(CTextureImage* image);
void OpenGLBindTexture(CTextureImage* image);
i32 OpenGLUploadTexture(CTextureImage* image);
i32 OpenGLUploadTexture10(CTextureImage* image);
void OpenGLFreeTexture(CTextureImage* image);
void OpenGLFreeTexture10(CTextureImage* image);
i32 OpenGLUpdateTexturePixels(CTextureImage* image, const u32* pixels);

// Transform variants of their own.
i32 OpenGLTransformVerticesSimple(CVertexBlock* part);
i32 OpenGLTransformVerticesEx(CVertexBlock* part, const float* colour, float fog);

// Terrain.
i32 OpenGLDrawTerrainMesh(i32 textured, i32 arrows, i32 terrainKinds, i32 resources);
void OpenGLDrawTerrainDecal(i32 x1, i32 y1, i32 x2, i32 y2, float ox, float oy, i32 direction, float a8, float a9,
							float a10, float a11);
void OpenGLDrawTerrainDecalColored(i32 x1, i32 y1, i32 x2, i32 y2, float ox, float oy, i32 direction, float a8,
								   float a9, float a10, float a11, const float* colour, i32 fogged);
void OpenGLDrawTerrainDecalShaded(i32 x1, i32 y1, i32 x2, i32 y2, float ox, float oy, i32 direction, float a8, float a9,
								  float a10, float a11, float alpha, i32 fogged);
