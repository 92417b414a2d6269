/** @file
 * Peers of one network session in one process on 127.0.0.1, each with a small deterministic game that the session
 * drives: four players with eight units each that walk towards the targets their orders give, one step a tick. The
 * world of the program is one per process, so each peer runs this model instead; what it checks is the session's
 * promise, that every peer applies the same orders at the same tick.
 */
#pragma once

#include "NetSessionAccess.h"
#include "net/NetSession.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

/** The shared clock of the peers, in 100-nanosecond units. */
struct SNetTestClock
{
	std::atomic<u64> now = 1000000000;
};

/** An order of the model game: the order message's layout (type 0, length, sender, kind, target words, unit ids). */
inline std::vector<u8> ModelOrder(i32 x, i32 y, const std::vector<u32>& units)
{
	std::vector<u8> bytes(40 + 4 * units.size());
	const u32 length = static_cast<u32>(bytes.size());
	std::memcpy(&bytes[4], &length, 4);
	const u16 kind = 2;
	std::memcpy(&bytes[12], &kind, 2);
	std::memcpy(&bytes[20], &x, 4);
	std::memcpy(&bytes[24], &y, 4);
	const i16 count = static_cast<i16>(units.size());
	std::memcpy(&bytes[36], &count, 2);
	std::memcpy(bytes.data() + 40, units.data(), 4 * units.size());
	return bytes;
}

/** Type byte of the model's player-left command. */
constexpr u8 ModelPlayerLeft = 9;

class CModelGame : public CNetGameSide
{
public:
	SNetTestClock* clock = nullptr;
	CNetSession* session = nullptr;
	std::atomic<bool> running = true;
	i32 position[4][8][2] = {};
	i32 target[4][8][2] = {};
	bool gone[4] = {};
	u32 ticks = 0;
	u32 ordersApplied = 0;
	std::map<u32, u64> hashes; ///< tick -> state after it
	std::vector<std::pair<u32, i32>> transfersEnded;
	std::vector<std::string> applied; ///< when recording: "slot:bytes" of every applied command

	CModelGame()
	{
		for (i32 p = 0; p < 4; ++p)
		{
			for (i32 u = 0; u < 8; ++u)
			{
				position[p][u][0] = target[p][u][0] = p * 100 + u;
				position[p][u][1] = target[p][u][1] = u * 7;
			}
		}
	}

	void ApplyNetworkMessage(const u8* data, u32 length, i32 slot) override
	{
		if (length >= 9 && data[0] == ModelPlayerLeft && data[8] < 4)
		{
			gone[data[8]] = true;
			return;
		}
		if (length < 40 || data[0] != 0 || slot < 0 || slot >= 4)
		{
			return;
		}
		i32 x, y;
		i16 count;
		std::memcpy(&x, data + 20, 4);
		std::memcpy(&y, data + 24, 4);
		std::memcpy(&count, data + 36, 2);
		if (count < 0 || 40 + 4 * static_cast<u32>(count) > length)
		{
			return;
		}
		++ordersApplied;
		for (i16 n = 0; n < count; ++n)
		{
			u32 unit;
			std::memcpy(&unit, data + 40 + 4 * n, 4);
			// Orders move only the sender's own units.
			if (unit < 8)
			{
				target[slot][unit][0] = x;
				target[slot][unit][1] = y;
			}
		}
	}
	void IssuePlayerLeft(i32 slot) override
	{
		const u8 message[12] = {ModelPlayerLeft, 0, 0, 0, 12, 0, 0, 0, static_cast<u8>(slot), 0, 0, 0};
		session->QueueNetworkMessage(message, 12);
	}
	void AdjustGameSpeed(i32, i32) override {}
	u32 TickRate() override { return 20; }
	void SetGameRunning(bool run) override { running = run; }
	bool IsGameRunning() override { return running; }
	u64 Now() override { return clock->now; }
	std::string WaitingForPlayerLine(i32 slot) override { return "Waiting for player " + std::to_string(slot); }
	void TransferEnded(u32 transfer, i32 status) override { transfersEnded.emplace_back(transfer, status); }
	u32 lobbyLines = 0;
	u32 lobbyLineTick = 0;
	void SendLobbyPlayLine() override
	{
		++lobbyLines;
		lobbyLineTick = ticks;
	}

	/** One game tick: every unit of a present player steps towards its target. */
	void Tick()
	{
		++ticks;
		u64 hash = 1469598103934665603ull;
		for (i32 p = 0; p < 4; ++p)
		{
			for (i32 u = 0; u < 8; ++u)
			{
				for (i32 axis = 0; axis < 2; ++axis)
				{
					i32& at = position[p][u][axis];
					if (!gone[p])
					{
						at += (target[p][u][axis] > at) - (target[p][u][axis] < at);
					}
					hash = (hash ^ static_cast<u32>(at)) * 1099511628211ull;
				}
			}
			hash = (hash ^ (gone[p] ? 1u : 0u)) * 1099511628211ull;
		}
		hashes[ticks] = hash;
	}
};

/** One peer: its network context, its game and its session. */
struct SNetTestPeer
{
	std::unique_ptr<CNetContext> net;
	std::unique_ptr<CModelGame> game;
	std::unique_ptr<CNetSession> session;
	u32 orderSeed = 0;
};

class CNetPeersTest : public ::testing::Test
{
protected:
	static constexpr u8 Application[16] = {0x4F, 0x52, 0x56, 0x02, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2};
	SNetTestClock clock;
	std::vector<SNetTestPeer> peers;
	u16 hostPort = 0;
	u8 instance[16] = {};

	void TearDown() override
	{
		for (SNetTestPeer& peer : peers)
		{
			peer.session.reset();
		}
		peers.clear();
	}

	SNetTestPeer& AddPeer(SNetLoss loss = {})
	{
		SNetConfig config;
		config.bindAddress = "127.0.0.1";
		config.timeoutMs = 1500;
		config.migrationMs = 3000;
		std::memcpy(config.application, Application, 16);
		config.loss = loss;
		SNetTestPeer peer;
		peer.net = CNetContext::Create(config);
		EXPECT_TRUE(peer.net);
		peer.game = std::make_unique<CModelGame>();
		peer.game->clock = &clock;
		peer.session = std::make_unique<CNetSession>(*peer.net, *peer.game);
		peer.game->session = peer.session.get();
		peer.orderSeed = static_cast<u32>(peers.size()) * 7919u + 13u;
		peers.push_back(std::move(peer));
		return peers.back();
	}

	/** Passes of every live session (or bare context) until @p done holds or @p ms real milliseconds pass. */
	bool PumpUntil(const std::function<bool()>& done, u32 ms = 5000)
	{
		const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
		while (std::chrono::steady_clock::now() < end)
		{
			for (SNetTestPeer& peer : peers)
			{
				if (peer.session)
				{
					peer.session->NetworkPass(1);
				}
			}
			if (done())
			{
				return true;
			}
		}
		return false;
	}

	ENetResult JoinPeer(SNetTestPeer& peer, const std::string& password, const std::string& name)
	{
		ENetResult result = eNetConnecting;
		PumpUntil(
			[&]
			{
				result = peer.net->Join("127.0.0.1", hostPort, instance, password, name);
				return result != eNetConnecting;
			});
		return result;
	}

	/** @p count peers in one session: the first hosts (with @p password), the others join in turn. */
	void MakeSession(size_t count, const std::string& password = "", SNetLoss loss = {})
	{
		const char* names[] = {"Host", "Ada", "Brin", "Cass"};
		for (size_t n = 0; n < count; ++n)
		{
			SNetLoss own = loss;
			own.seed = loss.seed + static_cast<u32>(n) * 101u;
			AddPeer(own);
		}
		SNetSessionDesc desc;
		desc.name = "Session";
		desc.maxPlayers = 4;
		ASSERT_EQ(peers[0].net->Host(desc, password, names[0]), eNetOk);
		ASSERT_EQ(peers[0].session->StartNetworkSession(true), 1);
		hostPort = peers[0].net->Port();
		SNetSessionDesc known;
		ASSERT_EQ(peers[0].net->GetSessionDesc(known), eNetOk);
		std::memcpy(instance, known.instance, 16);
		for (size_t n = 1; n < count; ++n)
		{
			ASSERT_EQ(JoinPeer(peers[n], password, names[n]), eNetOk);
			ASSERT_EQ(peers[n].session->StartNetworkSession(false), 1);
		}
		ASSERT_TRUE(PumpUntil(
			[&]
			{
				for (SNetTestPeer& peer : peers)
				{
					if (peer.session->PlayerTable().size() != count)
					{
						return false;
					}
				}
				return true;
			}));
	}

	/** Starts the game on every peer. */
	void BeginGame()
	{
		for (SNetTestPeer& peer : peers)
		{
			peer.session->BeginNetworkGame();
		}
	}

	/** A pseudo-random order now and then from the local player, as the controller would queue it. */
	static void MaybeOrder(SNetTestPeer& peer)
	{
		peer.orderSeed = peer.orderSeed * 214013u + 2531011u;
		const u32 roll = (peer.orderSeed >> 16) & 0x7FFF;
		if (roll % 11 != 0)
		{
			return;
		}
		const std::vector<u8> order =
			ModelOrder(static_cast<i32>(roll % 300), static_cast<i32>(roll % 97), {roll % 8, (roll / 8) % 8});
		peer.session->QueueNetworkMessage(order.data(), static_cast<u32>(order.size()));
	}

	/**
	 * Runs the game until every live peer has run @p ticks ticks or @p ms real milliseconds pass: each round the
	 * clock moves on by one tick period, every session makes a network pass and every peer whose game may run ticks.
	 */
	bool RunTicks(u32 ticks, u32 ms, bool orders = true)
	{
		const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
		while (std::chrono::steady_clock::now() < end)
		{
			bool done = true;
			for (SNetTestPeer& peer : peers)
			{
				if (peer.session && peer.game->ticks < ticks)
				{
					done = false;
				}
			}
			if (done)
			{
				return true;
			}
			clock.now += 500000;
			for (SNetTestPeer& peer : peers)
			{
				if (peer.session)
				{
					peer.session->NetworkPass(0);
				}
			}
			for (SNetTestPeer& peer : peers)
			{
				if (peer.session && peer.game->running && peer.game->ticks < ticks)
				{
					if (orders)
					{
						MaybeOrder(peer);
					}
					peer.session->NetworkTick();
					peer.game->Tick();
				}
			}
		}
		return false;
	}

	/** The ticks at which two peers' states differ (first few). */
	static std::vector<u32> Disagreements(const CModelGame& a, const CModelGame& b)
	{
		std::vector<u32> differ;
		for (const auto& [tick, hash] : a.hashes)
		{
			const auto other = b.hashes.find(tick);
			if (other != b.hashes.end() && other->second != hash && differ.size() < 5)
			{
				differ.push_back(tick);
			}
		}
		return differ;
	}
};
