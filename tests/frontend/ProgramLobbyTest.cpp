// The program's own lobby reached through the front end: the connection screen, the searching, login and lobby
// screens built by the front end from their templates and driven by pushed clicks and keys, against a scripted
// lobby server on loopback.

#include "frontend/ProgramLobby.h"

#include "InterfaceFixture.h"
#include "LobbyTestSupport.h"
#include "app/PlayerProfile.h"
#include "frontend/SessionList.h"
#include "gui/KeyboardState.h"
#include "gui/WindowManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/ListBox.h"
#include "interface/FrontEnd.h"
#include "net/ConnectionScreen.h"
#include "net/LobbyScreens.h"
#include "net/NetGameLink.h"
#include "net/NetGameStart.h"
#include "net/NetworkFlags.h"
#include "platform/Registry.h"
#include "scriptapi/MissionHostFunctions.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace
{
constexpr u32 Loopback = 0x0100007F;

// Runs both ends of the lobby connection: Frame steps the program's client and the interface,
// while the test itself speaks for the server through the scripted peer. The helpers
// ChooseTheLobby, AnswerHello and LogOnAsAlice form a chain and must run in that order, since each
// starts on the screen the one before it waited for. Screens are told apart by the code in
// InterfaceFlags: 0x84 connection, 0x8A searching, 0x8B login, 0x8C lobby.
class ProgramLobbyTest : public CInterfaceFixture
{
protected:
	void SetUp() override
	{
		CInterfaceFixture::SetUp();
		InterfaceMode = eInterfaceFrontEnd;
		(void)InitInterface(640, 480, "Interface", 1);
		NetworkFlags = 0;
		ConnectionScreen = SConnectionScreen();
		const char servers[] = "127.0.0.1";
		CSettingsKeys keys = OpenProgramSettingsKeys("Network\\BattleNet");
		// REG_SZ data is stored with its terminating zero, so sizeof is passed and not the string
		// length: 10 bytes for these 9 characters.
		ASSERT_EQ(RegSetValueEx(keys.user, "AddressIP", REG_SZ, servers, sizeof servers), eRegSuccess);
		CloseSettingsKeys(&keys);
		// The peer comes first because the client is started with the port it listens on.
		peer = std::make_unique<CScriptedLobbyPeer>();
		client = StartProgramLobby(peer->Port());
		ASSERT_NE(client, nullptr);
		InstallNetworkScreens(client);
	}

	void TearDown() override
	{
		// The lobby stops while the peer still exists; the two checks then prove that the
		// program's global pointers were cleared and cannot leak into the next test.
		StopProgramLobby();
		EXPECT_EQ(ProgramLobbyClient.load(), nullptr);
		EXPECT_EQ(LobbyScreens, nullptr);
		peer.reset();
		// The hooks and the other globals outlive the fixture, so they go back to their defaults
		// before the base class takes the interface down.
		FrontEndHooks = SFrontEndHooks();
		LobbyGameHooks = SLobbyGameHooks();
		ConnectionScreen = SConnectionScreen();
		ProgramNetworkGame.reset();
		ResetPlayerProfile();
		NetworkFlags = 0;
		CInterfaceFixture::TearDown();
	}

	static u32 Code() { return (InterfaceFlags >> eFlagScreenCodeShift) & 0xFF; }

	/** One frame of the main loop: the lobby's step, then the interface's (timers and the screen switch). */
	void Frame()
	{
		RunProgramLobbyFrame();
		UpdateInterfaceFrame(++frame);
		// The short sleep gives loopback data time to arrive between frames.
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}

	bool FramesUntil(const std::function<bool()>& done)
	{
		return PumpUntil([this] { Frame(); }, done);
	}

	// Null when no screen is shown, the id is absent or the control is of another type. The dialog
	// is looked up anew on each call, because a screen switch changes it.
	template <class T>
	static T* ScreenControl(i32 id)
	{
		CDialog* shown = Interface.frontEndDialog;
		return shown ? dynamic_cast<T*>(shown->GetControl(id)) : nullptr;
	}

	static void Click(i32 x, i32 y)
	{
		// The pointer globals hold eighths of a pixel, so x = 100 is stored as 800, while the
		// dispatch calls below take whole pixels.
		PointerX = x * 8;
		PointerY = y * 8;
		(void)DispatchLButtonDown(x, y, 0);
		(void)DispatchLButtonUp(x, y, 0);
		(void)DispatchLButtonClick(x, y, 0);
	}

	static void Press(i32 id)
	{
		const CControl* control = ScreenControl<CControl>(id);
		ASSERT_NE(control, nullptr) << id;
		// The middle of the control; edges at 100 and 300 give 200.
		Click((control->rect.left + control->rect.right) / 2, (control->rect.top + control->rect.bottom) / 2);
	}

	static void TypeInto(i32 id, const char* text)
	{
		// The click comes first to put the keyboard focus on the field, as the key messages name
		// no control.
		Press(id);
		// A key message carries the scan code in its low byte and the character in the next, so
		// 'A' gives 0x411E. The scan code is the same for every character; the u8 cast keeps
		// characters above 0x7F from being sign-extended into the higher bits.
		for (const char* c = text; *c; ++c)
		{
			(void)DispatchKeyDown(0x1Eu | static_cast<u32>(static_cast<u8>(*c)) << 8, 0);
			(void)DispatchKeyUp(0x1E, 0);
		}
	}

	static void Enter()
	{
		(void)DispatchKeyDown(0x1Cu | 13u << 8, 0);
		(void)DispatchKeyUp(0x1C, 0);
	}

	// A missing list gives no rows, just as an empty one does, so waits can call this before the
	// screen is up.
	static std::vector<std::string> Rows(i32 id)
	{
		std::vector<std::string> rows;
		const CListBox* list = ScreenControl<CListBox>(id);
		for (i32 i = 0; list && i < list->Count(); ++i)
		{
			CCountedString text;
			(void)list->GetItemText(i, text);
			rows.push_back(text.Text());
		}
		return rows;
	}

	/** The connection screen with the lobby item clicked and Initialize pressed: the searching screen is shown. */
	void ChooseTheLobby()
	{
		(void)ShowFrontEndScreen(0x84);
		ASSERT_EQ(Code(), 0x84u);
		i32 row = -1;
		for (size_t i = 0; i < ConnectionScreen.items.size(); ++i)
		{
			// Keeps the index of the last lobby item, or -1 if there is none; the item's index is
			// also its row in the list.
			row = ConnectionScreen.items[i].kind == eConnectLobby ? static_cast<i32>(i) : row;
		}
		ASSERT_GE(row, 0) << "the program's client puts the lobby on the connection screen";
		CListBox* list = ScreenControl<CListBox>(eConnectionList);
		ASSERT_NE(list, nullptr);
		const i32 height = list->RowHeight();
		// The middle of the row: with the list's top at 100, rows 16 high and row 2, y is 100 + 32
		// + 8 = 140. This holds only while the list is not scrolled.
		Click((list->rect.left + list->rect.right) / 2, list->rect.top + row * height + height / 2);
		ASSERT_EQ(list->selection, row);
		Press(eConnectionInitialize);
		ASSERT_TRUE(FramesUntil([] { return Code() == 0x8A; }));
		ASSERT_NE(LobbyScreens, nullptr);
		EXPECT_EQ(LobbyScreens->ScreenDialog(), Interface.frontEndDialog) << "the front end's screen runs the lobby's";
		EXPECT_EQ(LobbyScreens->CurrentScreen(), eScreenSearching);
	}

	/** The server takes the connection and answers the hello; the login screen is shown. */
	void AnswerHello()
	{
		std::vector<u8> frame;
		ASSERT_TRUE(peer->AcceptFrom(*client));
		ASSERT_TRUE(peer->ReadFrame(*client, frame));
		u8 guid[16];
		ASSERT_TRUE(ParseLobbyHello(frame.data(), static_cast<u32>(frame.size()), guid));
		// The status keeps its default, which accepts the client; the refusal test sets it to 1.
		SLobbyHelloReply hello;
		hello.address = Loopback;
		hello.text = "127.0.0.1";
		peer->Send(BuildLobbyHelloReply(hello));
		ASSERT_TRUE(FramesUntil([] { return Code() == 0x8B; }));
		EXPECT_EQ(LobbyScreens->ScreenDialog(), Interface.frontEndDialog);
	}

	/** A new account through the login screen's fields, accepted by the server: the lobby screen is shown. */
	void LogOnAsAlice()
	{
		TypeInto(eLoginName, "Alice");
		TypeInto(eLoginPassword, "secret");
		TypeInto(eLoginPasswordAgain, "secret");
		Press(eLoginButton);
		std::vector<u8> frame;
		ASSERT_TRUE(peer->ReadFrame(*client, frame));
		SLobbyLogin login;
		ASSERT_TRUE(ParseLobbyLogin(frame.data(), static_cast<u32>(frame.size()), login));
		EXPECT_EQ(login.name, "Alice");
		EXPECT_EQ(login.password, "secret");
		// No account button was pressed: with no lobby name in the profile the login screen asks
		// for a new account.
		EXPECT_TRUE(login.newAccount);
		peer->Send(BuildLobbyLoginReply(SLobbyLoginReply()));
		ASSERT_TRUE(FramesUntil([] { return Code() == 0x8C; }));
	}

	std::unique_ptr<CScriptedLobbyPeer> peer;
	// Owned by the program's lobby and ended by StopProgramLobby, so the fixture does not delete
	// it.
	CLobbyClient* client = nullptr;
	u32 frame = 0;
};

TEST_F(ProgramLobbyTest, APlayerReachesTheLobbyFromTheConnectionScreenAndLeavesIt)
{
	// A fatal assertion only returns from the helper it is in; the wrapper ends the test too,
	// before later steps run on the wrong screen.
	ASSERT_NO_FATAL_FAILURE(ChooseTheLobby());
	ASSERT_NO_FATAL_FAILURE(AnswerHello());

	// A new account: the typed name and password go to the server in the log-on, the name alone into the profile.
	ASSERT_NO_FATAL_FAILURE(LogOnAsAlice());
	EXPECT_STREQ(CurrentProfile.lobbyUserName.Text(), "Alice");
	EXPECT_EQ(NetworkFlags, eNetworkLobbyGame);

	// The server's lines reach the lobby screen's lists; a typed line reaches the server.
	peer->SendLine("Welcome, Alice");
	peer->SendLine("$user Bob 1 2 3 4 5 \"bob\"");
	// Both lists are awaited, since the two lines may be handled in different frames.
	ASSERT_TRUE(FramesUntil(
		[]
		{
			const std::vector<std::string> names = Rows(eLobbyNameList);
			return !Rows(eLobbyTextList).empty() && std::find(names.begin(), names.end(), "Bob") != names.end();
		}));
	// The exact match also shows that the $user line went to the name list alone and was not
	// printed as text.
	EXPECT_EQ(Rows(eLobbyTextList), (std::vector<std::string>{"Welcome, Alice"}));
	EXPECT_EQ(Rows(eLobbyNameList), (std::vector<std::string>{"Alice", "Bob"}));
	TypeInto(eLobbyInput, "hello all");
	Enter();
	std::string line;
	ASSERT_TRUE(peer->ReadLine(*client, line));
	EXPECT_EQ(line, "hello all");

	// Back: the connection screen, whose start ends the lobby connection.
	Press(132);
	// The button's id 132 is 0x84, the code of the screen it leads to.
	ASSERT_TRUE(FramesUntil([] { return Code() == 0x84; }));
	EXPECT_TRUE(client->LobbyConnections.empty());
	EXPECT_EQ(LobbyScreens->ScreenDialog(), nullptr);
	EXPECT_EQ(LobbyScreens->CurrentScreen(), eScreenConnection);
}

TEST_F(ProgramLobbyTest, TheProfilesAccountIsOfferedAndALostServerLeadsBackToTheConnectionScreen)
{
	// Set before the login screen is built, which fills its name field from the profile.
	CurrentProfile.lobbyUserName = "Carol";
	ASSERT_NO_FATAL_FAILURE(ChooseTheLobby());
	ASSERT_NO_FATAL_FAILURE(AnswerHello());
	EXPECT_EQ(ScreenControl<CControl>(eLoginName)->GetWindowText(), std::string("Carol"));
	EXPECT_TRUE(ScreenControl<CButton>(eLoginExistingAccount)->GetCheck());
	TypeInto(eLoginName, "\"");
	EXPECT_EQ(ScreenControl<CControl>(eLoginName)->GetWindowText(), std::string("Carol")) << "a quote is refused";
	// Destroying the peer closes its socket, which is how the client learns that the server is
	// gone.
	peer.reset();
	ASSERT_TRUE(FramesUntil([] { return Code() == 0x84; }));
	EXPECT_TRUE(client->LobbyConnections.empty());
	EXPECT_EQ(LobbyScreens->ScreenDialog(), nullptr);
}

TEST_F(ProgramLobbyTest, ARefusedHelloIsShownOverTheSearchingScreenUntilAnswered)
{
	ASSERT_NO_FATAL_FAILURE(ChooseTheLobby());
	std::vector<u8> frame;
	ASSERT_TRUE(peer->AcceptFrom(*client));
	ASSERT_TRUE(peer->ReadFrame(*client, frame));
	SLobbyHelloReply refusal;
	refusal.status = 1;
	refusal.text = "Closed for the night";
	peer->Send(BuildLobbyHelloReply(refusal));
	ASSERT_TRUE(
		FramesUntil([&] { return client->LobbyConnections.size() == 1 && client->LobbyConnections[0]->placeholder; }));
	// A few more frames, so that a switch that comes late would be caught as well.
	for (int i = 0; i < 5; ++i)
	{
		Frame();
	}
	EXPECT_EQ(Code(), 0x8Au) << "the searching screen stays under the message";
	Enter();
	ASSERT_TRUE(FramesUntil([] { return Code() == 0x84; }));
	EXPECT_TRUE(client->LobbyConnections.empty());
}

TEST_F(ProgramLobbyTest, TheReportsOfARunningLobbyGameReachTheServer)
{
	ASSERT_NO_FATAL_FAILURE(ChooseTheLobby());
	ASSERT_NO_FATAL_FAILURE(AnswerHello());
	ASSERT_NO_FATAL_FAILURE(LogOnAsAlice());
	client->SetLobbyGameSession("Duel", "", "{guid}");
	CNetGameLink link;
	NetworkFlags = eNetworkLobbyGame | eSessionHostGame;
	link.SendLobbyPlayLine();
	std::string line;
	ASSERT_TRUE(peer->ReadLine(*client, line));
	// rfind from position 0 finds only a match at the start, so this compares the prefix and
	// leaves the rest of the line open.
	EXPECT_EQ(line.rfind("/playi \"Duel\"", 0), 0u) << line;
	// The defeat script's report goes through the hook the program's lobby installed.
	ASSERT_NE(LobbyGameResultReport, nullptr);
	LobbyGameResultReport(0);
	Frame();
	ASSERT_TRUE(peer->ReadLine(*client, line));
	EXPECT_EQ(line.rfind("/playd \"Duel\"", 0), 0u) << line;
	// TearDown clears the flags only after it has stopped the lobby, so they are cleared here to
	// let the stop run without a hosted game.
	NetworkFlags = 0;
}
} // namespace
