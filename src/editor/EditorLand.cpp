/*
 * Edits the ground heights, water and scenery of the current level and keeps objects in step with
 * the surface. The functions share the per-cell layers, the block object lists and the full-range
 * bit in EditorFlags, so each call works on what earlier ones left. Height writes go through
 * StoreHeight; a value outside the land range leads to RecentreHeights, which shifts ground, water
 * and objects together. Raising and lowering water share one flood fill. RefitObjectsToGround can
 * change heights again under buildings and widen the caller's rectangle, so the terrain recompute
 * belongs after it.
 */
#include "editor/EditorLand.h"

#include "buildings/Building.h"
#include "editor/EditorState.h"
#include "level/LevelMap.h"
#include "level/TerrainRecompute.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/MapObject.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"
#include "world/ParameterRecord.h"

#include <vector>

namespace
{
i32 Clamp(i32 value, i32 low, i32 high)
{
	return value < low ? low : (value > high ? high : value);
}

/** Sets the height of a vertex, the second height layer by the same difference. */
void StoreHeight(i32 index, i32 value)
{
	// The difference has to be taken before TerrainHeights is overwritten. Raising a vertex from
	// 1000 to 1010 moves a second-layer height of 1200 to 1210, and storing the same value twice
	// changes nothing the second time.
	const i32 difference = value - TerrainHeights[index];
	TerrainHeights[index] = static_cast<u16>(value);
	GroundHeights[index] = static_cast<u16>(Clamp(GroundHeights[index] + difference, 0, 8191));
}

/** The first passive object standing exactly in cell (@p x, @p y): its index in its block list, or -1. */
i32 FindSceneryAt(i32 x, i32 y)
{
	const CBlockObjectList* list = BlockObjectLists[BlockIndexOfCell(x, y)];
	for (i32 i = 0; list && i < list->count; ++i)
	{
		CWorldObject* object = list->items[i];
		// A block list covers several cells, so the cell is compared exactly: a position of 0x0A80
		// shifted right by 8 is cell 10. The top three bits of z must be zero, the same test the
		// refit and the recentring use for objects on the surface.
		if (object && (object->flags & 1) && IsOfClass(object, eClassPassiveObject) && object->position.x >> 8 == x &&
			object->position.y >> 8 == y && object->position.z >> 13 == 0)
		{
			return i;
		}
	}
	return -1;
}

/** A moving unit that floats: of water or hover movement. */
bool Floats(const CWorldObject* object)
{
	const i32 movement = MovementKindOf(object);
	return movement == eMovementWater || movement == eMovementHover;
}

/** Sets @p building on level ground: the corners of its footprint cells at their mean height. 1 when it had cells. */
bool LevelBuilding(const CLevelMap& map, CBuilding* building)
{
	// Works in two passes over the same cells, because every corner must be read before any is
	// overwritten. Both passes need the same skip condition, or corners would be levelled that did
	// not count in the mean.
	const u32 footprint = building->FootprintWord(building->direction);
	const i32 left = (building->position.x >> 8) - FootprintXOffset(footprint);
	const i32 top = (building->position.y >> 8) - FootprintYOffset(footprint);
	i64 sum = 0;
	i32 count = 0;
	for (i32 row = 0; row < 4; ++row)
	{
		for (i32 column = 0; column < 4; ++column)
		{
			const i32 x = left + column;
			const i32 y = top + row;
			if (!FootprintHasRowColumn(footprint, row, column) || !map.Contains(x, y) || !map.Contains(x + 1, y + 1))
			{
				continue;
			}
			for (const i32 index : {CellIndex(x, y), CellIndex(x + 1, y), CellIndex(x + 1, y + 1), CellIndex(x, y + 1)})
			{
				// Corners are summed once per cell, so a corner shared by two cells weighs double.
				// Two cells side by side with outer corners at 100 and shared ones at 130 give 920
				// / 8 = 115.
				sum += TerrainHeights[index];
				CornerKindLayer[index] = static_cast<u8>((CornerKindLayer[index] & ~7) | 3);
			}
			count += 4;
		}
	}
	if (count == 0)
	{
		return false;
	}
	const i32 height = static_cast<i32>(sum / count);
	for (i32 row = 0; row < 4; ++row)
	{
		for (i32 column = 0; column < 4; ++column)
		{
			const i32 x = left + column;
			const i32 y = top + row;
			if (!FootprintHasRowColumn(footprint, row, column) || !map.Contains(x, y) || !map.Contains(x + 1, y + 1))
			{
				continue;
			}
			for (const i32 index : {CellIndex(x, y), CellIndex(x + 1, y), CellIndex(x + 1, y + 1), CellIndex(x, y + 1)})
			{
				// Shared corners are stored repeatedly, which is harmless: after the first store
				// the difference is 0, so the second layer is not shifted again.
				StoreHeight(index, height);
			}
		}
	}
	CPosition placed = building->position;
	// The top three bits of z are kept and only the height below them is replaced.
	placed.z = static_cast<u16>((placed.z & 0xE000) | height);
	(void)building->SetPosition(placed, building->direction, building->pitch, building->roll, 3);
	return true;
}

/** The neighbour directions of the flood fills, from straight up clockwise. */
constexpr i32 FloodSteps[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};

/**
 * The flood fill of RaiseWater (@p raise) and LowerWater: a depth-first walk whose path is a stack of directions,
 * bounded by the number of vertices of the level.
 */
CEditorRect Flood(i32 x, i32 y, i32 level, bool raise)
{
	CEditorRect box;
	const CLevelMap* map = CurrentLevel;
	if (!map || !map->Contains(x, y))
	{
		return box;
	}
	// Limits the level to the bits of the mask, so that setWater cannot spill into the other bits
	// of the water word.
	level = Clamp(level, 0, WaterLevelMask);
	auto water = [](i32 vx, i32 vy) { return static_cast<i32>(WaterLayer[CellIndex(vx, vy)] & WaterLevelMask); };
	auto setWater = [level](i32 vx, i32 vy)
	{
		u16& word = WaterLayer[CellIndex(vx, vy)];
		word = static_cast<u16>((word & ~WaterLevelMask) | level);
	};
	auto ground = [](i32 vx, i32 vy) { return static_cast<i32>(TerrainHeights[CellIndex(vx, vy)]); };
	setWater(x, y);
	box = CEditorRect{x, y, x, y};
	// The path holds one direction per step from the start, so it replaces recursion and uses one
	// byte per vertex of depth.
	const size_t bound = static_cast<size_t>(map->x1 - map->x0 + 1) * static_cast<size_t>(map->y1 - map->y0 + 1);
	std::vector<u8> path;
	i32 direction = 0;
	for (;;)
	{
		bool moved = false;
		for (; direction < 8 && !moved; ++direction)
		{
			const i32 nx = x + FloodSteps[direction][0];
			const i32 ny = y + FloodSteps[direction][1];
			// The outermost rows and columns are never stepped onto. This also keeps the quad
			// lookup below, which reaches one cell left and up, inside the level.
			if (nx <= map->x0 || nx >= map->x1 || ny <= map->y0 || ny >= map->y1)
			{
				continue;
			}
			// This test ends the fill: a vertex that was given the level no longer qualifies, so
			// it is not entered twice.
			if (raise ? water(nx, ny) >= level : water(nx, ny) <= level)
			{
				continue;
			}
			const bool passes = raise ? ground(nx, ny) < level : ground(nx, ny) < level + 6;
			if (direction & 1)
			{
				// A diagonal step only along the diagonal its quad is split by.
				const i32 qx = direction == 1 || direction == 3 ? x : x - 1;
				const i32 qy = direction == 3 || direction == 5 ? y : y - 1;
				const bool split = (CornerKindLayer[CellIndex(qx, qy)] & 0x80) != 0;
				// The quad is named by its upper left vertex. From (10,10), direction 1 leads to
				// (11,9) through quad (10,9) and needs bit 0x80 set; directions 3 and 7 need it
				// clear.
				const bool along = direction == 1 || direction == 5 ? split : !split;
				if (!passes || !along)
				{
					continue;
				}
			}
			// The water is stored before the ground is tested, so a straight neighbour on higher
			// ground also takes the level, as the rim of the water, but the walk does not continue
			// from it. Such rim vertices do not widen the box.
			setWater(nx, ny);
			if (!passes)
			{
				continue;
			}
			if (path.size() >= bound)
			{
				return CEditorRect{-1, -1, -2, -2};
			}
			path.push_back(static_cast<u8>(direction));
			x = nx;
			y = ny;
			box.left = x < box.left ? x : box.left;
			box.top = y < box.top ? y : box.top;
			box.right = x > box.right ? x : box.right;
			box.bottom = y > box.bottom ? y : box.bottom;
			moved = true;
		}
		if (moved)
		{
			// A newly entered vertex tries all eight directions from the start.
			direction = 0;
			continue;
		}
		if (path.empty())
		{
			return box;
		}
		// Dead end: undoes the last step and resumes at the previous vertex with the direction
		// after the one that led here.
		direction = path.back();
		path.pop_back();
		x -= FloodSteps[direction][0];
		y -= FloodSteps[direction][1];
		++direction;
	}
}
} // namespace

i32 ApplyHeight(i32 x, i32 y, i32 value)
{
	const CLevelMap* map = CurrentLevel;
	if (!map || !map->Contains(x, y))
	{
		return 0;
	}
	// While the heights do not fill the range, the value is dropped and the level recentred
	// instead; 0 tells the caller that nothing was stored. Once the flag is set, recentring can
	// gain no room, so 7000 is stored as 6719.
	if (value < MinLandHeight || value > MaxLandHeight)
	{
		if (!(EditorFlags & eEditorHeightsFull))
		{
			(void)RecentreHeights(1);
			return 0;
		}
		value = Clamp(value, MinLandHeight, MaxLandHeight);
	}
	StoreHeight(CellIndex(x, y), value);
	return 1;
}

i32 MovementKindOf(const CWorldObject* object)
{
	// The answer -1 differs from 0, which a moving unit with none of the masked bits gives, and
	// equals no movement kind.
	if (!object || !IsOfClass(object, eClassMovingUnit) || !object->definition)
	{
		return -1;
	}
	return object->definition->GetWord(38) & 0x38;
}

bool IsWrongPlace(i32 judged, i32 movement, u32 cellClass, bool flooded)
{
	if (flooded)
	{
		return judged == eJudgedBuilding ||
			   (judged == eJudgedUnit && movement != eMovementHover && movement != eMovementWater);
	}
	const bool flies = movement == eMovementFlyingLow || movement == eMovementFlying || movement == eMovementFlyingHigh;
	return judged == eJudgedUnit && (cellClass == 11 || cellClass == 12) && !flies;
}

i32 RefitObjectsToGround(i32 rect[4])
{
	const CLevelMap* map = CurrentLevel;
	if (!map)
	{
		return 0;
	}
	const i32 x0 = rect[0] - 1 < map->x0 ? map->x0 : rect[0] - 1;
	const i32 y0 = rect[1] - 1 < map->y0 ? map->y0 : rect[1] - 1;
	const i32 x1 = rect[2] + 1 > map->x1 ? map->x1 : rect[2] + 1;
	const i32 y1 = rect[3] + 1 > map->y1 ? map->y1 : rect[3] + 1;
	bool levelled = false;
	// Whole blocks are visited without testing each object's cell. With x0 = 5 and x1 = 9 the
	// blocks 1 and 2 are walked, so objects in cells 4 to 11 are refitted.
	for (i32 by = y0 / 4; by <= (y1 - 1) / 4; ++by)
	{
		for (i32 bx = x0 / 4; bx <= (x1 - 1) / 4; ++bx)
		{
			CBlockObjectList* list = BlockObjectLists[by * BlockGridSize + bx];
			for (i32 i = 0; list && i < list->count; ++i)
			{
				CWorldObject* object = list->items[i];
				if (!object || !(object->flags & 1) || !IsMapObject(object) || (object->position.z >> 13) != 0)
				{
					continue;
				}
				const bool active = IsOfClass(object, eClassActive);
				// Passive objects with this bit keep their height; the bit does not matter for
				// active ones.
				const bool bridge = object->definition && (object->definition->GetWord(21) & 0x100);
				if (!active && !(IsOfClass(object, eClassPassiveObject) && !bridge))
				{
					continue;
				}
				if (IsOfClass(object, eClassBuilding))
				{
					// The call stands left of the || so that it runs for every building; the other
					// way round, the first levelled building would short-circuit the rest.
					levelled = LevelBuilding(*map, static_cast<CBuilding*>(object)) || levelled;
					continue;
				}
				CPosition moved = object->position;
				if (Floats(object))
				{
					(void)WaterHeightAtPoint(moved);
				}
				else
				{
					(void)SnapPointToGround(moved);
				}
				(void)object->SetPosition(moved, object->direction, object->pitch, object->roll, 3);
			}
		}
	}
	if (!levelled)
	{
		return 0;
	}
	// The blocks around a levelled building join the recompute.
	const i32 grown[4] = {(rect[0] & ~3) - 4, (rect[1] & ~3) - 4, (rect[2] & ~3) + 4, (rect[3] & ~3) + 4};
	// Each side can only move outwards. A rectangle of 5, 6, 9, 10 becomes 0, 0, 12, 12.
	rect[0] = grown[0] < rect[0] ? grown[0] : rect[0];
	rect[1] = grown[1] < rect[1] ? grown[1] : rect[1];
	rect[2] = grown[2] > rect[2] ? grown[2] : rect[2];
	rect[3] = grown[3] > rect[3] ? grown[3] : rect[3];
	return 1;
}

void StoreVertexHeight(i32 x, i32 y, i32 value)
{
	if (IsGridCell(x, y, 0))
	{
		// The range is wider than the one ApplyHeight keeps, so a height stored here may lie
		// outside the land range until RecentreHeights runs.
		StoreHeight(CellIndex(x, y), Clamp(value, 0, 8191));
	}
}

i32 RecentreHeights(i32 force)
{
	CLevelMap* map = CurrentLevel;
	if (!map || map->x1 <= map->x0 || map->y1 <= map->y0)
	{
		return 0;
	}
	i32 lowest = 0x7FFFFFFF;
	i32 highest = -1;
	for (i32 y = map->y0; y < map->y1; ++y)
	{
		for (i32 x = map->x0; x < map->x1; ++x)
		{
			const i32 h = TerrainHeights[CellIndex(x, y)];
			lowest = h < lowest ? h : lowest;
			highest = h > highest ? h : highest;
		}
	}
	if (!force && highest <= MaxLandHeight && lowest >= MinLandHeight)
	{
		return 0;
	}
	// The flag is worked out anew on each pass that gets this far; the early return above leaves
	// it as it was.
	EditorFlags &= ~static_cast<u32>(eEditorHeightsFull);
	i32 slack = (MaxLandHeight - MinLandHeight) - (highest - lowest);
	if (slack < 1)
	{
		slack = 0;
		EditorFlags |= eEditorHeightsFull;
	}
	// Heights from 1000 to 3000 leave a slack of 5951 - 2000 = 3951, so the offset is 1975 - 1000
	// + 768 = 1743. The range becomes 2743 to 4743, with 1975 free below and 1976 above.
	const i32 offset = slack / 2 - lowest + MinLandHeight;
	for (i32 y = map->y0; y < map->y1; ++y)
	{
		for (i32 x = map->x0; x < map->x1; ++x)
		{
			const i32 index = CellIndex(x, y);
			StoreHeight(index, Clamp(TerrainHeights[index] + offset, MinLandHeight, MaxLandHeight));
			const i32 water = WaterLayer[index] & WaterLevelMask;
			// A level of zero stays zero, so cells without water do not gain any from a positive
			// offset.
			if (water != 0)
			{
				WaterLayer[index] =
					static_cast<u16>((WaterLayer[index] & ~WaterLevelMask) | Clamp(water + offset, 0, MaxLandHeight));
			}
		}
	}
	if (offset == 0)
	{
		return 0;
	}
	// The middle of the shifted range: in the example above, 1000 + 1743 + 1000 = 3743.
	const i32 reference = (highest - lowest) / 2 + offset + lowest;
	map->seaLevel = reference > MaxLandHeight ? MaxLandHeight : reference;
	// Everything standing on the surface moves with the ground.
	for (i32 by = map->y0 / 4; by < map->y1 / 4; ++by)
	{
		for (i32 bx = map->x0 / 4; bx < map->x1 / 4; ++bx)
		{
			CBlockObjectList* list = BlockObjectLists[by * BlockGridSize + bx];
			for (i32 i = 0; list && i < list->count; ++i)
			{
				CWorldObject* object = list->items[i];
				if (!object || !(object->flags & 1) || !IsMapObject(object) || (object->position.z >> 13) != 0)
				{
					continue;
				}
				CPosition moved = object->position;
				// Objects are shifted, not snapped, so they keep their distance to the ground
				// unless a clamp cuts in. The clamp also keeps the top three bits of z zero.
				moved.z = static_cast<u16>(Clamp(moved.z + offset, 0, MaxLandHeight));
				(void)object->SetPosition(moved, object->direction, object->pitch, object->roll, 3);
			}
		}
	}
	return 1;
}

CEditorRect RaiseWater(i32 x, i32 y, i32 level)
{
	return Flood(x, y, level, true);
}

CEditorRect LowerWater(i32 x, i32 y, i32 level)
{
	return Flood(x, y, level, false);
}

void SpreadWater(i32 x0, i32 y0, i32 x1, i32 y1)
{
	CLevelMap* map = CurrentLevel;
	if (!map)
	{
		return;
	}
	for (i32 y = y0 < map->y0 ? map->y0 : y0; y < y1 && y < map->y1; ++y)
	{
		for (i32 x = x0 < map->x0 ? map->x0 : x0; x < x1 && x < map->x1; ++x)
		{
			const i32 index = CellIndex(x, y);
			const i32 water = WaterLayer[index] & WaterLevelMask;
			// Only vertices whose water stands above their own ground act as sources; each spreads
			// its own level.
			if (TerrainHeights[index] >= water)
			{
				continue;
			}
			const CEditorRect box = RaiseWater(x, y, water);
			if (box.IsEmpty())
			{
				continue;
			}
			(void)RecomputeTerrainRect(*map, box.left, box.top, box.right + 1, box.bottom + 1, 0);
			// One fill that covers the whole rectangle makes the remaining scan needless. The box
			// is inclusive, hence the - 1 here and the + 1 in the recompute: for x0 = 10 and x1 =
			// 14 it must reach from 10 to 13.
			if (box.left <= x0 && box.top <= y0 && box.right >= x1 - 1 && box.bottom >= y1 - 1)
			{
				return;
			}
		}
	}
}

i32 RemoveSceneryAt(i32 x, i32 y)
{
	if (!IsGridCell(x, y, 0))
	{
		return 0;
	}
	const i32 at = FindSceneryAt(x, y);
	if (at < 0)
	{
		return 0;
	}
	// An index of 0 or more proves that the list exists. It is used at once, as it holds only
	// while the list is unchanged.
	CWorldObject* object = BlockObjectLists[BlockIndexOfCell(x, y)]->items[at];
	object->RemoveFromMap(0);
	return 1;
}

void RemoveScenery(i32 x0, i32 y0, i32 x1, i32 y1)
{
	const CLevelMap* map = CurrentLevel;
	if (!map)
	{
		return;
	}
	// Both ends stay exclusive after the cut: with a level edge of 64 the last column visited is
	// 62.
	x1 = x1 > map->x1 - 1 ? map->x1 - 1 : x1;
	y1 = y1 > map->y1 - 1 ? map->y1 - 1 : y1;
	for (i32 y = y0 < map->y0 ? map->y0 : y0; y < y1; ++y)
	{
		for (i32 x = x0 < map->x0 ? map->x0 : x0; x < x1; ++x)
		{
			(void)RemoveSceneryAt(x, y);
		}
	}
}

void PlaceScenery(const char* name, i32 x, i32 y, i32 level, i32 direction)
{
	const i32 id = ParameterDatabase.FindRecordIdByName(name);
	CWorldObject* object = id >= 0 ? CreateObjectFromDefinition(id, nullptr, 1) : nullptr;
	if (!object)
	{
		return;
	}
	if (IsMapObject(object))
	{
		CMapObject* placed = static_cast<CMapObject*>(object);
		(void)placed->PlaceAtCell(x, y, level, direction & 0xFF, 1);
		placed->AddVisibility(0xFFFF);
	}
	// Runs whether or not the object was placed, so the pointer must not be used after this.
	object->Release();
}
