// Two computer players of different sides on the sample level: game ticks per second of the whole world (every
// player, level and object tick, the computer players' planners included). The sample data set is built into a
// temporary folder first; the game starts as the set-up screens start a custom game with both slots played by the
// computer. Left out of the figure: the data build, the start of the game, and the tear-down.
#include "app/GameStart.h"
#include "app/GameThread.h"
#include "app/ProgramEntry.h"
#include "app/Session.h"
#include "databuilder/DataSet.h"
#include "databuilder/SampleData.h"
#include "level/LevelFiles.h"
#include "platform/Registry.h"
#include "world/GameRandom.h"
#include "world/ObjectIdTable.h"

#include <chrono>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

namespace
{
namespace fs = std::filesystem;

/** Starts the sample level with players 0 (side 1) and 1 (side 2) computer-controlled; 1 when it started. */
i32 StartSkirmish()
{
	GUID level{};
	if (!FindLevelFileGuid(eMissionFile, "Sample", level))
	{
		return 0;
	}
	CGameSetup setup;
	setup.SetPlayerSlot(0, eSlotComputer, 1, 0, nullptr, 0);
	setup.SetPlayerSlot(1, eSlotComputer, 2, 0, nullptr, 0);
	setup.SetLevel(level, 0, 15, 0, 0);
	WorldSemaphore.acquire();
	TearDownSession();
	ResetObjectIds();
	SetGameRandomSeed(1);
	const i32 started = StartGameFromSetup(setup);
	// The ticks run on this thread: the game thread gives up its wait for the semaphore at once.
	(void)StartStopGameThread(0);
	WorldSemaphore.release();
	return started;
}

void BM_ComputerPlayerSkirmish(benchmark::State& state)
{
	const fs::path folder =
		fs::temp_directory_path() /
		("orvale-bench-ai-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
	CDataSet data((folder / "data").string());
	BuildSampleData(data);
	data.WriteArchives();
	data.WriteMachineRegistry((folder / "machine.reg").string());
	RegistrySetPaths((folder / "user.reg").c_str(), (folder / "machine.reg").c_str());
	if (data.GetFailures() != 0 || !ProgramStartUp() || !StartSkirmish())
	{
		state.SkipWithError("the skirmish did not start");
	}
	else
	{
		u64 ticks = 0;
		for (auto _ : state)
		{
			WorldSemaphore.acquire();
			(void)GameTick(0);
			WorldSemaphore.release();
			++ticks;
		}
		state.counters["ticks/s"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
	}
	WorldSemaphore.acquire();
	SetGameMode(eModeFrontEnd);
	WorldSemaphore.release();
	TearDownSession();
	ProgramShutDown();
	RegistrySetPaths(nullptr, nullptr);
	std::error_code error;
	fs::remove_all(folder, error);
}
BENCHMARK(BM_ComputerPlayerSkirmish)->Unit(benchmark::kMicrosecond);
} // namespace
