/** @file
 * `CDockingAircraft` (class id 0x2040101): an aircraft that docks.
 */
#pragma once

#include "base/RefCounted.h"
#include "platform/Types.h"
#include "units/Aircraft.h"
#include "world/ClassRegistry.h"

/**
 * An aircraft that docks. So far its class id and registration, its home building, its mode and load as the air
 * transport reads them, and the wait between two levels; the flight itself follows with the class's own code.
 *
 * Ownership: the home building is a counted reference, dropped by ReleaseReferences and the destructor.
 */
class CDockingAircraft : public CAircraft
{
public:
	/** Node of the class registry (class id 0x2040101). */
	static CClassRegistration classRegistration;

	CDockingAircraft() = default;

	/** 0x2040101. */
	u32 GetTypeId() const override { return 0x2040101; }

	/** Makes @p building (or null) the building the aircraft lands at and belongs to (a counted reference). */
	virtual void SetHomeBuilding(CWorldObject* building);
	/** The home building, or null. */
	CWorldObject* GetHomeBuilding() const { return homeBuilding.Get(); }
	/** Holds the aircraft for @p ticks ticks (the flight between two levels); Update answers 1 once they passed. */
	void WaitForTransfer(i32 ticks) { transferWait = ticks > 0 ? ticks : 0; }
	/** While a transfer wait runs: counts it down and answers 1 at its end, 0 before; otherwise the aircraft's
	 * update. */
	i32 Update(i32 tickFlags) override;
	/** Drops the home building, then the aircraft's references. */
	void ReleaseReferences() override;

	i32 mode = 0;         ///< what the aircraft is doing; the air transport branches on it
	i32 load = 0;         ///< resources on board
	i32 transferWait = 0; ///< ticks left of the flight between two levels

private:
	CRefHolder<CWorldObject> homeBuilding; ///< the building it lands at
};
