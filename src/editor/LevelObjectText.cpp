#include "editor/LevelObjectText.h"

#include "base/CountedString.h"
#include "buildings/Building.h"
#include "controller/GameController.h"
#include "engine/frame/PlayerBanners.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "level/ObjectLines.h"
#include "objects/Mine.h"
#include "objects/PassiveObject.h"
#include "scriptapi/MissionScript.h"
#include "world/Active.h"
#include "world/CellQueries.h"
#include "world/LevelFile.h"
#include "world/LiveObject.h"
#include "world/MapObject.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"
#include "world/ParameterTable.h"
#include "world/UnitDesign.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace
{
/** Room for one written object line: nine to thirteen numbers and five tokens of at most 255 characters each, two
 * of them with a sub-part. */
constexpr size_t MaxObjectLineText = 2560;
/** Cells of the shared grid along each axis: a relative cell further off than this cannot lie on any level. */
constexpr i32 GridSpan = 256;
/** Highest z of a bridge segment on the surface. */
constexpr i32 MaxSurfaceHeight = 8191;

/** Building definition words: the fixed part of slot i is the id in word FixedPartWord + 2 i (-1: a free slot). */
constexpr i32 FixedPartWord = 35;

i32 (*shownLevelHook)() = nullptr;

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

/** Adds the origin to a relative cell coordinate; false when the number is too far off to name any cell (this also
 * keeps the sum from overflowing). */
bool AddOrigin(i32 relative, i32 origin, i32& out)
{
	if (relative < -GridSpan || relative > GridSpan)
	{
		return false;
	}
	out = relative + origin;
	return true;
}

// Scanning.

/**
 * Copies the white-space separated token at @p text into @p out (MaxObjectLineToken + 1 bytes) and answers the
 * position after it; @p length receives its length, or -1 when it is longer than MaxObjectLineToken (out is then
 * empty). Leading white space is skipped; at the end of the text the token is empty.
 */
const char* ScanToken(const char* text, char* out, i32& length)
{
	while (*text && std::isspace(static_cast<unsigned char>(*text)))
	{
		++text;
	}
	const char* start = text;
	while (*text && !std::isspace(static_cast<unsigned char>(*text)))
	{
		++text;
	}
	const ptrdiff_t size = text - start;
	out[0] = 0;
	if (size > MaxObjectLineToken)
	{
		length = -1;
		return text;
	}
	std::memcpy(out, start, static_cast<size_t>(size));
	out[size] = 0;
	length = static_cast<i32>(size);
	return text;
}

/** Scans the name and, after "#", up to four part tokens; false when the name is missing or too long. */
bool ScanNameAndParts(const char* text, SObjectLineFields& out)
{
	i32 length = 0;
	text = ScanToken(text, out.name, length);
	if (length <= 0)
	{
		return false;
	}
	while (*text && std::isspace(static_cast<unsigned char>(*text)))
	{
		++text;
	}
	if (*text != '#')
	{
		return true;
	}
	++text;
	for (i32 i = 0; i < 4; ++i)
	{
		text = ScanToken(text, out.parts[i], length);
		if (length <= 0)
		{
			// An over-long token ends the list: its tail must not become the next slot's part.
			break;
		}
		out.partCount = i + 1;
	}
	return true;
}

// Creation.

/** A definition named by a line, resolved. */
struct SLineDefinition
{
	i32 id = -1;
	const CParameterRecord* record = nullptr;
	u32 classId = 0;
	bool active = false;   ///< a unit or building (0x101)
	bool building = false; ///< 0x10101
};

bool ResolveDefinition(i32 id, SLineDefinition& out)
{
	out.id = id;
	out.record = id >= 0 ? GetDefinitionRecord(id) : nullptr;
	if (!out.record)
	{
		return false;
	}
	out.classId = static_cast<u32>(out.record->GetWord(CParameterRecord::eWordClassId));
	out.active = IsOfClass(out.classId, 0x101);
	out.building = IsOfClass(out.classId, 0x10101);
	return true;
}

bool ResolveDefinitionByName(const char* name, SLineDefinition& out)
{
	return name[0] && ResolveDefinition(ParameterDatabase.FindRecordIdByName(name), out);
}

/** Definition @p id in version @p version (0 or 1) of its record. */
i32 VersionOf(i32 id, i32 version)
{
	return static_cast<i32>((static_cast<u32>(id) & 0xFFFF0000u) | (version ? 1u : 0u));
}

/** The fixed part of @p slot of a building definition, or -1 for a free slot (and for every slot of a unit). */
i32 FixedPartOf(const SLineDefinition& definition, i32 slot)
{
	return definition.building ? definition.record->GetWord(FixedPartWord + 2 * slot) : -1;
}

/** The same for a live object's definition. */
i32 FixedPartOfObject(CWorldObject* object, i32 slot)
{
	SLineDefinition definition;
	return ResolveDefinition(object->definitionId, definition) ? FixedPartOf(definition, slot) : -1;
}

/** Fills the free slots of @p design from the part tokens in order; an unknown name ends the list. */
void AddPartsToDesign(const SLineDefinition& definition, const SObjectLineFields& fields, CUnitDesign& design)
{
	i32 slot = 0;
	for (i32 i = 0; i < fields.partCount; ++i)
	{
		while (slot < CUnitDesign::eSlotCount && FixedPartOf(definition, slot) != -1)
		{
			++slot;
		}
		if (slot >= CUnitDesign::eSlotCount)
		{
			return;
		}
		char token[MaxObjectLineToken + 1];
		std::memcpy(token, fields.parts[i], sizeof(token));
		char* at = std::strchr(token, '@');
		if (at)
		{
			*at = 0;
		}
		const i32 part = ParameterDatabase.FindRecordIdByName(token);
		const i32 subPart = at ? ParameterDatabase.FindRecordIdByName(at + 1) : -1;
		if (part < 0 || (at && subPart < 0))
		{
			return;
		}
		design.slots[slot].part = part;
		design.slots[slot].subPart = subPart;
		++slot;
	}
}

/** The design a line makes: the chassis, the shield level when the definition takes a shield, and the parts. */
CUnitDesign MakeLineDesign(const SLineDefinition& definition, const SObjectLineFields& fields, i32 shield)
{
	CUnitDesign design;
	design.chassis = definition.id;
	if (definition.active && definition.record->GetWord(CActive::eWordShieldMaxVersion) >= 0)
	{
		design.shieldGenerator = shield;
	}
	AddPartsToDesign(definition, fields, design);
	return design;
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

/** True when a bridge line's height and connection fit a surface segment (-1: a piece inside the bridge). */
bool IsBridgeShape(i32 height, i32 connection)
{
	return height >= 0 && height <= MaxSurfaceHeight && connection >= -1 && connection <= 0xFF;
}

/** Applies HP, the kill counter and the disabled counter of a line to a placed object; an active object whose
 * counter exceeds its definition's threshold is disabled. */
void ApplyCondition(CWorldObject* object, const SLineDefinition& definition, const SObjectLineFields& fields)
{
	const i32 hp = Clamp(fields.hitPercent, 0, 100);
	if (IsOfClass(definition.classId, 0x1))
	{
		CMapObject* mapObject = static_cast<CMapObject*>(object);
		mapObject->hitPoints = static_cast<u16>(mapObject->hitPoints * hp / 100);
	}
	if (!definition.active)
	{
		return;
	}
	CActive* active = static_cast<CActive*>(object);
	active->kills = static_cast<u16>(Clamp(fields.experience, 0, 1020));
	active->disabledCounter = static_cast<u16>(Clamp(fields.disabledPercent, 0, 100) * 1024 / 100);
	if (active->disabledCounter > definition.record->GetWord(CActive::eWordDisabledThreshold))
	{
		active->Disable();
	}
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

/**
 * What a building read from a level line needs before it is placed: a tunnel entrance takes the entrance standing at
 * the same cell on the other level as its partner (both ways), so that its start opens the pair's entrance; an
 * accumulator starts fully charged.
 */
void PrepareLoadedBuilding(CBuilding* building, i32 x, i32 y, i32 level)
{
	if (building->buildingKind == 25)
	{
		LinkTunnelEntrance(building, x, y, level);
	}
	else if (building->buildingKind == 4)
	{
		building->SetChargePercent(100);
	}
}

/** Player @p number, created as a computer player of race (number mod 3) + 1 when the table has none; null when its
 * set-up fails. */
CPlayer* EditorLinePlayer(i32 number)
{
	if (PlayerTable[number])
	{
		return PlayerTable[number];
	}
	CPlayer* player = new CPlayer;
	if (!player->Setup(static_cast<u16>(1u << number), number % 3 + 1, 2, 0, nullptr))
	{
		delete player;
		return nullptr;
	}
	PlayerTable[number] = player;
	LoadPlayerBanner(player);
	for (CMissionScript* mission : MissionScriptTable)
	{
		if (mission)
		{
			mission->AddPlayer(player);
		}
	}
	return player;
}

/** The level-player of player @p number on the level in @p slot, or null. */
CLevelPlayer* LevelPlayerOf(i32 number, i32 slot)
{
	CPlayer* player = number >= 0 && number < 16 ? PlayerTable[number] : nullptr;
	return player ? player->GetLevelPlayer(slot) : nullptr;
}

/** Appends ", X, Y" of @p building's cell relative to the origin, or ", -1, -1" when there is none or it is not
 * initialised and on the grid. */
i32 AppendLinkCell(char* text, size_t room, const CBuilding* building, i32 originX, i32 originY)
{
	if (!IsSetUpOnGrid(building))
	{
		return std::snprintf(text, room, ", -1, -1");
	}
	return std::snprintf(text, room, ", %i, %i", (building->position.x >> 8) - originX,
						 (building->position.y >> 8) - originY);
}

/** Appends " # PART[@SUB] ..." for the parts of the free slots of a unit or building, in slot order. */
void AppendParts(char* text, size_t room, CWorldObject* object)
{
	const char* separator = " # ";
	size_t used = std::strlen(text);
	for (i32 slot = 0; slot < CUnitDesign::eSlotCount && used < room; ++slot)
	{
		CWorldObject* part = object->GetPart(slot);
		const char* partName = part ? GetDefinitionName(part->definitionId) : nullptr;
		if (!partName || FixedPartOfObject(object, slot) != -1)
		{
			continue;
		}
		CWorldObject* subPart = part->GetPart(0);
		const char* subName = subPart ? GetDefinitionName(subPart->definitionId) : nullptr;
		const int written = subName ? std::snprintf(text + used, room - used, "%s%s@%s", separator, partName, subName)
									: std::snprintf(text + used, room - used, "%s%s", separator, partName);
		used += written > 0 ? static_cast<size_t>(written) : 0;
		separator = " ";
	}
}
} // namespace

i32 ScanObjectLine(const char* line, EObjectLineForm form, SObjectLineFields& out)
{
	out = SObjectLineFields{};
	if (!line)
	{
		return 0;
	}
	i32 n[13] = {};
	int end = -1;
	switch (form)
	{
	case eObjectLineLevel:
		if (std::sscanf(line, "%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d%n", &n[0], &n[1], &n[2], &n[3], &n[4],
						&n[5], &n[6], &n[7], &n[8], &n[9], &n[10], &n[11], &n[12], &end) == 13 &&
			end >= 0 && ScanNameAndParts(line + end, out))
		{
			std::memcpy(out.links, n + 9, sizeof(out.links));
		}
		else
		{
			out = SObjectLineFields{};
			end = -1;
			if (std::sscanf(line, "%d, %d, %d, %d, %d, %d, %d, %d, %d%n", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5],
							&n[6], &n[7], &n[8], &end) != 9 ||
				end < 0 || !ScanNameAndParts(line + end, out))
			{
				return 0;
			}
		}
		out.x = n[0];
		out.y = n[1];
		out.level = n[2];
		out.direction = n[3];
		out.player = n[4];
		out.hitPercent = n[5];
		out.experience = n[6];
		out.disabledPercent = n[7];
		out.shield = n[8];
		return 1;
	case eObjectLineEditor:
		if (std::sscanf(line, "%d, %d, %d, %d, %d, %d, %d, %d%n", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6],
						&n[7], &end) != 8 ||
			end < 0 || !ScanNameAndParts(line + end, out))
		{
			return 0;
		}
		out.x = n[0];
		out.y = n[1];
		out.direction = n[2];
		out.player = n[3];
		out.hitPercent = n[4];
		out.experience = n[5];
		out.disabledPercent = n[6];
		out.shield = n[7];
		return 1;
	case eObjectLineConsole:
		if (!(std::sscanf(line, "%d, %d, %d%n", &n[0], &n[1], &n[2], &end) == 3 && end >= 0 &&
			  ScanNameAndParts(line + end, out)))
		{
			out = SObjectLineFields{};
			end = -1;
			n[2] = 0;
			if (std::sscanf(line, "%d, %d%n", &n[0], &n[1], &end) != 2 || end < 0 || !ScanNameAndParts(line + end, out))
			{
				return 0;
			}
		}
		out.x = n[0];
		out.y = n[1];
		out.direction = n[2];
		return 1;
	}
	return 0;
}

i32 ScanBridgeLine(const char* line, SBridgeLineFields& out)
{
	out = SBridgeLineFields{};
	if (!line || std::strncmp(line, "bridge", 6) != 0)
	{
		return 0;
	}
	i32 length = 0;
	const char* rest = ScanToken(line + 6, out.name, length);
	return length > 0 && std::sscanf(rest, " %d, %d, %d, %d, %d", &out.x, &out.y, &out.direction, &out.height,
									 &out.connection) == 5
			   ? 1
			   : 0;
}

CWorldObject* LoadObjectLine(const char* line, i32 refuseActives, i32& linkX, i32& linkY, i32& linkLevel)
{
	linkX = linkY = linkLevel = -1;
	CLevelMap* map = LineLevel();
	if (!line || !map)
	{
		return nullptr;
	}
	SBridgeLineFields bridge;
	if (ScanBridgeLine(line, bridge))
	{
		SLineDefinition definition;
		i32 x = 0;
		i32 y = 0;
		if (!ResolveDefinitionByName(bridge.name, definition) || !AddOrigin(bridge.x, map->x0, x) ||
			!AddOrigin(bridge.y, map->y0, y) || !map->Contains(x, y) ||
			!IsBridgeShape(bridge.height, bridge.connection))
		{
			return nullptr;
		}
		return PlaceBridge(CreateObjectFromDefinition(definition.id, nullptr, 1), x, y, bridge.direction, bridge.height,
						   bridge.connection);
	}
	SObjectLineFields fields;
	SLineDefinition definition;
	if (!ScanObjectLine(line, eObjectLineLevel, fields) || !ResolveDefinitionByName(fields.name, definition))
	{
		return nullptr;
	}
	i32 x = 0;
	i32 y = 0;
	// A cell outside the level would put the object on another level's land, or outside the grid.
	if (!AddOrigin(fields.x, map->x0, x) || !AddOrigin(fields.y, map->y0, y) || !map->Contains(x, y) ||
		fields.player < 0 || fields.player > 15)
	{
		return nullptr;
	}
	if (refuseActives && (definition.active || IsOfClass(definition.classId, 0x801)))
	{
		return nullptr;
	}
	const i32 level = Clamp(fields.level, 0, 1);
	CLevelPlayer* owner = nullptr;
	if (definition.active)
	{
		owner = LevelPlayerOf(fields.player, FindLevelSlot(map));
		if (!owner)
		{
			return nullptr;
		}
	}
	const CUnitDesign design = MakeLineDesign(definition, fields, Clamp(fields.shield, -1, 2));
	CWorldObject* created = CreateObjectWithParts(design, owner);
	if (CBuilding* building = AsBuilding(created))
	{
		PrepareLoadedBuilding(building, x, y, level);
	}
	CWorldObject* object = PlaceCreated(created, x, y, level, fields.direction);
	if (!object)
	{
		return nullptr;
	}
	ApplyCondition(object, definition, fields);
	if (IsOfClass(object, eClassMine))
	{
		// A mine is the line player's: seen by that side only, set off by the others' units.
		if (CLevelPlayer* mineOwner = LevelPlayerOf(fields.player, FindLevelSlot(map)))
		{
			static_cast<CMine*>(object)->SetVisibilityMask(mineOwner->visionMask);
			(void)static_cast<CMine*>(object)->SetOwner(mineOwner);
		}
	}
	if (definition.building)
	{
		CBuilding* building = static_cast<CBuilding*>(object);
		const i32 kind = building->buildingKind;
		i32 cellX = 0;
		i32 cellY = 0;
		// A laser-wall tower links with the towers its line names that stand already; a later tower's line links
		// the pair from its side.
		for (i32 link = 0; kind == 27 && link < 2; ++link)
		{
			if (fields.links[2 * link] == -1 || !AddOrigin(fields.links[2 * link], map->x0, cellX) ||
				!AddOrigin(fields.links[2 * link + 1], map->y0, cellY) || !IsGridCell(cellX, cellY, 0))
			{
				continue;
			}
			CMapObjectHolder holder;
			CBuilding* partner = AsBuilding(FindStaticObjectInCell(cellX, cellY, 0, holder));
			if (partner && partner != building && partner->buildingKind == 27 && building->WallSlotOf(partner) == -1)
			{
				building->ToggleLaserWallPartner(partner);
			}
		}
		if ((kind == 16 || (kind >= 20 && kind <= 23)) && fields.links[0] != -1 && fields.links[1] != -1 &&
			AddOrigin(fields.links[0], map->x0, cellX) && AddOrigin(fields.links[1], map->y0, cellY))
		{
			linkX = cellX;
			linkY = cellY;
			linkLevel = 0;
		}
	}
	return object;
}

CWorldObject* ParseEditorObjectLine(const char* line)
{
	if (!line)
	{
		return nullptr;
	}
	const i32 level = GetShownLevel();
	if (std::strncmp(line, "bridge", 6) == 0)
	{
		i32 n[6] = {};
		SLineDefinition definition;
		if (std::sscanf(line + 6, " %d, %d, %d, %d, %d, %d", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]) != 6 ||
			!ResolveDefinition(n[0], definition) || !FindLevelAt(n[1], n[2]) || !IsBridgeShape(n[4], n[5]))
		{
			return nullptr;
		}
		CWorldObject* object =
			PlaceBridge(CreateObjectFromDefinition(definition.id, nullptr, 1), n[1], n[2], n[3], n[4], n[5]);
		if (object && IsOfClass(object->GetTypeId(), 0x1))
		{
			static_cast<CMapObject*>(object)->AddVisibility(0xFFFF);
		}
		return object;
	}
	SObjectLineFields fields;
	SLineDefinition definition;
	if (!ScanObjectLine(line, eObjectLineEditor, fields) || !ResolveDefinitionByName(fields.name, definition) ||
		fields.player < 0 || fields.player > 15)
	{
		return nullptr;
	}
	CLevelMap* map = FindLevelAt(fields.x, fields.y);
	if (!map)
	{
		return nullptr;
	}
	CLevelPlayer* owner = nullptr;
	if (definition.active)
	{
		const bool missing = PlayerTable[fields.player] == nullptr;
		CPlayer* player = EditorLinePlayer(fields.player);
		if (player && missing)
		{
			player->AddLevel(map, 0);
		}
		owner = LevelPlayerOf(fields.player, FindLevelSlot(map));
		if (!owner)
		{
			return nullptr;
		}
	}
	// A tunnel entrance is the version of its definition for the level it stands on.
	if (definition.building && definition.record->GetWord(CBuilding::eWordBuildingKind) == 25 &&
		!ResolveDefinition(VersionOf(definition.id, level), definition))
	{
		return nullptr;
	}
	const CUnitDesign design = MakeLineDesign(definition, fields, Clamp(fields.shield, -1, 2));
	CWorldObject* created = CreateObjectWithParts(design, owner);
	if (created && IsOfClass(created->GetTypeId(), 0x1))
	{
		static_cast<CMapObject*>(created)->AddVisibility(0xFFFF);
	}
	CBuilding* building = AsBuilding(created);
	// A module takes the building it can be attached to around its cell; its activation connects it there.
	if (building && building->buildingKind >= 20 && building->buildingKind <= 23)
	{
		building->SetParentBuilding(building->FindModuleParent(fields.x, fields.y, level));
	}
	// A tunnel entrance comes with its partner of the other version below or above it, linked before either starts
	// so that the pair's entrance opens.
	CBuilding* partner = nullptr;
	if (building && building->buildingKind == 25)
	{
		partner = AsBuilding(CreateObjectFromDefinition(VersionOf(definition.id, level ? 0 : 1), owner, 1));
		if (partner)
		{
			partner->AddVisibility(0xFFFF);
			building->SetLinkedBuilding(partner);
			partner->SetLinkedBuilding(building);
		}
	}
	CWorldObject* object = PlaceCreated(created, fields.x, fields.y, level, fields.direction);
	if (partner && !PlaceCreated(partner, fields.x, fields.y, level ? 0 : 1, fields.direction) && object)
	{
		building->SetLinkedBuilding(nullptr);
	}
	if (object)
	{
		ApplyCondition(object, definition, fields);
	}
	return object;
}

i32 ParseObjectLine(const char* line)
{
	SObjectLineFields fields;
	SLineDefinition definition;
	if (!ScanObjectLine(line, eObjectLineConsole, fields) || !ResolveDefinitionByName(fields.name, definition) ||
		!FindLevelAt(fields.x, fields.y))
	{
		return 0;
	}
	const CParameterTable* table = ParameterDatabase.GetTable(definition.id >> 16);
	CLevelPlayer* owner = table && table->race != 0 && GameController ? GameController->GetLocalPlayer() : nullptr;
	const CUnitDesign design =
		MakeLineDesign(definition, fields, definition.record->GetWord(CActive::eWordShieldMaxVersion));
	CWorldObject* object = CreateObjectWithParts(design, owner);
	if (!object)
	{
		return 0;
	}
	if (IsOfClass(object->GetTypeId(), 0x1))
	{
		static_cast<CMapObject*>(object)->AddVisibility(0xFFFF);
	}
	object->PlaceAtCell(fields.x, fields.y, GetShownLevel(), fields.direction & 0xFF, 1);
	object->Release();
	return 1;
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
		return static_cast<const CPassiveObject*>(object)->WriteBridgeLine(out, originX, originY);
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
		// The kill counter, not the experience level: the reader restores the counter from this field, and the
		// level follows from the counter.
		const CActive* active = static_cast<const CActive*>(object);
		player = active->owner ? active->owner->playerNumber : 0;
		experience = active->owner ? active->kills : -1;
		disabled = active->disabledCounter * 100 / 1024;
		shield = active->shieldGenerator;
	}
	if (IsOfClass(object, eClassMine))
	{
		const CMine* mine = static_cast<const CMine*>(object);
		player = mine->owner ? mine->owner->playerNumber : 0;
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
		const CBuilding* link = kind == 16                 ? building->GetLinkedBuilding()
								: kind >= 20 && kind <= 23 ? building->GetParentBuilding()
								: kind == 27               ? building->wallPartners[0].Get()
														   : nullptr;
		const CBuilding* second = kind == 27 ? building->wallPartners[1].Get() : nullptr;
		length += AppendLinkCell(text + length, sizeof(text) - static_cast<size_t>(length), link, originX, originY);
		length += AppendLinkCell(text + length, sizeof(text) - static_cast<size_t>(length), second, originX, originY);
	}
	std::snprintf(text + length, sizeof(text) - static_cast<size_t>(length), " %s", name);
	if (IsOfClass(classId, 0x101))
	{
		AppendParts(text, sizeof(text), object);
	}
	out = text;
	return 1;
}

i32 GetShownLevel()
{
	return shownLevelHook ? (shownLevelHook() ? 1 : 0) : 0;
}

void SetShownLevelHook(i32 (*hook)())
{
	shownLevelHook = hook;
}

void InstallObjectLineHooks()
{
	ObjectLineHooks = SObjectLineHooks{&LoadObjectLine, &WriteObjectLine, &ObjectLinePlayer};
}
