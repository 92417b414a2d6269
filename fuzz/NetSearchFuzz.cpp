// Fuzz target: the datagrams of a session search. The input travels over loopback as one datagram to a host's search
// port, which answers only a request of its own game, and as one datagram to a searching player, which lists only a
// well-formed answer of its game, with the address and port the answer came from.

#include "platform/Net.h"

#include <cstdint>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
struct SSearchPeers
{
	std::unique_ptr<CNetContext> host;
	std::unique_ptr<CNetContext> searcher;
	int sender = -1;
	u16 senderPort = 0;
	u16 searchPort = 0;

	SSearchPeers()
	{
		sender = socket(AF_INET, SOCK_DGRAM, 0);
		sockaddr_in own{};
		own.sin_family = AF_INET;
		own.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t size = sizeof own;
		if (sender < 0 || bind(sender, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0 ||
			getsockname(sender, reinterpret_cast<sockaddr*>(&own), &size) != 0)
		{
			return;
		}
		senderPort = ntohs(own.sin_port);
		// The search port: one that was free a moment ago.
		const int probe = socket(AF_INET, SOCK_DGRAM, 0);
		sockaddr_in free{};
		free.sin_family = AF_INET;
		size = sizeof free;
		if (probe < 0 || bind(probe, reinterpret_cast<sockaddr*>(&free), sizeof free) != 0 ||
			getsockname(probe, reinterpret_cast<sockaddr*>(&free), &size) != 0)
		{
			return;
		}
		searchPort = ntohs(free.sin_port);
		close(probe);
		SNetConfig config;
		config.bindAddress = "127.0.0.1";
		config.application[0] = 0x5A;
		config.searchPort = searchPort;
		host = CNetContext::Create(config);
		config.searchPort = 0;
		searcher = CNetContext::Create(config);
		SNetSessionDesc desc;
		desc.name = "Fuzz";
		if (!host || !searcher || host->Host(desc, "", "Host") != eNetOk)
		{
			host.reset();
		}
	}

	void SendTo(u16 port, const uint8_t* data, size_t size) const
	{
		sockaddr_in to{};
		to.sin_family = AF_INET;
		to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		to.sin_port = htons(port);
		(void)sendto(sender, data, size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
	}

	void DrainSender() const
	{
		u8 buffer[2048];
		while (recv(sender, buffer, sizeof buffer, MSG_DONTWAIT) > 0)
		{
		}
	}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static SSearchPeers peers;
	if (!peers.host || size > 1400)
	{
		return 0;
	}
	peers.SendTo(peers.searchPort, data, size);
	peers.host->Service(0);
	peers.DrainSender();

	peers.searcher->StopEnumSessions();
	peers.SendTo(peers.searcher->Port(), data, size);
	peers.searcher->Service(0);
	for (const SNetSessionDesc& desc : peers.searcher->EnumSessions("127.0.0.1", peers.senderPort))
	{
		if (desc.hostAddress != "127.0.0.1" || desc.hostPort != peers.senderPort || desc.application[0] != 0x5A)
		{
			std::abort();
		}
	}
	peers.searcher->StopEnumSessions();
	peers.DrainSender();
	return 0;
}
