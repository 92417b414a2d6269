/** @file
 * The controller's mouse operations: presses, drags, releases, clicks, the right button, the pointer's movement in a
 * placement mode and the minimap order; cancelling and leaving an input mode.
 */
#include "base/GameClock.h"
#include "base/GameMode.h"
#include "controller/ConsoleLines.h"
#include "controller/GameController.h"
#include "engine/frame/ScreenAdjust.h"
#include "gui/KeyboardState.h"
#include "level/LevelMap.h"
#include "world/ClassIds.h"
#include "world/Command.h"

namespace
{
/** Word @p index (x, y, then the height word) of a drag corner. */
u16& CornerWord(CMapPoint& corner, i32 index)
{
	return index == 0 ? corner.x : index == 1 ? corner.y : corner.z;
}
} // namespace

namespace
{
/** Position z of a position that is not over the ground. */
constexpr u16 NoGround = 0xFFFF;

/** Building placements survive leaving the input mode unless it is left with them. */
bool IsBuildingPlacementKind(i32 kind)
{
	return kind == 292 || kind == 293;
}

bool IsKeyHeld(u8 left, u8 right)
{
	// Or-ing the two bytes lets either key of the pair set the tested high bit.
	return ((KeyboardState[left] | KeyboardState[right]) & 0x80) != 0;
}

bool IsControlHeld()
{
	return IsKeyHeld(0x1D, 0x9D);
}

bool IsAltHeld()
{
	return IsKeyHeld(0x38, 0xB8);
}

/** The left button and the minimap stop while a network game is paused. */
bool IsNetworkPaused()
{
	return GameMode == eModeNetwork && IsGamePaused();
}

/** 1 when cell (@p x, @p y) lies in the cell rectangle of @p map. */
bool IsInLevel(const CLevelMap* map, i32 x, i32 y)
{
	return map && x >= map->x0 && x < map->x1 && y >= map->y0 && y < map->y1;
}
} // namespace

u8 CGameController::HeldSelectionModifier()
{
	// Control wins when both keys are held. ClickObject adds to the selection on 1, removes from
	// it on 2 and replaces it on 0.
	return IsControlHeld() ? 1 : (IsAltHeld() ? 2 : 0);
}

i32 CGameController::IsInBorder(i32 x, i32 y) const
{
	const CLevelMap* map = GetLevelMapInSlot(currentLevel);
	if (!map)
	{
		return 1;
	}
	const i32 b = map->borderWidth;
	// The comparisons include the cell next to the border. With x0 = 0, x1 = 128 and a border of
	// 16, columns 0 to 16 and 111 to 127 count as border, leaving 17 to 110. Even a border width
	// of 0 excludes the outermost cells.
	return x <= map->x0 + b || x >= map->x1 - b - 1 || y <= map->y0 + b || y >= map->y1 - b - 1 ? 1 : 0;
}

void CGameController::ShowFeedback(u32 style)
{
	feedbackStyle = style;
	feedbackFrame = static_cast<i32>(RenderedFrameCounter);
}

void CGameController::ResetInputMode()
{
	// The click table still holds the rows of the old mode after this, so callers that want
	// matching rows follow with UpdateClickTable. Order markers are not ended here either.
	inputMode = 0;
	pendingCommandKind = 2;
}

// Only notes where the press happened and leaves the input mode alone. Whether it becomes a drag
// or a click is settled by OnLeftDrag, which enters mode 1, and by OnLeftUp, which treats any
// other mode as a click.
i32 CGameController::OnLeftDown(const CPosition& position, u32)
{
	if (IsNetworkPaused() || inputMode == 1 || (mouseView.buttons & 2))
	{
		return 1;
	}
	if (position.z == NoGround)
	{
		// A start of -1 means the press was not over ground; OnLeftDrag then opens the rectangle
		// at the first ground cell it meets.
		dragStartCell[0] = -1;
		dragStartCell[1] = -1;
		return 1;
	}
	// Positions count 256 units to a cell, so an x of 0x0A80 gives cell 10. The z word goes into
	// the corners unshifted.
	dragStartCell[0] = position.x >> 8;
	dragStartCell[1] = position.y >> 8;
	const u16 corner[3] = {static_cast<u16>(dragStartCell[0]), static_cast<u16>(dragStartCell[1]), position.z};
	for (i32 i = 0; i < 3; ++i)
	{
		CornerWord(dragCornerA, i) = corner[i];
		CornerWord(dragCornerB, i) = corner[i];
	}
	dragViewAngle = mouseView.heading;
	return 1;
}

i32 CGameController::OnLeftDrag(const CPosition&, const CPosition& position, u32)
{
	if (IsNetworkPaused())
	{
		return 1;
	}
	if (inputMode != 1)
	{
		if (mouseView.buttons & 2)
		{
			return 1;
		}
		// Starting a drag abandons a placement in progress, so its markers must go before the mode
		// number is overwritten.
		if (inputMode == 4)
		{
			orderMarkers.EndMode();
		}
		inputMode = 1;
		// The modifier is fixed when the drag begins; pressing or letting go of a key later does
		// not change how the rectangle selects.
		dragModifier = HeldSelectionModifier();
		UpdateClickTable();
	}
	// Off the ground the drag stays active and the last rectangle remains in place.
	if (position.z == NoGround)
	{
		return 1;
	}
	const u16 corner[3] = {static_cast<u16>(position.x >> 8), static_cast<u16>(position.y >> 8), position.z};
	if (dragStartCell[0] < 0)
	{
		dragStartCell[0] = corner[0];
		dragStartCell[1] = corner[1];
		for (i32 i = 0; i < 3; ++i)
		{
			CornerWord(dragCornerA, i) = corner[i];
			CornerWord(dragCornerB, i) = corner[i];
		}
		dragViewAngle = mouseView.heading;
		orderMarkers.PaintDragRect(1, dragCornerA, dragCornerB, dragViewAngle, dragModifier,
								   mouseView.tunnelView ? 1 : 0);
		return 1;
	}
	// An unchanged corner needs no repaint. The stored angle is left alone too, so it still
	// describes the rectangle that is painted.
	if (dragCornerB.x == corner[0] && dragCornerB.y == corner[1] && dragCornerB.z == corner[2])
	{
		return 1;
	}
	// The old rectangle has to be removed with the corner and angle it was painted with, before
	// both are overwritten; otherwise parts of it could stay behind.
	orderMarkers.PaintDragRect(0, dragCornerA, dragCornerB, dragViewAngle, dragModifier, mouseView.tunnelView ? 1 : 0);
	for (i32 i = 0; i < 3; ++i)
	{
		CornerWord(dragCornerB, i) = corner[i];
	}
	dragViewAngle = mouseView.heading;
	orderMarkers.PaintDragRect(1, dragCornerA, dragCornerB, dragViewAngle, dragModifier, mouseView.tunnelView ? 1 : 0);
	return 1;
}

i32 CGameController::OnLeftUp(const CPosition& position, u32)
{
	if (IsNetworkPaused())
	{
		return 1;
	}
	if (inputMode != 1)
	{
		OnClick(position);
		return 1;
	}
	// Leaving the mode resets the mode, the pending kind and the start cell, but not the corners,
	// angle or modifier, which the selection calls below still read.
	LeaveInputMode(0);
	dragStartCell[0] = -1;
	dragStartCell[1] = -1;
	const i32 level = mouseView.tunnelView ? 1 : 0;
	if (GetProjectedSelectionOption())
	{
		SelectInViewRect(dragCornerA.x, dragCornerA.y, dragCornerB.x, dragCornerB.y, level, dragViewAngle,
						 dragModifier);
	}
	else
	{
		SelectInRect(dragCornerA.x, dragCornerA.y, dragCornerB.x, dragCornerB.y, level, dragModifier);
	}
	orderMarkers.PaintDragRect(0, dragCornerA, dragCornerB, dragViewAngle, dragModifier, mouseView.tunnelView ? 1 : 0);
	OnSelectionChanged(1, 0);
	return 1;
}

void CGameController::OnClick(const CPosition& position)
{
	if (mouseView.buttons & 2)
	{
		return;
	}
	const bool overGround = position.z != NoGround;
	const i32 x = position.x >> 8;
	const i32 y = position.y >> 8;
	// An object under the pointer takes precedence over the ground beneath it, except in mode 4,
	// where the click places on the cell and the object is ignored.
	if (CWorldObject* object = mouseView.object)
	{
		switch (inputMode)
		{
		case 0:
		case 3:
			// ClickObject releases one reference on its way out; this one balances it and keeps
			// the object alive during the call.
			object->AddRef();
			ClickObject(object);
			break;
		case 2:
			object->AddRef();
			ClickObject(object);
			// Mode 2 ends after one click, while mode 3 stays for more. The reset comes after the
			// click because ClickObject may still need pendingCommandKind, and before the table
			// update, which depends on the mode.
			ResetInputMode();
			UpdateClickTable();
			break;
		case 4:
			if (overGround)
			{
				PlacementClick(x, y);
			}
			break;
		default:
			break;
		}
		return;
	}
	if (!overGround || !IsInLevel(GetLevelMapInSlot(currentLevel), x, y))
	{
		return;
	}
	switch (inputMode)
	{
	case 0:
	case 3:
		ClickGround(x, y);
		break;
	case 2:
		ClickGround(x, y);
		ResetInputMode();
		UpdateClickTable();
		break;
	case 4:
		PlacementClick(x, y);
		break;
	default:
		break;
	}
}

void CGameController::PlacementClick(i32 x, i32 y)
{
	// In mode 4 the table is filled with the refused row while placementAllowed is 0, so the last
	// result of OnMouseMove also blocks the click here.
	if (IsInBorder(x, y) || GetGroundClickRow(x, y) == CClickTable::eRowRefused)
	{
		return;
	}
	ShowFeedback(35);
	if (!orderMarkers.ClickCell(x, y, mouseView.tunnelView ? 1 : 0))
	{
		return; // the mode goes on, e.g. for the second point of a line
	}
	orderMarkers.RequestRefresh();
	IssuePlacedCommand();
	ResetInputMode();
	UpdateClickTable();
}

i32 CGameController::OnLeftDoubleClick(const CPosition&, u32)
{
	if (IsNetworkPaused())
	{
		return 1;
	}
	CWorldObject* object = mouseView.object;
	// Only the local player's own moving units qualify, and only where a plain click would select
	// them. If the click would give an order instead, nothing is selected and the result is 0.
	if (!localPlayer || !IsOfClass(object, eClassMovingUnit) || object->GetLevelPlayer() != localPlayer ||
		GetObjectClickRow(object) != CClickTable::eRowSelect)
	{
		return 0;
	}
	const u8 modifier = HeldSelectionModifier();
	LeaveInputMode(0);
	if (SelectSimilarInView(5, modifier, object))
	{
		ShowFeedback(32);
	}
	OnSelectionChanged(1, 0);
	return 1;
}

i32 CGameController::OnRightDown()
{
	rightButtonArmed = 1;
	return 1;
}

i32 CGameController::OnRightClick()
{
	const u32 armed = rightButtonArmed;
	// Disarmed before acting, so one press leads to at most one cancel, and a click without a
	// press does nothing.
	rightButtonArmed = 0;
	if (armed)
	{
		CancelOrDeselect();
	}
	return 1;
}

i32 CGameController::OnMouseMove(const CPosition& position, u32 flags)
{
	const i32 x = position.x >> 8;
	const i32 y = position.y >> 8;
	// Layer -1 stands for a pointer off the ground. The cell is passed on in every mode, before
	// the placement checks below.
	orderMarkers.SetCursorCell(x, y, position.z == NoGround ? -1 : (mouseView.tunnelView ? 1 : 0));
	if (inputMode != 4 || position.z == NoGround || !IsInLevel(GetLevelMapInSlot(currentLevel), x, y))
	{
		return 1;
	}
	const u32 usable =
		orderMarkers.TrackCursor(x, y, mouseView.tunnelView ? 1 : 0, static_cast<i32>(flags), 0, -1) ? 1 : 0;
	// The table is rebuilt only when the answer flips, not on each pointer movement.
	if (usable != placementAllowed)
	{
		placementAllowed = usable;
		UpdateClickTable(); // the cursor shows the refusal at once
	}
	return 1;
}

i32 CGameController::OnMinimapOrder(const CPosition& position, u32)
{
	if (IsNetworkPaused())
	{
		return 1;
	}
	const i32 x = position.x >> 8;
	const i32 y = position.y >> 8;
	// Without a button for kind 7, the only order possible from here is a pending kind from 262 to
	// 267, which goes through the normal ground click. The result is 0 in that branch even if a
	// command was issued.
	if (commandButtons.FindKind(7) < 0)
	{
		if (pendingCommandKind >= 262 && pendingCommandKind <= 267)
		{
			ClickGround(x, y); // weather commands need no unit
		}
		return 0;
	}
	CCommand* command = new CCommand(7);
	command->cellX = static_cast<u8>(x);
	command->cellY = static_cast<u8>(y);
	command->cellLayer = mouseView.tunnelView ? 1 : 0;
	IssueCommand(command);
	// Gives up the creator's reference; the command must not be touched afterwards.
	command->Release();
	return 1;
}

void CGameController::EndPanelToggle()
{
	// Mode 1 sends kind 243 and mode 2 sends kind 246. The mode then returns to 0, so a second
	// call sends nothing.
	if (panelToggleMode != 1 && panelToggleMode != 2)
	{
		return;
	}
	CCommand* command = new CCommand(panelToggleMode == 1 ? 243 : 246);
	IssueCommand(command);
	command->Release();
	panelToggleMode = 0;
}

void CGameController::CancelOrDeselect()
{
	// A cancel undoes one thing at a time: an active panel toggle ends first, and the input mode
	// and selection stay until the next cancel.
	if (panelToggleMode == 1 || panelToggleMode == 2)
	{
		EndPanelToggle();
		return;
	}
	switch (inputMode)
	{
	// Only with no mode active does a cancel clear the selection; the other cases drop the mode
	// and keep the selected objects.
	case 0:
		LeaveInputMode(0);
		ClearSelection(nullptr);
		OnSelectionChanged(1, 0);
		return;
	case 1:
		dragStartCell[0] = -1;
		dragStartCell[1] = -1;
		orderMarkers.PaintDragRect(0, dragCornerA, dragCornerB, dragViewAngle, dragModifier,
								   mouseView.tunnelView ? 1 : 0);
		break;
	case 2:
	case 3:
		break;
	case 4:
		orderMarkers.EndMode();
		break;
	default:
		return;
	}
	ResetInputMode();
	UpdateClickTable();
}

// Ends the current mode without touching the selection or the click table. With alsoPlacement 0, a
// mode 4 with pending kind 292 or 293 survives, markers included, while any other placement kind
// ends. A nonzero argument ends them all. The panel toggle and lastSelectionGroup are reset in
// every case.
void CGameController::LeaveInputMode(i32 alsoPlacement)
{
	EndPanelToggle();
	switch (inputMode)
	{
	case 1:
		dragStartCell[0] = -1;
		dragStartCell[1] = -1;
		orderMarkers.PaintDragRect(0, dragCornerA, dragCornerB, dragViewAngle, dragModifier,
								   mouseView.tunnelView ? 1 : 0);
		ResetInputMode();
		break;
	case 2:
	case 3:
		ResetInputMode();
		break;
	case 4:
		if (alsoPlacement || !IsBuildingPlacementKind(pendingCommandKind))
		{
			orderMarkers.EndMode();
			ResetInputMode();
		}
		break;
	default:
		break;
	}
	lastSelectionGroup = -1;
}
