// The computer player's resupply: once a unit's weapon that loads no rounds by itself has fired half of them, the
// player wants a supply centre (a side that has yet to research one researches it first), and with one every unit on
// the ground that runs so low asks the centres for more before it runs dry, so that the supply transporters top its
// magazine up between fights instead of its weapons falling silent in the next one. A player whose army has rounds
// enough spends nothing on supplies.
#include "ai/PlayerAI.h"
#include "buildings/PartWeapons.h"
#include "game/LevelPlayer.h"
#include "units/MovingUnit.h"
#include "world/LiveObject.h"

namespace
{
/** 1 when a weapon of @p unit that loads no rounds by itself holds half of its rounds or fewer. */
bool RunsLow(CWorldObject* unit)
{
	bool low = false;
	ForEachPartWeapon(unit,
					  [&low](i32, CWeapon* weapon)
					  {
						  low = (weapon->weaponFlags & CWeapon::eWeaponSupplied) &&
								weapon->ammoCount * 2 <= weapon->maxAmmo;
						  return !low;
					  });
	return low;
}
} // namespace

i32 CPlayerAI::ArmyNeedsSupply() const
{
	if (!LevelPlayer)
	{
		return 0;
	}
	for (i32 i = 0; CWorldObject* unit = NextLiveObject(*LevelPlayer->GetUnitList(), i); ++i)
	{
		if (RunsLow(unit))
		{
			return 1;
		}
	}
	return 0;
}

void CPlayerAI::ResupplyStep()
{
	if (IsNotComputerControlled() || !LevelPlayer || CountBuildings(16) == 0)
	{
		return;
	}
	for (i32 i = 0; CWorldObject* unit = NextLiveObject(*LevelPlayer->GetUnitList(), i); ++i)
	{
		// A flying unit is not served by the supply transporters; RequestSupply leaves it alone.
		if (IsOfClass(unit, eClassMovingUnit) && RunsLow(unit))
		{
			static_cast<CMovingUnit*>(unit)->RequestSupply(1);
		}
	}
}
