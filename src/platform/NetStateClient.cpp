// The client side of a network context: the host's packets, the join's answer and the choice of a new host.
#include "platform/NetState.h"

#include <algorithm>
#include <cstring>

void CNetContext::SState::ClientPacket(ENetPeer* peer, const SNetPacket& packet)
{
	if (peer != hostPeer)
	{
		if (packet.kind == ePacketReconnect && mode != eHost)
		{
			// Another client found out sooner that this peer is the new host.
			earlyReconnects.emplace_back(peer, packet);
		}
		return;
	}
	switch (packet.kind)
	{
	case ePacketAccept:
		if (mode == eJoining || mode == eMigrating)
		{
			Accepted(packet);
		}
		break;
	case ePacketRefuse:
		if (mode == eMigrating)
		{
			// The new host went on without this player (he came back too late): the session is over for him, and no
			// other player is chosen in its place.
			enet_peer_disconnect_later(hostPeer, 0);
			ForgetSession();
			System(eNetSysSessionLost, 0);
		}
		else if (mode == eJoining)
		{
			// The reason is a bare number from the wire. Only the join refusals known here are
			// cast to ENetResult; any other value becomes eNetNoSession.
			joinResult = (packet.reason >= eNetInvalidPassword && packet.reason <= eNetSessionFull) ||
								 packet.reason == eNetDifferentGame
							 ? static_cast<ENetResult>(packet.reason)
							 : eNetNoSession;
			refusedCheck = packet.reason == eNetDifferentGame ? packet.text : std::string();
			mode = eIdle;
			enet_peer_disconnect(hostPeer, 0);
			// The disconnection event that follows no longer matches hostPeer, so OnDisconnect
			// leaves the join's result as it was set above.
			hostPeer = nullptr;
		}
		break;
	case ePacketAddPlayer:
		// A player already in the list is skipped, so that a repeated packet neither overwrites
		// the record nor announces the player twice.
		if (mode == eClient && !packet.players.empty() && packet.players[0].id != localId &&
			!players.count(packet.players[0].id))
		{
			const SNetPacket::SPlayer& record = packet.players[0];
			players[record.id] = SPlayerInfo{record.flags, record.name, record.data, record.address, record.port};
			desc.currentPlayers = static_cast<u32>(players.size());
			System(eNetSysCreatePlayer, record.id, record.flags, record.name);
		}
		break;
	case ePacketRemovePlayer:
		if (packet.id == localId)
		{
			// The host removed this player: the session is over here, without a host change.
			System(eNetSysDestroyPlayer, localId, NetPlayerLocal);
			enet_peer_disconnect_later(hostPeer, 0);
			// This comes last because it clears localId and hostPeer, which the two lines above
			// still need. With hostPeer null, OnDisconnect does not take the coming disconnection
			// for a lost host.
			ForgetSession();
			break;
		}
		RemovePlayer(packet.id);
		break;
	case ePacketData:
		if (players.count(packet.from) && packet.from != localId &&
			(packet.to == localId || packet.to == NetAllPlayers))
		{
			Deliver(packet.from, localId, packet);
		}
		break;
	case ePacketAck:
		AckReceived(packet.from, packet.messageId);
		break;
	case ePacketPlayerData:
		if (const auto found = players.find(packet.id); found != players.end() && packet.id != localId)
		{
			found->second.data = packet.payload;
			System(eNetSysSetPlayerData, packet.id);
		}
		break;
	case ePacketDesc:
		if (std::memcmp(packet.desc.instance, desc.instance, 16) == 0)
		{
			desc = packet.desc;
		}
		break;
	case ePacketChat:
		if (players.count(packet.from))
		{
			System(eNetSysChat, packet.from, 0, packet.text);
		}
		break;
	default:
		break;
	}
}

// Serves both a first join and the return to a new host, told apart by the mode on entry. The
// host's list replaces the local one whole, without a message for each player; the packet's `to`
// carries the host's own id.
void CNetContext::SState::Accepted(const SNetPacket& packet)
{
	const bool joining = mode == eJoining;
	localId = packet.id;
	hostId = packet.to;
	desc = packet.desc;
	password = packet.password;
	players.clear();
	for (const SNetPacket::SPlayer& record : packet.players)
	{
		players[record.id] = SPlayerInfo{record.flags, record.name, record.data, record.address, record.port};
	}
	players[localId].flags |= NetPlayerLocal;
	players[hostId].flags |= NetPlayerServer;
	mode = eClient;
	if (joining)
	{
		joinResult = eNetOk;
	}
}

void CNetContext::SState::HostLost()
{
	const u32 oldHost = hostId;
	hostPeer = nullptr;
	players.erase(oldHost);
	desc.currentPlayers = static_cast<u32>(players.size());
	System(eNetSysDestroyPlayer, oldHost, NetPlayerServer);
	Elect();
}

void CNetContext::SState::Elect()
{
	if (players.empty())
	{
		mode = eIdle;
		System(eNetSysSessionLost, 0);
		return;
	}
	// The map is sorted by id, so clients with the same list choose the same host without
	// exchanging a word. With 3, 5 and 8 left, 3 hosts; if 3 cannot be reached it is erased and 5
	// is next.
	const u32 chosen = players.begin()->first;
	hostId = chosen;
	players[chosen].flags |= NetPlayerServer;
	migrationStart = NowMs();
	if (chosen == localId)
	{
		mode = eHost;
		for (auto& [id, info] : players)
		{
			// A client has not been counting ids, so the counter moves past every player in the
			// list: with 3, 5 and 8 it ends at 9 or higher, and a newcomer cannot take an id in
			// use.
			nextId = std::max(nextId, id + 1);
			// Null marks a player as not yet back. HostReconnect fills it in, and CheckMigration
			// removes those for whom it is still null when the time is up.
			info.peer = nullptr;
		}
		System(eNetSysHost, localId);
		for (auto& [peer, packet] : std::vector(std::move(earlyReconnects)))
		{
			HostReconnect(peer, packet);
		}
		earlyReconnects.clear();
		return;
	}
	mode = eMigrating;
	System(eNetSysHost, chosen);
	ENetAddress address{};
	address.host = players[chosen].address;
	address.port = players[chosen].port;
	hostPeer = enet_host_connect(host, &address, 2, 0);
	if (!hostPeer)
	{
		// ENet had no free peer for the connection, so the next id is tried. Each round erases one
		// player, so the recursion ends at the local player at the latest.
		players.erase(chosen);
		Elect();
	}
}
