// The cell-grid rebuild of a level and the update of its derived terrain data after a change.

#include "level/LevelMap.h"
#include "level/RegionGraph.h"
#include "level/TerrainLight.h"
#include "level/TerrainRecompute.h"
#include "world/CellGrid.h"

#include <cstring>

namespace
{
/** Cell word of a cell of the closed border. */
constexpr u32 BorderCellWord = 255;

/** Largest value of the smoothed-height field (12 bits). */
constexpr i32 MaxSmoothedField = 0xFFF;

/** The surface height at the centre of cell (@p x, @p y). */
i32 CellSurfaceHeight(i32 x, i32 y)
{
	CPosition centre;
	centre.x = static_cast<u16>(x * 256 + 128);
	centre.y = static_cast<u16>(y * 256 + 128);
	centre.z = 0;
	return SnapPointToGround(centre);
}

/** The smoothed heights of the rectangle grown by 2 cells, inside the level with one cell to spare. */
void SmoothHeights(const CLevelMap& map, i32 rx0, i32 ry0, i32 rx1, i32 ry1)
{
	auto inner = [&map](i32 x, i32 y) { return x > map.x0 && x < map.x1 - 1 && y > map.y0 && y < map.y1 - 1; };
	for (i32 y = ry0 - 2; y < ry1 + 2; ++y)
	{
		for (i32 x = rx0 - 2; x < rx1 + 2; ++x)
		{
			if (!inner(x, y))
			{
				continue;
			}
			const i32 centre = CellSurfaceHeight(x, y);
			i32 sum = 0;
			for (i32 dy = -2; dy <= 2; ++dy)
			{
				for (i32 dx = -2; dx <= 2; ++dx)
				{
					sum += inner(x + dx, y + dy) ? CellSurfaceHeight(x + dx, y + dy) : centre;
				}
			}
			i32 mean = sum / 25;
			mean = mean < centre - 96 ? centre - 96 : mean;
			// The field holds 12 bits: heights above 7807 would run into the height class, so they are clamped.
			i32 field = (mean + 384) / 2;
			field = field > MaxSmoothedField ? MaxSmoothedField : field;
			const bool border = x < map.x0 + map.borderWidth || x >= map.x1 - map.borderWidth ||
								y < map.y0 + map.borderWidth || y >= map.y1 - map.borderWidth;
			u32 heightClass = 15;
			if (!border)
			{
				const i32 t = (centre - map.seaLevel) / 64;
				heightClass = t < 0 ? 1 : ((t != 0 || centre > mean) ? 3 : 1);
			}
			SmoothedHeights[CellIndex(x, y)] = static_cast<u16>(static_cast<u32>(field) | (heightClass << 12));
		}
	}
}

/** One item of loading stage @p stage on the loading dialog, when one is shown. */
void AdvanceLoadingStage(i32 stage)
{
	if (LoadingDialogHooks.advance)
	{
		LoadingDialogHooks.advance(stage);
	}
}

/** Resets the cell data of @p map's rectangle: tunnel cells, the closed border and the derived layers. */
void ResetCells(const CLevelMap& map)
{
	for (i32 y = map.y0; y < map.y1; ++y)
	{
		for (i32 x = map.x0; x < map.x1; ++x)
		{
			const i32 index = CellIndex(x, y);
			if (TunnelLayer[index] < NoTunnel)
			{
				CellWords[index] = CellTunnelOpen;
				GroundHeights[GridCellCount + index] = DefaultTerrainHeight;
			}
			else
			{
				CellWords[index] = 0;
			}
			const bool border = x < map.x0 + map.borderWidth || x >= map.x1 - map.borderWidth ||
								y < map.y0 + map.borderWidth || y >= map.y1 - map.borderWidth;
			if (border)
			{
				CellWords[index] = BorderCellWord;
				GroundHeights[index] = BorderGroundHeight;
			}
			SmoothedHeights[index] = 0;
			AirLayerGrid[index] = 0;
			AirFloorNibbles[y * 128 + x / 2] &= static_cast<u8>((x & 1) ? 0xF0 : 0x0F);
			TerrainTiles[index] = 0;
			for (i32 plane = 0; plane < 4; ++plane)
			{
				RegionCells[plane * GridCellCount + index] = 0;
			}
		}
	}
	for (i32 by = map.y0 / 4; by <= (map.y1 - 1) / 4; ++by)
	{
		for (i32 bx = map.x0 / 4; bx <= (map.x1 - 1) / 4; ++bx)
		{
			const i32 block = by * BlockGridSize + bx;
			std::memset(BlockPlayerCounts[block], 0, sizeof(BlockPlayerCounts[block]));
			BlockPlayerMasks[block] = 0;
			PrecipitationMarks[block] = 0;
		}
	}
}
} // namespace

i32 CLevelMap::RebuildCellGrid(u32 flags)
{
	mapFlags &= ~eTerrainUpdatesHeld;
	if (x1 <= x0 || y1 <= y0)
	{
		return 1;
	}
	if (flags & eRebuildReset)
	{
		ResetCells(*this);
	}
	if (!(flags & eRebuildSkipTerrain))
	{
		// A level read from a save game gets its tiles back before the recomputation, which keeps them.
		if (savedTiles.size() == static_cast<size_t>(x1 - x0) * static_cast<size_t>(y1 - y0))
		{
			const u16* saved = savedTiles.data();
			for (i32 y = y0; y < y1; ++y)
			{
				for (i32 x = x0; x < x1; ++x)
				{
					u32& tile = TerrainTiles[CellIndex(x, y)];
					tile = (tile & 0xFFFF0000u) | *saved++;
				}
			}
		}
		for (i32 pass = 0; pass < 2; ++pass)
		{
			const i32 result = UpdateTerrainRect(x0, y0, x1, y1, pass);
			if (!result)
			{
				return result;
			}
		}
	}
	if (flags & eRebuildHoldUpdates)
	{
		mapFlags |= eTerrainUpdatesHeld;
	}
	return 1;
}

i32 CLevelMap::UpdateTerrainRect(i32 rx0, i32 ry0, i32 rx1, i32 ry1, i32 pass)
{
	if (mapFlags & eTerrainUpdatesHeld)
	{
		return 1;
	}
	// Only the level's own cells are recomputed, whatever rectangle the caller names.
	rx0 = rx0 < x0 ? x0 : rx0;
	ry0 = ry0 < y0 ? y0 : ry0;
	rx1 = rx1 > x1 ? x1 : rx1;
	ry1 = ry1 > y1 ? y1 : ry1;
	if (rx1 <= rx0 || ry1 <= ry0)
	{
		return 1;
	}
	// The cells' classes and passages first (the static objects close theirs again inside), then the regions
	// from them.
	(void)RecomputeTerrainRect(*this, rx0, ry0, rx1, ry1, pass);
	AdvanceLoadingStage(8);
	const i32 regions = RebuildRegions(*this, rx0, ry0, rx1, ry1, pass);
	AdvanceLoadingStage(9);
	if (pass == 0)
	{
		SmoothHeights(*this, rx0, ry0, rx1, ry1);
		AdvanceLoadingStage(10);
	}
	// The ground's light follows its new heights; the tunnel pass leaves the surface light as it is.
	const i32 lit = UpdateTerrainLighting(*this, rx0, ry0, rx1, ry1, pass);
	if (pass == 0)
	{
		AdvanceLoadingStage(11);
	}
	return regions == 0 ? 0 : lit;
}
