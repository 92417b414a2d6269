// The sockets layer on loopback: look-ups on the worker, connection attempts reported as events, readiness and
// closes, and a poll ended early from another thread.

#include "platform/Sockets.h"

#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace
{
constexpr u32 SocketsLoopback = 0x0100007F;

/** Polls until @p wanted finds an event or five seconds pass; answers the event found (event 0 when none). */
SSocketEvent WaitForEvent(CSockets& sockets, const std::function<bool(const SSocketEvent&)>& wanted)
{
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	while (std::chrono::steady_clock::now() < end)
	{
		std::vector<SSocketEvent> events;
		sockets.Poll(20, events);
		for (const SSocketEvent& event : events)
		{
			if (wanted(event))
			{
				return event;
			}
		}
	}
	return {};
}
} // namespace

TEST(SocketsTest, LookupsParseAddressesAndReportFailures)
{
	CSockets sockets;
	ASSERT_TRUE(sockets.Valid());
	struct SCase
	{
		const char* name;
		bool found;
		u32 address;
	};
	// The characters of a name are never taken as address bytes: "127.0.0.1" is parsed, a name is resolved.
	const SCase cases[] = {
		{"127.0.0.1", true, SocketsLoopback},
		{"10.1.2.3", true, 0x0302010A},
		{"localhost", true, SocketsLoopback},
		{"no-such-host.invalid", false, 0},
	};
	for (const SCase& c : cases)
	{
		const u32 task = sockets.LookupHost(c.name);
		ASSERT_NE(task, 0u) << c.name;
		const SSocketEvent done = WaitForEvent(sockets, [&](const SSocketEvent& e) { return e.task == task; });
		ASSERT_EQ(done.task, task) << c.name;
		EXPECT_EQ(done.success, c.found) << c.name;
		if (c.found)
		{
			EXPECT_EQ(done.address, c.address) << c.name;
		}
	}
	EXPECT_EQ(sockets.LookupHost(""), 0u);
	u32 address = 0;
	EXPECT_FALSE(CSockets::ParseIpv4("1.2.3", address));
	EXPECT_FALSE(CSockets::ParseIpv4("abcd", address));
	EXPECT_EQ(CSockets::Ipv4Text(0x0200007F), "127.0.0.2");
}

TEST(SocketsTest, ConnectSendReceiveAndClose)
{
	CSockets sockets;
	const SocketId listener = sockets.Listen(SocketsLoopback, 0);
	ASSERT_NE(listener, InvalidSocket);
	ASSERT_TRUE(sockets.Select(listener, FD_ACCEPT));
	const u16 port = sockets.LocalPort(listener);

	const SocketId client = sockets.OpenTcp();
	ASSERT_NE(client, InvalidSocket);
	const ESocketResult started = sockets.Connect(client, SocketsLoopback, port);
	ASSERT_NE(started, eSocketError);
	if (started == eSocketWouldBlock)
	{
		ASSERT_TRUE(sockets.Select(client, FD_CONNECT | FD_CLOSE));
		const SSocketEvent connected =
			WaitForEvent(sockets, [&](const SSocketEvent& e) { return e.socket == client && e.event == FD_CONNECT; });
		ASSERT_TRUE(connected.success);
	}
	ASSERT_EQ(WaitForEvent(sockets, [&](const SSocketEvent& e) { return e.event == FD_ACCEPT; }).socket, listener);
	u32 peer = 0;
	const SocketId server = sockets.Accept(listener, &peer);
	ASSERT_NE(server, InvalidSocket);
	EXPECT_EQ(peer, SocketsLoopback);

	// Nothing selected, nothing reported; FD_WRITE comes while the socket can take bytes.
	ASSERT_TRUE(sockets.Select(client, FD_WRITE));
	EXPECT_EQ(WaitForEvent(sockets, [&](const SSocketEvent& e) { return e.socket == client; }).event, FD_WRITE);
	ASSERT_EQ(sockets.Send(client, "ping", 5), 5);
	ASSERT_TRUE(sockets.Select(server, FD_READ | FD_CLOSE));
	ASSERT_EQ(WaitForEvent(sockets, [&](const SSocketEvent& e) { return e.socket == server; }).event, FD_READ);
	char got[8] = {};
	EXPECT_EQ(sockets.Recv(server, got, sizeof got), 5);
	EXPECT_STREQ(got, "ping");
	EXPECT_EQ(sockets.Recv(server, got, sizeof got), eSocketWouldBlock);

	// A close is reported as FD_CLOSE while reading is not selected, and as a receive of 0 bytes while it is.
	ASSERT_TRUE(sockets.Select(client, FD_CLOSE));
	sockets.Close(server);
	const SSocketEvent closed = WaitForEvent(sockets, [&](const SSocketEvent& e) { return e.socket == client; });
	EXPECT_EQ(closed.event, FD_CLOSE);
	EXPECT_EQ(sockets.Recv(client, got, sizeof got), 0);
	EXPECT_EQ(sockets.Send(server, "x", 1), eSocketError);
}

TEST(SocketsTest, RefusedConnectionAndWakeFromAnotherThread)
{
	CSockets sockets;
	// A port nobody listens on: the listener is closed before the attempt.
	const SocketId listener = sockets.Listen(SocketsLoopback, 0);
	const u16 port = sockets.LocalPort(listener);
	sockets.Close(listener);
	const SocketId client = sockets.OpenTcp();
	const ESocketResult started = sockets.Connect(client, SocketsLoopback, port);
	if (started == eSocketWouldBlock)
	{
		ASSERT_TRUE(sockets.Select(client, FD_CONNECT | FD_CLOSE));
		const SSocketEvent refused =
			WaitForEvent(sockets, [&](const SSocketEvent& e) { return e.socket == client && e.event == FD_CONNECT; });
		EXPECT_EQ(refused.event, FD_CONNECT);
		EXPECT_FALSE(refused.success);
	}
	else
	{
		EXPECT_EQ(started, eSocketError);
	}

	std::thread waker(
		[&]
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
			sockets.Wake();
		});
	const auto start = std::chrono::steady_clock::now();
	std::vector<SSocketEvent> events;
	sockets.Poll(10000, events);
	waker.join();
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}
