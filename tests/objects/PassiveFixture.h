/** @file
 * The passive objects' test world: the missile tests' world (raised ground, a 128 x 128 level, four players), a
 * one-cell piece model, and definitions of passive objects, mines, artefacts, effects, debris and spawners made from
 * the words a test names. Objects a test makes through Make are released at the end.
 */
#pragma once

#include "MissileFixture.h"
#include "base/LookupTables.h"
#include "base/MemoryBuffer.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "engine/model/Model.h"
#include "level/LevelMap.h"
#include "objects/PassiveObject.h"
#include "world/ParameterDatabase.h"

#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

class CPassiveWorldTest : public CMissileWorldTest
{
protected:
	typedef std::initializer_list<std::pair<i32, i32>> CWords;

	std::vector<CWorldObject*> made;

	void SetUp() override
	{
		CMissileWorldTest::SetUp();
		InitLookupTables();
		CModel* piece = new CModel;
		piece->Name = "PieceModel";
		piece->BoxHeights[0] = 64;
		piece->Footprint = 0x8000;
		for (u32& word : piece->FootprintWords)
		{
			word = 0x8000;
		}
		AddModelToCache(piece);
		CurrentLevel = map;
	}

	void TearDown() override
	{
		for (CWorldObject* object : made)
		{
			if (object->flags & CWorldObject::eFlagAttached)
			{
				object->RemoveFromMap(0);
			}
			object->Release();
		}
		made.clear();
		map->ClearSpawners();
		map->artefactRespawns.clear();
		CurrentLevel = nullptr;
		CMissileWorldTest::TearDown();
	}

	/** A definition of class @p classId in @p table with @p count words: every reference -1, @p words on top. */
	static i32 DefineObject(u16 table, const char* name, u32 classId, i32 count, CWords words)
	{
		std::vector<i32> values(static_cast<size_t>(count), 0);
		values[0] = static_cast<i32>(classId);
		for (i32 reference : {7, 9, 11, 13, 19, 23})
		{
			if (reference < count)
			{
				values[static_cast<size_t>(reference)] = -1;
			}
		}
		for (const auto& [index, value] : words)
		{
			values[static_cast<size_t>(index)] = value;
		}
		return ParameterDatabase.AddRecord(table, name, values.data(), count, "PieceModel");
	}

	/** A passive object definition of passive type @p type. */
	static i32 DefinePassive(u16 table, const char* name, i32 type, CWords words = {}, u32 classId = 0x201)
	{
		std::vector<std::pair<i32, i32>> all(words);
		all.emplace_back(CMapObject::eWordFlags, type);
		i32 values[28] = {};
		values[0] = static_cast<i32>(classId);
		for (i32 reference : {7, 9, 11, 13, 19, 23})
		{
			values[reference] = -1;
		}
		for (const auto& [index, value] : all)
		{
			values[index] = value;
		}
		return ParameterDatabase.AddRecord(table, name, values, 28, "PieceModel");
	}

	/** An object of @p definition, held by the test until TearDown. */
	template <class T>
	T* Make(i32 definition)
	{
		CWorldObject* object = CWorldObject::CreateObjectForDefinition(definition);
		EXPECT_NE(object, nullptr);
		T* typed = dynamic_cast<T*>(object);
		EXPECT_NE(typed, nullptr);
		if (object)
		{
			made.push_back(object);
		}
		return typed;
	}

	/** Writes @p object through an object archive and reads it back; the reading archive's Close answer in
	 * @p closed. The copy is held by the test. */
	template <class T>
	T* RoundTrip(CSerializable* object, i32& closed)
	{
		CBuffer bytes;
		{
			CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeWrite));
			archive.WriteObjectRef(object);
			EXPECT_EQ(archive.Close(), 1);
		}
		T* loaded = nullptr;
		{
			CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeRead));
			archive.ReadObjectRef(loaded);
			closed = archive.Close();
		}
		if constexpr (std::is_base_of_v<CWorldObject, T>)
		{
			if (loaded)
			{
				made.push_back(loaded);
			}
		}
		return loaded;
	}

	/** Counts the live objects of class @p classId standing in the block lists. */
	static i32 CountLive(u32 classId)
	{
		i32 count = 0;
		for (CBlockObjectList* list : BlockObjectLists)
		{
			for (i32 i = 0; list && i < list->count; ++i)
			{
				CWorldObject* object = list->items[i];
				if (object && (object->flags & CWorldObject::eFlagAttached) && object->GetTypeId() == classId)
				{
					++count;
				}
			}
		}
		return count;
	}
};
