// The computer player's air freight and its army's growth and refits: a side that has money to spare raises an air base
// and mines whose loads its freighters fly there, and takes the air base's store as money; it adds platoons to its army
// while its money piles up; units whose parts research has made obsolete get the newer parts.
#include "ai/PlayerAI.h"
#include "ai/ProductionPlanner.h"
#include "buildings/Building.h"
#include "game/Player.h"
#include "units/Platoon.h"
#include "world/Active.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/ParameterDatabase.h"

#include <cstdlib>

namespace
{
/** The air base each side orders (indexed by side 1..3). */
const char* const AirBaseNames[3] = {"RIR_AirBase", "ED_AirBase", "LC_AirBase"};
/** Building kind of an air base. */
constexpr i32 AirBaseKind = 28;
/** Command of an air base that moves its store into the owner's money. */
constexpr u16 CommandMoneyFromStation = 256;
/** Money a side keeps for its army and base before it orders air freight: below it, the freight would not pay. */
constexpr i32 AirFreightReserve = 2500;
/** The air-freight mines a side keeps. */
constexpr i32 AirFreightMines = 1;
/** Money a side keeps before it refits a unit, and the units it refits in one step. */
constexpr i32 RefitReserve = 200;
/** Money a side keeps before it buys a unit another, dearer weapon than the one it carries. */
constexpr i32 RefitBetterReserve = 1000;
/** Cells from a factory's middle within which a unit is refitted. */
constexpr i32 RefitReach = 8;
/** Definition word of a part's price. */
constexpr i32 PriceWord = 4;
constexpr i32 RefitsPerStep = 4;
/** Money above which a side whose main platoons are full adds one, up to ArmyPlatoonsMost platoons of ten. */
constexpr i32 ArmyGrowthMoney = 3000;
constexpr i32 ArmyPlatoonsMost = 20;
} // namespace

const char* CPlayerAI::OrderedBuildingName(i32 kind) const
{
	if (kind == eAirBaseOrderKind)
	{
		const i32 side = GetSide();
		return side >= 1 && side <= 3 ? AirBaseNames[side - 1] : nullptr;
	}
	if (kind == eLaserWallOrderKind)
	{
		return LaserWallName();
	}
	if (kind == eWeatherControlOrderKind)
	{
		return WeatherControlName();
	}
	return AIBuildingName(kind);
}

void CPlayerAI::AirFreightStep()
{
	if (IsNotComputerControlled() || !LevelPlayer)
	{
		return;
	}
	// What the freighters brought is money once it is taken from the air base.
	for (i32 i = 0; CWorldObject* object = NextLiveObject(LevelPlayer->GetBuildingList(), i); ++i)
	{
		CBuilding* building = dynamic_cast<CBuilding*>(object);
		if (building && building->buildingKind == AirBaseKind && building->stock - building->resourcesSent > 0)
		{
			CCommand* command = new CCommand(CommandMoneyFromStation);
			(void)building->StartCommand(command);
			command->Release();
		}
	}
	// Only a side with an air-freight mine to order raises an air base for it.
	if (!AIBuildingName(9) || LevelPlayer->money < AirFreightReserve)
	{
		return;
	}
	if (CountBuildings(eAirBaseOrderKind) == 0)
	{
		(void)RequestBuilding(eAirBaseOrderKind, -1, -1, -1, 0);
		return;
	}
	if (CountBuildings(9) < AirFreightMines)
	{
		(void)RequestBuilding(9, -1, -1, -1, 0);
	}
}

bool CPlayerAI::IsBesideFactory(const CWorldObject* unit)
{
	const i32 x = unit->position.x >> 8;
	const i32 y = unit->position.y >> 8;
	for (i32 i = 0; CWorldObject* object = NextLiveObject(LevelPlayer->GetBuildingList(), i); ++i)
	{
		const CBuilding* building = dynamic_cast<const CBuilding*>(object);
		if (building && building->IsFactory() && std::abs((building->position.x >> 8) - x) <= RefitReach &&
			std::abs((building->position.y >> 8) - y) <= RefitReach)
		{
			return true;
		}
	}
	return false;
}

void CPlayerAI::RefitArmyStep()
{
	CProductionPlanner* planner = GetPlanner();
	if (IsNotComputerControlled() || !LevelPlayer || !planner)
	{
		return;
	}
	i32 refits = 0;
	for (i32 i = 0; CWorldObject* unit = NextLiveObject(*LevelPlayer->GetUnitList(), i); ++i)
	{
		if (refits >= RefitsPerStep || LevelPlayer->money < RefitReserve)
		{
			return;
		}
		// Only fighting units (a service vehicle's tool stands in the slot a weapon would take), refitted where they
		// were made: beside one of the owner's factories.
		CWorldObject* part = unit->GetPart(0);
		if (!IsOfClass(unit, eClassMovingUnit) || !IsOfClass(part, eClassWeapon) || !IsBesideFactory(unit))
		{
			continue;
		}
		// A newer version of a fitted part costs half. Another weapon costs its whole price: only a dearer one than
		// the fitted, out of money to spare (a cheaper best weapon, as when the enemy's aircraft are gone, is no
		// reason to pay).
		if (!static_cast<CActive*>(unit)->ArePartUpgradesAvailable())
		{
			i32 weapon = -1;
			i32 ammunition = -1;
			planner->SelectBestPart(unit, 0, weapon, ammunition);
			if (LevelPlayer->money < RefitBetterReserve || weapon < 0 || weapon == part->definitionId ||
				GetDefinitionValue(weapon, PriceWord, 0) <= GetDefinitionValue(part->definitionId, PriceWord, 0))
			{
				continue;
			}
		}
		RefitUnitSlots(unit);
		++refits;
	}
}

void CPlayerAI::ArmyGrowthStep()
{
	if (IsNotComputerControlled() || !LevelPlayer || LevelPlayer->money < ArmyGrowthMoney ||
		Platoons[0].count >= ArmyPlatoonsMost)
	{
		return;
	}
	for (CWorldObject* object : Platoons[0])
	{
		if (!IsOfClass(object, eClassPlatoon) || static_cast<CPlatoon*>(object)->members.count < PlatoonSize[0])
		{
			return;
		}
	}
	SetPlatoonCount(0, Platoons[0].count + 1);
}
