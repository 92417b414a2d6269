/** @file
 * `CWallSegment` (class id 0x10201): one segment of a wall.
 */
#pragma once

#include "objects/PassiveObject.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"

/**
 * One segment of a wall. So far its class id and registration; the rest follows with the class's own code.
 */
class CWallSegment : public CPassiveObject
{
public:
	/** Node of the class registry (class id 0x10201). */
	static CClassRegistration classRegistration;

	CWallSegment() = default;

	/** 0x10201. */
	u32 GetTypeId() const override { return 0x10201; }
};
