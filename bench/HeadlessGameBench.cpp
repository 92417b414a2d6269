// The headless sample game: game ticks of the sample level started as `orvale --headless --level Sample` starts it
// (the sample data set built into a temporary folder first), with the share of a tick spent in the players' ticks,
// the campaign's and the levels' (every object on them). Counters: ticks per second, and each part in per cent of
// the whole tick.
#include "BenchGame.h"
#include "app/GameThread.h"
#include "app/Session.h"

#include <filesystem>

#include <benchmark/benchmark.h>

namespace
{
namespace fs = std::filesystem;

void BM_HeadlessSampleGame(benchmark::State& state)
{
	const fs::path folder = BenchFolder();
	if (!StartSampleBenchGame(folder))
	{
		state.SkipWithError("the sample game did not start");
	}
	else
	{
		CTickTimes times;
		SetTickTimes(&times);
		for (auto _ : state)
		{
			WorldSemaphore.acquire();
			(void)GameTick(0);
			WorldSemaphore.release();
		}
		SetTickTimes(nullptr);
		const double total = times.total ? static_cast<double>(times.total) : 1.0;
		state.counters["ticks/s"] = benchmark::Counter(static_cast<double>(times.ticks), benchmark::Counter::kIsRate);
		state.counters["players%"] = 100.0 * static_cast<double>(times.players) / total;
		state.counters["campaign%"] = 100.0 * static_cast<double>(times.campaign) / total;
		state.counters["levels%"] = 100.0 * static_cast<double>(times.levels) / total;
		state.counters["rest%"] =
			100.0 * static_cast<double>(times.total - times.players - times.campaign - times.levels) / total;
	}
	EndBenchGame(folder);
}
BENCHMARK(BM_HeadlessSampleGame)->Unit(benchmark::kMicrosecond);
} // namespace
