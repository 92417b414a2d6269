/*
 * Gathers the map objects near the visible cells into three global lists and orders a list by
 * distance from the eye. The collection walks blocks of 4 x 4 cells, filters by level and
 * visibility, lets models add their lights, then files the object by footprint and model.
 * SortFarthestFirst must store the eye in DepthReference before sorting, because the qsort
 * comparator has no other way to receive it.
 */
#include "engine/object/RenderObjectList.h"

#include "engine/effect/Effect.h"
#include "engine/model/ModelDraw.h"
#include "engine/object/ObjectDrawing.h"
#include "engine/terrain/TerrainGrid.h"
#include "engine/view/View.h"
#include "level/LevelMap.h"
#include "world/CellGrid.h"
#include "world/MapObject.h"

#include <algorithm>
#include <cstdlib>

CRenderObjectList SolidObjectList;
CRenderObjectList EffectObjectList;
CRenderObjectList GroundEffectList;
i32 ShowAllObjects = 0;

namespace
{
/** The eye in 1/256 cell, set before each sort. */
i32 DepthReference[3] = {0, 0, 0};

/** Class ids of the objects the collection treats apart. */
constexpr u32 FollowingEffectClass = 0x80401;
constexpr u32 LaserWallBeamClass = 0x1100401;

bool IsClass(const CMapObject* object, u32 classId)
{
	// Every bit of the class id must be set: 0x1100401 AND 0x80401 leaves 0x401, so a laser-wall
	// beam does not count as a following effect.
	return (object->GetTypeId() & classId) == classId;
}

i32 ClampInto(i32 value, i32 low, i32 high)
{
	return value < low ? low : (value > high ? high : value);
}

/** An object that covers several cells: drawn when its own 2 x 2 cells or any drawn cell of its footprint shows. */
bool FootprintDrawn(CMapObject& object, i32 cx, i32 cy)
{
	if (IsCellDrawn(cx, cy))
	{
		return true;
	}
	for (i32 dx = -3; dx <= 2; ++dx)
	{
		for (i32 dy = -3; dy <= 2; ++dy)
		{
			if (object.FootprintHasCell(dx, dy) && IsCellDrawn(cx + dx, cy + dy))
			{
				return true;
			}
		}
	}
	return false;
}

/** Sorts one object of a drawn single cell into its list. */
void AppendSingleCellObject(CMapObject& object)
{
	// An object without a model fails the first two tests and lands in the effect list.
	const CModelPart* part = object.model;
	if (part != nullptr && !part->IsEffect && !IsClass(&object, FollowingEffectClass))
	{
		(void)SolidObjectList.Add(&object);
	}
	else if (IsGroundEffect(part))
	{
		(void)GroundEffectList.Add(&object);
	}
	else
	{
		(void)EffectObjectList.Add(&object);
	}
}

/** A laser-wall beam whose own cell is hidden still shows when the cell of its far end is drawn. */
void AppendBeamByItsEnd(CMapObject& object)
{
	if (!IsClass(&object, LaserWallBeamClass))
	{
		return;
	}
	CPosition end;
	end.Clear();
	object.GetEndPosition(end);
	if (IsCellDrawn(end.x >> 8, end.y >> 8))
	{
		(void)EffectObjectList.Add(&object);
	}
}

// Lights are added before the cell test, so an object just outside the drawn cells still lights
// the terrain in view.
void CollectObject(CMapObject& object, i32 editor, i32 level, u16 playerBit)
{
	if ((object.position.z >> 13) != level)
	{
		return;
	}
	if (!editor && !object.IsVisibleTo(playerBit) && !ShowAllObjects)
	{
		return;
	}
	if (object.model != nullptr)
	{
		const CObjectOwnerRecord owner(object);
		object.model->AddSpotLights(&owner.Root());
		object.model->AddLights(&owner.Root());
	}
	const i32 cx = object.position.x >> 8;
	const i32 cy = object.position.y >> 8;
	if (!object.singleCell)
	{
		if (FootprintDrawn(object, cx, cy))
		{
			(void)SolidObjectList.Add(&object);
		}
	}
	else if (IsCellDrawn(cx, cy))
	{
		AppendSingleCellObject(object);
	}
	else
	{
		AppendBeamByItsEnd(object);
	}
}
} // namespace

i32 IsCellDrawn(i32 cellX, i32 cellY)
{
	i32 bits = 0;
	for (i32 k = 0; k < 4; ++k)
	{
		const i32 x = cellX + (k & 1), y = cellY + (k >> 1);
		// Neighbours off the grid are skipped, so cell (-1, -1) can still count as drawn through
		// (0, 0).
		if (x >= 0 && y >= 0 && x < GridSize && y < GridSize)
		{
			bits |= CellVisibility[x * GridSize + y];
		}
	}
	return bits & 6;
}

i32 IsGroundEffect(const CModelPart* part)
{
	return part != nullptr && part->IsEffect && static_cast<const CEffect*>(part)->IsGroundEffect() ? 1 : 0;
}

void CollectVisibleObjects(i32 editor, i32 level)
{
	// As a signed number this mark is -1, which the clamping below would turn into a range at the
	// map's edge.
	if (VisibleRange[eRangeFirstX] == 0xFFFFFFFFu)
	{
		return;
	}
	const CLevelMap* map = CurrentLevel;
	const i32 x0 = map != nullptr ? map->x0 : 0, y0 = map != nullptr ? map->y0 : 0;
	const i32 x1 = map != nullptr ? map->x1 - 1 : GridSize - 1, y1 = map != nullptr ? map->y1 - 1 : GridSize - 1;
	// The cast comes before the subtraction, so that a first cell of 2 gives -2 and is clamped,
	// where unsigned arithmetic would wrap.
	const i32 xs = ClampInto(static_cast<i32>(VisibleRange[eRangeFirstX]) - 4, x0, x1);
	const i32 xe = ClampInto(static_cast<i32>(VisibleRange[eRangeLastX]) + 4, x0, x1);
	const i32 ys = ClampInto(static_cast<i32>(VisibleRange[eRangeFirstY]) - 4, y0, y1);
	const i32 ye = ClampInto(static_cast<i32>(VisibleRange[eRangeLastY]) + 4, y0, y1);
	SolidObjectList.SetSize(0, -1, 0);
	EffectObjectList.SetSize(0, -1, 0);
	GroundEffectList.SetSize(0, -1, 0);
	const u16 playerBit = LocalPlayerBit();
	// The last block is the one holding the last cell: the widened range is inclusive.
	for (i32 bx = xs / 4; bx <= xe / 4 && bx < BlockGridSize; ++bx)
	{
		for (i32 by = ys / 4; by <= ye / 4 && by < BlockGridSize; ++by)
		{
			CBlockObjectList* list = BlockObjectLists[by * BlockGridSize + bx];
			for (i32 i = 0; list != nullptr && i < list->count; ++i)
			{
				CWorldObject* entry = (*list)[i];
				// An object can be met again through another block; a null result drops it.
				CWorldObject* object = entry != nullptr ? entry->MarkVisited(0) : nullptr;
				if (object != nullptr && IsMapObject(object))
				{
					CollectObject(*static_cast<CMapObject*>(object), editor, level, playerBit);
				}
			}
		}
	}
}

u32 ObjectDepthKey(const CMapObject* object)
{
	// Differences of 100, 400 and 200 give 400 + 100 + 25 = 525, a distance estimate without a
	// square root.
	u32 d[3] = {static_cast<u32>(std::abs(object->position.x - DepthReference[0])),
				static_cast<u32>(std::abs(object->position.y - DepthReference[1])),
				static_cast<u32>(std::abs(object->position.z - DepthReference[2]))};
	std::sort(d, d + 3);
	return d[2] + d[1] / 2 + d[0] / 4;
}

int CompareObjectDepth(const void* a, const void* b)
{
	const u32 da = ObjectDepthKey(*static_cast<CMapObject* const*>(a));
	const u32 db = ObjectDepthKey(*static_cast<CMapObject* const*>(b));
	// Subtracting in 64 bits keeps the sign that unsigned keys would lose: da = 500 and db = 300
	// give -200, so the farther a goes first.
	return static_cast<int>(static_cast<i64>(db) - static_cast<i64>(da));
}

void SortFarthestFirst(CRenderObjectList& list)
{
	float eye[3];
	GetEyePosition(eye[0], eye[1], eye[2]);
	for (i32 k = 0; k < 3; ++k)
	{
		// Positions are in 1/256 cell, so the eye is scaled to match: 10.5 becomes 2688.
		DepthReference[k] = static_cast<i32>(eye[k] * 256.0f);
	}
	if (list.count > 1)
	{
		std::qsort(list.items, static_cast<size_t>(list.count), sizeof(CMapObject*), CompareObjectDepth);
	}
}
