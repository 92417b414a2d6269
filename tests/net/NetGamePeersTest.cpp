// Peers of a network game in separate processes, each with its own world on the sample level: the session's turns
// reach the game controller, and every peer's world agrees with the others after every tick.
#include "NetGamePeer.h"
#include "app/Session.h"
#include "level/LevelFixture.h"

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
