/** @file
 * `CLinkBeam` (class id 0x2100401): a beam that links two objects.
 */
#pragma once

#include "objects/Beam.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/ObjectPool.h"

#include <cstddef>

/** The pool that every CLinkBeam comes from. */
extern constinit CObjectPool LinkBeamPool;

/**
 * A beam that links two objects. So far its class id and registration; its memory comes from LinkBeamPool and goes back
 * there when the object is deleted (a reused slot is not cleared: the constructor sets every field); the rest follows
 * with the class's own code.
 */
class CLinkBeam : public CBeam
{
public:
	/** Node of the class registry (class id 0x2100401). */
	static CClassRegistration classRegistration;

	CLinkBeam() = default;

	/** 0x2100401. */
	u32 GetTypeId() const override { return 0x2100401; }

	/** The class LinkBeamPool's slots are sized for (a larger subclass cannot be registered). */
	typedef CLinkBeam PoolSlotClass;
	static void* operator new(std::size_t size) { return LinkBeamPool.Allocate(size); }
	static void operator delete(void* memory) { LinkBeamPool.Free(memory); }
};
