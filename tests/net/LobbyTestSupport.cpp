/*
 * Runs a lobby client and a server peer in one thread: every step of a peer's wait pumps the
 * client and then polls the peer's own sockets, so both sides advance without a second thread.
 * What the client sends gathers in one buffer, and whole frames or lines are cut from its front.
 * The recording front end closes the circle, since the screen the client sets through CloseScreen
 * is what the log-in waits for. A client has to be accepted before anything can be sent to it or
 * read from it.
 */
#include "LobbyTestSupport.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

void CRecordingLobbyFrontEnd::CloseScreen(i32 result)
{
	closed.push_back(result);
	screen = result;
}

void CRecordingLobbyFrontEnd::ShowLobbyText(const char* key, const std::vector<std::string>& args)
{
	std::string entry = key;
	for (const std::string& arg : args)
	{
		entry += "|" + arg;
	}
	shown.push_back(entry);
}

// The two flags choose the change: only new adds a row, only old removes one, neither empties the
// list, and both leave it as it is. Rows are recorded on any screen; the answer alone tells
// whether the lobby screen is the current one.
int CRecordingLobbyFrontEnd::UpdateLobbyRow(ELobbyListKind kind, const std::string& name, bool hadOld, bool hasNew)
{
	std::vector<std::string>& list = rows[kind];
	if (!hadOld && hasNew)
	{
		list.push_back(name);
	}
	else if (hadOld && !hasNew)
	{
		// The first row, from the top, that begins with the name (any case).
		auto found = std::find_if(list.begin(), list.end(),
								  [&](const std::string& row) {
									  return row.size() >= name.size() &&
											 strncasecmp(row.c_str(), name.c_str(), name.size()) == 0;
								  });
		if (found != list.end())
		{
			list.erase(found);
		}
	}
	else if (!hadOld && !hasNew)
	{
		list.clear();
	}
	return screen == eScreenLobby;
}

void CRecordingLobbyFrontEnd::ShowSimilarNames(bool show, const std::vector<std::string>& names)
{
	similar = show ? names : std::vector<std::string>();
}

int CRecordingLobbyFrontEnd::OpenLobbyGameSession(const std::string& game, const std::string& password, u32 address,
												  const std::string& guid)
{
	return openSession ? openSession(game, password, address, guid) : 0;
}

bool CRecordingLobbyFrontEnd::Showed(const std::string& entry) const
{
	return std::find(shown.begin(), shown.end(), entry) != shown.end();
}

bool PumpUntil(const std::function<void()>& step, const std::function<bool()>& done)
{
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	// The condition is asked before the first step, so one that already holds costs no step. The
	// time is looked at only between steps, so a step must not block for long.
	while (!done())
	{
		if (std::chrono::steady_clock::now() > end)
		{
			return false;
		}
		step();
	}
	return true;
}

CScriptedLobbyPeer::CScriptedLobbyPeer()
{
	// Port 0 lets the system pick a free port, which is why LocalPort has to ask for it
	// afterwards.
	listener = sockets.Listen(0x0100007F, 0);
	sockets.Select(listener, FD_ACCEPT);
	port = sockets.LocalPort(listener);
}

bool CScriptedLobbyPeer::Fill(CLobbyClient& client, const std::function<bool()>& done)
{
	return PumpUntil(
		[&]
		{
			client.Pump(2);
			std::vector<SSocketEvent> events;
			sockets.Poll(2, events);
			for (const SSocketEvent& event : events)
			{
				// Only the first connection is taken; once a peer is set, further events of the
				// listener are passed over.
				if (event.socket == listener && peer == InvalidSocket)
				{
					peer = sockets.Accept(listener, nullptr);
					sockets.Select(peer, FD_READ);
				}
				else if (event.socket == peer && event.event == FD_READ)
				{
					u8 chunk[4096];
					const i32 got = sockets.Recv(peer, chunk, sizeof chunk);
					if (got > 0)
					{
						received.insert(received.end(), chunk, chunk + got);
					}
					else if (got != eSocketWouldBlock)
					{
						// The connection ended or failed. Its events are switched off, as it would
						// otherwise stay readable and be reported on each poll; the bytes already
						// received can still be read.
						sockets.Select(peer, 0);
					}
				}
			}
		},
		done);
}

bool CScriptedLobbyPeer::AcceptFrom(CLobbyClient& client)
{
	return Fill(client, [&] { return peer != InvalidSocket; });
}

bool CScriptedLobbyPeer::ReadFrame(CLobbyClient& client, std::vector<u8>& frame)
{
	// The first four bytes give the frame's length and count themselves: a length of 12 means 8
	// more bytes after them.
	auto whole = [&]
	{
		if (received.size() < 4)
		{
			return false;
		}
		u32 length = 0;
		std::memcpy(&length, received.data(), 4);
		return received.size() >= length;
	};
	if (!Fill(client, whole))
	{
		return false;
	}
	u32 length = 0;
	std::memcpy(&length, received.data(), 4);
	frame.assign(received.begin(), received.begin() + length);
	// Bytes beyond this frame stay in front for the next read, as one receive may bring several
	// frames.
	received.erase(received.begin(), received.begin() + length);
	return true;
}

bool CScriptedLobbyPeer::ReadLine(CLobbyClient& client, std::string& line)
{
	if (!Fill(client, [&] { return std::find(received.begin(), received.end(), u8(0)) != received.end(); }))
	{
		return false;
	}
	const auto zero = std::find(received.begin(), received.end(), u8(0));
	line.assign(received.begin(), zero);
	received.erase(received.begin(), zero + 1);
	return true;
}

void CScriptedLobbyPeer::Send(const std::vector<u8>& bytes)
{
	size_t done = 0;
	// A full socket counts as zero bytes sent and is tried again; any other error gives up
	// silently. The client is not pumped here, so the bytes must fit into what the connection can
	// buffer.
	while (done < bytes.size())
	{
		const i32 sent = sockets.Send(peer, bytes.data() + done, static_cast<u32>(bytes.size() - done));
		if (sent < 0 && sent != eSocketWouldBlock)
		{
			return;
		}
		done += sent > 0 ? static_cast<size_t>(sent) : 0;
	}
}

void CScriptedLobbyPeer::SendLine(const std::string& line)
{
	std::vector<u8> bytes(line.begin(), line.end());
	bytes.push_back(0);
	Send(bytes);
}

bool CScriptedLobbyPeer::LogIn(CLobbyClient& client, CRecordingLobbyFrontEnd& screens, u32 address)
{
	std::vector<u8> frame;
	if (client.StartLobbyLookups({"127.0.0.1"}) != 1 || !AcceptFrom(client) || !ReadFrame(client, frame))
	{
		return false;
	}
	SLobbyHelloReply hello;
	hello.address = address;
	hello.text = "elsewhere.invalid";
	Send(BuildLobbyHelloReply(hello));
	// Only the client is pumped here. Anything it sends meanwhile waits in the connection until
	// the next ReadFrame collects it.
	if (!PumpUntil([&] { client.Pump(5); }, [&] { return screens.screen == eScreenLogin; }))
	{
		return false;
	}
	SLobbyLogin login;
	login.name = screens.account.empty() ? "Tester" : screens.account;
	login.password = "pw";
	if (!client.SendLobbyLogin(login) || !ReadFrame(client, frame))
	{
		return false;
	}
	Send(BuildLobbyLoginReply(SLobbyLoginReply()));
	if (!PumpUntil([&] { client.Pump(5); }, [&] { return screens.screen == eScreenLobby; }))
	{
		return false;
	}
	// No real lobby screen exists to report its opening, so the test makes both calls itself,
	// opened before shown.
	client.OnLobbyScreenOpened();
	client.OnLobbyScreenShown();
	return true;
}

int ConnectToLobbyServer(u16 port)
{
	const int sock = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in to{};
	to.sin_family = AF_INET;
	to.sin_port = htons(port);
	to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	if (sock < 0 || connect(sock, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0)
	{
		if (sock >= 0)
		{
			close(sock);
		}
		return -1;
	}
	return sock;
}
