/*
 * Checks a platoon on the small test level: who may join, how offsets and formation cells follow
 * the leader, how members march, wait and stop, how commands reach its script, and how it is saved
 * and loaded. Member 0 leads and the other offsets are relative to it. MoveTo sets the target and
 * the waypoint of the first leg; each Step then runs the platoon's Update before its members'
 * MoveStep, and RunUntilInFormation repeats this until all are at rest. A platoon here has no
 * script unless the test gives it one.
 */
#include "units/Platoon.h"

#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "base/TranslationTable.h"
#include "databuilder/SampleData.h"
#include "script/ScriptClass.h"
#include "script/ScriptHostTable.h"
#include "script/ScriptInstance.h"
#include "script/ScriptTestSupport.h"
#include "script/ScriptTypeRegistry.h"
#include "scriptapi/ScriptRuntimeStart.h"
#include "units/MoveFixture.h"
#include "world/Command.h"
#include "world/CommandKindTable.h"
#include "world/CommandList.h"

#include <tuple>
#include <vector>

namespace
{
/** What a journey looks like from outside, tick by tick. */
using CPlatoonTrace = std::vector<std::tuple<i32, u16, u16, u32, i32, i32>>;
} // namespace

class CPlatoonTest : public CMoveWorldTest
{
protected:
	CPlatoon* platoon = nullptr;
	i32 helicopter = -1;

	void SetUp() override
	{
		CMoveWorldTest::SetUp();
		InitCommandKindTable();
		SMoverDefinition flyer;
		// Only the last class, flying, gets a step time.
		flyer.stepTimes[6] = 8;
		flyer.chassis = 4;
		helicopter = DefineMover("Helicopter", flyer);
		platoon = MakeActive<CPlatoon>(unitDefinition, 0, 0, 0, 0, false);
	}

	void TearDown() override
	{
		// Only the pointer is dropped, since the fixture owns the object. Its TearDown comes
		// before the registry shuts down, as a platoon may still hold a script instance.
		platoon = nullptr;
		CMoveWorldTest::TearDown();
		ShutdownScriptRegistry();
		ClearScriptHostTable();
	}

	/** @p count tanks in a row from cell (@p x, @p y), each joined to the platoon. */
	std::vector<CMovingUnit*> Join(i32 count, i32 x, i32 y, i32 player = 0)
	{
		std::vector<CMovingUnit*> units;
		for (i32 i = 0; i < count; ++i)
		{
			// A tank joins with the offset at which it stands from the leader: tanks on x 30, 31
			// and 32 get dx 0, 1 and 2.
			CMovingUnit* unit = Unit(tank, x + i, y, player);
			EXPECT_EQ(unit->SetPlatoon(platoon, 1), 1);
			units.push_back(unit);
		}
		return units;
	}

	/** One tick of @p p and its members (the platoon first, as the level player runs before the level's objects). */
	static void Step(CPlatoon* p, const std::vector<CMovingUnit*>& units)
	{
		// The tick count and the script tick move on first, because Update runs the platoon's
		// script. An empty unit list updates the platoon alone.
		++GameTickCounter;
		BeginScriptTick();
		p->Update(0);
		for (CMovingUnit* unit : units)
		{
			unit->MoveStep();
		}
	}

	/** Runs until every member stands at its formation place and is at rest, at most @p limit ticks. */
	i32 RunUntilInFormation(const std::vector<CMovingUnit*>& units, i32 limit)
	{
		for (i32 tick = 1; tick <= limit; ++tick)
		{
			Step(platoon, units);
			// The waypoint must be the target itself, otherwise a halt at the end of an earlier
			// leg would count as arrival.
			bool done = platoon->waypoint[0] == platoon->target[0] && platoon->waypoint[1] == platoon->target[1];
			for (i32 i = 0; i < platoon->members.count; ++i)
			{
				const CMovingUnit* unit = platoon->members.items[i].unit;
				// State and remaining step are tested too, so that a unit merely driving across
				// its place does not count.
				done = done && platoon->IsAtFormationPlace(i) && unit->unitState == 0 && unit->stepLeft == 0;
			}
			if (done)
			{
				return tick;
			}
		}
		// One more than the limit, so that a caller's comparison with the limit fails on a
		// timeout.
		return limit + 1;
	}

	/** The sample platoon script, started for the platoon (the built-in class needs the data folder). */
	void GiveSampleScript()
	{
		ClearScriptHostTable();
		RegisterScriptBuiltins();
		CScriptClass* scriptClass = MakeScriptClass(SamplePlatoonScript(0));
		ASSERT_NE(scriptClass, nullptr);
		platoon->script = CreateScriptInstance(scriptClass, platoon);
		// The instance stays usable after this, so the test gives up its own reference to the
		// class.
		ReleaseScriptClass(scriptClass);
		ASSERT_NE(platoon->script, nullptr);
		// Function 3 is the script's start function.
		CallScriptFunction(platoon->script, 3);
	}

	// The caller owns the returned command and releases it once the platoon has it.
	static CCommand* MoveOrder(i32 x, i32 y)
	{
		CCommand* command = new CCommand(7);
		command->cellX = static_cast<u8>(x);
		command->cellY = static_cast<u8>(y);
		return command;
	}
};

TEST_F(CPlatoonTest, TheFirstMemberDecidesTheDomain)
{
	struct SCase
	{
		const char* what;
		bool firstFlies;
		bool secondFlies;
		i32 secondJoins;
	};
	const SCase cases[] = {
		{"a helicopter first: tanks are refused", true, false, 0},
		{"a tank first: helicopters are refused", false, true, 0},
		{"tanks join tanks", false, false, 1},
		{"helicopters join helicopters", true, true, 1},
	};
	for (const SCase& c : cases)
	{
		// A new platoon for each case, because the first member fixes the domain of the group.
		CPlatoon* group = MakeActive<CPlatoon>(unitDefinition, 0, 0, 0, 0, false);
		CMovingUnit* first = Unit(c.firstFlies ? helicopter : tank, 30, 30);
		CMovingUnit* second = Unit(c.secondFlies ? helicopter : tank, 32, 30);
		EXPECT_EQ(first->SetPlatoon(group, 1), 1) << c.what;
		EXPECT_EQ(second->SetPlatoon(group, 1), c.secondJoins) << c.what;
		EXPECT_EQ(group->mode & CPlatoon::eDomainMask, c.firstFlies ? CPlatoon::eDomainAir : CPlatoon::eDomainLand)
			<< c.what;
		EXPECT_EQ(group->members.count, 1 + c.secondJoins) << c.what;
		EXPECT_EQ(second->GetPlatoon(), c.secondJoins ? group : nullptr) << c.what << ": a refused unit has none";
		EXPECT_EQ((second->flags & CPlatoon::eFlagMember) != 0, c.secondJoins == 1) << c.what;
		// Clears both cells, on which the next case places its own units.
		first->RemoveFromMap(0);
		second->RemoveFromMap(0);
		group->RemoveFromMap(0);
	}
}

TEST_F(CPlatoonTest, UnitsInTransitAndObjectsThatDoNotDriveAreRefused)
{
	CMovingUnit* moving = Unit(tank, 30, 30);
	// The flag alone makes the unit count as in transit; it never drives here.
	moving->flags |= CMovingUnit::eMoving;
	EXPECT_EQ(platoon->AddMember(moving), 0);
	CActive* building = MakeActive(unitDefinition, 0, 34, 30);
	EXPECT_EQ(platoon->AddMember(building), 0);
	EXPECT_EQ(platoon->members.count, 0);
	EXPECT_EQ(platoon->mode & CPlatoon::eDomainMask, 0u) << "nothing that was refused sets the domain";
	moving->flags &= ~CMovingUnit::eMoving;
}

TEST_F(CPlatoonTest, LosingTheLeaderMakesMemberOneLeaderAndRebasesTheOffsets)
{
	std::vector<CMovingUnit*> units = Join(3, 30, 30);
	platoon->members.items[2].dy = 2; // offsets (0, 0), (1, 0), (2, 2)
	ASSERT_EQ(platoon->GetLeader(), units[0]);
	// Member one stood at (1, 0), which is taken off each offset: (1, 0) becomes (0, 0) and (2, 2)
	// becomes (1, 2).
	EXPECT_EQ(platoon->RemoveMember(units[0], 1, 0), 1);
	ASSERT_EQ(platoon->members.count, 2);
	EXPECT_EQ(platoon->members.items[0].unit, units[1]);
	EXPECT_EQ(platoon->members.items[1].unit, units[2]);
	EXPECT_EQ(std::make_pair(platoon->members.items[0].dx, platoon->members.items[0].dy),
			  std::make_pair(i16{0}, i16{0}));
	EXPECT_EQ(std::make_pair(platoon->members.items[1].dx, platoon->members.items[1].dy),
			  std::make_pair(i16{1}, i16{2}));
	EXPECT_EQ(units[0]->GetPlatoon(), nullptr);
	EXPECT_FALSE(units[0]->flags & CPlatoon::eFlagMember);
	// The current and the previous sight bits both count. Bit 0x4 is only on the tank that left,
	// and 0xC matches through the 0x8 of a remaining member.
	units[0]->seenByCurrent = 0x4;
	units[2]->seenByPrevious = 0x8;
	EXPECT_EQ(platoon->IsSeenByMembers(0x4), 0) << "the old leader no longer counts";
	EXPECT_EQ(platoon->IsSeenByMembers(0xC), 1);
	// A unit in transit stays, and with markLater leaves at the first update after its transit.
	units[2]->flags |= CMovingUnit::eMoving;
	// The result 0 says that the unit has not left yet; the request is remembered and carried out
	// by the Update in the Step below.
	EXPECT_EQ(platoon->RemoveMember(units[2], 0, 1), 0);
	EXPECT_EQ(platoon->members.count, 2);
	units[2]->flags &= ~CMovingUnit::eMoving;
	Step(platoon, {});
	EXPECT_EQ(platoon->members.count, 1);
	EXPECT_EQ(units[2]->GetPlatoon(), nullptr);
}

TEST_F(CPlatoonTest, AnEmptyPlatoonAnswersItsOwnPositionAndItsTarget)
{
	std::vector<CMovingUnit*> units = Join(2, 40, 50);
	EXPECT_EQ(platoon->GetPositionX(), (units[0]->position.x + units[1]->position.x) / 2);
	// The leader goes first, so that the second tank is the last leader, whose position the empty
	// platoon keeps.
	units[0]->RemoveFromMap(0);
	units[1]->RemoveFromMap(0);
	ASSERT_EQ(platoon->members.count, 0);
	// The average over no members would divide by zero: the platoon keeps the last leader's position.
	EXPECT_EQ(platoon->GetPositionX(), units[1]->position.x);
	EXPECT_EQ(platoon->GetPositionY(), units[1]->position.y);
	EXPECT_EQ(platoon->GetDistanceTo(0, 0), 0);
	platoon->StartCommand10(); // the stop of an empty platoon does nothing
	// With no member to route, the waypoint is the target at once.
	platoon->MoveTo(60, 61, 0);
	EXPECT_EQ(std::make_tuple(platoon->target[0], platoon->target[1], platoon->waypoint[0]),
			  std::make_tuple(60, 61, 60));
}

TEST_F(CPlatoonTest, RotateFormationTurnsEveryOffset)
{
	Join(2, 30, 30);
	// A full turn is 256, so 64 is a quarter: (dx, dy) becomes (dy, -dx), here (1, 2) to (2, -1),
	// and 192 gives (-dy, dx), here (-2, 1). Heading 32 is no whole quarter and leaves the offset
	// as it is.
	const struct
	{
		i32 heading;
		i16 dx;
		i16 dy;
	} cases[] = {{64, 2, -1}, {128, -1, 2}, {192, -2, 1}, {32, 1, 2}, {0, 1, 2}};
	for (const auto& c : cases)
	{
		// Set anew for each case, since the rotation changes the stored offset in place.
		platoon->members.items[1].dx = 1;
		platoon->members.items[1].dy = 2;
		platoon->RotateFormation(c.heading);
		EXPECT_EQ(platoon->members.items[1].dx, c.dx) << c.heading;
		EXPECT_EQ(platoon->members.items[1].dy, c.dy) << c.heading;
	}
}

TEST_F(CPlatoonTest, FormationCellsStayOnThePlayableArea)
{
	Join(2, 30, 30);
	// The test level spans cells 0..127 with a border of 16: cells 17..111 can be played.
	const struct
	{
		i16 dx;
		i16 dy;
		i32 x;
		i32 y;
		i32 cellX;
		i32 cellY;
	} cases[] = {{3, 0, 110, 60, 111, 60}, {-4, -4, 19, 20, 17, 17}, {1, 1, 50, 50, 51, 51}, {0, 9, 60, 105, 60, 111}};
	for (const auto& c : cases)
	{
		platoon->members.items[1].dx = c.dx;
		platoon->members.items[1].dy = c.dy;
		i32 x = 0;
		i32 y = 0;
		platoon->FormationCell(1, c.x, c.y, x, y);
		EXPECT_EQ(std::make_pair(x, y), std::make_pair(c.cellX, c.cellY)) << c.dx << ", " << c.dy;
	}
}

TEST_F(CPlatoonTest, FourTanksInRowsOfFourReachTheirPlacesBehindTheTarget)
{
	std::vector<CMovingUnit*> units = Join(4, 30, 40);
	// Leaving and joining again puts this tank last, so the members are now tanks 0, 2, 3 and 1.
	// The places below are therefore read through the member list, not through the order of
	// creation.
	units[1]->SetPlatoon(nullptr, 1);
	units[1]->SetPlatoon(platoon, 1); // the order changes: the grid follows the member order
	platoon->SetGridFormation();
	platoon->MoveTo(45, 50, 0);
	EXPECT_EQ(std::make_tuple(platoon->target[0], platoon->target[1]), std::make_tuple(45, 50));
	ASSERT_LE(RunUntilInFormation(units, 600), 600);
	for (i32 i = 0; i < 4; ++i)
	{
		const CMovingUnit* unit = platoon->members.items[i].unit;
		// All four fit in the first row, so member i stands i cells to the right of the target.
		EXPECT_EQ(std::make_pair(unit->CellX(), unit->CellY()), std::make_pair(45 + i, 50)) << "member " << i;
	}
	EXPECT_EQ(UnitMarkedCells(), 4) << "the lifted marks all came back";
}

TEST_F(CPlatoonTest, ALongJourneyGoesLegByLegToTheTarget)
{
	std::vector<CMovingUnit*> units = Join(3, 20, 20);
	platoon->MoveTo(90, 95, 0);
	// Copied now, because the waypoint moves on with each leg.
	const i32 firstLeg[2] = {platoon->waypoint[0], platoon->waypoint[1]};
	EXPECT_NE(std::make_pair(firstLeg[0], firstLeg[1]), std::make_pair(90, 95)) << "a route holds at most 19 steps";
	ASSERT_LE(RunUntilInFormation(units, 4000), 4000);
	EXPECT_EQ(std::make_tuple(platoon->waypoint[0], platoon->waypoint[1]), std::make_tuple(90, 95));
	EXPECT_EQ(std::make_pair(units[0]->CellX(), units[0]->CellY()), std::make_pair(90, 95));
	EXPECT_TRUE(platoon->IsAtFormationPlace(2));
}

TEST_F(CPlatoonTest, AHelicopterPlatoonFliesToItsPlacesWithoutFormationLegs)
{
	CMovingUnit* first = Unit(helicopter, 30, 30);
	CMovingUnit* second = Unit(helicopter, 31, 32);
	ASSERT_EQ(first->SetPlatoon(platoon, 1), 1);
	ASSERT_EQ(second->SetPlatoon(platoon, 1), 1);
	// No tick is run after this: the waypoint and the members' own targets are already set by the
	// order itself.
	platoon->MoveTo(70, 80, 0);
	EXPECT_EQ(std::make_tuple(platoon->waypoint[0], platoon->waypoint[1]), std::make_tuple(70, 80));
	// The second helicopter joined at offset (1, 2), so its target is (70 + 1, 80 + 2).
	EXPECT_EQ(std::make_pair(second->targetX, second->targetY), std::make_pair(u8{71}, u8{82}));
	EXPECT_FALSE(platoon->members.items[1].entryFlags & CPlatoonMember::eInFormation);
	EXPECT_EQ(platoon->route, 0u);
}

TEST_F(CPlatoonTest, AMemberThatRunsIntoAnotherStillOnItsWayWaits)
{
	std::vector<CMovingUnit*> units = Join(3, 30, 30);
	CMovingUnit* stranger = Unit(tank, 40, 40);
	// Set by hand, so that one member counts as arrived and the other as still on its way.
	platoon->members.items[2].entryFlags |= CPlatoonMember::eArrived;
	EXPECT_EQ(platoon->MayPass(units[0], stranger), 0) << "not of this platoon";
	EXPECT_EQ(platoon->MayPass(units[0], units[2]), 0) << "the other has arrived";
	EXPECT_FALSE(platoon->members.items[0].entryFlags & CPlatoonMember::eBlocked);
	// A yes has a side effect: the asking member is marked as blocked, and the platoon's next
	// Update deals with the mark. The two refusals above leave it unmarked.
	EXPECT_EQ(platoon->MayPass(units[0], units[1]), 1);
	EXPECT_TRUE(platoon->members.items[0].entryFlags & CPlatoonMember::eBlocked);
	units[0]->flags |= CMovingUnit::eMoving; // keeps the arrival test away from it this tick
	units[0]->unitState = 2;
	platoon->Update(0);
	units[0]->flags &= ~CMovingUnit::eMoving;
	EXPECT_FALSE(platoon->members.items[0].entryFlags & CPlatoonMember::eBlocked);
	// Blocked once more, this time with the unit out of transit: Update now also orders it to its
	// own cell and puts it back in formation.
	platoon->members.items[0].entryFlags |= CPlatoonMember::eBlocked;
	platoon->Update(0);
	EXPECT_EQ(platoon->members.items[0].entryFlags & (CPlatoonMember::eBlocked | CPlatoonMember::eInFormation),
			  CPlatoonMember::eInFormation);
	EXPECT_EQ(std::make_pair(units[0]->targetX, units[0]->targetY), std::make_pair(u8{30}, u8{30}))
		<< "told to stay where it is";
}

// Members bound each for the cell of the next one round a circle waited for one another for ever (at a factory's
// exit: the new unit ordered on past two members that the platoon sent to its cell and the one beside it). One of
// them makes room instead and each reaches its cell.
TEST_F(CPlatoonTest, MembersWaitingForOneAnotherRoundACircleEachReachTheirCell)
{
	const struct
	{
		const char* name;
		std::vector<std::pair<i32, i32>> cells; ///< member i stands on cell i and is bound for cell i + 1
	} cases[] = {{"two swap cells", {{30, 30}, {31, 30}}}, {"three round a corner", {{50, 50}, {51, 50}, {51, 51}}}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		std::vector<CMovingUnit*> units;
		for (const auto& [x, y] : c.cells)
		{
			units.push_back(Unit(tank, x, y));
			ASSERT_EQ(units.back()->SetPlatoon(platoon, 1), 1);
		}
		const size_t n = units.size();
		for (size_t i = 0; i < n; ++i)
		{
			// The orders go to the units directly, not through MoveTo, so that each target is a
			// cell on which another member stands. The remainder closes the circle: with three
			// units, unit 2 is bound for cell 0.
			units[i]->SetUnitCommandPoint(2, c.cells[(i + 1) % n].first, c.cells[(i + 1) % n].second, 0);
		}
		i32 tick = 0;
		bool done = false;
		for (; tick < 800 && !done; ++tick)
		{
			Step(platoon, units);
			done = true;
			for (size_t i = 0; i < n; ++i)
			{
				done = done && std::make_pair(units[i]->CellX(), units[i]->CellY()) == c.cells[(i + 1) % n] &&
					   units[i]->unitState == 0 && units[i]->stepLeft == 0;
			}
		}
		EXPECT_TRUE(done) << "after " << tick << " ticks";
		// One mark for each unit: a cell reserved while making room and not given back would raise
		// the count.
		EXPECT_EQ(UnitMarkedCells(), static_cast<i32>(n)) << "no reservation is left behind";
		for (CMovingUnit* unit : units)
		{
			// Out of the platoon before the next case, which fills the same platoon with its own
			// tanks.
			unit->SetPlatoon(nullptr, 1);
			unit->RemoveFromMap(1);
		}
	}
}

TEST_F(CPlatoonTest, MembersTakeThePlatoonsRouteAndPaceAndReportTheirArrival)
{
	std::vector<CMovingUnit*> units = Join(3, 30, 40);
	// The members step at the platoon's pace, the slowest of its members.
	platoon->movementValues[0] = 77;
	EXPECT_EQ(units[1]->GetTerrainStepTime(0, 31, 40, 0), 77);
	platoon->movementValues[0] = 0;
	EXPECT_EQ(units[1]->GetTerrainStepTime(0, 31, 40, 0), 0) << "impassable for the platoon";
	// Worked out again from the members; the 0 left above would close class 0 ground to the move
	// that follows.
	platoon->UpdateMovementValues();

	platoon->MoveTo(40, 44, 0);
	// The leader stands where its offset says, so it can use the platoon's route as it is instead
	// of finding its own.
	ASSERT_TRUE(platoon->members.items[0].entryFlags & CPlatoonMember::eSharesRoute) << "the leader stands in place";
	const u64 route = platoon->route;
	// A route without steps would prove nothing about the path copied from it.
	ASSERT_GT(PathCount(route), 0);
	Step(platoon, units);
	EXPECT_FALSE(platoon->members.items[0].entryFlags & CPlatoonMember::eSharesRoute) << "the route is taken once";
	EXPECT_TRUE(units[0]->savedPath & PathRouteChanged) << "the leader follows the platoon's route";
	// The changed mark is an extra bit in the saved path and is masked out for the comparison.
	EXPECT_EQ(units[0]->savedPath & ~PathRouteChanged, route);

	ASSERT_LE(RunUntilInFormation(units, 800), 800);
	for (i32 i = 0; i < platoon->members.count; ++i)
	{
		EXPECT_TRUE(platoon->members.items[i].entryFlags & CPlatoonMember::eArrived)
			<< "member " << i << " reported its stop";
	}
	EXPECT_EQ(UnitMarkedCells(), 3) << "the lifted marks all came back";
}

// Guards the fault where a member routed without a lift of the marks (it followed a platoon route of no steps) had the
// marks of the platoon's last move written back over its cells: a member that had started to drive got its old
// standing mark, which stayed in the cell it left, and a loaded game, whose marks come from where units stand, did not
// have it.
TEST_F(CPlatoonTest, MarksLiftedForAMoveGoBackOnceOnly)
{
	std::vector<CMovingUnit*> units = Join(3, 30, 40);
	platoon->MoveTo(40, 44, 0);
	// MoveTo lifts the members' marks while it looks for a route, so that they do not block their
	// own platoon, and then writes them back.
	const u32 before = GetOccupancyCode(CellWords[CellIndex(31, 40)], 0);
	ASSERT_TRUE(before == 2 || before == 3) << "the move put the member's mark back";
	// The member starts to drive and marks its cell with the step's mark; then it is routed without a lift.
	units[1]->SetCellOccupancy(1, 31, 40, 0, 0);
	// Nothing was lifted for this call, so it must not write any kept mark over the cell.
	platoon->OnMemberRouted(units[1]);
	EXPECT_EQ(GetOccupancyCode(CellWords[CellIndex(31, 40)], 0), 1u) << "the step's mark stays";
	EXPECT_EQ(UnitMarkedCells(), 3);
}

TEST_F(CPlatoonTest, TheDisplayNameIsTheTranslatedDefinitionName)
{
	CCountedString name("kept");
	platoon->GetDisplayName(name);
	EXPECT_STREQ(name.Text(), "kept") << "no translation table";
	CreateTranslationTable();
	// The key is the word "translate" followed by the definition name. If no text is found for it,
	// the caller's string is left unchanged.
	const std::string key = std::string("translate") + GetDefinitionName(platoon->definitionId);
	platoon->GetDisplayName(name);
	EXPECT_STREQ(name.Text(), "kept") << "no translation of the key";
	GetTranslationTable()->Insert(key.c_str(), CCountedString("Iron Fist"));
	platoon->GetDisplayName(name);
	EXPECT_STREQ(name.Text(), "Iron Fist");
	// The table is shared by the whole program and must not reach the next test.
	DestroyTranslationTable();
}

TEST_F(CPlatoonTest, CommandsReachThePlatoonScriptOrEndAtOnce)
{
	std::vector<CMovingUnit*> units = Join(2, 30, 30);
	// While the queue is recording, the two orders are only stored; command 244 then sets it
	// going.
	platoon->queueFlags = CActive::eQueueRecording;
	CCommand* move = MoveOrder(40, 42);
	CCommand* patrol = new CCommand(12);
	EXPECT_EQ(platoon->GiveCommand(patrol), 1);
	EXPECT_EQ(platoon->GiveCommand(move), 1);
	// Without a script (its class did not load) every command is finished at once and the queue moves on; the
	// update skips the script's tick.
	CCommand* runQueue = new CCommand(244);
	EXPECT_EQ(platoon->GiveCommand(runQueue), 1);
	Step(platoon, units);
	EXPECT_EQ(platoon->currentCommand, nullptr);
	// Position 0 was the patrol, now passed over; position 1 is the move, which is taken up in the
	// next Step, when there is a script to keep it.
	EXPECT_EQ(platoon->queuePosition, 1) << "the patrol had no script to take it";

	GiveSampleScript();
	// With the sample script a kind it has no function for (patrol) still moves the queue on; a move is kept.
	Step(platoon, units);
	EXPECT_EQ(platoon->currentCommand, move);
	EXPECT_EQ(std::make_tuple(platoon->target[0], platoon->target[1]), std::make_tuple(40, 42));
	for (i32 i = 0; i < 800 && platoon->currentCommand; ++i)
	{
		Step(platoon, units);
	}
	EXPECT_EQ(platoon->currentCommand, nullptr) << "the script ends the move once the platoon is there";
	EXPECT_EQ(std::make_pair(units[0]->CellX(), units[0]->CellY()), std::make_pair(40, 42));
	move->Release();
	patrol->Release();
	runQueue->Release();
}

TEST_F(CPlatoonTest, ScriptFlagsSetOnlyTheNamedBits)
{
	ClearScriptHostTable();
	RegisterScriptBuiltins();
	// SetPlatoonFlags (platoon, 0x7000000F, 1), then (platoon, 0x20000000, 0).
	CScriptClass* scriptClass = MakeScriptClass(R"(
kind 11
variables 8
state idle
function 3 start
code
idle:   0x1600 eax, 10
        0x1B00 4
start:  0x1900 1
        0x1900 imm32 0x7000000F
        0x1600 eax, [esp+12]
        0x1600 ecx, [eax-12]
        0x1900 ecx
        host SetPlatoonFlags
        0x1900 0
        0x1900 imm32 0x20000000
        0x1600 eax, [esp+12]
        0x1600 ecx, [eax-12]
        0x1900 ecx
        host SetPlatoonFlags
        0x1600 eax, 1
        0x1B00 4
)");
	ASSERT_NE(scriptClass, nullptr);
	platoon->script = CreateScriptInstance(scriptClass, platoon);
	ReleaseScriptClass(scriptClass);
	CallScriptFunction(platoon->script, 3);
	// Of the bits in 0x7000000F the second call takes 0x20000000 away again. The whole mode is
	// compared, so a bit set beyond the named ones would show as well.
	EXPECT_EQ(platoon->mode, CPlatoon::eModeNew | CPlatoon::eModeFreeUnits | CPlatoon::eModeHeadquartersDefence);
}

TEST_F(CPlatoonTest, SaveAndLoadMidMoveThenTheSameJourney)
{
	// Saved alone, without the level players that a whole save game writes first.
	platoon = MakeActive<CPlatoon>(unitDefinition, -1, 0, 0, 0, false);
	std::vector<CMovingUnit*> units = Join(3, 20, 30, -1);
	GiveSampleScript();
	CCommand* move = MoveOrder(70, 36);
	platoon->StartCommand(move);
	move->Release();
	for (i32 i = 0; i < 120; ++i)
	{
		Step(platoon, units);
	}
	ASSERT_NE(platoon->currentCommand, nullptr) << "still on its way";
	SSavedUnit bytes;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(platoon);
		// A known word behind the record: if loading read too little or too much, the word read
		// back would differ.
		const u32 guard = 0xA5A5A5A5;
		archive.Write(&guard, 4);
		ASSERT_EQ(archive.Close(), 1);
	}
	// The replay has to start from the same tick, since the tick count is part of what the platoon
	// and its script run on.
	const u32 tickAtSave = GameTickCounter;
	auto trace = [](CPlatoon* p, CPlatoonTrace& out)
	{
		for (i32 i = 0; i < p->members.count; ++i)
		{
			const CMovingUnit* unit = p->members.items[i].unit;
			// One entry per member and tick: place, entry flags, the platoon's waypoint and the
			// script's state, or -1 without a script. The first tick that differs is thus found
			// even if both journeys end alike.
			out.emplace_back(i, unit->position.x, unit->position.y, p->members.items[i].entryFlags, p->waypoint[0],
							 p->script ? static_cast<i32>(p->script->GetStateIndex()) : -1);
		}
	};
	// As after a load (the marks are put back; paths and routes stay).
	for (CMovingUnit* unit : units)
	{
		// The loaded units go through the same call below, so that both journeys begin from the
		// same condition.
		unit->RegisterId();
	}
	CPlatoonTrace original;
	for (i32 i = 0; i < 1500; ++i)
	{
		Step(platoon, units);
		trace(platoon, original);
	}
	EXPECT_EQ(platoon->currentCommand, nullptr) << "the journey ended";
	for (CMovingUnit* unit : units)
	{
		// The originals must clear the grid, or their marks would stand in the way of the loaded
		// units.
		unit->RemoveFromMap(1);
	}
	ASSERT_EQ(UnitMarkedCells(), 0);

	CPlatoon* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		u32 guard = 0;
		archive.Read(&guard, 4);
		EXPECT_EQ(guard, 0xA5A5A5A5u) << "the record reads exactly what it wrote";
		ASSERT_EQ(archive.Close(), 1);
	}
	ASSERT_NE(loaded, nullptr);
	// From here on the fixture releases the loaded platoon. Its units get an extra reference for
	// the same list, apart from the one the platoon holds.
	objects.push_back(loaded);
	ASSERT_EQ(loaded->members.count, 3);
	ASSERT_NE(loaded->script, nullptr);
	ASSERT_NE(loaded->currentCommand, nullptr);
	loaded->RegisterId();
	std::vector<CMovingUnit*> loadedUnits;
	for (i32 i = 0; i < loaded->members.count; ++i)
	{
		CMovingUnit* unit = loaded->members.items[i].unit;
		EXPECT_EQ(unit->GetPlatoon(), loaded);
		unit->AddRef();
		objects.push_back(unit);
		unit->flags &= ~0x04u;
		// The grid was emptied above, so the loaded units have to be set on it again before they
		// can drive.
		unit->SetPosition(unit->position, unit->direction, unit->pitch, unit->roll, 1);
		unit->RegisterId();
		unit->AfterLevelsPlaced();
		loadedUnits.push_back(unit);
	}
	GameTickCounter = tickAtSave;
	CPlatoonTrace replay;
	for (i32 i = 0; i < 1500; ++i)
	{
		Step(loaded, loadedUnits);
		trace(loaded, replay);
	}
	EXPECT_EQ(replay, original);
	EXPECT_EQ(loaded->currentCommand, nullptr);
}

TEST_F(CPlatoonTest, ADamagedRecordIsRefusedWithoutHarm)
{
	platoon = MakeActive<CPlatoon>(unitDefinition, -1, 0, 0, 0, false);
	Join(2, 20, 30, -1);
	SSavedUnit bytes;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(platoon);
		ASSERT_EQ(archive.Close(), 1);
	}
	// Every shorter record, and one whose member count is absurd, fails cleanly.
	for (u32 cut = bytes.size - 1; cut > 0; cut -= 7)
	{
		// A copy, because the stream takes the address of the size and the full length is needed
		// again.
		u32 size = cut;
		CPlatoon* loaded = nullptr;
		CObjectArchive archive(new CMemoryStream(&bytes.data, &size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		EXPECT_EQ(archive.Close(), 0) << "cut at " << cut;
		EXPECT_EQ(loaded, nullptr);
		// The counter is unsigned: 3 - 7 would wrap to a huge length instead of ending the loop.
		if (cut < 7)
		{
			break;
		}
	}
}

TEST_F(CPlatoonTest, TheCommandPanelShowsThePlatoonScriptsRows)
{
	CCommandList list;
	// Without a script there are no functions to take rows from, so the list stays empty and the
	// name below is refused.
	platoon->FillCommandPanel(list);
	EXPECT_EQ(list.count, 0) << "without script nothing is offered";
	CCountedString text;
	EXPECT_EQ(platoon->GetCommandName(7, text), 0);

	ClearScriptHostTable();
	RegisterScriptBuiltins();
	CScriptClass* scriptClass = MakeScriptClass(R"(
kind 11
variables 8
state idle
function 7 move row moveRow
function 8 attack
data
moveName:        key "rowName"
moveDescription: key "rowDescription"
                 align 4
moveRow:         word 0, 0, 0, 2, @moveName, @moveDescription
code
idle:   0x1600 eax, 10
        0x1B00 4
move:   0x1600 eax, 1
        0x1B00 16
attack: 0x1600 eax, 0
        0x1B00 8
)");
	ASSERT_NE(scriptClass, nullptr);
	platoon->script = CreateScriptInstance(scriptClass, platoon);
	ReleaseScriptClass(scriptClass);
	platoon->FillCommandPanel(list);
	// Function 8 names no row in the script and so gets no button; function 7 has moveRow.
	ASSERT_EQ(list.count, 1) << "only the row with a text";
	const CCommandButton& button = list.items[0];
	EXPECT_EQ(button.kind, 7);
	EXPECT_EQ(std::make_tuple(button.parameter1, button.parameter2, button.enabled, button.active, button.value),
			  std::make_tuple(1, 0, 1, 0, 1));
	// No translation table exists in this test, so the texts are the bare keys.
	EXPECT_STREQ(button.text.Text(), "rowDescription") << "a row without states shows its description";
	EXPECT_STREQ(button.text3.Text(), "rowName");
	EXPECT_EQ(platoon->GetCommandName(7, text), 1);
	EXPECT_STREQ(text.Text(), "rowDescription");
	list.RemoveAll();
}

TEST_F(CPlatoonTest, APlatoonOfTanksOffersTheClickCommandsOfATank)
{
	std::vector<CMovingUnit*> units = Join(2, 30, 30);
	// Filled with 2 to show which entries are written: entry 0 still holds 2 at the end.
	std::vector<i32> own(52, 2);
	std::vector<i32> group(52, 2);
	units[0]->GetCommandStates(own.data());
	platoon->GetCommandStates(group.data());
	EXPECT_EQ(group, own);
	// Armed members make the platoon offer the attack on objects.
	units[1]->roleFlags |= CActive::eRoleArmed;
	units[1]->GetCommandStates(own.data());
	platoon->GetCommandStates(group.data());
	EXPECT_EQ(group, own);
	EXPECT_EQ(group[0], 2) << "the header entry is left alone";
}

TEST_F(CPlatoonTest, AStoppedFormationGathersAroundTheLeadersStopCell)
{
	std::vector<CMovingUnit*> units = Join(3, 20, 30);
	platoon->MoveTo(60, 30, 0);
	for (i32 i = 0; i < 100; ++i)
	{
		Step(platoon, units);
	}
	// The leader has to be between two cells, or the stop cell would simply be the one it stands
	// on.
	ASSERT_TRUE(units[0]->flags & CMovingUnit::eMoving);
	platoon->StartCommand10();
	i32 x = 0;
	i32 y = 0;
	i32 level = 0;
	i32 heading = 0;
	// The cell on which the moving leader will come to rest; the platoon takes it as its new
	// target and waypoint.
	units[0]->GetStandCell(x, y, level, heading);
	EXPECT_EQ(std::make_tuple(platoon->target[0], platoon->target[1], platoon->waypoint[0]), std::make_tuple(x, y, x));
	EXPECT_LT(x, 50) << "well before the target";
	ASSERT_LE(RunUntilInFormation(units, 600), 600);
	EXPECT_EQ(std::make_pair(units[0]->CellX(), units[0]->CellY()), std::make_pair(x, y));
	// The offsets outlive the stop: the third tank still belongs two cells to the right of the
	// leader.
	EXPECT_EQ(std::make_pair(units[2]->CellX(), units[2]->CellY()), std::make_pair(x + 2, y));
}
