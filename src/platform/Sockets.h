/** @file
 * The `sockets` layer: non-blocking TCP connections and host-name look-ups whose progress is reported to the main
 * loop, in place of the window messages that asynchronous sockets post.
 *
 * A `CSockets` owns its sockets and one look-up worker thread. Look-ups run on the worker (an IPv4 text is parsed
 * with inet_pton, anything else goes to getaddrinfo), so nothing here blocks the caller except Poll's own wait.
 * Readiness is asked for per socket with Select (an interest set of FD_* bits, 0 to stop) and reported by Poll as
 * events, in the order they were found. Reporting is level-based: FD_READ comes while data waits, FD_WRITE while
 * the socket can take bytes, so an owner selects FD_WRITE only while it has bytes to send. FD_CONNECT comes once,
 * when a connection attempt ends (success false when it failed). FD_CLOSE comes when the peer closed or the
 * connection broke; while FD_READ is selected and data waits, the data is reported first and the close shows as a
 * receive of 0 bytes.
 *
 * Threading: every member except Wake is called from the owner's thread; Wake may be called from any thread and ends
 * a waiting Poll early. Addresses are IPv4 as u32 with the first octet in the low byte.
 */
#pragma once

#include "platform/Types.h"

#include <memory>
#include <string>
#include <vector>

/** A socket of a CSockets; -1 for none. */
typedef i32 SocketId;
constexpr SocketId InvalidSocket = -1;

/** Readiness bits of an interest set and of events. */
constexpr u32 FD_READ = 0x01;
constexpr u32 FD_WRITE = 0x02;
constexpr u32 FD_ACCEPT = 0x08;
constexpr u32 FD_CONNECT = 0x10;
constexpr u32 FD_CLOSE = 0x20;

/** Results of Connect, Send and Recv. */
enum ESocketResult : i32
{
	eSocketOk = 0,
	eSocketWouldBlock = -1, ///< try again after the matching readiness event
	eSocketError = -2,      ///< the socket is broken; close it
};

/** One thing Poll found: a finished look-up (task not 0) or a socket's readiness. */
struct SSocketEvent
{
	u32 task = 0;    ///< the look-up's task handle; 0 for a socket event
	u32 address = 0; ///< look-up: the first IPv4 address found
	SocketId socket = InvalidSocket;
	u32 event = 0; ///< socket: one FD_* bit
	bool success = false;
};

class CSockets
{
public:
	/** The layer with its look-up worker; Valid() is false when the worker or the wake-up channel could not start. */
	CSockets();
	/** Closes every socket and stops the worker (look-ups still running are abandoned). */
	~CSockets();
	CSockets(const CSockets&) = delete;
	CSockets& operator=(const CSockets&) = delete;

	[[nodiscard]] bool Valid() const;

	/** Starts looking up @p name (IPv4 text or a host name). Answers the task handle (never 0), or 0 when refused. */
	u32 LookupHost(const std::string& name);
	/** Parses an IPv4 text (dotted, four decimal parts) without the worker; false when it is none. */
	static bool ParseIpv4(const std::string& text, u32& address);
	/** The dotted text of @p address. */
	static std::string Ipv4Text(u32 address);

	/** A new non-blocking TCP socket, or InvalidSocket. */
	SocketId OpenTcp();
	/** Starts connecting to @p address : @p port: eSocketOk (connected at once), eSocketWouldBlock (FD_CONNECT follows
	 * when FD_CONNECT is selected) or eSocketError. */
	ESocketResult Connect(SocketId socket, u32 address, u16 port);
	/** A listening socket on @p address : @p port (0: any free port); InvalidSocket on failure. */
	SocketId Listen(u32 address, u16 port);
	/** The local port of @p socket; 0 when unknown. */
	u16 LocalPort(SocketId socket) const;
	/** Takes a waiting connection of @p listener (non-blocking); InvalidSocket when none waits. */
	SocketId Accept(SocketId listener, u32* peerAddress);
	/** Sends up to @p size bytes: the count sent (> 0, may be less than @p size), eSocketWouldBlock or eSocketError. */
	i32 Send(SocketId socket, const void* data, u32 size);
	/** Receives up to @p size bytes: the count (0: the peer closed), eSocketWouldBlock or eSocketError. */
	i32 Recv(SocketId socket, void* data, u32 size);
	/** Sets the interest set of @p socket (FD_* bits; 0 stops every report). False for an unknown socket. */
	bool Select(SocketId socket, u32 events);
	/** Closes @p socket; its pending events are not reported. */
	void Close(SocketId socket);

	/** Waits up to @p waitMs (0: not at all) for readiness or a finished look-up and appends what was found. */
	void Poll(i32 waitMs, std::vector<SSocketEvent>& events);
	/** Ends a waiting Poll early. Any thread. */
	void Wake();

	struct SState;

private:
	std::unique_ptr<SState> state;
};
