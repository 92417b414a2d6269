#include "world/LevelMapQueries.h"

SLevelMapQueries LevelMapQueries = {};

CLevelMap* LevelMapInSlot(i32 slot)
{
	return LevelMapQueries.inSlot ? LevelMapQueries.inSlot(slot) : nullptr;
}

CCellRect LevelMapCells(const CLevelMap& map)
{
	return LevelMapQueries.cells ? LevelMapQueries.cells(map) : CCellRect{0, 0, 0, 0};
}

i32 LevelMapTemperature(const CLevelMap* map)
{
	return map && LevelMapQueries.temperature ? LevelMapQueries.temperature(*map) : 0;
}

i32 IsDenseWeatherOnLevel(const CLevelMap& map, i32 blockX, i32 blockY, i32 level)
{
	return LevelMapQueries.isDenseWeatherAt ? LevelMapQueries.isDenseWeatherAt(map, blockX, blockY, level) : 0;
}
