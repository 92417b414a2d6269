// The part's mount, owner, directions and turning steps.
#include "objects/AttachedObject.h"
#include "world/Active.h"
#include "world/ClassIds.h"

namespace
{
/** Longest carrier chain followed (unit or building, part, sub-part; only damaged data makes a longer one). */
constexpr i32 MaxChain = 8;

/** The signed byte of @p value (directions wrap at 256). */
i32 Signed(i32 value)
{
	return static_cast<i8>(static_cast<u8>(value));
}

i32 Magnitude(i32 value)
{
	return value < 0 ? -value : value;
}
} // namespace

// Mount and owner.

void CAttachedObject::UpdateMount()
{
	if (subPart)
	{
		if (CAttachedObject* sub = dynamic_cast<CAttachedObject*>(subPart))
		{
			sub->UpdateMount();
		}
	}
	if (!carrier)
	{
		return;
	}
	u8 rest = 0;
	u8 half = FullCircle;
	carrier->GetPartMountOffset(this, mountOffset);
	carrier->GetPartMountAngles(this, rest, half);
	// A carrier whose model has no record for this mount answers 0: such a part is not held to an arc.
	if (half == 0)
	{
		half = FullCircle;
	}
	mountRestDirection = static_cast<i8>(rest);
	halfRange = half;
	fullCircle = half == FullCircle ? 1 : 0;
	// A unit's part rests straight ahead when its arc allows; a building's rests where its mount points.
	if (IsOfClass(GetOwner(), eClassBuilding))
	{
		restDirection = mountRestDirection;
	}
	else
	{
		restDirection = Magnitude(mountRestDirection) - halfRange <= 0 ? 0 : mountRestDirection;
	}
}

CWorldObject* CAttachedObject::GetOwner() const
{
	// The stored owner is not counted: it is trusted only while it is still on the carrier chain.
	CWorldObject* up = carrier;
	for (i32 depth = 0; up && depth < MaxChain; ++depth, up = up->carrier)
	{
		if (up == owner)
		{
			return owner;
		}
	}
	owner = carrier;
	up = carrier;
	for (i32 depth = 0; up && depth < MaxChain; ++depth, up = up->carrier)
	{
		if (IsOfClass(up, eClassActive))
		{
			owner = up;
			break;
		}
	}
	return owner;
}

CActive* CAttachedObject::GetActiveOwner() const
{
	CWorldObject* holder = GetOwner();
	return IsOfClass(holder, eClassActive) ? static_cast<CActive*>(holder) : nullptr;
}

// Directions.

u8 CAttachedObject::GetAbsoluteDirection()
{
	u8 sum = 0;
	GetWorldDirection(sum);
	return sum;
}

u8 CAttachedObject::GetCarrierDirection()
{
	return static_cast<u8>(GetAbsoluteDirection() - direction);
}

u8 CAttachedObject::GetCarrierDirectionWith(u8 topmost)
{
	u8 sum = 0;
	CWorldObject* up = carrier;
	for (i32 depth = 0; up && depth < MaxChain; ++depth, up = up->carrier)
	{
		sum = static_cast<u8>(sum + (up->carrier ? up->direction : topmost));
	}
	return sum;
}

u8 CAttachedObject::GetRelativeDirection()
{
	if (!carrier || carrier == GetOwner())
	{
		return direction;
	}
	return static_cast<u8>(direction + carrier->direction);
}

// Turning.

u8 CAttachedObject::ClampToArc(i32 offset) const
{
	// The offset is taken before it wraps, so that a step past the edge of the arc stops there instead of reaching
	// the other side through the back.
	if (offset > halfRange)
	{
		offset = halfRange;
	}
	else if (offset < -static_cast<i32>(halfRange))
	{
		offset = -static_cast<i32>(halfRange);
	}
	return static_cast<u8>(mountRestDirection + offset);
}

i32 CAttachedObject::TurnToward(u8 current, u8 target)
{
	const i32 d = Signed(current - target);
	const i32 toTarget = Signed(target - current);
	const i32 step = turnStep;
	if (fullCircle)
	{
		if (Magnitude(d) <= step)
		{
			direction = static_cast<u8>(direction + toTarget);
			return 1;
		}
		direction = static_cast<u8>(d > 0 ? direction - step : direction + step);
		return 0;
	}
	const i32 offset = Signed(direction - static_cast<u8>(mountRestDirection));
	if (Magnitude(d) <= step)
	{
		direction = ClampToArc(offset + toTarget);
		return 1;
	}
	// A target on the other side of the rest direction is reached through the front of the arc, never the back.
	const i32 targetOffset = Signed(offset + toTarget);
	const bool sameSide = (offset >= 0) == (targetOffset >= 0);
	const bool decrease = sameSide ? d > 0 : offset >= 0;
	direction = ClampToArc(decrease ? offset - step : offset + step);
	return 0;
}

i32 CAttachedObject::ReturnToRest()
{
	return TurnToward(direction, static_cast<u8>(restDirection));
}
