// Our lobby server and two clients on loopback: hello, log-on, channels, chat, the lists, and a listed game that
// one client hosts and the other joins through the network layer.

#include "LobbyServer.h"
#include "LobbyTestSupport.h"
#include "base/CountedString.h"
#include "base/Guid.h"
#include "platform/Net.h"

#include <arpa/inet.h>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace
{
/** One lobby client with its sockets and recording screens. */
struct SLobbyParty
{
	explicit SLobbyParty(u16 port) : client(sockets, screens, port) {}
	CSockets sockets;
	CRecordingLobbyFrontEnd screens;
	CLobbyClient client;
};

class LobbySessionTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SLobbyServerConfig config;
		config.serverList = "lobby.invalid;other.invalid";
		config.distinctLoopback = true;
		server = std::make_unique<CLobbyServer>(config);
		ASSERT_TRUE(server->Start());
		a = std::make_unique<SLobbyParty>(server->Port());
		b = std::make_unique<SLobbyParty>(server->Port());
	}

	void Step()
	{
		server->Pump(1);
		a->client.Pump(1);
		b->client.Pump(1);
	}

	bool Until(const std::function<bool()>& done)
	{
		return PumpUntil([this] { Step(); }, done);
	}

	/** Connects @p party up to the login screen. */
	void ReachLogin(SLobbyParty& party)
	{
		ASSERT_EQ(party.client.StartLobbyLookups({"127.0.0.1", ""}), 1);
		ASSERT_TRUE(Until([&] { return party.screens.screen == eScreenLogin; }));
		EXPECT_NE(party.client.LobbyAddress, 0u);
	}

	/** Logs @p party on and opens its lobby screen. */
	void LogIn(SLobbyParty& party, const std::string& name, const std::string& password, bool newAccount)
	{
		SLobbyLogin login;
		login.name = name;
		login.password = password;
		login.newAccount = newAccount;
		ASSERT_EQ(party.client.SendLobbyLogin(login), 1);
		ASSERT_TRUE(Until([&] { return party.screens.screen == eScreenLobby; }));
		party.client.OnLobbyScreenOpened();
		party.client.OnLobbyScreenShown();
	}

	void BothInLobby()
	{
		ReachLogin(*a);
		LogIn(*a, "Alice", "secret", true);
		ReachLogin(*b);
		LogIn(*b, "Bob", "hunter2", true);
		ASSERT_TRUE(Until([&] { return a->client.users.Lookup("Bob") && b->client.users.Lookup("Alice"); }));
	}

	std::unique_ptr<CLobbyServer> server;
	std::unique_ptr<SLobbyParty> a, b;
};
} // namespace

TEST_F(LobbySessionTest, LogOnNewAccountsWrongPasswordsAndSimilarNames)
{
	ReachLogin(*a);
	LogIn(*a, "Alice", "secret", true);
	EXPECT_EQ(a->screens.account, "Alice"); // the profile keeps the name, never the password
	EXPECT_EQ(a->client.LobbyConnections.size(), 1u);

	ReachLogin(*b);
	struct SCase
	{
		const char* name;
		const char* password;
		bool newAccount;
		const char* box;
		std::vector<std::string> similar;
	};
	const SCase refusals[] = {
		{"alice", "wrong", false, "translateBNWrongPassword", {}},
		{"ALICE", "x", true, "translateBNAccountExists", {"ALICE1", "ALICE2", "ALICE3"}},
		{"Nobody", "x", false, "translateBNUnknownAccount", {}},
		{"alice", "secret", false, "translateBNAlreadyLoggedOn", {}},
	};
	for (const SCase& c : refusals)
	{
		SLobbyLogin login;
		login.name = c.name;
		login.password = c.password;
		login.newAccount = c.newAccount;
		const size_t boxes = b->screens.boxes.size();
		ASSERT_EQ(b->client.SendLobbyLogin(login), 1) << c.name;
		ASSERT_TRUE(Until([&] { return b->screens.boxes.size() > boxes; })) << c.name;
		EXPECT_EQ(b->screens.boxes.back(), c.box);
		EXPECT_EQ(b->screens.similar, c.similar);
		EXPECT_EQ(b->screens.screen, eScreenLogin);
	}
	EXPECT_EQ(b->screens.loginEnabled, 4);
	// The login screen refuses a name that would break the lines it goes into.
	SLobbyLogin quoted;
	quoted.name = "Bo\"b";
	EXPECT_EQ(b->client.SendLobbyLogin(quoted), 0);
	LogIn(*b, "Bob", "hunter2", true);
	EXPECT_EQ(b->screens.account, "Bob");

	// A lost connection logs on again without the login screen, with the password kept in memory.
	server->Disconnect("Bob");
	ASSERT_TRUE(Until([&] { return b->client.LobbyConnections.empty(); }));
	EXPECT_EQ(b->screens.closed.back(), eScreenConnection);
	ASSERT_EQ(b->client.StartLobbyLookups({"localhost"}), 1);
	ASSERT_TRUE(Until([&] { return b->screens.screen == eScreenLobby; }));
}

TEST_F(LobbySessionTest, ChannelsChatWhispersAndLists)
{
	BothInLobby();
	EXPECT_NE(a->client.LobbyAddress, b->client.LobbyAddress);
	EXPECT_EQ(a->client.CurrentLobbyChannel, "OrvaleNet");
	const LobbyChannelInfo* lobby = a->client.channels.Lookup("orvalenet");
	ASSERT_NE(lobby, nullptr);
	EXPECT_EQ(lobby->listed, 1u);
	ASSERT_TRUE(Until([&] { return a->client.channels.Lookup("orvalenet")->userCount == 2; }));

	ASSERT_EQ(b->client.SendLobbyLine("hello all"), 1);
	ASSERT_TRUE(Until([&] { return a->screens.Showed("translateBNUser_sSendMessage_s|Bob|hello all"); }));
	ASSERT_TRUE(Until([&] { return b->screens.Showed("translateBNUser_sSendMessage_s|Bob|hello all"); }));

	ASSERT_EQ(b->client.SendWhisper(eLobbyUsers, "Alice", "psst"), 1);
	ASSERT_TRUE(Until([&] { return a->screens.Showed("translateBNUser_sWhisperMessageFrom_s|Bob|psst"); }));
	ASSERT_TRUE(Until([&] { return b->screens.Showed("translateBNUser_sWhisperMessageTo_s|Alice|psst"); }));

	// A channel whose name holds a quote and a percent sign arrives whole on both sides.
	const std::string room = "Quiet \"Room\" 100%";
	ASSERT_EQ(a->client.SendJoinChannel(room), 1);
	ASSERT_TRUE(Until([&] { return a->client.CurrentLobbyChannel == room; }));
	EXPECT_EQ(a->screens.title, room);
	EXPECT_TRUE(a->screens.Showed("translateBNOwnerEnterChannel|Alice"));
	ASSERT_NE(a->client.users.Lookup("Alice"), nullptr);
	EXPECT_EQ(a->client.users.Lookup("Bob"), nullptr); // "join" replaced the users with the own account
	EXPECT_EQ(a->screens.rows[eLobbyUsers], (std::vector<std::string>{"Alice"}));
	ASSERT_TRUE(Until([&] { return b->screens.Showed("translateBNUser_sLeftChannel|Alice"); }));
	ASSERT_TRUE(Until([&] { return b->client.channels.Lookup(room.c_str()) != nullptr; }));
	EXPECT_EQ(b->client.users.Lookup("Alice"), nullptr);
	EXPECT_EQ(b->client.channels.Lookup(room.c_str())->owner.Text(), std::string("Alice"));

	// A whisper to the channel reaches its members only.
	ASSERT_EQ(b->client.SendJoinChannel(room), 1);
	ASSERT_TRUE(Until([&] { return b->client.CurrentLobbyChannel == room && a->client.users.Lookup("Bob"); }));
	EXPECT_TRUE(a->screens.Showed("translateBNUser_sEnterChannel|Bob"));
	ASSERT_EQ(a->client.SendWhisper(eLobbyChannels, room, "in here"), 1);
	ASSERT_TRUE(Until([&] { return b->screens.Showed("translateBNUser_sWhisperMessageFrom_s|Alice|in here"); }));

	// Profiles: an update, then a whois that opens the profile dialog.
	SLobbyProfile profile;
	profile.name = "Alice";
	profile.email = "alice@example.org";
	profile.location = "Hill \"7\"";
	profile.age = 41;
	profile.gender = 1;
	profile.description = "builds walls";
	ASSERT_EQ(a->client.SendProfileUpdate(profile), 1);
	ASSERT_EQ(b->client.SendWhois("Alice"), 1);
	ASSERT_TRUE(Until([&] { return !b->screens.profiles.empty(); }));
	EXPECT_EQ(b->screens.profiles[0].location, "Hill \"7\"");
	EXPECT_EQ(b->screens.profiles[0].age, 41);
	EXPECT_EQ(b->screens.profiles[0].description, "builds walls");
}

TEST_F(LobbySessionTest, AListedGameIsHostedAndJoinedThroughTheNetworkLayer)
{
	BothInLobby();
	SNetConfig netConfig;
	netConfig.port = 0;
	netConfig.application[0] = 0x4F;
	std::unique_ptr<CNetContext> guest = CNetContext::Create(netConfig);
	// The host's session listens at the address the lobby told it, so that its answers come from that address.
	netConfig.bindAddress = CSockets::Ipv4Text(a->client.LobbyAddress);
	std::unique_ptr<CNetContext> host = CNetContext::Create(netConfig);
	ASSERT_TRUE(host && guest);
	const std::string game = "Alice's \"big\" game";
	std::string announced;
	a->screens.openSession =
		[&](const std::string& name, const std::string& password, u32 address, const std::string& guid)
	{
		EXPECT_EQ(name, game);
		EXPECT_EQ(address, a->client.LobbyAddress);
		EXPECT_EQ(guid, LobbyNullGuidText);
		SNetSessionDesc desc;
		desc.name = name;
		std::memcpy(desc.application, netConfig.application, 16);
		if (host->Host(desc, password, "Alice") != eNetOk)
		{
			return 0;
		}
		host->GetSessionDesc(desc);
		GUID instance;
		std::memcpy(&instance, desc.instance, 16);
		CCountedString text;
		GuidToText(text, &instance);
		announced = text.Text();
		return 1;
	};
	std::string joinAddress, joinGuid, joinPassword;
	b->screens.openSession =
		[&](const std::string& name, const std::string& password, u32 address, const std::string& guid)
	{
		EXPECT_EQ(name, game);
		joinAddress = CSockets::Ipv4Text(address);
		joinGuid = guid;
		joinPassword = password;
		return 1;
	};

	ASSERT_EQ(a->client.SendCreateGame(game), 1);
	ASSERT_TRUE(Until([&] { return !announced.empty(); }));
	ASSERT_TRUE(Until([&] { return b->client.games.Lookup(game.c_str()) != nullptr; }));
	EXPECT_EQ(b->screens.rows[eLobbyGames], (std::vector<std::string>{game}));
	// A second creation of the same name is another's game.
	ASSERT_EQ(b->client.SendCreateGame(game), 1);
	ASSERT_TRUE(Until([&] { return b->screens.Showed("translateGame_salreadyexist|" + game); }));

	// The joiner asks before the host's session is listed: it is answered once the host announced its session.
	ASSERT_EQ(b->client.SendJoinGame(game), 1);
	for (int i = 0; i < 20; ++i)
	{
		Step();
	}
	EXPECT_TRUE(joinGuid.empty());
	ASSERT_EQ(a->client.SendGameSession(game, announced), 1);
	ASSERT_TRUE(Until([&] { return !joinGuid.empty(); }));
	EXPECT_EQ(joinGuid, announced);
	EXPECT_EQ(joinAddress, CSockets::Ipv4Text(a->client.LobbyAddress));

	GUID instance;
	ASSERT_EQ(TextToGuid(instance, joinGuid.c_str()), 1);
	u8 instanceBytes[16];
	std::memcpy(instanceBytes, &instance, 16);
	ENetResult joined = eNetConnecting;
	ASSERT_TRUE(PumpUntil(
		[&]
		{
			host->Service(1);
			guest->Service(1);
			Step();
			joined = guest->Join(joinAddress, host->Port(), instanceBytes, joinPassword, "Bob");
		},
		[&] { return joined != eNetConnecting; }));
	ASSERT_EQ(joined, eNetOk);

	// The host starts the game through the network layer; the guest hears it.
	const char start[] = "start";
	ASSERT_NE(host->Send(NetAllPlayers, start, sizeof start, NetGuaranteed), 0u);
	SNetMessage message;
	bool started = false;
	ASSERT_TRUE(PumpUntil(
		[&]
		{
			host->Service(1);
			guest->Service(1);
			while (guest->Receive(message))
			{
				started = started || (message.system == eNetSysNone && message.data.size() == sizeof start &&
									  std::memcmp(message.data.data(), start, sizeof start) == 0);
			}
		},
		[&] { return started; }));

	// The host withdraws the game when it starts; the lists follow.
	ASSERT_EQ(a->client.SendGameSession(game, LobbyNullGuidText), 1);
	ASSERT_TRUE(Until([&] { return b->client.games.Lookup(game.c_str()) == nullptr; }));
	EXPECT_TRUE(b->screens.rows[eLobbyGames].empty());
	ASSERT_EQ(b->client.SendJoinGame(game), 1);
	ASSERT_TRUE(Until([&] { return b->screens.Showed("translateGame_snotexist|" + game); }));
}

TEST_F(LobbySessionTest, LinesFromTheGameThreadAreSentByTheInterfaceThread)
{
	BothInLobby();
	// While the game is shown nothing is sent; the posted lines wait and go out in order when the lobby is back.
	b->screens.screen = -1;
	std::thread game(
		[&]
		{
			for (int i = 0; i < 50; ++i)
			{
				b->client.PostLobbyLine("line " + std::to_string(i));
			}
		});
	game.join();
	for (int i = 0; i < 20; ++i)
	{
		Step();
	}
	EXPECT_FALSE(a->screens.Showed("translateBNUser_sSendMessage_s|Bob|line 0"));
	b->screens.screen = eScreenLobby;
	b->client.OnLobbyScreenShown();
	ASSERT_TRUE(Until([&] { return a->screens.Showed("translateBNUser_sSendMessage_s|Bob|line 49"); }));
	size_t next = 0;
	for (const std::string& entry : a->screens.shown)
	{
		if (entry == "translateBNUser_sSendMessage_s|Bob|line " + std::to_string(next))
		{
			++next;
		}
	}
	EXPECT_EQ(next, 50u);
}

TEST_F(LobbySessionTest, TwoServersRaceAndTheFirstHelloReplyWins)
{
	// A second server at another loopback address on the same port.
	SLobbyServerConfig config;
	config.address = 0x0200007F;
	config.port = server->Port();
	CLobbyServer second(config);
	ASSERT_TRUE(second.Start());
	ASSERT_EQ(a->client.StartLobbyLookups({"127.0.0.1", "127.0.0.2"}), 2);
	ASSERT_TRUE(Until([&] { return server->Clients() + second.Clients() == 2 || a->screens.screen == eScreenLogin; }));
	ASSERT_TRUE(Until(
		[&]
		{
			second.Pump(1);
			return a->screens.screen == eScreenLogin && server->Clients() + second.Clients() == 1;
		}));
	EXPECT_EQ(a->client.LobbyConnections.size(), 1u);
	LogIn(*a, "Alice", "secret", true);
	EXPECT_EQ(a->client.LobbyConnections.size(), 1u);
}

TEST_F(LobbySessionTest, TheServerClosesClientsThatSendHostileFrames)
{
	std::vector<u8> garbage = {20, 0, 0, 0};
	garbage.insert(garbage.end(), 16, 0x5A);
	const u8 guid[16] = {};
	std::vector<u8> helloThenBadLogin = BuildLobbyHello(guid);
	const std::vector<u8> shortLogin = BuildLobbyFrame(CLobbyBodyWriter().Text("Eve").body);
	helloThenBadLogin.insert(helloThenBadLogin.end(), shortLogin.begin(), shortLogin.end());
	struct SCase
	{
		const char* what;
		std::vector<u8> bytes;
	};
	const SCase cases[] = {
		{"length 0xFFFFFFFF", {0xFF, 0xFF, 0xFF, 0xFF}},
		{"length 2", {2, 0, 0, 0}},
		{"no zlib stream", garbage},
		{"login without its password", helloThenBadLogin},
	};
	for (const SCase& c : cases)
	{
		CSockets raw;
		const SocketId socket = raw.OpenTcp();
		ASSERT_NE(raw.Connect(socket, 0x0100007F, server->Port()), eSocketError);
		ASSERT_TRUE(Until([&] { return server->Clients() == 1; })) << c.what;
		size_t sent = 0;
		ASSERT_TRUE(Until(
			[&]
			{
				const i32 n = raw.Send(socket, c.bytes.data() + sent, static_cast<u32>(c.bytes.size() - sent));
				sent += n > 0 ? static_cast<size_t>(n) : 0;
				return sent == c.bytes.size();
			}))
			<< c.what;
		ASSERT_TRUE(Until([&] { return server->Clients() == 0; })) << c.what;
	}
}

namespace
{
/** True when the server closed @p sock (its end reads as the end of the stream). */
bool ClosedByServer(int sock)
{
	pollfd wait{sock, POLLIN, 0};
	char byte = 0;
	return poll(&wait, 1, 0) == 1 && recv(sock, &byte, 1, MSG_DONTWAIT) <= 0;
}
} // namespace

TEST_F(LobbySessionTest, ConnectionsThatDoNotLogOnAreDroppedAndOneAddressHoldsOnlyAFew)
{
	SLobbyServerConfig config;
	config.logOnTimeoutMs = 400;
	config.maxPerAddress = 3;
	CLobbyServer strict(config);
	ASSERT_TRUE(strict.Start());
	SLobbyParty player(strict.Port());
	const auto step = [&]
	{
		strict.Pump(1);
		player.client.Pump(1);
	};
	ASSERT_EQ(player.client.StartLobbyLookups({"127.0.0.1"}), 1);
	ASSERT_TRUE(PumpUntil(step, [&] { return player.screens.screen == eScreenLogin; }));
	SLobbyLogin login;
	login.name = "Carol";
	login.password = "pw";
	login.newAccount = true;
	ASSERT_EQ(player.client.SendLobbyLogin(login), 1);
	ASSERT_TRUE(PumpUntil(step, [&] { return player.screens.screen == eScreenLobby; }));

	// Carol holds one of the three connections of 127.0.0.1: two silent ones fit, the third is closed at once.
	std::vector<int> silent;
	for (int n = 0; n < 3; ++n)
	{
		silent.push_back(ConnectToLobbyServer(strict.Port()));
		ASSERT_GE(silent.back(), 0);
	}
	ASSERT_TRUE(PumpUntil(step, [&] { return ClosedByServer(silent[2]); })) << "a fourth connection of one address";
	EXPECT_EQ(strict.Clients(), 3u);
	EXPECT_FALSE(ClosedByServer(silent[0]));

	// The silent ones go after the time-out; the logged-on player stays.
	ASSERT_TRUE(PumpUntil(step, [&] { return ClosedByServer(silent[0]) && ClosedByServer(silent[1]); }));
	EXPECT_EQ(strict.Clients(), 1u);
	EXPECT_FALSE(player.client.LobbyConnections.empty());
	EXPECT_EQ(player.screens.screen, eScreenLobby);
	// And the address may connect again.
	const int again = ConnectToLobbyServer(strict.Port());
	ASSERT_GE(again, 0);
	ASSERT_TRUE(PumpUntil(step, [&] { return strict.Clients() == 2; }));
	for (int sock : silent)
	{
		close(sock);
	}
	close(again);
}
