/** @file
 * `CPlayerAI` (class id 0x804): a computer player.
 */
#pragma once

#include "base/RefSerializable.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"

/**
 * A computer player. So far its class id and registration; the rest follows with the class's own code.
 */
class CPlayerAI : public CRefSerializable
{
public:
	/** Node of the class registry (class id 0x804). */
	static CClassRegistration classRegistration;

	CPlayerAI() = default;

	/** 0x804. */
	u32 GetTypeId() const override { return 0x804; }
};
