#include "MoveFixture.h"
#include "level/LevelMap.h"

#include <bit>

namespace
{
/** Held layers of a unit over its own cell, from its entry to its exit layer. */
std::pair<i32, i32> HeldLayers(const CMovingUnit* unit)
{
	const i32 a = unit->EntryLayer(0);
	const i32 b = unit->ExitLayer(0);
	return {a < b ? a : b, a < b ? b : a};
}

i32 MarkedAirLayers()
{
	i32 count = 0;
	for (u16 word : AirLayerGrid)
	{
		count += std::popcount(static_cast<u32>(word));
	}
	return count;
}
} // namespace

TEST_F(CMoveWorldTest, AnAircraftTakesOffFliesAndLands)
{
	CMovingUnit* unit = Unit(plane, 10, 10);
	ASSERT_TRUE(unit->flags & CMovingUnit::eLanded);
	EXPECT_EQ(unit->IsLanded(), 1);
	EXPECT_EQ(Occupancy(10, 10), 2u);

	// Band 2: it takes off, flies and stays up.
	unit->SetUnitCommandPoint(6, 20, 10, 0);
	Tick({unit});
	EXPECT_FALSE(unit->flags & CMovingUnit::eLanded);
	EXPECT_EQ(Occupancy(10, 10), 0u) << "the ground cell is free once it climbs";
	EXPECT_EQ(AirLayerGrid[CellIndex(10, 10)], 0x3) << "layer 0 with a margin of one";
	i32 highest = 0;
	i32 ticks = 0;
	for (; ticks < 1000 && unit->unitState != 0; ++ticks)
	{
		Tick({unit});
		highest = std::max(highest, HeldLayers(unit).second);
		EXPECT_EQ(unit->IsLanded(), 0);
	}
	EXPECT_LT(ticks, 1000);
	EXPECT_EQ(unit->CellX(), 20);
	EXPECT_EQ(unit->CellY(), 10);
	EXPECT_GE(highest, 2) << "it climbs towards its cruising layer on the way";
	EXPECT_NE(unit->airLayers, 0u) << "band 2 stays in the air";
	const auto [low, high] = HeldLayers(unit);
	EXPECT_EQ(low, high);
	EXPECT_EQ(MarkedAirLayers(), std::popcount(static_cast<u32>(AirLayerGrid[CellIndex(20, 10)])))
		<< "no marks are left along the way";
	EXPECT_NEAR(unit->position.z & 0x1FFF, 64 * low, 32) << "at the altitude of its layer over flat ground";

	// Band 1 at its own cell: it goes down layer by layer and lands.
	unit->SetUnitCommandPoint(4, 20, 10, 0);
	for (ticks = 0; ticks < 1000 && unit->unitState != 0; ++ticks)
	{
		Tick({unit});
	}
	EXPECT_LT(ticks, 1000);
	EXPECT_TRUE(unit->flags & CMovingUnit::eLanded);
	EXPECT_EQ(unit->airLayers, 0u);
	EXPECT_EQ(MarkedAirLayers(), 0);
	EXPECT_GE(Occupancy(20, 10), 2u);
	EXPECT_LE(Occupancy(20, 10), 3u);
	EXPECT_EQ(UnitMarkedCells(), 1);
}

TEST_F(CMoveWorldTest, AnAircraftOverWaterOrWithAnotherBandStaysUp)
{
	for (const auto& [band, nibble] : {std::pair{1, 8}, std::pair{2, 0}, std::pair{3, 0}})
	{
		SCOPED_TRACE(testing::Message() << "band " << band << " nibble " << nibble);
		CellWords[CellIndex(16, 16)] = (CellWords[CellIndex(16, 16)] & ~0xFu) | static_cast<u32>(nibble);
		CMovingUnit* unit = Unit(plane, 12, 16);
		unit->SetUnitCommandPoint(6, 16, 16, 0);
		RunUntilIdle({unit}, 1000);
		ASSERT_EQ(unit->CellX(), 16);
		unit->SetMoveTarget(16, 16, band, 255, 255, -1);
		unit->SetUnitState(2);
		RunUntilIdle({unit}, 1000);
		EXPECT_NE(unit->airLayers, 0u);
		EXPECT_FALSE(unit->flags & CMovingUnit::eLanded);
		RemoveAllObjects();
		BuildRegions();
	}
}

TEST_F(CMoveWorldTest, CrossingAircraftSeparateByLayers)
{
	CMovingUnit* east = Unit(plane, 10, 30);
	CMovingUnit* south = Unit(plane, 20, 20);
	east->SetUnitCommandPoint(6, 30, 30, 0);
	south->SetUnitCommandPoint(6, 20, 40, 0);
	const std::vector<CMovingUnit*> both = {east, south};
	i32 shared = 0;
	for (i32 tick = 0; tick < 1500 && (east->unitState != 0 || south->unitState != 0); ++tick)
	{
		Tick(both);
		if (east->airLayers == 0 || south->airLayers == 0)
		{
			continue;
		}
		if (east->CellX() == south->CellX() && east->CellY() == south->CellY())
		{
			++shared;
			const auto [a0, a1] = HeldLayers(east);
			const auto [b0, b1] = HeldLayers(south);
			EXPECT_TRUE(a1 + 1 < b0 - 1 + 1 || b1 + 1 < a0 - 1 + 1)
				<< "layers " << a0 << ".." << a1 << " and " << b0 << ".." << b1 << " at tick " << tick;
		}
	}
	EXPECT_EQ(east->CellX(), 30);
	EXPECT_EQ(south->CellY(), 40);
	EXPECT_GT(shared, 0) << "the two ways cross in cell (20, 30)";
}

TEST_F(CMoveWorldTest, StrongWindKeepsAircraftOnTheGround)
{
	map->wind[2] = 12;
	CMovingUnit* unit = Unit(plane, 10, 10);
	unit->SetUnitCommandPoint(6, 20, 10, 0);
	for (i32 i = 0; i < 300; ++i)
	{
		Tick({unit});
	}
	EXPECT_TRUE(unit->flags & CMovingUnit::eLanded);
	EXPECT_EQ(unit->CellX(), 10);
	EXPECT_EQ(unit->airLayers, 0u);
	EXPECT_GE(unit->stepLength, 200) << "it waits 200 ticks at a time";
	map->wind[2] = 11;
	RunUntilIdle({unit}, 2000);
	EXPECT_EQ(unit->CellX(), 20);
}

TEST(AirLayers, WindowsFreeRunsAndMarks)
{
	ClearCellGrid();
	MarkAirLayers(1, 5, 5, 3, 1, 1);
	EXPECT_EQ(AirLayerGrid[CellIndex(5, 5)], 0x1F) << "layers 0..4";
	MarkAirLayers(1, 5, 5, 14, 14, 1);
	EXPECT_EQ(AirLayerGrid[CellIndex(5, 5)], 0x601F) << "kept within 0..14";
	MarkAirLayers(0, 5, 5, 1, 3, 1);
	EXPECT_EQ(AirLayerGrid[CellIndex(5, 5)], 0x6000);
	ClearCellGrid();

	struct
	{
		u16 from;
		u16 closed;
		i32 shift;
		u16 expected;
	} windows[] = {
		{1u << 4, 0, 0, 0x38},       // the same layer and one up or down
		{1u << 4, 1u << 4, 0, 0x00}, // layer 4 held: 3 and 5 lack their free neighbour, 4 is taken
		{1u << 4, 1u << 6, 0, 0x18}, // layer 5 lacks its free neighbour 6
		{1u << 4, 0, 1, 0x1C},       // the ground rises by one layer: the same altitude is layer 3
		{1u << 0, 0, 0, 0x03},       // no layer below 0; the ground below counts as free
		{1u << 14, 0, 0, 0x6000},    // layers above 14 count as free
	};
	for (const auto& w : windows)
	{
		EXPECT_EQ(FindAirLayerWindows(w.from, w.closed, w.shift, 1, 1), w.expected)
			<< std::hex << w.from << " " << w.closed << " shift " << w.shift;
	}
	i32 changed = 0;
	EXPECT_EQ(FindFreeAirLayers(0x7FFF, 1u << 5, changed, 1), 0x7FFF & ~0x70) << "layers 4..6 lack a free run";
	EXPECT_EQ(changed, 1);
}

TEST_F(CMoveWorldTest, AnAircraftDisabledInFlightCrashesAndALandedOneIsOnlyDisabled)
{
	CMovingUnit* landed = Unit(plane, 10, 10);
	landed->Disable();
	EXPECT_TRUE(landed->flags & CWorldObject::eFlagDisabled);
	EXPECT_EQ(landed->hitPoints, 100);

	CMovingUnit* flying = Unit(plane, 30, 30);
	flying->SetUnitCommandPoint(6, 40, 30, 0);
	for (i32 i = 0; i < 40; ++i)
	{
		Tick({flying});
	}
	ASSERT_NE(flying->airLayers, 0u);
	flying->Disable();
	EXPECT_EQ(flying->hitPoints, 0) << "it takes damage 32767";
}

TEST_F(CMoveWorldTest, ALandingAircraftAsksTheUnitBelowToMakeRoom)
{
	CMovingUnit* tankBelow = Unit(tank, 24, 10);
	CMovingUnit* unit = Unit(plane, 14, 10);
	unit->SetUnitCommandPoint(4, 24, 10, 0); // band 1: land there
	const std::vector<CMovingUnit*> both = {unit, tankBelow};
	RunUntilIdle(both, 3000);
	EXPECT_EQ(unit->CellX(), 24);
	EXPECT_TRUE(unit->flags & CMovingUnit::eLanded);
	EXPECT_NE(std::make_pair(tankBelow->CellX(), tankBelow->CellY()), std::make_pair(24, 10)) << "it moved aside";
	EXPECT_EQ(MarkedAirLayers(), 0);
	EXPECT_EQ(UnitMarkedCells(), 2);
}
