#include "level/LevelMap.h"

CLevelMap* LevelTable[MaxLevelSlots] = {};
CLevelMap* CurrentLevel = nullptr;

CClassRegistration CLevelMap::classRegistration(0x4004, sizeof(CLevelMap), CreateRegisteredObject<CLevelMap>);

CLevelMap* GetLevelMapInSlot(i32 slot)
{
	return slot >= 0 && slot < MaxLevelSlots ? LevelTable[slot] : nullptr;
}

i32 GetCurrentLevelSlot()
{
	for (i32 slot = 0; slot < MaxLevelSlots; ++slot)
	{
		if (CurrentLevel != nullptr && LevelTable[slot] == CurrentLevel)
		{
			return slot;
		}
	}
	return 0;
}
