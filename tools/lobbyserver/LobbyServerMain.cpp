// orvale_lobbyserver [port] [--distinct-loopback]: runs the lobby server on all addresses until it is stopped.

#include "LobbyServer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
	SLobbyServerConfig config;
	// Address 0 listens on every local address; the config's default is loopback only.
	config.address = 0;
	config.port = 80;
	for (int i = 1; i < argc; ++i)
	{
		if (std::strcmp(argv[i], "--distinct-loopback") == 0)
		{
			config.distinctLoopback = true;
		}
		else
		{
			// Text that does not start with a number gives 0, which asks for any free port.
			config.port = static_cast<u16>(std::strtoul(argv[i], nullptr, 10));
		}
	}
	CLobbyServer server(config);
	if (!server.Start())
	{
		std::fprintf(stderr, "orvale_lobbyserver: cannot listen on port %u\n", static_cast<unsigned>(config.port));
		return 1;
	}
	// Asks the server, as config.port may be 0.
	std::printf("orvale_lobbyserver: listening on port %u\n", static_cast<unsigned>(server.Port()));
	// The loop below never returns to flush it.
	std::fflush(stdout);
	for (;;)
	{
		server.Pump(1000);
	}
}
