/** @file
 * `CMarkedActive` (class id 0x80101): a marked active object.
 */
#pragma once

#include "platform/Types.h"
#include "world/Active.h"
#include "world/ClassRegistry.h"

/**
 * A marked active object. So far its class id and registration; the rest follows with the class's own code.
 */
class CMarkedActive : public CActive
{
public:
	/** Node of the class registry (class id 0x80101). */
	static CClassRegistration classRegistration;

	CMarkedActive() = default;

	/** 0x80101. */
	u32 GetTypeId() const override { return 0x80101; }
};
