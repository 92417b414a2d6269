/** @file
 * What the player asks of its aircraft: the transporter that carries units and money between its levels, and the
 * resource aircraft of its air transport. The aircraft classes implement it; the player reaches it from the world
 * object.
 */
#pragma once

#include "platform/Types.h"

class CLevelPlayer;
class CWorldObject;

/** The player's transporter. Game thread, under the world semaphore. */
class CPlayerTransporter
{
public:
	/** Transport states the player's queries tell apart. */
	enum : i32
	{
		eModeWaiting = 0,    ///< in transit, off the map
		eModeDescending = 1, ///< landing
		eModeTravelling = 2, ///< taking off
		eModeLanded = 3,
		eModeUnloading = 4,
		eModePause = 5,
	};

	/** The transport state. */
	virtual i32 GetTransportMode() const = 0;
	/** The destination level player, or null. */
	virtual CLevelPlayer* GetTargetLevelPlayer() const = 0;
	/** Lands at the destination's transport centre; 0 (nothing else changed) when there is none. */
	virtual i32 FlyToPlayerBase() = 0;
	/** Flies in from above the landing anchor of @p centre, a building. */
	virtual void FlyToTransportCenter(CWorldObject* centre) = 0;
	/** Clears the destination (and the player's view of it) when it is @p levelPlayer, which goes away. */
	virtual void ForgetLevelPlayer(const CLevelPlayer* levelPlayer) = 0;

	// The player's view of the flight, kept up to date by the transporter (not saved).
	CLevelPlayer* boundLevelPlayer = nullptr; ///< the level player it flies to (states 0, 2), else its owner
	i32 remainingDescent = 0;                 ///< height still to come down while landing
	i32 remainingWait = 0;                    ///< ticks still in transit
	i32 remainingClimb = 0;                   ///< height still to climb while taking off
	i32 flightAltitude = 0;                   ///< the altitude it flies at

protected:
	~CPlayerTransporter() = default;
};

/** A resource aircraft of the player's air transport. Game thread, under the world semaphore. */
class CPlayerDockingAircraft
{
public:
	/** Makes @p building (or null) the building of the current leg and flies to its landing anchor. */
	virtual void SetHomeBuilding(CWorldObject* building) = 0;
	/** The home building, or null. */
	virtual CWorldObject* GetHomeBuilding() const = 0;
	/** The player's wait for the flight between two levels, @p ticks long. */
	virtual void WaitForTransfer(i32 ticks) = 0;
	/** The docking state. */
	virtual i32 GetDockingState() const = 0;
	/** Resources on board. */
	virtual i32 GetLoad() const = 0;

protected:
	~CPlayerDockingAircraft() = default;
};
