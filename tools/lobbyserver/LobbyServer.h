/** @file
 * A small lobby server for tests and local play: accounts and channels in memory, chat, whispers, and the games
 * that players list so that others can join them.
 *
 * It speaks what the lobby client expects: a hello reply with the client's address and the server list, a login
 * reply (new accounts, wrong passwords, names that are taken with similar free ones), then lines. Everything runs on
 * the caller's thread inside Pump; nothing is written to disk.
 *
 * Connections that do not log on within a time-out are closed, and one address holds only so many at a time, so that
 * idle connections cannot block the log-ons of others. Each pass of Pump serves each connection a bounded share (bytes
 * read, lines handled), so that a client that floods delays the others by no more than its share; a connection may
 * try to log on only so often, and the accounts that one address makes, and that the server keeps, are limited.
 *
 * With distinctLoopback, every client that connects from a loopback address is told its own address 127.0.0.N
 * (N = 2, 3, ...), as if each sat on a machine of its own, so that several clients on one machine can host and join
 * one another's games over loopback.
 */
#pragma once

#include "platform/Sockets.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct SLobbyServerConfig
{
	u32 address = 0x0100007F; ///< 127.0.0.1
	u16 port = 0;             ///< 0: any free port
	std::string serverList;   ///< sent in the hello reply
	bool distinctLoopback = false;
	/** A connection that has not logged on this long after it connected is closed. */
	u32 logOnTimeoutMs = 15000;
	/** Connections from one address at a time; more are closed at once. */
	u32 maxPerAddress = 16;
	/** Bytes read from one connection in one pass of Pump, and lines served of it: the rest waits for the next pass,
	 * so that one client's flood cannot keep the others (and their log-ons) waiting. */
	u32 bytesPerPass = 8192;
	u32 linesPerPass = 32;
	/** Log-on attempts one connection may make; after the last refused one it is closed. */
	u32 logOnsPerConnection = 8;
	/** Accounts that connections from one address may make, and accounts the server keeps in all. */
	u32 accountsPerAddress = 64;
	u32 maxAccounts = 10000;
};

class CLobbyServer
{
public:
	explicit CLobbyServer(const SLobbyServerConfig& config);
	~CLobbyServer();
	CLobbyServer(const CLobbyServer&) = delete;
	CLobbyServer& operator=(const CLobbyServer&) = delete;

	/** Opens the listening socket; false when it could not. */
	bool Start();
	/** The port listened on. */
	[[nodiscard]] u16 Port() const;
	/** Waits up to @p waitMs for traffic and handles it. */
	void Pump(i32 waitMs);
	/** Clients connected now. */
	[[nodiscard]] size_t Clients() const;
	/** Closes the connections of @p account (a client that vanished). */
	void Disconnect(const std::string& account);

	/** Sends raw bytes to every client in line mode (tests of hostile servers). */
	void SendRaw(const std::string& bytes);

	struct SState;

private:
	std::unique_ptr<SState> state;
};
