// The network set-up screen of a host and two clients on loopback, each machine with its own screen state: the
// clients join and are seated, change their races, get ready, the host counts down and starts, and every machine
// holds the same game; a level change seats the players again; Back and a start a client cannot build send the
// clients away with a message.
#include "frontend/NetSetupScreen.h"

#include "LobbyTestSupport.h"
#include "NetSessionFixture.h"
#include "base/TranslationTable.h"
#include "level/LevelDescription.h"
#include "net/LobbyText.h"
#include "world/GameRandom.h"

#include <algorithm>
#include <cstring>

namespace net_setup_screen_test
{
const GUID LevelGuid = {0x6B1C0A12, 0x2222, 0x4333, {0x84, 0x44, 0, 0, 0, 0, 0, 1}};
const GUID SmallLevelGuid = {0x6B1C0A12, 0x2222, 0x4333, {0x84, 0x44, 0, 0, 0, 0, 0, 2}};
constexpr size_t Clients = 2;

CLevelDescription LevelOf(i32 points)
{
	CLevelDescription level;
	for (i32 j = 0; j < points; ++j)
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
		MakeSession(1 + Clients);
		hostScreen = std::make_unique<CNetSetupScreen>(*peers[0].session, true);
		hostScreen->computerPlayers = {"Defender"};
		ASSERT_EQ(hostScreen->PublishInitialSetupData(), 1);
		hostScreen->SelectLevel(level, LevelGuid);
		for (size_t c = 0; c < Clients; ++c)
		{
			clientScreens[c] = std::make_unique<CNetSetupScreen>(*peers[c + 1].session, false);
			clientScreens[c]->computerPlayers = {"Defender"};
			clientScreens[c]->findLevel = [this](const GUID& id) { return id == LevelGuid ? &level : nullptr; };
			ASSERT_EQ(clientScreens[c]->PublishInitialSetupData(), 1);
			ASSERT_EQ(clientScreens[c]->ClientInit(), 1);
		}
	}

	/** Every screen gets timer messages, a second of screen time apart, until @p done holds. */
	bool StepUntil(const std::function<bool()>& done, u32 ms = 4000)
	{
		return PumpUntil(
			[&]
			{
				now += 1000;
				hostScreen->HostTimer(now);
				for (auto& screen : clientScreens)
				{
					screen->ClientTimer(now);
				}
				return done();
			},
			ms);
	}

	u32 Id(size_t peer) { return peers[peer].session->LocalPlayer(); }

	/** The chat lines @p peer has read so far end with the start of the game. */
	bool ChatEndsWithStart(size_t peer)
	{
		std::vector<std::string> lines;
		(void)peers[peer].session->TakeChatLines(lines);
		chat[peer].insert(chat[peer].end(), lines.begin(), lines.end());
		const std::string start = Translate("translateMultiplayerStartSession");
		return !chat[peer].empty() && chat[peer].back().find(start) != std::string::npos;
	}

	i32 HostSlotOf(u32 player) const
	{
		const SSetupSlotTable& slots = hostScreen->hostSide.slots;
		for (i32 k = 0; k < SetupSlots; ++k)
		{
			if (slots.values[k] == eSlotFirstHuman && slots.playerIds[k] == player)
			{
				return k;
			}
		}
		return -1;
	}

	/** Both clients are seated in the host's slots and know their slots from the host's record. */
	void Join()
	{
		ASSERT_TRUE(StepUntil([&] { return HostSlotOf(Id(1)) > 0 && HostSlotOf(Id(2)) > 0; }));
		ASSERT_TRUE(StepUntil(
			[&] {
				return clientScreens[0]->OwnSlot() == HostSlotOf(Id(1)) &&
					   clientScreens[1]->OwnSlot() == HostSlotOf(Id(2));
			}));
		EXPECT_EQ(HostSlotOf(Id(0)), 0);
		EXPECT_EQ(clientScreens[1]->settings.players.size(), 3u);
	}

	/** The clients' screens slid in: their keep-alives make them ready. */
	void Ready()
	{
		for (auto& screen : clientScreens)
		{
			screen->SlideIn();
		}
		ASSERT_TRUE(StepUntil(
			[&]
			{
				const auto& ready = hostScreen->hostSide.ready;
				return ready.size() == Clients &&
					   std::all_of(ready.begin(), ready.end(), [](const auto& entry) { return entry.second == 1; });
			}));
	}

	CLevelDescription level = LevelOf(4);
	std::unique_ptr<CNetSetupScreen> hostScreen;
	std::unique_ptr<CNetSetupScreen> clientScreens[Clients];
	u64 now = 1000;
	std::vector<std::string> chat[1 + Clients];
};

TEST_F(NetSetupScreenTest, ReadyClientsStartTheSameGameAsTheHost)
{
	Join();
	// Nobody has confirmed yet: Start does nothing.
	EXPECT_EQ(hostScreen->Start(now), 0);

	// A new race shows only once the host's record confirms it.
	const i32 slot = clientScreens[0]->OwnSlot();
	ASSERT_EQ(clientScreens[0]->RequestSlot(slot, 3), 1);
	EXPECT_EQ(clientScreens[0]->settings.races[slot], 0);
	ASSERT_TRUE(StepUntil([&] { return clientScreens[0]->settings.races[slot] == 3; }));
	Ready();

	hostScreen->randomPositions = 1;
	hostScreen->hostSide.slots.values[3] = eSlotFirstComputer;
	ASSERT_TRUE(StepUntil([&] { return clientScreens[1]->settings.slots[3] == eSlotFirstComputer; }));
	ASSERT_EQ(hostScreen->Start(now), 1);
	EXPECT_EQ(hostScreen->Start(now), 0);
	// The clients' own draws must not matter: they build from the host's start record.
	SetGameRandomSeed(4242);
	ASSERT_TRUE(StepUntil(
		[&] {
			return clientScreens[0]->flags == eSetupFlagStartPending &&
				   clientScreens[1]->flags == eSetupFlagStartPending;
		},
		10000));
	ASSERT_EQ(hostScreen->flags, eSetupFlagStartPending);
	EXPECT_EQ(clientScreens[0]->Back(), 0);
	// Every machine read the countdown and the start in its chat.
	ASSERT_TRUE(StepUntil([&] { return ChatEndsWithStart(1) && ChatEndsWithStart(2); }));
	for (size_t peer = 1; peer <= Clients; ++peer)
	{
		const std::vector<std::string>& lines = chat[peer];
		ASSERT_GE(lines.size(), 6u);
		const std::vector<std::string> last(lines.end() - 6, lines.end());
		for (size_t n = 0; n < 5; ++n)
		{
			EXPECT_NE(last[n].find(std::to_string(5 - n)), std::string::npos) << last[n];
		}
	}

	const CGameSetup& hosts = hostScreen->game;
	std::vector<u32> kinds;
	for (i32 j = 0; j < CGameSetup::eSlots; ++j)
	{
		const u32 kind = CGameSetup::SlotKind(hosts.slots[j]);
		for (size_t c = 0; c < Clients; ++c)
		{
			const CGameSetup& clients = clientScreens[c]->game;
			EXPECT_EQ(hosts.slots[j] & ~CGameSetup::eLocalBit, clients.slots[j] & ~CGameSetup::eLocalBit) << j;
			EXPECT_STREQ(hosts.names[j].Text(), clients.names[j].Text());
			EXPECT_STREQ(hosts.aiScripts[j].Text(), clients.aiScripts[j].Text());
			EXPECT_EQ(hosts.level, clients.level);
			// Each machine's own player, and only that, is local.
			EXPECT_EQ(CGameSetup::IsLocalSlot(clients.slots[j]), j < 4 && kind == c + 1) << j;
		}
		if (j < 4)
		{
			kinds.push_back(kind);
			EXPECT_EQ(CGameSetup::IsLocalSlot(hosts.slots[j]), kind == 0);
			if (kind == 1)
			{
				EXPECT_EQ(CGameSetup::SlotRace(hosts.slots[j]), 3u);
			}
		}
	}
	std::sort(kinds.begin(), kinds.end());
	EXPECT_EQ(kinds, (std::vector<u32>{0, 1, 2, static_cast<u32>(eSlotComputer)}));
}

TEST_F(NetSetupScreenTest, ALevelChangeSeatsThePlayersAgainInTableOrder)
{
	Join();
	// Two start points: the host and the first client sit, the second client waits without a slot.
	const CLevelDescription small = LevelOf(2);
	hostScreen->SelectLevel(small, SmallLevelGuid);
	ASSERT_TRUE(StepUntil([&] { return clientScreens[1]->settings.levelFile == SmallLevelGuid; }));
	EXPECT_EQ(HostSlotOf(Id(0)), 0);
	EXPECT_EQ(HostSlotOf(Id(1)), 1);
	EXPECT_EQ(HostSlotOf(Id(2)), -1);
	EXPECT_EQ(clientScreens[1]->OwnSlot(), -1);
	EXPECT_EQ(clientScreens[1]->settings.slots[2], eSlotNoStartPoint);

	hostScreen->SelectLevel(level, LevelGuid);
	ASSERT_TRUE(StepUntil([&] { return clientScreens[1]->OwnSlot() == 2; }));
	EXPECT_EQ(clientScreens[1]->settings.slots[3], eSlotOpen);
}

TEST_F(NetSetupScreenTest, AClientSilentForThirtySecondsIsDroppedAndItsSlotOpens)
{
	Join();
	// The second client's screen stops; the first keeps itself alive. Both clocks go on a second at a time.
	const u32 silent = Id(2);
	const i32 slot = HostSlotOf(silent);
	const u64 start = clock.now;
	bool seatedAfter25s = false;
	ASSERT_TRUE(PumpUntil(
		[&]
		{
			now += 1000;
			clock.now += 10000000;
			hostScreen->HostTimer(now);
			clientScreens[0]->ClientTimer(now);
			if (clock.now - start == 250000000)
			{
				seatedAfter25s = HostSlotOf(silent) == slot;
			}
			return HostSlotOf(silent) == -1;
		},
		20000));
	EXPECT_TRUE(seatedAfter25s);
	EXPECT_GE(clock.now - start, 300000000u);
	EXPECT_EQ(hostScreen->hostSide.slots.values[slot], eSlotOpen);
	EXPECT_EQ(HostSlotOf(Id(1)), clientScreens[0]->OwnSlot()) << "the live client keeps its slot";
	EXPECT_EQ(peers[0].session->PlayerTable().size(), 2u);
}

// The fault: the host's record published again unchanged counted as silence, and the clients left an idle host after
// a minute, as if it had gone.
TEST_F(NetSetupScreenTest, TheClientsStayWithAHostWhoseSettingsDoNotChangeForMinutes)
{
	Join();
	Ready();
	u32 seconds = 0;
	(void)StepUntil([&] { return ++seconds == 3 * HostSilenceMs / 1000 || clientScreens[0]->flags == eSetupFlagLeave; },
					60000);
	EXPECT_EQ(seconds, 3 * HostSilenceMs / 1000) << "three minutes of screen time";
	for (auto& screen : clientScreens)
	{
		EXPECT_NE(screen->flags, eSetupFlagLeave);
		EXPECT_EQ(screen->leaveMessage, "");
	}
}

TEST_F(NetSetupScreenTest, TheClientsLeaveWithAMessageWhenTheHostGoesOrItsStartCannotBeBuilt)
{
	const struct
	{
		const char* what;
		bool hostBack;
		const char* message;
	} cases[] = {{"host pressed Back", true, "translateMultiplayerHostLeft"},
				 {"start names a level one client lacks", false, "translateMultiplayerStartFailed"}};
	for (const auto& c : cases)
	{
		TearDown();
		SetUp();
		Join();
		Ready();
		if (c.hostBack)
		{
			EXPECT_EQ(hostScreen->Back(), 1);
		}
		else
		{
			clientScreens[1]->findLevel = [](const GUID&) { return nullptr; };
			ASSERT_EQ(hostScreen->Start(now), 1);
		}
		CNetSetupScreen& leaving = *clientScreens[1];
		ASSERT_TRUE(StepUntil([&] { return leaving.flags == eSetupFlagLeave; }, 10000)) << c.what;
		EXPECT_EQ(leaving.leaveMessage, c.message);
		EXPECT_EQ(leaving.Back(), 1) << c.what;
		// The other client follows the host: away with it, or into the started game.
		EXPECT_EQ(clientScreens[0]->flags, c.hostBack ? eSetupFlagLeave : eSetupFlagStartPending) << c.what;
	}
}

/** The host of a lobby game offers it in the lobby when its screen is shown, withdraws it for the start, and goes
 * back to the lobby's channel on Back; the session's marker follows. */
TEST_F(NetSetupScreenTest, ALobbyGameIsOfferedWithdrawnAndLeftInTheLobby)
{
	constexpr u32 OwnAddress = 0x0100007F;
	CScriptedLobbyPeer server;
	CSockets sockets;
	CRecordingLobbyFrontEnd screens;
	CLobbyClient client(sockets, screens, server.Port());
	ASSERT_TRUE(server.LogIn(client, screens, OwnAddress));
	client.CurrentLobbyGame = "Duel";
	client.CurrentLobbyChannel = "Evening";
	hostScreen->lobby = &client;
	const auto marker = [&]
	{
		u8 name[64] = {};
		return peers[0].session->GetSessionNameData(name, sizeof name) > 0 ? name[0] : u8{0};
	};
	const auto sent = [&]
	{
		std::string line;
		EXPECT_TRUE(server.ReadLine(client, line));
		return line;
	};
	SNetSessionDesc desc;
	ASSERT_TRUE(peers[0].session->GetSessionDesc(desc));
	GUID instance{};
	std::memcpy(&instance, desc.instance, sizeof instance);
	CCountedString guid;
	(void)GuidToText(guid, &instance);

	hostScreen->SlideIn();
	EXPECT_EQ(marker(), 'B');
	EXPECT_EQ(sent(), std::string("/plays \"Duel\" \"0x0100007f\" \"") + guid.Text() + "\"");

	Join();
	Ready();
	ASSERT_EQ(hostScreen->Start(now), 1);
	EXPECT_EQ(marker(), 'C');
	EXPECT_EQ(sent(), std::string("/plays \"Duel\" \"0x0100007f\" \"") + LobbyNullGuidText + "\"");

	EXPECT_EQ(hostScreen->Back(), 1);
	EXPECT_EQ(marker(), '3');
	EXPECT_EQ(sent(), "/join \"Evening\"");
}
} // namespace net_setup_screen_test
