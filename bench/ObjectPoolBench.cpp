// The object pools against the general allocator: the churn of short-lived objects (commands, missiles, explosions)
// with a number of objects alive at the same time, which decides how many blocks each allocation scans.
#include "base/Memory.h"
#include "world/ObjectPool.h"

#include <vector>

#include <benchmark/benchmark.h>

namespace
{
constexpr u32 ItemSize = 96;

void PoolChurn(benchmark::State& state)
{
	CObjectPool pool(ItemSize);
	std::vector<void*> live(static_cast<size_t>(state.range(0)));
	for (void*& slot : live)
	{
		slot = pool.Allocate(ItemSize);
	}
	size_t next = 0;
	for (auto _ : state)
	{
		pool.Free(live[next]);
		live[next] = pool.Allocate(ItemSize);
		benchmark::DoNotOptimize(live[next]);
		next = (next * 7 + 1) % live.size();
	}
	for (void* slot : live)
	{
		pool.Free(slot);
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PoolChurn)->Arg(100)->Arg(5000)->Arg(70000);

void AllocatorChurn(benchmark::State& state)
{
	std::vector<void*> live(static_cast<size_t>(state.range(0)));
	for (void*& slot : live)
	{
		slot = AllocZeroed(ItemSize);
	}
	size_t next = 0;
	for (auto _ : state)
	{
		FreeMemory(live[next]);
		live[next] = AllocZeroed(ItemSize);
		benchmark::DoNotOptimize(live[next]);
		next = (next * 7 + 1) % live.size();
	}
	for (void* slot : live)
	{
		FreeMemory(slot);
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(AllocatorChurn)->Arg(100)->Arg(5000)->Arg(70000);
} // namespace
