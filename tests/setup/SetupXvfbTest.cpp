// The real dialog on a virtual display: started by the tests on a display number of its own, operated through the
// dialog layer as a user would operate it.
#include "SetupFixture.h"
#include "platform/DialogTemplate.h"
#include "platform/TemplateDialog.h"
#include "setup/SetupDialog.h"
#include "setup/SetupProgram.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>

namespace
{
/** The display the virtual server runs on, "" before it is started or when it cannot be. */
std::string VirtualDisplay;
std::string VirtualDisplayProblem;

/**
 * Starts Xvfb once for the test program. It picks a free display number itself and writes it to a file when it is
 * ready; it ends by itself when its last client (this program) goes away.
 */
void StartVirtualDisplay()
{
	static bool tried = false;
	if (tried)
	{
		return;
	}
	tried = true;
	if (std::system("command -v Xvfb >/dev/null 2>&1") != 0)
	{
		VirtualDisplayProblem = "Xvfb is not installed (apt-get install xvfb): the dialog on a display is not tested";
		return;
	}
	const std::string file =
		std::filesystem::temp_directory_path() / ("orvale_setup_display_" + std::to_string(std::random_device()()));
	const std::string command =
		"Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -terminate 3>\"" + file + "\" >/dev/null 2>&1 &";
	if (std::system(command.c_str()) != 0)
	{
		VirtualDisplayProblem = "Xvfb could not be started";
		return;
	}
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
	while (std::chrono::steady_clock::now() < end)
	{
		std::ifstream in(file);
		std::string number;
		// The number is complete once its line ends.
		if (std::getline(in, number) && !in.eof() && !number.empty())
		{
			VirtualDisplay = ":" + number;
			break;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	std::filesystem::remove(file);
	if (VirtualDisplay.empty())
	{
		VirtualDisplayProblem = "Xvfb did not report a display within 15 seconds";
	}
}

/** What a test does once the dialog is on the screen. */
std::function<void(CTemplateDialog*)> OnShown;
int ShownCount = 0;

void CallOnShown(CTemplateDialog* dialog, void*)
{
	++ShownCount;
	if (OnShown)
	{
		OnShown(dialog);
	}
	else
	{
		// A test that forgot to close the dialog must not hang.
		ClickDialogControl(dialog, DialogIdCancel);
	}
}

const std::vector<CTestMode> FourModes = {{640, 480, 16}, {800, 600, 16}, {1024, 768, 32}, {1280, 1024, 32}};

class SetupXvfbTest : public CSetupFixture
{
protected:
	void SetUp() override
	{
		StartVirtualDisplay();
		if (VirtualDisplay.empty())
		{
			GTEST_SKIP() << VirtualDisplayProblem;
		}
		CSetupFixture::SetUp();
		setenv("DISPLAY", VirtualDisplay.c_str(), 1);
		ShownCount = 0;
		OnShown = nullptr;
		SetDialogShownCallback(CallOnShown, nullptr);
	}
	void TearDown() override
	{
		if (VirtualDisplay.empty())
		{
			return;
		}
		SetDialogShownCallback(nullptr, nullptr);
		OnShown = nullptr;
		CSetupFixture::TearDown();
	}

	/** Start-up over the sample data with only the test's devices listed. */
	void StartWithDevices()
	{
		WriteSampleData();
		DisableEnumeration();
		ASSERT_EQ(SetupStartUp(), 1);
		AddDevice("OpenGL Generic Hardware", FourModes, 2);
		AddDevice("Second device", {{640, 480, 32}, {1600, 1200, 32}}, 0);
	}

	bool HasDefaultValues()
	{
		u32 type = 0;
		std::string bytes;
		return ReadUserValue("Graphics\\Default", "Renderer", &type, &bytes) ||
			   ReadNumber(0, "Graphics\\Default", "Width") != -1;
	}
};

TEST_F(SetupXvfbTest, DialogFromTheTemplateAndOkWritesTheFiveValues)
{
	StartWithDevices();
	OnShown = [](CTemplateDialog* dialog)
	{
		CDialogControls& controls = GetDialogControls(dialog);
		// Translated texts, device names, hidden spare buttons, the first device's modes.
		EXPECT_STREQ(GetDialogShownText(dialog, DialogIdOk), "OK");
		EXPECT_STREQ(GetDialogShownText(dialog, DialogIdCancel), "Cancel");
		EXPECT_STREQ(GetDialogShownText(dialog, SetupFullScreenId), "Full screen");
		EXPECT_STREQ(GetDialogShownText(dialog, SetupRendererLabelId), "Renderer");
		EXPECT_STREQ(GetDialogShownText(dialog, SetupFirstDeviceId), "OpenGL Generic Hardware");
		EXPECT_TRUE(controls.IsItemVisible(SetupFirstDeviceId + 1));
		EXPECT_FALSE(controls.IsItemVisible(SetupFirstDeviceId + 2));
		EXPECT_TRUE(controls.IsButtonChecked(SetupFirstDeviceId));
		EXPECT_TRUE(controls.IsButtonChecked(SetupFullScreenId));
		EXPECT_EQ(controls.ListGetCount(SetupModeListId), 4);
		EXPECT_EQ(controls.ListGetSelection(SetupModeListId), 2);

		// Positions follow the template in one scale: the eight radio buttons 12 units apart, the list to the right
		// of them, OK and Cancel on one line below, everything inside the client area.
		const CDialogControlRect client = GetDialogClientRect(dialog);
		CDialogControlRect ok, cancel, list, first, last;
		ASSERT_TRUE(GetDialogControlRect(dialog, DialogIdOk, &ok));
		ASSERT_TRUE(GetDialogControlRect(dialog, DialogIdCancel, &cancel));
		ASSERT_TRUE(GetDialogControlRect(dialog, SetupModeListId, &list));
		ASSERT_TRUE(GetDialogControlRect(dialog, SetupFirstDeviceId, &first));
		ASSERT_TRUE(GetDialogControlRect(dialog, SetupFirstDeviceId + 7, &last));
		EXPECT_GT(client.width, 271);
		EXPECT_GT(client.height, 154);
		EXPECT_NEAR(client.width * 8.0 / 271, ok.x * 1.0, 1.0) << "8 units of 271";
		EXPECT_NEAR(client.height * 132.0 / 154, ok.y * 1.0, 1.0) << "132 units of 154";
		EXPECT_EQ(ok.y, cancel.y);
		EXPECT_EQ(ok.width, cancel.width);
		EXPECT_NEAR(last.y - first.y, (client.height * 84.0) / 154, 1.5);
		EXPECT_GT(list.x, first.x + first.width - 1);
		EXPECT_LE(list.x + list.width, client.width);
		EXPECT_LE(list.y + list.height, client.height);

		// The second device, its second mode, windowed, OK.
		ClickDialogControl(dialog, SetupFirstDeviceId + 1);
		EXPECT_EQ(controls.ListGetCount(SetupModeListId), 2);
		EXPECT_EQ(controls.ListGetSelection(SetupModeListId), 0);
		EXPECT_FALSE(controls.IsButtonChecked(SetupFirstDeviceId));
		SelectDialogListEntry(dialog, SetupModeListId, 1);
		EXPECT_EQ(controls.ListGetSelection(SetupModeListId), 1);
		ClickDialogControl(dialog, SetupFullScreenId);
		EXPECT_FALSE(controls.IsButtonChecked(SetupFullScreenId));
		ClickDialogControl(dialog, DialogIdOk);
	};
	// An empty command line: the choice is written and nothing is started.
	EXPECT_EQ(SetupMain(""), 0);
	EXPECT_EQ(ShownCount, 1);

	// The registry file holds the five values in the order they were written.
	std::string text = UserFileText();
	std::erase(text, '\r');
	EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Tessavane\\Orvale\\BaseGame\\Graphics\\Default]\n"
						"\"Renderer\"=\"Second device\"\n"
						"\"Width\"=dword:00000640\n"
						"\"Height\"=dword:000004b0\n"
						"\"BitDepth\"=dword:00000020\n"
						"\"FullScreen\"=dword:00000000\n"),
			  std::string::npos)
		<< text;
	SetupShutDown();
}

TEST_F(SetupXvfbTest, OkStartsTheCommandLine)
{
	StartWithDevices();
	const std::string marker = folder.File("started marker");
	OnShown = [](CTemplateDialog* dialog) { ClickDialogControl(dialog, DialogIdOk); };
	EXPECT_EQ(SetupMain(("\"/usr/bin/touch\" \"" + marker + "\"").c_str()), 0);
	EXPECT_TRUE(WaitForFile(marker, 10.0)) << "the program of the command line ran with its quoted argument";
	EXPECT_EQ(ReadNumber(0, "Graphics\\Default", "Width"), 1024);
	EXPECT_EQ(ReadNumber(0, "Graphics\\Default", "FullScreen"), 1);
	SetupShutDown();
}

TEST_F(SetupXvfbTest, CancelWritesNothingAndStartsNothing)
{
	StartWithDevices();
	const std::string marker = folder.File("started");
	OnShown = [](CTemplateDialog* dialog)
	{
		ClickDialogControl(dialog, SetupFirstDeviceId + 1);
		SelectDialogListEntry(dialog, SetupModeListId, 1);
		ClickDialogControl(dialog, DialogIdCancel);
	};
	EXPECT_EQ(SetupMain(("/usr/bin/touch \"" + marker + "\"").c_str()), 0);
	EXPECT_EQ(ShownCount, 1);
	EXPECT_FALSE(HasDefaultValues());
	EXPECT_FALSE(WaitForFile(marker, 0.5));
	SetupShutDown();
}

TEST_F(SetupXvfbTest, EnterConfirmsAndEscapeCancels)
{
	StartWithDevices();
	OnShown = [](CTemplateDialog* dialog) { PressDialogKey(dialog, true); };
	EXPECT_EQ(RunSetupDialog(), -1);
	EXPECT_FALSE(HasDefaultValues());

	OnShown = [](CTemplateDialog* dialog)
	{
		SelectDialogListEntry(dialog, SetupModeListId, 3);
		PressDialogKey(dialog, false);
	};
	EXPECT_EQ(RunSetupDialog(), 0);
	EXPECT_EQ(ReadNumber(0, "Graphics\\Default", "Width"), 1280);
	EXPECT_EQ(ReadNumber(0, "Graphics\\Default", "Height"), 1024);
	EXPECT_EQ(ShownCount, 2);
	SetupShutDown();
}

TEST_F(SetupXvfbTest, ClicksOnHiddenControlsDoNothing)
{
	StartWithDevices();
	OnShown = [](CTemplateDialog* dialog)
	{
		CDialogControls& controls = GetDialogControls(dialog);
		ClickDialogControl(dialog, SetupFirstDeviceId + 5);
		EXPECT_TRUE(controls.IsButtonChecked(SetupFirstDeviceId));
		EXPECT_FALSE(controls.IsButtonChecked(SetupFirstDeviceId + 5));
		// Changes made through the controls send no messages: the list still shows the first device.
		controls.CheckButton(SetupFirstDeviceId + 1, true);
		EXPECT_FALSE(controls.IsButtonChecked(SetupFirstDeviceId));
		EXPECT_EQ(controls.ListGetCount(SetupModeListId), 4);
		controls.CheckButton(SetupFirstDeviceId + 1, false);
		EXPECT_FALSE(controls.IsButtonChecked(SetupFirstDeviceId + 1));
		// With no device checked OK does nothing; the dialog stays for Cancel.
		ClickDialogControl(dialog, DialogIdOk);
		ClickDialogControl(dialog, DialogIdCancel);
	};
	EXPECT_EQ(RunSetupDialog(), -1);
	EXPECT_FALSE(HasDefaultValues());
	SetupShutDown();
}
} // namespace
