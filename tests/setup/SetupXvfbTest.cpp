// The real dialog on a virtual display: started by the tests on a display number of its own, operated through the
// dialog layer as a user would operate it.
#include "SetupFixture.h"
#include "platform/DialogTemplate.h"
#include "platform/TemplateDialog.h"
#include "setup/SetupDialog.h"
#include "setup/SetupProgram.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
/**
 * A virtual X server of the test program's own. It picks a free display number itself and writes it to a file when
 * it is ready; it ends with Stop, or with the test program (or by itself when its last client goes away).
 */
class CVirtualDisplay
{
public:
	/**
	 * Removes the screen folder. The server itself ends when its last client goes (the test program's own windows
	 * included, which the libraries close after this): ending it under them would break their connections.
	 */
	~CVirtualDisplay()
	{
		server = 0;
		Stop();
	}

	/** Starts the server; false with the reason in problem when it cannot be. */
	bool Start()
	{
		if (std::system("command -v Xvfb >/dev/null 2>&1") != 0)
		{
			problem = "Xvfb is not installed (apt-get install xvfb): the dialog on a display is not tested";
			return false;
		}
		const std::string file =
			std::filesystem::temp_directory_path() / ("orvale_setup_display_" + std::to_string(std::random_device()()));
		screenFolder = file + "_screen";
		std::filesystem::create_directories(screenFolder);
		const std::string pidFile = file + "_pid";
		const std::string command = "Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -terminate -fbdir \"" +
									screenFolder + "\" 3>\"" + file + "\" >/dev/null 2>&1 & echo $! >\"" + pidFile +
									"\"";
		if (std::system(command.c_str()) != 0)
		{
			problem = "Xvfb could not be started";
			std::filesystem::remove(pidFile);
			return false;
		}
		{
			std::ifstream in(pidFile);
			in >> server;
		}
		std::filesystem::remove(pidFile);
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
		while (std::chrono::steady_clock::now() < end)
		{
			std::ifstream in(file);
			std::string number;
			// The number is complete once its line ends.
			if (std::getline(in, number) && !in.eof() && !number.empty())
			{
				display = ":" + number;
				break;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		}
		std::filesystem::remove(file);
		if (display.empty())
		{
			problem = "Xvfb did not report a display within 15 seconds";
		}
		return !display.empty();
	}

	/** Ends the server and removes its screen folder. */
	void Stop()
	{
		if (server > 0)
		{
			kill(server, SIGTERM);
			// It is not our child (the shell started it), so wait for it to go by polling.
			for (int i = 0; i < 100 && kill(server, 0) == 0; ++i)
			{
				std::this_thread::sleep_for(std::chrono::milliseconds(20));
			}
			server = 0;
		}
		if (!screenFolder.empty())
		{
			std::error_code ignored;
			std::filesystem::remove_all(screenFolder, ignored);
		}
		display.clear();
	}

	/** The screen's pixel at (@p x, @p y) as 0xRRGGBB, read from the server's screen file; -1 when it cannot be read.
	 */
	i64 Pixel(i32 x, i32 y) const;

	std::string display;      ///< "" before it is started or when it cannot be
	std::string problem;      ///< why it could not be started
	std::string screenFolder; ///< where the server keeps its screen as a picture file ("Xvfb_screen0", XWD form)
	pid_t server = 0;         ///< its process, 0 when none runs
};

/** The display of the dialog tests, started once for the test program. */
CVirtualDisplay Screen;

void StartVirtualDisplay()
{
	static const bool started = Screen.Start();
	(void)started;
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
		if (Screen.display.empty())
		{
			GTEST_SKIP() << Screen.problem;
		}
		CSetupFixture::SetUp();
		setenv("DISPLAY", Screen.display.c_str(), 1);
		ShownCount = 0;
		OnShown = nullptr;
		SetDialogShownCallback(CallOnShown, nullptr);
	}
	void TearDown() override
	{
		if (Screen.display.empty())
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

	pid_t StartGameThroughSetup(const CVirtualDisplay& gameScreen);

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
		EXPECT_GT(client.width, 343);
		EXPECT_GT(client.height, 154);
		EXPECT_NEAR(client.width * 8.0 / 343, ok.x * 1.0, 1.0) << "8 units of 343";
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

// A user presses Return and Escape on the keyboard, not through the dialog layer: the keys come from the X server
// (XTest) with the pointer away from the dialog, so the dialog must have taken the keyboard when it appeared, with no
// window manager to give it.
TEST_F(SetupXvfbTest, ReturnAndEscapeTypedOnTheKeyboardReachTheDialog)
{
	StartWithDevices();
	OnShown = [](CTemplateDialog*) { EXPECT_EQ(std::system("xdotool mousemove 1020 760 key Escape"), 0); };
	EXPECT_EQ(RunSetupDialog(), -1);
	EXPECT_FALSE(HasDefaultValues());
	OnShown = [](CTemplateDialog*) { EXPECT_EQ(std::system("xdotool mousemove 1020 760 key Return"), 0); };
	EXPECT_EQ(RunSetupDialog(), 0);
	EXPECT_EQ(ReadNumber(0, "Graphics\\Default", "Width"), 1024);
	EXPECT_EQ(ShownCount, 2);
	SetupShutDown();
}

// The OpenGL device lists sizes up to 1280 x 1024; on the 1024 x 768 screen only those that fit are offered.
TEST_F(SetupXvfbTest, ModesLargerThanTheScreenAreNotOffered)
{
	WriteSampleData();
	DisableEnumeration();
	WriteUserNumber("Graphics\\Enumeration", "OpenGL", 1);
	ASSERT_EQ(SetupStartUp(), 1);
	static std::vector<std::string> offered;
	offered.clear();
	OnShown = [](CTemplateDialog* dialog)
	{
		CDialogControls& controls = GetDialogControls(dialog);
		for (i32 i = 0; i < controls.ListGetCount(SetupModeListId); ++i)
		{
			char text[64] = {};
			(void)controls.ListGetString(SetupModeListId, i, text, sizeof text);
			offered.push_back(text);
		}
		ClickDialogControl(dialog, DialogIdCancel);
	};
	// On the virtual display itself, not the off-screen driver the other tests draw with.
	const char* driver = std::getenv("SDL_VIDEODRIVER");
	const std::string savedDriver = driver != nullptr ? driver : "";
	setenv("SDL_VIDEODRIVER", "x11", 1);
	EXPECT_EQ(SetupMain(""), 0);
	if (driver != nullptr)
	{
		setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
	}
	else
	{
		unsetenv("SDL_VIDEODRIVER");
	}
	ASSERT_FALSE(offered.empty());
	bool fullSize = false;
	for (const std::string& mode : offered)
	{
		int width = 0, height = 0, bits = 0;
		ASSERT_EQ(std::sscanf(mode.c_str(), "%dx%dx%d", &width, &height, &bits), 3) << mode;
		EXPECT_LE(width, 1024) << mode;
		EXPECT_LE(height, 768) << mode;
		fullSize = fullSize || (width == 1024 && height == 768);
	}
	EXPECT_TRUE(fullSize) << "the screen's own size stays on offer";
	SetupShutDown();
}

i64 CVirtualDisplay::Pixel(i32 x, i32 y) const
{
	std::ifstream in(screenFolder + "/Xvfb_screen0", std::ios::binary);
	unsigned char head[100] = {};
	if (!in.read(reinterpret_cast<char*>(head), sizeof head))
	{
		return -1;
	}
	auto word = [&](i32 index)
	{
		const unsigned char* p = head + 4 * index;
		return static_cast<u32>(p[0]) << 24 | static_cast<u32>(p[1]) << 16 | static_cast<u32>(p[2]) << 8 | p[3];
	};
	// Header words: size, .., width 4, height 5, byte order 7, bits per pixel 11, bytes per line 12, colours 19.
	if (word(11) != 32 || x < 0 || y < 0 || static_cast<u32>(x) >= word(4) || static_cast<u32>(y) >= word(5))
	{
		return -1;
	}
	in.seekg(static_cast<std::streamoff>(word(0) + word(19) * 12 + static_cast<u32>(y) * word(12) + 4u * x));
	unsigned char p[4] = {};
	if (!in.read(reinterpret_cast<char*>(p), 4))
	{
		return -1;
	}
	const u32 value = word(7) == 0 ? (p[0] | p[1] << 8 | p[2] << 16) : (p[1] << 16 | p[2] << 8 | p[3]);
	return value & 0xFFFFFF;
}

/** The children of this process whose program is @p name. */
std::vector<pid_t> ChildrenNamed(const std::string& name)
{
	std::vector<pid_t> found;
	for (const auto& entry : std::filesystem::directory_iterator("/proc"))
	{
		std::ifstream stat(entry.path() / "stat");
		std::string line;
		if (!std::getline(stat, line))
		{
			continue;
		}
		// "pid (comm) state ppid ..."
		const size_t open = line.find('(');
		const size_t close = line.rfind(')');
		if (open == std::string::npos || close == std::string::npos || close + 4 >= line.size())
		{
			continue;
		}
		const std::string comm = line.substr(open + 1, close - open - 1);
		const pid_t parent = static_cast<pid_t>(std::atoi(line.c_str() + close + 4));
		if (comm == name && parent == getpid())
		{
			found.push_back(static_cast<pid_t>(std::atoi(line.c_str())));
		}
	}
	return found;
}

/**
 * Setup's OK on the virtual display, windowed on the real OpenGL device, the game on @p gameScreen: answers the
 * game's process once its main menu is on that screen (0 after a failed expectation).
 */
pid_t SetupXvfbTest::StartGameThroughSetup(const CVirtualDisplay& gameScreen)
{
	static std::string gameDisplay;
	gameDisplay = gameScreen.display;
	OnShown = [](CTemplateDialog* dialog)
	{
		// Windowed, and the game lists the real OpenGL device again when it starts.
		ClickDialogControl(dialog, SetupFullScreenId);
		WriteUserNumber("Graphics\\Enumeration", "OpenGL", 1);
		// The game started by OK finds its display in the environment it inherits.
		setenv("DISPLAY", gameDisplay.c_str(), 1);
		ClickDialogControl(dialog, DialogIdOk);
	};
	// The game draws on the virtual display, not offscreen as the tests' own windows do.
	const char* driverValue = std::getenv("SDL_VIDEODRIVER");
	const bool driver = driverValue != nullptr;
	const std::string savedDriver = driver ? driverValue : "";
	unsetenv("SDL_VIDEODRIVER");
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	// The OpenGL libraries' own allocations outlive the game's end (see the drawing tests).
	const char* sanitizerValue = std::getenv("ASAN_OPTIONS");
	const bool sanitizer = sanitizerValue != nullptr;
	const std::string savedSanitizer = sanitizer ? sanitizerValue : "";
	setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
	EXPECT_EQ(SetupMain(("\"" + std::string(ORVALE_GAME_PROGRAM) + "\"").c_str()), 0);
	setenv("DISPLAY", Screen.display.c_str(), 1);
	if (driver)
	{
		setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
	}
	if (sanitizer)
	{
		setenv("ASAN_OPTIONS", savedSanitizer.c_str(), 1);
	}
	else
	{
		unsetenv("ASAN_OPTIONS");
	}
	SetupShutDown();
	std::vector<pid_t> games;
	for (i32 wait = 0; wait < 100 && games.empty(); ++wait)
	{
		games = ChildrenNamed("orvale");
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	EXPECT_EQ(games.size(), 1u) << "setup's OK started the game";
	if (games.size() != 1)
	{
		return 0;
	}
	// The game's 640 x 480 window lies in the middle of the 1024 x 768 screen. The main screen is a picture with
	// the main menu centred on it: the picture's colour in the corners, the menu's frame and buttons in the middle.
	const i32 left = (1024 - 640) / 2;
	const i32 top = (768 - 480) / 2;
	// The screen is read while the game may still be drawing its first frames: wait until all of the frame is there.
	i64 corner = -1;
	i64 middle = -1;
	i64 otherCorner = -1;
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (std::chrono::steady_clock::now() < end)
	{
		corner = gameScreen.Pixel(left + 20, top + 20);
		middle = gameScreen.Pixel(left + 320, top + 134);
		otherCorner = gameScreen.Pixel(left + 620, top + 460);
		if (corner > 0 && middle > 0 && corner != middle && corner == gameScreen.Pixel(left + 620, top + 20) &&
			corner == otherCorner)
		{
			break;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(200));
	}
	// The sample main screen's picture is a dark blue; the menu's buttons are lighter.
	EXPECT_EQ(corner, otherCorner) << std::hex << corner << " " << otherCorner;
	EXPECT_LT(corner & 0xFF0000, 0x200000) << std::hex << corner;
	EXPECT_GT(corner & 0xFF, 0x20) << std::hex << corner;
	EXPECT_NE(middle, corner) << "the main menu lies over the middle of the picture";
	EXPECT_GT(middle & 0xFF0000, corner & 0xFF0000) << std::hex << middle;
	return games[0];
}

TEST_F(SetupXvfbTest, OkStartsTheGameOnTheFrontEndsFirstScreen)
{
	WriteSampleData();
	DisableEnumeration();
	ASSERT_EQ(SetupStartUp(), 1);
	AddDevice("OpenGL Generic Hardware", {{640, 480, 32}}, 0);
	const pid_t game = StartGameThroughSetup(Screen);
	ASSERT_NE(game, 0);
	// The game ends on the terminate signal as on a closed window, with 0.
	ASSERT_EQ(kill(game, SIGTERM), 0);
	int status = -1;
	ASSERT_EQ(waitpid(game, &status, 0), game);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(SetupXvfbTest, AGameThatLosesItsDisplayEnds)
{
	WriteSampleData();
	DisableEnumeration();
	ASSERT_EQ(SetupStartUp(), 1);
	AddDevice("OpenGL Generic Hardware", {{640, 480, 32}}, 0);
	// The game gets a display of its own, which goes away under it (as when xvfb-run ends): it ends by itself.
	CVirtualDisplay gameScreen;
	ASSERT_TRUE(gameScreen.Start()) << gameScreen.problem;
	const pid_t game = StartGameThroughSetup(gameScreen);
	ASSERT_NE(game, 0);
	gameScreen.Stop();
	int status = -1;
	pid_t ended = 0;
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (ended == 0 && std::chrono::steady_clock::now() < end)
	{
		ended = waitpid(game, &status, WNOHANG);
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	if (ended == 0)
	{
		kill(game, SIGKILL);
		(void)waitpid(game, &status, 0);
		FAIL() << "the game went on without its display";
	}
	ASSERT_EQ(ended, game);
	EXPECT_TRUE(WIFEXITED(status)) << "the game ended by itself, not by a signal: " << status;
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
