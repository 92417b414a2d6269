#include "app/LevelFile.h"

#include "base/CountedString.h"
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "game/ParameterDatabase.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "objects/PassiveObject.h"
#include "world/Active.h"
#include "world/CellQueries.h"
#include "world/MapObject.h"
#include "world/ObjectCreation.h"

#include <cstdio>
#include <cstring>

namespace
{
int levelFileMode = 0;
i32 levelFileSlot = 0;
} // namespace

int IsLevelFileMode()
{
	return levelFileMode;
}

i32 GetLevelFileSlot()
{
	return levelFileSlot;
}

void SetLevelFileMode(int on, i32 slot)
{
	levelFileMode = on ? 1 : 0;
	levelFileSlot = slot;
}

namespace
{
/** Room for one written object line. */
constexpr size_t MaxObjectLineText = 512;

/** Class-id tests of the object lines. */
bool IsOfClass(u32 classId, u32 mask)
{
	return (classId & mask) == mask;
}

i32 Clamp(i32 value, i32 low, i32 high)
{
	return value < low ? low : (value > high ? high : value);
}

/** The level whose file is read or written: the level-file slot's, else the current level. */
CLevelMap* LineLevel()
{
	CLevelMap* map = IsLevelFileMode() ? GetLevelMapInSlot(GetLevelFileSlot()) : nullptr;
	return map ? map : CurrentLevel;
}

/** Hands the creation reference of a placed @p object to the block list and answers it; null when it did not get
 * onto the grid (the object is then gone). */
CWorldObject* HandOverPlaced(CWorldObject* object)
{
	const bool placed = (object->flags & CWorldObject::eFlagOnGrid) != 0;
	object->Release();
	return placed ? object : nullptr;
}

/** Places @p object at the cell and hands it over (HandOverPlaced). */
CWorldObject* PlaceCreated(CWorldObject* object, i32 x, i32 y, i32 level, i32 direction)
{
	if (!object)
	{
		return nullptr;
	}
	object->PlaceAtCell(x, y, level, direction & 0xFF, 1);
	return HandOverPlaced(object);
}

/** Places a created bridge segment on level 0 with its height and connection and hands it over; an object of another
 * class is placed as any object. */
CWorldObject* PlaceBridge(CWorldObject* object, i32 x, i32 y, i32 direction, i32 height, i32 connection)
{
	if (!object || object->GetTypeId() != 0x201)
	{
		return PlaceCreated(object, x, y, 0, direction);
	}
	static_cast<CPassiveObject*>(object)->PlaceOnCell(x, y, direction & 0xFF, height, connection);
	return HandOverPlaced(object);
}

/** The building standing in the cell, or null (@p holder keeps the reference). */
CBuilding* FindBuildingInCell(i32 x, i32 y, i32 level, CMapObjectHolder& holder)
{
	CMapObject* found = FindStaticObjectInCell(x, y, level, holder);
	return found && IsOfClass(found->GetTypeId(), 0x10101) ? static_cast<CBuilding*>(found) : nullptr;
}

/** Links a tunnel entrance with the tunnel entrance at the same cell on the other level, both ways. */
void LinkTunnelEntrance(CBuilding* entrance, i32 x, i32 y, i32 level)
{
	CMapObjectHolder holder;
	CBuilding* partner = FindBuildingInCell(x, y, level ? 0 : 1, holder);
	if (partner && partner != entrance && partner->buildingKind == 25)
	{
		entrance->SetLinkedBuilding(partner);
		partner->SetLinkedBuilding(entrance);
	}
}

/** Appends ", X, Y" of @p building's cell relative to the origin, or ", -1, -1" when there is none or it is not
 * initialised and on the grid. */
i32 AppendLinkCell(char* text, size_t room, const CBuilding* building, i32 originX, i32 originY)
{
	const u32 placed = CWorldObject::eFlagInitialised | CWorldObject::eFlagOnGrid;
	if (!building || (building->flags & placed) != placed)
	{
		return std::snprintf(text, room, ", -1, -1");
	}
	return std::snprintf(text, room, ", %i, %i", (building->position.x >> 8) - originX,
						 (building->position.y >> 8) - originY);
}
} // namespace

CWorldObject* LoadObjectLine(const char* line, i32 refuseActives, i32& linkX, i32& linkY, i32& linkLevel)
{
	linkX = linkY = linkLevel = -1;
	CLevelMap* map = LineLevel();
	if (!line || !map)
	{
		return nullptr;
	}
	char name[256] = {};
	i32 n[13] = {};
	if (std::strncmp(line, "bridge", 6) == 0)
	{
		if (std::sscanf(line, "bridge %255s %d, %d, %d, %d, %d", name, &n[0], &n[1], &n[2], &n[3], &n[4]) != 6)
		{
			return nullptr;
		}
		const i32 id = ParameterDatabase.FindRecordIdByName(name);
		const i32 x = n[0] + map->x0;
		const i32 y = n[1] + map->y0;
		if (id < 0 || !map->Contains(x, y))
		{
			return nullptr;
		}
		return PlaceBridge(CreateObjectFromDefinition(id, nullptr, 1), x, y, n[2], n[3], n[4]);
	}
	const i32 read13 =
		std::sscanf(line, "%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d %255s", &n[0], &n[1], &n[2], &n[3], &n[4],
					&n[5], &n[6], &n[7], &n[8], &n[9], &n[10], &n[11], &n[12], name);
	if (read13 < 14)
	{
		n[9] = n[10] = n[11] = n[12] = -1;
		name[0] = 0;
		if (std::sscanf(line, "%d, %d, %d, %d, %d, %d, %d, %d, %d %255s", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5],
						&n[6], &n[7], &n[8], name) < 10)
		{
			return nullptr;
		}
	}
	const i32 x = n[0] + map->x0;
	const i32 y = n[1] + map->y0;
	const i32 level = n[2] > 1 ? 1 : (n[2] < 0 ? 0 : n[2]);
	const i32 player = n[4];
	const i32 hp = Clamp(n[5], 0, 100);
	const i32 experience = Clamp(n[6], 0, 1020);
	const i32 disabled = Clamp(n[7], 0, 100);
	const i32 id = name[0] ? ParameterDatabase.FindRecordIdByName(name) : -1;
	const CParameterRecord* record = GetDefinitionRecord(id);
	// A cell outside the level would put the object on another level's land, or outside the grid.
	if (!record || player < 0 || player > 15 || !map->Contains(x, y))
	{
		return nullptr;
	}
	const u32 classId = static_cast<u32>(record->GetWord(CParameterRecord::eWordClassId));
	const bool active = IsOfClass(classId, 0x101);
	if (refuseActives && (active || IsOfClass(classId, 0x801)))
	{
		return nullptr;
	}
	CLevelPlayer* owner = nullptr;
	if (active)
	{
		CPlayer* ownerPlayer = PlayerTable[player];
		owner = ownerPlayer ? ownerPlayer->GetLevelPlayer(FindLevelSlot(map)) : nullptr;
		if (!owner)
		{
			return nullptr;
		}
	}
	CWorldObject* object = PlaceCreated(CreateObjectFromDefinition(id, owner, 1), x, y, level, n[3]);
	if (!object)
	{
		return nullptr;
	}
	if (IsOfClass(classId, 0x1))
	{
		CMapObject* mapObject = static_cast<CMapObject*>(object);
		mapObject->hitPoints = static_cast<u16>(mapObject->hitPoints * hp / 100);
	}
	if (active)
	{
		CActive* activeObject = static_cast<CActive*>(object);
		activeObject->kills = static_cast<u16>(experience);
		activeObject->disabledCounter = static_cast<u16>(disabled * 1024 / 100);
	}
	if (IsOfClass(classId, 0x10101))
	{
		CBuilding* building = static_cast<CBuilding*>(object);
		const i32 kind = building->buildingKind;
		if (kind == 25)
		{
			LinkTunnelEntrance(building, x, y, level);
		}
		if ((kind == 16 || (kind >= 20 && kind <= 23)) && n[9] != -1 && n[10] != -1)
		{
			linkX = n[9] + map->x0;
			linkY = n[10] + map->y0;
			linkLevel = 0;
		}
	}
	return object;
}

i32 ObjectLinePlayer(CWorldObject* object)
{
	const u32 classId = object ? object->GetTypeId() : 0;
	if (!IsOfClass(classId, 0x101) || classId == 0x80101)
	{
		return -1;
	}
	const CActive* active = static_cast<const CActive*>(object);
	return active->owner ? active->owner->playerNumber : -1;
}

i32 WriteObjectLine(CWorldObject* object, i32 originX, i32 originY, CCountedString& out)
{
	out = "";
	const u32 classId = object ? object->GetTypeId() : 0;
	const char* name = object ? GetDefinitionName(object->definitionId) : nullptr;
	if (!object || IsOfClass(classId, 0x401) || classId == 0x80101 || !name)
	{
		return 0;
	}
	if (classId == 0x201 && static_cast<const CPassiveObject*>(object)->IsBridgeSegment())
	{
		static_cast<const CPassiveObject*>(object)->WriteBridgeLine(out, originX, originY);
		return 1;
	}
	i32 player = 0;
	i32 hp = 0;
	i32 experience = 0;
	i32 disabled = 0;
	i32 shield = -1;
	if (IsOfClass(classId, 0x1))
	{
		const CMapObject* mapObject = static_cast<const CMapObject*>(object);
		hp = mapObject->maxHitPoints ? mapObject->hitPoints * 100 / mapObject->maxHitPoints : 0;
	}
	if (IsOfClass(classId, 0x101))
	{
		const CActive* active = static_cast<const CActive*>(object);
		player = active->owner ? active->owner->playerNumber : 0;
		experience = active->owner ? active->experienceLevel : -1;
		disabled = active->disabledCounter * 100 / 1024;
		shield = active->shieldGenerator;
	}
	char text[MaxObjectLineText];
	i32 length =
		std::snprintf(text, sizeof(text), "%i, %i, %i, %i, %i, %i, %i, %i, %i", (object->position.x >> 8) - originX,
					  (object->position.y >> 8) - originY, object->position.z >> 13, (object->direction + 32) & 0xC0,
					  player, hp, experience, disabled, shield);
	if (IsOfClass(classId, 0x10101))
	{
		// Link 1: a teleport's destination, or the building a module belongs to; link 2 is a laser-wall tower's.
		const CBuilding* building = static_cast<const CBuilding*>(object);
		const i32 kind = building->buildingKind;
		const CBuilding* link = kind == 16 ? building->GetLinkedBuilding()
										   : (kind >= 20 && kind <= 23 ? building->GetParentBuilding() : nullptr);
		length += AppendLinkCell(text + length, sizeof(text) - static_cast<size_t>(length), link, originX, originY);
		length += AppendLinkCell(text + length, sizeof(text) - static_cast<size_t>(length), nullptr, originX, originY);
	}
	std::snprintf(text + length, sizeof(text) - static_cast<size_t>(length), " %s", name);
	out = text;
	return 1;
}
