// The host side of a network context: what the host does with its clients' packets, joins and reconnects.
#include "platform/NetState.h"

#include <algorithm>
#include <cstring>

void CNetContext::SState::HostPacket(ENetPeer* peer, const SNetPacket& packet)
{
	const u32 from = PeerPlayer(peer);
	if (from == 0)
	{
		if (packet.kind == ePacketJoin)
		{
			HostJoin(peer, packet);
		}
		else if (packet.kind == ePacketReconnect)
		{
			HostReconnect(peer, packet);
		}
		return; // nothing else from a peer that is not a player yet
	}
	switch (packet.kind)
	{
	case ePacketData:
	{
		SNetPacket passed = packet;
		passed.from = from; // the real sender, whatever the body says
		const bool reliable = (packet.flags & NetGuaranteed) != 0;
		if (packet.to == NetAllPlayers)
		{
			ToClients(passed, from, reliable);
			// A broadcast completes once the host has passed it on: the host's delivery answers for all.
			Deliver(from, localId, passed);
		}
		else if (packet.to == localId)
		{
			Deliver(from, localId, passed);
		}
		else if (ENetPeer* target = PeerOf(packet.to))
		{
			SendPacket(target, passed, reliable);
		}
		break;
	}
	case ePacketAck:
		if (packet.to == localId)
		{
			AckReceived(from, packet.messageId);
		}
		else if (ENetPeer* target = PeerOf(packet.to))
		{
			SNetPacket passed = packet;
			passed.from = from;
			SendPacket(target, passed, true);
		}
		break;
	case ePacketPlayerData:
	{
		players[from].data = packet.payload;
		System(eNetSysSetPlayerData, from);
		SNetPacket passed = packet;
		passed.id = from;
		ToClients(passed, from, true);
		break;
	}
	case ePacketChat:
	{
		SNetPacket passed = packet;
		passed.from = from;
		if (packet.to == NetAllPlayers || packet.to == localId)
		{
			System(eNetSysChat, from, 0, packet.text);
		}
		if (packet.to == NetAllPlayers)
		{
			ToClients(passed, from, true);
		}
		else if (packet.to != localId)
		{
			SendPacket(PeerOf(packet.to), passed, true);
		}
		break;
	}
	case ePacketLeave:
		RemovePlayer(from);
		break;
	default:
		break; // a client has no business sending the rest
	}
}

void CNetContext::SState::Refuse(ENetPeer* peer, ENetResult reason)
{
	SNetPacket refuse;
	refuse.kind = ePacketRefuse;
	refuse.reason = static_cast<u32>(reason);
	refuse.text = reason == eNetDifferentGame ? config.joinCheck : std::string();
	SendPacket(peer, refuse, true);
	enet_peer_disconnect_later(peer, 0);
}

void CNetContext::SState::HostJoin(ENetPeer* peer, const SNetPacket& packet)
{
	if (std::memcmp(packet.instance, desc.instance, 16) != 0)
	{
		Refuse(peer, eNetNoSession);
		return;
	}
	if (desc.passwordRequired && packet.password != password)
	{
		Refuse(peer, eNetInvalidPassword);
		return;
	}
	// Another program or other data would play another game: refused, and the host's side hears who and why.
	if (packet.text != config.joinCheck)
	{
		Refuse(peer, eNetDifferentGame);
		System(eNetSysJoinRefused, 0, 0, packet.name + "\n" + packet.text);
		return;
	}
	if (!joinsOpen)
	{
		Refuse(peer, eNetNoSession);
		return;
	}
	if (players.size() >= std::max<u32>(desc.maxPlayers, 1))
	{
		Refuse(peer, eNetSessionFull);
		return;
	}
	const u32 id = nextId++;
	SPlayerInfo& info = players[id];
	info.name = packet.name;
	info.address = peer->address.host;
	info.port = peer->address.port;
	info.peer = peer;
	SetPeerPlayer(peer, id);
	desc.currentPlayers = static_cast<u32>(players.size());
	SendAccept(peer, id);
	SNetPacket added;
	added.kind = ePacketAddPlayer;
	added.players.push_back(Record(id, info));
	ToClients(added, id, true);
	System(eNetSysCreatePlayer, id, 0, info.name);
}

void CNetContext::SState::HostReconnect(ENetPeer* peer, const SNetPacket& packet)
{
	const auto found = players.find(packet.id);
	// Only a player of this session that has not come back yet, from the address it played from.
	if (std::memcmp(packet.instance, desc.instance, 16) != 0 || found == players.end() || packet.id == localId ||
		found->second.peer || found->second.address != peer->address.host)
	{
		if (std::memcmp(packet.instance, desc.instance, 16) == 0 && found == players.end() && packet.id != localId)
		{
			// A player of this session who came back after the migration's time: the game went on without him. He is
			// told so, rather than left to take the silence for a lost host and to go on in a game of his own.
			Refuse(peer, eNetNoSession);
			return;
		}
		enet_peer_disconnect_later(peer, 0);
		return;
	}
	found->second.peer = peer;
	found->second.port = peer->address.port;
	SetPeerPlayer(peer, packet.id);
	System(eNetSysPlayerBack, packet.id);
	SendAccept(peer, packet.id);
}

void CNetContext::SState::SendAccept(ENetPeer* peer, u32 id)
{
	SNetPacket accept;
	accept.kind = ePacketAccept;
	accept.id = id;
	accept.to = localId;
	accept.desc = desc;
	accept.password = password;
	for (const auto& [playerId, playerInfo] : players)
	{
		accept.players.push_back(Record(playerId, playerInfo));
	}
	SendPacket(peer, accept, true);
}

void CNetContext::SState::AckReceived(u32 from, u32 messageId)
{
	const auto found = awaitingAck.find(messageId);
	if (found != awaitingAck.end() && (found->second == from || found->second == NetAllPlayers))
	{
		awaitingAck.erase(found);
		ReportSendComplete(messageId, eNetOk);
	}
}
