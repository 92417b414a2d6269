/** @file
 * `CPickupBase` (class id 0x20201): an object that units pick up.
 */
#pragma once

#include "objects/PassiveObject.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"

/**
 * An object that units pick up. So far its class id and registration; the rest follows with the class's own code.
 */
class CPickupBase : public CPassiveObject
{
public:
	/** Node of the class registry (class id 0x20201). */
	static CClassRegistration classRegistration;

	CPickupBase() = default;

	/** 0x20201. */
	u32 GetTypeId() const override { return 0x20201; }
};
