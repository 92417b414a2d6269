/** @file
 * Internal to the Direct3D back end: the routines its start puts into the driver table, and the texture formats.
 */
#pragma once

#include "platform/D3d.h"
#include "render/RenderDriver.h"

// Texture formats: every format the device offered, and the three chosen ones (zero when none qualified).
extern CDynArray<DDPIXELFORMAT> TextureFormats;
// Each start of the driver chooses this afresh: StartDirect3D empties TextureFormats, lets the new
// device enumerate into it and then calls ChooseTextureFormats, so the value holds only for the
// device now running.
extern DDPIXELFORMAT OpaqueFormat;
extern DDPIXELFORMAT MaskAlphaFormat;
extern DDPIXELFORMAT SmoothAlphaFormat;

/** Appends an enumerated texture format to `TextureFormats`; always continues. */
HRESULT TextureFormatCallback(DDPIXELFORMAT* format, void* context);
/** Chooses the three texture formats from `TextureFormats` under "UseTrueColorTextures". */
void ChooseTextureFormats();
/** The format functions of the choice: alpha bits, total bits and alpha mask of a format. */
[[nodiscard]] u32 FormatAlphaBits(const DDPIXELFORMAT& format);
[[nodiscard]] u32 FormatTotalBits(const DDPIXELFORMAT& format);

// Frame and render state.
i32 Direct3DBeginFrame(const float* colour, i32 clear);
// Returns 0 on every path, so the result says nothing about success. With present 0 the scene is
// closed but nothing is shown.
i32 Direct3DEndFrame(i32 present);
void Direct3DSetBlendNone();
void Direct3DSetBlendAlpha();
// Goes into the driver table only when the triangle caps offer a destination factor of one;
// otherwise that slot holds Direct3DSetBlendAlpha.
void Direct3DSetBlendAdditive();
void Direct3DSetDepthWrite(i32 on);
// Off makes the comparison pass for every pixel rather than switching the depth buffer off, so
// depth writes still follow Direct3DSetDepthWrite.
void Direct3DSetDepthTest(i32 on);
void Direct3DSetTextureWrap(i32 on);
// Switches the magnifying and minifying filters together; the mip filter keeps the linear setting
// from the start.
void Direct3DSetBilinearFilter(i32 on);
void Direct3DSetDither(i32 on);
void Direct3DSetFog(i32 on);
// Components run from 0 to 255, not 0 to 1. A null pointer leaves the fog colour as it was.
void Direct3DSetFogColor(const float* rgb);
// Sets no device state: it stores an offset and a scale for computing vertex depths. The range
// lasts until the next Direct3DBeginFrame, which goes back to 0..1.
void Direct3DSetDepthRange(float nearZ, float farZ);
// Answers from the capability flag read at the start, without asking the device again.
i32 Direct3DHasFogCoordinates();
// Returns 1 only when the primary surface accepted the ramp, and 0 when there is no surface or no
// gamma control.
i32 Direct3DSetGamma(float red, float green, float blue);
// Stands in the gamma slot when the display driver does not report the certified flag, so callers
// can call the slot without a null test.
i32 Direct3DSetGammaNone(float red, float green, float blue);

// Drawing.
void Direct3DDrawTriangle(const float* p1, const float* c1, float u1, float v1, const float* p2, const float* c2,
						  float u2, float v2, const float* p3, const float* c3, float u3, float v3);
void Direct3DDrawTriangleFog(const float* p1, const float* c1, float u1, float v1, float f1, const float* p2,
							 const float* c2, float u2, float v2, float f2, const float* p3, const float* c3, float u3,
							 float v3, float f3);
void Direct3DDrawTriangleFogCulled(const float* p1, const float* c1, float u1, float v1, float f1, const float* p2,
								   const float* c2, float u2, float v2, float f2, const float* p3, const float* c3,
								   float u3, float v3, float f3);
void Direct3DDrawTriangleRGBA(const float* p1, const float* c1, float u1, float v1, const float* p2, const float* c2,
							  float u2, float v2, const float* p3, const float* c3, float u3, float v3);
void Direct3DDrawTriangleRGBAFog(const float* p1, const float* c1, float u1, float v1, float f1, const float* p2,
								 const float* c2, float u2, float v2, float f2, const float* p3, const float* c3,
								 float u3, float v3, float f3);
void Direct3DDrawTriangleRGBAFogCulled(const float* p1, const float* c1, float u1, float v1, float f1, const float* p2,
									   const float* c2, float u2, float v2, float f2, const float* p3, const float* c3,
									   float u3, float v3, float f3);
void Direct3DDrawTriangleAlpha(const float* p1, const float* c1, float u1, float v1, float f1, const float* p2,
							   const float* c2, float u2, float v2, float f2, const float* p3, const float* c3,
							   float u3, float v3, float f3, float alpha);
void Direct3DDrawPolygonList(CTexture* texture, const CFaceList* faces, i32 mask);
void Direct3DFlushDeferredTriangles(i32 unused);
i32 Direct3DHitTestFaces(const CFaceList* faces);
void Direct3DDrawScreenQuad(float x1, float x2, float y1, float y2, float u1, float u2, float v1, float v2, u32 colour,
							float z);
void Direct3DReadScreenRect(i32 left, i32 top, i32 right, i32 bottom, u32* out);
void Direct3DSetTextureCoordinates(CVertexBlock* block, float uOffset, float uScale, float vOffset, float vScale);

// Textures.
void Direct3DEnableTextures(CTextureImage* image);
void Direct3DBindTexture(CTextureImage* image);
i32 Direct3DUploadTexture(CTextureImage* image);
void Direct3DFreeTexture(CTextureImage* image);
i32 Direct3DUpdateTexturePixels(CTextureImage* image, const u32* pixels);

// Transform variants of their own.
i32 Direct3DTransformVerticesSimple(CVertexBlock* part);
i32 Direct3DTransformVerticesEx(CVertexBlock* part, const float* colour, float fog);

// Terrain.
i32 Direct3DDrawTerrainMesh(i32 textured, i32 arrows, i32 terrainKinds, i32 resources);
// Passes no colour and an alpha of 0 to the shared terrain walk, with the fogged argument fixed at
// 1.
void Direct3DDrawTerrainDecal(i32 x1, i32 y1, i32 x2, i32 y2, float ox, float oy, i32 direction, float a8, float a9,
							  float a10, float a11);
// Hands the caller's colour pointer and fogged flag to the shared walk, with alpha 0.
void Direct3DDrawTerrainDecalColored(i32 x1, i32 y1, i32 x2, i32 y2, float ox, float oy, i32 direction, float a8,
									 float a9, float a10, float a11, const float* colour, i32 fogged);
// Passes alpha in place of a colour; the colour pointer given to the shared walk is null.
void Direct3DDrawTerrainDecalShaded(i32 x1, i32 y1, i32 x2, i32 y2, float ox, float oy, i32 direction, float a8,
									float a9, float a10, float a11, float alpha, i32 fogged);
