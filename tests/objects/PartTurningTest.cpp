#include "objects/PartTurning.h"

#include <gtest/gtest.h>

namespace
{
/** A mount with turn step 8 whose arc is @p half either side of @p rest (128: full circle). */
CPartMount ArcOf(i8 rest, u8 half)
{
	CPartMount mount;
	mount.turnStep = 8;
	mount.SetArc(static_cast<u8>(rest), half, false);
	return mount;
}

struct STurnCase
{
	const char* name;
	i8 rest;
	u8 half;
	u8 direction; ///< the part's own direction
	u8 carrier;   ///< the carriers' directions
	u8 target;    ///< absolute
	u8 expected;  ///< own direction after the step
	i32 arrived;
};
} // namespace

TEST(PartTurningTest, OneStepTowardTheTarget)
{
	const STurnCase cases[] = {
		{"full circle, the short way", 0, 128, 0, 0, 20, 8, 0},
		{"full circle, across 0", 0, 128, 250, 0, 4, 2, 0},
		{"full circle, within one step", 0, 128, 0, 0, 5, 5, 1},
		{"the carrier's direction counts", 0, 128, 0, 64, 80, 8, 0},
		{"target across the back: by the rest", 0, 110, 100, 0, 156, 92, 0},
		{"target across the back, other side", 0, 110, 156, 0, 100, 164, 0},
		{"same side: the short way", 0, 64, 10, 0, 40, 18, 0},
		{"stops at the edge", 0, 64, 60, 0, 80, 64, 0},
		{"within one step beyond the edge: clamped", 0, 64, 62, 0, 66, 64, 1},
		{"arc around a turned mount", 64, 32, 64, 0, 20, 56, 0},
		{"turned mount, edge", 64, 32, 34, 0, 20, 32, 0},
	};
	for (const STurnCase& c : cases)
	{
		const CPartMount mount = ArcOf(c.rest, c.half);
		u8 direction = c.direction;
		const i32 arrived = TurnToward(mount, direction, static_cast<u8>(direction + c.carrier), c.target);
		EXPECT_EQ(direction, c.expected) << c.name;
		EXPECT_EQ(arrived, c.arrived) << c.name;
	}
}

TEST(PartTurningTest, LimitedArcNeverSweepsThroughTheBack)
{
	// From one edge toward a target just past the other edge: every step stays inside the arc.
	const CPartMount mount = ArcOf(0, 100);
	u8 direction = 100;
	for (i32 tick = 0; tick < 40; ++tick)
	{
		(void)TurnToward(mount, direction, direction, static_cast<u8>(-110));
		const i32 offset = static_cast<i8>(direction);
		ASSERT_LE(offset, 100) << "tick " << tick;
		ASSERT_GE(offset, -100) << "tick " << tick;
	}
	EXPECT_EQ(static_cast<i8>(direction), -100) << "it waits at the edge nearest the target";
}

TEST(PartTurningTest, RestDirectionAndReturn)
{
	struct SCase
	{
		const char* name;
		i8 rest;
		u8 half;
		bool building;
		i8 expected;
	} cases[] = {
		{"unit, straight ahead inside the arc", 32, 64, false, 0},
		{"unit, straight ahead outside the arc", 100, 20, false, 100},
		{"building, straight ahead inside the arc", 32, 64, true, 32},
		{"full circle", 0, 128, false, 0},
	};
	for (const SCase& c : cases)
	{
		CPartMount mount;
		mount.SetArc(static_cast<u8>(c.rest), c.half, c.building);
		EXPECT_EQ(mount.restDirection, c.expected) << c.name;
		EXPECT_EQ(mount.fullCircle, c.half == 128 ? 1 : 0) << c.name;
	}

	CPartMount mount = ArcOf(0, 110);
	mount.restDirection = 0;
	u8 direction = 100;
	EXPECT_EQ(ReturnToRest(mount, direction), 0);
	EXPECT_EQ(direction, 92);
	direction = 3;
	EXPECT_EQ(ReturnToRest(mount, direction), 1);
	EXPECT_EQ(direction, 0);
	direction = 200; // -56: back by the rest's side, not across the back
	EXPECT_EQ(ReturnToRest(mount, direction), 0);
	EXPECT_EQ(direction, 208);
}
