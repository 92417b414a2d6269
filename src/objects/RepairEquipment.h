/** @file
 * `CRepairEquipment` (class id 0x202): repair equipment.
 */
#pragma once

#include "objects/AttachedObject.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"

/**
 * Repair equipment. So far its class id and registration; the rest follows with the class's own code.
 */
class CRepairEquipment : public CAttachedObject
{
public:
	/** Node of the class registry (class id 0x202). */
	static CClassRegistration classRegistration;

	CRepairEquipment() = default;

	/** 0x202. */
	u32 GetTypeId() const override { return 0x202; }
};
