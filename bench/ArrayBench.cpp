// CDynArray against std::vector on the same work: appending one element at a time, as every caller appends.
#include "base/DynArray.h"
#include "base/StringArray.h"

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{
void DynArrayAppend(benchmark::State& state)
{
	for (auto _ : state)
	{
		// The array is built inside the timed loop, so each pass starts empty and its growth and
		// destruction count towards the time.
		CDynArray<u32> values;
		for (i32 i = 0; i < state.range(0); ++i)
		{
			// SetSize must come first: it raises count, and the new element is then written at
			// count - 1.
			values.SetSize(values.count + 1, -1, 1);
			values[values.count - 1] = static_cast<u32>(i);
		}
		benchmark::DoNotOptimize(values.items);
	}
	// Counts appends, not passes, so the rates at 16 and 100,000 elements can be compared
	// directly.
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(DynArrayAppend)->Arg(16)->Arg(1000)->Arg(100000);

void VectorAppend(benchmark::State& state)
{
	for (auto _ : state)
	{
		// No reserve here: it would take the regrowth out of the measurement.
		std::vector<u32> values;
		for (i32 i = 0; i < state.range(0); ++i)
		{
			values.push_back(static_cast<u32>(i));
		}
		benchmark::DoNotOptimize(values.data());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Keep these sizes equal to DynArrayAppend's, or the pair no longer compares like with like.
BENCHMARK(VectorAppend)->Arg(16)->Arg(1000)->Arg(100000);

void StringArrayAppend(benchmark::State& state)
{
	CCountedString name("HeavyTank.wd, a name longer than a small-string buffer");
	for (auto _ : state)
	{
		CStringArray names;
		for (i32 i = 0; i < state.range(0); ++i)
		{
			names.Add(name);
		}
		benchmark::DoNotOptimize(names.items);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(StringArrayAppend)->Arg(16)->Arg(1000);

void StringVectorAppend(benchmark::State& state)
{
	// Made once outside the loop, so only the copies that push_back makes are timed; at 54
	// characters each copy needs its own heap block.
	std::string name("HeavyTank.wd, a name longer than a small-string buffer");
	for (auto _ : state)
	{
		std::vector<std::string> names;
		for (i32 i = 0; i < state.range(0); ++i)
		{
			names.push_back(name);
		}
		benchmark::DoNotOptimize(names.data());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(StringVectorAppend)->Arg(16)->Arg(1000);
} // namespace
