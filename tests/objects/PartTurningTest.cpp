// One turning step of a mounted part: the short way round on a full circle, and by the rest direction, never through
// the back, on a limited arc.
#include "objects/AttachedObject.h"

#include <gtest/gtest.h>

namespace
{
/** A bare part with turn step 8 whose arc is @p half either side of @p rest (128: full circle). */
CAttachedObject* TurningPart(i8 rest, u8 half)
{
	auto* part = new CAttachedObject;
	part->turnStep = 8;
	part->mountRestDirection = rest;
	part->halfRange = half;
	part->fullCircle = half == 128 ? 1 : 0;
	return part;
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
		CAttachedObject* part = TurningPart(c.rest, c.half);
		part->direction = c.direction;
		const i32 arrived = part->TurnToward(static_cast<u8>(c.direction + c.carrier), c.target);
		EXPECT_EQ(part->direction, c.expected) << c.name;
		EXPECT_EQ(arrived, c.arrived) << c.name;
		part->Release();
	}
}

TEST(PartTurningTest, LimitedArcNeverSweepsThroughTheBack)
{
	// From one edge toward a target just past the other edge: every step stays inside the arc.
	CAttachedObject* part = TurningPart(0, 100);
	part->direction = 100;
	for (i32 tick = 0; tick < 40; ++tick)
	{
		(void)part->TurnToward(part->direction, static_cast<u8>(-110));
		const i32 offset = static_cast<i8>(part->direction);
		ASSERT_LE(offset, 100) << "tick " << tick;
		ASSERT_GE(offset, -100) << "tick " << tick;
	}
	EXPECT_EQ(static_cast<i8>(part->direction), -100) << "it waits at the edge nearest the target";
	part->Release();
}

TEST(PartTurningTest, ReturnToRestGoesByTheFrontOfTheArc)
{
	CAttachedObject* part = TurningPart(0, 110);
	part->restDirection = 0;
	part->direction = 100;
	EXPECT_EQ(part->ReturnToRest(), 0);
	EXPECT_EQ(part->direction, 92);
	part->direction = 3;
	EXPECT_EQ(part->ReturnToRest(), 1);
	EXPECT_EQ(part->direction, 0);
	part->direction = 200; // -56: back by the rest's side, not across the back
	EXPECT_EQ(part->ReturnToRest(), 0);
	EXPECT_EQ(part->direction, 208);
	part->Release();
}
