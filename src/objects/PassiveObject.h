/** @file
 * `CPassiveObject` (class id 0x201): a map object without an owner's will (walls, pick-ups, artefacts and the like).
 */
#pragma once

#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/MapObject.h"

/**
 * A map object without an owner's will (walls, pick-ups, artefacts and the like). So far its class id and registration;
 * the rest follows with the class's own code.
 */
class CPassiveObject : public CMapObject
{
public:
	/** Node of the class registry (class id 0x201). */
	static CClassRegistration classRegistration;

	CPassiveObject() = default;

	/** 0x201. */
	u32 GetTypeId() const override { return 0x201; }
};
