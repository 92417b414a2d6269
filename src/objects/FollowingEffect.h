/** @file
 * `CFollowingEffect` (class id 0x80401): an effect that follows an object.
 */
#pragma once

#include "objects/TransientObject.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/ObjectPool.h"

#include <cstddef>

/** The pool that every CFollowingEffect comes from. */
extern constinit CObjectPool FollowingEffectPool;

/**
 * An effect that follows an object. So far its class id and registration; its memory comes from FollowingEffectPool and
 * goes back there when the object is deleted (a reused slot is not cleared: the constructor sets every field); the rest
 * follows with the class's own code.
 */
class CFollowingEffect : public CTransientObject
{
public:
	/** Node of the class registry (class id 0x80401). */
	static CClassRegistration classRegistration;

	CFollowingEffect() = default;

	/** 0x80401. */
	u32 GetTypeId() const override { return 0x80401; }

	/** Makes the effect follow its target at a fixed offset (effect flags 0x28). */
	void SetFlags0x28() { effectFlags |= 0x28; }
	/** Sets the followed object (counted; null lets go). */
	void SetTarget(CWorldObject* object)
	{
		if (object)
		{
			object->AddRef();
		}
		CWorldObject* old = target;
		target = object;
		if (old)
		{
			old->Release();
		}
	}
	~CFollowingEffect() override { SetTarget(nullptr); }

	u32 effectFlags = 0;            ///< 0x28: follows the target at a fixed offset
	CWorldObject* target = nullptr; ///< the followed object; counted

	/** The class FollowingEffectPool's slots are sized for (a larger subclass cannot be registered). */
	typedef CFollowingEffect PoolSlotClass;
	static void* operator new(std::size_t size) { return FollowingEffectPool.Allocate(size); }
	static void operator delete(void* memory) { FollowingEffectPool.Free(memory); }
};
