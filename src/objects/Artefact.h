/** @file
 * `CArtefact` (class id 0x1020201): an artefact to be picked up.
 */
#pragma once

#include "objects/PickupBase.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"

/**
 * An artefact to be picked up. So far its class id and registration; the rest follows with the class's own code.
 */
class CArtefact : public CPickupBase
{
public:
	/** Node of the class registry (class id 0x1020201). */
	static CClassRegistration classRegistration;

	CArtefact() = default;

	/** 0x1020201. */
	u32 GetTypeId() const override { return 0x1020201; }
};
