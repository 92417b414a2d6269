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
	/** 1 while the transporter waits on its level and so can take units aboard. */
	i32 CanTakeUnits() const { return mode == eModeWaiting ? 1 : 0; }

	/** Transporter modes that the player's queries tell apart. */
	enum : i32
	{
		eModeWaiting = 0, ///< waits on its level for its next flight
		eModeDescending = 1,
		eModeTravelling = 2,
	};

	i32 mode = eModeWaiting;                   ///< what the transporter is doing
	CLevelPlayer* boundLevelPlayer = nullptr;  ///< the level-player it works for; not counted
	CLevelPlayer* targetLevelPlayer = nullptr; ///< the level-player it flies to; not counted
	i32 remainingDescent = 0;                  ///< height still to come down, in position units
	i32 remainingWait = 0;                     ///< ticks still to wait
	i32 remainingClimb = 0;                    ///< altitude change still to make, in position units
	i32 flightAltitude = 0;                    ///< the height it flies at
};
