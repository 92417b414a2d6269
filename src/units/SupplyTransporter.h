/** @file
 * `CSupplyTransporter` (class id 0x1c00101): the supply transporter.
 */
#pragma once

#include "platform/Types.h"
#include "units/MovingUnit.h"
#include "world/ClassRegistry.h"

/**
 * The supply transporter. So far its class id and registration; the rest follows with the class's own code.
 */
class CSupplyTransporter : public CMovingUnit
{
public:
	/** Node of the class registry (class id 0x1c00101). */
	static CClassRegistration classRegistration;

	CSupplyTransporter() { roleFlags |= eRoleSupplyTransporter; }

	/** 0x1c00101. */
	u32 GetTypeId() const override { return 0x1c00101; }
};
