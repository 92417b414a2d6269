// The computer player's look at the water between it and its enemy: what it aims at across the land, and whether the
// straight way there runs through water.
#include "ai/PlayerAI.h"
#include "buildings/BuildingQueries.h"
#include "game/LevelPlayer.h"
#include "level/RegionGraph.h"
#include "world/Active.h"

#include <algorithm>
#include <cstdlib>

CWorldObject* EnemyLandmark(CLevelPlayer* enemy)
{
	if (!enemy)
	{
		return nullptr;
	}
	i32 i = 0;
	if (CWorldObject* building = NextLiveObject(enemy->GetBuildingList(), i))
	{
		return building;
	}
	// A beaten enemy's last units still hold the game: the way to them counts as the way to its base did.
	for (i32 u = 0; CWorldObject* unit = NextLiveObject(*enemy->GetUnitList(), u); ++u)
	{
		if (!unit->IsFlying())
		{
			return unit;
		}
	}
	return nullptr;
}

bool WaterOnStraightWay(i32 x, i32 y, i32 toX, i32 toY)
{
	// Only water that amphibians reach from the start: a lake behind steep banks is no way across.
	const CRegionNode* home = RegionNear(x, y, 1);
	const i32 dx = toX - x;
	const i32 dy = toY - y;
	const i32 length = std::max(std::abs(dx), std::abs(dy));
	for (i32 t = 1; t < length && home; ++t)
	{
		const i32 cx = x + dx * t / length;
		const i32 cy = y + dy * t / length;
		const CRegionNode* water = IsWaterCell(cx, cy) ? RegionAt(cx, cy, 1) : nullptr;
		if (water && (water == home || RegionsConnected(home, water)))
		{
			return true;
		}
	}
	return false;
}
