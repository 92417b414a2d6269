// Keys through the controller's key path: the shortcut walk and its modifier rules, keys shared by unit commands and
// the controller's own commands, the speed keys, the pause in a network game, QuickRecord, the edge-grid key and the
// selection groups.
#include "controller/KeyCommands.h"

#include "ControllerFixture.h"
#include "app/GameThread.h"
#include "controller/ControllerView.h"
#include "gui/KeyboardState.h"
#include "world/ShortcutKeyState.h"
#include "world/ShortcutTable.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
/** DirectInput scan codes used here. */
enum : i32
{
	eKc5 = 0x06,
	eKcA = 0x1E,
	eKcS = 0x1F,
	eKcG = 0x22,
	eKcLControl = 0x1D,
	eKcLShift = 0x2A,
	eKcLAlt = 0x38,
	eKcCapital = 0x3A,
	eKcNumLock = 0x45,
	eKcSubtract = 0x4A,
	eKcAdd = 0x4E,
	eKcMultiply = 0x37,
	eKcLeft = 0xCB,
};

/** The interface as the key tests see it: what the controller asked of it. */
class CKcView : public CControllerView
{
public:
	// Calls are kept in order and compared as a whole list, so a missing, extra or swapped call
	// fails the test.
	std::vector<std::string> calls;
	i32 tunnels = 0;
	// Set to 0 to make SwitchViewToLevel refuse.
	i32 levelLoaded = 1;
	i32 shownSlot = 0;

	void PressCommandButton(i32 kind) override { calls.push_back("press " + std::to_string(kind)); }
	void RunInterfaceCommand(i32 id, i32 pressed) override
	{
		calls.push_back("run " + std::to_string(id) + (pressed ? "" : " up"));
	}
	i32 IsViewInTunnels() override { return tunnels; }
	void SwitchViewSurface(i32 t) override
	{
		// Remembered, so that IsViewInTunnels answers with the last switch and the controller can
		// tell whether another is needed.
		tunnels = t;
		calls.push_back("tunnels " + std::to_string(t));
	}
	i32 SwitchViewToLevel(i32 slot) override
	{
		// Noted before the refusal is decided, so a refused switch still appears in the list.
		calls.push_back("level " + std::to_string(slot));
		if (levelLoaded)
			shownSlot = slot;
		return levelLoaded;
	}
	i32 GetViewLevelSlot() override { return shownSlot; }
	void CenterViewAt(i32 x, i32 y) override
	{
		calls.push_back("centre " + std::to_string(x) + "," + std::to_string(y));
	}
};

/** A session link that records the orders sent and keeps the pause and the rate. */
class CKcLink : public CControllerLink
{
public:
	u32 flags = 0;
	i32 paused = 0;
	u32 rate = 20;
	std::vector<u16> kindsSent;

	u32 SessionFlags() override { return flags; }
	// A message too short to hold both bytes is noted as kind 0 instead of being read past its
	// end. Bytes 0x2C and 0x01 at offsets 12 and 13 give 300.
	void QueueNetworkMessage(const u8* message, u32 length) override
	{
		// An order message carries its command kind at offset 12 (little-endian).
		kindsSent.push_back(length > 13 ? static_cast<u16>(message[12] | message[13] << 8) : 0);
	}
	i32 IsGamePaused() override { return paused; }
	// Both ways to pause set the same field, so a test reads one value whichever way the
	// controller took.
	void PauseGame(i32 pause) override { paused = pause; }
	void SetNetworkPause(i32 pause) override { paused = pause; }
	u32 GetTickRate() override { return rate; }
	/** The interface's step, on this link's own rate. */
	u32 StepGameSpeed(i32 key, i32 everyMachine) override
	{
		// The base step works on the program's global rate. That rate is kept aside, replaced by
		// the link's for the one call and put back afterwards, so the tests do not disturb each
		// other through it.
		const u32 programRate = ::GetTickRate();
		::SetTickRate(rate);
		rate = CControllerLink::StepGameSpeed(key, everyMachine);
		::SetTickRate(programRate);
		return rate;
	}
};
} // namespace

class KeyCommandsTest : public CControllerWorldTest
{
protected:
	CKcView view;
	CKcLink link;

	void SetUp() override
	{
		CControllerWorldTest::SetUp();
		// The bindings and the keyboard state are global, so each test starts from reset bindings
		// and no key held.
		ResetKeyBindings();
		std::memset(KeyboardState, 0, sizeof KeyboardState);
		ShortcutKeyState = KeyboardState; // as start-up installs it
		SetControllerView(&view);
		controller->link = &link;
	}

	void TearDown() override
	{
		// Tests may leave keys down, as the edge-grid test does with G and Alt.
		std::memset(KeyboardState, 0, sizeof KeyboardState);
		// The view is a member of the fixture and is destroyed with it, so the global pointer to
		// it must not stay set.
		SetControllerView(nullptr);
		CControllerWorldTest::TearDown();
	}

	/** Presses and releases @p key with @p modifier held (0: none); answers what the press answered. */
	i32 Tap(i32 key, i32 modifier = 0)
	{
		// DirectInput marks a held key with the high bit, 0x80. The modifier alone is entered in
		// the state; the key itself goes in as an argument.
		if (modifier)
			KeyboardState[modifier] = 0x80;
		const i32 consumed = controller->OnKeyDown(key);
		(void)controller->OnKeyUp(key);
		if (modifier)
			KeyboardState[modifier] = 0;
		return consumed;
	}

	void OfferButton(i32 kind, i32 enabled)
	{
		// Put straight into the array without a unit that offers it, so a case can choose the
		// enabled word freely.
		CCommandButton button;
		button.kind = kind;
		button.enabled = enabled;
		(void)controller->commandButtons.Add(button);
	}

	void SelectUnits(const std::vector<CWorldObject*>& units)
	{
		(void)controller->ClearSelection(nullptr);
		for (CWorldObject* unit : units)
			(void)controller->AddToSelection(unit, 1);
	}
};

TEST_F(KeyCommandsTest, SharedKeysActByTableOrderAndTheButtonsOffered)
{
	const struct
	{
		const char* what;
		i32 key;
		i32 modifier;
		i32 stopButton; ///< -1 none, 0 disabled, 1 enabled
		i32 consumed;
		std::vector<std::string> calls;
	} cases[] = {
		{"S with Stop offered stops", eKcS, 0, 1, 1, {"press 5"}},
		{"S without Stop is ShowAssemblyPoint, a controller command", eKcS, 0, -1, 1, {}},
		{"a disabled Stop passes the key on", eKcS, 0, 0, 1, {}},
		{"Shift+S matches no entry", eKcS, eKcLShift, 1, 0, {}},
		{"A with nothing offered finds no entry", eKcA, 0, -1, 0, {}},
		{"LEFT with Control held: camera keys ignore the modifier", eKcLeft, eKcLControl, -1, 1, {}},
		{"Alt+S is ChangeUnitsScript's key, the interface's dialog", eKcS, eKcLAlt, -1, 1, {"run 124"}},
	};
	for (const auto& c : cases)
	{
		controller->commandButtons.RemoveAll();
		// For -1 the array stays empty, which is a different case from a button that is present
		// but disabled.
		if (c.stopButton >= 0)
			OfferButton(5, c.stopButton);
		view.calls.clear();
		// Tap also releases the key, so the expected calls cover the release too: a "run 124 up"
		// would fail the Alt+S row.
		EXPECT_EQ(Tap(c.key, c.modifier), c.consumed) << c.what;
		EXPECT_EQ(view.calls, c.calls) << c.what;
	}
}

TEST_F(KeyCommandsTest, SpeedKeysChangeTheRateAloneAndSendOnlyWhatChangesItInANetworkGame)
{
	// Without a session the key acts on the rate at once: 45 goes to 50, a second press stays at
	// 50, and the multiply key returns to 20.
	link.rate = 45;
	EXPECT_EQ(Tap(eKcAdd), 1);
	EXPECT_EQ(link.rate, 50u);
	(void)Tap(eKcAdd);
	EXPECT_EQ(link.rate, 50u) << "50 is the fastest";
	(void)Tap(eKcMultiply);
	EXPECT_EQ(link.rate, 20u);
	// Starts near the lower end: the rate goes from 8 to 5, which the table below treats as the
	// slowest.
	link.rate = 8;
	(void)Tap(eKcSubtract);
	EXPECT_EQ(link.rate, 5u);
	EXPECT_EQ(Tap(eKcAdd, eKcLAlt), 0) << "Alt+ADD is no shortcut";
	// The rate changed several times above, yet no order was sent, because no session is running.
	EXPECT_TRUE(link.kindsSent.empty());

	link.flags = eSessionRunning;
	// In a session a press sends an order if it would change the rate. At 50 the add key has
	// nothing to add and stays silent, at 45 it sends; the same holds for 5 and 10 with subtract
	// and for 20 and 25 with multiply.
	const struct
	{
		i32 key;
		u32 rate;
		bool sends;
	} network[] = {{eKcAdd, 50, false},     {eKcAdd, 45, true},       {eKcSubtract, 5, false},
				   {eKcSubtract, 10, true}, {eKcMultiply, 20, false}, {eKcMultiply, 25, true}};
	for (const auto& row : network)
	{
		link.kindsSent.clear();
		// Set anew for each row, since the press itself leaves the rate alone.
		link.rate = row.rate;
		(void)Tap(row.key);
		EXPECT_EQ(link.rate, row.rate) << "the rate changes only when the order comes back";
		EXPECT_EQ(link.kindsSent.size(), row.sends ? 1u : 0u) << "key " << row.key << " at rate " << row.rate;
	}
}

TEST_F(KeyCommandsTest, APausedNetworkGameSwallowsEveryKeyButPause)
{
	link.flags = eSessionRunning;
	link.paused = 1;
	// Marks the pause as this player's own, which the pause key then ends.
	controller->pausedByMe = 1;
	// The key counts as consumed although it has no effect, so nothing else gets to act on it.
	EXPECT_EQ(Tap(eKcAdd), 1);
	EXPECT_TRUE(link.kindsSent.empty()) << "swallowed";
	EXPECT_EQ(Tap(eKcNumLock), 1);
	EXPECT_EQ(link.paused, 0) << "the pause key ends this player's pause";

	// Reports apart from the return value whether the pause was acted on. It stays 0 while the
	// session runs and becomes 1 once the flags are cleared.
	i32 pauseActed = 0;
	EXPECT_EQ(controller->HandleDialogShortcut(eKcNumLock, pauseActed), 0)
		<< "no pause from a dialog in a network game";
	EXPECT_EQ(pauseActed, 0);
	link.flags = 0;
	EXPECT_EQ(controller->HandleDialogShortcut(eKcNumLock, pauseActed), 1);
	EXPECT_EQ(pauseActed, 1);
}

TEST_F(KeyCommandsTest, QuickRecordHoldsTheSecondPanelModeWhileTheKeyIsDown)
{
	SelectUnits({Seen(10, 10)});
	// Press and release are sent separately here, not through Tap, so that the mode can be checked
	// while the key is down.
	ASSERT_EQ(controller->OnKeyDown(eKcCapital), 1);
	EXPECT_EQ(controller->panelToggleMode, 2);
	ASSERT_EQ(controller->OnKeyUp(eKcCapital), 1);
	EXPECT_EQ(controller->panelToggleMode, 0);

	(void)controller->ClearSelection(nullptr);
	(void)controller->OnKeyDown(eKcCapital);
	EXPECT_EQ(controller->panelToggleMode, 0) << "nothing to record without an own unit";
}

TEST_F(KeyCommandsTest, EdgeGridKeyCountsWhileHeldWithItsModifier)
{
	EXPECT_EQ(IsShortcutHeld(), 0);
	// The check reads the key state that SetUp installed, not key events, so setting the bytes is
	// enough.
	KeyboardState[eKcG] = 0x80;
	EXPECT_EQ(IsShortcutHeld(), 0) << "G alone";
	KeyboardState[eKcLAlt] = 0x80;
	EXPECT_EQ(IsShortcutHeld(), 1);
	// Compares a given key with one shortcut record: G belongs to 216 and S does not, with Alt
	// still held from above.
	EXPECT_EQ(IsShortcutKey(FindShortcutRecord(216), eKcG), 1);
	EXPECT_EQ(IsShortcutKey(FindShortcutRecord(216), eKcS), 0);
}

TEST_F(KeyCommandsTest, SelectionGroupsStoreRecallAndCentreOnTheSecondPress)
{
	// The units differ in both coordinates, so the centre call shows which one was used and
	// whether x and y were swapped.
	CMovingUnit* a = Seen(10, 12);
	CMovingUnit* b = Seen(20, 22);
	CMovingUnit* foreign = Seen(30, 30, 1);

	EXPECT_EQ(Tap(eKc5, eKcLControl), 1) << "Control+5 with an empty selection";
	EXPECT_EQ(controller->selectionGroups.count, 0) << "leaves group 5 unchanged";

	SelectUnits({foreign});
	(void)Tap(eKc5, eKcLControl);
	EXPECT_EQ(controller->selectionGroups.count, 0) << "a foreign selection is no group";

	SelectUnits({a, b});
	(void)Tap(eKc5, eKcLControl);
	// Key 5 stands for index 4, so storing it extends the list to five records, 0 to 4.
	ASSERT_EQ(controller->selectionGroups.count, 5);
	EXPECT_EQ(controller->selectionGroups.items[4].objects.count, 2);
	EXPECT_EQ(controller->selectionGroups.items[0].levelSlot, -1) << "the records before it are unused";
	EXPECT_EQ(controller->lastSelectionGroup, 4);
	// A foreign unit in the stored group is never selected again.
	foreign->AddRef();
	(void)controller->selectionGroups.items[4].objects.Add(foreign);

	(void)controller->ClearSelection(nullptr);
	// Storing the group made it the last one used. Without this reset the next press would count
	// as the second and move the view.
	controller->lastSelectionGroup = -1;
	view.calls.clear();
	(void)Tap(eKc5);
	// The group now holds three objects, and the foreign one is left out when it is recalled.
	EXPECT_EQ(Selected(), (std::vector<CWorldObject*>{a, b}));
	EXPECT_TRUE(view.calls.empty()) << "the first press selects without moving the view";
	EXPECT_EQ(controller->lastSelectionGroup, 4);
	(void)Tap(eKc5);
	EXPECT_EQ(view.calls, (std::vector<std::string>{"centre 10,12"})) << "the second press centres";

	// A group stored on another level switches the view there and centres.
	controller->selectionGroups.items[4].levelSlot = 2;
	// Reset again, so that the centring below comes from the change of level and not from a
	// repeated press.
	controller->lastSelectionGroup = -1;
	view.calls.clear();
	(void)Tap(eKc5);
	EXPECT_EQ(view.calls, (std::vector<std::string>{"level 2", "centre 10,12"}));
	view.levelLoaded = 0;
	view.calls.clear();
	controller->lastSelectionGroup = -1;
	(void)controller->ClearSelection(nullptr);
	(void)Tap(eKc5);
	EXPECT_TRUE(Selected().empty()) << "a level that cannot be shown selects nothing";

	// Groups beyond the list or unused do nothing.
	(void)controller->ClearSelection(nullptr);
	// Index 9 lies beyond the five records, and record 0 exists but has never been stored.
	controller->SelectGroup(9);
	controller->SelectGroup(0);
	EXPECT_TRUE(Selected().empty());
}

TEST_F(KeyCommandsTest, TheLastTalkEventWalksBackThroughTheRing)
{
	CPlayer* player = levelPlayers[0]->player;
	// A layer of 0xFFFF marks an entry without an event; the walk passes over such entries.
	const CPosition empty = {0, 0, 0xFFFF};
	for (CPosition& position : player->eventPositions)
		position = empty;
	player->eventRingIndex = 0;
	auto press = [this]()
	{
		// Cleared for each press, so the answer holds the calls of that press alone.
		view.calls.clear();
		controller->ExecuteKeyCommand(150, 1);
		return view.calls;
	};
	EXPECT_TRUE(press().empty()) << "no event yet";

	// Two events: the newest first, then the older, then the newest again (the empty third entry is skipped).
	player->eventPositions[0] = CPosition{10 << 8, 12 << 8, 0};
	// Positions carry 8 bits below the cell, so 30 << 8 is centred as 30. The layer value 1 << 13
	// is shown in the tunnels and 0 on the surface.
	player->eventPositions[1] = CPosition{30 << 8, 32 << 8, 1 << 13};
	// The index names the next place to write, so 2 makes entry 1 the newest. The walk goes 1, 0,
	// past the empty 2 and back to 1.
	player->eventRingIndex = 2;
	EXPECT_EQ(press(), (std::vector<std::string>{"tunnels 1", "centre 30,32"}));
	EXPECT_EQ(press(), (std::vector<std::string>{"tunnels 0", "centre 10,12"}));
	EXPECT_EQ(press(), (std::vector<std::string>{"tunnels 1", "centre 30,32"}));

	// A newer event is shown at once; an event off every loaded level only centres the view.
	player->eventPositions[2] = CPosition{200 << 8, 40 << 8, 0};
	// Writing entry 2 takes the index round to 0. The newest is then entry 2, and the walk goes 2,
	// 1, 0 and 2 again.
	player->eventRingIndex = 0;
	EXPECT_EQ(press(), (std::vector<std::string>{"tunnels 0", "centre 200,40"}));
	EXPECT_EQ(press(), (std::vector<std::string>{"tunnels 1", "centre 30,32"}));
	EXPECT_EQ(press(), (std::vector<std::string>{"tunnels 0", "centre 10,12"}));
	// No tunnel call this time, because the press before already left the view on the surface.
	EXPECT_EQ(press(), (std::vector<std::string>{"centre 200,40"}));

	// An event on a level the view does not show switches the view there first; a refused switch shows nothing.
	view.shownSlot = 1;
	player->eventPositions[0] = CPosition{5 << 8, 6 << 8, 0};
	player->eventRingIndex = 1;
	// The level comes before the centring. There is no tunnel call, as the view is on the surface
	// already.
	EXPECT_EQ(press(), (std::vector<std::string>{"level 0", "centre 5,6"}));
	view.shownSlot = 1;
	view.levelLoaded = 0;
	player->eventPositions[1] = CPosition{7 << 8, 8 << 8, 0};
	player->eventRingIndex = 2;
	// The attempt is noted, but after the refusal no centring follows.
	EXPECT_EQ(press(), (std::vector<std::string>{"level 0"}));
}
