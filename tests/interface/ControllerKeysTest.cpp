// Selection groups from keys that come in as SDL events: the input poll, the interface's input handler and the
// game controller's shortcuts, with the interface's views under the controller.

#include "base/FileSystemFixture.h"
#include "controller/ControllerFixture.h"
#include "databuilder/DataSet.h"
#include "databuilder/GuiData.h"
#include "databuilder/TextureSamples.h"
#include "engine/texture/Texture.h"
#include "engine/view/View.h"
#include "gui/KeyboardState.h"
#include "gui/WindowManager.h"
#include "interface/Interface.h"
#include "interface/InterfaceView.h"
#include "world/Command.h"
#include "world/CommandKindTable.h"
#include "world/ShortcutTable.h"

#include <cstring>

#include <SDL.h>

namespace
{
/** The interface set's files in a data folder of their own, for a fixture that is not a file-system test. */
class CKeysInterfaceFiles : public CFileSystemFixture
{
public:
	void Open()
	{
		CDataSet data(DataRoot());
		AddTextureSamples(data);
		AddGuiSamples(data);
		AddInterfaceSetSamples(data);
		BuildDefault();
	}
	void Close() { CFileSystemFixture::TearDown(); }
	void TestBody() override {}
};

class ControllerKeys : public CControllerWorldTest
{
protected:
	CKeysInterfaceFiles files;

	void SetUp() override
	{
		CControllerWorldTest::SetUp();
		files.Open();
		ResetKeyBindings();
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
		Interface.views[0]->SetEnabled(1);
		SetActiveView(0);
		ASSERT_EQ(InitDirectInput(), 1);
		ASSERT_EQ(AcquireInput(1), 1);
		SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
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
		std::memset(KeyboardState, 0, sizeof KeyboardState);
		files.Close();
		CControllerWorldTest::TearDown();
	}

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
		if (control)
			Key(SDL_SCANCODE_LCTRL, true);
		Key(scancode, true);
		Key(scancode, false);
		if (control)
			Key(SDL_SCANCODE_LCTRL, false);
		ASSERT_EQ(PollInput(), 0);
	}

	void SelectUnits(const std::vector<CWorldObject*>& units)
	{
		(void)controller->ClearSelection(nullptr);
		for (CWorldObject* unit : units)
			(void)controller->AddToSelection(unit, 1);
	}

	static const CCamera& MainCamera() { return Cameras[Interface.views[0]->CurrentCamera()]; }
};
} // namespace

TEST_F(ControllerKeys, AGroupKeySelectsTheGroupAndItsSecondPressCentresTheMainView)
{
	CMovingUnit* a = Seen(10, 12);
	CMovingUnit* b = Seen(20, 22);
	CenterViewAt(0, 10, 12);
	const float centredX = MainCamera().X;
	const float centredY = MainCamera().Y;
	CenterViewAt(0, 90, 90);
	const float awayX = MainCamera().X;

	SelectUnits({a, b});
	Tap(SDL_SCANCODE_5, true);
	ASSERT_EQ(controller->selectionGroups.count, 5) << "Control+5 stores group 5";
	EXPECT_EQ(controller->selectionGroups.items[4].objects.count, 2);

	(void)controller->ClearSelection(nullptr);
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
	a->commandQueue.AddCounted(toCell);
	a->commandQueue.AddCounted(toObject);
	toCell->Release();
	toObject->Release();
	centredOn(90, 90);
	controller->CenterViewOnOrderTarget(0);
	EXPECT_EQ(camera(), at50);
	controller->CenterViewOnOrderTarget(1);
	EXPECT_EQ(camera(), at30);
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
