// The relief tools on the editor's 96 x 96 level: the transform against a plain sum, the generators from fixed seeds
// (same heights every run, inside the range), their undo, and the slope limiter.
#include "editor/ReliefGenerators.h"

#include "EditorFixture.h"
#include "editor/EditorLand.h"
#include "level/TerrainRecompute.h"

#include <cmath>
#include <complex>
#include <functional>

namespace
{
// Drives the relief tools on a small level and judges the outcome from the stored heights. The
// fixture supplies the level and the editor. The helpers set all heights to one value, or reduce
// them to a hash, a lowest and highest value, or a steepest step. A typical test sets the starting
// heights, seeds the game's random generator, runs one tool and measures the result. Heights and
// generator are state shared by all the tools, so both must be set before a run whose result is
// compared exactly.
class ReliefGeneratorsTest : public CEditorFixture
{
protected:
	CLevelMap& Level() { return *LevelTable[0]; }

	/** FNV-1a over the level's heights. */
	static u32 HeightHash()
	{
		// The whole height is mixed in at each step, not its single bytes, and rows are taken from
		// the top down. The golden values below hold only for this width and this order.
		u32 hash = 2166136261u;
		for (i32 y = 0; y < 96; ++y)
		{
			for (i32 x = 0; x < 96; ++x)
			{
				hash = (hash ^ static_cast<u32>(HeightAt(x, y))) * 16777619u;
			}
		}
		return hash;
	}

	static void HeightRange(i32& lowest, i32& highest)
	{
		// The start values lie outside the range of the heights, so the first vertex replaces
		// both.
		lowest = 1 << 20;
		highest = -1;
		for (i32 y = 0; y < 96; ++y)
		{
			for (i32 x = 0; x < 96; ++x)
			{
				lowest = HeightAt(x, y) < lowest ? HeightAt(x, y) : lowest;
				highest = HeightAt(x, y) > highest ? HeightAt(x, y) : highest;
			}
		}
	}

	static void FlattenLevel(i32 height)
	{
		for (i32 y = 0; y < 96; ++y)
		{
			for (i32 x = 0; x < 96; ++x)
			{
				StoreVertexHeight(x, y, height);
			}
		}
	}

	/** The largest rise between neighbouring vertices of a row or a column of @p x0..@p x1 - 1, @p y0..@p y1 - 1
	 * (edges of every triangle split). */
	static i32 SteepestNeighbours(i32 x0, i32 y0, i32 x1, i32 y1)
	{
		i32 steepest = 0;
		for (i32 y = y0; y < y1; ++y)
		{
			for (i32 x = x0; x < x1; ++x)
			{
				// A neighbour past the rectangle counts as a rise of 0. Steps that cross the
				// rectangle's edge are therefore not measured, and neither are diagonals.
				const i32 across = x + 1 < x1 ? std::abs(HeightAt(x, y) - HeightAt(x + 1, y)) : 0;
				const i32 down = y + 1 < y1 ? std::abs(HeightAt(x, y) - HeightAt(x, y + 1)) : 0;
				steepest = across > steepest ? across : steepest;
				steepest = down > steepest ? down : steepest;
			}
		}
		return steepest;
	}
};

/** The transform by its definition, for comparison. */
std::vector<std::complex<double>> PlainTransform(const std::vector<std::complex<float>>& in, i32 n, i32 m, i32 sign)
{
	// Computed in double and without scaling by the element count, so ComplexFft must leave its
	// result unscaled too. The row length is n: element (i, j) is at j * n + i.
	std::vector<std::complex<double>> out(in.size());
	const double pi = 3.14159265358979323846;
	for (i32 v = 0; v < m; ++v)
	{
		for (i32 u = 0; u < n; ++u)
		{
			std::complex<double> sum;
			for (i32 j = 0; j < m; ++j)
			{
				for (i32 i = 0; i < n; ++i)
				{
					const double angle =
						sign * 2.0 * pi * (static_cast<double>(i * u) / n + static_cast<double>(j * v) / m);
					sum += std::complex<double>(in[j * n + i]) * std::complex<double>(std::cos(angle), std::sin(angle));
				}
			}
			out[v * n + u] = sum;
		}
	}
	return out;
}
} // namespace

TEST(ComplexFft, MatchesThePlainSumInOneAndTwoDimensions)
{
	const struct
	{
		i32 n;
		i32 m;
		i32 sign;
	} cases[] = {{1, 1, 1}, {2, 1, -1}, {8, 1, 1}, {16, 1, -1}, {4, 8, -1}, {8, 2, 1}};
	// The sizes 4 x 8 and 8 x 2 differ between their axes, so swapping rows and columns would
	// show. With m = 1 the transform is called with one dimension.
	for (const auto& c : cases)
	{
		std::vector<std::complex<float>> data(static_cast<size_t>(c.n * c.m));
		for (size_t k = 0; k < data.size(); ++k)
		{
			data[k] =
				std::complex<float>(static_cast<float>((k * 7) % 5) - 2.0f, static_cast<float>((k * 3) % 4) * 0.5f);
		}
		// The expected values must be taken first, because ComplexFft overwrites its input.
		const auto expected = PlainTransform(data, c.n, c.m, c.sign);
		const i32 sizes[2] = {c.n, c.m};
		ASSERT_EQ(ComplexFft(data.data(), sizes, c.m > 1 ? 2 : 1, c.sign), 1);
		for (size_t k = 0; k < data.size(); ++k)
		{
			EXPECT_NEAR(data[k].real(), expected[k].real(), 1e-3) << c.n << "x" << c.m << " element " << k;
			EXPECT_NEAR(data[k].imag(), expected[k].imag(), 1e-3) << c.n << "x" << c.m << " element " << k;
		}
	}
	std::complex<float> three[6] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}};
	const i32 odd[2] = {3, 2};
	EXPECT_EQ(ComplexFft(three, odd, 2, 1), 0) << "a length that is not a power of two";
	EXPECT_EQ(three[0], std::complex<float>(1, 0));
}

TEST_F(ReliefGeneratorsTest, GeneratorsGiveTheSameHeightsFromTheSameSeedInsideTheRange)
{
	const struct
	{
		const char* name;
		std::function<void()> run;
		u32 golden;
	} cases[] = {
		{"gradient noise", [] { PerlinRelief(8, 1000.0f, 5 * 0.027f + 0.22f, 1); }, 0x067c38c8u},
		{"spectral", [] { ASSERT_EQ(SpectralRelief("1.0,1000.0", 1), 1); }, 0xf6be72fau},
		{"spectral added", [] { ASSERT_EQ(SpectralRelief("0.5,600.0", 0), 1); }, 0x8afd436bu},
		{"noise", [] { NoiseRelief(); }, 0xfd9052a5u},
		{"perlin button", [] { ASSERT_EQ(RunReliefButton(eButtonPerlin, GeneratorParameter(700, 3, 0)), 1); },
		 0x64634cdau},
	};
	for (const auto& c : cases)
	{
		u32 hashes[2] = {};
		for (u32& hash : hashes)
		{
			// Both resets are needed before each run. Without them the second run would begin on
			// the relief of the first, and further along the random sequence.
			FlattenLevel(2048);
			SetGameRandomSeed(1234);
			// A failing ASSERT inside one of these lambdas leaves only the lambda, so the hash
			// checks below still run.
			c.run();
			hash = HeightHash();
		}
		EXPECT_EQ(hashes[0], hashes[1]) << c.name;
		EXPECT_EQ(hashes[0], c.golden) << c.name << ": the draws or their use changed";
		i32 lowest = 0;
		i32 highest = 0;
		HeightRange(lowest, highest);
		EXPECT_GE(lowest, MinLandHeight) << c.name;
		EXPECT_LE(highest, MaxLandHeight) << c.name;
		EXPECT_GT(highest - lowest, 40) << c.name << ": the relief is not flat";
	}
}

TEST_F(ReliefGeneratorsTest, GradientNoiseStartsFromTheLowestCornerAtTheSeaFloor)
{
	// Ground at 3000 makes sure that a lowest height of exactly 2048 comes from the generator, not
	// from the level as it was.
	FlattenLevel(3000);
	SetGameRandomSeed(7);
	PerlinRelief(8, 1000.0f, 0.5f, 1);
	i32 lowest = 0;
	i32 highest = 0;
	HeightRange(lowest, highest);
	EXPECT_EQ(lowest, 2048);
	EXPECT_GT(highest, 2048 + 300);
}

TEST(GradientNoise, AZeroGradientIsDrawnAgain)
{
	// A seed whose first two draws give a zero vector: (r & 0x1FF) - 256 = 0 for both.
	i32 seed = 1;
	// The mask leaves 0 to 511, and 256 less 256 gives a component of 0. Both draws hit 256 about
	// once in 512 x 512 pairs, so the search may go through many seeds; it ends only when one is
	// found.
	for (;; ++seed)
	{
		SetGameRandomSeed(seed);
		const i32 a = NextGameRandom() & 0x1FF;
		const i32 b = NextGameRandom() & 0x1FF;
		if (a == 256 && b == 256)
		{
			break;
		}
	}
	// The search has used up the two draws, so the seed is set again for InitPerlinNoise to meet
	// them first.
	SetGameRandomSeed(seed);
	InitPerlinNoise();
	for (i32 v = 0; v < 256; ++v)
	{
		for (i32 u = 0; u < 256; ++u)
		{
			// The sample points lie between whole coordinates, because gradient noise is 0 at the
			// lattice points themselves and would hide the gradients.
			const float value = PerlinNoise2(static_cast<float>(u) + 0.25f, static_cast<float>(v) + 0.75f);
			ASSERT_TRUE(std::isfinite(value)) << u << "," << v;
			ASSERT_LE(std::fabs(value), 1.0f) << u << "," << v;
		}
	}
}

TEST_F(ReliefGeneratorsTest, SpectralReliefFitsTheRangeOrRefusesItsText)
{
	FlattenLevel(2048);
	SetGameRandomSeed(99);
	// Cleared first, so that finding the flag set afterwards shows that this run set it.
	EditorFlags &= ~static_cast<u32>(eEditorHeightsFull);
	// Far too rough for the range: scaled down to fill it exactly.
	ASSERT_EQ(SpectralRelief("0.5,1000000.0", 1), 1);
	i32 lowest = 0;
	i32 highest = 0;
	HeightRange(lowest, highest);
	EXPECT_EQ(lowest, MinLandHeight);
	EXPECT_GE(highest, MaxLandHeight - 1) << "the range is filled (the top may truncate one below)";
	EXPECT_NE(EditorFlags & eEditorHeightsFull, 0u);
	const u32 before = HeightHash();
	// An empty text, a single number, a word and a value that is not a number: each is refused,
	// and the hash shows that no height moved.
	for (const char* text : {"", "1.0", "x,2", "nan,5"})
	{
		EXPECT_EQ(SpectralRelief(text, 1), 0) << text;
	}
	EXPECT_EQ(HeightHash(), before);
}

TEST_F(ReliefGeneratorsTest, NoiseMovesEveryHeightByAtMost49InsideTheRange)
{
	// Only 10 above the floor, so a fall of more than 10 has to be clamped, while a rise of 49
	// still ends at the floor plus 59.
	FlattenLevel(MinLandHeight + 10);
	SetGameRandomSeed(5);
	NoiseRelief();
	i32 lowest = 0;
	i32 highest = 0;
	HeightRange(lowest, highest);
	EXPECT_EQ(lowest, MinLandHeight) << "lowered past the floor, clamped";
	EXPECT_LE(highest, MinLandHeight + 10 + 49);
	EXPECT_GT(highest, MinLandHeight + 10 + 40) << "some heights went up by 48 or 49";
}

TEST_F(ReliefGeneratorsTest, UndoSwapsWithTheHeightsBeforeTheLastRun)
{
	EXPECT_EQ(UndoRelief(), 0) << "nothing kept yet";
	(void)editor->Tick(); // the editor's start
	FlattenLevel(2500);
	const u32 flat = HeightHash();
	EXPECT_EQ(HeightHash(), flat) << "a refused undo leaves the heights";
	// Queueing does not run the generator; the tick that follows does.
	ASSERT_EQ(editor->QueueCommand(eButtonSpectral, GeneratorParameter(500, 5, 0)), 1);
	(void)editor->Tick();
	const u32 generated = HeightHash();
	ASSERT_NE(generated, flat);
	// The editor's work layer serves water undo and deposit counts; clearing it leaves the relief undo alone.
	for (u16& word : WorkLayer)
	{
		word = 0;
	}
	ASSERT_EQ(editor->QueueCommand(eButtonAltitudeUndo, 0), 1);
	(void)editor->Tick();
	EXPECT_EQ(HeightHash(), flat);
	// Undo exchanges the kept heights with the current ones. The button brought back the flat
	// level and kept the relief, so this second call returns the relief.
	EXPECT_EQ(UndoRelief(), 1);
	EXPECT_EQ(HeightHash(), generated) << "undo twice gives the relief back";
	ASSERT_EQ(editor->InitMapEditor(96, 96, 0), 1);
	EXPECT_EQ(UndoRelief(), 0) << "a new editor start keeps nothing";
}

// The allowed range runs from the higher of the other two less 512 to the lower plus 512. For 1200
// and 1100 that is 688 to 1612. When the others are more than 1024 apart the bounds cross, and the
// vertex takes their middle.
TEST(TriangleClamp, TheVertexMovesIntoTheRangeOfBothOthers)
{
	const struct
	{
		i32 a[3];
		i32 vertex;
		i32 expected;
		i32 changed;
	} cases[] = {
		{{1000, 1200, 1100}, 0, 1000, 0}, // within 512 of both
		{{2000, 1200, 1100}, 0, 1612, 1}, // above: down to the lower one + 512
		{{100, 1200, 1100}, 0, 688, 1},   // below: up to the higher one - 512
		{{1500, 1000, 2500}, 0, 1750, 1}, // the others 1500 apart: the middle of 1988 and 1512
		{{1000, 3000, 1100}, 1, 1512, 1}, // another vertex
	};
	for (const auto& c : cases)
	{
		// The clamp writes into its array, so it gets a copy and the messages can still show the
		// starting heights.
		i32 a[3] = {c.a[0], c.a[1], c.a[2]};
		EXPECT_EQ(ClampTriangleVertex(a, c.vertex, 512), c.changed) << c.a[0] << " " << c.a[1] << " " << c.a[2];
		EXPECT_EQ(a[c.vertex], c.expected) << c.a[0] << " " << c.a[1] << " " << c.a[2];
	}
}

TEST_F(ReliefGeneratorsTest, LimitedSlopesRiseAtMostTheStep)
{
	// The ramp rises 60 along a row and 10 down a column and must come through untouched. The
	// others have single steps in the thousands: a lone vertex up or down, a whole edge, and
	// scattered heights from 1000 to 4999.
	const struct
	{
		const char* name;
		std::function<i32(i32, i32)> height;
		bool changes;
	} reliefs[] = {
		{"gentle ramp", [](i32 x, i32 y) { return 800 + 60 * x + 10 * y; }, false},
		{"spike", [](i32 x, i32 y) { return x == 50 && y == 41 ? 5000 : 2048; }, true},
		{"pit", [](i32 x, i32 y) { return x == 30 && y == 60 ? 800 : 3000; }, true},
		{"cliff", [](i32 x, i32) { return x < 60 ? 1000 : 5000; }, true},
		{"rough", [](i32 x, i32 y) { return 1000 + ((x * 7919 + y * 104729) % 4000); }, true},
	};
	for (const auto& relief : reliefs)
	{
		for (i32 y = 0; y < 96; ++y)
		{
			for (i32 x = 0; x < 96; ++x)
			{
				StoreVertexHeight(x, y, relief.height(x, y));
			}
		}
		(void)RecomputeTerrainRect(Level(), 0, 0, 96, 96, 0);
		const u32 before = HeightHash();
		// The return value and the hash are checked apart, so a wrong report of a change fails
		// even when the heights are right.
		EXPECT_EQ(LimitSlopes(0, 0, 96, 96, NormalSlopeStep), relief.changes ? 1 : 0) << relief.name;
		EXPECT_EQ(HeightHash() != before, relief.changes) << relief.name;
		EXPECT_LE(SteepestNeighbours(0, 0, 96, 96), NormalSlopeStep) << relief.name;
		i32 lowest = 0;
		i32 highest = 0;
		HeightRange(lowest, highest);
		EXPECT_GE(lowest, MinLandHeight) << relief.name;
	}
	// A part of the level: the cells outside the rectangle keep their heights.
	for (i32 y = 0; y < 96; ++y)
	{
		for (i32 x = 0; x < 96; ++x)
		{
			// Every neighbouring pair differs by 3000. An odd sum gives 4000, as at (39, 40), and
			// an even one 1000, as at (50, 50).
			StoreVertexHeight(x, y, (x + y) % 2 ? 4000 : 1000);
		}
	}
	ASSERT_EQ(LimitSlopes(40, 40, 50, 50, NormalSlopeStep), 1);
	EXPECT_LE(SteepestNeighbours(40, 40, 50, 50), NormalSlopeStep);
	// Both vertices lie just outside the rectangle, whose far bounds, 50 and 50, are not part of
	// it.
	EXPECT_EQ(HeightAt(39, 40), 4000);
	EXPECT_EQ(HeightAt(50, 50), 1000);
}

TEST_F(ReliefGeneratorsTest, TheNormalizeBrushLimitsTheSlopesUnderIt)
{
	(void)editor->Tick(); // the editor's start
	StoreVertexHeight(40, 40, 4000);
	// A second spike, away from the stroke, shows that the brush does not work on the whole level.
	StoreVertexHeight(70, 70, 4000);
	editor->SetTool(eToolAltitudes);
	editor->SelectAltitudeShape(CMapEditor::eShapeNormalize);
	Stroke(40, 40, CMapEditor::eButtonsLeft);
	EXPECT_LE(HeightAt(40, 40), 2048 + NormalSlopeStep);
	// The spike may come down to the ground around it but not sink below it.
	EXPECT_GE(HeightAt(40, 40), 2048);
	EXPECT_EQ(HeightAt(70, 70), 4000) << "outside the brush";
}
