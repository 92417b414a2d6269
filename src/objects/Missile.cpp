// The missile object: initialisation, launch timing, the target setters, the beam aiming, the trail, the impact
// hand-over and the save record. The flights themselves are in MissileFlight.cpp.
#include "objects/Missile.h"

#include "base/AngleTables.h"
#include "base/Stream.h"
#include "game/Census.h"
#include "objects/FollowingEffect.h"
#include "objects/Weapon.h"
#include "world/CellLine.h"
#include "world/ClassIds.h"
#include "world/RecordIo.h"

#include <cmath>

// Turns a definition into a moving shot and gives it back cleanly at the end. InitFromDefinition
// reads the flight type, and ChooseFlightStep maps it to the step value that names the per-tick
// routine. Launch then fixes damage, range and lifetime, and one of the target setters aims
// through AimAtObject or AimAtPoint, which also start the flight. Aiming relies on both earlier
// calls, since it branches on the flight type and may strike at once with the damage already set.
// Target, shooter, trail and hit list are shared by all of these and let go in ReleaseReferences.
constinit CObjectPool MissilePool(sizeof(CMissile));

CClassRegistration CMissile::classRegistration(0x10401, sizeof(CMissile), CreateRegisteredObject<CMissile>);

namespace
{
/** Drops a counted reference held in a plain pointer. */
void DropCounted(CWorldObject*& object)
{
	// The field is emptied before Release, so code that runs during the release no longer finds
	// the old pointer in it.
	CWorldObject* old = object;
	object = nullptr;
	if (old)
	{
		old->Release();
	}
}

/** Points @p holder at @p object with a reference of its own. */
void Hold(CRefHolder<CWorldObject>& holder, CWorldObject* object)
{
	// The new reference is taken before the holder lets go of its old one, so handing in the
	// object it already holds cannot drop the last reference.
	if (object)
	{
		object->AddRef();
	}
	holder.Reset(object);
}

/** Four thirds of @p range x 256 over @p speed, unsigned; 1 at speed 0. */
i32 FourThirdsOfRange(i32 range, i32 speed)
{
	if (speed == 0)
	{
		return 1;
	}
	// Adding a third, rather than multiplying by four first, keeps the intermediate value small.
	// Range 30 at speed 100: 7680 + 2560 = 10240, divided by 100 gives 102 ticks.
	const u32 distance = static_cast<u32>(range) * 256u;
	return static_cast<i32>((distance + distance / 3u) / static_cast<u32>(speed));
}

/** The record of a missile, after the transient-object record, for Load and Save alike. */
void MissileFields(CRecordIo& io, CMissile& m)
{
	// One list serves reading and writing, so its order is the save format: moving, adding or
	// removing a line makes existing records unreadable.
	io.Value(m.flightType);
	io.Value(m.flightVariant);
	io.Value(m.reaimCountdown);
	io.Value(m.impactShown);
	io.Value(m.beamStepCountdown);
	io.Value(m.beamDamageDealt);
	io.Value(m.beamDamagePerStep);
	io.Records(m.hitList.entries, m.hitList.growBy,
			   [&io](CHitEntry& entry)
			   {
				   io.Ref(entry.object);
				   io.Value(entry.distance);
			   });
	io.Value(m.shockWaveRadius);
	io.Point(m.targetPoint);
	io.Ref(m.target);
	io.Value(m.targetPointIndex);
	io.Counted(m.shooter);
	io.Value(m.reserved);
	io.Value(m.slotCode);
	for (i32* field : {&m.headingFixed,
					   &m.pitchFixed,
					   &m.turnRate,
					   &m.pitchRateLimit,
					   &m.x,
					   &m.y,
					   &m.z,
					   &m.vx,
					   &m.vy,
					   &m.vz,
					   &m.horizontalSpeed,
					   &m.pathSpeed,
					   &m.straightClimb,
					   &m.pitchRate,
					   &m.turnStep,
					   &m.flightState,
					   &m.distanceToGo,
					   &m.initialDistance,
					   &m.damage,
					   &m.range,
					   &m.reservedFlag})
	{
		io.Value(*field);
	}
	io.Point(m.secondPoint);
	io.Value(m.flightCounter);
	io.Value(m.cruiseHeight);
	io.Value(m.held);
	io.Value(m.retest);
	io.Ref(m.trail);
}
} // namespace

CMissile::~CMissile()
{
	// The shooter is a plain pointer with a counted reference; without this call that reference
	// would never be dropped.
	CMissile::ReleaseReferences();
}

int CMissile::Load(CStream& stream)
{
	if (!CTransientObject::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	MissileFields(io, *this);
	// The step is not in the record, so it has to be derived after the type and variant have been
	// read.
	ChooseFlightStep();
	return 1;
}

int CMissile::Save(CStream& stream)
{
	if (!CTransientObject::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	MissileFields(io, *this);
	return 1;
}

int CMissile::InitFromDefinition(i32 id)
{
	if (!CTransientObject::InitFromDefinition(id))
	{
		return 0;
	}
	targetPoint = CPosition{};
	target.Reset();
	flightType = Word(eWordFlightType);
	flightVariant = Word(eWordFlightVariant);
	ChooseFlightStep();
	// Shifting by 13 is speed / 8 in 8.16, and the mask drops the fraction: speed 100 gives 12.5,
	// kept as 12 units. A speed below 8 gives 0 and is raised to one unit below.
	turnRate = static_cast<i32>((static_cast<u32>(Speed()) << 13) & 0xffff0000u);
	if (turnRate == 0)
	{
		turnRate = 0x10000;
	}
	pitchRateLimit = turnRate;
	reservedFlag = 1;
	retest = 1;
	SetChangeFlags(16);
	if (flightType == 15)
	{
		SetChangeFlagsNow(1);
	}
	return 1;
}

void CMissile::ChooseFlightStep()
{
	switch (flightType)
	{
	case 1:
	case 3:
	case 15:
		step = eStepBeam;
		break;
	case 2:
		step = eStepDelayedHit;
		break;
	case 6:
		step = flightVariant == 1 ? eStepGuidedToPoint : eStepGuided;
		break;
	case 7:
	case 14:
		step = eStepBallistic;
		break;
	case 8:
		step = eStepImmediate;
		break;
	case 9:
		step = eStepGuidedAir;
		break;
	case 10:
		step = eStepArc;
		break;
	case 12:
	case 13:
		step = eStepStraight;
		break;
	case 16:
		step = eStepDirect;
		break;
	case 17:
		step = eStepFreeFall;
		break;
	case 18:
		step = eStepShockWave;
		break;
	default:
		step = eStepFalling;
		break;
	}
}

void CMissile::ReleaseReferences()
{
	// May run more than once, for instance again from the destructor: the fields are left empty,
	// so a second call finds nothing to drop.
	target.Reset();
	DropCounted(shooter);
	trail.Reset();
	hitList.entries.clear();
}

void CMissile::RemoveFromMap(i32 mode)
{
	// The trail stays behind: it stops emitting and fades by itself.
	if (CFollowingEffect* effect = Trail())
	{
		effect->DieOut();
	}
	trail.Reset();
	CTransientObject::RemoveFromMap(mode);
}

void CMissile::GetTargetPoint(i32, CPosition& out)
{
	out = position;
}

i32 CMissile::GetNearestTargetPoint(const CPosition&, CPosition& out)
{
	out = position;
	return 0;
}

i32 CMissile::Hit(CWorldObject*, const CPosition&, i32, i32, i32, i32*, i32)
{
	// No argument is read: whatever the amount, one hit is enough, and the result pointer is left
	// as the caller set it.
	RemoveFromMap(0);
	return 1;
}

void CMissile::Launch(i32 extraDamage, i32 extraRange, CWorldObject* newShooter, u8 newSlotCode, u8 salvoIndex)
{
	impactShown = salvoIndex;
	// The new shooter is counted before the old one is dropped, so launching again with the same
	// shooter is harmless.
	if (newShooter)
	{
		newShooter->AddRef();
	}
	DropCounted(shooter);
	shooter = newShooter;
	slotCode = newSlotCode;
	damage = Word(eWordDamage) + extraDamage;
	range = Word(eWordRange) + extraRange;
	if (flightType == 6 || flightType == 9 || flightType == 10)
	{
		// Half as much again for these types, before the lifetime is derived from it: a range of
		// 100 becomes 150, and the four thirds below make that the flight time for 200.
		range += range / 2;
	}
	const i32 speed = Speed();
	switch (flightType)
	{
	case 1:
	case 2:
	case 3:
	case 15:
	{
		Census(ECensus::eBeamShot);
		const i32 ticks = Word(eWordBeamTicks);
		SetLifetime(ticks);
		// The damage is split into one share per four ticks: 100 damage over 20 ticks gives 5
		// shares of 20. Up to 4 ticks the whole damage is one share, which also keeps the divisor
		// from being 0.
		beamDamagePerStep = ticks > 4 ? damage / (ticks / 4) : damage;
		beamDamageDealt = 0;
		beamStepCountdown = 0;
		break;
	}
	case 7:
		// Speed 0 is caught here because this type divides by it directly instead of using
		// FourThirdsOfRange.
		if (speed == 0)
		{
			SetLifetime(1);
			break;
		}
		range += 32;
		SetLifetime(static_cast<i32>(static_cast<u32>(range) * 256u / static_cast<u32>(speed)));
		break;
	case 8:
		SetLifetime(1);
		break;
	default:
		SetLifetime(FourThirdsOfRange(range, speed));
		break;
	}
}

void CMissile::SetTargetObject(CWorldObject* object, u8 index)
{
	if (object)
	{
		AimAtObject(object, index);
	}
	CountFlight();
}

void CMissile::SetTargetPoint(const CPosition& point)
{
	AimAtPoint(point);
	CountFlight();
}

void CMissile::CountFlight() const
{
	// Aiming decides the flight: a guided shot given a point instead of an object flies to the point.
	Census(ECensus::eProjectile, step);
}

void CMissile::AimAtObject(CWorldObject* object, u8 index)
{
	targetPointIndex = index;
	CPosition point;
	object->GetTargetPoint(index, point);
	switch (flightType)
	{
	case 4:
	case 5:
		// The shot hits at once; the target field stays empty.
		targetPoint = point;
		targetPointIndex = 255;
		HitObject(object, point);
		break;
	case 6:
		if (flightVariant == 1)
		{
			// AimAtPoint empties the target, so the object must be held after it, not before; the
			// default case keeps the same order.
			AimAtPoint(point);
			Hold(target, object);
			break;
		}
		Hold(target, object);
		targetPoint = point;
		// Variant 2 starts with a countdown of 8, variant 3 with 4, the others with 1. It is set
		// before the flight starts.
		reaimCountdown = flightVariant == 2 ? 8 : flightVariant == 3 ? 4 : 1;
		StartGuided();
		break;
	case 9:
		Hold(target, object);
		targetPoint = point;
		StartGuided();
		break;
	default:
		AimAtPoint(point);
		Hold(target, object);
		break;
	}
	if (Word(eWordWarnsTarget) != 0 && flightType != 7)
	{
		object->TrackMissile(this);
	}
}

void CMissile::AimAtPoint(const CPosition& point)
{
	targetPoint = point;
	// Whoever wants to keep a target object has to set it again after this call, as AimAtObject
	// does.
	target.Reset();
	switch (flightType)
	{
	case 1:
	case 2:
	case 3:
	case 15:
		// A beam or delayed shot shows its impact when it is aimed and stays until its lifetime ends.
		flightState = 1;
		SpawnImpactExplosion(nullptr, point, 0);
		HitMineAt(point);
		break;
	case 4:
	case 5:
		HitPoint(point);
		break;
	case 6:
	case 9:
		// The variant is changed, not just the step, because the variant is saved: a type 6 shot
		// then gets the flight to the point again after loading.
		flightVariant = 1;
		ChooseFlightStep();
		StartGuidedToPoint();
		break;
	case 7:
	case 14:
		StartBallistic();
		break;
	case 10:
		StartArc();
		break;
	case 12:
	case 13:
		StartStraight();
		break;
	case 16:
		StartDirect();
		break;
	// The remaining types, such as 8, 11 and 17, just keep the point; nothing is started for them
	// here.
	default:
		break;
	}
}

void CMissile::SetTarget(CWorldObject* object, const CPosition& point, u8 index, i32 offset)
{
	targetPointIndex = index;
	targetPoint = point;
	Hold(target, object);
	// The state is what TrackTarget reads later: 2 makes it shift the point by distanceToGo, 1
	// leaves the point on the target.
	flightState = offset ? 2 : 1;
}

void CMissile::TrackTarget()
{
	if (!target)
	{
		return;
	}
	// The point is fetched afresh on every call, so the shift below starts from the object's own
	// target point and does not add up over the ticks.
	target->GetTargetPoint(targetPointIndex, targetPoint);
	if (flightState == 2)
	{
		const u8 h = DirectionOf(targetPoint.x - position.x, targetPoint.y - position.y);
		// With a sine of 1, a cosine of 0 and distanceToGo 128, x drops by 128 and y stays. The
		// cast to u16 wraps a result outside 0..65535.
		targetPoint.x = static_cast<u16>(targetPoint.x - std::lround(SinTable[h] * distanceToGo));
		targetPoint.y = static_cast<u16>(targetPoint.y + std::lround(CosTable[h] * distanceToGo));
	}
}

void CMissile::MoveWithLauncher(const CPosition& point, u8 newHeading, u8 newPitch, u8 newRoll)
{
	if (flags & eFlagOnGrid)
	{
		(void)SetPosition(point, newHeading, newPitch, newRoll, 3);
	}
}

void CMissile::RemoveIfPlaced()
{
	// A launcher may call this for a missile that has already left the map; the flag keeps the
	// removal from running twice.
	if (flags & eFlagOnGrid)
	{
		RemoveFromMap(0);
	}
}

void CMissile::SetPlacement(const CPosition& point, u8 newHeading, u8 newPitch, u8 newRoll)
{
	// Just these fields change: the fixed-point x, y and z keep their old values until something
	// copies the position into them.
	position = point;
	direction = newHeading;
	pitch = newPitch;
	roll = newRoll;
}
