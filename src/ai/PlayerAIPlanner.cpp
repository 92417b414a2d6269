/** @file
 * The computer player's planner: the per-tick step order, the small steps, the economy steps and the building hooks.
 */
#include "ai/MissionRemovalHooks.h"
#include "ai/PlayerAI.h"
#include "ai/ProductionPlanner.h"
#include "buildings/Building.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "script/ScriptInstance.h"
#include "units/Platoon.h"
#include "units/ScriptedUnit.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/GameRandom.h"
#include "world/ParameterDatabase.h"

#include <algorithm>

namespace
{
/** The tag kind that a building added without a pending order gets by its building kind; 0 none. */
u32 TagKindOf(i32 buildingKind)
{
	// Building kinds and tag kinds are separate numberings: building kind 9 becomes tag kind 6 and
	// kind 10 becomes 7. The result is the upper half of a tag, which FreshTag completes. On 0,
	// AssignTag leaves the building without a tag.
	switch (buildingKind)
	{
	case 0:
		return 17;
	case 1:
	case 2:
		return 1;
	case 4:
		return 5;
	case 5:
		return 11;
	case 6:
		return 12;
	case 8:
		return 16;
	case 9:
		return 6;
	case 10:
		return 7;
	case 12:
		return 15;
	case 30:
		return 8;
	case 32:
		return 13;
	default:
		return 0;
	}
}

/** The three platoon groups: main list, reserve list, design slot, refill switch. */
struct SPlatoonGroup
{
	i32 main;
	i32 reserve;
	i32 slot;
	u32 feature;
};
// A row's position also selects its entry in PlatoonSize when the planner counts missing members,
// so rows cannot be reordered on their own.
constexpr SPlatoonGroup PlatoonGroups[3] = {{0, 3, 8, 0x200000}, {1, 4, 11, 0x800000}, {2, 5, 13, 0x400000}};
} // namespace

i32 CPlayerAI::CountPending(i32 slot) const
{
	// Running jobs and waiting requests both count, so a caller that compares this with its need
	// does not order the same unit again while it waits in the queue.
	const u32 s = static_cast<u32>(slot);
	return static_cast<i32>(std::count_if(ProductionJobs.begin(), ProductionJobs.end(),
										  [s](const CProductionJob& j) { return j.DesignSlot == s; }) +
							std::count_if(ProductionQueue.begin(), ProductionQueue.end(),
										  [s](const CProductionRequest& r) { return r.DesignSlot == s; }));
}

void CPlayerAI::AddProductionRequest(i32 slot, i32 purpose)
{
	// Duplicates are not checked here; callers limit themselves through CountPending. The order
	// goes to the back, but PlanPlayerAI tries each entry in turn, so one that cannot start does
	// not block those behind it.
	ProductionQueue.push_back({purpose, static_cast<u32>(slot)});
}

CLevelPlayer* CPlayerAI::GetEnemyLevelPlayer() const
{
	// The index is checked before it reaches PlayerTable. Null means no usable enemy, and the
	// steps then fall back to fixed minimum targets.
	if (EnemyPlayer < 0 || EnemyPlayer >= MaxPlayers || !(Features & 0x8000000) || !LevelPlayer)
	{
		return nullptr;
	}
	CPlayer* enemy = PlayerTable[EnemyPlayer];
	return enemy ? enemy->GetLevelPlayer(LevelPlayer->GetLevelIndex()) : nullptr;
}

namespace
{
/** The number of @p levelPlayer's live buildings of tag kind @p kind, through its own computer player. */
i32 CountOf(CLevelPlayer* levelPlayer, i32 kind)
{
	return PlayerAIOf(levelPlayer) ? PlayerAIOf(levelPlayer)->CountBuildings(kind) : 0;
}
} // namespace

i32 CPlayerAI::CountEnemyResearchCentres() const
{
	// An enemy without a research centre counts as having one, so that a player with none still
	// sees 0 < 1 and asks for its first.
	const i32 count = CountOf(GetEnemyLevelPlayer(), 15);
	return count == 0 ? 1 : count;
}

void CPlayerAI::FlushDeferredCommands()
{
	// The list is moved out before any command runs. A command that defers another one then
	// appends to the member, which waits for the next flush, and cannot disturb this loop.
	std::vector<CDeferredCommand> commands = std::move(DeferredCommands);
	DeferredCommands.clear();
	CPlayer* player = GetPlayer();
	for (CDeferredCommand& entry : commands)
	{
		if (!entry.Command)
		{
			continue;
		}
		// An entry with a unit is a command for that unit; one whose unit reference is empty is
		// carried out by the player itself as a construction command.
		if (CWorldObject* unit = entry.Unit.Get())
		{
			if (IsOfClass(unit, eClassActive))
			{
				(void)static_cast<CActive*>(unit)->StartCommand(entry.Command.Get());
			}
		}
		else if (player)
		{
			(void)player->ExecuteConstructionCommand(entry.Command.Get(), LevelPlayer);
		}
	}
}

// ---- The planner ----

void CPlayerAI::PlanPlayerAI()
{
	// The steps are spread over a 200-tick cycle by the remainder of the tick, so they do not all
	// fall on one tick. This must run on each tick, since a skipped tick loses its step for a
	// whole cycle. Steps that share a tick run in the order written: at tick 210 MiningStep runs
	// first and DispatchBuilders after it.
	CLevelMap* map = LevelPlayer ? LevelPlayer->GetLevelMap() : nullptr;
	CProductionPlanner* planner = GetPlanner();
	if (!map)
	{
		return;
	}
	const u32 tick = static_cast<u32>(map->tickCount);
	if ((Features2 & 0x1) && tick >= 3)
	{
		// The bit is cleared first, so this happens once: units that already stand on the level
		// are passed through the same hook as later arrivals, and the designs are chosen after
		// that.
		Features2 &= ~0x1u;
		for (i32 i = 0; CWorldObject* unit = NextLiveObject(*LevelPlayer->GetUnitList(), i); ++i)
		{
			OnUnitAdded(unit, nullptr);
		}
		if (planner)
		{
			planner->RecomputeBestDesigns();
		}
	}
	if ((Features & 0x4))
	{
		// Also done once. The counts follow the list numbers: main lists 0 to 2, then reserve
		// lists 3 to 5. This comes before the script's tick, so the defaults cannot overwrite what
		// the script sets in the same call.
		Features &= ~0x4u;
		static constexpr i32 DefaultCounts[ePlatoonLists] = {3, 3, 1, 1, 1, 0};
		for (i32 list = 0; list < ePlatoonLists; ++list)
		{
			SetPlatoonCount(list, DefaultCounts[list]);
		}
	}
	if (Script)
	{
		TickScriptInstance(Script);
	}
	// This runs on every tick and after the script, so commands that the script's tick deferred
	// start without waiting a tick.
	FlushDeferredCommands();
	if (tick % 200 == 25)
	{
		ThreatStep(0);
	}
	// The first test keeps the remainder from dividing by zero. A period must be above 50 to have
	// any effect, because the remainder is always smaller than the period: 600 gives ticks 50, 650
	// and 1250.
	if (EnemyChoicePeriod > 0 && tick % static_cast<u32>(EnemyChoicePeriod) == 50)
	{
		AttackStep();
	}
	if (tick % 200 == 65 && (Features & 0x20000000))
	{
		for (i32 i = 0; CWorldObject* building = NextLiveObject(LevelPlayer->GetBuildingList(), i); ++i)
		{
			RefitUnitSlots(building);
		}
	}
	if (tick % 200 == 10)
	{
		MiningStep();
	}
	if (tick % 200 == 12)
	{
		// Two ticks after MiningStep, so a refinery order that it left without a cell, and that
		// still waits, can be placed beside a mine here.
		EconomyGrowthStep();
	}
	if (tick % 20 == 5)
	{
		// The index advances only when the entry stays, because an erase moves the next request
		// into the same place. A held or refused request is tried again 20 ticks later.
		for (size_t i = 0; i < ProductionQueue.size();)
		{
			if (!HoldsForMiningSite(ProductionQueue[i]) &&
				StartProduction(ProductionQueue[i].Purpose, static_cast<i32>(ProductionQueue[i].DesignSlot)))
			{
				ProductionQueue.erase(ProductionQueue.begin() + static_cast<std::ptrdiff_t>(i));
			}
			else
			{
				++i;
			}
		}
	}
	if (tick % 200 == 125)
	{
		SupplyStep();
		ResupplyStep();
	}
	if (tick % 200 == 150)
	{
		// MiningStep sets state bit 0x2 when the side has the harvesters it wants, so the research
		// centre waits for the income that pays for it.
		if ((StateBits & 0x2) && (Features & 0x800) && CountBuildings(15) < CountEnemyResearchCentres())
		{
			(void)RequestBuilding(15, -1, -1, -1, 0);
		}
		if ((Features & 0x1000) && planner)
		{
			planner->ChooseResearch();
		}
	}
	if (tick % 200 == 175)
	{
		// Dead builders are dropped before the count; otherwise a lost one would stop its
		// replacement from being ordered.
		DropDeadEntries(Builders);
		if ((Features & 0x8000) && Builders.count == 0 && CountPending(7) == 0)
		{
			AddProductionRequest(7, -1);
		}
		RepairerStep();
		SapperStep();
		PowerStep();
	}
	if (tick % 200 == 185)
	{
		FactoryStep();
	}
	if (tick % 20 == 10)
	{
		(void)DispatchBuilders();
	}
	if (tick % 200 == 198)
	{
		DefenceStep();
		SiloStep();
		SpecialEquipmentStep();
		LaserWallStep();
	}
	if (tick % 200 == 95)
	{
		AirFreightStep();
	}
	if (tick % 200 == 155)
	{
		WeatherControlStep();
	}
	if (tick % 200 == 105 && (Features & 0x20000000))
	{
		RefitArmyStep();
	}
	if (tick % 200 == 115)
	{
		ArmyGrowthStep();
	}
	if (tick % 200 == 135)
	{
		TunnelStep();
		WorksStep();
		ServiceStep();
	}
	if (planner)
	{
		// The order of the groups is the order in which their requests enter the queue, so group 1
		// asks last.
		for (i32 g : {0, 2, 1})
		{
			const SPlatoonGroup& group = PlatoonGroups[g];
			if (!(Features & group.feature) || planner->GetBestDesign(group.slot, 0) == -1)
			{
				continue;
			}
			// Sums the free places in the main and reserve platoons. With a platoon size of 5 and
			// platoons of 5, 3 and 4 members, 3 are missing.
			i32 missing = 0;
			for (i32 list : {group.main, group.reserve})
			{
				for (CWorldObject* object : Platoons[list])
				{
					if (IsOfClass(object, eClassPlatoon) && !(object->flags & 0x10))
					{
						missing += PlatoonSize[g] - static_cast<CPlatoon*>(object)->members.count;
					}
				}
			}
			const u32 slot = static_cast<u32>(group.slot);
			if (CountPending(group.slot) < missing &&
				std::none_of(ProductionQueue.begin(), ProductionQueue.end(),
							 [slot](const CProductionRequest& r) { return r.DesignSlot == slot; }))
			{
				// Only one request per slot waits in the queue at a time; the next is added after
				// it has started. Running jobs count too, so ordering stops once they cover the
				// missing members.
				AddProductionRequest(group.slot, -1);
			}
		}
		// Wants one unit of the slot for each platoon of list 0 that has members but none with the
		// capability. Empty platoons ask for nothing.
		const auto capabilityUnits = [&](i32 slot, i32 capability)
		{
			i32 wanted = 0;
			for (CWorldObject* object : Platoons[0])
			{
				if (IsOfClass(object, eClassPlatoon))
				{
					CPlatoon* platoon = static_cast<CPlatoon*>(object);
					wanted += platoon->members.count > 0 && !platoon->AnyMemberHasCapability(capability) ? 1 : 0;
				}
			}
			const u32 s = static_cast<u32>(slot);
			if (CountPending(slot) < wanted &&
				std::none_of(ProductionQueue.begin(), ProductionQueue.end(),
							 [s](const CProductionRequest& r) { return r.DesignSlot == s; }))
			{
				AddProductionRequest(slot, -1);
			}
		};
		if ((Features & 0x20000) && planner->GetBestDesign(2, 0) != -1)
		{
			capabilityUnits(2, 0x8);
		}
		if (Features & 0x40000)
		{
			// Slot 4 is the fallback, used only while slot 3 has no design, and it is checked
			// against its own capability bit.
			if (planner->GetBestDesign(3, 0) != -1)
			{
				capabilityUnits(3, 0x4);
			}
			else if (planner->GetBestDesign(4, 0) != -1)
			{
				capabilityUnits(4, 0x2);
			}
		}
		if (tick % 400 == 191)
		{
			for (i32 slot : {8, 13, 11})
			{
				(void)planner->GetBestDesign(slot, 1);
			}
		}
	}
}

// ---- Small steps ----

void CPlayerAI::RepairerStep()
{
	CProductionPlanner* planner = GetPlanner();
	if (!planner || planner->GetBestDesign(12, 0) == -1)
	{
		return;
	}
	DropDeadEntries(Repairers);
	CLazyList* buildings = LevelPlayer->GetBuildingList();
	// One repairer, and one more for every eight buildings: 0 to 7 give 1, 8 give 2 and 20 give 3.
	const i32 wanted = (buildings->count + 8) / 8;
	if ((Features & 0x10000) && Repairers.count + CountPending(12) < wanted)
	{
		AddProductionRequest(12, -1);
	}
}

void CPlayerAI::SapperStep()
{
	DropDeadEntries(Sappers);
	if ((Features2 & 0x8) && Sappers.count + CountPending(5) < 4)
	{
		AddProductionRequest(5, -1);
	}
	CLevelMap* map = LevelPlayer ? LevelPlayer->GetLevelMap() : nullptr;
	if (!map)
	{
		return;
	}
	// The limits keep sappers one cell clear of the map's border strip. The clamps below need left
	// <= right and top <= bottom, so the map must be wider and higher than its two borders and
	// these margins.
	const i32 left = map->x0 + map->borderWidth + 1;
	const i32 right = map->x1 - map->borderWidth - 1;
	const i32 top = map->y0 + map->borderWidth + 1;
	const i32 bottom = map->y1 - map->borderWidth - 1;
	for (CWorldObject* sapper : Sappers)
	{
		if (!IsOfClass(sapper, eClassScriptedUnit))
		{
			continue;
		}
		CScriptedUnit* unit = static_cast<CScriptedUnit*>(sapper);
		// A sapper that has a command or is about to get one is left alone, so a walk is not
		// replaced before it ends.
		if (unit->currentCommand || unit->pendingCommand)
		{
			continue;
		}
		const i32 first = NextGameRandom();
		const i32 second = NextGameRandom();
		// Positions hold 256 units to a cell, hence the shift. A draw of 13 moves the target by 13
		// % 8 - 4 = 1 cell; non-negative draws give -4 to 3.
		const i32 x = std::clamp((sapper->position.x >> 8) + first % 8 - 4, left, right);
		const i32 y = std::clamp((sapper->position.y >> 8) + second % 8 - 4, top, bottom);
		CCommand* command = NewAICellCommand(82, x, y, 0);
		(void)unit->GiveCommand(command);
		// Gives up the reference that NewAICellCommand returned; the command must not be used here
		// afterwards.
		command->Release();
	}
}

void CPlayerAI::FactoryStep()
{
	CLevelPlayer* enemy = GetEnemyLevelPlayer();
	if (Features & 0x1000000)
	{
		// Kind 13 counts towards this target and the next one. If the enemy has one of kind 13 and
		// two of kind 11 the target is 3, and an own total of 2 asks for both kinds. Without an
		// enemy the target is 1.
		const i32 own = CountBuildings(11) + CountBuildings(13);
		const i32 target = enemy ? std::max(1, CountOf(enemy, 13) + CountOf(enemy, 11)) : 1;
		if (own < target)
		{
			(void)RequestBuilding(13, -1, -1, -1, 0);
			(void)RequestBuilding(11, -1, -1, -1, 0);
		}
	}
	if (Features & 0x2000000)
	{
		const i32 own = CountBuildings(12) + CountBuildings(13);
		const i32 target = enemy ? std::max(2, CountOf(enemy, 13) + CountOf(enemy, 12)) : 2;
		if (own < target)
		{
			(void)RequestBuilding(13, -1, -1, -1, 0);
			(void)RequestBuilding(12, -1, -1, -1, 0);
		}
	}
	if ((Features & 0x4000000) && enemy && CountBuildings(14) < CountOf(enemy, 14))
	{
		(void)RequestBuilding(14, -1, -1, -1, 0);
	}
}

// ---- Economy ----

void CPlayerAI::MiningStep()
{
	// Each call files at most one order of a sort, so a shortage is made up over several cycles.
	// State bit 0x1 reports on the mining buildings and 0x2 on the harvesters; a feature that is
	// switched off for side 1 reports its part as done.
	CLevelPlayer* enemy = GetEnemyLevelPlayer();
	const i32 enemyRefineries = CountOf(enemy, 7);
	const i32 target = enemyRefineries == 0 ? 1 : enemyRefineries;
	// A building with no resources left around it does not count, so a replacement is ordered
	// while the exhausted one still stands.
	const auto withResources = [this](i32 kind)
	{
		i32 count = 0;
		for (i32 i = 0; CWorldObject* object = NextLiveObject(LevelPlayer->GetBuildingList(), i); ++i)
		{
			if (static_cast<i32>(BuildingTagOf(object) >> 16) == kind &&
				static_cast<CBuilding*>(object)->GetResourcesAround() != 0)
			{
				++count;
			}
		}
		return count;
	};
	switch (GetSide())
	{
	case 1:
	{
		const i32 r = CountBuildings(7);
		if (Features & 0x10)
		{
			if (r < target)
			{
				(void)RequestBuilding(7, -1, 255, -1, 0);
				StateBits &= ~0x1u;
			}
			else
			{
				StateBits |= 0x1;
			}
		}
		else
		{
			StateBits |= 0x1;
		}
		DropDeadEntries(Harvesters);
		if (Features & 0x20)
		{
			// Four harvesters to a refinery. With 2 refineries, 6 harvesters and 1 pending, 7 < 8
			// asks for one more.
			if (CountPending(1) + Harvesters.count < 4 * r)
			{
				AddProductionRequest(1, 7);
				StateBits &= ~0x2u;
			}
			else
			{
				StateBits |= 0x2;
			}
		}
		else
		{
			StateBits |= 0x2;
		}
		if ((Features & 0x40) && r > 0)
		{
			// Harvesters are dealt out in turn by their place in the list: with two refineries
			// they go to 0, 1, 0, 1. Only those with another destination get an order, so the rest
			// are not interrupted. The test for r > 0 also guards the remainder.
			i32 k = 0;
			for (CWorldObject* harvester : Harvesters)
			{
				CBuilding* refinery = FindBuildingByTag((7u << 16) + static_cast<u32>(k));
				k = (k + 1) % r;
				if (harvester && harvester->GetDeliveryBuilding() != refinery)
				{
					StartAITargetCommand(harvester, 24, refinery);
				}
			}
		}
		break;
	}
	case 2:
	{
		const i32 m = withResources(6);
		const i32 r = CountBuildings(7);
		if (Features & 0x10)
		{
			if (m < target)
			{
				(void)RequestBuilding(6, -1, -1, -1, 255);
				StateBits &= ~0x1u;
			}
			// One mine with resources and one refinery are enough to set the bit, even below the
			// target. The refinery test that follows may clear it again, so their order matters.
			if (m > 0 && r > 0)
			{
				StateBits |= 0x1;
			}
			// Refineries already placed but not finished count as well. With two mines and one
			// refinery another is ordered, but not while one is pending.
			const i32 planned =
				static_cast<i32>(std::count_if(PendingBuildings.begin(), PendingBuildings.end(),
											   [](const CPendingBuild& p) { return (p.Tag >> 16) == 7; }));
			if (planned + r < m)
			{
				(void)RequestBuilding(7, -1, -1, -1, 255);
				StateBits &= ~0x1u;
			}
		}
		DropDeadEntries(Harvesters);
		if (Features & 0x20)
		{
			if (CountPending(0) + Harvesters.count < 2 * r)
			{
				AddProductionRequest(0, 7);
				StateBits &= ~0x2u;
			}
			else
			{
				StateBits |= 0x2;
			}
		}
		else
		{
			StateBits |= 0x2;
		}
		if ((Features & 0x40) && m >= 1 && r >= 1)
		{
			// Mines and refineries are dealt out separately: with two mines and one refinery,
			// three transporters get mines 0, 1, 0 and refinery 0 each time. Both counters move on
			// even past an empty entry, so a pairing depends only on the place in the list.
			i32 j = 0;
			i32 k = 0;
			for (CWorldObject* harvester : Harvesters)
			{
				CBuilding* mine = FindBuildingByTag((6u << 16) + static_cast<u32>(j));
				CBuilding* refinery = FindBuildingByTag((7u << 16) + static_cast<u32>(k));
				j = (j + 1) % m;
				k = (k + 1) % r;
				if (!harvester)
				{
					continue;
				}
				if (harvester->GetContainerDestination() != refinery)
				{
					StartAITargetCommand(harvester, 24, refinery);
				}
				if (harvester->GetContainerSource() != mine)
				{
					StartAITargetCommand(harvester, 22, mine);
				}
			}
		}
		break;
	}
	case 3:
		if ((Features & 0x10) && withResources(8) < target)
		{
			(void)RequestBuilding(8, -1, 255, -1, 0);
			// Side 3 orders no harvesters here, so bit 0x2 is set at once and its research centre
			// does not wait for the mine.
			StateBits = (StateBits & ~0x1u) | 0x2;
			break;
		}
		StateBits |= 0x3;
		break;
	default:
		break;
	}
}

void CPlayerAI::SupplyStep()
{
	// Only platoon groups 0 and 2, main and reserve, count as users of supply. With no members the
	// step ends and leaves the state bits as they were.
	const i32 total =
		MemberTotal(Platoons[0]) + MemberTotal(Platoons[2]) + MemberTotal(Platoons[3]) + MemberTotal(Platoons[5]);
	if (total == 0)
	{
		return;
	}
	const i32 s = CountBuildings(16);
	if (s > 0)
	{
		if (Features & 0x100)
		{
			if (SupplyTransporters.count + CountPending(6) > 0)
			{
				StateBits |= 0x8;
			}
			else
			{
				AddProductionRequest(6, 16);
				StateBits &= ~0x8u;
			}
		}
		else
		{
			StateBits |= 0x8;
		}
		DropDeadEntries(SupplyTransporters);
		if (Features & 0x200)
		{
			// Transporters are dealt out over the centres in turn, and one already bound to its
			// centre keeps its order.
			i32 k = 0;
			for (CWorldObject* transporter : SupplyTransporters)
			{
				CBuilding* centre = FindBuildingByTag((16u << 16) + static_cast<u32>(k));
				k = (k + 1) % s;
				if (centre && transporter && transporter->GetSupplyTarget() != centre)
				{
					StartAITargetCommand(transporter, 41, centre);
				}
			}
		}
	}
	// Supply centres serve an army whose weapons run dry; one that the side has yet to research is researched first.
	if ((Features & 0x80) && s < ((total + 9) / 10 + 4) / 5 && ArmyNeedsSupply())
	{
		// The condition rounds up twice and so asks for one centre per fifty members begun: 50
		// members give (5 + 4) / 5 = 1, 51 give (6 + 4) / 5 = 2. When the request is refused, the
		// planner is asked for the research that opens the building.
		if (!RequestBuilding(16, -1, -1, -1, 0))
		{
			const char* name = AIBuildingName(16);
			CProductionPlanner* planner = GetPlanner();
			if (name && planner && (Features & 0x1000))
			{
				(void)planner->ResearchForBuilding(ParameterDatabase.FindRecordIdByName(name));
			}
		}
		StateBits &= ~0x4u;
	}
	else
	{
		StateBits |= 0x4;
	}
}

void CPlayerAI::PowerStep()
{
	// The bit starts as set and is cleared on the paths that ask for modules.
	StateBits |= 0x10;
	if (!(Features & 0x400) || !LevelPlayer)
	{
		return;
	}
	if (GetSide() == 3)
	{
		// Side 3 is judged by the totals of its whole base, while the other sides are judged below
		// by each building that stands without power.
		i32 production = 0;
		i32 storage = 0;
		i32 consumption = 0;
		for (i32 i = 0; CWorldObject* object = NextLiveObject(LevelPlayer->GetBuildingList(), i); ++i)
		{
			if (!IsOfClass(object, eClassBuilding))
			{
				continue;
			}
			CBuilding* building = static_cast<CBuilding*>(object);
			const i32 kind = building->buildingKind;
			if (kind == 1 || kind == 2 || kind == 22 || kind == 23)
			{
				production += building->GetNominalPowerOutput();
			}
			else if (kind == 4)
			{
				storage += building->Word(CBuilding::eWordAccumulatorCapacity, 0);
			}
			else
			{
				consumption += building->Word(CBuilding::eWordPowerDemand, 0);
			}
		}
		// Storage has to cover the whole demand. The 5 is a tag kind, the one that TagKindOf gives
		// to building kind 4, whose capacity is summed above.
		if (storage < consumption)
		{
			(void)RequestBuilding(5, -1, -1, -1, 255);
		}
		// Output must exceed twice the demand: with a demand of 100, an output of 200 still builds
		// and 201 stops. A base with neither goes on as well, and so gets its first plant.
		if (production > 2 * consumption)
		{
			return;
		}
		// Walks the plant tags in number order and acts on the first gap or the first plant with
		// fewer than seven modules, so one plant is filled up before the next is begun. The end
		// value keeps the walk within tag kind 1.
		for (u32 t = 0x10000; (t & 0xFFFF) != 0xFFFF; ++t)
		{
			CBuilding* plant = FindBuildingByTag(t);
			if (!plant)
			{
				RequestModules(t, 7);
				(void)RequestBuilding(1, static_cast<i32>(t), -1, -1, 255);
				StateBits &= ~0x10u;
				return;
			}
			if (plant->GetConnectedCount() < 7)
			{
				RequestModules(t, 7);
				StateBits &= ~0x10u;
				return;
			}
		}
		return;
	}
	for (i32 i = 0; CWorldObject* object = NextLiveObject(LevelPlayer->GetBuildingList(), i); ++i)
	{
		if (!IsOfClass(object, eClassBuilding))
		{
			continue;
		}
		CBuilding* building = static_cast<CBuilding*>(object);
		const i32 kind = building->buildingKind;
		const i32 need = building->Word(CBuilding::eWordPowerDemand, 0);
		// Passes over the plants themselves and leaves the buildings that are switched on, need
		// power and do not work.
		if (kind == 1 || kind == 2 || kind == 22 || kind == 23 || need <= 0 || !building->switchedOn ||
			building->working)
		{
			continue;
		}
		// Every plant that can reach the building, not only the one it last drew from: the first with room for a
		// module and too little spare power gets one.
		i32 index = -1;
		// The index is the search's cursor and must start at -1. If no plant in range can grow,
		// the loop ends and a new plant is requested at the building's own cell.
		while (CBuilding* plant = building->NextPowerPlantInRange(index))
		{
			const bool grows = plant->GetConnectedCount() < plant->Word(CBuilding::eWordMaxModules, 0) &&
							   plant->GetPowerSupply() - plant->GetPowerDemand() < need;
			// Kept in a variable because the plant is released before the decision to return. A
			// plant with 100 supply and 80 demand has 20 to spare, too little for a need of 30, so
			// it grows if it has a free place.
			if (grows)
			{
				RequestModules(plant->GetAITag(), static_cast<u32>(plant->GetConnectedCount() + 1));
				StateBits &= ~0x10u;
			}
			plant->Release();
			if (grows)
			{
				return;
			}
		}
		(void)RequestBuilding(1, -1, building->position.x >> 8, building->position.y >> 8, 255);
	}
}

// ---- Building hooks ----

void CPlayerAI::OnBuildingAdded(CWorldObject* building)
{
	if (IsOfClass(building, eClassBuilding))
	{
		AssignTag(building->position.x >> 8, building->position.y >> 8, static_cast<CBuilding*>(building));
	}
}

void CPlayerAI::AssignTag(i32 x, i32 y, CBuilding* building)
{
	// A finished building is matched to its order by cell and takes the tag reserved for it, so
	// later searches by that tag find it.
	if (!IsNotComputerControlled())
	{
		for (size_t i = 0; i < PendingBuildings.size(); ++i)
		{
			if (PendingBuildings[i].X == x && PendingBuildings[i].Y == y)
			{
				building->SetAITag(PendingBuildings[i].Tag);
				PendingBuildings.erase(PendingBuildings.begin() + static_cast<std::ptrdiff_t>(i));
				if (GetSide() == 3)
				{
					// On side 3 a building carries a load of 3 and a module a load of 1;
					// OnModuleAdded takes off the latter.
					ConstructionLoad -= 3;
				}
				return;
			}
		}
	}
	// This part also runs for players that the computer does not control, so that their buildings
	// can be counted by tag kind when they are the enemy. A tag already set is kept.
	const u32 kind = TagKindOf(building->buildingKind);
	if (building->GetAITag() != 0 || kind == 0)
	{
		return;
	}
	building->SetAITag(FreshTag(static_cast<i32>(kind)));
}

void CPlayerAI::OnModuleAdded(CWorldObject*, CWorldObject* module)
{
	if (IsNotComputerControlled() || !module)
	{
		return;
	}
	const i32 x = module->position.x >> 8;
	const i32 y = module->position.y >> 8;
	for (size_t i = 0; i < PendingModules.size(); ++i)
	{
		if (PendingModules[i].X == x && PendingModules[i].Y == y)
		{
			if (GetSide() == 3)
			{
				--ConstructionLoad;
			}
			PendingModules.erase(PendingModules.begin() + static_cast<std::ptrdiff_t>(i));
			return;
		}
	}
}

void CPlayerAI::OnBuildingRemoved(CWorldObject* building)
{
	// The mission's hook comes before the control test, so it also hears of buildings lost by
	// other players.
	if (LevelPlayer && MissionRemovalHooks.buildingRemoved)
	{
		MissionRemovalHooks.buildingRemoved(LevelPlayer->GetLevelMap(), building);
	}
	if (IsNotComputerControlled())
	{
		return;
	}
	for (size_t i = 0; i < ProductionJobs.size(); ++i)
	{
		if (ProductionJobs[i].Factory.Get() == building)
		{
			// The job ends with its factory and is not queued again. CountPending falls by one,
			// which lets the step that wanted the unit ask anew.
			ProductionJobs.erase(ProductionJobs.begin() + static_cast<std::ptrdiff_t>(i));
			break;
		}
	}
	ThreatStep(1);
}

void CPlayerAI::RequeueBuildJob(i32 x, i32 y, i32 level, i32 direction, i32 definitionId, CWorldObject* unit)
{
	if (IsNotComputerControlled())
	{
		return;
	}
	// A given unit gets command 249 itself. Without one, side 3 files command 292 with no
	// receiver, while the other sides look up the builder of the pending building on that cell; if
	// none is found the receiver stays empty.
	CWorldObject* receiver = unit;
	u16 kind = 249;
	if (!unit)
	{
		kind = GetSide() == 3 ? 292 : 28;
		if (kind == 28)
		{
			for (const CPendingBuild& pending : PendingBuildings)
			{
				if (pending.X == x && pending.Y == y)
				{
					receiver = pending.Builder.Get();
					break;
				}
			}
		}
	}
	CCommand* command = NewAICellCommand(kind, x, y, level, direction, definitionId);
	CDeferredCommand entry;
	if (receiver)
	{
		// The entry keeps its own reference to the receiver, which is only borrowed here. The
		// command needs no such step, since the reference from its creation passes to the entry.
		receiver->AddRef();
	}
	entry.Unit.Reset(receiver);
	entry.Command.Reset(command);
	DeferredCommands.push_back(std::move(entry));
}
