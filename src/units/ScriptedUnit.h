/** @file
 * `CScriptedUnit` (class id 0x400101): a unit driven by a unit script.
 */
#pragma once

#include "platform/Types.h"
#include "world/Active.h"
#include "world/ClassRegistry.h"

/**
 * A unit driven by a unit script. So far its class id and registration; the rest follows with the class's own code.
 */
class CScriptedUnit : public CActive
{
public:
	/** Node of the class registry (class id 0x400101). */
	static CClassRegistration classRegistration;

	CScriptedUnit() = default;

	/** 0x400101. */
	u32 GetTypeId() const override { return 0x400101; }
};
