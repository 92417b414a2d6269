/** @file
 * The small modal dialogs in which the player deals with the other players during a game: the alliance dialog
 * (every other player with race and alliance status, and the changes the status allows), the alliance request
 * dialog (agree to or reject another player's request) and the gift dialog (the selected units, or an amount of
 * money, to an ally). Each only issues player commands through the game controller; the alliance state lives with
 * the players, and the dialogs follow it on every game tick.
 *
 * Callbacks on the main thread, the per-tick refreshes in the game controller's tick: both inside the hold of the
 * world semaphore.
 */
#pragma once

#include "base/CountedString.h"
#include "gui/Dialog.h"

#include <vector>

class CButton;
class CListBox;
class CPlayer;

/** Dialog resources and control ids. */
enum : i32
{
	eAllianceResource = 150,
	eAllianceRequestResource = 151,
	eGiftResource = 152,
	eAlliancePlayersId = 1302,
	eAllianceRaceId = 1307,
	eAllianceStatusId = 1129,
	eAllianceFirstButtonId = 1303,
	eAllianceAgreeId = 1305,
	eAllianceRequesterId = 1306,
	eGiftAmountId = 1308,
	eGiftCaptionId = 1309,
	eGiftCloseId = 8,
};

/** Alliance status of another player seen from the local player. */
enum EAllianceStatus : i32
{
	eAllianceWaiting = 0,
	eAllianceAlly = 1,
	eAllianceNeutral = 2,
	eAllianceEnemy = 3,
};

/** The status of player @p other seen from @p local: a request of ours pending, ally, neutral, else enemy. */
i32 GetAllianceStatus(const CPlayer& local, i32 other);
/** The translation key of status @p status. */
const char* AllianceStatusKey(i32 status);
/** The translation key of race @p race (1..3), or null for another race. */
const char* RaceTextKey(i32 race);
/** The player's name, or the default name of its race when it has none. */
CCountedString PlayerDisplayName(const CPlayer& player);
/** The money amounts of the gift dialog. */
extern const i32 GiftAmounts[4];
/** The next amount index after @p index for a player holding @p money. */
i32 NextGiftAmount(i32 index, i32 money);

/** The alliance dialog. */
class CAllianceDialog : public CDialog
{
public:
	i32 GetDialogKind() override { return 16; }
	/** Builds, runs, centres and shows the dialog; 1, 0 when the resource could not be built. */
	i32 Open();
	/** The statuses of the rows follow the players' alliance state. */
	void RefreshStatuses();
	/** Puts action @p code with @p key's text on the first free button. */
	void AddActionButton(const char* key, i32 code);
	/** Shows the actions that status @p status allows. */
	void UpdateActionButtons(i32 status);
	/** Fills the rows (the init message). */
	void Fill();

	CListBox* lists[3] = {};  ///< players, race, status; not counted
	CButton* buttons[4] = {}; ///< not counted
	i32 codes[4] = {};
	std::vector<i32> rowPlayers;
	std::vector<i32> rowColours;
	std::vector<i32> rowStatuses;
};

/** The question whether to agree to another player's alliance request. */
class CAllianceRequestDialog : public CDialog
{
public:
	i32 GetDialogKind() override { return 17; }
	/** Builds, runs, centres and shows the dialog for the request of @p player; 1, 0 when not built. */
	i32 Open(i32 player);
	/** Answers the request (1 agree, 0 reject) and closes. */
	void Answer(i32 agree);

	i32 requester = -1;
};

/** The gift of the selected units (mode 0) or of money (mode 1) to an ally. */
class CGiftDialog : public CDialog
{
public:
	i32 GetDialogKind() override { return 18; }
	/** Builds, runs, centres and shows the dialog; 1, 0 when not built. */
	i32 Open(i32 newMode);
	/** The allies' lists follow the local player's allies. */
	void Refresh();
	/** Fills both lists with the local player's allies. */
	void FillAllies();

	i32 mode = 0;
	i32 amountIndex = 0;
	std::vector<i32> rowPlayers;
	i32 allyMask = 0;
	CListBox* lists[2] = {}; ///< allies, race; not counted
	CButton* amountButton = nullptr;
};

i32 AllianceDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter);
i32 AllianceRequestDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter);
i32 GiftDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter);

/** Runs @p dialog (built already) with @p proc, centres it in the free part of the game screen and shows it. */
i32 RunCentredDialog(CDialog* dialog, DialogProc proc, u32 parameter);
