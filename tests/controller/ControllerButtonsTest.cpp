/*
 * Drives the game controller from a selection to its command buttons, and from a chosen button, a
 * toggle key or a player-level request to queued commands. Each test selects units, calls the
 * controller, then compares the button array, the input fields or the local player's order queue
 * with expected values. The queue and the controller's fields carry over between steps of one
 * test, so TakeOrders empties the queue as it reads and the table loop resets the fields itself.
 * The link and the local player are set after the base set-up has run, since the player comes from
 * the fixture's levelPlayers.
 */
#include "OrderFixture.h"
#include "game/Player.h"
#include "units/Platoon.h"
#include "world/Command.h"

#include <string>
#include <vector>

namespace
{
/** A unit that offers one button of kind @p Kind with the value it is given. */
template <i32 Kind>
class CCbOfferingUnit : public CMovingUnit
{
public:
	// Read each time the panel is filled, so a test sets it before BuildCommandButtons; a value
	// set later is not in the buttons already built.
	i32 offeredValue = 0;
	void FillCommandPanel(CCommandList& list) override
	{
		CCommandButton button;
		button.kind = Kind;
		button.value = offeredValue;
		list.AddOrUpdate(button);
	}
};

/** A single-player game: no session, the game running. */
class CCbLink : public CControllerLink
{
public:
	u32 SessionFlags() override { return 0; }
	i32 IsGamePaused() override { return 0; }
};

class CControllerButtonsTest : public COrderWorldTest
{
protected:
	CCbLink link;
	CGameController controller;

	void SetUp() override
	{
		COrderWorldTest::SetUp();
		controller.link = &link;
		controller.localPlayer = levelPlayers[0];
	}

	void TearDown() override
	{
		// The controller is a member and outlives TearDown, so it has to let go of its selection
		// and buttons before the base tear-down runs on the world they came from.
		Deselect(controller);
		controller.commandButtons.RemoveAll();
		COrderWorldTest::TearDown();
	}

	std::vector<i32> Kinds()
	{
		std::vector<i32> kinds;
		for (const CCommandButton& button : controller.commandButtons)
		{
			kinds.push_back(button.kind);
		}
		return kinds;
	}

	/** The queued commands of the local player as (kind, first byte); the queue is emptied. */
	std::vector<std::pair<i32, i32>> TakeOrders()
	{
		std::vector<std::pair<i32, i32>> orders;
		for (CQueuedOrder& order : levelPlayers[0]->orderQueue)
		{
			// Two numbers are copied out of each command, so the result stays usable after the
			// queue is emptied below.
			orders.push_back({order.command->kind, order.command->cellX});
		}
		levelPlayers[0]->orderQueue.SetSize(0, -1, 1);
		return orders;
	}
};

TEST_F(CControllerButtonsTest, TheControllerAddsFormPlatoonAndGiveUnitsToWhatTheSelectionOffers)
{
	auto* first = Tank<CCbOfferingUnit<44>>(0, 10, 10);
	auto* second = Tank<CCbOfferingUnit<5>>(0, 11, 10);
	CMovingUnit* enemy = Tank(2, 12, 10);
	// Raises the changed flag by hand, so that the check after the loop shows that building the
	// buttons cleared it.
	first->SetChanged();
	const struct
	{
		const char* what;
		std::vector<CWorldObject*> selection;
		std::vector<i32> kinds;
	} cases[] = {
		{"one own unit: nothing to form, but an ally to give it to", {first}, {44, 142}},
		{"two own units", {first, second}, {5, 44, 142, 277}},
		{"an enemy first: no gift", {enemy, first}, {44, 277}},
		{"nothing selected", {}, {}},
	};
	for (const auto& c : cases)
	{
		Select(controller, c.selection);
		controller.BuildCommandButtons();
		std::vector<i32> sorted = Kinds();
		// The cases state which kinds appear, not their order, so the kinds are sorted to match
		// the ascending lists in the table. For two own units, 44 and 5 come from the units, 142
		// and 277 from the controller.
		std::sort(sorted.begin(), sorted.end());
		EXPECT_EQ(sorted, c.kinds) << c.what;
	}
	EXPECT_EQ(first->flags & CWorldObject::eFlagCommandsChanged, 0u) << "collected commands are marked as seen";

	Select(controller, {first});
	controller.BuildCommandButtons();
	const CCommandButton& gift = controller.commandButtons[controller.commandButtons.FindKind(142)];
	EXPECT_EQ(gift.value2, 0x100);
	EXPECT_EQ(gift.active, 1);

	// Without an ally there is nobody to give units to.
	players[0]->allyMask = 0;
	// With an ally mask of 0 the controller leaves out 142, and the unit's own 44 is what remains.
	controller.BuildCommandButtons();
	EXPECT_EQ(Kinds(), std::vector<i32>{44});
	players[0]->allyMask = 2;

	// The periodic refresh rebuilds only when a selected own object's commands changed.
	controller.commandButtons.RemoveAll();
	// The array was emptied by hand and the last build cleared the unit's changed flag, so a
	// refresh that rebuilt without need would show up as a filled array.
	controller.RefreshCommandButtonsIfNeeded();
	EXPECT_TRUE(Kinds().empty());
	first->SetChanged();
	controller.scriptChangeFlag = 1;
	controller.RefreshCommandButtonsIfNeeded();
	// The two buttons are the unit's 44 and the gift 142, which is back because the ally mask was
	// restored.
	EXPECT_EQ(Kinds().size(), 2u);
	EXPECT_EQ(controller.scriptChangeFlag, 0);
}

TEST_F(CControllerButtonsTest, AChosenButtonIssuesOrWaitsForItsTarget)
{
	auto* unit = Tank<CCbOfferingUnit<21>>(0, 10, 10);
	unit->offeredValue = 6;
	Select(controller, {unit});
	// Has to come before the loop: it puts the unit's kind 21 button, with value 6, into the array
	// that FindKind searches.
	controller.BuildCommandButtons();
	const struct
	{
		i32 kind;
		i32 state; ///< the button's on/off word
		std::vector<std::pair<i32, i32>> issued;
		i32 inputMode, pending, row, style;
	} cases[] = {
		{44, 1, {{44, 0}}, 0, 2, 0, 0},   // a toggle that is on switches off
		{44, 0, {{44, 255}}, 0, 2, 0, 0}, // and one that is off switches on
		{21, 0, {{21, 6}}, 0, 2, 0, 0},   // a value button sends its value
		{10, 0, {}, 2, 10, 3, 0},         // one target
		{7, 0, {}, 3, 7, 8, 0},           // targets until cancelled
		{251, 0, {}, 4, 251, 28, 0},      // a cell
		{29, 0, {}, 4, 29, 18, 1},        // a line
		{37, 0, {}, 4, 37, 24, 6},        // an area
		{36, 0, {}, 4, 36, 23, 5},        // a narrow tunnel
		{130, 0, {}, 0, 2, 0, 0},         // a keyboard command
		{300, 0, {}, 0, 2, 0, 0},         // no such kind
	};
	for (const auto& c : cases)
	{
		// Each row starts from the same state, so that a mode left by one row cannot pass for the
		// result of the next. A pending kind of 2 and a countdown of 15 are what rows that wait
		// for no target must leave in place.
		controller.inputMode = 0;
		controller.pendingCommandKind = 2;
		controller.targetRow = 0;
		controller.markerStyle = 0;
		controller.commandButtonRefreshCountdown = 15;
		CCommandButton button;
		button.kind = c.kind;
		button.parameter2 = c.state;
		// The button made here never gets the value 6, so the order {21, 6} has to draw on what
		// the unit offered. The other kinds in the table are not offered, and FindKind has no
		// entry to find for them.
		controller.ExecuteCommandButton(button, controller.commandButtons.FindKind(c.kind));
		EXPECT_EQ(TakeOrders(), c.issued) << "kind " << c.kind;
		EXPECT_EQ(controller.inputMode, c.inputMode) << "kind " << c.kind;
		EXPECT_EQ(controller.pendingCommandKind, c.pending) << "kind " << c.kind;
		EXPECT_EQ(controller.targetRow, c.row) << "kind " << c.kind;
		EXPECT_EQ(controller.markerStyle, c.style) << "kind " << c.kind;
		EXPECT_EQ(controller.commandButtonRefreshCountdown, c.kind == 44 ? 0 : 15)
			<< "a toggle shows its new state at the next tick";
	}
}

TEST_F(CControllerButtonsTest, ToggleButtonsNeedAnOwnMovingSelection)
{
	CMovingUnit* own = Tank(0, 10, 10);
	CMovingUnit* enemy = Tank(2, 11, 10);
	// The order matters: the enemy stands first, and the toggle is refused although an own unit is
	// selected too.
	Select(controller, {enemy, own});
	controller.SetToggleMode1(1);
	EXPECT_TRUE(TakeOrders().empty());
	EXPECT_EQ(controller.panelToggleMode, 0);

	Select(controller, {own});
	controller.SetToggleMode2(1);
	EXPECT_EQ(controller.panelToggleMode, 2);
	controller.EndToggleMode();
	controller.EndToggleMode(); // no mode on: nothing
	controller.SetToggleMode1(1);
	controller.SetToggleMode1(0);
	controller.CancelToggleMode();
	controller.IssueToggleCommand(241);
	// Seven calls leave five orders: 245 and 247 for mode 2 going on and being ended, nothing for
	// the second end, 242 and 243 for mode 1 going on and off, and a single 244 for the last two
	// calls together.
	EXPECT_EQ(TakeOrders(), (std::vector<std::pair<i32, i32>>{{245, 0}, {247, 0}, {242, 0}, {243, 0}, {244, 0}}));
	EXPECT_EQ(controller.panelToggleMode, 0);
}

TEST_F(CControllerButtonsTest, TheToggleKeysIssueTheToggleCommands)
{
	CMovingUnit* own = Tank(0, 10, 10);
	CMovingUnit* enemy = Tank(2, 11, 10);
	Select(controller, {enemy, own});
	controller.ExecuteKeyCommand(161, 1);
	controller.ExecuteKeyCommand(162, 1);
	EXPECT_TRUE(TakeOrders().empty()) << "another player's selection";
	EXPECT_EQ(controller.panelToggleMode, 0);

	Select(controller, {own});
	controller.ExecuteKeyCommand(161, 1); // mode 1 on
	EXPECT_EQ(controller.panelToggleMode, 1);
	controller.ExecuteKeyCommand(161, 1); // and off again
	controller.ExecuteKeyCommand(162, 1); // mode 2 while the key is held
	EXPECT_EQ(controller.panelToggleMode, 2);
	controller.ExecuteKeyCommand(162, 0);
	controller.ExecuteKeyCommand(163, 1); // no mode on: nothing to cancel
	controller.ExecuteKeyCommand(161, 1);
	controller.ExecuteKeyCommand(163, 1);
	// Mode 1 flips on each press of 161, giving 242 and 243, while mode 2 follows key 162 down and
	// up, giving 245 and 246. The first 163 finds no mode and queues nothing; the last two presses
	// give 242 and then 244 for the cancel.
	EXPECT_EQ(TakeOrders(),
			  (std::vector<std::pair<i32, i32>>{{242, 0}, {243, 0}, {245, 0}, {246, 0}, {242, 0}, {244, 0}}));
	EXPECT_EQ(controller.panelToggleMode, 0);
}

TEST_F(CControllerButtonsTest, PlayerLevelCommandsCarryTheirFieldsAndTheLocalPlayer)
{
	CMovingUnit* own = Tank(0, 10, 10);
	controller.ReplaceDesign(4, 0x0A0B0C0D);
	controller.ChangeUnitParts(own, 1, 2, 30, 40);
	controller.AnswerAlliance(3, 1);
	controller.RequestAlliance(2);
	controller.CancelConstructionOrder(12);
	controller.localPlayer = nullptr;
	controller.RequestAlliance(2); // nobody to act for
	// Five requests had a local player and the sixth had none, so it queued nothing. The check is
	// an ASSERT because the lines below index entries 0 to 4.
	ASSERT_EQ(levelPlayers[0]->orderQueue.count, 5);
	const CCommand& replace = *levelPlayers[0]->orderQueue[0].command;
	EXPECT_EQ(replace.kind, 282);
	EXPECT_EQ(replace.value, 4);
	// The 32-bit design value is spread over four fields, lowest byte first: 0x0A0B0C0D gives
	// 0x0D, 0x0C, 0x0B, 0x0A.
	EXPECT_EQ((std::vector<i32>{replace.cellX, replace.cellY, replace.cellLayer, replace.cell2X}),
			  (std::vector<i32>{0x0D, 0x0C, 0x0B, 0x0A}));
	const CCommand& refit = *levelPlayers[0]->orderQueue[1].command;
	EXPECT_EQ(refit.target, own);
	EXPECT_EQ((std::vector<i32>{refit.cellX, refit.cellY, refit.definitionId1, refit.definitionId2}),
			  (std::vector<i32>{1, 2, 30, 40}));
	const CCommand& answer = *levelPlayers[0]->orderQueue[2].command;
	// An answer carries the other player (3) first and the local player (0) second, then the
	// answer itself. The request below has them the other way round: local player 0, then player
	// 2.
	EXPECT_EQ((std::vector<i32>{answer.kind, answer.cellX, answer.cellY, answer.cell2X}),
			  (std::vector<i32>{288, 3, 0, 1}));
	EXPECT_EQ(controller.allianceDialogDelay, 3);
	const CCommand& request = *levelPlayers[0]->orderQueue[3].command;
	EXPECT_EQ((std::vector<i32>{request.kind, request.cellX, request.cellY}), (std::vector<i32>{287, 0, 2}));
	const CCommand& cancel = *levelPlayers[0]->orderQueue[4].command;
	EXPECT_EQ((std::vector<i32>{cancel.kind, cancel.cellX, cancel.definitionId1}), (std::vector<i32>{294, 0, 12}));
	// The orders were read in place through references into the queue, so it is emptied after the
	// last of them has been used.
	levelPlayers[0]->orderQueue.SetSize(0, -1, 1);
}
} // namespace
