// The screens a new player meets, played and looked at: the main menu's exit question and the skirmish set-up, the
// options dialog's check boxes and what they switch, the End question and the statistics after it, and the panel as
// each driver draws it. The faults they show were seen on the frames, so the frames are read back.
#include "PlayHarness.h"
#include "app/GameThread.h"
#include "engine/object/ObjectShadows.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

namespace screens
{
/** Front-end buttons and the question box's answers. */
constexpr i32 MainMenuSkirmish = 0xA1;
constexpr i32 MainMenuExit = 266;
constexpr i32 ProfileNewName = 1241;
constexpr i32 ProfileEnter = 0xA3;
constexpr i32 SkirmishStart = 265;
constexpr i32 QuestionYes = 6;
constexpr i32 QuestionNo = 7;
/** The game menu's Options and End, the options dialog's OK. */
constexpr i32 MenuOptions = 8201;
constexpr i32 MenuEnd = 8202;
constexpr i32 DialogOk = 1;
/** The top bar's Panel button. */
constexpr i32 TopBarPanel = 8449;
/** The Graphics page's Black radio button, its Terrain shadows and Light cones check boxes. */
constexpr i32 FogBlack = 1261;
constexpr i32 TerrainShadows = 9238;
constexpr i32 LightCones = 9239;
/** The Interface page's list of interface styles. */
constexpr i32 InterfaceStyles = 1259;
/** The statistics screen's tab control and the id of its headings and player names. */
constexpr i32 StatisticsTabs = 24633;
constexpr i32 StatisticsText = 24635;
/** The statistics screen's close button. */
constexpr i32 StatisticsClose = 24634;

bool Shown(CTestPlayer& player, i32 id)
{
	return player.Control(id).window >= 0;
}

u32 Red(u32 pixel)
{
	return (pixel >> 16) & 0xFF;
}
u32 Green(u32 pixel)
{
	return (pixel >> 8) & 0xFF;
}
u32 Blue(u32 pixel)
{
	return pixel & 0xFF;
}
i32 Luminance(u32 pixel)
{
	return static_cast<i32>((299 * Red(pixel) + 587 * Green(pixel) + 114 * Blue(pixel)) / 1000);
}
bool Inked(u32 pixel)
{
	return Red(pixel) > 200 && Green(pixel) > 200 && Blue(pixel) > 200;
}

/** The pixel at (@p x, @p y); black off the screen. */
u32 PixelAt(const SScreen& screen, i32 x, i32 y)
{
	if (x < 0 || y < 0 || x >= screen.width || y >= screen.height)
	{
		return 0;
	}
	return screen.pixels[static_cast<size_t>(y) * static_cast<size_t>(screen.width) + static_cast<size_t>(x)];
}

/** How many pixels of [left, right) x [top, bottom) are near white. */
i32 InkedPixels(const SScreen& screen, i32 left, i32 top, i32 right, i32 bottom)
{
	i32 count = 0;
	for (i32 y = top; y < bottom; ++y)
	{
		for (i32 x = left; x < right; ++x)
		{
			count += Inked(PixelAt(screen, x, y)) ? 1 : 0;
		}
	}
	return count;
}

/** The largest difference of a channel between any pixel of the rectangle and its first pixel. */
i32 Spread(const SScreen& screen, i32 left, i32 top, i32 right, i32 bottom)
{
	const u32 first = PixelAt(screen, left, top);
	i32 spread = 0;
	for (i32 y = top; y < bottom; ++y)
	{
		for (i32 x = left; x < right; ++x)
		{
			const u32 p = PixelAt(screen, x, y);
			for (const auto channel : {&Red, &Green, &Blue})
			{
				spread = std::max(spread, std::abs(static_cast<i32>(channel(p)) - static_cast<i32>(channel(first))));
			}
		}
	}
	return spread;
}

/** The controls of the shown tab page ("pagecontrol" lines) with id @p id, in their order. */
std::vector<SShownControl> PageControls(CTestPlayer& player, i32 id)
{
	std::vector<SShownControl> found;
	std::istringstream in(player.Query("Query.Windows"));
	for (std::string line; std::getline(in, line);)
	{
		std::istringstream words(line);
		std::string kind;
		SShownControl c;
		if (words >> kind && kind == "pagecontrol" && words >> c.id >> c.left >> c.top >> c.right >> c.bottom &&
			c.id == id)
		{
			words >> c.enabled;
			std::getline(words, c.text);
			c.text.erase(0, c.text.find_first_not_of(' '));
			c.window = 0;
			found.push_back(c);
		}
	}
	return found;
}

SShownControl PageControl(CTestPlayer& player, i32 id)
{
	const std::vector<SShownControl> found = PageControls(player, id);
	return found.empty() ? SShownControl() : found.front();
}

/** The game's tick and whether it is paused, as "Query.State" prints them. */
std::pair<u64, bool> TickAndPause(CTestPlayer& player)
{
	std::istringstream in(player.Query("Query.State"));
	std::string word;
	u64 tick = 0;
	i32 paused = 0;
	while (in >> word)
	{
		if (word == "tick")
		{
			in >> tick;
		}
		else if (word == "paused")
		{
			in >> paused;
		}
	}
	return {tick, paused != 0};
}

/** Opens the game menu by a click on its bar and chooses command @p id by a click. */
bool ChooseFromGameMenu(CTestPlayer& player, i32 id)
{
	const std::vector<SShownControl> bar = player.MenuItems();
	if (bar.empty())
	{
		player.Fail("the top bar shows no game menu:\n" + player.Query("Query.Windows"));
		return false;
	}
	(void)player.MoveTo((bar.front().left + bar.front().right) / 2, (bar.front().top + bar.front().bottom) / 2);
	player.Click(1);
	SShownControl item;
	const auto find = [&]
	{
		for (const SShownControl& shown : player.MenuItems())
		{
			item = shown.id == id ? shown : item;
		}
		return item.window == -2;
	};
	if (!player.WaitFor(find, 5))
	{
		player.Fail("the game menu did not open with its item " + std::to_string(id));
		return false;
	}
	(void)player.MoveTo((item.left + item.right) / 2, (item.top + item.bottom) / 2);
	player.Click(1);
	return true;
}

/** Main menu, Skirmish, a new profile typed, set-up; false (with the finding) when a step fails. */
bool OpenSkirmishSetUp(CTestPlayer& player)
{
	(void)player.ClickControl(MainMenuSkirmish);
	if (!player.WaitFor([&] { return Shown(player, ProfileNewName); }, 10))
	{
		player.Fail("the profile page is not shown:\n" + player.Query("Query.Windows"));
		return false;
	}
	(void)player.ClickControl(ProfileNewName);
	player.PressKey(SDL_SCANCODE_A);
	player.PressKey(SDL_SCANCODE_B);
	(void)player.ClickControl(ProfileEnter);
	if (!player.WaitFor([&] { return Shown(player, SkirmishStart); }, 10))
	{
		player.Fail("the set-up is not shown:\n" + player.Query("Query.Windows"));
		return false;
	}
	return true;
}

// The main menu's Exit asks "Quit the game?" in words: the frame shows the whole question above the buttons. The box
// once drew its text in the look of a 16-pixel picture button, which showed a picture and two clipped letters. No
// leads back to the menu, and the skirmish set-up then opens in the middle of the screen (it sat in the top left).
TEST(InterfaceScreensScenario, TheExitQuestionIsReadableAndTheSetUpIsCentred)
{
	ASSERT_EQ(PlayHarnessProblem(), "") << "the harness cannot run";
	const std::string findings = PlayProgram(
		EPlayDriver::eOpenGL, {},
		[](CTestPlayer& player)
		{
			if (!player.WaitFor([&] { return Shown(player, MainMenuExit); }))
			{
				player.Fail("the main menu is not shown:\n" + player.Query("Query.Windows"));
				return;
			}
			(void)player.ClickControl(MainMenuExit);
			if (!player.WaitFor([&] { return Shown(player, QuestionYes); }, 10))
			{
				player.Fail("Exit asked nothing:\n" + player.Query("Query.Windows"));
				return;
			}
			(void)player.MoveTo(1000, 700);
			(void)player.WaitFrames(5);
			SScreen screen;
			const SShownControl yes = player.Control(QuestionYes);
			SShownWindow box;
			for (const SShownWindow& w : player.Windows())
			{
				box = w.index == yes.window ? w : box;
			}
			if (!ReadVirtualScreen(screen) || box.index < 0)
			{
				player.Fail("no frame of the question");
				return;
			}
			// The near-white text between the box's frame and its buttons.
			i32 first = screen.width;
			i32 last = -1;
			for (i32 y = box.top + 6; y < yes.top - 2; ++y)
			{
				for (i32 x = box.left + 6; x < box.right - 6; ++x)
				{
					if (Inked(PixelAt(screen, x, y)))
					{
						first = std::min(first, x);
						last = std::max(last, x);
					}
				}
			}
			if (last - first < 80)
			{
				player.Fail("the question's text spans " + std::to_string(std::max(last - first, 0)) +
							" pixels of the box:\n" + player.Query("Query.Windows"));
			}
			(void)player.ClickControl(QuestionNo);
			if (!player.WaitFor([&] { return !Shown(player, QuestionYes) && Shown(player, MainMenuSkirmish); }, 10))
			{
				player.Fail("No did not lead back to the main menu:\n" + player.Query("Query.Windows"));
				return;
			}
			if (!OpenSkirmishSetUp(player))
			{
				return;
			}
			SShownWindow setUp;
			for (const SShownWindow& w : player.Windows())
			{
				setUp = w.index == player.Control(SkirmishStart).window ? w : setUp;
			}
			const i32 width = setUp.right - setUp.left;
			const i32 height = setUp.bottom - setUp.top;
			if (std::abs(setUp.left - (1024 - width) / 2) > 1 || std::abs(setUp.top - (768 - height) / 2) > 1)
			{
				player.Fail("the set-up is not centred:\n" + player.Query("Query.Windows"));
			}
		});
	EXPECT_EQ(findings, "");
}

// A skirmish started from the set-up; the game menu's End asks first, and the game stands still while the question
// is open (it once ran on behind it). Yes ends it, and the statistics show each player's name in a colour that reads
// on the screen's dark ground (the first player's blue once sat on blue).
TEST(InterfaceScreensScenario, TheEndQuestionStandsTheGameStillAndTheStatisticsRead)
{
	ASSERT_EQ(PlayHarnessProblem(), "") << "the harness cannot run";
	const std::string findings = PlayProgram(
		EPlayDriver::eOpenGL, {},
		[](CTestPlayer& player)
		{
			if (!player.WaitFor([&] { return Shown(player, MainMenuSkirmish); }) || !OpenSkirmishSetUp(player))
			{
				return;
			}
			(void)player.ClickControl(SkirmishStart);
			if (!player.WaitFor([&] { return player.GameMode() == 1 && player.LocalPlayer() >= 0; }, 60))
			{
				player.Fail("Start did not start a game: " + player.Query("Query.Screen"));
				return;
			}
			(void)player.WaitFrames(5);
			if (!ChooseFromGameMenu(player, MenuEnd))
			{
				return;
			}
			if (!player.WaitFor([&] { return Shown(player, QuestionYes); }, 10))
			{
				player.Fail("End asked nothing:\n" + player.Query("Query.Windows"));
				return;
			}
			const auto [asked, pausedAsked] = TickAndPause(player);
			(void)player.WaitFrames(20);
			const auto [later, pausedLater] = TickAndPause(player);
			if (!pausedAsked || !pausedLater || later != asked)
			{
				player.Fail("the game ran on behind the End question: tick " + std::to_string(asked) + " then " +
							std::to_string(later));
			}
			(void)player.ClickControl(QuestionYes);
			if (!player.WaitFor([&] { return Shown(player, StatisticsTabs); }, 20))
			{
				player.Fail("Yes did not lead to the statistics:\n" + player.Query("Query.Screen") +
							player.Query("Query.Windows"));
				return;
			}
			(void)player.MoveTo(1000, 700);
			(void)player.WaitFrames(10);
			SScreen screen;
			if (!ReadVirtualScreen(screen))
			{
				player.Fail("no frame of the statistics");
				return;
			}
			i32 names = 0;
			for (const SShownControl& c : player.Controls())
			{
				if (c.id != StatisticsText || c.text.empty() || c.left < 0 || c.right > screen.width)
				{
					continue;
				}
				++names;
				// The ground is the rectangle's first pixel; the text's brightest pixel must stand out from it.
				const i32 ground = Luminance(PixelAt(screen, c.left, c.top));
				i32 brightest = 0;
				for (i32 y = c.top; y < c.bottom; ++y)
				{
					for (i32 x = c.left; x < c.right; ++x)
					{
						brightest = std::max(brightest, Luminance(PixelAt(screen, x, y)));
					}
				}
				if (brightest - ground < 60)
				{
					player.Fail("the name \"" + c.text + "\" hardly shows: luminance " + std::to_string(brightest) +
								" on " + std::to_string(ground));
				}
			}
			if (names < 2)
			{
				player.Fail("the statistics list no players:\n" + player.Query("Query.Windows"));
			}
		});
	EXPECT_EQ(findings, "");
}

/** A tab of the shown tab control, as "Query.Windows" prints it. */
struct SShownTab
{
	i32 index = -1;
	i32 left = 0, top = 0, right = 0, bottom = 0;
	bool current = false;
	std::string caption;
};

std::vector<SShownTab> Tabs(CTestPlayer& player)
{
	std::vector<SShownTab> tabs;
	std::istringstream in(player.Query("Query.Windows"));
	for (std::string line; std::getline(in, line);)
	{
		std::istringstream words(line);
		std::string kind;
		SShownTab t;
		i32 current = 0;
		if (words >> kind && kind == "tab" && words >> t.index >> t.left >> t.top >> t.right >> t.bottom >> current)
		{
			t.current = current != 0;
			std::getline(words, t.caption);
			t.caption.erase(0, t.caption.find_first_not_of(' '));
			tabs.push_back(t);
		}
	}
	return tabs;
}

/** A point of the main view that no window covers, or {-1, -1}. */
std::pair<i32, i32> OpenGround(CTestPlayer& player)
{
	const std::vector<SShownWindow> windows = player.Windows();
	for (const auto& [x, y] : {std::pair{400, 300}, {300, 400}, {500, 250}, {200, 200}, {600, 450}})
	{
		const bool covered =
			std::any_of(windows.begin(), windows.end(),
						[x = x, y = y](const SShownWindow& w)
						{ return x >= w.left - 100 && x < w.right + 100 && y >= w.top && y < w.bottom; });
		if (!covered)
		{
			return {x, y};
		}
	}
	return {-1, -1};
}

// A drag with the right button over the land turns the camera and leaves the pointer where the drag began: the
// game's cursor and the desktop's pointer both stand there after the release, and the next move of the pointer is
// followed from there.
TEST(InterfaceScreensScenario, ARightDragTurnsTheCameraAndLeavesThePointerWhereItBegan)
{
	ASSERT_EQ(PlayHarnessProblem(EPlayInput::eX), "") << "the harness cannot run";
	const std::string findings = PlayProgram(
		EPlayDriver::eOpenGL, {"--level", "Sample"},
		[](CTestPlayer& player)
		{
			if (!player.WaitFor([&] { return player.GameMode() == 1 && player.LocalPlayer() >= 0; }, 60))
			{
				player.Fail("no game: " + player.Query("Query.Screen"));
				return;
			}
			(void)player.WaitFrames(5);
			const auto [x0, y0] = OpenGround(player);
			if (x0 < 0)
			{
				player.Fail("no open ground to drag on:\n" + player.Query("Query.Windows"));
				return;
			}
			const SShownCamera before = player.Camera();
			(void)player.DragPast(x0, y0, x0 + 120, y0 + 30, 3, 6);
			const SShownCamera after = player.Camera();
			if (!before.shown || !after.shown || std::abs(after.angle - before.angle) < 0.01f)
			{
				player.Fail("the right drag did not turn the camera: " + player.Query("Query.Camera"));
			}
			if (player.Pointer() != std::pair{x0, y0})
			{
				player.Fail("the game's cursor did not stay at the drag's start: " + player.Query("Query.Pointer"));
			}
			const auto [sx, sy] = player.SystemPointer();
			if (std::abs(sx - x0) > 1 || std::abs(sy - y0) > 1)
			{
				player.Fail("the desktop's pointer stands at " + std::to_string(sx) + "," + std::to_string(sy) +
							", not at the drag's start " + std::to_string(x0) + "," + std::to_string(y0));
			}
			(void)player.MoveTo(x0 + 40, y0 + 10);
		},
		nullptr, EPlayInput::eX);
	EXPECT_EQ(findings, "");
}

// Each page of the options dialog and of the statistics after the End question, as a player opens them one by one:
// a click on a tab shows its page; the Interface page shows the style in use by its name (not its file's), and the
// statistics wrap a heading that is wider than its column (it was cut); their close button shows its cross.
TEST(InterfaceScreensScenario, EachOptionsPageAndEachStatisticsPageShowsWhole)
{
	ASSERT_EQ(PlayHarnessProblem(EPlayInput::eX), "") << "the harness cannot run";
	const std::string findings = PlayProgram(
		EPlayDriver::eOpenGL, {},
		[](CTestPlayer& player)
		{
			if (!player.WaitFor([&] { return Shown(player, MainMenuSkirmish); }) || !OpenSkirmishSetUp(player))
			{
				return;
			}
			(void)player.ClickControl(SkirmishStart);
			if (!player.WaitFor([&] { return player.GameMode() == 1 && player.LocalPlayer() >= 0; }, 60))
			{
				player.Fail("Start did not start a game: " + player.Query("Query.Screen"));
				return;
			}
			(void)player.WaitFrames(5);
			// Each tab clicked in turn, the frame kept for a person looking at it; @p look checks the shown page.
			const auto walkTabs = [&](const char* what, const std::function<void(const SShownTab&)>& look)
			{
				const std::vector<SShownTab> tabs = Tabs(player);
				if (tabs.empty())
				{
					player.Fail(std::string(what) + " shows no tabs:\n" + player.Query("Query.Windows"));
				}
				for (const SShownTab& tab : tabs)
				{
					(void)player.MoveTo((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
					player.Click(1);
					(void)player.MoveTo(1020, 760);
					// The statistics grow for two seconds.
					(void)player.WaitFrames(50);
					const std::vector<SShownTab> now = Tabs(player);
					if (std::none_of(now.begin(), now.end(),
									 [&](const SShownTab& t) { return t.index == tab.index && t.current; }))
					{
						player.Fail(std::string(what) + ": a click on the tab \"" + tab.caption + "\" did not show it");
						continue;
					}
					look(tab);
					SScreen screen;
					if (ReadVirtualScreen(screen))
					{
						KeepPlayPicture(screen, (std::string(what) + "-" + std::to_string(tab.index)).c_str());
					}
				}
			};
			if (!ChooseFromGameMenu(player, MenuOptions) ||
				!player.WaitFor([&] { return PageControl(player, LightCones).window >= 0; }, 10))
			{
				player.Fail("Options did not open:\n" + player.Query("Query.Windows"));
				return;
			}
			walkTabs("options",
					 [&](const SShownTab& tab)
					 {
						 // The list shows the style in use (the one the new profile chose by its side) by its name.
						 const std::string style = PageControl(player, InterfaceStyles).text;
						 if (tab.caption == "Interface" && (style.empty() || style.rfind("Interface", 0) == 0))
						 {
							 player.Fail("the interface style shows \"" + style + "\", not the name of a style");
						 }
					 });
			(void)player.ClickControl(DialogOk);
			(void)player.WaitFor([&] { return !Shown(player, DialogOk); }, 10);
			if (!ChooseFromGameMenu(player, MenuEnd) || !player.WaitFor([&] { return Shown(player, QuestionYes); }, 10))
			{
				player.Fail("End asked nothing:\n" + player.Query("Query.Windows"));
				return;
			}
			(void)player.ClickControl(QuestionYes);
			if (!player.WaitFor([&] { return Shown(player, StatisticsTabs); }, 20))
			{
				player.Fail("Yes did not lead to the statistics:\n" + player.Query("Query.Windows"));
				return;
			}
			walkTabs("statistics",
					 [&](const SShownTab& tab)
					 {
						 // A heading wider than its column is wrapped: its first line is one word here.
						 const std::vector<SShownControl> headings = PageControls(player, StatisticsText);
						 const bool wrapped = std::any_of(headings.begin(), headings.end(),
														  [](const SShownControl& c) { return c.text == "Harvested"; });
						 if (tab.caption == "Summary" && !wrapped)
						 {
							 player.Fail("\"Harvested money\" is not wrapped in its column:\n" +
										 player.Query("Query.Windows"));
						 }
					 });
			// The close button shows its cross (it was an empty square).
			const SShownControl close = player.Control(StatisticsClose);
			SScreen screen;
			if (close.window < 0 || !ReadVirtualScreen(screen))
			{
				player.Fail("the statistics show no close button:\n" + player.Query("Query.Windows"));
			}
			else if (InkedPixels(screen, close.left, close.top, close.right, close.bottom) < 8)
			{
				player.Fail("the close button shows no cross");
			}
		},
		nullptr, EPlayInput::eX);
	EXPECT_EQ(findings, "");
}

class InterfaceScreensScenarioTest : public testing::TestWithParam<EPlayDriver>
{
protected:
	void SetUp() override { ASSERT_EQ(PlayHarnessProblem(), "") << "the harness cannot run"; }
};

/** Whether the light-cone switch of the 3D engine is on, read as a frame would read it. */
bool LightConesOn()
{
	WorldSemaphore.acquire();
	const bool on = ShowLights != 0;
	WorldSemaphore.release();
	return on;
}

// The empty panel is one colour: Direct3D once drew a grid of lighter lines across it, where its repeated pieces
// took the colour of the look's border. The options dialog's Graphics page shows a tick in a ticked check box and
// nothing in an unticked one (the boxes once showed clipped letters of their captions), and no second copy of a group
// title over the group's first item. "Light cones" unticked by a click and taken with OK switches the cones off (they
// were still drawn).
TEST_P(InterfaceScreensScenarioTest, ThePanelTheOptionsTicksAndTheLightConesSwitch)
{
	const std::string findings = PlayProgram(
		GetParam(), {"--level", "Sample"},
		[&](CTestPlayer& player)
		{
			if (!player.WaitFor([&] { return player.GameMode() == 1 && player.LocalPlayer() >= 0; }, 60))
			{
				player.Fail("no game: " + player.Query("Query.Screen"));
				return;
			}
			// The panel shown by the top bar's button; the pointer then over the land, away from the tool tips.
			(void)player.ClickControl(TopBarPanel);
			SShownWindow panel;
			const auto panelShown = [&]
			{
				// Shown once it has slid into its place: it stands still over a few frames.
				const auto place = [&]
				{
					SShownWindow found;
					for (const SShownWindow& w : player.Windows())
					{
						found = w.name == "panel" ? w : found;
					}
					return found;
				};
				panel = place();
				(void)player.WaitFrames(3);
				const SShownWindow later = place();
				return panel.index >= 0 && later.top == panel.top && later.bottom == panel.bottom;
			};
			(void)player.WaitFor(panelShown, 10);
			(void)player.MoveTo(512, 200);
			(void)player.WaitFrames(10);
			SScreen screen;
			if (panel.index < 0 || !ReadVirtualScreen(screen))
			{
				player.Fail("no panel to look at:\n" + player.Query("Query.Windows"));
				return;
			}
			// The page below the tabs, inside the panel's frame: nothing is selected, so it is empty (frames are read
			// until one shows it settled).
			i32 spread = 0;
			const auto even = [&]
			{
				spread = ReadVirtualScreen(screen)
							 ? Spread(screen, panel.left + 20, panel.bottom - 100, panel.right - 20, panel.bottom - 20)
							 : 256;
				return spread <= 3;
			};
			if (!player.WaitFor(even, 5))
			{
				player.Fail("the empty panel is not one colour: channels differ by " + std::to_string(spread));
			}
			if (!LightConesOn())
			{
				player.Fail("the light cones are off at the start");
			}
			if (!ChooseFromGameMenu(player, MenuOptions) ||
				!player.WaitFor([&] { return PageControl(player, LightCones).window >= 0; }, 10))
			{
				player.Fail("Options did not show the Graphics page:\n" + player.Query("Query.Windows"));
				return;
			}
			(void)player.MoveTo(1000, 20);
			(void)player.WaitFrames(5);
			const auto inner = [](const SShownControl& c, const SScreen& s)
			{ return InkedPixels(s, c.left + 3, c.top + 3, c.right - 3, c.bottom - 3); };
			const SShownControl cones = PageControl(player, LightCones);
			const SShownControl terrain = PageControl(player, TerrainShadows);
			const SShownControl black = PageControl(player, FogBlack);
			SShownControl group;
			for (const SShownControl& c : PageControls(player, -1))
			{
				group = c.text == "Fog of war" ? c : group;
			}
			if (!ReadVirtualScreen(screen) || terrain.window < 0 || black.window < 0 || group.window < 0)
			{
				player.Fail("the Graphics page lacks its controls:\n" + player.Query("Query.Windows"));
				return;
			}
			if (inner(cones, screen) < 6 || inner(terrain, screen) != 0)
			{
				player.Fail("ticked Light cones shows " + std::to_string(inner(cones, screen)) +
							" tick pixels, unticked Terrain shadows " + std::to_string(inner(terrain, screen)));
			}
			// Left of the group's first item, inside the group's frame, only the group's ground.
			if (Spread(screen, group.left + 4, black.top, black.left - 1, black.bottom) > 3)
			{
				player.Fail("something is drawn over the first item of the group \"" + group.text + "\"");
			}
			(void)player.MoveTo((cones.left + cones.right) / 2, (cones.top + cones.bottom) / 2);
			player.Click(1);
			(void)player.MoveTo(1000, 20);
			(void)player.WaitFrames(5);
			if (!ReadVirtualScreen(screen) || inner(cones, screen) != 0)
			{
				player.Fail("Light cones still shows a tick after the click");
			}
			(void)player.ClickControl(DialogOk);
			if (!player.WaitFor([&] { return !Shown(player, DialogOk); }, 10))
			{
				player.Fail("OK did not close the options:\n" + player.Query("Query.Windows"));
				return;
			}
			if (LightConesOn())
			{
				player.Fail("the light cones are still drawn after they were unticked and taken with OK");
			}
		},
		nullptr, EPlayInput::eX);
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Drivers, InterfaceScreensScenarioTest,
						 testing::Values(EPlayDriver::eOpenGL, EPlayDriver::eDirect3D),
						 [](const testing::TestParamInfo<EPlayDriver>& info)
						 { return std::string(PlayDriverName(info.param)); });
} // namespace screens
