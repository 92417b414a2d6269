/** @file
 * `CExplosion` (class id 0x20401): an explosion.
 */
#pragma once

#include "objects/TransientObject.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/ObjectPool.h"

#include <cstddef>

/** The pool that every CExplosion comes from. */
extern constinit CObjectPool ExplosionPool;

/**
 * An explosion. So far its class id and registration; its memory comes from ExplosionPool and goes back there when the
 * object is deleted (a reused slot is not cleared: the constructor sets every field); the rest follows with the class's
 * own code.
 */
class CExplosion : public CTransientObject
{
public:
	/** Node of the class registry (class id 0x20401). */
	static CClassRegistration classRegistration;

	CExplosion() = default;

	/** 0x20401. */
	u32 GetTypeId() const override { return 0x20401; }

	/** The class ExplosionPool's slots are sized for (a larger subclass cannot be registered). */
	typedef CExplosion PoolSlotClass;
	static void* operator new(std::size_t size) { return ExplosionPool.Allocate(size); }
	static void operator delete(void* memory) { ExplosionPool.Free(memory); }

	/** After placing: shows the explosion on its own level or on level 2, by its definition's flags. So far
	 * nothing. */
	void ApplyLayerFlags();
};
