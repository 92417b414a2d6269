// The selection lists of the game controller: what may be selected together, rectangle and similar-unit selection,
// upkeep as objects die, leave or change owner, and the announcement of a change to the rest of the interface.

#include "base/AngleTables.h"
#include "buildings/Building.h"
#include "controller/ControllerView.h"
#include "controller/GameController.h"
#include "engine/terrain/TerrainGrid.h"
#include "engine/view/View.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "objects/Weapon.h"
#include "units/MovingUnit.h"
#include "units/Platoon.h"
#include "world/Active.h"
#include "world/CellGrid.h"
#include "world/CellLine.h"
#include "world/CellQueries.h"
#include "world/ClassIds.h"
#include "world/TakeOutAt.h"

#include <algorithm>
#include <vector>

namespace
{
// A null object has no class, so callers can test a pointer before they check it.
bool HasClass(CWorldObject* object, u32 mask)
{
	return object && IsClassId(object->GetTypeId(), mask);
}

// These two kinds are selected on their own: AddToSelection takes them only into an empty
// selection and drops them when an own unit of another kind is added.
bool IsBuildingOrTransporter(CWorldObject* object)
{
	return HasClass(object, CGameController::eMaskBuilding) || HasClass(object, CGameController::eMaskTransporter);
}

/** Sets or clears the selected mark of an active object. */
void Mark(CWorldObject* object, i32 on, i32 show)
{
	if (HasClass(object, CGameController::eMaskActive))
	{
		static_cast<CActive*>(object)->SetSelected(on, show);
	}
}

/** The platoon of an active object, or null. */
CWorldObject* PlatoonOf(CWorldObject* object)
{
	return HasClass(object, CGameController::eMaskActive) ? static_cast<CActive*>(object)->GetPlatoon() : nullptr;
}

/** The objects one selection walk has handled, sorted for a binary search: an object that lies in several block
 * lists is taken once. */
class CHandledObjects
{
public:
	/** True the first time @p object is asked for. */
	bool First(CWorldObject* object)
	{
		const auto at = std::lower_bound(objects.begin(), objects.end(), object);
		if (at != objects.end() && *at == object)
		{
			return false;
		}
		// The insertion point is the one lower_bound found, so the vector stays sorted and the
		// next binary search stays valid.
		objects.insert(at, object);
		return true;
	}

private:
	std::vector<CWorldObject*> objects;
};

/** The live active object behind a block-list entry, or null. */
CWorldObject* LiveActive(CWorldObject* entry)
{
	if (!entry || !(entry->flags & CWorldObject::eFlagAttached))
	{
		return nullptr;
	}
	// The entry and the object it stands for may differ, so the attached flag is tested on both
	// before the class is.
	CWorldObject* live = entry->GetLiveObject();
	return live && (live->flags & CWorldObject::eFlagAttached) && HasClass(live, CGameController::eMaskActive)
			   ? live
			   : nullptr;
}

/** Calls @p visit with every live active object in the block lists of block row @p by, columns @p bx0 .. @p bx1. */
template <class Visit>
void WalkBlockRow(i32 by, i32 bx0, i32 bx1, Visit visit)
{
	// Rows outside the grid are ignored and the columns are cut to it below, so callers may pass
	// block numbers beyond the edge.
	if (by < 0 || by >= BlockGridSize)
	{
		return;
	}
	for (i32 bx = std::max(bx0, 0); bx <= bx1 && bx < BlockGridSize; ++bx)
	{
		// A block without objects may have a null list; the inner loop's condition skips it.
		CBlockObjectList* list = BlockObjectLists[by * BlockGridSize + bx];
		for (i32 i = 0; list && i < list->count; ++i)
		{
			if (CWorldObject* object = LiveActive(list->items[i]))
			{
				visit(object);
			}
		}
	}
}

i32 CellXOf(const CWorldObject* object)
{
	// Positions count 256 steps to a cell: x = 896 lies in cell 3.
	return object->position.x >> 8;
}

i32 CellYOf(const CWorldObject* object)
{
	return object->position.y >> 8;
}

i32 LevelOf(const CWorldObject* object)
{
	// A level is 8192 height steps: z = 8191 is still level 0, z = 8192 is level 1.
	return object->position.z >> 13;
}

/** The record id without its version part. */
i32 DefinitionFamily(i32 recordId)
{
	// The low 16 bits are cut off, so 0x00120001 and 0x00120003 both give 0x00120000. The value -1
	// is passed through, because masking would turn "no record" into 0xFFFF0000.
	return recordId == -1 ? -1 : static_cast<i32>(static_cast<u32>(recordId) & 0xFFFF0000u);
}

// Gives -1 for an object that is not active or has no first part, so two units without one compare
// as equal in SelectSimilarInView.
i32 FirstPartFamily(CWorldObject* object)
{
	CWorldObject* part =
		HasClass(object, CGameController::eMaskActive) ? static_cast<CActive*>(object)->parts[0] : nullptr;
	return part ? DefinitionFamily(part->definitionId) : -1;
}

/** A cell of the fine coordinate @p fine (1/256 cell), rounded down, clamped into [low, high]. */
i32 ClampedCell(i32 fine, i32 low, i32 high)
{
	// Integer division rounds towards zero, so negative values need their own branch to round
	// down: -1 and -256 give cell -1, -257 gives -2. The clamp needs low <= high.
	const i32 cell = fine >= 0 ? fine / 256 : -((-fine + 255) / 256);
	return std::clamp(cell, low, high);
}
} // namespace

// A cell counts as on screen if it or a neighbour one step up in x, in y or in both has one of the
// bits 0x06. The range test comes before the table access, so cells at or beyond the grid's edge
// can be asked for.
bool IsCellOnScreen(i32 x, i32 y)
{
	for (i32 dx = 0; dx < 2; ++dx)
	{
		for (i32 dy = 0; dy < 2; ++dy)
		{
			const i32 cx = x + dx;
			const i32 cy = y + dy;
			if (cx >= 0 && cx < GridSize && cy >= 0 && cy < GridSize && (CellVisibility[cx * 256 + cy] & 0x06))
			{
				return true;
			}
		}
	}
	return false;
}

// ---- Membership ----

bool CGameController::IsLiveMember(CLazyList* list, CWorldObject* object)
{
	for (i32 i = 0; CWorldObject* member = NextLiveObject(list, i); ++i)
	{
		if (member == object)
		{
			return true;
		}
	}
	return false;
}

bool CGameController::IsOwn(CWorldObject* object) const
{
	CLevelPlayer* owner = object ? object->GetLevelPlayer() : nullptr;
	// Owners are compared by their own bit, not by pointer. Without an owner or a local player
	// nothing counts as own.
	return owner && localPlayer && owner->ownBit == localPlayer->ownBit;
}

void CGameController::AppendToSelection(CWorldObject* object, i32 show)
{
	// The reference to the slot's pointer matters: a list created here is stored in the slot
	// itself. No selection rules are checked at this point; AddToSelection applies them first.
	CLazyList*& list = selectionLists[CurrentSlot()];
	if (!list)
	{
		list = new CLazyList;
	}
	// This reference belongs to the list entry; RemoveSelectionEntry gives it back.
	object->AddRef();
	(void)list->Add(object);
	Mark(object, 1, show);
}

void CGameController::RemoveSelectionEntry(i32 slot, i32 index, bool unmark)
{
	// The slot must have a list. It is left in place even when this was its last entry, so the
	// caller decides whether to delete it or fill it again.
	CWorldObject* object = TakeOutAt(*selectionLists[slot], index);
	if (object && unmark)
	{
		Mark(object, 0, 1);
	}
	if (object)
	{
		// Released last, because the list's reference may be the final one and Mark still needs
		// the object.
		object->Release();
	}
}

// ---- Adding and removing ----

i32 CGameController::AddToSelection(CWorldObject* object, i32 show)
{
	// Every path returns 1, so the result does not tell whether the object was taken.
	if (!object)
	{
		return 1;
	}
	CLazyList*& list = selectionLists[CurrentSlot()];
	CWorldObject* platoon = PlatoonOf(object);
	// A unit is also covered when its platoon is selected, since the platoon is entered in place
	// of its members.
	if (IsLiveMember(list, object) || (platoon && IsLiveMember(list, platoon)))
	{
		return 1;
	}
	CWorldObject* first = FirstLiveObject(list);
	const bool alone = IsBuildingOrTransporter(object);
	// Foreign objects, buildings and transporters never join an existing selection; they get in
	// only when nothing is selected. This and the next refusal come before the clearing below, so
	// a refused object leaves the selection as it was.
	if (first && (!IsOwn(object) || alone))
	{
		return 1;
	}
	if (HasClass(object, eMaskAircraft) && !HasClass(object, eMaskTransporter))
	{
		return 1;
	}
	// What is selected gives way if it cannot share the list with an own unit: with a building
	// selected, adding an own tank clears the building and leaves the tank alone.
	if (first && ((!alone && IsBuildingOrTransporter(first)) || !IsOwn(first)))
	{
		(void)ClearSelection(nullptr);
	}
	// An own platoon stands for its member, so adding several units of one platoon makes a single
	// entry.
	AppendToSelection(platoon && IsOwn(platoon) ? platoon : object, show);
	return 1;
}

// Null clears the whole selection of the current slot; otherwise only the entry for the object
// goes. Marks are cleared, but the change is not announced here.
i32 CGameController::ClearSelection(CWorldObject* object)
{
	// AddToSelection enters an own unit under its platoon, so the platoon is the entry to look
	// for. Removing one member therefore removes the whole platoon.
	if (object && IsOwn(object))
	{
		if (CWorldObject* platoon = PlatoonOf(object))
		{
			object = platoon;
		}
	}
	const i32 slot = CurrentSlot();
	CLazyList*& list = selectionLists[slot];
	// The index moves on only when an entry stays, because a removal brings the next entry to the
	// same index.
	for (i32 i = 0; list && i < list->count;)
	{
		CWorldObject* entry = list->items[i];
		if (!entry || !(entry->flags & CWorldObject::eFlagAttached))
		{
			RemoveListEntry(*list, i);
		}
		else if (!object || entry == object)
		{
			RemoveSelectionEntry(slot, i, true);
		}
		else
		{
			++i;
		}
	}
	// An emptied selection is stored as a null pointer, not as an empty list.
	if (list && list->count == 0)
	{
		delete list;
		list = nullptr;
	}
	return 1;
}

i32 CGameController::SelectOnly(CWorldObject* object, i32 show)
{
	(void)ClearSelection(nullptr);
	return object ? AddToSelection(object, show) : 1;
}

i32 CGameController::SelectOnlyAndRefresh(CWorldObject* object)
{
	const i32 result = SelectOnly(object, 1);
	OnSelectionChanged(1, 0);
	return result;
}

void CGameController::SelectNewPlatoon(CWorldObject* platoon)
{
	RefreshPlatoonsTab();
	// The input mode is left before the selection changes. A null platoon then simply leaves
	// nothing selected.
	LeaveInputMode();
	(void)ClearSelection(nullptr);
	if (platoon)
	{
		(void)AddToSelection(platoon, 0);
	}
	OnSelectionChanged(1, 0);
}

void CGameController::RefreshPlatoonsTab()
{
	// The tab pages are the interface shell's; it refreshes the Platoons page here once it has one.
}

void CGameController::OnPlatoonMemberChanged(CWorldObject* object)
{
	if (!object)
	{
		return;
	}
	// A unit without the selected mark only receives it. One that already has it may hold an entry
	// of its own, which is taken out below because the platoon now represents it.
	if (!(object->flags & CActive::eFlagSelected))
	{
		Mark(object, 1, 0);
		return;
	}
	const i32 slot = CurrentSlot();
	CLazyList*& list = selectionLists[slot];
	for (i32 i = 0; CWorldObject* member = NextLiveObject(list, i); ++i)
	{
		if (member == object)
		{
			// The member now shows as part of its platoon: its mark stays.
			RemoveSelectionEntry(slot, i, false);
			if (list->count == 0)
			{
				delete list;
				list = nullptr;
			}
			OnSelectionChanged(1, 0);
			return;
		}
	}
}

void CGameController::SelectFromList(CWorldObject* object, i32 bringToFront, i32 add, i32 remove)
{
	(void)bringToFront; // the panel's tab comes to the front through the interface shell
	if (!object || !localPlayer || object->GetLevelPlayer() != localPlayer)
	{
		return;
	}
	CLazyList*& list = selectionLists[CurrentSlot()];
	// Live members are counted so that choosing the only selected object again does nothing, and
	// input mode and panel stay undisturbed. With remove set, the call goes on and can empty the
	// selection.
	i32 live = 0;
	for (i32 i = 0; NextLiveObject(list, i); ++i)
	{
		++live;
	}
	if (live == 1 && FirstLiveObject(list) == object && !remove)
	{
		return;
	}
	LeaveInputMode();
	// If both flags are set, add wins over remove; with neither, the object replaces the
	// selection.
	if (add)
	{
		(void)AddToSelection(object, 1);
	}
	else if (remove)
	{
		(void)ClearSelection(object);
	}
	else
	{
		(void)ClearSelection(nullptr);
		(void)AddToSelection(object, 1);
	}
	OnSelectionChanged(1, 0);
}

// ---- Rectangles ----

void CGameController::TakeIntoSelection(CWorldObject* object, i32 modifier, bool first)
{
	// Modifier 0 replaces the selection, 1 adds to it and 2 removes from it. The old selection is
	// cleared only at the first hit, so a rectangle that finds nothing leaves it alone. The caller
	// must pass first as false after that, or each hit would wipe out the one before.
	if (first && modifier == 0)
	{
		(void)ClearSelection(nullptr);
	}
	if (modifier == 0 || modifier == 1)
	{
		(void)AddToSelection(object, 1);
	}
	else if (modifier == 2)
	{
		(void)ClearSelection(object);
	}
}

i32 CGameController::SelectInRect(i32 ax, i32 ay, i32 bx, i32 by, i32 level, i32 modifier)
{
	if (!localPlayer)
	{
		return 1;
	}
	// The corners may come in any order and may lie outside the grid; sorting and clamping give
	// inclusive limits.
	const i32 x0 = std::clamp(std::min(ax, bx), 0, GridSize - 1);
	const i32 x1 = std::clamp(std::max(ax, bx), 0, GridSize - 1);
	const i32 y0 = std::clamp(std::min(ay, by), 0, GridSize - 1);
	const i32 y1 = std::clamp(std::max(ay, by), 0, GridSize - 1);
	const u16 sight = localPlayer->ownBit;
	CHandledObjects handled;
	bool first = true;
	// Blocks are four cells wide, so the walk covers more than the rectangle: cells 5 to 9 lie in
	// blocks 1 and 2, which hold cells 4 to 11. The visitor's cell test rejects the surplus.
	for (i32 row = y0 >> 2; row <= y1 >> 2; ++row)
	{
		WalkBlockRow(row, x0 >> 2, x1 >> 2,
					 [&](CWorldObject* object)
					 {
						 const i32 x = CellXOf(object);
						 const i32 y = CellYOf(object);
						 if (x < x0 || x > x1 || y < y0 || y > y1 || LevelOf(object) != level ||
							 !static_cast<CMapObject*>(object)->IsVisibleTo(sight) || !handled.First(object))
						 {
							 return;
						 }
						 TakeIntoSelection(object, modifier, first);
						 first = false;
					 });
	}
	return 1;
}

// The cells a and b are opposite corners of a rectangle turned with the view. The other two come
// from rotating a about the middle of the diagonal, by t1 and by half a turn more; a full turn is
// 256 steps. With heading 0 and a diagonal in direction 32, t1 is 64 and t2 is 192, a quarter turn
// either way, which gives the remaining corners of an upright square.
void CGameController::GetViewRectCorners(i32 ax, i32 ay, i32 bx, i32 by, i32 heading, const i32 bounds[4],
										 i32 corners[4][2])
{
	// Adding 128 takes the cell's centre: cell 10 becomes 2688.
	const i32 a[2] = {ax * 256 + 128, ay * 256 + 128};
	const i32 b[2] = {bx * 256 + 128, by * 256 + 128};
	const i32 d[2] = {b[0] - a[0], b[1] - a[1]};
	const i32 m[2] = {a[0] + d[0] / 2, a[1] + d[1] / 2};
	const i32 direction = DirectionOf(d[0], d[1]);
	const i32 t1 = (2 * (heading - direction) + 128) & 255;
	const i32 t2 = (t1 + 128) & 255;
	const float u = static_cast<float>(a[0] - m[0]);
	const float v = static_cast<float>(a[1] - m[1]);
	// Slots 1 and 3 are filled by the loop below. Corners thus run round the outline, and
	// GetViewRectSpans can join neighbours as edges.
	i32 fine[4][2] = {{a[0], a[1]}, {}, {b[0], b[1]}, {}};
	const i32 turns[2] = {t1, t2};
	for (i32 i = 0; i < 2; ++i)
	{
		const float c = CosTable[turns[i]];
		const float s = SinTable[turns[i]];
		fine[1 + 2 * i][0] = m[0] + static_cast<i32>(c * u - s * v);
		fine[1 + 2 * i][1] = m[1] + static_cast<i32>(s * u + c * v);
	}
	for (i32 i = 0; i < 4; ++i)
	{
		// The upper bounds are exclusive, hence the -1. Rotated corners can fall outside the map
		// even when a and b are inside it.
		corners[i][0] = ClampedCell(fine[i][0], bounds[0], bounds[2] - 1);
		corners[i][1] = ClampedCell(fine[i][1], bounds[1], bounds[3] - 1);
	}
}

void CGameController::GetViewRectSpans(i32 ax, i32 ay, i32 bx, i32 by, i32 heading, const i32 bounds[4], i32* rowMin,
									   i32* rowMax)
{
	// The outline's cells give each cell row its span.
	i32 corners[4][2];
	GetViewRectCorners(ax, ay, bx, by, heading, bounds, corners);

	// Both arrays need GridSize entries. Rows the outline does not touch keep -1, which the
	// callers read as "no span".
	std::fill(rowMin, rowMin + GridSize, -1);
	std::fill(rowMax, rowMax + GridSize, -1);
	CPointArray line;
	for (i32 edge = 0; edge < 4; ++edge)
	{
		const i32* from = corners[edge];
		// The mask joins the last corner back to the first and closes the outline.
		const i32* to = corners[(edge + 1) & 3];
		line.SetSize(0, -1, 0);
		TraceCellLine(CCellPoint{static_cast<u16>(from[0]), static_cast<u16>(from[1]), 0},
					  CCellPoint{static_cast<u16>(to[0]), static_cast<u16>(to[1]), 0}, 1, &line);
		for (const CMapPoint& point : line)
		{
			const i32 x = point.x;
			const i32 y = point.y;
			if (y < 0 || y >= GridSize)
			{
				continue;
			}
			// The unset value -1 is smaller than any cell, so the minimum has to test for it,
			// while the maximum can simply overwrite it.
			rowMin[y] = rowMin[y] < 0 || x < rowMin[y] ? x : rowMin[y];
			rowMax[y] = std::max(rowMax[y], x);
		}
	}
}

i32 CGameController::SelectInViewRect(i32 ax, i32 ay, i32 bx, i32 by, i32 level, i32 heading, i32 modifier)
{
	if (!localPlayer)
	{
		return 1;
	}
	const CLevelMap* map = localPlayer->GetLevelMap();
	const i32 bounds[4] = {map ? map->x0 : 0, map ? map->y0 : 0, map ? map->x1 : GridSize, map ? map->y1 : GridSize};
	// An empty map area has to stop here: the corner clamps would otherwise get an upper limit
	// below the lower one.
	if (bounds[0] >= bounds[2] || bounds[1] >= bounds[3])
	{
		return 1;
	}
	i32 rowMin[GridSize];
	i32 rowMax[GridSize];
	GetViewRectSpans(ax, ay, bx, by, heading, bounds, rowMin, rowMax);

	const u16 sight = localPlayer->ownBit;
	CHandledObjects handled;
	bool first = true;
	for (i32 blockRow = 0; blockRow < BlockGridSize; ++blockRow)
	{
		// The spans of four cell rows are merged into one block span. Rows covering cells 5 to 9
		// and 3 to 6 give blocks 1 to 2 and 0 to 1, so blocks 0 to 2 are walked.
		i32 spanMin = -1;
		i32 spanMax = -1;
		for (i32 y = blockRow * 4; y < blockRow * 4 + 4; ++y)
		{
			if (rowMin[y] >= 0)
			{
				spanMin = spanMin < 0 ? rowMin[y] / 4 : std::min(spanMin, rowMin[y] / 4);
				spanMax = std::max(spanMax, rowMax[y] / 4);
			}
		}
		if (spanMin < 0)
		{
			continue;
		}
		WalkBlockRow(blockRow, spanMin, spanMax,
					 [&](CWorldObject* object)
					 {
						 const i32 x = CellXOf(object);
						 const i32 y = CellYOf(object);
						 // The row is checked against the grid before it indexes the spans. The
						 // handled test stands last, so only objects that passed all other tests
						 // are recorded.
						 if (y < 0 || y >= GridSize || rowMin[y] < 0 || x < rowMin[y] || x > rowMax[y] ||
							 LevelOf(object) != level || !static_cast<CMapObject*>(object)->IsVisibleTo(sight) ||
							 !handled.First(object))
						 {
							 return;
						 }
						 TakeIntoSelection(object, modifier, first);
						 first = false;
					 });
	}
	return 1;
}

// ---- Similar units in view ----

void CGameController::GetVisibleCellRect(i32 out[4])
{
	// Without a local player the current level sets the limits, and without any map the whole grid
	// does. Both ends are inclusive here, unlike the map's own x1 and y1.
	const CLevelMap* map = localPlayer ? localPlayer->GetLevelMap() : CurrentLevel;
	const i32 x0 = map ? map->x0 : 0;
	const i32 y0 = map ? map->y0 : 0;
	const i32 x1 = map ? map->x1 - 1 : GridSize - 1;
	const i32 y1 = map ? map->y1 - 1 : GridSize - 1;
	if (VisibleRange[eRangeFirstX] == 0xFFFFFFFFu)
	{
		// No view was drawn yet: nothing is visible.
		out[0] = out[1] = 0;
		out[2] = out[3] = -1;
		return;
	}
	i32 left = std::clamp(static_cast<i32>(VisibleRange[eRangeFirstX]), x0, x1);
	i32 right = std::clamp(static_cast<i32>(VisibleRange[eRangeLastX]), x0, x1);
	i32 top = std::clamp(static_cast<i32>(VisibleRange[eRangeFirstY]), y0, y1);
	i32 bottom = std::clamp(static_cast<i32>(VisibleRange[eRangeLastY]), y0, y1);
	out[0] = std::min(left, right);
	out[2] = std::max(left, right);
	out[1] = std::min(top, bottom);
	out[3] = std::max(top, bottom);
}

void CGameController::GetVisibleBlockRect(i32 out[4])
{
	GetVisibleCellRect(out);
	for (i32 i = 0; i < 4; ++i)
	{
		// The -1 of an empty rectangle must be kept, since -1 / 4 is 0 and would make block 0 look
		// visible.
		out[i] = out[i] < 0 ? -1 : out[i] / 4;
	}
}

bool CGameController::IsBlockOnScreen(i32 bx, i32 by)
{
	for (i32 y = by * 4; y < by * 4 + 4; ++y)
	{
		for (i32 x = bx * 4; x < bx * 4 + 4; ++x)
		{
			if (IsCellOnScreen(x, y))
			{
				return true;
			}
		}
	}
	return false;
}

i32 CGameController::SelectSimilarInView(i32 mode, i32 modifier, CWorldObject* object)
{
	if (!localPlayer)
	{
		return 0;
	}
	// Mode 5 remembers what to look for, so a later call with a null object searches for the same
	// kind again.
	if (mode == 5 && object)
	{
		similarDefinition = DefinitionFamily(object->definitionId);
		similarPartDefinition = FirstPartFamily(object);
	}
	const i32 level = CurrentView.SelectedView >= 0 && CurrentView.CurrentCamera.Layer != 0 ? 1 : 0;
	i32 blocks[4];
	GetVisibleBlockRect(blocks);
	// No list of handled objects is needed here: a unit met twice is ignored by AddToSelection,
	// and removing it again finds no entry.
	bool first = true;
	for (i32 by = blocks[1]; by >= 0 && by <= blocks[3]; ++by)
	{
		for (i32 bx = blocks[0]; bx >= 0 && bx <= blocks[2]; ++bx)
		{
			if (!IsBlockOnScreen(bx, by))
			{
				continue;
			}
			WalkBlockRow(by, bx, bx,
						 [&](CWorldObject* unit)
						 {
							 // The class test comes first because the casts below rely on it. The
							 // screen test is repeated for the unit's own cell, as a block passes
							 // when just one of its cells is visible.
							 if (!HasClass(unit, eMaskMovingUnit) || unit->GetLevelPlayer() != localPlayer ||
								 !IsCellOnScreen(CellXOf(unit), CellYOf(unit)) || LevelOf(unit) != level)
							 {
								 return;
							 }
							 const i32 chassis = static_cast<CMovingUnit*>(unit)->ChassisKind();
							 const bool air = chassis >= 3 && chassis <= 5;
							 const bool military =
								 (static_cast<CActive*>(unit)->GetRoleFlags() & CActive::eRoleArmed) != 0;
							 bool pass = false;
							 // The modes take all units, ground units, air units, armed units,
							 // unarmed units, and units of the remembered kind, in the order 0 to
							 // 5. Any other mode takes none.
							 switch (mode)
							 {
							 case 0:
								 pass = true;
								 break;
							 case 1:
								 pass = !air;
								 break;
							 case 2:
								 pass = air;
								 break;
							 case 3:
								 pass = military;
								 break;
							 case 4:
								 pass = !military;
								 break;
							 case 5:
								 pass = DefinitionFamily(unit->definitionId) == similarDefinition &&
										FirstPartFamily(unit) == similarPartDefinition;
								 break;
							 default:
								 break;
							 }
							 if (pass)
							 {
								 TakeIntoSelection(unit, modifier, first);
								 first = false;
							 }
						 });
		}
	}
	// The result is 1 once a unit matched the mode, even if AddToSelection then refused it. With 0
	// the selection was not touched.
	return first ? 0 : 1;
}

// ---- Queries ----

CWorldObject* CGameController::GetSoleSelected()
{
	CLazyList*& list = selectionLists[CurrentSlot()];
	CWorldObject* sole = nullptr;
	for (i32 i = 0; CWorldObject* member = NextLiveObject(list, i); ++i)
	{
		// A second live member ends the search, so null means either nothing or more than one
		// object.
		if (sole)
		{
			return nullptr;
		}
		sole = member;
	}
	return sole;
}

bool CGameController::IsSelectionOwnMobile()
{
	CWorldObject* first = FirstLiveObject(selectionLists[CurrentSlot()]);
	// The first live member answers for all, as AddToSelection does not put own and foreign
	// objects together.
	return first && IsOwn(first) && (HasClass(first, eMaskMovingUnit) || HasClass(first, eMaskPlatoon));
}

bool CGameController::IsSelectionOwnUnitsOnly()
{
	CLazyList*& list = selectionLists[CurrentSlot()];
	CWorldObject* first = FirstLiveObject(list);
	if (!first || !IsOwn(first) || !HasClass(first, eMaskMovingUnit))
	{
		return false;
	}
	for (i32 i = 0; CWorldObject* member = NextLiveObject(list, i); ++i)
	{
		if (HasClass(member, eMaskPlatoon))
		{
			return false;
		}
	}
	return true;
}

// ---- Upkeep ----

void PassSelectedOwnerChange(CWorldObject* object)
{
	if (GameController)
	{
		GameController->OnObjectOwnerChanged(object);
	}
}

void CGameController::OnObjectOwnerChanged(CWorldObject* object)
{
	CLevelPlayer* owner = object ? object->GetLevelPlayer() : nullptr;
	if (!owner)
	{
		return;
	}
	// The slot is that of the owner the object has at the time of the call, and only this slot's
	// list is searched.
	const i32 slot = owner->GetLevelIndex();
	if (slot < 0 || slot >= eLevelSlots)
	{
		return;
	}
	CLazyList*& list = selectionLists[slot];
	i32 index = -1;
	i32 live = 0;
	for (i32 i = 0; CWorldObject* member = NextLiveObject(list, i); ++i)
	{
		index = member == object ? i : index;
		++live;
	}
	if (index < 0)
	{
		return;
	}
	const bool current = slot == CurrentSlot();
	if (IsOwn(object))
	{
		if (!current)
		{
			return;
		}
		LeaveInputMode();
		// Removing the entry gives back the list's reference, so an extra one keeps the object
		// alive until it is appended again. The panel is told twice, once without the object and
		// once with it.
		object->AddRef();
		RemoveSelectionEntry(slot, index, true);
		OnSelectionChanged(1, 0);
		AppendToSelection(object, 1);
		object->Release();
		OnSelectionChanged(1, 0);
		return;
	}
	// A foreign object may stay selected while it is the only one.
	if (index == 0 && live == 1)
	{
		return;
	}
	if (index == 0)
	{
		// The own objects come first, so that the selection still takes orders.
		object->AddRef();
		RemoveSelectionEntry(slot, index, true);
		// The removal cleared the mark, so it is set again. The reference taken above now belongs
		// to the new entry, which is why no Release follows. With A lost, the list A, B, C becomes
		// B, C, A.
		Mark(object, 1, 1);
		(void)list->Add(object);
	}
	else
	{
		RemoveSelectionEntry(slot, index, true);
	}
	if (current)
	{
		LeaveInputMode();
		OnSelectionChanged(1, 0);
	}
}

void CGameController::ValidateSelections()
{
	bool changedCurrent = false;
	const u16 sight = localPlayer ? localPlayer->ownBit : 0;
	for (i32 slot = 0; slot < eLevelSlots; ++slot)
	{
		for (i32 i = 0; CWorldObject* member = NextLiveObject(selectionLists[slot], i);)
		{
			const bool platoon = HasClass(member, eMaskPlatoon);
			CLevelPlayer* owner = member->GetLevelPlayer();
			// An entry goes if it is no longer initialised, is off the grid, is out of the local
			// player's sight or belongs to another slot's player. Platoons skip the grid and sight
			// tests, and an uninitialised platoon stays while it has a current member.
			const bool drop = (!(member->flags & CWorldObject::eFlagInitialised) &&
							   !(platoon && static_cast<CPlatoon*>(member)->GetCurrentMember())) ||
							  (!(member->flags & CWorldObject::eFlagOnGrid) && !platoon) ||
							  (!platoon && !static_cast<CMapObject*>(member)->IsVisibleTo(sight)) ||
							  (owner && owner->GetLevelIndex() != slot);
			if (!drop)
			{
				++i;
				continue;
			}
			// The member is still examined after its entry is gone, so it is held until the end of
			// this pass.
			member->AddRef();
			RemoveSelectionEntry(slot, i, true);
			changedCurrent = changedCurrent || slot == CurrentSlot();
			// A building of kind 26 that is still seen gives way to what now stands in its cell.
			if (HasClass(member, eMaskBuilding) && static_cast<CBuilding*>(member)->DefinitionKind() == 26 &&
				static_cast<CMapObject*>(member)->IsVisibleTo(sight))
			{
				CMapObjectHolder holder;
				CMapObject* replacement =
					FindStaticObjectInCell(CellXOf(member), CellYOf(member), LevelOf(member), holder);
				if (replacement && replacement != member)
				{
					// The replacement takes over the whole selection, not just the one entry. The
					// emptied list stays allocated and is filled again right after.
					while (selectionLists[slot]->count > 0)
					{
						RemoveSelectionEntry(slot, selectionLists[slot]->count - 1, true);
					}
					replacement->AddRef();
					(void)selectionLists[slot]->Add(replacement);
					Mark(replacement, 1, 1);
					// This ends the walk for the slot, so the replacement is not itself checked in
					// this pass.
					i = selectionLists[slot]->count;
				}
			}
			member->Release();
		}
		if (selectionLists[slot] && selectionLists[slot]->count == 0)
		{
			delete selectionLists[slot];
			selectionLists[slot] = nullptr;
		}
	}
	// One announcement covers all removals, and changes in other slots cause none.
	if (changedCurrent)
	{
		OnSelectionChanged(0, 0);
	}
}

void CGameController::ValidateSelectionGroups()
{
	for (CSelectionGroup& group : selectionGroups)
	{
		for (i32 i = 0; CWorldObject* member = NextLiveObject(&group.objects, i);)
		{
			const bool initialised = (member->flags & CWorldObject::eFlagInitialised) != 0;
			bool drop;
			if (HasClass(member, eMaskTransporter))
			{
				// A transporter stays in its group while off the grid, and if its owner changed,
				// the whole group moves to the new owner's slot.
				drop = !initialised;
				CLevelPlayer* owner = member->GetLevelPlayer();
				if (!drop && owner && owner->GetLevelIndex() != group.levelSlot)
				{
					group.levelSlot = owner->GetLevelIndex();
				}
			}
			else
			{
				drop =
					!initialised || (!(member->flags & CWorldObject::eFlagOnGrid) && !HasClass(member, eMaskPlatoon));
			}
			if (drop)
			{
				// Only the group loses the entry; the selected mark is not touched.
				RemoveListEntry(group.objects, i);
			}
			else
			{
				++i;
			}
		}
	}
}

// ---- Announcement ----

void CGameController::OnSelectionChanged(i32 keepToggleMode, i32 keepTabs)
{
	// 1. A drag or a waiting command ends; a building placement survives a change the user did not make on the tabs.
	dragStartCell[0] = dragStartCell[1] = -1;
	if (inputMode >= 1 && inputMode <= 3)
	{
		inputMode = 0;
		pendingCommandKind = eNoCommand;
	}
	else if (inputMode == 4 && !(keepTabs == 0 && (pendingCommandKind == 292 || pendingCommandKind == 293)))
	{
		// Mode 4 ends here too, together with its markers, unless keepTabs is 0 and the pending
		// command is 292 or 293.
		orderMarkers.Reset();
		inputMode = 0;
		pendingCommandKind = eNoCommand;
	}
	// 2, 3.
	lastSelectionGroup = -1;
	if (!keepToggleMode)
	{
		panelToggleMode = 0;
	}
	// 4. The command buttons follow an own selection; the command-button code fills them.
	CWorldObject* first = FirstLiveObject(selectionLists[CurrentSlot()]);
	if (!first || !IsOwn(first))
	{
		// With nothing or a foreign object selected there is nothing to command, so the old
		// buttons must go.
		commandButtons.RemoveAll();
	}
	else
	{
		BuildCommandButtons();
	}
	// 5, 7 and 8 belong to the interface shell (panel, production window, tabs); 6 is the controller's dialog.
	GetControllerView().ShowSelection();
	TrimOpenDialog();
	// 9. The click table follows the new selection (a rectangle's selection left the drag's table behind).
	orderMarkers.RebuildOrderEntries();
	UpdateClickTable();
	// Set once more so that it is -1 on return, whatever the calls above did to it.
	lastSelectionGroup = -1;
}
