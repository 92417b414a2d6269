/** @file
 * `CLinkedAircraft` (class id 0x1040101): a linked aircraft.
 */
#pragma once

#include "platform/Types.h"
#include "units/Aircraft.h"
#include "world/ClassRegistry.h"

/**
 * A linked aircraft. So far its class id and registration; the rest follows with the class's own code.
 */
class CLinkedAircraft : public CAircraft
{
public:
	/** Node of the class registry (class id 0x1040101). */
	static CClassRegistration classRegistration;

	CLinkedAircraft() = default;

	/** 0x1040101. */
	u32 GetTypeId() const override { return 0x1040101; }
};
