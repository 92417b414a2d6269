/** @file
 * Internal to the Glide back end: the routines its start puts into the driver table.
 */
#pragma once

#include "platform/glide/Glide3.h"
#include "render/RenderDriver.h"

/** Fills the driver table's slots for the chosen function set (fog coordinates written or not). */
void FillGlideSlots(i32 fogCoordinates);

// Frame and render state.
i32 GlideBeginFrame(const float* colour, i32 clear);
i32 GlideEndFrame(i32 present);
void GlideEnableTextures(CTextureImage* image);
void GlideBindTexture(CTextureImage* image);
void GlideSetTextureWrap(i32 on);
void GlideReadScreenRect(i32 left, i32 top, i32 right, i32 bottom, u32* out);

// Terrain.
i32 GlideDrawTerrainMesh(i32 textured, i32 arrows, i32 terrainKinds, i32 resources);
void GlideDrawTerrainDecal(i32 x1, i32 y1, i32 x2, i32 y2, float ox, float oy, i32 direction, float a8, float a9,
						   float a10, float a11);
void GlideDrawTerrainDecalColored(i32 x1, i32 y1, i32 x2, i32 y2, float ox, float oy, i32 direction, float a8, float a9,
								  float a10, float a11, const float* colour, i32 fogged);
void GlideDrawTerrainDecalShaded(i32 x1, i32 y1, i32 x2, i32 y2, float ox, float oy, i32 direction, float a8, float a9,
								 float a10, float a11, float alpha, i32 fogged);

// Textures.
i32 GlideUploadTexture(CTextureImage* image);
void GlideFreeTexture(CTextureImage* image);
i32 GlideUpdateTexturePixels(CTextureImage* image, const u32* pixels);
i32 GlideUploadTextureUnit1(CTextureImage* image);
void GlideFreeTextureUnit1(CTextureImage* image);
void GlideBindTextureUnit1(CTextureImage* image);

/**
 * The driver words of a texture image under Glide: small LOD, large LOD, aspect and format (the first four words of
 * Glide's texture-info record; its data pointer is filled only for a download), then the card start address.
 */
constexpr i32 GlideWordSmallLod = 0;
constexpr i32 GlideWordLargeLod = 1;
constexpr i32 GlideWordAspect = 2;
constexpr i32 GlideWordFormat = 3;
constexpr i32 GlideWordStart = 5;
/** The texture-info record of an uploaded image, without texel data. */
[[nodiscard]] GrTexInfo GlideTextureInfo(const CTextureImage& image);
