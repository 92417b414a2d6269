// Counted strings against std::string on the same work: joining two texts, building a text from pieces, copying,
// formatting and hashing names.
#include "base/CountedString.h"

#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

namespace
{
// The append loops pick a piece with `i & 7`, so the table must keep eight entries, or both masks
// must change with it. One full round adds 23 characters, and its last append adds an empty text.
const char* const Pieces[] = {"Data", "\\", "Units", "\\", "Heavy", "Tank", ".wd", ""};

void CountedConcat(benchmark::State& state)
{
	CCountedString folder("Data\\Units\\");
	CCountedString name("HeavyTank.wd");
	// Both operands are built before the loop, so a pass times the join and the release of its
	// result, not the making of the inputs.
	for (auto _ : state)
	{
		CCountedString path = ConcatStrings(folder, name);
		benchmark::DoNotOptimize(path.Text());
	}
}
BENCHMARK(CountedConcat);

void StdConcat(benchmark::State& state)
{
	std::string folder("Data\\Units\\");
	std::string name("HeavyTank.wd");
	for (auto _ : state)
	{
		// The joined path has 11 + 12 = 23 characters, too long for the small-string buffers of
		// the common standard libraries.
		std::string path = folder + name;
		benchmark::DoNotOptimize(path.data());
	}
}
BENCHMARK(StdConcat);

// Appends allocate a block of exactly the new length each time, by design (no spare room is kept).
void CountedAppendPieces(benchmark::State& state)
{
	for (auto _ : state)
	{
		// A fresh text in each pass makes the growth start from empty every time.
		CCountedString text;
		for (int i = 0; i < state.range(0); ++i)
		{
			text += Pieces[i & 7];
		}
		benchmark::DoNotOptimize(text.Text());
	}
}
// The arguments count pieces: 4 give 11 characters, 16 give 46 and 64 give 184.
BENCHMARK(CountedAppendPieces)->Arg(4)->Arg(16)->Arg(64);

void StdAppendPieces(benchmark::State& state)
{
	for (auto _ : state)
	{
		std::string text;
		for (int i = 0; i < state.range(0); ++i)
		{
			text += Pieces[i & 7];
		}
		benchmark::DoNotOptimize(text.data());
	}
}
BENCHMARK(StdAppendPieces)->Arg(4)->Arg(16)->Arg(64);

void CountedCopy(benchmark::State& state)
{
	CCountedString text("A translated text of moderate length, longer than any small-string buffer.");
	for (auto _ : state)
	{
		CCountedString copy = text;
		benchmark::DoNotOptimize(copy.Text());
	}
}
BENCHMARK(CountedCopy);

void StdCopy(benchmark::State& state)
{
	std::string text("A translated text of moderate length, longer than any small-string buffer.");
	for (auto _ : state)
	{
		std::string copy = text;
		benchmark::DoNotOptimize(copy.data());
	}
}
BENCHMARK(StdCopy);

void CountedFormat(benchmark::State& state)
{
	// One text serves all passes here, whereas StdFormat makes a new string in each.
	CCountedString text;
	for (auto _ : state)
	{
		FormatString(text, "%s\\%s%04d.%s", "Save", "Game", 17, "sav");
		benchmark::DoNotOptimize(text.Text());
	}
}
BENCHMARK(CountedFormat);

void StdFormat(benchmark::State& state)
{
	for (auto _ : state)
	{
		// With a null buffer and size 0 nothing is written; the call only returns the length
		// without the terminator, here 17.
		int n = std::snprintf(nullptr, 0, "%s\\%s%04d.%s", "Save", "Game", 17, "sav");
		std::string text(static_cast<std::size_t>(n), '\0');
		// The extra byte lets the terminator land on the string's own closing null; with size()
		// alone the last character would be cut off.
		std::snprintf(text.data(), text.size() + 1, "%s\\%s%04d.%s", "Save", "Game", 17, "sav");
		benchmark::DoNotOptimize(text.data());
	}
}
BENCHMARK(StdFormat);

void HashName(benchmark::State& state)
{
	const char* name = "Data\\Units\\HeavyTank.wd";
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(HashString(name));
	}
}
BENCHMARK(HashName);
} // namespace
