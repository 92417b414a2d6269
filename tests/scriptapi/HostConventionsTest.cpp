// What every host function of the player and unit types shares: a missing target prints one report line in the
// function's own shape, the function answers its error value, and the calling script's stack stays balanced.
#include "HostApiFixture.h"
#include "scriptapi/HostTargets.h"

#include <algorithm>
#include <iterator>

namespace
{
struct SRefusal
{
	i32 index;
	const char* name;
	std::vector<CHostArgument> arguments;
	const char* shape;
};
} // namespace

TEST_F(CHostApiTest, AMissingTargetPrintsItsLineInTheFunctionsShape)
{
	const u32 two = Player(2);
	const SRefusal cases[] = {
		{999, "GetHP", {}, "()"},
		{998, "GetMaxHP", {}, "()"},
		{997, "RegenerateHP", {}, "()"},
		{982, "Repaint", {static_cast<i32>(two)}, "(00000003)"},
		{983, "ChangePlayer", {static_cast<i32>(two)}, "(00000003)"},
		{984, "IsInWorld", {1}, "()"},
		{981, "CommandStop", {}, "()"},
		{979, "CommandMove", {300, -1, 7}, "(300,-1,7)"},
		{1216, "CommandMove", {300, -1, 7}, "(300,-1,7)"},
		{978, "CommandAttack", {0x1234}, "(00001234)"},
		{927, "CommandUserLine3", {10, 20, 0, 30, 40, 1}, "(10,20,0,30,40,1)"},
		{475, "SetMoney", {7}, "(7)"},
		{437, "SetMilitaryUnitsLimit", {5}, "()"}, // takes an argument, prints none
		{427, "EnableBuilding", {std::string("Lab"), 1}, "('Lab',1)"},
		{428, "AddResearch", {std::string("Optics")}, "('Optics')"},
		{444, "SetName", {std::string("Name")}, "('Name')"},
		{449, "IsPointLocated", {5, 6}, "(5,6,0)"},
		{456, "GetNumberOfBuildings", {1, 2, 3}, "(1,2,3)"},
		{460, "GetNumberOfUnits", {0x300f}, "(12303)"},
		{462, "GiveTo", {static_cast<i32>(two), 0}, "(00000003,00000000)"},
		{465, "GiveAllUnitsTo", {static_cast<i32>(two), 1, 2, 3}, "(00000003)"},
		{468, "GetScriptUnit", {4, 0}, "(4)"}, // the setter reports under its twin's name
		{470, "SetScriptData", {4, 9}, "(4,9)"},
		{473, "SetEnemy", {static_cast<i32>(two)}, "(00000003)"},
		{1003, "GetMoneySentToOrbit", {}, "()"},
	};
	for (const SRefusal& c : cases)
	{
		const CHostCallResult call = Call(c.index, 0, c.arguments);
		EXPECT_EQ(call.display, Line(c.name, 0, c.shape)) << c.index;
		EXPECT_EQ(call.result, 0u) << c.index;
		EXPECT_TRUE(call.balanced) << c.index;
		EXPECT_TRUE(call.faults.empty()) << c.index;
	}
}

TEST_F(CHostApiTest, AHandleThatNamesNothingIsRefusedLikeNull)
{
	// Numbers that name no player and no object.
	CActive* unit = MakeActive(unitDefinition, 0, 10, 10);
	EXPECT_EQ(Call(474, 0x1234).display, Line("GetMoney", 0x1234, "()"));
	EXPECT_EQ(Call(999, 0x1234).display, Line("GetHP", 0x1234, "()"));
	// A unit that died keeps its number, which no longer resolves.
	const u32 dead = Handle(unit);
	unit->RemoveFromMap(0);
	unit->ClearAttached();
	EXPECT_EQ(Call(999, dead).display, Line("GetHP", dead, "()"));
}

TEST_F(CHostApiTest, TextArgumentsAreReadFromTheScript)
{
	// The text reaches the function as the script wrote it. A text address outside the script's memory (the null
	// text among them) stops the calling entry before the function runs.
	EXPECT_EQ(Call(444, Player(1), {std::string("Captain")}).display, "");
	EXPECT_STREQ(players[1]->name.Text(), "Captain");
	for (i32 address : {0, 0x7FFFFFF0})
	{
		EXPECT_FALSE(Call(444, Player(1), {address}).faults.empty()) << address;
		EXPECT_STREQ(players[1]->name.Text(), "Captain");
	}
}

TEST(HostTargetsTest, NamesThatBecomePathsAreLettersDigitsAndUnderscores)
{
	const struct
	{
		const char* name;
		bool safe;
	} cases[] = {
		{"Harvester_2", true},
		{"a", true},
		{"0123456789012345678901234567890123456789012345678901234567890123", true},   // 64
		{"01234567890123456789012345678901234567890123456789012345678901234", false}, // 65
		{"", false},
		{nullptr, false},
		{"..", false},
		{"..\\..\\Saves\\x", false},
		{"Units/Tank", false},
		{"C:Tank", false},
		{"Tank.eco", false},
		{"Tank ", false},
		{"T\xE4nk", false},
	};
	for (const auto& c : cases)
	{
		EXPECT_EQ(IsSafeScriptFileName(c.name), c.safe) << (c.name ? c.name : "(null)");
	}
}

TEST_F(CHostApiTest, PlayerHandlesNameALevelPlayerInItsSlot)
{
	for (i32 n = 0; n < 4; ++n)
	{
		EXPECT_EQ(Player(n), static_cast<u32>(n + 1));
		EXPECT_EQ(ResolveScriptHandle(eScriptHandlePlayer, Player(n)), levelPlayers[n]);
	}
	EXPECT_EQ(ResolveScriptHandle(eScriptHandlePlayer, 0), nullptr);
	EXPECT_EQ(ResolveScriptHandle(eScriptHandlePlayer, 5), nullptr) << "no player 4";
	EXPECT_EQ(ResolveScriptHandle(eScriptHandlePlayer, 17), nullptr) << "player 0 has no level player in slot 1";
	EXPECT_EQ(ResolveScriptHandle(eScriptHandlePlayer, 65), nullptr);
	EXPECT_EQ(ResolveScriptHandle(eScriptHandlePlayer, 0xFFFFFFFFu), nullptr);
}

TEST(HostEntriesTest, ThePlayerAndUnitFunctionsRun)
{
	// Every unit condition and command entry, every player entry and every mission entry of the host API runs its
	// function.
	for (i32 i = 0; i < ScriptHostFunctionCount; ++i)
	{
		const SScriptHostEntry& e = GetScriptHostEntry(i);
		const bool unitEntry = e.type == eScriptTypeMissionUnit || e.type == eScriptTypePlatoonUnit;
		const bool playerEntry = e.type == eScriptTypePlayer && (i <= 476 || i == 1003 || i == 1136);
		const bool missionEntry = e.type == eScriptTypeMission;
		if (e.owner != eScriptHostScriptApi || !(unitEntry || playerEntry || missionEntry) || (i >= 401 && i <= 418) ||
			(i >= 420 && i <= 423))
		{
			continue;
		}
		EXPECT_FALSE(IsScriptHostWaiting(e)) << i << " " << e.name;
	}
}
