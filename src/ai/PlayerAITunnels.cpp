// The computer player's way through the tunnel level: its builder digs a tunnel from the foot of its tunnel entrance
// to the foot of the enemy's, and once the region graph links the two, fighting units go down through its entrance,
// along the tunnel and up through the enemy's entrance to the enemy's start.
#include "ai/PlayerAI.h"
#include "ai/ProductionPlanner.h"
#include "buildings/Building.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "level/RegionGraph.h"
#include "units/Builder.h"
#include "units/ScriptedUnit.h"
#include "world/ClassIds.h"
#include "world/Command.h"

#include <cstdlib>

namespace
{
/** Building kind of a tunnel entrance. */
constexpr i32 TunnelEntranceKind = 25;
/** The builder's wide tunnel order and the unit's move order. */
constexpr u16 CommandWideTunnel = 35;
constexpr u16 CommandMove = 7;
/** Fighting units in the tunnels at once, sent from within this many cells of the entrance. */
constexpr i32 TunnelRaiders = 3;
constexpr i32 RaiderReach = 24;
/** Tunnel steps (200 ticks apart) between two sendings of raiders. */
constexpr u32 RaidPeriod = 10;
/** Cells short of the enemy's entrance foot where the raiders go first: an open tunnel cell by it. */
constexpr i32 RaidApproach = 3;
/** The tunnel level's ground plane. */
constexpr i32 TunnelPlane = 2;

/** The foot, on the tunnel level, of the first working tunnel entrance on the surface among @p player's buildings. */
CBuilding* TunnelFoot(CLevelPlayer* player)
{
	for (i32 i = 0; CWorldObject* object = player ? NextLiveObject(player->GetBuildingList(), i) : nullptr; ++i)
	{
		CBuilding* building = AsBuilding(object);
		CBuilding* foot = building ? building->GetLinkedBuilding() : nullptr;
		if (building && building->buildingKind == TunnelEntranceKind && building->Level() == 0 && foot &&
			foot->Level() == 1 && building->working)
		{
			return foot;
		}
	}
	return nullptr;
}

/** 1 when @p unit is a fighting ground unit on @p level. */
bool IsTunnelFighter(CWorldObject* unit, i32 level)
{
	return IsOfClass(unit, eClassMovingUnit) && IsFighter(unit) && !unit->IsFlying() &&
		   static_cast<CMapObject*>(unit)->Level() == level;
}

void OrderMove(CWorldObject* unit, i32 x, i32 y, i32 level)
{
	CCommand* command = NewAICellCommand(CommandMove, x, y, level);
	(void)static_cast<CActive*>(unit)->GiveCommand(command);
	command->Release();
}
} // namespace

void CPlayerAI::TunnelStep()
{
	CLevelMap* map = LevelPlayer ? LevelPlayer->GetLevelMap() : nullptr;
	CLevelPlayer* enemy = GetEnemyLevelPlayer();
	i32 enemyX = 0, enemyY = 0;
	if (IsNotComputerControlled() || !map || !enemy || !map->GetStartCell(enemy->playerNumber, &enemyX, &enemyY))
	{
		return;
	}
	// Fighting units idle in the tunnels (raiders at the end of their way, or any whose way was cut) drive on to the
	// enemy's start, out by whichever entrance still stands.
	i32 below = 0;
	for (i32 i = 0; CWorldObject* unit = NextLiveObject(*LevelPlayer->GetUnitList(), i); ++i)
	{
		if (IsTunnelFighter(unit, 1))
		{
			++below;
			if (IsIdleScriptedUnit(unit))
			{
				OrderMove(unit, enemyX, enemyY, 0);
			}
		}
	}
	CBuilding* own = TunnelFoot(LevelPlayer);
	CBuilding* theirs = TunnelFoot(enemy);
	if (!own || !theirs)
	{
		return;
	}
	const i32 ox = own->CellX(), oy = own->CellY();
	const i32 tx = theirs->CellX(), ty = theirs->CellY();
	const CRegionNode* a = RegionNear(ox, oy, TunnelPlane);
	const CRegionNode* b = RegionNear(tx, ty, TunnelPlane);
	if (!a || !b)
	{
		return;
	}
	if (a != b && !RegionsConnected(a, b))
	{
		DropDeadEntries(Builders);
		for (CWorldObject* builder : Builders)
		{
			if (IsOfClass(builder, eClassBuilder) && static_cast<CBuilder*>(builder)->GetJobKind() == buildWideTunnel)
			{
				return;
			}
		}
		if (CScriptedUnit* builder = FindWorksBuilder(false))
		{
			CCommand* command = NewAICellCommand(CommandWideTunnel, ox, oy, 1);
			command->cell2X = static_cast<u8>(tx);
			command->cell2Y = static_cast<u8>(ty);
			command->cell2Layer = 1;
			(void)builder->GiveCommand(command);
			command->Release();
		}
		return;
	}
	// A few idle fighting units near the entrance go down, every RaidPeriod steps, to an open cell of the tunnel just
	// short of the enemy's entrance foot; not while the army crosses the water: its platoons of amphibians plan one
	// way for all their members, and land units taken from near them into the tunnels left them stranded on the bank.
	if (static_cast<u32>(map->tickCount) / 200 % RaidPeriod != 0 || (GetPlanner() && GetPlanner()->WaterCrossing))
	{
		return;
	}
	const i32 awayX = ox > tx ? 1 : (ox < tx ? -1 : 0);
	const i32 awayY = oy > ty ? 1 : (oy < ty ? -1 : 0);
	for (i32 i = 0; below < TunnelRaiders; ++i)
	{
		CWorldObject* unit = NextLiveObject(*LevelPlayer->GetUnitList(), i);
		if (!unit)
		{
			break;
		}
		const CMapObject* at = static_cast<CMapObject*>(unit);
		if (IsTunnelFighter(unit, 0) && IsIdleScriptedUnit(unit) && std::abs(at->CellX() - ox) <= RaiderReach &&
			std::abs(at->CellY() - oy) <= RaiderReach)
		{
			OrderMove(unit, tx + awayX * RaidApproach, ty + awayY * RaidApproach, 1);
			++below;
		}
	}
}
