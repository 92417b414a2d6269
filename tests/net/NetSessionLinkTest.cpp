#include "net/NetSessionLink.h"

#include "NetSessionFixture.h"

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
