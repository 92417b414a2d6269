/** @file
 * `CTransientObject` (class id 0x401): a short-lived map object (missiles, explosions, debris, effects, beams).
 */
#pragma once

#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/MapObject.h"

class CStream;

/**
 * A short-lived map object (missiles, explosions, debris, effects, beams): a map object with a lifetime in game ticks
 * that counts down once per tick and takes the object off the map when it runs out. A lifetime of 0 or less does not
 * count down. The renderer reads both lifetime words to know how far the object's effect animation has gone.
 *
 * Save record after the CMapObject record: lifetimeRemaining, lifetimeTotal (u32 each).
 *
 * Game thread (and the main thread while it draws) under the world semaphore.
 */
class CTransientObject : public CMapObject
{
public:
	/** Node of the class registry (class id 0x401). */
	static CClassRegistration classRegistration;

	CTransientObject() = default;

	/** 0x401. */
	u32 GetTypeId() const override { return 0x401; }
	/** The CMapObject record (failure: 0), then the two lifetime words. 1. */
	[[nodiscard]] int Load(CStream& stream) override;
	/** The CMapObject record, then the two lifetime words. */
	[[nodiscard]] int Save(CStream& stream) override;
	/** The CMapObject initialisation: 1, or 0 for a definition that does not exist. */
	[[nodiscard]] int InitFromDefinition(i32 id) override;
	/** Counts the lifetime down when it is above 0; at 0 the object leaves the map (RemoveFromMap 0) and the answer is
	 * 0 so that the level map drops it. Otherwise 1. The model animation is not stepped. */
	i32 Update(i32 tickFlags) override;

	/** Sets both lifetime words to @p ticks. 1. */
	virtual i32 SetLifetime(i32 ticks);
	/** The flash level 0..15 the renderer takes the largest of per view over the objects it draws; 0 here. */
	virtual i32 GetFlashLevel() { return 0; }

	/**
	 * How far the effect animation has gone, 0..@p scale: (total - remaining) x scale / total. 0 while the total is 0
	 * or less (an object drawn before it was given a lifetime, or one that does not count down), so that no caller
	 * divides by 0.
	 */
	i32 GetLifetimeProgress(i32 scale) const;

	i32 lifetimeRemaining = 0; ///< ticks left; 0 or less: the object does not count down
	i32 lifetimeTotal = 0;     ///< the value the lifetime started from
};
