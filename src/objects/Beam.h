/** @file
 * `CBeam` (class id 0x100401): a beam between two points.
 */
#pragma once

#include "objects/TransientObject.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"

/**
 * A beam between two points. So far its class id and registration; the rest follows with the class's own code.
 */
class CBeam : public CTransientObject
{
public:
	/** Node of the class registry (class id 0x100401). */
	static CClassRegistration classRegistration;

	CBeam() = default;

	/** 0x100401. */
	u32 GetTypeId() const override { return 0x100401; }
};
