// The connection screen built from its template and driven as the front end drives it: its list of connections, the
// fields each one shows, and where Initialize leads.

#include "net/ConnectionScreen.h"

#include "ControlFixture.h"
#include "base/TranslationTable.h"
#include "gui/controls/ComboBox.h"
#include "gui/controls/ListBox.h"
#include "net/LobbyClient.h"
#include "net/NetGameStart.h"
#include "net/NetworkFlags.h"
#include "platform/Registry.h"
#include "platform/SerialLink.h"

#include <memory>

namespace
{
constexpr i32 NoScreen = -1;

/** What the front end would show next: the close result, or the one the screen put in its place. */
i32 NextScreen = NoScreen;
i32 ClosedWith = NoScreen;

void Redirect(i32 result)
{
	NextScreen = result;
}

/** The front end's common screen callback around the screen's own. */
i32 ShellProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	if (!ConnectionScreenProc(dialog, type, id, parameter))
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
		ClosedWith = static_cast<i32>(parameter);
		NextScreen = NextScreen == NoScreen ? ClosedWith : NextScreen;
	}
	return DefaultDialogProc(dialog, type, id, parameter);
}

std::vector<SNetConnection> EveryConnection()
{
	return {{"TCP/IP", true}, {"IPX", true}, {"Modem", true}, {"Serial", true}};
}

/** A lobby client that answers nothing: the screen only starts its look-ups. */
class CSilentLobbyFrontEnd : public CLobbyFrontEnd
{
public:
	i32 CurrentScreen() override { return 4; }
	void CloseScreen(i32) override {}
	bool NetworkGameRunning() override { return false; }
	void AddLobbyTextLine(const std::string&) override {}
	void ShowLobbyText(const char*, const std::vector<std::string>&) override {}
	void SetLobbyTitle(const std::string&) override {}
	int UpdateLobbyRow(ELobbyListKind, const std::string&, bool, bool) override { return 0; }
	void ShowLobbyMessageBox(const std::string&) override {}
	void ShowSimilarNames(bool, const std::vector<std::string>&) override {}
	void EnableLoginControls() override {}
	std::string AccountName() override { return ""; }
	void StoreAccountName(const std::string&) override {}
	void OpenProfile(const SLobbyProfile&) override {}
	int OpenLobbyGameSession(const std::string&, const std::string&, u32, const std::string&) override { return 0; }
};

class ConnectionScreenTest : public ControlFixture
{
protected:
	void SetUp() override
	{
		ControlFixture::SetUp();
		SetTranslationCallback(TranslateToString);
		GetTranslationTable()->Insert("translateBattleNet", "Online lobby");
		NextScreen = ClosedWith = NoScreen;
		ConnectionScreen = SConnectionScreen();
		ConnectionScreen.listConnections = &EveryConnection;
		ConnectionScreen.redirectClose = &Redirect;
		// No COM port opens here.
		SetSerialDevicePattern(folder.File("no-such-port%u").c_str());
	}

	void TearDown() override
	{
		if (screen)
		{
			(void)screen->Close(129);
			screen->Release();
		}
		ConnectionScreen = SConnectionScreen();
		ProgramNetworkGame.reset();
		lobby.reset();
		SetSerialDevicePattern(nullptr);
		SetTranslationCallback(nullptr);
		ControlFixture::TearDown();
	}

	/** The registry's serial and lobby values: @p ports as "Ports", @p lobbyServers as "AddressIP" when not null. */
	static void SetRegistry(u8 ports, const char* lobbyServers)
	{
		CSettingsKeys serial = OpenProgramSettingsKeys("Network\\Serial");
		ASSERT_EQ(RegSetValueEx(serial.user, "Ports", REG_BINARY, &ports, 1), eRegSuccess);
		CloseSettingsKeys(&serial);
		// An empty list names no server.
		const char* servers = lobbyServers ? lobbyServers : "";
		CSettingsKeys lobbyKeys = OpenProgramSettingsKeys("Network\\BattleNet");
		ASSERT_EQ(
			RegSetValueEx(lobbyKeys.user, "AddressIP", REG_SZ, servers, static_cast<u32>(std::strlen(servers) + 1)),
			eRegSuccess);
		CloseSettingsKeys(&lobbyKeys);
	}

	void AttachLobby()
	{
		lobby = std::make_unique<CLobbyClient>(sockets, lobbyFrontEnd, 1);
		ConnectionScreen.lobby = lobby.get();
	}

	/** Opens the screen: 1 when it runs. */
	i32 Open()
	{
		CDialogTemplate dialogTemplate;
		if (!LoadDialogTemplate(CResourceName{0, "DIALOG84"}, &dialogTemplate))
		{
			return 0;
		}
		screen = new CDialog;
		if (screen->CreateFromTemplate(dialogTemplate, nullptr) != 1)
		{
			return 0;
		}
		return screen->Run(&ShellProc, 0, 0, 0);
	}

	template <class T>
	T* Field(i32 id)
	{
		return dynamic_cast<T*>(screen->GetControl(id));
	}

	std::vector<std::string> Rows(i32 id)
	{
		std::vector<std::string> rows;
		CComboBox* combo = Field<CComboBox>(id);
		const CListBox* list = combo ? combo->list : Field<CListBox>(id);
		for (i32 i = 0; list && i < list->Count(); ++i)
		{
			CCountedString text;
			(void)list->GetItemText(i, text);
			rows.push_back(text.Text());
		}
		return rows;
	}

	bool Shown(i32 id)
	{
		CControl* control = Field<CControl>(id);
		return control && !(control->state & ControlHidden);
	}

	/** Clicks connection row @p row. */
	void Pick(i32 row)
	{
		CListBox* list = Field<CListBox>(eConnectionList);
		ASSERT_NE(list, nullptr);
		ASSERT_LT(row - list->top, static_cast<i32>(list->rows.size()));
		ClickCentre(list->rows[static_cast<size_t>(row - list->top)]);
		ASSERT_EQ(list->selection, row);
	}

	void SelectCombo(i32 id, i32 row)
	{
		CComboBox* combo = Field<CComboBox>(id);
		ASSERT_NE(combo, nullptr);
		ASSERT_EQ(combo->SetCurSel(row), row);
	}

	void Press(i32 id)
	{
		CControl* button = Field<CControl>(id);
		ASSERT_NE(button, nullptr) << id;
		ClickCentre(button);
	}

	CDialog* screen = nullptr;
	CSockets sockets;
	CSilentLobbyFrontEnd lobbyFrontEnd;
	std::unique_ptr<CLobbyClient> lobby;
};

TEST_F(ConnectionScreenTest, TheListOffersWhatThisMachineCanUse)
{
	struct SCase
	{
		u8 ports;            // "Ports": 0xF0 shows every COM port, 0x0F hides every one
		const char* servers; // "AddressIP", or none
		bool lobbyClient;    // a lobby client to start
		std::vector<std::string> rows;
	};
	const SCase cases[] = {
		{0xF0, "127.0.0.1", true, {"TCP/IP", "Online lobby", "IPX", "Serial"}},
		{0x0F, "127.0.0.1", true, {"TCP/IP", "Online lobby", "IPX"}}, // no port to offer: no serial link
		{0xF0, nullptr, true, {"TCP/IP", "IPX", "Serial"}},           // no lobby servers configured
		{0xF0, "127.0.0.1", false, {"TCP/IP", "IPX", "Serial"}},      // no lobby client
	};
	for (const SCase& test : cases)
	{
		SCOPED_TRACE(test.rows.size());
		TearDown();
		SetUp();
		SetRegistry(test.ports, test.servers);
		if (test.lobbyClient)
		{
			AttachLobby();
		}
		ASSERT_EQ(Open(), 1);
		EXPECT_EQ(Rows(eConnectionList), test.rows) << "the modem is never offered: there is none";
		EXPECT_EQ(Field<CListBox>(eConnectionList)->selection, 0);
		EXPECT_TRUE(Shown(eConnectionAddress)) << "the first connection's fields show";
		EXPECT_TRUE(Shown(eConnectionAddressLabel));
		for (i32 id : {eConnectionPort, eConnectionBaud, eConnectionModems, eConnectionPhone})
		{
			EXPECT_FALSE(Shown(id)) << id;
		}
	}
	// Each connection shows its own fields only (the last case's rows: TCP/IP, IPX, Serial).
	Pick(1);
	EXPECT_FALSE(Shown(eConnectionAddress));
	EXPECT_FALSE(Shown(eConnectionPort)) << "IPX has no fields";
	Pick(2);
	EXPECT_TRUE(Shown(eConnectionPort));
	EXPECT_TRUE(Shown(eConnectionBaud));
	EXPECT_TRUE(Shown(eConnectionPortLabel));
	EXPECT_FALSE(Shown(eConnectionAddress));
	EXPECT_EQ(Rows(eConnectionPort), (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4"}));
	EXPECT_EQ(Rows(eConnectionBaud), BaudRateChoices(DefaultBaudRates));
	EXPECT_EQ(Field<CComboBox>(eConnectionPort)->list->selection, 0) << "the first port is picked";
	EXPECT_EQ(Field<CComboBox>(eConnectionBaud)->list->selection, -1) << "a baud rate only when there is one";
	Pick(0);
	EXPECT_TRUE(Shown(eConnectionAddress));
	EXPECT_FALSE(Shown(eConnectionPort));
}

// The fault: a click on the address box opened its empty list, which took the keys; no address could be typed.
TEST_F(ConnectionScreenTest, TheAddressBoxTakesTypingAfterAClick)
{
	ASSERT_EQ(Open(), 1);
	CComboBox* address = Field<CComboBox>(eConnectionAddress);
	ASSERT_NE(address, nullptr);
	ASSERT_TRUE(Shown(eConnectionAddress)) << "TCP/IP is chosen first";
	ClickCentre(address);
	TypeText("127.0.0.1:4000");
	EXPECT_STREQ(address->GetWindowText(), "127.0.0.1:4000");
	ASSERT_NE(address->list, nullptr);
	EXPECT_NE(address->list->state & ControlHidden, 0u) << "the empty list stays closed";
}

TEST_F(ConnectionScreenTest, InitializeLeadsOnOrBackByWhatTheConnectionGives)
{
	struct SCase
	{
		const char* name;
		i32 row;             // TCP/IP 0, the lobby 1, IPX 2, serial 3
		const char* address; // TCP/IP's field
		bool baud;           // a baud rate picked
		i32 next;            // the screen that follows; NoScreen: Initialize refused
	};
	const SCase cases[] = {
		{"an address and port", 0, "127.0.0.1:4000", false, 5},
		{"an empty address: this machine", 0, "", false, 5},
		{"a port that is no port", 0, "127.0.0.1:70000", false, 4},
		{"IPX carries no session here", 2, "", false, 4},
		{"serial without a baud rate", 3, "", false, NoScreen},
		{"serial on a port that does not open", 3, "", true, 4},
		{"the lobby: its look-ups start", 1, "", false, 10},
	};
	for (const SCase& test : cases)
	{
		SCOPED_TRACE(test.name);
		TearDown();
		SetUp();
		SetRegistry(0xF0, "127.0.0.1;;127.0.0.2");
		AttachLobby();
		ASSERT_EQ(Open(), 1);
		Pick(test.row);
		if (*test.address)
		{
			Field<CComboBox>(eConnectionAddress)->SetWindowText(test.address);
		}
		if (test.baud)
		{
			SelectCombo(eConnectionBaud, 6);
		}
		Press(eConnectionInitialize);
		EXPECT_EQ(NextScreen, test.next);
		EXPECT_EQ(screen->IsOpen(), test.next == NoScreen ? 1 : 0);
		EXPECT_EQ(ConnectionScreen.chosenValid, test.next == 5);
		if (test.next == 10)
		{
			EXPECT_EQ(lobby->LobbyConnections.size(), 2u) << "one look-up per named server";
		}
	}
	// The chosen connection is what the session list opens.
	TearDown();
	SetUp();
	ASSERT_EQ(Open(), 1);
	Field<CComboBox>(eConnectionAddress)->SetWindowText("127.0.0.1:4000");
	(void)screen->SendMessage(DialogLButtonDblClk, eConnectionList, 0);
	EXPECT_EQ(NextScreen, 5) << "a double click on a connection initialises it";
	ASSERT_TRUE(ConnectionScreen.chosenValid);
	EXPECT_EQ(ConnectionScreen.chosen.kind, eConnectTcpIp);
	EXPECT_EQ(ConnectionScreen.chosen.address, "127.0.0.1");
	EXPECT_EQ(ConnectionScreen.chosen.port, 4000);
}

TEST_F(ConnectionScreenTest, OpeningAndBackReleaseNoMoreThanTheyShould)
{
	// A session hosted on the set-up screen: opening the screen leaves it and starts the state afresh.
	SConnectionSettings loopback;
	loopback.port = 0;
	ProgramNetworkGame = CNetworkGame::Prepare(loopback);
	ASSERT_NE(ProgramNetworkGame, nullptr);
	SNetSessionDesc desc;
	desc.name = "left behind";
	ASSERT_EQ(ProgramNetworkGame->CreateSession(desc, "", "Host"), eNetOk);
	NetworkFlags = eStateHostSetup;
	ASSERT_EQ(Open(), 1);
	EXPECT_EQ(ProgramNetworkGame, nullptr) << "every visit starts without a network game";
	EXPECT_EQ(NetworkFlags, 0u) << "nor a session state";
	Press(eConnectionBack);
	EXPECT_EQ(NextScreen, eConnectionBack);
	EXPECT_FALSE(ConnectionScreen.chosenValid);

	// No connection at all: the screen does not open.
	ConnectionScreen.listConnections = [] { return std::vector<SNetConnection>{}; };
	screen->Release();
	screen = nullptr;
	EXPECT_EQ(Open(), 2);
}
} // namespace
