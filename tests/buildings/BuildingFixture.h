/** @file
 * A 64 x 64 level in slot 0 with player 0 (race 1) on it, models of one cell and of 2 x 2 cells, and a helper that
 * defines buildings by the words they need: the world in which the building tests place, power and link buildings.
 */
#pragma once

#include "ai/PlayerAI.h"
#include "buildings/Building.h"
#include "engine/model/Model.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "world/CellGrid.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"
#include "world/ParameterTable.h"

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

/** An anchor of a test model: slot number and offset in 1/256 cell (as seen at heading 64, where offsets are kept). */
struct SAnchor
{
	i32 slot;
	i16 x, y, z;
	u8 direction = 0; ///< added to the building's heading
};

/**
 * Records the owners' announcements while it lives: it stands in for the level players' listener and puts the one
 * before back on every way out of a test, failed assertions included.
 */
class CAnnouncementRecorder : public CLevelPlayerListener
{
public:
	CAnnouncementRecorder() : before(LevelPlayerListener) { LevelPlayerListener = this; }
	~CAnnouncementRecorder() override { LevelPlayerListener = before; }
	CAnnouncementRecorder(const CAnnouncementRecorder&) = delete;
	CAnnouncementRecorder& operator=(const CAnnouncementRecorder&) = delete;

	void ObjectTalk(CLevelPlayer*, CWorldObject*, CSoundPack*, i32, const CPosition*, i32) override {}
	i32 PlayerTalk(CLevelPlayer*, i32 index, const CPosition*, i32) override
	{
		talks.push_back(index);
		return 1;
	}
	void AttackNoted(CLevelPlayer*) override {}
	void ObjectChanged(CLevelPlayer*, CWorldObject*, i32) override {}
	void SupplyRequested(CLevelPlayer*, CWorldObject*, i32) override {}

	std::vector<i32> talks; ///< the announcement kinds, in order

private:
	CLevelPlayerListener* before;
};

class CBuildingWorldTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ParameterDatabase.Clear();
		ClearCellGrid();
		std::memset(FogPlane, 0, sizeof(FogPlane));
		level = new CLevelMap;
		level->x1 = 64;
		level->y1 = 64;
		ComputerPlayerMakers = PlayerAIMakers;
		player = new CPlayer;
		ASSERT_EQ(player->Setup(1, 1, 1, 1, "P"), 1);
		player->technologyRefresh = 0;
		PlayerTable[0] = player;
		ASSERT_EQ(AddLevel(level, 0, -1), 1);
		levelPlayer = player->levelPlayers[0];
		ASSERT_NE(levelPlayer, nullptr);
		AddModel("One", 0x8000, {}, 0);
		AddModel("Two", 0xCC00, {}, 0);
	}
	void TearDown() override
	{
		for (CWorldObject* object : objects)
		{
			if (object->flags & CWorldObject::eFlagAttached)
			{
				object->RemoveFromMap(0);
			}
		}
		for (CWorldObject* object : objects)
		{
			object->Release();
		}
		objects.clear();
		RemoveAllLevels();
		PlayerTable[0] = nullptr;
		ComputerPlayerMakers = SComputerPlayerMakers{};
		delete player;
		ClearModelCache();
		ClearCellGrid();
		ParameterDatabase.Clear();
	}

	/**
	 * A model of height @p height covering @p cells (4 x 4 cells, bit 15 - (x + 4 x row)) in every direction, the own
	 * cell at the top left, with @p anchors and @p frames frames on animation track 0 (its door) and track 2.
	 */
	static void AddModel(const char* name, u16 cells, std::initializer_list<SAnchor> anchors, i32 frames,
						 i16 height = 64)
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
			box = height;
		}
		model->FrameCounts = static_cast<u32>(frames) << 24 | static_cast<u32>(frames) << 8;
		for (const SAnchor& anchor : anchors)
		{
			model->Slots[anchor.slot] = CModelSlot{anchor.x, anchor.y, anchor.z, anchor.direction, 0};
		}
		AddModelToCache(model);
	}

	/** A building definition of @p kind in table @p table (race 1) with @p words (index, value) on top. */
	static i32 Define(u16 table, const char* name, i32 kind, const char* model,
					  const std::vector<std::pair<i32, i32>>& words = {}, i32 race = 1)
	{
		i32 values[82] = {};
		values[0] = 0x10101;
		values[7] = values[9] = values[11] = values[13] = -1;
		values[14] = values[17] = values[18] = 100;
		values[21] = 3;
		values[23] = values[25] = -1;
		for (i32 reference : {35, 37, 39, 41, 43, 46, 48, 50, 52, 55, 64, 68, 70})
		{
			values[reference] = -1;
		}
		values[CBuilding::eWordFoundationTerrain] = -1;
		values[CBuilding::eWordBuildingKind] = kind;
		for (const auto& [index, value] : words)
		{
			values[index] = value;
		}
		const i32 id = ParameterDatabase.AddRecord(table, name, values, 82, model);
		const_cast<CParameterTable*>(ParameterDatabase.GetTable(table))->race = race;
		return id;
	}

	/** A building of definition @p id for the level player (or none with @p owned false), kept by the fixture. */
	CBuilding* Make(i32 id, bool owned = true)
	{
		CWorldObject* object = CreateObjectFromDefinition(id, owned ? levelPlayer : nullptr, 0);
		EXPECT_NE(object, nullptr);
		if (!object)
		{
			return nullptr;
		}
		objects.push_back(object);
		return static_cast<CBuilding*>(object);
	}
	/** Make, then placed for play at cell (@p x, @p y) facing heading 64 (anchors as defined). */
	CBuilding* Place(i32 id, i32 x, i32 y, i32 levelNumber = 0)
	{
		CBuilding* building = Make(id);
		if (building)
		{
			(void)building->PlaceAtCell(x, y, levelNumber, 64, 1);
		}
		return building;
	}
	/** The owner's live power roots. */
	std::vector<CWorldObject*> Roots()
	{
		std::vector<CWorldObject*> roots;
		CLazyList* list = *levelPlayer->GetPowerSourceList();
		for (i32 i = 0; CWorldObject* entry = NextLiveObject(list, i); ++i)
		{
			roots.push_back(entry);
		}
		return roots;
	}

	CLevelMap* level = nullptr;
	CPlayer* player = nullptr;
	CLevelPlayer* levelPlayer = nullptr;
	std::vector<CWorldObject*> objects;
};
