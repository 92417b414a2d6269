// Ground route planning over the region graph: whole routes walked plan by plan across the land of the sample level
// (its heights, lakes and tunnels; no objects), from every tenth land cell to a far one, as moving units plan them.
#include "SampleLand.h"
#include "level/LevelMap.h"
#include "level/RegionGraph.h"
#include "level/RegionRoute.h"
#include "world/CellGrid.h"

#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{
const u16 BenchLandSteps[16] = {4, 5, 3, 3, 3, 3, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0};
const u16 BenchOccupancy[8] = {0, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};

void BM_PlanRegionRoutes(benchmark::State& state)
{
	CLevelMap* map = LoadSampleLand();
	if (!map)
	{
		state.SkipWithError("the sample land did not build");
		return;
	}
	std::vector<std::pair<i32, i32>> starts;
	for (i32 y = map->y0; y < map->y1; y += 10)
	{
		for (i32 x = map->x0; x < map->x1; x += 10)
		{
			if (RegionAt(x, y, 0) && RegionAt(x, y, 0)->MovementClass() == 0)
			{
				starts.push_back({x, y});
			}
		}
	}
	CRegionRoute route;
	size_t next = 0;
	i64 plans = 0;
	for (auto _ : state)
	{
		// One unit's whole way: plan, follow the path, plan again until the path ends on the goal.
		auto [x, y] = starts[next];
		const auto [gx, gy] = starts[starts.size() - 1 - next];
		next = (next + 1) % starts.size();
		route.SetSize(0, -1, 1);
		for (i32 step = 0; step < 64; ++step)
		{
			const u64 path = PlanRegionRoute(x, y, 0, gx, gy, 0, 0, BenchLandSteps, BenchOccupancy, route);
			++plans;
			for (i32 i = 0; i < PathCount(path); ++i)
			{
				x += DirectionDx[PathDirection(path, i)];
				y += DirectionDy[PathDirection(path, i)];
			}
			if (PathCount(path) == 0 || (path & PathComplete))
			{
				break;
			}
		}
		benchmark::DoNotOptimize(x);
	}
	state.counters["plans/s"] = benchmark::Counter(static_cast<double>(plans), benchmark::Counter::kIsRate);
	route.SetSize(0, -1, 1);
	delete map;
	ClearCellGrid();
}
BENCHMARK(BM_PlanRegionRoutes);
} // namespace
