// The profile page across a restart, the minimap and the screen's corners moving the camera, and the text line that
// Enter opens, played on the real program with the state read back through the query commands and the picture from
// the display.

#include "PlayHarness.h"
#include "app/GameThread.h"
#include "level/LevelMap.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

// Named around the file's own helpers: the play tests are compiled as one unit, where other files have theirs.
namespace ScreenHands
{
namespace
{
/** The main menu's Skirmish; the profile page's list, new-name edit, Enter and Back; the set-up's Start and Back. */
constexpr i32 MainMenuSkirmish = 0xA1;
constexpr i32 ProfileList = 1240;
constexpr i32 ProfileNewName = 1241;
constexpr i32 ProfileEnter = 0xA3;
constexpr i32 MenuBack = 0;
constexpr i32 SkirmishStart = 265;
constexpr i32 SkirmishBack = 161;
/** The top bar's Map button and the map window's minimap. */
constexpr i32 TopBarMap = 8448;
constexpr i32 Minimap = 8463;
/** The text line's edit box. */
constexpr i32 TextLineEdit = 8480;
/** The custom game that "--level" starts. */
constexpr i32 CustomGameMode = 1;

bool Shown(CTestPlayer& player, i32 id)
{
	return player.Control(id).window >= 0;
}

/** The rows of list @p id, as "Query.Windows" prints them. */
std::vector<std::string> ListRows(CTestPlayer& player, i32 id)
{
	std::vector<std::string> rows;
	std::istringstream lines(player.Query("Query.Windows"));
	const std::string head = "item " + std::to_string(id) + " ";
	for (std::string line; std::getline(lines, line);)
	{
		if (line.rfind(head, 0) == 0)
		{
			const size_t text = line.find(' ', head.size());
			rows.push_back(text == std::string::npos ? "" : line.substr(text + 1));
		}
	}
	return rows;
}

/** From the main menu to the skirmish profile page; false (noted) when it does not open. */
bool OpenSkirmishProfiles(CTestPlayer& player)
{
	if (!player.WaitFor([&] { return Shown(player, MainMenuSkirmish); }))
	{
		player.Fail("the main menu is not shown: " + player.Query("Query.Screen"));
		return false;
	}
	(void)player.ClickControl(MainMenuSkirmish);
	if (!player.WaitFor([&] { return Shown(player, ProfileNewName); }, 10))
	{
		player.Fail("Skirmish did not open the profile page: " + player.Query("Query.Windows"));
		return false;
	}
	return true;
}

void TypeLetters(CTestPlayer& player, const char* letters)
{
	for (const char* c = letters; *c; ++c)
	{
		player.PressKey(SDL_SCANCODE_A + (*c - 'a'));
	}
}

/** Clicks Enter on the profile page; true when the set-up opens. */
bool EnterTheSetUp(CTestPlayer& player)
{
	(void)player.ClickControl(ProfileEnter);
	return player.WaitFor([&] { return Shown(player, SkirmishStart); }, 10);
}

// A profile made on the skirmish page is listed there after a restart (a second run on the same output folder), and
// Enter goes on with it; the old name typed again makes no second profile of that name. The list once came up empty
// after every restart, and the typed name then made a second folder "tester01".
TEST(ScreenHandsScenario, AProfileIsListedAfterARestart)
{
	ASSERT_EQ(PlayHarnessProblem(), "") << "the harness cannot run";
	SetPlayOutputFolder("restart");
	const std::string first = PlayProgram(
		EPlayDriver::eOpenGL, {},
		[](CTestPlayer& player)
		{
			if (!OpenSkirmishProfiles(player))
			{
				return;
			}
			(void)player.ClickControl(ProfileNewName);
			TypeLetters(player, "tester");
			if (!EnterTheSetUp(player))
			{
				player.Fail("the typed name did not open the set-up: " + player.Query("Query.Windows"));
			}
		},
		nullptr, EPlayInput::eX);
	EXPECT_EQ(first, "") << "the first run";
	const std::string second = PlayProgram(
		EPlayDriver::eOpenGL, {},
		[](CTestPlayer& player)
		{
			if (!OpenSkirmishProfiles(player))
			{
				return;
			}
			const std::vector<std::string> rows = ListRows(player, ProfileList);
			if (rows != std::vector<std::string>{"tester"})
			{
				player.Fail("the profile list after the restart:\n" + player.Query("Query.Windows"));
				return;
			}
			// The old name typed again: no second profile of that name.
			(void)player.ClickControl(ProfileNewName);
			TypeLetters(player, "tester");
			(void)player.ClickControl(ProfileEnter);
			(void)player.WaitFrames(10);
			if (Shown(player, SkirmishStart))
			{
				(void)player.ClickControl(SkirmishBack);
				(void)player.WaitFor([&] { return Shown(player, ProfileNewName); }, 10);
			}
			(void)player.ClickControl(MenuBack);
			if (!OpenSkirmishProfiles(player))
			{
				return;
			}
			const std::vector<std::string> again = ListRows(player, ProfileList);
			if (again != std::vector<std::string>{"tester"})
			{
				player.Fail("the list after the old name was typed again:\n" + player.Query("Query.Windows"));
				return;
			}
			if (!EnterTheSetUp(player))
			{
				player.Fail("Enter with the listed profile did not open the set-up: " + player.Query("Query.Windows"));
			}
		},
		nullptr, EPlayInput::eX);
	SetPlayOutputFolder("");
	EXPECT_EQ(second, "") << "the run after the restart";
}

/** Waits for the custom game of "--level Sample" to run its game screen. */
bool GameScreenUp(CTestPlayer& player)
{
	if (!player.WaitFor([&] { return player.GameMode() == CustomGameMode && player.LocalPlayer() >= 0; }, 60))
	{
		player.Fail("no game: " + player.Query("Query.Screen"));
		return false;
	}
	(void)player.WaitFrames(5);
	return true;
}

/** Shows the map window by the top bar's Map button and answers its minimap once the window has slid in (window -1
 * when it does not show). */
SShownControl ShowMinimap(CTestPlayer& player)
{
	(void)player.ClickControl(TopBarMap);
	SShownControl last;
	const auto settled = [&]
	{
		const SShownControl now = player.Control(Minimap);
		const bool still = now.window >= 0 && now.left == last.left && now.top == last.top;
		last = now;
		return still;
	};
	if (!player.WaitFor(settled, 10))
	{
		player.Fail("the Map button shows no minimap, or it does not come to rest:\n" + player.Query("Query.Windows"));
		return SShownControl();
	}
	return last;
}

/** The camera limits of the level in slot 0: the border strip and a cell more stay outside the target's reach. */
struct SCameraBounds
{
	float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
	bool Contain(const SShownCamera& camera) const
	{
		return camera.x >= x0 && camera.x <= x1 && camera.y >= y0 && camera.y <= y1;
	}
};

SCameraBounds LevelCameraBounds()
{
	SCameraBounds bounds;
	WorldSemaphore.acquire();
	if (const CLevelMap* level = LevelTable[0])
	{
		const float m = static_cast<float>(level->borderWidth);
		bounds = {level->x0 + m + 1.0f, level->y0 + m + 1.0f, level->x1 - 2.0f - m, level->y1 - 2.0f - m};
	}
	WorldSemaphore.release();
	return bounds;
}

std::string CameraText(const SShownCamera& camera)
{
	return std::to_string(camera.x) + "," + std::to_string(camera.y);
}

/** Right-clicks the minimap at (@p x, @p y) and answers the camera a few frames later. */
SShownCamera RightClickAt(CTestPlayer& player, i32 x, i32 y)
{
	(void)player.MoveTo(x, y);
	player.Click(3);
	(void)player.WaitFrames(5);
	return player.Camera();
}

// A left click on the minimap orders the selected unit there; a right click centres the main view on the clicked
// point: a step to the right on the minimap moves the camera east, a step down moves it south, and a click at the
// level's corner leaves the camera inside the level's limits.
TEST(ScreenHandsScenario, TheMinimapOrdersByTheLeftButtonAndMovesTheCameraByTheRight)
{
	ASSERT_EQ(PlayHarnessProblem(), "") << "the harness cannot run";
	const std::string findings = PlayProgram(
		EPlayDriver::eOpenGL, {"--level", "Sample"},
		[](CTestPlayer& player)
		{
			if (!GameScreenUp(player))
			{
				return;
			}
			const SShownControl map = ShowMinimap(player);
			if (map.window < 0)
			{
				return;
			}
			const SCameraBounds bounds = LevelCameraBounds();
			const SShownCamera start = player.Camera();
			const i32 middleX = (map.left + map.right) / 2;
			const i32 middleY = (map.top + map.bottom) / 2;
			// A left click orders the selection there and leaves the camera where it is.
			const i32 local = player.LocalPlayer();
			SShownObject unit;
			for (const SShownObject& o : player.Objects())
			{
				const bool inView = o.screenX > 300 && o.screenX < 940 && o.screenY > 80 && o.screenY < 500;
				unit = unit.player < 0 && o.player == local && o.kind == "unit" && inView ? o : unit;
			}
			(void)player.MoveTo(unit.screenX, unit.screenY);
			player.Click(1);
			if (unit.player < 0 || !player.WaitFor([&] { return player.Object(unit.handle).selected; }, 5))
			{
				player.Fail("no unit of the local player selected in view:\n" + player.Query("Query.Objects"));
				return;
			}
			(void)player.MoveTo(middleX, middleY);
			player.Click(1);
			const auto ordered = [&]
			{
				const SShownObject now = player.Object(unit.handle);
				return now.command >= 0 || now.cellX != unit.cellX || now.cellY != unit.cellY;
			};
			if (!player.WaitFor(ordered, 5))
			{
				player.Fail("a left click on the minimap gave the selected unit no order:\n" +
							player.Query("Query.Objects"));
			}
			const SShownCamera ordering = player.Camera();
			if (std::fabs(ordering.x - start.x) + std::fabs(ordering.y - start.y) > 0.01f)
			{
				player.Fail("the left click moved the camera to " + CameraText(ordering));
			}
			const SShownCamera middle = RightClickAt(player, middleX, middleY);
			if (std::fabs(middle.x - start.x) + std::fabs(middle.y - start.y) < 8.0f)
			{
				player.Fail("the click in the minimap's middle left the camera at " + CameraText(middle) +
							" (it was at " + CameraText(start) + ")");
				return;
			}
			const SShownCamera east = RightClickAt(player, middleX + 20, middleY);
			const SShownCamera south = RightClickAt(player, middleX + 20, middleY + 20);
			if (east.x - middle.x < 8.0f || std::fabs(east.y - middle.y) > 2.0f)
			{
				player.Fail("20 pixels right on the minimap took the camera from " + CameraText(middle) + " to " +
							CameraText(east));
			}
			if (south.y - east.y < 8.0f || std::fabs(south.x - east.x) > 2.0f)
			{
				player.Fail("20 pixels down on the minimap took the camera from " + CameraText(east) + " to " +
							CameraText(south));
			}
			// The level's corner lies inside the picture; the camera stops at the border strip.
			for (const auto& [x, y] : {std::pair{map.left + 1, map.top + 1}, std::pair{map.right - 2, map.bottom - 2}})
			{
				for (i32 step = 0; step < 40; step += 2)
				{
					const i32 dx = x < middleX ? step : -step;
					const i32 dy = y < middleY ? step : -step;
					const SShownCamera before = player.Camera();
					const SShownCamera corner = RightClickAt(player, x + dx, y + dy);
					if (!bounds.Contain(corner))
					{
						player.Fail("a click near the minimap's corner took the camera out of the level: " +
									CameraText(corner));
						return;
					}
					if (std::fabs(corner.x - before.x) + std::fabs(corner.y - before.y) > 0.5f)
					{
						break;
					}
				}
			}
			const SShownCamera last = player.Camera();
			if (std::fabs(last.x - bounds.x1) > 1.0f || std::fabs(last.y - bounds.y1) > 1.0f)
			{
				player.Fail("the click near the lower right corner took the camera to " + CameraText(last) +
							", not to the level's limit");
			}
		},
		nullptr, EPlayInput::eX);
	EXPECT_EQ(findings, "");
}

// The pointer in the screen's lower right corner scrolls the view east and south at once, up to the level's limits,
// where it stops inside the level; back in the middle of the screen the view stands still.
TEST(ScreenHandsScenario, TheScreensCornerScrollsBothWaysAndStopsAtTheLevelsLimits)
{
	ASSERT_EQ(PlayHarnessProblem(), "") << "the harness cannot run";
	const std::string findings = PlayProgram(
		EPlayDriver::eOpenGL, {"--level", "Sample"},
		[](CTestPlayer& player)
		{
			if (!GameScreenUp(player))
			{
				return;
			}
			const SCameraBounds bounds = LevelCameraBounds();
			(void)player.MoveTo(512, 384);
			const SShownCamera start = player.Camera();
			(void)player.MoveTo(1023, 767);
			(void)player.WaitFrames(10);
			const SShownCamera moving = player.Camera();
			if (moving.x - start.x < 0.5f || moving.y - start.y < 0.5f)
			{
				player.Fail("the corner moved the camera from " + CameraText(start) + " to " + CameraText(moving));
			}
			SShownCamera last = moving;
			const auto atTheLimit = [&]
			{
				last = player.Camera();
				if (!bounds.Contain(last))
				{
					player.Fail("the camera left the level: " + CameraText(last));
					return true;
				}
				return last.x >= bounds.x1 - 0.01f && last.y >= bounds.y1 - 0.01f;
			};
			if (!player.WaitFor(atTheLimit, 40))
			{
				player.Fail("the corner did not take the camera to the level's limit: " + CameraText(last));
				return;
			}
			(void)player.WaitFrames(10);
			if (!bounds.Contain(player.Camera()))
			{
				player.Fail("the camera went on past the level's limit: " + CameraText(player.Camera()));
			}
			(void)player.MoveTo(512, 384);
			(void)player.WaitFrames(10);
			const SShownCamera back = player.Camera();
			(void)player.WaitFrames(20);
			const SShownCamera later = player.Camera();
			if (std::fabs(later.x - back.x) + std::fabs(later.y - back.y) > 0.01f)
			{
				player.Fail("the view went on scrolling with the pointer in the middle: " + CameraText(back) +
							", then " + CameraText(later));
			}
		},
		nullptr, EPlayInput::eX);
	EXPECT_EQ(findings, "");
}

/** How many pixels of the rectangle differ clearly (by more than 48 over the three channels) between two pictures. */
i32 ChangedPixels(const SScreen& a, const SScreen& b, i32 left, i32 top, i32 right, i32 bottom)
{
	i32 changed = 0;
	for (i32 y = std::max(top, 0); y < std::min({bottom, a.height, b.height}); ++y)
	{
		for (i32 x = std::max(left, 0); x < std::min({right, a.width, b.width}); ++x)
		{
			const u32 p = a.pixels[static_cast<size_t>(y * a.width + x)];
			const u32 q = b.pixels[static_cast<size_t>(y * b.width + x)];
			i32 difference = 0;
			for (i32 shift = 0; shift < 24; shift += 8)
			{
				difference += std::abs(static_cast<i32>(p >> shift & 0xFF) - static_cast<i32>(q >> shift & 0xFF));
			}
			changed += difference > 48 ? 1 : 0;
		}
	}
	return changed;
}

class ScreenHandsDriverTest : public testing::TestWithParam<EPlayDriver>
{
};

// Enter opens the text line over the main view: its field is drawn and takes the typed letters, and the cursor stays
// on the screen while it is open; Enter in it closes it. Nothing of the line was drawn (its focused edit box had no
// look), and the view is read back to show it. The view is first taken to unexplored land (a right click on the
// minimap), whose even fog colour nothing else changes.
TEST_P(ScreenHandsDriverTest, TheTextLineIsDrawnAndTheCursorStays)
{
	ASSERT_EQ(PlayHarnessProblem(), "") << "the harness cannot run";
	const std::string findings = PlayProgram(
		GetParam(), {"--level", "Sample"},
		[](CTestPlayer& player)
		{
			if (!GameScreenUp(player))
			{
				return;
			}
			const SShownControl map = ShowMinimap(player);
			if (map.window < 0)
			{
				return;
			}
			(void)RightClickAt(player, (map.left + map.right) / 2 + 30, (map.top + map.bottom) / 2 - 30);
			const i32 pointerX = 700;
			const i32 pointerY = 300;
			(void)player.MoveTo(pointerX, pointerY);
			(void)player.WaitFrames(10);
			SScreen closed;
			if (!ReadVirtualScreen(closed))
			{
				player.Fail("the screen could not be read");
				return;
			}
			player.PressKey(SDL_SCANCODE_RETURN);
			if (!player.WaitFor([&] { return Shown(player, TextLineEdit); }, 5))
			{
				player.Fail("Enter opened no text line:\n" + player.Query("Query.Windows"));
				return;
			}
			TypeLetters(player, "abc");
			const SShownControl line = player.Control(TextLineEdit);
			if (line.text != "abc")
			{
				player.Fail("the text line holds \"" + line.text + "\"");
			}
			// The picture with the pointer elsewhere, then with it back: around the pointer the cursor
			// shows in one of a few frames (its picture is animated).
			SScreen away;
			if (!player.MoveTo(pointerX - 300, pointerY) || !player.WaitFrames(5) || !ReadVirtualScreen(away) ||
				!player.MoveTo(pointerX, pointerY))
			{
				player.Fail("the screen could not be read");
				return;
			}
			SScreen open;
			i32 cursor = 0;
			for (i32 look = 0; look < 20 && cursor < 20; ++look)
			{
				if (!player.WaitFrames(1) || !ReadVirtualScreen(open))
				{
					player.Fail("the screen could not be read");
					return;
				}
				cursor = ChangedPixels(open, away, pointerX - 48, pointerY - 48, pointerX + 64, pointerY + 64);
			}
			if (cursor < 20)
			{
				player.Fail("no cursor at the pointer while the text line is open");
			}
			const i32 area = (line.right - line.left) * (line.bottom - line.top);
			const i32 drawn = ChangedPixels(closed, open, line.left, line.top, line.right, line.bottom);
			if (drawn < area / 2)
			{
				player.Fail("the text line is not drawn: " + std::to_string(drawn) + " of its " + std::to_string(area) +
							" pixels changed");
			}
			player.PressKey(SDL_SCANCODE_RETURN);
			if (!player.WaitFor([&] { return !Shown(player, TextLineEdit); }, 5))
			{
				player.Fail("Enter did not close the text line");
			}
		},
		nullptr, EPlayInput::eX);
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Drivers, ScreenHandsDriverTest,
						 testing::Values(EPlayDriver::eOpenGL, EPlayDriver::eDirect3D, EPlayDriver::eGlide),
						 [](const testing::TestParamInfo<EPlayDriver>& info)
						 { return std::string(PlayDriverName(info.param)); });
} // namespace
} // namespace ScreenHands
