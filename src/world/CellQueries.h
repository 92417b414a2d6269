/** @file
 * Cell queries: which object stands in a cell, and the occupancy and height marks of the grid.
 *
 * A query looks only at the block list of the cell's block; an occupancy code of 0 lets most queries answer at once.
 * Scanning a list drops the dead entries it meets (objects whose attached bit is clear), and no query returns a dead
 * object. Every cell is checked against the grid first: a cell outside 0..255 or a level other than 0 and 1 finds
 * nothing and marks nothing.
 *
 * The out holder receives the object with a reference added, or null; what it held before is released.
 *
 * Game thread, or the main thread while it draws or edits, under the world semaphore.
 */
#pragma once

#include "base/RefCounted.h"
#include "platform/Types.h"
#include "world/CellGrid.h"
#include "world/Footprint.h"
#include "world/MapObject.h"

#include <type_traits>

class CMapObject;

/** A counted reference to a map object, as the queries fill it. */
typedef CRefHolder<CMapObject> CMapObjectHolder;

/**
 * Walks the list of the block of cell (x, y): dead entries are released and removed on the way (the same index is
 * looked at again); @p accept tests each live entry's live object (a cell marker answers with its map object). Answers
 * the first accepted object with a reference added for the caller, or null. The block list keeps every object alive
 * while it is tested, so @p accept must not release objects or take entries out of the list (it may add to it).
 * An @p accept that takes a second argument gets the object's type id where the scan has read it already (the entry is
 * the object itself), else 0: the object's own GetTypeId then tells it.
 */
template <class Accept>
CMapObject* ScanBlock(i32 x, i32 y, Accept accept)
{
	CBlockObjectList* list = BlockObjectLists[BlockIndexOfCell(x, y)];
	if (!list)
	{
		return nullptr;
	}
	i32 i = 0;
	while (i < list->count)
	{
		CWorldObject* entry = list->items[i];
		if (!entry || !(entry->flags & CWorldObject::eFlagAttached))
		{
			RemoveBlockListEntry(*list, i);
			continue;
		}
		// A type-id test, not a dynamic_cast: this runs for every entry of every block a query walks. An attached map
		// object is its own live object (CMapObject::GetLiveObject), so only the other entries, the cell markers, are
		// asked for theirs.
		const u32 type = entry->GetTypeId();
		CMapObject* object =
			IsClassId(type, eClassMapObject) ? static_cast<CMapObject*>(entry) : MapObjectOf(entry->GetLiveObject());
		bool accepted = false;
		if constexpr (std::is_invocable_r_v<bool, Accept&, CMapObject&, u32>)
		{
			accepted = object && accept(*object, object == entry ? type : 0u);
		}
		else
		{
			accepted = object && accept(*object);
		}
		if (accepted)
		{
			object->AddRef();
			return object;
		}
		++i;
	}
	return nullptr;
}

/**
 * When the cell's occupancy code on @p level is not 0, or it is a surface bridge: a live hittable object that stands
 * in the cell and is not flying (or has landed). Else, or when none is found there, when the cell's AirLayerGrid word
 * is not 0: a live flying object that has not landed whose own cell and level are the cell.
 */
CMapObject* FindTargetInCell(i32 x, i32 y, i32 level, CMapObjectHolder& out);
/** The first form of FindTargetInCell only. */
CMapObject* FindGroundObjectInCell(i32 x, i32 y, i32 level, CMapObjectHolder& out);
/** Under the same occupancy condition: a live object answering IsStatic that stands in the cell. */
CMapObject* FindStaticObjectInCell(i32 x, i32 y, i32 level, CMapObjectHolder& out);
/** When the occupancy code is 4: a building of kind 16 or 25 standing in the cell; no reference for the caller. */
CMapObject* FindEnterableBuildingInCell(i32 x, i32 y, i32 level);
/** On level 0 and a bridge cell only: a passive object whose definition flags have 0x100, standing exactly there. */
CMapObject* FindBridgeInCell(i32 x, i32 y, i32 level, CMapObjectHolder& out);
/** When the occupancy code is not 0: a moving unit whose own cell and level are the cell (a unit with a flying chassis
 * only while its flags have a bit of 0xC0000). */
CMapObject* FindObjectOnLevelInCell(i32 x, i32 y, i32 level, CMapObjectHolder& out);
/** When bit @p layer of the cell's AirLayerGrid word is set: a flying moving unit over that cell on the surface. */
CMapObject* FindAircraftInCell(i32 x, i32 y, i32 layer, CMapObjectHolder& out);

/**
 * Marks a cell: the occupancy code of @p level = @p code; GroundHeights = (code != 0 ? height : 0) + the ground height
 * (level 0) or 2048 (level 1); on level 0 with height > 384 the AirFloorNibbles nibble = code != 0 ?
 * ceil ((height - 384) / 64) : 0, at most 15.
 */
void SetCellMark(i32 code, i32 x, i32 y, i32 level, i32 height);
/** @p flag 0 clears the cell's AirFloorNibbles nibble; otherwise, when height > 384, sets it to ceil ((height - 384) /
 * 64), at most 15. */
void SetObstacleStep(i32 flag, i32 x, i32 y, i32 height);
/** The AirFloorNibbles nibble of a surface cell (0 outside the grid). */
i32 GetObstacleStep(i32 x, i32 y);

/** The height of the ground at cell (x, y) without an object: a bridge's height on a bridge cell, the water height on
 * water kinds 8-10, the shore height on kind 6, else the ground height. */
i32 GetGroundHeightAt(i32 x, i32 y);

/**
 * Map editor: calls RemoveFootprint of every live static object on @p level in the blocks that @p rect (grown by one
 * cell and clipped to the current level's CurrentLevelRect) touches (a single-cell object only when its cell lies in
 * that rectangle). 1 when any object was treated.
 */
i32 RemoveFootprintsInRect(const CCellRect& rect, i32 level);
/** Map editor: the same walk, calling RefitToGround of every such object. */
i32 RefitObjectsInRect(const CCellRect& rect, i32 level);
