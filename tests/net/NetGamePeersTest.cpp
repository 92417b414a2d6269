// Peers of a network game in separate processes, each with its own world on the sample level: the session's turns
// reach the game controller, and every peer's world agrees with the others after every tick.
#include "PipeRecords.h"
#include "app/GameStart.h"
#include "app/GameThread.h"
#include "app/Headless.h"
#include "app/Session.h"
#include "controller/GameController.h"
#include "game/LevelPlayer.h"
#include "level/LevelFixture.h"
#include "net/NetGameLink.h"
#include "world/Command.h"
#include "world/GameRandom.h"
#include "world/MapObject.h"

#include <chrono>
#include <cstring>
#include <map>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
/** Ticks every peer runs (two a turn). */
constexpr u32 PeerGameTicks = 600;
/** Real time a peer may take for its part, in seconds. */
constexpr i32 PeerTimeLimit = 40;
/** The tick of the last record a peer writes: its count of applied orders goes in the hash word. */
constexpr u32 OrderCountRecord = 0xFFFFFFFFu;

struct SPeerRecord
{
	u32 tick = 0;
	u32 pad = 0;
	u64 hash = 0;
};

/** What the host tells the parent before the clients start: its port and session instance. */
struct SHostAddress
{
	u16 port = 0;
	u8 instance[16] = {};
};

/** Counts the order messages the session delivers to the controller. */
class CCountingGameLink : public CNetGameLink
{
public:
	u32 orders = 0;
	void ApplyNetworkMessage(const u8* data, u32 length, i32 slot) override
	{
		orders += length > 0 && data[0] == 0 ? 1 : 0;
		CNetGameLink::ApplyNetworkMessage(data, length, slot);
	}
};

/** The first map object of player @p player, or null. */
CMapObject* FirstObjectOf(i32 player)
{
	for (u32 id = 0; id < NextObjectId; ++id)
	{
		CMapObject* object = FindObjectById(static_cast<i32>(id));
		CLevelPlayer* owner = object ? object->GetLevelPlayer() : nullptr;
		if (owner && owner->playerNumber == player)
		{
			return object;
		}
	}
	return nullptr;
}

/**
 * One peer's whole life in a child process: host (@p address null) or join, wait for all @p count players, start
 * the sample level as a network game, run the ticks the turns allow, giving an order through the controller now and
 * then, and write each tick's state hash to @p out. Answers the exit code.
 */
int RunPeer(size_t count, const SHostAddress* address, int hostOut, int out)
{
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(PeerTimeLimit);
	const auto timeLeft = [&] { return std::chrono::steady_clock::now() < end; };
	SNetConfig config;
	config.bindAddress = "127.0.0.1";
	config.timeoutMs = 5000;
	config.migrationMs = 8000;
	std::memcpy(config.application, "OrvaleGamePeers", 16);
	std::unique_ptr<CNetContext> net = CNetContext::Create(config);
	if (!net)
	{
		return 10;
	}
	CCountingGameLink game;
	CNetSession session(*net, game);
	if (!address)
	{
		SNetSessionDesc desc;
		desc.name = "Peers";
		desc.maxPlayers = 4;
		SHostAddress own;
		if (net->Host(desc, "", "Host") != eNetOk || session.StartNetworkSession(true) != 1 ||
			net->GetSessionDesc(desc) != eNetOk)
		{
			return 11;
		}
		own.port = net->Port();
		std::memcpy(own.instance, desc.instance, 16);
		if (!WriteAll(hostOut, &own, sizeof own))
		{
			return 12;
		}
	}
	else
	{
		ENetResult joined = eNetConnecting;
		while (joined == eNetConnecting && timeLeft())
		{
			joined = net->Join("127.0.0.1", address->port, address->instance, "", "Peer");
			(void)session.NetworkPass(1);
		}
		if (joined != eNetOk || session.StartNetworkSession(false) != 1)
		{
			return 13;
		}
	}
	while (session.PlayerTable().size() < count && timeLeft())
	{
		(void)session.NetworkPass(1);
	}
	if (session.PlayerTable().size() != count)
	{
		return 14;
	}
	session.BeginNetworkGame();
	const i32 local = session.LocalSlot();

	CGameSetup setup;
	for (size_t n = 0; n < count; ++n)
	{
		setup.SetPlayerSlot(static_cast<i32>(n), static_cast<u32>(n), 1 + static_cast<u32>(n % 2),
							static_cast<i32>(n) == local, nullptr, 0);
	}
	setup.SetLevel(SampleMissionGuid, 0, 15, 0, 1);
	WorldSemaphore.acquire();
	TearDownSession();
	ResetObjectIds();
	SetGameRandomSeed(1);
	const i32 started = StartGameFromSetup(setup);
	// This loop is the game thread: the ticks run here, one by one.
	(void)StartStopGameThread(0);
	if (started)
	{
		game.Activate(session);
	}
	WorldSemaphore.release();
	if (!started || !GameController)
	{
		return 15;
	}

	u32 ticks = 0;
	u32 orderSeed = 977u * static_cast<u32>(local + 1);
	while (ticks < PeerGameTicks && timeLeft())
	{
		(void)session.NetworkPass(1);
		WorldSemaphore.acquire();
		bool ticked = false;
		if (game.BeforeGameTick())
		{
			orderSeed = orderSeed * 214013u + 2531011u;
			if ((orderSeed >> 16) % 5 == 0)
			{
				// What a click on the map does: the own building selected, an order to a cell.
				CMapObject* own = FirstObjectOf(local);
				(void)GameController->SelectOnly(own, 0);
				CCommand* command = new CCommand(static_cast<u16>(1 + (orderSeed >> 20) % 3));
				command->cellX = static_cast<u8>((orderSeed >> 8) % 40);
				command->cellY = static_cast<u8>((orderSeed >> 12) % 40);
				GameController->IssueCommand(command);
				command->Release();
				// The selection stays: it is this machine's, and the shared hash leaves it out.
			}
			(void)GameTick(0);
			ticked = true;
		}
		const SPeerRecord record{ticks + 1, 0, ticked ? HashSharedState() : 0};
		WorldSemaphore.release();
		if (ticked)
		{
			++ticks;
			if (!WriteAll(out, &record, sizeof record))
			{
				return 16;
			}
		}
	}
	// The others may still wait for the last turns: this peer answers for a while before it goes.
	const auto linger = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
	while (std::chrono::steady_clock::now() < linger)
	{
		(void)session.NetworkPass(1);
	}
	const SPeerRecord orders{OrderCountRecord, 0, game.orders};
	(void)WriteAll(out, &orders, sizeof orders);
	WorldSemaphore.acquire();
	game.Deactivate();
	WorldSemaphore.release();
	return ticks == PeerGameTicks ? 0 : 17;
}

class NetGamePeersTest : public CLevelFixture
{
protected:
	void SetUp() override
	{
		CLevelFixture::SetUp();
		TearDownSession();
		GameMode = eModeFrontEnd;
	}
	void TearDown() override
	{
		TearDownSession();
		GameMode = eModeStartUp;
		ResetGameClock();
		CLevelFixture::TearDown();
	}

	/** Forks a peer; its records come through the returned pipe end. */
	static pid_t Fork(size_t count, const SHostAddress* address, int hostOut, int& in)
	{
		int fds[2];
		if (pipe(fds) != 0)
		{
			return -1;
		}
		const pid_t pid = fork();
		if (pid == 0)
		{
			close(fds[0]);
			_exit(RunPeer(count, address, hostOut, fds[1]));
		}
		close(fds[1]);
		in = fds[0];
		return pid;
	}
};
} // namespace

TEST_F(NetGamePeersTest, ThreePeersOnTheSampleLevelAgreeAfterEveryTick)
{
	constexpr size_t Peers = 3;
	int address[2];
	ASSERT_EQ(pipe(address), 0);
	std::vector<pid_t> children;
	std::vector<int> records(Peers, -1);
	children.push_back(Fork(Peers, nullptr, address[1], records[0]));
	close(address[1]);
	SHostAddress host;
	pollfd wait{address[0], POLLIN, 0};
	const bool told = poll(&wait, 1, 20000) == 1 && ReadAll(address[0], &host, sizeof host);
	close(address[0]);
	if (told)
	{
		for (size_t n = 1; n < Peers; ++n)
		{
			children.push_back(Fork(Peers, &host, -1, records[n]));
		}
	}
	std::vector<std::map<u32, u64>> hashes(Peers);
	std::vector<u64> orders(Peers, 0);
	for (size_t n = 0; n < children.size(); ++n)
	{
		SPeerRecord record;
		while (ReadAll(records[n], &record, sizeof record))
		{
			if (record.tick == OrderCountRecord)
			{
				orders[n] = record.hash;
			}
			else
			{
				hashes[n][record.tick] = record.hash;
			}
		}
		close(records[n]);
	}
	std::vector<int> exits;
	for (pid_t child : children)
	{
		int status = 0;
		exits.push_back(child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status)
																							  : -1);
	}
	ASSERT_TRUE(told) << "the host did not start its session (exit " << exits[0] << ")";
	EXPECT_EQ(exits, std::vector<int>(Peers, 0)) << "10+ codes: the step of RunPeer that failed";
	for (size_t n = 0; n < Peers; ++n)
	{
		EXPECT_EQ(hashes[n].size(), PeerGameTicks) << "peer " << n;
		EXPECT_GT(orders[n], PeerGameTicks / 10) << "peer " << n << ": orders of every player arrived";
		EXPECT_EQ(orders[n], orders[0]) << "peer " << n;
		u32 differ = 0;
		for (const auto& [tick, hash] : hashes[n])
		{
			EXPECT_NE(hash, 0u);
			const auto other = hashes[0].find(tick);
			if (other != hashes[0].end() && other->second != hash && ++differ <= 3)
			{
				ADD_FAILURE() << "peer " << n << " left the host's world at tick " << tick;
			}
		}
	}
}
