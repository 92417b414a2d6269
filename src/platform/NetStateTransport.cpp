// A network context's transport: ENet's events, the outgoing queue, the session search datagrams and the end of
// a host change.
#include "platform/NetState.h"

#include <algorithm>
#include <cstring>

namespace
{
/** A search reply starts with its own magic, then the description. */
constexpr u8 EnumReplyMagic[4] = {'O', 'R', 'V', 'R'};
} // namespace

void CNetContext::SState::Flush()
{
	// Sends wait while there is no host to take them.
	while ((mode == eClient || mode == eHost) && !outgoing.empty())
	{
		SOutgoing message = std::move(outgoing.front());
		outgoing.pop_front();
		SNetPacket packet;
		packet.kind = ePacketData;
		packet.from = localId;
		packet.to = message.to;
		packet.flags = message.flags;
		packet.messageId = message.id;
		packet.payload = std::move(message.payload);
		const bool reliable = (message.flags & NetGuaranteed) != 0;
		if (message.to == localId)
		{
			Deliver(localId, localId, packet);
		}
		else if (mode == eHost && message.to == NetAllPlayers)
		{
			// 0 is the number of a peer without a player, so nobody is left out.
			ToClients(packet, 0, reliable);
		}
		else
		{
			SendPacket(PeerOf(message.to), packet, reliable);
		}
		if (message.flags & NetNotifyComplete)
		{
			// An unguaranteed send is complete once handed over, whether it arrives or not. A
			// guaranteed one waits for AckReceived. For a broadcast the stored receiver is
			// NetAllPlayers, which matches an acknowledgement from any player: the first completes
			// it, and later ones find no entry.
			if (reliable && message.to != localId)
			{
				awaitingAck[message.id] = message.to;
			}
			else if (!reliable)
			{
				ReportSendComplete(message.id, eNetOk);
			}
		}
	}
}

void CNetContext::SState::OnConnect(ENetPeer* peer)
{
	// ENet reads a 0 here as its own default. That is wanted for the first value, the limit, but
	// not for the two times, hence the floor of 1. A timeoutMs of 5000 gives a minimum of 2500 and
	// a maximum of 5000.
	enet_peer_timeout(peer, 0, std::max<u32>(config.timeoutMs / 2, 1), std::max<u32>(config.timeoutMs, 1));
	if (peer != hostPeer)
	{
		// ENet reuses its peers, and a number left from an earlier connection would pass for a
		// player. The peer stays at 0 until HostJoin or HostReconnect gives it an id.
		SetPeerPlayer(peer, 0);
		return;
	}
	SNetPacket hello;
	if (mode == eJoining)
	{
		hello.kind = ePacketJoin;
		std::memcpy(hello.instance, joinInstance, 16);
		hello.password = joinPassword;
		hello.text = config.joinCheck;
		hello.name = joinName;
	}
	else
	{
		// The new host knows this player from the old session's list, so the id and the session's
		// instance are enough; HostReconnect compares the address as well.
		hello.kind = ePacketReconnect;
		std::memcpy(hello.instance, desc.instance, 16);
		hello.id = localId;
	}
	SendPacket(peer, hello, true);
}

void CNetContext::SState::OnDisconnect(ENetPeer* peer)
{
	if (peer == hostPeer)
	{
		if (mode == eJoining)
		{
			joinResult = eNetNoSession;
			mode = eIdle;
			hostPeer = nullptr;
		}
		else if (mode == eClient)
		{
			HostLost();
		}
		else if (mode == eMigrating)
		{
			// The chosen host did not answer either: the next one.
			hostPeer = nullptr;
			players.erase(hostId);
			System(eNetSysDestroyPlayer, hostId, NetPlayerServer);
			Elect();
		}
		return;
	}
	if (mode == eHost && PeerPlayer(peer) != 0)
	{
		const u32 id = PeerPlayer(peer);
		// The connection is already gone. With the peer null, RemovePlayer skips the farewell and
		// the disconnect and only tells the others.
		players[id].peer = nullptr;
		RemovePlayer(id);
	}
	// The stored pointer must not outlive the connection, or Elect would later answer a reconnect
	// on a peer that is closed or serves someone else.
	std::erase_if(earlyReconnects, [peer](const auto& entry) { return entry.first == peer; });
}

void CNetContext::SState::OnReceive(ENetPeer* peer, const ENetPacket* raw)
{
	SNetPacket packet;
	if (!ParseNetPacket(raw->data, raw->dataLength, packet))
	{
		return; // malformed: dropped
	}
	if (mode == eHost)
	{
		HostPacket(peer, packet);
	}
	else
	{
		ClientPacket(peer, packet);
	}
}

void CNetContext::SState::AnswerSearch(const u8* data, size_t size, const ENetAddress& from)
{
	// A request is exactly 20 bytes: the 4 of the magic and the 16 of the application's GUID.
	if (mode != eHost || size != 4 + 16 || std::memcmp(data, EnumRequestMagic, 4) != 0 ||
		std::memcmp(data + 4, config.application, 16) != 0)
	{
		return;
	}
	std::vector<u8> bytes(EnumReplyMagic, EnumReplyMagic + 4);
	SNetPacket packet;
	packet.kind = ePacketDesc;
	packet.desc = desc;
	const std::vector<u8> body = EncodeNetPacket(packet);
	bytes.insert(bytes.end(), body.begin(), body.end());
	ENetBuffer buffer;
	buffer.data = bytes.data();
	buffer.dataLength = bytes.size();
	enet_socket_send(host->socket, &from, &buffer, 1);
}

void CNetContext::SState::OpenSearch()
{
	CloseSearch();
	if (!config.searchPort || bridge)
	{
		return;
	}
	search = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
	ENetAddress any{};
	any.host = ENET_HOST_ANY;
	any.port = config.searchPort;
	// The order matters: address reuse has to be set before the bind to let several hosts share
	// the port. Without the non-blocking mode, PumpSearch would hang in its receive once the port
	// is empty.
	if (search == ENET_SOCKET_NULL || enet_socket_set_option(search, ENET_SOCKOPT_REUSEADDR, 1) != 0 ||
		enet_socket_bind(search, &any) != 0 || enet_socket_set_option(search, ENET_SOCKOPT_NONBLOCK, 1) != 0)
	{
		CloseSearch();
	}
}

void CNetContext::SState::CloseSearch()
{
	if (search != ENET_SOCKET_NULL)
	{
		enet_socket_destroy(search);
		search = ENET_SOCKET_NULL;
	}
}

void CNetContext::SState::PumpSearch()
{
	if (search == ENET_SOCKET_NULL)
	{
		return;
	}
	u8 datagram[64];
	for (;;)
	{
		ENetAddress from{};
		ENetBuffer buffer;
		buffer.data = datagram;
		buffer.dataLength = sizeof datagram;
		const int size = enet_socket_receive(search, &from, &buffer, 1);
		// Nothing waiting and an error both end the round; what is left is taken at the next call.
		if (size <= 0)
		{
			break;
		}
		AnswerSearch(datagram, static_cast<size_t>(size), from);
	}
}

// The result tells ENet what to do with the datagram: 1 means it was consumed here, even if its
// content was rejected, and 0 lets ENet treat it as its own protocol.
int CNetContext::SState::Intercept()
{
	const u8* data = host->receivedData;
	const size_t size = host->receivedDataLength;
	if (size == 4 + 16 && std::memcmp(data, EnumRequestMagic, 4) == 0)
	{
		AnswerSearch(data, size, host->receivedAddress);
		return 1;
	}
	if (size > 4 && std::memcmp(data, EnumReplyMagic, 4) == 0)
	{
		SNetPacket packet;
		if (ParseNetPacket(data + 4, size - 4, packet) && packet.kind == ePacketDesc &&
			std::memcmp(packet.desc.application, config.application, 16) == 0)
		{
			char dotted[64] = {};
			if (enet_address_get_host_ip(&host->receivedAddress, dotted, sizeof dotted) == 0)
			{
				packet.desc.hostAddress = dotted;
			}
			// Address and port are taken from where the reply came from, whatever the description
			// says, because that is where the host was reached.
			packet.desc.hostPort = host->receivedAddress.port;
			// One entry per session: a repeated reply refreshes the description in place. At 256
			// sessions new ones are ignored, while known ones are still updated.
			const auto same = std::find_if(enumReplies.begin(), enumReplies.end(),
										   [&packet](const SNetSessionDesc& known)
										   { return std::memcmp(known.instance, packet.desc.instance, 16) == 0; });
			if (same != enumReplies.end())
			{
				*same = packet.desc;
			}
			else if (enumReplies.size() < 256)
			{
				enumReplies.push_back(packet.desc);
			}
		}
		return 1;
	}
	return 0;
}

void CNetContext::SState::Pump(u32 waitMs)
{
	ENetEvent event;
	u32 wait = waitMs;
	while (enet_host_service(host, &event, wait) > 0)
	{
		// Only the first call may wait; the rest of the loop drains what has already arrived
		// without blocking.
		wait = 0;
		switch (event.type)
		{
		case ENET_EVENT_TYPE_CONNECT:
			OnConnect(event.peer);
			break;
		case ENET_EVENT_TYPE_RECEIVE:
			OnReceive(event.peer, event.packet);
			enet_packet_destroy(event.packet);
			break;
		case ENET_EVENT_TYPE_DISCONNECT:
			OnDisconnect(event.peer);
			break;
		default:
			break;
		}
	}
}

// Ends the wait for returning players on the new host. With a migrationMs of 10000, those still
// without a peer 10 seconds after Elect are removed; HostReconnect refuses them if they come
// later.
void CNetContext::SState::CheckMigration()
{
	if (mode != eHost || migrationStart == 0 || NowMs() - migrationStart < config.migrationMs)
	{
		return;
	}
	// 0 means that no host change is pending, so the removal runs once for each change.
	migrationStart = 0;
	// The ids are collected first because RemovePlayer erases from the map that this loop walks.
	std::vector<u32> missing;
	for (const auto& [id, info] : players)
	{
		if (id != localId && !info.peer)
		{
			missing.push_back(id);
		}
	}
	for (u32 id : missing)
	{
		RemovePlayer(id);
	}
	for (auto& [peer, packet] : earlyReconnects)
	{
		enet_peer_disconnect_later(peer, 0);
	}
	earlyReconnects.clear();
}
