/** @file
 * `CMissile` (class id 0x10401): a missile in flight.
 */
#pragma once

#include "objects/TransientObject.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/ObjectPool.h"

#include <cstddef>

/** The pool that every CMissile comes from. */
extern constinit CObjectPool MissilePool;

/**
 * A missile in flight. So far its class id and registration; its memory comes from MissilePool and goes back there when
 * the object is deleted (a reused slot is not cleared: the constructor sets every field); the rest follows with the
 * class's own code.
 */
class CMissile : public CTransientObject
{
public:
	/** Node of the class registry (class id 0x10401). */
	static CClassRegistration classRegistration;

	CMissile() = default;

	/** 0x10401. */
	u32 GetTypeId() const override { return 0x10401; }

	/** The missile's flight type, 1..18: 1 the laser missile, 3 and 12 the two that damage electronics. */
	i32 GetFlightType() const { return flightType; }

	i32 flightType = 0;
	CWorldObject* shooter = nullptr; ///< the object that launched the missile, or null; not counted here

	/** The class MissilePool's slots are sized for (a larger subclass cannot be registered). */
	typedef CMissile PoolSlotClass;
	static void* operator new(std::size_t size) { return MissilePool.Allocate(size); }
	static void operator delete(void* memory) { MissilePool.Free(memory); }
};
