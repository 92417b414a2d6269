/** @file
 * The state of a network context (`CNetContext::SState`) and what the context's files share: the search datagrams'
 * request magic, the clock, the player id each peer carries and the bridge of a context on a serial line. The state's
 * operations live in NetState.cpp (the helpers), NetStateHost.cpp (the host side), NetStateClient.cpp (the client
 * side) and NetStateTransport.cpp (ENet's events, the session search and the host change); Net.cpp holds the context.
 */
#pragma once

#include "platform/Net.h"
#include "platform/SerialLink.h"

#include <chrono>
#include <deque>
#include <enet/enet.h>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace NetContextShared
{
/** Search datagrams, outside ENet's own protocol, start with the magic; a request continues with the application
 * GUID. */
constexpr u8 EnumRequestMagic[4] = {'O', 'R', 'V', 'Q'};

inline u64 NowMs()
{
	return static_cast<u64>(
		std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
			.count());
}

inline u32 PeerPlayer(const ENetPeer* peer)
{
	return static_cast<u32>(reinterpret_cast<uintptr_t>(peer->data));
}
inline void SetPeerPlayer(ENetPeer* peer, u32 id)
{
	peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
}

/**
 * Datagrams between a context's socket and a serial line. The bridge's own loopback socket stands for the machine
 * at the other end: what the context sends to it goes down the line, one frame a datagram, and each frame that comes
 * up the line is sent from it to the context.
 */
struct SSerialBridge
{
	std::unique_ptr<CSerialLink> link;
	ENetSocket socket = ENET_SOCKET_NULL;
	ENetAddress own{};     ///< the bridge socket's address: the other machine as the context sees it
	ENetAddress context{}; ///< the context's socket
	bool failed = false;
	std::vector<u8> datagram;

	SSerialBridge() = default;
	SSerialBridge(const SSerialBridge&) = delete;
	SSerialBridge& operator=(const SSerialBridge&) = delete;
	~SSerialBridge()
	{
		if (socket != ENET_SOCKET_NULL)
		{
			enet_socket_destroy(socket);
		}
	}

	bool Open(u16 contextPort)
	{
		socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
		ENetAddress bind{};
		if (socket == ENET_SOCKET_NULL || enet_address_set_host_ip(&bind, "127.0.0.1") != 0 ||
			enet_socket_bind(socket, &bind) != 0 || enet_socket_set_option(socket, ENET_SOCKOPT_NONBLOCK, 1) != 0 ||
			enet_socket_get_address(socket, &own) != 0)
		{
			return false;
		}
		context = bind;
		context.port = contextPort;
		return true;
	}

	/** Moves what is waiting on either side to the other. */
	void Pump()
	{
		if (failed)
		{
			return;
		}
		datagram.resize(MaxSerialFrame);
		for (;;)
		{
			ENetAddress from{};
			ENetBuffer buffer;
			buffer.data = datagram.data();
			buffer.dataLength = datagram.size();
			const int size = enet_socket_receive(socket, &from, &buffer, 1);
			if (size <= 0)
			{
				break;
			}
			// Only the context's own datagrams go down the line; anything else on the loopback port is dropped.
			if (from.host == context.host && from.port == context.port)
			{
				(void)link->Send(datagram.data(), static_cast<u32>(size));
			}
		}
		if (!link->Service(0))
		{
			failed = true;
		}
		std::vector<u8> frame;
		while (link->Receive(frame))
		{
			ENetBuffer buffer;
			buffer.data = frame.data();
			buffer.dataLength = frame.size();
			(void)enet_socket_send(socket, &context, &buffer, 1);
		}
	}
};
} // namespace NetContextShared

using NetContextShared::EnumRequestMagic;
using NetContextShared::NowMs;
using NetContextShared::PeerPlayer;
using NetContextShared::SetPeerPlayer;
using NetContextShared::SSerialBridge;

struct CNetContext::SState
{
	enum EMode
	{
		eIdle,
		eJoining,
		eClient,
		eMigrating, ///< connecting to the new host
		eHost,
	};
	struct SPlayerInfo
	{
		u32 flags = 0;
		std::string name;
		std::vector<u8> data;
		u32 address = 0; ///< IPv4 in network order, as ENet keeps it
		u16 port = 0;
		ENetPeer* peer = nullptr; ///< host: the client's connection; null for the local player
	};
	struct SOutgoing
	{
		u32 id;
		u32 to;
		u32 flags;
		std::vector<u8> payload;
	};

	SNetConfig config;
	ENetHost* host = nullptr;
	std::unique_ptr<SSerialBridge> bridge; ///< a context on a serial link
	ENetSocket search = ENET_SOCKET_NULL;  ///< a host's socket on the search port
	bool broadcasting = false;             ///< the context's socket may broadcast
	EMode mode = eIdle;
	SNetSessionDesc desc;
	std::string password;
	u32 localId = 0;
	u32 hostId = 0;
	u32 nextId = 2;
	bool joinsOpen = true; ///< false while a game runs: newcomers are refused
	std::map<u32, SPlayerInfo> players;
	ENetPeer* hostPeer = nullptr;
	// A join in progress, and its outcome.
	std::string joinAddress;
	u16 joinPort = 0;
	u8 joinInstance[16] = {};
	std::string joinPassword, joinName;
	ENetResult joinResult = eNetConnecting;
	std::string refusedCheck; ///< the host's check after a join refused for it
	// A host change: when it began, and the reconnect requests that reached this peer before it knew it was the host.
	u64 migrationStart = 0;
	std::vector<std::pair<ENetPeer*, SNetPacket>> earlyReconnects;

	std::deque<SNetMessage> inbox;
	std::deque<SOutgoing> outgoing;
	std::map<u32, u32> awaitingAck; ///< message id -> receiver
	u32 nextMessageId = 1;
	std::vector<SNetSessionDesc> enumReplies;
	// The lossy transport's generator and the packet it holds back to send after the next one.
	u32 lossState = 0;
	std::vector<std::pair<ENetPeer*, std::vector<u8>>> heldBack;

	// ---- Helpers ----

	void System(ENetSystem kind, u32 player, u32 flags = 0, std::string text = {}, u32 messageId = 0,
				i32 status = eNetOk);

	void SendPacket(ENetPeer* peer, const SNetPacket& packet, bool reliable);

	/** Hands one packet to ENet; a peer that is not connected (yet or any more) loses it. */
	static void Transmit(ENetPeer* peer, u8 channel, const std::vector<u8>& bytes, u32 flags);

	/** An unguaranteed packet through the lossy transport (a plain send when it is off). */
	void SendLossy(ENetPeer* peer, const std::vector<u8>& bytes);
	u32 NextLossRoll();
	void FlushHeldBack();

	ENetPeer* PeerOf(u32 player);

	SNetPacket::SPlayer Record(u32 id, const SPlayerInfo& info) const;

	/** Host: sends @p packet to every client but @p except. */
	void ToClients(const SNetPacket& packet, u32 except, bool reliable);

	void ReportSendComplete(u32 messageId, i32 status);

	/** Back to no session. */
	void ForgetSession();

	void RemovePlayer(u32 id);

	/** Hands a message to the local player, acknowledging it when the sender asked for completion. */
	void Deliver(u32 from, u32 to, const SNetPacket& packet);

	// ---- Host side ----

	void HostPacket(ENetPeer* peer, const SNetPacket& packet);

	void Refuse(ENetPeer* peer, ENetResult reason);

	void HostJoin(ENetPeer* peer, const SNetPacket& packet);

	void HostReconnect(ENetPeer* peer, const SNetPacket& packet);

	/** Tells a joining or returning client its id, the host's id, the description, the password and every player. */
	void SendAccept(ENetPeer* peer, u32 id);

	void AckReceived(u32 from, u32 messageId);

	// ---- Client side ----

	void ClientPacket(ENetPeer* peer, const SNetPacket& packet);

	void Accepted(const SNetPacket& packet);

	/** The host went: the lowest surviving id hosts. */
	void HostLost();

	void Elect();

	// ---- Transport ----

	void Flush();

	void OnConnect(ENetPeer* peer);

	void OnDisconnect(ENetPeer* peer);

	void OnReceive(ENetPeer* peer, const ENetPacket* raw);

	/** A host's answer to an enumeration request from @p from, sent from the session's socket so that the asker
	 * learns the port to join at. Anything but a request for this application is ignored. */
	void AnswerSearch(const u8* data, size_t size, const ENetAddress& from);

	/** A host listens on the search port of every address; several hosts of one machine share it. Without it the
	 * host is still found by a request to its session's port. */
	void OpenSearch();

	void CloseSearch();

	/** Answers the requests waiting on the search port. */
	void PumpSearch();

	/** Enumeration datagrams, taken before ENet sees them. */
	int Intercept();

	void Pump(u32 waitMs);

	void CheckMigration();
};
