/** @file
 * The computer player's silos and special equipment: once its base stands it raises a ballistic control (its kind 23)
 * with silos as the control's modules and a supply centre that brings them their missiles, and it fires every loaded
 * silo at the nearest enemy within the silo's reach. While no design of its carries a jammer or a radar dish, it
 * researches towards one, which its planner's capability units then fit.
 */
#include "ai/PlayerAI.h"
#include "ai/ProductionPlanner.h"
#include "buildings/Building.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "world/LiveObject.h"
#include "world/ParameterDatabase.h"

namespace
{
/** The computer player's kinds: the ballistic control and the supply centre. */
constexpr i32 ControlKind = 23;
constexpr i32 SupplyKind = 16;
/** The definition kinds of a ballistic control and of its silos. */
constexpr i32 ControlBuildingKind = 14;
constexpr i32 SiloBuildingKind = 20;
/** From this tick on the base and its first army stand: the silos' research and buildings follow. */
constexpr u32 LateTick = 3000;
/** From this tick on a player without a jammer or a radar dish researches towards one. */
constexpr u32 EquipmentTick = 2000;
/** The capability bits of a jammer and of a radar dish. */
constexpr u32 JammerOrRadar = 0x6;
/** Silos a control is given. */
constexpr u32 SilosPerControl = 2;
/** What a silo looks for: units and buildings on the ground. */
constexpr i32 GroundTargets = 13;
} // namespace

i32 CPlayerAI::IsOffered(i32 id)
{
	CPlayer* player = GetPlayer();
	const i32 slot = LevelPlayer ? LevelPlayer->GetLevelIndex() : -1;
	return id >= 0 && player && slot >= 0 && slot < CTechnologyState::eLevelSlots &&
				   player->technology.levelAvailableBuildings[slot].Contains(id)
			   ? 1
			   : 0;
}

void CPlayerAI::SiloStep()
{
	CLevelMap* map = LevelPlayer ? LevelPlayer->GetLevelMap() : nullptr;
	const char* name = AIBuildingName(ControlKind);
	if (!map || !name || !(Features & 0x40000000) || static_cast<u32>(map->tickCount) < LateTick)
	{
		return;
	}
	const i32 controlId = ParameterDatabase.FindRecordIdByName(name);
	CProductionPlanner* planner = GetPlanner();
	if (!IsOffered(controlId))
	{
		if (planner && (Features & 0x1000))
		{
			(void)planner->QueueResearchForBuilding(controlId);
		}
		return;
	}
	CBuilding* control = nullptr;
	for (i32 i = 0; CWorldObject* object = NextLiveObject(LevelPlayer->GetBuildingList(), i); ++i)
	{
		CBuilding* building = dynamic_cast<CBuilding*>(object);
		if (building && building->buildingKind == ControlBuildingKind && building->GetAITag())
		{
			control = building;
			break;
		}
	}
	if (!control)
	{
		(void)RequestBuilding(ControlKind, -1, -1, -1, 0);
		return;
	}
	if (static_cast<u32>(control->GetConnectedCount()) < SilosPerControl)
	{
		// The silos may need research of their own beyond the control's (the rockets they fire).
		if (!IsOffered(control->GetModuleDefinition()) && planner && (Features & 0x1000))
		{
			(void)planner->QueueResearchForBuilding(control->GetModuleDefinition());
		}
		RequestModules(control->GetAITag(), SilosPerControl);
	}
	// A silo is loaded at a supply centre: without one it waits empty.
	if (CountBuildings(SupplyKind) == 0 && !RequestBuilding(SupplyKind, -1, -1, -1, 0) && planner &&
		(Features & 0x1000))
	{
		const char* supply = AIBuildingName(SupplyKind);
		(void)planner->QueueResearchForBuilding(supply ? ParameterDatabase.FindRecordIdByName(supply) : -1);
	}
	for (i32 m = 0; m < control->GetConnectedCount(); ++m)
	{
		CBuilding* silo = control->GetConnection(m);
		if (!silo || silo->buildingKind != SiloBuildingKind || !silo->IsReadyToFire() || silo->hasTargetPoint)
		{
			continue;
		}
		CWorldObject* target = silo->FindNearestEnemyOfKinds(GroundTargets, (silo->GetFireRange() + 3) / 4);
		if (target)
		{
			const CMapObject* placed = dynamic_cast<CMapObject*>(target);
			if (placed)
			{
				silo->FireAtCell(placed->CellX(), placed->CellY(), 0);
			}
			target->Release();
		}
	}
}

void CPlayerAI::SpecialEquipmentStep()
{
	CLevelMap* map = LevelPlayer ? LevelPlayer->GetLevelMap() : nullptr;
	CProductionPlanner* planner = GetPlanner();
	if (!map || !planner || !(Features & 0x40000) || !(Features & 0x1000) ||
		static_cast<u32>(map->tickCount) < EquipmentTick || planner->GetBestDesign(3, 0) != -1 ||
		planner->GetBestDesign(4, 0) != -1)
	{
		return;
	}
	// Slot 3 holds the design with a jammer and slot 4 the one with a radar dish (the planner's capability units):
	// neither yet, so the research towards the first of them that the side's tables list is queued (once: a queued
	// project is not queued again).
	planner->RebuildCandidates();
	for (const CEquipmentCandidate& e : planner->SpecialEquipmentCandidates)
	{
		if ((e.EquipmentKind & JammerOrRadar) && planner->QueueResearchForBuilding(e.Record))
		{
			return;
		}
	}
}
