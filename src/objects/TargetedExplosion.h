/** @file
 * `CTargetedExplosion` (class id 0x1020401): an explosion that moves with an object while it plays.
 */
#pragma once

#include "objects/Explosion.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/ObjectPool.h"
#include "world/Position.h"

#include <cstddef>

/** The pool that every CTargetedExplosion comes from. */
extern constinit CObjectPool TargetedExplosionPool;

/**
 * An explosion that moves with an object while it plays: a hit effect on a target's surface, the muzzle flash of a
 * weapon on a moving carrier. Without rotate it follows the object's movement only; with rotate it also keeps its angle
 * and distance around the object as the object turns. It ends as soon as its object leaves the world.
 *
 * Its memory comes from TargetedExplosionPool and goes back there when the object is deleted (a reused slot is not
 * cleared: the constructor sets every field).
 */
class CTargetedExplosion : public CExplosion
{
public:
	/** Node of the class registry (class id 0x1020401). */
	static CClassRegistration classRegistration;

	CTargetedExplosion() = default;
	~CTargetedExplosion() override;

	/** 0x1020401. */
	u32 GetTypeId() const override { return 0x1020401; }

	/** The explosion record, then the followed object and how the explosion sits on it. */
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** Lets go of the followed object. */
	void ReleaseReferences() override;
	/** The explosion's tick, then the move with the object; 0 when it ended or its object has left the world. */
	i32 Update(i32 tickFlags) override;

	/** Follows @p object (counted); with @p rotateWithObject it keeps its place around the object as it turns. */
	void Attach(CWorldObject* object, i32 rotateWithObject);

	CWorldObject* followed = nullptr; ///< counted
	CPosition lastPosition;           ///< the followed object's position at the last update
	i32 rotate = 0;
	u8 objectHeading = 0; ///< the followed object's heading at the last update
	u8 angleOffset = 0;   ///< direction from the object to the explosion, relative to its heading
	u16 distance = 0;     ///< flat distance from the object to the explosion
	i16 heightOffset = 0; ///< explosion height - object height

	/** The items of the record after the explosion's, in record order, for Load and Save alike. */
	void WalkFollowRecord(CRecordIo& io);

	/** The class TargetedExplosionPool's slots are sized for (a larger subclass cannot be registered). */
	typedef CTargetedExplosion PoolSlotClass;
	static void* operator new(std::size_t size) { return TargetedExplosionPool.Allocate(size); }
	static void operator delete(void* memory) { TargetedExplosionPool.Free(memory); }
};
