#include "controller/GameController.h"

#include "base/GameClock.h"
#include "base/GameMode.h"
#include "base/GameTick.h"
#include "base/Stream.h"
#include "base/TranslationTable.h"
#include "controller/ConsoleLines.h"
#include "controller/ControllerDialogs.h"
#include "controller/ControllerView.h"
#include "controller/GameFileActions.h"
#include "controller/MissionStatistics.h"
#include "engine/frame/ScreenAdjust.h"
#include "game/ControllerNotices.h"
#include "game/Player.h"
#include "gui/Dialog.h"
#include "gui/Menu.h"
#include "gui/MessageBox.h"
#include "gui/controls/Control.h"
#include "level/LevelMap.h"
#include "world/ParameterDatabase.h"
#include "world/RecordIo.h"
#include "world/ResearchEntry.h"

#include <cstdio>
#include <cstring>

CGameController* GameController = nullptr;

CDialog* (*GetInterfaceBar)(EInterfaceBar bar) = nullptr;

CClassRegistration CGameController::classRegistration(0x104, sizeof(CGameController),
													  CreateRegisteredObject<CGameController>);

namespace
{
/** Dialog kinds the controller watches. */
enum : i32
{
	eDialogConstructor = 10,
	eDialogResearch = 12,
	eDialogAlliance = 16,
	eDialogAllianceRequest = 17,
	eDialogGift = 18,
	eDialogMissionEnd = 20,
};

bool IsShown(CDialog* dialog)
{
	return dialog && dialog->IsOpen() && !(dialog->dialogState & DialogHidden);
}

bool IsNetworkSession()
{
	return GameMode == eModeNetwork;
}

/** The controller's way of adding a predefined design to the local player: an order of its queue. */
void AddDesignToLocalPlayer(void* context, const CUnitDesign& design)
{
	static_cast<CLevelPlayer*>(context)->QueueAddDesign(design);
}
} // namespace

CDialog* CGameController::OpenDesigner() const
{
	return IsShown(openDialog) && openDialog->GetDialogKind() == eDialogConstructor ? openDialog : nullptr;
}

void CGameController::OnResearchCompleted(i32 number)
{
	GetControllerView().ResearchCompleted(number);
	if (CDialog* designer = OpenDesigner(); designer && DesignerNotices.researchCompleted)
	{
		DesignerNotices.researchCompleted(designer, number);
	}
	if (const CResearchEntry* entry = ParameterDatabase.GetResearchEntry(number))
	{
		(void)PlayVideo(entry->GetVideoName());
	}
	// The predefined designs wait for the technology they need; a network game hands none over (as at the start).
	if (localPlayer && localPlayer->player && !IsNetworkSession())
	{
		predefinedDesigns.OnResearchCompleted(number, localPlayer->player->technology, AddDesignToLocalPlayer,
											  localPlayer);
	}
}

void CGameController::OnResearchChanged()
{
	GetControllerView().ResearchChanged();
	if (IsShown(openDialog) && openDialog->GetDialogKind() == eDialogResearch && ControllerDialogs.refresh)
	{
		ControllerDialogs.refresh(openDialog);
	}
}

void ForgetControllerLevelPlayer(CLevelPlayer* levelPlayer)
{
	if (GameController)
	{
		GameController->ForgetLevelPlayer(levelPlayer);
	}
}

CGameController::CGameController()
{
	feedbackFrame = static_cast<i32>(RenderedFrameCounter) - 10000;
	commandButtons.compare = IsBeforeInButtonOrder;
	// A controller holds level players: from now on every level player that goes is forgotten by the current one,
	// whether or not the program's start-up ran.
	ControllerNotices.levelPlayerGone = &ForgetControllerLevelPlayer;
	// A new game's end has its own figures.
	ForgetNetworkGameEndStatistics();
}

CGameController::~CGameController()
{
	if (menu)
	{
		menu->Release();
		menu = nullptr;
	}
	interfaceMemory.Clear();
	ReleaseOpenDialog();
	for (CWindow*& page : panelPages)
	{
		if (page)
		{
			page->Release();
			page = nullptr;
		}
	}
	// Only the current controller is attached to its player (a controller that a failed load throws away may point
	// at a player the load already deleted); level players that go first clear the pointer (ForgetLevelPlayer).
	if (GameController == this && localPlayer && localPlayer->GetGameController() == this)
	{
		localPlayer->SetGameController(nullptr);
	}
	for (CLazyList*& list : selectionLists)
	{
		delete list;
		list = nullptr;
	}
}

// ---- Saved record ----

void CGameController::RecordFields(CRecordIo& io)
{
	io.Uncounted(localPlayer);
	for (CLazyList*& list : selectionLists)
	{
		io.Optional(list);
	}
	io.Value(currentLevel);
	io.Value(bannerRefreshPending);
	io.Array(selectionGroups);
	io.Value(lastSelectionGroup);
	io.Array(orderMarkers);
	for (i32& entry : clickTable.entries)
	{
		io.Value(entry);
	}
	io.Value(feedbackFrame);
	io.Value(feedbackStyle);
	io.Value(inputMode);
	io.Value(dragModifier);
	io.Value(targetRow);
	io.Value(placementAllowed);
	io.Value(markerStyle);
	io.Value(pendingCommandKind);
	io.Value(commandParameters[0]);
	io.Value(commandParameters[1]);
	io.Definition(chosenDefinition);
	io.Value(dragStartCell[0]);
	io.Value(dragStartCell[1]);
	io.Point(dragCornerA);
	io.Point(dragCornerB);
	io.Value(dragViewAngle);
	io.Value(rightButtonArmed);
	io.Array(commandButtons);
	io.Value(uiRefreshCountdown);
	io.Value(allianceDialogDelay);
	io.Value(commandButtonRefreshCountdown);
	io.Value(scriptChangeFlag);
	io.Value(panelToggleMode);
	io.Value(currentTab);
	io.Value(reservedWord);
	io.Point(lastEventPosition);
	io.Value(eventIndex);
	io.Array(predefinedDesigns);
	for (CCountedString& line : consoleLines)
	{
		io.String(line);
	}
	io.Array(music);
	interfaceMemory.Fields(io);
}

int CGameController::Save(CStream& stream)
{
	if (!CFlaggedSerializable::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	RecordFields(io);
	return 1;
}

int CGameController::Load(CStream& stream)
{
	if (!CFlaggedSerializable::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	RecordFields(io);
	if (currentLevel < 0 || currentLevel >= eLevelSlots)
	{
		// The slot indexes the selection lists: a damaged one is not kept.
		currentLevel = 0;
		io.BadData();
	}
	return 1;
}

// ---- Game start, load and levels ----

u16 CGameController::ChooseMenuResource()
{
	// A network game cannot be saved, loaded or restarted for every player: its menu offers none of them, whatever
	// levels it plays on.
	if (IsNetworkSession())
	{
		return 8194;
	}
	i32 loaded = 0;
	for (i32 slot = 0; slot < MaxLevelSlots; ++slot)
	{
		loaded += LevelTable[slot] ? 1 : 0;
	}
	if (loaded > 1 || (loaded == 1 && !LevelTable[0]))
	{
		return 8192;
	}
	return GameMode == eModeCampaign ? 8195 : 8193;
}

void CGameController::BuildMenu()
{
	if (menu)
	{
		menu->Release();
	}
	menu = new CMenuWindow;
	(void)menu->BuildFromResource(ChooseMenuResource());
}

void CGameController::OnGameStarted()
{
	// The panel is the interface shell's: it rebuilds its pages through OnPanelMessage (272) once it exists.
	if (!menu)
	{
		BuildMenu();
	}
}

void CGameController::OnGameLoaded()
{
	orderMarkers.RedrawAll();
	BuildMenu();
	feedbackFrame = static_cast<i32>(RenderedFrameCounter) - 10000;
	interfaceMemory.Clear();
	if (localPlayer)
	{
		localPlayer->SetGameController(this);
	}
}

void CGameController::RefreshAfterLoad()
{
	if (IsGamePaused())
	{
		SetBarText(eInformationBar, eControlConsoleLine, Translate("translatePauseMode"));
		return;
	}
	shownConsoleLine = consoleLines[CurrentSlot()];
	SetBarText(eInformationBar, eControlConsoleLine, shownConsoleLine.Text());
}

void CGameController::OnLevelAdded(CLevelMap* map)
{
	if (localPlayer || !PlayerTable[0])
	{
		return;
	}
	const i32 slot = FindLevelSlot(map);
	CLevelPlayer* player = slot >= 0 ? PlayerTable[0]->GetLevelPlayer(slot) : nullptr;
	if (player)
	{
		SetLocalPlayer(player);
	}
}

void CGameController::OnLevelRemoved(CLevelMap* map, i32 keep)
{
	if (!map)
	{
		if (localPlayer)
		{
			(void)ClearSelection(nullptr);
			OnSelectionChanged(1, 0);
			ClearLevelState(-1, 1);
		}
	}
	else
	{
		const i32 slot = FindLevelSlot(map);
		if (localPlayer && localPlayer->GetLevelMap() == map)
		{
			(void)ClearSelection(nullptr);
			OnSelectionChanged(1, 1);
			ClearLevelState(slot, 1);
			SetLocalPlayer(nullptr);
		}
		else
		{
			ClearLevelState(slot, 0);
		}
	}
	if (keep || !map)
	{
		return;
	}
	orderMarkers.ReleaseLevelObjects(map);
	for (CSelectionGroup& group : selectionGroups)
	{
		for (i32 i = group.objects.count - 1; i >= 0; --i)
		{
			if (LiesOnLevel(group.objects.items[i], map))
			{
				RemoveListEntry(group.objects, i);
			}
		}
	}
	interfaceMemory.ForgetLevel(map);
}

void CGameController::ClearLevelState(i32 slot, i32 refresh)
{
	if (refresh)
	{
		orderMarkers.Reset();
	}
	for (i32 s = 0; s < eLevelSlots; ++s)
	{
		if (slot != -1 && slot != s)
		{
			continue;
		}
		if (CLazyList* list = selectionLists[s])
		{
			selectionLists[s] = nullptr;
			delete list;
		}
		consoleLines[s] = "";
	}
	shownConsoleLine = "";
	for (i32 i = selectionGroups.count - 1; i >= 0; --i)
	{
		if (slot == -1 || selectionGroups.items[i].levelSlot == slot)
		{
			for (i32 j = i; j + 1 < selectionGroups.count; ++j)
			{
				selectionGroups.items[j] = std::move(selectionGroups.items[j + 1]);
			}
			selectionGroups.SetSize(selectionGroups.count - 1, -1, 1);
		}
	}
}

// ---- Local player ----

void CGameController::SetLocalPlayer(CLevelPlayer* player)
{
	if (localPlayer)
	{
		LeaveInputMode();
		localPlayer->SetGameController(nullptr);
	}
	localPlayer = player;
	if (!player)
	{
		return;
	}
	player->SetGameController(this);
	const i32 race = player->player ? player->player->race : 0;
	if (!predefinedDesigns.filled)
	{
		predefinedDesigns.FillFromProfile(race, 1);
	}
	music.SetMusicPack(race);
	if (!orderMarkers.GetLocalPlayer())
	{
		orderMarkers.SetLocalPlayer(player);
	}
	CLevelMap* map = player->GetLevelMap();
	if (!map)
	{
		currentLevel = 0;
	}
	else
	{
		const i32 slot = FindLevelSlot(map);
		if (slot >= 0)
		{
			currentLevel = slot;
			orderMarkers.SetLocalPlayer(player);
			OnSelectionChanged(1, 1);
			if (!IsGamePaused())
			{
				shownConsoleLine = consoleLines[slot];
				SetBarText(eInformationBar, eControlConsoleLine, shownConsoleLine.Text());
			}
		}
	}
	orderMarkers.SetLocalPlayer(player);
	TrimOpenDialog();
}

void CGameController::ForgetLevelPlayer(CLevelPlayer* player)
{
	if (localPlayer == player)
	{
		localPlayer = nullptr;
	}
	if (orderMarkers.GetLocalPlayer() == player)
	{
		orderMarkers.SetLocalPlayer(nullptr);
	}
}

void CGameController::ReleaseOpenDialog()
{
	if (openDialog)
	{
		CDialog* dialog = openDialog;
		openDialog = nullptr;
		dialog->Release();
	}
}

void CGameController::TrimOpenDialog()
{
	if (!openDialog)
	{
		return;
	}
	if (!IsShown(openDialog))
	{
		ReleaseOpenDialog();
		return;
	}
	switch (openDialog->GetDialogKind())
	{
	case eDialogAlliance:
	case eDialogAllianceRequest:
	case eDialogMissionEnd:
	case eDialogResearch:
	// The gift dialog only with parent 1, the constructor only as unit designer: the dialogs code tells them apart
	// when it lands.
	case eDialogGift:
	case eDialogConstructor:
		return;
	default:
		break;
	}
	(void)openDialog->Close(-1);
	ReleaseOpenDialog();
}

// ---- Tick ----

void CGameController::SetBarText(EInterfaceBar bar, i32 id, const char* text)
{
	CDialog* window = GetInterfaceBar ? GetInterfaceBar(bar) : nullptr;
	if (CControl* control = window ? window->GetControl(id) : nullptr)
	{
		control->SetText(text);
	}
}

i32 CGameController::GetFramesSinceFeedback()
{
	return static_cast<i32>(RenderedFrameCounter) - feedbackFrame;
}

i32 CGameController::Tick()
{
	// 1. A paused game that shows the end-of-mission screen does nothing else.
	if (IsGamePaused() && IsShown(openDialog) && openDialog->GetDialogKind() == eDialogMissionEnd)
	{
		return 1;
	}
	// 2. The players' banners of the first tick come with the content exchange.
	bannerRefreshPending = 0;
	// 3. An order given while a single-player game is paused runs one tick, then the game pauses again.
	bool pauseAtEnd = false;
	if (refreshAfterResumeCountdown >= 0)
	{
		const i32 was = refreshAfterResumeCountdown--;
		if (was == 0)
		{
			refreshAfterResumeCountdown = -1;
			pauseAtEnd = true;
			commandButtonRefreshCountdown = 0;
			uiRefreshCountdown = 0;
			orderMarkers.RequestRefresh();
		}
	}
	// 4. The predefined designs go to the local player once. Without a local player (its level was unloaded and the
	// view has not moved on yet) this and every other step that reads it wait.
	if (localPlayer && !predefinedDesigns.handedOver && !IsNetworkSession())
	{
		predefinedDesigns.handedOver = 1;
		if (localPlayer->player)
		{
			predefinedDesigns.HandOverAvailable(localPlayer->player->technology, AddDesignToLocalPlayer, localPlayer);
		}
	}
	// 5.
	music.Tick();
	// 6. Every 16th tick the command buttons follow the selection (the command-button code rebuilds them).
	if (commandButtonRefreshCountdown-- <= 0)
	{
		commandButtonRefreshCountdown = 15;
		RefreshCommandButtonsIfNeeded();
	}
	// 7.
	orderMarkers.Tick();
	// The open dialog follows the game; a pending alliance request gets its question.
	TickDialogs();
	// 8. Every 16th tick the interface.
	if (uiRefreshCountdown-- <= 0)
	{
		uiRefreshCountdown = 15;
		RefreshInterface();
		GetControllerView().RefreshPanel();
	}
	// The open designer follows the money and the pause every tick; the player's designs, research and buildings
	// reach it through the notices.
	if (CDialog* designer = OpenDesigner(); designer && DesignerTickHook)
	{
		DesignerTickHook(designer);
	}
	// 9.
	if (pauseAtEnd && !IsNetworkSession())
	{
		(void)PauseGameThread(1);
	}
	return 1;
}

void CGameController::RefreshInterface()
{
	// What is selected is pruned by what the local player sees: without one the lists wait (the view comes back to
	// a level with its selection as it was).
	if (localPlayer)
	{
		ValidateSelections();
	}
	ValidateSelectionGroups();
	if (allianceDialogDelay > 0)
	{
		--allianceDialogDelay;
	}
	if (openDialog)
	{
		if (!IsShown(openDialog))
		{
			ReleaseOpenDialog();
		}
	}
	if (localPlayer)
	{
		RefreshBars();
	}
}

void CGameController::RefreshBars()
{
	char text[32];
	RefreshResourceBar();
	const CLevelMap* map = localPlayer->GetLevelMap();
	if (!map)
	{
		return;
	}
	if (map->temperature != lastTemperature)
	{
		if (GetShowTemperature())
		{
			// The translated format takes the temperature as text: nothing in it is read as a printf format.
			std::snprintf(text, sizeof(text), "%d", map->temperature);
			CCountedString shown;
			(void)FormatTranslatedText(shown, "translateTemperatureFormat", text, static_cast<const char*>(nullptr));
			SetBarText(eInformationBar, eControlTemperature, shown.Text());
		}
		else if (lastTemperature == static_cast<i32>(0x80000000) && !GetShowClock())
		{
			SetBarText(eInformationBar, eControlTemperature, "");
		}
		lastTemperature = map->temperature;
	}
	// A game day is 16384 ticks; dividing by 16383 makes the last tick of a day read 24:00.
	const i32 dayMinute = static_cast<i32>(((GameTickCounter % 16384u) * 1440u) / 16383u);
	const i32 hour = dayMinute / 60;
	const i32 minute = dayMinute % 60;
	if (hour != lastClockHour || minute / 10 != lastClockMinute / 10)
	{
		if (GetShowClock())
		{
			CCountedString clock;
			FormatClockText(hour, minute - minute % 10, clock);
			SetBarText(eInformationBar, eControlTemperature, clock.Text());
		}
		else if (lastClockHour == 255 && !GetShowTemperature())
		{
			SetBarText(eInformationBar, eControlTemperature, "");
		}
		lastClockHour = static_cast<u8>(hour);
		lastClockMinute = static_cast<u8>(minute);
	}
	if (map->wind[0] != lastWind[0] || map->wind[1] != lastWind[1])
	{
		CCountedString windText("");
		if (map->wind[2] > 0)
		{
			FormatWindText(map->wind[2], map->wind[0], map->wind[1], windText);
		}
		SetBarText(eInformationBar, eControlWind, windText.Text());
		lastWind[0] = map->wind[0];
		lastWind[1] = map->wind[1];
	}
	const CCountedString& line = consoleLines[CurrentSlot()];
	if (line.Length() != shownConsoleLine.Length() ||
		std::memcmp(line.Text(), shownConsoleLine.Text(), static_cast<std::size_t>(line.Length())) != 0)
	{
		shownConsoleLine = line;
		SetBarText(eInformationBar, eControlConsoleLine, shownConsoleLine.Text());
	}
}

// ---- Panel and menu ----

namespace
{
/** The in-game menu's restart item. */
constexpr i32 eMenuRestart = 8196;
/** The restart question: Yes and No, the game paused while it is open. */
constexpr u32 RestartQuestionFlags = MessageBoxPause | 4;

/** The restart question's answer: the last button pressed, No until one is. */
i32 RestartAnswerValue = MessageBoxNo;

i32 RestartAnswer(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	if (type == DialogButton)
	{
		RestartAnswerValue = id;
	}
	else if (type == DialogInit)
	{
		RestartAnswerValue = MessageBoxNo;
	}
	else if (type == DialogClosed && RestartAnswerValue == MessageBoxYes)
	{
		RestartAnswerValue = MessageBoxNo;
		if (GameController)
		{
			(void)RequestRestartMission();
		}
	}
	return MessageBoxProc(dialog, type, id, parameter);
}
} // namespace

void CGameController::AskRestart()
{
	if (IsNetworkGame())
	{
		return;
	}
	i32 loaded = 0;
	for (const CLevelMap* level : LevelTable)
	{
		loaded += level ? 1 : 0;
	}
	const char* key = GameMode == eModeCustom || (GameMode == eModeCampaign && loaded == 1)
						  ? "translateRestartGameSingleMessage"
						  : (LevelTable[0] ? "translateRestartMissionMessage" : "translateRestartBaseMessage");
	(void)ShowMessageBox(Translate(key), RestartQuestionFlags, &RestartAnswer, nullptr, nullptr, nullptr, 0);
}

i32 CGameController::GetCurrentTab()
{
	return GetControllerView().ShowPanelTab(currentTab);
}

i32 CGameController::OnPanelMessage(CWindow* window, i32 message, i32 id, u32 parameter)
{
	(void)window;
	(void)parameter;
	switch (message)
	{
	case 1:
	case 272:
		// The panel pages are the interface shell's; it builds them when its panel window is built.
		return 1;
	case 273:
		// The goals item shows the briefing dialog on its Goals tab and restart asks first; load, save and alliance
		// open dialogs of the interface shell and the keyboard code.
		if (id == GameMenuGoals)
		{
			return ShowGoalsDialog();
		}
		if (id == eMenuRestart)
		{
			AskRestart();
		}
		return 0;
	case -552:
		currentTab = static_cast<i32>(parameter);
		return 0;
	default:
		return 0;
	}
}
