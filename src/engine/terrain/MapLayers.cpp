/*
 * Defines the shared map layers and finds the current level's slot by comparing pointers.
 */
#include "engine/terrain/MapLayers.h"

u16 HeightMap[256 * 256] = {};
u16 WaterLevelMap[256 * 256] = {};
u32 TileWords[256 * 256] = {};
u32 CellWords[256 * 256] = {};
u8 ResourceAmounts[256 * 256] = {};
u16 FogPlane[4 * 4096] = {};
CLevelMap* LevelTable[5] = {};
CLevelPlayer* LocalLevelPlayer = nullptr;

i32 GetCurrentLevelSlot()
{
	for (i32 slot = 0; slot < 4; ++slot)
	{
		// The null test keeps an empty current entry from matching an empty slot.
		if (LevelTable[slot] != nullptr && LevelTable[slot] == LevelTable[CurrentLevelEntry])
		{
			return slot;
		}
	}
	return 0;
}
