/*
 * Offers non-blocking IPv4 TCP sockets whose readiness is reported as events, and host lookups
 * that run on a worker thread. Sockets are descriptors in a map, each with an interest mask; Poll
 * builds its poll set from the map and turns the answers into events. LookupHost queues a request,
 * the worker resolves it, stores a result and signals an eventfd, and Poll wakes and delivers the
 * result with the socket events. The lock covers the lookup queues but not the socket map, so
 * calls that use sockets need to stay on one thread, while LookupHost and Wake can come from
 * others.
 */
#include "platform/Sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
struct SLookupRequest
{
	u32 task;
	std::string name;
};

u32 AddressFromInAddr(const in_addr& in)
{
	const u8* bytes = reinterpret_cast<const u8*>(&in.s_addr);
	return static_cast<u32>(bytes[0]) | static_cast<u32>(bytes[1]) << 8 | static_cast<u32>(bytes[2]) << 16 |
		   static_cast<u32>(bytes[3]) << 24;
}

in_addr InAddrFromAddress(u32 address)
{
	in_addr in{};
	u8* bytes = reinterpret_cast<u8*>(&in.s_addr);
	for (int i = 0; i < 4; ++i)
	{
		bytes[i] = static_cast<u8>(address >> (8 * i));
	}
	return in;
}

bool MakeNonBlocking(int fd)
{
	const int flags = fcntl(fd, F_GETFL, 0);
	return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}
} // namespace

struct CSockets::SState
{
	struct SSocket
	{
		// Zero until Select is called, and Poll leaves such a socket out of its set.
		u32 interest = 0;
		// Set when Connect is still in progress; Poll clears it when the outcome is known.
		bool connecting = false;
		bool listening = false;
	};
	std::map<int, SSocket> sockets;
	int wakeFd = -1;

	std::mutex lock; // guards requests, results, stopping, nextTask
	std::condition_variable wakeWorker;
	std::deque<SLookupRequest> requests;
	std::deque<SSocketEvent> results;
	bool stopping = false;
	u32 nextTask = 1;
	std::thread worker;

	void SignalWake() const
	{
		// An eventfd takes 8-byte values and adds them up, so several signals before a Poll merge
		// into one wake.
		const u64 one = 1;
		// A full counter still wakes the poll; nothing to do about a failed write.
		[[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
	}

	void Work()
	{
		std::unique_lock<std::mutex> guard(lock);
		for (;;)
		{
			wakeWorker.wait(guard, [this] { return stopping || !requests.empty(); });
			// Tested before the queue is touched, so requests still waiting at shutdown are
			// dropped.
			if (stopping)
			{
				return;
			}
			SLookupRequest request = std::move(requests.front());
			requests.pop_front();
			// Resolving can block for long; without the unlock, LookupHost and Poll would block
			// with it.
			guard.unlock();
			SSocketEvent done;
			done.task = request.task;
			done.success = Resolve(request.name, done.address);
			guard.lock();
			// Stored before the signal and under the lock, so a Poll woken by it finds the result.
			results.push_back(done);
			SignalWake();
		}
	}

	static bool Resolve(const std::string& name, u32& address)
	{
		if (CSockets::ParseIpv4(name, address))
		{
			return true;
		}
		addrinfo hints{};
		// Restricting the answer to IPv4 is what makes the cast to sockaddr_in below valid.
		hints.ai_family = AF_INET;
		hints.ai_socktype = SOCK_STREAM;
		addrinfo* found = nullptr;
		if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found)
		{
			return false;
		}
		// Takes the first address found, and must read it before the list is freed.
		address = AddressFromInAddr(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr);
		freeaddrinfo(found);
		return true;
	}
};

CSockets::CSockets() : state(std::make_unique<SState>())
{
	state->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
	if (state->wakeFd >= 0)
	{
		// The thread borrows the state through a raw pointer, so the destructor has to join it
		// before the state goes.
		state->worker = std::thread([s = state.get()] { s->Work(); });
	}
}

CSockets::~CSockets()
{
	{
		// Setting the flag under the lock keeps the worker from missing it between testing its
		// condition and going to sleep.
		std::lock_guard<std::mutex> guard(state->lock);
		state->stopping = true;
	}
	state->wakeWorker.notify_all();
	if (state->worker.joinable())
	{
		// A getaddrinfo in progress finishes first; its result is thrown away with the state.
		state->worker.join();
	}
	for (const auto& entry : state->sockets)
	{
		::close(entry.first);
	}
	// Closed only after the join, since the worker writes to this descriptor until it ends.
	if (state->wakeFd >= 0)
	{
		::close(state->wakeFd);
	}
}

bool CSockets::Valid() const
{
	return state->wakeFd >= 0 && state->worker.joinable();
}

// Accepts four dotted decimal numbers only, so "10.1" is refused; the address is left unchanged on
// failure.
bool CSockets::ParseIpv4(const std::string& text, u32& address)
{
	in_addr in{};
	if (inet_pton(AF_INET, text.c_str(), &in) != 1)
	{
		return false;
	}
	address = AddressFromInAddr(in);
	return true;
}

std::string CSockets::Ipv4Text(u32 address)
{
	char text[INET_ADDRSTRLEN] = {};
	const in_addr in = InAddrFromAddress(address);
	inet_ntop(AF_INET, &in, text, sizeof text);
	return text;
}

u32 CSockets::LookupHost(const std::string& name)
{
	if (!Valid() || name.empty())
	{
		return 0;
	}
	u32 task;
	{
		std::lock_guard<std::mutex> guard(state->lock);
		task = state->nextTask++;
		// Task 0 is the failure value of LookupHost, so the counter goes from 0xFFFFFFFF to 1.
		if (state->nextTask == 0)
		{
			state->nextTask = 1;
		}
		state->requests.push_back({task, name});
	}
	state->wakeWorker.notify_one();
	return task;
}

SocketId CSockets::OpenTcp()
{
	const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0)
	{
		return InvalidSocket;
	}
	if (!MakeNonBlocking(fd))
	{
		::close(fd);
		return InvalidSocket;
	}
	const int one = 1;
	// Turns off the delay that gathers small writes, so short messages leave at once.
	setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
	state->sockets[fd] = {};
	return fd;
}

ESocketResult CSockets::Connect(SocketId socket, u32 address, u16 port)
{
	auto found = state->sockets.find(socket);
	if (found == state->sockets.end())
	{
		return eSocketError;
	}
	sockaddr_in to{};
	to.sin_family = AF_INET;
	to.sin_port = htons(port);
	to.sin_addr = InAddrFromAddress(address);
	if (::connect(socket, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
	{
		// A connection made at once is reported by this result alone; `connecting` stays false and
		// no FD_CONNECT event follows.
		return eSocketOk;
	}
	if (errno == EINPROGRESS || errno == EAGAIN)
	{
		found->second.connecting = true;
		return eSocketWouldBlock;
	}
	return eSocketError;
}

SocketId CSockets::Listen(u32 address, u16 port)
{
	const SocketId socket = OpenTcp();
	if (socket == InvalidSocket)
	{
		return InvalidSocket;
	}
	const int one = 1;
	// Allows binding again while old connections on the port are still in their closing wait.
	setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
	sockaddr_in at{};
	at.sin_family = AF_INET;
	at.sin_port = htons(port);
	at.sin_addr = InAddrFromAddress(address);
	if (::bind(socket, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 || ::listen(socket, 64) != 0)
	{
		// Close also removes the map entry made by OpenTcp, which a bare close would leave behind.
		Close(socket);
		return InvalidSocket;
	}
	state->sockets[socket].listening = true;
	return socket;
}

u16 CSockets::LocalPort(SocketId socket) const
{
	sockaddr_in at{};
	socklen_t length = sizeof at;
	if (::getsockname(socket, reinterpret_cast<sockaddr*>(&at), &length) != 0)
	{
		return 0;
	}
	return ntohs(at.sin_port);
}

SocketId CSockets::Accept(SocketId listener, u32* peerAddress)
{
	if (!state->sockets.contains(listener))
	{
		return InvalidSocket;
	}
	sockaddr_in from{};
	socklen_t length = sizeof from;
	// An accepted socket does not inherit non-blocking mode from the listener on Linux, so the
	// flags are given here.
	const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&from), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
	if (fd < 0)
	{
		return InvalidSocket;
	}
	if (peerAddress)
	{
		*peerAddress = AddressFromInAddr(from.sin_addr);
	}
	const int one = 1;
	setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
	state->sockets[fd] = {};
	return fd;
}

i32 CSockets::Send(SocketId socket, const void* data, u32 size)
{
	if (!state->sockets.contains(socket))
	{
		return eSocketError;
	}
	// Writing to a connection the peer has closed gives an error instead of a SIGPIPE. The count
	// can be smaller than `size`; the caller sends the rest.
	const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
	if (sent >= 0)
	{
		return static_cast<i32>(sent);
	}
	return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? eSocketWouldBlock : eSocketError;
}

i32 CSockets::Recv(SocketId socket, void* data, u32 size)
{
	if (!state->sockets.contains(socket))
	{
		return eSocketError;
	}
	// For a non-zero `size`, a result of 0 means the peer has ended its side.
	const ssize_t got = ::recv(socket, data, size, 0);
	if (got >= 0)
	{
		return static_cast<i32>(got);
	}
	return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? eSocketWouldBlock : eSocketError;
}

bool CSockets::Select(SocketId socket, u32 events)
{
	auto found = state->sockets.find(socket);
	if (found == state->sockets.end())
	{
		return false;
	}
	// Replaces the whole mask; bits from an earlier call do not add up.
	found->second.interest = events;
	return true;
}

void CSockets::Close(SocketId socket)
{
	// An id that is not in the map is ignored, so a repeated Close does not close the descriptor
	// twice.
	if (state->sockets.erase(socket))
	{
		::close(socket);
	}
}

void CSockets::Wake()
{
	state->SignalWake();
}

void CSockets::Poll(i32 waitMs, std::vector<SSocketEvent>& events)
{
	std::vector<pollfd> fds;
	// Always entry 0, which is why the loop over sockets below starts at 1.
	fds.push_back({state->wakeFd, POLLIN, 0});
	for (const auto& [fd, socket] : state->sockets)
	{
		short wanted = 0;
		if (socket.interest & (FD_READ | FD_ACCEPT))
		{
			wanted |= POLLIN;
		}
		// A pending connect shows its end, good or bad, by becoming writable.
		if ((socket.interest & FD_WRITE) || (socket.connecting && (socket.interest & FD_CONNECT)))
		{
			wanted |= POLLOUT;
		}
		if ((socket.interest & FD_CLOSE) && !socket.listening)
		{
			wanted |= POLLRDHUP;
		}
		if (wanted)
		{
			fds.push_back({fd, wanted, 0});
		}
	}
	// poll would take a negative time as waiting without limit, so it becomes a plain check.
	const int ready = ::poll(fds.data(), fds.size(), waitMs < 0 ? 0 : waitMs);
	if (ready > 0 && (fds[0].revents & POLLIN))
	{
		u64 count = 0;
		// Reading resets the counter to 0; otherwise each later poll would return at once.
		[[maybe_unused]] const ssize_t got = ::read(state->wakeFd, &count, sizeof count);
	}
	{
		// Runs before the early return, so finished lookups are delivered even when poll timed out
		// or failed.
		std::lock_guard<std::mutex> guard(state->lock);
		while (!state->results.empty())
		{
			events.push_back(state->results.front());
			state->results.pop_front();
		}
	}
	if (ready <= 0)
	{
		return;
	}
	for (size_t i = 1; i < fds.size(); ++i)
	{
		const short revents = fds[i].revents;
		if (!revents)
		{
			continue;
		}
		auto found = state->sockets.find(fds[i].fd);
		if (found == state->sockets.end())
		{
			continue;
		}
		SSocketEvent event;
		event.socket = fds[i].fd;
		auto report = [&](u32 bit, bool success)
		{
			event.event = bit;
			event.success = success;
			events.push_back(event);
		};
		SState::SSocket& socket = found->second;
		if (socket.connecting)
		{
			if (!(revents & (POLLOUT | POLLERR | POLLHUP)))
			{
				continue;
			}
			// Writability alone does not tell success: SO_ERROR holds the outcome, 0 for a
			// connection made. Other events wait for a later Poll.
			int error = 0;
			socklen_t length = sizeof error;
			if (::getsockopt(fds[i].fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
			{
				error = errno;
			}
			socket.connecting = false;
			report(FD_CONNECT, error == 0);
			continue;
		}
		const bool readable = (revents & POLLIN) && (socket.interest & (FD_READ | FD_ACCEPT));
		if (readable)
		{
			report(socket.listening ? FD_ACCEPT : FD_READ, true);
		}
		if ((revents & POLLOUT) && (socket.interest & FD_WRITE))
		{
			report(FD_WRITE, true);
		}
		// Close is held back while a read is reported, so that remaining data is taken first. A
		// peer's close also makes the socket readable, so with FD_READ selected it shows up as a
		// Recv of 0.
		if (!readable && (revents & (POLLRDHUP | POLLHUP | POLLERR)) && (socket.interest & FD_CLOSE))
		{
			report(FD_CLOSE, !(revents & POLLERR));
		}
	}
}
