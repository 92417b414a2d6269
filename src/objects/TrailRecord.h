/** @file
 * `CTrailRecord`: one particle of a following effect, in the effect's linked list.
 */
#pragma once

#include "platform/Types.h"
#include "world/ObjectPool.h"

#include <cstddef>

class CModelPart;

/** The pool of particle records. */
extern constinit CObjectPool TrailPool;

/**
 * One particle that a following effect emitted: where it is, which of the effect's three models it shows (counted)
 * and how long it still lives. Taken from the trail pool and returned to it when the effect drops it or is destroyed
 * (a reused slot is not cleared: the constructor sets every field).
 */
class CTrailRecord
{
public:
	CTrailRecord() = default;
	/** Releases the model. */
	~CTrailRecord();
	CTrailRecord(const CTrailRecord&) = delete;
	CTrailRecord& operator=(const CTrailRecord&) = delete;

	/** The class TrailPool's slots are sized for (a larger subclass cannot be registered). */
	typedef CTrailRecord PoolSlotClass;
	static void* operator new(std::size_t size) { return TrailPool.Allocate(size); }
	static void operator delete(void* memory) { TrailPool.Free(memory); }

	/** Holds @p newModel (a reference added), releasing the one held. */
	void SetModel(CModelPart* newModel);

	u16 x = 0;
	u16 y = 0;
	u16 z = 0;
	u8 heading = 0;
	u8 modelIndex = 0;           ///< 0..2, which of the effect's models
	CModelPart* model = nullptr; ///< counted
	u16 ticksLeft = 0;
	u16 lifetime = 0;
	CTrailRecord* next = nullptr; ///< the next (older) particle
};
