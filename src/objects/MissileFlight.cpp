// The movement of a missile: the flight starts, the per-tick steps of the moving flight types, the collision test
// along the path and the floor of a cell.
#include "base/AngleTables.h"
#include "base/PortableMaths.h"
#include "game/Census.h"
#include "objects/FollowingEffect.h"
#include "objects/Missile.h"
#include "objects/Weapon.h"
#include "world/CellGrid.h"
#include "world/CellLine.h"
#include "world/CellQueries.h"
#include "world/ClassIds.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
// The top three bits of z hold the level and the low 13 the height, so z = 0x2100 is height 256 on
// level 1. A height therefore runs from 0 to 8191.
i32 Height(const CPosition& point)
{
	return point.z & 0x1FFF;
}

i32 Nearest(double value)
{
	return static_cast<i32>(std::lround(value));
}

/** The byte of an 8.16 angle. */
u8 AngleByte(i32 fixed)
{
	// The mask wraps negative angles into the byte: -0x8000 shifts down to -1 and becomes 255, the
	// step just below 0.
	return static_cast<u8>((fixed >> 16) & 0xFF);
}

/** The climb angle of @p rise over @p flat: 0 without a rise, +-64 without a flat distance. */
i32 Climb(i32 rise, i32 flat)
{
	if (rise == 0)
	{
		return 0;
	}
	if (flat == 0)
	{
		return rise > 0 ? 64 : -64;
	}
	return ElevationOf(rise, flat);
}

/** Travel ticks of @p distance at @p speed (unsigned), at least 1. */
i32 TravelTicks(i32 distance, i32 speed)
{
	// The division rounds down: 1000 units at speed 300 give 3 ticks of about 333 units each.
	// Callers divide by the result, so it must not be 0, neither for speed 0 nor for a distance
	// shorter than one tick's travel.
	const u32 ticks = speed == 0 ? 1u : static_cast<u32>(distance) / static_cast<u32>(speed);
	return ticks == 0 ? 1 : static_cast<i32>(ticks);
}

// The rectangle is half open: cells on its right and bottom edges already count as outside.
bool InLevelRect(i32 x, i32 y)
{
	return x >= CurrentLevelRect.left && x < CurrentLevelRect.right && y >= CurrentLevelRect.top &&
		   y < CurrentLevelRect.bottom;
}

bool Airborne(CWorldObject& object)
{
	return object.IsFlying() && !object.IsLanded();
}

/**
 * The first live object of the block of cell (x, y) that @p accept takes, with a reference for @p out; dead entries
 * are skipped.
 */
template <class Accept>
CWorldObject* ScanBlockFor(i32 x, i32 y, CRefHolder<CWorldObject>& out, Accept accept)
{
	// The list of a block may be null. The first accepted entry in list order wins, which need not
	// be the nearest one.
	CBlockObjectList* list = BlockObjectLists[BlockIndexOfCell(x, y)];
	for (i32 i = 0; list && i < list->count; ++i)
	{
		CWorldObject* entry = list->items[i];
		CWorldObject* object = entry && (entry->flags & CWorldObject::eFlagAttached) ? entry->GetLiveObject() : nullptr;
		if (object && accept(*object))
		{
			object->AddRef();
			out.Reset(object);
			return object;
		}
	}
	return nullptr;
}
} // namespace

// Cells of kinds 8 to 10 answer with the water surface where it stands above the floor, so a
// missile strikes the water there. The water layer has one entry per cell for all levels, while
// ground heights are stored level after level. A cell off the grid answers 0.
i32 GetCellGroundHeight(i32 cellX, i32 cellY, i32 level)
{
	if (!IsGridCell(cellX, cellY, level))
	{
		return 0;
	}
	const i32 index = CellIndex(cellX, cellY);
	const i32 floor = GroundHeights[level * GridCellCount + index];
	const u32 kind = GetPassabilityKind(cellX, cellY, level);
	if (kind >= 8 && kind <= 10)
	{
		const i32 water = WaterLayer[index] & WaterLevelMask;
		return water > floor ? water : floor;
	}
	return floor;
}

// Classifies one point of a flight, the decisive answers first: off the level, under the floor,
// within reach of an object, beside an obstacle, and last by the height above the floor. Only
// ePathImpact can come with an object in out; an impact with out empty means the floor was struck.
i32 CMissile::TestPath(const CPosition& point, CRefHolder<CWorldObject>& out, CWorldObject* shooter, i32 neighbours,
					   CWorldObject* target)
{
	out.Reset();
	const i32 cx = point.x >> 8;
	const i32 cy = point.y >> 8;
	const i32 level = point.z >> 13;
	if (!IsGridCell(cx, cy, level) || !InLevelRect(cx, cy))
	{
		return ePathOutside;
	}
	const i32 index = CellIndex(cx, cy);
	const u32 word = CellWords[index];
	const i32 height = Height(point);
	const i32 floor = GetCellGroundHeight(cx, cy, level);
	const bool occupied = GetOccupancyCode(word, level) != 0;
	const bool bridge = GetPassabilityKind(cx, cy, level) == eCellKindBridge;
	// Under the floor it is an impact in any case. The search for a ground object is made only
	// where the cell is a bridge or its occupancy code is set, and it may still find nothing.
	if (height < floor)
	{
		if (!bridge && !occupied)
		{
			return ePathImpact;
		}
		CMapObjectHolder found;
		if (FindGroundObjectInCell(cx, cy, level, found))
		{
			found->AddRef();
			out.Reset(found.Get());
		}
		return ePathImpact;
	}
	// The target is searched for even where the air layer is empty, because it may be standing on
	// the ground.
	if (AirLayerGrid[index] != 0 || target)
	{
		const CWorldObject* hit = ScanBlockFor(cx, cy, out,
											   [&](CWorldObject& object)
											   {
												   // The target is taken whether it flies or not;
												   // another object has to be airborne and must not be
												   // the shooter.
												   if (&object != target && (!Airborne(object) || &object == shooter))
												   {
													   return false;
												   }
												   CPosition p;
												   object.GetTargetPoint(0, p);
												   // The hit box reaches just under half a cell (128
												   // units) from the object's target point on each
												   // axis.
												   return std::abs(point.x - p.x) <= 127 &&
														  std::abs(point.y - p.y) <= 127 &&
														  std::abs(height - Height(p)) < 128;
											   });
		if (hit)
		{
			return ePathImpact;
		}
	}
	// The cell itself and its four direct neighbours are looked at. An obstacle there stops
	// nothing; the answer only makes Tail test again on the next tick instead of waiting for the
	// next half cell.
	if (neighbours)
	{
		static constexpr i32 Around[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
		for (const auto& [dx, dy] : Around)
		{
			const i32 nx = cx + dx;
			const i32 ny = cy + dy;
			if (!IsGridCell(nx, ny, level) || !InLevelRect(nx, ny))
			{
				continue;
			}
			const u32 near = CellWords[CellIndex(nx, ny)];
			if (GetOccupancyCode(near, level) != 0 || (level == 0 && GetSurfaceKind(near) == eCellKindBridge) ||
				AirLayerGrid[CellIndex(nx, ny)] != 0)
			{
				return ePathNearObstacle;
			}
		}
	}
	return height - floor < 96 ? ePathLow : ePathFree;
}

// The flight coordinates x, y and z carry eight fraction bits below the units of a position; this
// drops them. A negative z is held at 0 because the narrowing to 16 bits would otherwise turn it
// into a great height.
CPosition CMissile::StepPosition() const
{
	CPosition p;
	p.x = static_cast<u16>(x >> 8);
	p.y = static_cast<u16>(y >> 8);
	p.z = static_cast<u16>(z < 0 ? 0 : z >> 8);
	return p;
}

// The inverse of StepPosition, with the fraction bits cleared. A flight that moves by x, y and z
// has to call this before its first StepPosition, or it would start from stale coordinates. The
// direct, falling and ballistic flights change position itself and do without it.
void CMissile::TakePosition()
{
	x = position.x << 8;
	y = position.y << 8;
	z = position.z << 8;
}

void CMissile::StartTrail()
{
	const i32 effect = Word(eWordTrail);
	if (effect == -1 || effect == 0)
	{
		return;
	}
	// The creation reference passes to the trail holder; if the definition can't be loaded it is
	// released here and the missile flies without a trail.
	CFollowingEffect* made = new CFollowingEffect;
	if (!made->InitFromDefinition(effect))
	{
		made->Release();
		return;
	}
	trail.Reset(made);
	made->SetVisibilityMask(GetVisibilityMask());
	(void)made->SetPosition(position, direction, pitch, 0, 1);
	made->SetFlag4();
}

CFollowingEffect* CMissile::Trail() const
{
	// The class check is what makes the cast valid. Callers have to expect null, as a missile need
	// not have a trail.
	return IsOfClass(trail.Get(), eClassFollowingEffect) ? static_cast<CFollowingEffect*>(trail.Get()) : nullptr;
}

void CMissile::TrailFollows()
{
	if (CFollowingEffect* effect = Trail())
	{
		(void)effect->MoveTo(position, 0);
	}
}

// Recomputes the speeds, the climb and the pitch rate for the way from the current point to
// targetPoint. It reads pitchFixed and the flight coordinates, so both must be set before. The
// heading is left to HeadingToTarget and Turn.
void CMissile::SteerTowardTarget()
{
	const CPosition from = StepPosition();
	const i32 dx = targetPoint.x - from.x;
	const i32 dy = targetPoint.y - from.y;
	const i32 dz = Height(targetPoint) - Height(from);
	const i32 d = OctagonalLength3(dx, dy, dz);
	const i32 h = OctagonalLength(dx, dy);
	distanceToGo = d;
	const i32 c = Climb(dz, h);
	const i32 ticks = TravelTicks(d, Speed());
	const i32 off = pitchFixed - (c << 16);
	// Twice the pitch error is spread over the flight, so the pitch averages the wanted climb on
	// the way. With pitch 32, climb 0 and 16 ticks the rate is 4 steps a tick: the missile starts
	// at 32, is level halfway and arrives at -32. The limit below can flatten this curve.
	pitchRate = static_cast<i32>(2ll * off / ticks);
	if (pitchRate > pitchRateLimit)
	{
		pitchRate = pitchRateLimit;
	}
	if (pitchRate < -pitchRateLimit)
	{
		pitchRate = -pitchRateLimit;
	}
	// Speeds are in 1/256 of a position unit per tick, the scale of x, y and z, so slow drifts
	// aren't rounded away.
	pathSpeed = d * 256 / ticks;
	horizontalSpeed = h * 256 / ticks;
	vx = dx * 256 / ticks;
	vy = dy * 256 / ticks;
	// Within about two angle steps of the wanted climb the curve is dropped: the pitch snaps to
	// the climb and z advances by a fixed vz.
	if (std::abs(off >> 16) <= 2)
	{
		pitchRate = 0;
		straightClimb = 1;
		vz = dz * 256 / ticks;
		pitchFixed = c << 16;
	}
	else
	{
		straightClimb = 0;
	}
}

// Returns the heading to the target as an 8.16 angle and, as a side effect, sets the sign of
// turnStep. From heading 0xF00000 to 0x100000 the gap is 0xE00000, more than half a turn, so the
// missile turns upwards through 0.
i32 CMissile::HeadingToTarget()
{
	const CPosition from = StepPosition();
	const i32 d = DirectionOf(targetPoint.x - from.x, targetPoint.y - from.y) << 16;
	// Turn the short way round: positive when d lies less than half a turn ahead.
	const bool ahead =
		(d > headingFixed && d - headingFixed < 0x800000) || (d < headingFixed && headingFixed - d >= 0x800000);
	turnStep = ahead ? turnRate : -turnRate;
	return d;
}

void CMissile::Turn()
{
	const i32 d = HeadingToTarget();
	// The difference as a signed 24-bit value.
	const i32 difference = static_cast<i32>(static_cast<u32>(d - headingFixed) << 8) >> 8;
	// When less than one step is missing, the heading snaps to the target direction; stepping on
	// would swing back and forth around it.
	if (std::abs(difference) < std::abs(turnStep))
	{
		headingFixed = d;
	}
	else
	{
		headingFixed = (headingFixed + turnStep) & 0xFFFFFF;
	}
}

// Advances the flight coordinates by one tick along the current heading. Heading 0 runs toward
// smaller y and 64 toward larger x, hence the minus on the cosine. Callers that have already
// changed the pitch themselves pass false, so that the rate isn't applied twice.
void CMissile::GuidedMove(bool changePitch)
{
	if (changePitch)
	{
		pitchFixed -= pitchRate;
	}
	const u8 h = AngleByte(headingFixed);
	x += Nearest(SinTable[h] * horizontalSpeed);
	y -= Nearest(CosTable[h] * horizontalSpeed);
	direction = h;
	if (straightClimb)
	{
		z += vz;
		pitch = AngleByte(pitchFixed);
		return;
	}
	// On a curved climb z follows the sine of the pitch while the flat speed stays fixed, so the
	// pitch shown is taken from the slope really flown and not from pitchFixed.
	const i32 s = Nearest(SinTable[AngleByte(pitchFixed)] * pathSpeed);
	z += s;
	pitch = static_cast<u8>(Climb(s, horizontalSpeed));
}

// A lifetime of N allows N steps; the following call makes the missile burst where it is. After
// false the caller must return at once, since the missile has then been removed or turned into a
// shock wave.
bool CMissile::CountLifetime()
{
	const i32 before = lifetimeRemaining--;
	if (before <= 0)
	{
		ImpactHere();
		return false;
	}
	return true;
}

// Ends a step of the flights that move by x, y and z: it tests the new point, then moves the
// object there, makes it strike or removes it. The flight coordinates have to be advanced before
// the call, while position still holds the previous point for comparison.
void CMissile::Tail()
{
	const CPosition next = StepPosition();
	// The costly path test runs only when an axis enters another 128-unit half cell: x going from
	// 0x17F to 0x180 triggers it, from 0x100 to 0x17F does not. A set retest, left by a low point
	// or a near obstacle, forces it on each tick.
	const bool crossed = ((next.x ^ position.x) | (next.y ^ position.y) | (next.z ^ position.z)) & ~0x7F;
	if (crossed || retest)
	{
		CRefHolder<CWorldObject> hit;
		// A shot that reaches the point it aims at on its target hits it, on the ground as in the air: a ground unit's
		// point stands above the floor, which a shot flying at it would otherwise pass over.
		const i32 answer = TestPath(next, hit, shooter, 1, target.Get());
		if (answer == ePathFree)
		{
			retest = 0;
		}
		else if (answer == ePathLow || answer == ePathNearObstacle)
		{
			retest = 1;
		}
		else if (answer == ePathOutside)
		{
			// Leaving the level removes the missile without an explosion or damage.
			RemoveFromMap(0);
			return;
		}
		else if (answer == ePathImpact)
		{
			CWorldObject* object = hit.Get();
			// Shots fly through their shooter and the moving units of its own side unless aimed at them.
			const bool passes = object && shooter && object != target.Get() &&
								(object == shooter || (IsClassId(object->GetTypeId(), eClassMovingUnit) &&
													   object->GetLevelPlayer() == shooter->GetLevelPlayer()));
			if (!passes)
			{
				(void)SetPosition(next, direction, pitch, 0, 3);
				// The move above comes first because both calls strike at position. With area
				// damage even a direct hit goes through the shock wave, so the object isn't
				// damaged separately here.
				if (object && Word(eWordAreaDamage) == 0)
				{
					HitObject(object, position);
				}
				else
				{
					ImpactHere();
				}
				return;
			}
		}
	}
	(void)SetPosition(next, direction, pitch, 0, 3);
	TrailFollows();
}

// The order matters: the pitch and the flight coordinates are read by the two steering calls. The
// pitch is widened as a signed byte, so 0xF0 starts as -16, a dive, while the heading stays
// unsigned.
void CMissile::StartGuided()
{
	pitchFixed = static_cast<i8>(pitch) << 16;
	headingFixed = direction << 16;
	TakePosition();
	(void)HeadingToTarget();
	SteerTowardTarget();
	StartTrail();
}

// State 1 is the turning phase of StepGuidedToPoint. The distance is available only after
// StartGuided, which sets it while steering.
void CMissile::StartGuidedToPoint()
{
	StartGuided();
	flightState = 1;
	initialDistance = distanceToGo;
}

void CMissile::StepGuided()
{
	if (!CountLifetime())
	{
		return;
	}
	// Once the target is gone the missile flies on to the last targetPoint, which is still stored.
	// Calling the other step directly keeps it moving on this tick.
	if (!target || !(target->flags & eFlagInitialised) || !(target->flags & eFlagAttached))
	{
		target.Reset();
		flightState = 1;
		flightVariant = 1;
		ChooseFlightStep();
		StepGuidedToPoint();
		return;
	}
	// The aim is refreshed every 8 ticks for variant 2, every 4 for variant 3 and on each tick
	// otherwise. In between the missile steers at the remembered point.
	if (reaimCountdown-- <= 1)
	{
		reaimCountdown = flightVariant == 2 ? 8 : flightVariant == 3 ? 4 : 1;
		target->GetTargetPoint(targetPointIndex, targetPoint);
		SteerTowardTarget();
	}
	Turn();
	GuidedMove(true);
	Tail();
}

// Carries the speed of the guided flight over into a free fall: the flat speed is split along the
// present heading, and pathSpeed stays as it was for StepFreeFall. The first step of the fall is
// taken on the same tick.
void CMissile::FallFromGuidedFlight()
{
	target.Reset();
	flightType = 17;
	ChooseFlightStep();
	// The census counts the flights a game's projectiles take: a free fall starts only here, from a guided flight.
	CountFlight();
	const u8 h = AngleByte(headingFixed);
	vx = Nearest(SinTable[h] * horizontalSpeed);
	vy = -Nearest(CosTable[h] * horizontalSpeed);
	// The nose drops by half an angle step per tick, unless it already points down by more than 9
	// steps; then the dive angle is kept.
	pitchRate = static_cast<i8>(pitch) < -9 ? 0 : 0x8000;
	StepFreeFall();
}

void CMissile::StepGuidedAir()
{
	if (!CountLifetime())
	{
		return;
	}
	// A missile aimed at a point has no target to follow: it falls as one whose target was lost.
	if (!target || !(target->flags & eFlagInitialised) || !(target->flags & eFlagAttached))
	{
		FallFromGuidedFlight();
		return;
	}
	target->GetTargetPoint(targetPointIndex, targetPoint);
	SteerTowardTarget();
	Turn();
	GuidedMove(true);
	Tail();
}

// Runs in three phases held in flightState: 1 turns toward the point, 2 flies the computed curve,
// 3 goes straight on with fixed speeds. Nothing ends phase 3 but an impact, the level's edge or
// the lifetime.
void CMissile::StepGuidedToPoint()
{
	if (!CountLifetime())
	{
		return;
	}
	if (flightState == 1)
	{
		const CPosition from = StepPosition();
		const i32 d = DirectionOf(targetPoint.x - from.x, targetPoint.y - from.y) << 16;
		const i32 difference = static_cast<i32>(static_cast<u32>(d - headingFixed) << 8) >> 8;
		// One turn step or less is missing, so the heading snaps and the speeds are computed
		// afresh from here. Phase 2 relies on this, as it moves by vx and vy and no longer by the
		// heading.
		if (std::abs(difference) <= std::abs(turnStep))
		{
			headingFixed = d;
			flightState = 2;
			SteerTowardTarget();
			GuidedMove(true);
		}
		else
		{
			headingFixed = (headingFixed + turnStep) & 0xFFFFFF;
			pitchFixed -= pitchRate;
			// While turning, the pitch may sink only to level flight; diving is left to the later
			// phases.
			if (pitchFixed <= 0)
			{
				pitchFixed = 0;
				pitchRate = 0;
			}
			GuidedMove(false);
		}
		distanceToGo -= pathSpeed >> 8;
	}
	else if (flightState == 2)
	{
		// The counted-down distance is used up without a strike, so the last climb is frozen into
		// vz for the straight phase.
		if (distanceToGo < 0)
		{
			flightState = 3;
			vz = Nearest(SinTable[AngleByte(pitchFixed)] * pathSpeed);
			pitch = static_cast<u8>(Climb(vz, horizontalSpeed));
		}
		else
		{
			x += vx;
			y += vy;
			pitchFixed -= pitchRate;
			if (straightClimb)
			{
				z += vz;
			}
			else
			{
				const i32 s = Nearest(SinTable[AngleByte(pitchFixed)] * pathSpeed);
				z += s;
				pitch = static_cast<u8>(Climb(s, horizontalSpeed));
			}
			distanceToGo -= pathSpeed >> 8;
		}
	}
	// A separate test rather than an else, so that the tick which switches to phase 3 also moves
	// the missile.
	if (flightState == 3)
	{
		x += vx;
		y += vy;
		z += vz;
		direction = AngleByte(headingFixed);
		pitch = AngleByte(pitchFixed);
	}
	Tail();
}

// Sets fixed flat speeds and a steadily falling pitch; StepArc never aims again, so targetPoint
// has to be final here.
void CMissile::StartArc()
{
	direction = DirectionOf(targetPoint.x - position.x, targetPoint.y - position.y);
	const i32 launchPitch = static_cast<i8>(pitch);
	pitchFixed = launchPitch << 16;
	TakePosition();
	const i32 dx = targetPoint.x - position.x;
	const i32 dy = targetPoint.y - position.y;
	const i32 dz = Height(targetPoint) - Height(position);
	const i32 d = OctagonalLength3(dx, dy, dz);
	const i32 h = OctagonalLength(dx, dy);
	const i32 c = Climb(dz, h);
	const i32 ticks = TravelTicks(d, Speed());
	// The rule of SteerTowardTarget, with the factor 2 and the 8.16 scale joined in 0x20000.
	// Launch pitch 32, climb 0 and 64 ticks give 0x10000, one step a tick, ending at -32.
	pitchRate = (launchPitch - c) * 0x20000 / ticks;
	pathSpeed = d * 256 / ticks;
	horizontalSpeed = h * 256 / ticks;
	vx = dx * 256 / ticks;
	vy = dy * 256 / ticks;
	StartTrail();
}

void CMissile::StepArc()
{
	if (!CountLifetime())
	{
		return;
	}
	pitchFixed -= pitchRate;
	// -0x400000 is -64, straight down. Without the stop the pitch would turn past the vertical and
	// the missile would start to rise again.
	if (pitchFixed < -0x400000)
	{
		pitchFixed = -0x400000;
		pitchRate = 0;
	}
	x += vx;
	y += vy;
	vz = Nearest(SinTable[AngleByte(pitchFixed)] * pathSpeed);
	z += vz;
	pitch = static_cast<u8>(Climb(vz, horizontalSpeed));
	Tail();
}

void CMissile::StepFreeFall()
{
	if (!CountLifetime())
	{
		return;
	}
	pitchFixed -= pitchRate;
	// The nose stops dropping once it is past -32, an eighth of a turn. From level flight at half
	// a step per tick this takes 65 ticks.
	if (static_cast<i8>(AngleByte(pitchFixed)) < -32)
	{
		pitchRate = 0;
	}
	x += vx;
	y += vy;
	vz = Nearest(SinTable[AngleByte(pitchFixed)] * pathSpeed);
	z += vz;
	pitch = static_cast<u8>(Climb(vz, horizontalSpeed));
	Tail();
}

// The speeds are scaled by 256 to match x, y and z, and the pitch is set once, as StepStraight
// changes neither.
void CMissile::StartStraight()
{
	const i32 dx = targetPoint.x - position.x;
	const i32 dy = targetPoint.y - position.y;
	const i32 dz = Height(targetPoint) - Height(position);
	const i32 ticks = TravelTicks(OctagonalLength3(dx, dy, dz), Speed());
	TakePosition();
	direction = DirectionOf(dx, dy);
	pitch = static_cast<u8>(Climb(dz, OctagonalLength(dx, dy)));
	vx = dx * 256 / ticks;
	vy = dy * 256 / ticks;
	vz = dz * 256 / ticks;
	StartTrail();
}

void CMissile::StepStraight()
{
	if (!CountLifetime())
	{
		return;
	}
	x += vx;
	y += vy;
	z += vz;
	Tail();
}

// Unlike StartStraight it keeps the speeds in whole position units, because StepDirect adds them
// to position itself; the remainder of each division is lost.
void CMissile::StartDirect()
{
	const i32 dx = targetPoint.x - position.x;
	const i32 dy = targetPoint.y - position.y;
	const i32 dz = Height(targetPoint) - Height(position);
	const i32 ticks = TravelTicks(OctagonalLength3(dx, dy, dz), Speed());
	direction = DirectionOf(dx, dy);
	pitch = static_cast<u8>(Climb(dz, OctagonalLength(dx, dy)));
	vx = dx / ticks;
	vy = dy / ticks;
	vz = dz / ticks;
	StartTrail();
}

// Tests only the floor and the level's edge and doesn't use Tail, so objects along the way are not
// struck.
void CMissile::StepDirect()
{
	if (!CountLifetime())
	{
		return;
	}
	CPosition next;
	next.x = static_cast<u16>(position.x + vx);
	next.y = static_cast<u16>(position.y + vy);
	// The level bits are held apart from the height, so that a climb or a fall can't carry over
	// into another level.
	const i32 level = position.z & 0xE000;
	const i32 height = Height(position) + vz;
	next.z = static_cast<u16>(level | (height < 0 ? 0 : height & 0x1FFF));
	const i32 cx = next.x >> 8;
	const i32 cy = next.y >> 8;
	if ((cx != position.x >> 8 || cy != position.y >> 8) && !InLevelRect(cx, cy))
	{
		RemoveFromMap(0);
		return;
	}
	// Speed() is added as a margin: the missile bursts once it is within one tick's travel of the
	// ground, before it could pass through it.
	const bool above = Height(next) >= GetCellGroundHeight(cx, cy, 0) + Speed();
	(void)SetPosition(next, direction, pitch, 0, 3);
	if (above)
	{
		TrailFollows();
		return;
	}
	ImpactHere();
}

void CMissile::StepFalling()
{
	CPosition next = position;
	const i32 height = Height(position) - Speed();
	next.z = static_cast<u16>((position.z & 0xE000) | (height < 0 ? 0 : height));
	// The burst happens at the present position, the last one above the floor, since next already
	// lies below it. The same holds at the end of a ballistic dive.
	if (Height(next) < GetCellGroundHeight(next.x >> 8, next.y >> 8, next.z >> 13))
	{
		ImpactHere();
		return;
	}
	(void)SetPosition(next, direction, pitch, 0, 3);
	TrailFollows();
}

// Prepares the climb of a rocket that rises to cruiseHeight, vanishes for the middle of its way
// and dives at the target. Its speeds are whole position units per tick.
void CMissile::StartBallistic()
{
	direction = DirectionOf(targetPoint.x - position.x, targetPoint.y - position.y);
	i32 climb = pitch < 44 ? 44 : pitch;
	const i32 height = Height(position);
	// The rocket rises 4096 above its start, but to 7936 at most, which leaves room below the
	// height limit of 8191.
	cruiseHeight = static_cast<u16>(height >= 3840 ? 7936 : height + 4096);
	const i32 speed = Speed();
	if (climb >= 64)
	{
		vx = vy = 0;
		vz = speed;
	}
	else
	{
		// At the lowest climb of 44 steps, about 62 degrees, a rise of 4096 needs roughly 2190
		// units of flat run. If less remains before the last cell, the climb is steepened to fit,
		// up to vertical when nothing remains.
		const i32 rest = OctagonalLength(targetPoint.x - position.x, targetPoint.y - position.y) - 256;
		const i32 rise = cruiseHeight - height;
		// The cruise height is reached one cell before the target.
		if (rest < Nearest(rise / PortableTan(climb * 2.0 * M_PI / 256.0)))
		{
			climb = Climb(rise, rest < 0 ? 0 : rest);
		}
		vz = Nearest(SinTable[climb & 0xFF] * speed);
		const i32 flat = Nearest(CosTable[climb & 0xFF] * speed);
		vx = Nearest(SinTable[direction] * flat);
		vy = -Nearest(CosTable[direction] * flat);
	}
	pitch = static_cast<u8>(climb);
	// Type 7 gathers speed over its first 30 ticks; a counter of 30 lets the others start at full
	// speed.
	flightCounter = flightType == 7 ? 0 : 30;
	flightState = 4;
	held = 0;
	StartTrail();
}

// flightState goes from 4, the climb, to 6, hidden travel, to 5, the dive. A set held keeps the
// rocket waiting in state 4.
void CMissile::StepBallistic()
{
	if (flightState == 4)
	{
		if (held)
		{
			return;
		}
		CPosition next = position;
		i32 dz = vz;
		if (flightCounter > 29)
		{
			next.x = static_cast<u16>(position.x + vx);
			next.y = static_cast<u16>(position.y + vy);
		}
		else
		{
			++flightCounter;
			next.x = static_cast<u16>(position.x + vx * flightCounter / 30);
			next.y = static_cast<u16>(position.y + vy * flightCounter / 30);
			dz = vz * flightCounter / 30;
			// The scaled climb may round to 0 on the first ticks; at least one unit keeps the
			// rocket rising.
			dz = dz < 1 ? 1 : dz;
		}
		const i32 height = Height(position) + dz;
		next.z = static_cast<u16>((position.z & 0xE000) | (height > 0x1FFF ? 0x1FFF : height));
		if (height < cruiseHeight)
		{
			(void)SetPosition(next, direction, pitch, 0, 3);
			TrailFollows();
			return;
		}
		// The flat run that a dive at 44 steps needs from this height. With 5000 units left, a run
		// of 2000 and speed 100, the dive starts 3000 units further on, after 30 hidden ticks. If
		// the run is longer than the way left, the dive starts from here.
		const i32 diveRun = Nearest((Height(position) - Height(targetPoint)) / PortableTan(44 * 2.0 * M_PI / 256.0));
		const i32 dx = targetPoint.x - position.x;
		const i32 dy = targetPoint.y - position.y;
		const i32 left = OctagonalLength(dx, dy);
		secondPoint = position;
		flightCounter = 0;
		if (diveRun < left)
		{
			// The product of two map distances can exceed 32 bits, hence the 64-bit step.
			secondPoint.x = static_cast<u16>(position.x + static_cast<i64>(dx) * (left - diveRun) / left);
			secondPoint.y = static_cast<u16>(position.y + static_cast<i64>(dy) * (left - diveRun) / left);
			flightCounter = Speed() ? (left - diveRun) / Speed() : 0;
		}
		CPosition hidden = secondPoint;
		// The rocket waits at the dive point with height 0, while secondPoint keeps the real
		// height for its return.
		hidden.z = static_cast<u16>(secondPoint.z & 0xE000);
		(void)SetPosition(hidden, direction, pitch, 0, 3);
		flightState = 6;
		ClearChangeFlags(16);
		if (CFollowingEffect* effect = Trail())
		{
			effect->Hold();
		}
		return;
	}
	if (flightState == 6)
	{
		if (flightCounter > 0)
		{
			--flightCounter;
			return;
		}
		SetChangeFlags(16);
		if (CFollowingEffect* effect = Trail())
		{
			effect->Restart();
		}
		const i32 dx = targetPoint.x - secondPoint.x;
		const i32 dy = targetPoint.y - secondPoint.y;
		direction = DirectionOf(dx, dy);
		const i32 dive = Climb(Height(targetPoint) - Height(secondPoint), OctagonalLength(dx, dy));
		pitch = static_cast<u8>(dive);
		const i32 speed = Speed();
		vz = Nearest(SinTable[pitch] * speed);
		const i32 flat = Nearest(CosTable[pitch] * speed);
		vx = Nearest(SinTable[direction] * flat);
		vy = -Nearest(CosTable[direction] * flat);
		(void)SetPosition(secondPoint, direction, pitch, 0, 3);
		flightState = 5;
		if (flightType == 7)
		{
			// This has to follow the move to the dive point, because WarnDefences measures its
			// reach from position.
			WarnDefences();
		}
		return;
	}
	CPosition next;
	next.x = static_cast<u16>(position.x + vx);
	next.y = static_cast<u16>(position.y + vy);
	const i32 height = Height(position) + vz;
	next.z = static_cast<u16>((position.z & 0xE000) | (height < 0 ? 0 : height));
	if (Height(next) < GetCellGroundHeight(next.x >> 8, next.y >> 8, next.z >> 13))
	{
		ImpactHere();
		return;
	}
	(void)SetPosition(next, direction, pitch, 0, 3);
	TrailFollows();
}

// Runs the one step method chosen for the flight. The result is 1 even when the step has just
// taken the missile off the map.
i32 CMissile::Update(i32)
{
	// A design's ammunition rides on its weapon as the weapon's sub-part and gets the weapon's update with it: it was
	// never launched, so it takes no flight step (it would "fall" from the map's corner and burst there every tick).
	if (carrier != nullptr)
	{
		return 1;
	}
	switch (step)
	{
	case eStepFalling:
		StepFalling();
		break;
	case eStepGuided:
		StepGuided();
		break;
	case eStepGuidedToPoint:
		StepGuidedToPoint();
		break;
	case eStepGuidedAir:
		StepGuidedAir();
		break;
	case eStepBallistic:
		StepBallistic();
		break;
	case eStepArc:
		StepArc();
		break;
	case eStepStraight:
		StepStraight();
		break;
	case eStepDirect:
		StepDirect();
		break;
	case eStepFreeFall:
		StepFreeFall();
		break;
	case eStepBeam:
		StepBeam();
		break;
	case eStepDelayedHit:
		StepDelayedHit();
		break;
	case eStepImmediate:
		StepImmediate();
		break;
	case eStepShockWave:
		StepShockWave();
		break;
	}
	return 1;
}
