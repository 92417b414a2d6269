// The network set-up screen of a host and a client on loopback, each with its own screen state: the client joins and
// is seated, changes its race, gets ready, the host counts down and starts, and both hold the same game; Back and a
// start the client cannot build send the client away with a message.
#include "frontend/NetSetupScreen.h"

#include "NetSessionFixture.h"
#include "level/LevelDescription.h"
#include "world/GameRandom.h"

namespace net_setup_screen_test
{
const GUID LevelGuid = {0x6B1C0A12, 0x2222, 0x4333, {0x84, 0x44, 0, 0, 0, 0, 0, 1}};

CLevelDescription ThreePointLevel()
{
	CLevelDescription level;
	for (i32 j = 0; j < 3; ++j)
	{
		(void)level.SetStartPoint(j, 10 + j, 10);
	}
	return level;
}

class NetSetupScreenTest : public CNetPeersTest
{
protected:
	void SetUp() override
	{
		MakeSession(2);
		hostScreen = std::make_unique<CNetSetupScreen>(*peers[0].session, true);
		clientScreen = std::make_unique<CNetSetupScreen>(*peers[1].session, false);
		clientScreen->findLevel = [this](const GUID& id) { return id == LevelGuid ? &level : nullptr; };
		hostScreen->computerPlayers = clientScreen->computerPlayers = {"Defender"};
		ASSERT_EQ(hostScreen->PublishInitialSetupData(), 1);
		ASSERT_EQ(clientScreen->PublishInitialSetupData(), 1);
		hostScreen->SelectLevel(level, LevelGuid);
		ASSERT_EQ(clientScreen->ClientInit(), 1);
	}

	/** Both screens get timer messages, a second of screen time apart, until @p done holds. */
	bool StepUntil(const std::function<bool()>& done, u32 ms = 4000)
	{
		return PumpUntil(
			[&]
			{
				now += 1000;
				hostScreen->HostTimer(now);
				clientScreen->ClientTimer(now);
				return done();
			},
			ms);
	}

	/** The client is seated in the host's slots and knows its slot from the host's record. */
	void Join()
	{
		const u32 clientId = peers[1].session->LocalPlayer();
		ASSERT_TRUE(StepUntil([&] { return hostScreen->hostSide.slots.playerIds[1] == clientId; }));
		ASSERT_TRUE(StepUntil([&] { return clientScreen->OwnSlot() == 1; }));
		EXPECT_EQ(hostScreen->hostSide.slots.values[1], eSlotFirstHuman);
		EXPECT_EQ(clientScreen->settings.players.size(), 2u);
	}

	void Ready()
	{
		clientScreen->SlideIn();
		ASSERT_TRUE(StepUntil(
			[&]
			{
				const auto& ready = hostScreen->hostSide.ready;
				return !ready.empty() && ready.back().second == 1;
			}));
	}

	CLevelDescription level = ThreePointLevel();
	std::unique_ptr<CNetSetupScreen> hostScreen;
	std::unique_ptr<CNetSetupScreen> clientScreen;
	u64 now = 1000;
};

TEST_F(NetSetupScreenTest, AJoinedReadyClientStartsTheSameGameAsTheHost)
{
	Join();
	// Nobody is ready yet: Start does nothing.
	EXPECT_EQ(hostScreen->Start(now), 0);

	// A new race shows only once the host's record confirms it.
	ASSERT_EQ(clientScreen->RequestSlot(1, 3), 1);
	EXPECT_EQ(clientScreen->settings.races[1], 0);
	ASSERT_TRUE(StepUntil([&] { return clientScreen->settings.races[1] == 3; }));
	Ready();

	hostScreen->randomPositions = 1;
	hostScreen->hostSide.slots.values[2] = eSlotFirstComputer;
	ASSERT_TRUE(StepUntil([&] { return clientScreen->settings.slots[2] == eSlotFirstComputer; }));
	ASSERT_EQ(hostScreen->Start(now), 1);
	EXPECT_EQ(hostScreen->Start(now), 0);
	// The client's own draws must not matter: it builds from the host's start record.
	SetGameRandomSeed(4242);
	ASSERT_TRUE(StepUntil([&] { return clientScreen->flags == eSetupFlagStartPending; }, 10000));
	ASSERT_EQ(hostScreen->flags, eSetupFlagStartPending);
	EXPECT_EQ(clientScreen->Back(), 0);

	const CGameSetup& hosts = hostScreen->game;
	const CGameSetup& clients = clientScreen->game;
	std::vector<u32> kinds;
	for (i32 j = 0; j < CGameSetup::eSlots; ++j)
	{
		EXPECT_EQ(hosts.slots[j] & ~CGameSetup::eLocalBit, clients.slots[j] & ~CGameSetup::eLocalBit) << j;
		EXPECT_STREQ(hosts.names[j].Text(), clients.names[j].Text());
		EXPECT_STREQ(hosts.aiScripts[j].Text(), clients.aiScripts[j].Text());
		if (j < 3)
		{
			kinds.push_back(CGameSetup::SlotKind(hosts.slots[j]));
			// Each machine's own player, and only that, is local.
			const bool clientsPlayer = CGameSetup::SlotKind(hosts.slots[j]) == 1;
			EXPECT_EQ(CGameSetup::IsLocalSlot(clients.slots[j]), clientsPlayer);
			EXPECT_EQ(CGameSetup::IsLocalSlot(hosts.slots[j]), CGameSetup::SlotKind(hosts.slots[j]) == 0);
			if (clientsPlayer)
			{
				EXPECT_EQ(CGameSetup::SlotRace(clients.slots[j]), 3u);
			}
		}
	}
	EXPECT_EQ(hosts.level, clients.level);
	std::sort(kinds.begin(), kinds.end());
	EXPECT_EQ(kinds, (std::vector<u32>{0, 1, static_cast<u32>(eSlotComputer)}));
}

TEST_F(NetSetupScreenTest, TheClientLeavesWithAMessageWhenTheHostGoesOrItsStartCannotBeBuilt)
{
	const struct
	{
		const char* what;
		bool hostBack;
	} cases[] = {{"host pressed Back", true}, {"start names a level the client lacks", false}};
	for (const auto& c : cases)
	{
		TearDown();
		SetUp();
		Join();
		Ready();
		if (c.hostBack)
		{
			EXPECT_EQ(hostScreen->Back(), 1);
			ASSERT_TRUE(StepUntil([&] { return clientScreen->flags == eSetupFlagLeave; })) << c.what;
			EXPECT_EQ(clientScreen->leaveMessage, "translateMultiplayerHostLeft");
		}
		else
		{
			clientScreen->findLevel = [](const GUID&) { return nullptr; };
			ASSERT_EQ(hostScreen->Start(now), 1);
			ASSERT_TRUE(StepUntil([&] { return clientScreen->flags == eSetupFlagLeave; }, 10000)) << c.what;
			EXPECT_EQ(clientScreen->leaveMessage, "translateMultiplayerStartFailed");
		}
		EXPECT_EQ(clientScreen->Back(), 1) << c.what;
	}
}
} // namespace net_setup_screen_test
