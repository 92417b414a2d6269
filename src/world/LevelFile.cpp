/*
 * Keeps one process-wide mode flag and level slot; leaving the mode also overwrites the slot.
 */
#include "world/LevelFile.h"

namespace
{
int levelFileMode = 0;
i32 levelFileSlot = 0;
} // namespace

int IsLevelFileMode()
{
	return levelFileMode;
}

i32 GetLevelFileSlot()
{
	return levelFileSlot;
}

void SetLevelFileMode(int on, i32 slot)
{
	levelFileMode = on ? 1 : 0;
	levelFileSlot = slot;
}
