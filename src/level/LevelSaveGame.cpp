// The level's part of a save game.

#include "base/ObjectArchive.h"
#include "base/Stream.h"
#include "level/LevelFiles.h"
#include "level/LevelMap.h"
#include "level/LevelSpawner.h"
#include "world/CellGrid.h"
#include "world/MapObject.h"

namespace
{
/** Most objects one block list may hold in a save game (a block has 16 cells on two levels). */
constexpr u32 MaxBlockListLength = 4096;

/** The level's plain state words, in their saved order: nine settings, then the temperature and the wind. */
template <class Visit>
void ForEachStateWord(CLevelMap& map, Visit visit)
{
	i32* words[] = {&map.minimapZoom,  reinterpret_cast<i32*>(&map.mapFlags),
					&map.seaLevel,     &map.heightBand,
					&map.borderWidth,  &map.editorSetting,
					&map.editorWindow, &map.tickCount,
					&map.landNotSaved, &map.temperature,
					&map.wind[0],      &map.wind[1],
					&map.wind[2],      &map.wind[3],
					&map.wind[4],      &map.wind[5]};
	for (i32* word : words)
	{
		visit(*word);
	}
}

/** Most entries of the saved spawner list and of the artefacts waiting to come back. */
constexpr u32 MaxPendingEntries = CLevelMap::eMaxSpawners;

/** Writes the head of a saved list (u32 count, i32 grow step -1). */
void WriteListHead(CStream& stream, size_t size)
{
	const u32 count = static_cast<u32>(size);
	const i32 growBy = -1;
	stream.Write(&count, 4).Write(&growBy, 4);
}

/** Reads the head of a saved list; 0 for a failed read or a count above MaxPendingEntries. */
bool ReadListHead(CStream& stream, u32& count)
{
	i32 growBy = 0;
	stream.Read(&count, 4).Read(&growBy, 4);
	return stream.status == 0 && count <= MaxPendingEntries;
}

/** Fails a load: status 2 (bad data) unless the stream failed already; answers 0. */
int Refuse(CStream& stream, const char* what)
{
	if (stream.status == 0)
	{
		stream.status = CStream::eStatusBadData;
	}
	ReportLevelError("Saved level refused: %s", what);
	return 0;
}
} // namespace

int CLevelMap::Save(CStream& stream)
{
	if (!CFlaggedSerializable::Save(stream))
	{
		return 0;
	}
	stream.Write(&x0, 4).Write(&y0, 4).Write(&x1, 4).Write(&y1, 4);
	if (!description.Write(stream))
	{
		return 0;
	}
	CCountedString landName;
	LevelFileBaseName(landName, description.landGuid);
	WriteCountedString(stream, landName);
	if (!WriteLandChanges(stream, landName.Text()))
	{
		return Refuse(stream, "its land file is missing");
	}
	// The tile words of the rectangle, row by row: the cells' diagonals, and the tiles that later changes keep.
	for (i32 y = y0; y < y1; ++y)
	{
		for (i32 x = x0; x < x1; ++x)
		{
			const u16 tile = static_cast<u16>(TerrainTiles[CellIndex(x, y)]);
			stream.Write(&tile, 2);
		}
	}
	for (i32 by = y0 / 4; by < y1 / 4; ++by)
	{
		for (i32 bx = x0 / 4; bx < x1 / 4; ++bx)
		{
			const CBlockObjectList* list = BlockObjectLists[by * BlockGridSize + bx];
			stream.WriteByte(list ? 1 : 0);
			if (!list)
			{
				continue;
			}
			const u32 count = static_cast<u32>(list->count);
			const i32 growBy = -1;
			stream.Write(&count, 4).Write(&growBy, 4);
			for (i32 i = 0; i < list->count; ++i)
			{
				CObjectArchive::WriteRef(stream, list->items[i]);
			}
		}
	}
	// The state: name, the mission script (not kept by the level yet: a null reference), the words, the weather,
	// the mark points, the artefacts waiting to come back and the spawners, words A and B.
	WriteCountedString(stream, name);
	CObjectArchive::WriteRef(stream, nullptr);
	ForEachStateWord(*this, [&stream](i32& word) { stream.Write(&word, 4); });
	weather.Save(stream);
	const u32 points = static_cast<u32>(CountPoints());
	stream.Write(&points, 4);
	for (const CDynArray<SMarkPoint>& chain : markPoints)
	{
		for (i32 i = chain.count - 1; i >= 0; --i)
		{
			stream.Write(&chain.items[i].id, 4).Write(&chain.items[i].packed, 4);
		}
	}
	// The artefacts waiting to come back (seven words each), then the spawners.
	WriteListHead(stream, artefactRespawns.size());
	for (const SArtefactRespawn& entry : artefactRespawns)
	{
		stream.Write(&entry, sizeof(entry));
	}
	WriteListHead(stream, spawners.size());
	for (CLevelSpawner* spawner : spawners)
	{
		CObjectArchive::WriteRef(stream, spawner);
	}
	stream.Write(&wordA, 4).Write(&wordB, 4);
	return stream.status == 0 ? 1 : 0;
}

int CLevelMap::Load(CStream& stream)
{
	if (!CFlaggedSerializable::Load(stream))
	{
		return 0;
	}
	i32 rect[4] = {};
	stream.Read(rect, sizeof(rect));
	// The rectangle drives every block and cell loop below: it must be one that AddLevel would take.
	if (stream.status != 0 || !IsValidLevelRect(rect[0], rect[1], rect[2], rect[3]))
	{
		return Refuse(stream, "its rectangle lies outside the grid");
	}
	if (!description.Read(stream, eMissionFileType & 0xFFFF0000u))
	{
		return Refuse(stream, "its description is damaged");
	}
	CCountedString landName;
	ReadCountedString(stream, landName);
	if (stream.status != 0 || !IsSafeLevelName(landName))
	{
		return Refuse(stream, "its land name is not a file name");
	}
	FindLevelFileGuid(eLandFile, landName.Text(), description.landGuid);
	x0 = rect[0];
	y0 = rect[1];
	x1 = rect[2];
	y1 = rect[3];
	if (!ReadLandChanges(stream, landName.Text()))
	{
		return Refuse(stream, "its land cannot be read");
	}
	savedTiles.assign(static_cast<size_t>(x1 - x0) * static_cast<size_t>(y1 - y0), 0);
	stream.Read(savedTiles.data(), static_cast<u32>(savedTiles.size() * 2));
	if (stream.status != 0)
	{
		savedTiles.clear();
		return Refuse(stream, "its terrain tiles are cut short");
	}
	for (i32 by = y0 / 4; by < y1 / 4; ++by)
	{
		for (i32 bx = x0 / 4; bx < x1 / 4; ++bx)
		{
			u8 present = 0;
			stream.ReadByte(present);
			if (stream.status != 0)
			{
				return Refuse(stream, "its block lists are cut short");
			}
			if (!present)
			{
				continue;
			}
			u32 count = 0;
			i32 growBy = 0;
			stream.Read(&count, 4).Read(&growBy, 4);
			if (stream.status != 0 || count > MaxBlockListLength)
			{
				return Refuse(stream, "a block list is too long");
			}
			CBlockObjectList*& list = BlockObjectLists[by * BlockGridSize + bx];
			if (!list)
			{
				list = new CBlockObjectList;
			}
			for (u32 i = 0; i < count && stream.status == 0; ++i)
			{
				CWorldObject* object = nullptr;
				CObjectArchive::ReadRef(stream, object);
				if (object)
				{
					list->Add(object);
				}
			}
		}
	}
	ReadCountedString(stream, name);
	CSharedObject* script = nullptr;
	CObjectArchive::ReadRef(stream, script);
	if (script)
	{
		script->Release();
		return Refuse(stream, "it holds a mission script, which the level does not keep yet");
	}
	ForEachStateWord(*this, [&stream](i32& word) { stream.Read(&word, 4); });
	if (stream.status != 0 || !weather.Load(stream))
	{
		return Refuse(stream, "its weather is damaged");
	}
	u32 points = 0;
	stream.Read(&points, 4);
	if (stream.status != 0 || points > 0xFFFF)
	{
		return Refuse(stream, "too many mark points");
	}
	for (u32 i = 0; i < points && stream.status == 0; ++i)
	{
		u32 id = 0;
		u32 packed = 0;
		stream.Read(&id, 4).Read(&packed, 4);
		SetPackedPoint(id, packed);
	}
	u32 count = 0;
	if (!ReadListHead(stream, count))
	{
		return Refuse(stream, "too many artefacts wait to come back");
	}
	artefactRespawns.clear();
	for (u32 i = 0; i < count && stream.status == 0; ++i)
	{
		SArtefactRespawn entry{};
		stream.Read(&entry, sizeof(entry));
		artefactRespawns.push_back(entry);
	}
	if (!ReadListHead(stream, count))
	{
		return Refuse(stream, "too many spawners");
	}
	ClearSpawners();
	for (u32 i = 0; i < count && stream.status == 0; ++i)
	{
		CLevelSpawner* spawner = nullptr;
		CObjectArchive::ReadRef(stream, spawner);
		if (spawner)
		{
			// The list keeps the reference the archive gave.
			spawners.push_back(spawner);
		}
	}
	stream.Read(&wordA, 4).Read(&wordB, 4);
	return stream.status == 0 ? 1 : 0;
}

i32 CLevelMap::PlaceLoadedObjects()
{
	RebuildCellGrid(eRebuildReset | eRebuildSkipTerrain | eRebuildHoldUpdates);
	weather.ResetMarks();
	// Moving units take their ids after every other object.
	for (const bool movingUnits : {false, true})
	{
		for (i32 by = y0 / 4; by < y1 / 4; ++by)
		{
			for (i32 bx = x0 / 4; bx < x1 / 4; ++bx)
			{
				CBlockObjectList* list = BlockObjectLists[by * BlockGridSize + bx];
				for (i32 i = 0; list && i < list->count;)
				{
					CWorldObject* object = list->items[i];
					if (!object || !(object->flags & 1))
					{
						RemoveBlockListEntry(*list, i);
						continue;
					}
					const u32 classId = object->GetTypeId();
					if (!object->carrier && (classId & 1) && ((classId & 0xC00101) == 0xC00101) == movingUnits)
					{
						CMapObject* mapObject = static_cast<CMapObject*>(object);
						mapObject->RegisterId();
						// The active objects count their presence again as they register; the neutral objects that
						// count one (walls, bridge pieces, containers) are counted here, as they were when placed.
						if ((classId & 0x101) != 0x101 && (object->flags & CWorldObject::eFlagOnGrid))
						{
							(void)mapObject->AddPresence();
						}
					}
					++i;
				}
			}
		}
	}
	const i32 rebuilt = RebuildCellGrid(0);
	savedTiles.clear();
	savedTiles.shrink_to_fit();
	return rebuilt;
}

void CLevelMap::FinishLoadedObjects()
{
	for (i32 by = y0 / 4; by < y1 / 4; ++by)
	{
		for (i32 bx = x0 / 4; bx < x1 / 4; ++bx)
		{
			const CBlockObjectList* list = BlockObjectLists[by * BlockGridSize + bx];
			for (i32 i = 0; list && i < list->count; ++i)
			{
				CWorldObject* object = list->items[i];
				if (object && (object->flags & 1) && (object->GetTypeId() & 1))
				{
					static_cast<CMapObject*>(object)->AfterLevelsPlaced();
				}
			}
		}
	}
}
