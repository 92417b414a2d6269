/** @file
 * `CMovingUnit` (class id 0xc00101): a vehicle that moves and follows paths.
 */
#pragma once

#include "platform/Types.h"
#include "units/ScriptedUnit.h"
#include "world/ClassRegistry.h"

/**
 * A vehicle that moves and follows paths. So far its class id and registration; the rest follows with the class's own
 * code.
 */
class CMovingUnit : public CScriptedUnit
{
public:
	/** Node of the class registry (class id 0xc00101). */
	static CClassRegistration classRegistration;

	CMovingUnit() = default;

	/** 0xc00101. */
	u32 GetTypeId() const override { return 0xc00101; }
};

/** 1 land, 2 water, 3 flying: 1 unless the definition's class is a moving-unit class (mask 0xc00101); then by the
 * chassis bits ((word 38 >> 3) & 7): 2 gives 2, 3 to 5 give 3, others 1. */
i32 GetMovementDomain(i32 definitionId);
