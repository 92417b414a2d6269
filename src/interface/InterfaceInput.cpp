#include "base/GameMode.h"
#include "controller/GameController.h"
#include "engine/frame/GameModeSwitch.h"
#include "engine/frame/PlayerBanners.h"
#include "engine/frame/Screenshot.h"
#include "engine/frame/WorldRenderer.h"
#include "engine/terrain/TerrainGrid.h"
#include "engine/texture/Texture.h"
#include "engine/view/EarGains.h"
#include "engine/view/View.h"
#include "gui/KeyboardState.h"
#include "gui/WindowManager.h"
#include "interface/EditorHooks.h"
#include "interface/FrontEnd.h"
#include "interface/Interface.h"
#include "interface/InterfaceView.h"
#include "interface/MessageList.h"
#include "level/LevelMap.h"
#include "render/RenderDriver.h"
#include "world/ShortcutTable.h"
#include "world/WorldObject.h"

i32 (*InterfaceControllerKeyDown)(u32 key, u32 modifiers) = nullptr;
i32 (*InterfaceControllerKeyUp)(u32 key) = nullptr;
void (*InterfaceStartDefaultMusic)() = nullptr;
u32 (*InterfaceFrameCounter)() = nullptr;

namespace
{
constexpr u32 ScanEnter = 0x1C;
constexpr u32 ScanPrintScreen = 0xB7;
/** Drag records by button: 0 left, 1 right, 2 middle. */
constexpr i32 LeftDrag = 0;
constexpr i32 RightDrag = 1;
constexpr i32 MiddleDrag = 2;
/** The z of a position with no ground under the pointer. */
constexpr u16 NoGround = 0xFFFF;
/** A pointer move, as the cursor's question stands in for one. */
constexpr u32 MouseMoveCode = 0x200;

bool ViewsSuspended()
{
	return (InterfaceFlags >> eFlagSuspendShift) != 0;
}

/** The map position under the pointer: the picked cell of the last frame on the active view's level. */
CPosition MapPositionUnderPointer()
{
	CPosition& position = Interface.currentPosition;
	if (PickedCellX < 0)
	{
		position.z = NoGround;
		return position;
	}
	const i32 slot = GetViewLevelSlot(Interface.activeView);
	position.x = static_cast<u16>(PickedCellX * 256);
	position.y = static_cast<u16>(PickedCellY * 256);
	position.z = static_cast<u16>((slot < 0 ? 0 : slot) * 8192);
	return position;
}

/** The world row of a mouse event: the view under the pointer, 3 while the drag of its button is recorded. */
i32 WorldRow(u32 code, i32 x, i32 y)
{
	const bool leftUp = code == InputButtonUp;
	const bool rightUp = code == InputButtonUp + 3;
	const bool middleUp = code == InputButtonUp + 6;
	if ((leftUp && Interface.drags[LeftDrag].level != -2) || (rightUp && Interface.drags[RightDrag].level != -2) ||
		(middleUp && Interface.drags[MiddleDrag].level != -2))
	{
		return 3;
	}
	return ViewUnderPointer(x, y);
}

void RecordDrag(i32 which)
{
	Interface.drags[which].position = MapPositionUnderPointer();
	Interface.drags[which].level =
		Interface.drags[which].position.z == NoGround ? -1 : Interface.drags[which].position.z >> 13;
}

/** Mouse events that belong to the GUI. */
i32 DispatchToGui(u32 code, i32 x, i32 y, u32 value)
{
	switch (code)
	{
	case InputButtonDown:
		return DispatchLButtonDown(x, y, value);
	case InputButtonUp:
		return DispatchLButtonUp(x, y, value);
	case InputDoubleClick:
		return DispatchLButtonDblClk(x, y, value);
	case InputButtonDown + 3:
		return DispatchRButtonDown(x, y, value);
	case InputButtonUp + 3:
		return DispatchRButtonUp(x, y, value);
	case InputClick:
		return DispatchLButtonClick(x, y, value);
	default:
		return 1;
	}
}

/** A right click over an extra view that is not active makes it active; 1 when it did. */
bool ActivateViewUnderPointer(i32 view)
{
	if (view < 0 || view == Interface.activeView)
	{
		return false;
	}
	if ((InterfaceFlags & eFlagSwapOnRightClick) && view != 0)
	{
		SwapViews(0, view);
		view = 0;
	}
	SetActiveView(view);
	LayoutCompass(view);
	(void)SwitchViewToLevel(GetLevelMapInSlot(GetViewLevelSlot(view)), view, 1);
	return true;
}

/**
 * Tells @p controller what lies under the pointer now: the buttons held, the active view's level and heading, and the
 * object that the last drawn frame picked (the frame that also picked the cell under the pointer). The engine holds
 * that object's reference until the end of the next frame, so the controller must read it within this input step.
 */
void FeedMouseView(CGameController* controller)
{
	controller->mouseView.buttons = InputButtons;
	controller->mouseView.tunnelView = 0;
	if (const CCamera* camera = GetViewCamera(Interface.activeView))
	{
		controller->mouseView.tunnelView = camera->Layer != 0 ? 1 : 0;
		controller->mouseView.heading = static_cast<u8>(camera->Direction);
	}
	controller->mouseView.object = dynamic_cast<CWorldObject*>(ObjectUnderCursor);
}

i32 WorldMouseEvent(u32 code, i32 view, u32 value)
{
	CGameController* controller = GameController;
	// A click reads the object under the pointer of the last frame, not the one the cursor was drawn over before it.
	if (controller)
	{
		FeedMouseView(controller);
	}
	switch (code)
	{
	case InputButtonDown:
		RecordDrag(LeftDrag);
		return controller ? controller->OnLeftDown(Interface.drags[LeftDrag].position, value) : 1;
	case InputButtonUp:
	{
		const i32 result = controller ? controller->OnLeftUp(MapPositionUnderPointer(), value) : 1;
		Interface.drags[LeftDrag].level = -2;
		return result;
	}
	case InputDoubleClick:
		return controller ? controller->OnLeftDoubleClick(MapPositionUnderPointer(), value) : 1;
	case InputButtonDown + 3:
		RecordDrag(RightDrag);
		return controller ? controller->OnRightDown() : 1;
	case InputButtonUp + 3:
	{
		const i32 result = controller ? controller->OnRightUp() : 1;
		Interface.drags[RightDrag].level = -2;
		return result;
	}
	case InputButtonDown + 6:
		RecordDrag(MiddleDrag);
		return 1;
	case InputButtonUp + 6:
		Interface.drags[MiddleDrag].level = -2;
		return 1;
	case InputClick + 1:
		if (ActivateViewUnderPointer(view))
		{
			return 1;
		}
		return controller ? controller->OnRightClick() : 1;
	default:
		return 1;
	}
}

/** A camera shortcut of @p key moves the camera of @p view; false when the key is none. */
bool CameraShortcut(u32 key, i32 view)
{
	const float speed = Interface.keyboardMoveSpeed;
	for (i32 shortcut = 125; shortcut <= 134; ++shortcut)
	{
		if (GetShortcutKey(shortcut) != static_cast<i32>(key))
		{
			continue;
		}
		const float sign = (shortcut - 125) % 2 == 0 ? -1.0f : 1.0f;
		switch ((shortcut - 125) / 2)
		{
		case 0:
			MoveViewForward(view, sign * speed);
			break;
		case 1:
			MoveViewSideways(view, sign * speed);
			break;
		case 2:
			ZoomView(view, sign);
			break;
		case 3:
			TiltView(view, sign);
			break;
		default:
			RotateView(view, sign);
			break;
		}
		return true;
	}
	return false;
}

i32 GameScreenKey(u32 code, u32 key, u32 value)
{
	if (code == InputKeyUp)
	{
		if (InterfaceControllerKeyUp && InterfaceControllerKeyUp(key))
		{
			return 1;
		}
		return DispatchKeyUp(key, value);
	}
	const i32 x = PointerX / 8;
	const i32 y = PointerY / 8;
	i32 view = ViewUnderPointer(x, y);
	if (view < 0)
	{
		view = Interface.activeView;
	}
	if (view < 0)
	{
		return 1;
	}
	const u32 scan = key & 0xFF;
	if (scan == ScanEnter)
	{
		return OpenTextLine();
	}
	if (scan == ScanPrintScreen)
	{
		return SaveScreenshot();
	}
	if (CameraShortcut(scan, view))
	{
		return 1;
	}
	if (InterfaceControllerKeyDown && InterfaceControllerKeyDown(key, value))
	{
		return 1;
	}
	return DispatchKeyDown(key, value);
}
} // namespace

i32 ViewUnderPointer(i32 x, i32 y)
{
	if (WindowFromPoint(x, y))
	{
		return -1;
	}
	for (i32 view = 2; view >= 0; --view)
	{
		const CInterfaceView* shown = Interface.views[view];
		if (shown && shown->enabled && shown->rect.Contains(x, y))
		{
			return view;
		}
	}
	return -1;
}

i32 HandleInterfaceInput(u32 code, const void* data, u32 value)
{
	if (InterfaceMode < eInterfaceFrontEnd && Interface.activeView >= 0)
	{
		if (CLevelMap* level = GetLevelMapInSlot(GetViewLevelSlot(Interface.activeView)))
		{
			CurrentLevel = level;
		}
	}
	const bool key = code == InputKeyDown || code == InputKeyUp;
	const u32 keyWord = key && data ? *static_cast<const u32*>(data) : 0;
	const CInputPoint* point = !key ? static_cast<const CInputPoint*>(data) : nullptr;
	const i32 x = point ? point->x : PointerX / 8;
	const i32 y = point ? point->y : PointerY / 8;
	if (FocusWindow || InterfaceMode >= eInterfaceFrontEnd)
	{
		if (key)
		{
			if (code == InputKeyDown && (keyWord & 0xFF) == ScanPrintScreen)
			{
				return SaveScreenshot();
			}
			return code == InputKeyDown ? DispatchKeyDown(keyWord, value) : DispatchKeyUp(keyWord, value);
		}
		if (InterfaceMode >= eInterfaceFrontEnd)
		{
			return DispatchToGui(code, x, y, value);
		}
	}
	else if (key)
	{
		return GameScreenKey(code, keyWord, value);
	}
	const i32 row = WorldRow(code, x, y);
	if (row < 0 || (FocusWindow && FocusModal))
	{
		return DispatchToGui(code, x, y, value);
	}
	return WorldMouseEvent(code, row == 3 ? ViewUnderPointer(x, y) : row, value);
}

float EdgeScrollFactor(i32& x, i32 size)
{
	const i32 margin = size / 8;
	if (x <= 0)
	{
		x = 0;
		return -1.0f;
	}
	if (x >= size - 1)
	{
		x = size - 1;
		return 1.0f;
	}
	if (margin > 0 && x < margin)
	{
		return static_cast<float>(x - margin) / static_cast<float>(margin);
	}
	if (margin > 0 && x >= 7 * size / 8)
	{
		return static_cast<float>(x - 7 * size / 8) / static_cast<float>(margin);
	}
	return 0.0f;
}

void UpdateInterfaceFrame(u32 time)
{
	// The mission choice screen, while open, takes the pointer from the world.
	const bool missionScreen = MissionChoiceHooks.openScreen && MissionChoiceHooks.openScreen() != 0;
	(void)PollInput();
	Interface.cursorCode = 36;
	i32 x = PointerX / 8;
	i32 y = PointerY / 8;
	i32 wheel = PointerWheel;
	const bool game = InterfaceMode < eInterfaceFrontEnd && !ViewsSuspended() && !missionScreen;
	if (game)
	{
		i32 x0 = 0;
		i32 y0 = 0;
		if (GetDragStart(InputRightButton, &x0, &y0))
		{
			const i32 view = ViewUnderPointer(x0, y0);
			if (view >= 0)
			{
				RotateView(view, static_cast<float>(x - x0) / 30.0f);
				if (InputButtons & InputLeftButton)
				{
					ZoomView(view, static_cast<float>(y - y0) / 30.0f);
				}
				else
				{
					TiltView(view, static_cast<float>(y - y0) / 30.0f);
				}
			}
			if (x != x0)
			{
				Interface.cursorCode = 3;
			}
			x = x0;
			y = y0;
		}
		if (GetDragStart(InputMiddleButton, &x0, &y0))
		{
			const i32 view = ViewUnderPointer(x0, y0);
			if (view >= 0)
			{
				TiltView(view, static_cast<float>(y - y0) / 30.0f);
			}
			y = y0;
		}
		if (((MouseCapabilities >> 2) & 3) >= 3 && wheel != 0)
		{
			i32 view = ViewUnderPointer(x, y);
			view = view >= 0 ? view : Interface.activeView;
			if (view >= 0)
			{
				if (InputButtons & InputLeftButton)
				{
					ZoomView(view, static_cast<float>(wheel) / 30.0f);
				}
				else
				{
					TiltView(view, static_cast<float>(wheel) / 30.0f);
				}
			}
			wheel = 0;
		}
	}
	float fx = EdgeScrollFactor(x, Interface.screenWidth);
	float fy = EdgeScrollFactor(y, Interface.screenHeight);
	if (game)
	{
		const bool touching = fx == -1.0f || fx == 1.0f || fy == -1.0f || fy == 1.0f;
		if (!touching)
		{
			fx = 0.0f;
			fy = 0.0f;
		}
		const float speed = Interface.edgeScrollSpeed;
		for (i32 view = 0; view < 3; ++view)
		{
			if (Interface.views[view])
			{
				// A camera's heading axis is the screen's right and the axis across it the screen's down, so the
				// pointer's factors feed them as they are: the view travels towards the edge the pointer touches.
				const bool active = view == Interface.activeView;
				ScrollView(view, active ? speed * fx : 0.0f, active ? speed * fy : 0.0f);
			}
		}
	}
	PointerX = x * 8;
	PointerY = y * 8;
	PointerWheel = wheel;
	const u32 frame = InterfaceFrameCounter ? InterfaceFrameCounter() : time;
	if (frame % static_cast<u32>(GetMessageRemovalPeriod()) == 0)
	{
		DropOldestMessage();
	}
	if (Interface.musicDelay > 0 && --Interface.musicDelay == 0 && InterfaceStartDefaultMusic)
	{
		InterfaceStartDefaultMusic();
	}
	(void)BroadcastTimer(frame);
	// The sound hears the world from the current view's camera (the active view, else the main one).
	const CCamera* ears = nullptr;
	if (InterfaceMode < eInterfaceFrontEnd)
	{
		const i32 active = Interface.activeView;
		const CInterfaceView* view = Interface.views[active >= 0 && active < 3 ? active : 0];
		const i32 camera = view ? view->CurrentCamera() : -1;
		ears = camera >= 0 && camera < Cameras.Count() ? &Cameras[camera] : nullptr;
	}
	ListenFromCamera(ears);
	// Screen switches wait until no window is inside its callback: they close the windows of the old screen.
	HandlePendingFrontEndClose();
	if (Interface.pendingFrontEnd)
	{
		Interface.pendingFrontEnd = 0;
		SwitchGameMode(eModeFrontEnd);
		SetInterfaceMode(eInterfaceFrontEnd, 1);
	}
}

u32 GetInterfaceCursor()
{
	if (Interface.cursorCode != 36)
	{
		return Interface.cursorCode;
	}
	const i32 x = PointerX / 8;
	const i32 y = PointerY / 8;
	const u32 buttons = InputButtons;
	u32 code = MouseMoveCode;
	if (buttons & InputLeftButton && Interface.drags[LeftDrag].level != -2)
	{
		code = InputButtonUp;
	}
	else if (buttons & InputRightButton && Interface.drags[RightDrag].level != -2)
	{
		code = InputButtonUp + 3;
	}
	else if (buttons & InputMiddleButton && Interface.drags[MiddleDrag].level != -2)
	{
		code = InputButtonUp + 6;
	}
	const i32 row = WorldRow(code, x, y);
	if (InterfaceMode >= eInterfaceFrontEnd || row < 0 || (FocusWindow && FocusModal))
	{
		const i32 cursor = DispatchMouseMove(x, y, buttons);
		return cursor == 36 ? 0 : static_cast<u32>(cursor);
	}
	CGameController* controller = GameController;
	if (!controller)
	{
		return 36;
	}
	FeedMouseView(controller);
	const CPosition position = MapPositionUnderPointer();
	if (IsRunningEditor(controller))
	{
		// The map editor strokes its brush once per frame while the left button is held over the ground; Left
		// Shift (scan code 0x2A) turns the stroke's action around.
		const i32 held = (buttons & InputLeftButton) ? ((KeyboardState[0x2A] & 0x80) ? 2 : 1) : 0;
		EditorHooks.pointerMoved(position, position.z != NoGround, held, controller->mouseView.tunnelView);
		return 36;
	}
	(void)controller->OnMouseMove(position, buttons);
	i32 x0 = 0;
	i32 y0 = 0;
	const SDragRecord& start = Interface.drags[LeftDrag];
	if ((buttons & InputLeftButton) && start.level != -2 && GetDragStart(InputLeftButton, &x0, &y0) &&
		position.z != NoGround && (position.x != start.position.x || position.y != start.position.y))
	{
		Interface.dragPosition = position;
		(void)controller->OnLeftDrag(start.position, Interface.dragPosition, buttons);
	}
	// The frame that draws this cursor replaces that object's reference next; the next mouse event feeds it anew.
	controller->mouseView.object = nullptr;
	return 36;
}

u32 GetWorldCursor(CSharedObject* object, i32 cellX, i32 cellY)
{
	CGameController* controller = GameController;
	const i32 slot = GetViewLevelSlot(Interface.activeView);
	if (!controller || slot < 0)
	{
		return 25;
	}
	// Only what lies on the active view's level takes the controller's cursor: an object or a cell of another level
	// seen through the views is not where an order would go.
	const CLevelMap* activeLevel = slot < MaxLevelSlots ? LevelTable[slot] : nullptr;
	if (CWorldObject* worldObject = dynamic_cast<CWorldObject*>(object))
	{
		CPosition position;
		worldObject->GetWorldPosition(position);
		if (activeLevel && FindLevelAt(position.x >> 8, position.y >> 8) == activeLevel)
		{
			return controller->GetObjectCursor(worldObject);
		}
	}
	else if (cellX >= 0 && cellY >= 0 && activeLevel && FindLevelAt(cellX, cellY) == activeLevel)
	{
		return controller->GetCellCursor(cellX, cellY);
	}
	return 25;
}

void DrawInterface()
{
	if ((InterfaceFlags & eFlagCompass) && InterfaceMode < eInterfaceFrontEnd && !ViewsSuspended())
	{
		DrawCompass();
	}
	DrawAllWindows();
}

void DrawCompass()
{
	// The ring foreshortened by the camera's tilt, the needle turned with the selected view.
	const CRect& at = Interface.compassRect;
	if (!Interface.compass || !CRenderDriver::DrawTriangle || at.Width() <= 0)
	{
		return;
	}
	const float left = static_cast<float>(at.left);
	const float top = static_cast<float>(at.top);
	const float right = static_cast<float>(at.right);
	const float bottom = static_cast<float>(at.bottom);
	DrawRotatedPicture(left, top, right, bottom, GetViewDirection(-1), Interface.compass);
}
