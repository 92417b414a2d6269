/*
 * Shows the results of a finished mission as a picture with a statistics dialog over it.
 * ShowMissionEndScreen copies and sorts the stored results, opens both windows, lets Build fill
 * the screen and then clears the store. From there MissionEndScreenProc drives it: timer messages
 * step the current page's animation, a tab switch hands the animation to the next page, and
 * closing leads to the front end or resumes the game. The front end and the game controller reach
 * the screen through the hooks that InstallMissionEndScreen sets.
 */
#include "dialogs/EndMissionScreen.h"

#include "base/GameMode.h"
#include "base/ResourcePaths.h"
#include "controller/ConsoleLines.h"
#include "controller/GameController.h"
#include "controller/MissionStatistics.h"
#include "controller/MusicController.h"
#include "dialogs/BriefingDialog.h"
#include "dialogs/FullScreenDialog.h"
#include "gui/LookTable.h"
#include "gui/controls/Button.h"
#include "gui/controls/Control.h"
#include "gui/controls/TabControl.h"
#include "gui/controls/TexControl.h"
#include "interface/FrontEnd.h"
#include "interface/Interface.h"
#include "interface/LiveOptions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr u32 BackgroundStyle = 0x10400001;
constexpr u32 ScreenStyle = 0x10000001;
constexpr u32 PictureStyle = 0x90000032;
constexpr u32 ButtonStyle = 0x90000000;
constexpr u32 NameStyle = 0x9000000C;
constexpr i32 PageCount = 5;
/** String id of the background pictures' file form, below "Interface". */
constexpr i32 BackgroundPictureString = 5895;

i32 Scaled(i32 n)
{
	return static_cast<i32>(static_cast<float>(n) * GuiScaleX);
}

bool PictureExists(i32 code)
{
	return ResourceFileExists(BackgroundPictureString, nullptr, code) != 0;
}

/** The stored results when the screen closes after showing them from a game: nothing is left of them. */
void ShowMissionStatisticsFromGame()
{
	CMissionEndScreen* screen = ShowMissionEndScreen(1);
	if (!screen)
	{
		return;
	}
	if (GameController)
	{
		// The controller keeps the screen as its open dialog (it recognises it by its kind while paused).
		CDialog* old = GameController->openDialog;
		// The controller's field takes over the reference that ShowMissionEndScreen returned, so
		// this path does not release the screen. The old dialog is released only after the field
		// points to the new one.
		GameController->openDialog = screen;
		if (old)
		{
			old->Release();
		}
		return;
	}
	// No controller is there to keep the reference, so it is given back here.
	screen->Release();
}

CDialog* ShowMissionStatisticsInFrontEnd()
{
	return ShowMissionEndScreen(0);
}

// Turns 0 again once a screen has been shown, because ShowMissionEndScreen empties the store.
i32 ResultsPending()
{
	return GetMissionStatistics().players.empty() ? 0 : 1;
}
} // namespace

// ---- Background ----

i32 BackgroundWindowProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	return DefaultDialogProc(dialog, type, id, parameter);
}

i32 CBackgroundWindow::Create(const CRect& area, i32 code, i32 fallback, i32 fullScreen)
{
	(void)CDialog::Create(BackgroundStyle, area, GetLookTable(2));
	(void)Run(&BackgroundWindowProc, 0, 1, fullScreen);
	i32 picture = 0;
	if (PictureExists(code))
	{
		picture = code;
	}
	else if (fallback != -1 && PictureExists(fallback))
	{
		picture = fallback;
	}
	else if (PictureExists(code & 0x1F))
	{
		// The mask keeps the low five bits, so 0x2F, 0x4F and 0x6F all fall back to 0x0F.
		picture = code & 0x1F;
	}
	CCountedString name;
	(void)MakeResourcePath(name, BackgroundPictureString, nullptr, picture);
	CTexControl* texture = new CTexControl;
	(void)texture->Create(name.Text(), PictureStyle, 0xD8F3, area, this, 0xFFFF);
	texture->Release();
	return 1;
}

i32 MissionEndPictureCode(i32 side, i32 endCode)
{
	// Side 1 gives 0x2F, side 3 gives 0x6F and every other value 0x4F. A nonzero end code takes 6
	// off, so side 1 then gives 0x29.
	const i32 code = side == 1 ? 0x2F : side == 3 ? 0x6F : 0x4F;
	return endCode != 0 ? code - 6 : code;
}

// ---- Screen ----

CMissionEndScreen::~CMissionEndScreen()
{
	if (background)
	{
		background->Release();
		background = nullptr;
	}
}

CStatisticsDialog* CMissionEndScreen::CurrentPage()
{
	// The index is checked against the page count because pages may have been refused. A page of
	// another type also answers null, so callers have to test the result.
	if (!tabControl || tabControl->current < 0 || tabControl->current >= tabControl->Count())
	{
		return nullptr;
	}
	return dynamic_cast<CStatisticsDialog*>(tabControl->pages[static_cast<size_t>(tabControl->current)]);
}

// The order matters: the pages need the tab control, and the player list takes its row positions
// from page 0. Without a tab control the screen is left with the close button alone.
void CMissionEndScreen::Build()
{
	const CRect client = GetClientRect();
	// 1. The close button in the top right corner.
	const CLookTable* closeLook = GetLookTable(45);
	// Look tables store a negative width or height when the size is free, hence the absolute
	// value.
	const i32 w45 = closeLook ? std::abs(closeLook->width) : 0;
	const i32 h45 = closeLook ? std::abs(closeLook->height) : 0;
	CButton* close = new CButton;
	(void)close->Create(this, {client.right - w45, client.top, client.right, client.top + h45}, ButtonStyle,
						eIdStatisticsClose, "", GetLookTable(45), 0);
	close->Release();
	// 2. The tab control over the right four fifths.
	CTabControl* tabs = new CTabControl;
	if (tabs->Create(ButtonStyle,
					 {client.left + (client.right - client.left) / 5, client.top, client.right, client.bottom}, this,
					 eIdStatisticsTabs, nullptr))
	{
		// An uncounted pointer, set only after a successful Create, when the screen holds the
		// control as its child.
		tabControl = tabs;
	}
	tabs->Release();
	if (!tabControl)
	{
		return;
	}
	// 3. The pages; a page the tab control refuses is missing, the others are built.
	for (i32 k = 0; k < PageCount; ++k)
	{
		// The position may not pass the end: if page 2 was refused, page 3 finds two pages too few
		// for its number and goes in at Count(), while its last argument stays 3.
		CStatisticsDialog* page = new CStatisticsDialog(&statistics);
		(void)page->Create(tabControl, std::min(k, tabControl->Count()), k);
		page->Release();
	}
	// 4. The first page shows and grows.
	if (tabControl->Count() > 0)
	{
		(void)tabControl->SetCurSel(0);
		if (CStatisticsDialog* first = CurrentPage())
		{
			first->StartAnimation();
		}
	}
	// 5. The players.
	CreatePlayerList();
}

void CMissionEndScreen::CreatePlayerList()
{
	CStatisticsDialog* first =
		tabControl && tabControl->Count() > 0 ? dynamic_cast<CStatisticsDialog*>(tabControl->pages[0]) : nullptr;
	if (!first)
	{
		return;
	}
	const CRect client = GetClientRect();
	i32 top = 0, height = 0;
	// Rows are taken from the first page so that each banner and name lines up with that player's
	// row in the statistics.
	first->GetRowMetrics(top, height);
	const CFont* nameFont = LookTableFont(GetLookTable(50));
	const i32 h50 = nameFont ? nameFont->lineHeight + std::abs(static_cast<i32>(nameFont->shadowY)) : 0;
	const CLookTable* barLook = GetLookTable(57);
	const i32 h57 = barLook ? std::abs(barLook->height) : 0;
	const i32 m3 = Scaled(3);
	const i32 m4 = Scaled(4);
	// The same fifth at which Build starts the tab control, so names end where the pages begin.
	const i32 fifth = client.left + (client.right - client.left) / 5;
	// The heading bar runs under the tab control too.
	CStatic* bar = new CStatic;
	(void)bar->Create(this, {client.left, top - m4 - h57, client.right, top - m4}, ButtonStyle, eIdStatisticsHeading,
					  "", GetLookTable(57), 0);
	bar->Release();
	for (i32 r = 0; r < statistics.Count(); ++r)
	{
		const CPlayerStatistics& record = statistics[r];
		// One row is the page's row height plus the gap: with top 100, height 30 and gap 3, row 2
		// starts at 166. The banner is a square of that height.
		const i32 y = top + r * (height + m3);
		CreatePlayerBanner(record, this, {client.left, y, client.left + height, y + height});
		CCountedString name;
		if (record.name.Length() > 0)
		{
			name = record.name;
		}
		else
		{
			GetDefaultPlayerName(name, record.side);
		}
		// Centres the name in its row: height 30 and text height 20 leave 5 pixels above.
		const i32 nameTop = y + (height - h50) / 2;
		CStatic* text = new CStatic;
		if (text->Create(this, {client.left + height + m4, nameTop, fifth, nameTop + h50}, NameStyle,
						 eIdStatisticsHeading, name.Text(), GetLookTable(50), 0))
		{
			SetTextPlayerColour(text, record);
		}
		text->Release();
	}
}

void CMissionEndScreen::CloseScreen()
{
	// The background runs as a dialog of its own, so it has to be closed separately from the
	// screen.
	if (background)
	{
		(void)background->Close(-1);
	}
	(void)Close(-1);
}

i32 MissionEndScreenProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	auto* screen = dynamic_cast<CMissionEndScreen*>(dialog);
	if (!screen)
	{
		return DefaultDialogProc(dialog, type, id, parameter);
	}
	// Null when there is no tab control or no page, so each use below tests it first.
	CStatisticsDialog* page = screen->CurrentPage();
	switch (type)
	{
	case DialogButton:
		if (id == eIdStatisticsClose)
		{
			screen->CloseScreen();
		}
		else if (page)
		{
			(void)page->HandleMessage(type, id, parameter);
		}
		// Button messages end here whether or not the page used them.
		return 1;
	case DialogInit:
		return 1;
	case DialogClosed:
		// The pages have nothing to do on close; the screen hands over to the front end or the game.
		FullScreenDialogOpen = 0;
		SetGameScreenToolTips(1);
		// In a game, the steps below undo what ShowMissionEndScreen did on the way in: music,
		// pause and interface resources. The briefing that was put aside comes last, when the game
		// interface is loaded again.
		if (GameMode >= eModeFrontEnd)
		{
			(void)ShowFrontEndScreen(-2);
		}
		else
		{
			SetMusicEnabled(MusicEnabled);
			(void)PauseGame(0);
			(void)InitInterface(Interface.screenWidth, Interface.screenHeight,
								GameInterfaceSetName(LiveOptions.interfaceStyle), 0);
			ShowWaitingBriefing();
		}
		return 1;
	case DialogKeyUp:
		// The key code is in the low byte; 1 is Escape.
		if ((parameter & 0xFF) == 1)
		{
			screen->CloseScreen();
			return 1;
		}
		(void)DefaultDialogProc(dialog, type, id, parameter);
		return 1;
	case DialogTimer:
		if (page)
		{
			page->StepAnimation();
		}
		return 1;
	default:
		break;
	}
	if (type == TabSwitchQuery)
	{
		const i32 next = static_cast<i32>(parameter);
		CTabControl* tabs = screen->tabControl;
		// The query arrives while the tab control still names the old page, so that page is the
		// one to stop. Choosing the current tab again leaves its animation running.
		if (tabs && next != tabs->current)
		{
			if (page)
			{
				page->StopAnimation();
			}
			if (next >= 0 && next < tabs->Count())
			{
				if (auto* nextPage = dynamic_cast<CStatisticsDialog*>(tabs->pages[static_cast<size_t>(next)]))
				{
					nextPage->StartAnimation();
				}
			}
		}
		return 1;
	}
	// Other messages go to the page first and reach the default handling only when it does not
	// take them.
	if (page && page->HandleMessage(type, id, parameter))
	{
		return 1;
	}
	return DefaultDialogProc(dialog, type, id, parameter);
}

CMissionEndScreen* ShowMissionEndScreen(i32 fromGame)
{
	// 1. From a game: paused, and the game screen's windows closed with the interface's resources reloaded.
	if (fromGame)
	{
		// A briefing of the next mission that came first waits for the screen's close.
		PutBriefingAside();
		(void)PauseGame(1);
		(void)InitInterface(Interface.screenWidth, Interface.screenHeight, "Interface", 1);
	}
	// 2.-3. The results and the picture.
	const SMissionStatistics& results = GetMissionStatistics();
	const CRect screenRect{0, 0, Interface.screenWidth, Interface.screenHeight};
	CBackgroundWindow* background = new CBackgroundWindow;
	(void)background->Create(screenRect, MissionEndPictureCode(results.race, results.count), -1, fromGame);
	// 5. The screen with its own sorted copies.
	CMissionEndScreen* screen = new CMissionEndScreen;
	for (const CPlayerStatistics& record : results.players)
	{
		screen->statistics.Add(record);
	}
	// Sorted before Build, which gives the pages the address of this array and lists the players
	// in its order.
	screen->statistics.Sort(0, -1);
	screen->background = background; // the creation's reference
	// 6.-8.
	FullScreenDialogOpen = 1;
	SetGameScreenToolTips(0);
	if (!screen->Create(ScreenStyle, screenRect, GetLookTable(68)) || screen->Run(&MissionEndScreenProc, 0, 1, 0) != 1)
	{
		// Takes back the flag and the tool tips. The screen already owns the background's
		// reference, so its destructor releases that window too.
		FullScreenDialogOpen = 0;
		SetGameScreenToolTips(1);
		(void)background->Close(-1);
		screen->Release();
		return nullptr;
	}
	screen->Build();
	// 9.-10. The music of the side and the outcome; the stored results are the screen's now.
	PlayEndMusic(results.race, results.count != 0 ? 1 : 0);
	// The results are a reference into the store, so clearing has to wait until the copies, the
	// picture code and the music have been taken from them.
	ClearMissionStatistics();
	return screen;
}

void InstallMissionEndScreen()
{
	// The two entry points treat the reference differently: the front end receives it from its
	// hook, while the game's hook stores it in the controller itself.
	FrontEndHooks.missionEndScreen = &ShowMissionStatisticsInFrontEnd;
	MissionResultsPending = &ResultsPending;
	MissionStatisticsReady = &ShowMissionStatisticsFromGame;
}
