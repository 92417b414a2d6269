/** @file
 * The 64-byte screen-vertex records that the transform slots write into `ScreenVertices`, one layout per back end.
 * The first words are the back end's native vertex; the clip word and the transform's own words follow. Words that
 * a layout leaves unwritten may hold anything.
 */
#pragma once

#include "platform/Types.h"

#include <cstddef>

/** Direct3D record; words 0 to 7 are the transformed, lit vertex that Direct3D draws. */
struct CD3DScreenVertex
{
	float sx, sy;
	float sz;     ///< W through the depth mapping
	float rhw;    ///< 1 / W
	u32 Color;    ///< 0xAARRGGBB, alpha 255
	u32 Specular; ///< fog value 0..255 (255 = no fog) in bits 24-31
	float tu, tv;
	i32 Clip; ///< 0 usable, 1 rejected
	float GridLight[3];
	float Shade;
	float Intensity;
	u32 Unused[2];
};

/** Glide record; words 0 to 6 (and 9 with fog coordinates) are the vertex layout declared to Glide. */
struct CGlideScreenVertex
{
	float x, y;
	u32 Color;  ///< 0xAARRGGBB, alpha 255
	float z;    ///< W through the depth mapping
	float w;    ///< 1.0
	float s, t; ///< u' x w, v x w
	u32 Unused[2];
	float FogCoordinate; ///< only with the fog-coordinate extension
	i32 Clip;
	float GridLight[3];
	float Shade;
	float Intensity;
};

/** OpenGL record; words 0-2, 3-5, 7 and 8-9 go to OpenGL as position, colour, fog and texture coordinate. */
struct COpenGLScreenVertex
{
	float x, y, z; ///< z = W through the depth mapping
	float r, g, b; ///< 0..shade
	float a;       ///< written only by the effect variant; not drawn
	float Fog;     ///< fog value 0..255 (255 = no fog), drawn when the library has fog coordinates
	float u, v;
	i32 Clip;
	float GridLight[3];
	float Shade;
	float Intensity;
};

static_assert(sizeof(CD3DScreenVertex) == 64, "screen vertices are 64 bytes");
static_assert(sizeof(CGlideScreenVertex) == 64, "screen vertices are 64 bytes");
static_assert(sizeof(COpenGLScreenVertex) == 64, "screen vertices are 64 bytes");
static_assert(offsetof(CD3DScreenVertex, Color) == 16 && offsetof(CD3DScreenVertex, tu) == 24 &&
				  offsetof(CD3DScreenVertex, Clip) == 32 && offsetof(CD3DScreenVertex, Shade) == 48 &&
				  offsetof(CD3DScreenVertex, Intensity) == 52,
			  "Direct3D screen-vertex words");
static_assert(offsetof(CGlideScreenVertex, Color) == 8 && offsetof(CGlideScreenVertex, z) == 12 &&
				  offsetof(CGlideScreenVertex, s) == 20 && offsetof(CGlideScreenVertex, FogCoordinate) == 36 &&
				  offsetof(CGlideScreenVertex, Clip) == 40 && offsetof(CGlideScreenVertex, Shade) == 56 &&
				  offsetof(CGlideScreenVertex, Intensity) == 60,
			  "Glide screen-vertex words");
static_assert(offsetof(COpenGLScreenVertex, r) == 12 && offsetof(COpenGLScreenVertex, a) == 24 &&
				  offsetof(COpenGLScreenVertex, Fog) == 28 && offsetof(COpenGLScreenVertex, u) == 32 &&
				  offsetof(COpenGLScreenVertex, Clip) == 40 && offsetof(COpenGLScreenVertex, Shade) == 56 &&
				  offsetof(COpenGLScreenVertex, Intensity) == 60,
			  "OpenGL screen-vertex words");
