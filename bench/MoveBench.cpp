// Game ticks of 200 to 3,200 ground units (the benchmark's argument) moving across the land of the sample level: the
// movement step of every unit (path following, direction choice, pushes), with the path searches and the cell queries
// that come with it. A unit that arrives is sent on to the cell mirrored through the level's centre, so the units keep
// moving (and planning) for the whole run. The counter time/unit is the tick's time divided by the unit count: it stays
// flat while the tick grows linearly with the units.

#include "SampleLand.h"
#include "app/GameThread.h"
#include "engine/model/Model.h"
#include "level/RegionGraph.h"
#include "units/MovingUnit.h"
#include "world/ParameterDatabase.h"

#include <vector>

#include <benchmark/benchmark.h>

namespace
{
/** The sample land with @p count ground units spread over its land cells, each sent across the level. */
class CMoveBenchWorld
{
public:
	CLevelMap* map = nullptr;
	std::vector<CMovingUnit*> units;

	explicit CMoveBenchWorld(i32 count)
	{
		map = LoadSampleLand();
		if (!map)
		{
			return;
		}
		LevelTable[0] = map;
		CModel* model = new CModel;
		model->Name = "MoveBenchModel";
		model->Footprint = 0x8000;
		AddModelToCache(model);
		i32 words[49] = {};
		words[0] = 0xc00101;
		words[7] = words[9] = words[11] = words[13] = -1;
		words[14] = 100;
		words[17] = words[18] = 100;
		words[21] = 3;
		words[23] = words[25] = -1;
		const i32 steps[7] = {8, 10, 12, 14, 0, 0, 0};
		for (i32 i = 0; i < 7; ++i)
		{
			words[31 + i] = steps[i];
		}
		for (i32 i = 39; i < 49; ++i)
		{
			words[i] = -1;
		}
		const i32 definition = ParameterDatabase.AddRecord(0x7F, "MoveBenchTank", words, 49, "MoveBenchModel");
		// Every land cell of a region, in a fixed scattered order, until count units stand.
		for (i32 pass = 0; pass < 4 && static_cast<i32>(units.size()) < count; ++pass)
		{
			for (i32 y = map->y0 + (pass >> 1); y < map->y1 && static_cast<i32>(units.size()) < count; y += 2)
			{
				for (i32 x = map->x0 + (pass & 1); x < map->x1 && static_cast<i32>(units.size()) < count; x += 2)
				{
					if (!RegionAt(x, y, 0) || GetOccupancyCode(CellWords[CellIndex(x, y)], 0) != 0 ||
						CMovingUnit::TerrainClassOf(x, y, 0) < 0 || CMovingUnit::TerrainClassOf(x, y, 0) > 3)
					{
						continue;
					}
					CMovingUnit* unit = new CMovingUnit;
					if (!unit->InitFromDefinition(definition) || !unit->PlaceAtCell(x, y, 0, 0, 1))
					{
						unit->Release();
						continue;
					}
					units.push_back(unit);
				}
			}
		}
		for (CMovingUnit* unit : units)
		{
			SendAcross(unit);
		}
	}

	~CMoveBenchWorld()
	{
		for (CMovingUnit* unit : units)
		{
			unit->RemoveFromMap(1);
			unit->Release();
		}
		ClearAllRegions();
		LevelTable[0] = nullptr;
		delete map;
		ParameterDatabase.Clear();
		ClearModelCache();
		ClearCellGrid();
	}

	void SendAcross(CMovingUnit* unit) const
	{
		const i32 x = map->x0 + map->x1 - 1 - unit->CellX();
		const i32 y = map->y0 + map->y1 - 1 - unit->CellY();
		unit->SetUnitCommandPoint(2, x, y, 0);
	}

	/** One tick: the movement step of every unit; idle ones are sent on. */
	void Tick()
	{
		++GameTickCounter;
		for (CMovingUnit* unit : units)
		{
			unit->MoveStep();
			if (unit->unitState == 0)
			{
				SendAcross(unit);
			}
		}
	}
};

void BM_MoveTick(benchmark::State& state)
{
	const i32 count = static_cast<i32>(state.range(0));
	CMoveBenchWorld world(count);
	if (!world.map || static_cast<i32>(world.units.size()) != count)
	{
		state.SkipWithError("the sample land does not take that many units");
		return;
	}
	// Start-up planning of every unit happens before the measured ticks.
	for (i32 i = 0; i < 8; ++i)
	{
		world.Tick();
	}
	i64 ticks = 0;
	for (auto _ : state)
	{
		world.Tick();
		++ticks;
	}
	// The time per iteration is the time per tick.
	state.counters["ticks/s"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
	state.counters["time/unit"] = benchmark::Counter(static_cast<double>(ticks) * count,
													 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MoveTick)->ArgName("units")->Arg(200)->Arg(800)->Arg(2000)->Arg(3200)->Unit(benchmark::kMillisecond);
} // namespace
