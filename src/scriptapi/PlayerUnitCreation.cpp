#include "ai/PlayerAI.h"
#include "base/ResourcePaths.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "script/ScriptBuiltins.h"
#include "script/ScriptHandles.h"
#include "script/ScriptInstance.h"
#include "script/machine/HostCall.h"
#include "scriptapi/HostTargets.h"
#include "scriptapi/PlayerHostFunctions.h"
#include "world/ClassIds.h"
#include "world/MapObjectHandles.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"
#include "world/UnitDesign.h"
#include "world/WorldObject.h"

namespace
{
/** Definition values that the creation reads. */
enum : i32
{
	eValueClassId = 0,      ///< of every definition
	eValueSubPartMask = 16, ///< of a part: the sub-parts it takes (a weapon's ammunition); 0 none
	eValueFirstSlot = 27,   ///< of a chassis: the slot masks of slots 0..3; 0 no slot
	eValueMountMask = 15,   ///< of a part: the slots it fits
};

/** String of the unit-script file form ("Units\%s.eco" below the scripts folder). */
constexpr i32 UnitScriptFileString = 6401;

/** A name that a script left out: the null text, or the empty one. */
bool IsGiven(const char* name)
{
	return name && name[0];
}

/** The record id of a named definition; -1 for a name that is missing or unknown. */
i32 FindDefinition(const char* name)
{
	return IsGiven(name) ? ParameterDatabase.FindRecordIdByName(name) : -1;
}

/** Slot @p slot of @p design from a weapon and an ammunition name; false when the slot does not take them. */
bool FillWeaponSlot(CUnitDesign& design, i32 slot, const char* weaponName, const char* ammunitionName)
{
	const i32 slotMask = GetDefinitionValue(design.chassis, eValueFirstSlot + slot, 0);
	if (slotMask == 0)
	{
		return !IsGiven(weaponName) && !IsGiven(ammunitionName);
	}
	const i32 weapon = FindDefinition(weaponName);
	if (weapon == -1 || !TargetMaskMatches(slotMask, GetDefinitionValue(weapon, eValueMountMask, 0)))
	{
		return false;
	}
	design.slots[slot].part = weapon;
	if (GetDefinitionValue(weapon, eValueSubPartMask, 0) == 0)
	{
		return !IsGiven(ammunitionName);
	}
	// Ammunition is looked up by name only; its kind is not compared with the weapon's.
	design.slots[slot].subPart = FindDefinition(ammunitionName);
	return design.slots[slot].subPart != -1;
}

/** The script name's file GUID; the null GUID (the chassis's own script) when the file is not there. */
GUID UnitScriptGuid(const char* scriptName)
{
	// The name becomes a path: only a plain name may, so that a script cannot reach files outside the unit-script
	// folder. Any other name counts as a script that is not there.
	if (!IsGiven(scriptName) || !IsSafeScriptFileName(scriptName))
	{
		return GUID{};
	}
	return GetResourceFileGuid(UnitScriptFileString, nullptr, scriptName);
}

/** The unit made from the names, unplaced, with its creation reference; null with nothing made. */
CWorldObject* CreateUnitFromNames(CLevelPlayer* levelPlayer, const char* scriptName, const char* chassisName,
								  const char* weapon1, const char* weapon2, const char* ammunition1,
								  const char* ammunition2)
{
	CUnitDesign design;
	design.chassis = FindDefinition(chassisName);
	if (design.chassis == -1)
	{
		return nullptr;
	}
	design.scriptGuid = UnitScriptGuid(scriptName);
	if (!IsClassId(static_cast<u32>(GetDefinitionValue(design.chassis, eValueClassId, 0)), eClassMovingUnit) ||
		!FillWeaponSlot(design, 0, weapon1, ammunition1) || !FillWeaponSlot(design, 1, weapon2, ammunition2))
	{
		return nullptr;
	}
	return CreateObjectWithParts(design, levelPlayer);
}

/**
 * Counts one unit that a script makes for @p levelPlayer in this tick; false (with the call's report line, "iii")
 * when the player's share of the tick is spent or its unit list is full, and then nothing may be made.
 */
bool TakeUnitCreation(CHostCall& call, CLevelPlayer* levelPlayer)
{
	struct SCreations
	{
		u32 tick;
		i32 count;
	};
	static SCreations created[MaxPlayers] = {};
	const i32 number = levelPlayer->playerNumber;
	bool allowed = number >= 0 && number < MaxPlayers;
	if (allowed)
	{
		SCreations& player = created[number];
		const u32 tick = GetScriptTickSerial();
		if (player.tick != tick)
		{
			player = {tick, 0};
		}
		CLazyList* const* units = levelPlayer->GetUnitList();
		const i32 listed = *units ? (*units)->count : 0;
		allowed = player.count < MaxScriptUnitsPerTick && listed < MaxScriptPlayerUnits;
		player.count += allowed ? 1 : 0;
	}
	return HostCheck(call, allowed, "iii");
}

/** Places a new unit exactly at the cell; answers it when it stands on the grid, else lets go of it (null). */
CWorldObject* PlaceNewUnit(CWorldObject* unit, i32 x, i32 y, i32 level)
{
	if (!unit)
	{
		return nullptr;
	}
	(void)unit->PlaceAtCell(x, y, level, 0, 1);
	const bool placed = (unit->flags & CWorldObject::eFlagOnGrid) != 0;
	unit->Release();
	return placed ? unit : nullptr;
}

/** The unit that CreateUnitNear places and the level it is placed on. */
struct SNearPlacement
{
	CWorldObject* unit;
	i32 level;
};

/** The cell search's test of CreateUnitNear: the unit is placed at the cell and the cell taken when it stands there. */
i32 PlaceUnitAtCell(void* context, i32* x, i32* y)
{
	SNearPlacement* placement = static_cast<SNearPlacement*>(context);
	(void)placement->unit->PlaceAtCell(*x, *y, placement->level, 0, 1);
	return (placement->unit->flags & CWorldObject::eFlagOnGrid) != 0 ? 1 : 0;
}
} // namespace

u32 HostCreateUnitNear(CHostCall& call)
{
	CLevelPlayer* target = HostPlayerArgument(call, 0);
	CPlayerAI* ai = PlayerAIOf(target);
	if (!ai || !TakeUnitCreation(call, target))
	{
		return 0;
	}
	CWorldObject* unit =
		CreateUnitFromNames(target, call.Text(4), call.Text(5), call.Text(6), call.Text(7), call.Text(8), call.Text(9));
	if (!unit)
	{
		return 0;
	}
	SNearPlacement placement = {unit, call.Int(3)};
	i32 x = 0;
	i32 y = 0;
	(void)ai->SearchCells(&placement, call.Int(1), call.Int(2), x, y, PlaceUnitAtCell);
	const bool placed = (unit->flags & CWorldObject::eFlagOnGrid) != 0;
	unit->Release();
	return placed ? GetScriptMapObjectHandle(unit) : 0;
}

u32 HostCreateUnit(CHostCall& call)
{
	CLevelPlayer* target = HostPlayerArgument(call, 0);
	if (!target || !TakeUnitCreation(call, target))
	{
		return 0;
	}
	CWorldObject* unit =
		CreateUnitFromNames(target, call.Text(4), call.Text(5), call.Text(6), call.Text(7), call.Text(8), call.Text(9));
	return GetScriptMapObjectHandle(PlaceNewUnit(unit, call.Int(1), call.Int(2), call.Int(3)));
}

u32 HostCreateDefaultUnit(CHostCall& call)
{
	CLevelPlayer* target = HostPlayerArgument(call, 0);
	if (!target)
	{
		(void)HostRefuse(call, "iii");
		return 0;
	}
	const i32 race = target->player ? target->player->race : 0;
	static const struct
	{
		const char* chassis;
		const char* weapon;
	} Defaults[] = {{"RIRUBU1", nullptr}, {"EDUBU1", nullptr}, {"LCUOB1", "LCSOB1"}};
	if (race < 1 || race > 3 || !TakeUnitCreation(call, target))
	{
		return 0;
	}
	CWorldObject* unit = CreateUnitFromNames(target, nullptr, Defaults[race - 1].chassis, Defaults[race - 1].weapon,
											 nullptr, nullptr, nullptr);
	(void)PlaceNewUnit(unit, call.Int(1), call.Int(2), call.Int(3));
	return 0;
}
