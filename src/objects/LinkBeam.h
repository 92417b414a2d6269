/** @file
 * `CLinkBeam` (class id 0x2100401): a beam that links two objects.
 */
#pragma once

#include "base/RefCounted.h"
#include "objects/Beam.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/ObjectPool.h"

#include <cstddef>

/** The pool that every CLinkBeam comes from. */
extern constinit CObjectPool LinkBeamPool;

class CRecordIo;

/**
 * A beam joining two moving objects at mesh anchor 45 of each (the building lifters that carry a building together).
 * Connect holds both objects and places the beam; Follow moves its ends with them every tick, keeping the offsets and
 * the heading taken at Connect; Disconnect lets go and takes the beam off the map. A player sees the beam only while
 * he sees both ends.
 *
 * Record after the beam's: object A, offset A (3 x 16-bit), object B, offset B.
 *
 * Its memory comes from LinkBeamPool and goes back there when the object is deleted (a reused slot is not cleared: the
 * constructor sets every field).
 */
class CLinkBeam : public CBeam
{
public:
	/** Node of the class registry (class id 0x2100401). */
	static CClassRegistration classRegistration;

	CLinkBeam() = default;

	/** Releases both objects. */
	~CLinkBeam() override;

	/** 0x2100401. */
	u32 GetTypeId() const override { return 0x2100401; }
	/** The beam record, then both objects with their offsets; a cut offset marks bad data. */
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** Releases and clears both objects. */
	void ReleaseReferences() override;
	/** Seen only when both objects are seen by @p mask. */
	i32 IsSeenBy(u16 mask) override;

	/** Holds @p a and @p b (counted) and places the beam from A's anchor 45 to B's (their positions without one). */
	void Connect(CWorldObject* a, CWorldObject* b);
	/** Moves both ends with the objects; the heading stays. */
	void Follow();
	/** Lets go of both objects and leaves the map. */
	void Disconnect();

	CRefHolder<CWorldObject> objectA;
	i16 offsetA[3] = {};
	CRefHolder<CWorldObject> objectB;
	i16 offsetB[3] = {};

	/** The class LinkBeamPool's slots are sized for (a larger subclass cannot be registered). */
	typedef CLinkBeam PoolSlotClass;
	static void* operator new(std::size_t size) { return LinkBeamPool.Allocate(size); }
	static void operator delete(void* memory) { LinkBeamPool.Free(memory); }

private:
	void WalkRecord(CRecordIo& io);
};
