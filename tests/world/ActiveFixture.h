/** @file
 * A small world for the active-object tests: definitions, a model, one level map, four players on it, the cell grid,
 * the circle table and the experience table, and a listener that records what the level-players are asked to say.
 *
 * Players: 0 and 1 are allies; 2 is the enemy of both; 3 is neutral to everybody.
 */
#pragma once

#include "ai/PlayerAI.h"
#include "app/GameThread.h"
#include "engine/model/Model.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "world/Active.h"
#include "world/CellGrid.h"
#include "world/ExperienceTable.h"
#include "world/GameRandom.h"
#include "world/LocalView.h"
#include "world/ObjectIdTable.h"
#include "world/ParameterDatabase.h"
#include "world/SearchResults.h"
#include "world/SightCircles.h"
#include "world/SoundPack.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

/** One thing a level-player was asked to say or show. */
struct CTalkEvent
{
	std::string what; ///< "object", "player", "attack", "changed", "supply"
	i32 player;       ///< the level-player's player number
	i32 index;        ///< talk index or change kind
	i32 arg;          ///< health state (object talk) or delayed flag (player talk)
	bool positioned;  ///< talk at a position

	bool operator==(const CTalkEvent& other) const
	{
		return what == other.what && player == other.player && index == other.index && arg == other.arg &&
			   positioned == other.positioned;
	}
};

inline std::ostream& operator<<(std::ostream& out, const CTalkEvent& event)
{
	return out << "{" << event.what << ", player " << event.player << ", " << event.index << ", " << event.arg << ", "
			   << (event.positioned ? "at" : "-") << "}";
}

/** Records every request of the level-players. */
class CRecordingListener : public CLevelPlayerListener
{
public:
	std::vector<CTalkEvent> events;
	i32 playerTalkAnswer = 1;

	void ObjectTalk(CLevelPlayer* levelPlayer, CWorldObject*, CSoundPack*, i32 index, const CPosition* at,
					i32 arg) override
	{
		events.push_back({"object", levelPlayer->playerNumber, index, arg, at != nullptr});
	}
	i32 PlayerTalk(CLevelPlayer* levelPlayer, i32 index, const CPosition* at, i32 delayed) override
	{
		events.push_back({"player", levelPlayer->playerNumber, index, delayed, at != nullptr});
		return playerTalkAnswer;
	}
	void AttackNoted(CLevelPlayer* levelPlayer) override
	{
		events.push_back({"attack", levelPlayer->playerNumber, 0, 0, false});
	}
	void ObjectChanged(CLevelPlayer* levelPlayer, CWorldObject*, i32 kind) override
	{
		events.push_back({"changed", levelPlayer->playerNumber, kind, 0, false});
	}
	void SupplyRequested(CLevelPlayer* levelPlayer, CWorldObject*, i32 arg) override
	{
		events.push_back({"supply", levelPlayer->playerNumber, 0, arg, false});
	}
};

/** Words of a test definition of an active object. */
struct CActiveDefinition
{
	u32 classId = 0x101;
	i32 hitPoints = 100;
	i32 regeneration = 0;
	i32 armour = 0;
	i32 capacity = 100;
	i32 threshold = 100;
	i32 recovers = 0;
	i32 sight = 3;
	i32 voice = -1;
	i32 shieldTable = -1;
	i32 shieldMaxVersion = 0;
	i32 slots[4] = {1, 1, 1, 1};
	i32 chassis = 0;
	i32 interfaceModel = 0; ///< the version of the view record of its previews
	i32 remains = -1;       ///< the definition of what it leaves when destroyed
	const char* model = "TestModel";
};

/** The test world. Tests make objects with MakeActive, which places them and keeps them until TearDown. */
class CActiveWorldTest : public ::testing::Test
{
protected:
	static constexpr u16 ExperienceTableId = 0x70;
	static constexpr i32 VoicePackId = 0x00710000;

	CLevelMap* map = nullptr;
	CPlayer* players[4] = {};
	CLevelPlayer* levelPlayers[4] = {};
	CRecordingListener listener;
	i32 unitDefinition = -1;
	std::vector<CActive*> objects;

	void SetUp() override
	{
		ClearCellGrid();
		ComputerPlayerMakers = PlayerAIMakers;
		GameTickCounter = 0;
		SetGameRandomSeed(1);
		LocalViewMask = 0;
		BuildSightCircles();

		CModel* model = new CModel;
		model->Name = "TestModel";
		model->BoxHeights[0] = 64;
		model->Footprint = 0x8000; // one cell, as a loaded model without boxes has
		AddModelToCache(model);
		CSoundPack* voice = new CSoundPack;
		voice->recordId = VoicePackId;
		AddSoundPackToCache(voice);

		// Experience rows: level n raises the maximum hit points by 10 n percent, the sight by n / 4 blocks and the
		// fire range by n cells.
		for (i32 level = 0; level < ExperienceLevelCount; ++level)
		{
			const i32 words[6] = {0, 10 * level, 0, 0, level / 4, level};
			const i32 id = ParameterDatabase.AddRecord(ExperienceTableId,
													   ("Experience" + std::to_string(level)).c_str(), words, 6, "");
			if (level == 0)
			{
				ParameterDatabase.SetSpecialUpdateId(9, id);
			}
		}
		LoadExperienceTable();
		unitDefinition = Define("Unit", CActiveDefinition{});

		map = new CLevelMap;
		map->x0 = 0;
		map->y0 = 0;
		map->x1 = 128;
		map->y1 = 128;
		map->temperature = 0;
		LevelTable[0] = map;
		const u16 vision[4] = {0x0003, 0x0003, 0x0004, 0x0008};
		const u16 enemies[4] = {0x0004, 0x0004, 0x0003, 0x0000};
		const u16 neutrals[4] = {0x0008, 0x0008, 0x0008, 0x0007};
		for (i32 n = 0; n < 4; ++n)
		{
			CPlayer* player = new CPlayer;
			player->number = n;
			player->ownBit = static_cast<u16>(1u << n);
			player->visionMask = vision[n];
			player->allyMask = static_cast<u16>(vision[n] & ~player->ownBit);
			player->visionComplement = static_cast<u16>(~vision[n]);
			player->enemyMask = enemies[n];
			player->neutralMask = neutrals[n];
			player->voice = 1;
			CLevelPlayer* levelPlayer = new CLevelPlayer;
			levelPlayer->player = player;
			levelPlayer->playerNumber = n;
			levelPlayer->ownBit = player->ownBit;
			levelPlayer->levelMap = map;
			levelPlayer->colour = static_cast<u8>(10 + n);
			levelPlayer->visionMask = vision[n];
			levelPlayer->money = 1000;
			player->levelPlayers[0] = levelPlayer;
			players[n] = player;
			levelPlayers[n] = levelPlayer;
			PlayerTable[n] = player;
		}
		LevelPlayerListener = &listener;
	}

	/** Takes every object off the map and lets go of it; empties the search results, the id table and the grid. */
	void RemoveAllObjects()
	{
		SearchResults.SetSize(0, -1, 1);
		for (CActive* object : objects)
		{
			object->RemoveFromMap(0);
			object->Release();
		}
		objects.clear();
		ClearObjectIdTable();
		ResetObjectIds();
		ClearCellGrid();
	}

	void TearDown() override
	{
		RemoveAllObjects();
		LevelPlayerListener = nullptr;
		ComputerPlayerMakers = SComputerPlayerMakers{};
		for (i32 n = 0; n < 4; ++n)
		{
			PlayerTable[n] = nullptr;
			delete players[n]; // and its level-player
		}
		LevelTable[0] = nullptr;
		delete map;
		ParameterDatabase.Clear();
		for (i32 n = 0; n < ParameterDatabase.eSpecialUpdateCount; ++n)
		{
			ParameterDatabase.SetSpecialUpdateId(n, -1);
		}
		for (auto& row : ExperienceTable)
		{
			for (i32& value : row)
			{
				value = 0;
			}
		}
		ClearModelCache();
		ClearSoundPackCache();
		GameTickCounter = 0;
		LocalViewMask = 0;
		SetGameRandomSeed(1);
	}

	/** Adds a definition of an active object; answers its record id. */
	i32 Define(const char* name, const CActiveDefinition& d, u16 table = 0x60)
	{
		i32 words[40] = {};
		words[0] = static_cast<i32>(d.classId);
		words[3] = d.interfaceModel;
		words[7] = -1;
		words[9] = -1;
		words[11] = -1;
		words[13] = d.remains;
		words[14] = d.hitPoints;
		words[15] = d.regeneration;
		words[16] = d.armour;
		words[17] = d.capacity;
		words[18] = d.threshold;
		words[19] = d.recovers;
		words[21] = d.sight;
		words[23] = d.voice;
		words[25] = d.shieldTable;
		words[26] = d.shieldMaxVersion;
		for (i32 i = 0; i < 4; ++i)
		{
			words[27 + i] = d.slots[i];
		}
		words[38] = d.chassis;
		if ((d.classId & 0xc00101) == 0xc00101)
		{
			// Moving units cross every terrain class (step times of classes 0..5 and of flight).
			for (i32 i = 31; i < 38; ++i)
			{
				words[i] = 16;
			}
		}
		return ParameterDatabase.AddRecord(table, name, words, 40, d.model);
	}

	/** Makes an object of class T from @p definition for player @p player at cell (@p x, @p y) of @p level; the test
	 * keeps it until TearDown. Not placed when @p place is false. */
	template <class T = CActive>
	T* MakeActive(i32 definition, i32 player, i32 x, i32 y, i32 level = 0, bool place = true)
	{
		T* object = new T;
		EXPECT_EQ(object->InitFromDefinition(definition), 1);
		if (player >= 0)
		{
			object->SetLevelPlayer(levelPlayers[player]);
		}
		object->Setup(-1);
		if (place)
		{
			object->PlaceAtCell(x, y, level, 0, 1);
		}
		objects.push_back(object);
		return object;
	}
};
