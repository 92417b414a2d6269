/*
 * Finds levels by scanning a small fixed table of pointers, in which null marks a free slot.
 */
#include "world/LevelTable.h"

CLevelMap* LevelTable[MaxLevelSlots] = {};
CLevelMap* CurrentLevel = nullptr;

CLevelMap* GetLevelMapInSlot(i32 slot)
{
	return slot >= 0 && slot < MaxLevelSlots ? LevelTable[slot] : nullptr;
}

i32 LoadedLevelCount()
{
	i32 loaded = 0;
	for (const CLevelMap* map : LevelTable)
	{
		loaded += map != nullptr;
	}
	return loaded;
}

i32 FindLevelSlot(const CLevelMap* map)
{
	// The test of map stops a null argument from matching an empty slot.
	for (i32 slot = 0; map && slot < MaxLevelSlots; ++slot)
	{
		if (LevelTable[slot] == map)
		{
			return slot;
		}
	}
	return -1;
}

i32 GetCurrentLevelSlot()
{
	const i32 slot = FindLevelSlot(CurrentLevel);
	return slot < 0 ? 0 : slot;
}
