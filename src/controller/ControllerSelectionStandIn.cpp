/** @file
 * The selection, least form: adding, removing and the announcement of a change; the rectangle and similar-unit
 * selections select nothing yet.
 */
#include "controller/GameController.h"
#include "world/Active.h"
#include "world/ClassIds.h"

// Keeps the current level's selection list and each object's selected mark in step, and ends input
// modes tied to the old selection. Adding and clearing announce nothing themselves; the caller
// follows with OnSelectionChanged, as OnLevelRemoved does.
i32 CGameController::AddToSelection(CWorldObject* object, i32 show)
{
	if (!IsOfClass(object, eClassActive) || static_cast<CActive*>(object)->IsSelected())
	{
		return 1;
	}
	AddToLazyList(*GetSelection(), object);
	static_cast<CActive*>(object)->SetSelected(1, show);
	return 1;
}

i32 CGameController::ClearSelection(CWorldObject* object)
{
	CLazyList*& list = *GetSelection();
	for (i32 i = 0; CWorldObject* entry = NextLiveObject(list, i);)
	{
		if (object && entry != object)
		{
			++i;
			continue;
		}
		// The index stays put after a removal, because the next entry moves into it.
		static_cast<CActive*>(entry)->SetSelected(0, 1);
		RemoveListEntry(*list, i);
	}
	if (list && list->count == 0)
	{
		delete list;
		// The reference is the level's own slot, so later cleanup cannot delete the list twice.
		list = nullptr;
	}
	return 1;
}

void CGameController::OnSelectionChanged(i32, i32 keepTabs)
{
	if (inputMode == 1)
	{
		dragStartX = -1;
		dragStartY = -1;
		orderMarkers.PaintDragRect(0, dragCornerA, dragCornerB, dragViewAngle, dragModifier);
	}
	if (inputMode >= 1 && inputMode <= 3)
	{
		ResetInputMode();
	}
	else if (inputMode == 4 && (keepTabs != 0 || (pendingCommandKind != 292 && pendingCommandKind != 293)))
	{
		// Placement kinds 292 and 293 outlast a change with keepTabs 0; with 1, as SetLocalPlayer
		// passes, they end too.
		orderMarkers.EndMode();
		ResetInputMode();
	}
	lastSelectionGroup = -1;
	// Runs last because the table depends on the input mode, possibly just reset.
	UpdateClickTable();
}

i32 CGameController::SelectInRect(i32, i32, i32, i32, i32, i32)
{
	return 1;
}

i32 CGameController::SelectInViewRect(i32, i32, i32, i32, i32, u32, i32)
{
	return 1;
}

i32 CGameController::SelectSimilarInView(i32, i32, CWorldObject*)
{
	return 0;
}
