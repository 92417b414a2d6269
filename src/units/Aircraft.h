/** @file
 * `CAircraft` (class id 0x40101): an aircraft.
 */
#pragma once

#include "platform/Types.h"
#include "world/Active.h"
#include "world/ClassRegistry.h"

/**
 * An aircraft. So far its class id and registration; the rest follows with the class's own code.
 */
class CAircraft : public CActive
{
public:
	/** Node of the class registry (class id 0x40101). */
	static CClassRegistration classRegistration;

	CAircraft() = default;

	/** 0x40101. */
	u32 GetTypeId() const override { return 0x40101; }
};
