/** @file
 * `CTargetedExplosion` (class id 0x1020401): an explosion aimed at a target.
 */
#pragma once

#include "objects/Explosion.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/ObjectPool.h"

#include <cstddef>

/** The pool that every CTargetedExplosion comes from. */
extern constinit CObjectPool TargetedExplosionPool;

/**
 * An explosion aimed at a target. So far its class id and registration; its memory comes from TargetedExplosionPool and
 * goes back there when the object is deleted (a reused slot is not cleared: the constructor sets every field); the rest
 * follows with the class's own code.
 */
class CTargetedExplosion : public CExplosion
{
public:
	/** Node of the class registry (class id 0x1020401). */
	static CClassRegistration classRegistration;

	CTargetedExplosion() = default;

	/** 0x1020401. */
	u32 GetTypeId() const override { return 0x1020401; }

	/** The class TargetedExplosionPool's slots are sized for (a larger subclass cannot be registered). */
	typedef CTargetedExplosion PoolSlotClass;
	static void* operator new(std::size_t size) { return TargetedExplosionPool.Allocate(size); }
	static void operator delete(void* memory) { TargetedExplosionPool.Free(memory); }
};
