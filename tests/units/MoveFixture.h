/** @file
 * A small open level for the movement tests: the active-object test world (players, one level map of 128 x 128
 * cells) with regions built over it, a ground and a flying unit definition, and a tick loop that runs the movement
 * step of the units it is given.
 */
#pragma once

#include "base/Memory.h"
#include "level/RegionGraph.h"
#include "units/MovingUnit.h"
#include "world/ActiveFixture.h"

#include <initializer_list>
#include <vector>

/** A memory block that a memory stream writes into (saved units and platoons). */
struct SSavedUnit
{
	u8* data = nullptr;
	u32 size = 0;
	SSavedUnit() = default;
	SSavedUnit(const SSavedUnit&) = delete;
	SSavedUnit& operator=(const SSavedUnit&) = delete;
	~SSavedUnit() { FreeMemory(data); }
};

/** Words of a moving-unit definition. */
struct SMoverDefinition
{
	u32 classId = 0xc00101;
	i32 stepTimes[7] = {16, 16, 24, 32, 0, 0, 0}; ///< classes 0..5, flying
	i32 driveStyle = 0;
	i32 chassis = 0;
	/** Engine, dust, water and idle-water effects and the track mark (the reference words 40 to 48); -1 none. */
	i32 effects[5] = {-1, -1, -1, -1, -1};
	const char* model = "TestModel";
	/** Word 60: 2 rides in a transporter's second ramp place. */
	i32 carry = 0;
	/** Word 20, the ground fit: 1 tilts with the ground (and rides 32 below a water surface). */
	i32 groundFit = 0;
};

class CMoveWorldTest : public CActiveWorldTest
{
public:
	/** A moving-unit record of @p d named @p name in table @p table; answers its id. */
	static i32 DefineMover(const char* name, const SMoverDefinition& d, u16 table = 0x61)
	{
		i32 words[61] = {};
		words[0] = static_cast<i32>(d.classId);
		words[7] = words[9] = words[11] = words[13] = -1;
		words[14] = 100;
		words[17] = 100;
		words[18] = 100;
		words[20] = d.groundFit;
		words[21] = 3;
		words[23] = words[25] = -1;
		for (i32 i = 0; i < 7; ++i)
		{
			words[31 + i] = d.stepTimes[i];
		}
		words[38] = d.driveStyle | (d.chassis << 3);
		for (i32 i = 39; i < 49; ++i)
		{
			words[i] = -1;
		}
		for (i32 i = 0; i < 5; ++i)
		{
			words[CMovingUnit::eWordEngineEffect + 2 * i] = d.effects[i];
		}
		words[60] = d.carry;
		return ParameterDatabase.AddRecord(table, name, words, 61, d.model);
	}

protected:
	i32 tank = -1;
	i32 plane = -1;

	void SetUp() override
	{
		CActiveWorldTest::SetUp();
		tank = DefineMover("Tank", SMoverDefinition{});
		SMoverDefinition flyer;
		flyer.stepTimes[6] = 8;
		flyer.chassis = 3;
		plane = DefineMover("Plane", flyer);
		BuildRegions();
	}

	void TearDown() override
	{
		RemoveAllObjects();
		ClearAllRegions();
		CActiveWorldTest::TearDown();
	}

	/** Every surface passage of the test level open, as the terrain recompute leaves flat land. */
	static void OpenPassages()
	{
		for (i32 i = 0; i < 128 * GridSize; ++i)
		{
			CellWords[i] |= 0xF0;
		}
	}

	/** Regions of the whole test level (after its cells changed), its passages all open as on flat land. */
	void BuildRegions()
	{
		OpenPassages();
		ASSERT_EQ(RebuildRegions(*map, 0, 0, 128, 128, 0), 1);
	}

	/** Rock (a terrain nibble no unit crosses) in cell (x, y). */
	static void Rock(i32 x, i32 y) { CellWords[CellIndex(x, y)] = (CellWords[CellIndex(x, y)] & ~0xFu) | 11; }

	CMovingUnit* Unit(i32 definition, i32 x, i32 y, i32 player = 0)
	{
		CMovingUnit* unit = MakeActive<CMovingUnit>(definition, player, x, y);
		EXPECT_EQ(unit->CellX(), x);
		return unit;
	}

	static u32 Occupancy(i32 x, i32 y, i32 level = 0) { return GetOccupancyCode(CellWords[CellIndex(x, y)], level); }

	/** One game tick of movement for @p units. */
	static void Tick(const std::vector<CMovingUnit*>& units)
	{
		++GameTickCounter;
		for (CMovingUnit* unit : units)
		{
			unit->MoveStep();
		}
	}

	/** Ticks until every unit is idle (state 0) and still, at most @p limit; answers the ticks taken. */
	static i32 RunUntilIdle(const std::vector<CMovingUnit*>& units, i32 limit)
	{
		for (i32 tick = 1; tick <= limit; ++tick)
		{
			Tick(units);
			bool idle = true;
			for (CMovingUnit* unit : units)
			{
				idle = idle && unit->unitState == 0 && unit->stepLeft == 0;
			}
			if (idle)
			{
				return tick;
			}
		}
		return limit + 1;
	}

	/** Cells of the grid with a unit occupancy code (1..3) on level 0. */
	static i32 UnitMarkedCells()
	{
		i32 count = 0;
		for (i32 i = 0; i < GridCellCount; ++i)
		{
			const u32 code = GetOccupancyCode(CellWords[i], 0);
			count += code >= 1 && code <= 3 ? 1 : 0;
		}
		return count;
	}
};
