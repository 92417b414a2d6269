// Selection groups from keys that come in as SDL events: the input poll, the interface's input handler and the
// game controller's shortcuts, with the interface's views under the controller.

#include "base/FileSystemFixture.h"
#include "controller/ControllerFixture.h"
#include "databuilder/DataSet.h"
#include "databuilder/GuiData.h"
#include "databuilder/TextureSamples.h"
#include "engine/texture/Texture.h"
#include "engine/view/View.h"
#include "game/LevelPlayer.h"
#include "gui/KeyboardState.h"
#include "gui/WindowManager.h"
#include "gui/controls/TabControl.h"
#include "interface/Interface.h"
#include "interface/InterfaceView.h"
#include "interface/panel/PanelPages.h"
#include "interface/tabs/InterfaceTab.h"
#include "units/Platoon.h"
#include "world/Command.h"
#include "world/CommandKindTable.h"
#include "world/ShortcutKeyState.h"
#include "world/ShortcutTable.h"

#include <cstring>

#include <SDL.h>

namespace
{
/** The interface set's files in a data folder of their own, for a fixture that is not a file-system test. */
class CKeysInterfaceFiles : public CFileSystemFixture
{
public:
	// googletest runs SetUp and TearDown only for the running test, not for a fixture held as a
	// member, so the owner has to call Open and Close itself. The samples must be in the data
	// folder before BuildDefault runs.
	void Open()
	{
		CDataSet data(DataRoot());
		AddTextureSamples(data);
		AddGuiSamples(data);
		AddInterfaceSetSamples(data);
		BuildDefault();
	}
	void Close() { CFileSystemFixture::TearDown(); }
	// The base leaves this pure virtual; an empty body is needed to create the object at all.
	void TestBody() override {}
};

class ControllerKeys : public CControllerWorldTest
{
protected:
	CKeysInterfaceFiles files;

	// The data files are opened before the interface starts, because InitInterface loads its set
	// from them. The views are created between two InitInterface calls; only the second, made with
	// the views in place, has to succeed.
	void SetUp() override
	{
		CControllerWorldTest::SetUp();
		files.Open();
		ResetKeyBindings();
		ShortcutKeyState = KeyboardState; // as start-up installs it
		ResetCameras();
		CamerasActive = 1;
		ResetInterfaceState();
		InstallInterfaceHooks(nullptr);
		(void)InitInterface(640, 480, "InterfaceRIR", 0);
		InterfaceMode = 1;
		CreateInterfaceViews();
		ASSERT_EQ(InitInterface(640, 480, "InterfaceRIR", 0), 1);
		for (CInterfaceView* view : Interface.views)
		{
			view->rect = {0, 0, 640, 400};
			view->SetEnabled(0);
		}
		// View 0 is the one enabled and active view, so what the controller centres shows in the
		// camera that MainCamera reads.
		Interface.views[0]->SetEnabled(1);
		SetActiveView(0);
		ASSERT_EQ(InitDirectInput(), 1);
		ASSERT_EQ(AcquireInput(1), 1);
		// Drops events queued during start-up or by an earlier test, so that the first poll sees
		// only the keys pushed here.
		SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
		// Pointer positions are in eighths of a pixel: this is (320, 200), the middle of the 640 x
		// 400 view.
		PointerX = 320 * 8;
		PointerY = 200 * 8;
	}

	void TearDown() override
	{
		(void)ShutdownInput();
		ShutdownInterface();
		ResetInterfaceState();
		ReleaseTextureHoldList();
		ResetCameras();
		// A test that stops early can leave a key such as Alt down; clearing the array keeps it
		// from reaching the next test.
		std::memset(KeyboardState, 0, sizeof KeyboardState);
		files.Close();
		CControllerWorldTest::TearDown();
	}

	// Only queues the event; nothing reaches the controller before the next PollInput. The
	// modifier field stays zero, so a held Control or Alt has to be pushed as a key event of its
	// own.
	static void Key(SDL_Scancode scancode, bool down)
	{
		SDL_Event event = {};
		event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
		event.key.keysym.scancode = scancode;
		event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
		ASSERT_EQ(SDL_PushEvent(&event), 1);
	}

	/** Taps @p scancode (with left Control held when @p control) and lets the input poll hand the events on. */
	static void Tap(SDL_Scancode scancode, bool control = false)
	{
		// Control goes down before the key and up after it, and a single poll then handles all
		// four events in that order.
		if (control)
			Key(SDL_SCANCODE_LCTRL, true);
		Key(scancode, true);
		Key(scancode, false);
		if (control)
			Key(SDL_SCANCODE_LCTRL, false);
		ASSERT_EQ(PollInput(), 0);
	}

	// Units join in the order given, and the tests that address selected objects by index rely on
	// that order.
	void SelectUnits(const std::vector<CWorldObject*>& units)
	{
		(void)controller->ClearSelection(nullptr);
		for (CWorldObject* unit : units)
			(void)controller->AddToSelection(unit, 1);
	}

	/** A platoon of the local player led by a tank at cell (@p x, @p y), in the player's platoon list. */
	CPlatoon* Platoon(i32 x, i32 y)
	{
		// The creating reference is released once the platoon is in the player's list, so callers
		// get a borrowed pointer and must not release it.
		CPlatoon* platoon = new CPlatoon;
		platoon->SetAttached();
		platoon->owner.Set(levelPlayers[0]);
		AddToLazyList(*levelPlayers[0]->GetPlatoonList(), platoon);
		platoon->RegisterId();
		(void)platoon->Release();
		// EXPECT rather than ASSERT, since googletest's ASSERT macros can only be used in
		// functions that return void.
		EXPECT_EQ(Seen(x, y)->SetPlatoon(platoon, 1), 1);
		return platoon;
	}

	static const CCamera& MainCamera() { return Cameras[Interface.views[0]->CurrentCamera()]; }
};
} // namespace

TEST_F(ControllerKeys, AGroupKeySelectsTheGroupAndItsSecondPressCentresTheMainView)
{
	CMovingUnit* a = Seen(10, 12);
	CMovingUnit* b = Seen(20, 22);
	// The expected position is recorded by centring on the cell itself, so the test needs no
	// knowledge of how a cell becomes a camera position.
	CenterViewAt(0, 10, 12);
	const float centredX = MainCamera().X;
	const float centredY = MainCamera().Y;
	CenterViewAt(0, 90, 90);
	const float awayX = MainCamera().X;

	SelectUnits({a, b});
	Tap(SDL_SCANCODE_5, true);
	// Storing group 5 first makes the list five long, and the group sits at index 4.
	ASSERT_EQ(controller->selectionGroups.count, 5) << "Control+5 stores group 5";
	EXPECT_EQ(controller->selectionGroups.items[4].objects.count, 2);

	(void)controller->ClearSelection(nullptr);
	// Forgets the group last used; otherwise the next press of 5 could already count as the second
	// one and move the view.
	controller->lastSelectionGroup = -1;
	Tap(SDL_SCANCODE_5);
	EXPECT_EQ(Selected(), (std::vector<CWorldObject*>{a, b})) << "5 selects the group again";
	EXPECT_FLOAT_EQ(MainCamera().X, awayX) << "the first press leaves the view";

	Tap(SDL_SCANCODE_5);
	EXPECT_FLOAT_EQ(MainCamera().X, centredX) << "the second press centres on the group's first member";
	EXPECT_FLOAT_EQ(MainCamera().Y, centredY);
}

TEST_F(ControllerKeys, TheViewCentresOnSelectedObjectsAndOrderTargetsAndOneSelectedObjectStaysAlone)
{
	CMovingUnit* a = Seen(10, 12);
	CMovingUnit* b = Seen(20, 22);
	CMovingUnit* stranger = Seen(30, 32, 1);
	// Serves two purposes: it records where the camera stands for a cell, and it parks the camera
	// elsewhere before a check.
	const auto centredOn = [](i32 x, i32 y)
	{
		CenterViewAt(0, x, y);
		return std::pair<float, float>{MainCamera().X, MainCamera().Y};
	};
	const auto at10 = centredOn(10, 12);
	const auto at20 = centredOn(20, 22);
	const auto at30 = centredOn(30, 32);
	const auto at50 = centredOn(50, 44);
	const auto camera = [] { return std::pair<float, float>{MainCamera().X, MainCamera().Y}; };

	SelectUnits({a, b});
	centredOn(90, 90);
	// Indices count from 0 in selection order, so 1 is the unit at (20, 22).
	controller->CenterViewOnSelected(1);
	EXPECT_EQ(camera(), at20);
	controller->CenterViewOnFirstSelected();
	EXPECT_EQ(camera(), at10);
	centredOn(90, 90);
	const auto away = camera();
	controller->CenterViewOn(stranger);
	EXPECT_EQ(camera(), away) << "only the local player's objects";
	controller->CenterViewOnObject(stranger);
	EXPECT_EQ(camera(), at30);

	// Order targets: a cell order shows its cell, an object order its target while the local player sees it.
	i32 cellKind = -1, objectKind = -1;
	// Takes the first kind with a cell argument (signature 4) and the first with an object
	// argument (signature 3) from the table, so the test does not depend on particular kind
	// numbers. Numbers without an entry are skipped.
	for (i32 kind = 1; kind < 400 && (cellKind < 0 || objectKind < 0); ++kind)
	{
		const CCommandKindInfo* info = GetCommandKindInfo(kind);
		if (info && info->argumentSignature == 4 && cellKind < 0)
			cellKind = kind;
		if (info && info->argumentSignature == 3 && objectKind < 0)
			objectKind = kind;
	}
	ASSERT_GT(cellKind, 0);
	ASSERT_GT(objectKind, 0);
	CCommand* toCell = new CCommand(static_cast<u16>(cellKind));
	toCell->cellX = 50;
	toCell->cellY = 44;
	CCommand* toObject = new CCommand(static_cast<u16>(objectKind));
	toObject->SetTarget(stranger);
	// The queue takes its own references, so the creating ones can be released right after. The
	// cell order is at index 0, the object order at index 1.
	a->commandQueue.AddCounted(toCell);
	a->commandQueue.AddCounted(toObject);
	toCell->Release();
	toObject->Release();
	centredOn(90, 90);
	controller->CenterViewOnOrderTarget(0);
	EXPECT_EQ(camera(), at50);
	controller->CenterViewOnOrderTarget(1);
	EXPECT_EQ(camera(), at30);
	// With no bits left in the mask no player sees the stranger, though the order still targets
	// it.
	stranger->visibilityMask = 0;
	centredOn(90, 90);
	controller->CenterViewOnOrderTarget(1);
	EXPECT_EQ(camera(), away) << "a target the player does not see";
	controller->CenterViewOnOrderTarget(2);
	EXPECT_EQ(camera(), away) << "beyond the queue";
	a->commandQueue.RemoveAll();

	controller->SelectSelectedAlone(1);
	EXPECT_EQ(Selected(), (std::vector<CWorldObject*>{b}));
	controller->SelectSelectedAlone(5);
	EXPECT_EQ(Selected(), (std::vector<CWorldObject*>{b})) << "no such selected object";
}

TEST_F(ControllerKeys, AltDigitsSelectAPlatoonAndTheSecondPressCentresTheViewOnIt)
{
	// Platoon n is the nth in the player's list, with its tank at (10 + 6n, 12 + 5n); platoon 9
	// stands at (64, 57).
	std::vector<CPlatoon*> platoons;
	for (i32 n = 0; n < 10; ++n)
	{
		platoons.push_back(Platoon(10 + 6 * n, 12 + 5 * n));
	}
	const auto centredOn = [](i32 x, i32 y)
	{
		CenterViewAt(0, x, y);
		return std::pair<float, float>{MainCamera().X, MainCamera().Y};
	};
	const auto camera = [] { return std::pair<float, float>{MainCamera().X, MainCamera().Y}; };

	// Alt+1 .. Alt+9 are platoons 0..8, Alt+0 platoon 9.
	const struct
	{
		SDL_Scancode key;
		size_t platoon;
	} cases[] = {{SDL_SCANCODE_2, 1}, {SDL_SCANCODE_1, 0}, {SDL_SCANCODE_9, 8}, {SDL_SCANCODE_0, 9}};
	for (const auto& c : cases)
	{
		// Must follow the same formula as the loop that placed the platoons: for Alt+9, platoon 8,
		// it gives (58, 52).
		const i32 x = 10 + 6 * static_cast<i32>(c.platoon);
		const i32 y = 12 + 5 * static_cast<i32>(c.platoon);
		const auto there = centredOn(x, y);
		const auto away = centredOn(100, 100);
		controller->lastSelectionGroup = -1;
		// Alt stays down over both taps. Its press is handed on by the first tap's poll, but its
		// release needs the extra PollInput below.
		Key(SDL_SCANCODE_LALT, true);
		Tap(c.key);
		EXPECT_EQ(Selected(), (std::vector<CWorldObject*>{platoons[c.platoon]})) << "key " << c.key;
		EXPECT_EQ(camera(), away) << "the first press leaves the view";
		Tap(c.key);
		Key(SDL_SCANCODE_LALT, false);
		ASSERT_EQ(PollInput(), 0);
		EXPECT_EQ(camera(), there) << "the second press centres on the platoon's member, key " << c.key;
		EXPECT_EQ(Selected(), (std::vector<CWorldObject*>{platoons[c.platoon]}));
	}

	// A key beyond the player's platoons changes nothing.
	(void)controller->ClearSelection(nullptr);
	// Called directly because the digit keys end at platoon 9. The selection was cleared first, so
	// anything selected by mistake would show.
	controller->SelectPlatoon(10, 0, 0);
	EXPECT_TRUE(Selected().empty());
}

TEST_F(ControllerKeys, TheNumpadArrowsScrollThePanelPageByOneRowAndLeaveItWithTheBuilderHidden)
{
	// Enough platoons to overfill the page; the assertion on visibleSlots + 2 below makes sure
	// that two steps of scrolling are possible.
	for (i32 n = 0; n < 24; ++n)
	{
		(void)Platoon(10 + 3 * n, 12 + 2 * n);
	}
	ASSERT_EQ(SetPanelVisible(1), 1);
	// The controller's tick refreshes the panel's pages.
	controller->uiRefreshCountdown = 0;
	(void)controller->Tick();
	CTabControl* tabs = GetPanelTabs();
	ASSERT_NE(tabs, nullptr);
	Key(SDL_SCANCODE_LALT, true);
	Tap(SDL_SCANCODE_C);
	Key(SDL_SCANCODE_LALT, false);
	ASSERT_EQ(PollInput(), 0);
	ASSERT_EQ(tabs->current, 3) << "Alt+C shows the platoons page";
	CInterfaceTab* page = dynamic_cast<CInterfaceTab*>(tabs->pages[3]);
	ASSERT_NE(page, nullptr);
	ASSERT_GT(page->itemCount, page->visibleSlots + 2) << "the page scrolls";
	ASSERT_EQ(page->firstVisible, 0);

	// Numpad 4 and 6 scroll the panel beside the view; 8 and 2 the builder window, which is hidden here.
	const struct
	{
		SDL_Scancode key;
		// Expected first row after the key. It goes 0, 1, 2, 1, stays at 1 for numpad 8 and 2,
		// returns to 0, and the last numpad 4 shows that it stops there.
		i32 first;
	} steps[] = {{SDL_SCANCODE_KP_6, 1}, {SDL_SCANCODE_KP_6, 2}, {SDL_SCANCODE_KP_4, 1}, {SDL_SCANCODE_KP_8, 1},
				 {SDL_SCANCODE_KP_2, 1}, {SDL_SCANCODE_KP_4, 0}, {SDL_SCANCODE_KP_4, 0}};
	for (const auto& step : steps)
	{
		Tap(step.key);
		EXPECT_EQ(page->firstVisible, step.first) << "after key " << step.key;
		// The arrows must scroll within the platoons page and not switch to another one.
		EXPECT_EQ(tabs->current, 3);
	}
}
