// The mission type's host functions on the mission object of the test level, its timers and events run by an
// assembled mission script, its save record, the formatted-text families, and Victory and Defeat.
#include "HostApiFixture.h"
#include "ai/PlayerAI.h"
#include "app/Campaign.h"
#include "app/Session.h"
#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "controller/GameController.h"
#include "game/LevelPlayer.h"
#include "objects/Artefact.h"
#include "script/ScriptBuiltins.h"
#include "script/ScriptClass.h"
#include "script/ScriptHostTable.h"
#include "script/ScriptInstance.h"
#include "script/ScriptTypeRegistry.h"
#include "scriptapi/MissionEnd.h"
#include "scriptapi/MissionHostFunctions.h"
#include "scriptapi/MissionScript.h"
#include "scriptapi/ScriptRuntimeStart.h"
#include "world/CellGrid.h"
#include "world/ParameterDatabase.h"

namespace
{
/** Handle of the mission of level slot 0. */
constexpr u32 MissionHandle = 1;

/**
 * A mission script that logs: its state function writes 99, event n (0..7) writes n, event 10 writes the artefact
 * number and answers 1, events 11 and 12 write the removed object's handle, event 13 writes 13. Variable word 2
 * counts the log, words 3.. hold it.
 */
std::string LoggingMissionScript()
{
	// Header and code go into one text: the header names a handler for the state and for each
	// event, and the labels after "code" must match those names, so a new event needs both a
	// header line and a logValue call.
	std::string text = "variables 64\nstate run\n";
	for (i32 n = 0; n < 8; ++n)
	{
		text += "event " + std::to_string(n) + " timer" + std::to_string(n) + "\n";
	}
	text += "event 10 picked\nevent 11 removed\nevent 12 removed\nevent 13 ending\ncode\n";
	// Builds one handler that appends a word to the log. The count sits at byte 8 (word 2) and the
	// next free slot at byte 12 + 4 * count: with two entries logged, the value goes to byte 20,
	// which is word 5. The count is raised after the store. The last operand, pop, is the number
	// of argument bytes the handler takes off: 4 for the variables' address alone, 8 with one more
	// argument, 12 with two.
	auto logValue = [](const std::string& label, const std::string& value, i32 pop, i32 answer = 0)
	{
		return label +
			   ": 0x1600 ecx, [esp+4]\n"
			   "    0x1600 eax, [ecx+8]\n"
			   "    0x1600 edx, " +
			   value +
			   "\n"
			   "    0x1600 [ecx+eax*4+12], edx\n"
			   "    0x300 dword [ecx+8], 1\n"
			   "    0x1600 eax, " +
			   std::to_string(answer) +
			   "\n"
			   "    0x1B00 " +
			   std::to_string(pop) + "\n";
	};
	// The state function logs 99, a value no timer index can take, so a log shows where each tick
	// begins.
	text += logValue("run", "99", 4);
	for (i32 n = 0; n < 8; ++n)
	{
		text += logValue("timer" + std::to_string(n), std::to_string(n), 4);
	}
	// The value operand [esp+8] is the word after the variables' address, the event's first own
	// argument. This is the one handler that answers 1, which lets the tests tell a script's
	// answer from the 0 of an event that was not sent.
	text += logValue("picked", "[esp+8]", 12, 1);
	text += logValue("removed", "[esp+8]", 8);
	text += logValue("ending", "13", 4);
	return text;
}

/** The log of a LoggingMissionScript instance. */
std::vector<u32> LogOf(const CScriptInstance* instance)
{
	// The offsets mirror those of LoggingMissionScript: a count of 3 returns words 3 to 5. The
	// result is a copy, so later ticks do not change a log already taken. The instance must not be
	// null.
	const u32* v = instance->Variables();
	return std::vector<u32>(v + 3, v + 3 + v[2]);
}

// Puts a mission without a script into level slot 0 for each test. Tests that need handlers to run
// call ScriptedMission, which replaces it. No test releases a mission it has put into a slot,
// while one kept out of the slots is released by hand.
class CMissionHostTest : public CHostApiTest
{
protected:
	void SetUp() override
	{
		CHostApiTest::SetUp();
		InstallScriptMissionResolver();
		// The null instance leaves this mission without a script; goals, timers' periods,
		// briefings and level queries work on the mission object itself.
		mission = new CMissionScript(map, nullptr);
		SetSlotMissionScript(0, mission);
		(void)mission->FillPlayers();
	}

	void TearDown() override
	{
		// Slot 0 is not the only one in use: the save test puts its loaded mission into slot 1.
		// The slots are emptied while the script registry still stands, because a mission there
		// may hold a script instance.
		for (i32 slot = 0; slot < 4; ++slot)
		{
			SetSlotMissionScript(slot, nullptr);
		}
		// The resolver and the artefact hook are global and would otherwise outlast the fixture,
		// leading later tests to a mission that is gone.
		SetScriptHandleResolver(eScriptHandleMission, nullptr);
		ArtefactMissionHook = nullptr;
		// The registry is shut down only if ScriptedMission filled it.
		if (registered)
		{
			ShutdownScriptRegistry();
			ClearScriptHostTable();
		}
		CHostApiTest::TearDown();
	}

	/** A mission object on the test level running a fresh LoggingMissionScript, in level slot 0. */
	CMissionScript* ScriptedMission()
	{
		// The host table is emptied before the builtins are registered, so the script starts from
		// a known table whatever ran earlier.
		ClearScriptHostTable();
		RegisterScriptBuiltins();
		// Set before the class is made, so that TearDown cleans up even when the script text fails
		// to assemble.
		registered = true;
		CScriptClass* scriptClass = MakeScriptClass(LoggingMissionScript());
		EXPECT_NE(scriptClass, nullptr);
		// EXPECT does not stop the function: if the class is missing, the mission is still made,
		// with a null instance. Callers therefore assert on the instance before they read a log.
		CScriptInstance* instance = scriptClass ? CreateScriptInstance(scriptClass, nullptr) : nullptr;
		// The test's own reference to the class is given back only after the instance has been
		// made from it.
		if (scriptClass)
		{
			(void)ReleaseScriptClass(scriptClass);
		}
		// From here on the member names the scripted mission. Goals, periods and briefings set on
		// the one from SetUp do not carry over.
		mission = new CMissionScript(map, instance);
		SetSlotMissionScript(0, mission);
		return mission;
	}

	/** Host index of the entry of the family starting at @p first with value kinds @p kinds ('T' text, 'I'). */
	static i32 FamilyIndex(i32 first, const std::string& kinds)
	{
		// Reads the kinds as a binary number, text as 1 and integer as 0. Families hold
		// 2+4+8+16+32+64 = 126 entries for one to six values, longest first and texts before
		// integers. "IIITI" gives b = 2, so from 607 the index is 607 + 127 - 32 - 2 = 700; "I"
		// from 734 gives 734 + 127 - 2 - 0 = 859. An empty string gives offset 126, just past the
		// family.
		i32 b = 0;
		for (char kind : kinds)
		{
			b = b * 2 + (kind == 'T' ? 1 : 0);
		}
		return first + 127 - (1 << kinds.size()) - b;
	}

	// Not owned here: the mission last put into slot 0, by SetUp or by ScriptedMission.
	CMissionScript* mission = nullptr;
	bool registered = false;
};
} // namespace

TEST_F(CMissionHostTest, GoalsAreMadeByReadingAndRefusedOutOfRange)
{
	// The goal list starts empty, so setting goal 4 has to create the four before it too, with
	// state 0 and not enabled.
	EXPECT_EQ(Call(892, MissionHandle, {4, 1}).display, "");
	ASSERT_EQ(mission->goals.size(), 5u) << "goals 0..4 made by writing goal 4";
	EXPECT_EQ(mission->goals[4].state, 1);
	EXPECT_EQ(mission->goals[2].state, 0);
	EXPECT_EQ(mission->goals[2].enabled, 0);
	EXPECT_EQ(Call(891, MissionHandle, {7}).result, 0u);
	EXPECT_EQ(mission->goals.size(), 8u) << "reading goal 7 makes goals 5..7";
	// EnableGoal stores the word itself and does not reduce it to 0 or 1, which the 5 read back
	// shows.
	Call(893, MissionHandle, {2, 5});
	EXPECT_EQ(Call(870, MissionHandle, {2}).result, 5u) << "the enabled word is stored as given";
	Call(862, MissionHandle, {1, std::string("translateFirstGoal")});
	EXPECT_STREQ(mission->goals[1].text.Text(), "translateFirstGoal") << "a key without translation is its text";
	EXPECT_EQ(mission->goals[1].enabled, 0) << "registering keeps the switches";

	struct SCase
	{
		i32 index;
		std::vector<CHostArgument> arguments;
		const char* name;
		const char* shape;
	};
	// States 3 and -1, negative goal numbers and numbers above eMaxGoal (1023) are refused. The
	// largest integer is among them because a list grown to that number plus one would overflow.
	const SCase refused[] = {
		{892, {0, 3}, "SetGoalState", "(0,3)"},
		{892, {0, -1}, "SetGoalState", "(0,-1)"},
		{892, {-1, 1}, "SetGoalState", "(-1,1)"},
		{891, {-1}, "GetGoalState", "(-1)"},
		{870, {0x7FFFFFFF}, "IsGoalEnabled", "(2147483647)"},
		{893, {CMissionScript::eMaxGoal + 1, 1}, "EnableGoal", "(1024,1)"},
		{862, {-2, std::string("k")}, "RegisterGoal", "(-2,'k')"},
	};
	// A refusal prints the call with its arguments and still has to take them off the stack, which
	// balanced checks.
	for (const SCase& c : refused)
	{
		const CHostCallResult r = Call(c.index, MissionHandle, c.arguments);
		EXPECT_EQ(r.display, Line(c.name, MissionHandle, c.shape)) << c.index;
		EXPECT_TRUE(r.balanced) << c.index;
	}
	EXPECT_EQ(mission->goals.size(), 8u) << "a refused goal number makes nothing";
	EXPECT_EQ(mission->goals[0].state, 0);
	// Comes after the size check on purpose: reading the last allowed goal is accepted, and it
	// makes the goals up to that number.
	EXPECT_EQ(Call(891, MissionHandle, {CMissionScript::eMaxGoal}).display, "") << "the last goal number is taken";
	EXPECT_EQ(Call(891, 0, {1}).display, Line("GetGoalState", 0, "(1)"));
}

TEST_F(CMissionHostTest, TimersFireInOrderAfterTheStateFunction)
{
	struct SCase
	{
		std::vector<CHostArgument> arguments;
		bool refused;
	};
	// Timer indices run from 0 to 7 and a period may not be negative. Period 0 is accepted and
	// switches the timer off.
	const SCase cases[] = {{{3, 0}, false}, {{8, 10}, true}, {{-1, 10}, true}, {{2, -5}, true}, {{2, 100}, false}};
	for (const SCase& c : cases)
	{
		const CHostCallResult r = Call(897, MissionHandle, c.arguments);
		EXPECT_EQ(r.display.empty(), !c.refused) << r.display;
	}
	EXPECT_EQ(Call(897, MissionHandle, {8, 10}).display, Line("SetTimer", MissionHandle, "(8,10)"));
	EXPECT_EQ(mission->timerPeriods[3], CMissionScript::eTimerNever) << "period 0 is never";
	EXPECT_EQ(mission->timerPeriods[2], 100);
	EXPECT_EQ(mission->timerPeriods[7], CMissionScript::eTimerNever);

	// A new mission takes the place of the one tested above, so the periods set so far do not
	// disturb the log below.
	CMissionScript* scripted = ScriptedMission();
	ASSERT_NE(scripted->instance, nullptr);
	// Timer 5 is set before timer 1, so a log of 1 before 5 proves that the index decides the
	// order and not the order of the calls.
	ASSERT_TRUE(scripted->SetTimer(5, 1));
	ASSERT_TRUE(scripted->SetTimer(1, 1));
	ASSERT_TRUE(scripted->SetTimer(2, 100));
	// Tick 199 is no multiple of 100, so timer 2 stays silent. At 200 it fires, between 1 and 5.
	map->tickCount = 199;
	(void)scripted->Tick();
	EXPECT_EQ(LogOf(scripted->instance), (std::vector<u32>{99, 1, 5})) << "period 1 every tick, lower index first";
	map->tickCount = 200;
	(void)scripted->Tick();
	EXPECT_EQ(LogOf(scripted->instance), (std::vector<u32>{99, 1, 5, 99, 1, 2, 5}));
	// The tick count is still 200, at which timers 1, 2 and 5 have just fired. The single 99 added
	// therefore comes from the missing level and not from the count.
	LevelTable[0] = nullptr;
	(void)scripted->Tick();
	LevelTable[0] = map;
	EXPECT_EQ(LogOf(scripted->instance), (std::vector<u32>{99, 1, 5, 99, 1, 2, 5, 99}))
		<< "the script runs, no timer counts the ticks of a level out of the table";
	EXPECT_EQ(scripted->OnArtefactPicked(42, 1), 1) << "the script's answer goes back to the artefact";
	EXPECT_EQ(scripted->OnArtefactPicked(42, 9), 0) << "no player 9: nothing sent";
	scripted->OnMissionEnd();
	// One 42 stands in the log although two picks were sent: the one for player 9 never reached
	// the script. The 13 is the ending event.
	EXPECT_EQ(LogOf(scripted->instance), (std::vector<u32>{99, 1, 5, 99, 1, 2, 5, 99, 42, 13}));
	// Handles of missions are slot numbers plus one, so slot 0 gives 1 and 0 stays free for a null
	// target.
	EXPECT_EQ(scripted->instance->Words()[0], MissionHandle) << "the script names its mission by its slot";
}

TEST_F(CMissionHostTest, RemovalsAndScriptArtefactsReachTheMissionOfTheirLevel)
{
	CMissionScript* scripted = ScriptedMission();
	ASSERT_NE(scripted->instance, nullptr);
	CActive* unit = MakeActive(unitDefinition, 0, 20, 20);
	// The building is made from the unit definition as well; for the removal event, what counts is
	// which function of the computer player is called.
	CActive* building = MakeActive(unitDefinition, 1, 24, 20);
	// Every player's computer player passes the removals on, a human player's too.
	PlayerAIOf(levelPlayers[0])->OnUnitRemoved(unit);
	PlayerAIOf(levelPlayers[1])->OnBuildingRemoved(building);
	EXPECT_EQ(LogOf(scripted->instance), (std::vector<u32>{Handle(unit), Handle(building)}));

	// A script artefact asks the mission of the level it lies on for the taker's player.
	ASSERT_NE(ArtefactMissionHook, nullptr);
	EXPECT_EQ(ArtefactMissionHook(map, 7, 0), 1);
	// Neither a null level nor a player number of 16 reaches the script. The log further down
	// holds a single 7, from the one valid call.
	EXPECT_EQ(ArtefactMissionHook(nullptr, 7, 0), 0);
	EXPECT_EQ(ArtefactMissionHook(map, 7, 16), 0) << "no such player";
	EXPECT_EQ(LogOf(scripted->instance), (std::vector<u32>{Handle(unit), Handle(building), 7}));

	// A level out of the table has no mission to hear of it.
	LevelTable[0] = nullptr;
	// The same unit is reported once more, this time without a level in the table. The log must
	// stay at its three entries.
	PlayerAIOf(levelPlayers[0])->OnUnitRemoved(unit);
	EXPECT_EQ(ArtefactMissionHook(map, 8, 0), 0);
	LevelTable[0] = map;
	EXPECT_EQ(LogOf(scripted->instance).size(), 3u);
}

TEST_F(CMissionHostTest, LevelQueriesAndPoints)
{
	// The edges are moved off zero so that an answer relative to the level's corner can be told
	// from an absolute one.
	map->x0 = 64;
	map->x1 = 192;
	map->y0 = 32;
	map->y1 = 96;
	map->tickCount = 321;
	// The point packs its offsets into bytes: x 5, y 9 and layer 1. The queries add the level's
	// corner, so x is 64 + 5 = 69 and y is 32 + 9 = 41.
	map->SetPackedPoint(7, (5u) | (9u << 8) | (1u << 16));
	const u32 m = MissionHandle;
	struct SCase
	{
		i32 index;
		std::vector<CHostArgument> arguments;
		u32 result;
		std::string display;
	};
	// Point 8 was never set: its queries report the call and answer the middle of the level, (64 +
	// 192) / 2 = 128 and (32 + 96) / 2 = 64. Player 9 is a valid number with nobody behind it and
	// gives 0 without a report, while 16 and -1 are reported. The right edge is exclusive, so x
	// 192 is refused, and so is layer 2.
	const SCase cases[] = {
		{877, {}, 64, ""},
		{876, {}, 192, ""},
		{875, {}, 32, ""},
		{874, {}, 96, ""},
		{895, {}, 321, ""},
		{899, {}, 0, ""},
		{867, {7}, 1, ""},
		{867, {8}, 0, ""},
		{866, {7}, 69, ""},
		{865, {7}, 41, ""},
		{864, {7}, 1, ""},
		{866, {8}, 128, Line("GetPointX", m, "(8)")},
		{865, {8}, 64, Line("GetPointY", m, "(8)")},
		{864, {8}, 0, Line("GetPointZ", m, "(8)")},
		{894, {2}, Player(2), ""},
		{894, {9}, 0, ""},
		{894, {16}, 0, Line("GetPlayer", m, "(16)")},
		{894, {-1}, 0, Line("GetPlayer", m, "(-1)")},
		{877, {}, 0, Line("GetLeft", 0, "()")},
		{879, {192, 40}, 0, Line("GetUnit", m, "(192,40)")},
		{878, {70, 40, 2}, 0, Line("GetUnit", m, "(70,40,2)")},
		{879, {70, 40}, 0, ""},
	};
	for (const SCase& c : cases)
	{
		// The expected line picks the target: eight zeros in it mean that the row calls with a
		// null mission. The mission's own handle is 1 and never prints as eight zeros.
		const u32 target = c.display.find("00000000") != std::string::npos ? 0 : m;
		const CHostCallResult r = Call(c.index, target, c.arguments);
		EXPECT_EQ(r.result, c.result) << c.index;
		EXPECT_EQ(r.display, c.display) << c.index;
		EXPECT_TRUE(r.balanced) << c.index;
	}
	// Some answers tell of the failure by value and others by a report: the slot query returns -1,
	// the edge query prints its call.
	LevelTable[0] = nullptr;
	EXPECT_EQ(Call(899, m).result, static_cast<u32>(-1)) << "a level out of the table has no slot";
	EXPECT_EQ(Call(877, m).display, Line("GetLeft", m, "()")) << "nor is it read any more";
	LevelTable[0] = map;
}

TEST_F(CMissionHostTest, ResultButtonsResourcesAndAreas)
{
	// The two-argument form takes the button switch first and the mission result second.
	Call(872, MissionHandle, {0, 7});
	EXPECT_EQ(mission->missionResult, 7);
	EXPECT_EQ(mission->buttonFlags, 0u);
	Call(873, MissionHandle, {1});
	Call(871, MissionHandle, {1});
	EXPECT_EQ(mission->missionResult, 7) << "the one-argument form keeps the result";
	// Entry 873 drives bit 0 and entry 871 bit 1, so both on give 3. Switching 871 off again
	// leaves 1.
	EXPECT_EQ(mission->buttonFlags, 3u);
	Call(871, MissionHandle, {0});
	EXPECT_EQ(mission->buttonFlags, 1u);

	// The answer is the total times 250 divided by the units per load: 100 * 250 / 8 = 3125, and
	// with 10 units per load 2500.
	map->description.totalResources = 100;
	EXPECT_EQ(Call(863, MissionHandle).result, 3125u);
	// Entry 868 sets a rule of the whole game and takes no mission; the new step is passed in the
	// target's place.
	Call(868, 10);
	EXPECT_EQ(Call(863, MissionHandle).result, 2500u);
	Call(868, 0);
	EXPECT_EQ(ResourceUnitsPerLoad, 10) << "a step of 0 would divide by zero later: ignored";
	// 40000000 * 250 is 10000000000, more than 32 bits hold, although the quotient by 10 fits
	// again.
	map->description.totalResources = 40000000;
	EXPECT_EQ(Call(863, MissionHandle).result, 1000000000u) << "worked in 64 bits";
	// The units per load are global, so the value is put back for the tests that follow.
	ResourceUnitsPerLoad = 8;

	const u32 m = MissionHandle;
	struct SCase
	{
		i32 index;
		std::vector<CHostArgument> arguments;
		std::string display;
	};
	// Pairs of rows mark the limits: the first argument may use 16 bits (0xFFFF passes, 0x10000
	// does not), coordinates end at 127, layers are 0 and 1, and damage runs from 0 to 100. An
	// unknown artefact name alone is not reported; with the bad layer 2 the call is.
	const SCase cases[] = {
		{883, {0x10000, 10, 10, 0, 3}, Line("KillArea", m, "(65536,10,10,0,3)")},
		{883, {1, 128, 10, 0, 3}, Line("KillArea", m, "(1,128,10,0,3)")},
		{880, {1, 10, 10, 2, 3}, Line("HideArea", m, "(1,10,10,2,3)")},
		{882, {1, 10, 10, 0, 3, 101}, Line("DamageArea", m, "(1,10,10,0,3,101)")},
		{882, {1, 10, 10, 0, 3, -1}, Line("DamageArea", m, "(1,10,10,0,3,-1)")},
		{882, {1, 10, 10, 0, 3, 100}, ""},
		{881, {0xFFFF, 127, 127, 1, 3}, ""},
		{880, {1, 10, 10, 0, 3}, ""},
		{861,
		 {std::string("NoSuchArtefact"), 10, 10, 2, 1, 0},
		 Line("CreateArtefact", m, "('NoSuchArtefact',10,10,2,1,0)")},
		{861, {std::string("NoSuchArtefact"), 10, 10, 0, 1, 0}, ""},
	};
	for (const SCase& c : cases)
	{
		const CHostCallResult r = Call(c.index, m, c.arguments);
		EXPECT_EQ(r.display, c.display) << c.index;
		EXPECT_TRUE(r.balanced) << c.index;
	}
}

TEST_F(CMissionHostTest, SaveKeepsGoalsBriefingsTimersAndTheScript)
{
	CMissionScript* saved = ScriptedMission();
	ASSERT_NE(saved->instance, nullptr);
	saved->level = nullptr;
	// Asking for goal 2 makes goals 0 to 2, which is why three are expected after loading. Each
	// returned pointer is used within its own statement, since making further goals may move the
	// list.
	saved->Goal(2)->text = CCountedString("third");
	saved->Goal(0)->state = 2;
	saved->Goal(1)->enabled = 1;
	saved->AddBriefing(CCountedString("one"));
	saved->AddBriefing(CCountedString("two"));
	(void)saved->SetTimer(2, 100);
	saved->missionResult = 0;
	saved->buttonFlags = 3;
	saved->instance->Variables()[5] = 0x1234;
	// The memory stream fills in the buffer and its size. The buffer outlives the archive, is read
	// again below and is freed by the test.
	u8* data = nullptr;
	u32 size = 0;
	{
		CObjectArchive archive(new CMemoryStream(&data, &size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(saved);
		// A known word follows the record. If loading took too few or too many bytes, the word
		// read back would differ.
		const u32 guard = 0xA5A5A5A5;
		archive.Write(&guard, 4);
		ASSERT_EQ(archive.Close(), 1);
	}
	CMissionScript* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&data, &size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		u32 guard = 0;
		archive.Read(&guard, 4);
		EXPECT_EQ(guard, 0xA5A5A5A5u) << "the record reads exactly what it wrote";
		ASSERT_EQ(archive.Close(), 1);
	}
	ASSERT_NE(loaded, nullptr);
	// The loaded mission goes into slot 1, beside the saved one in slot 0. Its script's owner word
	// must become 2, although it was saved under 1.
	SetSlotMissionScript(1, loaded);
	ASSERT_EQ(loaded->goals.size(), 3u);
	EXPECT_STREQ(loaded->goals[2].text.Text(), "third");
	EXPECT_EQ(loaded->goals[0].state, 2);
	EXPECT_EQ(loaded->goals[1].enabled, 1);
	ASSERT_EQ(loaded->briefings.size(), 2u);
	EXPECT_STREQ(loaded->briefings[0].Text(), "one");
	EXPECT_STREQ(loaded->briefings[1].Text(), "two");
	EXPECT_EQ(loaded->timerPeriods[2], 100);
	EXPECT_EQ(loaded->timerPeriods[3], CMissionScript::eTimerNever);
	EXPECT_EQ(loaded->missionResult, 0);
	EXPECT_EQ(loaded->buttonFlags, 3u);
	ASSERT_NE(loaded->instance, nullptr);
	EXPECT_EQ(loaded->instance->owner, loaded);
	EXPECT_EQ(loaded->instance->Words()[0], 2u) << "the owner word names the slot it went into";

	// Cut anywhere, the record is refused without a crash.
	for (u32 cut = 0; cut + 4 < size; cut += 3)
	{
		// Each pass reads from its own shortened copy; the extra byte keeps the allocation
		// non-empty at cut 0. The loop's bound leaves out the four bytes of the guard word, so
		// even the longest cut lacks part of the record itself.
		u8* copy = static_cast<u8*>(AllocZeroed(cut + 1));
		std::memcpy(copy, data, cut);
		u32 copySize = cut;
		CMissionScript* partial = nullptr;
		CObjectArchive archive(new CMemoryStream(&copy, &copySize, CStreamBase::eModeRead));
		archive.ReadObjectRef(partial);
		EXPECT_EQ(partial, nullptr) << cut;
		(void)archive.Close();
		// The archive is closed before its buffer is freed, because its destructor runs only at
		// the end of the pass.
		FreeMemory(copy);
	}
	FreeMemory(data);

	// Without a script the instance is a presence word of 0 and loads back as none.
	CMissionScript empty(nullptr, nullptr);
	// The old buffer has just been freed, so both variables start again from nothing before the
	// next write.
	data = nullptr;
	size = 0;
	{
		CObjectArchive archive(new CMemoryStream(&data, &size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(&empty);
		ASSERT_EQ(archive.Close(), 1);
	}
	CMissionScript* none = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&data, &size, CStreamBase::eModeRead));
		archive.ReadObjectRef(none);
		ASSERT_EQ(archive.Close(), 1);
	}
	ASSERT_NE(none, nullptr);
	EXPECT_EQ(none->instance, nullptr);
	// Without an instance, ticks and events must answer 0 and not reach for a script.
	EXPECT_EQ(none->Tick(), 0);
	EXPECT_EQ(none->OnArtefactPicked(1, 0), 0);
	(void)none->Release();
	FreeMemory(data);
}

TEST_F(CMissionHostTest, ObjectListCutShortGivesBackTheObjectsItRead)
{
	// A save whose mission object list ends early is refused; the objects the list already took a reference to go
	// with the rest of the abandoned load instead of staying alive with nobody holding them (the sanitizer's leak
	// check sees any that stay).
	i32 values[28] = {0x1020201};
	for (i32 reference : {7, 9, 11, 13, 19, 23})
	{
		values[reference] = -1;
	}
	values[CMapObject::eWordFlags] = 1;
	values[CArtefact::eWordArtefactFlags] = CArtefact::eArtefactMoney;
	values[CArtefact::eWordAmount] = 1;
	values[CArtefact::eWordRespawnDelay] = -1;
	ParameterDatabase.AddRecord(0x34, "SampleMoneyArtefact", values, 28, "TestModel");
	ASSERT_TRUE(CreateArtefactByName("SampleMoneyArtefact", 10, 10, 0, 1, 0));
	ASSERT_TRUE(CreateArtefactByName("SampleMoneyArtefact", 12, 10, 0, 1, 0));
	CMissionScript* saved = new CMissionScript(nullptr, nullptr);
	for (CBlockObjectList* list : BlockObjectLists)
	{
		for (i32 i = 0; list && i < list->count; ++i)
		{
			// The id is the one in the record's first value, so the scan finds the two artefacts
			// just made and passes over whatever else stands on the level.
			if (list->items[i] && list->items[i]->GetTypeId() == 0x1020201)
			{
				// The mission's list holds counted references. Without this one, releasing the
				// mission would take away a reference that belongs to the map.
				list->items[i]->AddRef();
				saved->objects.push_back(list->items[i]);
			}
		}
	}
	// With fewer objects the cuts below could not end between two of them.
	ASSERT_EQ(saved->objects.size(), 2u);
	u8* data = nullptr;
	u32 size = 0;
	u32 listStart = 0;
	{
		CObjectArchive archive(new CMemoryStream(&data, &size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(saved);
		ASSERT_EQ(archive.Close(), 1);
	}
	(void)saved->Release();
	// Each cut that leaves the list's count whole and ends inside the list or after it.
	CMissionScript withoutObjects(nullptr, nullptr);
	{
		// Only the length of this record is wanted: it marks how long a mission without objects
		// is. The bytes are freed at once.
		u8* bare = nullptr;
		CObjectArchive archive(new CMemoryStream(&bare, &listStart, CStreamBase::eModeWrite));
		archive.WriteObjectRef(&withoutObjects);
		ASSERT_EQ(archive.Close(), 1);
		FreeMemory(bare);
	}
	// Proves that the two objects add bytes, so that some cuts fall among them.
	ASSERT_GT(size, listStart);
	i32 refused = 0;
	// Goes byte by byte from 44 bytes before the length of the empty record up to one byte short
	// of the full one. The whole record is never tried, so each pass must be refused.
	for (u32 cut = listStart - 4 * 9 - 8; cut < size; ++cut)
	{
		u8* copy = static_cast<u8*>(AllocZeroed(cut + 1));
		std::memcpy(copy, data, cut);
		u32 copySize = cut;
		CMissionScript* partial = nullptr;
		CObjectArchive archive(new CMemoryStream(&copy, &copySize, CStreamBase::eModeRead));
		archive.ReadObjectRef(partial);
		EXPECT_EQ(partial, nullptr) << cut;
		refused += partial == nullptr ? 1 : 0;
		(void)archive.Close();
		FreeMemory(copy);
	}
	// Would fail if the loop had not run at all, in which case the checks inside it would prove
	// nothing.
	EXPECT_GT(refused, 0);
	FreeMemory(data);
}

TEST_F(CMissionHostTest, EveryFormattedEntryDecodesItsValues)
{
	// Each value shows at its placeholder: texts as "tN", integers as N * 11 - 7, so a value read from the wrong
	// argument or of the wrong kind shows.
	const std::string key = "[<%0>|<%1>|<%2>|<%3>|<%4>|<%5>]";
	// The briefing family starts at 607 and the goal family at 734. They differ in the goal number
	// that comes before the key.
	const i32 families[] = {607, 734};
	for (i32 first : families)
	{
		for (i32 q = 0; q < 126; ++q)
		{
			const i32 index = first + q;
			const SScriptHostEntry& entry = GetScriptHostEntry(index);
			// Skips the letters of the leading arguments: the key alone, or the goal number and
			// the key. What remains are the kinds of the values.
			const std::string kinds = entry.params + (first == 607 ? 1 : 2);
			std::vector<CHostArgument> arguments;
			if (first == 734)
			{
				arguments.push_back(3);
			}
			arguments.push_back(key);
			std::string expected = "[";
			for (size_t i = 0; i < 6; ++i)
			{
				// The key has six placeholders whatever the entry takes, and those without a value
				// show as <null>. An entry with a text and an integer thus gives
				// [t0|4|<null>|<null>|<null>|<null>].
				std::string shown = "<null>";
				if (i < kinds.size())
				{
					if (kinds[i] == 's')
					{
						arguments.push_back("t" + std::to_string(i));
						shown = "t" + std::to_string(i);
					}
					else
					{
						const i32 value = static_cast<i32>(i) * 11 - 7;
						arguments.push_back(value);
						shown = std::to_string(value);
					}
				}
				expected += (i ? "|" : "") + shown;
			}
			expected += "]";
			const CHostCallResult r = Call(index, MissionHandle, arguments);
			EXPECT_TRUE(r.balanced) << index;
			EXPECT_EQ(r.display, "") << index;
			// A briefing is appended, so the newest is last. The goal family writes goal 3 again
			// with each call, so its text is the one of this call.
			const CCountedString& text = first == 607 ? mission->briefings.back() : mission->goals[3].text;
			EXPECT_EQ(std::string(text.Text()), expected) << index;
		}
	}
	EXPECT_EQ(mission->briefings.size(), 126u) << "every call appends one briefing";
	EXPECT_EQ(mission->goals.size(), 4u) << "goals 0..3";

	// The two console families pop their arguments alike; a null target shows eight zeros.
	for (i32 first : {481, 1009})
	{
		for (i32 q = 0; q < 126; ++q)
		{
			const i32 index = first + q;
			// As above, the key's letter is skipped, and with the second family the colour's
			// number before it.
			const std::string kinds = GetScriptHostEntry(index).params + (first == 481 ? 1 : 2);
			std::vector<CHostArgument> arguments;
			if (first == 1009)
			{
				arguments.push_back(2);
			}
			arguments.push_back(std::string("k"));
			for (char kind : kinds)
			{
				arguments.push_back(kind == 's' ? CHostArgument(std::string("x")) : CHostArgument(5));
			}
			const CHostCallResult r = Call(index, 0, arguments);
			EXPECT_TRUE(r.balanced) << index;
			EXPECT_EQ(r.display, Line(first == 481 ? "SetConsoleText2" : "SetConsoleTextCol2", 0, "()")) << index;
		}
	}
}

TEST_F(CMissionHostTest, HostileFormatsStayText)
{
	// AddBriefing IIITI: the key is a translation text from data, never a printf format.
	const i32 index = FamilyIndex(607, "IIITI");
	// Guards the index arithmetic, so that a wrong entry is not mistaken for a formatting error.
	ASSERT_EQ(index, 700);
	const CHostCallResult r =
		Call(index, MissionHandle,
			 {std::string("%s%n%x <%4>/<%3>/<%0>/<%9>/<%2><%2> %d"), 1, 2, -3, std::string("a%sb"), 5});
	EXPECT_TRUE(r.balanced);
	ASSERT_EQ(mission->briefings.size(), 1u);
	// Placeholders may come in any order and repeat: <%2> shows -3 twice, and <%9> has no value
	// and shows <null>. The percent signs of the key and the %s inside the text value come through
	// unchanged.
	EXPECT_STREQ(mission->briefings[0].Text(), "%s%n%x 5/a%sb/1/<null>/-3-3 %d");

	// A goal out of range is reported with the formatted text; RegisterGoal I at 859.
	ASSERT_EQ(FamilyIndex(734, "I"), 859);
	// The lowest 32-bit integer is written as a difference because its digits alone do not fit an
	// int before the minus is applied. It needs the longest text an integer can take, 11
	// characters.
	EXPECT_EQ(Call(859, MissionHandle, {-1, std::string("goal <%0>"), -2147483647 - 1}).display,
			  Line("RegisterGoal", MissionHandle, "(-1,'goal -2147483648')"));
	EXPECT_EQ(Call(731, 0, {std::string("b <%0>"), std::string("%n")}).display, Line("AddBriefing", 0, "('b %n')"));
	EXPECT_EQ(Call(733, 0, {std::string("%s")}).display, Line("AddBriefing", 0, "('%s')"));

	// A null key ends a formatted entry at once: nothing added, nothing reported, even without a target.
	for (const u32 target : {MissionHandle, 0u})
	{
		EXPECT_EQ(Call(731, target, {0, std::string("x")}).display, "");
		// The goal number -1 here and the colour 99 below would be refused with a report. The null
		// key is looked at first, so they stay silent.
		EXPECT_EQ(Call(859, target, {-1, 0, 4}).display, "");
		EXPECT_EQ(Call(606, target, {0, 4}).display, "");
		EXPECT_EQ(Call(1134, target, {99, 0, 4}).display, "");
	}
	EXPECT_EQ(mission->briefings.size(), 1u);
}

TEST_F(CMissionHostTest, VictoryAndDefeatEndTheLocalPlayersMission)
{
	// The flag is global; it is cleared before each part so that a 1 can come only from the call
	// under test.
	Campaign.pendingEnd = 0;
	const CControllerHooksGuard hooks;
	CGameController* previous = GameController;
	GameController = new CGameController;
	GameController->SetLocalPlayer(levelPlayers[0]);

	// Another player's victory changes nothing and prints nothing.
	EXPECT_EQ(Call(447, Player(1)).display, "");
	EXPECT_EQ(Campaign.pendingEnd, 0);

	// Defeat of another player takes it out of the game; a second one is refused, so is its victory.
	Call(448, Player(1));
	// Bit 0 of the features marks a player still in the game. Defeat clears it, and with the bit
	// clear both Defeat and Victory are refused.
	EXPECT_EQ(PlayerAIOf(levelPlayers[1])->Features & 1, 0u);
	EXPECT_EQ(Campaign.pendingEnd, 0) << "the mission goes on";
	EXPECT_EQ(Call(448, Player(1)).display, Line("Defeat", Player(1), "()"));
	EXPECT_EQ(Call(447, Player(1)).display, Line("Victory", Player(1), "()"));

	// The local player's defeat: result 0, the mission ends.
	mission->missionResult = 5;
	Call(448, Player(0));
	EXPECT_EQ(mission->missionResult, 0);
	EXPECT_EQ(Campaign.pendingEnd, 1);
	Campaign.pendingEnd = 0;
	// The defeat above took the local player out of the game. Without setting the bit again its
	// victory would be refused.
	PlayerAIOf(levelPlayers[0])->Features |= 1;
	Call(447, Player(0));
	EXPECT_EQ(mission->missionResult, 1);
	EXPECT_EQ(Campaign.pendingEnd, 1);
	EXPECT_EQ(Call(447, 0).display, Line("Victory", 0, "()"));

	// Without a campaign the interface ends the game with the text: the player's OK leads to the statistics. The
	// notice alone left a lost skirmish running over its wrecks.
	static std::vector<std::string> ended;
	// The list is static so that the lambda can reach it without a capture. It therefore keeps its
	// content between runs and is emptied first.
	ended.clear();
	MissionEndShower = [](const char* text) { ended.emplace_back(text); };
	Campaign.pendingEnd = 0;
	PlayerAIOf(levelPlayers[0])->Features |= 1;
	Call(448, Player(0));
	PlayerAIOf(levelPlayers[0])->Features |= 1;
	Call(447, Player(0));
	MissionEndShower = nullptr;
	// With the shower set, both endings hand over their text key in call order and leave the
	// pending flag alone. The result is still written: 1 from the victory that came last.
	EXPECT_EQ(ended, (std::vector<std::string>{"translateDefeatMessage", "translateVictoryMessage"}));
	EXPECT_EQ(mission->missionResult, 1);
	EXPECT_EQ(Campaign.pendingEnd, 0) << "no campaign takes the mission off";

	// EndMission of the mission type: the script's result, the end pending.
	Campaign.pendingEnd = 0;
	// Gives entry 896 its host code, which is taken away again below along with the campaign's
	// hooks.
	InstallCampaignController();
	Call(896, MissionHandle, {4});
	EXPECT_EQ(mission->missionResult, 4);
	EXPECT_EQ(Campaign.pendingEnd, 1);
	EXPECT_EQ(Call(896, 0, {4}).display, Line("EndMission", 0, "(4)"));
	Campaign.pendingEnd = 0;
	SetScriptHostFunction(896, nullptr);
	SetCampaignHooks(CCampaignHooks());
	(void)DeleteGameController();
	GameController = previous;
}

TEST_F(CMissionHostTest, ConsoleTextsBecomeTheLevelsConsoleLine)
{
	// The controller is global too: the previous one is kept and put back at the end, after the
	// test's own has been deleted.
	const CControllerHooksGuard hooks;
	CGameController* previous = GameController;
	GameController = new CGameController;
	struct SCase
	{
		i32 index;
		std::vector<CHostArgument> arguments;
		const char* line;
	};
	// SetConsoleText2 TI and SetConsoleTextCol2 I.
	const SCase cases[] = {
		{480, {std::string("plain %s")}, "plain %s"},
		{860, {std::string("again")}, "again"},
		{FamilyIndex(481, "TI"), {std::string("<%1> of <%0>"), std::string("two"), 7}, "7 of two"},
	};
	for (const SCase& c : cases)
	{
		const CHostCallResult r = Call(c.index, MissionHandle, c.arguments);
		EXPECT_TRUE(r.balanced) << c.index;
		EXPECT_STREQ(GameController->consoleLines[0].Text(), c.line) << c.index;
	}
	ASSERT_EQ(FamilyIndex(1009, "I"), 1134);
	Call(1134, MissionHandle, {3, std::string("coloured <%0>"), 12});
	// The coloured line is searched and not compared as a whole, since it may carry more than the
	// text.
	EXPECT_NE(std::string(GameController->consoleLines[0].Text()).find("coloured 12"), std::string::npos)
		<< GameController->consoleLines[0].Text();
	Call(1008, MissionHandle, {3, std::string("plain coloured")});
	EXPECT_NE(std::string(GameController->consoleLines[0].Text()).find("plain coloured"), std::string::npos);
	EXPECT_EQ(Call(480, 0, {std::string("x")}).display, Line("SetConsoleText", 0, "()"));
	// A player number outside the sixteen colours is refused, the line unchanged.
	const std::string shown = GameController->consoleLines[0].Text();
	EXPECT_EQ(Call(1008, MissionHandle, {16, std::string("y")}).display,
			  Line("SetConsoleTextCol", MissionHandle, "()"));
	EXPECT_EQ(Call(1134, MissionHandle, {-1, std::string("y"), 1}).display,
			  Line("SetConsoleTextCol2", MissionHandle, "()"));
	// Neither the plain nor the formatted coloured entry may touch the line when the number is
	// refused: 16 is one too high and -1 too low.
	EXPECT_EQ(GameController->consoleLines[0].Text(), shown);
	(void)DeleteGameController();
	GameController = previous;
}

TEST_F(CMissionHostTest, BriefingsStopAtTheirCap)
{
	// Starts one page below the cap, so the next call is the last to succeed and the one after it
	// is refused with its text.
	mission->briefings.assign(CMissionScript::MaxBriefings - 1, CCountedString("page"));
	EXPECT_EQ(Call(733, MissionHandle, {std::string("last")}).display, "");
	EXPECT_EQ(Call(733, MissionHandle, {std::string("more")}).display, Line("AddBriefing", MissionHandle, "('more')"));
	ASSERT_EQ(mission->briefings.size(), CMissionScript::MaxBriefings);
	EXPECT_STREQ(mission->briefings.back().Text(), "last");
	const i32 formatted = FamilyIndex(607, "I");
	// The formatted entries keep to the same cap as the plain one.
	EXPECT_NE(Call(formatted, MissionHandle, {std::string("more <%0>"), 1}).display, "");
	EXPECT_EQ(mission->briefings.size(), CMissionScript::MaxBriefings);

	// A save with more pages than the calls let a script add (forged, or of a game without the cap) loads capped.
	CMissionScript forged(nullptr, nullptr);
	forged.briefings.assign(CMissionScript::MaxBriefings + 40, CCountedString("page"));
	// Marks the last page that fits. Finding it at the end after loading shows that the surplus is
	// dropped from the tail and not from the front.
	forged.briefings[CMissionScript::MaxBriefings - 1] = CCountedString("last kept");
	u8* data = nullptr;
	u32 size = 0;
	{
		CObjectArchive archive(new CMemoryStream(&data, &size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(&forged);
		ASSERT_EQ(archive.Close(), 1);
	}
	CMissionScript* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&data, &size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		ASSERT_EQ(archive.Close(), 1);
	}
	// The bytes are freed before the checks, so the loaded briefings must hold their own copies of
	// the texts.
	FreeMemory(data);
	ASSERT_NE(loaded, nullptr);
	ASSERT_EQ(loaded->briefings.size(), CMissionScript::MaxBriefings);
	EXPECT_STREQ(loaded->briefings.back().Text(), "last kept");
	(void)loaded->Release();
}

TEST_F(CMissionHostTest, ArtefactsStopAtTheirShareOfATick)
{
	// The calls of one tick, on any mission, share one count: past it a call reports and places nothing, and a new
	// tick starts afresh. A refusal for a bad layer takes no share.
	i32 values[28] = {0x1020201};
	for (i32 reference : {7, 9, 11, 13, 19, 23})
	{
		values[reference] = -1;
	}
	values[CMapObject::eWordFlags] = 1;
	values[CArtefact::eWordArtefactFlags] = CArtefact::eArtefactMoney;
	values[CArtefact::eWordAmount] = 1;
	values[CArtefact::eWordRespawnDelay] = -1;
	ParameterDatabase.AddRecord(0x34, "Crystal", values, 28, "TestModel");
	// Scans the block lists afresh at each call and returns a list of its own, so the result stays
	// usable while objects are taken off the map.
	auto placed = []
	{
		std::vector<CWorldObject*> found;
		for (CBlockObjectList* list : BlockObjectLists)
		{
			for (i32 i = 0; list && i < list->count; ++i)
			{
				if (list->items[i] && list->items[i]->GetTypeId() == 0x1020201)
				{
					found.push_back(list->items[i]);
				}
			}
		}
		return found;
	};
	const std::vector<CHostArgument> artefact = {std::string("Crystal"), 10, 10, 0, 1, 0};
	const std::string refused = Line("CreateArtefact", MissionHandle, "('Crystal',10,10,0,1,0)");
	// The bad layer is tried before the count begins. If it took a share, the last call of the
	// first tick's loop below would be refused.
	EXPECT_NE(Call(861, MissionHandle, {std::string("Crystal"), 10, 10, 2, 1, 0}).display, "");
	for (i32 tick = 1; tick <= 2; ++tick)
	{
		std::string display;
		for (i32 n = 0; n < MaxScriptArtefactsPerTick; ++n)
		{
			// The outputs are joined, so one comparison with an empty text covers the whole share.
			display += Call(861, MissionHandle, artefact).display;
		}
		EXPECT_EQ(display, "") << "tick " << tick;
		EXPECT_EQ(Call(861, MissionHandle, artefact).display, refused) << "tick " << tick;
		// A second call past the share is refused too: the refusal lasts until the next tick.
		EXPECT_EQ(Call(861, MissionHandle, artefact).display, refused) << "tick " << tick;
		EXPECT_EQ(placed().size(), static_cast<size_t>(tick * MaxScriptArtefactsPerTick)) << "tick " << tick;
		// Starts the count afresh. It runs after the second round as well, so the next test does
		// not inherit a used-up share.
		BeginScriptTick();
	}
	// The artefacts are taken off the map again, so the block lists are left without them.
	for (CWorldObject* object : placed())
	{
		object->RemoveFromMap(0);
	}
}
