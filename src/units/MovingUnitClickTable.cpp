#include "objects/ClickCommandTable.h"
#include "units/MovingUnit.h"

#include <algorithm>

void CMovingUnit::FillClickCommandTable(CClickCommandTable& table)
{
	// The rows follow the terrain the unit can drive on (its step times: land, the two water classes, the air) and its
	// weapons, as the unit's command table says: a unit that crosses water moves on a click on water, whatever else
	// it crosses. The command table keeps a header word before the click entries.
	i32 states[CClickCommandTable::EntryCount + 1] = {};
	std::copy(table.entries, table.entries + CClickCommandTable::EntryCount, states + 1);
	CMovingUnit::GetCommandStates(states);
	std::copy(states + 1, states + 1 + CClickCommandTable::EntryCount, table.entries);
}
