// Network games in separate processes on loopback that meet what players do to them: pauses by either player, a host
// or a client that dies, a join while the game runs, garbage and replayed datagrams. The survivors go on in lockstep.
#include "NetGamePeer.h"
#include "app/Session.h"
#include "level/LevelFixture.h"
#include "platform/Net.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
class NetGameSurvivalTest : public CLevelFixture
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

	/** Seconds a game of @p ticks may take in all: the long ones' (the peers' own life ends at 300 s) and the others'.
	 */
	static int DeadlineFor(u32 ticks) { return ticks > 1000 ? 300 : 240; }

	/** The tick at which PlayWithDepartures kills its victim. */
	static constexpr u32 KillAt = 40;

	/** No peer is killed (PlayWithDepartures). */
	static constexpr size_t NoVictim = ~size_t(0);

	/**
	 * A game of @p players that plays @p ticks ticks, whose peer @p victim (0: the host; NoVictim: none) is killed at
	 * its tick KillAt, saving at the end, and whose players @p leaves quit by the game menu's End: the others go on in
	 * one game, every tick alike.
	 */
	static void PlayWithDepartures(size_t players, u32 ticks, size_t victim, const std::vector<SLeavePlan>& leaves)
	{
		SCOPED_TRACE(testing::Message() << players << " players, " << ticks << " ticks, peer " << i64(victim)
										<< " killed, " << leaves.size() << " leave");
		SPeerPlan plan;
		plan.players = players;
		plan.ticks = ticks;
		plan.save = victim != NoVictim;
		plan.leaves = leaves;
		CPeerGame game(plan);
		// A player who quits is held to lockstep on every tick he ran: the host that leaves goes only once the others
		// have run its turns.
		game.onRecord = [&](size_t peer, const SPeerRecord& record)
		{
			if (peer == victim && record.tick == KillAt)
			{
				game.Kill(peer);
			}
		};
		ASSERT_TRUE(game.Run(DeadlineFor(ticks))) << "the host did not start its session";
		std::vector<size_t> gone;
		if (victim != NoVictim)
		{
			gone.push_back(victim);
			EXPECT_EQ(game.peers[victim].exit, -1) << "the victim was killed";
			EXPECT_GE(game.peers[victim].ticks.size(), KillAt);
		}
		for (const SLeavePlan& leave : leaves)
		{
			const size_t leaver = static_cast<size_t>(leave.slot);
			gone.push_back(leaver);
			EXPECT_EQ(game.peers[leaver].exit, 0) << "peer " << leaver << " left well";
			EXPECT_EQ(game.peers[leaver].ticks.size(), leave.atTick) << "peer " << leaver;
		}
		ExpectSurvivorsInLockstep(game, plan, gone);
	}

	/** Every peer but those in @p gone ran all ticks and ended well; the ticks that peers share agree. */
	static void ExpectSurvivorsInLockstep(const CPeerGame& game, const SPeerPlan& plan, std::vector<size_t> gone = {})
	{
		for (size_t n = 0; n < game.peers.size(); ++n)
		{
			if (std::find(gone.begin(), gone.end(), n) != gone.end())
			{
				continue;
			}
			const SPeerResult& peer = game.peers[n];
			EXPECT_EQ(peer.exit, 0) << "peer " << n << " (10+ codes: the step of RunPeer that failed)";
			EXPECT_EQ(peer.ticks.size(), plan.ticks) << "peer " << n;
			if (plan.save)
			{
				EXPECT_EQ(peer.saved, 1) << "peer " << n << " saves the game";
			}
		}
		EXPECT_EQ(game.Disagreements(), std::vector<std::string>());
	}
};

/** The pauses of a game: (tick, pauser) with the pauser value each peer records from then until the resume. */
std::vector<std::pair<u32, i32>> PausesOf(const SPeerResult& peer)
{
	std::vector<std::pair<u32, i32>> pauses;
	i32 last = -1;
	for (const auto& [tick, record] : peer.ticks)
	{
		if (record.pauser != -1 && last == -1)
		{
			pauses.emplace_back(tick, record.pauser);
		}
		last = record.pauser;
	}
	return pauses;
}
} // namespace

TEST_F(NetGameSurvivalTest, EitherPlayerPausesTwiceOnlyThePauserResumesAndThePeersStayInLockstep)
{
	struct SCase
	{
		size_t players;
		std::vector<SPausePlan> pauses;
	};
	// Each player pauses twice. Another player's key does nothing to a pause: only the pauser's ends it (a peer
	// fails when a pause ends before its pauser pressed). A pauser presses the key at its tick once the game runs
	// again.
	const SCase cases[] = {
		{2, {{20, 0, 0}, {55, 1, 0}, {90, 1, 1}, {125, 0, 1}}},
		{3, {{20, 1, 2}, {55, 2, 0}, {90, 0, 0}, {125, 1, 1}, {160, 2, 2}, {195, 0, 1}}},
	};
	for (const SCase& test : cases)
	{
		SCOPED_TRACE(testing::Message() << test.players << " players");
		SPeerPlan plan;
		plan.players = test.players;
		plan.ticks = test.pauses.back().atTick + 60;
		plan.pauses = test.pauses;
		CPeerGame game(plan);
		ASSERT_TRUE(game.Run()) << "the host did not start its session";
		ExpectSurvivorsInLockstep(game, plan);
		for (const SPeerResult& peer : game.peers)
		{
			const std::vector<std::pair<u32, i32>> pauses = PausesOf(peer);
			ASSERT_EQ(pauses.size(), test.pauses.size()) << "every pause began and ended on every machine";
			for (size_t n = 0; n < pauses.size(); ++n)
			{
				EXPECT_EQ(pauses[n].second, test.pauses[n].pauser);
				EXPECT_GE(pauses[n].first, test.pauses[n].atTick) << "the pause began with its order's turn";
			}
		}
	}
}

// A host that dies may have run turns that never reached the others: they go on without them, so the victim is held
// to lockstep only on the ticks the others had run when it died (CPeerGame::Disagreements).
TEST_F(NetGameSurvivalTest, WhenTheHostOrAClientIsKilledTheOthersGoOnInLockstepAndSave)
{
	struct SCase
	{
		size_t players;
		size_t victim; // 0: the host
	};
	const SCase cases[] = {{2, 0}, {3, 0}, {3, 2}};
	for (const SCase& test : cases)
	{
		PlayWithDepartures(test.players, 140, test.victim, {});
	}
}

// Players who quit by the game menu's End: the host of three (a client takes over), and of four the host and then a
// client. Those who stay play one game to the plan's end, every tick alike, and agree with each leaver on every tick
// it ran: the host runs ahead of the others, and before it goes it waits until they have run its last turns.
TEST_F(NetGameSurvivalTest, WhenTheHostOrMoreQuitTheOthersGoOnInOneGame)
{
	PlayWithDepartures(3, 130, NoVictim, {{0, 40}});
	PlayWithDepartures(4, 130, NoVictim, {{0, 40}, {2, 90}});
}

// The same host changes played on for 2,000 ticks after the last change: three players whose host is killed or quits,
// four whose host and then a client quit. The survivors agree at every tick. Minutes under the sanitizers, so not part
// of the test run: tests/scripts/NetHostChangeLongTest.sh runs it.
TEST_F(NetGameSurvivalTest, DISABLED_AfterAHostChangeTheSurvivorsPlayOneGameFor2000Ticks)
{
	constexpr u32 After = 2010;
	PlayWithDepartures(3, KillAt + After, 0, {});
	PlayWithDepartures(3, 40 + After, NoVictim, {{0, 40}});
	PlayWithDepartures(4, 90 + After, NoVictim, {{0, 40}, {2, 90}});
}

// A survivor that hears of the host's death late, because it stood still from before it until the new host had gone
// on without it, gets the old host's last turns only then. It never plays a game of its own: it is told that the
// others went on without it, and its game stands. Up to its standstill it played the one game; what it ran after it
// (the dead host's last turns, which may not have reached the new host) is no longer the game.
TEST_F(NetGameSurvivalTest, ASurvivorThatComesBackAfterTheMigrationTimeIsLeftBehindAndPlaysNoOtherGame)
{
	constexpr u32 StallAt = KillAt - 4;
	// Peer 2 stands still at its tick StallAt until this file exists: the test makes it once the new host has played
	// on well past the old host's last tick, which it does only after it stopped waiting for peer 2.
	const std::string resume = testing::TempDir() + "orvale-stall-" + std::to_string(getpid());
	std::remove(resume.c_str());
	SPeerPlan plan;
	plan.players = 3;
	plan.ticks = 120;
	plan.migrationMs = 1500;
	plan.beforeTick = [resume](i32 slot, u32 ticks)
	{
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
		while (slot == 2 && ticks == StallAt && access(resume.c_str(), F_OK) != 0 &&
			   std::chrono::steady_clock::now() < end)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
	};
	CPeerGame game(plan);
	bool stalled = false;
	u32 hostLast = 0;
	game.onRecord = [&](size_t peer, const SPeerRecord& record)
	{
		stalled |= peer == 2 && record.tick == StallAt;
		if (peer == 2 && record.tick == StallAt)
		{
			game.NoteGone(2);
		}
		// The host dies at its tick KillAt or later, once peer 2 stands still.
		if (peer == 0 && stalled && record.tick >= KillAt && hostLast == 0)
		{
			hostLast = record.tick;
			game.Kill(0);
		}
		if (peer == 1 && hostLast != 0 && record.tick >= hostLast + 10)
		{
			std::ofstream(resume.c_str()) << "go";
		}
	};
	game.onIdle = [&]
	{
		if (stalled && hostLast == 0 && !game.peers[0].ticks.empty() && game.peers[0].ticks.rbegin()->first >= KillAt)
		{
			hostLast = game.peers[0].ticks.rbegin()->first;
			game.Kill(0);
		}
	};
	ASSERT_TRUE(game.Run()) << "the host did not start its session";
	std::remove(resume.c_str());
	EXPECT_EQ(game.peers[0].exit, -1) << "the host was killed";
	EXPECT_EQ(game.peers[1].exit, 0);
	EXPECT_EQ(game.peers[1].ticks.size(), plan.ticks) << "the new host plays on";
	EXPECT_EQ(game.peers[2].exit, PeerLeftBehind) << "the late survivor is told that the game went on without it";
	EXPECT_GE(game.peers[2].ticks.size(), StallAt);
	EXPECT_LT(game.peers[2].ticks.size(), plan.ticks);
	EXPECT_EQ(game.Disagreements(), std::vector<std::string>());
}

// Nobody may be left to end the pause of a player who dies while it holds (a host alone with its successor, or a
// client that paused): the host ends it, and every machine left goes on from the same turn.
TEST_F(NetGameSurvivalTest, APauseWhosePlayerIsKilledEndsAndTheOthersGoOnInLockstep)
{
	struct SCase
	{
		size_t players;
		i32 pauser; // killed while its pause holds; 0: the host
	};
	const SCase cases[] = {{2, 0}, {3, 0}, {3, 2}};
	for (const SCase& test : cases)
	{
		SCOPED_TRACE(testing::Message() << test.players << " players, pauser " << test.pauser << " killed");
		SPeerPlan plan;
		plan.players = test.players;
		plan.ticks = 120;
		plan.pauses = {{30, test.pauser, -1}}; // nobody presses the key to resume
		CPeerGame game(plan);
		const size_t victim = static_cast<size_t>(test.pauser);
		// Killed once every machine stands in the pause.
		game.onRecord = [&](size_t, const SPeerRecord&)
		{
			for (const SPeerResult& peer : game.peers)
			{
				if (PausesOf(peer).empty())
				{
					return;
				}
			}
			game.Kill(victim);
		};
		ASSERT_TRUE(game.Run()) << "the host did not start its session";
		EXPECT_EQ(game.peers[victim].exit, -1) << "the pauser was killed";
		ExpectSurvivorsInLockstep(game, plan, {victim});
		for (size_t n = 0; n < game.peers.size(); ++n)
		{
			if (n != victim)
			{
				const std::vector<std::pair<u32, i32>> pauses = PausesOf(game.peers[n]);
				ASSERT_EQ(pauses.size(), 1u) << "peer " << n << " stood in the pause once";
				EXPECT_EQ(pauses[0].second, test.pauser);
				ASSERT_FALSE(game.peers[n].ticks.empty());
				EXPECT_EQ(game.peers[n].ticks.rbegin()->second.pauser, -1) << "peer " << n << ": the pause ended";
			}
		}
	}
}

// A machine slower than the host (each of its ticks takes 15 ms more here; the host's run as fast as they can): the
// host runs ahead of it by no more than the turn lag limit, 100 turns of 2 ticks, then holds its game until the slow
// one has caught up. The lead is read from when each machine ran each tick.
TEST_F(NetGameSurvivalTest, TheHostRunsAheadOfASlowMachineNoFurtherThanTheTurnLagLimit)
{
	SPeerPlan plan;
	plan.players = 2;
	plan.ticks = 400;
	plan.beforeTick = [](i32 slot, u32)
	{
		if (slot == 1)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(15));
		}
	};
	plan.probe = [](i32)
	{
		return static_cast<u64>(
			std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
				.count());
	};
	CPeerGame game(plan);
	ASSERT_TRUE(game.Run()) << "the host did not start its session";
	ExpectSurvivorsInLockstep(game, plan);
	// At each of the host's ticks, the last tick the slow machine had run by then (both clocks are the system's one
	// monotonic clock).
	const std::map<u32, SPeerRecord>& slow = game.peers[1].ticks;
	auto reached = slow.begin();
	u32 slowTick = 0;
	u32 lead = 0;
	for (const auto& [tick, record] : game.peers[0].ticks)
	{
		for (; reached != slow.end() && reached->second.probe <= record.probe; ++reached)
		{
			slowTick = reached->first;
		}
		lead = std::max(lead, tick > slowTick ? tick - slowTick : 0u);
	}
	// The bound: the limit's 100 turns, and three turns more: the slow machine's turn under way, the host's turn in
	// which it finds the lag, and the one it ends before it holds.
	constexpr u32 TicksPerTurn = 2;
	constexpr u32 TurnLagLimit = 100;
	EXPECT_GT(lead, TurnLagLimit * TicksPerTurn / 2) << "the host did not run ahead of the slow machine";
	EXPECT_LE(lead, (TurnLagLimit + 3) * TicksPerTurn) << "the host ran on past the turn lag limit";
}

TEST_F(NetGameSurvivalTest, AJoinDuringTheGameIsRefusedAndGarbageOrReplayedDatagramsChangeNothing)
{
	SPeerPlan plan;
	plan.players = 2;
	plan.ticks = 120;
	plan.duplicatePerMille = 150; // the transport replays datagrams of the game
	plan.reorderPerMille = 100;
	CPeerGame game(plan);

	// A stranger at tick 40 of the host: first a join, then datagrams of garbage to every peer.
	SNetConfig config;
	config.bindAddress = "127.0.0.1";
	std::memcpy(config.application, "OrvaleGamePeers", 16);
	std::unique_ptr<CNetContext> stranger = CNetContext::Create(config);
	ASSERT_TRUE(stranger);
	ENetResult joined = eNetConnecting;
	bool joining = false;
	const int sock = socket(AF_INET, SOCK_DGRAM, 0);
	ASSERT_GE(sock, 0);
	u32 garbageSeed = 12345;
	u32 garbageSent = 0;
	game.onRecord = [&](size_t peer, const SPeerRecord& record) { joining |= peer == 0 && record.tick >= 40; };
	game.onIdle = [&]
	{
		if (joining && joined == eNetConnecting)
		{
			joined = stranger->Join("127.0.0.1", game.hostPort, game.instance, "", "Stranger");
			stranger->Service(1);
		}
		if (!joining || garbageSent >= 400)
		{
			return;
		}
		for (const SPeerResult& peer : game.peers)
		{
			if (!peer.port)
			{
				continue;
			}
			u8 bytes[96];
			garbageSeed = garbageSeed * 214013u + 2531011u;
			const size_t size = 1 + (garbageSeed >> 16) % sizeof bytes;
			for (u8& byte : bytes)
			{
				garbageSeed = garbageSeed * 214013u + 2531011u;
				byte = static_cast<u8>(garbageSeed >> 16);
			}
			sockaddr_in to{};
			to.sin_family = AF_INET;
			to.sin_port = htons(peer.port);
			to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			(void)sendto(sock, bytes, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
			++garbageSent;
		}
	};
	ASSERT_TRUE(game.Run()) << "the host did not start its session";
	close(sock);
	EXPECT_EQ(joined, eNetNoSession) << "the running game refuses the join";
	EXPECT_GT(garbageSent, 0u);
	ExpectSurvivorsInLockstep(game, plan);
}
