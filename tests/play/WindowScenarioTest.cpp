// The game's window as a desktop treats it, with the window system's own input (X test events) on each driver: full
// screen where the display keeps its mode, a window resized by the desktop, the window's close button, and typing
// through the desktop's keyboard layout.

#include "PlayHarness.h"

#include <X11/Xlib.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

namespace windowplay
{
constexpr i32 MainMenuSkirmish = 0xA1;
constexpr i32 MainMenuExit = 266;
constexpr i32 ProfileNewName = 1241;
constexpr i32 QuestionYes = 6;
constexpr i32 QuestionNo = 7;
constexpr i32 CustomGameMode = 1;

bool Shown(CTestPlayer& player, i32 id)
{
	return player.Control(id).window >= 0;
}

/** The program's window (the first SDL window of the child). */
SDL_Window* ProgramWindow()
{
	for (Uint32 id = 1; id < 64; ++id)
	{
		if (SDL_Window* window = SDL_GetWindowFromID(id))
		{
			return window;
		}
	}
	return nullptr;
}

/** Runs a command on the virtual display; true when it succeeded. */
bool RunOnDisplay(const std::string& command)
{
	return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

/** The X id of the program's window, as the desktop knows it; 0 when it has none. */
unsigned long ProgramWindowId()
{
	FILE* pipe = popen("xdotool search --onlyvisible --name '^Orvale$' 2>/dev/null", "r");
	unsigned long id = 0;
	if (pipe != nullptr)
	{
		if (std::fscanf(pipe, "%lu", &id) != 1)
		{
			id = 0;
		}
		pclose(pipe);
	}
	return id;
}

/** What a window manager sends when its close button is pressed: WM_DELETE_WINDOW to the window's client. */
bool PressCloseButton()
{
	const unsigned long id = ProgramWindowId();
	Display* display = id != 0 ? XOpenDisplay(nullptr) : nullptr;
	if (display == nullptr)
	{
		return false;
	}
	XEvent event = {};
	event.xclient.type = ClientMessage;
	event.xclient.window = id;
	event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
	event.xclient.format = 32;
	event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
	event.xclient.data.l[1] = CurrentTime;
	const Status sent = XSendEvent(display, id, False, NoEventMask, &event);
	XFlush(display);
	XCloseDisplay(display);
	return sent != 0;
}

/** Mean difference per channel between @p small and @p big read at the places @p place gives (small to big). */
template <typename Place>
double MeanDifference(const SScreen& small, const SScreen& big, Place place)
{
	double sum = 0.0;
	i32 count = 0;
	for (i32 y = 8; y < small.height - 8; y += 4)
	{
		for (i32 x = 8; x < small.width - 8; x += 4)
		{
			const auto [bx, by] = place(x, y);
			if (bx < 0 || by < 0 || bx >= big.width || by >= big.height)
			{
				continue;
			}
			const u32 a = small.pixels[static_cast<size_t>(y) * small.width + x];
			const u32 b = big.pixels[static_cast<size_t>(by) * big.width + bx];
			sum += std::abs(PixelRed(a) - PixelRed(b)) + std::abs(PixelGreen(a) - PixelGreen(b)) +
				   std::abs(PixelBlue(a) - PixelBlue(b));
			count += 3;
		}
	}
	return count > 0 ? sum / count : 255.0;
}

class WindowXScenarioTest : public testing::TestWithParam<EPlayDriver>
{
protected:
	void SetUp() override
	{
		const std::string problem = PlayHarnessProblem(EPlayInput::eX);
		if (!problem.empty())
		{
			GTEST_SKIP() << problem;
		}
	}
};

// Full screen chosen where the display cannot switch (the virtual display keeps its 2048 x 1536): the game shows
// without a frame in the middle of the screen on every driver. Glide only sized the window in the screen's corner.
TEST_P(WindowXScenarioTest, FullScreenShowsCentredWhereTheDisplayKeepsItsMode)
{
	SetPlayFullScreen(true);
	const std::string findings = PlayProgram(
		GetParam(), {},
		[](CTestPlayer& player)
		{
			if (!player.WaitFor([&] { return Shown(player, MainMenuExit); }))
			{
				player.Fail("the main menu is not shown");
				return;
			}
			SDL_Window* window = ProgramWindow();
			i32 x = -1, y = -1, w = 0, h = 0;
			if (window != nullptr)
			{
				SDL_GetWindowPosition(window, &x, &y);
				SDL_GetWindowSize(window, &w, &h);
			}
			if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS) == 0 || w != 1024 ||
				h != 768 || x != (2048 - 1024) / 2 || y != (1536 - 768) / 2)
			{
				player.Fail("the full screen is a window at " + std::to_string(x) + "," + std::to_string(y) + " of " +
							std::to_string(w) + " x " + std::to_string(h) + ", not 1024 x 768 without a frame at " +
							"512,384");
			}
			SScreen screen;
			if (!ReadVirtualScreen(screen) || screen.LitPixels(0, 0, screen.width, screen.height) < 20000)
			{
				player.Fail("the centred window shows no picture");
			}
			// The desktop's pointer on the window's middle: the cursor stands there.
			if (!player.MoveTo(512, 384))
			{
				return;
			}
		},
		nullptr, EPlayInput::eX);
	SetPlayFullScreen(false);
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}

// The desktop resizes the window to 800 x 600: the picture is the game's whole screen stretched over it (it was cut to
// its bottom-left part) and the cursor stays under the pointer (it was drawn 112 px right of and 77 px above it).
TEST_P(WindowXScenarioTest, AResizedWindowShowsTheWholePictureAndTheCursorOnThePointer)
{
	const std::string findings = PlayProgram(
		GetParam(), {},
		[](CTestPlayer& player)
		{
			if (!player.WaitFor([&] { return Shown(player, MainMenuExit); }))
			{
				player.Fail("the main menu is not shown");
				return;
			}
			(void)player.WaitFrames(10);
			SScreen before;
			if (!ReadVirtualScreen(before) || before.width != 1024)
			{
				player.Fail("no picture of the window before the resize");
				return;
			}
			const unsigned long id = ProgramWindowId();
			if (id == 0 || !RunOnDisplay("xdotool windowsize " + std::to_string(id) + " 800 600"))
			{
				player.Fail("the window could not be resized");
				return;
			}
			SDL_Window* window = ProgramWindow();
			if (!player.WaitFor(
					[&]
					{
						i32 w = 0, h = 0;
						SDL_GetWindowSize(window, &w, &h);
						return w == 800 && h == 600;
					},
					10))
			{
				player.Fail("the window did not take the size 800 x 600");
				return;
			}
			(void)player.WaitFrames(10);
			SScreen after;
			if (!ReadVirtualScreen(after) || after.width != 800 || after.height != 600)
			{
				player.Fail("no picture of the resized window");
				return;
			}
			KeepPlayPicture(after, "ResizedWindow");
			const double scaled = MeanDifference(after, before,
												 [](i32 x, i32 y) {
													 return std::pair{x * 1024 / 800, y * 768 / 600};
												 });
			const double cut = MeanDifference(after, before, [](i32 x, i32 y) { return std::pair{x, y + 168}; });
			if (scaled > 24.0 || scaled * 2.0 > cut)
			{
				player.Fail("the resized window does not show the whole picture stretched: a mean difference of " +
							std::to_string(scaled) + " to the stretched picture, " + std::to_string(cut) +
							" to its bottom-left part");
			}
			// The pointer on pixels of the resized window: the cursor stands on the game's pixel under it.
			i32 left = 0, top = 0;
			SDL_GetWindowPosition(window, &left, &top);
			for (const auto& [px, py] : {std::pair{400, 300}, std::pair{100, 500}, std::pair{700, 40}})
			{
				const std::pair<i32, i32> expected{(2 * px + 1) * 1024 / 1600, (2 * py + 1) * 768 / 1200};
				(void)RunOnDisplay("xdotool mousemove " + std::to_string(left + px) + " " + std::to_string(top + py));
				if (!player.WaitFor(
						[&]
						{
							const auto [x, y] = player.Pointer();
							return std::abs(x - expected.first) <= 1 && std::abs(y - expected.second) <= 1;
						},
						5))
				{
					player.Fail("the pointer at " + std::to_string(px) + "," + std::to_string(py) +
								" of the resized window puts the cursor at " + player.Query("Query.Pointer"));
				}
			}
		},
		nullptr, EPlayInput::eX);
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}

// The window's close button in a game asks the main menu's Exit question instead of ending the game at once: No goes
// on with the game, Yes ends the program.
TEST_P(WindowXScenarioTest, TheCloseButtonAsksBeforeTheGameEnds)
{
	const std::string findings = PlayProgram(
		GetParam(), {"--level", "Sample"},
		[](CTestPlayer& player)
		{
			if (!player.WaitFor([&] { return player.GameMode() == CustomGameMode; }, 60))
			{
				player.Fail("the game screen is not shown: " + player.Query("Query.Screen"));
				return;
			}
			if (!PressCloseButton())
			{
				player.Fail("the close button could not be pressed");
				return;
			}
			if (!player.WaitFor([&] { return Shown(player, QuestionYes); }, 10))
			{
				player.Fail("the close button asked nothing: " + player.Query("Query.Windows"));
				return;
			}
			(void)player.ClickControl(QuestionNo);
			if (!player.WaitFor([&] { return !Shown(player, QuestionYes); }, 10) || player.WaitForEnd(3))
			{
				player.Fail("No did not go on with the game");
				return;
			}
			if (!PressCloseButton() || !player.WaitFor([&] { return Shown(player, QuestionYes); }, 10))
			{
				player.Fail("the close button asked nothing the second time");
				return;
			}
			(void)player.ClickControl(QuestionYes);
			if (!player.WaitForEnd(30))
			{
				player.Fail("Yes did not end the program");
			}
		},
		nullptr, EPlayInput::eX);
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}

// Typing with a German layout on the display: the key in the place of the US "z" types "y" and the one of "/" types
// "-", where the US table of key codes made "yz-Quiet" into "zy/Quiet"; letters outside ASCII that the game's code page
// has are kept in a profile's name (they were dropped), the euro sign too (the code page's 0x80). (A character the code
// page lacks shows as "?": MainLoopInputTest, as xdotool on the virtual display types no such letter.)
TEST_P(WindowXScenarioTest, TypingFollowsTheDesktopsLayoutAndKeepsLettersBeyondAscii)
{
	if (!RunOnDisplay("command -v setxkbmap"))
	{
		GTEST_SKIP() << "setxkbmap is not installed (scripts/deps.sh installs it)";
	}
	const std::string findings = PlayProgram(
		GetParam(), {},
		[](CTestPlayer& player)
		{
			if (!player.WaitFor([&] { return Shown(player, MainMenuSkirmish); }))
			{
				player.Fail("the main menu is not shown");
				return;
			}
			(void)player.ClickControl(MainMenuSkirmish);
			if (!player.WaitFor([&] { return Shown(player, ProfileNewName); }, 10))
			{
				player.Fail("the profile page is not shown: " + player.Query("Query.Windows"));
				return;
			}
			(void)player.ClickControl(ProfileNewName);
			struct SCase
			{
				const char* typed; ///< UTF-8, as xdotool types it
				const char* shown; ///< the box's text, in the game's code page
			};
			const SCase cases[] = {{"yz-Quiet", "yz-Quiet"},
								   {"J\xC3\xBCrgen \xC3\x98rsted \xE2\x82\xAC", "J\xFCrgen \xD8rsted \x80"}};
			// The display is shared with the runs that follow: they get the US layout back however this one ends.
			struct SUsLayoutAfter
			{
				~SUsLayoutAfter() { (void)RunOnDisplay("setxkbmap us"); }
			} usLayoutAfter;
			if (!RunOnDisplay("setxkbmap de"))
			{
				player.Fail("the German layout could not be set");
				return;
			}
			for (const SCase& c : cases)
			{
				// One character at a time: xdotool lends a letter the layout lacks a spare key of the keyboard map,
				// and a press that comes before the program has read the new map types nothing; such a letter is
				// typed again (the program is asked whether it kept the letter, not whether the tool lent it).
				const char* at = c.typed;
				std::string expected;
				const char* shown = c.shown;
				while (*at != 0)
				{
					size_t length = 1;
					while ((static_cast<unsigned char>(at[length]) & 0xC0) == 0x80)
					{
						++length;
					}
					const std::string character(at, length);
					at += length;
					expected += *shown++;
					const std::string key = character == " " ? "space" : character == "-" ? "minus" : "";
					for (i32 attempt = 0; attempt < 3 && player.Control(ProfileNewName).text != expected; ++attempt)
					{
						(void)RunOnDisplay(key.empty() ? "LC_ALL=C.UTF-8 xdotool type '" + character + "'"
													   : "xdotool key " + key);
						(void)player.WaitFor([&] { return player.Control(ProfileNewName).text == expected; }, 3);
					}
				}
				if (player.Control(ProfileNewName).text != c.shown)
				{
					player.Fail(std::string("typing \"") + c.typed + "\" shows \"" +
								player.Control(ProfileNewName).text + "\"");
				}
				// Emptied for the next case with Backspace, which every layout has.
				for (size_t i = 0; i < 40; ++i)
				{
					player.PressKey(SDL_SCANCODE_BACKSPACE);
				}
			}
		},
		nullptr, EPlayInput::eX);
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Drivers, WindowXScenarioTest,
						 testing::Values(EPlayDriver::eOpenGL, EPlayDriver::eDirect3D, EPlayDriver::eGlide),
						 [](const testing::TestParamInfo<EPlayDriver>& info)
						 { return std::string(PlayDriverName(info.param)); });

} // namespace windowplay
