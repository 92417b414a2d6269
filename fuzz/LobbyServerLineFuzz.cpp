// Fuzz target: the lines our lobby server reads from its clients. A fresh server listens on loopback; two clients
// connect and log on as new accounts (Alpha and Beta) and send the input as their lines: the input is cut at zero
// bytes, even lines go from Alpha and odd ones from Beta, each with its zero; a last piece without one is ended by
// the zero that each client then sends before it asks who Alpha is. The server is pumped until both have their
// answer or have been closed. What the server sends is read and dropped.

#include "LobbyServer.h"
#include "net/LobbyFrame.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{
/** The passes of Pump after which an input is given up on (each waits at most a millisecond). */
constexpr int MaxPasses = 4000;

struct SFuzzClient
{
	int fd = -1;
	std::vector<u8> out;
	std::string received;
	bool done = false;

	SFuzzClient() = default;
	SFuzzClient(const SFuzzClient&) = delete;
	SFuzzClient& operator=(const SFuzzClient&) = delete;
	~SFuzzClient()
	{
		if (fd >= 0)
		{
			close(fd);
		}
	}

	bool Connect(u16 port, const char* name)
	{
		fd = socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in to{};
		to.sin_family = AF_INET;
		to.sin_port = htons(port);
		to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		// Closed with a reset, so that no closed connection lingers on a port the next inputs want.
		const linger reset{1, 0};
		if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset) != 0 ||
			connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0)
		{
			return false;
		}
		const u8 guid[16] = {};
		SLobbyLogin login;
		login.name = name;
		login.password = "x";
		login.newAccount = true;
		out = BuildLobbyHello(guid);
		const std::vector<u8> frame = BuildLobbyLogin(login);
		out.insert(out.end(), frame.begin(), frame.end());
		return true;
	}

	/** Sends what waits and reads what came; done once the answer to the closing question came or the server
	 * closed the connection. */
	void Exchange()
	{
		if (done)
		{
			return;
		}
		if (!out.empty())
		{
			const ssize_t sent = send(fd, out.data(), out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
			if (sent > 0)
			{
				out.erase(out.begin(), out.begin() + sent);
			}
		}
		char chunk[65536];
		for (;;)
		{
			const ssize_t got = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
			if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
			{
				done = true;
				return;
			}
			if (got < 0)
			{
				break;
			}
			// Only the tail may still hold the start of the answer.
			received.append(chunk, static_cast<size_t>(got));
			if (received.find("/whois \"Alpha\"") != std::string::npos)
			{
				done = true;
				return;
			}
			if (received.size() > 64)
			{
				received.erase(0, received.size() - 64);
			}
		}
	}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	SLobbyServerConfig config;
	CLobbyServer server(config);
	if (!server.Start())
	{
		return 0;
	}
	SFuzzClient clients[2];
	if (!clients[0].Connect(server.Port(), "Alpha") || !clients[1].Connect(server.Port(), "Beta"))
	{
		return 0;
	}
	size_t line = 0;
	for (size_t start = 0; start < size; ++line)
	{
		const u8* zero = static_cast<const u8*>(std::memchr(data + start, 0, size - start));
		const size_t end = zero ? static_cast<size_t>(zero - data) + 1 : size;
		std::vector<u8>& out = clients[line % 2].out;
		out.insert(out.end(), data + start, data + end);
		start = end;
	}
	static const char closing[] = "\0/whois Alpha";
	for (SFuzzClient& client : clients)
	{
		client.out.insert(client.out.end(), closing, closing + sizeof closing);
	}
	for (int pass = 0; pass < MaxPasses && !(clients[0].done && clients[1].done); ++pass)
	{
		for (SFuzzClient& client : clients)
		{
			client.Exchange();
		}
		server.Pump(1);
	}
	return 0;
}
