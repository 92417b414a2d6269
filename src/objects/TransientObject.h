/** @file
 * `CTransientObject` (class id 0x401): a short-lived map object (missiles, explosions, debris, effects, beams).
 */
#pragma once

#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/MapObject.h"

/**
 * A short-lived map object (missiles, explosions, debris, effects, beams). So far its class id and registration; the
 * rest follows with the class's own code.
 */
class CTransientObject : public CMapObject
{
public:
	/** Node of the class registry (class id 0x401). */
	static CClassRegistration classRegistration;

	CTransientObject() = default;

	/** 0x401. */
	u32 GetTypeId() const override { return 0x401; }
};
