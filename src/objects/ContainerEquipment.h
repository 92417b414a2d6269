/** @file
 * `CContainerEquipment` (class id 0x402): container equipment.
 */
#pragma once

#include "objects/AttachedObject.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"

/**
 * Container equipment. So far its class id and registration; the rest follows with the class's own code.
 */
class CContainerEquipment : public CAttachedObject
{
public:
	/** Node of the class registry (class id 0x402). */
	static CClassRegistration classRegistration;

	CContainerEquipment() = default;

	/** 0x402. */
	u32 GetTypeId() const override { return 0x402; }
};
