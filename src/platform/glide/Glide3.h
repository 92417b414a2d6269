/** @file
 * The Glide 3 interface as the Glide render driver calls it: types, constants and the texture-info record, shared by
 * the driver and by `libglide3x.so`, our own Glide 3 library that draws through OpenGL (Glide3.cpp).
 *
 * The library exports the calls by their plain names with C linkage. Besides the Glide calls it exports
 * `glideConfigure`, which sets what the library reports (boards, texture units, extension string, memory size) and
 * can make the next `grSelectContext` report a lost context; tests use it to stand in for different boards.
 */
#pragma once

#include "platform/Types.h"

typedef u32 GrContext_t;
typedef i32 GrLOD_t;
typedef i32 GrAspectRatio_t;
typedef i32 GrTextureFormat_t;

/** The texture-info record of `grTexSource` and `grTexDownloadMipMap`. */
struct GrTexInfo
{
	GrLOD_t smallLodLog2;
	GrLOD_t largeLodLog2;
	GrAspectRatio_t aspectRatioLog2;
	GrTextureFormat_t format;
	void* data;
};

/** A record of `grQueryResolutions`. */
struct GrResolution
{
	u32 resolution;
	u32 refresh;
	u32 numColorBuffers;
	u32 numAuxBuffers;
};
static_assert(sizeof(GrResolution) == 16, "a resolution record is 16 bytes");

/** What `glideConfigure` sets; `ExtensionString` is copied. */
struct GlideLibraryConfig
{
	i32 Boards = 1;
	i32 TextureUnits = 1;
	const char* ExtensionString = "FOGCOORD";
	u32 TextureMemoryBytes = 0x400000;
	/** Non-zero: the next `grSelectContext` answers 0 (lost) once. */
	i32 LoseContext = 0;
	/** Highest resolution code that `grQueryResolutions` offers (14: up to 1600 x 1200). */
	i32 MaxResolution = 14;
	/**
	 * Non-zero: windows opened afterwards draw each call's triangles at once in immediate mode, with table fog as a
	 * second pass over every fogged call, instead of gathering triangles in vertex arrays until the state changes.
	 */
	i32 ImmediateDrawing = 0;
};

// grGet queries.
constexpr u32 GR_FOG_TABLE_ENTRIES = 0x04;
constexpr u32 GR_GLIDE_STATE_SIZE = 0x06;
constexpr u32 GR_NUM_BOARDS = 0x0F;
constexpr u32 GR_NUM_TMU = 0x13;
constexpr u32 GR_PENDING_BUFFERSWAPS = 0x14;
constexpr u32 GR_SUPPORTS_PASSTHRU = 0x23;
constexpr u32 GR_EXTENSION = 0xA0;

// Resolutions and window.
constexpr u32 GR_QUERY_ANY = 0xFFFFFFFFu;
constexpr u32 GR_RESOLUTION_NONE = 0xFF;
constexpr u32 GR_REFRESH_60Hz = 0;
constexpr u32 GR_REFRESH_NONE = 0xFF;
constexpr i32 GR_COLORFORMAT_RGBA = 2;
constexpr i32 GR_ORIGIN_UPPER_LEFT = 0;

// Buffers.
constexpr i32 GR_BUFFER_BACKBUFFER = 1;

// Vertex layout parameters.
constexpr u32 GR_PARAM_DISABLE = 0;
constexpr u32 GR_PARAM_ENABLE = 1;
constexpr u32 GR_PARAM_XY = 0x01;
constexpr u32 GR_PARAM_Z = 0x02;
constexpr u32 GR_PARAM_W = 0x03;
constexpr u32 GR_PARAM_Q = 0x04;
constexpr u32 GR_PARAM_FOG_EXT = 0x05;
constexpr u32 GR_PARAM_A = 0x10;
constexpr u32 GR_PARAM_RGB = 0x20;
constexpr u32 GR_PARAM_PARGB = 0x30;
constexpr u32 GR_PARAM_ST0 = 0x40;
constexpr u32 GR_PARAM_ST1 = 0x41;
constexpr u32 GR_PARAM_Q0 = 0x50;
constexpr u32 GR_PARAM_Q1 = 0x51;

// Primitive kinds of grDrawVertexArray.
constexpr u32 GR_TRIANGLES = 6;

// Combine functions, factors, locals and others.
constexpr i32 GR_COMBINE_FUNCTION_ZERO = 0x0;
constexpr i32 GR_COMBINE_FUNCTION_LOCAL = 0x1;
constexpr i32 GR_COMBINE_FUNCTION_LOCAL_ALPHA = 0x2;
constexpr i32 GR_COMBINE_FUNCTION_SCALE_OTHER = 0x3;
constexpr i32 GR_COMBINE_FACTOR_ZERO = 0x0;
constexpr i32 GR_COMBINE_FACTOR_NONE = 0x0;
constexpr i32 GR_COMBINE_FACTOR_LOCAL = 0x1;
constexpr i32 GR_COMBINE_FACTOR_LOCAL_ALPHA = 0x3;
constexpr i32 GR_COMBINE_FACTOR_ONE = 0x8;
constexpr i32 GR_COMBINE_LOCAL_ITERATED = 0x0;
constexpr i32 GR_COMBINE_LOCAL_CONSTANT = 0x1;
constexpr i32 GR_COMBINE_OTHER_ITERATED = 0x0;
constexpr i32 GR_COMBINE_OTHER_TEXTURE = 0x1;
constexpr i32 GR_COMBINE_OTHER_CONSTANT = 0x2;

// Blend factors.
constexpr i32 GR_BLEND_ZERO = 0x0;
constexpr i32 GR_BLEND_SRC_ALPHA = 0x1;
constexpr i32 GR_BLEND_SRC_COLOR = 0x2;
constexpr i32 GR_BLEND_DST_COLOR = 0x2;
constexpr i32 GR_BLEND_DST_ALPHA = 0x3;
constexpr i32 GR_BLEND_ONE = 0x4;
constexpr i32 GR_BLEND_ONE_MINUS_SRC_ALPHA = 0x5;
constexpr i32 GR_BLEND_ONE_MINUS_DST_ALPHA = 0x7;

// Depth.
constexpr i32 GR_DEPTHBUFFER_DISABLE = 0x0;
constexpr i32 GR_DEPTHBUFFER_ZBUFFER = 0x1;
constexpr i32 GR_CMP_NEVER = 0;
constexpr i32 GR_CMP_LESS = 1;
constexpr i32 GR_CMP_EQUAL = 2;
constexpr i32 GR_CMP_LEQUAL = 3;
constexpr i32 GR_CMP_GREATER = 4;
constexpr i32 GR_CMP_NOTEQUAL = 5;
constexpr i32 GR_CMP_GEQUAL = 6;
constexpr i32 GR_CMP_ALWAYS = 7;

// Other state.
constexpr i32 GR_WINDOW_COORDS = 0x00;
constexpr i32 GR_CULL_DISABLE = 0;
constexpr i32 GR_CHROMAKEY_DISABLE = 0;
constexpr i32 GR_FOG_DISABLE = 0;
constexpr i32 GR_FOG_WITH_TABLE_ON_FOGCOORD_EXT = 1;
constexpr i32 GR_PASSTHRU = 3;

// Textures.
constexpr i32 GR_TMU0 = 0;
constexpr i32 GR_TMU1 = 1;
constexpr u32 GR_MIPMAPLEVELMASK_BOTH = 3;
constexpr i32 GR_MIPMAP_NEAREST = 1;
constexpr i32 GR_MIPMAP_NEAREST_DITHER = 2;
constexpr i32 GR_TEXTURECLAMP_WRAP = 0;
constexpr i32 GR_TEXTURECLAMP_CLAMP = 1;
constexpr i32 GR_TEXTUREFILTER_POINT_SAMPLED = 0;
constexpr i32 GR_TEXTUREFILTER_BILINEAR = 1;
constexpr i32 GR_TEXFMT_INTENSITY_8 = 0x3;
constexpr i32 GR_TEXFMT_RGB_565 = 0xA;
constexpr i32 GR_TEXFMT_ARGB_1555 = 0xB;
constexpr i32 GR_TEXFMT_ARGB_4444 = 0xC;

/** The w value of fog-table entry @p i: 2^(3 + (i >> 2)) / (8 - (i & 3)). */
[[nodiscard]] inline float GlideFogTableIndexToW(i32 i)
{
	return static_cast<float>(1 << (3 + (i >> 2))) / static_cast<float>(8 - (i & 3));
}
