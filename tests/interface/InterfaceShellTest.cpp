// The shell's modes, the views with their per-level cameras, the top bar's values and the game speed.

#include "InterfaceFixture.h"
#include "app/GameThread.h"
#include "app/SaveGame.h"
#include "app/Session.h"
#include "base/GameClock.h"
#include "base/TranslationTable.h"
#include "controller/GameController.h"
#include "engine/frame/Cursor.h"
#include "engine/frame/WorldRenderer.h"
#include "game/Player.h"
#include "gui/Dialog.h"
#include "gui/KeyboardState.h"
#include "gui/Menu.h"
#include "gui/MessageBox.h"
#include "gui/WindowManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/Control.h"
#include "gui/controls/ToolTip.h"
#include "interface/GameWindows.h"
#include "interface/panel/InterfacePanel.h"
#include "level/Minimap.h"
#include "net/GameSpeed.h"
#include "world/ShortcutTable.h"

#include <cstring>
#include <string>

#include <SDL.h>

namespace
{
class ShellTest : public CInterfaceFixture
{
};

TEST_F(ShellTest, WithNothingBuiltOnlyTheScreenSizeIsStored)
{
	EXPECT_EQ(InitInterface(800, 600, "InterfaceRIR", 0), 1);
	EXPECT_EQ(Interface.screenWidth, 800);
	EXPECT_EQ(Interface.screenHeight, 600);
	EXPECT_EQ(GetLookTable(23), nullptr) << "no set is loaded in mode 5";
	EXPECT_EQ(TopLevelWindows.Count(), 0);
}

TEST_F(ShellTest, ResourcesOnlyReloadsTheSetAndRecentresThePointerWithoutWindows)
{
	(void)InitInterface(640, 480, "", 0);
	InterfaceMode = 1;
	PointerX = 3;
	EXPECT_EQ(InitInterface(640, 480, "InterfaceRIR", 1), 1);
	EXPECT_NE(GetLookTable(35), nullptr) << "the set's GUI data is loaded";
	EXPECT_EQ(PointerX, 320 * 8);
	EXPECT_EQ(PointerY, 240 * 8);
	EXPECT_EQ(TopLevelWindows.Count(), 0);
}

// Only the first opening centres the pointer: a new screen or a load finds it where the player left it, and a screen
// of another size keeps it on the same place of the screen.
TEST_F(ShellTest, LaterOpeningsKeepThePointerWhereItWas)
{
	InterfaceMode = 1;
	ASSERT_EQ(InitInterface(640, 480, "InterfaceRIR", 1), 1);
	PointerX = 100 * 8 + 3;
	PointerY = 50 * 8;
	ASSERT_EQ(InitInterface(640, 480, "InterfaceRIR", 1), 1);
	EXPECT_EQ(PointerX, 100 * 8 + 3);
	EXPECT_EQ(PointerY, 50 * 8);
	ASSERT_EQ(InitInterface(1280, 960, "InterfaceRIR", 1), 1);
	EXPECT_EQ(PointerX / 8, 200);
	EXPECT_EQ(PointerY / 8, 100);
}

TEST_F(ShellTest, SetNamesOfTheGameScreen)
{
	EXPECT_STREQ(GameInterfaceSetName(""), "InterfaceRIR");
	EXPECT_STREQ(GameInterfaceSetName("Interface"), "InterfaceRIR");
	EXPECT_STREQ(GameInterfaceSetName("InterfaceLC"), "InterfaceLC");
}

TEST_F(ShellTest, ReturningToTheFrontEndRecordsTheGroupsMainScreen)
{
	struct SCase
	{
		u32 code;
		i32 previousMode;
		u32 recorded;
	};
	const SCase cases[] = {{0x45, 1, 0x42}, {0x99, 1, 0x84}, {0xA7, 1, 0xA3},
						   {0x21, 0, 0x22}, {0x45, 3, 0},    {0x07, 1, 0x07}};
	for (const SCase& c : cases)
	{
		EXPECT_EQ(FrontEndReturnCode(c.code, c.previousMode), c.recorded) << std::hex << c.code;
	}
}

TEST_F(ShellTest, GameScreenWindowsFollowTheLayout)
{
	ASSERT_EQ(OpenGameScreen(640, 480), 1);
	ASSERT_NE(Interface.topBar, nullptr);
	for (CDialog* window : {Interface.mapWindow, Interface.panelWindow, Interface.productionWindow,
							Interface.extraViewWindows[0], Interface.extraViewWindows[1], Interface.messageWindow})
	{
		EXPECT_NE(window, nullptr);
	}
	// The start layout: bar at the bottom (bit 3), panel on the right (side 1 of 0x9 is the bottom edge).
	const CRect bar = Interface.topBar->rect;
	EXPECT_EQ(bar.bottom, 480);
	EXPECT_EQ(bar.Height(), 24);
	EXPECT_EQ(bar.Width(), 640);
	// A layout with the panel on the right and the bar at the top puts the panel under the bar at the right edge.
	SetInterfaceLayout(0, 3, 0);
	ASSERT_NE(Interface.panelWindow, nullptr);
	EXPECT_EQ(Interface.topBar->rect.top, 0);
	EXPECT_EQ(Interface.panelWindow->rect.left, 640) << "the panel is hidden at start: slid out beyond the right edge";
	SetPanelVisible(1);
	EXPECT_EQ(InterfaceFlags & eFlagPanelShown, static_cast<u32>(eFlagPanelShown));
	EXPECT_NE(Interface.topBar->GetControl(eIdMapButton), nullptr);
	// With the panel on the right, Map and Panel sit at the right end of the bar, right of energy and money.
	const CControl* map = Interface.topBar->GetControl(eIdMapButton);
	const CControl* money = Interface.topBar->GetControl(eIdMoney);
	ASSERT_NE(money, nullptr);
	EXPECT_GT(map->rect.left, money->rect.right);
}

TEST_F(ShellTest, TheControllerWritesMoneyAndEnergyIntoTheTopBar)
{
	ASSERT_EQ(OpenGameScreen(640, 480), 1);
	InstallInterfaceHooks(nullptr);
	EXPECT_EQ(DialogCloseTextLine, &CloseTextLine) << "a modal dialog closes the text line";
	CGameController controller;
	CLevelPlayer* local = new CLevelPlayer;
	local->money = 1234;
	controller.localPlayer = local;
	GameController = &controller;
	controller.ResetResourceBarValues();
	controller.RefreshResourceBar();
	EXPECT_STREQ(Interface.topBar->GetControl(eIdMoney)->GetText()->Text(), "1234");
	EXPECT_STREQ(Interface.topBar->GetControl(eIdEnergy)->GetText()->Text(), "0");
	// The pause text goes to the message window's console field.
	controller.ShowPauseText(1);
	EXPECT_STRNE(Interface.messageWindow->GetControl(eIdConsoleField)->GetText()->Text(), "");
	GameController = nullptr;
	controller.localPlayer = nullptr;
	delete local;
	GetInterfaceBar = nullptr;
	InputEventHandler = nullptr;
	SetInterfaceDrawer(nullptr);
	SetCursorSource(CCursorSource());
	DialogSuspendViews = nullptr;
	DialogGameViewsRun = nullptr;
	DialogCloseTextLine = nullptr;
	MessageBoxPauseGame = nullptr;
	MessageBoxIsGamePaused = nullptr;
	SetSaveInterfaceHooks(SSaveInterfaceHooks());
	InterfaceFrameCounter = nullptr;
	InterfaceTimerFrame = nullptr;
}

TEST_F(ShellTest, TheMinimapDrawsIntoTheMapWindow)
{
	ASSERT_EQ(OpenGameScreen(640, 480), 1);
	// Built hidden, the control moves with its window when it slides in.
	(void)SetMapVisible(1);
	for (i32 frame = 0; frame < 200 && IsWindowSliding(Interface.mapWindow); ++frame)
	{
		(void)HandleSlidingWindows(Interface.topBar, DialogTimer, 0, 0);
	}
	EXPECT_EQ(Interface.mapWindow->rect.left, 0);
	auto* minimap = dynamic_cast<CMinimapControl*>(Interface.mapWindow->GetControl(eIdMinimap));
	ASSERT_NE(minimap, nullptr);
	const CRect inner = Interface.mapWindow->GetClientRect();
	EXPECT_EQ(minimap->rect.Width(), 128);
	EXPECT_EQ(minimap->rect.left - inner.left, inner.right - minimap->rect.right) << "centred";
	i32 width = 0;
	i32 height = 0;
	minimap->GetClientSize(width, height);
	EXPECT_EQ(width, minimap->GetClientRect().Width());
	// The map window is never thinner than the panel.
	EXPECT_GE(Interface.mapWindow->rect.Height(), GetPanelThickness(0));
	// A press without a minimap picture does not take the pointer.
	EXPECT_EQ(minimap->OnLButtonDown(minimap->rect.left + 5, minimap->rect.top + 5, 0), 1);
	EXPECT_FALSE(minimap->pressed);
}

TEST_F(ShellTest, TheMinimapScrollsWithItsBarsAndItsRightClickRecentresTheActiveView)
{
	ASSERT_EQ(InitMinimap("Interface\\Legend.tex", "Interface\\SideCols.tex"), 1);
	CLevelMap* level = LoadLevel(0, 0, 0);
	level->borderWidth = 0;
	level->mapFlags = 1;
	CPlayer player;
	player.ownBit = 1;
	ASSERT_EQ(OpenGameScreen(640, 480), 1);
	InstallControllerHookup();
	(void)SetMapVisible(1);
	for (i32 frame = 0; frame < 200 && IsWindowSliding(Interface.mapWindow); ++frame)
	{
		(void)HandleSlidingWindows(Interface.topBar, DialogTimer, 0, 0);
	}
	auto* minimap = dynamic_cast<CMinimapControl*>(Interface.mapWindow->GetControl(eIdMinimap));
	ASSERT_NE(minimap, nullptr);
	SetMinimapPlayer(&player);
	SetMinimapLevel(level);
	// The whole level fits at first: no bars.
	SetMinimapZoom(0);
	EXPECT_EQ(minimap->hScroll, nullptr);
	EXPECT_EQ(minimap->vScroll, nullptr);
	// Four pixels a cell: 256 pixels of map behind a window of about 128, a bar on each axis.
	SetMinimapZoom(4);
	ASSERT_NE(minimap->hScroll, nullptr);
	ASSERT_NE(minimap->vScroll, nullptr);
	i32 width = 0;
	i32 height = 0;
	minimap->GetClientSize(width, height);
	EXPECT_LT(width, minimap->rect.Width()) << "the vertical bar takes its room from the picture";
	EXPECT_EQ(minimap->hScroll->maximum, 64 - width / 4);
	// The bar moves the picture: the left edge shows cell 10.
	minimap->hScroll->position = 10;
	minimap->OnScrollX(10, 1);
	EXPECT_EQ(GetMinimapInfo().originX, 40);
	const i32 originY = GetMinimapInfo().originY;
	EXPECT_EQ(originY, 4 * minimap->vScroll->position) << "the bar shows where the picture stands";
	minimap->OnScrollY(5, 0);
	EXPECT_EQ(GetMinimapInfo().originY, originY) << "not while the bar is still moving";
	minimap->OnScrollY(5, 1);
	EXPECT_EQ(GetMinimapInfo().originY, 20);
	// A right click on cell (20, 12) of the picture: the main view goes there.
	const CRect inner = minimap->GetClientRect();
	i32 x0 = 0;
	i32 y0 = 0;
	i32 x1 = 0;
	i32 y1 = 0;
	ASSERT_EQ(MinimapPixelToCells(4 * 10 + 1, 4 * 7 + 1, x0, y0, x1, y1), level);
	CenterViewAt(0, (x0 + x1) / 2, (y0 + y1) / 2);
	const float expectedX = ViewCamera(0)->OriginX;
	const float expectedY = ViewCamera(0)->OriginY;
	CenterViewAt(0, 60, 60);
	ASSERT_NE(ViewCamera(0)->OriginX, expectedX);
	EXPECT_EQ(minimap->OnRButtonDown(inner.left + 41, inner.top + 29, 0), 1);
	ASSERT_TRUE(minimap->pressed);
	EXPECT_EQ(minimap->OnRButtonUp(inner.left + 41, inner.top + 29, 0), 1);
	EXPECT_EQ(ViewCamera(0)->OriginX, expectedX);
	EXPECT_EQ(ViewCamera(0)->OriginY, expectedY);

	// The view goes into the tunnels of the level the minimap shows: the minimap is drawn again for the player as
	// it is now (its allies' marks, asked for since).
	level->mapFlags |= MinimapAllyMarks;
	player.allyMask = 0x0004;
	EXPECT_EQ(GetMinimapInfo().shownOwners & 0x0004, 0);
	ASSERT_EQ(ApplyViewLevel(0, Interface.activeView), 1);
	EXPECT_EQ(GetMinimapInfo().shownOwners & 0x0004, 0x0004);
	RemoveControllerHookup();
	ClearMinimapPlayer();
	ClearMinimapLevel();
	FreeMinimap();
}

TEST_F(ShellTest, SideWindowsSlideOneAfterAnother)
{
	InterfaceFlags |= eFlagPanelShown | eFlagProductionShown;
	ASSERT_EQ(OpenGameScreen(640, 480), 1);
	const i32 panelLength = Interface.panelWindow->rect.Width();
	// Steps the timer until nothing moves; the order in which the windows moved, each once per slide.
	auto run = []()
	{
		std::string order;
		for (i32 frame = 0; frame < 2000; ++frame)
		{
			char moving = 0;
			moving = IsWindowSliding(Interface.mapWindow) ? 'M' : moving;
			moving = IsWindowSliding(Interface.panelWindow) ? 'P' : moving;
			moving = IsWindowSliding(Interface.productionWindow) ? 'R' : moving;
			if (moving && (order.empty() || order.back() != moving))
			{
				order += moving;
			}
			if (!moving && frame > 0)
			{
				break;
			}
			(void)HandleSlidingWindows(Interface.topBar, DialogTimer, 0, 0);
		}
		return order;
	};
	(void)SetMapVisible(1);
	EXPECT_EQ(run(), "RPMPR") << "production out, panel out, map in, panel and production back in";
	for (CDialog* window : {Interface.mapWindow, Interface.panelWindow, Interface.productionWindow})
	{
		EXPECT_TRUE(IsWindowShown(window));
	}
	EXPECT_LT(Interface.panelWindow->rect.Width(), panelLength) << "rebuilt shorter, beside the map";
	// Hiding the panel takes the production window out first; it comes back without the panel's room.
	const i32 productionLength = Interface.productionWindow->rect.Height();
	(void)SetPanelVisible(0);
	EXPECT_EQ(run(), "RPR");
	EXPECT_FALSE(IsWindowShown(Interface.panelWindow));
	EXPECT_TRUE(IsWindowShown(Interface.productionWindow));
	EXPECT_GT(Interface.productionWindow->rect.Height(), productionLength);
}

TEST_F(ShellTest, TheMapEditorsBarHasNoResearchOrMoney)
{
	(void)InitInterface(640, 480, "InterfaceRIR", 0);
	InterfaceMode = 3;
	ASSERT_EQ(InitInterface(640, 480, "InterfaceRIR", 0), 1);
	for (i32 id : {eIdResearchButton, eIdConstructorButton, eIdEnergy, eIdMoney})
	{
		EXPECT_EQ(Interface.topBar->GetControl(id), nullptr) << id;
	}
	EXPECT_NE(Interface.topBar->GetControl(eIdNextLandButton), nullptr) << "slot 0 is empty";
	LoadLevel(0, 0, 0);
	ASSERT_EQ(RebuildTopBar(), 1);
	EXPECT_EQ(Interface.topBar->GetControl(eIdNextLandButton), nullptr) << "one level, in slot 0";
}

TEST_F(ShellTest, EachViewKeepsACameraPerLevel)
{
	LoadLevel(0, 0, 0);
	CLevelMap* second = LoadLevel(1, 128, 64);
	InterfaceMode = 1;
	CreateInterfaceViews();
	ASSERT_NE(Interface.views[0], nullptr);
	EXPECT_EQ(Cameras.Count(), 6) << "three views x two levels";
	EXPECT_EQ(Interface.activeView, 0);
	EXPECT_EQ(GetViewLevelSlot(0), 0);
	Cameras[Interface.views[0]->CurrentCamera()].X = 20.0f;
	ASSERT_EQ(SwitchViewToLevel(second, 0, 0), 1);
	EXPECT_EQ(GetViewLevelSlot(0), 1);
	EXPECT_FLOAT_EQ(ViewCamera(0)->X, 160.0f) << "centred on the second level";
	ASSERT_EQ(SwitchViewToLevel(LevelTable[0], 0, 0), 1);
	EXPECT_NEAR(ViewCamera(0)->X, 20.0f, 1.0f) << "back where it looked before";
}

// The game screen opens on the local player's start point, not on the middle of the level, which the fog hides; the
// player's other levels, and a level without a start point for the player, open on their middle.
TEST_F(ShellTest, TheMainViewStartsOnTheLocalPlayersStartPoint)
{
	CLevelMap* home = LoadLevel(0, 0, 0);
	CLevelMap* second = LoadLevel(1, 128, 64);
	home->description.startPoints[3] = {26, 40, CStartPoint::eSet};
	home->description.startPoints[0] = {40, 40, CStartPoint::eSet}; // another player's
	second->description.startPoints[3] = {5, 6, 0};                 // not set
	CGameController controller;
	CLevelPlayer* local = new CLevelPlayer;
	local->levelMap = home;
	local->playerNumber = 3;
	controller.localPlayer = local;
	GameController = &controller;
	InterfaceMode = 1;
	CreateInterfaceViews();
	ASSERT_NE(Interface.views[0], nullptr);
	EXPECT_EQ(GetViewLevelSlot(0), 0);
	EXPECT_FLOAT_EQ(ViewCamera(0)->X, 26.0f);
	EXPECT_FLOAT_EQ(ViewCamera(0)->Y, 40.0f);
	ASSERT_EQ(SwitchViewToLevel(second, 0, 0), 1);
	EXPECT_FLOAT_EQ(ViewCamera(0)->X, 160.0f) << "no start point of the player there: the middle";
	EXPECT_FLOAT_EQ(ViewCamera(0)->Y, 96.0f);
	GameController = nullptr;
	controller.localPlayer = nullptr;
	local->levelMap = nullptr;
	delete local;
}

TEST_F(ShellTest, ClosedLevelsAndRemovedLevels)
{
	LoadLevel(0, 0, 0);
	CLevelMap* second = LoadLevel(1, 128, 64);
	InterfaceMode = 1;
	CreateInterfaceViews();
	ASSERT_EQ(SwitchViewToLevel(second, 0, 0), 1);
	// A level added while the game runs gets a camera in all three views without moving any view.
	CLevelMap* third = LoadLevel(2, 0, 128);
	AddLevelToViews(third);
	EXPECT_EQ(Cameras.Count(), 9);
	EXPECT_EQ(GetViewLevelSlot(0), 1);
	// Unloading the shown level moves the view to the lowest other open level; the cameras stay dense.
	EXPECT_EQ(RemoveLevelFromViews(second), Interface.views[0]);
	EXPECT_EQ(GetViewLevelSlot(0), 0);
	EXPECT_EQ(Cameras.Count(), 6);
	for (i32 view = 0; view < 3; ++view)
	{
		for (const CViewCamera* entry : Interface.views[view]->entries)
		{
			if (entry)
			{
				EXPECT_LT(entry->cameraIndex, Cameras.Count());
			}
		}
	}
	EXPECT_EQ(RemoveLevelFromViews(LevelTable[0]), Interface.views[0]);
	EXPECT_EQ(GetViewLevelSlot(0), 2);
	EXPECT_EQ(RemoveLevelFromViews(third), nullptr) << "the last level takes the views with it";
	EXPECT_EQ(Interface.activeView, -1);
	EXPECT_EQ(Cameras.Count(), 0);
}

TEST_F(ShellTest, LevelsThatComeAndGoDuringAGameReachTheViews)
{
	// The session's level notices reach the views through the interface's hookup, as in the program.
	InstallControllerHookup();
	InstallSessionHooks();
	LoadLevel(0, 0, 0);
	CLevelMap* second = LoadLevel(1, 128, 64);
	InterfaceMode = 1;
	CreateInterfaceViews();
	ASSERT_EQ(SwitchViewToLevel(second, 0, 0), 1);
	CLevelMap* third = new CLevelMap;
	third->x0 = 0;
	third->y0 = 128;
	third->x1 = 64;
	third->y1 = 192;
	ASSERT_EQ(AddLevel(third, 2, -1), 1);
	EXPECT_EQ(Cameras.Count(), 9) << "the added level has a camera in every view";
	RemoveLevel(1);
	EXPECT_EQ(GetViewLevelSlot(0), 0) << "the view of the removed level moved on";
	EXPECT_EQ(Cameras.Count(), 6);
	RemoveLevel(0);
	RemoveLevel(2);
	EXPECT_EQ(Interface.views[0], nullptr) << "the last level takes the views with it";
	EXPECT_EQ(Cameras.Count(), 0);
	LevelTableHooks = SLevelTableHooks{};
	RemoveControllerHookup();
}

TEST_F(ShellTest, SwappingViewsExchangesTheirCameras)
{
	LoadLevel(0, 0, 0);
	LoadLevel(1, 128, 64);
	InterfaceMode = 1;
	CreateInterfaceViews();
	ASSERT_EQ(SwitchViewToLevel(LevelTable[1], 2, 0), 1);
	const i32 mainCamera = Interface.views[0]->CurrentCamera();
	const i32 extraCamera = Interface.views[2]->CurrentCamera();
	SwapViews(2, 0);
	EXPECT_EQ(Interface.views[0]->CurrentCamera(), extraCamera);
	EXPECT_EQ(Interface.views[2]->CurrentCamera(), mainCamera);
	EXPECT_EQ(GetViewLevelSlot(0), 1);
	EXPECT_EQ(GetViewLevelSlot(2), 0);
}

TEST_F(ShellTest, SuspendedViewsComeBackWithTheirActiveView)
{
	LoadLevel(0, 0, 0);
	ASSERT_EQ(OpenGameScreen(640, 480), 1);
	(void)SetExtraViewsVisible(1);
	SetActiveView(1);
	SuspendGameViews(1);
	for (const CInterfaceView* view : Interface.views)
	{
		EXPECT_EQ(view->enabled, 0);
	}
	SuspendGameViews(0);
	EXPECT_EQ(Interface.activeView, 1);
	EXPECT_EQ(Interface.views[2]->enabled, 1);
	// Hiding the extra views while one of them is active makes the main view active.
	SetActiveView(2);
	(void)SetExtraViewsVisible(0);
	EXPECT_EQ(Interface.activeView, 0);
	EXPECT_EQ(Interface.views[1]->enabled, 0);
}

TEST_F(ShellTest, ViewsShareTheAreaLeftByTheWindows)
{
	LoadLevel(0, 0, 0);
	ASSERT_EQ(OpenGameScreen(640, 480), 1);
	const CRect main = GetViewRect(0);
	EXPECT_EQ(main.bottom, Interface.topBar->rect.top) << "the bar at the bottom ends the views";
	EXPECT_EQ(main.top, 0);
	(void)SetExtraViewsVisible(1);
	const CRect bar1 = Interface.extraViewWindows[0]->rect;
	EXPECT_EQ(GetViewRect(0).right, bar1.left) << "a bottom panel: bar 1 stands between main and extra views";
	EXPECT_EQ(GetViewRect(1).left, bar1.right);
	EXPECT_EQ(GetViewRect(2).left, bar1.right);
	EXPECT_EQ(GetViewRect(1).bottom, Interface.extraViewWindows[1]->rect.top);
}

TEST_F(ShellTest, CompassSizeFollowsTheViewArea)
{
	LoadLevel(0, 0, 0);
	InterfaceMode = 1;
	CreateInterfaceViews();
	Interface.views[0]->rect = {0, 0, 640, 400};
	LayoutCompass(0);
	EXPECT_EQ(Interface.compassRect.Width(), 84);
	EXPECT_EQ(Interface.compassRect.right, 640);
	EXPECT_EQ(Interface.compassRect.top, 0);
}

TEST_F(ShellTest, GameSpeedSteps)
{
	const i32 saved = GameMode;
	GameMode = eModeCustom;
	struct SCase
	{
		i32 start;
		i32 (*step)();
		i32 result;
	};
	const SCase cases[] = {{48, &SpeedUpGame, 50}, {20, &SpeedUpGame, 25}, {7, &SlowDownGame, 5},
						   {12, &SlowDownGame, 7}, {3, &SlowDownGame, 5},  {33, &ResetGameSpeed, 20}};
	for (const SCase& c : cases)
	{
		SetTickRate(static_cast<u32>(c.start));
		EXPECT_EQ(c.step(), c.result) << c.start;
	}
	GameMode = eModeNetwork;
	SetTickRate(48);
	EXPECT_EQ(SpeedUpGame(), 48) << "a network game keeps its rate";
	EXPECT_EQ(SlowDownGameNow(), 43) << "the orders that every machine runs change it";
	EXPECT_EQ(PauseGame(1), eModeNetwork);
	SetTickRate(20);
	GameMode = saved;
}

TEST_F(ShellTest, EndingTheMissionWaitsForTheNextTimer)
{
	ASSERT_EQ(OpenGameScreen(640, 480), 1);
	EXPECT_EQ(EndMissionWithMessage(nullptr), 1);
	EXPECT_EQ(Interface.pendingFrontEnd, 0);
	EXPECT_EQ(InterfaceDialogProc(Interface.topBar, DialogTimer, 0, 0), 1);
	EXPECT_EQ(Interface.pendingFrontEnd, 1);
	EXPECT_EQ(Interface.endMissionAnswer, -1);
	// Another answer (No) leaves the game running.
	Interface.pendingFrontEnd = 0;
	Interface.endMissionAnswer = 7;
	(void)InterfaceDialogProc(Interface.topBar, DialogTimer, 0, 0);
	EXPECT_EQ(Interface.pendingFrontEnd, 0);
	EXPECT_EQ(Interface.endMissionAnswer, -1);
}

// The End question stands the game still until it is answered; a game that was paused before stays paused. The game
// once ran on behind the question.
TEST_F(ShellTest, TheEndQuestionPausesTheGameUntilItIsAnswered)
{
	const i32 savedMode = GameMode;
	GameMode = eModeCustom;
	MessageBoxPauseGame = &PauseGame;
	MessageBoxIsGamePaused = [] { return static_cast<i32>(IsGamePaused()); };
	ASSERT_EQ(OpenGameScreen(640, 480), 1);
	for (const bool pausedBefore : {false, true})
	{
		(void)PauseGameThread(pausedBefore ? 1 : 0);
		ASSERT_EQ(InterfaceDialogProc(Interface.topBar, MenuCommand, 8202, 0), 1);
		auto* question = dynamic_cast<CDialog*>(FocusWindow);
		ASSERT_NE(question, nullptr) << "the end question";
		EXPECT_TRUE(IsGamePaused()) << "while the question is open; paused before: " << pausedBefore;
		const CControl* no = question->GetControl(MessageBoxNo);
		ASSERT_NE(no, nullptr);
		const i32 x = (no->rect.left + no->rect.right) / 2;
		const i32 y = (no->rect.top + no->rect.bottom) / 2;
		(void)DispatchLButtonDown(x, y, 0);
		(void)DispatchLButtonUp(x, y, 0);
		EXPECT_EQ(Interface.endMissionAnswer, MessageBoxNo);
		EXPECT_EQ(IsGamePaused() != 0, pausedBefore) << "after No; paused before: " << pausedBefore;
		Interface.endMissionAnswer = -1;
	}
	(void)PauseGameThread(0);
	MessageBoxPauseGame = nullptr;
	MessageBoxIsGamePaused = nullptr;
	GameMode = savedMode;
}

/** A controller whose game menu the test builds. */
class CMenuController : public CGameController
{
public:
	CMenuController()
	{
		gameMenu = new CMenuWindow;
		(void)gameMenu->AddItem(-1, 0, 8202, nullptr, "translateMenuEnd");
		(void)gameMenu->AddItem(-1, 0, 8201, nullptr, "translateMenuOptions");
	}
	~CMenuController() override { gameMenu->Release(); }
	CMenuWindow* GetMenuWindow() override { return gameMenu; }
	CMenuWindow* gameMenu;
};

TEST_F(ShellTest, TopBarToolTipsNameTheButtonAndItsKey)
{
	BuildShortcutIndex();
	ResetKeyBindings();
	const i32 record = FindShortcutRecord(200);
	ASSERT_GE(record, 0);
	KeyBindings[record] = {1, 0x32, 0};
	const i32 tunnels = FindShortcutRecord(202);
	ASSERT_GE(tunnels, 0);
	ASSERT_NE(tunnels, record);
	KeyBindings[tunnels] = {1, 0, 0};
	ASSERT_EQ(OpenGameScreen(640, 480), 1);
	auto tipOf = [](i32 id) -> std::string
	{
		const CControl* control = Interface.topBar->GetControl(id);
		return control && control->toolTip ? control->toolTip->text.Text() : "<none>";
	};
	const std::string map = tipOf(eIdMapButton);
	const size_t lineBreak = map.find('\n');
	ASSERT_NE(lineBreak, std::string::npos) << map;
	EXPECT_EQ(map.substr(0, lineBreak), Translate("translateInterfaceBarMap"));
	EXPECT_GT(map.size(), lineBreak + 1) << "the bound key's name";
	EXPECT_EQ(tipOf(eIdTunnelsButton), Translate("translateInterfaceBarTunnels")) << "no key, no second line";
	EXPECT_EQ(tipOf(eIdMoney), Translate("translateInterfaceBarMoney"));
	EXPECT_EQ(tipOf(eIdLevelName), "<none>");

	ShowOtherToolTips = 0;
	ASSERT_EQ(RebuildTopBar(), 1);
	EXPECT_EQ(tipOf(eIdMapButton), "<none>") << "the option leaves the bar without tips";
	ShowOtherToolTips = 1;
	ResetKeyBindings();
}

TEST_F(ShellTest, TheGameMenuHangsOnTheBarAndItsCommandsReachTheInterface)
{
	CMenuController controller;
	GameController = &controller;
	for (i32 barAtBottom : {0, 1})
	{
		SetInterfaceLayout(barAtBottom, 3, 0);
		ASSERT_EQ(OpenGameScreen(640, 480), 1);
		const CRect bar = Interface.topBar->rect;
		const CRect energy = Interface.topBar->GetControl(eIdEnergy)->rect;
		CMenuItem* end = controller.gameMenu->items[0];
		ASSERT_TRUE(end->menuState & MenuOpen) << barAtBottom;
		EXPECT_GE(end->rect.top, bar.top);
		EXPECT_LE(end->rect.bottom, bar.bottom);
		EXPECT_LE(end->rect.right, energy.left) << "next in the right-hand flow";
		EXPECT_LT(end->rect.left, controller.gameMenu->items[1]->rect.left)
			<< "the items in their order, the first leftmost";
	}
	// Choosing End asks first; the answer ends the mission at the next timer.
	CMenuItem* end = controller.gameMenu->items[0];
	const i32 x = (end->rect.left + end->rect.right) / 2;
	const i32 y = (end->rect.top + end->rect.bottom) / 2;
	end->Update();
	(void)DispatchLButtonDown(x, y, 0);
	(void)DispatchLButtonUp(x, y, 0);
	(void)DispatchLButtonClick(x, y, 0);
	auto* question = dynamic_cast<CDialog*>(FocusWindow);
	ASSERT_NE(question, nullptr) << "the end question";
	EXPECT_NE(question, Interface.topBar);
	// Closing the game screen takes the menu off the screen; the controller keeps it.
	(void)CloseInterfaceWindows(0);
	EXPECT_FALSE(end->menuState & MenuOpen);
	EXPECT_EQ(controller.gameMenu->items.Count(), 2);
	GameController = nullptr;
}
/** The top bar over SDL input: the pointer is moved by pushed motion events, as a player moves the mouse. */
class TopBarHover : public ShellTest
{
protected:
	void SetUp() override
	{
		ShellTest::SetUp();
		ASSERT_EQ(InitDirectInput(), 1);
		ASSERT_EQ(AcquireInput(1), 1);
		SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
		savedOption = ShowOtherToolTips;
		ShowOtherToolTips = 1;
		LoadLevel(0, 0, 0);
	}

	void TearDown() override
	{
		ShowOtherToolTips = savedOption;
		MouseSpeed = 1.0f;
		(void)ShutdownInput();
		ShellTest::TearDown();
	}

	/** Moves the pointer to pixel (@p x, @p y) by one pushed motion event, then runs @p frames frames of timers. */
	void HoverAt(i32 x, i32 y, i32 frames)
	{
		// One motion unit moves the pointer by the speed times the resolution factor in 1/8 pixels.
		MouseSpeed = 1.0f / MouseResolutionFactor;
		SDL_Event event = {};
		event.type = SDL_MOUSEMOTION;
		event.motion.xrel = x * 8 - PointerX;
		event.motion.yrel = y * 8 - PointerY;
		ASSERT_EQ(SDL_PushEvent(&event), 1);
		ASSERT_EQ(PollInput(), 0);
		ASSERT_EQ(PointerX, x * 8);
		ASSERT_EQ(PointerY, y * 8);
		for (i32 i = 0; i < frames; ++i)
		{
			(void)BroadcastTimer(++frame);
		}
	}

	static i32 ToolTipsListed()
	{
		i32 count = 0;
		for (i32 i = 0; i < TopLevelWindows.Count(); ++i)
		{
			count += dynamic_cast<CToolTip*>(TopLevelWindows[i]) ? 1 : 0;
		}
		return count;
	}

	i32 savedOption = 1;
	u32 frame = 500;
};

TEST_F(TopBarHover, ALevelNameCutOffByTheBarShowsWholeInATipWhileThePointerRestsOnIt)
{
	const char* longName = "Across the frozen wastes beyond the northern marshes";
	LevelTable[0]->name = longName;
	ASSERT_EQ(OpenGameScreen(640, 480), 1);
	CControl* label = Interface.topBar->GetControl(eIdLevelName);
	ASSERT_NE(label, nullptr);
	EXPECT_STREQ(label->GetText()->Text(), longName);

	// The texts of the bar take no mouse: their tips show all the same while the pointer rests on them.
	struct SHover
	{
		i32 id;
		std::string tip;
	};
	const SHover hovers[] = {{eIdLevelName, longName}, {eIdMoney, Translate("translateInterfaceBarMoney")}};
	for (const SHover& c : hovers)
	{
		SCOPED_TRACE(c.id);
		CControl* control = Interface.topBar->GetControl(c.id);
		ASSERT_NE(control, nullptr);
		CToolTip* tip = control->toolTip;
		ASSERT_NE(tip, nullptr);
		const i32 x = control->rect.left + 3;
		const i32 y = (control->rect.top + control->rect.bottom) / 2;
		HoverAt(x, y, 1);
		EXPECT_TRUE(tip->state & ToolTipHidden) << "the rest has only begun";
		HoverAt(x, y, 1);
		EXPECT_FALSE(tip->state & ToolTipHidden) << "shown after the rest";
		EXPECT_EQ(tip->text.Text(), c.tip);
		EXPECT_EQ(tip->rect.left, x) << "beside the pointer";
		HoverAt(320, 200, 1);
		EXPECT_TRUE(tip->state & ToolTipHidden) << "the pointer left";
	}

	// A name that fits needs no tip: the old one leaves the label and the window manager's list; a long name shown
	// again brings one tip back, however often it is shown; with the option off there is none.
	const i32 withTip = ToolTipsListed();
	struct SName
	{
		const char* name;
		i32 option;
		i32 shows;
		i32 tips;
	};
	const SName names[] = {{"Hill", 1, 1, withTip - 1}, {longName, 1, 2, withTip}, {longName, 0, 1, withTip - 1}};
	for (const SName& c : names)
	{
		SCOPED_TRACE(std::string(c.name) + (c.option ? "" : ", tips off"));
		ShowOtherToolTips = c.option;
		LevelTable[0]->name = c.name;
		for (i32 i = 0; i < c.shows; ++i)
		{
			ShowLevelName();
		}
		EXPECT_STREQ(label->GetText()->Text(), c.name);
		EXPECT_EQ(ToolTipsListed(), c.tips);
		EXPECT_EQ(label->toolTip != nullptr, c.tips == withTip);
		if (label->toolTip)
		{
			EXPECT_STREQ(label->toolTip->text.Text(), longName);
		}
	}
}
} // namespace
