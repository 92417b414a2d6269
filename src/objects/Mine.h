/** @file
 * `CMine` (class id 0x801): a mine.
 */
#pragma once

#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/MapObject.h"
#include "world/ObjectPool.h"

#include <cstddef>

/** The pool that every CMine comes from. */
extern constinit CObjectPool MinePool;

/**
 * A mine. So far its class id and registration; its memory comes from MinePool and goes back there when the object is
 * deleted (a reused slot is not cleared: the constructor sets every field); the rest follows with the class's own code.
 */
class CMine : public CMapObject
{
public:
	/** Node of the class registry (class id 0x801). */
	static CClassRegistration classRegistration;

	CMine() = default;

	/** 0x801. */
	u32 GetTypeId() const override { return 0x801; }

	/** The class MinePool's slots are sized for (a larger subclass cannot be registered). */
	typedef CMine PoolSlotClass;
	static void* operator new(std::size_t size) { return MinePool.Allocate(size); }
	static void operator delete(void* memory) { MinePool.Free(memory); }
};
