/*
 * Gives a building the default click rows, then assigns other rows to groups of entries by weapon
 * and current kind.
 */
#include "buildings/Building.h"
#include "objects/ClickCommandTable.h"

void CBuilding::FillClickCommandTable(CClickCommandTable& table)
{
	// Click-table rows: 15 attack, 27 teleport destination, 35 laser-wall partner.
	table.SetDefaults();
	if (HasUsableWeapon())
	{
		table.SetEntries(CClickCommandTable::EnemyEntries, 6, 15);
	}
	// The kind is 34 while an animated dome closes and 35 while carried, so neither kind test here
	// passes then.
	if (buildingKind == 16)
	{
		static constexpr i32 Teleports[4] = {18, 19, 20, 21};
		table.SetEntries(Teleports, 4, 27);
	}
	if (buildingKind == 27)
	{
		static constexpr i32 Towers[2] = {41, 42};
		table.SetEntries(Towers, 2, 35);
	}
}
