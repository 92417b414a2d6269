#include "controller/ClickTable.h"

const CClickRow ClickRows[ClickRowCount] = {
	{2, 2, 4},      // 0 nothing
	{2, 2, 25},     // 1 refused
	{2, 2, 5},      // 2 select
	{2, 10, 6},     // 3 escort
	{13, 2, 7},     // 4 set harvest point
	{2, 22, 8},     // 5 set container source
	{2, 23, 8},     // 6 get single container
	{2, 24, 9},     // 7 set container destination
	{7, 25, 10},    // 8 move / enter
	{2, 25, 16},    // 9 enter
	{2, 14, 12},    // 10 repair
	{2, 15, 13},    // 11 convert
	{2, 16, 13},    // 12 repaint
	{2, 17, 12},    // 13 upgrade
	{12, 2, 10},    // 14 patrol
	{9, 8, 14},     // 15 attack on point / attack
	{248, 248, 15}, // 16 a building's attack
	{2, 2, 18},     // 17
	{2, 2, 23},     // 18
	{2, 2, 22},     // 19
	{2, 2, 21},     // 20
	{2, 2, 18},     // 21
	{2, 2, 20},     // 22
	{2, 2, 19},     // 23
	{2, 2, 9},      // 24
	{2, 48, 24},    // 25
	{2, 49, 24},    // 26
	{2, 250, 16},   // 27 teleport destination
	{251, 2, 10},   // 28 destination
	{262, 2, 9},    // 29 rain
	{263, 2, 9},    // 30 snow
	{264, 2, 9},    // 31 rain storm
	{265, 2, 9},    // 32 meteor rain
	{266, 2, 9},    // 33 wind
	{267, 2, 8},    // 34 clear sky
	{2, 268, 21},   // 35 laser-wall partner
	{2, 41, 8},     // 36 transporter supply centre
	{52, 52, 26},   // 37..41 the pending kind
	{52, 52, 26},   {52, 52, 27}, {52, 52, 27}, {52, 52, 27},
};

void CClickTable::SetOwnSelectionDefaults()
{
	for (i32 i = 0; i < EntryCount; ++i)
	{
		if (i <= 5 || i >= 48)
		{
			entries[i] = eRowRefused;
		}
		else
		{
			entries[i] = i <= 44 ? eRowSelect : eRowNothing;
		}
	}
}
