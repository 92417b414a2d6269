#include "level/LevelMap.h"

#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/Minimap.h"
#include "level/RegionGraph.h"
#include "level/RegionRoute.h"
#include "level/TerrainSet.h"
#include "world/CellGrid.h"
#include "world/LevelMapQueries.h"
#include "world/MapObject.h"
#include "world/ObjectIdTable.h"

#include <vector>

SLoadingDialogHooks LoadingDialogHooks = {};
SLevelTableHooks LevelTableHooks;

CClassRegistration CLevelMap::classRegistration(0x4004, sizeof(CLevelMap), CreateRegisteredObject<CLevelMap>);

namespace
{
/** Night and day temperature of each terrain kind. */
constexpr i32 TerrainTemperatures[8][2] = {
	{-45, -27}, {-5, 5}, {5, 12}, {15, 30}, {30, 55}, {55, 75}, {60, 100}, {10, 22},
};

/**
 * Walks the block lists of @p map's rectangle (rows, then columns), dropping the entries of objects that left the
 * world as they are met, and calls @p visit for every other entry. The walk stays correct when @p visit removes
 * entries from the list it is in.
 */
template <class Visit>
void WalkLevelBlocks(const CLevelMap& map, Visit visit)
{
	for (i32 by = map.y0 / 4; by < map.y1 / 4; ++by)
	{
		for (i32 bx = map.x0 / 4; bx < map.x1 / 4; ++bx)
		{
			const i32 block = by * BlockGridSize + bx;
			for (i32 i = 0; BlockObjectLists[block] && i < BlockObjectLists[block]->count;)
			{
				CBlockObjectList* list = BlockObjectLists[block];
				CWorldObject* object = list->items[i];
				if (!object || !(object->flags & 1))
				{
					RemoveBlockListEntry(*list, i);
					continue;
				}
				visit(object);
				// The visit may have moved the object to another block: the entry at i is then another one.
				if (BlockObjectLists[block] && i < BlockObjectLists[block]->count &&
					BlockObjectLists[block]->items[i] == object)
				{
					++i;
				}
			}
			if (BlockObjectLists[block] && BlockObjectLists[block]->count == 0)
			{
				delete BlockObjectLists[block];
				BlockObjectLists[block] = nullptr;
			}
		}
	}
}

/**
 * The transporter that @p player flies to its base when @p map goes (CPlayer::LevelUpdate does it): the player's
 * transporter, working for its level-player on @p map, while the player has a base level-player on another level.
 * Null when there is none. Such a transporter and whatever it carries outlive the level.
 */
CWorldObject* TransporterLeavingWith(const CPlayer& player, const CLevelMap& map)
{
	const CLevelPlayer* gone = nullptr;
	bool hasBase = false;
	for (const CLevelPlayer* levelPlayer : player.levelPlayers)
	{
		if (levelPlayer && levelPlayer->GetLevelMap() == &map)
		{
			gone = levelPlayer;
		}
		else if (levelPlayer && levelPlayer->baseLevel == 1)
		{
			hasBase = true;
		}
	}
	CWorldObject* transporter = player.transporter;
	const bool leaves = gone && hasBase && transporter && (transporter->flags & CWorldObject::eFlagAttached) &&
						transporter->GetLevelPlayer() == gone;
	return leaves ? transporter : nullptr;
}

bool IsLeavingTransporter(const CWorldObject* object, const CLevelMap& map)
{
	for (const CPlayer* player : PlayerTable)
	{
		if (player && object == TransporterLeavingWith(*player, map))
		{
			return true;
		}
	}
	return false;
}

/** Every live object of the lists of @p levelPlayer that does not stand on the grid (with @p onGridToo, those that
 * do as well): platoons, and units inside buildings or aboard aircraft (left out when @p keepUnits: they may be
 * aboard a transporter that leaves). */
std::vector<CWorldObject*> OffGridObjectsOf(CLevelPlayer& levelPlayer, bool keepUnits, bool onGridToo = false)
{
	std::vector<CWorldObject*> found;
	CLazyList** lists[] = {levelPlayer.GetPlatoonList(), levelPlayer.GetUnitList(),
						   levelPlayer.GetBuildingListAddress(), levelPlayer.GetModuleList(),
						   levelPlayer.GetConstructionSiteList()};
	for (CLazyList** list : lists)
	{
		if (keepUnits && list == levelPlayer.GetUnitList())
		{
			continue;
		}
		for (i32 i = 0; CWorldObject* object = NextLiveObject(*list, i); ++i)
		{
			if (onGridToo || !(object->flags & CWorldObject::eFlagOnGrid))
			{
				found.push_back(object);
			}
		}
	}
	return found;
}
/**
 * Takes @p object out of the world for good: its entry in the object id table goes and it is detached. Every other
 * holder then drops it at its next look (lists prune entries without the attached bit, the id lookups answer null),
 * and the last of them frees it.
 */
void TakeOutOfWorld(CWorldObject* object)
{
	if (!object)
	{
		return;
	}
	object->AddRef();
	if (IsMapObject(object))
	{
		CMapObject* mapObject = static_cast<CMapObject*>(object);
		if (mapObject->objectId != -1 && GetObjectIdEntry(mapObject->objectId) == mapObject)
		{
			(void)RemoveObjectId(mapObject->objectId);
		}
	}
	if (object->flags & CWorldObject::eFlagAttached)
	{
		object->ClearAttached();
	}
	(void)object->Release();
}
} // namespace

CLevelMap::CLevelMap(const CLevelDescription* from)
{
	if (from)
	{
		description = *from;
	}
	temperature = TerrainTemperatures[TerrainKind & 7][0];
	weather.SetOwner(this);
}

bool CLevelMap::GetStartCell(i32 playerNumber, i32* x, i32* y) const
{
	if (playerNumber < 0 || playerNumber >= CLevelDescription::eStartPoints)
	{
		return false;
	}
	const CStartPoint& point = description.startPoints[playerNumber];
	if (!(point.flags & CStartPoint::eSet))
	{
		return false;
	}
	*x = x0 + point.x;
	*y = y0 + point.y;
	return true;
}

CLevelMap::~CLevelMap()
{
	Detach();
}

i32 CLevelMap::Tick(u32 tickFlags)
{
	++tickCount;
	if (tickFlags & 2)
	{
		WalkLevelBlocks(*this,
						[tickFlags](CWorldObject* object)
						{
							if (!object->carrier && IsMapObject(object))
							{
								static_cast<CMapObject*>(object)->StepVisibility(
									static_cast<i32>((tickFlags >> 2) & 1));
							}
						});
	}
	BeginRoutePlanningTick();
	WalkLevelBlocks(*this,
					[tickFlags](CWorldObject* object)
					{
						if (!object->carrier)
						{
							object->Update(static_cast<i32>(tickFlags & ~4u));
						}
					});
	EndRoutePlanningTick();
	weather.Tick();
	TickArtefactRespawns();
	TickSpawners();
	return 0;
}

void CLevelMap::SetTemperature(i32 value)
{
	temperature = value;
	WalkLevelBlocks(*this,
					[value](CWorldObject* object)
					{
						if (!object->carrier && IsMapObject(object))
						{
							static_cast<CMapObject*>(object)->OnAmbientTemperatureChanged(value);
						}
					});
}

void CLevelMap::Detach()
{
	ClearSpawners();
	artefactRespawns.clear();
	if (x1 <= x0 || y1 <= y0)
	{
		return;
	}
	DismantleLevelRegions(*this);
	// The objects go in two passes over the block lists: first each one lets go of the others (links between objects
	// can form cycles), then each one leaves the world. Leaving takes its id away and clears its attached bit, so
	// that no other holder (the id table, a player's or the controller's lists, a script) keeps it alive or finds it
	// after its owners are gone. A transporter that its player flies to its base stays in the world.
	std::vector<CWorldObject*> listed;
	for (i32 by = y0 / 4; by < y1 / 4; ++by)
	{
		for (i32 bx = x0 / 4; bx < x1 / 4; ++bx)
		{
			const CBlockObjectList* list = BlockObjectLists[by * BlockGridSize + bx];
			for (i32 i = 0; list && i < list->count; ++i)
			{
				CWorldObject* object = list->items[i];
				if (object && (object->flags & CWorldObject::eFlagAttached))
				{
					object->AddRef();
					listed.push_back(object);
				}
			}
		}
	}
	for (CWorldObject* object : listed)
	{
		object->ReleaseReferences();
	}
	for (CWorldObject* object : listed)
	{
		if (!IsLeavingTransporter(object, *this))
		{
			TakeOutOfWorld(object);
		}
	}
	// What the level's players own off the grid goes with it: their platoons, and the units inside buildings or
	// aboard aircraft of the level (those of a player whose transporter leaves may be aboard it, and stay).
	for (CPlayer* player : PlayerTable)
	{
		for (i32 slot = 0; player && slot < CPlayer::eLevelSlots; ++slot)
		{
			CLevelPlayer* levelPlayer = player->levelPlayers[slot];
			if (!levelPlayer || levelPlayer->GetLevelMap() != this)
			{
				continue;
			}
			const std::vector<CWorldObject*> offGrid =
				OffGridObjectsOf(*levelPlayer, TransporterLeavingWith(*player, *this) != nullptr);
			for (CWorldObject* object : offGrid)
			{
				object->AddRef();
			}
			for (CWorldObject* object : offGrid)
			{
				object->ReleaseReferences();
			}
			for (CWorldObject* object : offGrid)
			{
				TakeOutOfWorld(object);
				(void)object->Release();
			}
		}
	}
	for (i32 by = y0 / 4; by < y1 / 4; ++by)
	{
		for (i32 bx = x0 / 4; bx < x1 / 4; ++bx)
		{
			CBlockObjectList*& list = BlockObjectLists[by * BlockGridSize + bx];
			CBlockObjectList* old = list;
			list = nullptr;
			delete old;
		}
	}
	for (CWorldObject* object : listed)
	{
		(void)object->Release();
	}
	for (i32 y = y0; y < y1; ++y)
	{
		for (i32 x = x0; x < x1; ++x)
		{
			const i32 index = CellIndex(x, y);
			if (CellWords[index] & CellTunnelOpen)
			{
				CellWords[index] &= ~CellTunnelOpen;
				GroundHeights[GridCellCount + index] = static_cast<u16>(GroundHeights[GridCellCount + index] + 512);
			}
			RegionCells[index] = RegionCells[GridCellCount + index] = 0;
			RegionCells[2 * GridCellCount + index] = RegionCells[3 * GridCellCount + index] = 0;
		}
	}
}

i32 GetDayPhaseTemperature(u32 tick)
{
	const i32 hour = static_cast<i32>((tick / 64) & 255);
	const i32 night = TerrainTemperatures[TerrainKind & 7][0];
	const i32 day = TerrainTemperatures[TerrainKind & 7][1];
	if (hour <= 70 || hour >= 211)
	{
		return night;
	}
	if (hour <= 95)
	{
		return night + (day - night) * (hour - 70) / 25;
	}
	if (hour <= 180)
	{
		return day;
	}
	return night + (day - night) * (210 - hour) / 30;
}

namespace
{
CCellRect LevelCells(const CLevelMap& map)
{
	return CCellRect{map.x0, map.y0, map.x1, map.y1};
}

bool LevelStartCell(const CLevelMap& map, i32 playerNumber, i32* x, i32* y)
{
	return map.GetStartCell(playerNumber, x, y);
}

i32 LevelBorderWidth(const CLevelMap& map)
{
	return map.borderWidth;
}

i32 LevelTemperature(const CLevelMap& map)
{
	return map.temperature;
}

i32 IsDenseWeatherOnMap(const CLevelMap& map, i32 blockX, i32 blockY, i32 level)
{
	return map.IsDenseWeatherAt(blockX, blockY, level);
}

CSerializable* LevelAsObject(CLevelMap* map)
{
	return map;
}

CLevelMap* ObjectAsLevel(CSerializable* object)
{
	return dynamic_cast<CLevelMap*>(object);
}

/** Fills in what the world objects and the players read of the levels as the program starts, like the class's
 * registration: before any level exists. */
struct SLevelMapQueriesInstaller
{
	SLevelMapQueriesInstaller()
	{
		LevelMapQueries = SLevelMapQueries{&LevelCells,          &LevelStartCell, &LevelBorderWidth, &LevelTemperature,
										   &IsDenseWeatherOnMap, &LevelAsObject,  &ObjectAsLevel};
	}
} LevelMapQueriesInstaller;
} // namespace

bool IsValidLevelRect(i32 rx0, i32 ry0, i32 rx1, i32 ry1)
{
	return rx0 >= 0 && ry0 >= 0 && rx1 <= GridSize && ry1 <= GridSize && rx1 > rx0 && ry1 > ry0 && !(rx0 & 15) &&
		   !(ry0 & 15) && !(rx1 & 15) && !(ry1 & 15);
}

CLevelMap* FindLevelAt(i32 x, i32 y)
{
	for (CLevelMap* level : LevelTable)
	{
		if (level && level->Contains(x, y))
		{
			return level;
		}
	}
	return nullptr;
}

i32 AddLevel(CLevelMap* map, i32 slot, i32 localPlayer)
{
	if (!map || slot < 0 || slot >= MaxLevelSlots || LevelTable[slot] ||
		!IsValidLevelRect(map->x0, map->y0, map->x1, map->y1))
	{
		return 0;
	}
	LevelTable[slot] = map;
	CurrentLevel = map;
	CurrentLevelRect = CCellRect{map->x0, map->y0, map->x1, map->y1};
	// On a further level the local player is at home (role 1) and the others are guests (role 2).
	for (CPlayer* player : PlayerTable)
	{
		if (player)
		{
			const i32 role = slot == 0 || localPlayer < 0 ? 0 : (player->number == localPlayer ? 1 : 2);
			player->AddLevel(map, role);
		}
	}
	if (LevelTableHooks.added)
	{
		LevelTableHooks.added(map);
	}
	if (!GetMinimapInfo().level)
	{
		SetMinimapLevel(map);
	}
	return 1;
}

void RemoveLevel(i32 slot, i32 keepPlayers)
{
	CLevelMap* map = GetLevelMapInSlot(slot);
	if (!map)
	{
		return;
	}
	if (GetMinimapInfo().level == map)
	{
		ClearMinimapLevel();
	}
	// The views and the controller know the level by its slot: they are told while it is still listed.
	if (LevelTableHooks.removing)
	{
		LevelTableHooks.removing(map);
	}
	LevelTable[slot] = nullptr;
	// The objects leave the world while their owners are still there; then the level-players of the level go. A
	// transporter that a player means to fly to its base is left to the player: when it lets go of it instead, it
	// leaves the world too (its owner is then the player's level-player on the base level).
	std::vector<std::pair<CPlayer*, CWorldObject*>> leaving;
	for (CPlayer* player : PlayerTable)
	{
		if (CWorldObject* transporter = player ? TransporterLeavingWith(*player, *map) : nullptr)
		{
			transporter->AddRef();
			leaving.emplace_back(player, transporter);
		}
	}
	map->Detach();
	for (CPlayer* player : PlayerTable)
	{
		if (player)
		{
			player->LevelUpdate(map, 0);
		}
	}
	for (auto [player, transporter] : leaving)
	{
		if (player->transporter != transporter)
		{
			TakeOutOfWorld(transporter);
		}
		(void)transporter->Release();
	}
	// Players without the keep flag (those of a custom or network game, and a mission's own computer players) end
	// with their last level; a campaign's players stay for its next mission. One that still plays on another level
	// (a base's own computer player) stays with what it owns there.
	for (CPlayer* player : PlayerTable)
	{
		if (!player || player->keepFlag || keepPlayers || !LevelTableHooks.playersEnd || !LevelTableHooks.playersEnd())
		{
			continue;
		}
		bool onALevel = false;
		for (const CLevelPlayer* levelPlayer : player->levelPlayers)
		{
			onALevel = onALevel || levelPlayer;
		}
		if (!onALevel)
		{
			(void)RemovePlayer(player);
		}
	}
	delete map;
	CurrentLevel = nullptr;
	CurrentLevelRect = CCellRect{0, 0, 0, 0};
	for (i32 other = MaxLevelSlots - 1; other >= 0; --other)
	{
		if (LevelTable[other])
		{
			CurrentLevel = LevelTable[other];
			CurrentLevelRect = CCellRect{CurrentLevel->x0, CurrentLevel->y0, CurrentLevel->x1, CurrentLevel->y1};
			break;
		}
	}
}

i32 RemovePlayer(CPlayer* player)
{
	if (!player || player->number < 0 || player->number >= MaxPlayers || PlayerTable[player->number] != player)
	{
		return 0;
	}
	if (LevelTableHooks.removingPlayer)
	{
		LevelTableHooks.removingPlayer(player);
	}
	// What the player owns on the levels that stay leaves the map while its level-players still exist: first every
	// object lets go of the others, then each one leaves (its cells, its id, its attached bit).
	std::vector<CWorldObject*> owned;
	for (CLevelPlayer* levelPlayer : player->levelPlayers)
	{
		if (levelPlayer)
		{
			const std::vector<CWorldObject*> objects = OffGridObjectsOf(*levelPlayer, false, true);
			owned.insert(owned.end(), objects.begin(), objects.end());
		}
	}
	for (CWorldObject* object : owned)
	{
		object->AddRef();
	}
	for (CWorldObject* object : owned)
	{
		object->ReleaseReferences();
	}
	for (CWorldObject* object : owned)
	{
		if (object->flags & CWorldObject::eFlagAttached)
		{
			object->RemoveFromMap(0);
		}
		TakeOutOfWorld(object);
		(void)object->Release();
	}
	PlayerTable[player->number] = nullptr;
	delete player;
	return 1;
}

void RemoveAllLevels()
{
	// The players are their callers' to end: the game's teardown deletes every one of them next, and the editor
	// and the tests make or keep their own.
	for (i32 slot = MaxLevelSlots - 1; slot >= 0; --slot)
	{
		RemoveLevel(slot, 1);
	}
}

void ClearCellGrid()
{
	ClearCellLayers();
	ClearAllRegions();
}

i32 ResetLevelCells(CLevelMap* map, u32 flags)
{
	CLevelMap* const saved = CurrentLevel;
	i32 result = 1;
	for (i32 slot = 0; slot < MaxLevelSlots && result; ++slot)
	{
		CLevelMap* level = map ? (slot == 0 ? map : nullptr) : LevelTable[slot];
		if (!level)
		{
			continue;
		}
		CurrentLevel = level;
		result = level->RebuildCellGrid(flags);
	}
	CurrentLevel = saved;
	return result;
}
