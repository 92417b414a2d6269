/** @file
 * `CContainerTransporter` (class id 0x10c00101): the container transporter.
 */
#pragma once

#include "platform/Types.h"
#include "units/MovingUnit.h"
#include "world/ClassRegistry.h"

/**
 * The container transporter. So far its class id and registration; the rest follows with the class's own code.
 */
class CContainerTransporter : public CMovingUnit
{
public:
	/** Node of the class registry (class id 0x10c00101). */
	static CClassRegistration classRegistration;

	CContainerTransporter() { roleFlags |= eRoleContainerTransporter; }

	/** 0x10c00101. */
	u32 GetTypeId() const override { return 0x10c00101; }

	/** Takes the first container equipment of the four part slots as the vehicle's equipment again. */
	void FindEquipment();

	CWorldObject* equipment = nullptr; ///< the equipment in use; held by its part slot, not counted here
};
