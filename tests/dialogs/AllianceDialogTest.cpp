// Alliances, alliance requests and gifts between the players of the fixture, and the repaint colour dialog: what the
// dialogs show, the commands their buttons issue and what the players' next tick makes of them.

#include "dialogs/AllianceDialog.h"

#include "DialogsFixture.h"
#include "controller/ConsoleLines.h"
#include "dialogs/RepaintDialog.h"
#include "gui/controls/Button.h"
#include "gui/controls/ListBox.h"
#include "units/Repairer.h"
#include "world/Active.h"
#include "world/Command.h"

#include <string>
#include <vector>

namespace
{
// Drives the dialogs the way a player would: a test opens one through a key command of the
// controller, or constructs it directly, then pushes its list rows and buttons. A pushed action
// puts a command in the level player's order queue, so its effect on alliance masks, requests and
// money can be checked only after Tick(). Ticks also refresh a dialog that stays open. Alliance
// state can be prepared without the dialogs by calling CPlayer's static request and answer
// functions, which take effect at once.
std::vector<std::string> Rows(CDialog* dialog, i32 id)
{
	std::vector<std::string> rows;
	// A missing control or one that is no list box gives an empty result, so a wrong id shows up
	// as a failed comparison in the caller instead of a crash.
	if (CListBox* list = dynamic_cast<CListBox*>(dialog->GetControl(id)))
	{
		for (const CCountedString& text : list->texts)
		{
			rows.push_back(text.Text());
		}
	}
	return rows;
}

/** The captions of the shown action buttons, top to bottom. */
std::vector<std::string> Actions(CDialog* dialog)
{
	std::vector<std::string> shown;
	// Hidden buttons are skipped, so a caption's place in the result need not be its button's
	// offset from the first id.
	for (i32 id = eAllianceFirstButtonId; id < eAllianceFirstButtonId + 4; ++id)
	{
		CControl* button = dialog->GetControl(id);
		if (button && !(button->state & ControlHidden))
		{
			shown.push_back(button->GetWindowText());
		}
	}
	return shown;
}

const std::vector<std::string> NeutralEnemyClose = {"translateDialogAllianceNeutral", "translateDialogAllianceEnemy",
													"translateDialogButtonClose"};
} // namespace

class AllianceDialogTest : public CDialogsFixture
{
protected:
	// Closes a dialog that a test left open, for instance after a failed ASSERT. The dialog is
	// reached through the controller, so this comes before the base fixture's teardown.
	void TearDown() override
	{
		if (controller && controller->openDialog && controller->openDialog->IsOpen())
		{
			(void)controller->openDialog->Close(-1);
		}
		CDialogsFixture::TearDown();
	}

	/** Selects row @p row of list @p id by a pushed click on it. */
	void ClickRow(CDialog* dialog, i32 id, i32 row)
	{
		CListBox* list = dynamic_cast<CListBox*>(dialog->GetControl(id));
		ASSERT_NE(list, nullptr);
		// The row controls start at the list's top row: with top at 3, row 5 is rows[2]. The row
		// must not lie above top, because the check covers the lower end of the list only.
		ASSERT_LT(row - list->top, static_cast<i32>(list->rows.size()));
		Click(list->rows[static_cast<std::size_t>(row - list->top)]);
	}

	void ClickControl(CDialog* dialog, i32 id)
	{
		CControl* control = dialog->GetControl(id);
		// A failed ASSERT returns from this helper but not from the test that called it, which
		// carries on and is reported as failed.
		ASSERT_NE(control, nullptr);
		Click(control);
	}
};

TEST_F(AllianceDialogTest, AnAllianceAskedAnsweredAndBrokenOffThroughTheDialog)
{
	controller->ExecuteKeyCommand(141, 1);
	CDialog* dialog = controller->openDialog;
	ASSERT_NE(dialog, nullptr);
	EXPECT_EQ(dialog->GetDialogKind(), 16);
	// The local player 0 has no row, so row 0 stands for player 1 and row 1 for player 2. Player 1
	// has no name of its own and shows a default one.
	EXPECT_EQ(Rows(dialog, eAlliancePlayersId), (std::vector<std::string>{"translatePlayerNameED", "Cy"}));
	EXPECT_EQ(Rows(dialog, eAllianceRaceId), (std::vector<std::string>{"translateRaceED", "translateRaceLC"}));
	EXPECT_EQ(Rows(dialog, eAllianceStatusId),
			  (std::vector<std::string>{"translateAllianceStatusEnemy", "translateAllianceStatusEnemy"}));
	EXPECT_EQ(Actions(dialog), std::vector<std::string>{"translateDialogButtonClose"}) << "nothing selected yet";

	// Selecting in one column selects the row in all three and offers what the status allows.
	ClickRow(dialog, eAllianceRaceId, 0);
	EXPECT_EQ(dynamic_cast<CListBox*>(dialog->GetControl(eAlliancePlayersId))->selection, 0);
	EXPECT_EQ(dynamic_cast<CListBox*>(dialog->GetControl(eAllianceStatusId))->selection, 0);
	EXPECT_EQ(Actions(dialog),
			  (std::vector<std::string>{"translateDialogAllianceAlly", "translateDialogAllianceNeutral",
										"translateDialogButtonClose"}));

	// Ask player 1: a command, carried out at the tick; the request waits for the other human's answer.
	ClickControl(dialog, eAllianceFirstButtonId);
	// Still zero right after the click, which shows that the button queued the request and did not
	// change the players itself.
	EXPECT_EQ(players[0]->requestsSent, 0);
	Tick();
	// The masks hold one bit per player index: the sender's mask gets bit 1 for player 1 (value
	// 2), the receiver's gets bit 0 for player 0 (value 1).
	EXPECT_EQ(players[0]->requestsSent, 1 << 1);
	EXPECT_EQ(players[1]->requestsReceived, 1 << 0);
	EXPECT_EQ(Rows(dialog, eAllianceStatusId)[0], "translateAllianceStatusWaiting");
	EXPECT_EQ(Actions(dialog), NeutralEnemyClose) << "a pending request is not asked again";

	// The answer makes them allies; the selected row's buttons follow at the next tick.
	CPlayer::AnswerAllianceRequest(0, 1, 1);
	Tick();
	EXPECT_NE(players[0]->allyMask & (1 << 1), 0);
	EXPECT_EQ(Rows(dialog, eAllianceStatusId)[0], "translateAllianceStatusAlly");
	// The refresh must keep the selection. Without it the dialog would offer nothing but Close, as
	// it did before the first row was chosen.
	EXPECT_EQ(dynamic_cast<CListBox*>(dialog->GetControl(eAllianceStatusId))->selection, 0);
	EXPECT_EQ(Actions(dialog), NeutralEnemyClose);

	// Enemy breaks the alliance off on both sides.
	ClickControl(dialog, eAllianceFirstButtonId + 1);
	Tick();
	EXPECT_EQ(players[0]->allyMask & (1 << 1), 0);
	EXPECT_EQ(players[1]->allyMask & (1 << 0), 0);
	EXPECT_EQ(Rows(dialog, eAllianceStatusId)[0], "translateAllianceStatusEnemy");

	// A button's meaning follows the status, not its id. The first id asked for the alliance while
	// they were enemies, the second meant Enemy while they were allies, and the third is Close in
	// both layouts.
	ClickControl(dialog, eAllianceFirstButtonId + 2);
	EXPECT_FALSE(dialog->IsOpen());
}

TEST_F(AllianceDialogTest, ARequestIsAskedOnTheTickAndAnsweredByCommand)
{
	CPlayer::RequestAlliance(1, 0);
	// Player 1 asks player 0 directly, so the request stands before any tick; the value returned
	// is the asker's index.
	ASSERT_EQ(players[0]->GetFirstAllianceRequest(), 1);
	Tick();
	CDialog* dialog = controller->openDialog;
	ASSERT_NE(dialog, nullptr);
	EXPECT_EQ(dialog->GetDialogKind(), 17);
	CCountedString name("translatePlayerNameED");
	// The dialog shows the name in the asker's colour, so the expected text goes through the same
	// function and does not depend on the colour code.
	ColorTextByPlayer(name, 1);
	EXPECT_EQ(std::string(dialog->GetControl(eAllianceRequesterId)->GetWindowText()),
			  std::string("translateAllianceMessageFromPlayer") + name.Text());

	ClickControl(dialog, eAllianceAgreeId);
	EXPECT_FALSE(dialog->IsOpen());
	Tick();
	EXPECT_NE(players[0]->allyMask & (1 << 1), 0);
	EXPECT_NE(players[1]->allyMask & (1 << 0), 0);
	// Answering also removes the request; left in place, it would be asked again.
	EXPECT_EQ(players[0]->requestsReceived, 0);

	// The next request waits three ticks after an answer; a request that goes closes its question.
	CPlayer::RequestAlliance(2, 0);
	Tick();
	EXPECT_EQ(controller->openDialog, nullptr);
	// Stops as soon as the question appears. The limit of 3 * 16 = 48 ticks turns a question that
	// never comes into a failed assertion instead of an endless loop.
	for (i32 i = 0; i < 3 * 16 && !controller->openDialog; ++i)
	{
		Tick();
	}
	dialog = controller->openDialog;
	ASSERT_NE(dialog, nullptr);
	EXPECT_EQ(dialog->GetDialogKind(), 17);
	// The test holds its own reference because the dialog closes during the tick below and is
	// still read afterwards; the Release at the end pairs with it.
	dialog->AddRef();
	// Passing 0 for player 2 withdraws the request without an answer.
	players[0]->SetAllianceRequest(2, 0);
	Tick();
	EXPECT_FALSE(dialog->IsOpen());
	EXPECT_EQ(controller->openDialog, nullptr);
	dialog->Release();
}

TEST_F(AllianceDialogTest, MoneyGiftsToAlliesWithTheAmountCycle)
{
	controller->ExecuteKeyCommand(143, 1);
	EXPECT_EQ(controller->openDialog, nullptr) << "no allies: no gift";
	CPlayer::RequestAlliance(0, 1);
	// The arguments are the asker, the one who answers, and 1 for yes. No tick is needed before
	// the mask shows the alliance.
	CPlayer::AnswerAllianceRequest(0, 1, 1);
	ASSERT_NE(players[0]->allyMask, 0);
	controller->ExecuteKeyCommand(143, 1);
	CDialog* dialog = controller->openDialog;
	ASSERT_NE(dialog, nullptr);
	EXPECT_EQ(dialog->GetDialogKind(), 18);
	EXPECT_EQ(Rows(dialog, eAlliancePlayersId), std::vector<std::string>{"translatePlayerNameED"});
	CControl* amount = dialog->GetControl(eGiftAmountId);
	ASSERT_NE(amount, nullptr);
	EXPECT_FALSE(amount->state & ControlHidden);

	// 3000 on hand: 500, 1000, 2000, then back to 500 since 5000 is more than the player has.
	std::vector<std::string> seen = {amount->GetWindowText()};
	for (i32 i = 0; i < 3; ++i)
	{
		ClickControl(dialog, eGiftAmountId);
		seen.push_back(amount->GetWindowText());
	}
	EXPECT_EQ(seen, (std::vector<std::string>{"500", "1000", "2000", "500"}));
	// The function works on steps, not sums: 0 to 3 stand for 500, 1000, 2000 and 5000. With 10000
	// on hand each step can be paid for, so the cycle runs to its end and wraps.
	const std::pair<i32, i32> cycle[] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
	for (const auto& [from, to] : cycle)
	{
		EXPECT_EQ(NextGiftAmount(from, 10000), to);
	}
	// From step 1 the next sum would be 2000, one more than the 1999 on hand, so the cycle starts
	// over at step 0.
	EXPECT_EQ(NextGiftAmount(1, 1999), 0);

	// The three clicks above ended on 500, so one more selects 1000. The gift then leaves 3000 -
	// 1000 = 2000 here and gives player 1 his 1000.
	ClickControl(dialog, eGiftAmountId); // 1000
	ClickControl(dialog, 1);
	Tick();
	EXPECT_EQ(players[1]->levelPlayers[0]->money, 0) << "Give without a selected ally gives nothing";
	ClickRow(dialog, eAllianceRaceId, 0);
	ClickControl(dialog, 1);
	EXPECT_TRUE(dialog->IsOpen()) << "the money gift stays open for more";
	Tick();
	EXPECT_EQ(levelPlayer->money, 2000);
	EXPECT_EQ(players[1]->levelPlayers[0]->money, 1000);

	// A new ally shows up in the open dialog at the next tick.
	players[0]->AddAllies(1 << 2);
	Tick();
	EXPECT_EQ(Rows(dialog, eAlliancePlayersId), (std::vector<std::string>{"translatePlayerNameED", "Cy"}));
	EXPECT_EQ(Rows(dialog, eAllianceRaceId), (std::vector<std::string>{"translateRaceED", "translateRaceLC"}));
	ClickControl(dialog, eGiftCloseId);
	EXPECT_FALSE(dialog->IsOpen());
}

TEST_F(AllianceDialogTest, TheUnitsGiftNeedsAnOwnUnitSelectedAndClosesAfterOneGift)
{
	CPlayer::RequestAlliance(0, 1);
	CPlayer::AnswerAllianceRequest(0, 1, 1);
	controller->ExecuteKeyCommand(142, 1);
	EXPECT_EQ(controller->openDialog, nullptr) << "nothing selected: no units gift";
	// The key refuses without a selection, so the dialog is constructed directly. Open(0) is the
	// units mode, in which the amount button is hidden.
	CGiftDialog* gift = new CGiftDialog;
	ASSERT_EQ(gift->Open(0), 1);
	EXPECT_TRUE(gift->GetControl(eGiftAmountId)->state & ControlHidden);
	Click(gift->GetControl(1));
	EXPECT_FALSE(gift->IsOpen()) << "Give in units mode closes, also without a selected ally";
	gift->Release();
}

TEST_F(AllianceDialogTest, NamesColoursAndStatusesByTheirRules)
{
	CCountedString name("Zed");
	// A name already set is kept, whatever the second argument; only an empty one is replaced.
	GetDefaultPlayerName(name, 3);
	EXPECT_STREQ(name.Text(), "Zed");
	CCountedString empty;
	GetDefaultPlayerName(empty, 7);
	EXPECT_STREQ(empty.Text(), "translatePlayerNameED");
	CCountedString coloured("x");
	ColorTextByPlayer(coloured, 1);
	EXPECT_STREQ(coloured.Text(), "<0xFF0B10D9>x<*>");
	// Both neighbours of the range 0 to 15 are tried, and a value far beyond it; the text then
	// stays without colour tags.
	for (const i32 outside : {-1, 16, 1000})
	{
		CCountedString plain("x");
		ColorTextByPlayer(plain, outside);
		EXPECT_STREQ(plain.Text(), "x") << outside;
	}
	// Player 2 is set both as asked and as ally to show that a pending request takes precedence.
	// Player 4 is in none of the masks and so counts as an enemy, as does index 16.
	players[0]->requestsSent = 1 << 2;
	players[0]->allyMask = (1 << 2) | (1 << 1);
	players[0]->neutralMask = 1 << 3;
	EXPECT_EQ(GetAllianceStatus(*players[0], 2), eAllianceWaiting);
	EXPECT_EQ(GetAllianceStatus(*players[0], 1), eAllianceAlly);
	EXPECT_EQ(GetAllianceStatus(*players[0], 3), eAllianceNeutral);
	EXPECT_EQ(GetAllianceStatus(*players[0], 4), eAllianceEnemy);
	EXPECT_EQ(GetAllianceStatus(*players[0], 16), eAllianceEnemy);
	EXPECT_EQ(RaceTextKey(0), nullptr);
}

TEST_F(AllianceDialogTest, RepaintColoursListEveryOtherColourAndOkIssuesTheRepaintCommand)
{
	controller->ExecuteKeyCommand(123, 1);
	EXPECT_EQ(controller->openDialog, nullptr) << "no repair vehicle selected: no dialog";
	players[2]->colourIndex = 0; // shares the local colour: no row of its own
	CRepaintColourDialog* repaint = new CRepaintColourDialog;
	ASSERT_EQ(repaint->Open(), 1);
	EXPECT_EQ(repaint->GetDialogKind(), 15);
	EXPECT_EQ(Rows(repaint, eRepaintListId), (std::vector<std::string>{"Ann", "translatePlayerNameED"}));
	// A list row is not a colour number in itself; this table translates it, which matters once
	// players share a colour and rows drop out.
	EXPECT_EQ(repaint->rowColours, (std::vector<i32>{0, 1}));
	CListBox* list = dynamic_cast<CListBox*>(repaint->GetControl(eRepaintListId));
	ASSERT_NE(list, nullptr);
	EXPECT_EQ(list->selection, -1) << "no repair vehicle: nothing preselected";
	(void)list->SetCurSel(1);
	// Emptied so that entry 0 read below is certain to be the order this click issues.
	levelPlayer->orderQueue.SetSize(0, -1, 1);
	Click(repaint->GetControl(1));
	EXPECT_FALSE(repaint->IsOpen());
	ASSERT_EQ(levelPlayer->orderQueue.count, 1);
	const CCommand* command = levelPlayer->orderQueue[0].command;
	ASSERT_NE(command, nullptr);
	EXPECT_EQ(command->kind, 21);
	// The command carries the colour in cellX: row 1 was chosen, and rowColours[1] is 1.
	EXPECT_EQ(command->cellX, 1);
	repaint->Release();
}

namespace
{
/** An own unit as the selection rules see it: a moving unit of the local player, attached, placed nowhere. */
class CSelectedUnitDouble : public CActive
{
public:
	u32 GetTypeId() const override { return 0x00c00101; }
};
} // namespace

TEST_F(AllianceDialogTest, AUnitsGiftGivesTheSelectionToTheChosenAlly)
{
	CPlayer::RequestAlliance(0, 1);
	CPlayer::AnswerAllianceRequest(0, 1, 1);
	CSelectedUnitDouble* unit = new CSelectedUnitDouble;
	unit->SetLevelPlayer(levelPlayer);
	// The double is never placed in the world, so the test sets the attached flag by hand and
	// clears it again before releasing the unit.
	unit->flags |= CWorldObject::eFlagAttached;
	(void)controller->AddToSelection(unit, 0);
	ASSERT_TRUE(controller->IsSelectionOwnMobile());
	controller->ExecuteKeyCommand(142, 1);
	CDialog* dialog = controller->openDialog;
	ASSERT_NE(dialog, nullptr);
	EXPECT_EQ(dialog->GetDialogKind(), 18);
	EXPECT_TRUE(dialog->GetControl(eGiftAmountId)->state & ControlHidden) << "units: no amount";
	ClickRow(dialog, eAlliancePlayersId, 0);
	levelPlayer->orderQueue.SetSize(0, -1, 1);
	ClickControl(dialog, 1);
	EXPECT_FALSE(dialog->IsOpen()) << "the units gift closes after one gift";
	ASSERT_EQ(levelPlayer->orderQueue.count, 1);
	// This refers to an entry inside the queue and must not be used once the queue is emptied
	// below.
	const CQueuedOrder& order = levelPlayer->orderQueue[0];
	ASSERT_NE(order.command, nullptr);
	EXPECT_EQ(order.command->kind, 289);
	// For this command cellX holds the index of the receiving player, not a map position.
	EXPECT_EQ(order.command->cellX, 1) << "to player 1";
	EXPECT_EQ(order.units.count, 1);
	EXPECT_FALSE(controller->IsSelectionOwnMobile()) << "the controller lets go of the given units";
	levelPlayer->orderQueue.SetSize(0, -1, 1);
	unit->flags &= ~CWorldObject::eFlagAttached;
	unit->Release();
}

namespace
{
/** A repair vehicle whose tool can repaint, in the paint colour the test gives it. */
class CRepainterDouble : public CRepairer
{
public:
	i32 CanRepaint() override { return 1; }
};
} // namespace

TEST_F(AllianceDialogTest, TheSelectionsCommonRepaintColourIsPreselected)
{
	std::vector<CRepainterDouble*> repainters;
	// The first two agree on colour 2 and are selected first; the third, with colour 1, is added
	// later to make the selection mixed.
	for (const i32 colour : {2, 2, 1})
	{
		CRepainterDouble* repainter = new CRepainterDouble;
		repainter->SetLevelPlayer(levelPlayer);
		repainter->flags |= CWorldObject::eFlagAttached;
		repainter->paintNumber = static_cast<u8>(colour);
		repainters.push_back(repainter);
	}
	(void)controller->AddToSelection(repainters[0], 0);
	(void)controller->AddToSelection(repainters[1], 0);
	controller->ExecuteKeyCommand(123, 1);
	CDialog* dialog = controller->openDialog;
	ASSERT_NE(dialog, nullptr) << "an own repair vehicle that can repaint is selected";
	EXPECT_EQ(dialog->GetDialogKind(), 15);
	CListBox* list = dynamic_cast<CListBox*>(dialog->GetControl(eRepaintListId));
	ASSERT_NE(list, nullptr);
	EXPECT_EQ(Rows(dialog, eRepaintListId), (std::vector<std::string>{"Ann", "translatePlayerNameED", "Cy"}));
	// No colours are shared here, so rows 0, 1 and 2 match colours 0, 1 and 2.
	EXPECT_EQ(list->selection, 2) << "both paint in colour 2: Cy's row";
	(void)dialog->Close(-1);

	// Different colours: nothing preselected.
	(void)controller->AddToSelection(repainters[2], 0);
	CRepaintColourDialog* mixed = new CRepaintColourDialog;
	ASSERT_EQ(mixed->Open(), 1);
	EXPECT_EQ(dynamic_cast<CListBox*>(mixed->GetControl(eRepaintListId))->selection, -1);
	Click(mixed->GetControl(2));
	EXPECT_FALSE(mixed->IsOpen()) << "Cancel closes";
	mixed->Release();
	(void)controller->ClearSelection(nullptr);
	// The selection is cleared before this loop so that the controller no longer lists the
	// vehicles when the test gives up its references.
	for (CRepainterDouble* repainter : repainters)
	{
		repainter->flags &= ~CWorldObject::eFlagAttached;
		repainter->Release();
	}
}
