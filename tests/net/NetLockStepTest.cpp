/*
 * Plays whole games among three or four peers in one process while their transports lose, double
 * and reorder packets, and checks that the simulations stay identical. A test builds the session
 * with MakeSession, starts it with BeginGame, then drives the shared clock and the sessions with
 * RunTicks or a loop of its own. The model games hash their state after every tick, and
 * Disagreements compares those hashes. Where a peer dies, its session and context are destroyed
 * but its game is kept, so its history still counts.
 */
#include "NetSessionFixture.h"

#include <thread>

namespace
{
/** Loss, doubling and reordering of the unguaranteed packets, per mille. */
SNetLoss LockStepLoss(u32 seed)
{
	SNetLoss loss;
	// MakeSession adds 101 per peer to this seed: 77 becomes 77, 178, 279 and 380, so the peers
	// draw different losses.
	loss.seed = seed;
	loss.dropPerMille = 60;
	loss.duplicatePerMille = 30;
	loss.reorderPerMille = 60;
	return loss;
}

/** Turns of the long run: two ticks each. */
constexpr u32 LockStepTurns = 2000;
} // namespace

class CNetLockStepTest : public CNetPeersTest
{
protected:
	void ExpectAllAgree(const char* when)
	{
		for (size_t n = 1; n < peers.size(); ++n)
		{
			EXPECT_EQ(Disagreements(*peers[0].game, *peers[n].game), std::vector<u32>{})
				<< when << ": peer " << n << " left the host's state";
		}
	}
};

TEST_F(CNetLockStepTest, FourPeersOverALossyTransportAgreeOnEveryTickForTwoThousandTurns)
{
	MakeSession(4, "", LockStepLoss(77));
	BeginGame();
	ASSERT_TRUE(RunTicks(2 * LockStepTurns, 50000)) << "the game stalled at tick " << peers[1].game->ticks;
	for (SNetTestPeer& peer : peers)
	{
		// The floor for orders below: four players roll on 4,000 ticks, one roll in 11 gives an
		// order, 16000 / 11 = 1454, and half of that is 727.
		EXPECT_GE(peer.game->hashes.size(), 2 * LockStepTurns);
		// Orders of all four players arrived and acted.
		EXPECT_GT(peer.game->ordersApplied, 4 * LockStepTurns * 2 / 11 / 2);
	}
	ExpectAllAgree("after 2,000 turns");
	for (size_t n = 1; n < peers.size(); ++n)
	{
		EXPECT_EQ(peers[n].game->ordersApplied, peers[0].game->ordersApplied);
	}
}

TEST_F(CNetLockStepTest, AHostThatDiesIsReplacedAndTheSurvivorsStillAgree)
{
	MakeSession(4, "", LockStepLoss(5));
	BeginGame();
	ASSERT_TRUE(RunTicks(200, 20000));
	// The host's machine goes down: no goodbye, the others find out by the time-out.
	const u32 diedAt = peers[0].game->ticks;
	// The session was built on this context, so it must go first.
	peers[0].session.reset();
	peers[0].net.reset();
	ASSERT_TRUE(RunTicks(diedAt + 400, 30000)) << "the game did not go on after the host died";
	const u32 newHost = peers[1].session->LocalPlayer();
	for (size_t n = 1; n < peers.size(); ++n)
	{
		EXPECT_EQ(peers[n].session->HostPlayerId(), newHost) << "peer " << n;
		EXPECT_EQ(peers[n].session->Flags() & eNetHostLost, 0u) << "peer " << n;
		EXPECT_TRUE(peers[n].game->gone[0]) << "the old host's player was not removed on peer " << n;
	}
	EXPECT_EQ(peers[1].session->Flags() & 0xFF, eStateHostGame);
	for (size_t n = 2; n < peers.size(); ++n)
	{
		EXPECT_EQ(Disagreements(*peers[1].game, *peers[n].game), std::vector<u32>{}) << "peer " << n;
		// The dead host's hashes end at diedAt; Disagreements skips ticks that one side lacks, so
		// this compares the shared past.
		EXPECT_EQ(Disagreements(*peers[0].game, *peers[n].game), std::vector<u32>{}) << "peer " << n;
		EXPECT_EQ(peers[n].game->ordersApplied, peers[1].game->ordersApplied);
	}
}

TEST_F(CNetLockStepTest, NetworkThreadsCarryTheTurnsWhileTheGameThreadsTick)
{
	MakeSession(3, "", LockStepLoss(31));
	BeginGame();
	for (SNetTestPeer& peer : peers)
	{
		ASSERT_TRUE(peer.session->StartNetworkThread());
		EXPECT_FALSE(peer.session->StartNetworkThread()) << "one thread per session";
	}
	// The game threads: here one loop ticks every peer whose game may run; the clock moves on a tick a round.
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	bool done = false;
	while (!done && std::chrono::steady_clock::now() < end)
	{
		clock.now += 500000;
		done = true;
		for (SNetTestPeer& peer : peers)
		{
			if (peer.game->ticks < 600)
			{
				done = false;
				if (peer.game->running)
				{
					MaybeOrder(peer);
					peer.session->NetworkTick();
					peer.game->Tick();
				}
			}
		}
		std::this_thread::sleep_for(std::chrono::microseconds(200));
	}
	for (SNetTestPeer& peer : peers)
	{
		// Stop the threads before the assertion, which leaves the function when it fails, and
		// before the game states are compared.
		peer.session->StopNetworkThread();
	}
	ASSERT_TRUE(done) << "the game stalled at tick " << peers[1].game->ticks;
	ExpectAllAgree("with network threads");
}

TEST_F(CNetLockStepTest, AClientThatDiesIsRemovedAtTheSameTurnEverywhere)
{
	MakeSession(4, "", LockStepLoss(11));
	BeginGame();
	ASSERT_TRUE(RunTicks(160, 20000));
	peers[3].session.reset();
	peers[3].net.reset();
	const u32 target = peers[0].game->ticks + 300;
	ASSERT_TRUE(RunTicks(target, 30000)) << "the game did not go on without the client";
	for (size_t n = 0; n < 3; ++n)
	{
		EXPECT_TRUE(peers[n].game->gone[3]) << "peer " << n;
		// Slot 3 has the bit 1 << 3 = 8.
		EXPECT_NE(peers[n].session->AbsentSlots() & 8, 0) << "peer " << n;
	}
	// The gone flags go into the hash, so a removal applied one tick apart on two peers would show
	// up here.
	ExpectAllAgree("after a client died");
}
