/** @file
 * Miner test helpers: a miner definition by its values, a one-cell delivery building with loading anchors, and a run
 * of the miner's own steps until a condition holds.
 */
#pragma once

#include "app/GameThread.h"
#include "buildings/Building.h"
#include "buildings/BuildingFixture.h"
#include "units/Miner.h"
#include "world/ParameterDatabase.h"

/** Values of a test miner definition. */
struct SMinerValues
{
	i32 capacity = 5;
	i32 digTime = 40;
	i32 headingOffset = 0;
	i32 rest = 0;
	i32 lowered = 0;
	i32 digFirst = 0;
	i32 digLast = 0;
	i32 raiseFirst = 0;
	i32 raiseLast = 0;
	i32 effect = -1;
	i32 chassis = 0; ///< 3: flies in air layers
	const char* model = "TestModel";
};

inline i32 DefineMinerRecord(const char* name, const SMinerValues& v, u16 table)
{
	i32 words[60] = {};
	words[0] = 0x4c00101;
	words[7] = words[9] = words[11] = words[13] = -1;
	words[14] = 100;
	words[17] = 100;
	words[18] = 100;
	words[21] = 3;
	words[23] = words[25] = -1;
	const i32 stepTimes[7] = {8, 10, 12, 14, 0, 0, v.chassis ? 8 : 0};
	for (i32 i = 0; i < 7; ++i)
	{
		words[31 + i] = stepTimes[i];
	}
	words[38] = v.chassis << 3;
	for (i32 i = 39; i < 49; ++i)
	{
		words[i] = -1;
	}
	const i32 values[9] = {v.capacity, v.digTime, v.headingOffset, v.rest,     v.lowered,
						   v.digFirst, v.digLast, v.raiseFirst,    v.raiseLast};
	for (i32 i = 0; i < 9; ++i)
	{
		words[CMiner::eWordCapacity + i] = values[i];
	}
	words[CMiner::eWordDigEffect] = v.effect;
	return ParameterDatabase.AddRecord(table, name, words, 60, v.model);
}

/** The building tests' definition and model helpers. */
struct SBuildingHelpers : CBuildingWorldTest
{
	using CBuildingWorldTest::AddModel;
	using CBuildingWorldTest::Define;
};

/** A delivery building: kind @p kind, entrance flags @p flags, no power demand, on model "Dock". */
inline i32 DefineDockRecord(const char* name, i32 kind, i32 flags, u16 table, i32 race)
{
	return SBuildingHelpers::Define(table, name, kind, "Dock", {{CBuilding::eWordEntranceFlags, flags}}, race);
}

/** A one-cell building model with loading anchors two cells south (0), two cells east (1) and on top (2). */
inline void AddDockModel()
{
	SBuildingHelpers::AddModel("Dock", 0x8000, {{20, 0, 512, 0, 128}, {21, 512, 0, 0, 64}, {22, 0, 0, 300, 0}}, 0);
}

/** Ticks of the miner's own step until @p done holds; answers the ticks taken (limit + 1 when it never did). */
template <class Done>
inline i32 RunMinerUntil(CMiner* miner, i32 limit, Done done)
{
	for (i32 tick = 1; tick <= limit; ++tick)
	{
		++GameTickCounter;
		miner->StepState();
		if (done())
		{
			return tick;
		}
	}
	return limit + 1;
}
