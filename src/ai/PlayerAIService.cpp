// The computer player's service work: its repairers mend its damaged units and buildings and take over disabled enemy
// buildings and units near them, units of its army fetch the artefacts that the player sees, and a side whose enemy
// lies beyond water it cannot cross builds its army of amphibians.
#include "ai/PlayerAI.h"
#include "ai/ProductionPlanner.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "level/RegionGraph.h"
#include "units/MovingUnit.h"
#include "units/Platoon.h"
#include "units/ScriptedUnit.h"
#include "world/Active.h"
#include "world/CellGrid.h"
#include "world/CellQueries.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/ParameterDatabase.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

/** Cells round a cell in which RegionNear looks for an open cell: a building's cells belong to no region. */
constexpr i32 RegionSearchRadius = 4;

const CRegionNode* RegionNear(i32 x, i32 y, i32 plane)
{
	for (i32 r = 0; r <= RegionSearchRadius; ++r)
	{
		for (i32 dy = -r; dy <= r; ++dy)
		{
			for (i32 dx = -r; dx <= r; ++dx)
			{
				const i32 cx = x + dx;
				const i32 cy = y + dy;
				if (std::max(std::abs(dx), std::abs(dy)) != r || cx < 0 || cy < 0 || cx >= GridSize || cy >= GridSize)
				{
					continue;
				}
				if (const CRegionNode* node = RegionAt(cx, cy, plane))
				{
					return node;
				}
			}
		}
	}
	return nullptr;
}

namespace
{
/** The repairer's orders on an object: repair (hit points and electronics) and convert (take over). */
constexpr u16 CommandRepair = 14;
constexpr u16 CommandConvert = 15;
/** The unit orders that drive to a cell and that stop. */
constexpr u16 CommandMove = 7;
constexpr u16 CommandStop = 5;
/** Cells (the larger of the two distances) within which a repairer drives to a damaged or disabled object: further
 * away it would leave the base to chase the army. */
constexpr i32 RepairReach = 24;
/** Cells within which a unit is sent to fetch an artefact, and the artefacts a step sends units to. */
constexpr i32 ArtefactReach = 24;
constexpr size_t ArtefactsPerStep = 4;

/** The larger of the cell distances between @p a and @p b along x and y. */
i32 CellDistance(const CWorldObject* a, const CWorldObject* b)
{
	return std::max(std::abs((a->position.x >> 8) - (b->position.x >> 8)),
					std::abs((a->position.y >> 8) - (b->position.y >> 8)));
}

/** 1 for a ground unit that fights: a moving unit that is none of the working vehicles and does not fly. */
bool IsFightingGroundUnit(CWorldObject* unit)
{
	return IsOfClass(unit, eClassMovingUnit) && IsFighter(unit) && !unit->IsFlying();
}

/** The amphibious chassis of each side (indexed by side 1..3). */
const char* const AmphibianNames[3] = {"RIR_Amphibian", "ED_Amphibian", "LC_Amphibian"};

/** 1 when a route on plane @p plane links cell (@p ax, @p ay) with cell (@p bx, @p by). */
bool Linked(i32 ax, i32 ay, i32 bx, i32 by, i32 plane)
{
	const CRegionNode* a = RegionNear(ax, ay, plane);
	const CRegionNode* b = RegionNear(bx, by, plane);
	return a && b && (a == b || RegionsConnected(a, b));
}
} // namespace

bool IsIdleScriptedUnit(CWorldObject* unit)
{
	if (!IsOfClass(unit, eClassScriptedUnit))
	{
		return false;
	}
	CScriptedUnit* scripted = static_cast<CScriptedUnit*>(unit);
	return !scripted->currentCommand && !scripted->pendingCommand;
}

void CPlayerAI::ServiceStep()
{
	if (IsNotComputerControlled() || !LevelPlayer)
	{
		return;
	}
	RepairStep();
	ArtefactStep();
	WaterStep();
}

CWorldObject* CPlayerAI::FindRepairWork(CWorldObject* repairer, u16& kind)
{
	CWorldObject* best = nullptr;
	i32 bestDistance = RepairReach + 1;
	const auto consider = [&](CLazyList* list, u16 order)
	{
		for (i32 i = 0; CWorldObject* object = NextLiveObject(list, i); ++i)
		{
			const i32 distance = CellDistance(repairer, object);
			if (distance >= bestDistance)
			{
				continue;
			}
			const bool work = order == CommandRepair
								  ? object->GetHP() < object->GetMaxHP() && repairer->CanRepairObject(object)
								  : repairer->CanConvertObject(object) != 0;
			if (work)
			{
				best = object;
				bestDistance = distance;
				kind = order;
			}
		}
	};
	consider(*LevelPlayer->GetUnitList(), CommandRepair);
	consider(LevelPlayer->GetBuildingList(), CommandRepair);
	if (CLevelPlayer* enemy = GetEnemyLevelPlayer())
	{
		consider(enemy->GetBuildingList(), CommandConvert);
		consider(*enemy->GetUnitList(), CommandConvert);
	}
	return best;
}

void CPlayerAI::RepairStep()
{
	DropDeadEntries(Repairers);
	for (CWorldObject* repairer : Repairers)
	{
		if (!IsIdleScriptedUnit(repairer))
		{
			continue;
		}
		u16 kind = 0;
		if (CWorldObject* target = FindRepairWork(repairer, kind))
		{
			StartAITargetCommand(repairer, kind, target);
		}
	}
}

void CPlayerAI::ArtefactStep()
{
	CLevelMap* map = LevelPlayer->GetLevelMap();
	if (!map)
	{
		return;
	}
	// The artefacts on blocks the player sees, in block order (the first of each block), a few a step.
	std::vector<CWorldObject*> artefacts;
	for (i32 by = map->y0 / 4; by < (map->y1 + 3) / 4 && artefacts.size() < ArtefactsPerStep; ++by)
	{
		for (i32 bx = map->x0 / 4; bx < (map->x1 + 3) / 4 && artefacts.size() < ArtefactsPerStep; ++bx)
		{
			if (FogPlane[by * BlockGridSize + bx] & LevelPlayer->ownBit)
			{
				continue;
			}
			if (CMapObject* found =
					ScanBlock(bx * 4, by * 4, [](CMapObject& object) { return IsOfClass(&object, eClassArtefact); }))
			{
				artefacts.push_back(found);
				found->Release(); // the block list keeps it
			}
		}
	}
	// The fetchers: idle fighting ground units in no platoon (a platoon's members go where their platoon goes).
	std::vector<CActive*> fetchers;
	for (i32 i = 0; CWorldObject* unit = NextLiveObject(*LevelPlayer->GetUnitList(), i); ++i)
	{
		if (IsFightingGroundUnit(unit) && IsIdleScriptedUnit(unit) && !static_cast<CActive*>(unit)->platoon)
		{
			fetchers.push_back(static_cast<CActive*>(unit));
		}
	}
	// The nearest pair of an artefact and a fetcher first, then the nearest of the rest.
	while (!artefacts.empty() && !fetchers.empty())
	{
		size_t bestArtefact = 0;
		size_t bestFetcher = fetchers.size();
		i32 bestDistance = ArtefactReach + 1;
		for (size_t a = 0; a < artefacts.size(); ++a)
		{
			for (size_t f = 0; f < fetchers.size(); ++f)
			{
				const i32 distance = CellDistance(fetchers[f], artefacts[a]);
				if (distance < bestDistance)
				{
					bestArtefact = a;
					bestFetcher = f;
					bestDistance = distance;
				}
			}
		}
		if (bestFetcher == fetchers.size())
		{
			return;
		}
		const CWorldObject* artefact = artefacts[bestArtefact];
		CActive* fetcher = fetchers[bestFetcher];
		artefacts.erase(artefacts.begin() + static_cast<std::ptrdiff_t>(bestArtefact));
		fetchers.erase(fetchers.begin() + static_cast<std::ptrdiff_t>(bestFetcher));
		CCommand* command = NewAICellCommand(CommandMove, artefact->position.x >> 8, artefact->position.y >> 8, 0);
		(void)fetcher->GiveCommand(command);
		command->Release();
	}
}

void CPlayerAI::WaterStep()
{
	CProductionPlanner* planner = GetPlanner();
	CLevelPlayer* enemy = GetEnemyLevelPlayer();
	if (!planner)
	{
		return;
	}
	CWorldObject* target = EnemyLandmark(enemy);
	i32 homeX = 0;
	i32 homeY = 0;
	GetHomePoint(homeX, homeY);
	const i32 targetX = target ? target->position.x >> 8 : 0;
	const i32 targetY = target ? target->position.y >> 8 : 0;
	// Plane 0 is the land routes of the surface, plane 1 those of the units that drive on land and water.
	planner->WaterCrossing =
		target && Linked(homeX, homeY, targetX, targetY, 1) &&
		(!Linked(homeX, homeY, targetX, targetY, 0) || WaterOnStraightWay(homeX, homeY, targetX, targetY));
	if (!planner->WaterCrossing)
	{
		return;
	}
	const i32 side = GetSide();
	CPlayer* player = GetPlayer();
	const i32 amphibian = side >= 1 && side <= 3 ? ParameterDatabase.FindRecordIdByName(AmphibianNames[side - 1]) : -1;
	if (amphibian < 0 || !player)
	{
		return;
	}
	if (!player->technology.availableRecords[CTechnologyState::eRecordsDomain1].Contains(amphibian))
	{
		if (Features & 0x1000)
		{
			(void)planner->ResearchForBuilding(amphibian);
		}
		return;
	}
	// The land platoons (group 0: lists 0 and 3) keep only members that drive on water: a platoon of both kinds
	// plans one route for all of them, and a route of one kind is none for the other.
	for (i32 list : {0, 3})
	{
		for (CWorldObject* object : Platoons[list])
		{
			if (!IsOfClass(object, eClassPlatoon))
			{
				continue;
			}
			CPlatoon* platoon = static_cast<CPlatoon*>(object);
			// Walked from the end: a removal moves only the members behind it.
			for (i32 m = platoon->members.count - 1; m >= 0; --m)
			{
				CMovingUnit* unit = platoon->members.items[m].unit;
				if (!unit || (unit->ChassisKind() & 1))
				{
					continue;
				}
				unit->AddRef();
				if (platoon->RemoveMember(unit, 1, 0))
				{
					// It stops on the bank and guards it; the platoon's order led nowhere.
					CCommand* command = new CCommand(CommandStop);
					(void)unit->GiveCommand(command);
					command->Release();
				}
				unit->Release();
			}
		}
	}
}
