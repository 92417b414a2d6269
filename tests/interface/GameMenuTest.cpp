// The game menu on the top bar: its items chosen with clicks pushed through the window manager reach the dialogs
// they open.

#include "InterfaceFixture.h"
#include "app/GameThread.h"
#include "controller/ControllerDialogs.h"
#include "controller/GameController.h"
#include "dialogs/BriefingDialog.h"
#include "gui/Dialog.h"
#include "gui/Menu.h"
#include "gui/WindowManager.h"
#include "gui/controls/TabControl.h"

#include <vector>

namespace
{
class GameMenuTest : public CInterfaceFixture
{
};

/** A game menu of the Goals item alone; notes the menu commands that reach the controller. */
class CGoalsMenuController : public CGameController
{
public:
	CGoalsMenuController()
	{
		gameMenu = new CMenuWindow;
		(void)gameMenu->AddItem(-1, 0, GameMenuGoals, nullptr, "translateMenuGameGoals");
	}
	~CGoalsMenuController() override { gameMenu->Release(); }
	CMenuWindow* GetMenuWindow() override { return gameMenu; }
	i32 OnPanelMessage(CWindow* window, i32 message, i32 id, u32 parameter) override
	{
		if (message == static_cast<i32>(MenuCommand))
		{
			commands.push_back(id);
		}
		return CGameController::OnPanelMessage(window, message, id, parameter);
	}
	CMenuWindow* gameMenu;
	std::vector<i32> commands;
};

/** The open briefing dialog among the top-level windows, or null. */
CDialog* OpenBriefingDialog()
{
	for (i32 i = 0; i < TopLevelWindows.Count(); ++i)
	{
		CDialog* dialog = dynamic_cast<CDialog*>(TopLevelWindows[i]);
		if (dialog && dialog->callback == BriefingDialogProc && dialog->IsOpen())
		{
			return dialog;
		}
	}
	return nullptr;
}

/** A left click pushed through the window manager at the middle of @p window. */
void ClickMiddleOf(CWindow* window)
{
	const i32 x = (window->rect.left + window->rect.right) / 2;
	const i32 y = (window->rect.top + window->rect.bottom) / 2;
	(void)DispatchLButtonDown(x, y, 0);
	(void)DispatchLButtonUp(x, y, 0);
	(void)DispatchLButtonClick(x, y, 0);
}

TEST_F(GameMenuTest, TheGoalsItemShowsTheBriefingOnItsGoalsTabAsTheControllersCommandDoes)
{
	CGoalsMenuController controller;
	GameController = &controller;
	ControllerDialogs.showBriefing = &ShowBriefingDialog;
	BriefingDialogFlags = 0;
	LoadLevel(0, 0, 0);
	CurrentLevel = LevelTable[0];
	// Whatever fails below, nothing of the test outlives it.
	struct SRestore
	{
		~SRestore()
		{
			if (CDialog* briefing = OpenBriefingDialog())
			{
				(void)briefing->Close(-1);
			}
			(void)CloseInterfaceWindows(0);
			(void)PauseGameThread(0);
			ControllerDialogs.showBriefing = nullptr;
			BriefingDialogFlags = 0;
			CurrentLevel = nullptr;
			GameController = nullptr;
		}
	} restore;
	ASSERT_EQ(OpenGameScreen(640, 480), 1);
	CMenuItem* goals = controller.gameMenu->items[0];
	ASSERT_EQ(goals->commandId, GameMenuGoals);
	ASSERT_TRUE(goals->menuState & MenuOpen);

	struct SCase
	{
		const char* path;
		bool fromMenu;
	};
	for (const SCase& c : {SCase{"the menu item on the bar", true}, SCase{"the controller's command", false}})
	{
		SCOPED_TRACE(c.path);
		controller.commands.clear();
		if (c.fromMenu)
		{
			goals->Update();
			ClickMiddleOf(goals);
			EXPECT_TRUE(controller.commands.empty()) << "the interface's callback handles the item itself";
		}
		else
		{
			EXPECT_EQ(controller.OnPanelMessage(nullptr, static_cast<i32>(MenuCommand), GameMenuGoals, 0), 1);
		}
		CDialog* briefing = OpenBriefingDialog();
		ASSERT_NE(briefing, nullptr);
		auto* tabs = dynamic_cast<CTabControl*>(briefing->GetControl(eBriefingTabsId));
		ASSERT_NE(tabs, nullptr);
		EXPECT_EQ(tabs->current, 1) << "the Goals tab";
		EXPECT_TRUE(BriefingDialogFlags & eBriefingOpen);
		(void)briefing->Close(-1);
		EXPECT_EQ(OpenBriefingDialog(), nullptr);
	}

	// Without the dialogs (a server, the editor's own program) the item shows nothing and nothing breaks.
	ControllerDialogs.showBriefing = nullptr;
	ClickMiddleOf(goals);
	EXPECT_EQ(OpenBriefingDialog(), nullptr);
	EXPECT_EQ(InterfaceDialogProc(Interface.topBar, MenuCommand, GameMenuGoals, 0), 1);
}
} // namespace

// The bar is too narrow for every text at its full width and the menu: the level name gives way, so that the menu
// covers none of the bar's buttons and texts.
TEST_F(GameMenuTest, TheMenuOnTheBarLeavesTheBarsButtonsAndTextsFree)
{
	CGoalsMenuController controller;
	GameController = &controller;
	LoadLevel(0, 0, 0);
	struct SRestore
	{
		~SRestore()
		{
			(void)CloseInterfaceWindows(0);
			GameController = nullptr;
		}
	} restore;
	for (const auto& [width, height] : {std::pair<i32, i32>{640, 480}, std::pair<i32, i32>{1024, 768}})
	{
		SCOPED_TRACE(width);
		ASSERT_EQ(OpenGameScreen(width, height), 1);
		CMenuItem* goals = controller.gameMenu->items[0];
		ASSERT_TRUE(goals->menuState & MenuOpen);
		const CRect item = goals->rect;
		EXPECT_GE(item.top, Interface.topBar->rect.top);
		EXPECT_LE(item.bottom, Interface.topBar->rect.bottom) << "the menu lies in the bar";
		for (i32 i = 0; i < Interface.topBar->controls.Count(); ++i)
		{
			const CControl* control = Interface.topBar->controls[i];
			const CRect r = control->rect;
			const bool overlap =
				r.left < item.right && item.left < r.right && r.top < item.bottom && item.top < r.bottom;
			EXPECT_FALSE(overlap) << "control " << control->id << " at " << r.left << ".." << r.right << ", menu at "
								  << item.left << ".." << item.right;
		}
		const CControl* name = Interface.topBar->GetControl(eIdLevelName);
		ASSERT_NE(name, nullptr) << "the level name stays on the bar";
		EXPECT_GT(name->rect.Width(), 0);
		EXPECT_LE(name->rect.right, item.left);
		(void)CloseInterfaceWindows(0);
		ResetInterfaceState();
	}
}
