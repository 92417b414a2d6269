#include "ai/PlayerAI.h"
#include "base/GameTick.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "world/CellGrid.h"
#include "world/LocalView.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace
{
/** Players 0..3 in the table: 0 and 1 human, 2 a computer, 3 human. */
class PlayerAlliancesTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		std::memset(FogPlane, 0, sizeof(FogPlane));
		const i32 kinds[4] = {1, 1, 2, 1};
		ComputerPlayerMakers = PlayerAIMakers;
		for (i32 n = 0; n < 4; ++n)
		{
			PlayerTable[n] = new CPlayer;
			ASSERT_EQ(PlayerTable[n]->Setup(static_cast<u16>(1u << n), 1, kinds[n], 0, nullptr), 1);
		}
	}
	void TearDown() override
	{
		for (CPlayer*& player : PlayerTable)
		{
			delete player;
			player = nullptr;
		}
		std::memset(FogPlane, 0, sizeof(FogPlane));
		LocalViewMask = 0;
		BlockVisibilityListener = nullptr;
		ComputerPlayerMakers = SComputerPlayerMakers{};
	}

	/** Allies, neutrals, enemies, requests sent and received of every player, for comparing whole tables. */
	static std::vector<u32> Relations()
	{
		std::vector<u32> table;
		for (i32 n = 0; n < 4; ++n)
		{
			const CPlayer* p = PlayerTable[n];
			table.insert(table.end(), {p->allyMask, p->neutralMask, p->enemyMask, p->visionMask, p->requestsSent,
									   p->requestsReceived, static_cast<u32>(p->requestQueue.count)});
		}
		return table;
	}
	static CPlayer& P(i32 n) { return *PlayerTable[n]; }
};

std::vector<std::pair<i32, i32>>* RefreshedBlocks = nullptr;
} // namespace

TEST_F(PlayerAlliancesTest, CommandsChangeTheTable)
{
	// 287: 0 asks 1 (human): queued once however often it asks.
	FullTickRequest = 0;
	EXPECT_EQ(CPlayer::ExecuteAllianceCommand(287, 0, 1, 0, 0), 1);
	EXPECT_EQ(CPlayer::ExecuteAllianceCommand(287, 0, 1, 0, 0), 1);
	EXPECT_EQ(P(0).requestsSent, 0x0002);
	EXPECT_EQ(P(1).requestsReceived, 0x0001);
	ASSERT_EQ(P(1).requestQueue.count, 1);
	EXPECT_EQ(P(1).GetFirstAllianceRequest(), 0);
	EXPECT_EQ(P(0).allyMask, 0);
	EXPECT_EQ(FullTickRequest, 0) << "a request alone changes no side";

	// 288: 1 accepts: both allies, requests gone, and the next tick looks again at every object.
	EXPECT_EQ(CPlayer::ExecuteAllianceCommand(288, 0, 1, 1, 1), 1);
	EXPECT_EQ(FullTickRequest, 1);
	EXPECT_EQ(P(0).allyMask, 0x0002);
	EXPECT_EQ(P(1).allyMask, 0x0001);
	EXPECT_EQ(P(0).visionMask, 0x0003);
	EXPECT_EQ(P(1).enemyMask & 0x0001, 0);
	EXPECT_EQ(P(0).requestsSent, 0);
	EXPECT_EQ(P(1).requestsReceived, 0);
	EXPECT_EQ(P(1).GetFirstAllianceRequest(), -1);

	// Accepting when nothing is pending changes nothing.
	const std::vector<u32> before = Relations();
	EXPECT_EQ(CPlayer::ExecuteAllianceCommand(288, 3, 1, 1, 1), 1);
	EXPECT_EQ(Relations(), before);

	// 286: 1 declares 0 neutral: an ally, so both sides change.
	EXPECT_EQ(CPlayer::ExecuteAllianceCommand(286, 1, 0, 0, 1), 1);
	EXPECT_EQ(P(1).neutralMask, 0x0001);
	EXPECT_EQ(P(0).neutralMask, 0x0002);
	EXPECT_EQ(P(0).allyMask, 0);

	// 285 on a neutral changes only the issuer.
	EXPECT_EQ(CPlayer::ExecuteAllianceCommand(285, 0, 1, 0, 0), 1);
	EXPECT_EQ(P(0).enemyMask & 0x0002, 0x0002);
	EXPECT_EQ(P(1).neutralMask, 0x0001);

	// 287 to a computer player without a planner: refused, nothing queued.
	EXPECT_EQ(CPlayer::ExecuteAllianceCommand(287, 3, 2, 0, 3), 1);
	EXPECT_EQ(P(3).requestsSent, 0);
	EXPECT_EQ(P(2).requestQueue.count, 0);

	// A refusal clears both sides.
	(void)CPlayer::ExecuteAllianceCommand(287, 3, 0, 0, 3);
	EXPECT_EQ(CPlayer::ExecuteAllianceCommand(288, 3, 0, 0, 0), 1);
	EXPECT_EQ(P(3).requestsSent, 0);
	EXPECT_EQ(P(0).requestQueue.count, 0);

	// 285 between allies makes both enemies.
	FullTickRequest = 0;
	P(2).AllyWith(0x0008);
	EXPECT_EQ(P(3).allyMask, 0x0004);
	EXPECT_EQ(FullTickRequest, 1);
	FullTickRequest = 0;
	EXPECT_EQ(CPlayer::ExecuteAllianceCommand(285, 3, 2, 0, 3), 1);
	EXPECT_EQ(P(3).allyMask, 0);
	EXPECT_EQ(P(2).allyMask, 0);
	EXPECT_EQ(P(2).enemyMask & 0x0008, 0x0008);
}

TEST_F(PlayerAlliancesTest, ForgedCommandsChangeNothing)
{
	(void)CPlayer::ExecuteAllianceCommand(287, 0, 1, 0, 0);
	const std::vector<u32> before = Relations();
	struct Case
	{
		i32 kind;
		u8 first, second;
		i32 sender;
	};
	const Case cases[] = {
		{285, 1, 0, 0},                     // issued in another player's name
		{286, 1, 0, 0},                     //
		{287, 2, 1, 0},                     //
		{288, 0, 1, 0},                     // answered by the asking player, not the asked one
		{285, 16, 0, 16},                   // a player byte outside the table
		{285, 0, 16, 0},                    //
		{287, 0, 255, 0},                   //
		{288, 0, 255, 255}, {289, 0, 1, 0}, // not an alliance order
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ(CPlayer::ExecuteAllianceCommand(c.kind, c.first, c.second, 1, c.sender), 0)
			<< c.kind << " " << int(c.first) << " " << int(c.second);
		EXPECT_EQ(Relations(), before);
	}
	// An empty table entry: carried, nothing changes.
	EXPECT_EQ(CPlayer::ExecuteAllianceCommand(285, 0, 9, 0, 0), 1);
	EXPECT_EQ(Relations(), before);
	// The own bit is refused by the one-sided changes.
	P(0).AddAllies(0x0001);
	EXPECT_EQ(Relations(), before);
}

TEST_F(PlayerAlliancesTest, HideAndRevealLevelBlocks)
{
	CLevelMap* level = new CLevelMap;
	level->x0 = 64;
	level->y0 = 16;
	level->x1 = 80;
	level->y1 = 32;
	P(1).HidePlayerLevel(level);
	P(0).HidePlayerLevel(level);
	for (i32 plane = 0; plane < 2; ++plane)
	{
		EXPECT_EQ(FogPlane[plane * GridBlockCount + 4 * BlockGridSize + 16], 0x0003);
		EXPECT_EQ(FogPlane[plane * GridBlockCount + 7 * BlockGridSize + 19], 0x0003);
		EXPECT_EQ(FogPlane[plane * GridBlockCount + 8 * BlockGridSize + 19], 0) << "below the level";
		EXPECT_EQ(FogPlane[plane * GridBlockCount + 7 * BlockGridSize + 20], 0) << "right of the level";
	}
	EXPECT_EQ(FogPlane[2 * GridBlockCount + 4 * BlockGridSize + 16], 0);

	std::vector<std::pair<i32, i32>> refreshed;
	RefreshedBlocks = &refreshed;
	BlockVisibilityListener = [](i32 bx, i32 by, i32) { RefreshedBlocks->push_back({bx, by}); };
	LocalViewMask = 0x0002;

	// Player 2 sees nothing of 0's and 1's bits: nothing changes.
	P(2).RevealRect(level, 0);
	EXPECT_EQ(FogPlane[4 * BlockGridSize + 16], 0x0003);
	EXPECT_TRUE(refreshed.empty());

	// Player 0 allied with 1 uncovers both on the surface; the local view (player 1) is refreshed per block.
	P(0).AllyWith(0x0002);
	P(0).RevealRect(level, 0);
	EXPECT_EQ(FogPlane[4 * BlockGridSize + 16], 0);
	EXPECT_EQ(FogPlane[7 * BlockGridSize + 19], 0);
	EXPECT_EQ(FogPlane[GridBlockCount + 4 * BlockGridSize + 16], 0x0003) << "tunnels stay hidden";
	EXPECT_EQ(refreshed.size(), 16u);

	// Again: already visible, nothing refreshed.
	refreshed.clear();
	P(0).RevealRect(level, 0);
	EXPECT_TRUE(refreshed.empty());
	RefreshedBlocks = nullptr;
	delete level;
}
