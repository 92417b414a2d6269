// Game ticks of the headless sample game while hostile scripts run on player 1's units: five or ten instances of one
// class that loops for ever in each tick, of each costly kind (a plain loop, a search of the map in every turn, a unit
// made in every turn, a trace in every turn). The tick's budget counts the guest instructions and what each host call
// costs, so every kind stays under the same bound: the counter "tick_ms" is the time of one whole game tick.
// BM_HostileScripts/0/0 is the game without them.
#include "BenchGame.h"
#include "app/GameThread.h"
#include "app/Session.h"
#include "game/LevelPlayer.h"
#include "script/ScriptBuiltins.h"
#include "script/ScriptClass.h"
#include "script/ScriptImage.h"
#include "script/ScriptInstance.h"
#include "scriptapi/HostTargets.h"
#include "scriptasm/ScriptAssembler.h"
#include "world/ClassIds.h"
#include "world/MapObject.h"
#include "world/MapObjectHandles.h"
#include "world/ObjectIdTable.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{
namespace fs = std::filesystem;

enum EHostileKind
{
	eNoScripts,
	eLoop,
	eSearch,
	eCreation,
	eTrace,
	eCall,
	eOrder,
	eMissionOrder,
	eName,
};

/** The looping state of @p kind: the owner's handle is the header word 12 bytes before the variable block. */
std::string HostileText(int kind, u32 player)
{
	std::string body;
	switch (kind)
	{
	case eSearch:
		body = "      0x1900 0\n"
			   "      0x1900 edx\n"
			   "      host 29                     ; FindNearestEnemyTarget\n";
		break;
	case eCreation:
		body = "      0x1900 0\n"
			   "      0x1900 20\n"
			   "      0x1900 20\n"
			   "      0x1900 imm32 " +
			   std::to_string(player) +
			   "\n"
			   "      host 424                    ; CreateDefaultUnit\n";
		break;
	case eTrace:
		body = "      0x1900 edx\n"
			   "      host 7                      ; ScriptTraceNumber\n";
		break;
	case eCall:
		body = "      host 6                      ; DoNothing\n";
		break;
	case eOrder:
		body = "      0x1900 edx\n"
			   "      host 60                     ; StartCommand12\n";
		break;
	case eMissionOrder:
		body = "      0x1900 edx\n"
			   "      0x1900 edx\n"
			   "      host 941                    ; CommandUserObject9\n";
		break;
	case eName:
		// The player's name set to the empty text at the start of the variables.
		body = "      0x1900 ecx\n"
			   "      0x1900 imm32 " +
			   std::to_string(player) +
			   "\n"
			   "      host 444                    ; SetName\n";
		break;
	default:
		break;
	}
	return "variables 16\n"
		   "state spin\n"
		   "code\n"
		   "spin: 0x1600 ecx, [esp+4]\n"
		   "      0x1600 edx, [ecx-12]\n"
		   "loop: 0x900 dword [ecx+8]\n" +
		   body +
		   "      0x1600 ecx, [esp+4]\n"
		   "      0x1600 edx, [ecx-12]\n"
		   "      0x1400 loop\n";
}

/** The first @p count scripted units of player 1 in the game, as many as there are. */
std::vector<CMapObject*> PlayerUnits(size_t count)
{
	std::vector<CMapObject*> units;
	for (u32 n = 0; n < NextObjectId && units.size() < count; ++n)
	{
		CMapObject* object = FindObjectById(static_cast<i32>(n));
		CLevelPlayer* owner = object ? object->GetLevelPlayer() : nullptr;
		if (owner && owner->playerNumber == 1 && IsOfClass(object, eClassScriptedUnit))
		{
			units.push_back(object);
		}
	}
	return units;
}

void Quiet(const char*) {}

void BM_HostileScripts(benchmark::State& state)
{
	const int kind = static_cast<int>(state.range(0));
	const size_t count = static_cast<size_t>(state.range(1));
	const fs::path folder = BenchFolder();
	std::vector<CScriptInstance*> instances;
	CScriptClass* hostile = nullptr;
	if (!StartSampleBenchGame(folder))
	{
		state.SkipWithError("the sample game did not start");
	}
	else
	{
		SetScriptDisplay(&Quiet);
		const std::vector<CMapObject*> units = PlayerUnits(count);
		std::string error;
		if (kind != eNoScripts)
		{
			hostile = new CScriptClass;
			SScriptAsmHeader header;
			const u32 player = units.empty() ? 0 : GetScriptPlayerHandle(units[0]->GetLevelPlayer());
			if (!AssembleScript(HostileText(kind, player), *hostile, header, error))
			{
				error = "assembly: " + error;
			}
			else
			{
				hostile->raw.CopyFrom(*hostile);
				error = RelocateScriptImage(*hostile) ? "" : "relocation failed";
			}
		}
		for (size_t i = 0; error.empty() && hostile && i < count; ++i)
		{
			CScriptInstance* instance =
				CreateScriptInstance(hostile, units.empty() ? nullptr : units[i % units.size()]);
			if (!instance)
			{
				error = "no instance";
				break;
			}
			instances.push_back(instance);
		}
		if (!error.empty())
		{
			state.SkipWithError(error.c_str());
		}
		else
		{
			i64 ticks = 0;
			const auto start = std::chrono::steady_clock::now();
			for (auto _ : state)
			{
				WorldSemaphore.acquire();
				(void)GameTick(0);
				// The hostile scripts tick after the game's own, on what the tick's budget has left.
				for (CScriptInstance* instance : instances)
				{
					// Stopped loopers come back as new ones would: a hostile player makes new units all the time.
					instance->SetCountdown(0);
					TickScriptInstance(instance);
				}
				WorldSemaphore.release();
				++ticks;
			}
			const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
			state.counters["tick_ms"] = ticks ? took.count() / static_cast<double>(ticks) : 0.0;
			// Each turn of a loop adds 1 to its instance's third variable: the host calls it made.
			double turns = 0;
			for (const CScriptInstance* instance : instances)
			{
				turns += instance->Variables()[2];
			}
			state.counters["turns/tick"] = ticks ? turns / static_cast<double>(ticks) : 0.0;
		}
	}
	for (CScriptInstance* instance : instances)
	{
		DestroyScriptInstance(instance);
		FreeScriptInstance(instance);
	}
	if (hostile)
	{
		ReleaseScriptClass(hostile);
	}
	SetScriptDisplay(nullptr);
	EndBenchGame(folder);
}
BENCHMARK(BM_HostileScripts)
	->Args({eNoScripts, 0})
	->ArgsProduct({{eLoop, eSearch, eCreation, eTrace, eCall, eOrder, eMissionOrder, eName}, {5, 10}})
	->Unit(benchmark::kMillisecond);
} // namespace
