/** @file
 * The OpenGL state and the helpers that DirectDraw's surfaces and Direct3D's devices share.
 */
#pragma once

#include "platform/D3d.h"
#include "platform/Gl.h"

namespace D3dInternal
{
typedef void (*FogCoordFn)(GLfloat);
typedef void (*ScissorFn)(GLint, GLint, GLsizei, GLsizei);

/** The loaded OpenGL library while a DirectDraw object has a rendering context; the layer binds the gl layer's
 * entry points itself, since no OpenGL driver runs beside it. */
struct CGlState
{
	GlLibrary library = nullptr;
	GlContext context = nullptr;
	CDirectDraw* owner = nullptr;
	FogCoordFn fogCoord = nullptr;
	ScissorFn scissor = nullptr;
	/** The triangles the device has gathered and not yet handed to OpenGL (null while no device draws). */
	CGlBatch* batch = nullptr;
	/** Counts the layer's texture uploads, deletions and binds outside the device's draws: the device applies its
	 * texture stage again when it changed. */
	u32 textureGeneration = 0;
};

/** The OpenGL library and context of the DirectDraw object that draws. */
extern CGlState Gl;

/**
 * Draws the triangles the device has gathered: every call that changes or reads OpenGL state (clear, render state,
 * texture upload or delete, read-back, swap, a picture drawn into the window) calls this first.
 */
void FlushDeviceBatch();

/** Height of the window's drawable: OpenGL counts rows from its bottom. */
i32 WindowHeight(WindowHandle window);

/** Bytes of one pixel of format @p f. */
u32 BytesPerPixel(const DDPIXELFORMAT& f);
/** The little-endian pixel of @p bytes bytes at @p p. */
u32 ReadPixel(const u8* p, u32 bytes);
/** Pixel @p pixel of format @p f as 8-bit red, green, blue and alpha; a format without alpha reads 255. */
void UnpackRgba(const DDPIXELFORMAT& f, u32 pixel, u8* rgba);

/** A pixel format of @p bits bits with the given flags and channel masks. */
inline DDPIXELFORMAT MakeFormat(u32 flags, u32 bits, u32 r, u32 g, u32 b, u32 a)
{
	DDPIXELFORMAT f = {};
	f.dwSize = sizeof(f);
	f.dwFlags = flags;
	f.dwRGBBitCount = bits;
	f.dwRBitMask = r;
	f.dwGBitMask = g;
	f.dwBBitMask = b;
	f.dwRGBAlphaBitMask = a;
	return f;
}
} // namespace D3dInternal
