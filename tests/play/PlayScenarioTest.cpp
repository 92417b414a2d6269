// The paths a player takes, played on the real program: its own start-up and main loop in a window on a virtual
// display, input on the window system's queue, the state read back through the program's query commands and the
// picture from the display. Each scenario runs on the drivers named in its test's parameter.

#include "PlayHarness.h"
#include "app/GameThread.h"
#include "app/Headless.h"
#include "app/SessionCommands.h"
#include "base/GameTick.h"
#include "common/StoredImage.h"
#include "engine/frame/WorldRenderer.h"
#include "world/CellGrid.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

namespace
{
/** Front-end buttons: the main menu's skirmish and exit, the skirmish screen's back and start. */
constexpr i32 MainMenuSkirmish = 0xA1;
constexpr i32 MainMenuExit = 266;
constexpr i32 SkirmishBack = 161;
constexpr i32 SkirmishStart = 265;
/** The skirmish group's profile page (front-end screen 0xA1) and the Back button of the group menus. */
constexpr i32 SkirmishMenu = 0xA1;
constexpr i32 MenuBack = 0;
/** The profile page's new-name edit and its Enter button. */
constexpr i32 ProfileNewName = 1241;
constexpr i32 ProfileEnter = 0xA3;
/** The top bar's Map button. */
constexpr i32 TopBarMap = 8448;
/** The Yes button of a question box. */
constexpr i32 QuestionYes = 6;
/** Modes that "Query.Screen" prints. */
constexpr i32 FrontEndMode = 4;
constexpr i32 CustomGameMode = 1;

class PlayScenarioTest : public testing::TestWithParam<EPlayDriver>
{
protected:
	void SetUp() override
	{
		const std::string problem = PlayHarnessProblem();
		ASSERT_EQ(problem, "") << "the harness cannot run";
	}
};

/** Scenarios whose orders and dialogs are the same on every driver: OpenGL alone plays them. */
class PlayOpenGlScenarioTest : public PlayScenarioTest
{
};

/**
 * The near land: the lower part of the main view above the bar. Farther land depends on the view distance, which the
 * frame time steers (a slow machine sees less of it); beyond it every driver shows the fog's colour.
 */
constexpr i32 NearLandTop = 400;
constexpr i32 NearLandBottom = 720;
constexpr i32 NearLandArea = 1024 * (NearLandBottom - NearLandTop);

i32 LandPixels(const SScreen& screen)
{
	return screen.LitPixels(0, NearLandTop, 1024, NearLandBottom);
}

bool Shown(CTestPlayer& player, i32 id)
{
	return player.Control(id).window >= 0;
}

/** Types @p letters (lower-case a to z) into the control with the keyboard focus, one key each. */
void TypeLetters(CTestPlayer& player, const char* letters)
{
	for (const char* c = letters; *c; ++c)
	{
		player.PressKey(SDL_SCANCODE_A + (*c - 'a'));
	}
}

/** On the skirmish profile page: a new profile @p newName typed (none: the listed one), then Enter; true when the
 * set-up opens. */
bool PassTheProfilePage(CTestPlayer& player, const char* newName)
{
	if (!player.WaitFor([&] { return Shown(player, ProfileNewName); }, 10))
	{
		player.Fail("the profile page is not shown: " + player.Query("Query.Screen") + player.Query("Query.Windows"));
		return false;
	}
	if (newName)
	{
		(void)player.ClickControl(ProfileNewName);
		TypeLetters(player, newName);
	}
	(void)player.ClickControl(ProfileEnter);
	if (!player.WaitFor([&] { return Shown(player, SkirmishStart); }, 10))
	{
		player.Fail("Enter on the profile page did not open the set-up: " + player.Query("Query.Screen") +
					player.Query("Query.Windows"));
		return false;
	}
	return true;
}

// Main menu, a new profile, skirmish set-up, back through the profile page to the main menu, set-up again with the
// profile listed and start, by clicks and typing; then the game screen opens, and the window's close ends the program
// with 0.
TEST_P(PlayScenarioTest, MainMenuToASkirmishByClicks)
{
	const std::string findings = PlayProgram(
		GetParam(), {},
		[](CTestPlayer& player)
		{
			if (!player.WaitFor([&] { return Shown(player, MainMenuSkirmish); }))
			{
				player.Fail("the main menu is not shown: " + player.Query("Query.Screen") +
							player.Query("Query.Windows"));
				return;
			}
			if (player.GameMode() != FrontEndMode)
			{
				player.Fail("not in the front end: " + player.Query("Query.Screen"));
			}
			(void)player.ClickControl(MainMenuSkirmish);
			if (!PassTheProfilePage(player, "ann"))
			{
				return;
			}
			// Back leads to the profile page, whose own Back leads to the main menu.
			(void)player.ClickControl(SkirmishBack);
			if (!player.WaitFor([&] { return player.FrontEndScreen() == SkirmishMenu && Shown(player, MenuBack); }, 10))
			{
				player.Fail("Back did not open the profile page: " + player.Query("Query.Screen") +
							player.Query("Query.Windows"));
				return;
			}
			(void)player.ClickControl(MenuBack);
			if (!player.WaitFor([&] { return Shown(player, MainMenuExit); }, 10))
			{
				player.Fail("the profile page's Back did not return to the main menu: " + player.Query("Query.Screen"));
				return;
			}
			(void)player.ClickControl(MainMenuSkirmish);
			if (!PassTheProfilePage(player, nullptr))
			{
				return;
			}
			(void)player.ClickControl(SkirmishStart);
			if (!player.WaitFor([&] { return player.GameMode() == CustomGameMode; }, 60))
			{
				player.Fail("Start did not start a game: " + player.Query("Query.Screen") +
							player.Query("Query.Windows"));
				return;
			}
			// The game screen takes over from the front end.
			if (!player.WaitFor([&] { return player.InterfaceMode() == CustomGameMode; }, 10))
			{
				player.Fail("the game screen did not open: " + player.Query("Query.Screen"));
			}
			(void)player.WaitFrames(10);
		});
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}

// The main menu's exit, answered Yes, ends the program by itself, with 0.
TEST_P(PlayScenarioTest, TheMainMenusExitEndsTheProgram)
{
	const std::string findings =
		PlayProgram(GetParam(), {},
					[](CTestPlayer& player)
					{
						if (!player.WaitFor([&] { return Shown(player, MainMenuExit); }))
						{
							player.Fail("the main menu is not shown");
							return;
						}
						(void)player.ClickControl(MainMenuExit);
						// The question "Quit the game?", answered Yes.
						if (!player.WaitFor([&] { return Shown(player, QuestionYes); }, 10))
						{
							player.Fail("Exit asked nothing: " + player.Query("Query.Windows"));
							return;
						}
						(void)player.ClickControl(QuestionYes);
						if (!player.WaitForEnd(20))
						{
							player.Fail("Exit did not end the program: " + player.Query("Query.Screen") +
										player.Query("Query.Windows"));
						}
					});
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}

// A campaign that ends with its closing film leaves the main loop with the film named; the film plays (the virtual
// display may refuse it: it is then skipped) and the program comes back to the front end's main menu in a new window,
// from which Exit ends it.
TEST_P(PlayScenarioTest, AfterTheClosingFilmTheProgramComesBackToTheFrontEnd)
{
	const std::string findings = PlayProgram(
		GetParam(), {},
		[](CTestPlayer& player)
		{
			const auto quit = [&](const char* when)
			{
				if (!player.WaitFor([&] { return Shown(player, MainMenuExit); }, 30))
				{
					player.Fail(std::string("no main menu ") + when + ": " + player.Query("Query.Screen"));
					return false;
				}
				(void)player.ClickControl(MainMenuExit);
				if (!player.WaitFor([&] { return Shown(player, QuestionYes); }, 10))
				{
					player.Fail(std::string("Exit asked nothing ") + when);
					return false;
				}
				(void)player.ClickControl(QuestionYes);
				return true;
			};
			// What the campaign's end leaves: the film to play when the program leaves the game.
			WorldSemaphore.acquire();
			SetPendingVideo("Video\\VideoRIR.wd1");
			WorldSemaphore.release();
			if (!quit("at the start"))
			{
				return;
			}
			if (!player.WaitFor([] { return *GetPendingVideo() == 0; }, 30))
			{
				player.Fail("the closing film was left pending");
				return;
			}
			if (player.WaitForEnd(1))
			{
				player.Fail("the program ended after the film");
				return;
			}
			if (!player.WaitFor([&] { return player.GameMode() == FrontEndMode && Shown(player, MainMenuExit); }, 30))
			{
				player.Fail("not back in the front end after the film: " + player.Query("Query.Screen"));
				return;
			}
			if (!quit("after the film"))
			{
				return;
			}
			if (!player.WaitForEnd(20))
			{
				player.Fail("Exit after the film did not end the program");
			}
		});
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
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

// The game screen of the sample level opens on the local player's base: its units and buildings in the main view and
// the land drawn; the top bar's Map button shows the minimap.
TEST_P(PlayScenarioTest, TheGameScreenOpensOnTheLocalBase)
{
	SScreen screen;
	const std::string findings = PlayProgram(
		GetParam(), {"--level", "Sample"},
		[&](CTestPlayer& player)
		{
			if (!GameScreenUp(player))
			{
				return;
			}
			if (OwnObjectsInView(player, nullptr, 0).empty())
			{
				player.Fail("none of the local player's units and buildings is in view:\n" +
							player.Query("Query.Objects"));
			}
			// The minimap opens with the top bar's Map button.
			SShownWindow minimap;
			(void)player.ClickControl(TopBarMap);
			const auto findMinimap = [&]
			{
				for (const SShownWindow& w : player.Windows())
				{
					minimap = w.name == "minimap" ? w : minimap;
				}
				return !minimap.name.empty();
			};
			if (!player.WaitFor(findMinimap, 5))
			{
				player.Fail("the Map button shows no minimap:\n" + player.Query("Query.Windows"));
			}
		},
		&screen);
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
	ASSERT_EQ(screen.width, 1024);
	EXPECT_GT(LandPixels(screen), NearLandArea / 2) << "the land";
}

// The start camera of the sample level looks over the land into the distance: the far land fades into the fog's colour
// and nothing of the main view is black. OpenGL once darkened the far land and the sky towards black.
TEST_P(PlayScenarioTest, TheFarLandFadesIntoTheFogNotIntoBlack)
{
	SScreen screen;
	const std::string findings = PlayProgram(
		GetParam(), {"--level", "Sample"}, [&](CTestPlayer& player) { (void)GameScreenUp(player); }, &screen);
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
	ASSERT_EQ(screen.width, 1024);
	// The main view above the near land, below the top bar.
	i32 black = 0, all = 0;
	for (i32 y = 60; y < NearLandTop; ++y)
	{
		for (i32 x = 0; x < 1024; ++x)
		{
			const u32 p = screen.pixels[static_cast<size_t>(y * screen.width + x)];
			black += (p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF) < 24 ? 1 : 0;
			++all;
		}
	}
	EXPECT_LT(black, all / 100) << PlayDriverName(GetParam()) << ": black pixels in the far part of the view";
}

// The pointer held at a screen edge moves the main view's camera (the cameras' per-frame step): what stood in view
// moves on the screen while the pointer stays there.
TEST_P(PlayScenarioTest, ThePointerAtAScreenEdgeMovesTheView)
{
	const std::string findings = PlayProgram(
		GetParam(), {"--level", "Sample"},
		[&](CTestPlayer& player)
		{
			if (!GameScreenUp(player))
			{
				return;
			}
			(void)player.MoveTo(512, 384);
			(void)player.WaitFrames(5);
			const std::vector<SShownObject> seen = OwnObjectsInView(player, nullptr, 150);
			if (seen.empty())
			{
				player.Fail("no own object in the view");
				return;
			}
			const SShownObject before = seen.front();
			(void)player.MoveTo(0, 384);
			(void)player.WaitFrames(30);
			const SShownObject after = player.Object(before.handle);
			if (std::abs(after.screenX - before.screenX) + std::abs(after.screenY - before.screenY) < 20)
			{
				player.Fail("the view did not move: " + before.handle + " at " + std::to_string(before.screenX) + "," +
							std::to_string(before.screenY) + ", then " + std::to_string(after.screenX) + "," +
							std::to_string(after.screenY));
			}
		});
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}

// The minimap opened by the Map button shows the level. The sample level plays with fog of war: what the local
// player's units have seen around its base is drawn, the rest stays black.
TEST_P(PlayScenarioTest, TheMinimapShowsTheLevel)
{
	const std::string findings =
		PlayProgram(GetParam(), {"--level", "Sample"},
					[&](CTestPlayer& player)
					{
						if (!GameScreenUp(player))
						{
							return;
						}
						(void)player.ClickControl(TopBarMap);
						(void)player.WaitFrames(10);
						SShownWindow minimap;
						for (const SShownWindow& w : player.Windows())
						{
							minimap = w.name == "minimap" ? w : minimap;
						}
						// The picture inside the window's frame. What the units see is drawn as the game ticks,
						// which a busy machine runs fewer of per frame: a few seconds' grace.
						const i32 inset = 30;
						const i32 area =
							(minimap.right - minimap.left - 2 * inset) * (minimap.bottom - minimap.top - 2 * inset);
						bool lit = false;
						for (i32 look = 0; look < 20 && !lit && !minimap.name.empty(); ++look)
						{
							SScreen shot;
							if (!ReadVirtualScreen(shot))
							{
								player.Fail("no picture of the screen");
								return;
							}
							lit = shot.LitPixels(minimap.left + inset, minimap.top + inset, minimap.right - inset,
												 minimap.bottom - inset) > area / 10;
							if (!lit)
							{
								(void)player.WaitFrames(10);
							}
						}
						if (minimap.name.empty())
						{
							player.Fail("no minimap");
						}
						else if (!lit)
						{
							player.Fail("the minimap's picture is black");
						}
					});
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}

// A unit selected by a click and by a dragged rectangle, then sent by a click on the ground: it goes there.
TEST_P(PlayScenarioTest, SelectAUnitAndMoveItByClicks)
{
	const std::string findings = PlayProgram(
		GetParam(), {"--level", "Sample"},
		[&](CTestPlayer& player)
		{
			if (!GameScreenUp(player))
			{
				return;
			}
			const std::vector<SShownObject> units = OwnObjectsInView(player, "unit", 80);
			if (units.size() < 2)
			{
				player.Fail("fewer than two units of the local player in view:\n" + player.Query("Query.Objects"));
				return;
			}
			const SShownObject unit = units.front();
			const SShownObject other = units.back();
			(void)player.MoveTo(unit.screenX, unit.screenY);
			player.Click(1);
			if (!player.WaitFor([&] { return player.Object(unit.handle).selected; }, 5))
			{
				player.Fail("a click on the unit did not select it:\n" + player.Query("Query.Pointer") +
							player.Query("Query.Objects"));
			}
			// A click on another unit selects that one instead; a rectangle around the first selects it again, alone.
			(void)player.MoveTo(other.screenX, other.screenY);
			player.Click(1);
			if (!player.WaitFor([&] { return player.Object(other.handle).selected; }, 5) ||
				player.Object(unit.handle).selected)
			{
				player.Fail("a click on a second unit did not select it instead of the first:\n" +
							player.Query("Query.Objects"));
			}
			const SShownObject now = player.Object(unit.handle);
			(void)player.Drag(now.screenX - 40, now.screenY - 40, now.screenX + 40, now.screenY + 40);
			if (!player.WaitFor([&] { return player.Object(unit.handle).selected; }, 5))
			{
				player.Fail("a rectangle around the unit did not select it:\n" + player.Query("Query.Objects"));
				return;
			}
			if (player.Object(other.handle).selected)
			{
				player.Fail("the rectangle kept the unit outside it selected:\n" + player.Query("Query.Objects"));
			}
			// The order: a click on the ground some way off.
			const SShownObject before = player.Object(unit.handle);
			const i32 tx = before.screenX + (before.screenX < 512 ? 120 : -120);
			const i32 ty = before.screenY;
			(void)player.MoveTo(tx, ty);
			(void)player.WaitFrames(2);
			const std::pair<i32, i32> target = player.CellUnderPointer();
			if (target.first < 0)
			{
				player.Fail("no cell under the pointer at " + std::to_string(tx) + "," + std::to_string(ty));
				return;
			}
			player.Click(1);
			const auto arrived = [&]
			{
				const SShownObject o = player.Object(unit.handle);
				return o.player >= 0 && std::abs(o.cellX - target.first) <= 1 && std::abs(o.cellY - target.second) <= 1;
			};
			if (!player.WaitForTicks(arrived, 1200))
			{
				const SShownObject o = player.Object(unit.handle);
				player.Fail("the unit did not reach cell " + std::to_string(target.first) + "," +
							std::to_string(target.second) + " from " + std::to_string(before.cellX) + "," +
							std::to_string(before.cellY) + "; it is at " + std::to_string(o.cellX) + "," +
							std::to_string(o.cellY));
			}
		});
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}

// The follow key on a selected unit: the view moves onto the unit, which then stands in the middle of the main view
// (the camera looks at the followed unit every frame).
TEST_P(PlayScenarioTest, TheFollowKeyBringsTheSelectedUnitIntoTheMiddleOfTheView)
{
	const std::string findings =
		PlayProgram(GetParam(), {"--level", "Sample"},
					[&](CTestPlayer& player)
					{
						if (!GameScreenUp(player))
						{
							return;
						}
						const std::vector<SShownObject> units = OwnObjectsInView(player, "unit", 80);
						if (units.empty())
						{
							player.Fail("no unit of the local player in view:\n" + player.Query("Query.Objects"));
							return;
						}
						const SShownObject before = units.front();
						(void)player.MoveTo(before.screenX, before.screenY);
						player.Click(1);
						if (!player.WaitFor([&] { return player.Object(before.handle).selected; }, 5))
						{
							player.Fail("a click on the unit did not select it:\n" + player.Query("Query.Objects"));
							return;
						}
						player.PressKey(SDL_SCANCODE_F);
						(void)player.WaitFrames(5);
						const SShownObject after = player.Object(before.handle);
						const i32 moved =
							std::abs(after.screenX - before.screenX) + std::abs(after.screenY - before.screenY);
						if (moved < 20 || std::abs(after.screenX - 512) > 6)
						{
							player.Fail("the view did not move onto the followed unit: from " +
										std::to_string(before.screenX) + "," + std::to_string(before.screenY) + " to " +
										std::to_string(after.screenX) + "," + std::to_string(after.screenY));
						}
					});
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}

/** What "Query.State" prints: the tick and whether the game is paused. */
struct SShownState
{
	long tick = -1;
	bool paused = false;
};

SShownState ShownState(CTestPlayer& player)
{
	std::istringstream in(player.Query("Query.State"));
	SShownState state;
	std::string word;
	while (in >> word)
	{
		if (word == "tick")
		{
			in >> state.tick;
		}
		else if (word == "paused")
		{
			i32 paused = 0;
			in >> paused;
			state.paused = paused != 0;
		}
	}
	return state;
}

/** The first object of a player other than the local one, or one with player -1. */
SShownObject FirstEnemy(CTestPlayer& player, const char* kind)
{
	const i32 local = player.LocalPlayer();
	for (const SShownObject& o : player.Objects())
	{
		if (o.player >= 0 && o.player != local && o.kind == kind)
		{
			return o;
		}
	}
	return SShownObject();
}

bool InMiddleOfView(const SShownObject& o)
{
	return o.player >= 0 && o.screenX >= 200 && o.screenX < 824 && o.screenY >= 150 && o.screenY < 600;
}

/**
 * Holds the pointer against the screen's edge in the direction of @p handle's cell from the view's target, steering
 * frame by frame, until the object is in the middle of the view (false when it is not there within @p seconds); the
 * pointer goes back to the middle of the screen after.
 */
bool ScrollByTheEdgeTo(CTestPlayer& player, const std::string& handle, double seconds)
{
	const auto steer = [&]
	{
		const SShownObject o = player.Object(handle);
		const SShownCamera camera = player.Camera();
		if (o.player < 0 || !camera.shown || InMiddleOfView(o))
		{
			return true;
		}
		// A camera's heading axis is the screen's right, the axis across it the screen's down.
		const float ex = static_cast<float>(o.cellX) + 0.5f - camera.x;
		const float ey = static_cast<float>(o.cellY) + 0.5f - camera.y;
		const float right = ex * std::cos(camera.angle) + ey * std::sin(camera.angle);
		const float down = -ex * std::sin(camera.angle) + ey * std::cos(camera.angle);
		// The point where the ray from the screen's middle in that direction meets the screen's edge.
		const float t = std::fmin(std::fabs(right) > 0.01f ? 512.0f / std::fabs(right) : 1e6f,
								  std::fabs(down) > 0.01f ? 384.0f / std::fabs(down) : 1e6f);
		const i32 px = std::clamp(static_cast<i32>(512.0f + right * t), 0, 1023);
		const i32 py = std::clamp(static_cast<i32>(384.0f + down * t), 0, 767);
		(void)player.MoveTo(px, py);
		return false;
	};
	const bool arrived = player.WaitFor(steer, seconds);
	(void)player.MoveTo(512, 384);
	(void)player.WaitFrames(10);
	return arrived && InMiddleOfView(player.Object(handle));
}

// The pointer held against the screen's edges carries the view across the level, from the local base to the enemy's,
// and the view stops when the pointer leaves the edge. It once did not move at all, and then went the wrong way.
TEST_P(PlayScenarioTest, TheScreensEdgeScrollsTheViewAcrossTheLevel)
{
	const std::string findings =
		PlayProgram(GetParam(), {"--level", "Sample"},
					[&](CTestPlayer& player)
					{
						if (!GameScreenUp(player))
						{
							return;
						}
						const SShownObject enemy = FirstEnemy(player, "unit");
						if (InMiddleOfView(enemy))
						{
							player.Fail("the enemy is in view at the start:\n" + player.Query("Query.Objects"));
							return;
						}
						if (!ScrollByTheEdgeTo(player, enemy.handle, 40))
						{
							player.Fail("the edge of the screen did not scroll the view to the enemy:\n" +
										player.Query("Query.Camera") + player.Query("Query.Objects"));
							return;
						}
						const SShownCamera stopped = player.Camera();
						(void)player.WaitFrames(20);
						const SShownCamera later = player.Camera();
						if (std::fabs(later.x - stopped.x) + std::fabs(later.y - stopped.y) > 0.01f)
						{
							player.Fail("the view went on scrolling with the pointer in the middle:\n" +
										player.Query("Query.Camera"));
						}
					});
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}

/** The first unit of the local player (@p own) or of another whose definition's name has @p part in it, or one with
 * player -1. */
SShownObject UnitNamed(CTestPlayer& player, bool own, const char* part)
{
	const i32 local = player.LocalPlayer();
	for (const SShownObject& o : player.Objects())
	{
		if (o.player >= 0 && (o.player == local) == own && o.kind == "unit" &&
			o.definition.find(part) != std::string::npos)
		{
			return o;
		}
	}
	return SShownObject();
}

/** The lines of "Query.Player" that start with @p word. */
std::vector<std::string> PlayerLines(CTestPlayer& player, const std::string& word)
{
	std::vector<std::string> lines;
	std::istringstream in(player.Query("Query.Player"));
	std::string line;
	while (std::getline(in, line))
	{
		if (line.rfind(word + " ", 0) == 0)
		{
			lines.push_back(line);
		}
	}
	return lines;
}

// The local units selected by a rectangle (the armed tank with the unarmed builders beside it), the view scrolled to
// the enemy by the pointer at the screen's edge, the units sent there by a click where the enemy's tank stands hidden
// in the unexplored land, and once it is in sight a left click on it: the selection takes the attack order, as the
// armed unit's row outranks the builders'. The sample level's tanks once carried no weapon, and the click on the
// enemy unit selected it instead; then a click gave the controller the object that the cursor's frame had picked, a
// frame old, so a unit that had just come under the pointer was missed and the click gave a move on the ground.
// The click on the enemy is made with the game paused (a paused game takes orders and runs one tick for each), so
// that the enemy stands still under the pointer. Played on the small test level, whose two armed tanks start about
// thirty cells apart. (The orders are the same on every driver: OpenGL alone plays this.)
TEST_P(PlayOpenGlScenarioTest, OrderAnAttackOnAnEnemyUnit)
{
	constexpr i32 AttackCommand = 8;
	const std::string findings = PlayProgram(
		GetParam(), {"--level", "TestLevel"},
		[&](CTestPlayer& player)
		{
			if (!GameScreenUp(player))
			{
				return;
			}
			const std::vector<SShownObject> units = OwnObjectsInView(player, "unit", 80);
			const SShownObject tank = UnitNamed(player, true, "Tank");
			const SShownObject enemy = UnitNamed(player, false, "Tank");
			const bool tankInView =
				std::any_of(units.begin(), units.end(), [&](const SShownObject& o) { return o.handle == tank.handle; });
			if (units.size() < 2 || !tankInView || enemy.player < 0)
			{
				player.Fail("not the own tank and builders in view and an enemy tank:\n" +
							player.Query("Query.Objects"));
				return;
			}
			i32 left = 1024, top = 768, right = 0, bottom = 0;
			for (const SShownObject& o : units)
			{
				left = std::min(left, o.screenX - 40);
				top = std::min(top, o.screenY - 40);
				right = std::max(right, o.screenX + 40);
				bottom = std::max(bottom, o.screenY + 40);
			}
			(void)player.Drag(left, top, right, bottom);
			const auto allSelected = [&]
			{
				return std::all_of(units.begin(), units.end(),
								   [&](const SShownObject& o) { return player.Object(o.handle).selected; });
			};
			if (!player.WaitFor(allSelected, 5))
			{
				player.Fail("the rectangle did not select the units in it:\n" + player.Query("Query.Objects"));
				return;
			}
			// The pointer held against the screen's edge towards the enemy scrolls the view there.
			if (!ScrollByTheEdgeTo(player, enemy.handle, 40))
			{
				player.Fail("the edge of the screen did not scroll the view to the enemy:\n" +
							player.Query("Query.Camera") + player.Query("Query.Objects"));
				return;
			}
			// The enemy's cell lies in the unexplored land, which every unit that walks can be sent to.
			const SShownObject hidden = player.Object(enemy.handle);
			(void)player.MoveTo(hidden.screenX, hidden.screenY);
			(void)player.WaitFrames(2);
			player.Click(1);
			if (!player.WaitFor([&] { return player.Object(tank.handle).command >= 0; }, 5))
			{
				player.Fail("a click on the enemy's cell did not send the tank:\n" + player.Query("Query.Pointer") +
							player.Query("Query.Objects"));
				return;
			}
			// The game's fastest speed (the keypad's plus, pressed until the speed goes no higher) shortens the way.
			for (i32 press = 0; press < 8; ++press)
			{
				player.PressKey(SDL_SCANCODE_KP_PLUS);
			}
			const auto enemyUnderPointer = [&]
			{
				const SShownObject e = player.Object(enemy.handle);
				if (!InMiddleOfView(e) || !player.MoveTo(e.screenX, e.screenY))
				{
					return false;
				}
				(void)player.WaitFrames(2);
				return player.ObjectUnderPointer() == enemy.handle;
			};
			if (!player.WaitForTicks(enemyUnderPointer, 2400))
			{
				player.Fail("the enemy tank came not into sight under the pointer:\n" + player.Query("Query.Pointer") +
							player.Query("Query.Objects"));
				return;
			}
			// Paused, the enemy stands still under the pointer.
			player.PressKey(SDL_SCANCODE_NUMLOCKCLEAR);
			if (!player.WaitFor([&] { return ShownState(player).paused; }, 5) || !player.WaitFor(enemyUnderPointer, 5))
			{
				player.Fail("paused, the enemy tank is not under the pointer:\n" + player.Query("Query.Pointer") +
							player.Query("Query.Objects"));
				return;
			}
			const i32 before = player.Object(tank.handle).command;
			player.Click(1);
			if (!player.WaitFor([&] { return player.Object(tank.handle).command == AttackCommand; }, 5))
			{
				player.Fail("a click on the enemy tank gave the own tank no attack order (it worked on " +
							std::to_string(before) + "):\n" + player.Query("Query.Objects"));
			}
			if (!player.Object(tank.handle).selected || player.Object(enemy.handle).selected)
			{
				player.Fail("the click on the enemy changed the selection:\n" + player.Query("Query.Objects"));
			}
			// The tank's shots under the order destroy the enemy, worn down first by the console (the view is on it),
			// and the local player's statistics count the kill as a unit of the enemy's player destroyed.
			SetCheatKeysHeld([]() -> i32 { return 1; });
			(void)player.Query("Q_plead_bonus");
			for (i32 wear = 0; wear < 4; ++wear)
			{
				(void)player.Query("Wrong_hour_wrongly");
			}
			SetCheatKeysHeld(nullptr);
			player.PressKey(SDL_SCANCODE_NUMLOCKCLEAR);
			if (!player.WaitForTicks([&] { return player.Object(enemy.handle).player < 0; }, 1200))
			{
				player.Fail("the tank under the attack order did not destroy the enemy:\n" +
							player.Query("Query.Objects"));
				return;
			}
			// "statistics P 32 ..." holds words 32 to 47: units of player p destroyed at 43 + p.
			const std::string counters = "statistics " + std::to_string(player.LocalPlayer()) + " 32";
			bool counted = false;
			for (const std::string& line : PlayerLines(player, "statistics"))
			{
				std::istringstream words(line.substr(std::min(line.size(), counters.size())));
				std::vector<i32> values;
				for (i32 v = 0; words >> v;)
				{
					values.push_back(v);
				}
				const size_t at = static_cast<size_t>(43 - 32 + enemy.player);
				counted = counted || (line.rfind(counters + " ", 0) == 0 && at < values.size() && values[at] >= 1);
			}
			if (!counted)
			{
				player.Fail("the local player's statistics count not one unit of player " +
							std::to_string(enemy.player) + " destroyed:\n" + player.Query("Query.Player"));
			}
		});
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}

// The place on the screen that "Query.Objects" gives for a building (the middle of its own cell) lies on the building
// as it is drawn: the pointer there picks it. The sample buildings once stood two cells off their footprint in y, so
// that the ones two cells wide were drawn about one and a half cells west of that place and nothing was picked there.
TEST_P(PlayScenarioTest, ThePointerOnABuildingsShownPlacePicksTheBuilding)
{
	const std::string findings = PlayProgram(
		GetParam(), {"--level", "Sample"},
		[&](CTestPlayer& player)
		{
			if (!GameScreenUp(player))
			{
				return;
			}
			const std::vector<SShownObject> buildings = OwnObjectsInView(player, "building", 60);
			if (buildings.empty())
			{
				player.Fail("no building of the local player in view:\n" + player.Query("Query.Objects"));
				return;
			}
			for (const SShownObject& b : buildings)
			{
				(void)player.MoveTo(b.screenX, b.screenY);
				if (!player.WaitFor([&] { return player.ObjectUnderPointer() == b.handle; }, 2))
				{
					player.Fail("the pointer on " + b.definition + " at " + std::to_string(b.screenX) + "," +
								std::to_string(b.screenY) + " picks " + player.Query("Query.Pointer"));
				}
			}
		});
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}

/** The game menu's commands. */
constexpr i32 MenuSave = 8194;
constexpr i32 MenuOptions = 8201;
constexpr i32 MenuEnd = 8202;
/** The Cancel button of a dialog. */
constexpr i32 DialogCancel = 2;

/** The shown windows that are neither the game screen's own nor the front end's. */
i32 DialogsShown(CTestPlayer& player)
{
	i32 count = 0;
	for (const SShownWindow& w : player.Windows())
	{
		count += w.name == "dialog" ? 1 : 0;
	}
	return count;
}

// The game menu's items, each chosen by clicks: Options and Save open their dialogs, which Cancel closes again; End,
// answered Yes, leaves the game for the front end's main menu.
TEST_P(PlayScenarioTest, TheGameMenusItemsAndQuittingToTheFrontEnd)
{
	const std::string findings = PlayProgram(
		GetParam(), {"--level", "Sample"},
		[&](CTestPlayer& player)
		{
			if (!GameScreenUp(player))
			{
				return;
			}
			const i32 before = DialogsShown(player);
			for (const i32 command : {MenuOptions, MenuSave})
			{
				if (!ChooseGameMenuItem(player, command))
				{
					return;
				}
				if (!player.WaitFor([&] { return DialogsShown(player) > before; }, 10))
				{
					player.Fail("menu item " + std::to_string(command) + " opened no dialog:\n" +
								player.Query("Query.Windows"));
					continue;
				}
				// The dialog takes clicks once it has settled in its place.
				(void)player.WaitFrames(5);
				(void)player.ClickControl(DialogCancel);
				if (!player.WaitFor([&] { return DialogsShown(player) == before; }, 10))
				{
					player.Fail("Cancel did not close the dialog of menu item " + std::to_string(command) + ":\n" +
								player.Query("Query.Windows"));
					return;
				}
			}
			if (!ChooseGameMenuItem(player, MenuEnd))
			{
				return;
			}
			if (!player.WaitFor([&] { return Shown(player, QuestionYes); }, 10))
			{
				player.Fail("End asked nothing:\n" + player.Query("Query.Windows"));
				return;
			}
			(void)player.ClickControl(QuestionYes);
			if (!player.WaitFor([&] { return player.GameMode() == FrontEndMode && Shown(player, MainMenuExit); }, 30))
			{
				player.Fail("End did not lead to the front end's main menu:\n" + player.Query("Query.Screen") +
							player.Query("Query.Windows"));
			}
		});
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}

/** The top bar's Research and Constructor buttons. */
constexpr i32 TopBarResearch = 8454;
constexpr i32 TopBarConstructor = 8455;

// The designer and the research dialog open by their keys (F1 and F2) and by the top bar's buttons, and their close
// buttons close them. The keys once did nothing: no key had its default binding. (The dialogs are the same on every
// driver: OpenGL alone plays this.)
TEST_P(PlayOpenGlScenarioTest, TheDesignerAndResearchOpenByTheirKeysAndButtons)
{
	const std::string findings = PlayProgram(
		GetParam(), {"--level", "Sample"},
		[&](CTestPlayer& player)
		{
			if (!GameScreenUp(player) || !player.MoveTo(512, 384))
			{
				return;
			}
			const i32 before = DialogsShown(player);
			const struct
			{
				const char* what;
				i32 key;
				i32 button;
			} ways[] = {{"F1", SDL_SCANCODE_F1, 0},
						{"F2", SDL_SCANCODE_F2, 0},
						{"the Constructor button", 0, TopBarConstructor},
						{"the Research button", 0, TopBarResearch}};
			for (const auto& way : ways)
			{
				if (way.key)
				{
					player.PressKey(way.key);
				}
				else
				{
					(void)player.ClickControl(way.button);
				}
				if (!player.WaitFor([&] { return DialogsShown(player) > before; }, 10))
				{
					player.Fail(std::string(way.what) + " opened no dialog:\n" + player.Query("Query.Windows"));
					continue;
				}
				(void)player.WaitFrames(5);
				// The close button in the dialog's top right corner.
				SShownControl close;
				for (const SShownWindow& w : player.Windows())
				{
					for (const SShownControl& c : w.name == "dialog" ? player.Controls() : std::vector<SShownControl>())
					{
						const bool corner = c.window == w.index && c.right - c.left <= 40 && c.bottom - c.top <= 40 &&
											c.top < w.top + 40 && c.right > w.right - 40;
						close = corner ? c : close;
					}
				}
				if (close.window < 0 || !player.MoveTo((close.left + close.right) / 2, (close.top + close.bottom) / 2))
				{
					player.Fail("no close button on the dialog of " + std::string(way.what));
					return;
				}
				player.Click(1);
				if (!player.WaitFor([&] { return DialogsShown(player) == before; }, 10))
				{
					player.Fail("the close button did not close the dialog of " + std::string(way.what) + ":\n" +
								player.Query("Query.Windows"));
					return;
				}
			}
		});
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}

// While the window has lost the focus the program takes no input: mouse motion then neither moves the pointer nor
// is played later; once the window has the focus again the mouse moves the pointer as before.
TEST_P(PlayScenarioTest, InputIsReleasedWhileTheWindowHasLostTheFocus)
{
	const std::string findings = PlayProgram(
		GetParam(), {"--level", "Sample"},
		[&](CTestPlayer& player)
		{
			if (!GameScreenUp(player) || !player.MoveTo(300, 300))
			{
				return;
			}
			const std::pair<i32, i32> start = player.Pointer();
			player.ChangeFocus(false);
			SDL_Event motion = {};
			motion.type = SDL_MOUSEMOTION;
			motion.motion.xrel = 40;
			motion.motion.yrel = 30;
			(void)SDL_PushEvent(&motion);
			(void)player.WaitFrames(5);
			if (player.Pointer() != start)
			{
				player.Fail("the mouse moved the pointer while the window had lost the focus: " +
							player.Query("Query.Pointer"));
			}
			player.ChangeFocus(true);
			(void)player.WaitFrames(5);
			if (player.Pointer() != start)
			{
				player.Fail("the motion made while the window had lost the focus was played after it came back: " +
							player.Query("Query.Pointer"));
			}
			if (!player.MoveTo(500, 400))
			{
				player.Fail("the mouse does not move the pointer after the focus came back");
			}
		});
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}

/** The first item button of a page of the builder's production window. */
constexpr i32 PageFirstItem = 0x6200;

/** Waits until control @p id of a window that slides in has stood still for ten frames (at most ten seconds). */
void WaitUntilStill(CTestPlayer& player, i32 id)
{
	const auto still = [&]
	{
		const SShownControl before = player.Control(id);
		(void)player.WaitFrames(10);
		const SShownControl after = player.Control(id);
		return before.left == after.left && before.top == after.top;
	};
	(void)player.WaitFor(still, 10);
}

/**
 * Selects a builder of the local player in the main view by a click and waits until its production window offers
 * the buildings and has slid into place; the builder, or one with player -1 after a failure noted.
 */
SShownObject SelectABuilder(CTestPlayer& player)
{
	// The game type gives each player builders beside the level's tanks.
	SShownObject builder;
	for (const SShownObject& o : OwnObjectsInView(player, "unit", 80))
	{
		builder = o.definition.find("Tank") == std::string::npos ? o : builder;
	}
	if (builder.player < 0)
	{
		player.Fail("no builder of the local player in view:\n" + player.Query("Query.Objects"));
		return {};
	}
	(void)player.MoveTo(builder.screenX, builder.screenY);
	player.Click(1);
	if (!player.WaitFor([&] { return player.Object(builder.handle).selected; }, 5))
	{
		player.Fail("a click on the builder did not select it:\n" + player.Query("Query.Objects"));
		return {};
	}
	if (!player.WaitFor([&] { return Shown(player, PageFirstItem); }, 5))
	{
		player.Fail("the builder's page offers no building:\n" + player.Query("Query.Windows"));
		return {};
	}
	// The production window slides in.
	WaitUntilStill(player, PageFirstItem);
	return builder;
}

// A builder selected by a click; its production window offers the buildings, one chosen by a click and set on the
// ground by another; the builder drives there and a construction dome rises, its build time running on. (The panel is
// the same on every driver: OpenGL alone plays this.)
TEST_P(PlayOpenGlScenarioTest, ABuilderPutsUpABuildingOrderedThroughThePanel)
{
	const std::string findings = PlayProgram(
		GetParam(), {"--level", "Sample"},
		[&](CTestPlayer& player)
		{
			if (!GameScreenUp(player))
			{
				return;
			}
			const SShownObject builder = SelectABuilder(player);
			if (builder.player < 0)
			{
				return;
			}
			// The game's fastest speed shortens the drive and the build.
			for (i32 press = 0; press < 8; ++press)
			{
				player.PressKey(SDL_SCANCODE_KP_PLUS);
			}
			const std::vector<SShownWindow> windows = player.Windows();
			const auto onGround = [&](i32 x, i32 y)
			{
				bool clear = x >= 40 && y >= 40 && x < 1024 - 40 && y < 768 - 40;
				for (const SShownWindow& w : windows)
				{
					clear = clear && !(x >= w.left - 40 && x < w.right + 40 && y >= w.top - 40 && y < w.bottom + 40);
				}
				return clear;
			};
			// The page's first building (the side's headquarters), set on open ground beside the builder (the first
			// place that takes it), rises under a construction site; it does not stand whole at once.
			std::vector<std::string> before;
			for (const SShownObject& o : player.Objects())
			{
				before.push_back(o.handle);
			}
			const auto isNew = [&](const SShownObject& o)
			{ return std::find(before.begin(), before.end(), o.handle) == before.end(); };
			SShownObject dome, whole;
			const auto built = [&]
			{
				for (const SShownObject& o : player.Objects())
				{
					if (o.player == builder.player && isNew(o) && (o.kind == "site" || o.kind == "building"))
					{
						(o.kind == "site" && o.built < 100 ? dome : whole) = o;
					}
				}
				return dome.player >= 0 || whole.player >= 0;
			};
			(void)player.ClickControl(PageFirstItem);
			if (!player.WaitFor([&] { return player.InputMode() == 4; }, 5))
			{
				player.Fail("a click on the page's first building did not begin its placement:\n" +
							player.Query("Query.Pointer") + player.Query("Query.Windows"));
				return;
			}
			const SShownObject at = player.Object(builder.handle);
			bool sent = false;
			for (const i32 dy : {0, -100, 100})
			{
				for (const i32 dx : {-150, 150, -250, 250})
				{
					const i32 x = at.screenX + dx;
					const i32 y = at.screenY + dy;
					if (!sent && onGround(x, y) && player.MoveTo(x, y))
					{
						(void)player.WaitFrames(3);
						player.Click(1);
						sent = player.WaitFor([&] { return player.InputMode() != 4; }, 2);
					}
				}
			}
			if (!sent || !player.WaitForTicks(built, 1200))
			{
				player.Fail("the page's first building was not put up:\n" + player.Query("Query.Objects") +
							player.Query("Query.Pointer"));
				return;
			}
			if (dome.player < 0)
			{
				player.Fail("the page's first building, " + whole.definition +
							", stood whole at once instead of rising under a construction site:\n" +
							player.Query("Query.Objects"));
				return;
			}
			const i32 start = dome.built;
			const auto rising = [&]
			{
				const SShownObject now = player.Object(dome.handle);
				return now.player < 0 || now.built > start;
			};
			if (!player.WaitForTicks(rising, 600))
			{
				player.Fail("the construction did not progress from " + std::to_string(start) + "%:\n" +
							player.Query("Query.Objects"));
			}
		});
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}

/** How many pixels of @p rect differ between two pictures of the same screen. */
i32 ChangedPixels(const SScreen& a, const SScreen& b, const SShownControl& rect)
{
	i32 changed = 0;
	for (i32 y = std::max(rect.top, 0); y < std::min(rect.bottom, std::min(a.height, b.height)); ++y)
	{
		for (i32 x = std::max(rect.left, 0); x < std::min(rect.right, std::min(a.width, b.width)); ++x)
		{
			const size_t at = static_cast<size_t>(y) * static_cast<size_t>(a.width) + static_cast<size_t>(x);
			changed += (a.pixels[at] & 0xFFFFFF) != (b.pixels[at] & 0xFFFFFF) ? 1 : 0;
		}
	}
	return changed;
}

/**
 * Checks that control @p id of a shown window shows a turning model, lit and textured: two pictures a second apart
 * differ inside it, and it holds more than a few colours. The pointer is moved away from it first.
 */
void ExpectATurningModel(CTestPlayer& player, i32 id, const std::string& what)
{
	const SShownControl item = player.Control(id);
	(void)player.MoveTo(item.left > 400 ? item.left - 300 : item.right + 300, item.top);
	SScreen before, after;
	(void)player.WaitFrames(3);
	const bool read = ReadVirtualScreen(before) && player.WaitFrames(20) && ReadVirtualScreen(after);
	if (!read)
	{
		player.Fail("the screen could not be read");
		return;
	}
	// A model turns by an eighth of a turn a second; the plain button stays as it is.
	const i32 changed = ChangedPixels(before, after, item);
	const i32 area = (item.right - item.left) * (item.bottom - item.top);
	if (changed < area / 20)
	{
		player.Fail(what + " barely changed in a second (" + std::to_string(changed) + " of " + std::to_string(area) +
					" pixels): no turning model on it");
	}
	// Lit and textured, not one flat colour: Glide once fogged the previews by the land at their cells.
	std::set<u32> colours;
	for (i32 y = std::max(item.top, 0); y < std::min(item.bottom, after.height); ++y)
	{
		for (i32 x = std::max(item.left, 0); x < std::min(item.right, after.width); ++x)
		{
			colours.insert(
				after.pixels[static_cast<size_t>(y) * static_cast<size_t>(after.width) + static_cast<size_t>(x)] &
				0xFFFFFF);
		}
	}
	if (colours.size() < 32)
	{
		player.Fail(what + " shows " + std::to_string(colours.size()) + " colours: its model is not lit and textured");
	}
}

// The builder's production window shows each building it offers as a turning model on the item's button, over the
// drawn world: two pictures a second apart differ inside the first item's button. The world's depth once hid the
// models, and the buttons stayed plain.
TEST_P(PlayScenarioTest, TheProductionWindowsItemsShowTheirTurningModels)
{
	const std::string findings =
		PlayProgram(GetParam(), {"--level", "Sample"},
					[&](CTestPlayer& player)
					{
						if (!GameScreenUp(player) || SelectABuilder(player).player < 0)
						{
							return;
						}
						ExpectATurningModel(player, PageFirstItem, "the production window's first item");
					});
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}

/** The top bar's button that shows and hides the panel, and the panel's preview of the object it shows. */
constexpr i32 TopBarPanel = 8449;
constexpr i32 PanelPreview = 0x6000;

// A tank selected by a click and the panel shown by the top bar's button: the Units page shows the tank as a turning
// model on its preview button, over the drawn world.
TEST_P(PlayScenarioTest, ThePanelShowsTheSelectedUnitAsATurningModel)
{
	const std::string findings =
		PlayProgram(GetParam(), {"--level", "Sample"},
					[&](CTestPlayer& player)
					{
						if (!GameScreenUp(player))
						{
							return;
						}
						SShownObject tank;
						for (const SShownObject& o : OwnObjectsInView(player, "unit", 80))
						{
							tank = o.definition.find("Tank") != std::string::npos ? o : tank;
						}
						if (tank.player < 0)
						{
							player.Fail("no tank of the local player in view:\n" + player.Query("Query.Objects"));
							return;
						}
						(void)player.MoveTo(tank.screenX, tank.screenY);
						player.Click(1);
						if (!player.WaitFor([&] { return player.Object(tank.handle).selected; }, 5))
						{
							player.Fail("a click on the tank did not select it:\n" + player.Query("Query.Objects"));
							return;
						}
						(void)player.ClickControl(TopBarPanel);
						if (!player.WaitFor([&] { return Shown(player, PanelPreview); }, 5))
						{
							player.Fail("the panel's button shows no preview:\n" + player.Query("Query.Windows"));
							return;
						}
						// The panel slides in.
						WaitUntilStill(player, PanelPreview);
						ExpectATurningModel(player, PanelPreview, "the panel's preview of the tank");
					});
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}

/** The research dialog's first entry (its picture, which a click chooses) and its close button. */
constexpr i32 ResearchFirstEntry = 25728;
constexpr i32 ResearchClose = 24597;

// The designer opened by its key: a chassis with a weapon slot chosen, a weapon fitted, the name typed and the design
// added by clicks, and the player then has it; the research dialog opened by its key and the first research of its
// list chosen by a click, and the player's research queue then holds it. (The dialogs are the same on every driver:
// OpenGL alone plays this.)
TEST_P(PlayOpenGlScenarioTest, ADesignMadeAndAResearchChosenThroughTheDialogs)
{
	const std::string findings =
		PlayProgram(GetParam(), {"--level", "Sample"},
					[&](CTestPlayer& player)
					{
						if (!GameScreenUp(player) || !player.MoveTo(512, 384))
						{
							return;
						}
						const i32 before = DialogsShown(player);
						if (!MakeADesign(player, "hunter"))
						{
							return;
						}
						if (!player.WaitFor([&] { return DialogsShown(player) == before; }, 10))
						{
							player.Fail("the designer did not close:\n" + player.Query("Query.Windows"));
							return;
						}
						// Research: the first entry of the first page.
						const size_t researching = PlayerLines(player, "research").size();
						player.PressKey(SDL_SCANCODE_F2);
						if (!player.WaitFor([&] { return Shown(player, ResearchFirstEntry); }, 10))
						{
							player.Fail("the research dialog lists no research:\n" + player.Query("Query.Windows"));
							return;
						}
						(void)player.WaitFrames(5);
						(void)player.ClickControl(ResearchFirstEntry);
						if (!player.WaitFor([&] { return PlayerLines(player, "research").size() > researching; }, 10))
						{
							player.Fail("a click on the first research did not choose it:\n" +
										player.Query("Query.Player") + player.Query("Query.Windows"));
						}
						(void)player.ClickControl(ResearchClose);
						if (!player.WaitFor([&] { return DialogsShown(player) == before; }, 10))
						{
							player.Fail("the research dialog did not close:\n" + player.Query("Query.Windows"));
						}
					});
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Drivers, PlayScenarioTest,
						 testing::Values(EPlayDriver::eOpenGL, EPlayDriver::eDirect3D, EPlayDriver::eGlide),
						 [](const testing::TestParamInfo<EPlayDriver>& info)
						 { return std::string(PlayDriverName(info.param)); });
INSTANTIATE_TEST_SUITE_P(Drivers, PlayOpenGlScenarioTest, testing::Values(EPlayDriver::eOpenGL),
						 [](const testing::TestParamInfo<EPlayDriver>& info)
						 { return std::string(PlayDriverName(info.param)); });

// The skirmish profile page: Enter without a profile stays; a name typed into the new-name edit makes a profile that
// Enter creates and selects on the way to the set-up; back on the page the profile is listed and selected, and Enter
// alone goes on with it.
TEST(PlayProfileScenario, AProfileIsCreatedByTypingAndSelectedFromTheList)
{
	const std::string findings = PlayProgram(
		EPlayDriver::eOpenGL, {},
		[](CTestPlayer& player)
		{
			if (!player.WaitFor([&] { return Shown(player, MainMenuSkirmish); }))
			{
				player.Fail("the main menu is not shown: " + player.Query("Query.Screen"));
				return;
			}
			(void)player.ClickControl(MainMenuSkirmish);
			if (!player.WaitFor([&] { return Shown(player, ProfileNewName); }, 10))
			{
				player.Fail("Skirmish did not open the profile page: " + player.Query("Query.Screen") +
							player.Query("Query.Windows"));
				return;
			}
			(void)player.ClickControl(ProfileEnter);
			(void)player.WaitFrames(10);
			if (player.FrontEndScreen() != SkirmishMenu || Shown(player, SkirmishStart))
			{
				player.Fail("Enter without a profile left the profile page: " + player.Query("Query.Screen"));
				return;
			}
			(void)player.ClickControl(ProfileNewName);
			TypeLetters(player, "kim");
			if (player.Control(ProfileNewName).text != "kim")
			{
				player.Fail("the typed name is not in the edit: " + player.Query("Query.Windows"));
			}
			(void)player.ClickControl(ProfileEnter);
			if (!player.WaitFor([&] { return Shown(player, SkirmishStart); }, 10))
			{
				player.Fail("Enter with a typed name did not open the set-up: " + player.Query("Query.Screen") +
							player.Query("Query.Windows"));
				return;
			}
			(void)player.ClickControl(SkirmishBack);
			if (!player.WaitFor(
					[&] { return player.FrontEndScreen() == SkirmishMenu && Shown(player, ProfileNewName); }, 10))
			{
				player.Fail("Back did not return to the profile page: " + player.Query("Query.Screen"));
				return;
			}
			if (!player.Control(ProfileNewName).text.empty())
			{
				player.Fail("the new-name edit is not empty again: " + player.Query("Query.Windows"));
			}
			// Nothing typed now: Enter goes on only with the listed profile selected.
			(void)PassTheProfilePage(player, nullptr);
		});
	EXPECT_EQ(findings, "");
}
} // namespace

namespace
{
/** The save and load dialogs: the title edit box and the Save button; the Load button. The game menu's Load. */
constexpr i32 SaveTitle = 1177;
constexpr i32 SaveButton = 40324;
constexpr i32 LoadButton = 1370;
constexpr i32 MenuLoad = 8193;
/** The options dialog's OK button and the keyboard scrolling speed on its Speed page. */
constexpr i32 DialogOk = 1;
constexpr i32 KeyboardScrollSpeed = 9227;

/** The world as the player sees it: every unit and building of the local player's level with its owner, cell,
 * command and hit points (the handles name other objects after a load), in a fixed order. */
std::vector<std::string> SeenWorld(CTestPlayer& player)
{
	std::vector<std::string> world;
	for (const SShownObject& o : player.Objects())
	{
		world.push_back(std::to_string(o.player) + " " + o.kind + " " + std::to_string(o.cellX) + " " +
						std::to_string(o.cellY) + " command " + std::to_string(o.command) + " hp " +
						std::to_string(o.hitPoints));
	}
	std::sort(world.begin(), world.end());
	return world;
}

std::string JoinLines(const std::vector<std::string>& lines)
{
	std::string text;
	for (const std::string& line : lines)
	{
		text += line + "\n";
	}
	return text;
}

/** The shown window numbered @p index, or one with index -1. */
SShownWindow WindowNumbered(CTestPlayer& player, i32 index)
{
	for (const SShownWindow& w : player.Windows())
	{
		if (w.index == index)
		{
			return w;
		}
	}
	return SShownWindow();
}

// A game saved through the save dialog, opened from the game menu, with a title typed after the offered one: first by
// the Save button, then, a little later in the game, by Enter. The game goes on; the load dialog, opened from the game
// menu, offers the last save, and its Load button brings the world back as it was at that save (its tick and every
// unit and building; the game is paused by its key first, so that the loaded world is seen before it moves on). The
// dialog fits a 1024 x 768 screen. Its Save button once did nothing (its id came out negative). (The dialogs are the
// same on every driver: OpenGL alone.)
TEST_P(PlayOpenGlScenarioTest, AGameSavedThroughTheSaveDialogIsLoadedBackAsItWas)
{
	const std::string findings = PlayProgram(
		GetParam(), {"--level", "Sample"},
		[&](CTestPlayer& player)
		{
			if (!GameScreenUp(player))
			{
				return;
			}
			const struct
			{
				const char* how;
				i32 key;
			} ways[] = {{"the Save button", 0}, {"Enter", SDL_SCANCODE_RETURN}};
			SShownState saved;
			std::vector<std::string> savedWorld;
			for (const auto& way : ways)
			{
				const long before = ShownState(player).tick;
				if (!player.WaitFor([&] { return ShownState(player).tick > before + 10; }, 20))
				{
					player.Fail("the game does not run: " + player.Query("Query.State"));
					return;
				}
				if (!ChooseGameMenuItem(player, MenuSave))
				{
					return;
				}
				if (!player.WaitFor([&] { return Shown(player, SaveTitle); }, 10))
				{
					player.Fail("Save opened no save dialog:\n" + player.Query("Query.Windows"));
					return;
				}
				(void)player.WaitFrames(5);
				SShownControl title = player.Control(SaveTitle);
				const SShownWindow dialog = WindowNumbered(player, title.window);
				if (dialog.left < 0 || dialog.top < 0 || dialog.right > 1024 || dialog.bottom > 768)
				{
					player.Fail("the save dialog runs off the 1024 x 768 screen:\n" + player.Query("Query.Windows"));
				}
				// The caret goes to the end of the offered title; the typed letters follow it.
				const std::string offered = title.text;
				(void)player.MoveTo(title.right - 3, (title.top + title.bottom) / 2);
				player.Click(1);
				for (const i32 key : {SDL_SCANCODE_O, SDL_SCANCODE_N, SDL_SCANCODE_E})
				{
					player.PressKey(key);
				}
				title = player.Control(SaveTitle);
				if (title.text != offered + "one")
				{
					player.Fail("typing into the title gave \"" + title.text + "\" after \"" + offered + "\"");
				}
				saved = ShownState(player);
				savedWorld = SeenWorld(player);
				if (!saved.paused)
				{
					player.Fail("the game runs on while the save dialog is open");
				}
				if (way.key)
				{
					player.PressKey(way.key);
				}
				else
				{
					(void)player.ClickControl(SaveButton);
				}
				if (!player.WaitFor([&] { return !Shown(player, SaveTitle); }, 10))
				{
					player.Fail(std::string(way.how) + " did not save:\n" + player.Query("Query.Windows"));
					return;
				}
			}
			if (!player.WaitFor([&] { return ShownState(player).tick > saved.tick + 20; }, 20))
			{
				player.Fail("the game did not go on after the save: " + player.Query("Query.State"));
				return;
			}
			// Paused by its key, so that the loaded world can be seen before it moves on.
			player.PressKey(SDL_SCANCODE_NUMLOCKCLEAR);
			if (!player.WaitFor([&] { return ShownState(player).paused; }, 5))
			{
				player.Fail("the pause key did not pause the game");
				return;
			}
			if (!ChooseGameMenuItem(player, MenuLoad))
			{
				return;
			}
			if (!player.WaitFor([&] { return Shown(player, LoadButton); }, 10))
			{
				player.Fail("Load opened no load dialog:\n" + player.Query("Query.Windows"));
				return;
			}
			(void)player.WaitFrames(5);
			(void)player.ClickControl(LoadButton);
			if (!player.WaitFor([&] { return !Shown(player, LoadButton) && player.LocalPlayer() >= 0; }, 30))
			{
				player.Fail("the Load button did not load:\n" + player.Query("Query.Windows"));
				return;
			}
			const SShownState loaded = ShownState(player);
			if (loaded.tick != saved.tick)
			{
				player.Fail("the load did not go back to the saved tick " + std::to_string(saved.tick) + ": " +
							player.Query("Query.State"));
			}
			const std::vector<std::string> loadedWorld = SeenWorld(player);
			if (loadedWorld != savedWorld)
			{
				player.Fail("the loaded world is not the saved one; saved:\n" + JoinLines(savedWorld) + "loaded:\n" +
							JoinLines(loadedWorld));
			}
			player.PressKey(SDL_SCANCODE_NUMLOCKCLEAR);
			if (!player.WaitFor([&] { return ShownState(player).tick > loaded.tick; }, 10))
			{
				player.Fail("the loaded game does not run on after the pause key: " + player.Query("Query.State"));
			}
		});
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}

/** The tabs of the shown tab controls: their places in SShownControl (id: the tab's index). */
std::vector<SShownControl> Tabs(CTestPlayer& player)
{
	std::vector<SShownControl> tabs;
	std::istringstream in(player.Query("Query.Windows"));
	std::string line;
	while (std::getline(in, line))
	{
		std::istringstream words(line);
		std::string kind;
		SShownControl tab;
		if (words >> kind && kind == "tab" && words >> tab.id >> tab.left >> tab.top >> tab.right >> tab.bottom)
		{
			tab.window = 0;
			tabs.push_back(tab);
		}
	}
	return tabs;
}

/** The control @p id of the shown tab page ("pagecontrol" lines), or one with window -1. */
SShownControl PageControl(CTestPlayer& player, i32 id)
{
	std::istringstream in(player.Query("Query.Windows"));
	std::string line;
	while (std::getline(in, line))
	{
		std::istringstream words(line);
		std::string kind;
		SShownControl c;
		if (words >> kind && kind == "pagecontrol" && words >> c.id >> c.left >> c.top >> c.right >> c.bottom &&
			c.id == id)
		{
			c.window = 0;
			return c;
		}
	}
	return SShownControl();
}

/** How far one press of @p key moves the camera, in cells. */
float CameraStep(CTestPlayer& player, i32 key)
{
	const SShownCamera from = player.Camera();
	player.PressKey(key);
	(void)player.WaitFrames(3);
	const SShownCamera to = player.Camera();
	return std::hypot(to.x - from.x, to.y - from.y);
}

// ---- the window system's own input: X test events sent to the program's window ----

/** Scenarios played with X input: the pointer, buttons and keys of the desktop, not events put on SDL's queue. */
class PlayXScenarioTest : public testing::TestWithParam<EPlayDriver>
{
protected:
	void SetUp() override
	{
		const std::string problem = PlayHarnessProblem(EPlayInput::eX);
		ASSERT_EQ(problem, "") << "the harness cannot send X input";
	}
};

/** The screen's pixel at (@p x, @p y) without its unused byte; 0 outside the screen. */
u32 PixelAt(const SScreen& screen, i32 x, i32 y)
{
	return x >= 0 && y >= 0 && x < screen.width && y < screen.height
			   ? screen.pixels[static_cast<size_t>(y) * static_cast<size_t>(screen.width) + static_cast<size_t>(x)] &
					 0xFFFFFF
			   : 0;
}

/** How many pixels of the rectangle show the missing texture's magenta. */
i32 MagentaPixels(const SScreen& screen, i32 left, i32 top, i32 right, i32 bottom)
{
	i32 count = 0;
	for (i32 y = top; y < bottom; ++y)
	{
		for (i32 x = left; x < right; ++x)
		{
			const u32 p = PixelAt(screen, x, y);
			count += (p >> 16) > 0xC0 && (p & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) < 0x40 ? 1 : 0;
		}
	}
	return count;
}

/**
 * How many pixels of the rectangle differ clearly between two pictures of the screen (the light of the day and the
 * filtered land shift colours a little from frame to frame).
 */
i32 Differing(const SScreen& a, const SScreen& b, i32 left, i32 top, i32 right, i32 bottom)
{
	i32 count = 0;
	for (i32 y = top; y < bottom; ++y)
	{
		for (i32 x = left; x < right; ++x)
		{
			const u32 p = PixelAt(a, x, y);
			const u32 q = PixelAt(b, x, y);
			i32 distance = 0;
			for (i32 shift = 0; shift < 24; shift += 8)
			{
				distance += std::abs(static_cast<i32>((p >> shift) & 0xFF) - static_cast<i32>((q >> shift) & 0xFF));
			}
			count += distance > 60 ? 1 : 0;
		}
	}
	return count;
}

/**
 * Moves the X pointer to (@p x, @p y), where the game's cursor must follow to the pixel (MoveTo checks
 * "Query.Pointer"), and checks the drawn arrow against pictures with the pointer elsewhere: in several frames of its
 * animation the arrow stands whole right below and right of the pointer (at least @p least of its pixels standing out
 * of what lies under it), its tip on the pointer, nothing of it above or left of the tip, and no pixel of the missing
 * texture under it. The pictures are taken again while the scene around the place still moves (the start view's
 * flight).
 */
void ExpectTheArrowOnThePointer(CTestPlayer& player, i32 x, i32 y, const std::string& where, i32 least = 150)
{
	const i32 awayX = x > 512 ? x - 300 : x + 300;
	std::string fault = "the scene around the place never stood still";
	for (i32 attempt = 0; attempt < 3 && !fault.empty(); ++attempt)
	{
		SScreen away, awayAgain;
		std::vector<SScreen> at(3);
		bool read = player.MoveTo(awayX, y) && player.WaitFrames(3) && ReadVirtualScreen(away) && player.MoveTo(x, y);
		for (SScreen& frame : at)
		{
			read = read && player.WaitFrames(1) && ReadVirtualScreen(frame);
		}
		read = read && player.MoveTo(awayX, y) && player.WaitFrames(3) && ReadVirtualScreen(awayAgain);
		if (!read)
		{
			player.Fail("the pointer could not be placed or the screen read " + where);
			return;
		}
		if (Differing(away, awayAgain, x - 40, y - 40, x + 40, y + 50) > 10)
		{
			(void)player.WaitFrames(20);
			continue;
		}
		fault.clear();
		for (size_t frame = 0; frame < at.size() && fault.empty(); ++frame)
		{
			// The arrow is about 20 x 27 pixels on a 1024-pixel-wide screen.
			const i32 below = Differing(at[frame], away, x - 1, y - 1, x + 40, y + 50);
			const i32 aboveOrLeft = Differing(at[frame], away, x - 40, y - 40, x - 3, y + 50) +
									Differing(at[frame], away, x - 1, y - 40, x + 40, y - 3);
			const i32 missing = MagentaPixels(at[frame], x - 40, y - 40, x + 60, y + 80);
			if (below < least || aboveOrLeft > 10 || missing > 0)
			{
				fault = "frame " + std::to_string(frame) + ": " + std::to_string(below) +
						" arrow pixels below the tip, " + std::to_string(aboveOrLeft) + " above or left of it, " +
						std::to_string(missing) + " of the missing texture";
			}
		}
	}
	if (!fault.empty())
	{
		player.Fail("the cursor " + where + " at " + std::to_string(x) + "," + std::to_string(y) + ": " + fault);
	}
}

/** A point of the screen at least 60 pixels from every shown control but a background. */
std::pair<i32, i32> FreePoint(CTestPlayer& player)
{
	const std::vector<SShownControl> controls = player.Controls();
	for (const auto& [x, y] : {std::pair{120, 120}, {900, 120}, {120, 600}, {900, 600}, {512, 60}, {512, 700}})
	{
		bool free = true;
		for (const SShownControl& c : controls)
		{
			// A background picture covers the screen.
			const bool background = (c.right - c.left) * (c.bottom - c.top) >= 1024 * 768 / 2;
			free =
				free && (background || !(x >= c.left - 60 && x < c.right + 60 && y >= c.top - 60 && y < c.bottom + 60));
		}
		if (free)
		{
			return {x, y};
		}
	}
	return {-1, -1};
}

// Main menu to a skirmish through the screens with the desktop's pointer and keys: the game's cursor stands on the
// pixel of the X pointer, its arrow drawn whole with the tip there in every frame, on the menu and in the game; the
// game started from the menu draws its cursor and the top bar's gauge from their textures (the missing texture once
// stood in for both), and its cursor over the minimap too; and the cursor stays where the Start click left it when the
// game screen takes over.
TEST_P(PlayXScenarioTest, FromTheMainMenuToASkirmishTheCursorIsTheSystemPointer)
{
	const std::string findings = PlayProgram(
		GetParam(), {},
		[](CTestPlayer& player)
		{
			if (!player.WaitFor([&] { return Shown(player, MainMenuSkirmish); }))
			{
				player.Fail("the main menu is not shown: " + player.Query("Query.Screen"));
				return;
			}
			const auto [freeX, freeY] = FreePoint(player);
			if (freeX < 0)
			{
				player.Fail("the main menu leaves no free place:\n" + player.Query("Query.Windows"));
				return;
			}
			ExpectTheArrowOnThePointer(player, freeX, freeY, "on the main menu");
			(void)player.ClickControl(MainMenuSkirmish);
			if (!PassTheProfilePage(player, "xan"))
			{
				return;
			}
			const SShownControl start = player.Control(SkirmishStart);
			(void)player.ClickControl(SkirmishStart);
			if (!GameScreenUp(player) || !player.WaitFor([&] { return player.InterfaceMode() == CustomGameMode; }))
			{
				player.Fail("the game screen did not open: " + player.Query("Query.Screen"));
				return;
			}
			const std::pair<i32, i32> clicked = {(start.left + start.right) / 2, (start.top + start.bottom) / 2};
			if (player.Pointer() != clicked)
			{
				player.Fail("the cursor left the place of the Start click when the game screen opened: " +
							player.Query("Query.Pointer"));
			}
			ExpectTheArrowOnThePointer(player, 300, 300, "in the game");
			// Over the minimap as well, once its window has slid in: its picture once covered the cursor.
			(void)player.ClickControl(TopBarMap);
			SShownWindow minimap;
			const auto settled = [&]
			{
				const SShownWindow before = minimap;
				(void)player.WaitFrames(5);
				for (const SShownWindow& w : player.Windows())
				{
					minimap = w.name == "minimap" ? w : minimap;
				}
				return !minimap.name.empty() && minimap.left == before.left && minimap.top == before.top;
			};
			if (!player.WaitFor(settled, 20))
			{
				player.Fail("the Map button showed no minimap:\n" + player.Query("Query.Windows"));
				return;
			}
			// Fewer of the arrow's pixels stand out of the minimap's many colours than out of the land.
			ExpectTheArrowOnThePointer(player, (minimap.left + minimap.right) / 2 - 10,
									   (minimap.top + minimap.bottom) / 2 - 10, "over the minimap", 100);
			SScreen screen;
			if (!ReadVirtualScreen(screen))
			{
				player.Fail("the screen could not be read");
				return;
			}
			// The top bar's gauge stands in the top right corner.
			const i32 missing = MagentaPixels(screen, 1024 - 160, 0, 1024, 200);
			if (missing > 0)
			{
				player.Fail(std::to_string(missing) + " pixels of the missing texture in the top right corner");
			}
		},
		nullptr, EPlayInput::eX);
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}

/** Places on open ground beside @p object: clear of the screen's edges and of every shown window. */
std::vector<std::pair<i32, i32>> GroundBeside(CTestPlayer& player, const SShownObject& object)
{
	const std::vector<SShownWindow> windows = player.Windows();
	std::vector<std::pair<i32, i32>> places;
	for (const i32 dy : {0, -100, 100})
	{
		for (const i32 dx : {-150, 150, -250, 250})
		{
			const i32 x = object.screenX + dx;
			const i32 y = object.screenY + dy;
			bool clear = x >= 40 && y >= 40 && x < 1024 - 40 && y < 768 - 40;
			for (const SShownWindow& w : windows)
			{
				clear = clear && !(x >= w.left - 40 && x < w.right + 40 && y >= w.top - 40 && y < w.bottom + 40);
			}
			if (clear)
			{
				places.emplace_back(x, y);
			}
		}
	}
	return places;
}

// With the desktop's pointer and keys: a building chosen on the builder's page shows its footprint under the pointer
// and is set down by a click on open ground; while a building waits to be placed, the arrow keys move the camera and F2
// opens research (placement once swallowed every key until Escape). A game saved and loaded back through the
// dialogs finds the cursor where the Load click left it, not on the screen's centre.
TEST_P(PlayOpenGlScenarioTest, WithXInputABuildingIsPlacedKeysWorkWhilePlacingAndALoadKeepsTheCursor)
{
	const std::string findings = PlayProgram(
		GetParam(), {"--level", "Sample"},
		[&](CTestPlayer& player)
		{
			if (!GameScreenUp(player))
			{
				return;
			}
			const SShownObject builder = SelectABuilder(player);
			if (builder.player < 0)
			{
				return;
			}
			const auto beginPlacing = [&]
			{
				(void)player.ClickControl(PageFirstItem);
				if (!player.WaitFor([&] { return player.InputMode() == 4; }, 5))
				{
					player.Fail("a click on the page's first building did not begin its placement:\n" +
								player.Query("Query.Pointer"));
					return false;
				}
				return true;
			};
			if (!beginPlacing())
			{
				return;
			}
			const std::vector<std::pair<i32, i32>> places = GroundBeside(player, player.Object(builder.handle));
			SScreen here, there;
			if (places.empty() || !player.MoveTo(places[0].first, places[0].second + 60) || !player.WaitFrames(5) ||
				!ReadVirtualScreen(there) || !player.MoveTo(places[0].first, places[0].second) ||
				!player.WaitFrames(5) || !ReadVirtualScreen(here))
			{
				player.Fail("no open ground beside the builder, or the screen could not be read");
				return;
			}
			// The footprint covers cells around the pointer, far more than the arrow's few hundred pixels.
			const auto [x, y] = places[0];
			const i32 changed = Differing(here, there, x - 100, y - 80, x + 100, y + 80);
			if (changed < 2000)
			{
				player.Fail("no footprint under the pointer while placing: " + std::to_string(changed) +
							" pixels changed around it");
			}
			// A click on a place that takes the building sets it down (the land beside the builder may not).
			bool placed = false;
			for (const auto& [px, py] : places)
			{
				if (!placed && player.MoveTo(px, py))
				{
					(void)player.WaitFrames(3);
					player.Click(1);
					placed = player.WaitFor([&] { return player.InputMode() != 4; }, 2);
				}
			}
			if (!placed)
			{
				player.Fail("no click on open ground set the building down:\n" + player.Query("Query.Pointer"));
				player.PressKey(SDL_SCANCODE_ESCAPE);
			}
			if (!beginPlacing())
			{
				return;
			}
			if (CameraStep(player, SDL_SCANCODE_LEFT) <= 0.0f)
			{
				player.Fail("the arrow key did not move the camera while placing: " + player.Query("Query.Camera"));
			}
			const i32 dialogs = DialogsShown(player);
			player.PressKey(SDL_SCANCODE_F2);
			if (!player.WaitFor([&] { return DialogsShown(player) > dialogs; }, 10))
			{
				player.Fail("F2 opened no research dialog while placing:\n" + player.Query("Query.Windows"));
			}
			player.PressKey(SDL_SCANCODE_ESCAPE);
			if (!player.WaitFor([&] { return DialogsShown(player) == dialogs; }, 10))
			{
				player.Fail("Escape did not close the research dialog:\n" + player.Query("Query.Windows"));
				return;
			}
			if (player.InputMode() == 4)
			{
				player.PressKey(SDL_SCANCODE_ESCAPE);
			}
			// Saved with Enter in the save dialog, loaded with a click on Load.
			if (!ChooseGameMenuItem(player, MenuSave) || !player.WaitFor([&] { return Shown(player, SaveTitle); }, 10))
			{
				player.Fail("Save opened no save dialog:\n" + player.Query("Query.Windows"));
				return;
			}
			player.PressKey(SDL_SCANCODE_RETURN);
			if (!player.WaitFor([&] { return !Shown(player, SaveTitle); }, 10) ||
				!ChooseGameMenuItem(player, MenuLoad) || !player.WaitFor([&] { return Shown(player, LoadButton); }, 10))
			{
				player.Fail("the game was not saved, or Load opened no load dialog:\n" + player.Query("Query.Windows"));
				return;
			}
			(void)player.WaitFrames(5);
			const SShownControl load = player.Control(LoadButton);
			(void)player.ClickControl(LoadButton);
			if (!player.WaitFor([&] { return !Shown(player, LoadButton) && player.LocalPlayer() >= 0; }, 30))
			{
				player.Fail("the Load button did not load:\n" + player.Query("Query.Windows"));
				return;
			}
			(void)player.WaitFrames(10);
			const std::pair<i32, i32> clicked = {(load.left + load.right) / 2, (load.top + load.bottom) / 2};
			if (player.Pointer() != clicked)
			{
				player.Fail("the load moved the cursor from the Load click at " + std::to_string(clicked.first) + "," +
							std::to_string(clicked.second) + ": " + player.Query("Query.Pointer"));
			}
		},
		nullptr, EPlayInput::eX);
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Drivers, PlayXScenarioTest,
						 testing::Values(EPlayDriver::eOpenGL, EPlayDriver::eDirect3D, EPlayDriver::eGlide),
						 [](const testing::TestParamInfo<EPlayDriver>& info)
						 { return std::string(PlayDriverName(info.param)); });

/** Opens the options dialog from the game menu and shows the page that holds control @p id, by clicks on its tabs. */
bool OpenOptionsOnPageOf(CTestPlayer& player, i32 id)
{
	if (!ChooseGameMenuItem(player, MenuOptions))
	{
		return false;
	}
	if (!player.WaitFor([&] { return !Tabs(player).empty(); }, 10))
	{
		player.Fail("Options opened no dialog with tabs:\n" + player.Query("Query.Windows"));
		return false;
	}
	(void)player.WaitFrames(5);
	for (const SShownControl& tab : Tabs(player))
	{
		if (PageControl(player, id).window >= 0)
		{
			return true;
		}
		(void)player.MoveTo((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
		player.Click(1);
	}
	if (PageControl(player, id).window >= 0)
	{
		return true;
	}
	player.Fail("no page of the options dialog shows control " + std::to_string(id) + ":\n" +
				player.Query("Query.Windows"));
	return false;
}

/** Clicks the track of the page's slider @p id at @p fraction of its length from the left. */
void ClickSlider(CTestPlayer& player, i32 id, float fraction)
{
	const SShownControl slider = PageControl(player, id);
	const i32 x = slider.left + 2 + static_cast<i32>(fraction * static_cast<float>(slider.right - slider.left - 5));
	(void)player.MoveTo(x, (slider.top + slider.bottom) / 2);
	player.Click(1);
}

// The options dialog opens centred on the screen. The keyboard scrolling speed, set to its highest on its Speed page
// and taken with OK, makes an arrow key move the camera farther. Escape closes the dialog as Cancel does, also after a
// click on a tab: a change made before Escape is not taken. (The dialog is the same on every driver: OpenGL alone.)
TEST_P(PlayOpenGlScenarioTest, AnOptionChangedInTheOptionsDialogTakesEffectAndEscapeClosesIt)
{
	const std::string findings = PlayProgram(
		GetParam(), {"--level", "Sample"},
		[&](CTestPlayer& player)
		{
			if (!GameScreenUp(player) || !player.MoveTo(512, 384))
			{
				return;
			}
			// Forward and back again, so that the level's edge does not stop the camera.
			const auto step = [&]
			{ return std::max(CameraStep(player, SDL_SCANCODE_UP), CameraStep(player, SDL_SCANCODE_DOWN)); };
			const float slow = step();
			if (slow <= 0.0f)
			{
				player.Fail("an arrow key does not move the camera: " + player.Query("Query.Camera"));
				return;
			}
			const i32 before = DialogsShown(player);
			if (!OpenOptionsOnPageOf(player, KeyboardScrollSpeed))
			{
				return;
			}
			// Centred on the 1024 x 768 screen; it once sat at (-4, -4), its frame off the screen.
			const SShownWindow dialog = WindowNumbered(player, player.Control(DialogOk).window);
			const i32 width = dialog.right - dialog.left;
			const i32 height = dialog.bottom - dialog.top;
			if (width <= 0 || width > 1024 || height <= 0 || height > 768 || dialog.left != (1024 - width) / 2 ||
				dialog.top != (768 - height) / 2)
			{
				player.Fail("the options dialog is not centred on the screen:\n" + player.Query("Query.Windows"));
			}
			ClickSlider(player, KeyboardScrollSpeed, 1.0f);
			(void)player.ClickControl(DialogOk);
			if (!player.WaitFor([&] { return DialogsShown(player) == before; }, 10))
			{
				player.Fail("OK did not close the options dialog:\n" + player.Query("Query.Windows"));
				return;
			}
			(void)player.MoveTo(512, 384);
			const float fast = step();
			if (fast < 2.0f * slow)
			{
				player.Fail("the highest keyboard scrolling speed moves the camera " + std::to_string(fast) +
							" cells a press, before " + std::to_string(slow));
			}
			// Escape at once, and after a click on a tab and a change on it.
			for (const bool clicked : {false, true})
			{
				const bool opened = clicked ? OpenOptionsOnPageOf(player, KeyboardScrollSpeed)
											: (ChooseGameMenuItem(player, MenuOptions) &&
											   player.WaitFor([&] { return DialogsShown(player) > before; }, 10));
				if (!opened)
				{
					player.Fail("the options dialog did not open again");
					return;
				}
				(void)player.WaitFrames(5);
				if (clicked)
				{
					ClickSlider(player, KeyboardScrollSpeed, 0.0f);
				}
				player.PressKey(SDL_SCANCODE_ESCAPE);
				if (!player.WaitFor([&] { return DialogsShown(player) == before; }, 10))
				{
					player.Fail(std::string("Escape did not close the options dialog") +
								(clicked ? " after a click on its page:\n" : ":\n") + player.Query("Query.Windows"));
					return;
				}
			}
			(void)player.MoveTo(512, 384);
			const float after = step();
			if (std::fabs(after - fast) > 0.01f * fast)
			{
				player.Fail("a change cancelled by Escape was taken: a press moves the camera " +
							std::to_string(after) + " cells, before " + std::to_string(fast));
			}
		});
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}
} // namespace

namespace
{
/** The hash of the whole saved world, taken under the world semaphore as a frame or a tick would hold it. */
u64 WorldHash()
{
	WorldSemaphore.acquire();
	const u64 hash = HashSessionState();
	WorldSemaphore.release();
	return hash;
}

// Drawing never changes the game: with the game paused by its key, frames drawn while the pointer passes over the
// land, the local base and the panel leave the whole saved world as it was. The renderer's visit stamp of each object
// drawn was once saved, so every frame changed the world's hash (and a peer, drawing other frames, another world).
TEST_P(PlayScenarioTest, FramesDrawnWhileTheGameIsPausedLeaveTheWorldAsItWas)
{
	const std::string findings =
		PlayProgram(GetParam(), {"--level", "Sample"},
					[&](CTestPlayer& player)
					{
						if (!GameScreenUp(player))
						{
							return;
						}
						player.PressKey(SDL_SCANCODE_NUMLOCKCLEAR);
						if (!player.WaitFor([&] { return ShownState(player).paused; }, 5))
						{
							player.Fail("the pause key did not pause the game");
							return;
						}
						(void)player.WaitFrames(3);
						const u64 before = WorldHash();
						const long tick = ShownState(player).tick;
						std::vector<std::pair<i32, i32>> places = {{512, 384}, {100, 600}, {1000, 100}, {900, 700}};
						for (const SShownObject& object : player.Objects())
						{
							places.emplace_back(object.screenX, object.screenY);
						}
						for (const auto& [x, y] : places)
						{
							if (x >= 0 && x < 1024 && y >= 0 && y < 768)
							{
								(void)player.MoveTo(x, y);
								(void)player.WaitFrames(2);
							}
						}
						// The engine holds a reference to the object it picked under the pointer, and a saved object
						// keeps its reference count: the last frames are drawn with the pointer over no object.
						(void)player.MoveTo(4, 4);
						(void)player.WaitFrames(3);
						if (ShownState(player).tick != tick)
						{
							player.Fail("the paused game ran on: " + player.Query("Query.State"));
						}
						if (WorldHash() != before)
						{
							player.Fail("drawing changed the world");
						}
					});
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}
} // namespace

namespace
{
/** The keyboard page's list of shortcut names. */
constexpr i32 ShortcutNames = 1335;

// A shortcut rebound on the options dialog's keyboard page with real keys: a click on the first row (the camera's
// move to the left), Enter to start, then the new key; with OK the new key moves the camera and the old one no longer
// does. The list once took every key after the click, so the new key never reached the page.
TEST_P(PlayOpenGlScenarioTest, AShortcutReboundOnTheKeyboardPageTakesEffect)
{
	const std::string findings = PlayProgram(
		GetParam(), {"--level", "Sample"},
		[&](CTestPlayer& player)
		{
			if (!GameScreenUp(player) || !player.MoveTo(512, 384))
			{
				return;
			}
			// Right first, so that the level's edge does not stop a move to the left.
			const auto left = [&](i32 key)
			{
				(void)CameraStep(player, SDL_SCANCODE_RIGHT);
				return CameraStep(player, key);
			};
			if (left(SDL_SCANCODE_LEFT) <= 0.0f)
			{
				player.Fail("the left arrow does not move the camera: " + player.Query("Query.Camera"));
				return;
			}
			const i32 before = DialogsShown(player);
			if (!OpenOptionsOnPageOf(player, ShortcutNames))
			{
				return;
			}
			const SShownControl names = PageControl(player, ShortcutNames);
			(void)player.MoveTo((names.left + names.right) / 2, names.top + 6);
			player.Click(1);
			player.PressKey(SDL_SCANCODE_RETURN);
			player.PressKey(SDL_SCANCODE_J);
			(void)player.ClickControl(DialogOk);
			if (!player.WaitFor([&] { return DialogsShown(player) == before; }, 10))
			{
				player.Fail("OK did not close the options dialog:\n" + player.Query("Query.Windows"));
				return;
			}
			(void)player.MoveTo(512, 384);
			if (left(SDL_SCANCODE_J) <= 0.0f)
			{
				player.Fail("the key bound to the camera's move to the left does not move it: " +
							player.Query("Query.Camera"));
			}
			if (left(SDL_SCANCODE_LEFT) > 0.0f)
			{
				player.Fail("the left arrow still moves the camera after its shortcut was bound to another key");
			}
		});
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}
} // namespace

namespace
{
/** Whether cell (@p x, @p y) of the surface is open water: a water cell kind with a water surface. */
bool WaterCell(i32 x, i32 y)
{
	if (x < 0 || y < 0 || x >= GridSize || y >= GridSize)
	{
		return false;
	}
	WorldSemaphore.acquire();
	const u32 kind = CellWords[CellIndex(x, y)] & 15;
	const bool water = kind >= 8 && kind <= 10 && (WaterLayer[CellIndex(x, y)] & WaterLevelMask) != 0;
	WorldSemaphore.release();
	return water;
}

/** A land cell of the shown level with open water @p from to @p to cells east of it (and on the rows beside them), as
 * {x, y}; {-1, -1} when the level has none. */
std::pair<i32, i32> ShoreFacingEast(i32 from, i32 to)
{
	for (i32 y = 1; y + 1 < GridSize; ++y)
	{
		for (i32 x = 1; x + to + 1 < GridSize; ++x)
		{
			bool found = !WaterCell(x, y) && !WaterCell(x - 1, y);
			for (i32 d = from; d <= to && found; ++d)
			{
				found = WaterCell(x + d, y - 1) && WaterCell(x + d, y) && WaterCell(x + d, y + 1);
			}
			if (found)
			{
				return {x, y};
			}
		}
	}
	return {-1, -1};
}

/** How many pixels of the rectangle (clipped to the screen) are white foam: every channel 180 or more. */
i32 FoamPixels(const SScreen& screen, i32 left, i32 top, i32 right, i32 bottom)
{
	i32 foam = 0;
	for (i32 y = std::max(top, 0); y < std::min(bottom, screen.height); ++y)
	{
		for (i32 x = std::max(left, 0); x < std::min(right, screen.width); ++x)
		{
			const u32 p = screen.pixels[static_cast<size_t>(y * screen.width + x)];
			foam += std::min({p & 0xFF, p >> 8 & 0xFF, p >> 16 & 0xFF}) >= 180 ? 1 : 0;
		}
	}
	return foam;
}

// An amphibian put on the sample level's lake through the console (cheats enabled by their command with the cheat
// keys held, as a player does it), selected by a click and sent across the lake by a click on the water in the main
// view, drives on the water and shows its wake: in the frame read back late in its way (the game paused by its key
// while it drives), white foam lies just behind it, where there was none before the order. It is put on the water's
// edge because the lake's banks are steep ground that no unit crosses. The amphibian rides partly under the water
// surface; its wake lies on the surface, else the water hides all of it but the first patch by the bank.
TEST_P(PlayScenarioTest, AnAmphibianDrivingOnTheWaterShowsItsWake)
{
	const std::string findings = PlayProgram(
		GetParam(), {"--level", "Sample"},
		[&](CTestPlayer& player)
		{
			if (!GameScreenUp(player))
			{
				return;
			}
			const auto [shoreX, shoreY] = ShoreFacingEast(2, 9);
			if (shoreX < 0)
			{
				player.Fail("the level has no shore with open water east of it");
				return;
			}
			// The first water cell east of the bank.
			const i32 startX = shoreX + 2;
			player.HoldKey(SDL_SCANCODE_LCTRL, true);
			player.HoldKey(SDL_SCANCODE_LSHIFT, true);
			(void)player.Query("Q_plead_bonus");
			player.HoldKey(SDL_SCANCODE_LSHIFT, false);
			player.HoldKey(SDL_SCANCODE_LCTRL, false);
			const std::string line =
				"Two_less_thanks " + std::to_string(startX) + ", " + std::to_string(shoreY) + ", 64 RIR_Amphibian";
			(void)player.Query(line.c_str());
			(void)player.Query("All_cards_shown");
			(void)player.WaitFrames(3);
			const SShownObject amphibian = UnitNamed(player, true, "Amphibian");
			if (amphibian.player < 0)
			{
				player.Fail("the console put no amphibian on the water:\n" + player.Query("Query.Objects"));
				return;
			}
			if (!ScrollByTheEdgeTo(player, amphibian.handle, 40))
			{
				player.Fail("the view did not come to the amphibian:\n" + player.Query("Query.Camera"));
				return;
			}
			// The arrow keys bring it to the left of the view, the water east of it in view.
			for (i32 press = 0; press < 30; ++press)
			{
				const SShownObject o = player.Object(amphibian.handle);
				const i32 key = o.screenX > 330   ? SDL_SCANCODE_RIGHT
								: o.screenX < 170 ? SDL_SCANCODE_LEFT
								: o.screenY < 300 ? SDL_SCANCODE_UP
								: o.screenY > 480 ? SDL_SCANCODE_DOWN
												  : 0;
				if (!key)
				{
					break;
				}
				player.PressKey(key);
				(void)player.WaitFrames(3);
			}
			const SShownObject start = player.Object(amphibian.handle);
			(void)player.MoveTo(start.screenX, start.screenY);
			player.Click(1);
			if (!player.WaitFor([&] { return player.Object(amphibian.handle).selected; }, 5))
			{
				player.Fail("a click on the amphibian did not select it:\n" + player.Query("Query.Objects"));
				return;
			}
			// The pointer out of the way of the water, away from the screen's edges, for the picture before the order.
			const i32 parkY = start.screenY > 384 ? start.screenY - 200 : start.screenY + 200;
			(void)player.MoveTo(start.screenX, parkY);
			(void)player.WaitFrames(5);
			SScreen before;
			if (!ReadVirtualScreen(before))
			{
				player.Fail("no picture of the screen");
				return;
			}
			// The order: a click in the main view on open water some cells east, found by moving the pointer along
			// the amphibian's row until the cell under it is one.
			const i32 targetX = shoreX + 9;
			std::pair<i32, i32> target{-1, -1};
			for (i32 dx = 48; dx <= 720 && target.first < 0; dx += 16)
			{
				(void)player.MoveTo(start.screenX + dx, start.screenY);
				(void)player.WaitFrames(2);
				const std::pair<i32, i32> cell = player.CellUnderPointer();
				if (cell.first >= startX + 5 && cell.first <= targetX && std::abs(cell.second - shoreY) <= 1 &&
					WaterCell(cell.first, cell.second))
				{
					target = cell;
				}
			}
			if (target.first < 0)
			{
				player.Fail("no open water east of the amphibian under the pointer:\n" + player.Query("Query.Camera") +
							player.Query("Query.Objects"));
				return;
			}
			player.Click(1);
			(void)player.MoveTo(start.screenX, parkY);
			if (!player.WaitFor([&] { return player.Object(amphibian.handle).command >= 0; }, 5))
			{
				player.Fail("the click on the water at " + std::to_string(target.first) + "," +
							std::to_string(target.second) + " gave the amphibian no order:\n" +
							player.Query("Query.Pointer") + player.Query("Query.Objects"));
				return;
			}
			// Late in its way: most of the cells to the target behind it.
			const auto driven = [&]
			{
				const SShownObject o = player.Object(amphibian.handle);
				return o.player < 0 || o.cellX >= startX + 4;
			};
			const bool out = player.WaitForTicks(driven, 600);
			player.PressKey(SDL_SCANCODE_NUMLOCKCLEAR);
			const SShownObject now = player.Object(amphibian.handle);
			if (!out || now.player < 0 || !WaterCell(now.cellX, now.cellY))
			{
				player.Fail("the amphibian did not drive on the water towards " + std::to_string(target.first) + "," +
							std::to_string(target.second) + "; it is at " + std::to_string(now.cellX) + "," +
							std::to_string(now.cellY) + ", command " + std::to_string(now.command));
				return;
			}
			if (!player.WaitFor([&] { return ShownState(player).paused; }, 5))
			{
				player.Fail("the pause key did not pause the game");
				return;
			}
			(void)player.WaitFrames(3);
			SScreen after;
			if (!ReadVirtualScreen(after))
			{
				player.Fail("no picture of the screen");
				return;
			}
			// The wake lies in the band of the way just behind the amphibian (from two cells back to its stern),
			// where there was none before the order.
			const SShownObject paused = player.Object(amphibian.handle);
			const i32 cell = std::max((paused.screenX - start.screenX) / std::max(paused.cellX - startX, 1), 8);
			const i32 left = paused.screenX - 2 * cell, right = paused.screenX - cell / 4;
			const i32 top = paused.screenY - 60, bottom = paused.screenY + 60;
			const i32 foamBefore = FoamPixels(before, left, top, right, bottom);
			const i32 foam = FoamPixels(after, left, top, right, bottom);
			const i32 startFoam = FoamPixels(after, start.screenX - 160, top, start.screenX + cell, bottom);
			if (foamBefore > 20 || foam < foamBefore + 100)
			{
				player.Fail("no wake behind the amphibian late in its way: " + std::to_string(foam) +
							" white pixels just behind it, " + std::to_string(foamBefore) + " before the order, " +
							std::to_string(startFoam) + " where it started");
			}
		});
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}
} // namespace

namespace
{
/** The main view between the power bar's foot and the top bar: what the start view shows of the land. */
constexpr i32 MainViewTop = 140;
constexpr i32 MainViewBottom = 720;

/** How many tones (colours cut to 16 steps a channel) each fill at least 1/200 of the main view: textured land with
 * relief shows many, the fog's colour or one flat colour one. */
i32 LandTones(const SScreen& screen)
{
	std::vector<i32> count(16 * 16 * 16);
	for (i32 y = MainViewTop; y < MainViewBottom; ++y)
	{
		for (i32 x = 0; x < screen.width; ++x)
		{
			const u32 p = screen.pixels[static_cast<size_t>(y * screen.width + x)];
			++count[static_cast<size_t>((PixelRed(p) >> 4) << 8 | (PixelGreen(p) >> 4) << 4 | PixelBlue(p) >> 4)];
		}
	}
	const i32 least = screen.width * (MainViewBottom - MainViewTop) / 200;
	return static_cast<i32>(std::count_if(count.begin(), count.end(), [&](i32 n) { return n >= least; }));
}

/** Pixels of the rectangle in the first side colour, red, as the day light shades it. */
i32 SideRedPixels(const SScreen& screen, i32 left, i32 top, i32 right, i32 bottom)
{
	i32 red = 0;
	for (i32 y = std::max(top, 0); y < std::min(bottom, screen.height); ++y)
	{
		for (i32 x = std::max(left, 0); x < std::min(right, screen.width); ++x)
		{
			const u32 p = screen.pixels[static_cast<size_t>(y * screen.width + x)];
			red += PixelRed(p) > 40 && PixelRed(p) > 2 * std::max(PixelGreen(p), PixelBlue(p)) ? 1 : 0;
		}
	}
	return red;
}

/** The middle of the main view, with the local units and the near land around them, red in the low byte as stored.
 * The land farther up depends on the view distance, which the frame time steers. */
constexpr i32 MiddleLeft = 256, MiddleTop = 344, MiddleWidth = 512, MiddleHeight = 288;

std::vector<u32> MiddleOfView(const SScreen& screen)
{
	std::vector<u32> middle;
	for (i32 y = MiddleTop; y < std::min(MiddleTop + MiddleHeight, screen.height); ++y)
	{
		for (i32 x = MiddleLeft; x < std::min(MiddleLeft + MiddleWidth, screen.width); ++x)
		{
			const u32 p = screen.pixels[static_cast<size_t>(y * screen.width + x)];
			middle.push_back(static_cast<u32>(PixelRed(p) | PixelGreen(p) << 8 | PixelBlue(p) << 16));
		}
	}
	return middle;
}

/** The tick at which the start view is taken: a few minutes after the skirmish maps' start at 9 am, when the fog of
 * war has lifted from the land around the local units. */
constexpr u32 StartViewTick = 6400;

/** The skirmish maps of the data set, started by name as a player starts them from the command line. */
class SkirmishStartTest : public testing::TestWithParam<const char*>
{
protected:
	void SetUp() override
	{
		const std::string problem = PlayHarnessProblem();
		ASSERT_EQ(problem, "") << "the harness cannot run";
	}
};

// A skirmish map's game screen opens on the local player's first units on textured land: many land tones, the units
// in the local side's colour (the first, red), no model or land with the default texture's magenta checker; the part
// of the view around the units matches a stored image. The land shows once the first ticks have looked around the
// units (before, the view is all fog); the game is stopped at a fixed tick, as the day light changes with the hour,
// the pointer parked on the top bar.
TEST_P(SkirmishStartTest, TheStartViewShowsTheLandAndTheLocalUnits)
{
	SScreen screen;
	const std::string findings = PlayProgram(
		EPlayDriver::eOpenGL, {"--level", GetParam()},
		[&](CTestPlayer& player)
		{
			if (!GameScreenUp(player))
			{
				return;
			}
			player.PinViewDistance();
			const auto landShown = [&]
			{
				SScreen shot;
				return ReadVirtualScreen(shot) && LandTones(shot) >= 6;
			};
			if (!player.WaitFor(landShown, 30))
			{
				player.Fail("the start view shows no textured land: " + player.Query("Query.State"));
				return;
			}
			// The day light follows the game's clock: the game is stopped at a fixed tick of the first morning,
			// between two of the game thread's turns under the world semaphore (a key press would take effect a
			// frame later, after a number of ticks that the machine's load decides).
			(void)player.MoveTo(380, 750);
			if (!player.StopAtTick(StartViewTick) || !player.WaitForTheViewToStand())
			{
				return;
			}
			(void)player.WaitFrames(5);
			SScreen shot;
			if (!ReadVirtualScreen(shot))
			{
				player.Fail("no picture of the screen");
				return;
			}
			const std::vector<SShownObject> own = OwnObjectsInView(player, nullptr, 40);
			if (own.empty())
			{
				player.Fail("none of the local player's units is in view:\n" + player.Query("Query.Objects"));
			}
			for (const SShownObject& o : own)
			{
				const i32 red = SideRedPixels(shot, o.screenX - 40, o.screenY - 40, o.screenX + 40, o.screenY + 40);
				if (red < 40)
				{
					player.Fail(o.definition + " at " + std::to_string(o.screenX) + "," + std::to_string(o.screenY) +
								" shows " + std::to_string(red) + " pixels of its side's colour");
				}
			}
		},
		&screen);
	EXPECT_EQ(findings, "");
	ASSERT_EQ(screen.width, 1024);
	ASSERT_EQ(screen.height, 768);
	EXPECT_GE(LandTones(screen), 6) << "land tones in the start view";
	i32 checker = 0;
	for (i32 y = MainViewTop; y < MainViewBottom; ++y)
	{
		for (i32 x = 0; x < screen.width; ++x)
		{
			const u32 p = screen.pixels[static_cast<size_t>(y * screen.width + x)];
			checker += PixelRed(p) > 60 && PixelBlue(p) > 60 && 3 * PixelGreen(p) < std::min(PixelRed(p), PixelBlue(p))
						   ? 1
						   : 0;
		}
	}
	EXPECT_EQ(checker, 0) << "pixels of the default texture's magenta checker";
	ExpectStoredImage(std::string("SkirmishStart") + GetParam(), MiddleWidth, MiddleHeight, MiddleOfView(screen));
}

INSTANTIATE_TEST_SUITE_P(Maps, SkirmishStartTest, testing::Values("Highlands", "Crossroads"),
						 [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

/** The first side's button on the main menu, the Enter of its profile page and the Campaign of its menu. */
constexpr i32 MainMenuFirstSide = 0x21;
constexpr i32 SideProfileEnter = 0x02;
constexpr i32 SideMenuCampaign = 257;
/** The briefing dialog's tab control and its OK button. */
constexpr i32 BriefingTabs = 1367;
constexpr i32 BriefingOk = 1;
/** The briefing page's buttons to the previous and the next briefing. */
constexpr i32 BriefingPrevious = 1369;
constexpr i32 BriefingNext = 1368;
constexpr i32 CampaignGameMode = 0;

/** The shown window that holds control @p id, or one with index -1. */
SShownWindow WindowOfControl(CTestPlayer& player, i32 id)
{
	const SShownControl control = player.Control(id);
	for (const SShownWindow& w : player.Windows())
	{
		if (w.index == control.window && control.window >= 0)
		{
			return w;
		}
	}
	return SShownWindow();
}

// A new player starts the first side's campaign from the main menu as he finds it: the first side's button, a new
// profile, Campaign. The mission's briefing lies within the screen, its OK button too, and its page buttons show their
// arrows; once it is closed, the view shows the four tanks the briefing names; the game menu's End asks whether to end
// the mission. Before, the briefing was wider than the screen, its OK half off its edge, its page buttons blank
// squares, and the view opened on empty land in the field's middle.
TEST(CampaignScenario, TheFirstMissionStartsFromTheMainMenuWithItsBriefingAndItsUnitsInView)
{
	ASSERT_EQ(PlayHarnessProblem(EPlayInput::eX), "") << "the harness cannot run";
	const std::string findings = PlayProgram(
		EPlayDriver::eOpenGL, {},
		[&](CTestPlayer& player)
		{
			if (!player.WaitFor([&] { return Shown(player, MainMenuFirstSide); }, 60))
			{
				player.Fail("the main menu is not shown: " + player.Query("Query.Windows"));
				return;
			}
			(void)player.ClickControl(MainMenuFirstSide);
			if (!player.WaitFor([&] { return Shown(player, ProfileNewName); }, 10))
			{
				player.Fail("the side's button opened no profile page: " + player.Query("Query.Windows"));
				return;
			}
			(void)player.ClickControl(ProfileNewName);
			TypeLetters(player, "cadet");
			(void)player.ClickControl(SideProfileEnter);
			if (!player.WaitFor([&] { return Shown(player, SideMenuCampaign); }, 10))
			{
				player.Fail("Enter did not open the side's menu: " + player.Query("Query.Windows"));
				return;
			}
			(void)player.ClickControl(SideMenuCampaign);
			if (!player.WaitFor([&] { return player.GameMode() == CampaignGameMode && Shown(player, BriefingTabs); },
								120))
			{
				player.Fail("Campaign opened no mission with its briefing: " + player.Query("Query.Screen") +
							player.Query("Query.Windows"));
				return;
			}
			(void)player.WaitFrames(5);
			SScreen shot;
			if (ReadVirtualScreen(shot))
			{
				KeepPlayPicture(shot, "CampaignBriefing");
				// The page buttons show their arrows: the middle of each holds pixels off its ground's colour, and
				// the two arrows point different ways.
				std::vector<std::vector<bool>> arrows;
				for (const i32 id : {BriefingPrevious, BriefingNext})
				{
					const SShownControl button = player.Control(id);
					const i32 w = button.right - button.left;
					const i32 h = button.bottom - button.top;
					const SBox middle{button.left + w / 4, button.top + h / 4, button.right - w / 4,
									  button.bottom - h / 4};
					std::vector<u32> pixels;
					std::map<u32, i32> tones;
					for (i32 y = middle.top; y < middle.bottom; ++y)
					{
						for (i32 x = middle.left; x < middle.right; ++x)
						{
							const bool on = x >= 0 && y >= 0 && x < shot.width && y < shot.height;
							pixels.push_back(on ? shot.pixels[static_cast<size_t>(y * shot.width + x)] & 0xFFFFFF : 0);
							++tones[pixels.back()];
						}
					}
					u32 ground = 0;
					for (const auto& [tone, count] : tones)
					{
						ground = count > tones[ground] ? tone : ground;
					}
					std::vector<bool> ink;
					for (const u32 p : pixels)
					{
						ink.push_back(std::abs(PixelRed(p) - PixelRed(ground)) +
										  std::abs(PixelGreen(p) - PixelGreen(ground)) +
										  std::abs(PixelBlue(p) - PixelBlue(ground)) >
									  90);
					}
					const i32 drawn = static_cast<i32>(std::count(ink.begin(), ink.end(), true));
					if (button.window < 0 || w < 8 || drawn < 8)
					{
						player.Fail("the briefing's page button " + std::to_string(id) + " (" + std::to_string(w) +
									" x " + std::to_string(h) + ") shows " + std::to_string(drawn) +
									" pixels of a picture in its middle");
					}
					arrows.push_back(ink);
				}
				if (arrows.size() == 2 && arrows[0] == arrows[1])
				{
					player.Fail("the briefing's previous and next buttons show the same picture");
				}
			}
			const SShownWindow briefing = WindowOfControl(player, BriefingTabs);
			if (briefing.left < 0 || briefing.top < 0 || briefing.right > 1024 || briefing.bottom > 768)
			{
				player.Fail("the briefing lies at " + std::to_string(briefing.left) + "," +
							std::to_string(briefing.top) + " to " + std::to_string(briefing.right) + "," +
							std::to_string(briefing.bottom) + ", not within the 1024 x 768 screen");
			}
			for (const SShownControl& c : player.Controls())
			{
				if (c.window == briefing.index && (c.left < briefing.left || c.top < briefing.top ||
												   c.right > briefing.right || c.bottom > briefing.bottom))
				{
					player.Fail("the briefing's control " + std::to_string(c.id) + " \"" + c.text +
								"\" reaches out of the briefing");
				}
			}
			(void)player.ClickControl(BriefingOk);
			if (!player.WaitFor([&] { return !Shown(player, BriefingTabs); }, 10))
			{
				player.Fail("OK did not close the briefing: " + player.Query("Query.Windows"));
				return;
			}
			// The briefing: "Your four tanks stand ready by the camp".
			const auto tanksInView = [&]
			{
				i32 tanks = 0;
				for (const SShownObject& o : OwnObjectsInView(player, "unit", 20))
				{
					tanks += o.definition == "RIR_Tank0" ? 1 : 0;
				}
				return tanks == 4;
			};
			if (!player.WaitFor(tanksInView, 10))
			{
				player.Fail("the view does not show the four tanks the briefing names: " +
							player.Query("Query.Camera") + player.Query("Query.Objects"));
			}
			// Drawn, in their side's colour, once the first ticks have looked around them (before, all is fog), and
			// with the land drawn as far as an unhurried machine draws it (the frame time steers the distance).
			const u32 closed = player.Tick();
			if (!player.WaitFor([&] { return player.Tick() >= closed + 60; }, 60))
			{
				player.Fail("the mission does not run on: " + player.Query("Query.State"));
				return;
			}
			player.PinViewDistance();
			if (!player.WaitFrames(3) || !ReadVirtualScreen(shot))
			{
				player.Fail("no picture of the screen");
				return;
			}
			KeepPlayPicture(shot, "CampaignStartView");
			for (const SShownObject& o : OwnObjectsInView(player, "unit", 20))
			{
				if (SideRedPixels(shot, o.screenX - 40, o.screenY - 40, o.screenX + 40, o.screenY + 40) < 40)
				{
					player.Fail(o.definition + " at " + std::to_string(o.screenX) + "," + std::to_string(o.screenY) +
								" is not drawn in its side's colour");
				}
			}
			if (!ChooseGameMenuItem(player, MenuEnd))
			{
				return;
			}
			const auto asked = [&]
			{
				for (const SShownControl& c : player.Controls())
				{
					if (c.text.find("End the mission?") != std::string::npos)
					{
						return Shown(player, QuestionYes);
					}
				}
				return false;
			};
			if (!player.WaitFor(asked, 10))
			{
				player.Fail("End did not ask \"End the mission?\":\n" + player.Query("Query.Windows"));
			}
		},
		nullptr, EPlayInput::eX);
	EXPECT_EQ(findings, "");
}
} // namespace
