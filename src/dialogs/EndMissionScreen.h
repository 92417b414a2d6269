/** @file
 * The end-of-mission screen: a full-screen picture chosen by the local player's side and how the mission ended, and
 * over it the statistics screen: the players on the left, best total score first, each with banner and name in the
 * player's colour; the five statistics pages on the right; a close button in the top right corner. Closing returns to
 * the game interface or, when the game is over, to the front end.
 *
 * The screen works on its own copies of the mission results that the session stored when the mission ended, and
 * clears the stored results once it has them.
 *
 * Also `CBackgroundWindow`, the full-screen picture behind this screen and behind front-end dialogs.
 *
 * Main thread, inside the frame's hold of the world semaphore.
 */
#pragma once

#include "dialogs/StatisticsPage.h"
#include "gui/Dialog.h"
#include "platform/Types.h"

class CTabControl;

/** Control ids of the screen. */
enum : i32
{
	eIdStatisticsTabs = 24633,
	eIdStatisticsClose = 24634,
	eIdStatisticsHeading = 24635,
};

/** A full-screen picture: one picture control over the whole window. */
class CBackgroundWindow : public CDialog
{
public:
	i32 GetDialogKind() override { return 19; }

	/**
	 * Shows picture @p code ("Interface\Bkg%02x.tex") over @p area: the code when its file exists, else @p fallback
	 * (-1 none) when its file exists, else the code without its side group (code & 0x1F) when that exists, else
	 * picture 0. 1.
	 */
	i32 Create(const CRect& area, i32 code, i32 fallback, i32 fullScreen);
};

/** The callback of background windows: everything to DefaultDialogProc. */
i32 BackgroundWindowProc(CDialog* dialog, u32 type, i32 id, u32 parameter);

/** The picture code of the end-of-mission background for @p side and @p endCode. */
i32 MissionEndPictureCode(i32 side, i32 endCode);

class CMissionEndScreen : public CDialog
{
public:
	CMissionEndScreen() : statistics(&CompareStatisticsByScore) {}
	~CMissionEndScreen() override;

	i32 GetDialogKind() override { return 20; }

	/** Creates the close button, the tab control with its five pages (the first one animating) and the player list. */
	void Build();
	/** The left fifth: a heading bar, then per player its banner and name. */
	void CreatePlayerList();
	/** The tab control's current page, or null. */
	CStatisticsDialog* CurrentPage();
	/** Closes the background, then the screen (the close button and Escape). */
	void CloseScreen();

	/** Counted; the picture behind the screen. */
	CBackgroundWindow* background = nullptr;
	CTabControl* tabControl = nullptr;
	CPlayerStatisticsArray statistics;
};

/** The screen's callback. */
i32 MissionEndScreenProc(CDialog* dialog, u32 type, i32 id, u32 parameter);

/**
 * Builds and shows the screen from the stored mission results (one reference for the caller), or null when it could
 * not be created. @p fromGame: 1 when the mission ended in a running game (the game is paused and the game screen
 * closed first), 0 from the front end.
 */
CMissionEndScreen* ShowMissionEndScreen(i32 fromGame);

/** Makes the end-of-mission screen the front end's mission-end screen and the game controller's; called once at
 * start-up (and by tests). */
void InstallMissionEndScreen();
