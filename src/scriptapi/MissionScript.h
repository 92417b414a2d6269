/** @file
 * `CMissionScript` (class id 0x2004): the host of a level's mission script.
 */
#pragma once

#include "base/RefSerializable.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"

/**
 * The host of a level's mission script. So far its class id and registration; the rest follows with the class's own
 * code.
 */
class CMissionScript : public CRefSerializable
{
public:
	/** Node of the class registry (class id 0x2004). */
	static CClassRegistration classRegistration;

	CMissionScript() = default;

	/** 0x2004. */
	u32 GetTypeId() const override { return 0x2004; }
};
