/** @file
 * The mount of a part and its turning rules: how far a part may turn either side of its mount's rest direction, and
 * one turning step toward a target or back to rest that never passes through the back of a limited arc.
 */
#pragma once

#include "platform/Types.h"
#include "world/Position.h"

class CActive;
class CWorldObject;

/** What a part knows of its mount: the arc it may turn in, its elevation limits, where it sits on its carrier. */
struct CPartMount
{
	CActive* owner = nullptr;  ///< first active carrier up the chain (the immediate carrier when none); not counted
	u8 turnStep = 0;           ///< direction units per tick
	u8 elevationStep = 0;      ///< elevation units per tick
	i8 mountRestDirection = 0; ///< the carrier's rest direction for this mount
	i8 restDirection = 0;      ///< where the part returns when idle
	u8 halfRange = 128;        ///< how far the part may turn either side of the mount rest direction; 128 full circle
	i32 fullCircle = 1;        ///< 1 when the half range is 128
	i8 highestElevation = 0;   ///< upper elevation limit
	i8 lowestElevation = 0;    ///< lower elevation limit
	CPosition mountOffset;     ///< offset of the mount from the carrier's origin

	/** Sets the arc from the carrier's mount angles; the rest direction follows the carrier kind (@p onBuilding). */
	void SetArc(u8 restOfMount, u8 half, bool onBuilding);
};

/**
 * One turning step of a part whose own direction is @p direction (relative to its carrier): @p current is its absolute
 * direction and @p target the wanted absolute direction. Answers 1 when the part reached the target (clamped to the
 * arc's edge on a limited arc), 0 while it is still turning. A limited arc turns toward its rest side first when the
 * target lies across the back, so the part never sweeps through the back of its arc.
 */
i32 TurnToward(const CPartMount& mount, u8& direction, u8 current, u8 target);
/** One step of @p direction back to the rest direction by the rule of TurnToward; 1 when it has arrived. */
i32 ReturnToRest(const CPartMount& mount, u8& direction);
/** The first carrier up the chain of @p part whose class is an active object; the immediate carrier when none is. */
CActive* FindPartOwner(CWorldObject* part);
