// Sighting and fog of war: what an active object sees on its 19th-tick look around.

#include "base/GameTick.h"
#include "world/Active.h"
#include "world/CellGrid.h"
#include "world/CellLine.h"
#include "world/ClassIds.h"
#include "world/LevelMapQueries.h"
#include "world/LocalView.h"
#include "world/SightCircles.h"

namespace
{
/** Cell-word bit: the tunnel level is dug at the cell. */
constexpr u32 DugBit = 0x80000;

/** Fog words of the tunnel level start here. */
constexpr i32 TunnelFogOffset = GridBlockCount;

/** Hours 81..194 are day, every other hour night. */
bool IsNight()
{
	// An hour lasts 64 ticks and the count wraps after 256 of them. Tick 5184 gives hour 81, the
	// first of the day; tick 12480 gives hour 195, night again.
	const u32 hour = (GameTickCounter >> 6) & 255;
	return hour < 81 || hour > 194;
}

/** The rectangle of a level in blocks, clipped to the grid. */
struct CBlockRect
{
	i32 left, top, right, bottom; ///< inclusive
};

CBlockRect LevelBlocks(const CLevelMap& map)
{
	const CCellRect cells = LevelMapCells(map);
	// The cell rectangle excludes its right and bottom edges, so 1 is taken off before dividing to
	// get an inclusive block: a right edge of 128 gives block 31, one of 129 gives block 32.
	CBlockRect rect{cells.left / 4, cells.top / 4, (cells.right - 1) / 4, (cells.bottom - 1) / 4};
	rect.left = rect.left < 0 ? 0 : rect.left;
	rect.top = rect.top < 0 ? 0 : rect.top;
	rect.right = rect.right >= BlockGridSize ? BlockGridSize - 1 : rect.right;
	rect.bottom = rect.bottom >= BlockGridSize ? BlockGridSize - 1 : rect.bottom;
	return rect;
}

i32 ClampCell(i32 value)
{
	return value < 0 ? 0 : (value >= GridSize ? GridSize - 1 : value);
}

/** Clears the bits of @p vision in a fog word; redraws the block when that uncovered the local viewing player. Answers
 * true when the block was hidden from the side. */
bool UncoverBlock(i32 fogIndex, u16 vision, i32 blockX, i32 blockY, i32 level)
{
	// A set bit means hidden from that side. Without a bit of vision in the word nothing is
	// written or redrawn.
	const u16 fog = FogPlane[fogIndex];
	if (!(fog & vision))
	{
		return false;
	}
	FogPlane[fogIndex] = static_cast<u16>(fog & ~vision);
	// Tests the word as it was before the clear, since the stored one no longer holds these bits.
	if (fog & vision & LocalViewMask)
	{
		RefreshBlockVisibility(blockX, blockY, level);
	}
	return true;
}
} // namespace

// Walks the straight line in steps of about one cell (256 units) and answers 0 at the first sample
// where the ground is higher than the line, 1 otherwise. Ground exactly at the line's height does
// not block.
i32 CActive::LineOfSightSurface(i32 x0, i32 y0, i32 z0, i32 x1, i32 y1, i32 z1)
{
	const i32 dx = x1 - x0;
	const i32 dy = y1 - y0;
	const i32 dz = z1 - z0;
	const i32 length = OctagonalLength3(dx, dy, dz);
	// Start and end may coincide; the zero steps avoid a division by zero.
	const i32 stepX = length ? dx * 256 / length : 0;
	const i32 stepY = length ? dy * 256 / length : 0;
	const i32 stepZ = length ? dz * 256 / length : 0;
	i32 x = x0;
	i32 y = y0;
	i32 z = z0;
	// Neither end is sampled: a length of 1024 gives three samples, at 256, 512 and 768. Below 512
	// there are none and the line counts as clear.
	for (i32 n = length / 256 - 1; n > 0; --n)
	{
		x += stepX;
		y += stepY;
		z += stepZ;
		if (TerrainHeights[CellIndex(ClampCell(x >> 8), ClampCell(y >> 8))] > z)
		{
			return 0;
		}
	}
	return 1;
}

// The flat counterpart for tunnels: every sampled cell must be dug, and heights play no part.
// Steps are 192 units, three quarters of a cell, so a length of 768 gives three samples and one
// below 384 gives none.
i32 CActive::LineOfSightTunnels(i32 x0, i32 y0, i32 x1, i32 y1)
{
	const i32 dx = x1 - x0;
	const i32 dy = y1 - y0;
	const i32 length = OctagonalLength(dx, dy);
	const i32 stepX = length ? dx * 192 / length : 0;
	const i32 stepY = length ? dy * 192 / length : 0;
	i32 x = x0;
	i32 y = y0;
	for (i32 n = length / 192 - 1; n > 0; --n)
	{
		x += stepX;
		y += stepY;
		if (!(CellWords[CellIndex(ClampCell(x >> 8), ClampCell(y >> 8))] & DugBit))
		{
			return 0;
		}
	}
	return 1;
}

// Reveals to the owner's side the objects of one block that this object can see. The owner must be
// set and the block inside the grid, as neither is checked. The radius and night arguments matter
// on the surface only.
void CActive::ExamineBlockObjects(i32 blockX, i32 blockY, bool tunnels, i32 radius, bool night)
{
	CBlockObjectList* list = BlockObjectLists[blockY * BlockGridSize + blockX];
	if (!list)
	{
		return;
	}
	const u16 vision = owner.Get()->visionMask;
	const u16 enemies = owner.Get()->player ? owner.Get()->PlayerEnemyMask() : 0;
	// Keeps the height within a level, as levels are 8192 units apart.
	const i32 ownTop = GetTopHeight() & 0x1FFF;
	for (i32 i = 0; i < list->count;)
	{
		CWorldObject* entry = list->items[i];
		if (!entry || !(entry->flags & eFlagAttached))
		{
			// The index stays put, so that the entry now in this slot is examined next.
			RemoveBlockListEntry(*list, i);
			continue;
		}
		// Advances before the filters, because each continue below would otherwise meet the same
		// entry forever.
		++i;
		// Block lists hold map objects and cell markers, whose live object is their map object.
		const u32 entryType = entry->GetTypeId();
		CWorldObject* liveObject = IsClassId(entryType, eClassCellMarker) ? entry->GetLiveObject() : entry;
		const u32 typeId = liveObject == entry ? entryType : (liveObject ? liveObject->GetTypeId() : 0);
		if (!liveObject || !IsClassId(typeId, eClassMapObject))
		{
			continue;
		}
		CMapObject* object = static_cast<CMapObject*>(liveObject);
		// Comes before the line of sight, which is the costly part, so objects already seen skip
		// it.
		if (object->IsVisibleNowToAll(vision) || object->IsSeenBy(vision))
		{
			continue;
		}
		// Tunnel objects have a z of 8192 to 16383, surface objects one below 8192.
		if (tunnels ? (object->position.z & 0xE000) != 0x2000 : object->position.z >= 8192)
		{
			continue;
		}
		const bool clear = tunnels
							   ? LineOfSightTunnels(position.x, position.y, object->position.x, object->position.y) != 0
							   : LineOfSightSurface(position.x, position.y, ownTop, object->position.x,
													object->position.y, object->GetTopHeight() & 0x1FFF) != 0;
		if (!clear)
		{
			continue;
		}
		const bool active = IsClassId(typeId, eClassActive);
		if (!tunnels && night && active && static_cast<CActive*>(object)->lightMode == 2)
		{
			// A dark object is seen at night only within half the sight radius.
			const i32 distance = OctagonalLength(static_cast<i32>(object->position.x) - position.x,
												 static_cast<i32>(object->position.y) - position.y);
			// A block is 1024 units wide, so a radius of 6 blocks gives a limit of 3072 units.
			if (distance > radius * 512)
			{
				continue;
			}
		}
		// Must be asked before RevealTo, so that the talk depends on what the side saw before this
		// look. Buildings are revealed without it.
		if (active && !object->IsVisibleTo(vision) && !IsClassId(typeId, eClassBuilding))
		{
			CObjectOwner* objectOwner = object->GetObjectOwner();
			if (objectOwner && (enemies & (1u << (objectOwner->playerNumber & 15))))
			{
				PlayTalkAt(4, object->position);
			}
		}
		object->RevealTo(vision);
	}
}

namespace
{
/**
 * Fetches from memory, ahead of the pass, the lists of the blocks of the circle that the pass will examine and their
 * first objects: the pass spends most of its time waiting for them otherwise.
 */
void PrefetchSightLists(i32 blockX, i32 blockY, i32 radius, i32 firstRow, i32 lastRow, i32 left, i32 right, u16 others)
{
	// Each block of the grid is met at most once, so the array cannot overflow.
	const CBlockObjectList* lists[GridBlockCount];
	i32 count = 0;
	for (i32 row = firstRow; row <= lastRow; ++row)
	{
		const CCircleSpan span = SightCircles[radius][row - blockY + 32];
		const i32 first = span.first + blockX - 32 < left ? left : span.first + blockX - 32;
		const i32 last = span.last + blockX - 32 > right ? right : span.last + blockX - 32;
		for (i32 block = row * BlockGridSize + first; span.first <= span.last && block <= row * BlockGridSize + last;
			 ++block)
		{
			// The same test as in SightSurface, so only lists that will be examined are fetched.
			const CBlockObjectList* list = (BlockPlayerMasks[block] & others) ? BlockObjectLists[block] : nullptr;
			if (list)
			{
				__builtin_prefetch(list);
				lists[count++] = list;
			}
		}
	}
	// Headers, item arrays and objects get a loop each: reading a pointer right after requesting
	// it would wait for the very load that the prefetch should hide.
	for (i32 k = 0; k < count; ++k)
	{
		__builtin_prefetch(lists[k]->items);
	}
	for (i32 k = 0; k < count; ++k)
	{
		for (i32 i = 0; i < lists[k]->count && i < 4; ++i)
		{
			// The examination reads the header, the position and the visibility masks of an object.
			const char* object = reinterpret_cast<const char*>(lists[k]->items[i]);
			// A prefetch of an invalid address does not fault, so null entries need no test.
			__builtin_prefetch(object);
			__builtin_prefetch(object + 128);
			__builtin_prefetch(object + 192);
			__builtin_prefetch(object + 256);
		}
	}
}
} // namespace

void CActive::SightSurface()
{
	CLevelMap* map = GetLevelMap();
	if (!owner || !owner.Get()->player || !map)
	{
		return;
	}
	const u16 vision = owner.Get()->visionMask;
	const u16 own = owner.Get()->PlayerOwnBit();
	const i32 blockX = position.x >> 10;
	const i32 blockY = position.y >> 10;
	const bool night = IsNight();
	// Night and dense weather each take one block off, but not below 1: a range of 6 becomes 4
	// under both, a range of 2 becomes 1.
	i32 radius = GetSightRange();
	if (night && radius > 1)
	{
		--radius;
	}
	if (IsDenseWeatherOnLevel(*map, blockX, blockY, 0) && radius > 1)
	{
		--radius;
	}
	// Parts and experience can raise the range past the circle table: the table's largest circle is the limit.
	radius = ClampSightRadius(radius);
	const CBlockRect rect = LevelBlocks(*map);
	const i32 firstRow = blockY - radius < rect.top ? rect.top : blockY - radius;
	const i32 lastRow = blockY + radius > rect.bottom ? rect.bottom : blockY + radius;
	PrefetchSightLists(blockX, blockY, radius, firstRow, lastRow, rect.left, rect.right, static_cast<u16>(~own));
	for (i32 row = firstRow; row <= lastRow; ++row)
	{
		const CCircleSpan span = SightCircles[radius][row - blockY + 32]; // radius is within the table
		if (span.first > span.last)
		{
			continue;
		}
		// The table is centred on 32: with blockX 10, a span starting at 29 begins at column 7.
		i32 firstColumn = span.first + blockX - 32;
		i32 lastColumn = span.last + blockX - 32;
		firstColumn = firstColumn < rect.left ? rect.left : firstColumn;
		lastColumn = lastColumn > rect.right ? rect.right : lastColumn;
		for (i32 column = firstColumn; column <= lastColumn; ++column)
		{
			const i32 block = row * BlockGridSize + column;
			if (UncoverBlock(block, vision, column, row, 0))
			{
				// Runs right after its own block is uncovered, not after the whole pass. If two
				// blocks sharing a new field were both uncovered first, each would take the other
				// for explored and neither would report it.
				CheckResourcesSighted(column, row, 0);
			}
			// Blocks marked for the own player alone hold nothing to discover.
			if (BlockPlayerMasks[block] & static_cast<u16>(~own))
			{
				ExamineBlockObjects(column, row, false, radius, night);
			}
		}
	}
}

// Answers 1 when the block is already explored or gets uncovered now, 0 when it stays hidden;
// SightTunnels examines objects only after a 1. One dug cell in clear line is enough.
i32 CActive::RevealTunnelBlock(i32 blockX, i32 blockY)
{
	const i32 fogIndex = TunnelFogOffset + blockY * BlockGridSize + blockX;
	const u16 own = owner.Get()->player ? owner.Get()->PlayerOwnBit() : 0;
	if (!(FogPlane[fogIndex] & own))
	{
		return 1;
	}
	for (i32 row = 0; row < 4; ++row)
	{
		for (i32 column = 0; column < 4; ++column)
		{
			const i32 x = blockX * 4 + column;
			const i32 y = blockY * 4 + row;
			// The line does not sample its end, so the target cell needs its own dug test.
			if ((CellWords[CellIndex(x, y)] & DugBit) && LineOfSightTunnels(position.x, position.y, x * 256, y * 256))
			{
				UncoverBlock(fogIndex, owner.Get()->visionMask, blockX, blockY, 1);
				return 1;
			}
		}
	}
	return 0;
}

void CActive::SightTunnels()
{
	CLevelMap* map = GetLevelMap();
	if (!owner || !owner.Get()->player || !map)
	{
		return;
	}
	const u16 own = owner.Get()->PlayerOwnBit();
	const i32 blockX = position.x >> 10;
	const i32 blockY = position.y >> 10;
	const CBlockRect rect = LevelBlocks(*map);
	if (blockX >= rect.left && blockX <= rect.right && blockY >= rect.top && blockY <= rect.bottom)
	{
		// The block the object stands in is uncovered without any line of sight.
		UncoverBlock(TunnelFogOffset + blockY * BlockGridSize + blockX, owner.Get()->visionMask, blockX, blockY, 1);
	}
	// Tunnel sight covers the 3 x 3 blocks around the object, whatever its sight range, the hour
	// or the weather.
	for (i32 row = blockY - 1; row <= blockY + 1; ++row)
	{
		for (i32 column = blockX - 1; column <= blockX + 1; ++column)
		{
			if (column < rect.left || column > rect.right || row < rect.top || row > rect.bottom)
			{
				continue;
			}
			if (RevealTunnelBlock(column, row) &&
				(BlockPlayerMasks[row * BlockGridSize + column] & static_cast<u16>(~own)))
			{
				ExamineBlockObjects(column, row, true, 0, false);
			}
		}
	}
}

// Reports a resource field once, from the first block of it that comes into view. Only cells on
// the block's border are compared with the neighbour across that edge; diagonal contact does not
// count.
void CActive::CheckResourcesSighted(i32 blockX, i32 blockY, i32 level)
{
	CLevelMap* map = GetLevelMap();
	if (level != 0 || !map || !owner || !owner.Get()->player)
	{
		return;
	}
	const CCellRect cells = LevelMapCells(*map);
	const u16 own = owner.Get()->PlayerOwnBit();
	auto hasResources = [](i32 x, i32 y)
	{ return x >= 0 && x < GridSize && y >= 0 && y < GridSize && ResourceLayer[CellIndex(x, y)] != 0; };
	// Blocks off the grid count as unexplored.
	auto explored = [own](i32 bx, i32 by)
	{
		return bx >= 0 && bx < BlockGridSize && by >= 0 && by < BlockGridSize &&
			   !(FogPlane[by * BlockGridSize + bx] & own);
	};
	bool field = false;
	for (i32 row = 0; row < 4; ++row)
	{
		for (i32 column = 0; column < 4; ++column)
		{
			const i32 x = blockX * 4 + column;
			const i32 y = blockY * 4 + row;
			if (!hasResources(x, y))
			{
				continue;
			}
			// Only noted here, as a later cell may still connect the field to an explored block
			// and cancel the report.
			field = true;
			// A field that goes on into an explored neighbouring block is known already.
			if (column == 0 && x > cells.left && hasResources(x - 1, y) && explored(blockX - 1, blockY))
			{
				return;
			}
			if (column == 3 && x < cells.right - 1 && hasResources(x + 1, y) && explored(blockX + 1, blockY))
			{
				return;
			}
			if (row == 0 && y > cells.top && hasResources(x, y - 1) && explored(blockX, blockY - 1))
			{
				return;
			}
			if (row == 3 && y < cells.bottom - 1 && hasResources(x, y + 1) && explored(blockX, blockY + 1))
			{
				return;
			}
		}
	}
	if (field)
	{
		ReportResourcesFound(blockX, blockY);
	}
}
