/*
 * Checks a missile from launch to saved record: the values worked out from its definition, the
 * step and flight state that aiming chooses, the immediate hit of instant shots, the warning to a
 * target and the trip through an archive. The fixture hands out missiles already launched, so
 * launch values can be read at once, while flight starts or strikes only when a target or point is
 * set. The archive test writes a missile together with its target and shooter to memory, reads a
 * copy, flies both for one tick and compares them, and then reads the same bytes cut short.
 */
#include "MissileFixture.h"
#include "base/MemoryBuffer.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"

namespace
{
class CMissileTest : public CMissileWorldTest
{
};

bool SamePoint(const CPosition& a, const CPosition& b)
{
	return a.x == b.x && a.y == b.y && a.z == b.z;
}
} // namespace

TEST_F(CMissileTest, LaunchSetsLifetimeAndRangeByFlightType)
{
	const struct
	{
		i32 type;
		i32 range;
		i32 speed;
		// Ticks are 256 x range / speed, rounded down: type 7 gives 2032 x 256 / 100 = 5201. Type
		// 10 takes four thirds of the raised range, 3000 / 100 x 4 / 3 x 256 = 10240, and type 4
		// four thirds of the plain one, 300 / 100 x 4 / 3 x 256 = 1024.
		i32 lifetime;
		// The range after the launch: types 6 and 10 are raised by half, 300 to 450 and 2000 to
		// 3000. Type 7 appears twice because its raise of 32 shows at range 2000 and speed 100 but
		// not at range 300 and speed 0.
		i32 keptRange;
	} cases[] = {
		{10, 2000, 100, 10240, 3000},                       // range raised by half, four thirds of range / speed
		{7, 2000, 100, 5201, 2032},                         // range raised by 32, range / speed
		{4, 300, 100, 1024, 300},     {12, 300, 0, 1, 300}, // speed 0: one tick
		{7, 300, 0, 1, 300},          {6, 300, 0, 1, 450},  {8, 300, 100, 1, 300}, {2, 300, 100, 6, 300}, // beam ticks
	};
	for (const auto& c : cases)
	{
		// The name carries type and speed because type 7 is tried at two speeds and each case
		// needs a record of its own.
		const i32 ammo = DefineMissile(
			("Shot" + std::to_string(c.type) + "_" + std::to_string(c.speed)).c_str(), c.type,
			{{CMissile::eWordRange, c.range}, {CMissile::eWordSpeed, c.speed}, {CMissile::eWordBeamTicks, 6}});
		CMissile* missile = Make(ammo, nullptr, Above(20, 20, 100));
		ASSERT_NE(missile, nullptr);
		EXPECT_EQ(missile->lifetimeRemaining, c.lifetime) << "type " << c.type << " speed " << c.speed;
		EXPECT_EQ(missile->lifetimeTotal, c.lifetime) << "type " << c.type;
		EXPECT_EQ(missile->range, c.keptRange) << "type " << c.type;
		Drop(missile);
	}
}

TEST_F(CMissileTest, LaunchAddsExtrasAndSplitsBeamDamage)
{
	CActive* shooter = MakeGroundTarget(0, 10, 10);
	const i32 beam = DefineMissile("Beam", 1, {{CMissile::eWordBeamTicks, 12}});
	CMissile* missile = Make(beam, nullptr, Above(20, 20, 100));
	ASSERT_NE(missile, nullptr);
	// Make has launched the missile once already; this launch adds 5 to the definition's damage of
	// 10, and the 12 beam ticks make 3 steps of 15 / 3 = 5.
	missile->Launch(5, 100, shooter, 3, 2);
	EXPECT_EQ(missile->damage, 15);
	EXPECT_EQ(missile->range, 1636);
	EXPECT_EQ(missile->shooter, shooter);
	EXPECT_EQ(missile->slotCode, 3);
	EXPECT_EQ(missile->impactShown, 2) << "every shot of a salvo but the first";
	EXPECT_EQ(missile->beamDamagePerStep, 5) << "15 over 12 / 4 steps";
	// Launched again by another shooter: the first one's reference is let go.
	missile->Launch(0, 0, nullptr, 255, 0);
	EXPECT_EQ(missile->shooter, nullptr);
	Drop(missile);
}

TEST_F(CMissileTest, TurnRateFollowsSpeed)
{
	// The rate is speed / 8 rounded down and at least 1. The speeds stand on both sides of a
	// change: 15 still gives 1 and 16 gives 2, 23 still gives 2 and 24 gives 3, while 0 gives 1
	// rather than nothing.
	const struct
	{
		i32 speed;
		i32 units;
	} cases[] = {{0, 1}, {15, 1}, {16, 2}, {23, 2}, {24, 3}, {64, 8}};
	for (const auto& c : cases)
	{
		const i32 ammo =
			DefineMissile(("Turn" + std::to_string(c.speed)).c_str(), 6, {{CMissile::eWordSpeed, c.speed}});
		CMissile* missile = Make(ammo, nullptr, Above(20, 20, 100));
		ASSERT_NE(missile, nullptr);
		// Both limits hold the units shifted left by 16 bits, so speed 64 gives 8 x 65536 =
		// 524288.
		EXPECT_EQ(missile->turnRate, c.units << 16) << "speed " << c.speed;
		EXPECT_EQ(missile->pitchRateLimit, c.units << 16);
		Drop(missile);
	}
}

TEST_F(CMissileTest, InstantShotHitsAtOnce)
{
	CActive* target = MakeGroundTarget(2, 14, 10);
	const u16 before = target->GetHP();
	for (i32 type : {4, 5})
	{
		CMissile* missile =
			Make(DefineMissile(("Instant" + std::to_string(type)).c_str(), type), nullptr, Above(10, 10, 64));
		ASSERT_NE(missile, nullptr);
		// No update follows: for types 4 and 5 the aiming itself deals the hit and takes the
		// missile off the map.
		missile->SetTargetObject(target, 0);
		EXPECT_FALSE(missile->flags & CWorldObject::eFlagOnGrid) << "type " << type;
		EXPECT_EQ(missile->target.Get(), nullptr) << "the hit carries no target";
		Drop(missile);
	}
	// Both shots struck the same unit with the default damage of 10, so the loop as a whole costs
	// it 20.
	EXPECT_EQ(target->GetHP(), before - 20);

	// At a point: the shot ends there, nobody is damaged.
	CMissile* missile = Make(DefineMissile("InstantPoint", 4), nullptr, Above(10, 10, 64));
	ASSERT_NE(missile, nullptr);
	// The point is the target's own position, so even a unit standing there takes nothing from an
	// instant shot aimed at a point.
	missile->SetTargetPoint(target->position);
	EXPECT_FALSE(missile->flags & CWorldObject::eFlagOnGrid);
	EXPECT_EQ(target->GetHP(), before - 20);
	Drop(missile);
}

TEST_F(CMissileTest, SettersKeepTheTarget)
{
	CActive* target = MakeGroundTarget(2, 14, 10);
	CPosition aim;
	// Asked for with index 0, the same index the first missile is aimed with, so the two points
	// must agree.
	target->GetTargetPoint(0, aim);

	// A flight to a point takes the object's point of that moment and keeps the object only for reference.
	CMissile* toPoint =
		Make(DefineMissile("ToPoint", 6, {{CMissile::eWordFlightVariant, 1}}), nullptr, Above(10, 10, 64));
	ASSERT_NE(toPoint, nullptr);
	toPoint->SetTargetObject(target, 0);
	EXPECT_EQ(toPoint->target.Get(), target);
	EXPECT_TRUE(SamePoint(toPoint->targetPoint, aim));
	EXPECT_EQ(toPoint->step, CMissile::eStepGuidedToPoint);
	EXPECT_EQ(toPoint->flightState, 1);

	// A point drops the object; type 6 then flies to the point.
	CMissile* homing =
		Make(DefineMissile("Homing", 6, {{CMissile::eWordFlightVariant, 3}}), nullptr, Above(10, 10, 64));
	ASSERT_NE(homing, nullptr);
	homing->SetTargetObject(target, 2);
	EXPECT_EQ(homing->reaimCountdown, 4);
	EXPECT_EQ(homing->targetPointIndex, 2);
	homing->SetTargetPoint(Above(12, 12, 0));
	EXPECT_EQ(homing->target.Get(), nullptr);
	// With no object left to follow, variant 3 is rewritten to 1, the variant of the flight to a
	// point above, and both missiles end up in the same step.
	EXPECT_EQ(homing->flightVariant, 1);
	EXPECT_EQ(homing->step, CMissile::eStepGuidedToPoint);

	// SetTarget starts nothing.
	CMissile* delayed = Make(DefineMissile("Delayed", 2, {{CMissile::eWordBeamTicks, 4}}), nullptr, Above(10, 10, 64));
	ASSERT_NE(delayed, nullptr);
	delayed->SetTarget(target, aim, 1, 1);
	EXPECT_EQ(delayed->flightState, 2);
	EXPECT_EQ(delayed->target.Get(), target);
	CPosition end;
	// The end position is the point handed to SetTarget, although an object is set as well.
	delayed->GetEndPosition(end);
	EXPECT_TRUE(SamePoint(end, aim));

	// Shot down: gone at once.
	i32 result = 0;
	// One point of damage with no source is enough: Hit answers 1 and the missile leaves the map
	// within the call.
	EXPECT_EQ(delayed->Hit(nullptr, aim, 0, 1, 0, &result, 0), 1);
	EXPECT_FALSE(delayed->flags & CWorldObject::eFlagOnGrid);
	for (CMissile* missile : {toPoint, homing, delayed})
	{
		Drop(missile);
	}
}

TEST_F(CMissileTest, WarnsItsTargetWhenTheDefinitionSaysSo)
{
	CActive* target = MakeGroundTarget(2, 14, 10);
	// The gun is mounted on the target itself, so a warning shows as this gun aiming at the
	// incoming missile.
	CWeapon* gun = Mount(target, DefineWeapon("AntiMissile", 9));
	for (i32 warns : {0, 1})
	{
		CMissile* missile =
			Make(DefineMissile(("Warn" + std::to_string(warns)).c_str(), 12, {{CMissile::eWordWarnsTarget, warns}}),
				 nullptr, Above(10, 10, 64));
		ASSERT_NE(missile, nullptr);
		missile->SetTargetObject(target, 0);
		EXPECT_EQ(gun->target == missile, warns == 1) << "warns " << warns;
		// The gun lets go of the missile before that is dropped, so the next pass starts with no
		// target left over from this one.
		gun->SetTargetObject(nullptr, 0, 0);
		Drop(missile);
	}
}

TEST_F(CMissileTest, RecordRoundTripKeepsFlight)
{
	// Owners are left out: the record of a level-player needs its players written first.
	CActive* shooter = MakeGroundTarget(-1, 10, 10);
	CActive* target = MakeGroundTarget(-1, 14, 10);
	CMissile* missile =
		Make(DefineMissile("Saved", 6, {{CMissile::eWordFlightVariant, 2}}), shooter, Above(10, 10, 64));
	ASSERT_NE(missile, nullptr);
	missile->SetTargetObject(target, 1);
	// One update puts the flight under way, so the record is taken in the middle of it and not at
	// the launch.
	missile->Update(0);
	// Every item a value of its own.
	i32 value = 1000;
	// The 14 fields receive 1001 to 1014, so that a field left out of the record, or two exchanged
	// in it, shows in the comparison below instead of hiding behind equal values.
	for (i32* field :
		 {&missile->reaimCountdown, &missile->beamDamageDealt, &missile->beamDamagePerStep, &missile->shockWaveRadius,
		  &missile->reserved, &missile->turnRate, &missile->vx, &missile->vz, &missile->pathSpeed, &missile->turnStep,
		  &missile->distanceToGo, &missile->initialDistance, &missile->flightCounter, &missile->held})
	{
		*field = ++value;
	}
	missile->impactShown = 7;
	missile->beamStepCountdown = 9;
	missile->secondPoint = CPosition{1, 2, 3};
	missile->cruiseHeight = 4000;
	CHitEntry entry;
	// The hit entry gets a reference of its own beside the one behind the missile's target, so
	// letting go of one holder leaves the other valid.
	target->AddRef();
	entry.object.Reset(target);
	entry.distance = 333;
	missile->hitList.entries.push_back(entry);
	missile->hitList.growBy = 8;

	CBuffer bytes;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(missile);
		// Close answers 1 for a record handled in full and 0 for a failed one, which the shortened
		// buffers at the end rely on.
		ASSERT_EQ(archive.Close(), 1);
	}
	CMissile* copy = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(copy);
		ASSERT_EQ(archive.Close(), 1);
	}
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(copy->step, CMissile::eStepGuided) << "the step is chosen again from the flight type";
	EXPECT_EQ(copy->flightType, 6);
	EXPECT_EQ(copy->flightVariant, 2);
	// Pointers to members let one loop compare a field in both missiles. The two lifetime fields
	// come from a base class, and a braced list needs one element type, hence their casts.
	for (i32 CMissile::*field : {&CMissile::reaimCountdown,
								 &CMissile::beamDamageDealt,
								 &CMissile::beamDamagePerStep,
								 &CMissile::shockWaveRadius,
								 &CMissile::reserved,
								 &CMissile::headingFixed,
								 &CMissile::pitchFixed,
								 &CMissile::turnRate,
								 &CMissile::pitchRateLimit,
								 &CMissile::x,
								 &CMissile::y,
								 &CMissile::z,
								 &CMissile::vx,
								 &CMissile::vy,
								 &CMissile::vz,
								 &CMissile::horizontalSpeed,
								 &CMissile::pathSpeed,
								 &CMissile::straightClimb,
								 &CMissile::pitchRate,
								 &CMissile::turnStep,
								 &CMissile::flightState,
								 &CMissile::distanceToGo,
								 &CMissile::initialDistance,
								 &CMissile::damage,
								 &CMissile::range,
								 &CMissile::reservedFlag,
								 &CMissile::flightCounter,
								 &CMissile::held,
								 &CMissile::retest,
								 static_cast<i32 CMissile::*>(&CMissile::lifetimeRemaining),
								 static_cast<i32 CMissile::*>(&CMissile::lifetimeTotal)})
	{
		EXPECT_EQ(copy->*field, missile->*field);
	}
	EXPECT_EQ(copy->impactShown, 7);
	EXPECT_EQ(copy->beamStepCountdown, 9);
	EXPECT_EQ(copy->targetPointIndex, 1);
	EXPECT_EQ(copy->slotCode, missile->slotCode);
	EXPECT_EQ(copy->cruiseHeight, 4000);
	EXPECT_TRUE(SamePoint(copy->targetPoint, missile->targetPoint));
	EXPECT_TRUE(SamePoint(copy->secondPoint, missile->secondPoint));
	ASSERT_NE(copy->target.Get(), nullptr);
	// The target was saved along with the missile and read back as a new object, so it is compared
	// by position and not by address. The same goes for the shooter.
	EXPECT_TRUE(SamePoint(copy->target->position, target->position));
	ASSERT_NE(copy->shooter, nullptr);
	EXPECT_TRUE(SamePoint(copy->shooter->position, shooter->position));
	ASSERT_EQ(copy->hitList.entries.size(), 1u);
	EXPECT_EQ(copy->hitList.entries[0].distance, 333);
	EXPECT_EQ(copy->hitList.entries[0].object.Get(), copy->target.Get()) << "one object, two holders";
	EXPECT_EQ(copy->hitList.growBy, 8);

	// The loaded copy flies on as the original does.
	copy->Update(0);
	missile->Update(0);
	EXPECT_EQ(copy->x, missile->x);
	EXPECT_EQ(copy->y, missile->y);
	EXPECT_EQ(copy->z, missile->z);
	CWorldObject* loadedTarget = copy->target.Get();
	CWorldObject* loadedShooter = copy->shooter;
	// The test takes references before the copy gives up its own, so that the loaded target and
	// shooter outlive the copy and can be released after it.
	loadedTarget->AddRef();
	loadedShooter->AddRef();
	copy->RemoveIfPlaced();
	copy->ReleaseReferences();
	copy->Release();
	for (CWorldObject* object : {loadedTarget, loadedShooter})
	{
		object->ReleaseReferences();
		object->Release();
	}
	Drop(missile);

	// Cut short inside the missile's fields: refused cleanly.
	for (u32 cut : {bytes.size - 1, bytes.size - 30, bytes.size - 120})
	{
		const u32 full = bytes.size;
		// Lowering the size makes the stream end early while the bytes stay in place; the full
		// size is put back after the read.
		bytes.size = cut;
		CMissile* broken = nullptr;
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(broken);
		EXPECT_EQ(archive.Close(), 0) << "cut at " << cut;
		bytes.size = full;
		// A failed read may still hand back an object it had begun, and that one has to be
		// released like a complete one.
		if (broken)
		{
			broken->ReleaseReferences();
			broken->Release();
		}
	}
}
