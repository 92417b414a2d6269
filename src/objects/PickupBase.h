/** @file
 * `CPickupBase` (class id 0x20201): a passive object that units drive onto and take.
 */
#pragma once

#include "base/RefCounted.h"
#include "objects/PassiveObject.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"

/**
 * A passive object that does not block its cell: every eleventh tick it looks whether an object stands on it and
 * hands that object to OnTaken (every sixth while something occupies the cell without taking it). The base class
 * simply disappears when taken.
 *
 * Save record after the CPassiveObject record: the check countdown (u8).
 */
class CPickupBase : public CPassiveObject
{
public:
	/** Node of the class registry (class id 0x20201). */
	static CClassRegistration classRegistration;

	CPickupBase() = default;

	/** 0x20201. */
	u32 GetTypeId() const override { return 0x20201; }
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** The look for a taker; the result of OnTaken when one is found (0: the pick-up is gone). */
	i32 Update(i32 tickFlags) override;
	/** 0: no object id. */
	i32 HasObjectId() override { return 0; }
	/** Nothing: a pick-up leaves no passage marks. */
	void RemoveFootprint() override {}
	/** 0. */
	i32 IsStatic() override { return 0; }
	/** Only minimap marks, never occupancy codes. */
	void MarkCells(i32 code, i32 x, i32 y, i32 level, i32 heading) override;

	/** The pick-up is killed; 0. */
	virtual i32 OnTaken(CWorldObject* taker);
	/** The first hittable, grounded object other than the pick-up standing on cell (@p x, @p y, @p level), held in
	 * @p out; 1 when found. */
	i32 FindTaker(i32 x, i32 y, i32 level, CRefHolder<CMapObject>& out);

	u8 checkCountdown = 10; ///< ticks to the next look
};
