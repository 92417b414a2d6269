/*
 * Turns the ordered list of kinds into an index by kind, so that a position is found with one
 * array access.
 */
#include "world/CommandPanelOrder.h"

const i32 CommandPanelOrder[CommandPanelOrderLength] = {
	258, 259, 44,  8,   248, 26,  140, 257, 260, 249, 139, 138, 143, 252, 255, 256, 253, 264,
	265, 267, 262, 263, 266, 269, 270, 254, 271, 272, 250, 145, 251, 144, 274, 273, 275, 276,
};

u16 CommandPanelIndex[CommandPanelIndexSize];

void BuildCommandPanelOrder()
{
	for (u16& entry : CommandPanelIndex)
	{
		entry = 255;
	}
	for (i32 position = 0; position < CommandPanelOrderLength; ++position)
	{
		const i32 kind = CommandPanelOrder[position];
		// Kind 44 stands third in the list, so its entry becomes 2.
		if (kind != 0 && kind < CommandPanelIndexSize)
		{
			CommandPanelIndex[kind] = static_cast<u16>(position);
		}
	}
}

u16 GetCommandPanelPosition(i32 kind)
{
	if (kind < 0 || kind >= CommandPanelIndexSize)
	{
		return 255;
	}
	return CommandPanelIndex[kind];
}
