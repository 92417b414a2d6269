// The lobby screens built from their templates and driven by pushed input: one client on the screens and one on a
// recording front end, both against our lobby server on loopback.

#include "net/LobbyScreens.h"

#include "ControlFixture.h"
#include "LobbyServer.h"
#include "LobbyTestSupport.h"
#include "base/TranslationTable.h"
#include "gui/MessageBox.h"
#include "gui/WindowManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/ComboBox.h"
#include "gui/controls/Edit.h"
#include "gui/controls/ListBox.h"
#include "net/NetworkFlags.h"
#include "platform/Clipboard.h"

#include <memory>

namespace
{
class LobbyScreensTest : public ControlFixture
{
protected:
	void SetUp() override
	{
		ControlFixture::SetUp();
		SetTranslationCallback(TranslateToString);
		GetTranslationTable()->Insert("translateUsers_Channels_Games", "Users;Channels;Games");
		GetTranslationTable()->Insert("translateM_F", "M;F");
		GetTranslationTable()->Insert("translateBNUser_sSendMessage_s", "<%0>: <%1>");
		GetTranslationTable()->Insert("translateBNChannel_s", "Channel <%0>");
		NetworkFlags = 0;
		SLobbyServerConfig config;
		config.distinctLoopback = true;
		server = std::make_unique<CLobbyServer>(config);
		ASSERT_TRUE(server->Start());
		client = std::make_unique<CLobbyClient>(sockets, screens, server->Port());
		screens.Attach(client.get());
		bob = std::make_unique<CLobbyClient>(bobSockets, bobScreens, server->Port());
	}

	void TearDown() override
	{
		screens.Attach(nullptr);
		client.reset();
		bob.reset();
		screens.CloseScreen(eScreenConnection);
		screens.Tick();
		NetworkFlags = 0;
		SetTranslationCallback(nullptr);
		ControlFixture::TearDown();
	}

	void Step()
	{
		server->Pump(1);
		client->Pump(1);
		bob->Pump(1);
		screens.Tick();
	}

	bool Until(const std::function<bool()>& done)
	{
		return PumpUntil([this] { Step(); }, done);
	}

	template <class T>
	T* ScreenControl(i32 id)
	{
		CDialog* shown = screens.ScreenDialog();
		return shown ? dynamic_cast<T*>(shown->GetControl(id)) : nullptr;
	}

	/** Clicks into the field @p id and types @p text. */
	void TypeInto(i32 id, const char* text)
	{
		CControl* field = ScreenControl<CControl>(id);
		ASSERT_NE(field, nullptr) << id;
		ClickCentre(field);
		TypeText(text);
	}

	void Press(i32 id)
	{
		CControl* button = ScreenControl<CControl>(id);
		ASSERT_NE(button, nullptr) << id;
		ClickCentre(button);
	}

	/** The searching screen, the look-up and the hello: the login screen shows. */
	void ReachLogin()
	{
		ASSERT_EQ(screens.ShowScreen(eScreenSearching), 1);
		ASSERT_EQ(client->StartLobbyLookups({"127.0.0.1"}), 1);
		ASSERT_TRUE(Until([&] { return screens.CurrentScreen() == eScreenLogin; }));
		ASSERT_NE(screens.ScreenDialog(), nullptr);
	}

	/** A new account through the login screen's fields; the lobby screen shows. */
	void LogOnAsAlice()
	{
		ASSERT_NO_FATAL_FAILURE(ReachLogin());
		ASSERT_NO_FATAL_FAILURE(TypeInto(eLoginName, "Alice"));
		ASSERT_NO_FATAL_FAILURE(TypeInto(eLoginPassword, "secret"));
		ASSERT_NO_FATAL_FAILURE(TypeInto(eLoginPasswordAgain, "secret"));
		ASSERT_NO_FATAL_FAILURE(Press(eLoginButton));
		ASSERT_TRUE(Until([&] { return screens.CurrentScreen() == eScreenLobby; }));
	}

	/** Bob logs on through the recording front end and opens his lobby. */
	void BobInLobby()
	{
		bobScreens.screen = eScreenSearching;
		ASSERT_EQ(bob->StartLobbyLookups({"127.0.0.1"}), 1);
		ASSERT_TRUE(Until([&] { return bobScreens.screen == eScreenLogin; }));
		SLobbyLogin login;
		login.name = "Bob";
		login.password = "hunter2";
		login.newAccount = true;
		ASSERT_EQ(bob->SendLobbyLogin(login), 1);
		ASSERT_TRUE(Until([&] { return bobScreens.screen == eScreenLobby; }));
		bob->OnLobbyScreenOpened();
		bob->OnLobbyScreenShown();
	}

	std::vector<std::string> Rows(i32 id)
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

	bool ShowsRow(i32 id, const std::string& row)
	{
		const std::vector<std::string> rows = Rows(id);
		return std::find(rows.begin(), rows.end(), row) != rows.end();
	}

	void ChooseKind(ELobbyListKind kind)
	{
		CComboBox* selector = ScreenControl<CComboBox>(eLobbyKindSelector);
		ASSERT_NE(selector, nullptr);
		(void)selector->SetCurSel(kind);
		(void)screens.ScreenDialog()->SendMessage(ComboChanged, eLobbyKindSelector, 0);
	}

	std::unique_ptr<CLobbyServer> server;
	CSockets sockets, bobSockets;
	CLobbyScreens screens;
	CRecordingLobbyFrontEnd bobScreens;
	std::unique_ptr<CLobbyClient> client, bob;
};

TEST_F(LobbyScreensTest, LogOnFromTheFieldsThenChatAndWhisper)
{
	ASSERT_NO_FATAL_FAILURE(LogOnAsAlice());
	EXPECT_EQ(screens.account, "Alice");
	EXPECT_EQ(NetworkFlags, eNetworkLobbyGame);
	EXPECT_EQ(client->CurrentLobbyChannel, "OrvaleNet");
	// The own row is selected first: no whisper to oneself.
	EXPECT_EQ(Rows(eLobbyNameList), (std::vector<std::string>{"Alice"}));
	CButton* whisper = ScreenControl<CButton>(eLobbyWhisper);
	ASSERT_NE(whisper, nullptr);
	EXPECT_TRUE(whisper->state & ControlDisabled);

	ASSERT_NO_FATAL_FAILURE(BobInLobby());
	ASSERT_TRUE(Until([&] { return ShowsRow(eLobbyNameList, "Bob"); }));

	// Enter in the input field sends the text as typed, and the field empties.
	ASSERT_NO_FATAL_FAILURE(TypeInto(eLobbyInput, "hello \"all\""));
	Type(0x1C, 13);
	EXPECT_STREQ(ScreenControl<CEdit>(eLobbyInput)->GetWindowText(), "");
	ASSERT_TRUE(Until([&] { return bobScreens.Showed("translateBNUser_sSendMessage_s|Alice|hello \"all\""); }));

	// Bob's line shows in the text list, drawn as text.
	ASSERT_EQ(bob->SendLobbyLine("hi Alice"), 1);
	ASSERT_TRUE(Until([&] { return ShowsRow(eLobbyTextList, "Bob: hi Alice"); }))
		<< testing::PrintToString(Rows(eLobbyTextList));

	// Selecting Bob enables Whisper; the whisper reaches him.
	CListBox* names = ScreenControl<CListBox>(eLobbyNameList);
	const i32 bobRow = names->FindString(-1, "Bob");
	ASSERT_GE(bobRow, 0);
	(void)names->SetCurSel(bobRow);
	(void)screens.ScreenDialog()->SendMessage(ListSelectionChanged, eLobbyNameList, static_cast<u32>(bobRow));
	EXPECT_FALSE(whisper->state & ControlDisabled);
	ASSERT_NO_FATAL_FAILURE(TypeInto(eLobbyInput, "psst"));
	ASSERT_NO_FATAL_FAILURE(Press(eLobbyWhisper));
	ASSERT_TRUE(Until([&] { return bobScreens.Showed("translateBNUser_sWhisperMessageFrom_s|Alice|psst"); }));
	EXPECT_STREQ(ScreenControl<CEdit>(eLobbyInput)->GetWindowText(), "");
}

TEST_F(LobbyScreensTest, LoginFieldsRefuseQuotesMismatchedPasswordsAndKeepTheTabOrder)
{
	ASSERT_NO_FATAL_FAILURE(ReachLogin());
	// No account yet: the new-account fields show, the similar names do not.
	EXPECT_TRUE(ScreenControl<CButton>(eLoginNewAccount)->GetCheck());
	EXPECT_FALSE(ScreenControl<CControl>(eLoginPasswordAgain)->state & ControlHidden);
	EXPECT_TRUE(ScreenControl<CControl>(eLoginSimilarList)->state & ControlHidden);

	ASSERT_NO_FATAL_FAILURE(TypeInto(eLoginName, "Al\"ice"));
	EXPECT_STREQ(ScreenControl<CEdit>(eLoginName)->GetWindowText(), "Alice");

	// The password box never hands its text to the clipboard.
	ASSERT_NO_FATAL_FAILURE(TypeInto(eLoginPassword, "secret"));
	CEdit* password = ScreenControl<CEdit>(eLoginPassword);
	// Drawn masked: what the screen shows never holds the password.
	const std::string drawn = DrawnText(password);
	EXPECT_EQ(drawn.size(), 6u);
	EXPECT_EQ(drawn.find("secret"), std::string::npos);
	password->selStart = 0;
	password->selEnd = 6;
	ASSERT_EQ(PutClipboardText("before"), 1);
	password->CopyToClipboard();
	std::string clipboard;
	ASSERT_EQ(GetClipboardText(clipboard), 1);
	EXPECT_EQ(clipboard, "before");

	// Different passwords for a new account: both fields empty, nothing is sent, the screen stays.
	ASSERT_NO_FATAL_FAILURE(TypeInto(eLoginPasswordAgain, "secreT"));
	ASSERT_NO_FATAL_FAILURE(Press(eLoginButton));
	EXPECT_STREQ(ScreenControl<CEdit>(eLoginPassword)->GetWindowText(), "");
	EXPECT_STREQ(ScreenControl<CEdit>(eLoginPasswordAgain)->GetWindowText(), "");
	EXPECT_FALSE(ScreenControl<CControl>(eLoginButton)->state & ControlDisabled);
	for (int i = 0; i < 20; ++i)
	{
		Step();
	}
	EXPECT_EQ(screens.CurrentScreen(), eScreenLogin);

	// Tab walks name, password, password again and back, also when the last one is hidden.
	ASSERT_NO_FATAL_FAILURE(Press(eLoginExistingAccount));
	EXPECT_TRUE(ScreenControl<CControl>(eLoginPasswordAgain)->state & ControlHidden);
	const i32 order[] = {eLoginName, eLoginPassword, eLoginPasswordAgain, eLoginName};
	ClickCentre(ScreenControl<CControl>(eLoginName));
	for (size_t i = 0; i + 1 < std::size(order); ++i)
	{
		EXPECT_EQ(screens.ScreenDialog()->focusControl, ScreenControl<CControl>(order[i])) << i;
		(void)screens.ScreenDialog()->SendMessage(DialogAllowChar, order[i], '\t');
	}
	EXPECT_EQ(screens.ScreenDialog()->focusControl, ScreenControl<CControl>(eLoginName));
}

TEST_F(LobbyScreensTest, TextListKeepsTheNewestRowsOnlyWhileTheLobbyShows)
{
	// A line while the login screen shows is not kept.
	ASSERT_NO_FATAL_FAILURE(ReachLogin());
	screens.AddLobbyTextLine("lost");
	ASSERT_NO_FATAL_FAILURE(TypeInto(eLoginName, "Alice"));
	ASSERT_NO_FATAL_FAILURE(TypeInto(eLoginPassword, "pw"));
	ASSERT_NO_FATAL_FAILURE(TypeInto(eLoginPasswordAgain, "pw"));
	ASSERT_NO_FATAL_FAILURE(Press(eLoginButton));
	ASSERT_TRUE(Until([&] { return screens.CurrentScreen() == eScreenLobby; }));
	EXPECT_FALSE(ShowsRow(eLobbyTextList, "lost"));

	for (int i = 0; i <= LobbyTextRows; ++i)
	{
		screens.AddLobbyTextLine("line " + std::to_string(i));
	}
	const std::vector<std::string> rows = Rows(eLobbyTextList);
	ASSERT_EQ(rows.size(), static_cast<size_t>(LobbyTextRows));
	EXPECT_EQ(rows.front(), "line 1");
	EXPECT_EQ(rows.back(), "line 256");
	// The newest row is the one scrolled into view.
	CListBox* text = ScreenControl<CListBox>(eLobbyTextList);
	EXPECT_GE(text->top + text->VisibleRows(), LobbyTextRows);
}

TEST_F(LobbyScreensTest, ChannelCreateAndJoinButtonsAndTheKindSelector)
{
	ASSERT_NO_FATAL_FAILURE(LogOnAsAlice());
	ASSERT_NO_FATAL_FAILURE(BobInLobby());

	// Channel: a name with a quote reaches the server whole.
	const std::string room = "Quiet \"Room\"";
	ASSERT_NO_FATAL_FAILURE(TypeInto(eLobbyInput, room.c_str()));
	ASSERT_NO_FATAL_FAILURE(Press(eLobbyChannelButton));
	ASSERT_TRUE(Until([&] { return client->CurrentLobbyChannel == room; }));
	CControl* title = ScreenControl<CControl>(eLobbyTitle);
	EXPECT_EQ(std::string(title->GetWindowText()), "Channel " + room);
	ASSERT_NO_FATAL_FAILURE(ChooseKind(eLobbyChannels));
	EXPECT_TRUE(ShowsRow(eLobbyNameList, room));

	// Create: the game is listed for Bob.
	ASSERT_NO_FATAL_FAILURE(TypeInto(eLobbyInput, "Duel"));
	ASSERT_NO_FATAL_FAILURE(Press(eLobbyCreate));
	ASSERT_TRUE(Until([&] { return bob->games.Lookup("Duel") != nullptr; }));

	// Empty input sends nothing.
	const size_t before = bobScreens.shown.size();
	ASSERT_NO_FATAL_FAILURE(Press(eLobbyJoin));
	ASSERT_NO_FATAL_FAILURE(Press(eLobbyChannelButton));
	for (int i = 0; i < 20; ++i)
	{
		Step();
	}
	EXPECT_EQ(bobScreens.shown.size(), before);
	EXPECT_EQ(client->CurrentLobbyChannel, room);

	// While a session is being made the screen takes no commands.
	NetworkFlags = eNetworkLobbyGame | 3;
	ASSERT_NO_FATAL_FAILURE(TypeInto(eLobbyInput, "Other"));
	EXPECT_STREQ(ScreenControl<CEdit>(eLobbyInput)->GetWindowText(), "");
	EXPECT_EQ(screens.ScreenDialog()->SendMessage(DialogButton, eLobbyChannelButton, 0), 0);
	NetworkFlags = eNetworkLobbyGame;
}

TEST_F(LobbyScreensTest, DoubleClickOnOwnRowOpensTheEditableProfile)
{
	ASSERT_NO_FATAL_FAILURE(LogOnAsAlice());
	CListBox* names = ScreenControl<CListBox>(eLobbyNameList);
	ASSERT_EQ(names->selection, 0);
	(void)screens.ScreenDialog()->SendMessage(DialogLButtonDblClk, eLobbyNameList, 0);
	ASSERT_TRUE(Until([&] { return screens.ProfileDialog() != nullptr; }));
	CDialog* profile = screens.ProfileDialog();
	EXPECT_STREQ(profile->GetControl(eProfileUser)->GetWindowText(), "Alice");
	EXPECT_FALSE(profile->GetControl(eProfileUpdate)->state & ControlHidden);
	EXPECT_TRUE(profile->GetControl(eProfileCloseOther)->state & ControlHidden);
	EXPECT_FALSE(profile->GetControl(eLoginEmail)->state & ControlDisabled);

	profile->SetControlText(eLoginEmail, "a@example.org");
	profile->SetControlText(eLoginAge, "33");
	(void)profile->SendMessage(DialogButton, eProfileUpdate, 0);
	EXPECT_EQ(screens.ProfileDialog(), profile); // stays open

	// Bob's whois shows what the update stored.
	ASSERT_NO_FATAL_FAILURE(BobInLobby());
	ASSERT_EQ(bob->SendWhois("Alice"), 1);
	ASSERT_TRUE(Until([&] { return !bobScreens.profiles.empty(); }));
	EXPECT_EQ(bobScreens.profiles[0].email, "a@example.org");
	EXPECT_EQ(bobScreens.profiles[0].age, 33);

	(void)profile->SendMessage(DialogButton, eProfileClose, 0);
	EXPECT_EQ(screens.ProfileDialog(), nullptr);
}
} // namespace

namespace
{
TEST_F(LobbyScreensTest, LostConnectionReturnsToTheConnectionScreen)
{
	// From the login screen: the server goes away.
	ASSERT_NO_FATAL_FAILURE(ReachLogin());
	server.reset();
	ASSERT_TRUE(PumpUntil([&] { client->Pump(1); }, [&] { return screens.CurrentScreen() == eScreenConnection; }));
	EXPECT_EQ(screens.ScreenDialog(), nullptr);

	// From the lobby screen: the server drops the account.
	SLobbyServerConfig config;
	server = std::make_unique<CLobbyServer>(config);
	ASSERT_TRUE(server->Start());
	screens.Attach(nullptr);
	client = std::make_unique<CLobbyClient>(sockets, screens, server->Port());
	screens.Attach(client.get());
	bob = std::make_unique<CLobbyClient>(bobSockets, bobScreens, server->Port());
	ASSERT_NO_FATAL_FAILURE(LogOnAsAlice());
	server->Disconnect("Alice");
	ASSERT_TRUE(Until([&] { return screens.CurrentScreen() == eScreenConnection; }));
	EXPECT_EQ(screens.ScreenDialog(), nullptr);
	screens.AddLobbyTextLine("after"); // no screen: nothing to keep, nothing to crash on
}

TEST_F(LobbyScreensTest, RefusedHelloWaitsForTheAnswerOnTheSearchingScreen)
{
	CScriptedLobbyPeer peer;
	screens.Attach(nullptr);
	client = std::make_unique<CLobbyClient>(sockets, screens, peer.Port());
	screens.Attach(client.get());
	ASSERT_EQ(screens.ShowScreen(eScreenSearching), 1);
	ASSERT_EQ(client->StartLobbyLookups({"127.0.0.1"}), 1);
	std::vector<u8> hello;
	ASSERT_TRUE(peer.AcceptFrom(*client));
	ASSERT_TRUE(peer.ReadFrame(*client, hello));
	SLobbyHelloReply refused;
	refused.status = 3;
	refused.text = "Server full <%0>";
	peer.Send(BuildLobbyHelloReply(refused));
	ASSERT_TRUE(PumpUntil([&] { client->Pump(1); }, [&] { return client->LobbyMessageBoxResult == -1; }));

	// Timer messages while the box is open change nothing.
	CDialog* searching = screens.ScreenDialog();
	ASSERT_NE(searching, nullptr);
	(void)searching->SendMessage(DialogTimer, 0, 0);
	EXPECT_EQ(screens.CurrentScreen(), eScreenSearching);

	// The box answered with Enter: the next timer message returns to the connection screen.
	Type(0x1C, 13);
	EXPECT_EQ(client->LobbyMessageBoxResult, MessageBoxOk);
	(void)searching->SendMessage(DialogTimer, 0, 0);
	EXPECT_EQ(screens.CurrentScreen(), eScreenConnection);
	EXPECT_TRUE(client->LobbyConnections.empty());
}
} // namespace

namespace
{
TEST_F(LobbyScreensTest, RefusedLogOnsOpenTheFieldsAgainAndOfferSimilarNames)
{
	ASSERT_NO_FATAL_FAILURE(BobInLobby());
	ASSERT_NO_FATAL_FAILURE(ReachLogin());
	struct SCase
	{
		const char* name;
		bool newAccount;
		bool similarShown;
	};
	const SCase refusals[] = {
		{"bob", false, false}, // wrong password
		{"BOB", true, true},   // taken: the server offers other names
	};
	for (const SCase& c : refusals)
	{
		ASSERT_NO_FATAL_FAILURE(Press(c.newAccount ? eLoginNewAccount : eLoginExistingAccount));
		ScreenControl<CEdit>(eLoginName)->SetWindowText("");
		ASSERT_NO_FATAL_FAILURE(TypeInto(eLoginName, c.name));
		ASSERT_NO_FATAL_FAILURE(TypeInto(eLoginPassword, "nope"));
		ASSERT_NO_FATAL_FAILURE(TypeInto(eLoginPasswordAgain, "nope"));
		client->LobbyMessageBoxResult = 0;
		ASSERT_NO_FATAL_FAILURE(Press(eLoginButton));
		EXPECT_TRUE(ScreenControl<CControl>(eLoginButton)->state & ControlDisabled) << c.name;
		EXPECT_STREQ(ScreenControl<CEdit>(eLoginPassword)->GetWindowText(), "") << c.name;
		ASSERT_TRUE(Until([&] { return client->LobbyMessageBoxResult == -1; })) << c.name;
		Type(0x1C, 13); // answers the box
		EXPECT_EQ(screens.CurrentScreen(), eScreenLogin) << c.name;
		for (i32 id : {eLoginButton, eLoginName, eLoginPassword})
		{
			EXPECT_FALSE(ScreenControl<CControl>(id)->state & ControlDisabled) << c.name << " " << id;
		}
		EXPECT_EQ(!(ScreenControl<CControl>(eLoginSimilarList)->state & ControlHidden), c.similarShown) << c.name;
		EXPECT_EQ(!Rows(eLoginSimilarList).empty(), c.similarShown) << c.name;
	}
	EXPECT_TRUE(screens.account.empty());
}
} // namespace
