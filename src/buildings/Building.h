/** @file
 * `CBuilding` (class id 0x10101): a building.
 */
#pragma once

#include "platform/Types.h"
#include "world/Active.h"
#include "world/ClassRegistry.h"

/**
 * A building. So far its class id and registration; the rest follows with the class's own code.
 */
class CBuilding : public CActive
{
public:
	/** Node of the class registry (class id 0x10101). */
	static CClassRegistration classRegistration;

	CBuilding() = default;

	/** 0x10101. */
	u32 GetTypeId() const override { return 0x10101; }

	i32 buildingKind = 0; ///< the building kind (16 and 25: buildings that units enter)

	/** 1 for the factory kinds 5, 6, 7 and 32. */
	i32 IsFactory() const
	{
		return buildingKind == 5 || buildingKind == 6 || buildingKind == 7 || buildingKind == 32 ? 1 : 0;
	}

	i32 switchedOn = 0; ///< 1 while the building is switched on
};
