// The session list and the sessions of lobby games with several machines in one process on loopback: each machine has
// its own network game, its screen built from its template and driven as the front end drives it.

#include "frontend/SessionList.h"

#include "ControlFixture.h"
#include "LobbyTestSupport.h"
#include "base/Guid.h"
#include "base/TranslationTable.h"
#include "frontend/LobbyGameSession.h"
#include "gui/controls/ListBox.h"
#include "net/LobbyScreens.h"
#include "net/NetGameStart.h"
#include "net/NetworkFlags.h"

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <thread>

namespace
{
constexpr i32 NoScreen = -1;

/** One machine's session list. */
struct SMachine
{
	std::unique_ptr<CNetworkGame> game;
	SConnectionSettings connection;
	CSessionList list{game, connection};
	CDialog* screen = nullptr;
	i32 closed = NoScreen;     ///< the screen's close result
	i32 redirected = NoScreen; ///< the result put in place of a screen that did not open

	explicit SMachine(u16 port)
	{
		connection.address = "127.0.0.1";
		connection.port = port;
	}
	~SMachine()
	{
		if (screen)
		{
			(void)screen->Close(eSessionBack);
			screen->Release();
		}
	}
};

std::map<CDialog*, SMachine*> Machines;
SMachine* Opening = nullptr;

void RecordRedirect(i32 result)
{
	Opening->redirected = result;
}

/** The front end's common screen callback around the machine's session list. */
i32 ShellProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	SMachine* machine = type == DialogInit ? Opening : Machines[dialog];
	if (!machine->list.OnMessage(dialog, type, id, parameter))
	{
		return 0;
	}
	if (type == DialogButton && id >= 0 && id <= 0x1FF)
	{
		(void)dialog->Close(id);
		return 1;
	}
	if (type == DialogClosed)
	{
		machine->closed = static_cast<i32>(parameter);
	}
	return DefaultDialogProc(dialog, type, id, parameter);
}

class SessionListTest : public ControlFixture
{
protected:
	void SetUp() override
	{
		ControlFixture::SetUp();
		SetTranslationCallback(TranslateToString);
		GetTranslationTable()->Insert("translateMultiplayerWrongPassword", "Wrong password");
		NetworkFlags = 0;
	}

	void TearDown() override
	{
		machines.clear();
		Machines.clear();
		NetworkFlags = 0;
		SetTranslationCallback(nullptr);
		ControlFixture::TearDown();
	}

	/** A machine whose session list asks the host at @p port (0 when it will host); its screen opened. */
	SMachine& Open(u16 port, const std::string& playerName)
	{
		machines.push_back(std::make_unique<SMachine>(port));
		SMachine& machine = *machines.back();
		machine.list.playerName = playerName;
		machine.list.redirectClose = &RecordRedirect;
		CDialogTemplate dialogTemplate;
		EXPECT_TRUE(LoadDialogTemplate(CResourceName{0, "DIALOG85"}, &dialogTemplate));
		machine.screen = new CDialog;
		EXPECT_EQ(machine.screen->CreateFromTemplate(dialogTemplate, nullptr), 1);
		Machines[machine.screen] = &machine;
		Opening = &machine;
		EXPECT_EQ(machine.screen->Run(&ShellProc, 0, 0, 0), 1);
		return machine;
	}

	static void Type(SMachine& machine, i32 id, const char* text)
	{
		CControl* field = machine.screen->GetControl(id);
		ASSERT_NE(field, nullptr) << id;
		(void)field->SetWindowText(text);
	}

	static void Press(SMachine& machine, i32 id) { (void)machine.screen->SendMessage(DialogButton, id, 0); }
	static void Frame(SMachine& machine) { (void)machine.screen->SendMessage(DialogTimer, 0, 0); }

	static std::vector<std::string> Rows(SMachine& machine)
	{
		std::vector<std::string> rows;
		const CListBox* list = dynamic_cast<CListBox*>(machine.screen->GetControl(eSessionRows));
		for (i32 i = 0; list && i < list->Count(); ++i)
		{
			CCountedString text;
			(void)list->GetItemText(i, text);
			rows.push_back(text.Text());
		}
		return rows;
	}

	static void Select(SMachine& machine, i32 row)
	{
		CListBox* list = dynamic_cast<CListBox*>(machine.screen->GetControl(eSessionRows));
		ASSERT_NE(list, nullptr);
		ASSERT_EQ(list->SetCurSel(row), row);
	}

	/** Frames of @p machine until @p done holds (five seconds at most). */
	static bool FramesUntil(SMachine& machine, const std::function<bool()>& done)
	{
		return PumpUntil(
			[&]
			{
				Frame(machine);
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
			},
			done);
	}

	/** A host's session created through its screen and opened for joining, as its set-up screen does. */
	SMachine& Host(const std::string& name, const char* password, u16 port = 0)
	{
		SMachine& host = Open(port, name + " host");
		Type(host, eSessionName, name.c_str());
		Type(host, eSessionPassword, password);
		Press(host, eSessionCreate);
		EXPECT_EQ(host.closed, eSessionCreate) << "on to the host's set-up screen";
		EXPECT_TRUE(host.game && host.game->InSession());
		if (host.game)
		{
			const std::string marked = "1" + name;
			EXPECT_EQ(host.game->Session().SetSessionNameData(reinterpret_cast<const u8*>(marked.data()),
															  static_cast<u32>(marked.size())),
					  1);
		}
		return host;
	}

	std::vector<std::unique_ptr<SMachine>> machines;
};

TEST_F(SessionListTest, SessionsAreListedCreatedAndJoinedWithTheirPasswords)
{
	SMachine& open = Host("Open game", "");
	EXPECT_EQ(NetworkFlags & eSessionStateMask, eStateHostSetup);
	EXPECT_EQ(open.list.sessionName, "Open game") << "the set-up screen shows the typed name";
	// The name as a peer may send it: its control character is never shown.
	const std::string marked = "1Open \x01game";
	ASSERT_EQ(open.game->Session().SetSessionNameData(reinterpret_cast<const u8*>(marked.data()),
													  static_cast<u32>(marked.size())),
			  1);
	SMachine& locked = Host("Locked game", "letmein");
	SNetSessionDesc desc;
	ASSERT_TRUE(open.game->Session().GetSessionDesc(desc));
	EXPECT_EQ(desc.passwordRequired, 0);
	EXPECT_EQ(desc.maxPlayers, SessionMaxPlayers);
	ASSERT_TRUE(locked.game->Session().GetSessionDesc(desc));
	EXPECT_EQ(desc.passwordRequired, 1);

	// Each joiner asks its host directly; the list shows the visible name only, its control character made a space.
	SMachine& first = Open(open.game->Port(), "First");
	ASSERT_TRUE(FramesUntil(first, [&] { return !Rows(first).empty(); }));
	EXPECT_EQ(Rows(first), (std::vector<std::string>{"Open  game"}));
	EXPECT_EQ(first.list.ListedNames(), Rows(first));
	Select(first, 0);
	Press(first, eSessionJoin);
	EXPECT_EQ(first.list.State(), eStateConnecting) << "the host's answer comes later";
	ASSERT_TRUE(FramesUntil(first, [&] { return first.closed != NoScreen; }));
	EXPECT_EQ(first.closed, 7) << "on to the client's set-up screen";
	EXPECT_EQ(NetworkFlags & eSessionStateMask, eStateClientSetup);
	EXPECT_TRUE(first.list.sessionName.empty());
	ASSERT_TRUE(PumpUntil([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); },
						  [&] { return open.game->Session().PlayerTable().size() == 2; }));
	EXPECT_EQ(open.game->Session().PlayerTable()[1].name, "First");

	// A wrong password: the host refuses, the message shows and the screen stays usable for the next attempt.
	SMachine& second = Open(locked.game->Port(), "Second");
	ASSERT_TRUE(FramesUntil(second, [&] { return !Rows(second).empty(); }));
	Select(second, 0);
	Type(second, eSessionPassword, "guess");
	Press(second, eSessionJoin);
	ASSERT_TRUE(FramesUntil(second, [&] { return second.list.State() == 0; }));
	EXPECT_EQ(second.list.lastMessage, "Wrong password");
	EXPECT_EQ(second.closed, NoScreen);
	EXPECT_TRUE(second.screen->IsOpen());
	EXPECT_FALSE(second.game->InSession());
	EXPECT_EQ(locked.game->Session().PlayerTable().size(), 1u);
	Type(second, eSessionPassword, "letmein");
	(void)second.screen->SendMessage(DialogLButtonDblClk, eSessionRows, 0);
	ASSERT_TRUE(FramesUntil(second, [&] { return second.closed != NoScreen; }));
	EXPECT_EQ(second.closed, 7) << "a double click joins";
	EXPECT_TRUE(second.game->InSession());
}

TEST_F(SessionListTest, TheRowsFollowTheMarkersInTableOrder)
{
	// Nobody answers at port 9: only what the test reports is in the table.
	SMachine& machine = Open(9, "Watcher");
	const auto session = [](u8 id, u8 marker, const std::string& name)
	{
		SNetSessionDesc desc;
		desc.instance[0] = id;
		desc.name = EncodeSessionName(marker, name);
		return desc;
	};
	struct SStep
	{
		u8 id, marker;
		const char* name;
		std::vector<std::string> rows;
	};
	const SStep steps[] = {
		{1, '1', "one", {"one"}},          {2, '0', "two", {"one"}},                // being created: kept, not listed
		{3, 'A', "lobby", {"one"}},                                                 // a lobby game's: never listed
		{4, '1', "four", {"one", "four"}}, {2, '1', "two", {"one", "two", "four"}}, // opens at its place in table order
		{1, '3', "one", {"two", "four"}},                                           // closed
		{4, '1', "FOUR", {"two", "FOUR"}},                                          // renamed while open
		{2, 'Z', "two", {"FOUR"}},                                                  // any other marker: not open
		{2, 8, "two", {"FOUR"}},           {1, '1', "one", {"one", "FOUR"}},
	};
	for (const SStep& step : steps)
	{
		SCOPED_TRACE(step.name);
		machine.list.SessionFound(machine.screen, session(step.id, step.marker, step.name));
		EXPECT_EQ(Rows(machine), step.rows);
		EXPECT_EQ(machine.list.ListedNames(), step.rows);
	}
	// Join takes the session of the row, not of the table index.
	Select(machine, 1);
	EXPECT_EQ(machine.list.ListedNames()[1], "FOUR");

	// A session heard of no more leaves the list after 100 frames; one still reported stays.
	for (u32 frame = 0; frame < SessionAgeLimit; ++frame)
	{
		Frame(machine);
		machine.list.SessionFound(machine.screen, session(4, '1', "FOUR"));
	}
	EXPECT_EQ(Rows(machine), (std::vector<std::string>{"one", "FOUR"}));
	Frame(machine);
	EXPECT_EQ(Rows(machine), (std::vector<std::string>{"FOUR"}));
	for (u32 frame = 0; frame <= SessionAgeLimit; ++frame)
	{
		Frame(machine);
	}
	EXPECT_TRUE(Rows(machine).empty());

	// The marker and the visible name of a travelling name.
	std::string visible;
	EXPECT_EQ(DecodeSessionName(EncodeSessionName('1', std::string("a\0b", 3)), visible), '1');
	EXPECT_EQ(visible, "a") << "cut at the first zero";
	EXPECT_EQ(DecodeSessionName("", visible), 0);
	EXPECT_EQ(DecodeSessionName("B", visible), 0) << "half a byte is none";
}

// A session whose game has started is not listed, but the searcher is told why: once a player found nothing and was
// told nothing. The line goes when the session opens again.
TEST_F(SessionListTest, AStartedGameIsNamedWithWhyItCannotBeJoined)
{
	GetTranslationTable()->Insert("translateMultiplayerSessionStarted", "%s has started");
	SMachine& host = Host("Duel", "");
	SMachine& searcher = Open(host.game->Port(), "Late");
	const auto line = [&]
	{
		CControl* control = searcher.screen->GetControl(eSessionStartedLine);
		const char* text = control ? control->GetWindowText() : nullptr;
		return std::string(text ? text : "");
	};
	ASSERT_TRUE(FramesUntil(searcher, [&] { return !Rows(searcher).empty(); }));
	EXPECT_EQ(line(), "") << "an open session needs no word";
	const auto mark = [&](u8 marker)
	{
		const std::string marked = std::string(1, static_cast<char>(marker)) + "Duel";
		ASSERT_EQ(host.game->Session().SetSessionNameData(reinterpret_cast<const u8*>(marked.data()),
														  static_cast<u32>(marked.size())),
				  1);
	};
	// The host's set-up marks the session at the start, as it does here.
	mark(eMarkerGone);
	ASSERT_TRUE(FramesUntil(searcher, [&] { return !line().empty(); }));
	EXPECT_EQ(line(), "Duel has started");
	EXPECT_TRUE(Rows(searcher).empty());
	mark(eMarkerOpen);
	ASSERT_TRUE(FramesUntil(searcher, [&] { return line().empty(); }));
	EXPECT_EQ(Rows(searcher), (std::vector<std::string>{"Duel"}));
}

TEST_F(SessionListTest, RequestsWaitTheirTurnAndFailuresLeadBack)
{
	SMachine& host = Host("Busy game", "");
	SMachine& machine = Open(host.game->Port(), "Joiner");
	Press(machine, eSessionCreate);
	EXPECT_EQ(machine.closed, NoScreen) << "an empty name creates nothing";
	EXPECT_FALSE(machine.game->InSession());
	Press(machine, eSessionJoin);
	EXPECT_EQ(machine.list.State(), 0u) << "no row picked: nothing to join";
	ASSERT_TRUE(FramesUntil(machine, [&] { return !Rows(machine).empty(); }));
	Select(machine, 0);
	Press(machine, eSessionJoin);
	ASSERT_EQ(machine.list.State(), eStateConnecting);
	// While the join waits for its answer, neither create nor join does anything; the screen's frames finish it.
	Type(machine, eSessionName, "Mine");
	Press(machine, eSessionCreate);
	Press(machine, eSessionJoin);
	EXPECT_EQ(machine.closed, NoScreen);
	EXPECT_EQ(machine.list.State(), eStateConnecting);
	Press(machine, eSessionBack);
	EXPECT_EQ(machine.closed, eSessionBack) << "back leaves even while a request waits";

	// A connection that does not open: the screen does not open and the connection screen follows.
	SMachine& broken = *machines.emplace_back(std::make_unique<SMachine>(0));
	broken.connection.kind = eConnectIpx;
	broken.list.redirectClose = &RecordRedirect;
	CDialogTemplate dialogTemplate;
	ASSERT_TRUE(LoadDialogTemplate(CResourceName{0, "DIALOG85"}, &dialogTemplate));
	broken.screen = new CDialog;
	ASSERT_EQ(broken.screen->CreateFromTemplate(dialogTemplate, nullptr), 1);
	Machines[broken.screen] = &broken;
	Opening = &broken;
	EXPECT_EQ(broken.screen->Run(&ShellProc, 0, 0, 0), 2);
	EXPECT_EQ(broken.redirected, 4);

	// The listed session is gone when a player joins (its host left it and made another, which runs on a port of
	// its own and answers searches where the first one ran): nobody answers the join where the session was listed,
	// and once the connection gives up the player goes back to the connection screen.
	const u16 port = host.game->Port();
	SMachine& late = Open(port, "Late");
	ASSERT_TRUE(FramesUntil(late, [&] { return !Rows(late).empty(); }));
	Select(late, 0);
	host.game.reset();
	(void)Host("Next game", "", port);
	Press(late, eSessionJoin);
	const auto givenUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	while (late.closed == NoScreen && std::chrono::steady_clock::now() < givenUp)
	{
		Frame(late);
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	EXPECT_EQ(late.closed, 4);
	EXPECT_EQ(late.list.State(), 0u);
}

/** Lobby games: the host's machine and a player's, each with its own lobby client as the lobby server saw it. */
class LobbyGameSessionTest : public SessionListTest
{
protected:
	struct SLobbyMachine
	{
		std::unique_ptr<CNetworkGame> game;
		CLobbyGameSession session{game};
		CSockets sockets;
		CRecordingLobbyFrontEnd screens;
		CLobbyClient client{sockets, screens, 1};

		explicit SLobbyMachine(u32 address)
		{
			client.LobbyAddress = address;
			screens.screen = eScreenLobby;
			session.port = 0;
		}
	};

	/** 127.0.0.1 with its first number in the lowest byte. */
	static constexpr u32 Loopback = 0x0100007F;
};

TEST_F(LobbyGameSessionTest, TheCreatorHostsAndThePlayerFindsAndJoinsTheSession)
{
	for (const char* password : {"", "pw"})
	{
		SCOPED_TRACE(password);
		NetworkFlags = eNetworkLobbyGame;
		SLobbyMachine creator(Loopback);
		creator.session.playerName = "Alice";
		ASSERT_EQ(creator.session.Open(creator.screens, creator.client, "Big game", password, Loopback, ""), 1);
		EXPECT_EQ(creator.screens.closed, (std::vector<i32>{eScreenHostSetup}));
		EXPECT_EQ(NetworkFlags, eNetworkLobbyGame | eStateHostSetup) << "the lobby-game bit is kept";
		EXPECT_EQ(creator.client.CurrentLobbyGame, "Big game");
		ASSERT_TRUE(creator.game && creator.game->InSession());
		SNetSessionDesc desc;
		ASSERT_TRUE(creator.game->Session().GetSessionDesc(desc));
		EXPECT_EQ(desc.passwordRequired, *password ? 1 : 0);
		std::string visible;
		EXPECT_EQ(DecodeSessionName(desc.name, visible), eMarkerLobbyHost);
		EXPECT_EQ(visible, "Big game");
		GUID instance;
		std::memcpy(&instance, desc.instance, 16);
		CCountedString guid;
		GuidToText(guid, &instance);

		// The session list never lists a lobby game's session.
		SMachine& watcher = Open(creator.game->Port(), "Watcher");
		for (int frame = 0; frame < 20; ++frame)
		{
			Frame(watcher);
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		EXPECT_TRUE(Rows(watcher).empty());

		// The player reaches the host by the address the lobby gave, in its dotted form, and the session's id.
		NetworkFlags = eNetworkLobbyGame;
		SLobbyMachine player(0x0200007F);
		player.session.port = creator.game->Port();
		player.session.playerName = "Bob";
		ASSERT_EQ(player.session.Open(player.screens, player.client, "Big game", password, Loopback, guid.Text()), 1);
		ASSERT_TRUE(PumpUntil(
			[&]
			{
				player.session.Step(player.screens, player.client);
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
			},
			[&] { return !player.screens.closed.empty(); }));
		EXPECT_EQ(player.screens.closed, (std::vector<i32>{eScreenClientSetup}));
		EXPECT_EQ(NetworkFlags, eNetworkLobbyGame | eStateClientSetup);
		ASSERT_TRUE(player.game && player.game->InSession());
		ASSERT_TRUE(PumpUntil([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); },
							  [&] { return creator.game->Session().PlayerTable().size() == 2; }));
		EXPECT_EQ(creator.game->Session().PlayerTable()[1].name, "Bob");
		machines.clear();
		Machines.clear();
	}
}

TEST_F(LobbyGameSessionTest, NothingHappensAwayFromTheLobbyScreenAndABadRequestFails)
{
	SLobbyMachine creator(Loopback);
	creator.screens.screen = eScreenLogin;
	EXPECT_EQ(creator.session.Open(creator.screens, creator.client, "Game", "", Loopback, ""), 0);
	EXPECT_TRUE(creator.screens.closed.empty());
	EXPECT_EQ(creator.game, nullptr);
	EXPECT_TRUE(creator.client.CurrentLobbyGame.empty());

	NetworkFlags = eNetworkLobbyGame;
	SLobbyMachine player(0x0200007F);
	EXPECT_EQ(player.session.Open(player.screens, player.client, "Game", "", Loopback, "not a session id"), 0);
	EXPECT_EQ(NetworkFlags, eNetworkLobbyGame) << "back to no request";
	EXPECT_EQ(player.game, nullptr);
	EXPECT_TRUE(player.screens.closed.empty());
}
TEST_F(LobbyGameSessionTest, TheProgramsLobbyScreenOpensAndFinishesAJoinAtItsFrames)
{
	SLobbyMachine creator(Loopback);
	ASSERT_EQ(creator.session.Open(creator.screens, creator.client, "Shared", "", Loopback, ""), 1);
	SNetSessionDesc desc;
	ASSERT_TRUE(creator.game->Session().GetSessionDesc(desc));
	GUID instance;
	std::memcpy(&instance, desc.instance, 16);
	CCountedString guid;
	GuidToText(guid, &instance);

	// The program's lobby screen, with the network front end installed as the program installs it.
	InstallNetworkScreens(nullptr);
	LobbyGameSession->port = creator.game->Port();
	CSockets sockets;
	CLobbyScreens screens;
	CLobbyClient client(sockets, screens, 1);
	client.LobbyAddress = 0x0200007F;
	screens.Attach(&client);
	ASSERT_EQ(screens.ShowScreen(eScreenLobby), 1);
	ASSERT_EQ(screens.OpenLobbyGameSession("Shared", "", Loopback, guid.Text()), 1);
	EXPECT_EQ(NetworkFlags & eSessionStateMask, eStateLobbyJoin);
	CDialog* lobby = screens.ScreenDialog();
	ASSERT_NE(lobby, nullptr);
	ASSERT_TRUE(PumpUntil(
		[&]
		{
			(void)lobby->SendMessage(DialogTimer, 0, 0);
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		},
		[&] { return screens.CurrentScreen() != eScreenLobby; }));
	EXPECT_EQ(screens.CurrentScreen(), eScreenClientSetup);
	EXPECT_EQ(NetworkFlags & eSessionStateMask, eStateClientSetup);
	ASSERT_NE(ProgramNetworkGame, nullptr);
	EXPECT_TRUE(ProgramNetworkGame->InSession());
	EXPECT_EQ(client.CurrentLobbyGame, "Shared");
	screens.Attach(nullptr);
	screens.Tick();
	ProgramNetworkGame.reset();
}
} // namespace
