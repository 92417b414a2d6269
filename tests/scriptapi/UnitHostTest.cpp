// The unit type's condition functions and the unit commands, on each kind of object a script may name: a moving
// unit, an aircraft, another active object (a building or a platoon answers the same tests) and a passive object.
#include "HostApiFixture.h"
#include "buildings/Building.h"
#include "objects/PassiveObject.h"
#include "scriptapi/UnitHostFunctions.h"
#include "units/Aircraft.h"
#include "units/Builder.h"
#include "units/MovingUnit.h"
#include "units/Platoon.h"
#include "units/Sapper.h"
#include "world/Command.h"

#include <algorithm>
#include <cstring>

namespace
{
/** What the last started command held. */
struct SStartedCommand
{
	// Starts at -1, the answer UnitCommandKind gives for an index that is no command, so a record
	// that was reset and never filled cannot pass for a started command.
	i32 kind = -1;
	u8 bytes[6] = {};
	// Kept for its address alone. The recorder takes no reference, so reference counts read by the
	// tests are not changed by it.
	CWorldObject* target = nullptr;
	i32 references = 0;
};

/** An active object that records the commands started on it, as a building or a platoon receives them. */
class CCommandRecorder : public CActive
{
public:
	// Copies what the tests compare while the command is still in the caller's hands and takes no
	// reference of its own. A recorded count of 1 therefore means that the caller was the sole
	// holder at that moment.
	i32 StartCommand(CCommand* command) override
	{
		++started;
		last.kind = command->kind;
		// The six bytes follow the order of the script's parameters, first cell and then second
		// cell, so one memcmp against a case row checks them all.
		const u8 bytes[6] = {command->cellX,  command->cellY,  command->cellLayer,
							 command->cell2X, command->cell2Y, command->cell2Layer};
		std::memcpy(last.bytes, bytes, sizeof bytes);
		last.target = command->target;
		last.references = command->refCount;
		return 1;
	}
	// Counts over the whole test. Resetting last does not touch it, which lets a test notice a
	// call that started nothing.
	i32 started = 0;
	SStartedCommand last;
};

class CUnitHostTest : public CHostApiTest
{
protected:
	void SetUp() override
	{
		CHostApiTest::SetUp();
		CActiveDefinition tank;
		tank.classId = 0xc00101;
		tankDefinition = Define("Tank", tank, 0x61);
		CActiveDefinition plane;
		plane.classId = 0x40101;
		planeDefinition = Define("Plane", plane);
		CActiveDefinition wall;
		wall.classId = 0x201;
		wallDefinition = Define("Wall", wall, 0x63);
	}

	// Undoes the set-up in reverse: the passive objects leave the map and lose their reference
	// first, while what the base fixture set up still stands, and the base is torn down last.
	void TearDown() override
	{
		for (CPassiveObject* passive : passives)
		{
			passive->RemoveFromMap(0);
			passive->Release();
		}
		CHostApiTest::TearDown();
	}

	// Makes a wall on the given cell and keeps it in passives, so that TearDown can remove and
	// release it; callers must not release it themselves. The check is an EXPECT because the fatal
	// ASSERT form needs a function that returns void.
	CPassiveObject* Passive(i32 x, i32 y)
	{
		CPassiveObject* passive = new CPassiveObject;
		EXPECT_EQ(passive->InitFromDefinition(wallDefinition), 1);
		passive->PlaceAtCell(x, y, 0, 0, 1);
		passives.push_back(passive);
		return passive;
	}

	i32 tankDefinition = -1;
	i32 planeDefinition = -1;
	i32 wallDefinition = -1;
	std::vector<CPassiveObject*> passives;
};

/** The condition functions by host index: reading, its GetMax twin, the restore. */
struct SConditionFamily
{
	// Used in failure messages only; the calls go by the indexes.
	const char* name;
	i32 get;
	i32 getMax;
	i32 regenerate;
};
// Within a family the indexes step down by one, and each family starts three below the one before:
// 999, 998, 997 and then 996, 995, 994.
const SConditionFamily ConditionFamilies[] = {
	{"HP", 999, 998, 997},          {"Ammo", 996, 995, 994},        {"Shield", 993, 992, 991},
	{"Electronics", 990, 989, 988}, {"Temperature", 987, 986, 985},
};
} // namespace

TEST_F(CUnitHostTest, HitPointsReadTheCurrentValueAndRegenerateToTheMaximum)
{
	CMovingUnit* tank = MakeActive<CMovingUnit>(tankDefinition, 0, 10, 10);
	CActive* other = MakeActive(unitDefinition, 0, 12, 10);
	// The cast gives both list entries the same pointer type, without which the element type of
	// the braced list could not be deduced.
	for (CActive* unit : {static_cast<CActive*>(tank), other})
	{
		// 40 lies below the 100 that both objects regenerate to, so a reading of the maximum and a
		// reading of the current value can be told apart.
		unit->hitPoints = 40;
		EXPECT_EQ(Call(999, Handle(unit)).result, 40u);
		EXPECT_EQ(Call(998, Handle(unit)).result, 40u) << "GetMaxHP reads the current value";
		const CHostCallResult regenerate = Call(997, Handle(unit));
		EXPECT_EQ(regenerate.display, "");
		EXPECT_TRUE(regenerate.balanced);
		EXPECT_EQ(Call(999, Handle(unit)).result, 100u);
		EXPECT_EQ(Call(998, Handle(unit)).result, 100u);
	}
}

TEST_F(CUnitHostTest, ReadingsOfEachKindOfObject)
{
	CMovingUnit* tank = MakeActive<CMovingUnit>(tankDefinition, 0, 10, 10);
	CPassiveObject* wall = Passive(20, 20);
	// 33 and 17 differ from each other and from the tank's 100 hit points, so a function that
	// reads the wrong field or the wrong object shows up.
	wall->hitPoints = 33;
	tank->temperature = 17;
	for (const SConditionFamily& family : ConditionFamilies)
	{
		// No shield generator, no weapon, cold and working: 0 for the unit except its hit points and temperature.
		const u32 unitValue = family.get == 999 ? 100u : family.get == 987 ? 17u : 0u;
		EXPECT_EQ(Call(family.get, Handle(tank)).result, unitValue) << family.name;
		EXPECT_EQ(Call(family.getMax, Handle(tank)).result, unitValue) << family.name;
		// A passive object answers its hit points and 0 for the rest, without a report.
		const CHostCallResult passive = Call(family.get, Handle(wall));
		EXPECT_EQ(passive.result, family.get == 999 ? 33u : 0u) << family.name;
		EXPECT_EQ(passive.display, "") << family.name;
	}
}

TEST_F(CUnitHostTest, RestoresRefuseObjectsThatAreNotActive)
{
	CPassiveObject* wall = Passive(20, 20);
	wall->hitPoints = 33;
	for (const SConditionFamily& family : ConditionFamilies)
	{
		const CHostCallResult call = Call(family.regenerate, Handle(wall));
		EXPECT_EQ(call.display, Line(GetScriptHostEntry(family.regenerate).name, Handle(wall), "()")) << family.name;
		EXPECT_TRUE(call.balanced);
	}
	// The refused RegenerateHP call must leave the wall as it was, not report and restore it all
	// the same.
	EXPECT_EQ(wall->hitPoints, 33);
	// Ties the table above to the host's own names at one point: 991 is the third index of the
	// Shield row.
	EXPECT_STREQ(GetScriptHostEntry(991).name, "RegenerateShield");
}

TEST_F(CUnitHostTest, RepaintChangesOnlyTheColour)
{
	CMovingUnit* tank = MakeActive<CMovingUnit>(tankDefinition, 0, 10, 10);
	// The player is passed as a handle, not as a slot number. The refusal below prints Player(2)
	// as 00000003, one more than its slot.
	EXPECT_EQ(Call(982, Handle(tank), {static_cast<i32>(Player(2))}).display, "");
	EXPECT_EQ(tank->colourIndex, 2);
	EXPECT_EQ(tank->owner, levelPlayers[0]);
	// A passive object and a missing player are refused with the player's handle.
	CPassiveObject* wall = Passive(20, 20);
	EXPECT_EQ(Call(982, Handle(wall), {static_cast<i32>(Player(2))}).display,
			  Line("Repaint", Handle(wall), "(00000003)"));
	// Handle 0 names no player. The tank itself is valid, so this refusal comes from the argument
	// alone, and the colour stays at the 2 set by the first call.
	EXPECT_EQ(Call(982, Handle(tank), {0}).display, Line("Repaint", Handle(tank), "(00000000)"));
	EXPECT_EQ(tank->colourIndex, 2);
}

TEST_F(CUnitHostTest, ChangePlayerGivesUnitsAwayButKeepsAircraft)
{
	CMovingUnit* tank = MakeActive<CMovingUnit>(tankDefinition, 0, 10, 10);
	CAircraft* plane = MakeActive<CAircraft>(planeDefinition, 0, 12, 12);
	CPassiveObject* wall = Passive(20, 20);
	EXPECT_EQ(Call(983, Handle(tank), {static_cast<i32>(Player(1))}).display, "");
	EXPECT_EQ(tank->owner, levelPlayers[1]);
	// Unlike the wall below, the aircraft is not refused with a report: the call returns quietly
	// and changes nothing, so only the owner shows the difference.
	EXPECT_EQ(Call(983, Handle(plane), {static_cast<i32>(Player(1))}).display, "");
	EXPECT_EQ(plane->owner, levelPlayers[0]) << "aircraft keep their owner";
	EXPECT_EQ(Call(983, Handle(wall), {static_cast<i32>(Player(1))}).display,
			  Line("ChangePlayer", Handle(wall), "(00000002)"));
	EXPECT_EQ(Call(983, Handle(tank), {0}).display, Line("ChangePlayer", Handle(tank), "(00000000)"));
	// Still the player from the first call; the missing player must not leave the tank without an
	// owner.
	EXPECT_EQ(tank->owner, levelPlayers[1]);
}

TEST_F(CUnitHostTest, IsInWorldComparesTheOwnersLevelSlot)
{
	CMovingUnit* tank = MakeActive<CMovingUnit>(tankDefinition, 0, 10, 10);
	CPassiveObject* wall = Passive(20, 20);
	// Moves the level from slot 0 to slot 2, so that a function that simply answers for slot 0
	// would fail. In the loop just 2 matches; -1 does not, because the level is in the table.
	LevelTable[0] = nullptr;
	LevelTable[2] = map;
	for (i32 slot : {-1, 0, 1, 2, 3})
	{
		EXPECT_EQ(Call(984, Handle(tank), {slot}).result, slot == 2 ? 1u : 0u) << slot;
	}
	// Now no slot holds the level, its slot number becomes -1, and the script's -1 matches it.
	LevelTable[2] = nullptr;
	EXPECT_EQ(Call(984, Handle(tank), {-1}).result, 1u) << "a level outside the table is slot -1";
	// Back in slot 0 before the wall is asked about slot 0, so its answer of 0 comes from being
	// passive and not from a missing level.
	LevelTable[0] = map;
	const CHostCallResult passive = Call(984, Handle(wall), {0});
	EXPECT_EQ(passive.result, 0u);
	EXPECT_EQ(passive.display, "");
}

namespace
{
struct SCommandCase
{
	i32 index;
	std::vector<CHostArgument> arguments;
	i32 kind;
	// The expected cell bytes. An empty initializer makes them all zero, so commands without cells
	// are also checked for leaving these bytes clear.
	u8 bytes[6];
	bool withTarget;
};
} // namespace

TEST_F(CUnitHostTest, CommandsStartTheirKindWithTheirParameters)
{
	CCommandRecorder* receiver = MakeActive<CCommandRecorder>(unitDefinition, 0, 10, 10);
	// The target belongs to another player than the receiver, and none of the commands below minds
	// that.
	CActive* other = MakeActive(unitDefinition, 2, 14, 10);
	const i32 object = static_cast<i32>(Handle(other));
	// Read after the handle has been made, so whatever making it does to the count is already part
	// of the number compared at the end.
	const i32 references = other->refCount;
	// Each row gives host index, arguments, command kind, bytes and whether a target is expected.
	// The narrowing rows work out as 300 - 256 = 44, -1 to 255 and 256 to 0. The rows 1170 and
	// 1138 are 933 and 901 plus 237.
	const SCommandCase cases[] = {
		{981, {}, 5, {}, false},
		{980, {}, 6, {}, false},
		{979, {300, 7, 1}, 7, {44, 7, 1}, false}, // coordinates keep their low 8 bits
		{979, {-1, 256, 5}, 7, {255, 0, 5}, false},
		{978, {object}, 8, {}, true},
		{978, {0}, 8, {}, false}, // a missing object is started without a target
		{977, {1, 2, 0}, 9, {1, 2, 0}, false},
		{974, {3, 4, 1}, 12, {3, 4, 1}, false},
		{968, {object}, 22, {}, true},
		{964, {object}, 26, {}, true}, // no parameters, but the target travels with the command
		{963, {object}, 27, {}, true},
		{962, {object}, 41, {}, true},
		{961, {}, 42, {}, false},
		{960, {}, 52, {}, false},
		{951, {}, 61, {}, false},
		{950, {object}, 72, {}, true},
		{933, {9, 8, 1}, 89, {9, 8, 1}, false},
		{1170, {9, 8, 1}, 89, {9, 8, 1}, false}, // the same function through the platoon-member index
		{927, {10, 20, 0, 30, 40, 1}, 95, {10, 20, 0, 30, 40, 1}, false},
		{920, {1, 2, 3, 4, 5, 6}, 102, {1, 2, 3, 4, 5, 6}, false},
		{901, {1, 2, 3, 4, 5, 6}, 121, {1, 2, 3, 4, 5, 6}, false},
		{1138, {1, 2, 3, 4, 5, 6}, 121, {1, 2, 3, 4, 5, 6}, false},
	};
	for (const SCommandCase& c : cases)
	{
		// Clears the record of the previous row; otherwise a call that started nothing could be
		// judged by an older command, for instance where two neighbouring rows expect the same
		// kind.
		receiver->last = {};
		const CHostCallResult call = Call(c.index, Handle(receiver), c.arguments);
		EXPECT_EQ(call.display, "") << c.index;
		EXPECT_TRUE(call.balanced) << c.index;
		EXPECT_EQ(receiver->last.kind, c.kind) << c.index;
		EXPECT_EQ(std::memcmp(receiver->last.bytes, c.bytes, 6), 0) << c.index;
		EXPECT_EQ(receiver->last.target, c.withTarget ? other : nullptr) << c.index;
		EXPECT_EQ(receiver->last.references, 1) << c.index << ": only the host function held it";
	}
	EXPECT_EQ(other->refCount, references) << "the commands let go of their target";
}

TEST_F(CUnitHostTest, BothIndexesOfEveryCommandRunTheSameCommand)
{
	CCommandRecorder* receiver = MakeActive<CCommandRecorder>(unitDefinition, 0, 10, 10);
	std::vector<i32> kinds;
	// These 81 indexes have their platoon-member twins 237 higher, so the second range runs from
	// 1138 to 1218.
	for (i32 index = 901; index <= 981; ++index)
	{
		const SScriptHostEntry& unitEntry = GetScriptHostEntry(index);
		const SScriptHostEntry& memberEntry = GetScriptHostEntry(index + 237);
		ASSERT_STREQ(unitEntry.name, memberEntry.name) << index;
		// Round brackets ask for as many copies of 1 as params has characters; braces could be
		// read as a list of two values. Parameters that take an object get 1 as well, which does
		// no harm here because just the kind is compared.
		const std::vector<CHostArgument> arguments(std::strlen(unitEntry.params), 1);
		Call(index, Handle(receiver), arguments);
		const i32 kind = receiver->last.kind;
		Call(index + 237, Handle(receiver), arguments);
		// The record is not cleared between the two calls, so a twin that started nothing would
		// still match here. The total of started commands after the loop, 2 * 81 = 162, catches
		// that case.
		EXPECT_EQ(receiver->last.kind, kind) << unitEntry.name;
		kinds.push_back(kind);
	}
	EXPECT_EQ(receiver->started, 2 * 81);
	// Sorting brings equal kinds next to each other, and adjacent_find then reports the first such
	// pair, or the end when all differ.
	std::sort(kinds.begin(), kinds.end());
	EXPECT_EQ(std::adjacent_find(kinds.begin(), kinds.end()), kinds.end()) << "81 different kinds";
	// The four indexes lie directly outside the two ranges: 900 and 982 around 901 to 981, 1137
	// and 1219 around 1138 to 1218.
	EXPECT_EQ(UnitCommandKind(900), -1);
	EXPECT_EQ(UnitCommandKind(982), -1);
	EXPECT_EQ(UnitCommandKind(1137), -1);
	EXPECT_EQ(UnitCommandKind(1219), -1);
}

TEST_F(CUnitHostTest, CommandsRefuseObjectsThatAreNotActive)
{
	CPassiveObject* wall = Passive(20, 20);
	CActive* other = MakeActive(unitDefinition, 2, 14, 10);
	const i32 references = other->refCount;
	const struct
	{
		i32 index;
		std::vector<CHostArgument> arguments;
		// The argument list as the report prints it. A null means that the list is the handle of
		// the other object, which is known only at run time and is formatted in the loop. Numbers
		// are printed as the script gave them, so 300 is not cut to 44.
		const char* shape;
	} cases[] = {
		{981, {}, "()"},
		{1216, {300, 2, 1}, "(300,2,1)"},
		{978, {static_cast<i32>(Handle(other))}, nullptr},
		{924, {1, 2, 3, 4, 5, 6}, "(1,2,3,4,5,6)"},
	};
	for (const auto& c : cases)
	{
		char object[16];
		std::snprintf(object, sizeof object, "(%08X)", Handle(other));
		const CHostCallResult call = Call(c.index, Handle(wall), c.arguments);
		EXPECT_EQ(call.display, Line(GetScriptHostEntry(c.index).name, Handle(wall), c.shape ? c.shape : object));
		EXPECT_TRUE(call.balanced);
	}
	// The refused command with a target must not keep a reference to it either.
	EXPECT_EQ(other->refCount, references);
}

TEST_F(CUnitHostTest, AMovingUnitTakesTheCommandAsItsCurrentCommand)
{
	CMovingUnit* tank = MakeActive<CMovingUnit>(tankDefinition, 0, 10, 10);
	Call(979, Handle(tank), {20, 21, 0});
	// This pointer is not used after the next call, which replaces the command; the later checks
	// ask the unit again.
	CCommand* first = tank->GetCurrentCommand();
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(first->kind, 7);
	EXPECT_EQ(first->cellX, 20);
	Call(981, Handle(tank));
	ASSERT_NE(tank->GetCurrentCommand(), nullptr);
	EXPECT_EQ(tank->GetCurrentCommand()->kind, 5) << "the second command replaces the first at once";
}

TEST_F(CUnitHostTest, EveryKindOfObjectAnswersTheConditionAndCommandFunctions)
{
	CActiveDefinition structure;
	structure.classId = 0x10101;
	const i32 buildingDefinition = Define("Structure", structure);
	CActiveDefinition sapper;
	sapper.classId = 0x8c00101;
	const i32 sapperDefinition = Define("Sapper", sapper, 0x61);
	const struct
	{
		const char* kind;
		CWorldObject* object;
		bool active;
		// Aircraft differ from the passive object here: they accept the call without a report and
		// still keep their owner.
		bool keepsOwner; ///< ChangePlayer leaves it to its owner
	} cases[] = {
		{"moving unit", MakeActive<CMovingUnit>(tankDefinition, 0, 10, 10), true, false},
		{"sapper", MakeActive<CSapper>(sapperDefinition, 0, 14, 10), true, false},
		{"aircraft", MakeActive<CAircraft>(planeDefinition, 0, 18, 10), true, true},
		{"building", MakeActive<CBuilding>(buildingDefinition, 0, 30, 30), true, false},
		{"platoon", MakeActive<CPlatoon>(unitDefinition, 0, 0, 0, 0, false), true, false},
		{"passive object", Passive(40, 40), false, true},
	};
	for (const auto& c : cases)
	{
		const u32 handle = Handle(c.object);
		ASSERT_NE(handle, 0u) << c.kind;
		const std::string refused = c.active ? "" : Line("RegenerateHP", handle, "()");
		EXPECT_EQ(Call(997, handle).display, refused) << c.kind;
		EXPECT_EQ(Call(999, handle).display, "") << c.kind << ": readings never refuse an object";
		// The same command through both of its indexes, since 981 + 237 = 1218.
		for (i32 index : {981, 1218})
		{
			const CHostCallResult stop = Call(index, handle);
			EXPECT_EQ(stop.display, c.active ? "" : Line("CommandStop", handle, "()")) << c.kind << " " << index;
			EXPECT_TRUE(stop.balanced);
		}
		EXPECT_EQ(Call(984, handle, {0}).result, c.active ? 1u : 0u) << c.kind;
		const CHostCallResult change = Call(983, handle, {static_cast<i32>(Player(1))});
		EXPECT_EQ(change.display, c.active ? "" : Line("ChangePlayer", handle, "(00000002)")) << c.kind;
		// The owner can be read only through an active object, so the check is skipped where the
		// conversion gives null.
		if (CActive* active = AsHostActive(c.object))
		{
			EXPECT_EQ(active->owner, c.keepsOwner ? levelPlayers[0] : levelPlayers[1]) << c.kind;
		}
	}
}

TEST_F(CUnitHostTest, AUnitsScriptActsWithItsOwnersRightsOnly)
{
	// Player 1's unit runs a script that a peer sent; player 0's tank and money are out of its reach.
	CMovingUnit* own = MakeActive<CMovingUnit>(tankDefinition, 1, 30, 30);
	CMovingUnit* foreign = MakeActive<CMovingUnit>(tankDefinition, 0, 10, 10);
	// The object on whose behalf CallAs runs the host function; its owner's rights decide what the
	// call may change.
	CSerializable* unitScript = own;
	levelPlayers[0]->SetMoney(500);
	struct SCase
	{
		const char* what;
		i32 index;
		u32 target;
		std::vector<CHostArgument> arguments;
	};
	// Each of these would leave a trace if it went through: a current command, a new owner, or
	// money at 0, since setting 0 and adding -500 to 500 both end there. The checks after the loop
	// look for exactly these traces.
	const SCase refused[] = {
		{"stop another player's tank", 981, Handle(foreign), {}},
		{"move another player's tank", 979, Handle(foreign), {1, 2, 0}},
		{"take another player's tank over", 983, Handle(foreign), {static_cast<i32>(Player(1))}},
		{"set another player's money", 475, Player(0), {0}},
		{"add to another player's money", 476, Player(0), {-500}},
	};
	for (const SCase& c : refused)
	{
		const CHostCallResult call = CallAs(unitScript, c.index, c.target, c.arguments);
		// Looks just for the function's name, because the printed argument list differs from case
		// to case.
		EXPECT_NE(call.display.find(GetScriptHostEntry(c.index).name), std::string::npos) << c.what << ": reported";
		EXPECT_TRUE(call.balanced) << c.what;
	}
	EXPECT_EQ(foreign->owner, levelPlayers[0]);
	EXPECT_EQ(foreign->GetCurrentCommand(), nullptr);
	EXPECT_EQ(levelPlayers[0]->money, 500);
	// It may read the other's objects, and act on its own.
	EXPECT_EQ(CallAs(unitScript, 474, Player(0)).result, 500u) << "GetMoney";
	EXPECT_EQ(CallAs(unitScript, 979, Handle(own), {20, 21, 0}).display, "");
	EXPECT_NE(own->GetCurrentCommand(), nullptr);
	EXPECT_EQ(CallAs(unitScript, 475, Player(1), {77}).display, "");
	EXPECT_EQ(levelPlayers[1]->money, 77);
	// A mission's script (no unit behind it) keeps every right.
	EXPECT_EQ(Call(981, Handle(foreign)).display, "");
	EXPECT_EQ(Call(983, Handle(foreign), {static_cast<i32>(Player(2))}).display, "");
	EXPECT_EQ(foreign->owner, levelPlayers[2]);
}

namespace
{
/** A state that calls host entry @p index on (@p handle, 21, 20, 0) @p calls times in one entry call. */
std::string RepeatedCellCall(i32 index, u32 handle, i32 calls)
{
	// The arguments are written last first: 0, 20, 21 and then the handle. The count goes into ecx
	// ahead of the loop label, so it is set once, and the body stands before the jump back, so
	// callers should ask for at least one call.
	return "state s0\ncode\n"
		   "s0:   0x1600 ecx, " +
		   std::to_string(calls) +
		   "\n"
		   "loop: 0x1900 0\n"
		   "      0x1900 20\n"
		   "      0x1900 21\n"
		   "      0x1900 imm32 " +
		   std::to_string(handle) +
		   "\n"
		   "      host " +
		   std::to_string(index) +
		   "\n"
		   "      0x901 ecx\n"
		   "      0x1105 loop\n"
		   "      0x1600 eax, 0\n"
		   "      0x1B00 4\n";
}
} // namespace

TEST_F(CUnitHostTest, AMinePlanStopsGrowingAtItsCap)
{
	// One entry call adds the same cell again and again: the plan stops at its cap, and each call past it reports.
	CActiveDefinition sapper;
	sapper.classId = 0x8c00101;
	CSapper* unit = MakeActive<CSapper>(Define("Sapper", sapper, 0x61), 0, 20, 20);
	const u32 handle = Handle(unit);
	constexpr i32 Calls = MaxScriptPlanCells + 10;
	// Made before the script runs, so that it collects the reports of every call in the loop.
	CDisplayCapture capture;
	CScriptRig rig;
	ASSERT_TRUE(rig.Load(RepeatedCellCall(145, handle, Calls)));
	rig.State(0);
	// Reaching the cap is a reported refusal and not a script fault, so the loop runs to its end.
	EXPECT_TRUE(rig.faults.empty());
	CPointArray cells;
	ASSERT_EQ(unit->CopyCellList(cells), 1);
	// The same cell was added each time, so reaching the cap also shows that repeated cells are
	// counted and not merged.
	EXPECT_EQ(cells.count, MaxScriptPlanCells);
	std::string refusals;
	// Builds one line for each of the 10 calls past the cap. Comparing the whole text also fails
	// if a call under the cap reported something.
	for (i32 i = MaxScriptPlanCells; i < Calls; ++i)
	{
		refusals += Line("AddMinePoint", handle, "()");
	}
	EXPECT_EQ(capture.All(), refusals);
}

TEST_F(CUnitHostTest, ABuildPlanStopsGrowingAtItsCap)
{
	// A wall builder's job plan, grown cell by cell from one entry call, stops at the same cap; a line planned on a
	// full plan adds nothing either. Each refused call reports; the calls under the cap do not.
	CActiveDefinition builder;
	builder.classId = 0x2c00101;
	CBuilder* unit = MakeActive<CBuilder>(Define("Builder", builder, 0x61), 0, 20, 20);
	ASSERT_EQ(unit->SetJobKind(buildWall), buildWall);
	const u32 handle = Handle(unit);
	EXPECT_EQ(Call(270, handle, {30, 30, 0, 33, 30, 0}).result, 1u) << "PlanBuildLine under the cap";
	const i32 planned = unit->jobCells.Count();
	// The line runs from x 30 to x 33 with both ends included, which makes four cells.
	ASSERT_EQ(planned, 4);
	// The four planned cells count towards the cap, so the first MaxScriptPlanCells - 4 calls fill
	// the plan and the last 10 are refused.
	const i32 calls = MaxScriptPlanCells - planned + 10;
	CDisplayCapture capture;
	CScriptRig rig;
	ASSERT_TRUE(rig.Load(RepeatedCellCall(269, handle, calls)));
	rig.State(0);
	EXPECT_TRUE(rig.faults.empty());
	EXPECT_EQ(unit->jobCells.Count(), MaxScriptPlanCells);
	std::string refusals;
	for (i32 i = 0; i < 10; ++i)
	{
		refusals += Line("AddBuildPoint", handle, "()");
	}
	EXPECT_EQ(capture.All(), refusals);
	// The plan is already full, so the line is refused as a whole, with result 0 and a single
	// report.
	const CHostCallResult line = Call(270, handle, {40, 40, 0, 45, 40, 0});
	EXPECT_EQ(line.result, 0u);
	EXPECT_EQ(line.display, Line("PlanBuildLine", handle, "()"));
	EXPECT_TRUE(line.balanced);
	EXPECT_EQ(unit->jobCells.Count(), MaxScriptPlanCells);
}
