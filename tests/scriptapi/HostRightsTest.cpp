// What each host entry lets the script of a unit, a building or a platoon do: the rights check of every entry called
// from such a script, on its own player's object and player and on another's, and what the entries that hostile
// unit scripts tried do to another player's objects.
#include "HostApiFixture.h"
#include "game/LevelPlayer.h"
#include "scriptapi/ScriptHostEntries.h"
#include "units/MovingUnit.h"
#include "units/Sapper.h"

#include <string>
#include <vector>

namespace
{
CHostArgument Text(const char* text)
{
	return std::string(text);
}

/** The verdict of the last rights check: 1 allowed, 0 refused, -1 no check ran. */
int LastVerdict = -1;

/** The program's rights check, watched: its verdict is kept, and no entry's host code runs after it. */
bool WatchedRightsCheck(CHostCall& call, const SScriptHostEntry& entry)
{
	LastVerdict = HostCallAllowed(call, entry) ? 1 : 0;
	return false;
}

class CHostRightsTest : public CHostApiTest
{
protected:
	void SetUp() override
	{
		CHostApiTest::SetUp();
		CActiveDefinition tank;
		tank.classId = 0xc00101;
		tankDefinition = Define("Tank", tank, 0x61);
		CActiveDefinition sapper;
		sapper.classId = 0x8c00101;
		sapperDefinition = Define("Sapper", sapper, 0x61);
	}

	/** The arguments of @p entry that a script writes: 0 for numbers and addresses, "" for texts, @p handle for
	 * objects and players. */
	static std::vector<CHostArgument> Arguments(const SScriptHostEntry& entry, u32 handle)
	{
		std::vector<CHostArgument> arguments;
		for (const char* p = entry.params; p && *p; ++p)
		{
			if (*p == 's')
			{
				arguments.emplace_back(std::string());
			}
			else
			{
				const bool object = *p == 'h' || *p == 'u' || *p == 'p' || *p == 'm' || *p == 'q';
				arguments.emplace_back(object ? static_cast<i32>(handle) : 0);
			}
		}
		return arguments;
	}

	/** The verdict on @p entry called by @p caller's script with @p target (players for player entries). */
	static int Verdict(CSerializable* caller, const SScriptHostEntry& entry, u32 object, u32 player)
	{
		LastVerdict = -1;
		const u32 target = entry.type == eScriptTypePlayer ? player : object;
		// A lifetime entry's one argument is its target (the variable's address for the stream entries).
		const std::vector<CHostArgument> arguments =
			entry.flags & eScriptHostLifetime ? std::vector<CHostArgument>{} : Arguments(entry, target);
		if (entry.flags & (eScriptHostStatic | eScriptHostLifetime))
		{
			(void)CallStaticAs(caller, entry.index,
							   entry.flags & eScriptHostLifetime ? std::vector<CHostArgument>{0} : arguments);
		}
		else
		{
			(void)CallAs(caller, entry.index, target, arguments);
		}
		return LastVerdict;
	}

	i32 tankDefinition = -1;
	i32 sapperDefinition = -1;
};
} // namespace

TEST_F(CHostRightsTest, EveryEntryIsClassifiedAndCheckedByItsClassOnly)
{
	// Player 1's tank runs the script; player 0's tank and player are another's.
	CMovingUnit* own = MakeActive<CMovingUnit>(tankDefinition, 1, 30, 30);
	CMovingUnit* foreign = MakeActive<CMovingUnit>(tankDefinition, 0, 10, 10);
	SetScriptHostRightsCheck(&WatchedRightsCheck);
	i32 counts[eScriptHostGoverns + 1] = {};
	for (i32 i = 0; i < ScriptHostFunctionCount; ++i)
	{
		const SScriptHostEntry& entry = GetScriptHostEntry(i);
		SCOPED_TRACE(std::to_string(i) + " " + entry.name);
		// An entry that the table leaves out would be refused to these scripts; it must be classified.
		ASSERT_NE(entry.rights, eScriptHostUnclassified);
		ASSERT_LE(entry.rights, eScriptHostGoverns);
		ASSERT_LT(entry.cost, eScriptHostCostKinds);
		// Whatever may change the game is priced as an order at least: no plain question's price for it.
		if (entry.rights != eScriptHostReads)
		{
			EXPECT_NE(entry.cost, eScriptHostCostCall);
		}
		++counts[entry.rights];
		if (!entry.function)
		{
			continue;
		}
		const bool reads = entry.rights == eScriptHostReads;
		const bool acts = entry.rights == eScriptHostOwnTarget || entry.rights == eScriptHostOwnAll;
		EXPECT_EQ(Verdict(own, entry, Handle(foreign), Player(0)), reads ? 1 : 0) << "on another player's";
		EXPECT_EQ(Verdict(own, entry, Handle(own), Player(1)), reads || acts ? 1 : 0) << "on its own";
		// A mission's script (no object behind it) may call everything.
		EXPECT_EQ(Verdict(nullptr, entry, Handle(foreign), Player(0)), 1) << "from a mission";
	}
	SetScriptHostRightsCheck(&HostCallAllowed);
	// Every class holds entries: a table that read everything the same way would not pass.
	EXPECT_GT(counts[eScriptHostReads], 300);
	EXPECT_GT(counts[eScriptHostOwnTarget], 300);
	EXPECT_EQ(counts[eScriptHostOwnAll], 2);
	EXPECT_GT(counts[eScriptHostGoverns], 500);
}

TEST_F(CHostRightsTest, EachCallCountsWhatItsKindCostsAgainstTheTicksBudget)
{
	// A question stays cheap; orders and names cost what their host code does; searches, creations and traces more.
	const struct
	{
		i32 index;
		EScriptHostCost cost;
	} cases[] = {
		{0, eScriptHostCostCall},       // GetDistance
		{6, eScriptHostCostCall},       // DoNothing
		{60, eScriptHostCostAct},       // StartCommand12
		{444, eScriptHostCostAct},      // SetName
		{941, eScriptHostCostAct},      // CommandUserObject9
		{29, eScriptHostCostSearch},    // FindNearestEnemyTarget
		{424, eScriptHostCostCreation}, // CreateDefaultUnit
		{7, eScriptHostCostTrace},      // ScriptTraceNumber
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.index);
		EXPECT_EQ(GetScriptHostEntry(c.index).cost, c.cost);
	}
}

TEST_F(CHostRightsTest, AUnitScriptNeitherActsForAnotherPlayerNorChangesTheRules)
{
	// The calls that hostile unit scripts made: player 1's script on player 0's player and objects, and on the rules.
	CMovingUnit* own = MakeActive<CMovingUnit>(tankDefinition, 1, 30, 30);
	CSapper* sapper = MakeActive<CSapper>(sapperDefinition, 0, 20, 20);
	const i32 quantum = ResourceUnitsPerLoad;
	const u32 units = Call(461, Player(0)).result;
	const u32 victim = Player(0);
	const struct
	{
		i32 index;
		u32 target;
		std::vector<CHostArgument> arguments;
	} refused[] = {
		{426, victim, {40, 40, 0, Text(""), Text("Tank"), Text(""), Text(""), Text(""), Text("")}},
		{1136, victim, {40, 40, 0, Text(""), Text("Tank"), Text(""), Text(""), Text(""), Text("")}},
		{145, Handle(sapper), {21, 20, 0}},
		{146, Handle(sapper), {21, 20, 0, 25, 20, 0}},
		{149, Handle(sapper), {21, 20, 0, 25, 20, 0}},
		{475, victim, {0}},
		{471, Player(1), {static_cast<i32>(victim)}},
		{447, Player(1), {}},
		{997, Handle(own), {}},
		{983, Handle(own), {static_cast<i32>(victim)}},
	};
	levelPlayers[0]->SetMoney(500);
	const u32 masks[3] = {players[1]->allyMask, players[1]->enemyMask, players[1]->neutralMask};
	for (const auto& c : refused)
	{
		const SScriptHostEntry& entry = GetScriptHostEntry(c.index);
		const CHostCallResult call = CallAs(own, c.index, c.target, c.arguments);
		EXPECT_EQ(call.display, Line(entry.name, c.target, "()")) << c.index;
		EXPECT_TRUE(call.balanced) << c.index;
	}
	const CHostCallResult rule = CallStaticAs(own, 868, {1000000});
	EXPECT_EQ(rule.display, Line("SetMiningQuantum", 0, "()"));
	EXPECT_EQ(ResourceUnitsPerLoad, quantum);
	EXPECT_EQ(Call(461, victim).result, units) << "no unit made for player 0";
	EXPECT_EQ(sapper->HasMinePlan(), 0);
	EXPECT_EQ(levelPlayers[0]->money, 500);
	EXPECT_EQ(own->owner, levelPlayers[1]);
	EXPECT_EQ(players[1]->allyMask, masks[0]) << "no alliance changed by a unit";
	EXPECT_EQ(players[1]->enemyMask, masks[1]);
	EXPECT_EQ(players[1]->neutralMask, masks[2]);
	// Platoon members: both the platoon and the member must be the caller's own.
	CMovingUnit* ownMember = MakeActive<CMovingUnit>(tankDefinition, 1, 32, 30);
	CMovingUnit* foreignMember = MakeActive<CMovingUnit>(tankDefinition, 0, 12, 10);
	SetScriptHostRightsCheck(&WatchedRightsCheck);
	for (i32 index : {308, 309})
	{
		LastVerdict = -1;
		(void)CallAs(own, index, Handle(own), {static_cast<i32>(Handle(foreignMember))});
		EXPECT_EQ(LastVerdict, 0) << index << " with another player's unit";
		LastVerdict = -1;
		(void)CallAs(own, index, Handle(own), {static_cast<i32>(Handle(ownMember))});
		EXPECT_EQ(LastVerdict, 1) << index << " with its own unit";
	}
	SetScriptHostRightsCheck(&HostCallAllowed);
}

namespace
{
/** The events that reached the installed code of the two event entries. */
std::vector<std::vector<i32>> EventsSent;

u32 RecordEvent(CHostCall& call)
{
	EventsSent.push_back({call.Int(0), call.Int(1)});
	return 0;
}
} // namespace

TEST_F(CHostRightsTest, OnlyMissionsSendEventsToTheCampaignAndTheMissions)
{
	// SendCampaignEvent and BroadcastScriptEvent reach the campaign's and every mission's script, whoever's they are:
	// whatever host code the program installs behind them, a unit's script never gets that far.
	CMovingUnit* own = MakeActive<CMovingUnit>(tankDefinition, 1, 30, 30);
	const struct
	{
		i32 index;
		const char* name;
		std::vector<CHostArgument> arguments;
	} events[] = {
		{898, "SendCampaignEvent", {5, 6}},
		{1135, "BroadcastScriptEvent", {2, 5, 6, 7, 8}},
	};
	std::vector<ScriptHostFunction> installed;
	for (const auto& e : events)
	{
		installed.push_back(GetScriptHostEntry(e.index).function);
		SetScriptHostFunction(e.index, &RecordEvent);
	}
	EventsSent.clear();
	for (const auto& e : events)
	{
		const CHostCallResult call = CallStaticAs(own, e.index, e.arguments);
		EXPECT_EQ(call.display, Line(e.name, 0, "()")) << e.name;
		EXPECT_TRUE(call.balanced) << e.name;
	}
	EXPECT_TRUE(EventsSent.empty());
	for (const auto& e : events)
	{
		EXPECT_EQ(CallStaticAs(nullptr, e.index, e.arguments).display, "") << e.name << " from a mission";
	}
	EXPECT_EQ(EventsSent, (std::vector<std::vector<i32>>{{5, 6}, {2, 5}}));
	for (size_t n = 0; n < installed.size(); ++n)
	{
		SetScriptHostFunction(events[n].index, installed[n]);
	}
}
