/** @file
 * What the world objects read of a level map. The level library defines the maps (`CLevelMap`); the world only holds
 * pointers to them (an owner's level, the level of a slot) and reads their rectangle, temperature and weather through
 * `LevelMapQueries`. The level library fills the table in as the program starts, beside the registration of its class
 * (level/LevelMap.cpp): whatever program or test makes a level map has it. Null members (no level library): no level
 * in any slot, and the functions below answer as for an empty level.
 *
 * Under the world semaphore.
 */
#pragma once

#include "platform/Types.h"
#include "world/Footprint.h"

class CLevelMap;

/** The level library's answers; see the functions below. */
struct SLevelMapQueries
{
	CLevelMap* (*inSlot)(i32 slot);
	CCellRect (*cells)(const CLevelMap& map);
	i32 (*temperature)(const CLevelMap& map);
	i32 (*isDenseWeatherAt)(const CLevelMap& map, i32 blockX, i32 blockY, i32 level);
};
/** The installed answers. */
extern SLevelMapQueries LevelMapQueries;

/** The level map in level-table slot @p slot, or null (also for a slot outside the table). */
[[nodiscard]] CLevelMap* LevelMapInSlot(i32 slot);
/** @p map's rectangle in cells, right and bottom exclusive. */
[[nodiscard]] CCellRect LevelMapCells(const CLevelMap& map);
/** @p map's ambient temperature; 0 for a null map. */
[[nodiscard]] i32 LevelMapTemperature(const CLevelMap* map);
/** 1 when weather is active on @p map, the precipitation of block (@p blockX, @p blockY) is dense and @p level is the
 * surface; else 0. */
[[nodiscard]] i32 IsDenseWeatherOnLevel(const CLevelMap& map, i32 blockX, i32 blockY, i32 level);
