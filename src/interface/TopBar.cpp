#include "base/GameClock.h"
#include "base/GameMode.h"
#include "base/GameTick.h"
#include "base/TranslationTable.h"
#include "controller/ConsoleLines.h"
#include "controller/ControllerDialogs.h"
#include "controller/GameController.h"
#include "controller/MissionStatistics.h"
#include "engine/view/View.h"
#include "gui/Dialog.h"
#include "gui/Font.h"
#include "gui/LookTable.h"
#include "gui/Menu.h"
#include "gui/MessageBox.h"
#include "gui/VideoPlayer.h"
#include "gui/WindowManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/Control.h"
#include "gui/controls/ToolTip.h"
#include "interface/FrontEnd.h"
#include "interface/GameWindows.h"
#include "interface/Interface.h"
#include "interface/MessageList.h"
#include "interface/OptionsDialogOpener.h"
#include "interface/panel/InterfacePanel.h"
#include "interface/panel/PanelPages.h"
#include "level/LevelMap.h"
#include "scriptapi/CampaignState.h"
#include "scriptapi/MissionScript.h"
#include "world/ShortcutTable.h"

#include <algorithm>
#include <string>
#include <vector>

i32 (*InterfaceKeyCommand)(i32 command) = nullptr;
void (*OptionsDialogOpener)() = nullptr;

namespace
{
constexpr u32 CheckButtonStyle = 0x90000003;
constexpr u32 PushButtonStyle = 0x90000000;
constexpr u32 CentredTextStyle = 0x90000201;
/** Button sets of the message box. */
constexpr u32 ButtonSetOk = 0;
constexpr u32 ButtonSetYesNo = 4;

/** One control of the bar's flows. */
struct STopBarControl
{
	i32 id;
	i32 table;
	bool check;
	i32 textWidthInW;             ///< texts: their width in advances of "W"; 0 for buttons
	const char* tipKey = nullptr; ///< the tool tip's translation key; null for none
	i32 shortcut = -1;            ///< the keyboard shortcut whose key the tip names; -1 for none
};

/** Gives @p control a tool tip of @p text over its rectangle. */
void AttachToolTip(CControl* control, const char* text)
{
	// A static text never takes the mouse: the pointer over it is over the bar, so its tip waits for the bar there.
	CWindow* under = dynamic_cast<CStatic*>(control) ? static_cast<CWindow*>(control->owner) : control;
	CToolTip* tip = new CToolTip;
	if (tip->Create(text, control->rect, 0, nullptr, nullptr, under))
	{
		control->SetToolTip(tip);
	}
	tip->Release();
}

/** The tool tip of @p control: its translated text, then on a line of its own the key of its shortcut when one is
 * bound. */
void AddToolTip(CControl* made, const STopBarControl& control)
{
	if (!control.tipKey || !ShowOtherToolTips)
	{
		return;
	}
	CCountedString text = Translate(control.tipKey);
	if (control.shortcut >= 0)
	{
		AppendShortcutText(text, control.shortcut, 0);
	}
	AttachToolTip(made, text.Text());
}

/** Takes the items of the game menu (and of its popups) off the screen; the controller keeps the menu. */
void TakeDownMenu(CMenuItem* item, bool root)
{
	if (item->menuState & MenuOpen)
	{
		RemoveTopLevelWindow(item);
		(void)item->Close();
	}
	if (root || (item->menuState & MenuPopup))
	{
		for (CMenuItem* child : static_cast<CMenuWindow*>(item)->items)
		{
			TakeDownMenu(child, false);
		}
	}
}

/** The game menu's commands go to the interface's callback as the top bar's. */
i32 GameMenuProc(CMenuWindow*, u32 type, i32 id, u32 parameter)
{
	if (type == MenuCommand && Interface.topBar)
	{
		return InterfaceDialogProc(Interface.topBar, type, id, parameter);
	}
	return 1;
}

/** The width of a control of look table @p table: the look's fixed width, texts by their font's "W". */
i32 ControlWidth(const STopBarControl& control, i32 height)
{
	CLookTable* table = GetLookTable(control.table);
	if (control.textWidthInW)
	{
		const CFont* font = LookTableFont(table);
		return font ? MeasureText("W", 0, *font, 0, nullptr).width * control.textWidthInW
					: height * control.textWidthInW;
	}
	return table && table->width > 0 ? table->width : height;
}

/** Makes control @p control of the bar at @p rect; a control that cannot be made is left out. */
void MakeControl(CDialog* bar, const STopBarControl& control, const CRect& rect)
{
	CLookTable* table = GetLookTable(control.table);
	if (!table)
	{
		return;
	}
	if (control.textWidthInW)
	{
		CStatic* text = new CStatic;
		if (text->Create(bar, rect, CentredTextStyle, control.id, "", table, ControlPixelLayout))
		{
			AddToolTip(text, control);
		}
		text->Release();
		return;
	}
	CButton* button = new CButton;
	if (button->Create(bar, rect, control.check ? CheckButtonStyle : PushButtonStyle, control.id, "", table,
					   ControlPixelLayout))
	{
		const bool pressed = (control.id == eIdMapButton && (InterfaceFlags & eFlagMapShown)) ||
							 (control.id == eIdPanelButton && (InterfaceFlags & eFlagPanelShown)) ||
							 (control.id == eIdViewButton && (InterfaceFlags & eFlagExtraViews));
		button->SetCheck(pressed ? 1 : 0);
		AddToolTip(button, control);
	}
	button->Release();
}

bool NetworkGamePaused()
{
	return GameMode == eModeNetwork && IsNetworkGamePaused();
}

void SetButtonPressed(i32 id, i32 pressed)
{
	if (Interface.topBar)
	{
		if (auto* button = static_cast<CButton*>(Interface.topBar->GetControl(id)))
		{
			button->SetCheck(pressed);
		}
	}
}

} // namespace

void DetachGameMenu()
{
	if (CMenuWindow* menu = GameController ? GameController->GetMenuWindow() : nullptr)
	{
		TakeDownMenu(menu, true);
	}
}

void SetTopBarButton(i32 id, i32 pressed)
{
	SetButtonPressed(id, pressed);
}

void SetTopBarLevelName(const char* name)
{
	CControl* label = Interface.topBar ? Interface.topBar->GetControl(eIdLevelName) : nullptr;
	if (!label)
	{
		return;
	}
	label->SetText(name);
	// The tip of the name shown before goes, whether or not the new name needs one.
	if (CToolTip* old = label->toolTip)
	{
		old->Remove();
		label->SetToolTip(nullptr);
	}
	const CFont* font = LookTableFont(label->lookTable);
	if (ShowOtherToolTips && font && MeasureText(name, 0, *font, 0, nullptr).width > label->rect.Width())
	{
		AttachToolTip(label, name);
	}
}

i32 CreateTopBar()
{
	CLookTable* look = GetLookTable(23);
	const i32 height = look && look->height > 0 ? look->height : 0;
	const i32 width = Interface.screenWidth;
	const bool bottom = (InterfaceFlags & eFlagBarAtBottom) != 0;
	const CRect rect =
		bottom ? CRect{0, Interface.screenHeight - height, width, Interface.screenHeight} : CRect{0, 0, width, height};
	CDialog* bar = new CDialog;
	if (!look || height <= 0 || !bar->Create(0x10400001, rect, look))
	{
		bar->Release();
		return 0;
	}
	ReplaceSlot(Interface.topBar, bar);
	bar->Release();
	(void)bar->Run(&InterfaceDialogProc, 0, 0, 0);
	const CRect inner = bar->GetClientRect();
	const i32 h = inner.Height();
	const i32 gap = h / 2;
	i32 leftX = inner.left + gap;
	i32 rightX = inner.right - gap;
	// The right-hand flow is placed first and the game menu after it, so that the left-hand flow knows the room
	// that is left: the level name gives up width (its tool tip then shows it whole) rather than the menu covering
	// the buttons after it.
	auto placeRight = [&](const STopBarControl& control)
	{
		const i32 w = ControlWidth(control, h);
		MakeControl(bar, control, {rightX - w, inner.top, rightX, inner.bottom});
		rightX -= w + gap;
	};
	const i32 side = static_cast<i32>(InterfaceFlags & eFlagSideMask);
	const bool sideButtonsRight = side == 3 || (side < 2 && (InterfaceFlags & eFlagFarEnd));
	const STopBarControl map{eIdMapButton, 27, true, 0, "translateInterfaceBarMap", 200};
	const STopBarControl panel{eIdPanelButton, 28, true, 0, "translateInterfaceBarPanel", 201};
	std::vector<STopBarControl> left;
	for (const STopBarControl& control : {map, panel})
	{
		if (sideButtonsRight)
		{
			placeRight(control);
		}
		else
		{
			left.push_back(control);
		}
	}
	if (InterfaceMode <= eModeNetwork)
	{
		placeRight({eIdEnergy, 24, false, 7, "translateInterfaceBarEnergy"});
		placeRight({eIdMoney, 24, false, 7, "translateInterfaceBarMoney"});
	}
	// The controller's game menu at the next place of the right-hand flow, opening away from the screen's edge.
	if (CMenuWindow* menu = GameController ? GameController->GetMenuWindow() : nullptr)
	{
		CRect place{leftX, inner.top, rightX, inner.bottom};
		if (menu->Open(place, &GameMenuProc, bottom ? 3 : 1, 0))
		{
			rightX = std::min(rightX, place.left - gap);
		}
	}
	i32 levels = 0;
	for (CLevelMap* level : LevelTable)
	{
		levels += level ? 1 : 0;
	}
	if (levels > 1 || !LevelTable[0])
	{
		left.push_back({eIdNextLandButton, 25, false, 0, "translateInterfaceBarNextLand", 203});
	}
	left.push_back({eIdLevelName, 24, false, 10});
	left.push_back({eIdTunnelsButton, 26, true, 0, "translateInterfaceBarTunnels", 202});
	left.push_back({eIdViewButton, 29, true, 0, "translateInterfaceBarView", 204});
	if (InterfaceMode <= eModeNetwork)
	{
		left.push_back({eIdResearchButton, 57, false, 0, "translateInterfaceBarResearch", 139});
		left.push_back({eIdConstructorButton, 58, false, 0, "translateInterfaceBarConstructor", 138});
	}
	// The level name takes the room the others leave: the longer names of the shipped levels need more than its
	// measure of ten W's at some screen sizes.
	i32 others = 0;
	for (const STopBarControl& control : left)
	{
		others += control.id == eIdLevelName ? 0 : ControlWidth(control, h) + gap;
	}
	// Measured from the flow's start: the controls before the name are among the others.
	const i32 room = std::max(0, rightX - leftX - others);
	for (const STopBarControl& control : left)
	{
		i32 w = ControlWidth(control, h);
		if (control.id == eIdLevelName)
		{
			w = room;
		}
		MakeControl(bar, control, {leftX, inner.top, leftX + w, inner.bottom});
		leftX += w + gap;
	}
	ShowLevelName();
	if (Interface.extraViewWindows[1])
	{
		PlaceWindowAbove(bar, Interface.extraViewWindows[1]);
	}
	return 1;
}

i32 InterfaceDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	if (InterfaceMode >= eInterfaceFrontEnd)
	{
		return FrontEndDialogProc(dialog, type, id, parameter);
	}
	if (type == DialogTimer)
	{
		const i32 answer = Interface.endMissionAnswer;
		// A player who ends a network game leaves it at a turn that every machine runs: his game goes on until then
		// (the answer stays), so that his statistics are those of that turn on every machine.
		const bool leaving = answer == MessageBoxYes && GameMode == eModeNetwork && GameController &&
							 !GameController->LeaveNetworkGame();
		if ((answer == MessageBoxOk || answer == MessageBoxYes) && !leaving)
		{
			Interface.endMissionAnswer = -1;
			// A custom game without a campaign and a network game keep their results for the mission-end screen
			// (a campaign stores its own when its mission ends).
			if ((GameMode == eModeCustom && !Campaign.instance) || GameMode == eModeNetwork)
			{
				const CMissionScript* mission = GetSlotMissionScript(0);
				CollectMissionStatistics(answer == MessageBoxYes ? 0 : mission ? mission->missionResult : 0);
			}
			Interface.pendingFrontEnd = 1;
			return 1;
		}
		if (!leaving)
		{
			Interface.endMissionAnswer = -1;
		}
		if (GameMode == eModeNetwork && Interface.messageWindow && InterfaceTakeChatLines)
		{
			// The chat and lobby lines that arrived: the other players' and this machine's own echoes.
			std::vector<std::string> lines;
			InterfaceTakeChatLines(lines);
			for (const std::string& line : lines)
			{
				(void)AddInterfaceMessage(line.c_str());
			}
		}
	}
	if (HandleSlidingWindows(dialog, type, id, parameter))
	{
		return 1;
	}
	if (type == DialogButton)
	{
		switch (id)
		{
		case eIdMapButton:
			return SetMapVisible((InterfaceFlags & eFlagMapShown) ? 0 : 1);
		case eIdPanelButton:
			return SetPanelVisible((InterfaceFlags & eFlagPanelShown) ? 0 : 1);
		case eIdViewButton:
			return SetExtraViewsVisible((InterfaceFlags & eFlagExtraViews) ? 0 : 1);
		case eIdNextLandButton:
			SelectNextLevel();
			return 1;
		case eIdTunnelsButton:
		{
			const CCamera* camera = GetViewCamera(Interface.activeView);
			return ApplyViewLevel(camera && camera->Layer != 0 ? 1 : 0, Interface.activeView);
		}
		case eIdSwapViews12:
			SwapViews(1, 2);
			return 1;
		case eIdSwapViews10:
			SwapViews(1, 0);
			return 1;
		case eIdSwapViews20:
			SwapViews(2, 0);
			return 1;
		case eIdResearchButton:
		case eIdConstructorButton:
			if (!NetworkGamePaused() && InterfaceKeyCommand)
			{
				(void)InterfaceKeyCommand(id == eIdResearchButton ? 139 : 138);
			}
			return 1;
		default:
			break;
		}
	}
	if (type == MenuCommand && id == 8202)
	{
		const char* key =
			InterfaceMode == eModeEditor ? "translateMenuEndEditorQuestion" : "translateMenuEndMissionQuestion";
		// The game stands still while the player decides; a network game goes on for the other players.
		const u32 pause = GameMode == eModeNetwork ? 0u : MessageBoxPause;
		(void)ShowMessageBox(Translate(key), ButtonSetYesNo | pause, nullptr, &Interface.endMissionAnswer, nullptr,
							 nullptr, 0);
		return 1;
	}
	if (type == MenuCommand && id == 8201)
	{
		if (OptionsDialogOpener)
		{
			OptionsDialogOpener();
		}
		return 1;
	}
	if (type == MenuCommand && id == GameMenuGoals)
	{
		// Handled here, so that the controller (which shows the same dialog for it) does not see it again.
		(void)ShowGoalsDialog();
		return 1;
	}
	if (type == MenuCommand && id == 40360)
	{
		if (FrontEndHooks.haveVideos && FrontEndHooks.haveVideos())
		{
			(void)ShowMoviesScreen(-1, nullptr);
		}
		return 1;
	}
	if (type == MenuCommand && (id == 8193 || id == 8194) && GameMode != eModeNetwork)
	{
		if (FrontEndHooks.openSaveLoadDialog)
		{
			FrontEndHooks.openSaveLoadDialog(id == 8193 ? 1 : 0, -1, nullptr);
		}
		return 1;
	}
	if (dialog == Interface.productionWindow && type == PanelFillMessage && parameter == 2)
	{
		FillProductionWindow();
	}
	if (dialog == Interface.panelWindow)
	{
		if (type == PanelFillMessage && parameter == 1)
		{
			(void)FillPanelWindow();
		}
		else if (type != DialogTimer && SendToPage(CurrentPanelPage(), type, id, parameter))
		{
			return 1;
		}
	}
	// What the controller leaves goes to the default dialog callback (init, slides of the other windows, closing).
	const i32 result =
		GameController ? GameController->OnPanelMessage(dialog, static_cast<i32>(type), id, parameter) : 0;
	return result ? result : DefaultDialogProc(dialog, type, id, parameter);
}

i32 PauseGame(i32 pause)
{
	if (GameMode != eModeCampaign && GameMode != eModeCustom)
	{
		return GameMode;
	}
	const i32 result = PauseGameThread(pause ? 1 : 0);
	if (GameController)
	{
		GameController->ShowPauseText(pause ? 1 : 0);
	}
	return result;
}

i32 EndMissionWithMessage(const char* text)
{
	if (!text)
	{
		Interface.endMissionAnswer = MessageBoxYes;
		return 1;
	}
	(void)ShowMessageBox(text, ButtonSetOk, nullptr, &Interface.endMissionAnswer, GetLookTable(61), nullptr, 0);
	return 1;
}
