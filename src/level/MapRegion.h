/** @file
 * `CMapRegion`: a region record of the level map, taken from the region pool.
 */
#pragma once

#include "base/RefCounted.h"
#include "world/ObjectPool.h"

#include <cstddef>

/** The pool of region records. */
extern constinit CObjectPool RegionPool;

/**
 * A region record of a level map (a counted object). Its memory comes from the region pool and goes back there when
 * the last reference is released. So far only that; the region's contents follow with the level code.
 */
class CMapRegion : public CRefCounted
{
public:
	CMapRegion() = default;

	/** The class RegionPool's slots are sized for (a larger subclass cannot be registered). */
	typedef CMapRegion PoolSlotClass;
	static void* operator new(std::size_t size) { return RegionPool.Allocate(size); }
	static void operator delete(void* memory) { RegionPool.Free(memory); }
};
