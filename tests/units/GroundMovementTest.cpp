#include "MoveFixture.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "level/AirPlanner.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <tuple>
#include <utility>

namespace
{
struct SCommandCase
{
	i32 code;
	bool flying;
	i32 z;
	i32 extra;
	i32 state;      ///< state after the command
	i32 targetX;    ///< target cell after the command (the unit stands at (10, 10))
	u16 flagsMask;  ///< target-flag bits compared
	u16 flagsValue; ///< their expected value
};

/** Commands 2..12 given to a standing unit at (10, 10) with the point (20, 21). Flags: bits 0-1 band (flying) or
 * level bits (ground), bit 4 no final heading, 5-7 heading, 8 keep command, 9 request flag 1, 11 no patience limit,
 * 12-15 patience. */
const SCommandCase CommandCases[] = {
	{2, false, 0, 0, 2, 20, 0x0B13, 0x0B10},  {2, true, 3, 0, 2, 20, 0x0B13, 0x0B13},
	{3, false, 0, 0, 2, 20, 0x0B13, 0x0A10},  {3, true, 2, 0, 2, 20, 0x0B13, 0x0A12},
	{4, false, 0, 0, 2, 20, 0x0B13, 0x0B10},  {4, true, 3, 0, 2, 20, 0x0B13, 0x0B11},
	{5, false, 0, 0, 2, 20, 0x0B13, 0x0A10},  {5, true, 3, 0, 2, 20, 0x0B13, 0x0A11},
	{6, false, 0, 0, 2, 20, 0x0B13, 0x0B10},  {6, true, 0, 0, 2, 20, 0x0B13, 0x0B12},
	{7, false, 0, 0, 2, 20, 0x0B13, 0x0A10},  {7, true, 0, 0, 2, 20, 0x0B13, 0x0A12},
	{8, false, 0, 5, 2, 20, 0xF913, 0x5110},  {8, true, 0, 5, 2, 20, 0xF913, 0x5112},
	{9, false, 0, 64, 3, 10, 0x08F0, 0x0840}, {9, true, 0, 96, 3, 10, 0x08F0, 0x0860},
	{10, false, 0, 0, 2, 10, 0x0800, 0x0800}, {10, true, 0, 0, 2, 10, 0x0800, 0x0800},
	{11, false, 0, 0, 0, 10, 0x0000, 0x0000}, {11, true, 0, 0, 2, 10, 0x0B13, 0x0B11},
	{12, false, 0, 0, 0, 10, 0x0000, 0x0000}, {12, true, 0, 0, 0, 10, 0x0000, 0x0000},
	{1, false, 0, 0, 1, 10, 0x0000, 0x0000},  {13, true, 0, 0, 0, 10, 0x0000, 0x0000},
};
} // namespace

TEST_F(CMoveWorldTest, CommandsTwoToTwelveStartTheirStatesAndTargets)
{
	for (const SCommandCase& c : CommandCases)
	{
		SCOPED_TRACE(testing::Message() << "code " << c.code << (c.flying ? " flying" : " ground"));
		CMovingUnit* unit = Unit(c.flying ? plane : tank, 10, 10);
		unit->SetPushable(0); // holds its place until a command makes it pushable
		unit->SetUnitCommandPointParam(c.code, 20, 21, c.z, c.extra);
		// Code 1 is the wait; a code that no class of the unit runs stays pending.
		EXPECT_EQ(unit->commandCode, c.code == 13 ? 13 : 0) << "the command is taken out of the record";
		EXPECT_EQ(unit->unitState, c.state);
		EXPECT_EQ(unit->targetX, c.targetX);
		EXPECT_EQ(unit->targetFlags & c.flagsMask, c.flagsValue);
		if (c.state == 2 && c.code != 10 && c.code != 11)
		{
			EXPECT_EQ(unit->targetY, 21);
			EXPECT_EQ(Occupancy(10, 10), 2u) << "a moving command makes the unit pushable";
			EXPECT_EQ(unit->stepLeft, 1) << "a standing unit begins a step on the next tick";
		}
		RemoveAllObjects();
		BuildRegions();
	}
}

TEST_F(CMoveWorldTest, CommandPointsOutsideTheGridOrLevelsAreRefused)
{
	CMovingUnit* unit = Unit(tank, 10, 10);
	for (const auto& [x, y, z] :
		 {std::tuple{300, 5, 0}, std::tuple{-1, 5, 0}, std::tuple{5, 256, 0}, std::tuple{5, 5, 2}})
	{
		unit->SetUnitCommandPoint(2, x, y, z);
		EXPECT_EQ(unit->unitState, 0);
		EXPECT_EQ(unit->targetX, 10);
		EXPECT_EQ(unit->commandCode, 0);
	}
}

TEST_F(CMoveWorldTest, MovingUnitStatesStepByTheTable)
{
	struct SStateCase
	{
		i32 state;
		i32 entryWait;
		u32 countdown;
		std::vector<i32> states; ///< state after each tick
	};
	const SStateCase cases[] = {
		{7, 0, 0, {0, 0}},    // stopping: pushable and idle
		{6, 2, 0, {6, 6, 0}}, // waiting to enter: without a building it goes idle once the wait ends
		{5, 0, 0, {0}},       // into a building without wait, nothing under way: idle
		{4, 0, 0, {6}},       // into a building with wait: waits 60 ticks
		{1, 0, 2, {1, 1, 0}}, // counting down: 2, 1, then the tick that finds 0 ends the wait
		{2, 0, 0, {0}},       // moving with nothing to do: arrived at once
		{3, 0, 0, {0}},
	};
	for (const SStateCase& c : cases)
	{
		SCOPED_TRACE(testing::Message() << "state " << c.state);
		CMovingUnit* unit = Unit(tank, 10, 10);
		unit->SetPushable(0);
		unit->unitState = static_cast<u8>(c.state);
		unit->entryWait = static_cast<u8>(c.entryWait);
		unit->countdown = c.countdown;
		for (i32 expected : c.states)
		{
			Tick({unit});
			EXPECT_EQ(unit->unitState, expected);
		}
		if (c.state == 4)
		{
			EXPECT_EQ(unit->entryWait, 60);
		}
		if (c.state == 7 || c.state == 1)
		{
			EXPECT_EQ(Occupancy(10, 10), 2u) << "the unit was made pushable";
		}
		RemoveAllObjects();
		BuildRegions();
	}
}

TEST_F(CMoveWorldTest, AnotherCommandWhileMovingSnapsToTheStandCellAndKeepsMoving)
{
	// A code the unit does not run (1 is the wait). While it turns on the spot towards the next cell, the reservation
	// is dropped and the unit stays.
	CMovingUnit* unit = Unit(tank, 10, 10);
	unit->SetUnitCommandPoint(2, 30, 10, 0);
	for (i32 i = 0; i < 3; ++i)
	{
		Tick({unit});
	}
	ASSERT_TRUE(unit->flags & CMovingUnit::eEntering);
	unit->SetUnitCommandPoint(13, 0, 0, 0);
	EXPECT_EQ(unit->unitState, 2);
	EXPECT_EQ(unit->targetX, 10);
	EXPECT_EQ(Occupancy(11, 10), 0u);
	RunUntilIdle({unit}, 200);
	EXPECT_EQ(unit->CellX(), 10);
	EXPECT_EQ(UnitMarkedCells(), 1);

	// Once it drives, the cell it is entering becomes its stand cell.
	unit->SetUnitCommandPoint(2, 30, 10, 0);
	for (i32 i = 0; i < 200 && !(unit->stepDx != 0 && (unit->flags & CMovingUnit::eEntering)); ++i)
	{
		Tick({unit});
	}
	ASSERT_TRUE(unit->flags & CMovingUnit::eEntering);
	const i32 next = unit->CellX() + 1;
	unit->SetUnitCommandPoint(13, 0, 0, 0);
	EXPECT_EQ(unit->unitState, 2);
	EXPECT_EQ(unit->targetX, next) << "the cell it is entering";
	RunUntilIdle({unit}, 200);
	EXPECT_EQ(unit->CellX(), next);
	EXPECT_EQ(Occupancy(next, 10), 3u) << "arrived without keeping a command: holds its place";
	EXPECT_EQ(UnitMarkedCells(), 1);
}

TEST_F(CMoveWorldTest, OccupancyAfterPlaceMoveAndRemove)
{
	CMovingUnit* unit = Unit(tank, 10, 10);
	EXPECT_EQ(Occupancy(10, 10), 2u);
	unit->SetPushable(0);
	EXPECT_EQ(Occupancy(10, 10), 3u);
	EXPECT_EQ(unit->PlaceAtCell(10, 10, 0, 0, 1), 0) << "a taken cell";
	Rock(12, 12);
	CMovingUnit* other = MakeActive<CMovingUnit>(tank, 0, 12, 12);
	EXPECT_FALSE(other->flags & 0x04) << "impassable terrain";
	EXPECT_EQ(Occupancy(12, 12), 0u);

	unit->SetUnitCommandPoint(2, 13, 10, 0);
	bool sawBoth = false;
	for (i32 i = 0; i < 200 && unit->unitState != 0; ++i)
	{
		Tick({unit});
		EXPECT_EQ(Occupancy(unit->CellX(), unit->CellY()), unit->unitState ? 1u : 2u);
		if ((unit->flags & CMovingUnit::eEntering) && Occupancy(unit->CellX() + 1, 10) == 1)
		{
			sawBoth = true;
		}
		EXPECT_LE(UnitMarkedCells(), 2) << "own cell and the reserved next cell at most";
	}
	EXPECT_TRUE(sawBoth);
	EXPECT_EQ(unit->CellX(), 13);
	EXPECT_EQ(Occupancy(13, 10), 2u);
	EXPECT_EQ(UnitMarkedCells(), 1);

	unit->SetUnitCommandPoint(2, 16, 10, 0);
	for (i32 i = 0; i < 6; ++i)
	{
		Tick({unit});
	}
	ASSERT_TRUE(unit->flags & CMovingUnit::eEntering);
	unit->RemoveFromMap(1);
	EXPECT_EQ(UnitMarkedCells(), 0) << "removal clears the own cell and the reservation";
}

TEST_F(CMoveWorldTest, StepDurationsFollowTheStepTime)
{
	// Step time 16 on open land: the start half step and a straight pass take 16 ticks each, a diagonal pass 22, a
	// turn by one eighth 16 x 3 x 8 / 64 = 6.
	CMovingUnit* unit = Unit(tank, 10, 10);
	unit->SetUnitCommandPoint(2, 13, 10, 0);
	std::vector<i32> lengths;
	for (i32 i = 0; i < 200 && unit->unitState != 0; ++i)
	{
		const u16 before = unit->stepLength;
		const u16 left = unit->stepLeft;
		Tick({unit});
		if (unit->stepLength != before || unit->stepLeft > left)
		{
			lengths.push_back(unit->stepLength);
		}
	}
	ASSERT_GE(lengths.size(), 7u);
	// Turn north to east twice (heading 0 -> 64), leave the centre, two passes, reach the centre, stop.
	EXPECT_EQ(lengths[0], 6);
	EXPECT_EQ(lengths[1], 6);
	EXPECT_EQ(lengths[2], 16);
	EXPECT_EQ(lengths[3], 16);
	EXPECT_EQ(lengths[4], 16);
	EXPECT_EQ(lengths[5], 16);

	CMovingUnit* diagonal = Unit(tank, 30, 30);
	diagonal->direction = 96;
	diagonal->SetUnitCommandPoint(2, 33, 33, 0);
	lengths.clear();
	for (i32 i = 0; i < 200 && diagonal->unitState != 0; ++i)
	{
		const u16 left = diagonal->stepLeft;
		Tick({diagonal});
		if (diagonal->stepLeft > left)
		{
			lengths.push_back(diagonal->stepLength);
		}
	}
	ASSERT_GE(lengths.size(), 3u);
	EXPECT_NE(std::find(lengths.begin(), lengths.end(), 22), lengths.end()) << "a diagonal pass: 11/8 of 16";
	for (i32 length : lengths)
	{
		EXPECT_TRUE(length == 6 || length == 16 || length == 22) << length;
	}
}

TEST_F(CMoveWorldTest, AnExperienceBonusAboveTheStepTimeGivesStepsOfNoTime)
{
	ExperienceTable[3][0] = 40; // more than the step time 16
	CMovingUnit* unit = Unit(tank, 10, 10);
	unit->experienceLevel = 3;
	EXPECT_EQ(unit->GetTerrainStepTime(0, 10, 10, 0), 0);
	unit->SetUnitCommandPoint(2, 14, 10, 0);
	const i32 ticks = RunUntilIdle({unit}, 100);
	EXPECT_LE(ticks, 40) << "no step freezes the unit";
	EXPECT_EQ(unit->CellX(), 14);
}

// Fault: a step-time word of 0x10000000 overflowed the products of the step's duration, and the step took no time.
TEST_F(CMoveWorldTest, AHugeStepTimeGivesTheLongestStepNotAnInstantOne)
{
	SMoverDefinition slowGround;
	SMoverDefinition slowAir;
	for (i32& time : slowGround.stepTimes)
	{
		time = time ? 0x10000000 : 0;
	}
	slowAir.stepTimes[6] = 0x10000000;
	slowAir.chassis = 3;
	struct SCase
	{
		const char* name;
		i32 definition;
		i32 command;
	};
	const SCase cases[] = {{"ground", DefineMover("SlowTank", slowGround), 2},
						   {"air", DefineMover("SlowPlane", slowAir), 6}};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		const i32 y = c.command == 6 ? 40 : 20;
		CMovingUnit* unit = Unit(c.definition, 20, y);
		EXPECT_EQ(unit->GetTerrainStepTime(c.command == 6 ? 6 : 0, 20, y, 0), 0x10000000);
		unit->SetUnitCommandPoint(c.command, 24, y, 0);
		for (i32 i = 0; i < 50 && unit->stepLength == 0; ++i)
		{
			Tick({unit});
		}
		EXPECT_EQ(unit->stepLength, 32766) << "the longest step a unit takes";
		EXPECT_NE(unit->flags & CMovingUnit::eMoving, 0u) << "it moves, slowly";
		const u8 steps[4] = {2, 2, 2, 2};
		EXPECT_GT(unit->EstimateStepTicks(4, steps), 32766);
	}
}

TEST_F(CMoveWorldTest, AUnitDrivesRoundAnObstacle)
{
	// A wall of rock across x = 20 from y = 5 to y = 15; the unit goes from (15, 10) to (25, 10).
	for (i32 y = 5; y <= 15; ++y)
	{
		Rock(20, y);
	}
	BuildRegions();
	CMovingUnit* unit = Unit(tank, 15, 10);
	unit->SetUnitCommandPoint(2, 25, 10, 0);
	std::set<std::pair<i32, i32>> visited;
	i32 ticks = 0;
	for (; ticks < 2000 && unit->unitState != 0; ++ticks)
	{
		Tick({unit});
		visited.insert({unit->CellX(), unit->CellY()});
		EXPECT_NE(CellWords[CellIndex(unit->CellX(), unit->CellY())] & 15, 11u) << "never on rock";
	}
	EXPECT_EQ(unit->CellX(), 25);
	EXPECT_EQ(unit->CellY(), 10);
	bool passedAnEnd = visited.count({20, 4}) || visited.count({20, 16});
	EXPECT_TRUE(passedAnEnd) << "round the end of the wall";
	EXPECT_LT(ticks, 2000);
	EXPECT_EQ(UnitMarkedCells(), 1);
}

TEST_F(CMoveWorldTest, AStandingUnitAheadIsPushedAsideAndTheMoverGoesOn)
{
	// A corridor one cell wide along y = 10 from x = 10 to x = 30, with a bay at (20, 9). Two units stand in it; a
	// third drives through from the west end to the east end and pushes them on or into the bay.
	for (i32 x = 9; x <= 31; ++x)
	{
		if (x != 20)
		{
			Rock(x, 9);
		}
		Rock(x, 11);
	}
	Rock(9, 10);
	Rock(31, 10);
	Rock(19, 8);
	Rock(20, 8);
	Rock(21, 8);
	BuildRegions();
	CMovingUnit* mover = Unit(tank, 10, 10);
	CMovingUnit* first = Unit(tank, 18, 10);
	CMovingUnit* second = Unit(tank, 21, 10);
	mover->SetUnitCommandPoint(2, 30, 10, 0);
	const std::vector<CMovingUnit*> all = {mover, first, second};
	i32 ticks = 0;
	for (; ticks < 5000 && !(mover->CellX() == 30 && mover->unitState == 0); ++ticks)
	{
		Tick(all);
		if (getenv("MOVE_TRACE") && ticks < 400)
		{
			for (CMovingUnit* unit : all)
			{
				printf("%d: (%d,%d) %d st%d left%d fl%x path%d/%d pr%x | ", ticks, unit->position.x, unit->position.y,
					   unit->direction, unit->unitState, unit->stepLeft, unit->flags >> 12, PathCount(unit->path),
					   unit->FirstDirection(), unit->pushRequest);
			}
			printf("\n");
		}
		EXPECT_LE(UnitMarkedCells(), 6);
		std::set<std::pair<i32, i32>> cells;
		for (CMovingUnit* unit : all)
		{
			EXPECT_TRUE(cells.insert({unit->CellX(), unit->CellY()}).second)
				<< "two units in one cell at tick " << ticks;
			EXPECT_NE(CellWords[CellIndex(unit->CellX(), unit->CellY())] & 15, 11u);
		}
	}
	EXPECT_EQ(mover->CellX(), 30);
	EXPECT_LT(ticks, 5000);
	RunUntilIdle(all, 3000);
	for (CMovingUnit* unit : all)
	{
		EXPECT_EQ(Occupancy(unit->CellX(), unit->CellY()), unit == mover ? 2u : 2u);
	}
	EXPECT_EQ(UnitMarkedCells(), 3) << "no reservation is left behind";
}

TEST_F(CMoveWorldTest, AUnitThatHoldsItsPlaceIsNeverPushed)
{
	CMovingUnit* mover = Unit(tank, 10, 10);
	CMovingUnit* holder = Unit(tank, 11, 10);
	holder->SetPushable(0);
	NextPushStamp();
	EXPECT_EQ(CMovingUnit::PushCost(holder, 1, CMovingUnit::MakePath(1, 1)), -1);
	mover->direction = 64;
	EXPECT_EQ(mover->RequestPushAside(11, 10, 0, 1, 1, CMovingUnit::MakePath(1, 1)), -1) << "waits 1 tick";
	EXPECT_EQ(holder->CellX(), 11);
	EXPECT_FALSE(holder->flags & CMovingUnit::ePushed);
}

// A unit facing a jam in which no unit has room to make asked for a push, got a wait of one tick and planned again
// (a cell search or more) every tick for as long as the jam stood: in a crowd the searches per unit grew with the
// crowd. It waits the usual 20 ticks between attempts, and still tries again.
TEST_F(CMoveWorldTest, AUnitFacingAJamWithNoRoomWaitsBeforePlanningAgain)
{
	const struct
	{
		const char* name;
		i32 x1, y0, y1, y; ///< the walled box x = 2..x1, y = y0..y1; the mover at (2, y), every other cell taken
	} cases[] = {{"corridor", 8, 10, 10, 10}, {"pocket", 8, 29, 31, 30}};
	for (const auto& c : cases)
	{
		for (i32 y = c.y0 - 1; y <= c.y1 + 1; ++y)
		{
			for (i32 x = 1; x <= c.x1 + 1; ++x)
			{
				const bool inside = x >= 2 && x <= c.x1 && y >= c.y0 && y <= c.y1;
				CellWords[CellIndex(x, y)] = (CellWords[CellIndex(x, y)] & ~0xFu) | (inside ? 0u : 11u);
			}
		}
	}
	BuildRegions();
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		CMovingUnit* mover = Unit(tank, 2, c.y);
		std::vector<CMovingUnit*> all = {mover};
		for (i32 y = c.y0; y <= c.y1; ++y)
		{
			for (i32 x = 2; x <= c.x1; ++x)
			{
				if (x != 2 || y != c.y)
				{
					all.push_back(Unit(tank, x, y));
				}
			}
		}
		mover->SetUnitCommandPoint(2, c.x1, c.y, 0);
		// A plan of the mover marks the cost grid at its cell; the mark is set before its step and looked at after.
		const i32 moverCell = CellIndex(2, c.y);
		constexpr i32 Ticks = 400;
		i32 ticksWithPlans = 0;
		for (i32 tick = 0; tick < Ticks; ++tick)
		{
			++GameTickCounter;
			for (CMovingUnit* unit : all)
			{
				RegionCostGrid[moverCell] = 0xFFF0;
				unit->MoveStep();
				ticksWithPlans += unit == mover && RegionCostGrid[moverCell] != 0xFFF0 ? 1 : 0;
			}
		}
		EXPECT_GE(ticksWithPlans, Ticks / 20 - 2) << "it tries again";
		EXPECT_LE(ticksWithPlans, Ticks / 20 + 4) << "a plan per wait, not per tick";
		EXPECT_EQ(mover->unitState, 2);
		EXPECT_EQ(mover->CellX(), 2);
		i32 marked = 0;
		for (CMovingUnit* unit : all)
		{
			EXPECT_FALSE(unit->flags & (CMovingUnit::ePushed | CMovingUnit::ePushedWaiting));
			marked += Occupancy(unit->CellX(), unit->CellY()) != 0 ? 1 : 0;
		}
		EXPECT_EQ(marked, static_cast<i32>(all.size()));
		mover->direction = 64;
		EXPECT_EQ(mover->RequestPushAside(3, c.y, 0, 1, c.x1 - 2, CMovingUnit::MakePath(1, 1)), -20);
	}
}

// Units bound for one cell (the miners of a refinery for its dock) pushed the one that stood there off it, and it
// turned back for the cell while the next took it: they circled the dock for ever and none unloaded. A unit standing
// on the cell it is bound for is not pushed by a unit bound for the same cell; one bound elsewhere still pushes it.
TEST_F(CMoveWorldTest, AUnitOnItsTargetIsNotPushedOffByAUnitBoundForTheSameCell)
{
	const struct
	{
		i32 y;
		i32 occupantTargetX;
		bool pushed;
	} cases[] = {{10, 11, false}, {20, 12, true}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.occupantTargetX);
		CMovingUnit* mover = Unit(tank, 10, c.y);
		CMovingUnit* occupant = Unit(tank, 11, c.y);
		mover->targetX = 11;
		mover->targetY = static_cast<u8>(c.y);
		mover->flags |= CMovingUnit::eMoving;
		mover->direction = 64;
		occupant->targetX = static_cast<u8>(c.occupantTargetX);
		occupant->targetY = static_cast<u8>(c.y);
		EXPECT_LT(mover->RequestPushAside(11, c.y, 0, 1, 1, CMovingUnit::MakePath(1, 1)), 0) << "the mover waits";
		EXPECT_EQ((occupant->flags & CMovingUnit::ePushed) != 0, c.pushed);
	}
}

// A push passes along a row: the unit pushed into a taken cell waits for the one ahead of it, and the pusher for it.
// When a unit in the middle of the row was destroyed, the one behind it waited for a let-go that never came (for
// 32,767 ticks), and so did the pusher: a whole base's traffic jammed on them. A unit whose awaited unit is gone goes
// on at once.
TEST_F(CMoveWorldTest, AUnitWaitingForAPushedUnitThatIsDestroyedGoesOn)
{
	// A corridor one cell wide along y = 10 from x = 10 to x = 20; four tanks stand at its west end.
	for (i32 x = 9; x <= 21; ++x)
	{
		Rock(x, 9);
		Rock(x, 11);
	}
	Rock(9, 10);
	Rock(21, 10);
	BuildRegions();
	CMovingUnit* mover = Unit(tank, 10, 10);
	CMovingUnit* first = Unit(tank, 11, 10);
	CMovingUnit* middle = Unit(tank, 12, 10);
	CMovingUnit* last = Unit(tank, 13, 10);
	mover->SetUnitCommandPoint(2, 16, 10, 0);
	i32 ticks = 0;
	for (; ticks < 200 && !(middle->flags & CMovingUnit::ePushedWaiting); ++ticks)
	{
		Tick({mover, first, middle, last});
	}
	ASSERT_TRUE(middle->flags & CMovingUnit::ePushedWaiting) << "the push went along the row";
	ASSERT_TRUE(first->flags & CMovingUnit::ePushedWaiting);
	middle->RemoveFromMap(1);
	const std::vector<CMovingUnit*> left = {mover, first, last};
	for (ticks = 0; ticks < 300 && mover->CellX() < 13; ++ticks)
	{
		Tick(left);
	}
	EXPECT_GE(mover->CellX(), 13) << "the mover drives on along the row";
	EXPECT_LT(ticks, 300);
	RunUntilIdle(left, 600);
	for (CMovingUnit* unit : left)
	{
		EXPECT_FALSE(unit->flags & (CMovingUnit::ePushedWaiting | CMovingUnit::ePushed));
		EXPECT_EQ(Occupancy(unit->CellX(), unit->CellY()), 2u);
	}
	EXPECT_EQ(UnitMarkedCells(), 3) << "no reservation is left behind";
}

TEST_F(CMoveWorldTest, SaveAndLoadMidMoveThenTheSamePath)
{
	Rock(20, 9);
	Rock(20, 10);
	Rock(20, 11);
	BuildRegions();
	CMovingUnit* unit = Unit(tank, 12, 10, -1);
	unit->SetUnitCommandPoint(2, 28, 12, 0);
	for (i32 i = 0; i < 57; ++i)
	{
		Tick({unit});
	}
	ASSERT_EQ(unit->unitState, 2);
	SSavedUnit bytes;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(unit);
		ASSERT_EQ(archive.Close(), 1);
	}
	const u32 tickAtSave = GameTickCounter;
	const i32 routeAtSave = unit->route.count;
	ASSERT_GT(routeAtSave, 0);
	// The way the unit takes after the save: a loaded unit keeps its path and route and goes the same way.
	unit->RegisterId();
	std::vector<std::tuple<u16, u16, u8>> original;
	for (i32 i = 0; i < 400; ++i)
	{
		Tick({unit});
		original.emplace_back(unit->position.x, unit->position.y, unit->direction);
	}
	EXPECT_EQ(unit->CellX(), 28);
	unit->RemoveFromMap(1);
	ASSERT_EQ(UnitMarkedCells(), 0);

	CMovingUnit* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		ASSERT_EQ(archive.Close(), 1);
	}
	ASSERT_NE(loaded, nullptr);
	ASSERT_EQ(loaded->GetTypeId(), 0xc00101u);
	objects.push_back(loaded);
	loaded->flags &= ~0x04u;
	loaded->SetPosition(loaded->position, loaded->direction, loaded->pitch, loaded->roll, 1);
	loaded->RegisterId();
	loaded->AfterLevelsPlaced();
	ASSERT_EQ(loaded->route.count, routeAtSave) << "the route comes back in the regions of the grid";
	GameTickCounter = tickAtSave;
	EXPECT_EQ(Occupancy(loaded->CellX(), loaded->CellY()), 1u);
	for (size_t i = 0; i < original.size(); ++i)
	{
		Tick({loaded});
		ASSERT_EQ(std::make_tuple(loaded->position.x, loaded->position.y, loaded->direction), original[i])
			<< "tick " << i;
	}
}

TEST_F(CMoveWorldTest, SaveAndLoadMidFlightThenTheSameFlight)
{
	CMovingUnit* unit = Unit(plane, 30, 40, -1);
	unit->SetUnitCommandPoint(6, 52, 46, 0);
	for (i32 i = 0; i < 150; ++i)
	{
		Tick({unit});
	}
	ASSERT_EQ(unit->unitState, 2);
	ASSERT_NE(unit->airLayers, 0u);
	SSavedUnit bytes;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(unit);
		ASSERT_EQ(archive.Close(), 1);
	}
	const u32 tickAtSave = GameTickCounter;
	// As on a load into an empty grid: the marks come back from the record alone.
	unit->ClearAirMarks();
	unit->RegisterId();
	std::vector<std::tuple<u16, u16, u16, u64>> original;
	for (i32 i = 0; i < 600; ++i)
	{
		Tick({unit});
		original.emplace_back(unit->position.x, unit->position.y, unit->position.z, unit->airLayers);
	}
	EXPECT_EQ(unit->CellX(), 52);
	EXPECT_EQ(unit->CellY(), 46);
	unit->RemoveFromMap(1);
	i32 marks = 0;
	for (u16 word : AirLayerGrid)
	{
		marks += word != 0 ? 1 : 0;
	}
	ASSERT_EQ(marks, 0) << "the unit let go of every layer it held";

	CMovingUnit* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		ASSERT_EQ(archive.Close(), 1);
	}
	ASSERT_NE(loaded, nullptr);
	objects.push_back(loaded);
	loaded->flags &= ~0x04u;
	loaded->SetPosition(loaded->position, loaded->direction, loaded->pitch, loaded->roll, 1);
	loaded->RegisterId();
	loaded->AfterLevelsPlaced();
	GameTickCounter = tickAtSave;
	for (size_t i = 0; i < original.size(); ++i)
	{
		Tick({loaded});
		ASSERT_EQ(std::make_tuple(loaded->position.x, loaded->position.y, loaded->position.z, loaded->airLayers),
				  original[i])
			<< "tick " << i;
	}
}

TEST(MoveCurves, EndPointsAndRotations)
{
	// End points given by the movement rules.
	const struct
	{
		i32 curve, index, dx, dy, heading;
	} ends[] = {
		{8, 0, 0, -1, 0},       {8, 46, 0, -125, 0},  {9, 0, 1, -1, 32},
		{9, 46, 124, -124, 32}, {3, 0, 0, -124, 128}, {3, 46, 124, 0, 64},
	};
	for (const auto& e : ends)
	{
		const SCurvePoint p = CurveTablePoint(e.curve, e.index);
		EXPECT_EQ(std::make_tuple(p.dx, p.dy, p.heading),
				  std::make_tuple(static_cast<i8>(e.dx), static_cast<i8>(e.dy), static_cast<u8>(e.heading)))
			<< "curve " << e.curve << " point " << e.index;
	}
	// The half-step curves carry a unit from the centre to the stop point of each direction, facing it.
	const u8 halfSteps[8] = {8, 24, 40, 56, 57, 9, 25, 41};
	for (i32 d = 0; d < 8; ++d)
	{
		const SCurvePoint end = RotatedCurvePoint(halfSteps[d], 46);
		EXPECT_EQ(end.heading, DirectionHeading[d]) << d;
		EXPECT_EQ(end.dx > 100 ? 1 : (end.dx < -100 ? -1 : 0), DirectionDx[d]) << d;
		EXPECT_EQ(end.dy > 100 ? 1 : (end.dy < -100 ? -1 : 0), DirectionDy[d]) << d;
	}
	// Every point lies inside the cell, and the heading changes smoothly.
	for (i32 c = 0; c < 10; ++c)
	{
		for (i32 i = 1; i <= 46; ++i)
		{
			const SCurvePoint a = CurveTablePoint(c, i - 1);
			const SCurvePoint b = CurveTablePoint(c, i);
			EXPECT_LE(std::abs(b.dx - a.dx) + std::abs(b.dy - a.dy), 16) << c << " " << i;
			EXPECT_LE(std::abs(static_cast<i8>(static_cast<u8>(b.heading - a.heading))), 4) << c << " " << i;
		}
	}
}

TEST_F(CMoveWorldTest, TheSaveRecordHasItsLayoutAndDamagedRecordsAreRefused)
{
	CMovingUnit* unit = Unit(tank, 12, 10, -1);
	unit->targetX = 0x21;
	unit->targetY = 0x22;
	unit->targetFlags = 0x2324;
	unit->path = CMovingUnit::MakePath(2, 1, 6) | PathComplete;
	unit->stepLength = 40;
	unit->stepLeft = 30;
	unit->scriptValue = 0x41424344;
	SSavedUnit bytes;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(unit);
		ASSERT_EQ(archive.Close(), 1);
	}
	const u32 n = bytes.size;
	ASSERT_GT(n, 100u);
	// The record ends with the route: an array record (count, growth step) of no regions for a standing unit.
	const u32 route = 8;
	EXPECT_EQ(std::count(bytes.data + n - route, bytes.data + n, 0), 8);
	auto at = [&](u32 offsetFromEnd, u32 width)
	{
		u64 value = 0;
		for (u32 i = 0; i < width; ++i)
		{
			value |= static_cast<u64>(bytes.data[n - route - offsetFromEnd + i]) << (8 * i);
		}
		return value;
	};
	// Before the route, from its end: bound object (4), script value (4), entry wait, height offset, four effect
	// references, eight single bytes, the step deltas and end values, ..., the path fields, landing height, target
	// flags, target cell.
	EXPECT_EQ(at(4, 4), 0u) << "no bound object";
	EXPECT_EQ(at(8, 4), 0x41424344u);
	EXPECT_EQ(at(53, 2), 30u) << "step left";
	EXPECT_EQ(at(55, 2), 40u) << "step length";
	EXPECT_EQ(at(86, 8), unit->path);
	EXPECT_EQ(at(90, 2), 0x2324u);
	EXPECT_EQ(at(92, 1), 0x21u);
	EXPECT_EQ(at(91, 1), 0x22u);

	struct
	{
		const char* what;
		u32 offsetFromEnd;
		u32 width;
		u64 value;
	} damage[] = {
		{"a path of 31 directions", 86, 8, 31ull << PathCountShift},
		{"a saved path of 20 directions", 70, 8, 20ull << PathCountShift},
		{"more ticks left than the step lasts", 53, 2, 41},
		{"an air-layer byte without entry layer", 78, 8, 0x2011},
		{"air layers ahead without the own cell's", 78, 8, 0x1100},
	};
	for (const auto& d : damage)
	{
		std::vector<u8> copy(bytes.data, bytes.data + n);
		for (u32 i = 0; i < d.width; ++i)
		{
			copy[n - route - d.offsetFromEnd + i] = static_cast<u8>(d.value >> (8 * i));
		}
		u8* data = static_cast<u8*>(AllocZeroed(n));
		std::copy(copy.begin(), copy.end(), data);
		SSavedUnit damaged;
		damaged.data = data;
		damaged.size = n;
		CMovingUnit* loaded = nullptr;
		CObjectArchive archive(new CMemoryStream(&damaged.data, &damaged.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		EXPECT_EQ(archive.Close(), 0) << d.what;
		EXPECT_EQ(loaded, nullptr) << d.what;
		if (loaded)
		{
			loaded->Release();
		}
	}
	// A push gives a unit that never stepped (step length 0) one tick of step left: the game saves that, and it
	// loads (a miner's record was refused, and with it the whole save).
	{
		std::vector<u8> copy(bytes.data, bytes.data + n);
		copy[n - route - 55] = copy[n - route - 54] = 0;
		copy[n - route - 53] = 1;
		copy[n - route - 52] = 0;
		u8* data = static_cast<u8*>(AllocZeroed(n));
		std::copy(copy.begin(), copy.end(), data);
		SSavedUnit pushed;
		pushed.data = data;
		pushed.size = n;
		CMovingUnit* loaded = nullptr;
		CObjectArchive archive(new CMemoryStream(&pushed.data, &pushed.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		EXPECT_EQ(archive.Close(), 1);
		ASSERT_NE(loaded, nullptr);
		loaded->flags &= ~CWorldObject::eFlagOnGrid; // the original still stands there
		objects.push_back(loaded);
		EXPECT_EQ(std::make_pair(loaded->stepLeft, loaded->stepLength), std::make_pair(u16{1}, u16{0}));
	}
}

TEST_F(CMoveWorldTest, TargetsChangedOnTheWayFinalHeadingsAndPatience)
{
	// A new target while it drives: the unit plans again and arrives there.
	CMovingUnit* unit = Unit(tank, 10, 40);
	unit->SetUnitCommandPoint(2, 40, 40, 0);
	for (i32 i = 0; i < 120; ++i)
	{
		Tick({unit});
	}
	ASSERT_GT(unit->CellX(), 12);
	unit->SetUnitCommandPoint(2, unit->CellX() + 2, 50, 0);
	const i32 wantX = unit->targetX;
	RunUntilIdle({unit}, 2000);
	EXPECT_EQ(unit->CellX(), wantX);
	EXPECT_EQ(unit->CellY(), 50);

	// A final heading: it turns on the spot in eighths (6 ticks each at step time 16) and stops facing it.
	const u8 start = unit->direction;
	unit->SetUnitCommandPointParam(9, 0, 0, 0, static_cast<u8>(start + 96));
	i32 turns = 0;
	for (i32 i = 0; i < 200 && unit->unitState != 0; ++i)
	{
		const u16 left = unit->stepLeft;
		Tick({unit});
		if (unit->stepLeft > left)
		{
			EXPECT_EQ(unit->stepLength, 6);
			EXPECT_EQ(unit->stepDx, 0);
			++turns;
		}
	}
	EXPECT_EQ(turns, 3);
	EXPECT_EQ(unit->direction, static_cast<u8>(start + 96));
	EXPECT_EQ(unit->CellX(), wantX);

	// Patience 0: the first choice gives up and the unit stays where it is.
	CMovingUnit* impatient = Unit(tank, 60, 60);
	impatient->SetUnitCommandPointParam(8, 70, 60, 0, 0);
	RunUntilIdle({impatient}, 100);
	EXPECT_EQ(impatient->CellX(), 60);
	EXPECT_EQ(impatient->targetX, 60);
	// Patience 3: three choices, then it gives up on the way.
	impatient->SetUnitCommandPointParam(8, 70, 60, 0, 3);
	RunUntilIdle({impatient}, 400);
	EXPECT_GT(impatient->CellX(), 60);
	EXPECT_LT(impatient->CellX(), 70);
}

TEST_F(CMoveWorldTest, StandCellWhileEnteringAndTurningOnTheSpot)
{
	CMovingUnit* unit = Unit(tank, 10, 10);
	unit->TurnTo(64);
	unit->SetUnitState(3);
	EXPECT_EQ(unit->stepLength, 6) << "a turn begins at once";
	RunUntilIdle({unit}, 100);
	EXPECT_EQ(unit->direction, 64);
	EXPECT_EQ(unit->CellX(), 10);

	unit->SetUnitCommandPoint(2, 14, 10, 0);
	for (i32 i = 0; i < 100 && !(unit->flags & CMovingUnit::eEntering); ++i)
	{
		Tick({unit});
	}
	ASSERT_TRUE(unit->flags & CMovingUnit::eEntering);
	CPosition next;
	next.x = 11 * 256 + 5;
	next.y = 10 * 256 + 200;
	EXPECT_EQ(unit->IsEnteringCell(11, 10, 0), 1);
	EXPECT_EQ(unit->IsEnteringCell(11, 10, 1), 0);
	EXPECT_EQ(unit->IsAtCell(next), 1);
	next.z = 8192;
	EXPECT_EQ(unit->IsAtCell(next), 0) << "another level";
	CPosition stand;
	unit->GetStandPosition(stand);
	EXPECT_EQ(stand.x, 11 * 256 + 128);
	EXPECT_EQ(stand.y, 10 * 256 + 128);
}

TEST_F(CMoveWorldTest, ASpinningBodyTurnsByItselfAndNeverStopsToFaceItsWay)
{
	SMoverDefinition spinner;
	spinner.driveStyle = 3;
	CMovingUnit* unit = Unit(DefineMover("Spinner", spinner, 0x79), 10, 10);
	unit->SetMoveTarget(16, 13, 0, 0x80, 255, -1); // with a final heading it must not try to face
	unit->SetUnitState(2);
	u8 heading = unit->direction;
	i32 ticks = 0;
	for (; ticks < 2000 && !(unit->unitState == 0 && unit->stepLeft == 0); ++ticks)
	{
		const bool moving = (unit->flags & CMovingUnit::eMoving) != 0;
		Tick({unit});
		EXPECT_EQ(unit->direction, static_cast<u8>(heading + (moving ? 2 : 0))) << "tick " << ticks;
		heading = unit->direction;
	}
	EXPECT_LT(ticks, 2000);
	EXPECT_EQ(unit->CellX(), 16);
	EXPECT_EQ(unit->CellY(), 13);
	const u8 still = unit->direction;
	Tick({unit});
	EXPECT_EQ(unit->direction, still) << "standing, it stops spinning";
}

TEST_F(CMoveWorldTest, AUnitFindsItsWayWhenABuildingStandsOnTheOnlyCellOfARegionLink)
{
	// The blocks of (20, 20) and (10, 10) touch only at the corner (16, 16)-(15, 15). A building in (16, 16) closes
	// that link for the cell search, while the region graph still holds it: the way leads round through a side block.
	CellWords[CellIndex(16, 16)] = (CellWords[CellIndex(16, 16)] & ~(7u << 12)) | (4u << 12);
	CMovingUnit* unit = Unit(tank, 20, 20);
	unit->SetUnitCommandPoint(2, 10, 10, 0);
	i32 ticks = 0;
	for (; ticks < 2000 && unit->unitState != 0; ++ticks)
	{
		Tick({unit});
		EXPECT_FALSE(unit->CellX() == 16 && unit->CellY() == 16) << "never in the building's cell";
	}
	EXPECT_EQ(unit->CellX(), 10);
	EXPECT_EQ(unit->CellY(), 10);
	EXPECT_LT(ticks, 2000);
}
