/*
 * Drives the setup dialog procedure through CRecordingDialog, then checks the controls, the render
 * devices and the user registry. A test first fills the global device list, by AddDevice or by
 * enumeration, and only then builds the dialog, because the procedure reads the list while it
 * handles the init message. Picks stay in the dialog until OK copies them to the device and ends
 * with that device's number; WriteSetupChoice then takes the number and stores the device's name,
 * mode and full-screen state. Cancel ends with -1 and leaves the devices as they were.
 */
#include "setup/SetupDialog.h"

#include "RecordingDialog.h"
#include "SetupFixture.h"
#include "platform/HiddenWindow.h"
#include "platform/glide/GlideLoader.h"
#include "render/devices/DeviceEnumeration.h"
#include "render/direct3d/Direct3DEnumeration.h"
#include "setup/SetupProgram.h"

#include <string>
#include <vector>

namespace
{
// The tests name these entries by index: 1 is 800x600x16, 2 is 1024x768x32. Reordering them
// changes the expected selections and registry numbers.
const std::vector<CTestMode> FourModes = {{640, 480, 16}, {800, 600, 16}, {1024, 768, 32}, {1280, 1024, 32}};

// The base's SetUp empties the device list, so the first device a test adds has number 0 and the
// button SetupFirstDeviceId.
class SetupDialogTest : public CSetupFixture
{
protected:
	/** Gives one of the five translated texts a translation; the others have none. */
	static void TranslateOk(const char* text)
	{
		GetTranslationTable()->Insert(CCountedString("translateDialogButtonOK"), CCountedString(text));
	}

	static std::vector<std::string> ModeTexts(const std::vector<CTestMode>& modes)
	{
		std::vector<std::string> texts;
		for (const CTestMode& mode : modes)
		{
			texts.push_back(std::to_string(mode.width) + "x" + std::to_string(mode.height) + "x" +
							std::to_string(mode.bits));
		}
		return texts;
	}
};

TEST_F(SetupDialogTest, InitTranslatesNamesDevicesAndPreselects)
{
	TranslateOk("Fine");
	AddDevice("OpenGL Generic Hardware", FourModes, 2);
	AddDevice("Second", {{640, 480, 16}});
	AddDevice("Third", {{640, 480, 32}});
	CRecordingDialog dialog(SetupDialogId, SetupDialogProc);
	ASSERT_EQ(dialog.answers.size(), 1u);
	EXPECT_EQ(dialog.answers[0], 1);
	EXPECT_FALSE(dialog.ended);

	// A key with a translation shows it; one without stays as it is.
	EXPECT_EQ(dialog.Control(DialogIdOk).text, "Fine");
	EXPECT_EQ(dialog.Control(DialogIdCancel).text, "translateDialogButtonCancel");
	EXPECT_EQ(dialog.Control(SetupFullScreenId).text, "translateDialogFullscreen");
	EXPECT_EQ(dialog.Control(SetupRendererLabelId).text, "translateDialogRenderer");
	EXPECT_EQ(dialog.Control(SetupVideoModeLabelId).text, "translateDialogVideoMode");

	EXPECT_TRUE(dialog.IsButtonChecked(SetupFullScreenId));
	const char* names[] = {"OpenGL Generic Hardware", "Second", "Third"};
	for (u32 i = 0; i < 8; ++i)
	{
		const u32 id = SetupFirstDeviceId + i;
		SCOPED_TRACE(id);
		EXPECT_EQ(dialog.IsButtonChecked(id), i == 0);
		EXPECT_EQ(dialog.IsItemVisible(id), i < 3);
		// Three devices fill buttons 0 to 2. Buttons 3 to 7 are hidden, and the test on i also
		// keeps names from being read past its third entry.
		EXPECT_EQ(dialog.Control(id).text, i < 3 ? names[i] : "Engine0");
	}
	EXPECT_EQ(dialog.Entries(SetupModeListId), ModeTexts(FourModes));
	EXPECT_EQ(dialog.ListGetSelection(SetupModeListId), 2);
}

TEST_F(SetupDialogTest, FullScreenAndFirstDeviceArePreselectedWhateverWasStored)
{
	CRenderDevice* first = AddDevice("First", FourModes, 1);
	// Both devices are set to windowed, so a dialog that took over the stored state would show the
	// box unchecked.
	AddDevice("Second", FourModes, 3)->FullScreen = 0;
	first->FullScreen = 0;
	CRecordingDialog dialog(SetupDialogId, SetupDialogProc);
	EXPECT_TRUE(dialog.IsButtonChecked(SetupFullScreenId));
	EXPECT_TRUE(dialog.IsButtonChecked(SetupFirstDeviceId));
	dialog.Click(DialogIdOk);
	ASSERT_TRUE(dialog.ended);
	EXPECT_EQ(dialog.result, 0);
	// OK copied the box to the device, turning the stored 0 into 1, while the mode nobody touched
	// stays at index 1.
	EXPECT_EQ(first->FullScreen, 1);
	EXPECT_EQ(ChosenIndex(first), 1);
}

TEST_F(SetupDialogTest, OnlyTheFirstEightDevicesAreOffered)
{
	for (int i = 0; i < 10; ++i)
	{
		// Each device gets a width of its own, so the listed mode tells which device is shown:
		// number 7 has 647x480x16. Numbers 8 and 9 have no button.
		AddDevice(("Device " + std::to_string(i)).c_str(), {{640 + i, 480, 16}});
	}
	CRecordingDialog dialog(SetupDialogId, SetupDialogProc);
	for (u32 i = 0; i < 8; ++i)
	{
		EXPECT_TRUE(dialog.IsItemVisible(SetupFirstDeviceId + i));
		EXPECT_EQ(dialog.Control(SetupFirstDeviceId + i).text, "Device " + std::to_string(i));
	}
	dialog.Click(SetupFirstDeviceId + 7);
	EXPECT_EQ(dialog.Entries(SetupModeListId), std::vector<std::string>{"647x480x16"});
	dialog.Click(DialogIdOk);
	EXPECT_EQ(dialog.result, 7);
}

TEST_F(SetupDialogTest, TwentyModesAreListedAndTheTwentiethIsWritten)
{
	std::vector<CTestMode> modes;
	for (int i = 0; i < 20; ++i)
	{
		// Width, height and depth all depend on i, so a wrong index shows up in the registry:
		// entry 19 is 1248x936x32.
		modes.push_back({640 + 32 * i, 480 + 24 * i, i % 2 == 0 ? 16 : 32});
	}
	CRenderDevice* device = AddDevice("Many modes", modes);
	CRecordingDialog dialog(SetupDialogId, SetupDialogProc);
	EXPECT_EQ(dialog.Entries(SetupModeListId), ModeTexts(modes));
	EXPECT_EQ(dialog.ListGetSelection(SetupModeListId), 0);
	dialog.Select(SetupModeListId, 19);
	// A selection alone confirms nothing.
	EXPECT_FALSE(dialog.ended);
	EXPECT_EQ(ChosenIndex(device), 0);
	dialog.Click(DialogIdOk);
	ASSERT_EQ(dialog.result, 0);
	EXPECT_EQ(ChosenIndex(device), 19);

	WriteSetupChoice(dialog.result);
	EXPECT_EQ(ReadNumber(0, "Graphics\\Default", "Width"), 640 + 32 * 19);
	EXPECT_EQ(ReadNumber(0, "Graphics\\Default", "Height"), 480 + 24 * 19);
	EXPECT_EQ(ReadNumber(0, "Graphics\\Default", "BitDepth"), 32);
	EXPECT_EQ(ReadNumber(0, "Graphics\\Default", "FullScreen"), 1);
}

TEST_F(SetupDialogTest, SwitchingDevicesShowsEachDevicesOwnChosenMode)
{
	CRenderDevice* first = AddDevice("First", FourModes, 2);
	// Its fourth mode and its chosen index both differ from those of First, so a list left over
	// from the other device would be noticed.
	CRenderDevice* second = AddDevice("Second", {{640, 480, 32}, {800, 600, 32}, {1024, 768, 32}, {1600, 1200, 32}}, 3);
	CRecordingDialog dialog(SetupDialogId, SetupDialogProc);
	EXPECT_EQ(dialog.ListGetSelection(SetupModeListId), 2);
	// An entry picked without OK is not kept when the user moves to another device.
	dialog.Select(SetupModeListId, 0);
	dialog.Click(SetupFirstDeviceId + 1);
	EXPECT_TRUE(dialog.IsButtonChecked(SetupFirstDeviceId + 1));
	EXPECT_FALSE(dialog.IsButtonChecked(SetupFirstDeviceId));
	EXPECT_EQ(dialog.Entries(SetupModeListId)[3], "1600x1200x32");
	EXPECT_EQ(dialog.ListGetSelection(SetupModeListId), 3);
	dialog.Click(SetupFirstDeviceId);
	EXPECT_EQ(dialog.Entries(SetupModeListId), ModeTexts(FourModes));
	EXPECT_EQ(dialog.ListGetSelection(SetupModeListId), 2);
	// Clicking the checked device again lists it again, selection and all.
	dialog.Click(SetupFirstDeviceId);
	EXPECT_EQ(dialog.ListGetSelection(SetupModeListId), 2);
	EXPECT_EQ(ChosenIndex(first), 2);
	EXPECT_EQ(ChosenIndex(second), 3);
	EXPECT_FALSE(dialog.ended);
}

TEST_F(SetupDialogTest, OkWithFullScreenClearedWritesZero)
{
	AddDevice("First", FourModes);
	// Quotes and backslashes have a meaning of their own in a REGEDIT4 file, so this name shows
	// whether they come back unchanged.
	CRenderDevice* second = AddDevice("Second \"quoted\" \\ name", FourModes, 1);
	CRecordingDialog dialog(SetupDialogId, SetupDialogProc);
	dialog.Click(SetupFirstDeviceId + 1);
	dialog.Click(SetupFullScreenId);
	EXPECT_FALSE(dialog.IsButtonChecked(SetupFullScreenId));
	dialog.Select(SetupModeListId, 2);
	dialog.Click(DialogIdOk);
	ASSERT_EQ(dialog.result, 1);
	EXPECT_EQ(second->FullScreen, 0);

	WriteSetupChoice(dialog.result);
	u32 type = 0;
	std::string bytes;
	ASSERT_TRUE(ReadUserValue("Graphics\\Default", "Renderer", &type, &bytes));
	EXPECT_EQ(type, REG_SZ);
	// 22 characters and the zero make 23; the length is given because a string built from the
	// literal alone would stop before the zero.
	EXPECT_EQ(bytes, std::string("Second \"quoted\" \\ name", 23)) << "the text with its terminating zero";
	EXPECT_EQ(ReadNumber(0, "Graphics\\Default", "Width"), 1024);
	EXPECT_EQ(ReadNumber(0, "Graphics\\Default", "Height"), 768);
	EXPECT_EQ(ReadNumber(0, "Graphics\\Default", "BitDepth"), 32);
	EXPECT_EQ(ReadNumber(0, "Graphics\\Default", "FullScreen"), 0);
	// Nothing reaches the machine branch.
	EXPECT_EQ(ReadNumber(1, "Graphics\\Default", "Width"), -1);
}

TEST_F(SetupDialogTest, CancelEndsWithMinusOneAndChangesNothing)
{
	CRenderDevice* device = AddDevice("First", FourModes, 1);
	device->FullScreen = 1;
	CRecordingDialog dialog(SetupDialogId, SetupDialogProc);
	dialog.Click(SetupFullScreenId);
	dialog.Select(SetupModeListId, 3);
	dialog.Click(DialogIdCancel);
	ASSERT_TRUE(dialog.ended);
	EXPECT_EQ(dialog.result, -1);
	EXPECT_EQ(ChosenIndex(device), 1);
	EXPECT_EQ(device->FullScreen, 1);
}

TEST_F(SetupDialogTest, OkWithoutACheckedDeviceOrAModeKeepsTheDialogOpen)
{
	CRenderDevice* device = AddDevice("First", FourModes, 1);
	// Chosen index -1 makes ModeAt return null, so this device has neither a list of modes nor a
	// selected one.
	AddDevice("No modes", {}, -1);
	CRecordingDialog dialog(SetupDialogId, SetupDialogProc);

	// No selection in the list keeps the chosen mode.
	dialog.ListSetSelection(SetupModeListId, -1);
	// A user cannot uncheck a radio button by clicking it, so the state is set directly; no
	// message is sent until the click on OK.
	dialog.CheckButton(SetupFirstDeviceId, false);
	dialog.Click(DialogIdOk);
	EXPECT_FALSE(dialog.ended) << "no device button checked";
	EXPECT_EQ(dialog.answers.back(), 1);

	// A device without modes has nothing to confirm.
	dialog.Click(SetupFirstDeviceId + 1);
	EXPECT_TRUE(dialog.Entries(SetupModeListId).empty());
	dialog.Click(DialogIdOk);
	EXPECT_FALSE(dialog.ended) << "device without modes";

	// This click fills the list again and selects mode 1, so the selection has to be cleared once
	// more.
	dialog.Click(SetupFirstDeviceId);
	dialog.ListSetSelection(SetupModeListId, -1);
	dialog.Click(DialogIdOk);
	ASSERT_TRUE(dialog.ended);
	EXPECT_EQ(dialog.result, 0);
	EXPECT_EQ(ChosenIndex(device), 1);
}

TEST_F(SetupDialogTest, UnhandledMessagesAnswerZero)
{
	AddDevice("First", FourModes);
	CRecordingDialog dialog(SetupDialogId, SetupDialogProc);
	dialog.Select(SetupModeListId, 1);
	// Init answered 1, so a 0 at the end also shows that the selection was reported.
	EXPECT_EQ(dialog.answers.back(), 0) << "a list notification";
	// Passed straight to the procedure, since Click can send no other notification than the
	// clicked one; answers does not record it.
	CDialogMessage message;
	message.kind = eDialogCommand;
	message.controlId = SetupFirstDeviceId + 1;
	message.notification = 5;
	EXPECT_EQ(SetupDialogProc(dialog, message, nullptr), 0) << "a device button with another notification";
	EXPECT_EQ(dialog.ListGetSelection(SetupModeListId), 1);
}

TEST_F(SetupDialogTest, TranslateDialogItemReadsAtMost259Characters)
{
	AddDevice("First", FourModes);
	CRecordingDialog dialog(SetupDialogId, SetupDialogProc);
	// The key has no translation, so the item gets its own text back as far as it was read: 300
	// characters shrink to 259, what a 260-byte buffer holds beside the zero.
	const std::string longKey(300, 'k');
	dialog.SetItemText(SetupRendererLabelId, longKey.c_str());
	TranslateDialogItem(dialog, SetupRendererLabelId);
	EXPECT_EQ(dialog.Control(SetupRendererLabelId).text, std::string(259, 'k'));
}

TEST_F(SetupDialogTest, WriteSetupChoiceIgnoresAnIndexWithoutDevice)
{
	AddDevice("First", FourModes);
	// With one device, 1 is the first number past the end and -1 is the result of Cancel.
	WriteSetupChoice(1);
	WriteSetupChoice(-1);
	u32 type = 0;
	std::string bytes;
	EXPECT_FALSE(ReadUserValue("Graphics\\Default", "Renderer", &type, &bytes));
}
} // namespace

namespace
{
// The device names the dialog offers, in order.
std::vector<std::string> OfferedDevices(CRecordingDialog& dialog)
{
	std::vector<std::string> names;
	for (u32 i = 0; i < 8; ++i)
	{
		// Visibility decides, because hidden buttons have a text too.
		if (dialog.IsItemVisible(SetupFirstDeviceId + i))
		{
			names.push_back(dialog.Control(SetupFirstDeviceId + i).text);
		}
	}
	return names;
}
} // namespace

TEST_F(SetupDialogTest, Direct3DDeviceIsOfferedOnlyUnderItsSwitch)
{
	// The window the enumeration runs with, as setup makes it; without a video system that draws with OpenGL
	// there is no display driver to list.
	WindowHandle window = CreateHiddenWindow("Orvale Setup", 640, 480);
	if (window == nullptr)
	{
		// GTEST_SKIP leaves the test here, so the clean-up at the end is not run; with no window
		// there is nothing to undo.
		GTEST_SKIP() << "no video system";
	}
	const std::string hardware = "Primary Display Driver Hardware Rasterizer";
	struct CCase
	{
		u32 direct3D, software;
		std::vector<std::string> offered;
	};
	// The software switch counts only while Direct3D is on, and then its entry comes first: 1,1
	// gives two devices, 0,1 gives none.
	const CCase cases[] = {
		{1, 0, {hardware}},
		{1, 1, {"Primary Display Driver Software Rasterizer", hardware}},
		{0, 1, {}},
	};
	for (const CCase& k : cases)
	{
		ClearRenderDevices();
		WriteUserNumber("Graphics\\Enumeration", "Direct3D", k.direct3D);
		WriteUserNumber("Graphics\\Enumeration", "Software", k.software);
		WriteUserNumber("Graphics\\Enumeration", "Glide", 0);
		WriteUserNumber("Graphics\\Enumeration", "OpenGL", 0);
		EnumerateRenderDevices(window);
		if (k.offered.empty())
		{
			EXPECT_EQ(RenderDevices.count, 0);
			continue;
		}
		CRecordingDialog dialog(SetupDialogId, SetupDialogProc);
		EXPECT_EQ(OfferedDevices(dialog), k.offered) << k.direct3D << k.software;
		// The Direct3D device is chosen like any other: its name and mode go to Graphics\Default.
		dialog.Click(DialogIdOk);
		ASSERT_TRUE(dialog.ended);
		// The first button is preselected, so in the 1,1 round this is the software device.
		EXPECT_EQ(dialog.result, 0);
		WriteSetupChoice(dialog.result);
		EXPECT_EQ(SelectVideoModeFromRegistry(), 0);
		EXPECT_EQ(RenderDevices[0]->Kind, eDeviceDirect3D);
	}
	// TearDown clears the devices as well, but only after the test body, when the window has gone;
	// here they go before the drivers and the window.
	ClearRenderDevices();
	ReleaseDirectDrawDrivers();
	DestroyMainWindow(window);
}

TEST_F(SetupDialogTest, GlideBoardsAreOfferedFirstUnderTheirSwitch)
{
	WindowHandle window = CreateHiddenWindow("Orvale Setup", 640, 480);
	if (window == nullptr)
	{
		GTEST_SKIP() << "no video system";
	}
	// Our Glide library as the programs' folder would hold it: one board.
	SetGlideLibraryFolder(ORVALE_GLIDE_LIBRARY_DIR);
	const std::string hardware = "Primary Display Driver Hardware Rasterizer";
	// Glide goes off in the second round, which must leave the hardware device alone in the list.
	for (const u32 glide : {1u, 0u})
	{
		ClearRenderDevices();
		WriteUserNumber("Graphics\\Enumeration", "Direct3D", 1);
		WriteUserNumber("Graphics\\Enumeration", "Software", 0);
		WriteUserNumber("Graphics\\Enumeration", "Glide", glide);
		WriteUserNumber("Graphics\\Enumeration", "OpenGL", 0);
		EnumerateRenderDevices(window);
		CRecordingDialog dialog(SetupDialogId, SetupDialogProc);
		const std::vector<std::string> expected =
			glide != 0 ? std::vector<std::string>{"Glide 0", hardware} : std::vector<std::string>{hardware};
		EXPECT_EQ(OfferedDevices(dialog), expected) << glide;
		if (glide != 0)
		{
			// The Glide entry is chosen like any other, in its default mode 640 x 480 x 16.
			dialog.Click(DialogIdOk);
			ASSERT_TRUE(dialog.ended);
			WriteSetupChoice(dialog.result);
			EXPECT_EQ(SelectVideoModeFromRegistry(), 0);
			EXPECT_EQ(RenderDevices[0]->Kind, eDeviceGlide);
			EXPECT_EQ(RenderDevices[0]->SelectedMode->Width, 640);
		}
	}
	// TearDown does not touch the library folder, so the test sets it again itself.
	SetGlideLibraryFolder("");
	ClearRenderDevices();
	ReleaseDirectDrawDrivers();
	DestroyMainWindow(window);
}
