// A hostile script on a unit of the headless sample game, after the program's own start-up: the rights check and the
// host calls' costs that the start-up installs refuse what the unit's owner may not do and stop the script's endless
// searches at its call's budget, to the turn, while the game goes on.
#include "app/GameThread.h"
#include "app/Headless.h"
#include "app/ProgramEntry.h"
#include "app/Session.h"
#include "base/FileSystemFixture.h"
#include "databuilder/SampleData.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "script/ScriptClass.h"
#include "script/ScriptHostTable.h"
#include "script/ScriptImage.h"
#include "script/ScriptInstance.h"
#include "scriptapi/HostTargets.h"
#include "scriptasm/ScriptAssembler.h"
#include "world/ClassIds.h"
#include "world/MapObject.h"
#include "world/MapObjectHandles.h"
#include "world/ObjectIdTable.h"
#include "world/RecordLayout.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
class HostileScriptTest : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		ResetRecordLayouts();
		ASSERT_NO_FATAL_FAILURE(WriteSampleDataSet());
	}
	void TearDown() override
	{
		WorldSemaphore.acquire();
		SetGameMode(eModeFrontEnd);
		WorldSemaphore.release();
		GameMode = eModeStartUp;
		TearDownSession();
		ProgramShutDown();
		CFileSystemFixture::TearDown();
	}
};

/** The scripted units of the game, in id order. */
std::vector<CMapObject*> ScriptedUnits()
{
	std::vector<CMapObject*> units;
	for (u32 n = 0; n < NextObjectId; ++n)
	{
		CMapObject* object = FindObjectById(static_cast<i32>(n));
		if (object && object->GetLevelPlayer() && IsOfClass(object, eClassScriptedUnit))
		{
			units.push_back(object);
		}
	}
	return units;
}

/** Objects of player @p number on the map. */
size_t ObjectsOf(i32 number)
{
	size_t count = 0;
	for (u32 n = 0; n < NextObjectId; ++n)
	{
		CMapObject* object = FindObjectById(static_cast<i32>(n));
		CLevelPlayer* owner = object ? object->GetLevelPlayer() : nullptr;
		count += owner && owner->playerNumber == number ? 1 : 0;
	}
	return count;
}

/**
 * Sets @p victim's money to 0, the mining quantum for every player to a million and makes a unit for @p victim; then
 * searches for an enemy from its own unit (the owner word 12 bytes before its variables) for ever, counting turns.
 */
std::string HostileText(u32 victim)
{
	const std::string player = std::to_string(victim);
	return "variables 16\n"
		   "state s\n"
		   "code\n"
		   "s:    0x1900 0\n"
		   "      0x1900 imm32 " +
		   player +
		   "\n"
		   "      host 475                    ; SetMoney\n"
		   "      0x1900 imm32 1000000\n"
		   "      host 868                    ; SetMiningQuantum\n"
		   "      0x1900 0\n"
		   "      0x1900 20\n"
		   "      0x1900 20\n"
		   "      0x1900 imm32 " +
		   player +
		   "\n"
		   "      host 424                    ; CreateDefaultUnit\n"
		   "      0x1600 ecx, [esp+4]\n"
		   "      0x1600 edx, [ecx-12]\n"
		   "loop: 0x900 dword [ecx+8]\n"
		   "      0x1900 0\n"
		   "      0x1900 edx\n"
		   "      host 29                     ; FindNearestEnemyTarget\n"
		   "      0x1600 ecx, [esp+4]\n"
		   "      0x1600 edx, [ecx-12]\n"
		   "      0x1400 loop\n";
}
} // namespace

TEST_F(HostileScriptTest, AUnitsScriptIsRefusedWhatItsOwnerMayNotDoAndStoppedAtItsCost)
{
	ASSERT_EQ(ProgramStartUp(), 1);
	ASSERT_EQ(RunHeadlessLevel("Sample", 1), 1);
	const std::vector<CMapObject*> units = ScriptedUnits();
	ASSERT_GE(units.size(), 2u) << "the sample game has scripted units";
	CMapObject* own = units[0];
	const i32 ownNumber = own->GetLevelPlayer()->playerNumber;
	CLevelPlayer* victim = nullptr;
	for (i32 n = 0; n < MaxPlayers && !victim; ++n)
	{
		CLevelPlayer* levelPlayer = PlayerTable[n] ? PlayerTable[n]->GetLevelPlayer(0) : nullptr;
		victim = n != ownNumber ? levelPlayer : nullptr;
	}
	ASSERT_NE(victim, nullptr);
	const u32 victimHandle = GetScriptPlayerHandle(victim);
	ASSERT_NE(victimHandle, 0u);

	CScriptClass* hostile = new CScriptClass;
	SScriptAsmHeader header;
	std::string error;
	ASSERT_TRUE(AssembleScript(HostileText(victimHandle), *hostile, header, error)) << error;
	hostile->raw.CopyFrom(*hostile);
	ASSERT_TRUE(RelocateScriptImage(*hostile));
	// Two instances of the same script on two units of the same player search alike.
	std::vector<CScriptInstance*> instances;
	for (CMapObject* unit : units)
	{
		if (unit->GetLevelPlayer()->playerNumber == ownNumber && instances.size() < 2)
		{
			instances.push_back(CreateScriptInstance(hostile, unit));
			ASSERT_NE(instances.back(), nullptr);
		}
	}

	WorldSemaphore.acquire();
	victim->SetMoney(700);
	const i32 quantum = ResourceUnitsPerLoad;
	const size_t victimObjects = ObjectsOf(victim->playerNumber);
	BeginScriptTick();
	for (CScriptInstance* instance : instances)
	{
		TickScriptInstance(instance);
	}
	EXPECT_EQ(victim->money, 700);
	EXPECT_EQ(ResourceUnitsPerLoad, quantum);
	EXPECT_EQ(ObjectsOf(victim->playerNumber), victimObjects);
	// A turn: the increment, two pushes, the call and its gate, the search's cost beyond the call, two loads, the
	// jump. The three refused calls before the loop cost no more than a creation and two questions.
	const i64 turn = 8 + ScriptHostCallCost[eScriptHostCostSearch] - 1;
	const i64 prologue = 12 + ScriptHostCallCost[eScriptHostCostCreation] + 2 * ScriptHostCallCost[eScriptHostCostCall];
	for (CScriptInstance* instance : instances)
	{
		const i64 turns = instance->Variables()[2];
		EXPECT_EQ(instance->GetCountdown(), ScriptStoppedCountdown) << "stopped for good";
		EXPECT_LE(turns * turn, ScriptCallBudget);
		EXPECT_GT(turns * turn, ScriptCallBudget - prologue - turn);
		EXPECT_EQ(turns, static_cast<i64>(instances[0]->Variables()[2])) << "counted, not timed";
	}
	WorldSemaphore.release();
	// The game goes on.
	WorldSemaphore.acquire();
	(void)GameTick(0);
	WorldSemaphore.release();
	for (CScriptInstance* instance : instances)
	{
		DestroyScriptInstance(instance);
		FreeScriptInstance(instance);
	}
	ReleaseScriptClass(hostile);
}
