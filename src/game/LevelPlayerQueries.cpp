// Questions over a player's objects on one level (what resources are left, whether they are safe) and the area
// operations of scripts and console commands: kill, damage, show and hide over a circle of cells.

#include "game/ComputerPlayer.h"
#include "game/LevelPlayer.h"
#include "game/LocalPlayer.h"
#include "game/Player.h"
#include "world/Active.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/LevelMapQueries.h"
#include "world/LevelTable.h"
#include "world/LocalView.h"
#include "world/WorldObject.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

i32 ResourceUnitsPerLoad = 8;
i32 MoneyPerLoad = 250;

namespace
{
/** max + min / 2 of the absolute differences. */
i32 Octagonal(i32 dx, i32 dy)
{
	dx = std::abs(dx);
	dy = std::abs(dy);
	return std::max(dx, dy) + std::min(dx, dy) / 2;
}

/** ceil(radius / 4) for every radius, negative ones included (an arithmetic shift). */
i32 BlockRadius(i32 radius)
{
	return (radius + 3) >> 2;
}

/** Built and working: attached, set up, switched on. */
bool IsWorkingBuilding(const CWorldObject* object, i32 kind)
{
	if (!IsOfClass(object, eClassBuilding))
	{
		return false;
	}
	const CActive* building = static_cast<const CActive*>(object);
	return building->GetBuildingKind() == kind && (building->flags & CWorldObject::eFlagInitialised) &&
		   building->IsSwitchedOn();
}

/** The units of @p list of class @p classId whose electronics are not fully out. */
i32 CountUnitsOfClass(CLazyList* list, u32 classId)
{
	i32 count = 0;
	for (i32 i = 0; CWorldObject* unit = NextLiveObject(list, i); ++i)
	{
		if (IsClassId(unit->GetTypeId(), classId) && unit->GetElectronics() != 1024)
		{
			++count;
		}
	}
	return count;
}

i32 CountWorkingOfKinds(CLazyList* list, std::initializer_list<i32> kinds)
{
	i32 count = 0;
	for (i32 i = 0; CWorldObject* building = NextLiveObject(list, i); ++i)
	{
		for (i32 kind : kinds)
		{
			count += IsWorkingBuilding(building, kind) ? 1 : 0;
		}
	}
	return count;
}

/** The cell rectangle of (@p cx, @p cy) +- 3, clipped to @p map. */
struct CMineRect
{
	i32 x0, y0, x1, y1; ///< inclusive
};

CMineRect MineRect(const CLevelMap& map, i32 cx, i32 cy)
{
	const CCellRect cells = LevelMapCells(map);
	return {std::max(cx - 3, cells.left), std::max(cy - 3, cells.top), std::min(cx + 3, cells.right - 1),
			std::min(cy + 3, cells.bottom - 1)};
}

i32 SumResources(const CMineRect& rect)
{
	i32 sum = 0;
	for (i32 y = rect.y0; y <= rect.y1; ++y)
	{
		for (i32 x = rect.x0; x <= rect.x1; ++x)
		{
			sum += ResourceLayer[CellIndex(x, y)];
		}
	}
	return sum;
}

/** Blocks of @p map around cell (@p x, @p y): the first and last block column and row of the area. */
struct CBlockRange
{
	i32 bx0, by0, bx1, by1;
};

CBlockRange AreaBlocks(const CLevelMap& map, i32 x, i32 y, i32 radius)
{
	const CCellRect cells = LevelMapCells(map);
	return {std::max((x - radius) >> 2, cells.left >> 2), std::max((y - radius) >> 2, cells.top >> 2),
			std::min((cells.right - 1) >> 2, (x + radius) >> 2), std::min((cells.bottom - 1) >> 2, (y + radius) >> 2)};
}

/** An object picked by an area operation, with its position when picked. */
struct CPicked
{
	CWorldObject* object;
	CPosition position;
};

/**
 * Walks the blocks of the area and, after each block, hands every object picked in it to @p act. Objects of a
 * player of @p mask are picked, and passive objects only with AreaPassiveObjects: the player bit 15 alone never picks
 * them.
 */
template <class Act>
void ForEachPickedInArea(CLevelMap* map, u32 mask, i32 x, i32 y, i32 level, i32 radius, Act act)
{
	if (!map || radius < 0 || !(mask & (0xFFFFu | AreaPassiveObjects)))
	{
		return;
	}
	// Passive objects with a presence mark count under block bit 15.
	const u16 blockMask = static_cast<u16>((mask & 0xFFFF) | ((mask & AreaPassiveObjects) ? 0x8000 : 0));
	const CBlockRange range = AreaBlocks(*map, x, y, radius);
	const i32 blockRadius = BlockRadius(radius);
	CDynArray<CPicked> picked;
	for (i32 by = std::max(range.by0, 0); by <= range.by1 && by < BlockGridSize; ++by)
	{
		for (i32 bx = std::max(range.bx0, 0); bx <= range.bx1 && bx < BlockGridSize; ++bx)
		{
			const i32 block = by * BlockGridSize + bx;
			CBlockObjectList* list = BlockObjectLists[block];
			if (!list || Octagonal(bx - (x >> 2), by - (y >> 2)) > blockRadius ||
				!(BlockPlayerMasks[block] & blockMask))
			{
				continue;
			}
			for (i32 i = 0; i < list->count; ++i)
			{
				CWorldObject* entry = list->items[i];
				// Block lists hold map objects and cell markers, whose object is their live object.
				CWorldObject* object = entry && (entry->flags & CWorldObject::eFlagAttached) ? entry : nullptr;
				if (object && IsOfClass(object, eClassCellMarker))
				{
					object = object->GetLiveObject();
				}
				if (!object || !(object->flags & CWorldObject::eFlagAttached))
				{
					continue;
				}
				CLevelPlayer* owner = object->GetLevelPlayer();
				const bool byPlayer = owner && (mask & owner->ownBit);
				const bool passive = !owner && (mask & AreaPassiveObjects) && IsOfClass(object, eClassPassiveObject);
				const CPosition& at = object->position;
				if ((byPlayer || passive) && (at.z >> 13) == level &&
					Octagonal((at.x >> 8) - x, (at.y >> 8) - y) <= radius)
				{
					object->AddRef();
					picked.Add(CPicked{object, at});
				}
			}
			for (CPicked& one : picked)
			{
				if (one.object->flags & CWorldObject::eFlagInitialised)
				{
					act(*one.object, one.position);
				}
				one.object->Release();
			}
			picked.SetSize(0, -1, 0);
		}
	}
}

/** The bit of the local player, or 0. */
u16 LocalPlayerBit()
{
	const CLevelPlayer* local = GetLocalLevelPlayer();
	return local ? local->ownBit : LocalViewMask;
}
} // namespace

// ---- Queries ----

i32 CLevelPlayer::CountMiners()
{
	return CountUnitsOfClass(units, eClassMiner);
}

i32 CLevelPlayer::CountContainerTransporters()
{
	return CountUnitsOfClass(units, eClassContainerTransporter);
}

i32 CLevelPlayer::CountWorkingMines()
{
	return CountWorkingOfKinds(buildings, {9, 30, 31});
}

i32 CLevelPlayer::CountWorkingResourceBases()
{
	return CountWorkingOfKinds(buildings, {11, 31});
}

i32 CLevelPlayer::CountExploredResources() const
{
	if (!levelMap)
	{
		return 0;
	}
	const CCellRect cells = LevelMapCells(*levelMap);
	i32 sum = 0;
	for (i32 by = cells.top >> 2; by < (cells.bottom + 3) >> 2 && by < BlockGridSize; ++by)
	{
		for (i32 bx = cells.left >> 2; bx < (cells.right + 3) >> 2 && bx < BlockGridSize; ++bx)
		{
			if (!(FogPlane[by * BlockGridSize + bx] & ownBit))
			{
				sum += SumResources({bx * 4, by * 4, bx * 4 + 3, by * 4 + 3});
			}
		}
	}
	return sum;
}

i32 CLevelPlayer::CountResourcesAroundMines(i32& count)
{
	count = 0;
	const i32 mineKind = side == 2 ? 9 : (side == 3 ? 31 : -1);
	if (mineKind == -1 || !levelMap)
	{
		return 0;
	}
	CDynArray<CMineRect> rects;
	i32 sum = 0;
	for (i32 i = 0; CWorldObject* building = NextLiveObject(buildings, i); ++i)
	{
		if (!IsWorkingBuilding(building, mineKind))
		{
			continue;
		}
		const CMineRect rect = MineRect(*levelMap, building->position.x >> 8, building->position.y >> 8);
		const i32 around = rect.x0 <= rect.x1 && rect.y0 <= rect.y1 ? SumResources(rect) : 0;
		if (around > 0)
		{
			++count;
			sum += around;
			rects.Add(rect);
		}
	}
	if (count <= 1)
	{
		return sum;
	}
	// Overlapping rectangles count each cell once.
	static u8 marks[GridCellCount];
	std::memset(marks, 0, sizeof(marks));
	sum = 0;
	for (const CMineRect& rect : rects)
	{
		for (i32 y = rect.y0; y <= rect.y1; ++y)
		{
			for (i32 x = rect.x0; x <= rect.x1; ++x)
			{
				if (!marks[CellIndex(x, y)])
				{
					marks[CellIndex(x, y)] = 1;
					sum += ResourceLayer[CellIndex(x, y)];
				}
			}
		}
	}
	return sum;
}

i32 CLevelPlayer::AreResourcesSecure() const
{
	if (!player)
	{
		return 1;
	}
	for (i32 p = 0; p < MaxPlayers; ++p)
	{
		CPlayer* other = PlayerTable[p];
		CLevelPlayer* otherLevel = other ? other->GetLevelPlayer(levelIndex) : nullptr;
		if (!otherLevel || !((player->neutralMask | player->enemyMask) & (1u << p)))
		{
			continue;
		}
		for (CLazyList** list : {&otherLevel->buildings, &otherLevel->units})
		{
			i32 i = 0;
			if (NextLiveObject(*list, i))
			{
				return 0;
			}
			delete *list;
			*list = nullptr;
		}
	}
	return 1;
}

i32 CLevelPlayer::EstimateRemainingResources(i32& result)
{
	result = 0;
	bool chain = false;
	switch (side)
	{
	case 1:
		chain = CountWorkingResourceBases() > 0 && CountMiners() > 0;
		break;
	case 2:
		chain = CountWorkingResourceBases() > 0 && CountWorkingMines() > 0 && CountContainerTransporters() > 0;
		break;
	case 3:
		chain = CountWorkingResourceBases() > 0;
		break;
	default:
		break;
	}
	if (!chain)
	{
		return 0;
	}
	i32 mines = 0;
	const i32 resources = side == 1 ? CountExploredResources() : CountResourcesAroundMines(mines);
	const i32 perLoad = ResourceUnitsPerLoad > 0 ? ResourceUnitsPerLoad : 1;
	const i32 loads = resources / perLoad + (resources % perLoad ? 1 : 0);
	// The stocks of the resource bases join the estimate once the buildings keep them.
	const i32 stocks = 0;
	result = stocks + MoneyPerLoad * loads;
	return result > 0 ? 1 : 0;
}

// ---- Area operations ----

void KillInArea(CLevelMap* map, u32 mask, i32 x, i32 y, i32 level, i32 radius)
{
	ForEachPickedInArea(map, mask, x, y, level, radius,
						[](CWorldObject& object, const CPosition&) { object.Kill(0, 0); });
}

void DamageInArea(CLevelMap* map, u32 mask, i32 x, i32 y, i32 level, i32 radius, i32 percent)
{
	ForEachPickedInArea(map, mask, x, y, level, radius,
						[percent](CWorldObject& object, const CPosition& at)
						{
							const i32 damage = percent * object.GetHP() / 100;
							(void)object.Hit(nullptr, at, 0, damage, 3, nullptr, 0);
						});
}

void ShowAreaToPlayers(CLevelMap* map, u16 mask, i32 x, i32 y, i32 level, i32 radius)
{
	if (!map || level < 0 || level > 1)
	{
		return;
	}
	const i32 bx0 = x >> 2;
	const i32 by0 = y >> 2;
	const i32 r = BlockRadius(radius);
	const bool refresh = (mask & LocalPlayerBit()) != 0;
	const CCellRect cells = LevelMapCells(*map);
	for (i32 by = std::max(by0 - r, cells.top >> 2); by <= std::min((cells.bottom - 1) >> 2, by0 + r); ++by)
	{
		for (i32 bx = std::max(bx0 - r, cells.left >> 2); bx <= std::min((cells.right - 1) >> 2, bx0 + r); ++bx)
		{
			if (Octagonal(bx - bx0, by - by0) > r)
			{
				continue;
			}
			u16& fog = FogPlane[level * GridBlockCount + by * BlockGridSize + bx];
			const bool changed = (fog & mask) != 0;
			fog = static_cast<u16>(fog & ~mask);
			if (refresh && changed)
			{
				RefreshBlockVisibility(bx, by, level);
			}
		}
	}
}

void HideAreaFromPlayers(CLevelMap* map, u16 mask, i32 x, i32 y, i32 level, i32 radius)
{
	if (!map || level < 0 || level > 1)
	{
		return;
	}
	const CBlockRange range = AreaBlocks(*map, x, y, radius);
	const i32 r = BlockRadius(radius);
	const bool refresh = (mask & LocalPlayerBit()) != 0;
	for (i32 by = range.by0; by <= range.by1; ++by)
	{
		for (i32 bx = range.bx0; bx <= range.bx1; ++bx)
		{
			if (Octagonal(bx - (x >> 2), by - (y >> 2)) > r)
			{
				continue;
			}
			u16& fog = FogPlane[level * GridBlockCount + by * BlockGridSize + bx];
			fog = static_cast<u16>(fog | mask);
			if (refresh)
			{
				RefreshBlockVisibility(bx, by, level);
			}
		}
	}
}

i32 EliminatePlayerOnLevel(i32 p)
{
	CLevelMap* map = CurrentLevel;
	if (!map || p < 0 || p >= MaxPlayers || !PlayerTable[p])
	{
		return 0;
	}
	// The player's computer player on this level is out of the game.
	CLevelPlayer* levelPlayer = PlayerTable[p]->GetLevelPlayer(GetCurrentLevelSlot());
	if (CComputerPlayer* ai = levelPlayer ? levelPlayer->GetComputerPlayer() : nullptr)
	{
		ai->Eliminate();
	}
	const CCellRect cells = LevelMapCells(*map);
	const i32 cx = cells.left + (cells.right - cells.left) / 2;
	const i32 cy = cells.top + (cells.bottom - cells.top) / 2;
	// Only the player's own bit: walls and pick-ups, which have no owner, stay.
	KillInArea(map, 1u << p, cx, cy, 0, 255);
	KillInArea(map, 1u << p, cx, cy, 1, 255);
	return 1;
}
