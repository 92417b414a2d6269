#include "net/NetSessionLink.h"

#include "NetSessionFixture.h"
#include "app/GameThread.h"
#include "interface/Interface.h"
#include "net/NetGameLink.h"
#include "net/OrderMessage.h"

#include <algorithm>

/** The controller's link to a running session, through the installed link as the controller reaches it. */
class CNetSessionLinkTest : public CNetPeersTest
{
protected:
	void TearDown() override
	{
		SetControllerLink(nullptr);
		CNetPeersTest::TearDown();
	}
};

TEST_F(CNetSessionLinkTest, TheControllersCallsReachTheSession)
{
	for (const bool host : {true, false})
	{
		SNetTestPeer& peer = AddPeer();
		SNetSessionAccess access{*peer.session};
		access.BeginOffline(host, host ? 1 : 2, 3);
		CNetSessionLink link(*peer.session);
		SetControllerLink(&link);
		CControllerLink& controller = GetControllerLink();

		EXPECT_EQ(controller.SessionFlags() & (eSessionClient | eSessionRunning), host ? eSessionRunning : 0x5u);
		EXPECT_EQ(controller.HostPlayer(), 0) << "the host's slot";
		const std::vector<u8> order = ModelOrder(4, 5, {1});
		controller.QueueNetworkMessage(order.data(), static_cast<u32>(order.size()));
		ASSERT_EQ(access.queue().size(), 1u);
		EXPECT_EQ(access.queue()[0].data, order);
		EXPECT_EQ(access.queue()[0].sequence, host ? 0 : SequenceUnsent);
		controller.SetNetTicksPerTurn(3);
		controller.SetNetKeepAliveInterval(60);
		EXPECT_EQ(peer.session->settings.ticksPerTurn, 3u);
		EXPECT_EQ(peer.session->settings.keepAlive, 60u);
		controller.SetNetworkPause(1);
		EXPECT_EQ(peer.session->Flags() & (eNetPaused | eNetPauseRequest), eNetPaused | eNetPauseRequest);
		access.flags() |= eNetHostLost;
		EXPECT_EQ(controller.HostPlayer(), -1) << "no host command is obeyed while the host is lost";
		SetControllerLink(nullptr);
	}
}

/** The program's side of a session, on a session of its own (no game controller runs). */
TEST_F(CNetSessionLinkTest, TheGameSideHoldsTicksAndWritesThePlayerLeftCommand)
{
	SNetTestPeer& peer = AddPeer();
	CNetGameLink game;
	CNetSession session(*peer.net, game);
	SNetSessionAccess access{session};
	access.BeginOffline(true, 1, 3);
	game.Activate(session);
	EXPECT_EQ(GetControllerLink().SessionFlags(), session.Flags()) << "the controller reaches the session";
	EXPECT_EQ(GetControllerLink().IsContentExchangeComplete(), 1) << "no controller holds the exchange up";

	// The session holds the game while a turn is missing; the game thread's step then lets no tick run.
	for (const bool running : {false, true, false})
	{
		game.SetGameRunning(running);
		EXPECT_EQ(game.BeforeGameTick(), running ? 1 : 0);
	}

	// A change of the tick rate wakes the session's network thread, which takes the new turn length.
	access.wakeSet() = false;
	SetTickRate(GetTickRate() + 5);
	EXPECT_TRUE(access.wakeSet()) << "SetTickRate reaches SetNetworkTurnLength";
	SetTickRate(GetTickRate() - 5);

	// The host's drop of the player in slot 2: one command that names him, from the host's slot, unit ids left out.
	access.queue().clear();
	game.IssuePlayerLeft(2);
	game.IssuePlayerLeft(16);
	ASSERT_EQ(access.queue().size(), 1u) << "a slot outside the table writes nothing";
	SOrderMessage order;
	const std::vector<u8>& bytes = access.queue()[0].data;
	ASSERT_EQ(ReadOrderMessage(bytes.data(), static_cast<u32>(bytes.size()), order), 1);
	EXPECT_EQ(order.kind, 160);
	EXPECT_EQ(order.bytes[0], 2) << "the cell column carries the slot";
	EXPECT_EQ(order.unitCount, -1);

	game.Deactivate();
	EXPECT_EQ(GetControllerLink().SessionFlags() & eSessionRunning, 0u) << "the program's own link again";
	EXPECT_EQ(game.BeforeGameTick(), 0) << "no session, no tick";
	access.wakeSet() = false;
	SetTickRate(GetTickRate());
	EXPECT_FALSE(access.wakeSet()) << "a link that went tells no session";
}

/** A line typed on one machine goes through the interface's chat hooks and the session link to the players its mask
 * names; each machine's list gets the others' lines and its own echo. */
TEST_F(CNetSessionLinkTest, ChatTypedByOnePlayerReachesTheAddressedPlayersThroughTheirLinks)
{
	MakeSession(3);
	BeginGame();
	std::vector<std::unique_ptr<CNetSessionLink>> links;
	for (SNetTestPeer& peer : peers)
	{
		links.push_back(std::make_unique<CNetSessionLink>(*peer.session));
	}
	ASSERT_NE(InterfaceSendChat, nullptr);
	ASSERT_NE(InterfaceTakeChatLines, nullptr);

	struct SCase
	{
		size_t sender;
		const char* line;
		const char* echo; ///< null: the line is its own echo
		u32 mask;
	};
	const SCase cases[] = {
		{1, "Ada: to the host", "(Host) Ada: to the host", 0x0001}, // slot 0 only
		{0, "Host: to everybody", nullptr, 0xFFFF},
		{2, "Host: to Ada", "(Ada) Brin: to Ada", 0x0002}, // a line that claims another name
	};
	for (const SCase& c : cases)
	{
		SetControllerLink(links[c.sender].get());
		InterfaceSendChat(c.line, c.echo, c.mask);
	}
	std::vector<std::string> expectedLines[3] = {
		{"Ada: to the host", "Host: to everybody"},
		{"(Host) Ada: to the host", "Brin: Host: to Ada", "Host: to everybody"}, // the real name before the false
		{"(Ada) Brin: to Ada", "Host: to everybody"},
	};
	std::vector<std::string> lines[3];
	PumpUntil(
		[&]
		{
			for (size_t n = 0; n < 3; ++n)
			{
				SetControllerLink(links[n].get());
				std::vector<std::string> more = {"stale"}; // the hook empties what it is given
				InterfaceTakeChatLines(more);
				lines[n].insert(lines[n].end(), more.begin(), more.end());
			}
			return lines[0].size() >= 2 && lines[1].size() >= 3 && lines[2].size() >= 2;
		});
	for (size_t n = 0; n < 3; ++n)
	{
		std::sort(lines[n].begin(), lines[n].end());
		std::sort(expectedLines[n].begin(), expectedLines[n].end());
		EXPECT_EQ(lines[n], expectedLines[n]) << "machine " << n;
	}
}
