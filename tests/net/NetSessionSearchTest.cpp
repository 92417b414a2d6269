// Finding sessions without an address: the players search the local network by broadcast (here the loopback
// network's broadcast address, so that nothing leaves the machine), every host of the machine answers from its
// session's own port, whatever it is, and the session is joined where the answer came from.
#include "net/NetGameStart.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr const char* LoopbackBroadcast = "127.255.255.255";

/** A UDP port that nothing on this machine uses now. */
u16 FreeUdpPort()
{
	const int probe = socket(AF_INET, SOCK_DGRAM, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	socklen_t size = sizeof address;
	u16 port = 0;
	if (probe >= 0 && bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
		getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) == 0)
	{
		port = ntohs(address.sin_port);
	}
	if (probe >= 0)
	{
		close(probe);
	}
	return port;
}

std::unique_ptr<CNetContext> Context(u8 application, u16 searchPort)
{
	SNetConfig config;
	config.bindAddress = "127.0.0.1";
	config.searchPort = searchPort;
	config.broadcastAddress = LoopbackBroadcast;
	config.application[0] = application;
	return CNetContext::Create(config);
}

/** Searches with @p address at @p port from @p searcher, servicing @p others, until @p count sessions were heard or
 * three seconds passed; answers the last list. */
std::vector<SNetSessionDesc> Search(CNetContext& searcher, const std::string& address, u16 port,
									const std::vector<CNetContext*>& others, size_t count)
{
	std::vector<SNetSessionDesc> heard;
	const auto end = Clock::now() + std::chrono::seconds(3);
	while (heard.size() < count && Clock::now() < end)
	{
		heard = searcher.EnumSessions(address, port);
		for (CNetContext* other : others)
		{
			other->Service(1);
		}
		searcher.Service(5);
	}
	heard = searcher.EnumSessions(address, port);
	searcher.StopEnumSessions();
	return heard;
}

const SNetSessionDesc* Named(const std::vector<SNetSessionDesc>& list, const std::string& name)
{
	const auto found = std::find_if(list.begin(), list.end(), [&](const SNetSessionDesc& d) { return d.name == name; });
	return found == list.end() ? nullptr : &*found;
}
} // namespace

TEST(NetSessionSearchTest, ASearchWithoutAddressHearsEveryHostOfTheGameOnItsOwnPortAndJoinsThere)
{
	const u16 searchPort = FreeUdpPort();
	ASSERT_NE(searchPort, 0);
	std::unique_ptr<CNetContext> first = Context(7, searchPort);
	std::unique_ptr<CNetContext> second = Context(7, searchPort);
	std::unique_ptr<CNetContext> otherGame = Context(8, searchPort);
	std::unique_ptr<CNetContext> player = Context(7, 0);
	ASSERT_TRUE(first && second && otherGame && player);
	SNetSessionDesc desc;
	for (auto [context, name] : {std::pair{first.get(), "First"}, {second.get(), "Second"}, {otherGame.get(), "Other"}})
	{
		desc.name = name;
		ASSERT_EQ(context->Host(desc, "", "Host"), eNetOk);
	}
	const std::vector<CNetContext*> hosts{first.get(), second.get(), otherGame.get()};

	struct SCase
	{
		const char* how;
		std::string address;
		size_t heard;
	} cases[] = {
		{"broadcast", "", 2},
		{"asked at the search port", "127.0.0.1", 2},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.how);
		const std::vector<SNetSessionDesc> heard = Search(*player, c.address, searchPort, hosts, c.heard);
		ASSERT_EQ(heard.size(), c.heard) << "both hosts of this game, and no other game's";
		for (auto [context, name] : {std::pair{first.get(), "First"}, {second.get(), "Second"}})
		{
			const SNetSessionDesc* session = Named(heard, name);
			ASSERT_NE(session, nullptr) << name;
			EXPECT_EQ(session->hostAddress, "127.0.0.1");
			EXPECT_EQ(session->hostPort, context->Port()) << name << ": joined on the session's own port";
			EXPECT_NE(session->hostPort, searchPort);
		}
	}

	// Joined where the answer came from.
	const std::vector<SNetSessionDesc> heard = Search(*player, "", searchPort, hosts, 2);
	const SNetSessionDesc* session = Named(heard, "Second");
	ASSERT_NE(session, nullptr);
	ENetResult joined = eNetConnecting;
	const auto end = Clock::now() + std::chrono::seconds(5);
	while (joined == eNetConnecting && Clock::now() < end)
	{
		joined = player->Join(session->hostAddress, session->hostPort, session->instance, "", "Player");
		for (CNetContext* host : hosts)
		{
			host->Service(1);
		}
		player->Service(2);
	}
	ASSERT_EQ(joined, eNetOk);
	EXPECT_EQ(second->Players().size(), 2u);
	EXPECT_EQ(first->Players().size(), 1u);

	// A host that closed its session no longer answers (the answers to the last search are let in first).
	player->Close();
	second->Close();
	first->Close();
	for (int pass = 0; pass < 20; ++pass)
	{
		player->Service(5);
	}
	player->StopEnumSessions();
	EXPECT_TRUE(Search(*player, "", searchPort, hosts, 1).empty());
}

TEST(NetSessionSearchTest, APlayerWithoutAddressFindsAndJoinsAHostOnAnyPortThroughTheSessionList)
{
	const u16 searchPort = FreeUdpPort();
	ASSERT_NE(searchPort, 0);
	SConnectionSettings connection;
	connection.kind = eConnectTcpIp;
	connection.address = "";
	connection.port = searchPort;
	connection.broadcastAddress = LoopbackBroadcast;
	// The host as the session list and the lobby make it: prepared, then created.
	std::unique_ptr<CNetworkGame> host = CNetworkGame::Prepare(connection);
	ASSERT_NE(host, nullptr);
	SNetSessionDesc desc;
	desc.name = "Found";
	ASSERT_EQ(host->CreateSession(desc, "shared", "Host"), eNetOk);
	EXPECT_NE(host->Port(), searchPort) << "the session runs on a port of its own";

	std::unique_ptr<CNetworkGame> player = CNetworkGame::Prepare(connection);
	ASSERT_NE(player, nullptr);
	const u8 unheard[16] = {9, 9, 9};
	EXPECT_EQ(player->JoinSession(unheard, "shared", "Player"), eNetNoSession) << "a session never listed";
	std::vector<SNetSessionDesc> heard;
	const auto end = Clock::now() + std::chrono::seconds(5);
	while (heard.empty() && Clock::now() < end)
	{
		heard = player->ListSessions();
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	ASSERT_EQ(heard.size(), 1u);
	EXPECT_EQ(heard[0].name, "Found");
	EXPECT_EQ(heard[0].hostPort, host->Port());
	ENetResult joined = eNetConnecting;
	while (joined == eNetConnecting && Clock::now() < end + std::chrono::seconds(5))
	{
		joined = player->JoinSession(heard[0].instance, "shared", "Player");
	}
	ASSERT_EQ(joined, eNetOk);
	const auto seated = Clock::now() + std::chrono::seconds(5);
	while (host->Session().PlayerTable().size() < 2 && Clock::now() < seated)
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	EXPECT_EQ(host->Session().PlayerTable().size(), 2u);
}
