/** @file
 * The computer player's filing of new units into its lists and platoons, removed units and refits.
 */
#include "ai/MissionRemovalHooks.h"
#include "ai/PlayerAI.h"
#include "ai/ProductionPlanner.h"
#include "buildings/Building.h"
#include "game/Player.h"
#include "units/Platoon.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/ParameterDatabase.h"

#include <algorithm>

namespace
{
// Files each new unit of a computer player by class: working units go into role lists, most with a
// first order, and fighting units into platoons, after which the matching production job is struck
// off. Platoon lists work in pairs, 0 to 2 as main and 3 to 5 as reserve: PickPlatoon finds a
// candidate in each, AssignToPlatoonPair chooses and JoinPlatoon carries it out. Units with
// special equipment bypass that route and go where their capability is lacking. Removal clears the
// tracked and harvester lists, and refitting orders other parts for a unit's slots.
constexpr u32 ClassBuilder = 0x2C00101;
constexpr u32 ClassRepairer = 0x20C00101;
constexpr u32 ClassSapper = 0x8C00101;
constexpr u32 ClassMiner = 0x4C00101;
constexpr u32 ClassSupplyTransporter = 0x1C00101;
constexpr u32 ClassContainerTransporter = 0x10C00101;
constexpr u32 ClassSpecialEquipment = 0x802;

void StartCommandOn(CWorldObject* unit, CCommand* command)
{
	if (IsOfClass(unit, eClassActive))
	{
		(void)static_cast<CActive*>(unit)->StartCommand(command);
	}
}

/** The capability bits of special equipment @p part (0 for anything else). */
i32 CapabilityOf(const CWorldObject* part)
{
	return IsOfClass(part, ClassSpecialEquipment) ? GetDefinitionValue(part->definitionId, 19, 0) : 0;
}

/** 1 when @p part or the part mounted on it is special equipment. */
bool IsSpecialOrCarriesSpecial(CWorldObject* part)
{
	if (!part)
	{
		return false;
	}
	if (IsOfClass(part, ClassSpecialEquipment))
	{
		return true;
	}
	// Looks one level down only: special equipment mounted deeper than slot 0 of this part is not
	// found.
	return IsOfClass(part, eClassActive) && IsOfClass(part->GetPart(0), ClassSpecialEquipment);
}

CPlatoon* AsPlatoon(CWorldObject* object)
{
	return IsOfClass(object, eClassPlatoon) ? static_cast<CPlatoon*>(object) : nullptr;
}
} // namespace

// Branches on the unit's class, so the order of the tests decides which list it enters. A player
// not run by the computer gets no filing at all; its units are only tracked, and only when a
// factory made them.
void CPlayerAI::OnUnitAdded(CWorldObject* unit, CWorldObject* factory)
{
	if ((Features2 & 0x1) || !unit)
	{
		return;
	}
	if (IsNotComputerControlled())
	{
		if (factory)
		{
			AppendCounted(TrackedUnits, unit);
		}
		return;
	}
	// Runs once: the bit is cleared here, so later units leave the platoon counts alone.
	if (Features & 0x4)
	{
		Features &= ~0x4u;
		static constexpr i32 DefaultCounts[ePlatoonLists] = {3, 3, 1, 1, 1, 0};
		for (i32 list = 0; list < ePlatoonLists; ++list)
		{
			SetPlatoonCount(list, DefaultCounts[list]);
		}
	}
	// The unit's job: the one of its factory; a unit placed without naming its factory is matched by the design
	// number it was built from.
	const i32 design = IsOfClass(unit, eClassActive) ? static_cast<CActive*>(unit)->designNumber : -1;
	i32 jobIndex = -1;
	for (size_t i = 0; i < ProductionJobs.size(); ++i)
	{
		const CProductionJob& job = ProductionJobs[i];
		// With a factory given, the design is not compared at all. Without one, -1 marks a unit
		// that has no design and matches no job. The first match in list order wins, so of two
		// jobs with the same design the earlier one is used up first.
		if (factory ? job.Factory.Get() == factory : design != -1 && job.DesignId == static_cast<u32>(design))
		{
			jobIndex = static_cast<i32>(i);
			break;
		}
	}
	// Looked up now because the job, which holds the tag, is erased at the end. It stays null when
	// there is no job or no building bears the tag, and the orders to that building are then
	// skipped.
	CBuilding* jobBuilding =
		jobIndex >= 0 ? FindBuildingByTag(static_cast<u32>(ProductionJobs[static_cast<size_t>(jobIndex)].Purpose))
					  : nullptr;
	const bool hasJob = jobIndex >= 0;
	if (IsOfClass(unit, ClassBuilder))
	{
		AppendCounted(Builders, unit);
	}
	else if (IsOfClass(unit, ClassRepairer))
	{
		AppendCounted(Repairers, unit);
	}
	else if (IsOfClass(unit, ClassSapper))
	{
		AppendCounted(Sappers, unit);
	}
	else if (IsOfClass(unit, ClassMiner))
	{
		AppendCounted(Harvesters, unit);
		i32 x = 0;
		i32 y = 0;
		// Positions carry 8 fraction bits, so a position of 2,600 lies in cell 10.
		if (SearchCells(nullptr, unit->position.x >> 8, unit->position.y >> 8, x, y, AIHasResources))
		{
			CCommand* command = NewAICellCommand(13, x, y, 0);
			StartCommandOn(unit, command);
			command->Release();
		}
		// A miner without a job keeps just the order to the resource cell. Leaving early skips no
		// cleanup, as there is no job to erase.
		if (!hasJob)
		{
			return;
		}
		if (jobBuilding)
		{
			StartAITargetCommand(unit, 24, jobBuilding);
		}
	}
	else if (IsOfClass(unit, ClassSupplyTransporter))
	{
		AppendCounted(SupplyTransporters, unit);
		if (!hasJob)
		{
			return;
		}
		if (jobBuilding)
		{
			StartAITargetCommand(unit, 41, jobBuilding);
		}
	}
	else if (IsOfClass(unit, ClassContainerTransporter))
	{
		AppendCounted(Harvesters, unit);
		if (!hasJob)
		{
			return;
		}
		// The first building in list order that is of one of these kinds and still has resources
		// around it; it need not be the nearest.
		CWorldObject* mine = nullptr;
		for (i32 i = 0; CWorldObject* object = NextLiveObject(LevelPlayer->GetBuildingList(), i); ++i)
		{
			if (IsOfClass(object, eClassBuilding))
			{
				CBuilding* building = static_cast<CBuilding*>(object);
				const i32 kind = building->buildingKind;
				if ((kind == 9 || kind == 30 || kind == 31) && building->GetResourcesAround() != 0)
				{
					mine = building;
					break;
				}
			}
		}
		if (jobBuilding)
		{
			StartAITargetCommand(unit, 24, jobBuilding);
		}
		if (mine)
		{
			StartAITargetCommand(unit, 22, mine);
		}
	}
	else if (IsOfClass(unit, eClassActive))
	{
		CWorldObject* part = unit->GetPart(0);
		const i32 capability = CapabilityOf(part);
		bool joined = false;
		// Returns the first platoon in which no member has any of the capability bits in lacking.
		// With 0x6, one member with bit 4 or bit 2 is enough to rule a platoon out, while bit 8 is
		// not looked at. needMembers passes over empty platoons, notSent those with flag 0x10.
		const auto findPlatoon = [this](i32 list, i32 lacking, bool needMembers, bool notSent) -> CPlatoon*
		{
			for (CWorldObject* object : Platoons[list])
			{
				CPlatoon* platoon = AsPlatoon(object);
				if (!platoon || (needMembers && platoon->members.count == 0) || (notSent && (platoon->flags & 0x10)))
				{
					continue;
				}
				bool lacks = true;
				for (i32 bit : {8, 4, 2})
				{
					if ((lacking & bit) && platoon->AnyMemberHasCapability(bit))
					{
						lacks = false;
					}
				}
				if (lacks)
				{
					return platoon;
				}
			}
			return nullptr;
		};
		// A null platoon leaves joined false, which lets the second search below run. Unlike
		// JoinPlatoon, this sets no formation and sends nobody to an assembly point.
		const auto join = [&](CPlatoon* platoon)
		{
			if (platoon && !joined)
			{
				(void)static_cast<CActive*>(unit)->SetPlatoon(platoon, 1);
				joined = true;
			}
		};
		if (!IsOfClass(part, ClassSpecialEquipment))
		{
			// Bits 3 to 5 of the value pick the pair: 16 gives 2 and lists 2 and 5, 42 gives 5 and
			// lists 1 and 4. With 6 or 7 the unit joins no platoon.
			const i32 chassis = (GetDefinitionValue(unit->definitionId, 38, 0) >> 3) & 7;
			if (chassis <= 1)
			{
				AssignToPlatoonPair(0, 3, unit, PlatoonSize[0]);
			}
			else if (chassis == 2)
			{
				AssignToPlatoonPair(2, 5, unit, PlatoonSize[2]);
			}
			else if (chassis <= 5)
			{
				AssignToPlatoonPair(1, 4, unit, PlatoonSize[1]);
			}
		}
		else
		{
			if (capability & 0x8)
			{
				// Each search is looser than the one before: platoons with members come first, and
				// empty ones are accepted only when both lists have none that fits.
				CPlatoon* platoon = findPlatoon(0, 0x8, true, true);
				platoon = platoon ? platoon : findPlatoon(3, 0x8, true, false);
				platoon = platoon ? platoon : findPlatoon(0, 0x8, false, false);
				platoon = platoon ? platoon : findPlatoon(3, 0x8, false, false);
				join(platoon);
			}
			// The mask includes 0x8, so a unit whose first search failed gets a second chance in a
			// platoon that lacks bits 4 and 2.
			if (!joined && (capability & 0xE))
			{
				CPlatoon* platoon = findPlatoon(3, 0x6, true, false);
				platoon = platoon ? platoon : findPlatoon(0, 0x6, true, true);
				platoon = platoon ? platoon : findPlatoon(3, 0x6, false, false);
				platoon = platoon ? platoon : findPlatoon(0, 0x6, false, false);
				join(platoon);
			}
		}
	}
	// One unit uses up one job. The index is still good because nothing above in this method
	// alters the job list.
	if (jobIndex >= 0 && static_cast<size_t>(jobIndex) < ProductionJobs.size())
	{
		ProductionJobs.erase(ProductionJobs.begin() + jobIndex);
	}
}

// Returns an index into the list, or -1. The first pass skips platoons with flag 0x10, the second
// admits them. Within a pass the last platoon with members and room wins, and the first empty one
// only if there is no such platoon: with sizes 0, 2, 0, 5 and a wanted size of 5, the result is
// index 1.
i32 CPlayerAI::PickPlatoon(i32 list, i32 wantedSize)
{
	if (list < 0 || list >= ePlatoonLists)
	{
		return -1;
	}
	for (i32 pass = 0; pass < 2; ++pass)
	{
		i32 found = -1;
		for (i32 i = 0; i < Platoons[list].count; ++i)
		{
			CPlatoon* platoon = AsPlatoon(Platoons[list].items[i]);
			if (!platoon)
			{
				return -1;
			}
			const i32 members = platoon->members.count;
			if (members >= wantedSize || members >= 100000 || (pass == 0 && (platoon->flags & 0x10)))
			{
				continue;
			}
			if (found == -1 || members > 0)
			{
				found = i;
			}
		}
		if (found != -1)
		{
			return found;
		}
	}
	return -1;
}

// The formation and the order follow only once the unit is accepted, so that they cover the
// newcomer too. The order moves the whole platoon; an index outside the assembly points, such as
// -1, leaves it where it is.
void CPlayerAI::JoinPlatoon(CPlatoon* platoon, CWorldObject* unit, i32 assembleIndex)
{
	if (!platoon || !IsOfClass(unit, eClassActive))
	{
		return;
	}
	if (!static_cast<CActive*>(unit)->SetPlatoon(platoon, 1))
	{
		return;
	}
	platoon->SetGridFormation();
	if (assembleIndex >= 0 && assembleIndex < AssemblePoints.count)
	{
		const CMapPoint& point = AssemblePoints.items[assembleIndex];
		CCommand* command = NewAICellCommand(7, point.x, point.y, point.z);
		(void)platoon->StartCommand(command);
		command->Release();
	}
}

// The main platoon wins only with strictly fewer members, so a tie goes to the reserve: 1 against
// 2 joins the main one, 2 against 2 the reserve. One size limits both. If neither list has room,
// the unit stays without a platoon.
void CPlayerAI::AssignToPlatoonPair(i32 main, i32 reserve, CWorldObject* unit, i32 size)
{
	const i32 m = PickPlatoon(main, size);
	const i32 r = PickPlatoon(reserve, size);
	CPlatoon* mainPlatoon = m >= 0 ? AsPlatoon(Platoons[main].items[m]) : nullptr;
	CPlatoon* reservePlatoon = r >= 0 ? AsPlatoon(Platoons[reserve].items[r]) : nullptr;
	if (mainPlatoon && (!reservePlatoon || mainPlatoon->members.count < reservePlatoon->members.count))
	{
		// The platoon's index in its list doubles as the index of its assembly point, so platoons
		// at the same place in different main lists share a point.
		JoinPlatoon(mainPlatoon, unit, m);
	}
	else if (reservePlatoon)
	{
		JoinPlatoon(reservePlatoon, unit, -1);
	}
}

// Swaps the entry with the last one before removing it, so the order of the list is not kept: A,
// B, C, D without B becomes A, D, C.
void CPlayerAI::ForgetTrackedUnit(CWorldObject* unit)
{
	for (i32 i = 0; i < TrackedUnits.count; ++i)
	{
		if (TrackedUnits.items[i] == unit)
		{
			CWorldObject* last = TrackedUnits.items[TrackedUnits.count - 1];
			TrackedUnits.items[TrackedUnits.count - 1] = unit;
			TrackedUnits.items[i] = last;
			RemoveListEntry(TrackedUnits, TrackedUnits.count - 1);
			return;
		}
	}
}

// The mission hook runs first and for either kind of player. Builders and sappers are not taken
// out here; the works step drops their dead entries before it uses those lists.
void CPlayerAI::OnUnitRemoved(CWorldObject* unit)
{
	if (LevelPlayer && MissionRemovalHooks.unitRemoved)
	{
		MissionRemovalHooks.unitRemoved(LevelPlayer->GetLevelMap(), unit);
	}
	if (IsNotComputerControlled())
	{
		ForgetTrackedUnit(unit);
		return;
	}
	for (CLazyList* list : {&TrackedUnits, &Harvesters})
	{
		for (i32 i = 0; i < list->count; ++i)
		{
			if (list->items[i] == unit)
			{
				RemoveListEntry(*list, i);
				break;
			}
		}
	}
}

void CPlayerAI::RefitUnitSlots(CWorldObject* object)
{
	CProductionPlanner* planner = GetPlanner();
	if (!IsLiveObject(object) || !planner || !LevelPlayer || !IsOfClass(object, eClassActive))
	{
		return;
	}
	for (i32 slot = 0; slot < 4; ++slot)
	{
		i32 weapon = -1;
		i32 ammunition = -1;
		planner->SelectBestPart(object, slot, weapon, ammunition);
		CWorldObject* part = object->GetPart(slot);
		// The slot is left alone if it holds special equipment, if the planner named no weapon
		// (-1), or if that weapon is already fitted, which keeps repeated calls from ordering the
		// same part again.
		if (IsSpecialOrCarriesSpecial(part) || weapon == -1 || (part && part->definitionId == weapon))
		{
			continue;
		}
		CCommand* command = new CCommand(283);
		// The cell fields carry no map position here: cellY holds the slot to refit.
		command->cellX = 1;
		command->cellY = static_cast<u8>(slot);
		command->definitionId1 = weapon;
		command->definitionId2 = ammunition;
		command->SetTarget(object);
		CLevelPlayer* owner = object->GetLevelPlayer();
		(void)(owner ? owner : LevelPlayer)->ExecutePlayerCommand(command);
		command->Release();
	}
}
