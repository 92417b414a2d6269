// The headless sample game: game ticks of the sample level started as `orvale --headless --level Sample` starts it
// (the sample data set built into a temporary folder first), with the share of a tick spent in the players' ticks,
// the campaign's and the levels' (every object on them). Counters: ticks per second, and each part in per cent of
// the whole tick.
#include "BenchGame.h"
#include "app/GameThread.h"
#include "app/Session.h"

#include <chrono>
#include <filesystem>
#include <vector>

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

/** Ticks the sample game runs before its state is hashed: its armies are out by then. */
constexpr u32 HashedGameTicks = 600;

// The state check of a network game: the hash of the shared state that every machine takes each 40th tick before
// the tick runs (the whole state written as a save writes it). Counters: the state's bytes, a tick's mean time over
// the ticks before, and the check's share of the 40 ticks it stands for.
void BM_SharedStateHash(benchmark::State& state)
{
	const fs::path folder = BenchFolder();
	if (!StartSampleBenchGame(folder))
	{
		state.SkipWithError("the sample game did not start");
	}
	else
	{
		WorldSemaphore.acquire();
		const auto ticksBegin = std::chrono::steady_clock::now();
		for (u32 tick = 0; tick < HashedGameTicks; ++tick)
		{
			(void)GameTick(0);
		}
		const double tickSeconds =
			std::chrono::duration<double>(std::chrono::steady_clock::now() - ticksBegin).count() / HashedGameTicks;
		std::vector<u8> bytes;
		(void)WriteSessionState(bytes);
		u64 hashes = 0;
		const auto hashBegin = std::chrono::steady_clock::now();
		for (auto _ : state)
		{
			benchmark::DoNotOptimize(HashSharedState());
			++hashes;
		}
		const double hashSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - hashBegin).count() /
								   static_cast<double>(hashes ? hashes : 1);
		WorldSemaphore.release();
		state.counters["bytes"] = static_cast<double>(bytes.size());
		state.counters["tick_us"] = tickSeconds * 1e6;
		state.counters["share%"] = 100.0 * hashSeconds / (hashSeconds + 40.0 * tickSeconds);
	}
	EndBenchGame(folder);
}
BENCHMARK(BM_SharedStateHash)->Unit(benchmark::kMicrosecond);
} // namespace
