// Two programs on one virtual display play a network game joined through the screens alone: one hosts a session, the
// other finds it by the search of the local network and by the typed address, joins, both set up and start (each
// network screen centred in the window), play, one chats (his line shown on both screens), one pauses ("Paused by
// NAME" shown on both; the other's key cannot end that pause; both games stand at one tick with the same statistics),
// and when he resumes both games go on; the game menu offers no save, load or restart, and the save keys say why; the
// joiner quits, searches again and is told that the game has started; both quit, and their statistics screens show the
// same figures. Each program is the real one with its own run folder (runtime folder, user registry); their players
// agree on the order of their steps through marks in a shared folder, and each reads its own program's state back
// through the query commands.

#include "PlayHarness.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

// A namespace of its own: the test program's sources are compiled together, and the other scenarios' helpers have
// the same names.
namespace PlayNetwork
{
namespace fs = std::filesystem;

/** The main menu's Multiplayer, the group's profile page (its new name and Enter) and the question's Yes. */
constexpr i32 MainMenuMultiplayer = 0x81;
constexpr i32 MainMenuExit = 266;
constexpr i32 ProfileNewName = 1241;
constexpr i32 ProfileEnter = 0x84;
constexpr i32 QuestionYes = 6;
/** How long one step of a player may take before it counts as lost: a bound for a program that hangs, not a
 * moment the scenario waits for (two programs under the sanitizers on a loaded machine answer slowly). */
constexpr double StepBound = 120;
/** The OK of a message box. */
constexpr i32 MessageBoxOk = 1;
/** The connection screen: its list, the address box and Initialize. */
constexpr i32 ConnectionList = 1196;
constexpr i32 ConnectionAddress = 1199;
constexpr i32 ConnectionInitialize = 5;
/** The session list: its rows, the new session's name, Create, Join and Back. */
constexpr i32 SessionRows = 1235;
constexpr i32 SessionName = 1234;
constexpr i32 SessionCreate = 134;
constexpr i32 SessionJoin = 135;
constexpr i32 SessionBack = 132;
/** The set-up screens: the host's Start; the client's own button (the fetch of missing files) and its Leave. */
constexpr i32 SetupStart = 264;
constexpr i32 ClientSetupFetch = 1390;
constexpr i32 ClientSetupLeave = 133;
/** The game menu's End; the statistics screen's close button; the connection screen's and the menus' Back. */
constexpr i32 MenuEnd = 8202;
constexpr i32 StatisticsClose = 24634;
constexpr i32 ConnectionBack = 129;
constexpr i32 MenuBack = 0;
/** The OK of a notice box (a player out of the game, the mission won). */
constexpr i32 NoticeOk = 1;
/** The game menu's items that a network game must not offer: Load game, Save, Restart mission. */
constexpr i32 MenuLoad = 8193;
constexpr i32 MenuSave = 8194;
constexpr i32 MenuRestart = 8196;
/** The session list's line that names a session whose game has started. */
constexpr i32 SessionStartedLine = 1237;
/** The window's size (the harness's windowed mode). */
constexpr i32 WindowWidth = 1024;
constexpr i32 WindowHeight = 768;
/** Game modes that "Query.Screen" prints. */
constexpr i32 FrontEndMode = 4;
constexpr i32 NetworkMode = 2;
/** A state check the two games compare at the pause: the one at the third check of the game (which starts at tick
 * 6144 and checks every 40 ticks), so that more than one is compared. */
constexpr u32 FirstCheckToCompare = 6240;
/** Session states (the low byte of "Query.Network"'s session word). */
constexpr u32 HostSetupState = 4;
constexpr u32 ClientSetupState = 5;

bool Shown(CTestPlayer& player, i32 id)
{
	return player.Control(id).window >= 0;
}

/** What "Query.Network" prints. */
struct SShownNetwork
{
	u32 session = 0;
	u32 local = 255;
	std::vector<std::pair<u32, u32>> players; ///< id and slot, in table order
	std::vector<std::string> listed;
};

SShownNetwork ShownNetwork(CTestPlayer& player)
{
	SShownNetwork shown;
	std::istringstream in(player.Query("Query.Network"));
	std::string line;
	while (std::getline(in, line))
	{
		std::istringstream words(line);
		std::string word;
		words >> word;
		if (word == "network")
		{
			std::string label, flags;
			words >> label >> flags >> label >> std::hex >> shown.session >> std::dec >> label >> shown.local;
		}
		else if (word == "player")
		{
			u32 id = 0, slot = 0;
			words >> id >> slot;
			shown.players.emplace_back(id, slot);
		}
		else if (word == "listed")
		{
			std::string name;
			std::getline(words >> std::ws, name);
			shown.listed.push_back(name);
		}
	}
	return shown;
}

/** What "Query.State" prints. */
struct SShownState
{
	u32 tick = 0;
	bool paused = false;
	u32 outOfStep = 0;
	/** The state checks the game keeps: tick and hash (as printed). */
	std::map<u32, std::string> checks;
};

SShownState ShownState(CTestPlayer& player)
{
	SShownState state;
	std::istringstream in(player.Query("Query.State"));
	std::string word;
	i32 paused = 0;
	in >> word >> word >> state.tick >> word >> paused >> word >> state.outOfStep;
	state.paused = paused != 0;
	u32 tick = 0;
	std::string hash;
	while (in >> word >> tick >> hash)
	{
		state.checks[tick] = hash;
	}
	return state;
}

/** The state checks of @p player's paused game, one "TICK HASH" line each, in the marks folder's file @p name. */
void WriteStateChecks(CTestPlayer& player, const fs::path& file)
{
	std::ofstream out(file);
	for (const auto& [tick, hash] : ShownState(player).checks)
	{
		out << tick << " " << hash << "\n";
	}
}

/** The other player's checks written by WriteStateChecks. */
std::map<u32, std::string> ReadStateChecks(const fs::path& file)
{
	std::map<u32, std::string> checks;
	std::ifstream in(file);
	u32 tick = 0;
	std::string hash;
	while (in >> tick >> hash)
	{
		checks[tick] = hash;
	}
	return checks;
}

/** Types @p text (a to z, digits and full stops) into the control with the keyboard focus, one key each. */
void TypeText(CTestPlayer& player, const std::string& text)
{
	for (const char c : text)
	{
		const i32 scancode = c == '.'               ? SDL_SCANCODE_PERIOD
							 : c == '0'             ? SDL_SCANCODE_0
							 : c >= '1' && c <= '9' ? SDL_SCANCODE_1 + (c - '1')
													: SDL_SCANCODE_A + (c - 'a');
		player.PressKey(scancode);
	}
}

/** The window of the shown control @p id lies in the middle of the program's window (the network screens once sat in
 * its top-left corner with their frame cut off); a finding names @p what otherwise. */
void ExpectCentred(CTestPlayer& player, i32 id, const char* what)
{
	const i32 index = player.Control(id).window;
	for (const SShownWindow& w : player.Windows())
	{
		if (w.index != index)
		{
			continue;
		}
		const i32 width = w.right - w.left;
		const i32 height = w.bottom - w.top;
		if (std::abs(w.left - (WindowWidth - width) / 2) > 1 || std::abs(w.top - (WindowHeight - height) / 2) > 1)
		{
			player.Fail(std::string("the ") + what + " is not centred:\n" + player.Query("Query.Windows"));
		}
		return;
	}
	player.Fail(std::string("the ") + what + " is not shown:\n" + player.Query("Query.Windows"));
}

/** Every player's money and statistics counters as "Query.Player" prints them (the local player's research and
 * designs left out): what every machine of one game holds alike at one tick. */
std::string SharedStatistics(CTestPlayer& player)
{
	std::istringstream in(player.Query("Query.Player"));
	std::string shared;
	std::string line;
	while (std::getline(in, line))
	{
		if (line.rfind("money ", 0) == 0 || line.rfind("statistics ", 0) == 0)
		{
			shared += line + "\n";
		}
	}
	return shared;
}

/** A shown control's text contains @p text (a line of the message list, say). */
bool ShowsText(CTestPlayer& player, const std::string& text)
{
	return player.Query("Query.Windows").find(text) != std::string::npos;
}

/** The figures that the statistics screen at a game's end shows, as "Query.Player" prints them ("ended" lines); ""
 * with a failure noted when the screen does not come. The screen is kept as the picture @p picture. */
std::string EndStatistics(CTestPlayer& player, const char* picture)
{
	if (!player.WaitFor([&] { return Shown(player, StatisticsClose); }, 60))
	{
		player.Fail("the game's end shows no statistics: " + player.Query("Query.Windows"));
		return "";
	}
	std::istringstream in(player.Query("Query.Player"));
	std::string ended;
	std::string line;
	while (std::getline(in, line))
	{
		if (line.rfind("ended ", 0) == 0)
		{
			ended += line + "\n";
		}
	}
	if (ended.empty())
	{
		player.Fail("the statistics screen has no figures: " + player.Query("Query.Player"));
	}
	else if (SScreen shot; ReadVirtualScreen(shot))
	{
		KeepPlayPicture(shot, picture);
	}
	return ended;
}

/** The save, load and quick-save keys (Alt+F2, Alt+F3, Alt+F1) in a network game: each says on the screen that a
 * network game cannot be saved or loaded, instead of doing nothing (each line is let go from the message list before
 * the next key, so that every key shows its own). */
void SaveKeysSayWhy(CTestPlayer& player)
{
	const std::string why = "A network game cannot be saved or loaded.";
	for (const i32 key : {SDL_SCANCODE_F2, SDL_SCANCODE_F3, SDL_SCANCODE_F1})
	{
		if (!player.WaitFor([&] { return !ShowsText(player, why); }, StepBound))
		{
			player.Fail("the message list keeps its line: " + player.Query("Query.Windows"));
			return;
		}
		player.ChangeFocus(true);
		player.HoldKey(SDL_SCANCODE_LALT, true);
		player.PressKey(key);
		player.HoldKey(SDL_SCANCODE_LALT, false);
		if (!player.WaitFor([&] { return ShowsText(player, why); }, StepBound))
		{
			player.Fail("Alt and the key of scan code " + std::to_string(key) +
						" in a network game say nothing: " + player.Query("Query.Windows"));
		}
	}
}

/** The marks two players leave each other: one file each in a folder both know. */
struct SMarks
{
	fs::path folder;
	void Set(const char* name) const { std::ofstream(folder / name) << name; }
	/** Waits for the mark @p name; false (a failure noted) when it does not come or the other player gave up. */
	bool Wait(CTestPlayer& player, const char* name, double seconds = 600) const
	{
		if (!player.WaitFor([&] { return fs::exists(folder / name) || fs::exists(folder / "failed"); }, seconds) ||
			!fs::exists(folder / name))
		{
			player.Fail(std::string("the other program never reached \"") + name + "\"");
			return false;
		}
		return true;
	}
	/** Runs @p part of a scenario; when it found a fault, the other player stops waiting. */
	void Play(CTestPlayer& player, void (*part)(CTestPlayer&, const SMarks&)) const
	{
		part(player, *this);
		if (!player.findings.empty())
		{
			Set("failed");
		}
	}
};

/** From the main menu through the multiplayer profile page (a new profile @p name) to the connection screen. */
bool ToTheConnectionScreen(CTestPlayer& player, const char* name)
{
	if (!player.WaitFor([&] { return Shown(player, MainMenuMultiplayer); }, 60))
	{
		player.Fail("the main menu is not shown: " + player.Query("Query.Screen"));
		return false;
	}
	(void)player.ClickControl(MainMenuMultiplayer);
	if (!player.WaitFor([&] { return Shown(player, ProfileNewName); }, StepBound))
	{
		player.Fail("Multiplayer did not open its profile page: " + player.Query("Query.Windows"));
		return false;
	}
	(void)player.ClickControl(ProfileNewName);
	TypeText(player, name);
	(void)player.ClickControl(ProfileEnter);
	if (!player.WaitFor([&] { return Shown(player, ConnectionList) && Shown(player, ConnectionAddress); }, StepBound))
	{
		player.Fail("Enter did not open the connection screen with TCP/IP chosen: " + player.Query("Query.Screen") +
					player.Query("Query.Windows"));
		return false;
	}
	ExpectCentred(player, ConnectionInitialize, "connection screen");
	return true;
}

/** Initialize on the connection screen; true when the session list opened. */
bool Initialize(CTestPlayer& player)
{
	(void)player.ClickControl(ConnectionInitialize);
	if (!player.WaitFor([&] { return Shown(player, SessionCreate) && Shown(player, SessionRows); }, StepBound))
	{
		player.Fail("Initialize did not open the session list: " + player.Query("Query.Screen") +
					player.Query("Query.Windows"));
		return false;
	}
	ExpectCentred(player, SessionCreate, "session list");
	return true;
}

/** Waits until the session list shows @p name. */
bool SessionListed(CTestPlayer& player, const std::string& name, const char* how)
{
	const auto listed = [&]
	{
		for (const std::string& shown : ShownNetwork(player).listed)
		{
			if (shown == name)
			{
				return true;
			}
		}
		return false;
	};
	if (!player.WaitFor(listed, StepBound))
	{
		player.Fail(std::string("the search ") + how + " did not find the session: " + player.Query("Query.Network"));
		return false;
	}
	return true;
}

/** The game runs: its tick moves on by @p ticks within the time. */
bool TicksMoveOn(CTestPlayer& player, u32 ticks)
{
	const u32 from = ShownState(player).tick;
	return player.WaitFor([&] { return ShownState(player).tick >= from + ticks; }, StepBound);
}

/** The game stands: paused, and its tick the same over some frames. */
bool GameStands(CTestPlayer& player)
{
	if (!player.WaitFor([&] { return ShownState(player).paused; }, StepBound))
	{
		return false;
	}
	const u32 at = ShownState(player).tick;
	(void)player.WaitFrames(20);
	const SShownState now = ShownState(player);
	return now.paused && now.tick <= at + 1;
}

/**
 * Presses the key of @p scancode in this program's window. Two windows share the display: the window system moves its
 * focus between them as they open and grab the pointer, so the player gives his window the focus first, as a click on
 * it does.
 */
void PressWithFocus(CTestPlayer& player, i32 scancode)
{
	player.ChangeFocus(true);
	player.PressKey(scancode);
}

/** The game menu's End, answered Yes. */
void EndTheGame(CTestPlayer& player)
{
	player.ChangeFocus(true);
	// The other player may have left first: the notices of his leaving and of the won mission wait for their OK.
	for (i32 n = 0; n < 4 && player.WaitFor([&] { return Shown(player, NoticeOk); }, 1); ++n)
	{
		(void)player.ClickControl(NoticeOk);
	}
	const std::vector<SShownControl> bar = player.MenuItems();
	if (bar.empty())
	{
		player.Fail("the top bar shows no game menu:\n" + player.Query("Query.Windows"));
		return;
	}
	(void)player.MoveTo((bar.front().left + bar.front().right) / 2, (bar.front().top + bar.front().bottom) / 2);
	player.Click(1);
	const auto endItem = [&]
	{
		for (const SShownControl& item : player.MenuItems())
		{
			if (item.id == MenuEnd && item.window == -2)
			{
				return item;
			}
		}
		return SShownControl();
	};
	if (!player.WaitFor([&] { return endItem().window == -2; }, 5))
	{
		player.Fail("the game menu did not open with End:\n" + player.Query("Query.Windows"));
		return;
	}
	// A network game cannot be saved, loaded or restarted for every player: its menu does not offer it.
	for (const SShownControl& item : player.MenuItems())
	{
		if (item.id == MenuLoad || item.id == MenuSave || item.id == MenuRestart)
		{
			player.Fail("the network game's menu offers item " + std::to_string(item.id) + ":\n" +
						player.Query("Query.Windows"));
		}
	}
	const SShownControl end = endItem();
	(void)player.MoveTo((end.left + end.right) / 2, (end.top + end.bottom) / 2);
	player.Click(1);
	if (player.WaitFor([&] { return Shown(player, QuestionYes); }, StepBound))
	{
		(void)player.ClickControl(QuestionYes);
	}
}

/** From a game that ends back to the main menu, and its Exit, answered Yes: the program ends. */
void LeaveThroughTheMainMenu(CTestPlayer& player)
{
	// A network game ends on the statistics screen, whose close leads back to the connection screen; its Back and
	// the profile page's lead to the main menu.
	const auto backToTheMainMenu = [&]
	{
		if (player.GameMode() != FrontEndMode)
		{
			// A notice that came up over the question may have taken the Yes meant for it.
			for (const i32 id : {NoticeOk, QuestionYes})
			{
				if (Shown(player, id))
				{
					(void)player.ClickControl(id);
					break;
				}
			}
			return false;
		}
		if (Shown(player, MainMenuExit))
		{
			return true;
		}
		for (const i32 id : {StatisticsClose, ConnectionBack, MenuBack})
		{
			if (Shown(player, id))
			{
				(void)player.ClickControl(id);
				break;
			}
		}
		return false;
	};
	if (!player.WaitFor(backToTheMainMenu, 60))
	{
		player.Fail("End did not lead back to the main menu: " + player.Query("Query.Screen") +
					player.Query("Query.Windows"));
		return;
	}
	(void)player.ClickControl(MainMenuExit);
	if (player.WaitFor([&] { return Shown(player, QuestionYes); }, StepBound))
	{
		(void)player.ClickControl(QuestionYes);
	}
	if (!player.WaitForEnd(20))
	{
		player.Fail("Exit did not end the program: " + player.Query("Query.Screen"));
	}
}

/** Answers, by its OK, a shown box that contains @p news; true when there was one. */
bool AnswerNews(CTestPlayer& player, const char* news)
{
	const std::vector<SShownControl> controls = player.Controls();
	for (const SShownControl& text : controls)
	{
		if (text.text.find(news) == std::string::npos)
		{
			continue;
		}
		for (const SShownControl& ok : controls)
		{
			if (ok.window == text.window && ok.id == MessageBoxOk)
			{
				(void)player.MoveTo((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
				player.Click(1);
				return true;
			}
		}
	}
	return false;
}

/** The host: creates the session "duel", waits for the other player, starts, plays through the other's pause, quits. */
void Host(CTestPlayer& player, const SMarks& marks)
{
	if (!ToTheConnectionScreen(player, "hostess") || !Initialize(player))
	{
		return;
	}
	(void)player.ClickControl(SessionName);
	TypeText(player, "duel");
	(void)player.ClickControl(SessionCreate);
	if (!player.WaitFor([&] { return Shown(player, SetupStart); }, StepBound) ||
		(ShownNetwork(player).session & 0xFF) != HostSetupState)
	{
		player.Fail("Create did not open the host's set-up: " + player.Query("Query.Screen") +
					player.Query("Query.Network"));
		return;
	}
	ExpectCentred(player, SetupStart, "host's set-up");
	marks.Set("hosting");
	if (!marks.Wait(player, "joined") ||
		!player.WaitFor([&] { return ShownNetwork(player).players.size() == 2; }, StepBound))
	{
		player.Fail("the other player did not arrive: " + player.Query("Query.Network"));
		return;
	}
	// The other program's window took the window system's focus as it opened: this player's window gets it back, as
	// a click on it gives it.
	player.ChangeFocus(true);
	// Start takes once the other player is ready (his set-up screen has published).
	if (!player.WaitFor(
			[&]
			{
				if (player.GameMode() == NetworkMode)
				{
					return true;
				}
				if (Shown(player, SetupStart))
				{
					(void)player.ClickControl(SetupStart);
				}
				return player.WaitFrames(30) && player.GameMode() == NetworkMode;
			},
			60))
	{
		player.Fail("Start did not start the network game: " + player.Query("Query.Screen") +
					player.Query("Query.Network") + player.Query("Query.Windows"));
		return;
	}
	if (!TicksMoveOn(player, 40))
	{
		player.Fail("the host's game does not run: " + player.Query("Query.State"));
		return;
	}
	if (SScreen shot; ReadVirtualScreen(shot))
	{
		KeepPlayPicture(shot, "network-host");
	}
	marks.Set("host-playing");
	// The other player's chat line comes up in the host's message list, with his name.
	if (!player.WaitFor([&] { return ShowsText(player, "guest: hello"); }, StepBound))
	{
		player.Fail("the other player's chat is not shown: " + player.Query("Query.Windows"));
	}
	else if (SScreen shot; ReadVirtualScreen(shot))
	{
		KeepPlayPicture(shot, "network-host-chat");
	}
	// The other player pauses: the game stands here too, and the host's key does not end another's pause.
	if (!marks.Wait(player, "paused"))
	{
		return;
	}
	if (!GameStands(player))
	{
		player.Fail("the other player's pause did not stop the host's game: " + player.Query("Query.State"));
		return;
	}
	if (player.Query("Query.Windows").find("Paused by guest") == std::string::npos)
	{
		player.Fail("the host is not shown who paused: " + player.Query("Query.Windows"));
	}
	// Both games stand at the same tick: their state checks, one every 40 ticks from the start, agree.
	const SShownState stands = ShownState(player);
	const std::map<u32, std::string> joiners = ReadStateChecks(marks.folder / "checks-joiner");
	if (stands.outOfStep != 0 || stands.checks.empty() || stands.checks != joiners ||
		stands.checks.rbegin()->first < FirstCheckToCompare)
	{
		std::ostringstream both;
		for (const auto* checks : {&stands.checks, &joiners})
		{
			both << (checks == &joiners ? "\njoiner:" : "host:");
			for (const auto& [tick, hash] : *checks)
			{
				both << " " << tick << " " << hash;
			}
		}
		player.Fail("the two games are not one: " + player.Query("Query.State") + both.str());
	}
	// Standing at one tick, both machines count every player's money and statistics alike.
	std::ifstream joinersFile(marks.folder / "statistics-joiner");
	const std::string joinersStatistics((std::istreambuf_iterator<char>(joinersFile)),
										std::istreambuf_iterator<char>());
	const std::string hostsStatistics = SharedStatistics(player);
	if (hostsStatistics.empty() || hostsStatistics != joinersStatistics)
	{
		player.Fail("the two machines' statistics differ:\nhost:\n" + hostsStatistics + "joiner:\n" +
					joinersStatistics);
	}
	PressWithFocus(player, SDL_SCANCODE_NUMLOCKCLEAR);
	if (!GameStands(player))
	{
		player.Fail("the host's key ended the other player's pause: " + player.Query("Query.State"));
		return;
	}
	marks.Set("host-tried");
	// He resumes: the game goes on here as well.
	if (!player.WaitFor([&] { return !ShownState(player).paused; }, StepBound) || !TicksMoveOn(player, StepBound))
	{
		player.Fail("the other player's resume did not reach the host: " + player.Query("Query.State"));
		return;
	}
	marks.Set("resumed");
	// The other player leaves first. Once his game has left, this game tells of it, "guest is out of the game.", and,
	// with this player alone left, "Mission accomplished.": both are answered before the host ends his game, so that
	// neither news comes over the question of the game menu's End.
	if (!marks.Wait(player, "joiner-left") || !marks.Wait(player, "joiner-searched"))
	{
		return;
	}
	bool won = false;
	(void)player.WaitFor(
		[&]
		{
			(void)AnswerNews(player, "is out of the game.");
			won = won || AnswerNews(player, "Mission accomplished.");
			return player.GameMode() != NetworkMode || (won && !AnswerNews(player, "is out of the game."));
		},
		60);
	if (player.GameMode() == NetworkMode)
	{
		EndTheGame(player);
	}
	// One game, one end: the statistics of both machines are those of the turn at which the joiner left.
	std::ifstream joinersEndFile(marks.folder / "ended-joiner");
	const std::string joinersEnd((std::istreambuf_iterator<char>(joinersEndFile)), std::istreambuf_iterator<char>());
	const std::string hostsEnd = EndStatistics(player, "network-statistics-host");
	if (hostsEnd.empty() || hostsEnd != joinersEnd)
	{
		player.Fail("the two machines' statistics at the game's end differ:\nhost:\n" + hostsEnd + "joiner:\n" +
					joinersEnd);
	}
	LeaveThroughTheMainMenu(player);
}

/** Back on the connection screen after a game, the joiner asks the host again: the session, whose game still runs
 * there, is not listed, and a line says why it cannot be joined. */
void SearchTheStartedGame(CTestPlayer& player)
{
	const auto onTheConnectionScreen = [&]
	{
		if (Shown(player, ConnectionInitialize))
		{
			return true;
		}
		for (const i32 id : {NoticeOk, StatisticsClose})
		{
			if (Shown(player, id))
			{
				(void)player.ClickControl(id);
				break;
			}
		}
		return false;
	};
	if (!player.WaitFor(onTheConnectionScreen, 60))
	{
		player.Fail("the game's end did not lead to the connection screen: " + player.Query("Query.Windows"));
		return;
	}
	if (player.Control(ConnectionAddress).text != "127.0.0.1")
	{
		(void)player.ClickControl(ConnectionAddress);
		TypeText(player, "127.0.0.1");
	}
	if (!Initialize(player))
	{
		return;
	}
	if (!player.WaitFor([&] { return player.Control(SessionStartedLine).text.find("duel") != std::string::npos; },
						StepBound) ||
		player.Control(SessionStartedLine).text.find("started") == std::string::npos ||
		!ShownNetwork(player).listed.empty())
	{
		player.Fail("the search is not told that the game has started: " + player.Query("Query.Network") +
					player.Query("Query.Windows"));
	}
	else if (SScreen shot; ReadVirtualScreen(shot))
	{
		KeepPlayPicture(shot, "network-started-game");
	}
	(void)player.ClickControl(SessionBack);
}

/** The joiner: finds "duel" by the search of the local network, then by the address, joins, pauses, resumes, quits. */
void Joiner(CTestPlayer& player, const SMarks& marks)
{
	if (!marks.Wait(player, "hosting") || !ToTheConnectionScreen(player, "guest"))
	{
		return;
	}
	// The address box left empty: the local network is searched.
	if (!Initialize(player) || !SessionListed(player, "duel", "of the local network"))
	{
		return;
	}
	(void)player.ClickControl(SessionBack);
	if (!player.WaitFor([&] { return Shown(player, ConnectionInitialize) && Shown(player, ConnectionAddress); },
						StepBound))
	{
		player.Fail("Back did not lead to the connection screen: " + player.Query("Query.Windows"));
		return;
	}
	// The address typed into its box: the host is asked directly.
	(void)player.ClickControl(ConnectionAddress);
	TypeText(player, "127.0.0.1");
	if (player.Control(ConnectionAddress).text != "127.0.0.1")
	{
		player.Fail("the address box did not take the typing: " + player.Query("Query.Windows"));
		return;
	}
	if (!Initialize(player) || !SessionListed(player, "duel", "at the typed address"))
	{
		return;
	}
	const SShownControl rows = player.Control(SessionRows);
	(void)player.MoveTo(rows.left + 20, rows.top + 8);
	player.Click(1);
	(void)player.ClickControl(SessionJoin);
	if (!player.WaitFor([&] { return Shown(player, ClientSetupFetch) || !Shown(player, SessionRows); }, StepBound) ||
		!player.WaitFor([&] { return (ShownNetwork(player).session & 0xFF) == ClientSetupState; }, StepBound))
	{
		player.Fail("Join did not open the client's set-up: " + player.Query("Query.Screen") +
					player.Query("Query.Network") + player.Query("Query.Windows"));
		return;
	}
	const SShownNetwork joined = ShownNetwork(player);
	if (joined.players.size() != 2 || joined.local != 1)
	{
		player.Fail("the joiner does not sit behind the host: " + player.Query("Query.Network"));
	}
	ExpectCentred(player, ClientSetupLeave, "client's set-up");
	marks.Set("joined");
	if (!player.WaitFor([&] { return player.GameMode() == NetworkMode; }, 90))
	{
		player.Fail("the network game did not start here: " + player.Query("Query.Screen") +
					player.Query("Query.Network"));
		return;
	}
	if (!TicksMoveOn(player, 40) || !marks.Wait(player, "host-playing"))
	{
		player.Fail("the joiner's game does not run: " + player.Query("Query.State"));
		return;
	}
	// What the joiner sees of the game, for a person looking at the frames (ORVALE_PLAY_PICTURES).
	if (SScreen shot; ReadVirtualScreen(shot))
	{
		KeepPlayPicture(shot, "network-joiner");
	}
	// A chat line to all: Enter opens the text line, Enter sends what was typed; the sender sees it too.
	PressWithFocus(player, SDL_SCANCODE_RETURN);
	TypeText(player, "hello");
	player.PressKey(SDL_SCANCODE_RETURN);
	if (!player.WaitFor([&] { return ShowsText(player, "hello"); }, StepBound))
	{
		player.Fail("the sender does not see his chat line: " + player.Query("Query.Windows"));
	}
	// The pause comes once the game ran past a few state checks, which both games compare while they stand.
	if (!player.WaitFor([&] { return ShownState(player).tick > FirstCheckToCompare; }, StepBound))
	{
		player.Fail("the joiner's game did not reach its state checks: " + player.Query("Query.State"));
		return;
	}
	PressWithFocus(player, SDL_SCANCODE_NUMLOCKCLEAR);
	if (!GameStands(player))
	{
		player.Fail("the pause key did not stop the game: " + player.Query("Query.State"));
		return;
	}
	WriteStateChecks(player, marks.folder / "checks-joiner");
	std::ofstream(marks.folder / "statistics-joiner") << SharedStatistics(player);
	if (player.Query("Query.Windows").find("Paused by guest") == std::string::npos)
	{
		player.Fail("the pauser is not shown his own pause: " + player.Query("Query.Windows"));
	}
	marks.Set("paused");
	if (!marks.Wait(player, "host-tried"))
	{
		return;
	}
	if (!ShownState(player).paused)
	{
		player.Fail("the host's key ended this player's pause: " + player.Query("Query.State"));
	}
	PressWithFocus(player, SDL_SCANCODE_NUMLOCKCLEAR);
	if (!player.WaitFor([&] { return !ShownState(player).paused; }, StepBound) || !TicksMoveOn(player, StepBound))
	{
		player.Fail("the pause key did not resume the game: " + player.Query("Query.State"));
		return;
	}
	marks.Set("joiner-resumed");
	if (!marks.Wait(player, "resumed"))
	{
		return;
	}
	SaveKeysSayWhy(player);
	EndTheGame(player);
	if (!player.WaitFor([&] { return player.GameMode() != NetworkMode; }, 60))
	{
		player.Fail("End did not leave the game: " + player.Query("Query.Screen") + player.Query("Query.Windows"));
		return;
	}
	// The figures of his game's end, which the host's end must show alike.
	std::ofstream(marks.folder / "ended-joiner") << EndStatistics(player, "network-statistics-joiner");
	marks.Set("joiner-left");
	SearchTheStartedGame(player);
	marks.Set("joiner-searched");
	LeaveThroughTheMainMenu(player);
}

TEST(PlayNetworkScenario, TwoProgramsJoinThroughTheScreensStartPlayPauseResumeAndQuit)
{
	ASSERT_EQ(PlayHarnessProblem(), "") << "the harness cannot run";
	SMarks marks;
	marks.folder = fs::temp_directory_path() / ("orvale_pair_" + std::to_string(std::random_device()()));
	fs::create_directories(marks.folder);
	// The host's program is forked first; the joiner's only once the host's draws (a fork from a second thread while
	// the first forks could inherit a held lock).
	std::string hostFindings;
	std::thread host(
		[&] { hostFindings = PlayProgram(EPlayDriver::eOpenGL, {}, [&](CTestPlayer& p) { marks.Play(p, &Host); }); });
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(600);
	while (!fs::exists(marks.folder / "hosting") && !fs::exists(marks.folder / "failed") &&
		   std::chrono::steady_clock::now() < end)
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	const std::string joinerFindings =
		PlayProgram(EPlayDriver::eOpenGL, {}, [&](CTestPlayer& p) { marks.Play(p, &Joiner); });
	host.join();
	std::error_code error;
	fs::remove_all(marks.folder, error);
	EXPECT_EQ(hostFindings, "") << "the host";
	EXPECT_EQ(joinerFindings, "") << "the joiner";
}
} // namespace PlayNetwork
