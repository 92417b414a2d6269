// A new player's skirmish, played with the desktop's pointer and keys: from the main menu to Highlands against one
// computer player, a building ordered through the builder's panel, the Energy field that follows a finished power
// plant while the game runs, own tanks that destroy an enemy unit, and the end of the game, through the game menu or
// lost with "Mission failed.", which leads to the statistics; their Money page adds up.
#include "PlayHarness.h"
#include "app/GameThread.h"
#include "app/SessionCommands.h"
#include "base/GameClock.h"
#include "world/WorldObject.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

namespace
{
/** Front-end buttons: the main menu's Skirmish, the profile page's new name and Enter, the set-up's Start. */
constexpr i32 MainMenuSkirmish = 0xA1;
constexpr i32 ProfileNewName = 1241;
constexpr i32 ProfileEnter = 0xA3;
constexpr i32 SetupStart = 265;
constexpr i32 SetupLevelList = 1297;
/** The top bar's level name and Energy field. */
constexpr i32 TopBarLevelName = 8452;
constexpr i32 TopBarEnergy = 8465;
/** The first item of the builder's production page. */
constexpr i32 PageFirstItem = 0x6200;
/** The game menu's End, the question's Yes, the statistics' tab control and first value cell. */
constexpr i32 MenuEnd = 8202;
constexpr i32 QuestionYes = 6;
constexpr i32 StatisticsTabs = 24633;
constexpr i32 FirstStatisticsCell = 28160;
/** "Query.Screen"'s mode of a custom game. */
constexpr i32 CustomGameMode = 1;

/** Statistics words: income, spending by purpose, and the units of player p destroyed at UnitsDestroyed + p. */
enum : i32
{
	eIncome = 0,
	eSpent = 4,
	eUnitsDestroyed = 43,
};

bool Shown(CTestPlayer& player, i32 id)
{
	return player.Control(id).window >= 0;
}

/** A player's money and statistics counters, as "Query.Player" prints them. */
struct SFigures
{
	i32 money = 0;
	std::vector<i32> words;

	i32 Word(i32 n) const { return n >= 0 && n < static_cast<i32>(words.size()) ? words[static_cast<size_t>(n)] : 0; }
	/** The Money page's columns: buildings (with walls, modules and their parts), units (with their parts), research,
	 * ammunition, gifts and what was sent off the level. */
	std::vector<i32> Purposes() const
	{
		return {Word(5) + Word(7) + Word(9) + Word(10), Word(6) + Word(11), Word(8), Word(12), Word(13), Word(14)};
	}
};

/** Every player on the local player's level, by number. */
std::map<i32, SFigures> Figures(CTestPlayer& player)
{
	std::map<i32, SFigures> figures;
	std::istringstream in(player.Query("Query.Player"));
	for (std::string line; std::getline(in, line);)
	{
		std::istringstream words(line);
		std::string kind;
		i32 number = -1;
		if (!(words >> kind >> number))
		{
			continue;
		}
		if (kind == "money")
		{
			words >> figures[number].money;
		}
		else if (kind == "statistics")
		{
			i32 first = 0;
			words >> first;
			std::vector<i32>& w = figures[number].words;
			for (i32 value = 0; words >> value;)
			{
				w.resize(std::max(w.size(), static_cast<size_t>(first) + 1));
				w[static_cast<size_t>(first++)] = value;
			}
		}
	}
	return figures;
}

std::string Describe(const std::map<i32, SFigures>& figures)
{
	std::string text;
	for (const auto& [number, f] : figures)
	{
		text += "player " + std::to_string(number) + " money " + std::to_string(f.money) + ":";
		for (const i32 w : f.words)
		{
			text += " " + std::to_string(w);
		}
		text += "\n";
	}
	return text;
}

/** The top bar's control @p id (the information bar uses the same numbers). */
SShownControl TopBarControl(CTestPlayer& player, i32 id)
{
	i32 bar = -2;
	for (const SShownWindow& w : player.Windows())
	{
		bar = w.name == "topbar" ? w.index : bar;
	}
	for (const SShownControl& c : player.Controls())
	{
		if (c.window == bar && c.id == id)
		{
			return c;
		}
	}
	return {};
}

/** Puts down @p definition (with @p parts) by the console near cell (@p x, @p y), trying a few cells around it until
 * a new object of that definition stands there; the object, or one with player -1. */
SShownObject PutDown(CTestPlayer& player, const std::string& definition, const std::string& parts, i32 x, i32 y)
{
	std::vector<std::string> before;
	for (const SShownObject& o : player.Objects())
	{
		before.push_back(o.handle);
	}
	for (const auto& [dx, dy] : {std::pair{0, 0}, {3, 0}, {0, 3}, {-3, 0}, {0, -3}, {4, 4}, {-4, 4}, {4, -4}})
	{
		(void)player.Query(("Two_less_thanks " + std::to_string(x + dx) + ", " + std::to_string(y + dy) + " " +
							definition + (parts.empty() ? "" : " # " + parts))
							   .c_str());
		(void)player.WaitFrames(2);
		for (const SShownObject& o : player.Objects())
		{
			if (o.definition == definition && std::find(before.begin(), before.end(), o.handle) == before.end())
			{
				return o;
			}
		}
	}
	return {};
}

/** Every unit, building and construction site of the local player on its level. */
std::vector<SShownObject> OwnObjects(CTestPlayer& player)
{
	const i32 local = player.LocalPlayer();
	std::vector<SShownObject> own;
	for (const SShownObject& o : player.Objects())
	{
		if (o.player == local)
		{
			own.push_back(o);
		}
	}
	return own;
}

/** The first shown control that reads @p text, or one with window -1. */
SShownControl ControlWithText(CTestPlayer& player, const std::string& text)
{
	for (const SShownControl& c : player.Controls())
	{
		if (c.text == text)
		{
			return c;
		}
	}
	return {};
}

/** The value cells of the shown statistics page, by id. */
std::map<i32, i32> StatisticsCells(CTestPlayer& player)
{
	std::map<i32, i32> cells;
	for (const SShownControl& c : player.Controls())
	{
		if (c.id >= FirstStatisticsCell && c.id < FirstStatisticsCell + 256)
		{
			cells[c.id] = c.text == "-" ? 0 : std::atoi(c.text.c_str());
		}
	}
	return cells;
}

/** Main menu, Skirmish, a new profile, the set-up with Highlands chosen in the level list, Start: the game runs. */
bool StartHighlands(CTestPlayer& player)
{
	if (!player.WaitFor([&] { return Shown(player, MainMenuSkirmish); }, 60))
	{
		player.Fail("the main menu is not shown:\n" + player.Query("Query.Windows"));
		return false;
	}
	(void)player.ClickControl(MainMenuSkirmish);
	if (!player.WaitFor([&] { return Shown(player, ProfileNewName); }, 10))
	{
		player.Fail("the profile page is not shown:\n" + player.Query("Query.Windows"));
		return false;
	}
	(void)player.ClickControl(ProfileNewName);
	player.PressKey(SDL_SCANCODE_N);
	player.PressKey(SDL_SCANCODE_E);
	player.PressKey(SDL_SCANCODE_W);
	(void)player.ClickControl(ProfileEnter);
	if (!player.WaitFor([&] { return Shown(player, SetupStart); }, 10))
	{
		player.Fail("the set-up is not shown:\n" + player.Query("Query.Windows"));
		return false;
	}
	// The level list's rows in order; the first row is chosen by a click, the others by the arrow key.
	i32 row = -1;
	i32 rows = 0;
	std::istringstream in(player.Query("Query.Windows"));
	for (std::string line; std::getline(in, line);)
	{
		std::istringstream words(line);
		std::string kind, name;
		i32 id = 0, index = 0;
		if (words >> kind >> id >> index && kind == "item" && id == SetupLevelList)
		{
			std::getline(words, name);
			row = name.find("Highlands") != std::string::npos ? rows : row;
			++rows;
		}
	}
	const SShownControl list = player.Control(SetupLevelList);
	if (row < 0 || list.window < 0)
	{
		player.Fail("the set-up lists no Highlands:\n" + player.Query("Query.Windows"));
		return false;
	}
	(void)player.MoveTo(list.left + 20, list.top + 6);
	player.Click(1);
	(void)player.WaitFrames(3);
	for (i32 down = 0; down < row; ++down)
	{
		player.PressKey(SDL_SCANCODE_DOWN);
		(void)player.WaitFrames(2);
	}
	(void)player.ClickControl(SetupStart);
	if (!player.WaitFor([&] { return player.GameMode() == CustomGameMode && player.LocalPlayer() >= 0; }, 90))
	{
		player.Fail("Start did not start a game:\n" + player.Query("Query.Screen"));
		return false;
	}
	(void)player.WaitFrames(5);
	const std::string level = TopBarControl(player, TopBarLevelName).text;
	if (level.find("ighland") == std::string::npos)
	{
		player.Fail("the game runs on \"" + level + "\", not on Highlands");
		return false;
	}
	return true;
}

/** A building of the builder's page (its first, the headquarters) ordered through the panel and set down beside the
 * builder; the construction site, or one with player -1. */
SShownObject OrderAHeadquarters(CTestPlayer& player)
{
	SShownObject builder;
	for (const SShownObject& o : OwnObjectsInView(player, "unit", 30))
	{
		builder = o.definition.find("Tank") == std::string::npos ? o : builder;
	}
	if (builder.player < 0)
	{
		player.Fail("no builder of the local player in view:\n" + player.Query("Query.Objects") +
					player.Query("Query.Windows"));
		return {};
	}
	(void)player.MoveTo(builder.screenX, builder.screenY);
	player.Click(1);
	if (!player.WaitFor([&] { return player.Object(builder.handle).selected && Shown(player, PageFirstItem); }, 10))
	{
		player.Fail("a click on the builder did not open its page:\n" + player.Query("Query.Windows"));
		return {};
	}
	// The production window slides in: its first item is clicked once it stands still.
	const auto still = [&]
	{
		const SShownControl before = player.Control(PageFirstItem);
		(void)player.WaitFrames(10);
		const SShownControl after = player.Control(PageFirstItem);
		return before.left == after.left && before.top == after.top;
	};
	(void)player.WaitFor(still, 20);
	(void)player.ClickControl(PageFirstItem);
	if (!player.WaitFor([&] { return player.InputMode() == 4; }, 5))
	{
		player.Fail("a click on the page's first building did not begin its placement:\n" +
					player.Query("Query.Pointer"));
		return {};
	}
	const std::vector<SShownWindow> windows = player.Windows();
	const SShownObject at = player.Object(builder.handle);
	for (const i32 dy : {-100, 0, 100})
	{
		for (const i32 dx : {-200, 200, -300, 300})
		{
			const i32 x = at.screenX + dx;
			const i32 y = at.screenY + dy;
			bool clear = x >= 60 && y >= 60 && x < 1024 - 60 && y < 768 - 60;
			for (const SShownWindow& w : windows)
			{
				clear = clear && !(x >= w.left - 60 && x < w.right + 60 && y >= w.top - 60 && y < w.bottom + 60);
			}
			if (player.InputMode() == 4 && clear && player.MoveTo(x, y))
			{
				(void)player.WaitFrames(3);
				player.Click(1);
				(void)player.WaitFor([&] { return player.InputMode() != 4; }, 2);
			}
		}
	}
	SShownObject site;
	const auto ordered = [&]
	{
		for (const SShownObject& o : player.Objects())
		{
			site = o.player == builder.player && o.kind == "site" ? o : site;
		}
		return site.player >= 0;
	};
	if (!player.WaitFor(ordered, 30))
	{
		player.Fail("no construction site rose for the ordered building:\n" + player.Query("Query.Objects"));
		return {};
	}
	return site;
}

/**
 * With the game held at its end (End's question, or the news of its outcome asking for an OK): each player's money is
 * its income less its spending and its spending the sum of its purposes; the question's Yes or the news' OK leads to
 * the statistics, whose Money page adds up to the same figures. Answers the players' figures at the end.
 */
std::map<i32, SFigures> FollowTheEndToTheStatistics(CTestPlayer& player, i32 local, i32 enemy, bool menuEnd)
{
	std::map<i32, SFigures> figures;
	(void)player.WaitFrames(5);
	figures = Figures(player);
	for (const auto& [number, f] : figures)
	{
		// Every sum of money the player had came in as income and every sum it gave out is spent.
		if (f.money != f.Word(eIncome) - f.Word(eSpent))
		{
			player.Fail("player " + std::to_string(number) + " holds " + std::to_string(f.money) +
						" after an income of " + std::to_string(f.Word(eIncome)) + " and spending of " +
						std::to_string(f.Word(eSpent)));
		}
		const std::vector<i32> purposes = f.Purposes();
		i32 sum = 0;
		for (const i32 p : purposes)
		{
			sum += p;
		}
		if (sum != f.Word(eSpent))
		{
			player.Fail("player " + std::to_string(number) + " spent " + std::to_string(f.Word(eSpent)) +
						", its purposes add up to " + std::to_string(sum) + ":\n" + Describe(figures));
		}
	}
	if (menuEnd)
	{
		(void)player.ClickControl(QuestionYes);
	}
	else
	{
		const SShownControl ok = ControlWithText(player, "OK");
		(void)player.MoveTo((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
		player.Click(1);
	}
	if (!player.WaitFor([&] { return Shown(player, StatisticsTabs); }, 30))
	{
		player.Fail("the game's end did not lead to the statistics:\n" + player.Query("Query.Screen") +
					player.Query("Query.Windows"));
		return figures;
	}
	// The Money page, once its numbers have grown to their values (two seconds).
	std::istringstream in(player.Query("Query.Windows"));
	bool clicked = false;
	for (std::string line; std::getline(in, line) && !clicked;)
	{
		std::istringstream words(line);
		std::string kind, caption;
		i32 index = 0, left = 0, top = 0, right = 0, bottom = 0, current = 0;
		if (words >> kind >> index >> left >> top >> right >> bottom >> current && kind == "tab" && index == 1)
		{
			(void)player.MoveTo((left + right) / 2, (top + bottom) / 2);
			player.Click(1);
			clicked = true;
		}
	}
	if (!clicked)
	{
		player.Fail("the statistics have no second page:\n" + player.Query("Query.Windows"));
		return figures;
	}
	std::map<i32, i32> cells;
	const auto grown = [&]
	{
		const std::map<i32, i32> before = StatisticsCells(player);
		(void)player.WaitFrames(40);
		cells = StatisticsCells(player);
		return !cells.empty() && cells == before;
	};
	if (!player.WaitFor(grown, 30) || cells.size() % 2 != 0 || cells.size() < 8)
	{
		player.Fail("the Money page shows no settled table:\n" + player.Query("Query.Windows"));
		return figures;
	}
	// Two rows a column, column by column: money spent, buildings, units, research, then the optional
	// columns. Each row's spending is the sum of its purposes, and the page's spending is the players'.
	std::vector<i32> values;
	for (const auto& [id, value] : cells)
	{
		values.push_back(value);
	}
	std::vector<i32> pageSpent;
	for (size_t row = 0; row < 2; ++row)
	{
		i32 sum = 0;
		for (size_t column = 1; column < values.size() / 2; ++column)
		{
			sum += values[column * 2 + row];
		}
		pageSpent.push_back(values[row]);
		if (sum != values[row])
		{
			player.Fail("the Money page's row " + std::to_string(row) + " spent " + std::to_string(values[row]) +
						", its columns add up to " + std::to_string(sum));
		}
	}
	std::vector<i32> spent{figures[local].Word(eSpent), figures[enemy].Word(eSpent)};
	std::sort(pageSpent.begin(), pageSpent.end());
	std::sort(spent.begin(), spent.end());
	if (pageSpent != spent)
	{
		player.Fail("the Money page's spending " + std::to_string(pageSpent[0]) + ", " + std::to_string(pageSpent[1]) +
					" is not the players' " + std::to_string(spent[0]) + ", " + std::to_string(spent[1]) + ":\n" +
					Describe(figures));
	}
	return figures;
}

/** How the game ends: through the game menu's End, or lost with everything the local player had. */
enum class EEnd
{
	eMenu,
	eDefeat,
};

class SkirmishGameScenarioTest : public testing::TestWithParam<EEnd>
{
};

TEST_P(SkirmishGameScenarioTest, ANewPlayersSkirmishFromTheMainMenuToTheStatistics)
{
	ASSERT_EQ(PlayHarnessProblem(EPlayInput::eX), "") << "the harness cannot send X input";
	const std::string findings = PlayProgram(
		EPlayDriver::eOpenGL, {},
		[&](CTestPlayer& player)
		{
			if (!StartHighlands(player))
			{
				return;
			}
			const i32 local = player.LocalPlayer();
			std::map<i32, SFigures> figures = Figures(player);
			if (figures.size() != 2 || !figures.count(local))
			{
				player.Fail("not the local player and one computer player:\n" + Describe(figures));
				return;
			}
			const i32 enemy = figures.begin()->first == local ? figures.rbegin()->first : figures.begin()->first;
			// The game's fastest speed: the keypad's plus until it goes no higher.
			for (i32 press = 0; press < 10; ++press)
			{
				player.PressKey(SDL_SCANCODE_KP_PLUS);
			}

			const SShownObject site = OrderAHeadquarters(player);
			if (site.player < 0)
			{
				return;
			}
			const i32 baseX = site.cellX;
			const i32 baseY = site.cellY;

			// A finished power plant: the Energy field shows its power while the game runs, with no view rebuilt.
			SetCheatKeysHeld([]() -> i32 { return 1; });
			(void)player.Query("Q_plead_bonus");
			const std::string energyBefore = TopBarControl(player, TopBarEnergy).text;
			const SShownObject plant = PutDown(player, "RIRBPP", "", baseX + 8, baseY - 6);
			if (plant.player != local)
			{
				player.Fail("no power plant was put down:\n" + player.Query("Query.Objects"));
			}
			else if (!player.WaitForTicks(
						 [&] { return std::atoi(TopBarControl(player, TopBarEnergy).text.c_str()) > 0; }, 200))
			{
				player.Fail("the Energy field reads \"" + TopBarControl(player, TopBarEnergy).text + "\" (before the " +
							"plant \"" + energyBefore + "\") with a finished power plant:\n" +
							player.Query("Query.Windows"));
			}

			// Own tanks put down beside an enemy unit destroy it; the local player's statistics count the kill.
			SShownObject victim;
			for (const SShownObject& o : player.Objects())
			{
				victim = o.player == enemy && o.kind == "unit" ? o : victim;
			}
			if (victim.player < 0)
			{
				player.Fail("the computer player has no unit:\n" + player.Query("Query.Objects"));
			}
			else
			{
				for (i32 tank = 0; tank < 3; ++tank)
				{
					(void)PutDown(player, "RIR_Tank0", "RIR_Cannon0", victim.cellX + 3, victim.cellY + 2 * tank - 2);
				}
				if (!player.RunTicksUntil(1500, 25,
										  [&] { return Figures(player)[local].Word(eUnitsDestroyed + enemy) > 0; }))
				{
					player.Fail("the own tanks destroyed no unit of player " + std::to_string(enemy) +
								" in the statistics:\n" + Describe(Figures(player)) + player.Query("Query.Objects"));
				}
			}
			SetCheatKeysHeld(nullptr);

			// The headquarters ordered through the panel stands finished.
			if (!player.RunTicksUntil(3000, 50, [&] { return player.Object(site.handle).player < 0; }))
			{
				player.Fail("the ordered building was not finished:\n" + player.Query("Query.Objects"));
			}

			if (GetParam() == EEnd::eMenu)
			{
				// The game menu's End asks, and the game stands still while it does: the figures read now are those
				// the statistics take.
				if (!ChooseGameMenuItem(player, MenuEnd))
				{
					return;
				}
				if (!player.WaitFor([&] { return Shown(player, QuestionYes); }, 10))
				{
					player.Fail("End asked nothing:\n" + player.Query("Query.Windows"));
					return;
				}
			}
			else
			{
				// The local player loses everything it has: the game type defeats it, and "Mission failed." asks
				// for an OK. The game is held there, so that the figures read now are those the statistics take.
				const std::vector<SShownObject> own = OwnObjects(player);
				WorldSemaphore.acquire();
				for (const SShownObject& o : own)
				{
					reinterpret_cast<CWorldObject*>(static_cast<uintptr_t>(std::stoull(o.handle, nullptr, 16)))
						->Kill(0, 0);
				}
				WorldSemaphore.release();
				if (!player.RunTicksUntil(1000, 10,
										  [&] { return ControlWithText(player, "Mission failed.").window >= 0; }))
				{
					player.Fail("the local player lost everything, and no \"Mission failed.\" came:\n" +
								player.Query("Query.Objects") + player.Query("Query.Windows"));
					return;
				}
				WorldSemaphore.acquire();
				(void)PauseGameThread(1);
				WorldSemaphore.release();
			}
			figures = FollowTheEndToTheStatistics(player, local, enemy, GetParam() == EEnd::eMenu);
			// The local player paid for its headquarters alone (the console's objects cost nothing).
			const std::vector<i32> purposes = figures[local].Purposes();
			if (purposes[0] != 800)
			{
				player.Fail("the local player's buildings cost " + std::to_string(purposes[0]) +
							", its headquarters 800:\n" + Describe(figures));
			}
		},
		nullptr, EPlayInput::eX);
	EXPECT_EQ(findings, "");
}

INSTANTIATE_TEST_SUITE_P(Ends, SkirmishGameScenarioTest, testing::Values(EEnd::eMenu, EEnd::eDefeat),
						 [](const testing::TestParamInfo<EEnd>& info)
						 { return std::string(info.param == EEnd::eMenu ? "MenuEnd" : "Defeat"); });
} // namespace

namespace
{
/** The production window's item buttons and their names (the same slot a little further on). */
constexpr i32 ProductionItemButton = 0x6200;
constexpr i32 ProductionItemSlots = 0x80;
/** The research dialog's first entry (its picture, which a click chooses) and its close button. */
constexpr i32 ResearchFirstPicture = 25728;
constexpr i32 ResearchCloseButton = 24597;
/** "Query.Player"'s statistics words: money a building produced (a refinery's deliveries), research completed. */
constexpr i32 IncomeProducedWord = 1;
constexpr i32 ResearchDoneWord = 20;

/** The local player's units of a definition whose name holds @p part. */
std::vector<SShownObject> OwnUnitsNamed(CTestPlayer& player, const std::string& part)
{
	std::vector<SShownObject> units;
	for (const SShownObject& o : OwnObjects(player))
	{
		if (o.kind == "unit" && o.definition.find(part) != std::string::npos)
		{
			units.push_back(o);
		}
	}
	return units;
}

/** Selects @p building by a click on its place on the screen and clicks the last item of its production page (the
 * page shows each item's name only in its tool tip; the civil factory's page lists the designs newest first, the
 * predefined miner last); false, with a finding, when the building is not in view or offers nothing. */
bool OrderTheLastItemAt(CTestPlayer& player, const SShownObject& building)
{
	// A place off the view would put the pointer on the screen's edge, which scrolls the view away.
	const std::vector<SShownObject> inView = OwnObjectsInView(player, "building", 20);
	const auto at =
		std::find_if(inView.begin(), inView.end(), [&](const SShownObject& o) { return o.handle == building.handle; });
	if (at == inView.end())
	{
		player.Fail("the " + building.definition + " is not in view:\n" + player.Query("Query.Objects"));
		return false;
	}
	(void)player.MoveTo(at->screenX, at->screenY);
	player.Click(1);
	if (!player.WaitFor([&] { return player.Object(building.handle).selected && Shown(player, ProductionItemButton); },
						10))
	{
		player.Fail("a click on the " + building.definition + " offers nothing to make:\n" +
					player.Query("Query.Objects") + player.Query("Query.Windows"));
		return false;
	}
	// The production window slides in: its item is clicked once it stands still.
	const auto still = [&]
	{
		const SShownControl before = player.Control(ProductionItemButton);
		(void)player.WaitFrames(10);
		const SShownControl after = player.Control(ProductionItemButton);
		return before.left == after.left && before.top == after.top;
	};
	(void)player.WaitFor(still, 20);
	i32 last = 0;
	while (last + 1 < ProductionItemSlots && Shown(player, ProductionItemButton + last + 1))
	{
		++last;
	}
	return player.ClickControl(ProductionItemButton + last);
}

/** The design numbers that the shown production page lists, in its order ("Query.Windows"' "production" lines). */
std::vector<i32> ProductionPageDesigns(CTestPlayer& player)
{
	std::vector<i32> designs;
	std::istringstream in(player.Query("Query.Windows"));
	for (std::string line; std::getline(in, line);)
	{
		std::istringstream words(line);
		std::string kind;
		i32 design = -1;
		if (words >> kind >> design && kind == "production")
		{
			designs.push_back(design);
		}
	}
	return designs;
}

/** The number of the local player's design named @p name, or -1. */
i32 DesignNumber(CTestPlayer& player, const std::string& name)
{
	std::istringstream in(player.Query("Query.Player"));
	for (std::string line; std::getline(in, line);)
	{
		std::istringstream words(line);
		std::string kind, shown;
		i32 number = -1;
		if (words >> kind >> number && kind == "design" && std::getline(words, shown) && shown == " " + name)
		{
			return number;
		}
	}
	return -1;
}

/** A game on Highlands at the fastest speed with, put down by the console beside the start's first field (five to
 * nine cells north-east of it), a power plant, a refinery, a civil factory, a research centre and a military factory,
 * in the view over the start and within the plant's reach; research runs fast. False, with a finding, without them. */
bool StartAnEconomy(CTestPlayer& player, std::map<std::string, SShownObject>& base)
{
	if (!player.WaitFor([&] { return player.GameMode() == CustomGameMode && player.LocalPlayer() >= 0; }, 90))
	{
		player.Fail("no game:\n" + player.Query("Query.Screen"));
		return false;
	}
	(void)player.WaitForTheViewToStand();
	const i32 local = player.LocalPlayer();
	// The game's fastest speed: six steps of the keypad's plus from the normal one.
	for (i32 press = 0; press < 6; ++press)
	{
		player.PressKey(SDL_SCANCODE_KP_PLUS);
	}
	const std::vector<SShownObject> inView = OwnObjectsInView(player, nullptr, 30);
	if (inView.empty())
	{
		player.Fail("nothing of the local player in view:\n" + player.Query("Query.Objects"));
		return false;
	}
	const i32 baseX = inView.front().cellX;
	const i32 baseY = inView.front().cellY;
	SetCheatKeysHeld([]() -> i32 { return 1; });
	(void)player.Query("Q_plead_bonus");
	(void)player.Query("Hours_bend_often");
	bool complete = true;
	for (const auto& [definition, dx, dy] :
		 {std::tuple{"RIRBBA", 4, -3}, {"RIRBPP", 0, -3}, {"RIRBRF", 2, -7}, {"RIRBRC", -4, 1}, {"RIRBFA", -5, -4}})
	{
		base[definition] = PutDown(player, definition, "", baseX + dx, baseY + dy);
		if (complete && base[definition].player != local)
		{
			player.Fail(std::string("no ") + definition + " was put down:\n" + player.Query("Query.Objects"));
			complete = false;
		}
	}
	SetCheatKeysHeld(nullptr);
	return complete;
}

/** Plays @p scenario in the program started on Highlands, once StartAnEconomy gave it the base; the findings. */
std::string PlayAnEconomy(const std::function<void(CTestPlayer&, std::map<std::string, SShownObject>&)>& scenario)
{
	return PlayProgram(
		EPlayDriver::eOpenGL, {"--level", "Highlands"},
		[&](CTestPlayer& player)
		{
			std::map<std::string, SShownObject> base;
			if (StartAnEconomy(player, base))
			{
				scenario(player, base);
			}
		},
		nullptr, EPlayInput::eX);
}

// The steps of a first game that earn, played through the interface on Highlands: a research chosen in the research
// dialog finishes (the research-time console command shortens it); a miner ordered at the civil factory digs in the
// field by the start and its delivery to the refinery raises the money. The game runs in counted ticks between the
// checks: a miner unloads for 60 ticks a load before the refinery pays, which a wait by the clock did not see on a
// busy machine.
TEST(SkirmishEconomyScenario, AMinerFromTheCivilFactoryDeliversAndAResearchChosenInTheDialogFinishes)
{
	ASSERT_EQ(PlayHarnessProblem(EPlayInput::eX), "") << "the harness cannot send X input";
	const std::string findings = PlayAnEconomy(
		[&](CTestPlayer& player, std::map<std::string, SShownObject>& base)
		{
			const i32 local = player.LocalPlayer();
			const SFigures start = Figures(player)[local];

			// A miner from the civil factory.
			const size_t miners = OwnUnitsNamed(player, "Miner").size();
			(void)OrderTheLastItemAt(player, base["RIRBBA"]);

			// A research chosen in the research dialog.
			player.PressKey(SDL_SCANCODE_F2);
			if (!player.WaitFor([&] { return Shown(player, ResearchFirstPicture); }, 10))
			{
				player.Fail("the research dialog lists no research:\n" + player.Query("Query.Windows"));
			}
			else
			{
				(void)player.WaitFrames(5);
				(void)player.ClickControl(ResearchFirstPicture);
				(void)player.WaitFrames(3);
				(void)player.ClickControl(ResearchCloseButton);
			}

			// Counted ticks: the research finishes, the miner comes out, fills up and delivers.
			const auto researched = [&]
			{ return Figures(player)[local].Word(ResearchDoneWord) > start.Word(ResearchDoneWord); };
			const auto delivered = [&]
			{ return Figures(player)[local].Word(IncomeProducedWord) > start.Word(IncomeProducedWord); };
			(void)player.RunTicksUntil(1500, 50, [&] { return researched() && delivered(); });
			if (!researched())
			{
				player.Fail("the research chosen did not finish:\n" + player.Query("Query.Player"));
			}
			if (OwnUnitsNamed(player, "Miner").size() <= miners)
			{
				player.Fail("the civil factory made no miner:\n" + player.Query("Query.Objects"));
			}
			else if (!delivered())
			{
				player.Fail("the miner delivered nothing:\n" + Describe(Figures(player)) +
							player.Query("Query.Objects"));
			}
			const SFigures end = Figures(player)[local];
			if (end.money <= start.money - (end.Word(eSpent) - start.Word(eSpent)))
			{
				player.Fail("the money did not rise by the deliveries: " + std::to_string(start.money) + " at the " +
							"start, " + std::to_string(end.money) + " now:\n" + Describe(Figures(player)));
			}
		});
	EXPECT_EQ(findings, "");
}

// A design made in the designer shows first on the military factory's page, a click there orders it and the factory
// makes a unit of it (counted ticks, as above).
TEST(SkirmishEconomyScenario, ADesignMadeInTheDesignerIsListedAtTheMilitaryFactoryAndMadeThere)
{
	ASSERT_EQ(PlayHarnessProblem(EPlayInput::eX), "") << "the harness cannot send X input";
	const std::string findings = PlayAnEconomy(
		[&](CTestPlayer& player, std::map<std::string, SShownObject>& base)
		{
			const std::string name = "digger";
			i32 design = -1;
			if (MakeADesign(player, name))
			{
				design = DesignNumber(player, name);
				const SShownObject& factory = base["RIRBFA"];
				const std::vector<SShownObject> buildings = OwnObjectsInView(player, "building", 20);
				const auto at = std::find_if(buildings.begin(), buildings.end(),
											 [&](const SShownObject& o) { return o.handle == factory.handle; });
				if (at == buildings.end())
				{
					player.Fail("the military factory is not in view:\n" + player.Query("Query.Objects"));
				}
				else
				{
					(void)player.MoveTo(at->screenX, at->screenY);
					player.Click(1);
					std::vector<i32> listed;
					if (!player.WaitFor(
							[&]
							{
								listed = ProductionPageDesigns(player);
								return player.Object(factory.handle).selected && !listed.empty() &&
									   listed.front() == design;
							},
							10))
					{
						std::string shown;
						for (const i32 d : listed)
						{
							shown += " " + std::to_string(d);
						}
						player.Fail("the military factory's page lists" + shown + ", not first the new design " +
									std::to_string(design) + ":\n" + player.Query("Query.Player"));
					}
					else
					{
						SScreen shot;
						if (ReadVirtualScreen(shot))
						{
							KeepPlayPicture(shot, "MilitaryFactoryPage");
						}
						(void)player.WaitFor(
							[&]
							{
								const SShownControl before = player.Control(ProductionItemButton);
								(void)player.WaitFrames(10);
								const SShownControl after = player.Control(ProductionItemButton);
								return before.left == after.left && before.top == after.top;
							},
							20);
						(void)player.ClickControl(ProductionItemButton);
					}
				}
			}

			const auto produced = [&]
			{
				for (const SShownObject& o : OwnObjects(player))
				{
					if (o.kind == "unit" && o.design == design)
					{
						return true;
					}
				}
				return false;
			};
			if (design >= 0 && !player.RunTicksUntil(1000, 50, produced))
			{
				player.Fail("the military factory made no unit of the design " + std::to_string(design) + ":\n" +
							player.Query("Query.Objects"));
			}
		});
	EXPECT_EQ(findings, "");
}

/** The scroll buttons of a page of the production window. */
constexpr i32 PageScrollUp = 0x600D;
constexpr i32 PageScrollDown = 0x600E;
/** The game's ticks in twenty minutes at the normal speed (20 ticks a second). */
constexpr u32 TwentyMinutes = 20 * 60 * 20;

/** The building definitions that the shown builder's page lists ("building" lines of "Query.Windows"), in its order. */
std::vector<std::string> BuildingsOnThePage(CTestPlayer& player)
{
	std::vector<std::string> names;
	std::istringstream in(player.Query("Query.Windows"));
	for (std::string line; std::getline(in, line);)
	{
		std::istringstream words(line);
		std::string kind, name;
		if (words >> kind >> name && kind == "building")
		{
			names.push_back(name);
		}
	}
	return names;
}

/** The middles of the tabs of the shown tab controls ("tab" lines of "Query.Windows"), in their order. */
std::vector<std::pair<i32, i32>> ShownTabs(CTestPlayer& player)
{
	std::vector<std::pair<i32, i32>> tabs;
	std::istringstream in(player.Query("Query.Windows"));
	for (std::string line; std::getline(in, line);)
	{
		std::istringstream words(line);
		std::string kind;
		i32 index = 0, left = 0, top = 0, right = 0, bottom = 0;
		if (words >> kind >> index >> left >> top >> right >> bottom && kind == "tab")
		{
			tabs.emplace_back((left + right) / 2, (top + bottom) / 2);
		}
	}
	return tabs;
}

/**
 * Orders building @p definition as a person does: a click on a builder in view, a click on the tab of its page that
 * offers the building, on the building, and on open ground near (@p nearX, @p nearY) on the screen, trying places
 * further out until one takes it; then the game runs until the building stands finished (at most @p ticks). The
 * building, or one with player -1 after a finding.
 */
SShownObject BuildThroughThePanel(CTestPlayer& player, const std::string& definition, i32 nearX, i32 nearY, u32 ticks)
{
	const auto fail = [&](const std::string& what)
	{
		player.Fail("the " + definition + ": " + what);
		return SShownObject{};
	};
	SShownObject builder;
	for (const SShownObject& o : OwnObjectsInView(player, "unit", 30))
	{
		builder = o.definition.find("Tank") == std::string::npos && o.definition.find("Miner") == std::string::npos
					  ? o
					  : builder;
	}
	if (builder.player < 0)
	{
		return fail("no builder in view:\n" + player.Query("Query.Objects"));
	}
	(void)player.MoveTo(builder.screenX, builder.screenY);
	player.Click(1);
	if (!player.WaitFor([&] { return player.Object(builder.handle).selected && Shown(player, PageFirstItem); }, 10))
	{
		return fail("a click on the builder did not open its page:\n" + player.Query("Query.Windows"));
	}
	const auto still = [&]
	{
		const SShownControl before = player.Control(PageFirstItem);
		(void)player.WaitFrames(10);
		const SShownControl after = player.Control(PageFirstItem);
		return before.left == after.left && before.top == after.top;
	};
	(void)player.WaitFor(still, 20);
	std::vector<std::string> listed = BuildingsOnThePage(player);
	auto item = std::find(listed.begin(), listed.end(), definition);
	const std::vector<std::pair<i32, i32>> tabs = ShownTabs(player);
	for (size_t tab = 0; tab < tabs.size() && item == listed.end(); ++tab)
	{
		// A tab that lies past the screen's edge is reached as a person reaches it: a right click on the page shows
		// the next one.
		if (tabs[tab].first < 1024)
		{
			(void)player.MoveTo(tabs[tab].first, tabs[tab].second);
			player.Click(1);
		}
		else
		{
			const SShownControl page = player.Control(PageFirstItem);
			(void)player.MoveTo((page.left + page.right) / 2, (page.top + page.bottom) / 2);
			player.Click(3);
		}
		(void)player.WaitFrames(5);
		listed = BuildingsOnThePage(player);
		item = std::find(listed.begin(), listed.end(), definition);
	}
	if (item == listed.end())
	{
		return fail("no page of the builder offers it:\n" + player.Query("Query.Windows"));
	}
	std::vector<std::string> before;
	for (const SShownObject& o : player.Objects())
	{
		before.push_back(o.handle);
	}
	// The page shows a few of its items: its scroll buttons bring the wanted one into a slot.
	const i32 wanted = static_cast<i32>(item - listed.begin());
	const auto slots = [&]
	{
		std::istringstream in(player.Query("Query.Windows"));
		for (std::string line; std::getline(in, line);)
		{
			std::istringstream words(line);
			std::string kind;
			i32 first = 0, count = 0;
			if (words >> kind >> first >> count && kind == "slots")
			{
				return std::pair{first, count};
			}
		}
		return std::pair{0, 0};
	};
	for (i32 scroll = 0; scroll < 16; ++scroll)
	{
		const auto [first, count] = slots();
		if (wanted >= first && wanted < first + count)
		{
			break;
		}
		(void)player.ClickControl(wanted < first ? PageScrollUp : PageScrollDown);
		(void)player.WaitFrames(3);
	}
	(void)player.ClickControl(PageFirstItem + wanted - slots().first);
	if (!player.WaitFor([&] { return player.InputMode() == 4; }, 5))
	{
		return fail("a click on its item did not begin its placement:\n" + player.Query("Query.Pointer") +
					player.Query("Query.Player"));
	}
	// Places on a widening ring around the wanted one, away from the interface's windows and the screen's edges.
	const std::vector<SShownWindow> windows = player.Windows();
	for (i32 ring = 0; ring <= 4 && player.InputMode() == 4; ++ring)
	{
		for (i32 dy = -ring; dy <= ring && player.InputMode() == 4; ++dy)
		{
			for (i32 dx = -ring; dx <= ring && player.InputMode() == 4; ++dx)
			{
				const i32 x = nearX + 80 * dx, y = nearY + 60 * dy;
				bool clear = (std::abs(dx) == ring || std::abs(dy) == ring) && x >= 60 && y >= 60 && x < 1024 - 60 &&
							 y < 768 - 60;
				for (const SShownWindow& w : windows)
				{
					clear = clear && !(x >= w.left - 30 && x < w.right + 30 && y >= w.top - 30 && y < w.bottom + 30);
				}
				if (clear && player.MoveTo(x, y))
				{
					(void)player.WaitFrames(3);
					player.Click(1);
					(void)player.WaitFor([&] { return player.InputMode() != 4; }, 2);
				}
			}
		}
	}
	SShownObject site;
	const auto ordered = [&]
	{
		for (const SShownObject& o : player.Objects())
		{
			const bool fresh = std::find(before.begin(), before.end(), o.handle) == before.end();
			site = fresh && o.player == builder.player && o.kind == "site" ? o : site;
		}
		return site.player >= 0;
	};
	if (!player.RunTicksUntil(600, 10, ordered))
	{
		return fail("no construction site rose:\n" + player.Query("Query.Objects"));
	}
	SShownObject building;
	const auto finished = [&]
	{
		for (const SShownObject& o : player.Objects())
		{
			const bool fresh = std::find(before.begin(), before.end(), o.handle) == before.end();
			building = fresh && o.player == builder.player && o.kind == "building" && o.definition == definition &&
							   o.built >= 100
						   ? o
						   : building;
		}
		return building.player >= 0;
	};
	if (!player.RunTicksUntil(ticks, 50, finished))
	{
		return fail("not finished " + std::to_string(ticks) + " ticks after its order:\n" +
					player.Query("Query.Objects") + Describe(Figures(player)));
	}
	return building;
}

// A new player's whole skirmish, played with the desktop's pointer and keys only, no cheat: from the main menu to
// Highlands against one computer player at the fastest speed; the base built through the builder's panel (power
// plant, refinery, civil factory, research centre, military factory), the Energy field showing the plant's power
// while the game runs, a miner made at the civil factory delivering and the money rising, a research chosen in the
// research dialog finishing, a design made in the designer produced at the military factory, the player's tanks
// destroying a unit of the computer player and the statistics counting it; the game played for twenty minutes at
// least and on until it is lost or won, whose news leads to the statistics, where the Money page adds up to what each
// player earned and spent. Minutes of counted ticks under the sanitizers: tests/scripts/PersonSkirmishLongTest.sh
// runs it, out of the test run.
TEST(SkirmishWholeGame, DISABLED_APersonPlaysASkirmishForTwentyMinutesToItsEndAndTheStatistics)
{
	ASSERT_EQ(PlayHarnessProblem(EPlayInput::eX), "") << "the harness cannot send X input";
	const std::string findings = PlayProgram(
		EPlayDriver::eOpenGL, {},
		[&](CTestPlayer& player)
		{
			if (!StartHighlands(player))
			{
				return;
			}
			const i32 local = player.LocalPlayer();
			std::map<i32, SFigures> figures = Figures(player);
			if (figures.size() != 2 || !figures.count(local))
			{
				player.Fail("not the local player and one computer player:\n" + Describe(figures));
				return;
			}
			const i32 enemy = figures.begin()->first == local ? figures.rbegin()->first : figures.begin()->first;
			const SFigures start = figures[local];
			const u32 startTick = player.Tick();
			(void)player.WaitForTheViewToStand();
			for (i32 press = 0; press < 10; ++press)
			{
				player.PressKey(SDL_SCANCODE_KP_PLUS);
			}
			const std::vector<SShownObject> first = OwnObjectsInView(player, "unit", 30);
			if (first.empty())
			{
				player.Fail("nothing of the local player in view:\n" + player.Query("Query.Objects"));
				return;
			}
			const i32 x0 = first.front().screenX, y0 = first.front().screenY;

			// The base, building by building; the Energy field follows the plant while the game runs.
			const SShownObject plant = BuildThroughThePanel(player, "RIRBPP", x0 + 160, y0 - 60, 6000);
			if (plant.player < 0)
			{
				return;
			}
			// The game runs on at its own pace (the counted ticks stopped it at the plant's end).
			WorldSemaphore.acquire();
			(void)PauseGameThread(0);
			WorldSemaphore.release();
			if (!player.WaitForTicks([&] { return std::atoi(TopBarControl(player, TopBarEnergy).text.c_str()) > 0; },
									 200))
			{
				player.Fail("the Energy field reads \"" + TopBarControl(player, TopBarEnergy).text +
							"\" with a finished power plant");
			}
			std::map<std::string, SShownObject> base;
			for (const auto& [definition, dx, dy] :
				 {std::tuple{"RIRBRF", 0, -120}, {"RIRBBA", -160, -60}, {"RIRBRC", -160, 60}, {"RIRBFA", 160, 80}})
			{
				const SShownObject at = player.Object(plant.handle);
				base[definition] = BuildThroughThePanel(player, definition, at.screenX + dx, at.screenY + dy, 6000);
				if (base[definition].player < 0)
				{
					return;
				}
			}

			// A miner from the civil factory, a research from the research dialog, a design of the designer.
			const size_t miners = OwnUnitsNamed(player, "Miner").size();
			(void)OrderTheLastItemAt(player, base["RIRBBA"]);
			player.PressKey(SDL_SCANCODE_F2);
			if (!player.WaitFor([&] { return Shown(player, ResearchFirstPicture); }, 10))
			{
				player.Fail("the research dialog lists no research:\n" + player.Query("Query.Windows"));
			}
			else
			{
				(void)player.WaitFrames(5);
				(void)player.ClickControl(ResearchFirstPicture);
				(void)player.WaitFrames(3);
				(void)player.ClickControl(ResearchCloseButton);
			}
			const std::string name = "guard";
			const i32 design = MakeADesign(player, name) ? DesignNumber(player, name) : -1;
			if (design >= 0)
			{
				const std::vector<SShownObject> buildings = OwnObjectsInView(player, "building", 20);
				const auto factory =
					std::find_if(buildings.begin(), buildings.end(),
								 [&](const SShownObject& o) { return o.handle == base["RIRBFA"].handle; });
				if (factory == buildings.end())
				{
					player.Fail("the military factory is not in view:\n" + player.Query("Query.Objects"));
				}
				else
				{
					(void)player.MoveTo(factory->screenX, factory->screenY);
					player.Click(1);
					if (!player.WaitFor(
							[&]
							{
								const std::vector<i32> listed = ProductionPageDesigns(player);
								return !listed.empty() && listed.front() == design;
							},
							10))
					{
						player.Fail("the military factory's page does not list the new design first:\n" +
									player.Query("Query.Windows"));
					}
					(void)player.WaitFrames(20);
					// As many as the money left buys, one click each, against the computer player's attacks.
					for (i32 click = 0; click < 10; ++click)
					{
						(void)player.ClickControl(ProductionItemButton);
						(void)player.WaitFrames(3);
					}
				}
			}
			(void)player.MoveTo(512, 300);

			// The game runs on in counted ticks until the twenty minutes are over and the game is lost or won.
			const auto news = [&]
			{
				return ControlWithText(player, "Mission failed.").window >= 0 ||
					   ControlWithText(player, "Mission accomplished.").window >= 0;
			};
			const auto delivered = [&]
			{ return Figures(player)[local].Word(IncomeProducedWord) > start.Word(IncomeProducedWord); };
			const auto researched = [&]
			{ return Figures(player)[local].Word(ResearchDoneWord) > start.Word(ResearchDoneWord); };
			const auto produced = [&]
			{
				for (const SShownObject& o : OwnObjects(player))
				{
					if (o.kind == "unit" && o.design == design)
					{
						return true;
					}
				}
				return false;
			};
			bool wasDelivered = false, wasResearched = false, wasProduced = false;
			size_t mostMiners = OwnUnitsNamed(player, "Miner").size();
			i32 moneyAfterDelivery = -1, spentAfterDelivery = 0;
			const bool ended = player.RunTicksUntil(8 * TwentyMinutes, 100,
													[&]
													{
														if (!wasDelivered && delivered())
														{
															const SFigures now = Figures(player)[local];
															wasDelivered = true;
															moneyAfterDelivery = now.money;
															spentAfterDelivery = now.Word(eSpent);
														}
														mostMiners =
															std::max(mostMiners, OwnUnitsNamed(player, "Miner").size());
														wasResearched = wasResearched || researched();
														wasProduced = wasProduced || (design >= 0 && produced());
														return news();
													});
			const u32 endTick = player.Tick();
			WorldSemaphore.acquire();
			(void)PauseGameThread(1);
			WorldSemaphore.release();
			if (mostMiners <= miners)
			{
				player.Fail("the civil factory made no miner");
			}
			else if (!wasDelivered)
			{
				player.Fail("the miner made at the civil factory delivered nothing:\n" + Describe(Figures(player)));
			}
			else if (moneyAfterDelivery <= start.money - (spentAfterDelivery - start.Word(eSpent)))
			{
				player.Fail("the money did not rise by the deliveries: " + std::to_string(start.money) +
							" at the start, " + std::to_string(moneyAfterDelivery) + " after the first with " +
							std::to_string(spentAfterDelivery - start.Word(eSpent)) + " spent");
			}
			if (!wasResearched)
			{
				player.Fail("the research chosen did not finish:\n" + player.Query("Query.Player"));
			}
			if (design >= 0 && !wasProduced)
			{
				player.Fail("the military factory made no unit of the design " + std::to_string(design));
			}
			if (!ended)
			{
				player.Fail("the game was neither lost nor won by tick " + std::to_string(endTick) + ":\n" +
							Describe(Figures(player)));
				return;
			}
			if (endTick - startTick < TwentyMinutes)
			{
				player.Fail("the game ended at tick " + std::to_string(endTick) + ", " +
							std::to_string(endTick - startTick) + " ticks after its start, before twenty minutes");
			}
			figures = FollowTheEndToTheStatistics(player, local, enemy, false);
			if (figures[local].Word(eUnitsDestroyed + enemy) <= 0)
			{
				player.Fail("the local player's tanks destroyed no unit of the computer player:\n" + Describe(figures));
			}
			if (figures[local].Word(IncomeProducedWord) <= 0)
			{
				player.Fail("the statistics count no harvested money:\n" + Describe(figures));
			}
			std::printf("[ whole game ] ended at tick %u (%u after the start)\n%s", endTick, endTick - startTick,
						Describe(figures).c_str());
		},
		nullptr, EPlayInput::eX);
	EXPECT_EQ(findings, "");
}
} // namespace
