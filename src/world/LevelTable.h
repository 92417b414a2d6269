/** @file
 * The table of loaded levels and the current level: plain pointers to the level library's maps (`CLevelMap`), which
 * the world and the players look up by slot. The level library fills the table (AddLevel, RemoveLevel in
 * level/LevelMap.h) and owns the maps in it; what is read of a map goes through world/LevelMapQueries.h.
 *
 * Under the world semaphore.
 */
#pragma once

#include "platform/Types.h"

class CLevelMap;

/** Number of level slots. */
constexpr i32 MaxLevelSlots = 4;

/** The loaded level maps by level slot; null for an empty slot. The table owns its levels. */
extern CLevelMap* LevelTable[MaxLevelSlots];

/** The current level map, or null when no level is loaded (the terrain then draws nothing). Callers set it before
 * they call per-level code; cameras and views that switch it restore it afterwards. Not owned here. */
extern CLevelMap* CurrentLevel;

/** The level map in @p slot, or null (also for a slot outside 0..3). */
CLevelMap* GetLevelMapInSlot(i32 slot);
/** The count of occupied slots of `LevelTable`. */
[[nodiscard]] i32 LoadedLevelCount();
/** The slot of @p map in `LevelTable`, or -1. */
[[nodiscard]] i32 FindLevelSlot(const CLevelMap* map);
/** The slot 0..3 of `CurrentLevel` in `LevelTable`, or 0 when it is not listed there (or null). */
[[nodiscard]] i32 GetCurrentLevelSlot();
