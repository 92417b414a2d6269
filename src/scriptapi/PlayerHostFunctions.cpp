#include "scriptapi/PlayerHostFunctions.h"

#include "ai/ProductionPlanner.h"
#include "base/CountedString.h"
#include "base/TranslationTable.h"
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "game/LocalPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "objects/SpecialEquipment.h"
#include "script/ScriptBuiltins.h"
#include "script/machine/HostCall.h"
#include "scriptapi/HostTargets.h"
#include "scriptapi/LevelCameras.h"
#include "units/MovingUnit.h"
#include "world/Active.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/MapObjectHandles.h"
#include "world/ParameterDatabase.h"

#include <cstring>
#include <vector>

namespace
{
/** Player command kinds of the alliance functions. */
enum : u16
{
	eKindSetEnemy = 285,
	eKindSetNeutral = 286,
	eKindSetAlly = 287,
};

/** Statistics word of the money sent to base. */
constexpr i32 MoneySentToBaseWord = 14;

CLevelPlayer* Target(CHostCall& call)
{
	return HostPlayerArgument(call, 0);
}

/** The target's owner, or null when there is no target or it has no owner. */
CPlayer* Owner(CHostCall& call)
{
	CLevelPlayer* target = Target(call);
	return target ? target->player : nullptr;
}

u32 Word(i32 value)
{
	return static_cast<u32>(value);
}

/**
 * Calls @p visit for every live object of class @p classMask that @p target owns on its level, block column by block
 * column, rows inside, in list order. Dead entries met on the way leave their block's list. The objects are gathered
 * before the first visit, so a visit that moves objects between lists cannot disturb the walk.
 */
template <class Visit>
void ForEachOwnObject(CLevelPlayer& target, u32 classMask, Visit visit)
{
	const CLevelMap* map = target.levelMap;
	const i32 number = target.playerNumber;
	if (!map || number < 0 || number >= MaxPlayers)
	{
		return;
	}
	std::vector<CWorldObject*> found;
	const i32 right = (map->x1 + 3) / 4 < BlockGridSize ? (map->x1 + 3) / 4 : BlockGridSize;
	const i32 bottom = (map->y1 + 3) / 4 < BlockGridSize ? (map->y1 + 3) / 4 : BlockGridSize;
	for (i32 bx = map->x0 / 4; bx < right; ++bx)
	{
		for (i32 by = map->y0 / 4; by < bottom; ++by)
		{
			const i32 block = by * BlockGridSize + bx;
			CBlockObjectList* list = BlockObjectLists[block];
			if (!BlockPlayerCounts[block][number] || !list)
			{
				continue;
			}
			for (i32 i = 0; i < list->count;)
			{
				CWorldObject* object = (*list)[i];
				if (!object || !(object->flags & CWorldObject::eFlagAttached))
				{
					RemoveBlockListEntry(*list, i);
					continue;
				}
				if (IsOfClass(object, classMask) && object->GetLevelPlayer() == &target)
				{
					object->AddRef();
					found.push_back(object);
				}
				++i;
			}
		}
	}
	for (CWorldObject* object : found)
	{
		visit(object);
		object->Release();
	}
}

/** Chassis bit of a moving unit for the counted mask; 0 for chassis kinds 6 and 7, which are never counted. */
u32 ChassisBit(CWorldObject* unit)
{
	CMovingUnit* moving = dynamic_cast<CMovingUnit*>(unit);
	const i32 kind = moving ? moving->ChassisKind() : 0;
	return kind <= 2 ? 1u << kind : kind <= 5 ? 0x8u : 0u;
}

/** The capability bits of the special equipment among the unit's parts and their sub-parts. */
u32 EquipmentCapabilities(CActive& unit)
{
	u32 capabilities = 0;
	for (i32 slot = 0; slot < 4; ++slot)
	{
		CWorldObject* part = unit.GetPart(slot);
		if (!part)
		{
			continue;
		}
		for (CWorldObject* piece : {part, part->GetPart(0)})
		{
			if (CSpecialEquipment* equipment = dynamic_cast<CSpecialEquipment*>(piece))
			{
				capabilities |= equipment->capabilities;
			}
		}
	}
	return capabilities;
}

/** 1 when the unit carries a weapon part or sub-part. */
bool HasWeapon(CActive& unit)
{
	for (i32 slot = 0; slot < 4; ++slot)
	{
		CWorldObject* part = unit.GetPart(slot);
		if (part && (IsOfClass(part, eClassWeapon) || IsOfClass(part->GetPart(0), eClassWeapon)))
		{
			return true;
		}
	}
	return false;
}

/** SetEnemy, SetNeutral and SetAlly: a player command between the two numbered players, carried out at once. */
u32 AllianceCommand(CHostCall& call, u16 kind)
{
	CLevelPlayer* target = Target(call);
	CLevelPlayer* other = HostPlayerArgument(call, 1);
	if (!target || !other)
	{
		(void)HostRefuse(call, "h");
		return 0;
	}
	CCommand* command = new CCommand(kind);
	command->cellX = static_cast<u8>(target->playerNumber);
	command->cellY = static_cast<u8>(other->playerNumber);
	(void)target->ExecutePlayerCommand(command);
	command->Release();
	return 0;
}

/** GiveAllBuildingsTo and GiveAllUnitsTo: every object of the family that the target owns on its level. */
u32 GiveAll(CHostCall& call, u32 classMask)
{
	CLevelPlayer* target = Target(call);
	CLevelPlayer* receiver = HostPlayerArgument(call, 1);
	if (!target || !receiver)
	{
		(void)HostRefuse(call, "h");
		return 0;
	}
	ForEachOwnObject(*target, classMask,
					 [&](CWorldObject* object) { static_cast<CActive*>(object)->ChangeOwner(receiver); });
	return 0;
}

/** The start point of the target's number on its level, shifted by the level's corner; see GetStartingPointX. */
u32 StartingPoint(CHostCall& call, bool wantX)
{
	CLevelPlayer* target = Target(call);
	if (!target)
	{
		(void)HostRefuse(call, "");
		return 0;
	}
	const CLevelMap* map = target->levelMap;
	const i32 number = target->playerNumber;
	if (!map)
	{
		return 0;
	}
	if (number < 0 || number >= CLevelDescription::eStartPoints)
	{
		return Word(-1);
	}
	const CStartPoint& point = map->description.startPoints[number];
	if (!(point.flags & CStartPoint::eSet))
	{
		return Word(-1);
	}
	return Word(wantX ? point.x + map->x0 : point.y + map->y0);
}

/** IsPointLocated at (x, y, level): 1 when the block is not hidden from the target's owner. */
u32 PointLocated(CHostCall& call, i32 x, i32 y, i32 level)
{
	CLevelPlayer* target = Target(call);
	const CLevelMap* map = target ? target->levelMap : nullptr;
	if (!target || !map || (level != 0 && level != 1) || !map->Contains(x, y))
	{
		ReportScriptErrorInt3(HostEntryName(call), call.Handle(0), x, y, level);
		return 0;
	}
	const u16 hidden = FogPlane[level * GridBlockCount + BlockIndexOfCell(x, y)];
	return (hidden & target->ownBit) == 0 ? 1 : 0;
}

/** Index @p index of the 20 script slots, or refused with "(%d)". */
bool IsScriptSlot(i32 index)
{
	return index >= 0 && index < CPlayer::eScriptSlots;
}
} // namespace

u32 UnitRoleBit(CWorldObject* unit)
{
	struct SRole
	{
		u32 classId;
		u32 bit;
	};
	static constexpr SRole ClassRoles[] = {
		{eClassSapper, 0x100},
		{eClassBuilder, 0x200},
		{eClassMiner, 0x400},
		{eClassSupplyTransporter, 0x800},
		{eClassContainerTransporter, 0x20000},
		{eClassRepairer, 0x40000},
	};
	for (const SRole& role : ClassRoles)
	{
		if (IsOfClass(unit, role.classId))
		{
			return role.bit;
		}
	}
	CActive* active = AsHostActive(unit);
	if (!active)
	{
		return 0x1000;
	}
	const u32 capabilities = EquipmentCapabilities(*active);
	static constexpr SRole EquipmentRoles[] = {{4, 0x8000}, {8, 0x4000}, {2, 0x10000}};
	for (const SRole& role : EquipmentRoles)
	{
		if (capabilities & role.classId)
		{
			return role.bit;
		}
	}
	return HasWeapon(*active) ? 0x2000 : 0x1000;
}

u32 HostGetRace(CHostCall& call)
{
	CPlayer* owner = Owner(call);
	if (!owner)
	{
		(void)HostRefuse(call, "");
		return 0;
	}
	return Word(owner->race);
}

u32 HostEnableBuilding(CHostCall& call)
{
	CLevelPlayer* target = Target(call);
	if (!target)
	{
		(void)HostRefuse(call, "si");
		return 0;
	}
	if (target->player)
	{
		target->player->EnableBuildingOnLevel(target->player->SlotOfLevelPlayer(target), call.Text(1), call.Int(2));
	}
	return 0;
}

u32 HostAddResearch(CHostCall& call)
{
	CPlayer* owner = Owner(call);
	if (!owner)
	{
		(void)HostRefuse(call, "s");
		return 0;
	}
	const i32 index = FindEntryByName(call.Text(1));
	if (index >= 0)
	{
		owner->AddResearch(index);
		// The research may open better chassis and parts: the best designs follow at once.
		if (CProductionPlanner* planner = dynamic_cast<CProductionPlanner*>(owner->planner))
		{
			planner->RecomputeBestDesigns();
		}
	}
	return 0;
}

u32 HostEnableResearch(CHostCall& call)
{
	CLevelPlayer* target = Target(call);
	if (!target)
	{
		(void)HostRefuse(call, "si");
		return 0;
	}
	if (target->player)
	{
		target->player->EnableResearchByName(call.Text(1), call.Int(2));
	}
	return 0;
}

u32 HostGetNumber(CHostCall& call)
{
	CLevelPlayer* target = Target(call);
	if (!target)
	{
		(void)HostRefuse(call, "");
		return 0;
	}
	return Word(target->playerNumber);
}

u32 HostGetIFF(CHostCall& call)
{
	CPlayer* owner = Owner(call);
	if (!owner)
	{
		(void)HostRefuse(call, "");
		return 0;
	}
	return owner->ownBit;
}

u32 HostGetMilitaryUnitsLimit(CHostCall& call)
{
	CPlayer* owner = Owner(call);
	if (!owner)
	{
		(void)HostRefuse(call, "");
		return 0;
	}
	return Word(owner->GetMilitaryUnitsLimit());
}

u32 HostSetMilitaryUnitsLimit(CHostCall& call)
{
	CPlayer* owner = Owner(call);
	if (!owner)
	{
		(void)HostRefuse(call, "");
		return 0;
	}
	owner->SetMilitaryUnitsLimit(call.Int(1));
	return 0;
}

u32 HostEnableMilitaryUnitsLimit(CHostCall& call)
{
	CPlayer* owner = Owner(call);
	if (!owner)
	{
		(void)HostRefuse(call, "");
		return 0;
	}
	owner->EnableMilitaryUnitsLimit(call.Int(1));
	return 0;
}

u32 HostEnableSendingToBase(CHostCall& call)
{
	CLevelPlayer* target = Target(call);
	if (!target)
	{
		(void)HostRefuse(call, "");
		return 0;
	}
	target->EnableSendingToBase(call.Int(1));
	return 0;
}

u32 HostGetMoneySentToBase(CHostCall& call)
{
	CLevelPlayer* target = Target(call);
	if (!target)
	{
		(void)HostRefuse(call, "");
		return 0;
	}
	return Word(target->statistics.words[MoneySentToBaseWord]);
}

u32 HostGetMoneyCollectedByNow(CHostCall& call)
{
	CLevelPlayer* target = Target(call);
	if (!target)
	{
		(void)HostRefuse(call, "");
		return 0;
	}
	return Word(target->statistics.words[CPlayerStatistics::eIncomeTotal]);
}

u32 HostGetMoneyShippedToOrbit(CHostCall& call)
{
	CPlayer* owner = Owner(call);
	if (!owner)
	{
		(void)HostRefuse(call, "");
		return 0;
	}
	return Word(owner->GetMoneyShippedToOrbit());
}

namespace
{
/**
 * The camera functions of a player: x, y, height, angle, tilt and the tunnel flag, then for a @p Flight the steps
 * and the turning direction. Only the local player's camera moves, on the level of the target; they never report.
 */
template <bool Flight>
u32 CameraForPlayer(CHostCall& call)
{
	CLevelPlayer* target = HostPlayerArgument(call, 0);
	if (!target || GetLocalLevelPlayer() != target)
	{
		return 0;
	}
	SLevelCameraPlace place;
	place.x = call.Int(1);
	place.y = call.Int(2);
	place.height = call.Int(3);
	place.angle = call.Int(4);
	place.tilt = call.Int(5);
	place.tunnels = call.Int(6);
	place.slot = target->levelMap ? FindLevelSlot(target->levelMap) : -1;
	if constexpr (Flight)
	{
		place.flight = 1;
		place.steps = call.Int(7);
		place.increasing = call.Int(8);
	}
	(void)PlaceCameraOnLevel(place);
	return 0;
}
} // namespace

u32 HostMoveCameraForPlayer(CHostCall& call)
{
	return CameraForPlayer<true>(call);
}

u32 HostSetCameraForPlayer(CHostCall& call)
{
	return CameraForPlayer<false>(call);
}

const char* HostGetName(CHostCall& call)
{
	CLevelPlayer* target = Target(call);
	if (!target)
	{
		(void)HostRefuse(call, "");
		return nullptr;
	}
	return target->player ? target->player->name.Text() : nullptr;
}

u32 HostSetName(CHostCall& call)
{
	CLevelPlayer* target = Target(call);
	const char* name = call.Text(1);
	// A name longer than any the game shows is refused whole rather than cut, like any other refused call.
	if (!target || (name && std::strlen(name) > MaxScriptPlayerNameLength))
	{
		(void)HostRefuse(call, "s");
		return 0;
	}
	if (target->player)
	{
		AssignText(target->player->name, Translate(name));
	}
	return 0;
}

u32 HostIsPointLocatedOnSurface(CHostCall& call)
{
	return PointLocated(call, call.Int(1), call.Int(2), 0);
}

u32 HostIsPointLocated(CHostCall& call)
{
	return PointLocated(call, call.Int(1), call.Int(2), call.Int(3));
}

u32 HostGetStartingPointX(CHostCall& call)
{
	return StartingPoint(call, true);
}

u32 HostGetStartingPointY(CHostCall& call)
{
	return StartingPoint(call, false);
}

u32 HostCountNothing(CHostCall& call)
{
	if (!Target(call))
	{
		(void)HostRefuse(call, "iii");
	}
	return 0;
}

u32 HostGetNumberOfBuildingsOfKind(CHostCall& call)
{
	CLevelPlayer* target = Target(call);
	if (!target)
	{
		(void)HostRefuse(call, "i");
		return 0;
	}
	i32 count = 0;
	CLazyList* list = *target->GetBuildingListAddress();
	i32 index = 0;
	for (CWorldObject* object = NextLiveObject(list, index); object; object = NextLiveObject(list, ++index))
	{
		CBuilding* building = AsBuilding(object);
		if (building && building->buildingKind == call.Int(1))
		{
			++count;
		}
	}
	return Word(count);
}

u32 HostGetNumberOfBuildings(CHostCall& call)
{
	CLevelPlayer* target = Target(call);
	if (!target)
	{
		(void)HostRefuse(call, "");
		return 0;
	}
	const CLazyList* list = *target->GetBuildingListAddress();
	return Word(list ? list->count : 0);
}

u32 HostGetNumberOfUnitsInMask(CHostCall& call)
{
	CLevelPlayer* target = Target(call);
	if (!target)
	{
		(void)HostRefuse(call, "i");
		return 0;
	}
	const u32 mask = call.Word(1);
	i32 count = 0;
	ForEachOwnObject(*target, eClassMovingUnit,
					 [&](CWorldObject* unit)
					 {
						 const u32 chassis = ChassisBit(unit);
						 if (chassis && (mask & chassis) && (mask & UnitRoleBit(unit)))
						 {
							 ++count;
						 }
					 });
	return Word(count);
}

u32 HostGetNumberOfUnits(CHostCall& call)
{
	CLevelPlayer* target = Target(call);
	if (!target)
	{
		(void)HostRefuse(call, "");
		return 0;
	}
	i32 count = 0;
	ForEachOwnObject(*target, eClassMovingUnit, [&](CWorldObject*) { ++count; });
	return Word(count);
}

u32 HostGiveTo(CHostCall& call)
{
	CLevelPlayer* target = Target(call);
	CLevelPlayer* receiver = HostPlayerArgument(call, 1);
	CActive* object = AsHostActive(HostObjectArgument(call, 2));
	if (!target || !receiver || !object)
	{
		(void)HostRefuse(call, "hh");
		return 0;
	}
	object->ChangeOwner(receiver);
	return 0;
}

u32 HostGiveNothing(CHostCall& call)
{
	if (!Target(call) || !HostPlayerArgument(call, 1))
	{
		(void)HostRefuse(call, "h");
	}
	return 0;
}

u32 HostGiveAllBuildingsTo(CHostCall& call)
{
	return GiveAll(call, eClassBuilding);
}

u32 HostGiveAllUnitsTo(CHostCall& call)
{
	return GiveAll(call, eClassMovingUnit);
}

u32 HostGetScriptUnit(CHostCall& call)
{
	CPlayer* owner = Owner(call);
	if (!owner || !IsScriptSlot(call.Int(1)))
	{
		(void)HostRefuse(call, "i");
		return 0;
	}
	return GetScriptMapObjectHandle(owner->GetScriptUnit(call.Int(1)));
}

u32 HostSetScriptUnit(CHostCall& call)
{
	CPlayer* owner = Owner(call);
	// Reported under the name of its reading twin; an index past the slots is ignored quietly, a negative one refused.
	if (!owner || call.Int(1) < 0)
	{
		ReportScriptErrorInt("GetScriptUnit", call.Handle(0), call.Int(1));
		return 0;
	}
	owner->SetScriptUnit(call.Int(1), HostObjectArgument(call, 2));
	return 0;
}

u32 HostGetScriptData(CHostCall& call)
{
	CPlayer* owner = Owner(call);
	if (!owner || !IsScriptSlot(call.Int(1)))
	{
		(void)HostRefuse(call, "i");
		return 0;
	}
	return Word(owner->GetScriptData(call.Int(1)));
}

u32 HostSetScriptData(CHostCall& call)
{
	CPlayer* owner = Owner(call);
	if (!owner || !IsScriptSlot(call.Int(1)))
	{
		(void)HostRefuse(call, "ii");
		return 0;
	}
	owner->SetScriptData(call.Int(1), call.Int(2));
	return 0;
}

u32 HostSetAlly(CHostCall& call)
{
	return AllianceCommand(call, eKindSetAlly);
}

u32 HostSetNeutral(CHostCall& call)
{
	return AllianceCommand(call, eKindSetNeutral);
}

u32 HostSetEnemy(CHostCall& call)
{
	return AllianceCommand(call, eKindSetEnemy);
}

u32 HostGetMoney(CHostCall& call)
{
	CLevelPlayer* target = Target(call);
	if (!target)
	{
		(void)HostRefuse(call, "");
		return 0;
	}
	return Word(target->money);
}

u32 HostSetMoney(CHostCall& call)
{
	CLevelPlayer* target = Target(call);
	if (!target)
	{
		(void)HostRefuse(call, "i");
		return 0;
	}
	target->SetMoney(call.Int(1));
	return 0;
}

u32 HostAddMoney(CHostCall& call)
{
	CLevelPlayer* target = Target(call);
	if (!target)
	{
		(void)HostRefuse(call, "i");
		return 0;
	}
	target->AddMoney(call.Int(1));
	return 0;
}

u32 HostGetMoneyAwaitingDelivery(CHostCall& call)
{
	CPlayer* owner = Owner(call);
	if (!owner)
	{
		(void)HostRefuse(call, "");
		return 0;
	}
	return Word(owner->GetMoneySentToOrbit());
}
