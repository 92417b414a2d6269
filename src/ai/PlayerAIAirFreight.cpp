// The computer player's air freight and the refits of its army: a side that has money to spare raises an air base and
// mines whose loads its freighters fly there, and takes the air base's store as money; units whose parts research has
// made obsolete get the newer parts.
#include "ai/PlayerAI.h"
#include "buildings/Building.h"
#include "game/Player.h"
#include "world/Active.h"
#include "world/ClassIds.h"
#include "world/Command.h"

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
/** Air-freight mines a side keeps. */
constexpr i32 AirFreightMines = 2;
/** Money a side keeps before it refits a unit, and the units it refits in one step. */
constexpr i32 RefitReserve = 1200;
constexpr i32 RefitsPerStep = 4;
} // namespace

const char* CPlayerAI::OrderedBuildingName(i32 kind) const
{
	if (kind == eAirBaseOrderKind)
	{
		const i32 side = GetSide();
		return side >= 1 && side <= 3 ? AirBaseNames[side - 1] : nullptr;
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

void CPlayerAI::RefitArmyStep()
{
	if (IsNotComputerControlled() || !LevelPlayer)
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
		// Only a unit that carries a part of which a newer version was researched: the newer version costs half.
		if (!IsOfClass(unit, eClassMovingUnit) || !static_cast<CActive*>(unit)->ArePartUpgradesAvailable())
		{
			continue;
		}
		RefitUnitSlots(unit);
		++refits;
	}
}
