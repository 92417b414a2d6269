/** @file
 * `CTransporter` (class id 0x4040101): a transport aircraft.
 */
#pragma once

#include "platform/Types.h"
#include "units/Aircraft.h"
#include "world/ClassRegistry.h"

/**
 * A transport aircraft. So far its class id, its registration and the return flight as the player calls it; the rest
 * follows with the class's own code.
 */
class CTransporter : public CAircraft
{
public:
	/** Node of the class registry (class id 0x4040101). */
	static CClassRegistration classRegistration;

	CTransporter() = default;

	/** 0x4040101. */
	u32 GetTypeId() const override { return 0x4040101; }

	/** Sends the transporter to its player's landing building; 0 when there is none. Until the flight code exists
	 * there never is one. */
	virtual i32 FlyToPlayerBase();
};
