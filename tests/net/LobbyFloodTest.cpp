// Our lobby server under one client's flood, each party in a process of its own over loopback: while a logged-on
// client sends chat lines as fast as the connection takes them (and reads what comes back, so that it is never closed
// for not reading), another client connects and logs on promptly. And the accounts one address may make are limited.

#include "LobbyServer.h"
#include "LobbyTestSupport.h"
#include "PipeRecords.h"
#include "net/LobbyFrame.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace
{
/** The longest a log-on may take while another client floods. */
constexpr auto PromptLogOn = std::chrono::milliseconds(500);

/** Waits up to @p ms for @p size bytes (a flag, a port) from @p fd. */
bool ReadFrom(int fd, void* data, size_t size, int ms)
{
	pollfd wait{fd, POLLIN, 0};
	return poll(&wait, 1, ms) == 1 && ReadAll(fd, data, size);
}

/** The server's process: serves on a free loopback port, tells the port through @p out, runs until killed. */
[[noreturn]] void RunServer(int out)
{
	SLobbyServerConfig config;
	CLobbyServer server(config);
	if (!server.Start())
	{
		_exit(2);
	}
	const u16 port = server.Port();
	if (!WriteAll(out, &port, sizeof port))
	{
		_exit(3);
	}
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (std::chrono::steady_clock::now() < end)
	{
		server.Pump(5);
	}
	_exit(0);
}

/**
 * The flooder's process: logs on as a new account, then sends chat lines without pause and reads whatever comes back.
 * Tells @p out once it has sent a megabyte of lines; stops after @p seconds, and exits 0 only when the server kept
 * the connection open all the while.
 */
[[noreturn]] void RunFlooder(u16 port, int out, int seconds)
{
	const int fd = ConnectToLobbyServer(port);
	if (fd < 0)
	{
		_exit(2);
	}
	const u8 guid[16] = {};
	SLobbyLogin login;
	login.name = "Flooder";
	login.password = "x";
	login.newAccount = true;
	std::vector<u8> hello = BuildLobbyHello(guid);
	const std::vector<u8> logOn = BuildLobbyLogin(login);
	hello.insert(hello.end(), logOn.begin(), logOn.end());
	if (!WriteAll(fd, hello.data(), hello.size()))
	{
		_exit(3);
	}
	std::string line(200, 'w');
	line.push_back('\0');
	std::string burst;
	for (int i = 0; i < 64; ++i)
	{
		burst += line;
	}
	u8 sink[65536];
	size_t sent = 0;
	bool told = false;
	size_t offset = 0;
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
	while (std::chrono::steady_clock::now() < end)
	{
		pollfd wait{fd, POLLIN | POLLOUT, 0};
		if (poll(&wait, 1, 100) <= 0)
		{
			continue;
		}
		if (wait.revents & (POLLERR | POLLHUP))
		{
			_exit(4);
		}
		if (wait.revents & POLLIN)
		{
			if (recv(fd, sink, sizeof sink, MSG_DONTWAIT) == 0)
			{
				_exit(5);
			}
		}
		if (wait.revents & POLLOUT)
		{
			const ssize_t wrote = send(fd, burst.data() + offset, burst.size() - offset, MSG_DONTWAIT | MSG_NOSIGNAL);
			if (wrote > 0)
			{
				sent += static_cast<size_t>(wrote);
				offset = (offset + static_cast<size_t>(wrote)) % burst.size();
			}
		}
		if (!told && sent > 1024 * 1024)
		{
			const u8 flooding = 1;
			told = WriteAll(out, &flooding, 1);
		}
	}
	_exit(told ? 0 : 6);
}

struct SChild
{
	pid_t pid = -1;
	int in = -1;
};

template <class Run>
SChild Fork(Run run)
{
	SChild child;
	int fds[2];
	if (pipe(fds) != 0)
	{
		return child;
	}
	child.pid = fork();
	if (child.pid == 0)
	{
		close(fds[0]);
		run(fds[1]);
	}
	close(fds[1]);
	child.in = fds[0];
	return child;
}

/** Waits for @p child's exit; its status, or -1 when it was killed. */
int Reap(SChild& child, bool kill)
{
	if (child.pid <= 0)
	{
		return -1;
	}
	if (kill)
	{
		::kill(child.pid, SIGKILL);
	}
	int status = 0;
	waitpid(child.pid, &status, 0);
	close(child.in);
	child.pid = -1;
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

TEST(LobbyFloodTest, AnotherClientLogsOnPromptlyWhileOneFloods)
{
	SChild server = Fork([](int out) { RunServer(out); });
	u16 port = 0;
	ASSERT_TRUE(ReadFrom(server.in, &port, sizeof port, 20000));
	constexpr int FloodSeconds = 4;
	SChild flooder = Fork([port](int out) { RunFlooder(port, out, FloodSeconds); });
	u8 flooding = 0;
	const bool started = ReadFrom(flooder.in, &flooding, 1, 20000);
	EXPECT_TRUE(started) << "the flooder logged on and sent a megabyte";

	// The log-on of another client, timed from its connection to its lobby screen.
	CSockets sockets;
	CRecordingLobbyFrontEnd screens;
	CLobbyClient client(sockets, screens, port);
	const auto start = std::chrono::steady_clock::now();
	ASSERT_EQ(client.StartLobbyLookups({"127.0.0.1", ""}), 1);
	ASSERT_TRUE(PumpUntil([&] { client.Pump(1); }, [&] { return screens.screen == eScreenLogin; }));
	SLobbyLogin login;
	login.name = "Prompt";
	login.password = "secret";
	login.newAccount = true;
	ASSERT_EQ(client.SendLobbyLogin(login), 1);
	ASSERT_TRUE(PumpUntil([&] { client.Pump(1); }, [&] { return screens.screen == eScreenLobby; }));
	const auto took = std::chrono::steady_clock::now() - start;
	EXPECT_LT(took, PromptLogOn) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";

	// The flood went on all the while: the flooder kept its connection to the end.
	EXPECT_EQ(Reap(flooder, false), 0);
	EXPECT_EQ(Reap(server, true), -1);
}

namespace
{
/** Logs on to @p server as the new account @p name over a raw connection of its own; the reply's status, or -1 when
 * none came. */
int NewAccount(CLobbyServer& server, const std::string& name)
{
	const int fd = ConnectToLobbyServer(server.Port());
	if (fd < 0)
	{
		return -1;
	}
	const u8 guid[16] = {};
	SLobbyLogin login;
	login.name = name;
	login.password = "x";
	login.newAccount = true;
	std::vector<u8> bytes = BuildLobbyHello(guid);
	const std::vector<u8> frame = BuildLobbyLogin(login);
	bytes.insert(bytes.end(), frame.begin(), frame.end());
	int status = -1;
	if (WriteAll(fd, bytes.data(), bytes.size()))
	{
		// The hello's reply, then the log-on's.
		CLobbyFrameReader reader;
		int frames = 0;
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
		while (status < 0 && std::chrono::steady_clock::now() < end)
		{
			server.Pump(1);
			u8 chunk[4096];
			const ssize_t got = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
			for (u32 at = 0; got > 0 && at < static_cast<u32>(got);)
			{
				u32 used = 0;
				const CLobbyFrameReader::EResult result = reader.Add(chunk + at, static_cast<u32>(got) - at, used);
				at += used;
				if (result != CLobbyFrameReader::eFrame)
				{
					break;
				}
				SLobbyLoginReply reply;
				if (frames++ == 1 &&
					ParseLobbyLoginReply(reader.Frame().data(), static_cast<u32>(reader.Frame().size()), reply))
				{
					status = static_cast<int>(reply.status);
				}
				reader.Reset();
			}
		}
	}
	close(fd);
	return status;
}
} // namespace

TEST(LobbyFloodTest, AccountsAreLimitedPerAddressAndInAll)
{
	const struct
	{
		u32 perAddress;
		u32 inAll;
		int statuses[4];
	} cases[] = {
		{3, 100, {0, 0, 0, 2}},
		{100, 2, {0, 0, 2, 2}},
	};
	for (const auto& c : cases)
	{
		SLobbyServerConfig config;
		config.accountsPerAddress = c.perAddress;
		config.maxAccounts = c.inAll;
		CLobbyServer server(config);
		ASSERT_TRUE(server.Start());
		for (int i = 0; i < 4; ++i)
		{
			EXPECT_EQ(NewAccount(server, "Player" + std::to_string(i)), c.statuses[i])
				<< i << " of " << c.perAddress << " per address, " << c.inAll << " in all";
		}
	}
}
