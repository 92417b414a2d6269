/** @file
 * A data folder with the sample levels and their terrain set, a file system over it, the definitions the sample
 * missions name, and players 0 and 1: the world in which the level tests load, save and damage level files.
 */
#pragma once

#include "base/FileSystemFixture.h"
#include "base/MemoryStream.h"
#include "buildings/Building.h"
#include "databuilder/LevelData.h"
#include "editor/LevelObjectText.h"
#include "engine/model/Model.h"
#include "game/CustomGamePlayers.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "level/ObjectLines.h"
#include "level/TerrainSet.h"
#include "objects/PassiveObject.h"
#include "world/CellGrid.h"
#include "world/ObjectIdTable.h"
#include "world/ObjectOwner.h"
#include "world/ParameterDatabase.h"
#include "world/SearchResults.h"

#include <string>
#include <vector>

/** The decompressed body of a data file, or empty when it does not open. */
inline std::vector<u8> Body(const std::string& name)
{
	std::vector<u8> body;
	CDataFile file(name.c_str(), CStream::eModeRead);
	u8 byte = 0;
	for (file.ReadByte(byte); file.status == 0; file.ReadByte(byte))
	{
		body.push_back(byte);
	}
	return body;
}

class CLevelFixture : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		// The classes the sample missions make besides the active objects; naming their registration nodes links
		// them into the test program.
		const CClassRegistration* classes[] = {&CBuilding::classRegistration, &CPassiveObject::classRegistration};
		for (const CClassRegistration* registration : classes)
		{
			ASSERT_NE(registration, nullptr);
		}
		ClearCellGrid();
		ClearTerrainSet();
		WriteSamples();
		BuildDefault();
		CModel* model = new CModel;
		model->Name = "TestModel";
		model->BoxHeights[0] = 64;
		model->Footprint = 0x8000; // one cell, as a loaded model without boxes has
		AddModelToCache(model);
		u16 table = 0x60;
		for (const SLevelSampleDefinition& definition : LevelSampleDefinitions)
		{
			i32 words[40] = {};
			// Moving units need the script runtime; the level tests place plain active objects in their place.
			words[0] = static_cast<i32>(definition.classId == 0xC00101 ? 0x101 : definition.classId);
			words[7] = words[9] = words[11] = words[13] = -1;
			words[14] = 100; // hit points
			words[17] = 100;
			words[18] = 100;
			words[21] = 3;
			words[23] = words[25] = -1;
			for (i32 i = 0; i < 4; ++i)
			{
				words[27 + i] = 1;
			}
			words[CBuilding::eWordBuildingKind] = definition.buildingKind;
			if (std::string(definition.name) == "SampleBridge")
			{
				words[CMapObject::eWordFlags] |= CPassiveObject::eFlagBridge;
			}
			// Wall pieces join their neighbours.
			if (std::string(definition.name) == "SampleWall0")
			{
				words[CMapObject::eWordFlags] |= CPassiveObject::eFlagWall;
			}
			ParameterDatabase.AddRecord(table++, definition.name, words, 40, "TestModel");
		}
		MakeCustomGamePlayers();
		// The sample missions give objects to players by index, found as the program's start-up installs it.
		LevelFileOwnerSource = &FindLevelPlayerOwner;
		InstallObjectLineHooks();
	}

	void TearDown() override
	{
		RemoveAllLevels();
		SearchResults.SetSize(0, -1, 1);
		ClearObjectIdTable();
		ResetObjectIds();
		for (CPlayer*& player : PlayerTable)
		{
			delete player;
			player = nullptr;
		}
		ParameterDatabase.Clear();
		ClearModelCache();
		ClearTerrainSet();
		ClearCellGrid();
		LoadingDialogHooks = SLoadingDialogHooks{};
		LevelFileOwnerSource = nullptr;
		ObjectLineHooks = SObjectLineHooks{};
		CFileSystemFixture::TearDown();
	}

	/** Writes the sample levels into the data folder (again, undoing a test's damage). */
	void WriteSamples()
	{
		CDataSet data(DataRoot());
		AddLevelSamples(data);
		ASSERT_EQ(data.GetFailures(), 0);
	}

	/** Rebuilds the file system, so that files written or replaced on disc are found. */
	void Rescan() { BuildDefault(); }

	/** Writes a level file of the data folder anew: @p name with @p header and @p body (compressed). */
	void WriteLevelFile(const std::string& name, const SHeaderFields& header, const std::vector<u8>& body)
	{
		ASSERT_EQ(WriteFileBytes(DataFile(name), EncodeDataFile(header, body, true)), 1);
	}

	/** Header fields of a level file. */
	static SHeaderFields Header(const std::string& name, u32 value, const GUID& guid)
	{
		SHeaderFields fields;
		fields.name = name;
		fields.value = value;
		fields.hasGuid = true;
		fields.guid = guid;
		return fields;
	}

	/** Counts the live objects in the block lists of @p map. */
	static i32 CountObjects(const CLevelMap& map)
	{
		i32 count = 0;
		for (i32 by = map.y0 / 4; by < map.y1 / 4; ++by)
		{
			for (i32 bx = map.x0 / 4; bx < map.x1 / 4; ++bx)
			{
				const CBlockObjectList* list = BlockObjectLists[by * BlockGridSize + bx];
				count += list ? list->count : 0;
			}
		}
		return count;
	}

	/** The first object of the block lists whose position lies in cell (@p x, @p y) on @p level, or null. */
	static CWorldObject* ObjectAt(i32 x, i32 y, i32 level)
	{
		const CBlockObjectList* list = BlockObjectLists[BlockIndexOfCell(x, y)];
		for (i32 i = 0; list && i < list->count; ++i)
		{
			CWorldObject* object = list->items[i];
			if (object && object->position.x >> 8 == x && object->position.y >> 8 == y &&
				object->position.z >> 13 == level)
			{
				return object;
			}
		}
		return nullptr;
	}

	/** A checksum of the land grids, to show that a refused load changed nothing. */
	static u64 GridChecksum()
	{
		u64 sum = 0;
		for (i32 i = 0; i < GridCellCount; ++i)
		{
			sum = sum * 31 + TerrainHeights[i] + GroundHeights[i] * 3u + GroundHeights[GridCellCount + i] * 5u +
				  TunnelLayer[i] * 7u + CornerKindLayer[i] * 11u + ResourceLayer[i] * 13u + WaterLayer[i] * 17u +
				  CellWords[i] * 19u + TerrainTiles[i] * 23u;
		}
		return sum;
	}
};
