/** @file
 * `CLaserWallBeam` (class id 0x1100401): the beam of a laser wall.
 */
#pragma once

#include "base/RefCounted.h"
#include "objects/Beam.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/ObjectPool.h"

#include <cstddef>

/** The pool that every CLaserWallBeam comes from. */
extern constinit CObjectPool LaserWallBeamPool;

/**
 * The beam between two linked laser-wall towers. The towers' code creates it, connects it between the towers' beam
 * points and keeps it in the tower's beam list, and removes it when the towers are unlinked; the beam itself only
 * holds both towers (counted) and runs the 11-tick cycle the effect renderer animates it by. Its memory comes from
 * LaserWallBeamPool and goes back there when the object is deleted (a reused slot is not cleared: the constructor sets
 * every field). Game thread, under the world lock.
 */
class CLaserWallBeam : public CBeam
{
public:
	/** Node of the class registry (class id 0x1100401). */
	static CClassRegistration classRegistration;

	/** Both towers null, the lifetime cycle at 10. */
	CLaserWallBeam();
	/** Releases both towers. */
	~CLaserWallBeam() override;

	/** 0x1100401. */
	u32 GetTypeId() const override { return 0x1100401; }
	/** The beam record, then tower A and tower B. */
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** 0: a beam is placed only by Connect. */
	i32 PlaceAtCell(i32 cellX, i32 cellY, i32 level, i32 newDirection, i32 mode) override;
	/** The lifetime runs 9, 8, ..., 0 and starts again at 10; the beam never leaves by itself. 1. */
	i32 Update(i32 tickFlags) override;
	/** A player sees the beam only when it sees both towers. */
	i32 IsSeenBy(u16 mask) override;

	/** Holds @p towerA and @p towerB and puts the beam on the map from @p start to @p end, heading towards the end.
	 * The caller (the tower) gives the beam points and records the beam with both towers. */
	void Connect(CWorldObject* towerA, CWorldObject* towerB, const CPosition& start, const CPosition& end);
	/** Takes the beam off the map when it is on it. */
	void RemoveIfPlaced();

	CRefHolder<CWorldObject> towerA;
	CRefHolder<CWorldObject> towerB;

	/** The class LaserWallBeamPool's slots are sized for (a larger subclass cannot be registered). */
	typedef CLaserWallBeam PoolSlotClass;
	static void* operator new(std::size_t size) { return LaserWallBeamPool.Allocate(size); }
	static void operator delete(void* memory) { LaserWallBeamPool.Free(memory); }
};
