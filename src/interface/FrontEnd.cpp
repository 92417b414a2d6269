// The switching between front-end screens: each a background picture with the controls of one dialog resource, named
// by a one-byte screen code (bits 5-7 the group, 0-4 the screen in it). What each screen does is its handler's.

#include "interface/FrontEnd.h"

#include "base/Console.h"
#include "base/FileSystem.h"
#include "base/GameClock.h"
#include "base/GameMode.h"
#include "base/Installation.h"
#include "base/TranslationTable.h"
#include "controller/MusicController.h"
#include "controller/PlayerProfileRecord.h"
#include "gui/Dialog.h"
#include "gui/Font.h"
#include "gui/LookTable.h"
#include "gui/MessageBox.h"
#include "gui/VideoPlayer.h"
#include "gui/WindowManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/Control.h"
#include "gui/controls/TexControl.h"
#include "interface/Interface.h"
#include "platform/DialogTemplate.h"

#include <cstdio>

SFrontEndHooks FrontEndHooks;

namespace
{
constexpr i32 ExitId = 266;
constexpr i32 VersionId = 291;
constexpr u32 ButtonSetYesNo = 4;

u32 CurrentCode()
{
	return (InterfaceFlags >> eFlagScreenCodeShift) & 0xFF;
}

void StoreCode(u32 code)
{
	InterfaceFlags =
		(InterfaceFlags & ~static_cast<u32>(eFlagScreenCodeMask)) | ((code & 0xFF) << eFlagScreenCodeShift);
}

bool PictureExists(u32 code)
{
	char name[32];
	std::snprintf(name, sizeof name, "Interface\\Bkg%02x.tex", code & 0xFF);
	const CFileSystem* files = GetFileSystem();
	return files && files->FileExists(name) != 0;
}

/** The film archives of the three sides' groups. */
bool IsVideoListCode(u32 code)
{
	return code == 0x24 || code == 0x44 || code == 0x64;
}

/** The load-game screens: one for each side's group and one for the set-up group. */
bool IsLoadGameCode(u32 code)
{
	return code == 0x23 || code == 0x43 || code == 0x63 || code == 0xA4;
}

/** The side's film screen: the player's own handling first, the front end's after it (it acts on the close). */
i32 SideFilmScreenProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	return VideoPlayerStep(dialog, type, id, parameter);
}

i32 VideoInFrontEnd()
{
	return InterfaceMode == eInterfaceFrontEnd;
}

i32 VideoNetworkGame()
{
	return GameMode == eModeNetwork;
}

i32 VideoMusicEnabled()
{
	return MusicEnabled;
}

i32 VideoGamePaused()
{
	return IsGamePaused();
}

void VideoPauseGame(i32 pause)
{
	(void)PauseGame(pause);
}

i32 FrontEndSide()
{
	return static_cast<i32>(CurrentCode() >> 5);
}

const std::vector<std::string>* SeenVideos()
{
	return &CurrentProfile.seenVideos;
}

void PostQuit()
{
	if (CConsole* console = GetConsole())
	{
		// The program's own line: without the echo, which at the front end went to standard error on every exit.
		(void)console->ExecuteConsoleLine("Quit", false);
	}
}

/** The close question's answer: Yes ends the program as the main menu's Exit does. */
bool QuitQuestionShown = false;

i32 QuitQuestionProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	if (type == DialogClosed)
	{
		QuitQuestionShown = false;
	}
	const i32 handled = MessageBoxProc(dialog, type, id, parameter);
	if (type == DialogButton && id == MessageBoxYes)
	{
		PostQuit();
	}
	return handled;
}

/** The dialog template of @p code, else of its low five bits; false when neither exists. */
bool FindScreenTemplate(u32 code, CDialogTemplate* out)
{
	for (u32 candidate : {code, code & 0x1F})
	{
		char name[16];
		std::snprintf(name, sizeof name, "DIALOG%02X", candidate & 0xFF);
		if (LoadDialogTemplate(CResourceName{0, name}, out))
		{
			return true;
		}
	}
	return false;
}

/** The Prev, Exit and Next buttons of picture page @p code. */
void AddPageButtons(CDialog* screen, u32 code)
{
	CLookTable* look = GetLookTable(2);
	const CFont* font = LookTableFont(look);
	i32 widest = 0;
	i32 h = 0;
	for (const char* key : {"translateInterfacePrev", "translateInterfaceNext", "translateInterfaceExit"})
	{
		const CTextSize size = font ? MeasureText(Translate(key), 0, *font, 0, nullptr) : CTextSize{40, 12};
		widest = size.width > widest ? size.width : widest;
		h = size.height;
	}
	const bool prev = code != 0xE0 && PictureExists(code - 1);
	const bool next = code != 0xFE && PictureExists(code + 1);
	const i32 w = Interface.screenWidth;
	const i32 bottom = Interface.screenHeight - h;
	// A push-button look of a fixed height keeps its height, standing on the same line.
	const CLookTable* buttons = GetLookTable(3);
	const i32 height = buttons && buttons->height > 0 ? buttons->height : h;
	auto button = [&](i32 id, const char* key, i32 centre)
	{
		CButton* made = new CButton;
		(void)made->Create(screen, {centre - widest, bottom - height, centre + widest, bottom}, 0x90000000, id,
						   Translate(key), nullptr, ControlPixelLayout);
		made->Release();
	};
	const i32 prevId = static_cast<i32>(code) - 1;
	const i32 nextId = static_cast<i32>(code) + 1;
	if (prev && next)
	{
		button(prevId, "translateInterfacePrev", w / 4);
		button(ExitId, "translateInterfaceExit", w / 2);
		button(nextId, "translateInterfaceNext", 3 * w / 4);
	}
	else if (prev)
	{
		button(prevId, "translateInterfacePrev", w / 3);
		button(ExitId, "translateInterfaceExit", 2 * w / 3);
	}
	else if (next)
	{
		button(ExitId, "translateInterfaceExit", w / 3);
		button(nextId, "translateInterfaceNext", 2 * w / 3);
	}
	else
	{
		button(ExitId, "translateInterfaceExit", w / 2);
	}
}

/** A close result of a front-end dialog or screen. */
void HandleCloseResult(i32 result)
{
	if (result >= 0 && result <= 255)
	{
		const u32 code =
			(result & 0xE0) ? static_cast<u32>(result) : ((CurrentCode() & 0xE0) | static_cast<u32>(result));
		StoreCode(code);
		(void)ShowFrontEndScreen(static_cast<i32>(code));
		return;
	}
	if (result == ExitId)
	{
		PostQuit();
		return;
	}
	bool started = true;
	if (result >= 257 && result <= 262)
	{
		started = FrontEndHooks.startCampaign && FrontEndHooks.startCampaign(result - 257);
	}
	else if (result == 263)
	{
		started = FrontEndHooks.startEditor && FrontEndHooks.startEditor();
	}
	if (!started)
	{
		StoreCode(0);
		(void)ShowFrontEndScreen(0);
	}
}
} // namespace

void AskToQuitProgram()
{
	// One question at a time: a second press of the close button while it shows changes nothing.
	if (QuitQuestionShown)
	{
		return;
	}
	// In the front end in the main menu's look; in a game in the game menu's, and a game of one's own stands still
	// while the player decides, as for the game menu's Quit.
	const bool frontEnd = InterfaceMode == eInterfaceFrontEnd;
	const u32 pause = frontEnd || GameMode == eModeNetwork ? 0u : MessageBoxPause;
	QuitQuestionShown = ShowMessageBox(Translate("translateExitQuestion"), ButtonSetYesNo | pause, QuitQuestionProc,
									   nullptr, frontEnd ? GetLookTable(58) : nullptr, nullptr, 0) != nullptr;
}

u32 FrontEndReturnCode(u32 code, i32 previousMode)
{
	if (previousMode == 3)
	{
		return 0;
	}
	switch (code >> 5)
	{
	case 1:
	case 2:
	case 3:
		return (code & 0xE0) | 2;
	case 4:
		return (code & 0xE0) | 4;
	case 5:
		return (code & 0xE0) | 3;
	default:
		return code;
	}
}

CRect CentreDialogRect(i32 width, i32 height, i32 onScreen)
{
	// In the front end there are no views: a dialog that asks to be centred is centred on the screen.
	CRect area{0, 0, Interface.screenWidth, Interface.screenHeight};
	if (!onScreen && InterfaceMode != eInterfaceFrontEnd && Interface.views[0])
	{
		area = GetViewRect(0);
	}
	const i32 left = area.left + (area.Width() - width) / 2;
	const i32 top = area.top + (area.Height() - height) / 2;
	return {left, top, left + width, top + height};
}

i32 ShowFrontEndScreen(i32 code)
{
	const CRect screenRect{0, 0, Interface.screenWidth, Interface.screenHeight};
	(void)CloseInterfaceWindows(2);
	if (code == -2)
	{
		if (InterfaceFlags & eFlagQuit)
		{
			PostQuit();
			return 1;
		}
		code = static_cast<i32>(CurrentCode());
	}
	if (code == -1)
	{
		InterfaceFlags &= ~static_cast<u32>(eFlagMissionEnd);
		CDialog* screen = FrontEndHooks.missionEndScreen ? FrontEndHooks.missionEndScreen() : nullptr;
		if (screen)
		{
			ReplaceSlot(Interface.frontEndScreen, screen);
			screen->Release();
			(void)ClearFocusWindow();
			return 1;
		}
		code = static_cast<i32>(CurrentCode());
	}
	const u32 screenCode = static_cast<u32>(code) & 0xFF;
	StoreCode(screenCode);
	CDialog* screen = new CDialog;
	if (!screen->Create(0x10400001, screenRect, GetLookTable(2)))
	{
		screen->Release();
		return 1;
	}
	ReplaceSlot(Interface.frontEndScreen, screen);
	screen->Release();
	// The video list screens fall back to the picture of their group's screen two below, the load-game screens to the
	// one below.
	const u32 fallback = IsVideoListCode(screenCode)  ? screenCode - 2
						 : IsLoadGameCode(screenCode) ? screenCode - 1
													  : (screenCode & 0x1F);
	const u32 picture = PictureExists(screenCode) ? screenCode : PictureExists(fallback) ? fallback : 0;
	char name[32];
	std::snprintf(name, sizeof name, "Interface\\Bkg%02x.tex", picture);
	CTexControl* background = new CTexControl;
	(void)background->Create(name, 0x90000032, 0xD8F3, screenRect, screen, 0xFFFF);
	background->Release();
	if (screenCode >= 0xE0)
	{
		AddPageButtons(screen, screenCode);
		(void)screen->Run(&InterfaceDialogProc, 0, 1, 0);
		(void)ClearFocusWindow();
		return 1;
	}
	if (IsVideoListCode(screenCode))
	{
		// The film archive over this picture: the player holds the picture and closes it with itself.
		(void)screen->Run(&InterfaceDialogProc, 0, 1, 0);
		if (CDialog* player = ShowMoviesScreen(static_cast<i32>(screenCode) - 2, screen))
		{
			ReplaceSlot(Interface.frontEndScreen, player);
		}
		(void)ClearFocusWindow();
		return 1;
	}
	const u32 group = screenCode >> 5;
	if (IsLoadGameCode(screenCode))
	{
		// The load dialog over this picture: it closes the picture with itself and, when nothing was loaded, shows
		// the screen below.
		Interface.musicDelay = 0;
		if (FrontEndHooks.playMusic)
		{
			FrontEndHooks.playMusic(group >= 1 && group <= 3 ? static_cast<i32>(group) : 0);
		}
		(void)screen->Run(&InterfaceDialogProc, 0, 1, 0);
		if (FrontEndHooks.openSaveLoadDialog)
		{
			// A side's load screen returns to the side's menu below it; the set-up group's is reached from the main
			// menu alone (the screen below it is the skirmish set-up, which needs a profile chosen first).
			const i32 below = screenCode == 0xA4 ? 0 : static_cast<i32>(screenCode) - 1;
			FrontEndHooks.openSaveLoadDialog(1, below, screen);
		}
		(void)ClearFocusWindow();
		return 1;
	}
	if (group == 0)
	{
		Interface.musicDelay = 4 * FrontEndFrameRate;
	}
	else
	{
		Interface.musicDelay = 0;
		if (FrontEndHooks.playMusic)
		{
			FrontEndHooks.playMusic(group >= 1 && group <= 3 ? static_cast<i32>(group) : 0);
		}
	}
	CDialogTemplate dialogTemplate;
	if (!FindScreenTemplate(screenCode, &dialogTemplate))
	{
		(void)screen->Run(&InterfaceDialogProc, 0, 1, 0);
		(void)ClearFocusWindow();
		return 1;
	}
	CDialog* dialog = new CDialog;
	if (!dialog->CreateFromTemplate(dialogTemplate, GetLookTable(0)))
	{
		dialog->Release();
		(void)screen->Run(&InterfaceDialogProc, 0, 1, 0);
		(void)ClearFocusWindow();
		return 1;
	}
	if (dialog->style & 0x200)
	{
		screen->CopyControlsFrom(dialog);
		dialog->Release();
		(void)screen->Run(&InterfaceDialogProc, 0, 1, 0);
	}
	else
	{
		(void)screen->Run(&InterfaceDialogProc, 0, 1, 0);
		ReplaceSlot(Interface.frontEndDialog, dialog);
		dialog->Release();
		(void)dialog->Run(&InterfaceDialogProc, 0, 1, 0);
	}
	(void)ClearFocusWindow();
	return 1;
}

i32 FrontEndDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	const u32 code = CurrentCode();
	if (code < 0xE0 && dialog == Interface.frontEndDialog)
	{
		if (DialogProc handler = FrontEndHooks.screenHandlers[code & 0x1F])
		{
			if (handler(dialog, type, id, parameter) == 0)
			{
				return 0;
			}
		}
	}
	if (CDialog* screen = Interface.frontEndScreen; screen && dialog == screen && (code & 0x1F) == 0)
	{
		CCountedString version;
		if (type == DialogInit && GetProgramVersionText(version) && version.Length() > 0 &&
			!screen->GetControl(VersionId))
		{
			CCountedString text("ver ");
			text += version.Text();
			const CFont* font = LookTableFont(GetLookTable(2));
			const CTextSize size = font ? MeasureText(text.Text(), 0, *font, 0, nullptr) : CTextSize{0, 0};
			CStatic* label = new CStatic;
			(void)label->Create(screen, {0, Interface.screenHeight - size.height, size.width, Interface.screenHeight},
								0x9000000C, VersionId, text.Text(), GetLookTable(2), ControlPixelLayout);
			label->Release();
		}
		else if (type == DialogClosed)
		{
			if (CControl* label = screen->GetControl(VersionId))
			{
				(void)screen->RemoveControl(label);
			}
		}
	}
	if (type == DialogButton)
	{
		if (id < 256 && (id & 0x1F) == 8)
		{
			const i32 group = id >> 5;
			static const char* const Videos[3] = {"Video\\VideoRIR.wd1", "Video\\VideoED.wd1", "Video\\VideoLC.wd1"};
			const CFileSystem* files = GetFileSystem();
			if (group < 1 || group > 3 || !files || !files->FileExists(Videos[group - 1]))
			{
				return 1;
			}
		}
		if (id == 1160 && !(FrontEndHooks.haveVideos && FrontEndHooks.haveVideos()))
		{
			return 1;
		}
		if (id == ExitId)
		{
			if (Interface.exitAnswer == -1)
			{
				(void)ShowMessageBox(Translate("translateExitQuestion"), ButtonSetYesNo, nullptr, &Interface.exitAnswer,
									 GetLookTable(58), nullptr, 0);
				return 1;
			}
			(void)dialog->Close(ExitId);
			return 1;
		}
		if (id >= 0 && id <= 511)
		{
			(void)dialog->Close(id);
			return 1;
		}
	}
	if (type == DialogTimer && Interface.exitAnswer != -1)
	{
		if (Interface.exitAnswer == MessageBoxYes)
		{
			if (CDialog* target = Interface.frontEndDialog ? Interface.frontEndDialog : Interface.frontEndScreen)
			{
				(void)target->Close(ExitId);
			}
		}
		Interface.exitAnswer = -1;
	}
	if (type == DialogClosed)
	{
		Interface.pendingCloseResult = static_cast<i32>(parameter);
	}
	return DefaultDialogProc(dialog, type, id, parameter);
}

void HandlePendingFrontEndClose()
{
	const i32 result = Interface.pendingCloseResult;
	if (result == NoPendingClose)
	{
		return;
	}
	Interface.pendingCloseResult = NoPendingClose;
	HandleCloseResult(result);
}

void ShowFrontEndScreenLater(i32 code)
{
	StoreCode(static_cast<u32>(code) & 0xFF);
	Interface.pendingCloseResult = code & 0xFF;
}

void InstallVideoPlayerHooks()
{
	SVideoPlayerHooks hooks;
	hooks.networkGame = &VideoNetworkGame;
	hooks.inFrontEnd = &VideoInFrontEnd;
	hooks.musicEnabled = &VideoMusicEnabled;
	hooks.setMusicEnabled = &SetMusicEnabled;
	hooks.gamePaused = &VideoGamePaused;
	hooks.pauseGame = &VideoPauseGame;
	hooks.showFrontEndScreen = &ShowFrontEndScreenLater;
	hooks.frontEndSide = &FrontEndSide;
	hooks.seenVideos = &SeenVideos;
	VideoPlayerHooks = hooks;
	FrontEndHooks.screenHandlers[8] = &SideFilmScreenProc;
}
