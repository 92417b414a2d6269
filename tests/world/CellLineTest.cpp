/*
 * Checks the cell-line tracers, the octagonal length estimates, the slot and map bounds tests and
 * the sight circle spans against small worked tables. The line tests build their inputs with Cell,
 * trace into a CPointArray that is reused between calls, and turn the result into plain pairs with
 * Cells for comparison. The sight circle tests build the shared table first, because the spans are
 * read from it afterwards.
 */
#include "world/CellLine.h"

#include "level/LevelMap.h"
#include "world/SightCircles.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace
{
typedef std::vector<std::pair<int, int>> CCells;

// Maps a coordinate of 0xFFFF back to -1, so a cell one step left of or above zero can be written
// as -1 in an expected list.
CCells Cells(const CPointArray& points)
{
	CCells cells;
	for (const CMapPoint& point : points)
	{
		EXPECT_EQ(point.z, 0);
		cells.emplace_back(static_cast<u16>(point.x) == 0xFFFF ? -1 : point.x,
						   static_cast<u16>(point.y) == 0xFFFF ? -1 : point.y);
	}
	return cells;
}

CCellPoint Cell(int x, int y)
{
	return CCellPoint{static_cast<u16>(x), static_cast<u16>(y), 0};
}

// One line with the exact output expected of each tracer. The lists are compared element by
// element, so the order of the cells counts as well as the set.
struct CLineCase
{
	const char* name;
	int fromX, fromY, toX, toY;
	// Moves along one axis at a time, so the diagonal from 0,0 to 2,2 takes five cells, not three.
	CCells thin;
	// Line cells paired with a neighbour to one side: y - 1 for the horizontal rows, x - 1 for the
	// vertical one.
	CCells wide;
	// One cell for each step of the longer axis: 5,0 to 4,3 gives four cells, and diagonal steps
	// are allowed.
	CCells sampled;
};

TEST(CellLine, ThinWideAndSampledLines)
{
	const CLineCase cases[] = {
		{"start equals target", 7, 9, 7, 9, {{7, 9}}, {{7, 9}, {6, 9}}, {{7, 9}}},
		{"horizontal",
		 10,
		 5,
		 13,
		 5,
		 {{10, 5}, {11, 5}, {12, 5}, {13, 5}},
		 {{10, 5}, {10, 4}, {11, 5}, {11, 4}, {12, 5}, {12, 4}, {13, 5}, {13, 4}},
		 {{10, 5}, {11, 5}, {12, 5}, {13, 5}}},
		{"horizontal, short",
		 10,
		 5,
		 12,
		 5,
		 {{10, 5}, {11, 5}, {12, 5}},
		 {{10, 5}, {10, 4}, {11, 5}, {11, 4}, {12, 5}, {12, 4}},
		 {{10, 5}, {11, 5}, {12, 5}}},
		{"diagonal",
		 0,
		 0,
		 2,
		 2,
		 {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 2}},
		 // The last side cell lies two cells from the corner cell before it, so the band ends without it.
		 {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 1}, {2, 2}, {1, 2}},
		 {{0, 0}, {1, 1}, {2, 2}}},
		{"vertical, upwards",
		 4,
		 8,
		 4,
		 6,
		 {{4, 8}, {4, 7}, {4, 6}},
		 {{4, 8}, {3, 8}, {4, 7}, {3, 7}, {4, 6}, {3, 6}},
		 {{4, 8}, {4, 7}, {4, 6}}},
		{"steep to the left",
		 5,
		 0,
		 4,
		 3,
		 {{5, 0}, {5, 1}, {5, 2}, {4, 2}, {4, 3}},
		 {{5, 0}, {4, 0}, {5, 1}, {4, 1}, {4, 2}, {5, 2}, {3, 2}, {4, 3}, {3, 3}},
		 {{5, 0}, {5, 1}, {4, 2}, {4, 3}}},
	};
	// Shared by all rows and all three tracers, so cells left over from an earlier trace would
	// fail the next comparison.
	CPointArray out;
	for (const CLineCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		TraceCellLine(Cell(c.fromX, c.fromY), Cell(c.toX, c.toY), eCellLineThin, &out);
		EXPECT_EQ(Cells(out), c.thin);
		TraceCellLine(Cell(c.fromX, c.fromY), Cell(c.toX, c.toY), eCellLineWide, &out);
		EXPECT_EQ(Cells(out), c.wide);
		TraceCellLineSimple(&out, Cell(c.fromX, c.fromY), Cell(c.toX, c.toY));
		EXPECT_EQ(Cells(out), c.sampled);
	}
}

// Every thin line is a 4-connected chain from the start to the target; the walker must never stop short.
TEST(CellLine, ThinLinesAreFourConnectedFromStartToTarget)
{
	CPointArray out;
	for (int tx = 0; tx <= 20; ++tx)
	{
		for (int ty = 0; ty <= 20; ++ty)
		{
			TraceCellLine(Cell(10, 10), Cell(tx, ty), eCellLineThin, &out);
			// Stops here on an empty line, since the checks below index the first and last points.
			ASSERT_GT(out.count, 0);
			EXPECT_EQ(out[0].x, 10);
			EXPECT_EQ(out[0].y, 10);
			EXPECT_EQ(out[out.count - 1].x, tx) << tx << "," << ty;
			EXPECT_EQ(out[out.count - 1].y, ty) << tx << "," << ty;
			for (int i = 1; i < out.count; ++i)
			{
				// Summed axis distance: a diagonal step would give 2 and a repeated cell 0, and
				// both fail.
				const int step = std::abs(out[i].x - out[i - 1].x) + std::abs(out[i].y - out[i - 1].y);
				EXPECT_EQ(step, 1) << "to " << tx << "," << ty << " at " << i;
			}
		}
	}
}

TEST(CellLine, OutputKeepsItsStorageAndStartsEmpty)
{
	CPointArray out;
	TraceCellLine(Cell(0, 0), Cell(30, 0), eCellLineThin, &out);
	const i32 capacity = out.capacity;
	// The long trace grew the storage; this one must start again at count 2 without appending or
	// reallocating.
	TraceCellLine(Cell(0, 0), Cell(1, 0), eCellLineThin, &out);
	EXPECT_EQ(out.count, 2);
	EXPECT_EQ(out.capacity, capacity);
}

TEST(CellLine, OctagonalLengthsTruncate)
{
	// The larger magnitude plus half the smaller, rounded down: 10,3 gives 10 + 1 and 5,5 gives 5
	// + 2. Signs are ignored.
	EXPECT_EQ(OctagonalLength(0, 0), 0);
	EXPECT_EQ(OctagonalLength(10, 3), 11);
	EXPECT_EQ(OctagonalLength(-3, 10), 11);
	EXPECT_EQ(OctagonalLength(5, 5), 7);
	// With three axes the smallest adds a quarter: 4,8,8 gives 8 + 4 + 1, whatever the argument
	// order.
	EXPECT_EQ(OctagonalLength3(8, -4, 3), 8 + 2 + 0);
	EXPECT_EQ(OctagonalLength3(4, 8, 8), 8 + 4 + 1);
	EXPECT_EQ(OctagonalLength3(-1, 0, -7), 7);
}

TEST(CellLine, SlotIndexes)
{
	EXPECT_EQ(IsValidSlotIndex(-1), 0);
	EXPECT_EQ(IsValidSlotIndex(0), 1);
	EXPECT_EQ(IsValidSlotIndex(3), 1);
	EXPECT_EQ(IsValidSlotIndex(4), 0);
}

TEST(CellLine, InsideTheLevelMap)
{
	// The lower bounds belong to the map and the upper ones do not: x runs from 16 to 79 and y
	// from 8 to 71. Only levels 0 and 1 count as inside.
	CLevelMap* map = new CLevelMap;
	map->x0 = 16;
	map->y0 = 8;
	map->x1 = 80;
	map->y1 = 72;
	struct
	{
		int x, y, level, inside;
	} cases[] = {{16, 8, 0, 1},  {79, 71, 1, 1}, {80, 10, 0, 0}, {15, 10, 0, 0},
				 {20, 72, 0, 0}, {20, 7, 0, 0},  {20, 20, 2, 0}, {20, 20, -1, 0}};
	for (const auto& c : cases)
	{
		EXPECT_EQ(IsInsideLevelMap(map, c.x, c.y, c.level), c.inside) << c.x << "," << c.y << "," << c.level;
	}
	EXPECT_EQ(IsInsideLevelMap(nullptr, 20, 20, 0), 0);
	delete map;
}

TEST(SightCircles, SpansOfTheCircles)
{
	BuildSightCircles();
	struct
	{
		// Both ends are inclusive and column 32 is the centre. Radius 5 at dy 3 reaches 4 cells
		// each way, 28 to 36. A row outside the circle is 0 to -1, so a loop from first to last
		// runs zero times.
		int radius, dy, first, last;
	} cases[] = {
		{0, 0, 32, 32},  {0, 1, 0, -1},  {1, -1, 31, 33},  {1, 0, 31, 33},  {1, 1, 31, 33},
		{1, 2, 0, -1},   {2, 0, 30, 34}, {2, 1, 31, 33},   {2, 2, 32, 32},  {5, 3, 28, 36},
		{5, -4, 29, 35}, {31, 0, 1, 63}, {31, 31, 32, 32}, {31, 32, 0, -1}, {31, -32, 0, -1},
	};
	for (const auto& c : cases)
	{
		// Shifts the signed row offset to an index: -32 reads entry 0 and 32 reads entry 64.
		const CCircleSpan span = SightCircles[c.radius][c.dy + 32];
		EXPECT_EQ(span.first, c.first) << c.radius << " " << c.dy;
		EXPECT_EQ(span.last, c.last) << c.radius << " " << c.dy;
	}
}

// Sight ranges grow with parts and experience past the table's 32 radii: the radius is clamped, never used raw.
TEST(SightCircles, RadiusBeyondTheTableIsClamped)
{
	BuildSightCircles();
	EXPECT_EQ(ClampSightRadius(-5), 0);
	EXPECT_EQ(ClampSightRadius(0), 0);
	EXPECT_EQ(ClampSightRadius(31), 31);
	EXPECT_EQ(ClampSightRadius(32), 31);
	EXPECT_EQ(ClampSightRadius(1000), 31);
	const CCircleSpan wide = GetSightCircleSpan(40, 0);
	EXPECT_EQ(wide.first, 1);
	EXPECT_EQ(wide.last, 63);
	const CCircleSpan negative = GetSightCircleSpan(-3, 0);
	EXPECT_EQ(negative.first, 32);
	EXPECT_EQ(negative.last, 32);
	// A row offset past the table's last row gives the empty span as well.
	const CCircleSpan outside = GetSightCircleSpan(10, 33);
	EXPECT_EQ(outside.first, 0);
	EXPECT_EQ(outside.last, -1);
}
} // namespace
