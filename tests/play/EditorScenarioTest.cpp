// The map editor in a player's hands, by the window system's own mouse and keyboard: from the main menu to a new
// level shaped and its slopes limited, each page's tools used on the first level (read back through "Query.Level"
// after each tool), and in other runs a level saved, renamed and saved again, the editor left and opened again on
// that level and the skirmish set-up listing it; the views, reliefs and minimap; the objects page's points and units.
// Each run is short: its steps wait on the program's state, never on the clock.
#include "PlayHarness.h"

#include <array>
#include <cstdlib>
#include <functional>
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
constexpr i32 MenuSave = 40324;
constexpr i32 MenuSaveAs = 40359;
constexpr i32 MenuProperties = 40355;
constexpr i32 MenuOptions = 8201;
constexpr i32 MenuEnd = 8202;
/** The options dialog's Light cones check box (on its first page). */
constexpr i32 OptionsLightCones = 9239;
constexpr i32 QuestionYes = 6;
/** The level dialogs: OK, the new level's medium size and desert surface, the name boxes, the open dialog's list. */
constexpr i32 DialogOk = 1;
constexpr i32 NewMedium = 1048;
constexpr i32 NewDesert = 1141;
constexpr i32 LevelNameBox = 1131;
constexpr i32 SaveAsName = 1132;
constexpr i32 PropertiesFileName = 1132;
constexpr i32 OpenList = 1130;
/** The top bar's Panel button. */
constexpr i32 TopBarPanel = 8449;
/** Tools of the panel's pages. */
constexpr i32 TextureGrass = 1244;
constexpr i32 ShapeCone = 1073;
constexpr i32 ShapeCrack = 1081;
constexpr i32 SmoothAll = 1236;
constexpr i32 PlayerPrevious = 1281;
constexpr i32 PlayerNext = 1282;
constexpr i32 KindCombo = 1323;
constexpr i32 ObjectList = 1320;
constexpr i32 Resources = 1248;
constexpr i32 Water = 1267;
constexpr i32 TreesFirst = 1262;
constexpr i32 StonesSecond = 1258;
constexpr i32 TunnelVariant = 1213;
constexpr i32 TunnelSingle = 1229;
constexpr i32 Perlin = 1306;
constexpr i32 CategoryCombo = 1322;
constexpr i32 PlayersDialog = 1327;
/** The players dialog's Delete box of player 0 (of player n: + n). */
constexpr i32 PlayersDelete = 1376;
constexpr i32 WreckFirst = 1286;
constexpr i32 Spectral = 1304;
constexpr i32 Noise = 1318;
constexpr i32 Invert = 1303;
constexpr i32 AddTextures = 1302;
constexpr i32 AltitudeUndo = 1321;
constexpr i32 ViewMargin = 1308;
constexpr i32 ViewEditor = 1309;
constexpr i32 ViewGame = 1310;
/** The top bar's Map and Tunnels buttons and the map window's minimap. */
constexpr i32 TopBarMap = 8448;
constexpr i32 TopBarTunnels = 8453;
constexpr i32 Minimap = 8463;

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
	i32 marks = 0;
	/** The minimap shows this level, for player minimapPlayer (-1 none). */
	bool onMinimap = false;
	i32 minimapPlayer = -1;
	std::vector<std::string> starts;
	/** Edges between neighbouring corners that rise more than the slope limit lets them. */
	i32 steep = -1;
	std::string terrain;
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
		else if (kind == "terrain")
		{
			words >> facts.terrain;
		}
		else if (kind == "marks")
		{
			words >> facts.marks;
		}
		else if (kind == "minimap")
		{
			std::string word;
			i32 shown = 0;
			words >> word >> shown >> word >> facts.minimapPlayer;
			facts.onMinimap = shown == 1;
		}
		else if (kind == "slopes")
		{
			std::string word;
			words >> word >> facts.steep;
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
	// A second click when the first did not bring the page up (as a hand clicks again on a busy machine), on the
	// tab where it stands then.
	for (i32 attempt = 0; attempt < 2; ++attempt)
	{
		const std::vector<STab> now = attempt == 0 ? tabs : Tabs(player);
		if (index >= static_cast<i32>(now.size()))
		{
			break;
		}
		const STab& tab = now[static_cast<size_t>(index)];
		(void)player.MoveTo((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
		player.Click(1);
		if (player.WaitFor(
				[&]
				{
					const std::vector<STab> now = Tabs(player);
					return index < static_cast<i32>(now.size()) && now[static_cast<size_t>(index)].current;
				},
				5))
		{
			return true;
		}
	}
	return false;
}

/** A press of the left button at (@p x, @p y) of the view, dragged a little to the right and released there. */
void Stroke(CTestPlayer& player, i32 x, i32 y)
{
	(void)player.DragPast(x, y, x + 24, y + 6, 1, 3);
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

/** Clicks the shown row of list (or open combo box) @p id that reads @p text (any row: the first, with "");
 * false, with the finding, without one. */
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
				row.id == id && std::getline(words, row.text) && (text.empty() || row.text == " " + text))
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

/**
 * Main menu, Map editor, the arrow keys moving its view, New level (medium, the desert surface, a name), the Panel
 * button hiding and showing the pages; answers a place of the view over the new level's ground, (-1, -1) with a
 * finding when one step failed.
 */
/** Main menu, Map editor: false, with the finding, when the editor did not start. */
bool StartEditorFromMenu(CTestPlayer& player)
{
	if (!player.WaitFor([&] { return Shown(player, MainMenuEditor); }, 30))
	{
		player.Fail("the main menu shows no Map editor:\n" + player.Query("Query.Windows"));
		return false;
	}
	(void)player.ClickControl(MainMenuEditor);
	if (!player.WaitFor([&] { return player.GameMode() == 3 && ReadLevel(player).shown; }, 30))
	{
		player.Fail("Map editor did not start the editor: " + player.Query("Query.Screen"));
		return false;
	}
	(void)player.WaitFrames(5);
	return true;
}

/** The editor's pages shown (by the Panel button when they are not) and standing still; answers a place of the view
 * over the ground, (-1, -1) with a finding without one. */
std::pair<i32, i32> ShowPanelOverGround(CTestPlayer& player)
{
	if (Tabs(player).empty())
	{
		(void)player.ClickControl(TopBarPanel);
		(void)player.WaitFor([&] { return Tabs(player).size() >= 7; }, 10);
	}
	if (Tabs(player).size() < 7)
	{
		player.Fail("the Panel button showed no editor pages:\n" + player.Query("Query.Windows"));
		return {-1, -1};
	}
	// The panel slides in: its tabs take clicks once they stand still.
	const auto settled = [&]
	{
		const std::vector<STab> before = Tabs(player);
		(void)player.WaitFrames(3);
		const std::vector<STab> after = Tabs(player);
		return !before.empty() && before.size() == after.size() && before[0].top == after[0].top;
	};
	(void)player.WaitFor(settled, 10);
	const auto [gx, gy] = GroundPlace(player);
	if (gx < 0)
	{
		player.Fail("no ground under the view's middle: " + player.Query("Query.Pointer"));
	}
	return {gx, gy};
}

std::pair<i32, i32> OpenEditorOnANewLevel(CTestPlayer& player)
{
	if (!StartEditorFromMenu(player))
	{
		return {-1, -1};
	}

	// The arrow keys move the view.
	{
		const SShownCamera before = player.Camera();
		(void)player.MoveTo(512, 330);
		for (i32 i = 0; i < 3; ++i)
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

	// New level: its dialog shown, medium size and the desert surface chosen (a terrain set of its own), a name typed.
	if (!ChooseFromEditorMenu(player, MenuNew) || !player.WaitFor([&] { return Shown(player, NewMedium); }, 10))
	{
		player.Fail("New level showed no dialog:\n" + player.Query("Query.Windows"));
		return {-1, -1};
	}
	Keep("editor-new-level");
	(void)player.ClickControl(NewMedium);
	(void)player.ClickControl(NewDesert);
	Retype(player, LevelNameBox, "made1");
	(void)player.ClickControl(DialogOk);
	if (!player.WaitFor([&] { return ReadLevel(player).cells == "level cells 0 0 160 160"; }, 10))
	{
		player.Fail("the new level is not the medium one: " + ReadLevel(player).text);
		return {-1, -1};
	}
	if (ReadLevel(player).terrain != "TEREN5")
	{
		player.Fail("the new level is not on the desert terrain set: " + ReadLevel(player).text);
	}

	// The panel and its pages; the Panel button hides the pages and shows them again (it showed only its tool tip).
	if (ShowPanelOverGround(player).first < 0)
	{
		return {-1, -1};
	}
	for (const bool shown : {false, true})
	{
		(void)player.ClickControl(TopBarPanel);
		if (!player.WaitFor([&] { return Tabs(player).empty() != shown; }, 10))
		{
			player.Fail(std::string("the Panel button did not ") + (shown ? "show" : "hide") + " the pages:\n" +
						player.Query("Query.Windows"));
			return {-1, -1};
		}
	}
	return ShowPanelOverGround(player);
}

/** A tool of a page: its button, and what its stroke on the ground changes (none: a choice for the next tool). */
struct SToolUse
{
	const char* what;
	i32 page;
	i32 button;
	bool (*changed)(const SLevelFacts& before, const SLevelFacts& after);
};

bool SceneryAdded(const SLevelFacts& b, const SLevelFacts& a)
{
	return a.scenery > b.scenery;
}

/** Each tool of @p uses chosen on its page and stroked on ground of its own near (@p gx, @p gy), its change read. */
void UseTools(CTestPlayer& player, i32 gx, i32 gy, const std::vector<SToolUse>& uses)
{
	i32 row = 0;
	for (const SToolUse& use : uses)
	{
		const std::vector<STab> tabs = Tabs(player);
		const bool inFront = use.page < static_cast<i32>(tabs.size()) && tabs[static_cast<size_t>(use.page)].current;
		if ((!inFront && !ShowPage(player, use.page)) || !player.ClickControl(use.button))
		{
			player.Fail(std::string("no button for ") + use.what + ":\n" + player.Query("Query.Windows"));
			continue;
		}
		if (!use.changed)
		{
			continue;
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
}

/** Chooses the objects page's kind @p kind (a row of its kind box); false, with the finding, when it could not. */
bool ChooseObjectKind(CTestPlayer& player, const std::string& kind)
{
	if (!ShowPage(player, 2) || !player.ClickControl(KindCombo) || !ClickRow(player, KindCombo, kind))
	{
		return false;
	}
	(void)player.WaitFrames(3);
	return true;
}

/** The objects page's kind "Starting points", then player 0's and, after Next, player 1's set by clicks. */
void SetTwoStartPoints(CTestPlayer& player, i32 gx, i32 gy)
{
	if (!ChooseObjectKind(player, "Starting points"))
	{
		return;
	}
	// The player buttons say which way they step (they were blank).
	if (player.Control(PlayerPrevious).text != "<" || player.Control(PlayerNext).text != ">")
	{
		player.Fail("the player buttons read \"" + player.Control(PlayerPrevious).text + "\" and \"" +
					player.Control(PlayerNext).text + "\"");
	}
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

/** Ends the editor by its menu's End and the question's Yes; false, with the finding, without the main menu. */
bool EndEditor(CTestPlayer& player, i32 mainMenuButton)
{
	if (!ChooseFromEditorMenu(player, MenuEnd) || !player.WaitFor([&] { return Shown(player, QuestionYes); }))
	{
		player.Fail("End asked nothing:\n" + player.Query("Query.Windows"));
		return false;
	}
	(void)player.ClickControl(QuestionYes);
	if (!player.WaitFor([&] { return Shown(player, mainMenuButton); }, 30))
	{
		player.Fail("End did not lead back to the main menu:\n" + player.Query("Query.Windows"));
		return false;
	}
	return true;
}

/** The camera's farthest distance and border margin, as "Query.Camera" prints them after the camera. */
struct SCameraLimits
{
	float maxDistance = 0.0f;
	i32 margin = -1;
	i32 layer = -1;
};

SCameraLimits CameraLimits(CTestPlayer& player)
{
	std::istringstream in(player.Query("Query.Camera"));
	SCameraLimits limits;
	for (std::string word; in >> word;)
	{
		if (word == "maxdistance")
		{
			in >> limits.maxDistance;
		}
		else if (word == "margin")
		{
			in >> limits.margin;
		}
		else if (word == "layer")
		{
			in >> limits.layer;
		}
	}
	return limits;
}

/** A click as a hand makes it at (@p x, @p y), the button held for a few frames, and the level's change waited for;
 * false, with the finding, when @p changed did not come. */
bool ClickChanges(CTestPlayer& player, i32 x, i32 y, const char* what,
				  bool (*changed)(const SLevelFacts& before, const SLevelFacts& after))
{
	const SLevelFacts before = ReadLevel(player);
	(void)player.DragPast(x, y, x + 1, y, 1, 3);
	if (!player.WaitFor([&] { return changed(before, ReadLevel(player)); }, 5))
	{
		player.Fail(std::string(what) + " changed nothing: " + ReadLevel(player).text + "\n" +
					player.Query("Query.Windows"));
		return false;
	}
	return true;
}

/** A button of page @p page clicked and the level's change waited for; false, with the finding, without it. */
bool ButtonChanges(CTestPlayer& player, i32 page, i32 button, const char* what,
				   bool (*changed)(const SLevelFacts& before, const SLevelFacts& after))
{
	const SLevelFacts before = ReadLevel(player);
	if (!ShowPage(player, page) || !player.ClickControl(button))
	{
		player.Fail(std::string("no button for ") + what + ":\n" + player.Query("Query.Windows"));
		return false;
	}
	if (!player.WaitFor([&] { return changed(before, ReadLevel(player)); }, 10))
	{
		player.Fail(std::string(what) + " changed nothing: " + ReadLevel(player).text);
		return false;
	}
	return true;
}

bool HeightsChanged(const SLevelFacts& b, const SLevelFacts& a)
{
	return a.heights != b.heights;
}

/** The map window shown by the top bar's Map button, the minimap showing the editor's level, and a right click on
 * its top left corner bringing the view there. */
void MoveTheViewByTheMinimap(CTestPlayer& player)
{
	if (!Shown(player, Minimap))
	{
		(void)player.ClickControl(TopBarMap);
	}
	// The map window slides in: the minimap takes clicks once it stands still.
	SShownControl map;
	const bool standing = player.WaitFor(
		[&]
		{
			const SShownControl before = player.Control(Minimap);
			(void)player.WaitFrames(3);
			map = player.Control(Minimap);
			return map.window >= 0 && map.left >= 0 && map.left == before.left && map.top == before.top;
		},
		30);
	if (!standing)
	{
		player.Fail("the Map button showed no minimap:\n" + player.Query("Query.Windows"));
		return;
	}
	const SLevelFacts facts = ReadLevel(player);
	if (!facts.onMinimap || facts.minimapPlayer < 0)
	{
		player.Fail("the minimap does not show the editor's level for its player: " + facts.text);
	}
	const SShownCamera before = player.Camera();
	(void)player.MoveTo(map.left + (map.right - map.left) / 5, map.top + (map.bottom - map.top) / 5);
	player.Click(3);
	if (!player.WaitFor(
			[&]
			{
				const SShownCamera after = player.Camera();
				return after.shown && after.x < before.x - 4.0f && after.y < before.y - 4.0f;
			},
			5))
	{
		player.Fail("a right click on the minimap's top left did not move the view there: " +
					player.Query("Query.Camera"));
	}
	Keep("editor-minimap");
}

/** The top bar's Tunnels button takes the view to the tunnel level and back. */
void ViewTheTunnels(CTestPlayer& player)
{
	for (const i32 layer : {1, 0})
	{
		if (!player.ClickControl(TopBarTunnels) ||
			!player.WaitFor([&] { return CameraLimits(player).layer == layer; }, 5))
		{
			player.Fail(std::string("the Tunnels button did not show the ") + (layer ? "tunnels" : "surface") + ": " +
						player.Query("Query.Camera") + player.Query("Query.Windows"));
			return;
		}
	}
}

/** The View page: the editor's camera lets the view go farther, the game's takes it back, the margin switch. */
void UseTheViewPresets(CTestPlayer& player)
{
	const struct
	{
		i32 button;
		const char* what;
		bool (*holds)(const SCameraLimits&);
	} steps[] = {
		{ViewEditor, "the editor's camera", [](const SCameraLimits& l) { return l.maxDistance > 39.0f; }},
		{ViewGame, "the game's camera", [](const SCameraLimits& l) { return l.maxDistance < 17.0f; }},
		{ViewMargin, "the margin switch off", [](const SCameraLimits& l) { return l.margin == 0; }},
		{ViewMargin, "the margin switch on", [](const SCameraLimits& l) { return l.margin == 1; }},
	};
	for (const auto& step : steps)
	{
		if (!ShowPage(player, 6) || !player.ClickControl(step.button) ||
			!player.WaitFor([&] { return step.holds(CameraLimits(player)); }, 5))
		{
			player.Fail(std::string(step.what) + " did not take: " + player.Query("Query.Camera"));
		}
	}
}

/** The Generator page's other reliefs, the inverted relief and its undo, the added textures. */
void UseTheReliefButtons(CTestPlayer& player)
{
	(void)ButtonChanges(player, 5, Spectral, "the spectral relief", HeightsChanged);
	(void)ButtonChanges(player, 5, Noise, "the noise relief", HeightsChanged);
	const SLevelFacts noisy = ReadLevel(player);
	(void)ButtonChanges(player, 5, Invert, "the inverted relief", HeightsChanged);
	// The undo takes the relief back to before the last generator ran, the noise's.
	(void)ButtonChanges(player, 5, AltitudeUndo, "the relief's undo", HeightsChanged);
	if (ReadLevel(player).heights == noisy.heights)
	{
		player.Fail("the undo left the noise relief: " + ReadLevel(player).text);
	}
	(void)ButtonChanges(player, 5, AddTextures, "the added textures",
						[](const SLevelFacts& b, const SLevelFacts& a) { return a.kinds != b.kinds; });
}

/** The slope limit: the crack shape's first point, set by a click with Left Shift held, sinks a corner far below its
 * neighbours; the key S limits the slopes again, and after a second crack so does the Altitudes page's Smooth all. */
void LimitTheSlopes(CTestPlayer& player, i32 gx, i32 gy)
{
	if (!ShowPage(player, 1) || !player.ClickControl(ShapeCrack))
	{
		player.Fail("no crack shape:\n" + player.Query("Query.Windows"));
		return;
	}
	for (const bool byKey : {true, false})
	{
		const i32 x = gx - 90 + (byKey ? 0 : 180);
		player.HoldKey(SDL_SCANCODE_LSHIFT, true);
		(void)player.DragPast(x, gy - 30, x + 1, gy - 30, 1, 2);
		player.HoldKey(SDL_SCANCODE_LSHIFT, false);
		if (!player.WaitFor([&] { return ReadLevel(player).steep > 0; }, 5))
		{
			player.Fail("a crack left no slope steeper than the limit: " + ReadLevel(player).text);
			return;
		}
		if (byKey)
		{
			player.PressKey(SDL_SCANCODE_S);
		}
		else if (!player.ClickControl(SmoothAll))
		{
			return;
		}
		if (!player.WaitFor([&] { return ReadLevel(player).steep == 0; }, 10))
		{
			player.Fail(std::string(byKey ? "the key S" : "Smooth all") +
						" left steep slopes: " + ReadLevel(player).text);
		}
	}
}

/** On the objects page: a mark point, an artefact; on the Special page a wreck; each read back. */
void PlaceMarkerArtefactAndWreck(CTestPlayer& player, i32 gx, i32 gy)
{
	if (ChooseObjectKind(player, "Markers"))
	{
		(void)ClickChanges(player, gx - 80, gy + 60, "a mark point",
						   [](const SLevelFacts& b, const SLevelFacts& a) { return a.marks > b.marks; });
	}
	if (ChooseObjectKind(player, "Artefacts") && ClickRow(player, ObjectList, ""))
	{
		(void)ClickChanges(player, gx, gy + 60, "an artefact", SceneryAdded);
	}
	if (!ShowPage(player, 3) || !player.ClickControl(WreckFirst))
	{
		player.Fail("no wreck button:\n" + player.Query("Query.Windows"));
		return;
	}
	(void)ClickChanges(player, gx + 80, gy + 60, "a wreck", SceneryAdded);
}

/** The players dialog ("?" on the objects page) deleting player 1: its start point goes. */
void DeleteAPlayerInTheDialog(CTestPlayer& player)
{
	if (!ShowPage(player, 2) || !player.ClickControl(PlayersDialog) ||
		!player.WaitFor([&] { return Shown(player, PlayersDelete + 1); }, 10))
	{
		player.Fail("the players dialog did not show player 1:\n" + player.Query("Query.Windows"));
		return;
	}
	(void)player.ClickControl(PlayersDelete + 1);
	(void)player.ClickControl(DialogOk);
	if (!player.WaitFor([&] { return ReadLevel(player).starts.size() == 1; }, 10))
	{
		player.Fail("the players dialog did not delete player 1: " + ReadLevel(player).text);
	}
}

/** A side's unit: the objects page's side box on the first side, its kind Units, the list's first row, a click. */
void PlaceASidesUnit(CTestPlayer& player, i32 gx, i32 gy)
{
	if (!ShowPage(player, 2) || !player.ClickControl(CategoryCombo) || !ClickRow(player, CategoryCombo, "Commonwealth"))
	{
		return;
	}
	if (!player.WaitFor([&] { return player.Control(CategoryCombo).text == "Commonwealth"; }, 5))
	{
		player.Fail("the side box did not take the first side:\n" + player.Query("Query.Windows"));
		return;
	}
	if (ChooseObjectKind(player, "Units") && ClickRow(player, ObjectList, ""))
	{
		(void)ClickChanges(player, gx + 60, gy - 40, "a side's unit",
						   [](const SLevelFacts& b, const SLevelFacts& a) { return a.objects > b.objects; });
	}
}

class EditorScenario : public testing::TestWithParam<EPlayDriver>
{
protected:
	/** Main menu, Map editor on its first level, the pages shown; then @p steps with a place over the ground. Answers
	 * the findings. */
	static std::string PlayOnTheFirstLevel(const std::function<void(CTestPlayer&, i32 gx, i32 gy)>& steps)
	{
		return PlayProgram(
			GetParam(), {},
			[&](CTestPlayer& player)
			{
				if (!StartEditorFromMenu(player))
				{
					return;
				}
				const auto [gx, gy] = ShowPanelOverGround(player);
				if (gx >= 0)
				{
					steps(player, gx, gy);
				}
			},
			nullptr, EPlayInput::eX);
	}
};

// The Tunnels button's view of the tunnel level, the View page's cameras and margin, the Generator page's remaining
// reliefs, undo and textures, and the minimap showing the editor's level, a right click on it moving the view.
TEST_P(EditorScenario, MinimapViewsAndReliefs)
{
	ASSERT_EQ(PlayHarnessProblem(EPlayInput::eX), "") << "the harness cannot run";
	EXPECT_EQ(PlayOnTheFirstLevel(
				  [](CTestPlayer& player, i32, i32)
				  {
					  ViewTheTunnels(player);
					  UseTheViewPresets(player);
					  UseTheReliefButtons(player);
					  // Last: beside the minimap the panel is narrower, its pages laid out anew.
					  MoveTheViewByTheMinimap(player);
				  }),
			  "");
}

// A mark point, an artefact and a wreck placed, two start points and the players dialog deleting the second player,
// and a side's unit placed through the side box.
TEST_P(EditorScenario, MarkersArtefactsWrecksPlayersAndUnits)
{
	ASSERT_EQ(PlayHarnessProblem(EPlayInput::eX), "") << "the harness cannot run";
	EXPECT_EQ(PlayOnTheFirstLevel(
				  [](CTestPlayer& player, i32 gx, i32 gy)
				  {
					  PlaceMarkerArtefactAndWreck(player, gx, gy);
					  SetTwoStartPoints(player, gx, gy);
					  DeleteAPlayerInTheDialog(player);
					  PlaceASidesUnit(player, gx, gy);
					  Keep("editor-placed");
				  }),
			  "");
}

// Main menu, Map editor, the arrow keys, New level on the desert terrain set, the Panel button hiding and showing the
// pages, the grass texture and the cone on the new level, the generator's Perlin relief, and the slopes limited by the
// key S and by Smooth all (the change each made read back).
TEST_P(EditorScenario, ANewLevelIsMadeShapedAndItsSlopesLimited)
{
	ASSERT_EQ(PlayHarnessProblem(EPlayInput::eX), "") << "the harness cannot run";
	const std::string findings = PlayProgram(
		GetParam(), {},
		[](CTestPlayer& player)
		{
			const auto [gx, gy] = OpenEditorOnANewLevel(player);
			if (gx < 0)
			{
				return;
			}
			UseTools(player, gx, gy,
					 {{"the grass texture", 0, TextureGrass,
					   [](const SLevelFacts& b, const SLevelFacts& a) { return a.kinds != b.kinds; }},
					  {"the cone", 1, ShapeCone,
					   [](const SLevelFacts& b, const SLevelFacts& a) { return a.heights != b.heights; }}});
			// The generator's Perlin relief over the whole level.
			(void)ButtonChanges(player, 5, Perlin, "Perlin", HeightsChanged);
			LimitTheSlopes(player, gx, gy);
		},
		nullptr, EPlayInput::eX);
	EXPECT_EQ(findings, "");
}

// On the editor's first level: a building placed from the objects page, each tool of the Special and Tunnels pages
// used (the change each made read back), two start points set, the view moved by the screen's edge, Options.
TEST_P(EditorScenario, EachPagesToolsChangeTheLevel)
{
	ASSERT_EQ(PlayHarnessProblem(EPlayInput::eX), "") << "the harness cannot run";
	EXPECT_EQ(PlayOnTheFirstLevel(
				  [](CTestPlayer& player, i32 gx, i32 gy)
				  {
					  // A neutral building for player 0: the objects page's kind Buildings, the list's first row and a
					  // click on the ground.
					  if (ChooseObjectKind(player, "Buildings") && ClickRow(player, ObjectList, ""))
					  {
						  (void)ClickChanges(player, gx + 40, gy + 110, "a click with a building chosen",
											 [](const SLevelFacts& b, const SLevelFacts& a)
											 { return a.objects > b.objects; });
					  }
					  UseTools(player, gx, gy,
							   {{"the first group of trees", 3, TreesFirst, SceneryAdded},
								{"the second group of stones", 3, StonesSecond, SceneryAdded},
								{"resources", 3, Resources,
								 [](const SLevelFacts& b, const SLevelFacts& a) { return a.resources > b.resources; }},
								{"water", 3, Water,
								 [](const SLevelFacts& b, const SLevelFacts& a) { return a.water > b.water; }},
								{"the first tunnel variant", 4, TunnelVariant, nullptr},
								{"a single tunnel", 4, TunnelSingle,
								 [](const SLevelFacts& b, const SLevelFacts& a) { return a.tunnels > b.tunnels; }}});
					  Keep("editor-tools");
					  SetTwoStartPoints(player, gx, gy);
					  Keep("editor-objects");
					  // The view moved by the screen's left edge.
					  {
						  const std::string before = player.Query("Query.Camera");
						  (void)player.MoveTo(0, 300);
						  if (!player.WaitFor([&] { return player.Query("Query.Camera") != before; }, 5))
						  {
							  player.Fail("the left edge did not move the view: " + before);
						  }
						  (void)player.MoveTo(512, 330);
					  }
					  // Options: the dialog shown over the editor, Escape closes it.
					  if (!ChooseFromEditorMenu(player, MenuOptions) ||
						  !player.WaitFor([&] { return Shown(player, OptionsLightCones); }, 10))
					  {
						  player.Fail("Options showed no dialog:\n" + player.Query("Query.Windows"));
						  return;
					  }
					  player.PressKey(SDL_SCANCODE_ESCAPE);
					  if (!player.WaitFor([&] { return !Shown(player, OptionsLightCones); }, 10))
					  {
						  player.Fail("Escape did not close the options:\n" + player.Query("Query.Windows"));
					  }
				  }),
			  "");
}

// Main menu, Map editor on its first level, trees and two start points set, Save as, Level properties renaming the
// level, Save, the editor left by End and started again, Open of the saved level (as Save wrote it), and the skirmish
// set-up listing it.
TEST_P(EditorScenario, ALevelIsSavedOpenedAgainAndListedForASkirmish)
{
	ASSERT_EQ(PlayHarnessProblem(EPlayInput::eX), "") << "the harness cannot run";
	const std::string findings = PlayProgram(
		GetParam(), {},
		[](CTestPlayer& player)
		{
			if (!StartEditorFromMenu(player))
			{
				return;
			}
			const auto [gx, gy] = ShowPanelOverGround(player);
			if (gx < 0)
			{
				return;
			}
			UseTools(player, gx, gy, {{"the first group of trees", 3, TreesFirst, SceneryAdded}});
			SetTwoStartPoints(player, gx, gy);
			if (!player.findings.empty())
			{
				return;
			}
			// Save as, then Level properties renaming the level and naming its file, then Save: the file Save as wrote
			// takes the new name.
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
			if (!ChooseFromEditorMenu(player, MenuProperties) ||
				!player.WaitFor([&] { return Shown(player, LevelNameBox); }, 10))
			{
				player.Fail("Level properties showed no dialog:\n" + player.Query("Query.Windows"));
				return;
			}
			Keep("editor-properties");
			// The file name Save writes to (Save as leaves it as it was).
			Retype(player, LevelNameBox, "made2");
			Retype(player, PropertiesFileName, "made3");
			(void)player.ClickControl(DialogOk);
			if (!player.WaitFor([&] { return ReadLevel(player).name == "made2"; }, 10))
			{
				player.Fail("Level properties did not rename the level: " + ReadLevel(player).text);
			}
			const SLevelFacts saved = ReadLevel(player);
			if (!ChooseFromEditorMenu(player, MenuSave))
			{
				return;
			}
			(void)player.WaitFrames(5);
			// End, the editor again, Open.
			if (!EndEditor(player, MainMenuEditor))
			{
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
				player.Fail("Open did not open the level as Save wrote it (named made2): " + ReadLevel(player).text);
				return;
			}
			const SLevelFacts opened = ReadLevel(player);
			if (opened.cells != saved.cells || opened.heights != saved.heights || opened.water != saved.water ||
				opened.kinds != saved.kinds || opened.resources != saved.resources || opened.tunnels != saved.tunnels ||
				opened.scenery != saved.scenery || opened.starts != saved.starts || opened.terrain != saved.terrain)
			{
				player.Fail("the opened level is not as saved:\n" + saved.text + "---\n" + opened.text);
			}
			// The skirmish set-up lists it.
			if (!EndEditor(player, MainMenuSkirmish))
			{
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
