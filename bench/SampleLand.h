/** @file
 * The land of the sample level laid into the cell grid at its origin, with its cells and regions built (heights,
 * lakes and tunnels; no objects): the ground that the route and movement benchmarks run on.
 */
#pragma once

#include "databuilder/LevelData.h"
#include "level/LevelMap.h"
#include "world/CellGrid.h"

/** Lays the land of @p sample (the sample level's by default) into the grid at the origin and builds its cells and
 * regions; null on failure. The caller deletes the map. */
inline CLevelMap* LoadSampleLand(const SLevelSample& sample = MakeSampleLevel())
{
	ClearCellGrid();
	CLevelMap* map = new CLevelMap;
	map->x1 = sample.width;
	map->y1 = sample.height;
	map->borderWidth = sample.border;
	map->seaLevel = static_cast<i32>(sample.seaLevel);
	for (i32 y = 0; y < sample.height; ++y)
	{
		for (i32 x = 0; x < sample.width; ++x)
		{
			const size_t i = static_cast<size_t>(y * sample.width + x);
			TerrainHeights[CellIndex(x, y)] = sample.heights[i];
			WaterLayer[CellIndex(x, y)] = sample.water[i];
			TunnelLayer[CellIndex(x, y)] = sample.tunnels[i];
			CornerKindLayer[CellIndex(x, y)] = sample.corners[i];
		}
	}
	if (!map->RebuildCellGrid(CLevelMap::eRebuildReset))
	{
		delete map;
		return nullptr;
	}
	return map;
}
