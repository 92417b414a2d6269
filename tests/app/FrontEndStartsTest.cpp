// The front end of the game program on the whole sample data set: the main screen from the program's dialog resource,
// driven by pushed clicks through the interface's input handler, reaches the map editor and a side's campaign.
#include "app/Campaign.h"
#include "app/GameStart.h"
#include "app/GameThread.h"
#include "app/Session.h"
#include "base/FileSystemFixture.h"
#include "databuilder/SampleData.h"
#include "engine/model/Model.h"
#include "engine/texture/Texture.h"
#include "game/ParameterDatabase.h"
#include "game/RecordLayout.h"
#include "gui/Dialog.h"
#include "gui/KeyboardState.h"
#include "gui/WindowManager.h"
#include "gui/controls/Control.h"
#include "interface/FrontEnd.h"
#include "interface/Interface.h"
#include "script/ScriptHostTable.h"
#include "script/ScriptTypeRegistry.h"

#include <memory>

#include <gtest/gtest.h>

namespace
{
class FrontEndStartsTest : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		ResetRecordLayouts();
		CDataSet data(DataRoot());
		BuildSampleData(data);
		data.WriteArchives();
		ASSERT_EQ(data.GetFailures(), 0);
		BuildDefault();
		ASSERT_EQ(LoadParameterFile(), 1);
		// Campaign scripts bind their host calls through the host-function table.
		ClearScriptHostTable();
		RegisterScriptBuiltins();
		InstallCampaignController();
		TearDownSession();
		GameMode = eModeFrontEnd;
		shell = std::make_unique<CInterfaceShell>();
		InstallInterfaceHooks(nullptr);
		InstallFrontEndStarts();
		(void)InitInterface(640, 480, "Interface", 0);
		SetInterfaceMode(eInterfaceFrontEnd, 1);
	}

	void TearDown() override
	{
		(void)StartStopGameThread(0);
		SetInterfaceMode(eInterfaceNone, 0);
		shell.reset();
		FrontEndHooks = SFrontEndHooks();
		InterfaceStartDefaultMusic = nullptr;
		SetCampaignHooks(CCampaignHooks());
		for (i32 index = 0; index < ScriptHostFunctionCount; ++index)
		{
			SetScriptHostFunction(index, nullptr);
		}
		TearDownSession();
		GameMode = eModeStartUp;
		ResetGameClock();
		(void)ShutdownWindowManager();
		ReleaseTextureHoldList();
		ShutdownScriptRegistry();
		ClearScriptHostTable();
		ParameterDatabase.Clear();
		ClearModelCache();
		CFileSystemFixture::TearDown();
	}

	/** The window that holds the current screen's buttons. */
	static CDialog* ScreenButtons()
	{
		return Interface.frontEndDialog ? Interface.frontEndDialog : Interface.frontEndScreen;
	}

	static u32 ScreenCode() { return (InterfaceFlags >> eFlagScreenCodeShift) & 0xFF; }

	/** A left click on button @p id of the current screen through the interface's input, then one frame inside
	 * the world semaphore; the game thread that a start began is stopped before it ticks. */
	static void ClickButton(i32 id)
	{
		CDialog* screen = ScreenButtons();
		ASSERT_NE(screen, nullptr);
		CControl* button = screen->GetControl(id);
		ASSERT_NE(button, nullptr) << "screen " << std::hex << ScreenCode() << " has no button " << id;
		DrawAllWindows();
		CInputPoint point{(button->rect.left + button->rect.right) / 2, (button->rect.top + button->rect.bottom) / 2,
						  0};
		PointerX = point.x * 8;
		PointerY = point.y * 8;
		for (u32 code : {InputButtonDown, InputButtonUp, InputClick})
		{
			(void)HandleInterfaceInput(code, &point, 0);
		}
		WorldSemaphore.acquire();
		UpdateInterfaceFrame(++frame);
		(void)StartStopGameThread(0);
		WorldSemaphore.release();
	}

	std::unique_ptr<CInterfaceShell> shell;
	static inline u32 frame = 0;
};

TEST_F(FrontEndStartsTest, TheMainScreenReachesTheEditorAndASidesCampaign)
{
	ASSERT_EQ(InterfaceMode, eInterfaceFrontEnd);
	EXPECT_EQ(ScreenCode(), 0u);
	ASSERT_NE(Interface.frontEndDialog, nullptr) << "the main screen's buttons come from its dialog resource";
	for (i32 id : {0x22, 0x42, 0x62, 0xA3, 0x84, 0xA4, 263, 0x99, 0x01, 266})
	{
		EXPECT_NE(Interface.frontEndDialog->GetControl(id), nullptr) << id;
	}

	ClickButton(263);
	EXPECT_EQ(GameMode, eModeEditor);
	EXPECT_EQ(InterfaceMode, eModeEditor) << "the editor opens its game screen";
	EXPECT_NE(Interface.topBar, nullptr);
	EXPECT_EQ(Interface.frontEndDialog, nullptr);

	// Back to the front end as the game menu's end does it: the editor leaves no screen code behind.
	SetGameMode(eModeFrontEnd);
	SetInterfaceMode(eInterfaceFrontEnd, 1);
	EXPECT_EQ(ScreenCode(), 0u);
	ClickButton(0x22);
	EXPECT_EQ(ScreenCode(), 0x22u);
	ClickButton(257);
	EXPECT_EQ(GameMode, eModeCampaign) << "the first side's campaign is the sample campaign";
	EXPECT_EQ(InterfaceMode, eModeCampaign);
	EXPECT_EQ(Interface.frontEndScreen, nullptr);
}

TEST_F(FrontEndStartsTest, ACampaignThatDoesNotStartReturnsToTheMainScreen)
{
	ClickButton(0x42);
	ASSERT_EQ(ScreenCode(), 0x42u);
	ClickButton(258); // the second side has no campaign in the sample data
	EXPECT_EQ(GameMode, eModeFrontEnd);
	EXPECT_EQ(InterfaceMode, eInterfaceFrontEnd);
	EXPECT_EQ(ScreenCode(), 0u);
	EXPECT_NE(Interface.frontEndDialog, nullptr);
	// A screen's Back button keeps the group: the main screen of the side's group.
	ClickButton(0x62);
	ClickButton(0x00);
	EXPECT_EQ(ScreenCode(), 0x60u);
	ASSERT_NE(Interface.frontEndDialog, nullptr);
	EXPECT_NE(Interface.frontEndDialog->GetControl(263), nullptr) << "the group's main screen is the main screen";
}
} // namespace
