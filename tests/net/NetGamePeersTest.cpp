// Peers of a network game in separate processes, each with its own world on the sample level: the session's turns
// reach the game controller, and every peer's world agrees with the others after every tick.
#include "NetGamePeer.h"
#include "app/Session.h"
#include "base/GameTick.h"
#include "level/LevelFixture.h"
#include "net/NetGameLink.h"
#include "world/MapObject.h"
#include "world/ObjectIdTable.h"

#include <algorithm>

namespace
{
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
};
} // namespace

TEST_F(NetGamePeersTest, ThreePeersOnTheSampleLevelAgreeAfterEveryTick)
{
	// The peers wait for each other with a generous deadline; what is asserted does not depend on the speed.
	SPeerPlan plan;
	plan.players = 3;
	plan.ticks = 400;
	CPeerGame game(plan);
	ASSERT_TRUE(game.Run()) << "the host did not start its session";
	for (size_t n = 0; n < plan.players; ++n)
	{
		const SPeerResult& peer = game.peers[n];
		EXPECT_EQ(peer.exit, 0) << "peer " << n << " (10+ codes: the step of RunPeer that failed)";
		EXPECT_EQ(peer.ticks.size(), plan.ticks) << "peer " << n;
		EXPECT_GT(peer.orders, plan.ticks / 10) << "peer " << n << ": orders of every player arrived";
		EXPECT_EQ(peer.orders, game.peers[0].orders) << "peer " << n;
		for (const auto& [tick, record] : peer.ticks)
		{
			EXPECT_NE(record.value, 0u);
		}
	}
	EXPECT_EQ(game.Disagreements(), std::vector<std::string>());
}

// One machine's world changes behind the others' backs (a hit point of its first object): at the next state check
// every machine sees the difference, all at the same check, and every game stands from then on at one tick.
TEST_F(NetGamePeersTest, AStateThatDiffersIsSeenByEveryMachineAtOneCheckAndStopsEveryGame)
{
	constexpr u32 ChangeAtTick = 50;
	// Passes of a peer's loop (a millisecond's network wait each) it goes on after it saw the game out of step: a
	// game that did not stand would run on by many ticks meanwhile.
	static u32 passesAfterOutOfStep = 0;
	constexpr u32 PassesToWatch = 400;
	SPeerPlan plan;
	plan.players = 3;
	plan.ticks = 400;
	plan.beforeTick = [](i32 slot, u32 ticks)
	{
		if (slot != 2 || ticks != ChangeAtTick)
		{
			return;
		}
		for (u32 id = 0; id < NextObjectId; ++id)
		{
			if (CMapObject* object = FindObjectById(static_cast<i32>(id)); object && object->hitPoints > 1)
			{
				--object->hitPoints;
				return;
			}
		}
	};
	// The tick at which the game was found out of step (high word) and the tick counter (low word).
	plan.probe = [](i32) { return static_cast<u64>(NetworkOutOfStepTick()) << 32 | GameTickCounter; };
	plan.until = [](i32) { return NetworkOutOfStepTick() != 0 && ++passesAfterOutOfStep > PassesToWatch; };
	CPeerGame game(plan);
	ASSERT_TRUE(game.Run()) << "the host did not start its session";
	u64 seenAt = 0;
	u64 stoodAt = 0;
	for (size_t n = 0; n < plan.players; ++n)
	{
		const SPeerResult& peer = game.peers[n];
		EXPECT_EQ(peer.exit, 0) << "peer " << n;
		ASSERT_TRUE(peer.until) << "peer " << n << " never saw the game out of step";
		seenAt = seenAt ? seenAt : peer.lastProbe >> 32;
		EXPECT_EQ(peer.lastProbe >> 32, seenAt) << "peer " << n << " saw it at another check";
		// Seen within a few turns of the check that found it.
		ASSERT_FALSE(peer.ticks.empty());
		EXPECT_LT(peer.ticks.rbegin()->first, ChangeAtTick + 4 * StateCheckInterval) << "peer " << n;
		// The tick that found it ran, and none after it: the game stood on every machine at the same tick.
		const auto found = std::count_if(peer.ticks.begin(), peer.ticks.end(),
										 [](const auto& entry) { return (entry.second.probe >> 32) != 0; });
		EXPECT_EQ(found, 1) << "peer " << n << " ran on after the game fell out of step";
		stoodAt = stoodAt ? stoodAt : peer.lastProbe & 0xFFFFFFFFu;
		EXPECT_EQ(peer.lastProbe & 0xFFFFFFFFu, stoodAt) << "peer " << n << " stood at another tick";
		EXPECT_EQ(peer.ticks.rbegin()->second.probe & 0xFFFFFFFFu, stoodAt) << "peer " << n;
	}
	// The check that found it is the first one that hashed the changed world (game ticks count on from the
	// level's own start, so its number is the tick counter's, not the peers' count).
	EXPECT_NE(seenAt, 0u);
	EXPECT_EQ(seenAt % StateCheckInterval, 0u);
	// Before the change the machines agreed at every tick.
	for (u32 tick = 1; tick <= ChangeAtTick; ++tick)
	{
		const auto& ticks0 = game.peers[0].ticks;
		const auto& ticks2 = game.peers[2].ticks;
		ASSERT_TRUE(ticks0.count(tick) && ticks2.count(tick)) << tick;
		EXPECT_EQ(ticks0.at(tick).value, ticks2.at(tick).value) << tick;
	}
}
