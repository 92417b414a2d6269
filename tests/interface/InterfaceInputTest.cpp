// Input routing between the GUI and the world under the pointer, driven by pushed events.

#include "InterfaceFixture.h"
#include "controller/GameController.h"
#include "engine/frame/WorldRenderer.h"
#include "engine/terrain/TerrainGrid.h"
#include "gui/Dialog.h"
#include "gui/KeyboardState.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
/** A controller that writes down the mouse operations it gets. */
class CRecordingController : public CGameController
{
public:
	std::vector<std::string> calls;
	CPosition last;
	/** The object under the pointer that each operation was told of. */
	std::vector<CWorldObject*> objects;

	i32 OnLeftDown(const CPosition& position, u32) override { return Note("down", position); }
	i32 OnLeftUp(const CPosition& position, u32) override { return Note("up", position); }
	i32 OnLeftDoubleClick(const CPosition& position, u32) override { return Note("double", position); }
	i32 OnRightDown() override { return Note("right down", last); }
	i32 OnRightUp() override { return Note("right up", last); }
	i32 OnRightClick() override { return Note("right click", last); }
	i32 OnLeftDrag(const CPosition&, const CPosition& position, u32) override { return Note("drag", position); }
	i32 OnMouseMove(const CPosition&, u32) override { return 1; }
	u32 GetCellCursor(i32, i32) override { return 7; }
	u32 GetObjectCursor(CWorldObject*) override { return 9; }

private:
	i32 Note(const char* call, const CPosition& position)
	{
		calls.emplace_back(call);
		last = position;
		objects.push_back(mouseView.object);
		return 1;
	}
};

/** A window that counts the clicks that reach it. */
class CCountingDialog : public CDialog
{
public:
	i32 downs = 0;
	i32 OnLButtonDown(i32, i32, u32) override { return ++downs; }
};

class InputRouting : public CInterfaceFixture
{
protected:
	CRecordingController* controller = nullptr;

	void SetUp() override
	{
		CInterfaceFixture::SetUp();
		controller = new CRecordingController;
		GameController = controller;
		LoadLevel(0, 0, 0);
		LoadLevel(1, 128, 64);
		InterfaceMode = 1;
		(void)InitInterface(640, 480, "InterfaceRIR", 1);
		CreateInterfaceViews();
		// Main view on the left, the two extra views stacked on the right.
		const CRect rects[3] = {{0, 0, 400, 400}, {400, 0, 640, 200}, {400, 200, 640, 400}};
		for (i32 view = 0; view < 3; ++view)
		{
			Interface.views[view]->rect = rects[view];
			Interface.views[view]->SetEnabled(1);
		}
		PickedCellX = 10;
		PickedCellY = 12;
	}

	void TearDown() override
	{
		GameController = nullptr;
		delete controller;
		InputButtons = 0;
		PickedCellX = -1;
		PickedCellY = -1;
		CInterfaceFixture::TearDown();
	}

	static i32 Mouse(u32 code, i32 x, i32 y)
	{
		CInputPoint point{x, y, 0};
		PointerX = x * 8;
		PointerY = y * 8;
		return HandleInterfaceInput(code, &point, 0);
	}

	/** A window listed at @p rect; the list holds its only reference. */
	static CCountingDialog* Window(const CRect& rect)
	{
		CCountingDialog* window = new CCountingDialog;
		EXPECT_EQ(window->Create(0x10400001, rect, GetLookTable(2)), 1);
		EXPECT_EQ(window->Run(&DefaultDialogProc, 0, 0, 0), 1);
		window->Update(); // a window is hit where it has been drawn
		window->Release();
		return window;
	}
};

TEST_F(InputRouting, AClickInAViewReachesTheControllerWithTheMapPosition)
{
	EXPECT_EQ(Mouse(InputButtonDown, 100, 100), 1);
	EXPECT_EQ(Mouse(InputButtonUp, 110, 100), 1);
	EXPECT_EQ(controller->calls, (std::vector<std::string>{"down", "up"}));
	EXPECT_EQ(controller->last.x, 10 * 256);
	EXPECT_EQ(controller->last.y, 12 * 256);
	EXPECT_EQ(controller->last.z, 0) << "level slot 0 x 8192";
	ASSERT_EQ(SwitchViewToLevel(LevelTable[1], 0, 0), 1);
	(void)Mouse(InputDoubleClick, 100, 100);
	EXPECT_EQ(controller->last.z, 8192);
	// Over no ground the position keeps x and y and takes the no-ground level.
	PickedCellX = -1;
	(void)Mouse(InputButtonDown, 100, 100);
	EXPECT_EQ(controller->last.z, 0xFFFF);
	EXPECT_EQ(controller->last.x, 10 * 256);
}

// The controller learns the object under the pointer that the last drawn frame picked, with the cell of that frame.
// The cursor of a frame is drawn before the frame's own pick replaces the one before it: the object known from the
// cursor once lagged a frame behind, so a click on a unit that had just come under the pointer missed it (and with
// an own selection gave a move on the ground), or named an object the engine had already let go of.
TEST_F(InputRouting, AClickTakesTheObjectThatTheLastFramePickedUnderThePointer)
{
	CWorldObject* earlier = new CWorldObject;
	CWorldObject* picked = new CWorldObject;
	PointerX = 100 * 8;
	PointerY = 100 * 8;
	const struct
	{
		CWorldObject* cursorFrame; ///< the pick the cursor was drawn over
		CWorldObject* lastFrame;   ///< the pick that replaced it as the frame ended
	} cases[] = {{earlier, picked}, {picked, nullptr}, {nullptr, picked}};
	for (const auto& c : cases)
	{
		controller->objects.clear();
		ObjectUnderCursor = c.cursorFrame;
		EXPECT_EQ(GetInterfaceCursor(), 36u);
		ObjectUnderCursor = c.lastFrame;
		(void)Mouse(InputButtonDown, 100, 100);
		(void)Mouse(InputButtonUp, 100, 100);
		(void)Mouse(InputDoubleClick, 100, 100);
		EXPECT_EQ(controller->objects, (std::vector<CWorldObject*>(3, c.lastFrame)));
	}
	ObjectUnderCursor = nullptr;
	earlier->Release();
	picked->Release();
}

TEST_F(InputRouting, AReleaseOverAWindowStillEndsTheDragInTheWorld)
{
	CCountingDialog* panel = Window({0, 300, 640, 400});
	ASSERT_EQ(WindowFromPoint(100, 350), panel);
	(void)Mouse(InputButtonDown, 100, 100);
	(void)Mouse(InputButtonUp, 100, 350);
	EXPECT_EQ(controller->calls, (std::vector<std::string>{"down", "up"}));
	// Without a recorded drag the window takes the click.
	(void)Mouse(InputButtonDown, 100, 350);
	EXPECT_EQ(panel->downs, 1);
	EXPECT_EQ(controller->calls.size(), 2u);
}

TEST_F(InputRouting, AModalDialogTakesClicksInTheViews)
{
	CCountingDialog* modal = Window({200, 200, 300, 300});
	SetFocusWindow(modal, 1);
	(void)Mouse(InputButtonDown, 50, 50);
	EXPECT_TRUE(controller->calls.empty());
	EXPECT_EQ(modal->downs, 1);
	(void)ClearFocusWindow();
}

TEST_F(InputRouting, ARightClickOverAnExtraViewMakesItActive)
{
	EXPECT_EQ(Interface.activeView, 0);
	(void)Mouse(InputClick + 1, 500, 300);
	EXPECT_EQ(Interface.activeView, 2);
	EXPECT_TRUE(controller->calls.empty());
	(void)Mouse(InputClick + 1, 500, 300);
	EXPECT_EQ(controller->calls, (std::vector<std::string>{"right click"}));
	// With the swap option, the extra view's camera moves to the main view, which becomes active.
	InterfaceFlags |= eFlagSwapOnRightClick;
	const i32 camera = Interface.views[1]->CurrentCamera();
	(void)Mouse(InputClick + 1, 500, 100);
	EXPECT_EQ(Interface.activeView, 0);
	EXPECT_EQ(Interface.views[0]->CurrentCamera(), camera);
}

TEST_F(InputRouting, KeysWithoutAViewAreDropped)
{
	for (CInterfaceView* view : Interface.views)
	{
		view->SetEnabled(0);
	}
	SetActiveView(-1);
	u32 key = 0x1C; // Enter would open the text line
	PointerX = 100 * 8;
	PointerY = 100 * 8;
	EXPECT_EQ(HandleInterfaceInput(InputKeyDown, &key, 0), 1);
	EXPECT_EQ(FocusWindow, nullptr);
}

TEST_F(InputRouting, EdgeFactors)
{
	struct SCase
	{
		i32 x;
		float factor;
		i32 clamped;
	};
	// A screen of 640: margin 80, the far band from 560.
	const SCase cases[] = {{-5, -1.0f, 0},   {0, -1.0f, 0},    {40, -0.5f, 40},  {80, 0.0f, 80},
						   {300, 0.0f, 300}, {600, 0.5f, 600}, {639, 1.0f, 639}, {700, 1.0f, 639}};
	for (const SCase& c : cases)
	{
		i32 x = c.x;
		EXPECT_FLOAT_EQ(EdgeScrollFactor(x, 640), c.factor) << c.x;
		EXPECT_EQ(x, c.clamped) << c.x;
	}
}

TEST_F(InputRouting, OnlyTouchingAnEdgeScrolls)
{
	SetActiveView(0);
	Interface.edgeScrollSpeed = 1.0f;
	CCamera& camera = Cameras[Interface.views[0]->CurrentCamera()];
	// In the top eighth but away from the edge: no scrolling.
	PointerX = 300 * 8;
	PointerY = 20 * 8;
	UpdateInterfaceFrame(1);
	EXPECT_FLOAT_EQ(camera.ScrollForward, 0.0f);
	EXPECT_FLOAT_EQ(camera.ScrollSide, 0.0f);
	// Touching the left edge in the top eighth: left and partly up. A camera's heading axis (cos a, sin a) is the
	// screen's right and (-sin a, cos a) its down, so with heading 0 the view travels to smaller x, and less to
	// smaller y.
	PointerX = 0;
	UpdateInterfaceFrame(2);
	EXPECT_LT(camera.ScrollForward, 0.0f);
	EXPECT_LT(camera.ScrollSide, 0.0f);
	EXPECT_LT(-camera.ScrollSide, -camera.ScrollForward);
}

// The pointer held against each edge carries the view that way, frame after frame, until it leaves the edge.
TEST_F(InputRouting, AnEdgeCarriesTheViewTowardsIt)
{
	SetActiveView(0);
	Interface.edgeScrollSpeed = 1.0f;
	CCamera& camera = Cameras[Interface.views[0]->CurrentCamera()];
	const i32 w = Interface.screenWidth;
	const i32 h = Interface.screenHeight;
	struct SCase
	{
		i32 x, y;
		i32 dx, dy; ///< the sign of the travel along the level's x and y with heading 0
	} const cases[] = {
		{w / 2, 0, 0, -1}, {w / 2, h - 1, 0, 1}, {0, h / 2, -1, 0}, {w - 1, h / 2, 1, 0}, {w - 1, 0, 1, -1}};
	for (const SCase& c : cases)
	{
		PlaceCamera(camera, 32.0f, 32.0f, -1.0f, 0.0f, -1.0f);
		camera.ScrollForward = 0.0f;
		camera.ScrollSide = 0.0f;
		for (u32 frame = 1; frame <= 20; ++frame)
		{
			PointerX = c.x * 8;
			PointerY = c.y * 8;
			UpdateInterfaceFrame(frame);
			AnimateCamerasBy(1.0f);
		}
		const auto sign = [](float d) { return d > 0.5f ? 1 : (d < -0.5f ? -1 : 0); };
		EXPECT_EQ(sign(camera.X - 32.0f), c.dx) << c.x << "," << c.y << ": x " << camera.X;
		EXPECT_EQ(sign(camera.Y - 32.0f), c.dy) << c.x << "," << c.y << ": y " << camera.Y;
		// Away from the edge the view slows down and stops.
		const float x = camera.X;
		const float y = camera.Y;
		for (u32 frame = 21; frame <= 40; ++frame)
		{
			PointerX = w / 2 * 8;
			PointerY = h / 2 * 8;
			UpdateInterfaceFrame(frame);
			AnimateCamerasBy(1.0f);
		}
		EXPECT_LT(std::fabs(camera.X - x) + std::fabs(camera.Y - y), 1.0f) << c.x << "," << c.y;
		EXPECT_EQ(camera.ScrollForward, 0.0f);
		EXPECT_EQ(camera.ScrollSide, 0.0f);
	}
}

TEST_F(InputRouting, ALeftDragFollowsThePointerOverTheMap)
{
	(void)Mouse(InputButtonDown, 100, 100);
	InputButtons = InputLeftButton;
	ButtonHistory[0].pressX = 100 * 8;
	ButtonHistory[0].pressY = 100 * 8;
	// Still on the cell where the button went down: no drag update.
	PointerX = 104 * 8;
	PointerY = 100 * 8;
	(void)GetInterfaceCursor();
	EXPECT_EQ(controller->calls, (std::vector<std::string>{"down"}));
	PickedCellX = 14;
	(void)GetInterfaceCursor();
	EXPECT_EQ(controller->calls, (std::vector<std::string>{"down", "drag"}));
	EXPECT_EQ(controller->last.x, 14 * 256);
	EXPECT_EQ(Interface.dragPosition.x, 14 * 256);
	// Released over a window, the drag still ends in the world.
	(void)Window({0, 300, 640, 400});
	InputButtons = 0;
	(void)Mouse(InputButtonUp, 100, 350);
	EXPECT_EQ(controller->calls.back(), "up");
}

TEST_F(InputRouting, ARightDragTurnsTheCameraAndKeepsThePointer)
{
	const CCamera& camera = Cameras[Interface.views[0]->CurrentCamera()];
	const float angle = camera.Angle;
	(void)Mouse(InputButtonDown + 3, 100, 100);
	InputButtons = InputRightButton;
	ButtonHistory[1].pressX = 100 * 8;
	ButtonHistory[1].pressY = 100 * 8;
	PointerX = 130 * 8;
	PointerY = 100 * 8;
	UpdateInterfaceFrame(1);
	EXPECT_NE(camera.Angle, angle);
	EXPECT_EQ(PointerX, 100 * 8) << "the pointer goes back where the drag began";
	EXPECT_EQ(GetInterfaceCursor(), 3u);
	// A short right click without movement reaches the controller.
	InputButtons = 0;
	(void)Mouse(InputButtonUp + 3, 100, 100);
	(void)Mouse(InputClick + 1, 100, 100);
	EXPECT_EQ(controller->calls, (std::vector<std::string>{"right down", "right up", "right click"}));
}

TEST_F(InputRouting, TheCursorAsksTheWorldOnlyOverAView)
{
	PointerX = 100 * 8;
	PointerY = 100 * 8;
	EXPECT_EQ(GetInterfaceCursor(), 36u);
	Interface.cursorCode = 3;
	EXPECT_EQ(GetInterfaceCursor(), 3u) << "a turning camera's cursor stands for the frame";
	Interface.cursorCode = 36;
	(void)Window({0, 0, 200, 200});
	EXPECT_NE(GetInterfaceCursor(), 36u) << "over a window the GUI's cursor";
}
TEST_F(InputRouting, TheWorldCursorIsTheControllersOnlyOnTheActiveViewsLevel)
{
	SetActiveView(0);
	ASSERT_EQ(SwitchViewToLevel(LevelTable[0], 0, 1), 1);
	CWorldObject* object = new CWorldObject;
	const struct
	{
		i32 cellX, cellY;
		bool withObject;
		u32 cursor;
	} cases[] = {
		{10, 12, false, 7},   // a cell of the active view's level
		{130, 70, false, 25}, // a cell of the other level
		{80, 20, false, 25},  // between the levels
		{-1, -1, false, 25},  // no cell under the pointer
		{10, 12, true, 9},    // an object on the active view's level
		{130, 70, true, 25},  // an object on the other level
	};
	for (const auto& c : cases)
	{
		object->position = {static_cast<u16>(c.cellX * 256 + 128), static_cast<u16>(c.cellY * 256 + 128), 0};
		EXPECT_EQ(GetWorldCursor(c.withObject ? object : nullptr, c.cellX, c.cellY), c.cursor)
			<< c.cellX << "," << c.cellY << (c.withObject ? " object" : "");
	}
	ASSERT_EQ(SwitchViewToLevel(LevelTable[1], 0, 1), 1);
	EXPECT_EQ(GetWorldCursor(nullptr, 130, 70), 7u) << "the other level once the view shows it";
	EXPECT_EQ(GetWorldCursor(nullptr, 10, 12), 25u);
	object->Release();
}
} // namespace
