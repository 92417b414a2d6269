// A network context's helpers: its own messages, sending on the reliable or the lossy channel, the peers, and
// the removal and delivery of players and messages.
#include "platform/NetState.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr u8 ReliableChannel = 0;
constexpr u8 UnreliableChannel = 1;
} // namespace

// Events of the context itself go into the same inbox as the players' messages, so both keep the
// order in which they happened. The receiver is the localId of this moment, which ForgetSession
// sets to 0.
void CNetContext::SState::System(ENetSystem kind, u32 player, u32 flags, std::string text, u32 messageId, i32 status)
{
	SNetMessage message;
	message.system = kind;
	message.to = localId;
	message.player = player;
	message.playerFlags = flags;
	message.text = std::move(text);
	message.messageId = messageId;
	message.status = status;
	inbox.push_back(std::move(message));
}

void CNetContext::SState::SendPacket(ENetPeer* peer, const SNetPacket& packet, bool reliable)
{
	if (!peer)
	{
		return;
	}
	const std::vector<u8> bytes = EncodeNetPacket(packet);
	if (reliable)
	{
		Transmit(peer, ReliableChannel, bytes, ENET_PACKET_FLAG_RELIABLE);
		return;
	}
	SendLossy(peer, bytes);
}

void CNetContext::SState::Transmit(ENetPeer* peer, u8 channel, const std::vector<u8>& bytes, u32 flags)
{
	ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
	// ENet owns the packet once enet_peer_send accepts it. On failure it still belongs to the
	// caller and would leak if it were not destroyed here.
	if (packet && enet_peer_send(peer, channel, packet) != 0)
	{
		enet_packet_destroy(packet);
	}
}

// One roll picks the packet's fate from stacked per-mille ranges. With drop 50, duplicate 20 and
// reorder 30, a roll of 0 to 49 loses it, 50 to 69 sends it twice, 70 to 99 holds it back and 100
// or more sends it once.
void CNetContext::SState::SendLossy(ENetPeer* peer, const std::vector<u8>& bytes)
{
	auto raw = [](ENetPeer* to, const std::vector<u8>& data)
	{ Transmit(to, UnreliableChannel, data, ENET_PACKET_FLAG_UNSEQUENCED); };
	const SNetLoss& loss = config.loss;
	const u32 roll = NextLossRoll();
	// What an earlier call held back is taken out before this packet is judged, so that a packet
	// held back now waits for the next call. The earlier one leaves after the current packet, even
	// when the current one is dropped.
	const std::vector<std::pair<ENetPeer*, std::vector<u8>>> held = std::move(heldBack);
	heldBack.clear();
	if (roll < loss.dropPerMille)
	{
	}
	else if (roll < static_cast<u32>(loss.dropPerMille + loss.duplicatePerMille))
	{
		raw(peer, bytes);
		raw(peer, bytes);
	}
	else if (roll < static_cast<u32>(loss.dropPerMille + loss.duplicatePerMille + loss.reorderPerMille))
	{
		heldBack.emplace_back(peer, bytes);
	}
	else
	{
		raw(peer, bytes);
	}
	for (const auto& [to, data] : held)
	{
		raw(to, data);
	}
}

u32 CNetContext::SState::NextLossRoll()
{
	const SNetLoss& loss = config.loss;
	if (loss.dropPerMille == 0 && loss.duplicatePerMille == 0 && loss.reorderPerMille == 0)
	{
		// With the loss off, 1000 lies past the 0 to 999 of real rolls, so SendLossy falls through
		// to its plain send and the generator does not advance.
		return 1000;
	}
	lossState = lossState * 214013u + 2531011u;
	return ((lossState >> 16) & 0x7FFF) % 1000;
}

void CNetContext::SState::FlushHeldBack()
{
	for (const auto& [to, data] : heldBack)
	{
		Transmit(to, UnreliableChannel, data, ENET_PACKET_FLAG_UNSEQUENCED);
	}
	heldBack.clear();
}

// A client's only way to another player is through the host, so it gets hostPeer for any id. On
// the host, null means an unknown id, the local player or a player not yet back after a host
// change; SendPacket ignores null.
ENetPeer* CNetContext::SState::PeerOf(u32 player)
{
	if (mode != eHost)
	{
		return hostPeer;
	}
	const auto found = players.find(player);
	return found == players.end() ? nullptr : found->second.peer;
}

SNetPacket::SPlayer CNetContext::SState::Record(u32 id, const SPlayerInfo& info) const
{
	// The local flag is true only on the player's own machine, so it never travels; Accepted sets
	// it again on the receiver's own record.
	return SNetPacket::SPlayer{id, info.flags & ~NetPlayerLocal, info.address, info.port, info.name, info.data};
}

void CNetContext::SState::ToClients(const SNetPacket& packet, u32 except, bool reliable)
{
	for (auto& [id, info] : players)
	{
		if (id != localId && id != except && info.peer)
		{
			SendPacket(info.peer, packet, reliable);
		}
	}
}

void CNetContext::SState::ReportSendComplete(u32 messageId, i32 status)
{
	System(eNetSysSendComplete, 0, 0, {}, messageId, status);
}

void CNetContext::SState::ForgetSession()
{
	CloseSearch();
	mode = eIdle;
	players.clear();
	hostPeer = nullptr;
	localId = hostId = 0;
	outgoing.clear();
	awaitingAck.clear();
	joinAddress.clear();
}

void CNetContext::SState::RemovePlayer(u32 id)
{
	const auto found = players.find(id);
	if (found == players.end() || id == localId)
	{
		return;
	}
	const u32 flags = found->second.flags;
	if (found->second.peer && mode == eHost)
	{
		// The removed player hears it first, so that it does not take the disconnection for a lost host.
		SNetPacket removed;
		removed.kind = ePacketRemovePlayer;
		removed.id = id;
		SendPacket(found->second.peer, removed, true);
		// With its number back at 0 the peer is no player any more: its later disconnection does
		// not remove the player a second time, and HostPacket ignores what it still sends, short
		// of a new join or reconnect.
		SetPeerPlayer(found->second.peer, 0);
		enet_peer_disconnect_later(found->second.peer, 0);
	}
	players.erase(found);
	// Guaranteed sends to it that wait for their completion never complete: they fail.
	for (auto it = awaitingAck.begin(); it != awaitingAck.end();)
	{
		if (it->second == id)
		{
			ReportSendComplete(it->first, eNetFailed);
			it = awaitingAck.erase(it);
		}
		else
		{
			++it;
		}
	}
	desc.currentPlayers = static_cast<u32>(players.size());
	System(eNetSysDestroyPlayer, id, flags);
	if (mode == eHost)
	{
		SNetPacket removed;
		removed.kind = ePacketRemovePlayer;
		removed.id = id;
		ToClients(removed, id, true);
	}
}

void CNetContext::SState::Deliver(u32 from, u32 to, const SNetPacket& packet)
{
	SNetMessage message;
	message.from = from;
	message.to = to;
	message.data = packet.payload;
	inbox.push_back(std::move(message));
	// Both flags are needed: an unguaranteed send is reported complete by the sender's own Flush
	// and expects no acknowledgement.
	if ((packet.flags & (NetGuaranteed | NetNotifyComplete)) == (NetGuaranteed | NetNotifyComplete))
	{
		SNetPacket ack;
		ack.kind = ePacketAck;
		ack.from = localId;
		ack.to = from;
		ack.messageId = packet.messageId;
		// A client answers through the host; the host answers the client directly.
		SendPacket(PeerOf(from), ack, true);
	}
}
