#include "objects/ClickCommandTable.h"
#include "units/MovingUnit.h"

void CMovingUnit::FillClickCommandTable(CClickCommandTable& table)
{
	// Click-table rows: 8 move (enter for objects), 9 enter, 15 attack.
	if (IsFlying())
	{
		static constexpr i32 Air[5] = {0, 1, 2, 3, 4};
		table.SetEntries(Air, 5, 8);
	}
	else
	{
		static constexpr i32 Ground[4] = {0, 2, 5, 50};
		static constexpr i32 Entrances[6] = {18, 20, 22, 23, 24, 43};
		table.SetEntries(Ground, 4, 8);
		table.SetEntries(Entrances, 6, 9);
		if (ChassisKind() == 2)
		{
			static constexpr i32 Water[2] = {3, 4};
			table.SetEntries(Water, 2, 8);
		}
	}
	if (roleFlags & eRoleArmed)
	{
		table.SetEntries(CClickCommandTable::EnemyEntries, 6, 15);
	}
}
