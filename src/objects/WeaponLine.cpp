// The weapon's geometry and line of fire: base point, muzzles, distances and angles, the trace through the world, the
// trajectory tests by kind and the reachability answer with its cache.
#include "base/AngleTables.h"
#include "base/PortableMaths.h"
#include "level/LevelMap.h"
#include "objects/Weapon.h"
#include "world/Active.h"
#include "world/ArcTangentTable.h"
#include "world/CellGrid.h"
#include "world/CellLine.h"
#include "world/CellQueries.h"
#include "world/ClassIds.h"
#include "world/MapObject.h"
#include "world/ModelPart.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

u8 DirectionOf(i32 dx, i32 dy)
{
	if (dx == 0)
	{
		return dy > 0 ? 128 : 0;
	}
	if (dy == 0)
	{
		return dx > 0 ? 64 : 192;
	}
	const i32 ax = std::abs(dx);
	const i32 ay = std::abs(dy);
	// The angle from the y axis toward the x axis within the quadrant.
	const i32 a = ax <= ay ? ArcTangentTable[(256 * ax) / ay] : 64 - ArcTangentTable[(256 * ay) / ax];
	if (dx > 0)
	{
		return static_cast<u8>(dy < 0 ? a : 128 - a);
	}
	return static_cast<u8>(dy > 0 ? 128 + a : 256 - a);
}

i8 ElevationOf(i32 dz, i32 flat)
{
	const i32 rise = std::abs(dz);
	flat = std::abs(flat);
	if (rise == 0)
	{
		return 0;
	}
	const i32 angle = rise <= flat ? ArcTangentTable[(256 * rise) / flat] : 64 - ArcTangentTable[(256 * flat) / rise];
	return static_cast<i8>(dz < 0 ? -angle : angle);
}

namespace
{
/** The height of @p point without its level bits. */
i32 Height(const CPosition& point)
{
	return point.z & 0x1FFF;
}

/** The spatial distance between two points. */
i32 Between(const CPosition& a, const CPosition& b)
{
	return OctagonalLength3(a.x - b.x, a.y - b.y, Height(a) - Height(b));
}

/** @p offset (x, y in the frame of heading 0) turned to heading @p heading. */
void Turn(i32& x, i32& y, u8 heading)
{
	const double s = SinTable[heading];
	const double c = CosTable[heading];
	const i32 tx = static_cast<i32>(std::lround(x * c - y * s));
	const i32 ty = static_cast<i32>(std::lround(x * s + y * c));
	x = tx;
	y = ty;
}

/** What one point of a path meets. */
enum EStep
{
	eStepFree = 0,
	eStepImpact = 3,
	eStepOutside = 4,
};

/**
 * One point of a path: outside the level's rectangle, under the ground (the object is then null), on an object other
 * than @p shooter (not counted), or free.
 */
EStep TestPathPoint(const CPosition& point, CActive* shooter, CWorldObject*& object)
{
	object = nullptr;
	const i32 x = point.x >> 8;
	const i32 y = point.y >> 8;
	const i32 level = point.z >> 13;
	CLevelMap* map = shooter ? shooter->GetLevelMap() : nullptr;
	if (!IsGridCell(x, y, level) || (map && !map->Contains(x, y)))
	{
		return eStepOutside;
	}
	if (level == 0)
	{
		CPosition ground = point;
		if (SnapPointToGround(ground) > Height(point))
		{
			return eStepImpact;
		}
	}
	CMapObjectHolder holder;
	if (CMapObject* found = FindTargetInCell(x, y, level, holder))
	{
		CPosition top;
		found->GetTopPosition(top);
		// Shots and effects in flight do not stop a line of fire.
		if (found != static_cast<CWorldObject*>(shooter) && !IsClassId(found->GetTypeId(), eClassTransientObject) &&
			Height(point) >= Height(found->position) && Height(point) <= Height(top))
		{
			object = found;
			return eStepImpact;
		}
	}
	return eStepFree;
}

/** A walk of 64-unit steps from @p from toward @p to, in 8-bit fixed point. */
struct CLineWalk
{
	i64 x, y, z;    ///< current point x 256
	i64 sx, sy, sz; ///< step x 256
	i32 steps;      ///< steps to walk
	u16 levelBits;

	CLineWalk(const CPosition& from, const CPosition& to, i32 length, i32 stepLength)
	{
		x = static_cast<i64>(from.x) << 8;
		y = static_cast<i64>(from.y) << 8;
		z = static_cast<i64>(Height(from)) << 8;
		levelBits = static_cast<u16>(from.z & 0xE000);
		const i64 n = length > 0 ? length : 1;
		sx = (static_cast<i64>(to.x) - from.x) * stepLength * 256 / n;
		sy = (static_cast<i64>(to.y) - from.y) * stepLength * 256 / n;
		sz = (static_cast<i64>(Height(to)) - Height(from)) * stepLength * 256 / n;
		steps = length > 0 ? (length + 256) / 64 : 0;
	}
	/** The current point; a height below 0 counts as 0. */
	CPosition Point() const
	{
		CPosition p;
		p.x = static_cast<u16>(x >> 8);
		p.y = static_cast<u16>(y >> 8);
		const i64 h = z < 0 ? 0 : (z >> 8);
		p.z = static_cast<u16>(levelBits | (h & 0x1FFF));
		return p;
	}
	void Step()
	{
		x += sx;
		y += sy;
		z += sz;
	}
};

/** The Euclidean length of @p to - @p from (heights without level bits), rounded. */
i32 LineLength(const CPosition& from, const CPosition& to)
{
	const double dx = static_cast<double>(to.x) - from.x;
	const double dy = static_cast<double>(to.y) - from.y;
	const double dz = static_cast<double>(Height(to)) - Height(from);
	return static_cast<i32>(std::lround(std::sqrt(dx * dx + dy * dy + dz * dz)));
}

/** The point of an arc path: up to @p mid in the first half of the steps, then on to @p to. */
CPosition ArcPoint(const CPosition& from, const CPosition& mid, const CPosition& to, i32 step, i32 half)
{
	const CPosition& a = step <= half ? from : mid;
	const CPosition& b = step <= half ? mid : to;
	const i32 i = step <= half ? step : step - half;
	const i32 count = half > 0 ? half : 1;
	CPosition p;
	p.x = static_cast<u16>(a.x + (static_cast<i32>(b.x) - a.x) * i / count);
	p.y = static_cast<u16>(a.y + (static_cast<i32>(b.y) - a.y) * i / count);
	i32 h = Height(a) + (Height(b) - Height(a)) * i / count;
	h = h < 0 ? 0 : (h > 0x1FFF ? 0x1FFF : h);
	p.z = static_cast<u16>((from.z & 0xE000) | h);
	return p;
}

/** The top of the arc of launch elevation @p launch over the line from @p from to @p to (elevation @p line). */
CPosition ArcMidpoint(const CPosition& from, const CPosition& to, i32 launch, i32 line)
{
	CPosition mid;
	mid.x = static_cast<u16>((static_cast<i32>(from.x) + to.x) / 2);
	mid.y = static_cast<u16>((static_cast<i32>(from.y) + to.y) / 2);
	i32 h = (Height(from) + Height(to)) / 2;
	const double angle = (launch - line) * 2.0 * 3.14159265358979323846 / 256.0;
	const double sine = PortableSin(angle);
	if (sine > 1e-6 || sine < -1e-6)
	{
		const i32 halfFlat = OctagonalLength(to.x - from.x, to.y - from.y) / 2;
		h += static_cast<i32>(std::lround((1.0 - PortableCos(angle)) / sine * halfFlat));
	}
	h = h < 0 ? 0 : (h > 0x1FFF ? 0x1FFF : h);
	mid.z = static_cast<u16>((from.z & 0xE000) | h);
	return mid;
}
} // namespace

bool CWeapon::InRange(const CPosition& from, const CPosition& to, i32 slack)
{
	const i32 distance = kind == 8 || kind == 11 ? OctagonalLength(to.x - from.x, to.y - from.y) : Between(from, to);
	return distance <= GetRange() + slack;
}

u8 CWeapon::GetCarrierDirection()
{
	u8 sum = 0;
	for (CWorldObject* holder = carrier; holder; holder = holder->carrier)
	{
		sum = static_cast<u8>(sum + holder->direction);
	}
	return sum;
}

u8 CWeapon::GetAbsoluteDirection()
{
	return static_cast<u8>(direction + GetCarrierDirection());
}

void CWeapon::GetBasePoint(CPosition& out, u8& outHeading)
{
	CActive* owner = GetActiveOwner();
	if (owner)
	{
		owner->GetFiringPosition(out, outHeading);
	}
	else
	{
		GetWorldPosition(out);
		outHeading = direction;
	}
	i32 raise = static_cast<i16>(mountOffset.z);
	if (kind == 3 || kind == 4 || kind == 5 || (weaponFlags & eWeaponOnBuilding))
	{
		raise += barrelHeight;
	}
	out.z = static_cast<u16>(out.z + raise);
}

void CWeapon::GetMuzzle(i32 barrel, bool withBarrel, CPosition& out, u8& outHeading, u8& outElevation)
{
	i32 x = static_cast<i16>(mountOffset.x);
	i32 y = static_cast<i16>(mountOffset.y);
	i32 z = static_cast<i16>(mountOffset.z);
	if (withBarrel && model)
	{
		const CModelVector& gun = model->GunPoints[(barrel < 0 ? 0 : barrel) % 4];
		i32 bx = static_cast<i32>(std::lround(gun.x * 256.0f));
		i32 by = static_cast<i32>(std::lround(gun.y * 256.0f));
		Turn(bx, by, GetRelativeDirection());
		x += bx;
		y += by;
		z += static_cast<i32>(std::lround(gun.z * 256.0f));
	}
	CPosition base;
	u8 ownerDirection = 0;
	if (GetActiveOwner())
	{
		base = GetActiveOwner()->position;
		ownerDirection = GetActiveOwner()->direction;
	}
	else
	{
		GetWorldPosition(base);
	}
	Turn(x, y, ownerDirection);
	out.x = static_cast<u16>(base.x + x);
	out.y = static_cast<u16>(base.y + y);
	out.z = static_cast<u16>(base.z + z);
	outHeading = GetAbsoluteDirection();
	outElevation = pitch;
}

void CWeapon::TraceLine(const CPosition& from, const CPosition& to, CWorldObject* aimTarget, CPosition& out,
						CWorldObject*& outObject)
{
	++traceCount;
	CPosition start = from;
	if (kind == 3 || kind == 4 || kind == 5)
	{
		start.z = static_cast<u16>(start.z + 80);
	}
	const i32 n = LineLength(start, to);
	CLineWalk walk(start, to, n, 64);
	CPosition previous = start;
	for (i32 i = 0; i < walk.steps; ++i)
	{
		walk.Step();
		const CPosition point = walk.Point();
		CWorldObject* hit = nullptr;
		const EStep answer = TestPathPoint(point, GetActiveOwner(), hit);
		if (answer == eStepOutside)
		{
			out = previous;
			outObject = nullptr;
			return;
		}
		if (answer == eStepImpact)
		{
			out = previous;
			outObject = hit;
			return;
		}
		previous = point;
	}
	out = to;
	outObject = aimTarget;
}

i32 CWeapon::TestTrajectory(CWorldObject* aimTarget, const CPosition& from, const CPosition& point)
{
	switch (kind)
	{
	case 1:
	case 3:
	case 4:
	case 5:
	case 12:
	case 13:
	{
		CPosition end;
		CWorldObject* hit = nullptr;
		TraceLine(from, point, aimTarget, end, hit);
		if (aimTarget)
		{
			return hit == aimTarget ? 1 : 0;
		}
		return Between(end, point) <= 255 ? 1 : 0;
	}
	case 9:
		return 2;
	case 6:
	case 10:
		break;
	default:
		return 1;
	}
	++traceCount;
	// Rockets: the straight line and the arc of the launch elevation, walked together; drop bombs: the arc alone.
	const bool drop = kind == 10;
	const i32 launch =
		drop ? static_cast<i8>(Word(eWordFixedElevation)) : ((Word(eWordPartClassMask) & 1) ? 0 : highestElevation);
	const i32 flat = OctagonalLength(point.x - from.x, point.y - from.y);
	const i32 line = ElevationOf(Height(point) - Height(from), flat);
	const bool hasArc = drop || launch != line;
	const i32 n = LineLength(from, point);
	const i32 steps = (n + 256) / 64;
	const i32 half = (n + 256) / 128;
	const CPosition mid = ArcMidpoint(from, point, launch, line);
	CLineWalk walk(from, point, n, 64);
	bool straightOn = !drop;
	bool arcOn = hasArc;
	const i32 near = drop ? 255 : 256;
	for (i32 i = 1; i <= steps && (straightOn || arcOn); ++i)
	{
		walk.Step();
		CWorldObject* hit = nullptr;
		if (straightOn)
		{
			const CPosition p = walk.Point();
			const EStep answer = TestPathPoint(p, GetActiveOwner(), hit);
			if (answer != eStepFree && !hit)
			{
				return 0;
			}
			if ((hit && hit == aimTarget) || Between(p, point) < near)
			{
				return 1;
			}
			if (hit)
			{
				straightOn = false;
				if (!arcOn)
				{
					return 0;
				}
			}
		}
		if (arcOn)
		{
			const CPosition p = ArcPoint(from, mid, point, i, half);
			const EStep answer = TestPathPoint(p, GetActiveOwner(), hit);
			if (answer != eStepFree && !hit)
			{
				return 0;
			}
			if ((hit && hit == aimTarget) || Between(p, point) < near)
			{
				return drop ? 1 : 2;
			}
			if (hit)
			{
				if (!straightOn)
				{
					return 0;
				}
				arcOn = false;
			}
		}
	}
	return 1;
}

u8 CWeapon::TestReach(CWorldObject* o, const CPosition& from, const CPosition& point, u8 carrierDirection,
					  const CPosition* traceTo)
{
	const auto same = [](const CPosition& a, const CPosition& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
	if (o == cachedTarget && same(from, cachedFrom) && same(point, cachedAim) && carrierDirection == cachedDirection)
	{
		return cachedAnswer;
	}
	if (o)
	{
		o->AddRef();
	}
	if (cachedTarget)
	{
		cachedTarget->Release();
	}
	cachedTarget = o;
	cachedFrom = from;
	cachedAim = point;
	cachedDirection = carrierDirection;
	cachedAnswer = ReachAnswer(o, from, point, carrierDirection, traceTo ? *traceTo : point);
	return cachedAnswer;
}

u8 CWeapon::ReachAnswer(CWorldObject* o, const CPosition& from, const CPosition& point, u8 carrierDirection,
						const CPosition& traceTo)
{
	if (!InRange(from, point, 0))
	{
		return eReachOutOfRange;
	}
	if (TestTrajectory(o, from, traceTo) == 0)
	{
		return eReachBlocked;
	}
	if (!fullCircle && (weaponFlags & eWeaponTurns))
	{
		const i32 t = static_cast<i8>(static_cast<u8>(DirectionOf(point.x - from.x, point.y - from.y) -
													  GetCarrierDirectionWith(carrierDirection) -
													  static_cast<u8>(mountRestDirection)));
		if (std::abs(t) > halfRange + Word(eWordTurnTolerance))
		{
			return eReachOutsideArc;
		}
	}
	if ((weaponFlags & eWeaponElevates) &&
		(kind == 1 || kind == 3 || kind == 4 || kind == 5 || kind == 12 || kind == 13))
	{
		const i32 b = ElevationOf(Height(point) - Height(from), OctagonalLength(point.x - from.x, point.y - from.y));
		i32 excess = 0;
		if (b < lowestElevation)
		{
			excess = lowestElevation - b;
		}
		else if (b > highestElevation)
		{
			// Measured from the lowest limit: a wanted elevation above the highest one counts as reachable while it
			// lies within the tolerance of the lowest.
			excess = b - lowestElevation;
		}
		if (excess > Word(eWordElevationTolerance))
		{
			return eReachOutsideElevation;
		}
	}
	return eReachCanHit;
}

u8 CWeapon::CanHitObject(CWorldObject* object)
{
	if (!object)
	{
		return eReachOutOfRange;
	}
	CPosition base;
	u8 heading = 0;
	GetBasePoint(base, heading);
	CPosition point;
	object->GetNearestTargetPoint(base, point);
	CPosition traceTo = point;
	if (kind == 3 || kind == 4 || kind == 5)
	{
		object->GetTopPosition(traceTo);
	}
	return TestReach(object, base, point, GetCarrierDirection(), &traceTo);
}

u8 CWeapon::CanHitCell(i32 x, i32 y, i32 level)
{
	CPosition base;
	u8 heading = 0;
	GetBasePoint(base, heading);
	const CPosition point = CellAimPoint(x, y, level);
	return TestReach(nullptr, base, point, GetCarrierDirection());
}

CPosition CWeapon::CellAimPoint(i32 x, i32 y, i32 level)
{
	CPosition point;
	point.x = static_cast<u16>(x * 256 + 128);
	point.y = static_cast<u16>(y * 256 + 128);
	i32 height = 2048;
	if (level == 0)
	{
		height =
			IsGridCell(x, y, 0) ? std::max<i32>(TerrainHeights[CellIndex(x, y)], GroundHeights[CellIndex(x, y)]) : 0;
	}
	point.z = static_cast<u16>(level * 8192 + height);
	return point;
}
