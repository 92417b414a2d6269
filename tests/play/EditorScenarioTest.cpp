// The map editor in a player's hands, by the window system's own mouse and keyboard: from the main menu to a new
// level, each page's tools used on it, its properties, Save as, the editor left and opened again on that level, and
// the skirmish set-up listing it. The level's layers are read back through "Query.Level" after each tool.
#include "PlayHarness.h"

#include <array>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

namespace editorplay
{
/** The main menu's Map editor and Skirmish buttons, the profile page's name box and Enter, the set-up's level list. */
constexpr i32 MainMenuEditor = 263;
constexpr i32 MainMenuSkirmish = 0xA1;
constexpr i32 ProfileNewName = 1241;
constexpr i32 ProfileEnter = 0xA3;
constexpr i32 SetupLevelList = 1297;
/** The editor menu's commands, and its End with the question's Yes. */
constexpr i32 MenuNew = 40352;
constexpr i32 MenuOpen = 40353;
constexpr i32 MenuSaveAs = 40359;
constexpr i32 MenuProperties = 40355;
constexpr i32 MenuEnd = 8202;
constexpr i32 QuestionYes = 6;
/** The level dialogs: OK, the new level's medium size and spring surface, the name boxes, the open dialog's list. */
constexpr i32 DialogOk = 1;
constexpr i32 NewMedium = 1048;
constexpr i32 NewSpring = 1139;
constexpr i32 LevelNameBox = 1131;
constexpr i32 SaveAsName = 1132;
constexpr i32 OpenList = 1130;
/** The top bar's Panel button. */
constexpr i32 TopBarPanel = 8449;
/** Tools of the panel's pages. */
constexpr i32 TextureGrass = 1244;
constexpr i32 ShapeCone = 1073;
constexpr i32 PlayerNext = 1282;
constexpr i32 KindCombo = 1323;
constexpr i32 Resources = 1248;
constexpr i32 Water = 1267;
constexpr i32 TunnelVariant = 1213;
constexpr i32 TunnelSingle = 1229;
constexpr i32 Perlin = 1306;

/** What "Query.Level" prints. */
struct SLevelFacts
{
	bool shown = false;
	std::string cells;
	std::string name;
	long long heights = 0;
	i32 water = 0;
	std::array<i32, 8> kinds{};
	long long resources = 0;
	i32 tunnels = 0;
	i32 objects = 0;
	i32 scenery = 0;
	std::vector<std::string> starts;
	std::string text;
};

SLevelFacts ReadLevel(CTestPlayer& player)
{
	SLevelFacts facts;
	facts.text = player.Query("Query.Level");
	std::istringstream in(facts.text);
	for (std::string line; std::getline(in, line);)
	{
		std::istringstream words(line);
		std::string kind;
		words >> kind;
		if (kind == "level" && line != "level none")
		{
			facts.shown = true;
			const size_t at = line.find(" sea ");
			facts.cells = line.substr(0, at);
			const size_t name = line.find(" name ");
			facts.name = name == std::string::npos ? "" : line.substr(name + 6);
		}
		else if (kind == "layers")
		{
			std::string word;
			words >> word >> facts.heights >> word >> facts.water >> word;
			for (i32& k : facts.kinds)
			{
				words >> k;
			}
			words >> word >> facts.resources >> word >> facts.tunnels;
		}
		else if (kind == "objects")
		{
			std::string word;
			words >> facts.objects >> word >> facts.scenery;
		}
		else if (kind == "start")
		{
			facts.starts.push_back(line);
		}
	}
	return facts;
}

/** The tabs of the shown tab controls: index, place and caption. */
struct STab
{
	i32 index = -1;
	i32 left = 0, top = 0, right = 0, bottom = 0;
	bool current = false;
};

std::vector<STab> Tabs(CTestPlayer& player)
{
	std::vector<STab> tabs;
	std::istringstream in(player.Query("Query.Windows"));
	for (std::string line; std::getline(in, line);)
	{
		std::istringstream words(line);
		std::string kind;
		STab tab;
		if (words >> kind && kind == "tab" &&
			words >> tab.index >> tab.left >> tab.top >> tab.right >> tab.bottom >> tab.current)
		{
			tabs.push_back(tab);
		}
	}
	return tabs;
}

bool Shown(CTestPlayer& player, i32 id)
{
	return player.Control(id).window >= 0;
}

/** The editor's page @p index brought to the front by a click on its tab. */
bool ShowPage(CTestPlayer& player, i32 index)
{
	const std::vector<STab> tabs = Tabs(player);
	if (index >= static_cast<i32>(tabs.size()))
	{
		player.Fail("the panel shows " + std::to_string(tabs.size()) + " tabs, not page " + std::to_string(index) +
					":\n" + player.Query("Query.Windows"));
		return false;
	}
	const STab& tab = tabs[static_cast<size_t>(index)];
	(void)player.MoveTo((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
	player.Click(1);
	return player.WaitFor(
		[&]
		{
			const std::vector<STab> now = Tabs(player);
			return index < static_cast<i32>(now.size()) && now[static_cast<size_t>(index)].current;
		},
		5);
}

/** A press of the left button at (@p x, @p y) of the view, dragged a little to the right and released there. */
void Stroke(CTestPlayer& player, i32 x, i32 y)
{
	(void)player.DragPast(x, y, x + 24, y + 6, 1, 8);
	(void)player.WaitFrames(4);
}

/** The frame now, kept as @p name for a person looking at it (ORVALE_PLAY_PICTURES). */
void Keep(const char* name)
{
	SScreen screen;
	if (ReadVirtualScreen(screen))
	{
		KeepPlayPicture(screen, name);
	}
}

/** Chooses @p id from the editor's menu on the top bar. */
bool ChooseFromEditorMenu(CTestPlayer& player, i32 id)
{
	if (!player.ChooseMenuItem(id))
	{
		player.Fail("the editor's menu did not offer item " + std::to_string(id) + ":\n" +
					player.Query("Query.Windows"));
		return false;
	}
	return true;
}

/** Types @p text (lower-case letters and digits) where the keyboard's focus is. */
void Type(CTestPlayer& player, const std::string& text)
{
	for (const char c : text)
	{
		player.PressKey(c >= 'a' && c <= 'z' ? SDL_SCANCODE_A + (c - 'a')
											 : (c == '0' ? SDL_SCANCODE_0 : SDL_SCANCODE_1 + (c - '1')));
	}
}

/** Empties the edit box @p id by a click into it and Backspace over its text, then types @p text. */
void Retype(CTestPlayer& player, i32 id, const std::string& text)
{
	(void)player.ClickControl(id);
	(void)player.PressKey(SDL_SCANCODE_END);
	for (size_t n = player.Control(id).text.size() + 2; n > 0; --n)
	{
		player.PressKey(SDL_SCANCODE_BACKSPACE);
	}
	Type(player, text);
}

/** A place of the 3D view over the ground: the first of a few places where the pointer picks a cell. */
std::pair<i32, i32> GroundPlace(CTestPlayer& player)
{
	for (const auto& [x, y] : {std::pair{512, 330}, std::pair{400, 300}, std::pair{600, 260}, std::pair{512, 200}})
	{
		(void)player.MoveTo(x, y);
		(void)player.WaitFrames(3);
		if (player.CellUnderPointer().first >= 0)
		{
			return {x, y};
		}
	}
	return {-1, -1};
}

/** Clicks the shown row of list (or open combo box) @p id that reads @p text; false, with the finding, without one. */
bool ClickRow(CTestPlayer& player, i32 id, const std::string& text)
{
	SShownControl row;
	const auto shown = [&]
	{
		std::istringstream in(player.Query("Query.Windows"));
		for (std::string line; std::getline(in, line);)
		{
			std::istringstream words(line);
			std::string kind;
			i32 index = -1;
			if (words >> kind >> row.id >> index >> row.left >> row.top >> row.right >> row.bottom && kind == "row" &&
				row.id == id && std::getline(words, row.text) && row.text == " " + text)
			{
				return true;
			}
		}
		return false;
	};
	if (!player.WaitFor(shown, 5))
	{
		player.Fail("list " + std::to_string(id) + " shows no row \"" + text + "\":\n" + player.Query("Query.Windows"));
		return false;
	}
	(void)player.MoveTo((row.left + row.right) / 2, (row.top + row.bottom) / 2);
	player.Click(1);
	return true;
}

void PlayEditorToASavedLevel(CTestPlayer& player)
{
	if (!player.WaitFor([&] { return Shown(player, MainMenuEditor); }, 30))
	{
		player.Fail("the main menu shows no Map editor:\n" + player.Query("Query.Windows"));
		return;
	}
	(void)player.ClickControl(MainMenuEditor);
	if (!player.WaitFor([&] { return player.GameMode() == 3 && ReadLevel(player).shown; }, 30))
	{
		player.Fail("Map editor did not start the editor: " + player.Query("Query.Screen"));
		return;
	}
	(void)player.WaitFrames(5);

	// The arrow keys move the view.
	{
		const SShownCamera before = player.Camera();
		(void)player.MoveTo(512, 330);
		for (i32 i = 0; i < 8; ++i)
		{
			player.PressKey(SDL_SCANCODE_UP);
		}
		(void)player.WaitFrames(5);
		const SShownCamera after = player.Camera();
		if (!after.shown || (after.x == before.x && after.y == before.y))
		{
			player.Fail("the arrow keys did not move the editor's view: " + player.Query("Query.Camera"));
		}
	}

	// New level: its dialog shown, medium size and the spring surface chosen, a name typed.
	if (!ChooseFromEditorMenu(player, MenuNew) || !player.WaitFor([&] { return Shown(player, NewMedium); }, 10))
	{
		player.Fail("New level showed no dialog:\n" + player.Query("Query.Windows"));
		return;
	}
	Keep("editor-new-level");
	(void)player.ClickControl(NewMedium);
	(void)player.ClickControl(NewSpring);
	Retype(player, LevelNameBox, "made1");
	(void)player.ClickControl(DialogOk);
	if (!player.WaitFor([&] { return ReadLevel(player).cells == "level cells 0 0 160 160"; }, 10))
	{
		player.Fail("the new level is not the medium one: " + ReadLevel(player).text);
		return;
	}

	// The panel and its pages.
	if (Tabs(player).empty())
	{
		(void)player.ClickControl(TopBarPanel);
		(void)player.WaitFor([&] { return Tabs(player).size() >= 7; }, 10);
	}
	if (Tabs(player).size() < 7)
	{
		player.Fail("the Panel button showed no editor pages:\n" + player.Query("Query.Windows"));
		return;
	}
	// The Panel button hides the pages and shows them again (it showed only its tool tip).
	for (const bool shown : {false, true})
	{
		(void)player.ClickControl(TopBarPanel);
		if (!player.WaitFor([&] { return Tabs(player).empty() != shown; }, 10))
		{
			player.Fail(std::string("the Panel button did not ") + (shown ? "show" : "hide") + " the pages:\n" +
						player.Query("Query.Windows"));
			return;
		}
	}
	const auto [gx, gy] = GroundPlace(player);
	if (gx < 0)
	{
		player.Fail("no ground under the view's middle: " + player.Query("Query.Pointer"));
		return;
	}
	// Each page's tool, its stroke on the ground, and the change it made read back.
	struct SToolUse
	{
		const char* what;
		i32 page;
		i32 button;
		bool (*changed)(const SLevelFacts& before, const SLevelFacts& after);
	};
	const SToolUse uses[] = {
		{"the grass texture", 0, TextureGrass,
		 [](const SLevelFacts& b, const SLevelFacts& a) { return a.kinds != b.kinds; }},
		{"the cone", 1, ShapeCone, [](const SLevelFacts& b, const SLevelFacts& a) { return a.heights != b.heights; }},
		{"resources", 3, Resources,
		 [](const SLevelFacts& b, const SLevelFacts& a) { return a.resources > b.resources; }},
		{"water", 3, Water, [](const SLevelFacts& b, const SLevelFacts& a) { return a.water > b.water; }},
		{"the first tunnel variant", 4, TunnelVariant, nullptr},
		{"a single tunnel", 4, TunnelSingle,
		 [](const SLevelFacts& b, const SLevelFacts& a) { return a.tunnels > b.tunnels; }},
	};
	i32 row = 0;
	for (const SToolUse& use : uses)
	{
		if (!ShowPage(player, use.page) || !player.ClickControl(use.button))
		{
			player.Fail(std::string("no button for ") + use.what + ":\n" + player.Query("Query.Windows"));
			continue;
		}
		if (!use.changed)
		{
			continue; // a choice for the next tool
		}
		const SLevelFacts before = ReadLevel(player);
		// Each stroke on ground of its own, so that one tool's change does not hide the next one's.
		Stroke(player, gx - 120 + 50 * (row % 5), gy - 40 + 60 * (row / 5));
		++row;
		if (!player.WaitFor([&] { return use.changed(before, ReadLevel(player)); }, 5))
		{
			player.Fail(std::string(use.what) + " changed nothing: " + ReadLevel(player).text);
		}
	}
	Keep("editor-tools");
	// The generator's Perlin relief over the whole level.
	{
		const SLevelFacts before = ReadLevel(player);
		if (ShowPage(player, 5) && player.ClickControl(Perlin) &&
			!player.WaitFor([&] { return ReadLevel(player).heights != before.heights; }, 10))
		{
			player.Fail("Perlin changed no height: " + ReadLevel(player).text);
		}
	}
	// Start points on the objects page: its kind "Starting points" chosen in the combo box's list, then player 0's
	// and, after Next, player 1's set by clicks on the ground.
	if (ShowPage(player, 2) && player.ClickControl(KindCombo))
	{
		if (!ClickRow(player, KindCombo, "Starting points"))
		{
			return;
		}
		(void)player.WaitFrames(3);
		for (i32 n = 0; n < 2; ++n)
		{
			if (n == 1)
			{
				(void)player.ClickControl(PlayerNext);
			}
			// A click as a hand makes it, the button held for a few frames.
			(void)player.DragPast(gx - 100 + 200 * n, gy + 60, gx - 99 + 200 * n, gy + 60, 1, 3);
			(void)player.WaitFrames(4);
		}
		const SLevelFacts facts = ReadLevel(player);
		if (facts.starts.size() < 2)
		{
			player.Fail("two start points were not set: " + facts.text + "\n" + player.Query("Query.Windows"));
		}
	}
	(void)player.MoveTo(1020, 760);
}

class EditorScenario : public testing::TestWithParam<EPlayDriver>
{
};

// Main menu, Map editor, New level, each page's tools on the new level, Level properties, Save as, the editor left by
// End and started again, Open of the saved level (as it was saved), and the skirmish set-up listing it.
TEST_P(EditorScenario, ALevelMadeWithEveryPageIsSavedOpenedAgainAndListedForASkirmish)
{
	ASSERT_EQ(PlayHarnessProblem(EPlayInput::eX), "") << "the harness cannot run";
	const std::string findings = PlayProgram(
		GetParam(), {},
		[](CTestPlayer& player)
		{
			PlayEditorToASavedLevel(player);
			if (!player.findings.empty())
			{
				return;
			}
			// Start points: the objects page's kind "Starting points", player 0 and player 1 set by clicks.
			// Level properties: the name changed.
			if (!ChooseFromEditorMenu(player, MenuProperties) ||
				!player.WaitFor([&] { return Shown(player, LevelNameBox); }, 10))
			{
				player.Fail("Level properties showed no dialog:\n" + player.Query("Query.Windows"));
				return;
			}
			Keep("editor-properties");
			Retype(player, LevelNameBox, "made2");
			(void)player.ClickControl(DialogOk);
			if (!player.WaitFor([&] { return ReadLevel(player).name == "made2"; }, 10))
			{
				player.Fail("Level properties did not rename the level: " + ReadLevel(player).text);
			}
			const SLevelFacts saved = ReadLevel(player);
			// Save as.
			if (!ChooseFromEditorMenu(player, MenuSaveAs) ||
				!player.WaitFor([&] { return Shown(player, SaveAsName); }, 10))
			{
				player.Fail("Save as showed no dialog:\n" + player.Query("Query.Windows"));
				return;
			}
			Retype(player, SaveAsName, "made3");
			(void)player.ClickControl(DialogOk);
			if (!player.WaitFor([&] { return !Shown(player, SaveAsName); }, 10))
			{
				player.Fail("Save as stayed open:\n" + player.Query("Query.Windows"));
				return;
			}
			// End, the editor again, Open.
			if (!ChooseFromEditorMenu(player, MenuEnd) || !player.WaitFor([&] { return Shown(player, QuestionYes); }))
			{
				player.Fail("End asked nothing:\n" + player.Query("Query.Windows"));
				return;
			}
			(void)player.ClickControl(QuestionYes);
			if (!player.WaitFor([&] { return Shown(player, MainMenuEditor); }, 30))
			{
				player.Fail("End did not lead back to the main menu:\n" + player.Query("Query.Windows"));
				return;
			}
			(void)player.ClickControl(MainMenuEditor);
			if (!player.WaitFor([&] { return player.GameMode() == 3 && ReadLevel(player).shown; }, 30) ||
				!ChooseFromEditorMenu(player, MenuOpen) || !player.WaitFor([&] { return Shown(player, OpenList); }, 10))
			{
				player.Fail("Open showed no dialog:\n" + player.Query("Query.Windows"));
				return;
			}
			// Listed by its file name, as the dialog first sorts.
			if (!ClickRow(player, OpenList, "made3"))
			{
				return;
			}
			(void)player.ClickControl(DialogOk);
			if (!player.WaitFor([&] { return ReadLevel(player).name == "made2"; }, 20))
			{
				player.Fail("Open did not open the saved level: " + ReadLevel(player).text);
				return;
			}
			const SLevelFacts opened = ReadLevel(player);
			if (opened.cells != saved.cells || opened.heights != saved.heights || opened.water != saved.water ||
				opened.kinds != saved.kinds || opened.resources != saved.resources || opened.tunnels != saved.tunnels ||
				opened.scenery != saved.scenery || opened.starts != saved.starts)
			{
				player.Fail("the opened level is not as saved:\n" + saved.text + "---\n" + opened.text);
			}
			// The skirmish set-up lists it.
			if (!ChooseFromEditorMenu(player, MenuEnd) || !player.WaitFor([&] { return Shown(player, QuestionYes); }))
			{
				return;
			}
			(void)player.ClickControl(QuestionYes);
			if (!player.WaitFor([&] { return Shown(player, MainMenuSkirmish); }, 30))
			{
				player.Fail("End did not lead back to the main menu:\n" + player.Query("Query.Windows"));
				return;
			}
			(void)player.ClickControl(MainMenuSkirmish);
			if (!player.WaitFor([&] { return Shown(player, ProfileNewName); }, 10))
			{
				player.Fail("the profile page is not shown:\n" + player.Query("Query.Windows"));
				return;
			}
			(void)player.ClickControl(ProfileNewName);
			Type(player, "ab");
			(void)player.ClickControl(ProfileEnter);
			if (!player.WaitFor([&] { return Shown(player, SetupLevelList); }, 10))
			{
				player.Fail("the set-up is not shown:\n" + player.Query("Query.Windows"));
				return;
			}
			const std::string rows = player.Query("Query.Windows");
			if (rows.find("item " + std::to_string(SetupLevelList) + " ") == std::string::npos ||
				(rows.find(" made2\n") == std::string::npos && rows.find(" made3\n") == std::string::npos))
			{
				player.Fail("the skirmish set-up does not list the saved level:\n" + rows);
			}
		},
		nullptr, EPlayInput::eX);
	EXPECT_EQ(findings, "");
}

INSTANTIATE_TEST_SUITE_P(Drivers, EditorScenario,
						 testing::Values(EPlayDriver::eOpenGL, EPlayDriver::eDirect3D, EPlayDriver::eGlide),
						 [](const testing::TestParamInfo<EPlayDriver>& info)
						 { return std::string(PlayDriverName(info.param)); });

} // namespace editorplay
