/*
 * Defines the storage of the world grid's layers as plain global arrays, and the few operations
 * that need more than an array access. Block lists hold one counted reference per entry: adding
 * takes it, and both removal paths end in RemoveBlockListEntry, which gives it back. Height
 * queries blend the four cell values around a point and write the result into the point's z.
 * Nothing here locks, so callers must already hold the world semaphore.
 */
#include "world/CellGrid.h"

#include "world/TakeOutAt.h"
#include "world/WorldObject.h"

#include <cstring>

u32 CellWords[GridCellCount];
CBlockObjectList* BlockObjectLists[GridBlockCount];
u16 TerrainHeights[GridCellCount];
u16 GroundHeights[2 * GridCellCount];
u8 AirFloorNibbles[GridSize * GridSize / 2];
u16 AirLayerGrid[GridCellCount];
u8 BlockPlayerCounts[GridBlockCount][16];
u16 BlockPlayerMasks[GridBlockCount];
u16 FogPlane[4 * GridBlockCount];
u8 TunnelLayer[GridCellCount];
u8 CornerKindLayer[GridCellCount];
u8 ResourceLayer[GridCellCount];
u16 WaterLayer[GridCellCount];
u32 TerrainTiles[GridCellCount];
u16 SmoothedHeights[GridCellCount];
u8 RegionCells[4 * GridCellCount];
u8 PrecipitationMarks[GridBlockCount];
CMinimapView MinimapView;
u16 LocalViewMask = 0;
CCellRect CurrentLevelRect;

namespace
{
// Both coordinates must be -1 to select the object's own block; a single -1 fails the range check.
// They are references because the caller indexes with the result. A block spans 1024 position
// units, so x = 5000 (cell 19) gives block 4.
bool ResolveBlock(CWorldObject* object, i32& blockX, i32& blockY)
{
	if (blockX == -1 && blockY == -1)
	{
		blockX = object->position.x >> 10;
		blockY = object->position.y >> 10;
	}
	return blockX >= 0 && blockX < BlockGridSize && blockY >= 0 && blockY < BlockGridSize;
}

/** Bilinear interpolation of a cell layer at a point in 1/256 cells; neighbours past the grid's edge repeat it. */
i32 Interpolate(const u16* layer, u16 x, u16 y, u16 mask)
{
	const i32 cx = x >> 8;
	const i32 cy = y >> 8;
	const i32 fx = x & 0xFF;
	const i32 fy = y & 0xFF;
	const i32 nx = cx < GridSize - 1 ? cx + 1 : cx;
	const i32 ny = cy < GridSize - 1 ? cy + 1 : cy;
	// The mask goes on each sample before blending, since flag bits would otherwise be weighted
	// into the height.
	const i32 h00 = layer[CellIndex(cx, cy)] & mask;
	const i32 h10 = layer[CellIndex(nx, cy)] & mask;
	const i32 h01 = layer[CellIndex(cx, ny)] & mask;
	const i32 h11 = layer[CellIndex(nx, ny)] & mask;
	// Full 16-bit values weighted twice reach 2^32 - 1: the sums are unsigned 32-bit.
	const u32 top = static_cast<u32>(h00 * (256 - fx) + h10 * fx);
	const u32 bottom = static_cast<u32>(h01 * (256 - fx) + h11 * fx);
	// The weights total 256 * 256, hence the shift by 16, which truncates. With fx = 128, fy = 0
	// and upper samples 2048 and 2560, the result is 2304.
	return static_cast<i32>((top * static_cast<u32>(256 - fy) + bottom * static_cast<u32>(fy)) >> 16);
}
} // namespace

u32 GetPassabilityKind(i32 x, i32 y, i32 level)
{
	if (!IsGridCell(x, y, level))
	{
		// The same kind as an undug tunnel cell, so callers cannot tell the two apart.
		return 15;
	}
	return PassabilityKindOfWord(CellWords[CellIndex(x, y)], level);
}

i32 AddToBlockObjectList(CWorldObject* object, i32 blockX, i32 blockY)
{
	if (!object || !ResolveBlock(object, blockX, blockY))
	{
		return 0;
	}
	CBlockObjectList*& list = BlockObjectLists[blockY * BlockGridSize + blockX];
	if (!list)
	{
		list = new CBlockObjectList;
	}
	object->AddRef();
	list->Add(object);
	return 1;
}

// With -1, -1 the search uses the object's present position, so call it before moving the object
// to another block; otherwise the old entry is not found and keeps its reference.
i32 RemoveFromBlockObjectList(CWorldObject* object, i32 blockX, i32 blockY)
{
	if (!object || !ResolveBlock(object, blockX, blockY))
	{
		return 0;
	}
	CBlockObjectList* list = BlockObjectLists[blockY * BlockGridSize + blockX];
	if (!list)
	{
		return 0;
	}
	for (i32 i = 0; i < list->count; ++i)
	{
		if (list->items[i] == object)
		{
			RemoveBlockListEntry(*list, i);
			return 1;
		}
	}
	return 0;
}

void RemoveBlockListEntry(CBlockObjectList& list, i32 index)
{
	// The entry leaves the list before its release, so code run by the release no longer finds it
	// there.
	if (CWorldObject* entry = TakeOutAt(list, index))
	{
		entry->Release();
	}
}

i32 SnapPointToGround(CPosition& point)
{
	const i32 height = (point.z >> 13) != 0 ? 0x800 : Interpolate(TerrainHeights, point.x, point.y, 0xFFFF);
	// The top three bits of z survive: 0x4123 becomes 0x4800.
	point.z = static_cast<u16>((point.z & 0xE000) | (height & 0x1FFF));
	return height;
}

i32 WaterHeightAtPoint(CPosition& point)
{
	// The flag bits above the height are the editors'; they take no part in the height.
	const i32 height = Interpolate(WaterLayer, point.x, point.y, WaterLevelMask);
	point.z = static_cast<u16>(height);
	return height;
}

bool IsMapObject(CWorldObject* object)
{
	return (object->GetTypeId() & 0x1) == 0x1;
}

void ClearCellLayers()
{
	for (CBlockObjectList*& list : BlockObjectLists)
	{
		CBlockObjectList* old = list;
		// The slot is cleared before the delete, so a removal attempted meanwhile sees no list and
		// answers 0.
		list = nullptr;
		delete old;
	}
	std::memset(CellWords, 0, sizeof(CellWords));
	std::memset(TerrainHeights, 0, sizeof(TerrainHeights));
	std::memset(GroundHeights, 0, sizeof(GroundHeights));
	std::memset(AirFloorNibbles, 0, sizeof(AirFloorNibbles));
	std::memset(AirLayerGrid, 0, sizeof(AirLayerGrid));
	std::memset(BlockPlayerCounts, 0, sizeof(BlockPlayerCounts));
	std::memset(BlockPlayerMasks, 0, sizeof(BlockPlayerMasks));
	std::memset(FogPlane, 0, sizeof(FogPlane));
	// Zero means tunnel piece 0 here, not NoTunnel (64), so a cleared grid is not yet an empty
	// land and must be filled afterwards.
	std::memset(TunnelLayer, 0, sizeof(TunnelLayer));
	std::memset(CornerKindLayer, 0, sizeof(CornerKindLayer));
	std::memset(ResourceLayer, 0, sizeof(ResourceLayer));
	std::memset(WaterLayer, 0, sizeof(WaterLayer));
	std::memset(TerrainTiles, 0, sizeof(TerrainTiles));
	std::memset(SmoothedHeights, 0, sizeof(SmoothedHeights));
	std::memset(RegionCells, 0, sizeof(RegionCells));
	std::memset(PrecipitationMarks, 0, sizeof(PrecipitationMarks));
}
