/** @file
 * `CRepairer` (class id 0x20c00101): the repair vehicle.
 */
#pragma once

#include "platform/Types.h"
#include "units/MovingUnit.h"
#include "world/ClassRegistry.h"

/**
 * The repair vehicle. So far its class id and registration; the rest follows with the class's own code.
 */
class CRepairer : public CMovingUnit
{
public:
	/** Node of the class registry (class id 0x20c00101). */
	static CClassRegistration classRegistration;

	CRepairer() { roleFlags |= eRoleRepairer; }

	/** 0x20c00101. */
	u32 GetTypeId() const override { return 0x20c00101; }

	/** Takes the first repair equipment of the four part slots as the vehicle's equipment again. */
	void FindEquipment();

	CWorldObject* equipment = nullptr; ///< the equipment in use; held by its part slot, not counted here
};
