#include "MoveFixture.h"
#include "level/LevelMap.h"
#include "world/CellQueries.h"

#include <bit>
#include <climits>
#include <cstdlib>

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

	// Band 2: it takes off, flies (beyond the reach of one plan, so at its cruising layer on the way) and stays up.
	unit->SetUnitCommandPoint(6, 40, 10, 0);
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
	EXPECT_EQ(unit->CellX(), 40);
	EXPECT_EQ(unit->CellY(), 10);
	EXPECT_GE(highest, 2) << "it climbs towards its cruising layer on the way";
	EXPECT_NE(unit->airLayers, 0u) << "band 2 stays in the air";
	const auto [low, high] = HeldLayers(unit);
	EXPECT_EQ(low, high);
	EXPECT_EQ(MarkedAirLayers(), std::popcount(static_cast<u32>(AirLayerGrid[CellIndex(40, 10)])))
		<< "no marks are left along the way";
	EXPECT_NEAR(unit->position.z & 0x1FFF, 64 * low, 32) << "at the altitude of its layer over flat ground";

	// Band 1 at its own cell: it goes down layer by layer and lands.
	unit->SetUnitCommandPoint(4, 40, 10, 0);
	for (ticks = 0; ticks < 1000 && unit->unitState != 0; ++ticks)
	{
		Tick({unit});
	}
	EXPECT_LT(ticks, 1000);
	EXPECT_TRUE(unit->flags & CMovingUnit::eLanded);
	EXPECT_EQ(unit->airLayers, 0u);
	EXPECT_EQ(MarkedAirLayers(), 0);
	EXPECT_GE(Occupancy(40, 10), 2u);
	EXPECT_LE(Occupancy(40, 10), 3u);
	EXPECT_EQ(UnitMarkedCells(), 1);
}

// A factory's new aircraft drives over the ground to the factory's exit and stops there before the factory lets it
// out; one that waited on its way for a unit to make room is let go marked as pushed. Out, it kept the mark of its
// step in its cell (a loaded game, which marks cells from where units stand, had a standing mark there and went on
// otherwise) and stayed pushed for good, so that no unit could push it any more.
TEST_F(CMoveWorldTest, AnAircraftLetOutOfAFactoryOnTheGroundStandsAsALandedOne)
{
	CMovingUnit* unit = Unit(plane, 20, 20);
	// As the factory leaves it on its exit: at rest, still held by the building, its cell marked by its step, let go
	// after a push wait.
	unit->flags = (unit->flags | CMovingUnit::eInsideBuilding | CMovingUnit::ePushed) & ~CMovingUnit::eLanded;
	unit->pushRequest = 0xF2;
	unit->SetCellOccupancy(1, 20, 20, 0, 1);
	unit->OnLeftBuilding(1);
	EXPECT_TRUE(unit->flags & CMovingUnit::eLanded);
	EXPECT_EQ(Occupancy(20, 20), 2u) << "the mark of a unit standing there";
	// Its next direction choice ends the push it was let go from.
	i32 h = 0;
	i32 h2 = 0;
	(void)unit->ChooseAirDirection(20, 20, h, h2, 0);
	EXPECT_FALSE(unit->flags & CMovingUnit::ePushed);
	NextPushStamp();
	EXPECT_GE(CMovingUnit::AirPushCost(unit, 1, CMovingUnit::MakePath(1, 1), 2), 0) << "a unit may push it again";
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
	CMovingUnit* south = Unit(plane, 20, 19);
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
	EXPECT_GT(shared, 0) << "the two ways cross in cell (20, 30) at the same time";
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

TEST_F(CMoveWorldTest, TheGroundUnitHandsTheLandingCellOverToTheWaitingAircraft)
{
	// The tank either drives out of the cell or is taken off the map before it does; the aircraft lands either way.
	for (const bool removed : {false, true})
	{
		SCOPED_TRACE(removed ? "the tank leaves the map" : "the tank moves aside");
		CMovingUnit* tankBelow = Unit(tank, 24, 10);
		CMovingUnit* unit = Unit(plane, 14, 10);
		unit->SetUnitCommandPoint(4, 24, 10, 0);
		i32 ticks = 0;
		for (; ticks < 3000 && !(unit->flags & CMovingUnit::ePushedWaiting); ++ticks)
		{
			Tick({unit, tankBelow});
		}
		ASSERT_LT(ticks, 3000) << "the aircraft never asked for room";
		EXPECT_EQ(unit->CellX(), 24);
		EXPECT_EQ(tankBelow->pushRequest >> 4, 8) << "the push comes from an aircraft landing in the cell";
		EXPECT_NE(tankBelow->flags & CMovingUnit::ePushed, 0u);

		// Waiting, the aircraft neither lands nor asks again while the tank is still in the cell.
		Tick({unit});
		Tick({unit});
		EXPECT_NE(unit->flags & CMovingUnit::ePushedWaiting, 0u);
		EXPECT_FALSE(unit->flags & CMovingUnit::eLanded);
		EXPECT_NE(unit->airLayers, 0u);

		std::vector<CMovingUnit*> moving = {unit, tankBelow};
		if (removed)
		{
			tankBelow->RemoveFromMap(0);
			moving = {unit};
			EXPECT_EQ(Occupancy(24, 10), 1u) << "the cell is reserved for the aircraft";
		}
		RunUntilIdle(moving, 3000);
		EXPECT_EQ(unit->CellX(), 24);
		EXPECT_TRUE(unit->flags & CMovingUnit::eLanded);
		EXPECT_EQ(unit->flags & (CMovingUnit::ePushed | CMovingUnit::ePushedWaiting | CMovingUnit::eHandOver), 0u);
		EXPECT_EQ(Occupancy(24, 10), 2u) << "the aircraft stands in the cell";
		EXPECT_EQ(MarkedAirLayers(), 0);
		EXPECT_EQ(UnitMarkedCells(), removed ? 1 : 2);
		if (!removed)
		{
			EXPECT_NE(std::make_pair(tankBelow->CellX(), tankBelow->CellY()), std::make_pair(24, 10));
			EXPECT_EQ(tankBelow->flags & (CMovingUnit::ePushed | CMovingUnit::eHandOver), 0u);
		}
		RemoveAllObjects();
		BuildRegions();
	}
}

TEST_F(CMoveWorldTest, TheLandingCellSearchWalksOutOfFullCells)
{
	CMovingUnit* unit = Unit(plane, 40, 40);
	constexpr u16 Full = 0x3FF; // ten held layers
	const i32 west = 3;
	const i32 northWest = 4;
	struct
	{
		const char* name;
		i32 depth;
		u64 way;
		i32 strict;
		u16 ownCell;
		u16 westCell;
		bool westClosed; ///< height class 15: nothing comes down there
		i32 floor;       ///< floor count of the own cell
		i32 answer;
		i32 dx;
		i32 dy;
	} cases[] = {
		{"a cell with room", 0, 0, 0, 0x1FF, 0, false, 0, 0, 0, 0},
		{"a full cell: the slot of entry layer 2 + 1 is west", 0, 0, 0, Full, 0, false, 0, 1, -1, 0},
		{"west full too: one further", 0, 0, 0, Full, Full, false, 0, 2, -2, 0},
		{"west closed: the next slot", 0, 0, 0, Full, 0, true, 0, 1, DirectionDx[northWest], DirectionDy[northWest]},
		{"strict: three held layers are too many", 0, 0, 1, 0x7, 0, false, 0, 1, -1, 0},
		{"strict: two are not", 0, 0, 1, 0x3, 0, false, 0, 0, 0, 0},
		{"depth 1 passes over the way's first direction", 1, CMovingUnit::MakePath(1, west), 0, 0, 0, false, 13, 1,
		 DirectionDx[northWest], DirectionDy[northWest]},
		{"depth 1 and few aircraft: the cell takes it", 1, 0, 0, 0, 0, false, 10, 0, 0, 0},
		{"too deep", -6, 0, 0, 0, 0, false, 0, INT_MAX, 0, 0},
	};
	const u16 westHeight = SmoothedHeights[CellIndex(39, 40)];
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		unit->airLayers = 0x33; // entry and exit layer 2
		AirLayerGrid[CellIndex(40, 40)] = c.ownCell;
		AirLayerGrid[CellIndex(39, 40)] = c.westCell;
		SmoothedHeights[CellIndex(39, 40)] = c.westClosed ? 0xF000 : westHeight;
		SetObstacleStep(c.floor ? 1 : 0, 40, 40, 384 + 64 * c.floor);
		i32 x = 40;
		i32 y = 40;
		EXPECT_EQ(unit->FindLandingCell(c.depth, c.way, x, y, c.strict), c.answer);
		EXPECT_EQ(x, 40 + c.dx);
		EXPECT_EQ(y, 40 + c.dy);
	}
	for (const i32 cell : {CellIndex(40, 40), CellIndex(39, 40), CellIndex(38, 40)})
	{
		AirLayerGrid[cell] = 0;
	}
	SmoothedHeights[CellIndex(39, 40)] = westHeight;
	SetObstacleStep(0, 40, 40, 0);
	unit->airLayers = 0;
}

TEST_F(CMoveWorldTest, AnAircraftArrivingOverAnOccupiedCellIsSentNextDoor)
{
	CMovingUnit* first = Unit(plane, 10, 20);
	first->SetMoveTarget(20, 20, 0, 255, 2, -1); // stay up near layer 4, keep the command
	first->SetUnitState(2);
	ASSERT_LE(RunUntilIdle({first}, 1000), 1000);
	ASSERT_EQ(first->CellX(), 20);
	ASSERT_NE(first->airLayers, 0u);

	CMovingUnit* second = Unit(plane, 10, 23);
	second->SetMoveTarget(20, 20, 1, 255, 4, -1); // land there, only on a cell of its own
	second->SetUnitState(2);
	const std::vector<CMovingUnit*> both = {first, second};
	ASSERT_LE(RunUntilIdle(both, 2000), 2000);
	EXPECT_EQ(first->CellX(), 20);
	EXPECT_EQ(first->CellY(), 20);
	EXPECT_NE(std::make_pair(second->CellX(), second->CellY()), std::make_pair(20, 20));
	EXPECT_LE(std::abs(second->CellX() - 20), 1);
	EXPECT_LE(std::abs(second->CellY() - 20), 1);
	EXPECT_EQ(second->targetFlags, 0xFFFF);
	EXPECT_EQ(second->targetX, second->CellX());
	EXPECT_EQ(second->targetY, second->CellY());
}

TEST_F(CMoveWorldTest, AnAircraftOverALandedOneClimbsWhenAskedAndTheLandedOneTakesOff)
{
	CMovingUnit* below = Unit(plane, 30, 30);
	CMovingUnit* above = Unit(plane, 20, 30);
	above->SetMoveTarget(30, 30, 2, 255, 2, -1); // band 2, complete path: the lowest layer
	above->SetUnitState(2);
	ASSERT_LE(RunUntilIdle({above}, 1000), 1000);
	ASSERT_EQ(above->CellX(), 30);
	ASSERT_EQ(HeldLayers(above).first, 0) << "it hovers in layer 0 over the landed unit";

	below->SetUnitCommandPoint(6, 40, 30, 0);
	const std::vector<CMovingUnit*> both = {below, above};
	bool sharedCell = false;
	for (i32 tick = 0; tick < 2000 && (below->unitState != 0 || above->unitState != 0); ++tick)
	{
		Tick(both);
		if (below->airLayers != 0 && below->CellX() == 30 && below->CellY() == 30)
		{
			sharedCell = true;
			EXPECT_LT(HeldLayers(below).second + 1, HeldLayers(above).first - 1) << "tick " << tick;
		}
	}
	EXPECT_TRUE(sharedCell) << "the landed unit took off under the other";
	EXPECT_EQ(below->CellX(), 40);
	EXPECT_EQ(above->CellX(), 30);
	EXPECT_GE(HeldLayers(above).first, 3) << "it climbed by three layers for a unit taking off";
	EXPECT_FALSE(above->flags & (CMovingUnit::ePushed | CMovingUnit::ePushedWaiting));
	EXPECT_FALSE(below->flags & (CMovingUnit::ePushed | CMovingUnit::ePushedWaiting));
	EXPECT_EQ(MarkedAirLayers(), std::popcount(static_cast<u32>(AirLayerGrid[CellIndex(30, 30)])) +
									 std::popcount(static_cast<u32>(AirLayerGrid[CellIndex(40, 30)])));
}

TEST_F(CMoveWorldTest, AHoverStepGlidesBetweenHeightsAndBanksOnEveryStep)
{
	SMoverDefinition hover;
	hover.chassis = 5;
	CMovingUnit* unit = Unit(DefineMover("Hover", hover), 50, 50);
	CPosition start = unit->position;
	start.z = static_cast<u16>((start.z & 0xE000) | 200);
	const i32 z0 = 200;
	struct
	{
		const char* name;
		i32 dx;
		i32 dz;
		i32 dHeading;
	} steps[] = {
		{"straight and rising", 256, 160, 0},
		{"straight and sinking", -256, -96, 0},
		{"turning on the spot", 0, 0, 32},
	};
	for (const auto& s : steps)
	{
		SCOPED_TRACE(s.name);
		unit->SetPosition(start, 0, 0, 0, 0);
		unit->bank = 0;
		constexpr i32 Length = 8;
		unit->stepLeft = unit->stepLength = Length;
		unit->stepCurve = 254;
		unit->stepEndX = static_cast<i16>(start.x + s.dx);
		unit->stepEndY = static_cast<i16>(start.y);
		unit->stepEndZ = static_cast<i16>(z0 + s.dz);
		unit->stepEndHeading = static_cast<u8>(s.dHeading);
		unit->stepDx = static_cast<i16>(s.dx);
		unit->stepDy = 0;
		unit->stepDz = static_cast<i16>(s.dz);
		unit->stepDHeading = static_cast<i8>(s.dHeading);
		i32 ticks = 0;
		while (unit->AdvanceHoverStep())
		{
			++ticks;
			EXPECT_EQ(unit->position.z & 0x1FFF, z0 + s.dz - unit->stepLeft * s.dz / Length);
		}
		EXPECT_EQ(ticks, Length - 1);
		EXPECT_EQ(unit->position.z & 0x1FFF, z0 + s.dz) << "the step's end height, not the ground";
		EXPECT_EQ(unit->position.x, start.x + s.dx);
		EXPECT_EQ(unit->direction, s.dHeading);
		if (s.dHeading != 0)
		{
			EXPECT_GT(unit->bank, 0) << "a turn banks it even without moving";
		}
		else
		{
			EXPECT_EQ(unit->bank, 0);
		}
	}
}

namespace
{
/** An aircraft hovering at the centre of (@p x, @p y) in @p layer, its marks set, heading east. */
void Hover(CMovingUnit* unit, i32 layer)
{
	unit->flags &= ~CMovingUnit::eLanded;
	const i32 x = unit->CellX();
	const i32 y = unit->CellY();
	SetCellMark(0, x, y, 0, 0);
	unit->airLayers = static_cast<u64>(((layer + 1) << 4) | (layer + 1));
	MarkAirLayers(1, x, y, layer, layer, 1);
	CPosition p = unit->position;
	p.z = static_cast<u16>((p.z & 0xE000) | (64 * layer));
	unit->SetPosition(p, 64, 0, 0, 0);
}

/** A complete path of @p count steps east. */
u64 EastPath(i32 count)
{
	u64 path = (static_cast<u64>(count) << PathCountShift) | PathComplete;
	for (i32 i = 0; i < count; ++i)
	{
		path |= 1ull << (3 * i);
	}
	return path;
}
} // namespace

TEST_F(CMoveWorldTest, TheLayerPlanEndsAtTheLayerOfTheBandAndClimbsSmoothly)
{
	struct
	{
		i32 band;
		u16 closedAtEnd; ///< marks of other units in the last cell
		i32 lastLayer;
	} cases[] = {
		{0, 0, 4},       // on the way: nearest layer 4
		{1, 0, 1},       // landing: the lowest it can reach, one layer a cell down from 4
		{2, 0, 1},       // the same for band 2
		{3, 0, 7},       // band 3: the highest it can reach
		{1, 1u << 1, 3}, // layers 0..2 lack a free layer around them
		{3, 1u << 7, 5}, // layers 6..8 the same
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(testing::Message() << "band " << c.band << " closed " << c.closedAtEnd);
		CMovingUnit* unit = Unit(plane, 60, 60);
		Hover(unit, 4);
		AirLayerGrid[CellIndex(63, 60)] = c.closedAtEnd;
		unit->targetX = 63;
		unit->targetY = 60;
		unit->plannedGoalX = 63;
		unit->plannedGoalY = 60;
		unit->targetFlags = static_cast<u16>(0x800 | c.band);
		unit->path = EastPath(3);
		i32 h = 0;
		i32 h2 = 0;
		EXPECT_EQ(unit->ChooseAirDirection(60, 60, h, h2, 0), 1);
		EXPECT_TRUE(unit->flags & CMovingUnit::eEntering);
		EXPECT_EQ(unit->ExitLayer(3), c.lastLayer);
		i32 previous = 4;
		for (i32 k = 1; k <= 3; ++k)
		{
			EXPECT_EQ(unit->EntryLayer(k), unit->ExitLayer(k)) << "cell " << k;
			EXPECT_LE(std::abs(unit->EntryLayer(k) - previous), 1) << "cell " << k;
			previous = unit->ExitLayer(k);
		}
		EXPECT_EQ(h, 4 * 64);
		EXPECT_EQ(h2, 64 * unit->EntryLayer(1));
		RemoveAllObjects();
		for (i32 x = 60; x <= 63; ++x)
		{
			AirLayerGrid[CellIndex(x, 60)] = 0;
		}
	}
}

TEST_F(CMoveWorldTest, AnAircraftClimbsInsideACellToPassOverAWallOfHeldLayers)
{
	CMovingUnit* unit = Unit(plane, 70, 70);
	Hover(unit, 1);
	AirLayerGrid[CellIndex(72, 70)] = 0x3F; // layers 0..5 held over the cell two steps east
	unit->targetX = 76;
	unit->targetY = 70;
	unit->plannedGoalX = 76;
	unit->plannedGoalY = 70;
	unit->targetFlags = 0x800;
	unit->path = EastPath(6);
	i32 h = 0;
	i32 h2 = 0;
	ASSERT_EQ(unit->ChooseAirDirection(70, 70, h, h2, 0), 1);
	EXPECT_LE(unit->EntryLayer(1), 2) << "it comes into the cell from layer 1";
	EXPECT_GE(unit->ExitLayer(1), 6) << "and leaves it above the wall";
	EXPECT_GE(unit->EntryLayer(2), 7);
	for (i32 layer = 0; layer < 15; ++layer)
	{
		const bool mine = layer >= unit->EntryLayer(2) - 1 && layer <= unit->ExitLayer(2) + 1;
		EXPECT_EQ((AirLayerGrid[CellIndex(72, 70)] >> layer) & 1, mine || layer < 6 ? 1 : 0) << "layer " << layer;
	}

	// And it flies it: over the wall cell it never holds a layer of the wall.
	unit->SetUnitState(2);
	for (i32 tick = 0; tick < 1500 && unit->unitState != 0; ++tick)
	{
		Tick({unit});
		if (unit->CellX() == 72 && unit->airLayers != 0)
		{
			EXPECT_GE(std::min(unit->EntryLayer(0), unit->ExitLayer(0)), 7) << "tick " << tick;
		}
	}
	EXPECT_EQ(unit->CellX(), 76);
	EXPECT_EQ(AirLayerGrid[CellIndex(72, 70)], 0x3F) << "the wall's layers are left as they were";
}

TEST_F(CMoveWorldTest, AnAircraftSettlesAtASetHeightOverItsCell)
{
	for (const i32 band : {0, 2}) // hovering at layer 4, or at layer 0
	{
		SCOPED_TRACE(testing::Message() << "hovering with band " << band);
		CMovingUnit* unit = Unit(plane, 80, 80);
		unit->SetMoveTarget(84, 80, band, 255, 2, -1);
		unit->SetUnitState(2);
		ASSERT_LE(RunUntilIdle({unit}, 1500), 1500);
		ASSERT_EQ(unit->CellX(), 84);
		ASSERT_NE(unit->airLayers, 0u);

		unit->SettleAt(128, 40);
		unit->SetUnitState(2);
		ASSERT_LE(RunUntilIdle({unit}, 1500), 1500);
		EXPECT_EQ(unit->CellX(), 84);
		EXPECT_EQ(unit->position.z & 0x1FFF, 40);
		EXPECT_EQ(unit->direction, 128) << "it faces the final heading";
		EXPECT_EQ(unit->airLayers, 1u) << "a single entry in layer 0";
		EXPECT_FALSE(unit->flags & (CMovingUnit::eLanded | CMovingUnit::eMoving));
		EXPECT_EQ(AirLayerGrid[CellIndex(84, 80)], 0x3) << "it keeps layer 0 with its margin";
		EXPECT_EQ(Occupancy(84, 80), 0u) << "not on the ground grid";
		RemoveAllObjects();
		EXPECT_EQ(MarkedAirLayers(), 0);
	}
}

TEST_F(CMoveWorldTest, AnAircraftOnTheGroundPlansItsOwnCellByTheLayersFreeAboveIt)
{
	// Layers held over its cell and the next one (east) before it sets off to (20, 10).
	struct SCase
	{
		const char* name;
		u16 own;
		u16 next;
		u32 cell0;  ///< its own cell's byte after the first step: 1 + exit layer, 1 + entry layer (0: it waits)
		u32 cell1;  ///< the next cell's byte
		i32 height; ///< end height of the first step
	};
	const SCase cases[] = {
		{"open sky: it leaves at layer 0", 0, 0, 0x11, 0x11, 0},
		// Usable 0..5 over its cell, less the topmost; layer 4 is the lowest it reaches next door: it climbs to 3.
		{"climbs inside its cell", 0x7FC0, 0x0007, 0x41, 0x55, 3 * 64},
		{"layer 1 above it taken", 0x0002, 0, 0, 0, 0},
		{"layer 0 above it taken", 0x0001, 0, 0, 0, 0},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		AirLayerGrid[CellIndex(10, 10)] = c.own;
		AirLayerGrid[CellIndex(11, 10)] = c.next;
		CMovingUnit* unit = Unit(plane, 10, 10);
		unit->SetUnitCommandPoint(2, 20, 10, 0);
		Tick({unit});
		EXPECT_EQ(unit->airLayers & 0xFF, c.cell0);
		EXPECT_EQ((unit->airLayers >> 8) & 0xFF, c.cell1);
		if (c.cell0 == 0)
		{
			// No layer to climb into: the aircraft over it is asked to climb (there is none), and it waits landed.
			EXPECT_TRUE(unit->flags & CMovingUnit::eLanded);
			EXPECT_EQ(unit->stepLength, 20);
			EXPECT_EQ(unit->stepDz, 0);
			EXPECT_EQ(AirLayerGrid[CellIndex(10, 10)], c.own) << "nothing marked";
			EXPECT_EQ(Occupancy(10, 10), 1u);
		}
		else
		{
			const i32 exit = static_cast<i32>(c.cell0 >> 4) - 1;
			EXPECT_FALSE(unit->flags & CMovingUnit::eLanded);
			EXPECT_EQ(Occupancy(10, 10), 0u) << "the ground cell is free";
			EXPECT_EQ(unit->stepEndZ, c.height);
			EXPECT_EQ(AirLayerGrid[CellIndex(10, 10)], c.own | ((1u << (exit + 2)) - 1))
				<< "layers 0 to its exit layer, with a margin of one";
			EXPECT_EQ(unit->stepDx != 0, c.height == 0) << "it climbs in its cell first, or sets off at once";
			ASSERT_LE(RunUntilIdle({unit}, 1500), 1500);
			EXPECT_EQ(unit->CellX(), 20);
		}
		RemoveAllObjects();
		AirLayerGrid[CellIndex(10, 10)] = 0;
		AirLayerGrid[CellIndex(11, 10)] = 0;
		BuildRegions();
	}
}
