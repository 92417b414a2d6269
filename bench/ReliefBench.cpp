// The map editor's relief generators on a level of the largest size, 256 x 256 vertices: eight octaves of gradient
// noise, a spectral synthesis (its 256 x 256 inverse transform included), and the transform alone.
#include "editor/ReliefGenerators.h"
#include "level/LevelMap.h"
#include "world/CellGrid.h"
#include "world/GameRandom.h"

#include <complex>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{
/** A flat 256 x 256 level as the current one, for the length of a benchmark. */
class CFlatLevel
{
public:
	CFlatLevel()
	{
		ClearCellGrid();
		level.x1 = level.y1 = GridSize;
		CurrentLevel = &level;
		SetGameRandomSeed(1);
	}
	~CFlatLevel() { CurrentLevel = nullptr; }

private:
	CLevelMap level;
};

void BM_PerlinRelief(benchmark::State& state)
{
	CFlatLevel flat;
	for (auto _ : state)
	{
		PerlinRelief(8, 1000.0f, 0.355f, 1);
	}
	state.SetItemsProcessed(state.iterations() * GridCellCount);
}
BENCHMARK(BM_PerlinRelief)->Unit(benchmark::kMillisecond);

void BM_SpectralRelief(benchmark::State& state)
{
	CFlatLevel flat;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(SpectralRelief("1.0,1000.0", 1));
	}
	state.SetItemsProcessed(state.iterations() * GridCellCount);
}
BENCHMARK(BM_SpectralRelief)->Unit(benchmark::kMillisecond);

void BM_ComplexFft256(benchmark::State& state)
{
	std::vector<std::complex<float>> grid(GridCellCount);
	for (size_t i = 0; i < grid.size(); ++i)
	{
		grid[i] = std::complex<float>(static_cast<float>(i % 17), static_cast<float>(i % 5));
	}
	const i32 sizes[2] = {GridSize, GridSize};
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(ComplexFft(grid.data(), sizes, 2, -1));
	}
}
BENCHMARK(BM_ComplexFft256)->Unit(benchmark::kMillisecond);
} // namespace
