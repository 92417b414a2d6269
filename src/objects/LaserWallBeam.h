/** @file
 * `CLaserWallBeam` (class id 0x1100401): the beam of a laser wall.
 */
#pragma once

#include "objects/Beam.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/ObjectPool.h"

#include <cstddef>

/** The pool that every CLaserWallBeam comes from. */
extern constinit CObjectPool LaserWallBeamPool;

/**
 * The beam of a laser wall. So far its class id and registration; its memory comes from LaserWallBeamPool and goes back
 * there when the object is deleted (a reused slot is not cleared: the constructor sets every field); the rest follows
 * with the class's own code.
 */
class CLaserWallBeam : public CBeam
{
public:
	/** Node of the class registry (class id 0x1100401). */
	static CClassRegistration classRegistration;

	CLaserWallBeam() = default;

	/** 0x1100401. */
	u32 GetTypeId() const override { return 0x1100401; }

	/** The class LaserWallBeamPool's slots are sized for (a larger subclass cannot be registered). */
	typedef CLaserWallBeam PoolSlotClass;
	static void* operator new(std::size_t size) { return LaserWallBeamPool.Allocate(size); }
	static void operator delete(void* memory) { LaserWallBeamPool.Free(memory); }
};
