#include "level/LevelFixture.h"
#include "level/RegionGraph.h"
#include "units/MovingUnit.h"

#include <cstdlib>
#include <utility>
#include <vector>

namespace
{
/** The nearest cell to (@p x, @p y) where a land unit may stand: land of a region, free. */
std::pair<i32, i32> NearestStandCell(i32 x, i32 y)
{
	for (i32 r = 0; r < 16; ++r)
	{
		for (i32 dy = -r; dy <= r; ++dy)
		{
			for (i32 dx = -r; dx <= r; ++dx)
			{
				const i32 cx = x + dx;
				const i32 cy = y + dy;
				if (IsGridCell(cx, cy, 0) && RegionAt(cx, cy, 0) &&
					GetOccupancyCode(CellWords[CellIndex(cx, cy)], 0) == 0 &&
					CMovingUnit::NibbleClass(GetSurfaceKind(CellWords[CellIndex(cx, cy)])) >= 0 &&
					CMovingUnit::NibbleClass(GetSurfaceKind(CellWords[CellIndex(cx, cy)])) <= 3)
				{
					return {cx, cy};
				}
			}
		}
	}
	return {-1, -1};
}
} // namespace

class CSampleCrossingTest : public CLevelFixture
{
protected:
	/** A land unit: step times 8, 10, 12, 14 for the land classes, no water. */
	i32 DefineLandUnit()
	{
		i32 words[49] = {};
		words[0] = 0xc00101;
		words[7] = words[9] = words[11] = words[13] = -1;
		words[14] = 100;
		words[17] = words[18] = 100;
		words[21] = 3;
		words[23] = words[25] = -1;
		const i32 steps[7] = {8, 10, 12, 14, 0, 0, 0};
		for (i32 i = 0; i < 7; ++i)
		{
			words[31 + i] = steps[i];
		}
		for (i32 i = 39; i < 49; ++i)
		{
			words[i] = -1;
		}
		return ParameterDatabase.AddRecord(0x7F, "CrossingTank", words, 49, "TestModel");
	}
};

TEST_F(CSampleCrossingTest, AUnitCrossesTheSampleLevelFromStartPointToStartPoint)
{
	ASSERT_EQ(StartLevel(SampleMissionGuid, 0, 15, 0, 0), 1);
	const CLevelMap* map = LevelTable[0];
	const CStartPoint& a = map->description.startPoints[0];
	const CStartPoint& b = map->description.startPoints[1];
	ASSERT_TRUE(a.flags & CStartPoint::eSet);
	ASSERT_TRUE(b.flags & CStartPoint::eSet);
	const auto [sx, sy] = NearestStandCell(map->x0 + a.x, map->y0 + a.y);
	const auto [gx, gy] = NearestStandCell(map->x0 + b.x, map->y0 + b.y);
	ASSERT_GE(sx, 0);
	ASSERT_GE(gx, 0);
	ASSERT_GT(std::abs(gx - sx) + std::abs(gy - sy), 20) << "the start points lie apart";

	CMovingUnit* unit = new CMovingUnit;
	ASSERT_EQ(unit->InitFromDefinition(DefineLandUnit()), 1);
	unit->Setup(-1);
	ASSERT_EQ(unit->PlaceAtCell(sx, sy, 0, 0, 1), 1);
	unit->SetUnitCommandPoint(2, gx, gy, 0);

	// Every crossing into a cell costs at least the step time of the cell left, times 8/8 straight or 11/8
	// diagonally (a straight pass; curves are longer); turns, the start and the stop add to it.
	i32 lowest = 0;
	i32 cells = 0;
	i32 x = sx;
	i32 y = sy;
	i32 ticks = 0;
	for (; ticks < 20000 && unit->unitState != 0; ++ticks)
	{
		++GameTickCounter;
		unit->MoveStep();
		if (unit->CellX() != x || unit->CellY() != y)
		{
			const i32 dx = unit->CellX() - x;
			const i32 dy = unit->CellY() - y;
			ASSERT_LE(std::abs(dx), 1);
			ASSERT_LE(std::abs(dy), 1);
			const i32 terrainClass = CMovingUnit::TerrainClassOf(x, y, 0);
			ASSERT_GE(terrainClass, 0);
			ASSERT_LE(terrainClass, 3) << "land only";
			const i32 time = unit->GetTerrainStepTime(terrainClass, x, y, 0);
			lowest += dx != 0 && dy != 0 ? time * 11 / 8 : time;
			++cells;
			x = unit->CellX();
			y = unit->CellY();
		}
	}
	EXPECT_EQ(unit->CellX(), gx);
	EXPECT_EQ(unit->CellY(), gy);
	const i32 distance = std::max(std::abs(gx - sx), std::abs(gy - sy));
	EXPECT_GE(cells, distance);
	EXPECT_LE(cells, distance * 3 / 2 + 8) << "the route is not a detour";
	EXPECT_GE(ticks, lowest);
	EXPECT_LE(ticks, lowest * 3 / 2 + 100) << "curves, turns, the start and the stop add little";
	EXPECT_EQ(GetOccupancyCode(CellWords[CellIndex(gx, gy)], 0), 2u);
	unit->RemoveFromMap(1);
	unit->Release();
}
