// Two computer players of different sides on the sample level: game ticks per second of the whole world (every
// player, level and object tick, the computer players' planners included). The sample data set is built into a
// temporary folder first; the game starts as the set-up screens start a custom game with both slots played by the
// computer, and each side gets what a skirmish start gives it: a builder and a miner beside its headquarters (made as
// a factory makes them, with their unit scripts) and 8,000 in money. The measured ticks are the real game: the
// builders raise the bases, the miners dig and deliver, the factories produce and the platoons attack. Left out of the
// figure: the data build, the start of the game, and the tear-down. Counters: objects, the mean number of objects with
// an id during the measured ticks, and time/object, the tick's time divided by it.
#include "app/GameStart.h"
#include "app/GameThread.h"
#include "app/ProgramEntry.h"
#include "app/Session.h"
#include "databuilder/DataSet.h"
#include "databuilder/SampleData.h"
#include "game/LevelPlayer.h"
#include "game/ParameterDatabase.h"
#include "game/Player.h"
#include "game/UnitDesign.h"
#include "level/CellGrid.h"
#include "level/LevelFiles.h"
#include "level/LevelMap.h"
#include "level/RegionGraph.h"
#include "platform/Registry.h"
#include "units/Builder.h"
#include "units/Miner.h"
#include "units/MovingUnit.h"
#include "world/GameRandom.h"
#include "world/ObjectCreation.h"
#include "world/ObjectIdTable.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

namespace
{
namespace fs = std::filesystem;

/** The nearest free land cell of a region to (@p x, @p y); x -1 when there is none within 16 cells. */
std::pair<i32, i32> FreeLandCell(i32 x, i32 y)
{
	for (i32 r = 0; r < 16; ++r)
	{
		for (i32 dy = -r; dy <= r; ++dy)
		{
			for (i32 dx = -r; dx <= r; ++dx)
			{
				const i32 cx = x + dx;
				const i32 cy = y + dy;
				if (IsGridCell(cx, cy, 0) && RegionAt(cx, cy, 0) &&
					GetOccupancyCode(CellWords[CellIndex(cx, cy)], 0) == 0)
				{
					return {cx, cy};
				}
			}
		}
	}
	return {-1, -1};
}

/** Starts the sample level with players 0 (side 1) and 1 (side 2) computer-controlled, each with a builder, a miner
 * and money; 1 when it started. */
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
	i32 started = StartGameFromSetup(setup);
	// The ticks run on this thread: the game thread gives up its wait for the semaphore at once.
	(void)StartStopGameThread(0);
	for (i32 n = 0; started && n < 2; ++n)
	{
		CLevelPlayer* levelPlayer = PlayerTable[n] ? PlayerTable[n]->GetLevelPlayer(0) : nullptr;
		if (!levelPlayer)
		{
			started = 0;
			break;
		}
		levelPlayer->SetMoney(8000);
		const CLevelMap* map = levelPlayer->GetLevelMap();
		const CStartPoint& start = map->description.startPoints[n];
		const std::string side = n == 0 ? "RIR_" : "ED_";
		const char* const names[2] = {"Builder", "Miner"};
		for (i32 k = 0; k < 2; ++k)
		{
			const auto [x, y] = FreeLandCell(map->x0 + start.x + 2 * k - 1, map->y0 + start.y - 3);
			CUnitDesign design;
			design.chassis = ParameterDatabase.FindRecordIdByName((side + names[k]).c_str());
			CWorldObject* unit = x < 0 ? nullptr : CreateObjectWithParts(design, levelPlayer);
			if (!unit || !static_cast<CMovingUnit*>(unit)->PlaceAtCell(x, y, 0, 0, 1))
			{
				started = 0;
			}
			if (unit)
			{
				unit->Release();
			}
		}
	}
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
	// The game program links every unit class in; the benchmark program names the working vehicles it makes.
	if (CBuilder::classRegistration.classId != 0x2c00101 || CMiner::classRegistration.classId != 0x4c00101 ||
		data.GetFailures() != 0 || !ProgramStartUp() || !StartSkirmish())
	{
		state.SkipWithError("the skirmish did not start");
	}
	else
	{
		u64 ticks = 0;
		// Objects with an id (units, buildings, missiles, effects on the map), summed over the measured ticks.
		double objectTicks = 0;
		for (auto _ : state)
		{
			WorldSemaphore.acquire();
			(void)GameTick(0);
			objectTicks += GetObjectIdCount();
			WorldSemaphore.release();
			++ticks;
		}
		state.counters["ticks/s"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
		state.counters["objects"] = ticks ? objectTicks / static_cast<double>(ticks) : 0.0;
		state.counters["time/object"] =
			benchmark::Counter(objectTicks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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
