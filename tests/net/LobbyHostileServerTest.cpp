// The lobby client against a scripted server: hostile frames and lines, the exact bytes of the lines it sends back,
// and the list updates that server lines make.

#include "LobbyTestSupport.h"
#include "net/LobbyText.h"
#include "net/NetworkFlags.h"

#include <thread>

#include <gtest/gtest.h>

namespace
{
constexpr u32 HostileOwnAddress = 0x0200007F;

std::vector<u8> RawLengthWord(u32 length)
{
	return {static_cast<u8>(length), static_cast<u8>(length >> 8), static_cast<u8>(length >> 16),
			static_cast<u8>(length >> 24)};
}

class LobbyHostileServerTest : public ::testing::Test
{
protected:
	LobbyHostileServerTest() : client(clientSockets, screens, peer.Port()) {}

	void LogIn() { ASSERT_TRUE(peer.LogIn(client, screens, HostileOwnAddress)); }

	/** Sends @p lines and a marker line, and pumps until the marker has been shown. */
	void Deliver(const std::vector<std::string>& lines)
	{
		for (const std::string& line : lines)
		{
			peer.SendLine(line);
		}
		const std::string marker = "marker " + std::to_string(++markers);
		peer.SendLine(marker);
		ASSERT_TRUE(PumpUntil([&] { client.Pump(5); },
							  [&] { return !screens.textLines.empty() && screens.textLines.back() == marker; }));
	}

	/** The next line the client sends. */
	std::string NextSent()
	{
		std::string line;
		EXPECT_TRUE(peer.ReadLine(client, line));
		return line;
	}

	CScriptedLobbyPeer peer;
	CSockets clientSockets;
	CRecordingLobbyFrontEnd screens;
	CLobbyClient client;
	int markers = 0;
};
} // namespace

TEST_F(LobbyHostileServerTest, HostileHandShakeFramesDropTheConnection)
{
	struct SCase
	{
		const char* what;
		std::vector<u8> bytes;
	};
	std::vector<u8> garbage = RawLengthWord(16);
	garbage.insert(garbage.end(), 12, 0xAB);
	const SCase cases[] = {
		{"length below the minimum", RawLengthWord(3)},
		{"length of the word alone", RawLengthWord(4)},
		{"length beyond 64 KiB", RawLengthWord(LobbyFrameMaximum + 1)},
		{"length 0xFFFFFFFF", RawLengthWord(0xFFFFFFFF)},
		{"no zlib stream", garbage},
		{"body too short", BuildLobbyFrame(CLobbyBodyWriter().Word(0).body)},
	};
	for (const SCase& c : cases)
	{
		CScriptedLobbyPeer server;
		CRecordingLobbyFrontEnd seen;
		CSockets victimSockets;
		CLobbyClient victim(victimSockets, seen, server.Port());
		std::vector<u8> hello;
		ASSERT_EQ(victim.StartLobbyLookups({"127.0.0.1"}), 1);
		ASSERT_TRUE(server.AcceptFrom(victim)) << c.what;
		ASSERT_TRUE(server.ReadFrame(victim, hello)) << c.what;
		server.Send(c.bytes);
		ASSERT_TRUE(PumpUntil([&] { victim.Pump(5); }, [&] { return victim.LobbyConnections.empty(); })) << c.what;
		EXPECT_EQ(seen.closed, std::vector<i32>{eScreenConnection}) << c.what;
		EXPECT_TRUE(seen.boxes.empty()) << c.what;
	}
}

TEST_F(LobbyHostileServerTest, RefusedHelloShowsTheCutTextAndKeepsThePlaceholder)
{
	std::vector<u8> hello;
	ASSERT_EQ(client.StartLobbyLookups({"127.0.0.1"}), 1);
	ASSERT_TRUE(peer.AcceptFrom(client));
	ASSERT_TRUE(peer.ReadFrame(client, hello));
	SLobbyHelloReply refused;
	refused.status = 3;
	refused.text = std::string(1000, 'r');
	peer.Send(BuildLobbyHelloReply(refused));
	ASSERT_TRUE(PumpUntil([&] { client.Pump(5); }, [&] { return !screens.boxes.empty(); }));
	EXPECT_EQ(screens.boxes[0], std::string(LobbyReplyTextMaximum, 'r'));
	ASSERT_EQ(client.LobbyConnections.size(), 1u);
	EXPECT_TRUE(client.LobbyConnections[0]->placeholder);
	EXPECT_EQ(client.LobbyMessageBoxResult, -1);
	EXPECT_TRUE(screens.closed.empty()); // the searching screen stays under the box
	client.RemoveLobbyPlaceholder();
	EXPECT_EQ(screens.closed, std::vector<i32>{eScreenConnection});
}

TEST_F(LobbyHostileServerTest, NamesWithQuotesCannotChangeTheLinesSentBack)
{
	LogIn();
	// '%' pairs in quoted names decode to quotes; the client's lines carry them encoded, inside one argument.
	Deliver({"$user \"Mal%NB /kick all\" 1 2 3 4 5 \"text\"", "$game \"g%NBm\" a game"});
	ASSERT_NE(client.users.Lookup("Mal\" /kick all"), nullptr);
	ASSERT_EQ(client.SendWhisper(eLobbyUsers, "Mal\" /kick all", "hi"), 1);
	EXPECT_EQ(NextSent(), "/msg \"Mal%NB /kick all\" hi");
	ASSERT_EQ(client.SendJoinGame("g\"m"), 1);
	EXPECT_EQ(NextSent(), "/playc \"g%NBm\" \"\"");

	// A join answer with the all-zero GUID asks again with the password as received.
	Deliver({std::string("/playc \"g%NBm\" \"p%NBw\" 0x0300007f \"") + LobbyNullGuidText + "\""});
	EXPECT_EQ(NextSent(), "/playc \"g%NBm\" \"p%NBw\"");

	// A creation answer naming this client whose session cannot be opened withdraws the game.
	Deliver({std::string("/plays \"new\" \"\" 0x0200007f \"") + LobbyNullGuidText + "\""});
	EXPECT_TRUE(screens.Showed("translateCannotCreateGame_s|new"));
	EXPECT_EQ(NextSent(), std::string("/plays \"new\" \"0x0200007f\" \"") + LobbyNullGuidText + "\"");
	// A join answer naming this client: the game does not exist.
	Deliver({std::string("/playc \"gone\" \"\" 0x0200007f \"") + LobbyNullGuidText + "\""});
	EXPECT_TRUE(screens.Showed("translateGame_snotexist|gone"));
	EXPECT_EQ(NextSent(), "/nop");
	Deliver({std::string("/playc \"locked\" \"\" 0 \"") + LobbyNullGuidText + "\""});
	EXPECT_TRUE(screens.Showed("translateInvalidPasswordForGame_s|locked"));
}

TEST_F(LobbyHostileServerTest, LineGrammarAndListUpdates)
{
	LogIn();
	ASSERT_NE(client.users.Lookup("Tester"), nullptr);
	Deliver({
		"/joinx \"Nope\" 3 x",     // keyword runs on: ignored
		"$user;Ghost 1 2 3 4 5 t", // a blank must follow the list keyword
		"/bogus anything",         // unknown commands are ignored
		"/error whatever",         // and so are errors
		"$USER Only",              // keywords in capitals; an entry of only a name
		"$user Full 1 0x10 010 x 5 \"quoted %NBtext%NB\"",
		"$user Bobby 0 0 0 0 0 ; Bob 0 0 0 0 0 a;b", // ';' splits before any quote is read
		"/msgc Carol hello there",                   // not taken for "msg"
		"/MSG \"#Side\" Dave psst",                  // a channel whisper names its sender
	});
	const LobbyUserInfo* only = client.users.Lookup("only");
	ASSERT_NE(only, nullptr);
	EXPECT_EQ(only->listed, 1u);
	EXPECT_EQ(only->numbers[0], 0);
	EXPECT_STREQ(only->text.Text(), "");
	const LobbyUserInfo* full = client.users.Lookup("FULL");
	ASSERT_NE(full, nullptr);
	EXPECT_EQ(full->numbers[1], 16);
	EXPECT_EQ(full->numbers[2], 8);
	EXPECT_EQ(full->numbers[3], 0);
	EXPECT_STREQ(full->text.Text(), "quoted \"text\"");
	EXPECT_EQ(client.users.Lookup("Ghost"), nullptr);
	EXPECT_NE(client.users.Lookup("b"), nullptr); // the entry after the split
	ASSERT_NE(client.users.Lookup("Bob"), nullptr);
	EXPECT_STREQ(client.users.Lookup("Bob")->text.Text(), "a");
	EXPECT_EQ(client.channels.Lookup("Nope"), nullptr);
	EXPECT_TRUE(screens.Showed("translateBNUser_sWhisperMessageTo_s|Carol|hello there"));
	EXPECT_NE(client.users.Lookup("Carol"), nullptr);
	EXPECT_TRUE(screens.Showed("translateBNUser_sWhisperMessageFrom_s|Dave|psst"));
	ASSERT_NE(client.channels.Lookup("Side"), nullptr);
	EXPECT_EQ(client.channels.Lookup("Side")->userCount, -1);

	// Removing Bob deletes the first row beginning with "Bob": Bobby's, which stands above it; the map loses Bob.
	Deliver({"&user Bob"});
	EXPECT_EQ(client.users.Lookup("Bob"), nullptr);
	EXPECT_NE(client.users.Lookup("Bobby"), nullptr);
	const auto& rows = screens.rows[eLobbyUsers];
	EXPECT_EQ(std::count(rows.begin(), rows.end(), "Bobby"), 0);
	EXPECT_EQ(std::count(rows.begin(), rows.end(), "Bob"), 1);

	// A leave of a user never listed still shows the text and lowers the channel's count; empty entries count for
	// nobody and add no nameless row.
	Deliver({"$channel OrvaleNet 5 Owner", "/&user Stranger;", "/$user Newcomer;;", "$game ;\"\""});
	EXPECT_TRUE(screens.Showed("translateBNUser_sLeftChannel|Stranger"));
	EXPECT_TRUE(screens.Showed("translateBNUser_sEnterChannel|Newcomer"));
	EXPECT_EQ(client.channels.Lookup("orvalenet")->userCount, 5);
	EXPECT_EQ(client.users.Lookup(""), nullptr);

	// The server's count is not trusted to leave room: a user entering a channel it says is full keeps the count
	// at its top, one leaving an empty channel keeps it at 0.
	Deliver({"$channel OrvaleNet 2147483647 Owner", "/$user Crowd;"});
	EXPECT_EQ(client.channels.Lookup("orvalenet")->userCount, 2147483647);
	Deliver({"$channel OrvaleNet 0 Owner", "/&user Last;"});
	EXPECT_EQ(client.channels.Lookup("orvalenet")->userCount, 0);
	EXPECT_EQ(client.games.Lookup(""), nullptr);

	// Emptying the games map by its last removal frees its storage; the next entry builds it again.
	Deliver({"$game Solo x", "&game SOLO"});
	EXPECT_EQ(client.games.Count(), 0);
	EXPECT_EQ(client.games.Buckets(), nullptr);
	Deliver({"$game Again x"});
	EXPECT_NE(client.games.Buckets(), nullptr);

	// Lines arriving while the lobby screen is not shown are lost; reading waits until a line-mode screen shows.
	screens.screen = eScreenHostSetup;
	client.OnLobbyScreenShown();
	peer.SendLine("$user Missed");
	for (int i = 0; i < 20; ++i)
	{
		client.Pump(5);
	}
	screens.screen = eScreenLobby;
	Deliver({});
	EXPECT_EQ(client.users.Lookup("Missed"), nullptr);
}

TEST_F(LobbyHostileServerTest, SplitLinesJoinAndAnEndlessLineDropsTheConnection)
{
	LogIn();
	const std::string line = "$user Split 0 0 0 0 0 joined";
	peer.Send(std::vector<u8>(line.begin(), line.begin() + 10));
	for (int i = 0; i < 10; ++i)
	{
		client.Pump(5);
	}
	EXPECT_EQ(client.users.Lookup("Split"), nullptr); // handled only once its zero byte arrived
	std::vector<u8> rest(line.begin() + 10, line.end());
	rest.push_back(0);
	const std::string second = "plain text";
	rest.insert(rest.end(), second.begin(), second.end());
	rest.push_back(0);
	peer.Send(rest);
	ASSERT_TRUE(PumpUntil([&] { client.Pump(5); }, [&] { return !screens.textLines.empty(); }));
	EXPECT_NE(client.users.Lookup("Split"), nullptr);
	EXPECT_EQ(screens.textLines.back(), "plain text");

	peer.Send(std::vector<u8>(LobbyLineMaximum + 4096, 'x'));
	ASSERT_TRUE(PumpUntil([&] { client.Pump(5); }, [&] { return client.LobbyConnections.empty(); }));
	EXPECT_EQ(screens.closed.back(), eScreenConnection);
}

TEST_F(LobbyHostileServerTest, GameResultsAreReportedOnlyFromARunningLobbyGame)
{
	LogIn();
	client.SetLobbyGameSession("*Game \"one\"", "pw", "12345678-1234-1234-1234-123456789abc");
	struct SCase
	{
		u32 flags;
		int posted;
	};
	const SCase cases[] = {
		{0, 0},
		{eSessionHostGame, 0},      // not a lobby game
		{eNetworkLobbyGame | 5, 0}, // set-up, not running
		{eNetworkLobbyGame | eSessionClientGame, 1},
	};
	for (const SCase& c : cases)
	{
		NetworkFlags = c.flags;
		int posted = -1;
		// The script functions that show victory and defeat run on the game thread.
		std::thread game([&] { posted = client.ReportLobbyGameResult(1); });
		game.join();
		EXPECT_EQ(posted, c.posted) << c.flags;
	}
	NetworkFlags = eNetworkLobbyGame | eSessionHostGame;
	EXPECT_EQ(client.ReportLobbyGameResult(0), 1);
	NetworkFlags = 0;
	EXPECT_EQ(NextSent(), "/playv \"*Game %NBone%NB\" \"pw\" \"12345678-1234-1234-1234-123456789abc\"");
	EXPECT_EQ(NextSent(), "/playd \"*Game %NBone%NB\" \"pw\" \"12345678-1234-1234-1234-123456789abc\"");
}
