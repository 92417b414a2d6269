// Two computer players of different sides on the sample level: game ticks per second of the whole world (every
// player, level and object tick, the computer players' planners included). The sample data set is built into a
// temporary folder first; the game starts as the set-up screens start a custom game with both slots played by the
// computer, and each side gets what a skirmish start gives it: a builder and a miner beside its headquarters (made as
// a factory makes them, with their unit scripts) and 8,000 in money. The measured ticks are the real game: the
// builders raise the bases, the miners dig and deliver, the factories produce and the platoons attack. Left out of the
// figure: the data build, the start of the game, and the tear-down. Counters: objects, the mean number of objects with
// an id during the measured ticks, and time/object, the tick's time divided by it.
//
// Beside it, the computer players' game with armies of 100, 300, 1,000 and 3,200 units on the two-player skirmish map
// (BM_ComputerPlayerArmies): see the comment there for what it measures and what it leaves out.
#include "BenchGame.h"
#include "app/GameStart.h"
#include "app/GameThread.h"
#include "app/ProgramEntry.h"
#include "app/Session.h"
#include "databuilder/DataSet.h"
#include "databuilder/SampleData.h"
#include "databuilder/SkirmishMaps.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "game/PlayerStatistics.h"
#include "level/LevelFiles.h"
#include "level/LevelMap.h"
#include "level/RegionGraph.h"
#include "platform/Registry.h"
#include "units/Builder.h"
#include "units/Miner.h"
#include "units/MovingUnit.h"
#include "world/CellGrid.h"
#include "world/Command.h"
#include "world/GameRandom.h"
#include "world/ObjectCreation.h"
#include "world/ObjectIdTable.h"
#include "world/ParameterDatabase.h"
#include "world/UnitDesign.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{
namespace fs = std::filesystem;

/** The nearest free land cell of a region to (@p x, @p y) that @p refused does not hold (cells as y * 256 + x); x -1
 * when there is none within 64 cells. */
std::pair<i32, i32> FreeLandCell(i32 x, i32 y, const std::vector<i32>& refused = {})
{
	for (i32 r = 0; r < 64; ++r)
	{
		for (i32 dy = -r; dy <= r; ++dy)
		{
			for (i32 dx = -r; dx <= r; ++dx)
			{
				const i32 cx = x + dx;
				const i32 cy = y + dy;
				if (IsGridCell(cx, cy, 0) && RegionAt(cx, cy, 0) &&
					GetOccupancyCode(CellWords[CellIndex(cx, cy)], 0) == 0 &&
					std::find(refused.begin(), refused.end(), cy * 256 + cx) == refused.end())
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

/** The sample data set with the skirmish maps, as the data builder writes it, in a temporary folder named as the data
 * and registry folder, whose "out" folder is the game's output folder (the mission-start save goes there, not into
 * the working folder); 1 when every file was written. The game's start-up is left to the caller. */
i32 WriteBenchData(const fs::path& folder)
{
	CDataSet data((folder / "data").string());
	BuildSampleData(data);
	AddSkirmishMaps(data);
	data.WriteArchives();
	data.WriteMachineRegistry((folder / "machine.reg").string(), (folder / "out").string());
	RegistrySetPaths((folder / "user.reg").c_str(), (folder / "machine.reg").c_str());
	// The game program links every unit class in; the benchmark program names the working vehicles it makes.
	return CBuilder::classRegistration.classId == 0x2c00101 && CMiner::classRegistration.classId == 0x4c00101 &&
		   data.GetFailures() == 0;
}

void BM_ComputerPlayerSkirmish(benchmark::State& state)
{
	const fs::path folder = BenchFolder();
	if (!WriteBenchData(folder) || !ProgramStartUp() || !StartSkirmish())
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
	EndBenchGame(folder);
}
BENCHMARK(BM_ComputerPlayerSkirmish)->Unit(benchmark::kMicrosecond);

/** The live units of every player on the level. */
i32 CountUnits()
{
	i32 count = 0;
	for (const CPlayer* player : PlayerTable)
	{
		CLevelPlayer* levelPlayer = player ? player->GetLevelPlayer(0) : nullptr;
		for (i32 i = 0; levelPlayer && NextLiveObject(*levelPlayer->GetUnitList(), i); ++i)
		{
			++count;
		}
	}
	return count;
}

/** A statistics word summed over the players. */
i32 SumStatistic(i32 word)
{
	i32 sum = 0;
	for (const CPlayer* player : PlayerTable)
	{
		const CLevelPlayer* levelPlayer = player ? player->GetLevelPlayer(0) : nullptr;
		sum += levelPlayer ? levelPlayer->statistics.words[word] : 0;
	}
	return sum;
}

/**
 * Gives each of the two players of a running Highlands game half of what is missing to @p units units: armed tanks
 * of its side (the side's tank with its cannon and shells, made as a factory makes them, with their unit scripts) on
 * the free land cells nearest a point three cells from the map's middle towards its start, each given the attack order
 * of a computer player's platoon against the enemy army's point, so that the armies meet within the measured ticks. 1
 * when every tank was placed.
 */
i32 RaiseArmies(i32 units)
{
	const i32 missing = units - CountUnits();
	for (i32 n = 0; n < 2; ++n)
	{
		CLevelPlayer* levelPlayer = PlayerTable[n] ? PlayerTable[n]->GetLevelPlayer(0) : nullptr;
		CLevelPlayer* enemy = PlayerTable[1 - n] ? PlayerTable[1 - n]->GetLevelPlayer(0) : nullptr;
		if (!levelPlayer || !enemy)
		{
			return 0;
		}
		const CLevelMap* map = levelPlayer->GetLevelMap();
		const CStartPoint& own = map->description.startPoints[n];
		const i32 midX = (map->x1 + map->x0) / 2;
		const i32 midY = (map->y1 + map->y0) / 2;
		const i32 dx = map->x0 + own.x > midX ? 3 : -3;
		const i32 dy = map->y0 + own.y > midY ? 3 : -3;
		// The army gathers three cells from the middle on its side and attacks the enemy's gathering point.
		const i32 ax = midX + dx;
		const i32 ay = midY + dy;
		const std::string side =
			(PlayerTable[n]->race & 3) == 1 ? "RIR_" : ((PlayerTable[n]->race & 3) == 2 ? "ED_" : "LC_");
		CUnitDesign design;
		design.chassis = ParameterDatabase.FindRecordIdByName((side + "Tank0").c_str());
		design.slots[0].part = ParameterDatabase.FindRecordIdByName((side + "Cannon0").c_str());
		design.slots[0].subPart = ParameterDatabase.FindRecordIdByName("CannonShell");
		// Cells that refused a tank (a free cell where a unit may not stand, as on a steep slope): the next is tried.
		std::vector<i32> refused;
		for (i32 k = 0; k < (missing + 1 - n) / 2; ++k)
		{
			CWorldObject* unit = design.chassis < 0 ? nullptr : CreateObjectWithParts(design, levelPlayer);
			CMovingUnit* tank = static_cast<CMovingUnit*>(unit);
			i32 placed = 0;
			i32 x = 0;
			i32 y = 0;
			while (tank && !placed && x >= 0)
			{
				std::tie(x, y) = FreeLandCell(ax, ay, refused);
				placed = x >= 0 && tank->PlaceAtCell(x, y, 0, 0, 1);
				if (x >= 0 && !placed)
				{
					refused.push_back(y * 256 + x);
				}
			}
			if (placed)
			{
				// The attack order of a computer player's platoon: to the cell, fighting whatever it meets.
				CCommand* attack = new CCommand(7);
				attack->cellX = static_cast<u8>(midX - dx);
				attack->cellY = static_cast<u8>(midY - dy);
				(void)tank->GiveCommand(attack);
				attack->Release();
			}
			if (unit)
			{
				unit->Release();
			}
			if (!placed)
			{
				return 0;
			}
		}
	}
	return 1;
}

/**
 * The computer players' game at 100, 300, 1,000 and 3,200 units (the argument): two computer players on the two-player
 * skirmish map, started as `orvale --headless --level Highlands --players 2` starts it (the game type's start units
 * and money, every player the others' enemy), played for 600 ticks so that the bases are begun; then each side is
 * given armed tanks until the map holds the argument's number of units, sent against each other. The measured
 * ticks (400 of them, 20 s of game time, the same for every run) are the whole game tick: the builders raise the
 * bases, the miners dig, the factories produce, research goes on, the armies drive across the map planning their
 * routes, meet and fire, and the computer players plan, organise their platoons and attack. Left out: the data build,
 * the start-up, the 600 ticks before and the placing of the armies, and the tear-down; and a game does not reach these
 * unit counts by itself: its armies are placed, not produced. Counters: units (the mean number of live units over the
 * measured ticks), time/unit (the tick's CPU time divided by it), lost (units lost during the measured ticks),
 * objects (map objects with an id: units, buildings, missiles and effects), and p99 ms and max ms: the 99th percentile
 * and the largest of the measured ticks' own CPU times (process CPU time, as the benchmark's), in milliseconds.
 */
void BM_ComputerPlayerArmies(benchmark::State& state)
{
	const fs::path folder = BenchFolder();
	i32 ready = WriteBenchData(folder) && ProgramStartUp();
	if (ready)
	{
		WorldSemaphore.acquire();
		TearDownSession();
		ResetObjectIds();
		SetGameRandomSeed(1);
		ready = StartComputerGame("Highlands", 2);
		(void)StartStopGameThread(0);
		WorldSemaphore.release();
	}
	for (i32 t = 0; ready && t < 600; ++t)
	{
		WorldSemaphore.acquire();
		(void)GameTick(0);
		WorldSemaphore.release();
	}
	if (ready)
	{
		WorldSemaphore.acquire();
		ready = RaiseArmies(static_cast<i32>(state.range(0)));
		WorldSemaphore.release();
	}
	if (!ready)
	{
		state.SkipWithError("the game with its armies did not start");
	}
	else
	{
		const i32 lostBefore = SumStatistic(CPlayerStatistics::eUnitsLost);
		double unitTicks = 0;
		double objectTicks = 0;
		u64 ticks = 0;
		// The CPU time of each tick alone, for the slowest ticks (the costly tick of every 19th among them).
		std::vector<double> tickTimes;
		tickTimes.reserve(static_cast<std::size_t>(state.max_iterations));
		for (auto _ : state)
		{
			WorldSemaphore.acquire();
			const std::clock_t before = std::clock();
			(void)GameTick(0);
			tickTimes.push_back(static_cast<double>(std::clock() - before) * 1000.0 / CLOCKS_PER_SEC);
			unitTicks += CountUnits();
			objectTicks += GetObjectIdCount();
			WorldSemaphore.release();
			++ticks;
		}
		const double n = ticks ? static_cast<double>(ticks) : 1.0;
		if (!tickTimes.empty())
		{
			std::sort(tickTimes.begin(), tickTimes.end());
			state.counters["p99 ms"] = tickTimes[(tickTimes.size() - 1) * 99 / 100];
			state.counters["max ms"] = tickTimes.back();
		}
		state.counters["units"] = unitTicks / n;
		state.counters["objects"] = objectTicks / n;
		state.counters["lost"] = SumStatistic(CPlayerStatistics::eUnitsLost) - lostBefore;
		state.counters["time/unit"] =
			benchmark::Counter(unitTicks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	}
	EndBenchGame(folder);
}
BENCHMARK(BM_ComputerPlayerArmies)
	->ArgName("units")
	->Arg(100)
	->Arg(300)
	->Arg(1000)
	->Arg(3200)
	->Iterations(400)
	->Unit(benchmark::kMillisecond);
} // namespace
