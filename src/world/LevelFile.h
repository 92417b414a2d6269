/** @file
 * Level-file mode: set while a level file is read or written, when object records store positions relative to the
 * level's origin and level-players as player indexes.
 */
#pragma once

#include "platform/Types.h"

/** 1 while a level file is read or written, else 0. */
int IsLevelFileMode();

/** The level slot (0..3) of the level whose file is being read or written. */
i32 GetLevelFileSlot();

/** Enters (@p on 1) level-file mode for the level in @p slot, or leaves it (@p on 0). The level-file reader and writer
 * call it around their work; game thread, under the world semaphore. */
void SetLevelFileMode(int on, i32 slot);
