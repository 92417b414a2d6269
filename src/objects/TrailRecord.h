/** @file
 * `CTrailRecord`: one record of the trail that a following effect keeps in a linked list.
 */
#pragma once

#include "world/ObjectPool.h"

#include <cstddef>

/** The pool of trail records. */
extern constinit CObjectPool TrailPool;

/**
 * One trail record of a following effect, linked to the next. Taken from the trail pool and returned to it when the
 * effect drops it or is destroyed (a reused slot is not cleared: the constructor sets every field). So far only the
 * link; the record's contents follow with the effect's code.
 */
class CTrailRecord
{
public:
	CTrailRecord() = default;

	/** The class TrailPool's slots are sized for (a larger subclass cannot be registered). */
	typedef CTrailRecord PoolSlotClass;
	static void* operator new(std::size_t size) { return TrailPool.Allocate(size); }
	static void operator delete(void* memory) { TrailPool.Free(memory); }

	CTrailRecord* next = nullptr; ///< the next record of the trail
};
