// Mission files: starting, saving and listing levels.

#include "base/DataFile.h"
#include "base/FileSystem.h"
#include "base/StoredValues.h"
#include "base/Stream.h"
#include "game/Player.h"
#include "level/LandRows.h"
#include "level/LevelFiles.h"
#include "level/LevelMap.h"
#include "level/ObjectLines.h"
#include "level/PlayerBannerLoader.h"
#include "level/TerrainSet.h"
#include "world/CellGrid.h"
#include "world/CellQueries.h"
#include "world/LevelFile.h"
#include "world/MapObject.h"

#include <vector>

void (*PlayerBannerLoader)(const CPlayer* player) = nullptr;

namespace
{
/** Longest object line read from a mission file. */
constexpr u32 MaxObjectLineLength = 1024;

/** Load flags: resource scale and the flag that leaves out units, buildings and mines. */
enum : u32
{
	eLoadResourceScaleMask = 0xF,
	eLoadNoActives = 0x10,
};

/** Opens the loading dialog for slots 0 and 1 when none is open, and closes it again only when it opened it. */
class CLoadingDialogScope
{
public:
	explicit CLoadingDialogScope(i32 slot)
	{
		if ((slot == 0 || slot == 1) && LoadingDialogHooks.open &&
			!(LoadingDialogHooks.isOpen && LoadingDialogHooks.isOpen()))
		{
			LoadingDialogHooks.open();
			opened = true;
		}
	}
	~CLoadingDialogScope()
	{
		if (opened && LoadingDialogHooks.close)
		{
			LoadingDialogHooks.close();
		}
	}
	CLoadingDialogScope(const CLoadingDialogScope&) = delete;
	CLoadingDialogScope& operator=(const CLoadingDialogScope&) = delete;

private:
	bool opened = false;
};

/** Creates the players of the start points that do not exist yet (computer players). */
void CreateStartPointPlayers(const CLevelDescription& description)
{
	for (i32 i = 0; i < CLevelDescription::eStartPoints; ++i)
	{
		const CStartPoint& point = description.startPoints[i];
		if (!(point.flags & CStartPoint::eSet) || PlayerTable[i])
		{
			continue;
		}
		CPlayer* player = new CPlayer;
		player->number = i;
		player->ownBit = static_cast<u16>(1u << i);
		player->visionMask = player->ownBit;
		player->visionComplement = static_cast<u16>(~player->ownBit);
		player->race = static_cast<i32>((point.flags >> 2) & 3);
		player->kind = 2;
		PlayerTable[i] = player;
		if (PlayerBannerLoader)
		{
			PlayerBannerLoader(player);
		}
	}
}

/** The land changes of a mission body, read whole before any is applied. */
i32 ApplyMissionLandChanges(CLevelMap& map, CStream& stream)
{
	CLandRows changes(map.x1 - map.x0, map.y1 - map.y0);
	if (!changes.Read(stream))
	{
		return 0;
	}
	for (i32 row = 0; row < changes.height; ++row)
	{
		for (i32 column = 0; column < changes.width; ++column)
		{
			const i32 index = CellIndex(map.x0 + column, map.y0 + row);
			const size_t from = static_cast<size_t>(row * changes.width + column);
			TerrainHeights[index] = static_cast<u16>(TerrainHeights[index] + changes.heights[from]);
			GroundHeights[index] = TerrainHeights[index];
			TunnelLayer[index] = static_cast<u8>(TunnelLayer[index] + changes.tunnels[from]);
			GroundHeights[GridCellCount + index] = TunnelRockHeight;
			CornerKindLayer[index] = static_cast<u8>(CornerKindLayer[index] + changes.corners[from]);
			ResourceLayer[index] = static_cast<u8>(ResourceLayer[index] + changes.resources[from]);
			WaterLayer[index] = changes.water[from];
		}
	}
	map.seaLevel = static_cast<i32>(changes.seaLevel);
	return 1;
}

/** A placed object whose line named a building to link it with, and that building's cell. */
struct SLinkNote
{
	CRefHolder<CMapObject> object;
	i32 x, y, level;
};

/**
 * Links the noted buildings once every object of the mission exists: a teleport to the teleport in its link cell, a
 * module to the building in its link cell that takes modules of its definition. Only buildings of the same owner are
 * linked.
 */
void LinkNotedBuildings(const std::vector<SLinkNote>& notes)
{
	for (const SLinkNote& note : notes)
	{
		CMapObjectHolder holder;
		CMapObject* found = FindStaticObjectInCell(note.x, note.y, note.level, holder);
		if (!found || found == note.object.Get() || (found->GetTypeId() & 0x10101) != 0x10101 ||
			(note.object->GetTypeId() & 0x10101) != 0x10101 || found->GetLevelPlayer() != note.object->GetLevelPlayer())
		{
			continue;
		}
		note.object->LinkWithBuilding(found);
	}
}

/** Sum of the resource bytes of the level. */
i32 SumResources(const CLevelMap& map)
{
	i32 sum = 0;
	for (i32 y = map.y0; y < map.y1; ++y)
	{
		for (i32 x = map.x0; x < map.x1; ++x)
		{
			sum += ResourceLayer[CellIndex(x, y)];
		}
	}
	return sum;
}

/** The origin of a level of @p width x @p height in @p slot; false when the slot rules refuse it. */
bool ChooseOrigin(i32 slot, i32 width, i32 height, i32& ox, i32& oy)
{
	if (slot >= 1 && slot <= 3)
	{
		if (width != 64 || height != 80 || LevelTable[slot])
		{
			return false;
		}
		ox = 0;
		oy = 80 * (slot - 1);
		return true;
	}
	const bool extraLevels = LevelTable[1] || LevelTable[2] || LevelTable[3];
	if (extraLevels && width + 64 > GridSize)
	{
		return false;
	}
	if (LevelTable[0])
	{
		ox = LevelTable[0]->x0;
		oy = LevelTable[0]->y0;
		// The players of the new level (a custom game's, the editor's) are made before it is loaded: they stay.
		RemoveLevel(0, 1);
	}
	else
	{
		ox = extraLevels ? 64 : 0;
		oy = 0;
	}
	return ox + width <= GridSize && oy + height <= GridSize;
}
} // namespace

SObjectLineHooks ObjectLineHooks;

bool HasObjectLineHooks()
{
	return ObjectLineHooks.load && ObjectLineHooks.write && ObjectLineHooks.player;
}

u32 ReadMissionHead(CStream& stream, u32 headerValue, u32 version, CLevelDescription& description)
{
	const u32 type = ReadLevelFileType(stream, headerValue, eMissionFileType, eMissionFileTypeOld);
	if (!type || (version > 0xFFFF && (version >> 16) != (type >> 16)))
	{
		ReportLevelError("Mission file refused: type %08X", headerValue);
		return 0;
	}
	if (!description.Read(stream, (type & 0xFFFF0000u) | (version & 0xFFFF)) || description.width > GridSize ||
		description.height > GridSize)
	{
		ReportLevelError("Mission file refused: damaged description");
		return 0;
	}
	return type;
}

i32 StartLevel(const GUID& guid, CScriptInstance* missionScript, u32 version, i32 slot, i32 localPlayer)
{
	if (slot < 0 || slot >= MaxLevelSlots)
	{
		return 0;
	}
	CLoadingDialogScope dialog(slot);
	CDataFile mission;
	CFileInfo missionInfo;
	if (!OpenLevelFileByGuid(mission, eMissionFile, guid, missionInfo))
	{
		ReportLevelError("Mission file not found");
		return 0;
	}
	CLevelDescription description;
	const u32 missionType = ReadMissionHead(mission, missionInfo.value, version, description);
	if (!missionType)
	{
		return 0;
	}
	CDataFile land;
	CFileInfo landInfo;
	i32 width = 0;
	i32 height = 0;
	if (!OpenLevelFileByGuid(land, eLandFile, description.landGuid, landInfo))
	{
		ReportLevelError("Land file of \"%s\" not found", description.name.Text());
		return 0;
	}
	const u32 landType = ReadLandHead(land, landInfo.value, width, height);
	if (!landType || width != description.width || height != description.height)
	{
		ReportLevelError("Land file refused: its size differs from the mission's");
		return 0;
	}
	i32 ox = 0;
	i32 oy = 0;
	if (!ChooseOrigin(slot, width, height, ox, oy))
	{
		ReportLevelError("Level refused: %d x %d does not fit slot %d", width, height, slot);
		return 0;
	}
	CLevelMap* map = new CLevelMap(&description);
	if (!map->LoadLand(land, description.landGuid, width, height, (landType & 0xFFFF0000u) | (version & 0xFFFF), ox, oy,
					   slot))
	{
		delete map;
		return 0;
	}
	land.Close();
	if (slot != 0 || LevelTable[1])
	{
		CreateStartPointPlayers(map->description);
	}
	if (!AddLevel(map, slot, localPlayer))
	{
		delete map;
		return 0;
	}
	SetLevelFileMode(1, slot);
	const i32 result = map->ReadMissionBody(mission, (missionType & 0xFFFF0000u) | (version & 0xFFFF));
	SetLevelFileMode(0, GetCurrentLevelSlot());
	if (!result)
	{
		// A damaged body leaves nothing half loaded behind.
		ReportLevelError("Mission file refused: damaged body");
		RemoveLevel(slot);
	}
	else if (missionScript && LevelTableHooks.missionScript)
	{
		LevelTableHooks.missionScript(map, slot, missionScript);
	}
	return result;
}

i32 CLevelMap::ReadMissionBody(CStream& stream, u32 loadFlags)
{
	u16 form = 0;
	stream.Read(&form, 2);
	if (stream.status != 0 || (form != 0 && !ApplyMissionLandChanges(*this, stream)))
	{
		return 0;
	}
	if (!ReadMarkPoints(stream))
	{
		return 0;
	}
	const u32 scale = loadFlags & eLoadResourceScaleMask;
	if (scale != 15)
	{
		for (i32 y = y0; y < y1; ++y)
		{
			for (i32 x = x0; x < x1; ++x)
			{
				u8& resource = ResourceLayer[CellIndex(x, y)];
				resource = static_cast<u8>(resource * scale / 15);
			}
		}
		description.totalResources = SumResources(*this);
	}
	RebuildCellGrid(eRebuildReset | eRebuildHoldUpdates);
	char line[MaxObjectLineLength + 1];
	std::vector<SLinkNote> notes;
	for (;;)
	{
		// The list ends with a line of length 0, or with the file where a line would begin: missing lines simply
		// end the list. A file that ends inside a line (its length or its characters) was cut, and is refused whole.
		u8 first = 0;
		stream.ReadByte(first);
		if (stream.status == CStream::eStatusEnd)
		{
			break;
		}
		u8 rest[3] = {};
		stream.Read(rest, 3);
		if (stream.status != 0)
		{
			return 0;
		}
		const u32 length = first | (static_cast<u32>(rest[0]) << 8) | (static_cast<u32>(rest[1]) << 16) |
						   (static_cast<u32>(rest[2]) << 24);
		if (length == 0)
		{
			break;
		}
		if (length > MaxObjectLineLength)
		{
			ReportLevelError("Mission file refused: object line of %u bytes", length);
			return 0;
		}
		stream.Read(line, length);
		if (stream.status != 0)
		{
			return 0;
		}
		line[length] = 0;
		if (!HasObjectLineHooks())
		{
			ReportLevelError("Mission file refused: no reader of object lines is installed");
			return 0;
		}
		i32 linkX = -1;
		i32 linkY = -1;
		i32 linkLevel = -1;
		CWorldObject* object =
			ObjectLineHooks.load(line, (loadFlags & eLoadNoActives) ? 1 : 0, linkX, linkY, linkLevel);
		if (object && linkX != -1 && (object->GetTypeId() & 1))
		{
			CMapObject* placed = static_cast<CMapObject*>(object);
			placed->AddRef();
			notes.push_back(SLinkNote{CRefHolder<CMapObject>(placed), linkX, linkY, linkLevel});
		}
	}
	LinkNotedBuildings(notes);
	notes.clear();
	return RebuildCellGrid(0);
}

i32 CLevelMap::WriteMissionBody(CStream& stream)
{
	// Without the writer the mission would lose its objects.
	if (!HasObjectLineHooks())
	{
		return 0;
	}
	for (i32 i = 0; i < CLevelDescription::eStartPoints; ++i)
	{
		CStartPoint& point = description.startPoints[i];
		const i32 race = PlayerTable[i] ? (PlayerTable[i]->race & 3) : 0;
		point.flags = (point.flags & ~(CStartPoint::eOwnsObjects | 0xCu)) | static_cast<u32>(race << 2);
	}
	CCountedString line;
	for (i32 pass = 0; pass < 2; ++pass)
	{
		for (i32 by = y0 / 4; by < y1 / 4; ++by)
		{
			for (i32 bx = x0 / 4; bx < x1 / 4; ++bx)
			{
				const CBlockObjectList* list = BlockObjectLists[by * BlockGridSize + bx];
				for (i32 i = 0; list && i < list->count; ++i)
				{
					CWorldObject* object = list->items[i];
					if (!object || !(object->flags & 1) || object->carrier)
					{
						continue;
					}
					if (pass == 0)
					{
						const i32 player = ObjectLineHooks.player(object);
						if (player >= 0)
						{
							description.startPoints[player].flags |= CStartPoint::eOwnsObjects;
						}
						continue;
					}
					if (ObjectLineHooks.write(object, x0, y0, line))
					{
						WriteCountedString(stream, line);
					}
				}
			}
		}
		if (pass == 0)
		{
			description.totalResources = SumResources(*this);
			if (!description.Write(stream))
			{
				return 0;
			}
			const u16 form = 0;
			stream.Write(&form, 2);
			if (!WriteMarkPoints(stream))
			{
				return 0;
			}
		}
	}
	const u32 end = 0;
	stream.Write(&end, 4);
	return stream.status == 0 ? 1 : 0;
}

i32 SaveLevel(const char* name, const GUID& guid, u32 version)
{
	CLevelMap* map = CurrentLevel;
	CCountedString fileName;
	if (!map || !MakeLevelFileName(fileName, eMissionFile, name))
	{
		ReportLevelError("Level not saved: \"%s\" is not a file name", name ? name : "");
		return 0;
	}
	// Checked before the land is written: a land saved without its mission would take a new GUID the old mission
	// does not name.
	if (!HasObjectLineHooks())
	{
		ReportLevelError("Level not saved: no writer of object lines is installed");
		return 0;
	}
	const u32 type = version > 0xFFFF ? ((version & 0xFFFF0000u) | 0x444Du) : eMissionFileType;
	GUID missionGuid = guid;
	if (IsNullGuid(missionGuid) && !CreateLevelGuid(missionGuid))
	{
		return 0;
	}
	CCountedString landName;
	if (IsNullGuid(map->description.landGuid))
	{
		landName = name;
	}
	else
	{
		LevelFileBaseName(landName, map->description.landGuid);
		if (landName.IsEmpty())
		{
			landName = name;
		}
	}
	if (!map->SaveLand(landName.Text(), GUID{}, version))
	{
		return 0;
	}
	CDataFile file(fileName.Text(), CStream::eModeWrite | (6u << CStream::eModeLevelShift));
	if (file.status != 0)
	{
		return 0;
	}
	file.WriteHeader(&missionGuid, name, type, 1);
	SetLevelFileMode(1, FindLevelSlot(map));
	const i32 result = map->WriteMissionBody(file);
	SetLevelFileMode(0, FindLevelSlot(CurrentLevel));
	return result && file.Close() ? 1 : 0;
}

i32 ReadLevelHeaders(const GUID& guid, CLevelHeader& header, u32 version)
{
	CDataFile mission;
	CFileInfo missionInfo;
	if (!OpenLevelFileByGuid(mission, eMissionFile, guid, missionInfo) ||
		!ReadMissionHead(mission, missionInfo.value, version, header))
	{
		return 0;
	}
	mission.Close();
	CDataFile land;
	CFileInfo landInfo;
	i32 width = 0;
	i32 height = 0;
	if (!OpenLevelFileByGuid(land, eLandFile, header.landGuid, landInfo))
	{
		return 0;
	}
	const u32 landType = ReadLandHead(land, landInfo.value, width, height);
	u32 border = 0;
	land.Read(&border, 4);
	if (!landType || width != header.width || height != header.height || border >= static_cast<u32>(width / 2) ||
		border >= static_cast<u32>(height / 2))
	{
		return 0;
	}
	ReadCountedString(land, header.levelName);
	if ((landType >> 24) == 3)
	{
		CCountedString terrainName;
		ReadCountedString(land, terrainName);
		if (land.status != 0 || !FindLevelFileGuid(eTerrainSetFile, terrainName.Text(), header.terrainSetGuid))
		{
			return 0;
		}
	}
	else
	{
		ReadGuid(header.terrainSetGuid, land);
	}
	if (land.status != 0)
	{
		return 0;
	}
	CDataFile terrain;
	CFileInfo terrainInfo;
	if (!OpenLevelFileByGuid(terrain, eTerrainSetFile, header.terrainSetGuid, terrainInfo) ||
		terrainInfo.value != eTerrainSetFileType)
	{
		return 0;
	}
	header.terrainSetName = terrainInfo.headerName;
	terrain.ReadByte(header.terrainKind);
	return terrain.status == 0 ? 1 : 0;
}
