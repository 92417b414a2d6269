// Landed aircraft turning on the spot to a heading they are asked to face, and rotors spinning up before they lift.
#include "MoveFixture.h"

#include <functional>
#include <vector>

namespace
{
/** A flying mover (chassis 3) of @p driveStyle in its own table. */
i32 DefineRotorcraft(const char* name, i32 driveStyle, u16 table)
{
	// The values go through the fixture's DefineMover, which returns the definition id that Unit()
	// places on the map.
	SMoverDefinition flyer;
	flyer.stepTimes[6] = 8;
	flyer.chassis = 3;
	flyer.driveStyle = driveStyle;
	return CMoveWorldTest::DefineMover(name, flyer, table);
}
} // namespace

// Each case lands a unit at (30, 30), asks for a heading at the height it already has and follows
// the lift, turn and descent tick by tick. Drive style 0 goes straight to the lift; style 2 must
// first pass the spin-up checks.
TEST_F(CMoveWorldTest, ALandedAircraftLiftsToTurnToItsHeadingAndSetsDownAgain)
{
	struct SCase
	{
		i32 driveStyle;
		u8 heading;
		i32 spinTicks; ///< ticks of the spin-up before the lift (0: no rotor)
	};
	// The spin-up count is 126 / 6 + 1 = 22 ticks. Headings 160 and 224 lie beyond 128, so turns
	// past the half circle are covered as well.
	const SCase cases[] = {{0, 64, 0}, {0, 160, 0}, {2, 64, (126 - 0) / 6 + 1}, {2, 224, (126 - 0) / 6 + 1}};
	u16 table = 0x70;
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(testing::Message() << "drive style " << c.driveStyle << " heading " << int(c.heading));
		CMovingUnit* unit = Unit(DefineRotorcraft("Turner", c.driveStyle, table++), 30, 30);
		ASSERT_TRUE(unit->flags & CMovingUnit::eLanded);
		// Heights are compared in the low 13 bits of z only, so higher bits in the word cannot
		// upset the sums below.
		const i32 ground = unit->position.z & 0x1FFF;
		unit->SettleAt(c.heading, ground);
		unit->SetUnitState(2);
		if (c.spinTicks)
		{
			// The first tick only starts the spin-up step and sets its length; the 22 ticks of the
			// loop then run it out, so the lift shows after 23 ticks.
			Tick({unit});
			EXPECT_EQ(unit->stepLength, c.spinTicks) << "the rotor spins up first";
			EXPECT_TRUE(unit->flags & CMovingUnit::eLanded);
			for (i32 t = 0; t < c.spinTicks; ++t)
			{
				Tick({unit});
			}
			EXPECT_EQ(unit->rotorSpeed, 126) << "up to speed as the lift begins";
			EXPECT_TRUE(unit->flags & CMovingUnit::eNearGround);
		}
		i32 highest = ground;
		bool lifted = false;
		// State 0 alone does not end the loop, since a step may still be running. A unit that
		// hangs stops at 1000 ticks and then fails the checks below.
		for (i32 tick = 0; tick < 1000 && !(unit->unitState == 0 && unit->stepLeft == 0); ++tick)
		{
			Tick({unit});
			highest = std::max(highest, unit->position.z & 0x1FFF);
			// The near-ground flag has to be caught during the flight, because it is cleared again
			// after touchdown.
			lifted = lifted || (unit->flags & CMovingUnit::eNearGround);
			EXPECT_EQ(unit->airLayers, 0u) << "it never takes an air layer";
			EXPECT_GE(Occupancy(30, 30), 1u) << "it keeps its ground cell";
		}
		EXPECT_TRUE(lifted);
		EXPECT_EQ(highest, ground + 64) << "a little above its cell";
		EXPECT_EQ(unit->direction, c.heading);
		EXPECT_TRUE(unit->flags & CMovingUnit::eLanded);
		EXPECT_FALSE(unit->flags & (CMovingUnit::eNearGround | CMovingUnit::eMoving));
		EXPECT_EQ(unit->position.z & 0x1FFF, ground);
		// In the air a count of 1 was enough; once down the cell must count at least 2 again.
		EXPECT_GE(Occupancy(30, 30), 2u);
		EXPECT_EQ(AirLayerGrid[CellIndex(30, 30)], 0);
		// The next case uses the same cell, so it must be empty.
		RemoveAllObjects();
	}
}

// Command 6 sends the craft up and away to (16, 10), and command 4 then lands it there. The rotor
// is followed through spin-up, flight and winding down.
TEST_F(CMoveWorldTest, ARotorSpinsUpBeforeTakeOffAndDownAfterLanding)
{
	CMovingUnit* unit = Unit(DefineRotorcraft("Rotor", 2, 0x78), 10, 10);
	unit->SetUnitCommandPoint(6, 16, 10, 0);
	Tick({unit});
	const i32 spin = (126 - 0) / 6 + 1;
	EXPECT_EQ(unit->stepLength, spin);
	EXPECT_TRUE(unit->flags & CMovingUnit::eLanded) << "still on the ground while the rotor speeds up";
	EXPECT_EQ(AirLayerGrid[CellIndex(10, 10)], 0x3) << "its way is planned already, from layer 0 of its cell";
	EXPECT_EQ(unit->position.z & 0x1FFF, unit->GetCellHeight(10, 10, 0)) << "on the ground";
	i32 previous = unit->rotorSpeed;
	// Counting starts at 1 because the tick above was the first of the 22. The one after the loop
	// is the 23rd, in which the craft leaves the ground.
	for (i32 t = 1; t < spin; ++t)
	{
		Tick({unit});
		EXPECT_GE(unit->rotorSpeed, previous);
		previous = unit->rotorSpeed;
	}
	Tick({unit});
	EXPECT_FALSE(unit->flags & CMovingUnit::eLanded) << "it climbs once the rotor is up to speed";
	EXPECT_EQ(AirLayerGrid[CellIndex(10, 10)], 0x3);
	i32 fastest = 0;
	// The peak is kept because the speed at the end of the trip need not be the highest; 132 is 6
	// above the 126 needed to lift.
	for (i32 tick = 0; tick < 1000 && unit->unitState != 0; ++tick)
	{
		Tick({unit});
		fastest = std::max(fastest, static_cast<i32>(unit->rotorSpeed));
	}
	EXPECT_EQ(fastest, 132) << "flying speed";

	unit->SetUnitCommandPoint(4, 16, 10, 0);
	ASSERT_LE(RunUntilIdle({unit}, 1500), 1500);
	ASSERT_TRUE(unit->flags & CMovingUnit::eLanded);
	const i32 landed = unit->rotorSpeed;
	for (i32 tick = 0; tick < 10; ++tick)
	{
		Tick({unit});
	}
	// The floor of 0 matters for a slow rotor: 126 at touchdown would leave 116, but 4 would leave
	// 0 and not -6.
	EXPECT_EQ(unit->rotorSpeed, std::max(0, landed - 10)) << "it winds down by one a tick on the ground";
}

TEST_F(CMoveWorldTest, ALandedRotorCraftSpinsUpOnTheGroundBeforeEveryLift)
{
	const i32 rotorcraft = DefineRotorcraft("Lifter", 2, 0x79);
	const i32 spin = (126 - 0) / 6 + 1;
	struct SCase
	{
		const char* name;
		std::function<void(CMovingUnit*)> order;
	};
	const SCase cases[] = {
		{"ordered to another cell", [](CMovingUnit* u) { u->SetUnitCommandPoint(2, 20, 10, 0); }},
		{"ordered up over its cell", [](CMovingUnit* u) { u->SetUnitCommandPoint(6, 10, 10, 0); }},
		{"asked to face a heading",
		 [](CMovingUnit* u)
		 {
			 u->SettleAt(64, u->position.z & 0x1FFF);
			 u->SetUnitState(2);
		 }},
		{"settling at a set height over its cell",
		 [](CMovingUnit* u)
		 {
			 // The target is 40 above the ground, so this order ends in the air instead of on the
			 // cell.
			 u->SettleAt(0, (u->position.z & 0x1FFF) + 40);
			 u->SetUnitState(2);
		 }},
		{"pushed aside by a ground unit",
		 [this](CMovingUnit* u)
		 {
			 // A tank west of it asks for the cell; the aircraft climbs out of its way.
			 CMovingUnit* pusher = Unit(tank, 9, 10);
			 // The negative answer is checked together with the pushed flag. The tank is not
			 // passed to Tick, so only the aircraft moves afterwards.
			 EXPECT_LT(pusher->RequestPushAside(10, 10, 0, 1, 0, CMovingUnit::MakePath(1, 1)), 0);
			 EXPECT_TRUE(u->flags & CMovingUnit::ePushed);
		 }},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		// The same order twice from the same start: the same state after every tick.
		std::vector<std::vector<i64>> runs[2];
		for (auto& run : runs)
		{
			CMovingUnit* unit = Unit(rotorcraft, 10, 10);
			const i32 ground = unit->position.z & 0x1FFF;
			c.order(unit);
			Tick({unit});
			ASSERT_EQ(unit->stepLength, spin) << "the first step spins the rotor up";
			i32 previous = unit->rotorSpeed;
			for (i32 t = 1; t < spin; ++t)
			{
				Tick({unit});
				EXPECT_TRUE(unit->flags & CMovingUnit::eLanded) << "tick " << t;
				EXPECT_EQ(unit->position.z & 0x1FFF, ground) << "tick " << t;
				EXPECT_GE(unit->rotorSpeed, previous);
				previous = unit->rotorSpeed;
			}
			Tick({unit});
			EXPECT_EQ(unit->rotorSpeed, 126) << "ready as the lift begins";
			// The orders leave the ground in different ways, so one sign is enough: the landed
			// flag gone, the near-ground flag set or a step that rises.
			EXPECT_TRUE(!(unit->flags & CMovingUnit::eLanded) || (unit->flags & CMovingUnit::eNearGround) ||
						unit->stepDz > 0)
				<< "it leaves the ground once the rotor is ready";
			for (i32 tick = 0; tick < 200; ++tick)
			{
				Tick({unit});
				// The whole air layer grid is folded into one number that depends on the order of
				// the words; unsigned overflow simply wraps.
				u64 layers = 0;
				for (u16 word : AirLayerGrid)
				{
					layers = layers * 31 + word;
				}
				// Shifting the fold right by one keeps it within the positive range of i64.
				run.push_back({unit->position.x, unit->position.y, unit->position.z, unit->direction, unit->rotorSpeed,
							   unit->rotorAngle, static_cast<i64>(unit->airLayers), unit->flags, unit->stepLeft,
							   unit->unitState, static_cast<i64>(layers >> 1)});
			}
			// The second run must start from the same map, so the objects go and the regions are
			// rebuilt before it.
			RemoveAllObjects();
			BuildRegions();
		}
		EXPECT_EQ(runs[0], runs[1]);
	}
}
