/** @file
 * `CScreenQuad`: one textured screen rectangle of a window's visual, taken from the draw-record pool.
 */
#pragma once

#include "platform/Types.h"
#include "world/ObjectPool.h"

#include <cstddef>

class CTexture;

/** The pool of screen quads (48-byte slots). */
extern constinit CObjectPool DrawRecordPool;

/**
 * One textured rectangle: frame parts, glyphs, selection and caret of a window visual. Taken from the draw-record
 * pool and returned there by its destructor (a reused slot is not cleared: the constructors set every field). Holds
 * one counted reference to its texture, or null for an invisible quad (a blank keeps one so that caret and hit tests
 * find it).
 */
class CScreenQuad
{
public:
	CScreenQuad() = default;
	/** A copy holds a reference of its own to the texture. */
	CScreenQuad(const CScreenQuad& other);
	CScreenQuad& operator=(const CScreenQuad&) = delete;
	~CScreenQuad();

	/** Replaces the texture, adding a reference to @p replacement. */
	void SetTexture(CTexture* replacement);
	/** Moves the destination by (dx, dy). */
	void Offset(i32 dx, i32 dy)
	{
		left += dx;
		right += dx;
		top += dy;
		bottom += dy;
	}

	CTexture* texture = nullptr;
	i32 left = 0, top = 0, right = 0, bottom = 0;
	float u0 = 0, u1 = 0, v0 = 0, v1 = 0;
	u32 colour = 0xFFFFFFFF;
	/** Bits 0-14 the texture frame, bit 15 draw without bilinear filtering. */
	u16 frame = 0;

	/** The class DrawRecordPool's slots are sized for. */
	typedef CScreenQuad PoolSlotClass;
	static void* operator new(std::size_t size) { return DrawRecordPool.Allocate(size); }
	static void operator delete(void* memory) { DrawRecordPool.Free(memory); }
};
static_assert(sizeof(CScreenQuad) == 48, "a screen quad fills one 48-byte pool slot");
