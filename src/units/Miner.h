/** @file
 * `CMiner` (class id 0x4c00101): the mining vehicle.
 */
#pragma once

#include "platform/Types.h"
#include "units/MovingUnit.h"
#include "world/ClassRegistry.h"

/**
 * The mining vehicle. So far its class id and registration; the rest follows with the class's own code.
 */
class CMiner : public CMovingUnit
{
public:
	/** Node of the class registry (class id 0x4c00101). */
	static CClassRegistration classRegistration;

	CMiner() { roleFlags |= eRoleMiner; }

	/** 0x4c00101. */
	u32 GetTypeId() const override { return 0x4c00101; }
};
