/** @file
 * `CSpecialEquipment` (class id 0x802): special equipment.
 */
#pragma once

#include "objects/AttachedObject.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"

/**
 * Special equipment. So far its class id and registration; the rest follows with the class's own code.
 */
class CSpecialEquipment : public CAttachedObject
{
public:
	/** Node of the class registry (class id 0x802). */
	static CClassRegistration classRegistration;

	CSpecialEquipment() = default;

	/** 0x802. */
	u32 GetTypeId() const override { return 0x802; }
};
