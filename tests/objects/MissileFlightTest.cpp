#include "MissileFixture.h"
#include "units/MovingUnit.h"

#include <cstdlib>
#include <string>

namespace
{
class CMissileFlightTest : public CMissileWorldTest
{
};

/** A moving unit that counts the hits it takes. */
class CMoverHitCounter : public CMovingUnit
{
public:
	i32 hits = 0;
	i32 Hit(CWorldObject* source, const CPosition& at, i32 pointIndex, i32 amount, i32 damageFlags, i32* result,
			i32 flag) override
	{
		++hits;
		return CMovingUnit::Hit(source, at, pointIndex, amount, damageFlags, result, flag);
	}
};

/** How a flight type is set off in the table below. */
struct SFlightCase
{
	i32 type;
	i32 variant;
	u8 pitch;        ///< the launcher's elevation
	i32 height;      ///< launch height over the ground
	bool atObject;   ///< aimed at the unit (else at its point)
	bool hitsObject; ///< the flight ends in the unit (else at the point: the ground impact)
};
} // namespace

TEST_F(CMissileFlightTest, EachFlightReachesItsTarget)
{
	const SFlightCase cases[] = {
		{6, 0, 0, 64, true, true},     // homing, re-aimed every tick
		{6, 2, 0, 64, true, true},     // homing, every 8 ticks
		{6, 1, 0, 64, true, true},     // to the point the unit had at launch
		{9, 0, 0, 64, true, true},     // against air targets: its own target counts in the air
		{10, 0, 20, 64, true, true},   // the arc
		{12, 0, 0, 64, true, false},   // straight; hurts electronics only
		{13, 0, 0, 64, true, true},    // straight
		{16, 0, 0, 600, false, false}, // direct: whole-unit steps, no object test
		{7, 0, 0, 64, false, false},   // ballistic with a slow start
		{14, 0, 30, 64, false, false}  // ballistic at full speed
	};
	for (const SFlightCase& c : cases)
	{
		const std::string name = "Flight" + std::to_string(c.type) + "_" + std::to_string(c.variant);
		CActive* shooter = MakeGroundTarget(0, 10, 10);
		CActive* target = MakeGroundTarget(2, 14, 10);
		const u16 before = target->GetHP();
		CPosition aim;
		target->GetTargetPoint(0, aim);
		CMissile* missile = Make(DefineMissile(name.c_str(), c.type, {{CMissile::eWordFlightVariant, c.variant}}),
								 shooter, Above(10, 10, c.height), c.pitch);
		ASSERT_NE(missile, nullptr);
		if (c.atObject)
		{
			missile->SetTargetObject(target, 0);
		}
		else
		{
			missile->SetTargetPoint(aim);
		}
		const i32 ticks = Fly(missile);
		EXPECT_FALSE(missile->flags & CWorldObject::eFlagOnGrid) << name << " still flies after " << ticks;
		if (c.hitsObject)
		{
			EXPECT_EQ(target->GetHP(), before - 10) << name;
		}
		// Where it ended: in the target's cell or the next.
		EXPECT_LE(std::abs(missile->position.x - aim.x), 256) << name;
		EXPECT_LE(std::abs(missile->position.y - aim.y), 256) << name;
		Drop(missile);
		ClearWorld();
	}
}

TEST_F(CMissileFlightTest, HomingFollowsAMovingTarget)
{
	CActive* target = MakeGroundTarget(2, 14, 10);
	CMissile* homing = Make(DefineMissile("Homer", 6), nullptr, Above(10, 10, 64));
	CMissile* toPoint =
		Make(DefineMissile("Pointer", 6, {{CMissile::eWordFlightVariant, 1}}), nullptr, Above(10, 10, 64));
	ASSERT_NE(homing, nullptr);
	ASSERT_NE(toPoint, nullptr);
	homing->SetTargetObject(target, 0);
	toPoint->SetTargetObject(target, 0);
	const CPosition launchAim = toPoint->targetPoint;
	// The unit moves two cells on at once.
	CPosition moved = target->position;
	moved.y = static_cast<u16>(moved.y + 512);
	(void)target->SetPosition(moved, 0, 0, 0, 3);
	for (i32 tick = 0; tick < 3; ++tick)
	{
		homing->Update(0);
		toPoint->Update(0);
	}
	EXPECT_EQ(homing->targetPoint.y, moved.y) << "re-aimed at the unit";
	EXPECT_EQ(toPoint->targetPoint.y, launchAim.y) << "keeps the point of the launch";
	Drop(homing);
	Drop(toPoint);
}

TEST_F(CMissileFlightTest, AirMissileWithoutTargetFalls)
{
	// Aimed at a point it has nothing to follow: it falls as one whose target was lost, and ends on the ground.
	CMissile* missile = Make(DefineMissile("AirAtPoint", 9), nullptr, Above(10, 10, 600));
	ASSERT_NE(missile, nullptr);
	missile->SetTargetPoint(Above(14, 10, 0));
	missile->Update(0);
	EXPECT_EQ(missile->flightType, 17);
	EXPECT_EQ(missile->step, CMissile::eStepFreeFall);
	Fly(missile);
	EXPECT_FALSE(missile->flags & CWorldObject::eFlagOnGrid);

	// One whose target leaves the world falls the same way.
	CActive* target = MakeGroundTarget(2, 14, 10);
	CMissile* lost = Make(DefineMissile("AirLost", 9), nullptr, Above(10, 10, 600));
	ASSERT_NE(lost, nullptr);
	lost->SetTargetObject(target, 0);
	lost->Update(0);
	target->RemoveFromMap(0);
	lost->Update(0);
	EXPECT_EQ(lost->flightType, 17);
	EXPECT_EQ(lost->target.Get(), nullptr);
	Drop(missile);
	Drop(lost);
}

TEST_F(CMissileFlightTest, ShotsFlyThroughUnitsOfTheirOwnSideOnly)
{
	const i32 mover = Define("Mover", CActiveDefinition{.classId = 0xc00101});
	// {player of the unit in the way, is it hit}: own side flown through; an ally and an enemy are hit.
	const struct
	{
		i32 player;
		bool hit;
	} cases[] = {{0, false}, {1, true}, {2, true}};
	for (const auto& c : cases)
	{
		CActive* shooter = MakeGroundTarget(0, 10, 10);
		CMoverHitCounter* inTheWay = MakeGroundTarget<CMoverHitCounter>(c.player, 11, 10, mover);
		CMissile* missile =
			Make(DefineMissile(("Through" + std::to_string(c.player)).c_str(), 12), shooter, Above(10, 10, 64));
		ASSERT_NE(missile, nullptr);
		// A line into the ground that goes below the floor in the unit's cell.
		missile->SetTargetPoint(Above(13, 10, -200));
		Fly(missile);
		EXPECT_FALSE(missile->flags & CWorldObject::eFlagOnGrid);
		EXPECT_EQ(inTheWay->hits, c.hit ? 1 : 0) << "player " << c.player;
		if (!c.hit)
		{
			EXPECT_GT(missile->position.x >> 8, 11) << "flew on past the unit";
		}
		Drop(missile);
		ClearWorld();
	}
}

TEST_F(CMissileFlightTest, LeavingTheLevelRemovesWithoutImpact)
{
	CActive* bystander = MakeGroundTarget(2, 126, 10);
	const u16 before = bystander->GetHP();
	for (i32 type : {12, 16})
	{
		CMissile* missile =
			Make(DefineMissile(("Out" + std::to_string(type)).c_str(), type, {{CMissile::eWordRange, 8000}}), nullptr,
				 Above(124, 10, 300));
		ASSERT_NE(missile, nullptr);
		// Aimed past the level's edge, high over the ground.
		CPosition far = Above(127, 10, 300);
		far.x = static_cast<u16>(135 * 256);
		missile->SetTargetPoint(far);
		Fly(missile);
		EXPECT_FALSE(missile->flags & CWorldObject::eFlagOnGrid) << "type " << type;
		EXPECT_GE(missile->position.x >> 8, 127) << "type " << type;
		Drop(missile);
	}
	EXPECT_EQ(bystander->GetHP(), before);
}

TEST_F(CMissileFlightTest, FallingShotEndsOnlyAtTheFloor)
{
	CMissile* missile = Make(DefineMissile("Bomb", 11, {{CMissile::eWordSpeed, 100}, {CMissile::eWordRange, 1}}),
							 nullptr, Above(20, 20, 1000));
	ASSERT_NE(missile, nullptr);
	ASSERT_EQ(missile->lifetimeRemaining, 3) << "a lifetime far shorter than the fall";
	const i32 ticks = Fly(missile);
	EXPECT_EQ(ticks, 11) << "ten steps down, the eleventh meets the floor";
	EXPECT_FALSE(missile->flags & CWorldObject::eFlagOnGrid);
	Drop(missile);
}

TEST_F(CMissileFlightTest, BallisticRocketClimbsToCruiseHeight)
{
	// {launch height, pitch byte, type, cruise height, climbs straight up, first rise}
	const struct
	{
		i32 height;
		u8 pitch;
		i32 type;
		i32 cruise;
		bool straightUp;
	} cases[] = {
		{0, 30, 7, 1024 + 4096, false},
		{3900 - 1024, 64, 14, 7936, true},
		{0, 200, 14, 1024 + 4096, true}, // a downward pitch rises straight up
	};
	for (const auto& c : cases)
	{
		CMissile* missile =
			Make(DefineMissile(("Rocket" + std::to_string(c.type) + "_" + std::to_string(c.pitch)).c_str(), c.type),
				 nullptr, Above(20, 20, c.height), c.pitch);
		ASSERT_NE(missile, nullptr);
		missile->SetTargetPoint(Above(60, 20, 0));
		EXPECT_EQ(missile->cruiseHeight, c.cruise) << "pitch " << int(c.pitch);
		EXPECT_EQ(missile->vx == 0 && missile->vy == 0, c.straightUp) << "pitch " << int(c.pitch);
		if (!c.straightUp)
		{
			EXPECT_GE(static_cast<i32>(missile->pitch), 44) << "rises at least at 44";
		}
		const u16 start = missile->position.z;
		missile->Update(0);
		const i32 rise = missile->position.z - start;
		if (c.type == 7)
		{
			EXPECT_EQ(rise, missile->vz / 30 < 1 ? 1 : missile->vz / 30) << "a slow start";
		}
		else
		{
			EXPECT_EQ(rise, missile->vz) << "full speed at once";
		}
		Drop(missile);
	}
}

TEST_F(CMissileFlightTest, StraightShotAtItsOwnPointWaitsOutItsLifetime)
{
	CMissile* missile =
		Make(DefineMissile("Standstill", 12, {{CMissile::eWordRange, 48}}), nullptr, Above(20, 20, 300));
	ASSERT_NE(missile, nullptr);
	missile->SetTargetPoint(missile->position);
	EXPECT_EQ(missile->vx | missile->vy | missile->vz, 0) << "one tick to a point it is at: no velocity";
	const i32 lifetime = missile->lifetimeRemaining;
	ASSERT_GT(lifetime, 0);
	// It stays where it is until the lifetime has run out, then impacts there.
	EXPECT_EQ(Fly(missile), lifetime + 1);
	EXPECT_EQ(missile->position.x, Above(20, 20, 300).x);
	EXPECT_FALSE(missile->flags & CWorldObject::eFlagOnGrid);
	Drop(missile);
}
