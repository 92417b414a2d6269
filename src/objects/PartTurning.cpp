#include "objects/PartTurning.h"

#include "world/Active.h"
#include "world/ClassIds.h"

#include <cstdlib>

void CPartMount::SetArc(u8 restOfMount, u8 half, bool onBuilding)
{
	mountRestDirection = static_cast<i8>(restOfMount);
	halfRange = half;
	fullCircle = half == 128 ? 1 : 0;
	// A unit's part rests straight ahead when its arc includes straight ahead; a building's at its mount's rest.
	if (onBuilding || std::abs(static_cast<i32>(mountRestDirection)) - static_cast<i32>(halfRange) > 0)
	{
		restDirection = mountRestDirection;
	}
	else
	{
		restDirection = 0;
	}
}

namespace
{
/** @p offset (from the mount's rest direction, not wrapped) kept within the arc; answers the part's direction. */
u8 ClampToArc(const CPartMount& mount, i32 offset)
{
	const i32 half = mount.halfRange;
	if (offset > half)
	{
		offset = half;
	}
	else if (offset < -half)
	{
		offset = -half;
	}
	return static_cast<u8>(mount.mountRestDirection + offset);
}
} // namespace

i32 TurnToward(const CPartMount& mount, u8& direction, u8 current, u8 target)
{
	const i32 s = mount.turnStep;
	const i32 d = static_cast<i8>(static_cast<u8>(current - target));
	const i32 toTarget = static_cast<i8>(static_cast<u8>(target - current));
	if (mount.fullCircle)
	{
		if (std::abs(d) <= s)
		{
			direction = static_cast<u8>(direction + toTarget);
			return 1;
		}
		direction = static_cast<u8>(d > 0 ? direction - s : direction + s);
		return 0;
	}
	const i32 o = static_cast<i8>(static_cast<u8>(direction - static_cast<u8>(mount.mountRestDirection)));
	if (std::abs(d) <= s)
	{
		direction = ClampToArc(mount, o + toTarget);
		return 1;
	}
	const i32 t = static_cast<i8>(static_cast<u8>(o + toTarget));
	i32 step;
	if ((o >= 0) != (t >= 0))
	{
		// The target lies on the other side of the rest direction: go by the rest, never through the back.
		step = o >= 0 ? -s : s;
	}
	else
	{
		step = d > 0 ? -s : s;
	}
	direction = ClampToArc(mount, o + step);
	return 0;
}

i32 ReturnToRest(const CPartMount& mount, u8& direction)
{
	return TurnToward(mount, direction, direction, static_cast<u8>(mount.restDirection));
}

CActive* FindPartOwner(CWorldObject* part)
{
	CWorldObject* immediate = part ? part->carrier : nullptr;
	for (CWorldObject* holder = immediate; holder; holder = holder->carrier)
	{
		if (IsClassId(holder->GetTypeId(), eClassActive))
		{
			return dynamic_cast<CActive*>(holder);
		}
	}
	return dynamic_cast<CActive*>(immediate);
}
