/** @file
 * `CDebris` (class id 0x40401): debris thrown by a destroyed object.
 */
#pragma once

#include "objects/TransientObject.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/ObjectPool.h"
#include "world/Position.h"

#include <cstddef>

/** The pool that every CDebris comes from. */
extern constinit CObjectPool DebrisPool;

/**
 * Debris thrown by a destroyed object. So far its class id and registration; its memory comes from DebrisPool and goes
 * back there when the object is deleted (a reused slot is not cleared: the constructor sets every field); the rest
 * follows with the class's own code.
 */
class CDebris : public CTransientObject
{
public:
	/** Node of the class registry (class id 0x40401). */
	static CClassRegistration classRegistration;

	CDebris() = default;

	/** 0x40401. */
	u32 GetTypeId() const override { return 0x40401; }

	/** The class DebrisPool's slots are sized for (a larger subclass cannot be registered). */
	typedef CDebris PoolSlotClass;
	static void* operator new(std::size_t size) { return DebrisPool.Allocate(size); }
	static void operator delete(void* memory) { DebrisPool.Free(memory); }

	/** Places the debris at @p where with the three angles. */
	void Place(const CPosition& where, u8 newDirection, u8 newPitch, u8 newRoll);
};
