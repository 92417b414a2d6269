/*
 * Generates and reshapes the level's height field by gradient noise, by a random spectrum turned
 * into heights with a Fourier transform, by small random changes and by inversion. RunReliefButton
 * is the driver: it unpacks the parameter, keeps an undo copy where its case asks for one, runs
 * the generator and finishes with the follow-up steps. PerlinRelief and SpectralRelief only store
 * heights, so they depend on LimitSlopes afterwards to recompute the terrain. The functions share
 * CurrentLevel, the noise tables and a single undo copy.
 */
#include "editor/ReliefGenerators.h"

#include "editor/EditorLand.h"
#include "editor/EditorState.h"
#include "level/LevelMap.h"
#include "level/TerrainRecompute.h"
#include "world/CellGrid.h"
#include "world/GameRandom.h"

#include <cmath>
#include <cstdio>

namespace
{
// Must stay a power of two, since indices are wrapped by masking with NoiseSize - 1.
constexpr i32 NoiseSize = 256;
// A multiple of 256, so it leaves the wrapped lattice index alone, while it keeps coordinates down
// to -4096 positive, where the integer cast rounds down.
constexpr i32 NoiseOffset = 4096;
constexpr i32 HeightSpan = MaxLandHeight - MinLandHeight;
constexpr u8 DiagonalBit = 0x80;

/** The gradient-noise tables; entries 256..513 repeat 0..257 so that sums of two indices need no wrap. */
i32 Permutation[NoiseSize * 2 + 2];
float Gradients[NoiseSize * 2 + 2][2];

/** The generators' undo copy of the heights, apart from the editor's work layer that water and deposits use. */
std::vector<u16> UndoHeights;
bool UndoKept = false;

i32 Clamp(i32 value, i32 low, i32 high)
{
	return value < low ? low : (value > high ? high : value);
}

i32 Height(i32 x, i32 y)
{
	// Heights are stored unsigned; the signed result lets callers form differences and sums below
	// zero.
	return TerrainHeights[CellIndex(x, y)];
}

/** Stores a generated height, inside the level's range. */
void SetHeight(i32 x, i32 y, i32 value)
{
	StoreVertexHeight(x, y, Clamp(value, MinLandHeight, MaxLandHeight));
}

void RecomputeLevel(CLevelMap& level)
{
	(void)RecomputeTerrainRect(level, level.x0, level.y0, level.x1, level.y1, 0);
}

float SCurve(float t)
{
	// Runs from 0 to 1 with zero slope at both ends, so neighbouring lattice squares meet without
	// a crease. An input of 0.25 gives about 0.156.
	return t * t * (3.0f - 2.0f * t);
}

float Lerp(float t, float a, float b)
{
	return a + t * (b - a);
}

/** A spectral grid edge for a level edge: 256 above 64 cells, else 64. */
i32 SpectralSize(i32 cells)
{
	// SpectralRelief reads the grid by level position, so the grid must cover the level; this
	// holds for edges up to 256.
	return cells > 64 ? 256 : 64;
}

bool IsPowerOfTwo(i32 n)
{
	// Clearing the lowest set bit leaves 0 for a power of two: 64 & 63 is 0, but 96 & 95 is 64.
	return n > 0 && (n & (n - 1)) == 0;
}

/** One line of the transform: @p n elements @p stride apart from @p base. */
void TransformLine(std::complex<float>* data, i32 base, i32 stride, i32 n, i32 sign)
{
	auto at = [&](i32 k) -> std::complex<float>& { return data[base + k * stride]; };
	// Puts the elements in bit-reversed order, with j as the reversed i. For 8 elements 1 swaps
	// with 4 and 3 with 6; the test i < j keeps a pair from being swapped back.
	for (i32 i = 0, j = 0; i < n; ++i)
	{
		if (i < j)
		{
			std::swap(at(i), at(j));
		}
		// Adds one to j from its top bit downwards: set bits are cleared until a clear one is
		// found and set.
		i32 bit = n >> 1;
		while (bit >= 1 && (j & bit))
		{
			j ^= bit;
			bit >>= 1;
		}
		j |= bit;
	}
	// Merges transforms of half the length into ones of twice that, until a single one spans the
	// line.
	for (i32 length = 2; length <= n; length <<= 1)
	{
		// The twiddle factor advances by a trigonometric recurrence, kept in double.
		const double theta = sign * 2.0 * 3.14159265358979323846 / length;
		const double half = std::sin(0.5 * theta);
		// This is cos(theta) - 1 written through the half angle, which keeps its precision when
		// theta is small.
		const double wpr = -2.0 * half * half;
		const double wpi = std::sin(theta);
		double wr = 1.0;
		double wi = 0.0;
		for (i32 m = 0; m < length / 2; ++m)
		{
			const std::complex<float> w(static_cast<float>(wr), static_cast<float>(wi));
			for (i32 i = m; i < n; i += length)
			{
				const std::complex<float> t = w * at(i + length / 2);
				// The upper element is written first because it needs the old value of the lower
				// one.
				at(i + length / 2) = at(i) - t;
				at(i) += t;
			}
			// Both updates need the old real part, so it is saved before being replaced.
			const double previous = wr;
			wr = wr * wpr - wi * wpi + wr;
			wi = wi * wpr + previous * wpi + wi;
		}
	}
}

/** One random spectral amplitude for frequency (@p i, @p j): zero at the origin, else a Gaussian-like draw. */
float SpectralAmplitude(i32 i, i32 j, float exponent)
{
	// A zero frequency raised to a negative power would be infinite; zero also leaves the field
	// with no constant offset.
	if (i == 0 && j == 0)
	{
		return 0.0f;
	}
	i32 sum = 0;
	for (i32 k = 0; k < 4; ++k)
	{
		sum += NextGameRandom();
	}
	const float root12 = std::sqrt(12.0f);
	// Four draws of 0..32767 sum to 0..4 after the division; scaling and shifting gives a spread
	// of about -3.46 to 3.46 around 0 with a variance near 1.
	const float gauss = (static_cast<float>(sum) / 32767.0f) * (2.0f * root12 / 4.0f) - root12;
	// The base is the squared frequency, so the exponent acts doubled on the frequency itself:
	// with exponent -1, frequency (4, 0) gets 1/16 of the weight of (1, 0).
	return std::pow(static_cast<float>(i * i + j * j), exponent) * gauss;
}

float DrawPhase()
{
	// Maps a draw of 0..32767 onto one full turn in radians.
	return static_cast<float>(NextGameRandom()) * 0.00019175344f;
}

/** The triangles of a cell: corners in order top-left, top-right, bottom-right, bottom-left. */
void TriangleCorners(i32 x, i32 y, i32 triangle, i32 out[3][2])
{
	static constexpr i32 Corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
	// Clear diagonal: split from top-left to bottom-right; set: from top-right to bottom-left.
	static constexpr i32 Split[2][2][3] = {{{0, 1, 2}, {0, 2, 3}}, {{0, 1, 3}, {1, 2, 3}}};
	// The cell's own bit chooses the split, so the limiter measures slopes along the edges this
	// table describes.
	const i32 diagonal = (CornerKindLayer[CellIndex(x, y)] & DiagonalBit) ? 1 : 0;
	for (i32 k = 0; k < 3; ++k)
	{
		const i32 corner = Split[diagonal][triangle][k];
		out[k][0] = x + Corner[corner][0];
		out[k][1] = y + Corner[corner][1];
	}
}

bool HasCorner(const i32 corners[3][2], const i32 vertex[2])
{
	for (i32 k = 0; k < 3; ++k)
	{
		if (corners[k][0] == vertex[0] && corners[k][1] == vertex[1])
		{
			return true;
		}
	}
	return false;
}

/** A triangle of the slope limiter's frontier. */
struct STriangle
{
	// One byte per coordinate, so cell positions must stay below 256.
	u8 x;
	u8 y;
	u8 triangle;
};

// A height worked out during a frontier and held back until the frontier is done, so that
// triangles of one frontier all read the same old heights.
struct SPendingHeight
{
	i32 x;
	i32 y;
	i32 value;
};
/**
 * One breadth-first pass of the slope limiter over cells @p x0..@p x1 - 2, @p y0..@p y1 - 2 (columns x rows of
 * them): each triangle once, heights written after each frontier. 1 when a height changed.
 */
i32 LimitSlopesPass(i32 x0, i32 y0, i32 x1, i32 y1, i32 columns, i32 rows, i32 step)
{
	// The starting cell is the middle one, held to the last cell: for x0 0 and x1 2 the middle
	// would be 1, but only cell 0 exists.
	const i32 cx = (x0 + x1) / 2 < x1 - 2 ? (x0 + x1) / 2 : x1 - 2;
	const i32 cy = (y0 + y1) / 2 < y1 - 2 ? (y0 + y1) / 2 : y1 - 2;
	// One byte per cell, with bit 0 and bit 1 for its two triangles.
	std::vector<u8> visited(static_cast<size_t>(columns * rows));
	std::vector<STriangle> frontier{{static_cast<u8>(cx), static_cast<u8>(cy), 0}};
	std::vector<STriangle> next;
	std::vector<SPendingHeight> pending;
	visited[static_cast<size_t>((cy - y0) * columns + (cx - x0))] = 1;
	auto inside = [&](i32 x, i32 y) { return x >= x0 && x <= x1 - 2 && y >= y0 && y <= y1 - 2; };
	auto visit = [&](i32 x, i32 y, i32 triangle)
	{
		u8& mark = visited[static_cast<size_t>((y - y0) * columns + (x - x0))];
		if (!(mark & (1 << triangle)))
		{
			// Marked when queued, not when processed, so that two neighbours cannot queue the same
			// triangle twice.
			mark |= static_cast<u8>(1 << triangle);
			next.push_back({static_cast<u8>(x), static_cast<u8>(y), static_cast<u8>(triangle)});
		}
	};
	i32 changed = 0;
	while (!frontier.empty())
	{
		pending.clear();
		for (const STriangle& entry : frontier)
		{
			i32 corners[3][2];
			TriangleCorners(entry.x, entry.y, entry.triangle, corners);
			i32 heights[3];
			i32 farthest = 0;
			i32 farthestDistance = -1;
			for (i32 k = 0; k < 3; ++k)
			{
				heights[k] = Height(corners[k][0], corners[k][1]);
				const i32 dx = corners[k][0] - cx;
				const i32 dy = corners[k][1] - cy;
				// The strict comparison gives a tie to the earlier corner.
				if (dx * dx + dy * dy > farthestDistance)
				{
					farthestDistance = dx * dx + dy * dy;
					farthest = k;
				}
			}
			// The vertex farthest from the centre gives way: the relief is settled from the centre outwards.
			if (ClampTriangleVertex(heights, farthest, step))
			{
				pending.push_back({corners[farthest][0], corners[farthest][1], heights[farthest]});
			}
			// The triangles across the three edges: the cell's other one, or one of a neighbouring cell.
			for (i32 k = 0; k < 3; ++k)
			{
				const i32* a = corners[k];
				const i32* b = corners[(k + 1) % 3];
				// An edge along which both coordinates change is the cell's diagonal, with the
				// other triangle of the same cell behind it.
				if (a[0] != b[0] && a[1] != b[1])
				{
					visit(entry.x, entry.y, entry.triangle ^ 1);
					continue;
				}
				// A side shared with another cell: the coordinate the two corners have in common
				// tells which side. For cell (5, 7) the edge from (5, 7) to (6, 7) is the top one,
				// leading to cell (5, 6).
				const i32 nx = a[1] == b[1] ? entry.x : (a[0] == entry.x ? entry.x - 1 : entry.x + 1);
				const i32 ny = a[0] == b[0] ? entry.y : (a[1] == entry.y ? entry.y - 1 : entry.y + 1);
				if (!inside(nx, ny))
				{
					continue;
				}
				// The neighbour may be split the other way, so its triangles are searched for the
				// one holding both corners of the edge.
				for (i32 triangle = 0; triangle < 2; ++triangle)
				{
					i32 other[3][2];
					TriangleCorners(nx, ny, triangle, other);
					if (HasCorner(other, a) && HasCorner(other, b))
					{
						visit(nx, ny, triangle);
					}
				}
			}
		}
		// Two triangles may have proposed heights for the same vertex; the later entry stands.
		for (const SPendingHeight& height : pending)
		{
			SetHeight(height.x, height.y, height.value);
		}
		changed = changed || !pending.empty() ? 1 : 0;
		frontier.swap(next);
		next.clear();
	}
	return changed;
}

/**
 * Lowers every vertex of @p x0..@p x1 - 1, @p y0..@p y1 - 1 that rises more than @p step above a neighbour along a
 * triangle edge (the row, the column and the diagonal each cell's bit chooses), raster sweeps forwards and backwards
 * until nothing moves: heights only go down, so the sweeps end. 1 when a height changed.
 */
i32 LowerToSlopeEnvelope(i32 x0, i32 y0, i32 x1, i32 y1, i32 step)
{
	auto cellInside = [&](i32 x, i32 y) { return x >= x0 && x <= x1 - 2 && y >= y0 && y <= y1 - 2; };
	auto splitDown = [](i32 x, i32 y) { return (CornerKindLayer[CellIndex(x, y)] & DiagonalBit) == 0; };
	// Neighbours before (x, y) in raster order along triangle edges; the backward sweep mirrors them.
	auto lowerAgainst = [&](i32 x, i32 y, i32 nx, i32 ny, bool edge, i32& changed)
	{
		// Neighbours outside the rectangle are ignored, as are diagonals that the cell's split
		// does not contain.
		if (!edge || nx < x0 || nx >= x1 || ny < y0 || ny >= y1)
		{
			return;
		}
		// With a step of 40 and a neighbour at 100, a vertex at 170 comes down to 140.
		const i32 bound = Height(nx, ny) + step;
		if (Height(x, y) > bound)
		{
			SetHeight(x, y, bound);
			changed = 1;
		}
	};
	i32 changed = 0;
	// A vertex lowered late in one sweep can make an earlier one too high, so both sweeps repeat
	// until a full round moves nothing.
	for (i32 moved = 1; moved;)
	{
		moved = 0;
		for (i32 y = y0; y < y1; ++y)
		{
			for (i32 x = x0; x < x1; ++x)
			{
				lowerAgainst(x, y, x - 1, y, true, moved);
				lowerAgainst(x, y, x, y - 1, true, moved);
				// The diagonal to the upper left belongs to cell (x - 1, y - 1), and the one to
				// the upper right to cell (x, y - 1); each is an edge only under the matching
				// split.
				lowerAgainst(x, y, x - 1, y - 1, cellInside(x - 1, y - 1) && splitDown(x - 1, y - 1), moved);
				lowerAgainst(x, y, x + 1, y - 1, cellInside(x, y - 1) && !splitDown(x, y - 1), moved);
			}
		}
		for (i32 y = y1 - 1; y >= y0; --y)
		{
			for (i32 x = x1 - 1; x >= x0; --x)
			{
				lowerAgainst(x, y, x + 1, y, true, moved);
				lowerAgainst(x, y, x, y + 1, true, moved);
				lowerAgainst(x, y, x + 1, y + 1, cellInside(x, y) && splitDown(x, y), moved);
				lowerAgainst(x, y, x - 1, y + 1, cellInside(x - 1, y) && !splitDown(x - 1, y), moved);
			}
		}
		changed = changed || moved ? 1 : 0;
	}
	return changed;
}
} // namespace

// Draws new gradients and a new shuffle from the game's random numbers, so each call gives a
// different noise field. Must run before PerlinNoise2, which only reads the tables.
void InitPerlinNoise()
{
	for (i32 i = 0; i < NoiseSize; ++i)
	{
		Permutation[i] = i;
		float gx = 0.0f;
		float gy = 0.0f;
		// A zero vector has no direction: it is drawn again.
		while (gx == 0.0f && gy == 0.0f)
		{
			// Nine bits less 256 give -256..255, hence components from -1 to just below 1.
			gx = static_cast<float>((NextGameRandom() & 0x1FF) - NoiseSize) / NoiseSize;
			gy = static_cast<float>((NextGameRandom() & 0x1FF) - NoiseSize) / NoiseSize;
		}
		const float length = std::sqrt(gx * gx + gy * gy);
		Gradients[i][0] = gx / length;
		Gradients[i][1] = gy / length;
	}
	// Only swaps entries, so the table remains a permutation of 0..255.
	for (i32 i = NoiseSize - 1; i >= 1; --i)
	{
		const i32 j = NextGameRandom() & 0xFF;
		std::swap(Permutation[i], Permutation[j]);
	}
	// Copies 258 entries in ascending order: the last two read positions 256 and 257, which the
	// first two passes have just filled.
	for (i32 i = 0; i < NoiseSize + 2; ++i)
	{
		Permutation[NoiseSize + i] = Permutation[i];
		Gradients[NoiseSize + i][0] = Gradients[i][0];
		Gradients[NoiseSize + i][1] = Gradients[i][1];
	}
}

// Blends the contributions of the four lattice corners around (u, v). For u = 2.25 the shifted
// value is 4098.25, so the columns are 2 and 3 and the offsets 0.25 and -0.75. At a lattice point
// itself the result is 0.
float PerlinNoise2(float u, float v)
{
	const float tx = u + NoiseOffset;
	const i32 bx0 = static_cast<i32>(tx) & (NoiseSize - 1);
	const i32 bx1 = (bx0 + 1) & (NoiseSize - 1);
	const float rx0 = tx - static_cast<float>(static_cast<i32>(tx));
	const float rx1 = rx0 - 1.0f;
	const float ty = v + NoiseOffset;
	const i32 by0 = static_cast<i32>(ty) & (NoiseSize - 1);
	const i32 by1 = (by0 + 1) & (NoiseSize - 1);
	const float ry0 = ty - static_cast<float>(static_cast<i32>(ty));
	const float ry1 = ry0 - 1.0f;
	const i32 i = Permutation[bx0];
	const i32 j = Permutation[bx1];
	auto dot = [](i32 gradient, float rx, float ry)
	{ return rx * Gradients[gradient][0] + ry * Gradients[gradient][1]; };
	const float sx = SCurve(rx0);
	const float sy = SCurve(ry0);
	// The column's permuted value plus the row picks a gradient through a second lookup. The sum
	// reaches at most 510, inside the doubled table.
	const float top = Lerp(sx, dot(Permutation[i + by0], rx0, ry0), dot(Permutation[j + by0], rx1, ry0));
	const float bottom = Lerp(sx, dot(Permutation[i + by1], rx0, ry1), dot(Permutation[j + by1], rx1, ry1));
	return Lerp(sy, top, bottom);
}

void PerlinRelief(i32 octaves, float amplitude, float persistence, i32 reset)
{
	CLevelMap* level = CurrentLevel;
	if (!level)
	{
		return;
	}
	const i32 width = level->x1 - level->x0;
	const i32 height = level->y1 - level->y0;
	// The sum is built in a signed buffer, so values may leave the land range on the way and are
	// clamped only when stored.
	std::vector<i32> heights(static_cast<size_t>(width * height));
	for (i32 y = 0; y < height; ++y)
	{
		for (i32 x = 0; x < width; ++x)
		{
			heights[y * width + x] = reset ? DefaultTerrainHeight : Height(level->x0 + x, level->y0 + y);
		}
	}
	for (i32 k = 1; k <= octaves; ++k)
	{
		const float frequency = static_cast<float>(3 * k);
		const float stepX = frequency / static_cast<float>(width);
		const float stepY = frequency / static_cast<float>(height);
		// New tables for each octave, so that the layers do not repeat one another's pattern.
		InitPerlinNoise();
		float v = 0.0f;
		for (i32 y = 0; y < height; ++y, v += stepY)
		{
			float u = 0.0f;
			for (i32 x = 0; x < width; ++x, u += stepX)
			{
				i32& value = heights[y * width + x];
				value = static_cast<i32>(PerlinNoise2(u, v) * amplitude + static_cast<float>(value));
			}
		}
		amplitude *= persistence;
	}
	i32 lowest = heights.empty() ? DefaultTerrainHeight : heights[0];
	for (const i32 value : heights)
	{
		lowest = value < lowest ? value : lowest;
	}
	for (i32 y = 0; y < height; ++y)
	{
		for (i32 x = 0; x < width; ++x)
		{
			// Shifts the whole relief so that its lowest vertex lands on DefaultTerrainHeight;
			// peaks above the range are cut by SetHeight.
			SetHeight(level->x0 + x, level->y0 + y, heights[y * width + x] + (DefaultTerrainHeight - lowest));
		}
	}
}

// Transforms in place without scaling the result, the first size being the one that varies fastest
// in memory. A size that is not a power of two is refused before the data is touched.
i32 ComplexFft(std::complex<float>* data, const i32* sizes, i32 dimensions, i32 sign)
{
	if (!data || !sizes || dimensions < 1)
	{
		return 0;
	}
	i32 total = 1;
	for (i32 d = 0; d < dimensions; ++d)
	{
		if (!IsPowerOfTwo(sizes[d]))
		{
			return 0;
		}
		total *= sizes[d];
	}
	i32 stride = 1;
	for (i32 d = 0; d < dimensions; ++d)
	{
		const i32 n = sizes[d];
		// For sizes 4 and 8, the first round handles 8 lines of 4 adjacent elements, the second 4
		// lines of 8 elements that lie 4 apart.
		const i32 block = n * stride;
		for (i32 outer = 0; outer < total; outer += block)
		{
			for (i32 inner = 0; inner < stride; ++inner)
			{
				TransformLine(data, outer + inner, stride, n, sign);
			}
		}
		stride = block;
	}
	return 1;
}

// Fills a random spectrum whose opposite frequencies are complex conjugates, so that its transform
// is real, then transforms it into an n by m field. A larger h damps high frequencies more and
// gives smoother land.
void SynthesizeSpectralField(float h, i32 n, i32 m, std::vector<std::complex<float>>& grid)
{
	grid.assign(static_cast<size_t>(n * m), std::complex<float>());
	const float exponent = -(h + 1.0f) / 2.0f;
	auto element = [&](i32 i, i32 j) -> std::complex<float>& { return grid[static_cast<size_t>(j * n + i)]; };
	for (i32 i = 0; i <= n / 2; ++i)
	{
		for (i32 j = 0; j <= m / 2; ++j)
		{
			const float phase = DrawPhase();
			const float a = SpectralAmplitude(i, j, exponent);
			element(i, j) = std::complex<float>(a * std::cos(phase), a * std::sin(phase));
			// The mirror of frequency 3 in a grid of 64 is 61; index 0 mirrors to itself, as 64
			// would lie outside the row.
			const i32 i0 = i == 0 ? 0 : n - i;
			const i32 j0 = j == 0 ? 0 : m - j;
			element(i0, j0) = std::complex<float>(a * std::cos(phase), -a * std::sin(phase));
		}
	}
	// These frequencies are their own mirrors, so they must be real to be their own conjugates.
	element(n / 2, 0).imag(0.0f);
	element(0, m / 2).imag(0.0f);
	element(n / 2, m / 2).imag(0.0f);
	// The loops above fill two opposite quadrants; this fills the other two, pairing (i, m - j)
	// with (n - i, j).
	for (i32 i = 1; i < n / 2; ++i)
	{
		for (i32 j = 1; j < m / 2; ++j)
		{
			const float phase = DrawPhase();
			const float a = SpectralAmplitude(i, j, exponent);
			element(i, m - j) = std::complex<float>(a * std::cos(phase), a * std::sin(phase));
			element(n - i, j) = std::complex<float>(a * std::cos(phase), -a * std::sin(phase));
		}
	}
	const i32 sizes[2] = {n, m};
	(void)ComplexFft(grid.data(), sizes, 2, -1);
}

// Takes the text as "h,scale" and answers 0, with the heights untouched, when there is no level or
// the two numbers are not finite and readable. With replace 0 the field is added to the present
// heights.
i32 SpectralRelief(const char* text, i32 replace)
{
	CLevelMap* level = CurrentLevel;
	float h = 0.0f;
	float scale = 0.0f;
	if (!level || !text || std::sscanf(text, "%f,%f", &h, &scale) < 2 || !std::isfinite(h) || !std::isfinite(scale))
	{
		return 0;
	}
	const i32 width = level->x1 - level->x0;
	const i32 height = level->y1 - level->y0;
	const i32 n = SpectralSize(width);
	const i32 m = SpectralSize(height);
	std::vector<std::complex<float>> grid;
	SynthesizeSpectralField(h, n, m, grid);
	// The extremes are taken over the part of the grid the level covers, not the whole grid.
	float lo = grid[0].real();
	float hi = lo;
	for (i32 y = 0; y < height; ++y)
	{
		for (i32 x = 0; x < width; ++x)
		{
			const float value = grid[static_cast<size_t>(y * n + x)].real();
			lo = value < lo ? value : lo;
			hi = value > hi ? value : hi;
		}
	}
	// The room left is split evenly above and below. If the span were 1000, a field from -2 to 3
	// at scale 100 would leave 500 and run from 250 to 750 above MinLandHeight.
	float spare = static_cast<float>(HeightSpan) - (hi - lo) * scale;
	if (spare <= 0.0f)
	{
		// Too rough for the range at this scale: the relief is scaled to fill the range exactly.
		spare = 0.0f;
		// hi and lo differ here, since equal values would have left the full span spare.
		scale = static_cast<float>(HeightSpan) / (hi - lo);
		EditorFlags |= eEditorHeightsFull;
	}
	const float base = static_cast<float>(MinLandHeight) + spare / 2.0f - lo * scale;
	for (i32 y = 0; y < height; ++y)
	{
		for (i32 x = 0; x < width; ++x)
		{
			float value = scale * grid[static_cast<size_t>(y * n + x)].real() + base;
			if (!replace)
			{
				value += static_cast<float>(Height(level->x0 + x, level->y0 + y));
			}
			// Limited while still a float, because casting a float beyond the integer range is
			// undefined.
			value = value < MinLandHeight ? MinLandHeight : (value > MaxLandHeight ? MaxLandHeight : value);
			SetHeight(level->x0 + x, level->y0 + y, static_cast<i32>(value));
		}
	}
	return 1;
}

void NoiseRelief()
{
	CLevelMap* level = CurrentLevel;
	if (!level)
	{
		return;
	}
	for (i32 y = level->y0; y < level->y1; ++y)
	{
		for (i32 x = level->x0; x < level->x1; ++x)
		{
			const i32 r = NextGameRandom();
			// One draw gives both size and sign: the mask leaves 0, 1, 16, 17, 32, 33, 48 or 49,
			// and draws from 0x4000 up raise the vertex.
			const i32 change = r & 0x31;
			SetHeight(x, y, Height(x, y) + (r < 0x4000 ? -change : change));
		}
	}
	RecomputeLevel(*level);
}

void InvertRelief()
{
	CLevelMap* level = CurrentLevel;
	if (!level)
	{
		return;
	}
	// The highest vertex must be known before the first write, as the heights are replaced in
	// place.
	i32 top = 0;
	for (i32 y = level->y0; y < level->y1; ++y)
	{
		for (i32 x = level->x0; x < level->x1; ++x)
		{
			top = Height(x, y) > top ? Height(x, y) : top;
		}
	}
	for (i32 y = level->y0; y < level->y1; ++y)
	{
		for (i32 x = level->x0; x < level->x1; ++x)
		{
			// The highest vertex becomes MinLandHeight; with a top of 900, a vertex at 700 ends
			// 200 above it.
			SetHeight(x, y, top - Height(x, y) + MinLandHeight);
		}
	}
	RecomputeLevel(*level);
}

// Moves one corner to within step of the other two and answers 1 if it changed. With the others at
// 100 and 180 and a step of 50 the allowed range is 130..150, so 200 becomes 150. With 100 and 240
// no height suits both, and the corner takes the middle, 170.
i32 ClampTriangleVertex(i32 a[3], i32 vertex, i32 step)
{
	const i32 p = a[(vertex + 1) % 3];
	const i32 q = a[(vertex + 2) % 3];
	const i32 lo = (p > q ? p : q) - step;
	const i32 hi = (p < q ? p : q) + step;
	const i32 before = a[vertex];
	a[vertex] = hi < lo ? (lo + hi) / 2 : Clamp(before, lo, hi);
	return a[vertex] != before ? 1 : 0;
}

i32 LimitSlopes(i32 x0, i32 y0, i32 x1, i32 y1, i32 step)
{
	CLevelMap* level = CurrentLevel;
	if (!level)
	{
		return 0;
	}
	// The rectangle is cut to the level, with x1 and y1 exclusive; at least two vertices each way
	// are needed to form a cell.
	x0 = x0 < level->x0 ? level->x0 : x0;
	y0 = y0 < level->y0 ? level->y0 : y0;
	x1 = x1 > level->x1 ? level->x1 : x1;
	y1 = y1 > level->y1 ? level->y1 : y1;
	// Cells x0..x1 - 2, y0..y1 - 2: their corners lie inside the rectangle.
	const i32 columns = x1 - 1 - x0;
	const i32 rows = y1 - 1 - y0;
	if (columns <= 0 || rows <= 0)
	{
		return 0;
	}
	i32 changed = LimitSlopesPass(x0, y0, x1, y1, columns, rows, step);
	// Where two triangles pulled a vertex different ways the pass can leave a steeper edge: the peaks above such
	// edges are lowered until every triangle edge of the rectangle rises at most the step.
	changed |= LowerToSlopeEnvelope(x0, y0, x1, y1, step);
	// Grown by one vertex, as cells just outside the rectangle share its edge vertices.
	i32 grown[4] = {x0 - 1 < level->x0 ? level->x0 : x0 - 1, y0 - 1 < level->y0 ? level->y0 : y0 - 1,
					x1 + 1 > level->x1 ? level->x1 : x1 + 1, y1 + 1 > level->y1 ? level->y1 : y1 + 1};
	// Objects and water are refitted only if a height moved, but the recompute below runs either
	// way.
	if (changed)
	{
		(void)RefitObjectsToGround(grown);
		SpreadWater(grown[0], grown[1], grown[2], grown[3]);
	}
	(void)RecomputeTerrainRect(*level, grown[0], grown[1], grown[2], grown[3], 0);
	return changed;
}

void SaveReliefUndo()
{
	const CLevelMap* level = CurrentLevel;
	if (!level)
	{
		return;
	}
	// Copies the whole grid, so that CellIndex addresses the copy as well. An earlier copy is
	// replaced: there is one level of undo.
	UndoHeights.assign(TerrainHeights, TerrainHeights + GridCellCount);
	UndoKept = true;
}

// Swaps the kept heights with the present ones, so a second call brings the undone relief back.
i32 UndoRelief()
{
	CLevelMap* level = CurrentLevel;
	if (!level || !UndoKept)
	{
		return 0;
	}
	for (i32 y = level->y0; y < level->y1; ++y)
	{
		for (i32 x = level->x0; x < level->x1; ++x)
		{
			u16& kept = UndoHeights[static_cast<size_t>(CellIndex(x, y))];
			const u16 now = TerrainHeights[CellIndex(x, y)];
			StoreVertexHeight(x, y, kept);
			kept = now;
		}
	}
	RecomputeLevel(*level);
	return 1;
}

// The copy is not tied to a level: while it is kept, UndoRelief would write it into whichever
// level is current.
void ClearReliefUndo()
{
	UndoHeights.clear();
	UndoKept = false;
}

i32 RunReliefButton(i32 button, i32 parameter)
{
	CLevelMap* level = CurrentLevel;
	if (!level)
	{
		return 0;
	}
	// Amplitude sits in the low 16 bits, sharpness in the next 8, and bit 24 asks to add to the
	// present relief. 0x010501F4 means amplitude 500, sharpness 5, added.
	const i32 amplitude = Clamp(parameter & 0xFFFF, 100, 1000);
	const i32 sharpness = Clamp((parameter >> 16) & 0xFF, 1, 10);
	const i32 replace = (parameter & (1 << 24)) ? 0 : 1;
	i32 whole[4] = {level->x0, level->y0, level->x1, level->y1};
	switch (button)
	{
	case eButtonPerlin:
		// The copy must be taken before the generator overwrites the heights. LimitSlopes comes
		// last, so its recompute sees the refitted and recentred land.
		SaveReliefUndo();
		// Persistence runs from 0.247 at sharpness 1 to 0.49 at 10, so sharper settings keep more
		// of the fine octaves.
		PerlinRelief(8, static_cast<float>(amplitude), static_cast<float>(sharpness) * 0.027f + 0.22f, replace);
		(void)RefitObjectsToGround(whole);
		(void)RecentreHeights(1);
		(void)LimitSlopes(level->x0, level->y0, level->x1, level->y1, NormalSlopeStep);
		return 1;
	case eButtonSpectral:
	{
		char text[64];
		// One decimal is kept, so sharpness 5 yields 0.96 and is passed on as 1.0; higher
		// sharpness lowers h and roughens the land.
		std::snprintf(text, sizeof(text), "%1.1f,%1.1f", 1.26 - 0.06 * sharpness, static_cast<double>(amplitude));
		SaveReliefUndo();
		(void)SpectralRelief(text, replace);
		(void)RefitObjectsToGround(whole);
		(void)RecentreHeights(1);
		(void)LimitSlopes(level->x0, level->y0, level->x1, level->y1, NormalSlopeStep);
		return 1;
	}
	case eButtonNoise:
		SaveReliefUndo();
		NoiseRelief();
		(void)LimitSlopes(level->x0, level->y0, level->x1, level->y1, NormalSlopeStep);
		return 1;
	case eButtonInvert:
		InvertRelief();
		(void)RefitObjectsToGround(whole);
		return 1;
	// Answers 1 even when no copy is kept, since the result says that the button was recognised.
	case eButtonAltitudeUndo:
		(void)UndoRelief();
		return 1;
	case eButtonSmoothAll:
		(void)LimitSlopes(level->x0, level->y0, level->x1, level->y1, NormalSlopeStep);
		return 1;
	default:
		return 0;
	}
}
