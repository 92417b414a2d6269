/** @file
 * `CTextDrawRecord`: a draw record of the text drawing, taken from the draw-record pool.
 */
#pragma once

#include "world/ObjectPool.h"

#include <cstddef>

/** The pool of text draw records. */
extern constinit CObjectPool DrawRecordPool;

/**
 * A draw record of the text drawing. Taken from the draw-record pool and returned there by its deleting destructor
 * (a reused slot is not cleared: the constructor sets every field). So far only that; the record's contents follow
 * with the text drawing.
 */
class CTextDrawRecord
{
public:
	CTextDrawRecord() = default;
	virtual ~CTextDrawRecord() = default;

	/** The class DrawRecordPool's slots are sized for (a larger subclass cannot be registered). */
	typedef CTextDrawRecord PoolSlotClass;
	static void* operator new(std::size_t size) { return DrawRecordPool.Allocate(size); }
	static void operator delete(void* memory) { DrawRecordPool.Free(memory); }
};
