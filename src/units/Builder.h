/** @file
 * `CBuilder` (class id 0x2c00101): the builder vehicle.
 */
#pragma once

#include "platform/Types.h"
#include "units/MovingUnit.h"
#include "world/ClassRegistry.h"

/**
 * The builder vehicle. So far its class id and registration; the rest follows with the class's own code.
 */
class CBuilder : public CMovingUnit
{
public:
	/** Node of the class registry (class id 0x2c00101). */
	static CClassRegistration classRegistration;

	CBuilder() = default;

	/** 0x2c00101. */
	u32 GetTypeId() const override { return 0x2c00101; }
};
