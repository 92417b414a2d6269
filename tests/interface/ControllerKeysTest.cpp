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
