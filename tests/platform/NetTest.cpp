/*
 * Runs the network layer with several contexts in one process, connected over the loopback
 * address. Nothing moves by itself: a context sends and receives while it is serviced, so the
 * helpers service the whole group in turn and look for a result after each round. The session
 * fixture hosts on the first context and hands out the instance and port that the others need to
 * join. On that base the tests cover joining and refusals, messages, forged packets, a lossy
 * transport and the change of host; packet encoding and the list of connections are checked
 * without a session.
 */
#include "platform/Net.h"

#include "platform/SerialLink.h"

#include <chrono>
#include <cstring>
#include <enet/enet.h>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{
const u8 NetTestApplication[16] = {0x4F, 0x52, 0x56, 0x01, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};

// No port is set here, so the tests ask the host for its port once it is hosting. The application
// bytes must agree between contexts, or enumeration gets no answer.
SNetConfig LoopbackConfig(u32 timeoutMs = 1500, SNetLoss loss = {})
{
	SNetConfig config;
	config.bindAddress = "127.0.0.1";
	config.timeoutMs = timeoutMs;
	config.migrationMs = 3000;
	std::memcpy(config.application, NetTestApplication, 16);
	config.loss = loss;
	return config;
}

/** Services every context until @p done holds or @p ms pass; answers whether it held. */
bool PumpUntil(const std::vector<CNetContext*>& peers, const std::function<bool()>& done, u32 ms = 5000)
{
	// The time limit is looked at between rounds only, and the condition after a full round, so
	// each context has been serviced before it is judged. A condition that is never true turns
	// this into a wait of fixed length.
	const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
	while (std::chrono::steady_clock::now() < end)
	{
		for (CNetContext* peer : peers)
		{
			peer->Service(1);
		}
		if (done())
		{
			return true;
		}
	}
	return false;
}

/** Takes every waiting message of @p peer. */
std::vector<SNetMessage> Drain(CNetContext& peer)
{
	std::vector<SNetMessage> messages;
	SNetMessage message;
	while (peer.Receive(message))
	{
		messages.push_back(message);
	}
	return messages;
}

/** Waits for a message on @p peer matching @p match, keeping the others out of the way. */
bool Await(const std::vector<CNetContext*>& peers, CNetContext& peer,
		   const std::function<bool(const SNetMessage&)>& match, SNetMessage* out = nullptr, u32 ms = 5000)
{
	bool found = false;
	PumpUntil(
		peers,
		[&]
		{
			SNetMessage message;
			// Messages before the match are dropped for good, while those behind it stay queued
			// for the next call. Tests that wait for several messages on one peer must therefore
			// ask in the order of arrival.
			while (!found && peer.Receive(message))
			{
				if (match(message))
				{
					found = true;
					if (out)
					{
						*out = message;
					}
				}
			}
			return found;
		},
		ms);
	return found;
}

// Join is called again after every round with the same arguments and answers eNetConnecting until
// the outcome is known. If time runs out, that value is returned, so a comparison with the
// expected result fails.
ENetResult JoinAndWait(const std::vector<CNetContext*>& peers, CNetContext& client, u16 port, const u8* instance,
					   const std::string& password, const std::string& name)
{
	ENetResult result = client.Join("127.0.0.1", port, instance, password, name);
	PumpUntil(peers,
			  [&]
			  {
				  result = client.Join("127.0.0.1", port, instance, password, name);
				  return result != eNetConnecting;
			  });
	return result;
}
} // namespace

TEST(NetPacketTest, PacketsRoundTripAndDamagedOnesAreRefused)
{
	std::vector<SNetPacket> packets(7);
	packets[0].kind = ePacketJoin;
	std::memset(packets[0].instance, 0x5A, 16);
	packets[0].password = "sesame";
	packets[0].name = "Ada";
	packets[0].text = "version 1.0\ndata 00ff";
	packets[1].kind = ePacketAccept;
	packets[1].id = 3;
	packets[1].to = 1;
	packets[1].desc.name = "Game";
	packets[1].desc.user[1] = 77;
	packets[1].players.push_back({1, NetPlayerServer, 0x0100007F, 5000, "Host", {1, 2}});
	packets[1].players.push_back({3, 0, 0x0100007F, 5001, "Ada", {}});
	packets[2].kind = ePacketData;
	packets[2].from = 2;
	packets[2].to = 0;
	packets[2].flags = NetGuaranteed;
	packets[2].messageId = 99;
	packets[2].payload = {9, 8, 7};
	packets[3].kind = ePacketChat;
	packets[3].from = 2;
	packets[3].text = "hello";
	packets[4].kind = ePacketReconnect;
	packets[4].id = 4;
	packets[5].kind = ePacketLeave;
	packets[6].kind = ePacketRefuse;
	packets[6].reason = eNetDifferentGame;
	packets[6].text = "version 1.1\ndata 00ff";
	for (const SNetPacket& packet : packets)
	{
		const std::vector<u8> bytes = EncodeNetPacket(packet);
		SNetPacket decoded;
		ASSERT_TRUE(ParseNetPacket(bytes.data(), bytes.size(), decoded)) << int(packet.kind);
		// Comparing the encoded bytes covers what the encoder writes for each kind of packet,
		// without a list of fields per kind.
		EXPECT_EQ(EncodeNetPacket(decoded), bytes) << int(packet.kind);
		// Every shorter form and one byte more are refused.
		for (size_t cut = 0; cut < bytes.size(); ++cut)
		{
			EXPECT_FALSE(ParseNetPacket(bytes.data(), cut, decoded)) << int(packet.kind) << " cut at " << cut;
		}
		std::vector<u8> longer = bytes;
		longer.push_back(0);
		EXPECT_FALSE(ParseNetPacket(longer.data(), longer.size(), decoded));
	}
	// A length word larger than the packet, a player count over the limit, an unknown kind.
	std::vector<u8> data = EncodeNetPacket(packets[2]);
	// The index is the place of the length in an encoded data packet. A change to the fields
	// before it moves the length, and this number must follow.
	data[17] = 0xFF;
	SNetPacket decoded;
	EXPECT_FALSE(ParseNetPacket(data.data(), data.size(), decoded));
	SNetPacket empty = packets[1];
	empty.players.clear();
	std::vector<u8> accept = EncodeNetPacket(empty);
	accept[accept.size() - 4] = 200; // the player count, last in a packet without players
	EXPECT_FALSE(ParseNetPacket(accept.data(), accept.size(), decoded));
	const u8 unknown[] = {200, 0, 0};
	EXPECT_FALSE(ParseNetPacket(unknown, sizeof(unknown), decoded));
}

class NetSessionTest : public ::testing::Test
{
protected:
	// Three places include the host's own, so two clients fill the session. The port and the
	// instance exist only after Host, which is why they are read back here. A failed ASSERT in
	// this method keeps the test body from running.
	void SetUp() override
	{
		for (auto& peer : peers)
		{
			peer = CNetContext::Create(LoopbackConfig());
			ASSERT_NE(peer, nullptr);
		}
		SNetSessionDesc desc;
		desc.name = "Sample skirmish";
		desc.maxPlayers = 3;
		ASSERT_EQ(peers[0]->Host(desc, "sesame", "Host"), eNetOk);
		ASSERT_EQ(peers[0]->GetSessionDesc(desc), eNetOk);
		std::memcpy(instance, desc.instance, 16);
		port = peers[0]->Port();
		ASSERT_NE(port, 0);
	}
	std::vector<CNetContext*> All()
	{
		// Built anew on each call because tests replace or reset contexts; a pointer kept from an
		// earlier list could be dangling.
		std::vector<CNetContext*> all;
		for (auto& peer : peers)
		{
			if (peer)
			{
				all.push_back(peer.get());
			}
		}
		return all;
	}
	void JoinBoth()
	{
		ASSERT_EQ(JoinAndWait(All(), *peers[1], port, instance, "sesame", "Ada"), eNetOk);
		ASSERT_EQ(JoinAndWait(All(), *peers[2], port, instance, "sesame", "Bo"), eNetOk);
		// The second client's join can finish before the first client hears of it, so this waits
		// for the full list of players. The queues are then emptied, and tests begin without
		// leftover join notices.
		ASSERT_TRUE(PumpUntil(All(), [&] { return peers[1]->Players().size() == 3; }));
		for (auto& peer : peers)
		{
			Drain(*peer);
		}
	}

	// After JoinBoth the player number is the index plus one: the host is 1, the clients are 2 and
	// 3. The fourth context joins nothing and is there for the full session.
	std::unique_ptr<CNetContext> peers[4];
	u8 instance[16] = {};
	u16 port = 0;
};

TEST_F(NetSessionTest, EnumerateJoinAndThePasswordCheckedOnTheHost)
{
	std::vector<SNetSessionDesc> found;
	ASSERT_TRUE(PumpUntil(All(),
						  [&]
						  {
							  found = peers[1]->EnumSessions("127.0.0.1", port);
							  return !found.empty();
						  }));
	ASSERT_EQ(found.size(), 1u);
	EXPECT_EQ(found[0].name, "Sample skirmish");
	EXPECT_EQ(found[0].passwordRequired, 1);
	EXPECT_EQ(std::memcmp(found[0].instance, instance, 16), 0);
	// Another application's enumeration is not answered.
	SNetConfig other = LoopbackConfig();
	other.application[0] ^= 1;
	std::unique_ptr<CNetContext> stranger = CNetContext::Create(other);
	std::vector<CNetContext*> withStranger = All();
	withStranger.push_back(stranger.get());
	// Proving silence takes the whole time limit, so it is kept to 300 ms here instead of the
	// usual 5000.
	EXPECT_FALSE(PumpUntil(
		withStranger, [&] { return !stranger->EnumSessions("127.0.0.1", port).empty(); }, 300));
	// Sessions found earlier must be gone right after the stop, not handed out again.
	peers[1]->StopEnumSessions();
	EXPECT_TRUE(peers[1]->EnumSessions("127.0.0.1", port).empty());

	// A refused context stays usable: the same one tries a wrong password, then a wrong instance,
	// and then joins. It still becomes player 2, so refused attempts use up no player number.
	EXPECT_EQ(JoinAndWait(All(), *peers[1], port, instance, "wrong", "Ada"), eNetInvalidPassword);
	EXPECT_EQ(peers[1]->LocalPlayer(), 0u);
	u8 otherInstance[16];
	std::memcpy(otherInstance, instance, 16);
	otherInstance[0] ^= 0xFF;
	EXPECT_EQ(JoinAndWait(All(), *peers[1], port, otherInstance, "sesame", "Ada"), eNetNoSession);
	ASSERT_EQ(JoinAndWait(All(), *peers[1], port, instance, "sesame", "Ada"), eNetOk);
	ASSERT_EQ(JoinAndWait(All(), *peers[2], port, instance, "sesame", "Bo"), eNetOk);
	// The host, Ada and Bo take the three places, so even the right password does not let a fourth
	// player in.
	EXPECT_EQ(JoinAndWait(All(), *peers[3], port, instance, "sesame", "Cy"), eNetSessionFull);
	EXPECT_EQ(peers[1]->LocalPlayer(), 2u);
	EXPECT_EQ(peers[2]->LocalPlayer(), 3u);
	EXPECT_EQ(peers[2]->HostPlayer(), NetServerPlayer);
	u32 flags = 0;
	ASSERT_TRUE(peers[2]->GetPlayerFlags(1, flags));
	EXPECT_EQ(flags, NetPlayerServer);
	// The host heard of both players; the first client of the second.
	std::vector<u32> created;
	for (const SNetMessage& message : Drain(*peers[0]))
	{
		if (message.system == eNetSysCreatePlayer)
		{
			created.push_back(message.player);
		}
	}
	EXPECT_EQ(created, (std::vector<u32>{1, 2, 3}));
	SNetMessage added;
	// The first such notice on this client is for player 3, so it got none for itself or for the
	// host, who was there before it.
	ASSERT_TRUE(Await(
		All(), *peers[1], [](const SNetMessage& m) { return m.system == eNetSysCreatePlayer; }, &added));
	EXPECT_EQ(added.player, 3u);
	EXPECT_EQ(added.text, "Bo");
}

// A machine whose join check (program version, data) differs from the host's is refused: it learns the host's check,
// and the host hears who was refused with the check he came with. The same check joins.
TEST_F(NetSessionTest, AJoinWithAnotherCheckIsRefusedAndBothSidesHearWhatDiffers)
{
	SNetConfig hostConfig = LoopbackConfig();
	hostConfig.joinCheck = "version 1.0\ndata 00aa";
	std::unique_ptr<CNetContext> host = CNetContext::Create(hostConfig);
	ASSERT_NE(host, nullptr);
	SNetSessionDesc desc;
	desc.name = "Checked";
	ASSERT_EQ(host->Host(desc, "", "Host"), eNetOk);
	ASSERT_EQ(host->GetSessionDesc(desc), eNetOk);
	(void)Drain(*host);
	const struct
	{
		const char* check;
		ENetResult result;
	} cases[] = {
		{"version 1.0\ndata 00bb", eNetDifferentGame},
		{"version 1.1\ndata 00aa", eNetDifferentGame},
		{"", eNetDifferentGame},
		{"version 1.0\ndata 00aa", eNetOk},
	};
	for (const auto& c : cases)
	{
		SNetConfig config = LoopbackConfig();
		config.joinCheck = c.check;
		std::unique_ptr<CNetContext> joiner = CNetContext::Create(config);
		ASSERT_NE(joiner, nullptr);
		// Only this pair is serviced; the fixture's own session stands still meanwhile.
		const std::vector<CNetContext*> both{host.get(), joiner.get()};
		ASSERT_EQ(JoinAndWait(both, *joiner, host->Port(), desc.instance, "", "Cy"), c.result) << c.check;
		if (c.result == eNetOk)
		{
			EXPECT_EQ(joiner->RefusingHostCheck(), "");
			continue;
		}
		EXPECT_EQ(joiner->RefusingHostCheck(), hostConfig.joinCheck) << c.check;
		EXPECT_EQ(joiner->LocalPlayer(), 0u);
		SNetMessage refused;
		ASSERT_TRUE(Await(
			both, *host, [](const SNetMessage& m) { return m.system == eNetSysJoinRefused; }, &refused))
			<< c.check;
		EXPECT_EQ(refused.text, std::string("Cy\n") + c.check);
		// Holds for the refused cases because the matching one comes last in the table. An
		// accepted joiner ahead of them could still be counted as a player here.
		EXPECT_EQ(host->Players().size(), 1u);
	}
}

TEST_F(NetSessionTest, MessagesChatPlayerDataAndTheSessionDescription)
{
	JoinBoth();
	// Client to client through the host, guaranteed, with its completion.
	const u8 order[] = {1, 2, 3, 4};
	const u32 id = peers[1]->Send(3, order, sizeof(order), NetGuaranteed | NetNotifyComplete);
	ASSERT_NE(id, 0u);
	SNetMessage got;
	ASSERT_TRUE(Await(
		All(), *peers[2], [](const SNetMessage& m) { return m.from != 0; }, &got));
	EXPECT_EQ(got.from, 2u);
	EXPECT_EQ(got.data, std::vector<u8>(order, order + 4));
	// While the other client was awaited, this one was serviced but its queue not read, so a
	// completion that came early is still waiting.
	SNetMessage complete;
	ASSERT_TRUE(Await(
		All(), *peers[1], [](const SNetMessage& m) { return m.system == eNetSysSendComplete; }, &complete));
	EXPECT_EQ(complete.messageId, id);
	EXPECT_EQ(complete.status, eNetOk);
	// Chat to everybody.
	ASSERT_EQ(peers[2]->SendChat(NetAllPlayers, "gg"), eNetOk);
	for (CNetContext* receiver : {peers[0].get(), peers[1].get()})
	{
		SNetMessage chat;
		ASSERT_TRUE(Await(
			All(), *receiver, [](const SNetMessage& m) { return m.system == eNetSysChat; }, &chat));
		EXPECT_EQ(chat.player, 3u);
		EXPECT_EQ(chat.text, "gg");
	}
	// Player data and its notice.
	const u8 ready[] = {1, 0x20};
	ASSERT_EQ(peers[1]->SetPlayerData(ready, sizeof(ready)), eNetOk);
	ASSERT_TRUE(Await(All(), *peers[2], [](const SNetMessage& m) { return m.system == eNetSysSetPlayerData; }));
	std::vector<u8> data;
	ASSERT_TRUE(peers[2]->GetPlayerData(2, data));
	EXPECT_EQ(data, std::vector<u8>(ready, ready + 2));
	// The host renames the session; clients may not.
	SNetSessionDesc desc;
	ASSERT_EQ(peers[0]->GetSessionDesc(desc), eNetOk);
	desc.name = "Renamed";
	desc.passwordRequired = 0;
	ASSERT_EQ(peers[0]->SetSessionDesc(desc), eNetOk);
	EXPECT_EQ(peers[1]->SetSessionDesc(desc), eNetFailed);
	ASSERT_TRUE(PumpUntil(All(),
						  [&]
						  {
							  SNetSessionDesc seen;
							  return peers[2]->GetSessionDesc(seen) == eNetOk && seen.name == "Renamed";
						  }));
	ASSERT_EQ(peers[2]->GetSessionDesc(desc), eNetOk);
	EXPECT_EQ(desc.passwordRequired, 1) << "the password stays whatever a description says";
	// A send taken back before it left never arrives; one that left cannot be taken back.
	const u32 cancelled = peers[1]->Send(1, order, 1, NetGuaranteed);
	// No Service call lies between this send and its cancellation, so the message is still held
	// back. The next one is handed over by Service(0) first. Their lengths differ, one byte and
	// two, so the size received at the end shows which of them arrived.
	EXPECT_EQ(peers[1]->CancelMessage(cancelled), eNetOk);
	const u32 sent = peers[1]->Send(1, order, 2, NetGuaranteed);
	peers[1]->Service(0);
	EXPECT_EQ(peers[1]->CancelMessage(sent), eNetNotPending);
	ASSERT_TRUE(Await(
		All(), *peers[0], [](const SNetMessage& m) { return m.from == 2; }, &got));
	EXPECT_EQ(got.data.size(), 2u);
}

TEST_F(NetSessionTest, ForgedSendersAndMalformedPacketsChangeNothing)
{
	JoinBoth();
	// A raw peer that connects without joining, then claims to be player 3 and sends as if it were.
	// Destroyed however the test ends, a failed step included.
	std::unique_ptr<ENetHost, void (*)(ENetHost*)> rawHost(enet_host_create(nullptr, 1, 2, 0, 0), &enet_host_destroy);
	ENetHost* raw = rawHost.get();
	ASSERT_NE(raw, nullptr);
	ENetAddress address{};
	enet_address_set_host_ip(&address, "127.0.0.1");
	address.port = port;
	ENetPeer* rogue = enet_host_connect(raw, &address, 2, 0);
	ENetEvent event;
	bool connected = false;
	PumpUntil(All(),
			  [&]
			  {
				  if (enet_host_service(raw, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
				  {
					  connected = true;
				  }
				  return connected;
			  });
	ASSERT_TRUE(connected);
	auto send = [&](const SNetPacket& packet)
	{
		const std::vector<u8> bytes = EncodeNetPacket(packet);
		// ENet copies the bytes into the packet, so the local vector may end with this call. The
		// flush sends at once, because nothing services the raw host later.
		enet_peer_send(rogue, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
		enet_host_flush(raw);
	};
	SNetPacket data;
	data.kind = ePacketData;
	data.from = 3;
	data.to = 1;
	data.payload = {0xEE};
	send(data);
	SNetPacket reconnect;
	reconnect.kind = ePacketReconnect;
	std::memcpy(reconnect.instance, instance, 16);
	reconnect.id = 3; // player 3 is connected: no second connection for it
	send(reconnect);
	// Sent a second time to show that the reconnect request did not win the connection player 3's
	// identity.
	send(data);
	const u8 garbage[] = {ePacketData, 1, 2};
	enet_peer_send(rogue, 0, enet_packet_create(garbage, sizeof(garbage), ENET_PACKET_FLAG_RELIABLE));
	// The condition never holds, so the host gets the full 300 ms to handle all four packets
	// before its queue is read.
	PumpUntil(
		All(), [] { return false; }, 300);
	for (const SNetMessage& message : Drain(*peers[0]))
	{
		EXPECT_NE(message.from, 3u) << "a message that no player sent";
	}
	EXPECT_EQ(peers[0]->Players().size(), 3u);
	rawHost.reset();
	// A client's own packets name another sender: the host passes them on as the client's.
	const u8 body[] = {7};
	ASSERT_NE(peers[2]->Send(2, body, 1, NetGuaranteed), 0u);
	SNetMessage got;
	ASSERT_TRUE(Await(
		All(), *peers[1], [](const SNetMessage& m) { return m.from != 0; }, &got));
	EXPECT_EQ(got.from, 3u);
}

TEST_F(NetSessionTest, UnguaranteedSendsOverALossyTransportAndGuaranteedOnesInOrder)
{
	peers[1] = CNetContext::Create(LoopbackConfig(1500, SNetLoss{42, 200, 100, 100}));
	ASSERT_EQ(JoinAndWait(All(), *peers[1], port, instance, "sesame", "Ada"), eNetOk);
	// The join notices must go first: the loop below reads two bytes of each message it takes.
	Drain(*peers[0]);
	// The index travels in one byte and the counter is one too, so the number of rounds has to
	// stay below 256.
	for (u8 i = 0; i < 200; ++i)
	{
		const u8 plain[] = {i, 0};
		const u8 sure[] = {i, 1};
		peers[1]->Send(1, plain, 2, 0);
		peers[1]->Send(1, sure, 2, NetGuaranteed);
		peers[1]->Service(0);
	}
	std::vector<u8> guaranteed, unguaranteed;
	PumpUntil(
		All(),
		[&]
		{
			SNetMessage message;
			while (peers[0]->Receive(message))
			{
				(message.data[1] ? guaranteed : unguaranteed).push_back(message.data[0]);
			}
			return guaranteed.size() == 200;
		},
		8000);
	ASSERT_EQ(guaranteed.size(), 200u);
	for (u32 i = 0; i < 200; ++i)
	{
		// Equality at each place rules out loss, doubling and a changed order in one check.
		EXPECT_EQ(guaranteed[i], i);
	}
	// About 20 % lost and 10 % doubled: clearly fewer than 200 arrive and some arrive twice.
	EXPECT_LT(unguaranteed.size(), 200u);
	// Of 200 sends about 160 survive, and the doubled ones bring that to somewhere near 176, well
	// inside both bounds.
	EXPECT_GT(unguaranteed.size(), 100u);
}

TEST_F(NetSessionTest, WhenTheHostGoesTheLowestSurvivorHostsAndTheGameGoesOn)
{
	JoinBoth();
	peers[0].reset(); // the host's machine goes down
	SNetMessage host;
	// The configured timeout of 1500 ms and migration time of 3000 ms add up to 4500 ms, which the
	// default limit would barely cover, hence 8000.
	ASSERT_TRUE(Await(
		All(), *peers[2], [](const SNetMessage& m) { return m.system == eNetSysHost; }, &host, 8000));
	EXPECT_EQ(host.player, 2u);
	ASSERT_TRUE(PumpUntil(
		All(), [&] { return peers[1]->IsHost() && peers[2]->HostPlayer() == 2; }, 8000));
	// The new host takes orders from the client that came back, with the real sender.
	ASSERT_TRUE(PumpUntil(
		All(),
		[&]
		{
			const u8 order[] = {5};
			// Sent again in each round until one arrives, so the test does not depend on the first
			// send after the change of host.
			peers[2]->Send(2, order, 1, NetGuaranteed);
			SNetMessage message;
			while (peers[1]->Receive(message))
			{
				if (message.from == 3)
				{
					return true;
				}
			}
			return false;
		},
		8000));
	EXPECT_EQ(peers[1]->Players(), (std::vector<u32>{2, 3}));
	u32 flags = 0;
	ASSERT_TRUE(peers[2]->GetPlayerFlags(2, flags));
	EXPECT_EQ(flags & NetPlayerServer, NetPlayerServer);
}

TEST(NetConnectionTest, OnlyTheUdpConnectionIsAvailable)
{
	// A machine without serial ports (the serial link's own tests offer it a pseudo-terminal).
	SetSerialDevicePattern("/nonexistent/ttyS%u");
	const std::vector<SNetConnection> connections = ListNetConnections();
	// Comes before the first ASSERT, which returns on failure and would leave the made-up pattern
	// to later tests.
	SetSerialDevicePattern(nullptr);
	ASSERT_EQ(connections.size(), 4u);
	EXPECT_TRUE(connections[0].available);
	for (size_t i = 1; i < connections.size(); ++i)
	{
		EXPECT_FALSE(connections[i].available) << connections[i].name;
	}
}
