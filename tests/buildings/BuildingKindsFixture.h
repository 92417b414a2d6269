/** @file
 * The building world of BuildingFixture.h with models whose animation tracks have chosen frame counts, a missile
 * definition and a helper that runs a building's work routine: the world of the tests of the single kinds' routines
 * (silos, teleports, domes, laser walls, owner change).
 */
#pragma once

#include "BuildingFixture.h"
#include "objects/Missile.h"
#include "world/ExperienceTable.h"

#include <cstring>

class CBuildingKindsTest : public CBuildingWorldTest
{
protected:
	void SetUp() override
	{
		CBuildingWorldTest::SetUp();
		std::memcpy(savedExperience, ExperienceTable, sizeof(savedExperience));
		std::memset(ExperienceTable, 0, sizeof(savedExperience));
	}
	void TearDown() override
	{
		std::memcpy(ExperienceTable, savedExperience, sizeof(savedExperience));
		CBuildingWorldTest::TearDown();
	}

	/** A model covering @p cells (as AddModel) whose tracks 0 to 3 have @p frames frames each, with @p anchors. */
	static void AddTrackModel(const char* name, u16 cells, std::initializer_list<SAnchor> anchors,
							  std::initializer_list<i32> frames)
	{
		CModel* model = new CModel;
		model->Name = name;
		model->Footprint = cells;
		for (u32& word : model->FootprintWords)
		{
			word = cells;
		}
		for (i16& box : model->BoxHeights)
		{
			box = 64;
		}
		i32 track = 0;
		for (i32 count : frames)
		{
			model->FrameCounts |= static_cast<u32>(count) << (8 * (3 - track));
			++track;
		}
		for (const SAnchor& anchor : anchors)
		{
			model->Slots[anchor.slot] = CModelSlot{anchor.x, anchor.y, anchor.z, anchor.direction, 0};
		}
		AddModelToCache(model);
	}

	/** A missile definition (table 40) of @p damage and @p range cells that flies straight. */
	static i32 DefineRocket(i32 damage, i32 range)
	{
		i32 values[36] = {};
		values[0] = 0x10401;
		values[7] = values[11] = values[13] = -1;
		values[CMissile::eWordTrail] = -1;
		values[25] = -1;
		values[CMissile::eWordImpactExplosion] = -1;
		values[CMissile::eWordFlightType] = 2;
		values[CMissile::eWordSpeed] = 64;
		values[CMissile::eWordRange] = range;
		values[CMissile::eWordDamage] = damage;
		return ParameterDatabase.AddRecord(40, "Rocket", values, 36, "One");
	}

	/** Runs @p building's work routine @p ticks times. */
	static void Work(CBuilding* building, i32 ticks = 1)
	{
		for (i32 i = 0; i < ticks; ++i)
		{
			building->RunTickRoutine();
		}
	}
	/** Runs the work routine until the work state is @p state, at most @p limit times; the runs it took, or -1. */
	static i32 WorkUntil(CBuilding* building, i32 state, i32 limit = 1000)
	{
		for (i32 i = 1; i <= limit; ++i)
		{
			building->RunTickRoutine();
			if (building->workState == state)
			{
				return i;
			}
		}
		return -1;
	}

	i32 savedExperience[ExperienceLevelCount][ExperienceValueCount] = {};
};
