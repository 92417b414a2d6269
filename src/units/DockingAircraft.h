/** @file
 * `CDockingAircraft` (class id 0x2040101): an aircraft that docks.
 */
#pragma once

#include "platform/Types.h"
#include "units/Aircraft.h"
#include "world/ClassRegistry.h"

/**
 * An aircraft that docks. So far its class id and registration; the rest follows with the class's own code.
 */
class CDockingAircraft : public CAircraft
{
public:
	/** Node of the class registry (class id 0x2040101). */
	static CClassRegistration classRegistration;

	CDockingAircraft() = default;

	/** 0x2040101. */
	u32 GetTypeId() const override { return 0x2040101; }
};
