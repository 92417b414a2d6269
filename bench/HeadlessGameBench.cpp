// The headless sample game: game ticks of the sample level started as `orvale --headless --level Sample` starts it
// (the sample data set built into a temporary folder first), with the share of a tick spent in the players' ticks,
// the campaign's and the levels' (every object on them). Counters: ticks per second, and each part in per cent of
// the whole tick.
#include "app/GameThread.h"
#include "app/Headless.h"
#include "app/ProgramEntry.h"
#include "app/Session.h"
#include "databuilder/DataSet.h"
#include "databuilder/SampleData.h"
#include "platform/Registry.h"

#include <chrono>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

namespace
{
namespace fs = std::filesystem;

void BM_HeadlessSampleGame(benchmark::State& state)
{
	const fs::path folder =
		fs::temp_directory_path() /
		("orvale-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
	CDataSet data((folder / "data").string());
	BuildSampleData(data);
	data.WriteArchives();
	data.WriteMachineRegistry((folder / "machine.reg").string());
	RegistrySetPaths((folder / "user.reg").c_str(), (folder / "machine.reg").c_str());
	if (data.GetFailures() != 0 || !ProgramStartUp() || !RunHeadlessLevel("Sample", 0))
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
	WorldSemaphore.acquire();
	SetGameMode(eModeFrontEnd);
	WorldSemaphore.release();
	TearDownSession();
	ProgramShutDown();
	RegistrySetPaths(nullptr, nullptr);
	std::error_code error;
	fs::remove_all(folder, error);
}
BENCHMARK(BM_HeadlessSampleGame)->Unit(benchmark::kMicrosecond);
} // namespace
