// The game screen wired to a real game controller: keys pushed through the interface's input handler reach the
// controller's shortcuts, whose commands come back to the views and windows; the top bar runs key commands.

#include "InterfaceFixture.h"
#include "controller/ControllerView.h"
#include "controller/GameController.h"
#include "dialogs/designer/ConstructorDialog.h"
#include "gui/Dialog.h"
#include "gui/KeyboardState.h"
#include "level/Minimap.h"
#include "world/ShortcutKeyState.h"
#include "world/ShortcutTable.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
/** Default scan codes of the controller's view shortcuts. */
constexpr u32 eHookTab = 0x0F;
constexpr u32 eHookQ = 0x10;
constexpr u32 eHookV = 0x2F;

/** A controller view that writes down the interface commands it gets. */
class CHookRecordingView : public CControllerView
{
public:
	std::vector<i32> commands;
	void RunInterfaceCommand(i32 id, i32 pressed) override
	{
		if (pressed)
		{
			commands.push_back(id);
		}
	}
};

class ControllerHookup : public CInterfaceFixture
{
protected:
	CGameController* controller = nullptr;

	void SetUp() override
	{
		CInterfaceFixture::SetUp();
		ResetKeyBindings();
		std::memset(KeyboardState, 0, sizeof KeyboardState);
		ShortcutKeyState = KeyboardState; // as start-up installs it
		controller = new CGameController;
		GameController = controller;
		InstallInterfaceHooks(nullptr);
		LoadLevel(0, 0, 0);
		LoadLevel(1, 128, 64);
		ASSERT_EQ(OpenGameScreen(640, 480), 1);
		for (CInterfaceView* view : Interface.views)
		{
			view->rect = {0, 0, 400, 400};
			view->SetEnabled(1);
		}
		SetActiveView(0);
		PointerX = 500 * 8; // over no view: the keys go to the active view
		PointerY = 450 * 8;
	}

	void TearDown() override
	{
		ShutdownInterface();
		GameController = nullptr;
		delete controller;
		std::memset(KeyboardState, 0, sizeof KeyboardState);
		CInterfaceFixture::TearDown();
	}

	/** Presses and releases @p scan through the interface's input handler; answers what the press answered. The key
	 * word carries a character above the scan code, as the input poll makes it. */
	static i32 Tap(u32 scan)
	{
		u32 word = scan | (u32{'k'} << 8);
		KeyboardState[scan] = 0x80;
		const i32 down = HandleInterfaceInput(InputKeyDown, &word, 0);
		KeyboardState[scan] = 0;
		(void)HandleInterfaceInput(InputKeyUp, &word, 0);
		return down;
	}
};
} // namespace

TEST_F(ControllerHookup, ViewShortcutsActOnceATapThroughTheController)
{
	ASSERT_NE(ViewCamera(0), nullptr);
	EXPECT_EQ(ViewCamera(0)->Layer, 0);
	EXPECT_EQ(Tap(eHookTab), 1);
	EXPECT_NE(ViewCamera(0)->Layer, 0) << "the tunnel key takes the view underground";
	EXPECT_EQ(GetControllerView().IsViewInTunnels(), 1);
	(void)Tap(eHookTab);
	EXPECT_EQ(ViewCamera(0)->Layer, 0) << "and back";

	EXPECT_EQ(GetViewLevelSlot(0), 0);
	EXPECT_EQ(Tap(eHookQ), 1);
	EXPECT_EQ(GetViewLevelSlot(0), 1) << "the next-level key";

	const u32 extra = InterfaceFlags & eFlagExtraViews;
	(void)Tap(eHookV);
	EXPECT_NE(InterfaceFlags & eFlagExtraViews, extra) << "the extra-views key";
}

TEST_F(ControllerHookup, TheControllerCentresAndSwitchesTheActiveView)
{
	CControllerView& view = GetControllerView();
	EXPECT_EQ(view.SwitchViewToLevel(1), 1);
	EXPECT_EQ(GetViewLevelSlot(0), 1);
	EXPECT_EQ(view.SwitchViewToLevel(3), 0) << "no level in slot 3";
	EXPECT_EQ(view.SwitchViewToLevel(-1), 0);
	view.CenterViewAt(150, 100);
	const CCamera* camera = ViewCamera(0);
	ASSERT_NE(camera, nullptr);
	const float x = camera->X;
	const float y = camera->Y;
	view.CenterViewAt(160, 100);
	EXPECT_GT(ViewCamera(0)->X, x) << "ten cells east moves the camera east";
	EXPECT_FLOAT_EQ(ViewCamera(0)->Y, y);
	EXPECT_EQ(view.GetFollowedObject(), nullptr);
}

TEST_F(ControllerHookup, TopBarButtonsRunTheirKeyCommands)
{
	CHookRecordingView recording;
	SetControllerView(&recording);
	InstallConstructorDialog();
	ASSERT_NE(Interface.topBar, nullptr);
	(void)InterfaceDialogProc(Interface.topBar, DialogButton, eIdResearchButton, 0);
	(void)InterfaceDialogProc(Interface.topBar, DialogButton, eIdConstructorButton, 0);
	// The designer command opens the designer itself (the controller's hook), so only research reaches the view.
	EXPECT_EQ(recording.commands, (std::vector<i32>{139}));
	ASSERT_NE(GameController, nullptr);
	ASSERT_NE(GameController->openDialog, nullptr);
	EXPECT_EQ(GameController->openDialog->GetDialogKind(), 10);
	(void)GameController->openDialog->Close(-1);
	RemoveConstructorDialog();
	ShutdownInterface();
	EXPECT_EQ(InterfaceKeyCommand, nullptr) << "the shell's shutdown unhooks the controller";
	EXPECT_EQ(InterfaceControllerKeyDown, nullptr);
	EXPECT_EQ(MinimapHooks.centerView, nullptr) << "and the minimap";
}

TEST_F(ControllerHookup, TheShellStartsWithTheMinimapsHooksInstalled)
{
	// The minimap asks the shell for the level in view, recentres through it and clicks through the controller.
	EXPECT_NE(MinimapHooks.activeViewLevel, nullptr);
	EXPECT_NE(MinimapHooks.centerView, nullptr);
	EXPECT_NE(MinimapHooks.click, nullptr);
}
