/** @file
 * The computer player's growing economy. The mining step matches the enemy's refineries, so two computer players
 * that hold one each mine from one field all game and spend their money the moment it comes in. Once a level's
 * script clears eEconomyGrowthHeld this step asks for one more mining site (side 1 a refinery, side 2 a mine, whose
 * refinery and transporters the mining step then adds, side 3 a mine) every GrowthTicks, up to MostSites; holds its
 * factories while the money gathers for a waiting site; puts side 2's new refinery beside its new mine and gives side
 * 3's mine beyond its power plants' reach a plant of its own; raises more military factories when its money piles up;
 * and, while the research list stands empty, queues the cheapest open project of the side's tree, so that research goes
 * through the tree rather than only towards the parts the designs ask for.
 */
#include "ai/PlayerAI.h"
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "world/LevelTable.h"
#include "world/LiveObject.h"
#include "world/ParameterDatabase.h"

#include <algorithm>
#include <cstdlib>

namespace
{
/** Ticks between two steps of the wanted number of mining sites. */
constexpr u32 GrowthTicks = 4000;
/** Most mining sites the step asks for. */
constexpr i32 MostSites = 3;
/** The tag kind that counts a side's mining sites: the refineries of side 1, the mines of sides 2 and 3. */
constexpr i32 SiteKind[4] = {0, 7, 6, 8};
/** Money a side short of mining sites gathers for the next one before its factories start another unit. */
constexpr i32 SiteReserve = 2500;
/** The purpose of the miners and container transporters the mining step orders, and the builders' design slot. */
constexpr i32 MinerPurpose = 7;
constexpr u32 BuilderSlot = 7;
/** Side 2: a refinery within this many cells (either way) of a mine serves it. */
constexpr i32 RefineryReach = 10;
/** Money from which a side raises another military factory, and the most it raises so. */
constexpr i32 RichMoney = 6000;
constexpr i32 MostFactories = 4;
/** Money a research project may not take: the army's and the base's orders come first. */
constexpr i32 ResearchReserve = 1000;
} // namespace

i32 CPlayerAI::WantedMiningSites() const
{
	const CLevelMap* map = LevelPlayer ? LevelPlayer->GetLevelMap() : nullptr;
	if (!map)
	{
		return 1;
	}
	return std::min(MostSites, 1 + static_cast<i32>(static_cast<u32>(map->tickCount) / GrowthTicks));
}

void CPlayerAI::EconomyGrowthStep()
{
	// The first cycle belongs to the start orders: the base's first buildings come before any growth.
	const CLevelMap* map = LevelPlayer ? LevelPlayer->GetLevelMap() : nullptr;
	if (IsNotComputerControlled() || !map || map->tickCount < 200 || !(Features & 0x10) ||
		(Features2 & eEconomyGrowthHeld))
	{
		return;
	}
	const i32 side = GetSide();
	if (side >= 1 && side <= 3 && CountBuildings(SiteKind[side]) < WantedMiningSites())
	{
		(void)RequestBuilding(SiteKind[side], -1, side == 1 ? 255 : -1, -1, 0);
	}
	if (side == 2)
	{
		RefineryBesideLonelyMine();
	}
	if (side == 3)
	{
		PowerForIdleMine();
	}
	// A rich side's factories cannot spend its money: it raises more of them.
	if (LevelPlayer->money >= RichMoney && CountBuildings(12) + CountBuildings(13) < MostFactories)
	{
		(void)RequestBuilding(12, -1, -1, -1, 0);
		(void)RequestBuilding(13, -1, -1, -1, 0);
	}
	ResearchThroughTree();
}

i32 CPlayerAI::HoldsForMiningSite(const CProductionRequest& request)
{
	const i32 side = GetSide();
	// The miners and transporters that earn the money, and the builders that raise the site, are never held.
	if (request.Purpose == MinerPurpose || request.DesignSlot == BuilderSlot || IsNotComputerControlled() ||
		!LevelPlayer || (Features2 & eEconomyGrowthHeld) || side < 1 || side > 3 || LevelPlayer->money >= SiteReserve)
	{
		return 0;
	}
	const u32 kind = static_cast<u32>(SiteKind[side]);
	const bool waits =
		std::any_of(BuildOrders.begin(), BuildOrders.end(),
					[kind](const CBuildOrder& order) { return order.OrderKind == 0 && order.BuildingKind == kind; });
	// A side without a site earns nothing to gather: its factories go on, or it would stand for ever.
	return waits && CountBuildings(SiteKind[side]) > 0 ? 1 : 0;
}

void CPlayerAI::RefineryBesideLonelyMine()
{
	const auto refineryNear = [this](const CBuilding* mine)
	{
		for (i32 i = 0; CWorldObject* object = NextLiveObject(LevelPlayer->GetBuildingList(), i); ++i)
		{
			const CBuilding* building = static_cast<const CBuilding*>(object);
			if ((BuildingTagOf(object) >> 16) == 7 && std::abs(building->CellX() - mine->CellX()) <= RefineryReach &&
				std::abs(building->CellY() - mine->CellY()) <= RefineryReach)
			{
				return true;
			}
		}
		return false;
	};
	for (CBuildOrder& order : BuildOrders)
	{
		if (order.OrderKind != 0 || order.BuildingKind != 7 || order.X != -1 || order.Y != -1)
		{
			continue;
		}
		for (i32 i = 0; CWorldObject* object = NextLiveObject(LevelPlayer->GetBuildingList(), i); ++i)
		{
			CBuilding* mine = static_cast<CBuilding*>(object);
			if ((BuildingTagOf(object) >> 16) == 6 && mine->GetResourcesAround() != 0 && !refineryNear(mine))
			{
				order.X = mine->CellX();
				order.Y = mine->CellY();
				return;
			}
		}
		return;
	}
}

void CPlayerAI::PowerForIdleMine()
{
	for (i32 i = 0; CWorldObject* object = NextLiveObject(LevelPlayer->GetBuildingList(), i); ++i)
	{
		CBuilding* mine = static_cast<CBuilding*>(object);
		if ((BuildingTagOf(object) >> 16) == 8 && !mine->IsWorking() && mine->GetResourcesAround() != 0)
		{
			(void)RequestBuilding(1, -1, mine->CellX(), mine->CellY(), 255);
			return;
		}
	}
}

void CPlayerAI::ResearchThroughTree()
{
	CPlayer* player = GetPlayer();
	if (!player || !(Features & 0x1000) || player->researchList.count > 0 || LevelPlayer->money < ResearchReserve)
	{
		return;
	}
	i32 cheapest = -1;
	i32 cheapestCost = 0;
	for (i32 number = 0; number < ParameterDatabase.GetResearchCount(); ++number)
	{
		const CResearchEntry* entry = ParameterDatabase.GetResearchEntry(number);
		if (!entry || (entry->race != 0 && entry->race != GetSide()) || player->technology.IsResearchCompleted(number))
		{
			continue;
		}
		const bool open = std::all_of(entry->requirements.begin(), entry->requirements.end(),
									  [player](i32 r) { return player->technology.IsResearchCompleted(r); });
		const i32 cost = entry->GetCost(LoadedLevelCount());
		if (open && (cheapest == -1 || cost < cheapestCost))
		{
			cheapest = number;
			cheapestCost = cost;
		}
	}
	if (cheapest != -1)
	{
		player->StartResearch(cheapest);
	}
}
