#include "platform/Net.h"

#include "platform/SerialLink.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <enet/enet.h>
#include <map>
#include <mutex>
#include <sys/random.h>

namespace
{
/** Enumeration datagrams, outside ENet's own protocol: the magic, then the application GUID (request) or the
 * description (reply). */
constexpr u8 EnumRequestMagic[4] = {'O', 'R', 'V', 'Q'};
constexpr u8 EnumReplyMagic[4] = {'O', 'R', 'V', 'R'};
constexpr size_t MaxPeers = 64;
constexpr u8 ReliableChannel = 0;
constexpr u8 UnreliableChannel = 1;

u64 NowMs()
{
	return static_cast<u64>(
		std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
			.count());
}

/** ENet's global set-up, once for the process. */
bool StartEnet()
{
	static std::once_flag once;
	static bool started = false;
	std::call_once(once,
				   []
				   {
					   started = enet_initialize() == 0;
					   if (started)
					   {
						   std::atexit(enet_deinitialize);
					   }
				   });
	return started;
}

u32 PeerPlayer(const ENetPeer* peer)
{
	return static_cast<u32>(reinterpret_cast<uintptr_t>(peer->data));
}
void SetPeerPlayer(ENetPeer* peer, u32 id)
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
} // namespace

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
				i32 status = eNetOk)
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

	void SendPacket(ENetPeer* peer, const SNetPacket& packet, bool reliable)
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

	/** Hands one packet to ENet; a peer that is not connected (yet or any more) loses it. */
	static void Transmit(ENetPeer* peer, u8 channel, const std::vector<u8>& bytes, u32 flags)
	{
		ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
		if (packet && enet_peer_send(peer, channel, packet) != 0)
		{
			enet_packet_destroy(packet);
		}
	}

	/** An unguaranteed packet through the lossy transport (a plain send when it is off). */
	void SendLossy(ENetPeer* peer, const std::vector<u8>& bytes)
	{
		auto raw = [](ENetPeer* to, const std::vector<u8>& data)
		{ Transmit(to, UnreliableChannel, data, ENET_PACKET_FLAG_UNSEQUENCED); };
		const SNetLoss& loss = config.loss;
		const u32 roll = NextLossRoll();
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
	u32 NextLossRoll()
	{
		const SNetLoss& loss = config.loss;
		if (loss.dropPerMille == 0 && loss.duplicatePerMille == 0 && loss.reorderPerMille == 0)
		{
			return 1000;
		}
		lossState = lossState * 214013u + 2531011u;
		return ((lossState >> 16) & 0x7FFF) % 1000;
	}
	void FlushHeldBack()
	{
		for (const auto& [to, data] : heldBack)
		{
			Transmit(to, UnreliableChannel, data, ENET_PACKET_FLAG_UNSEQUENCED);
		}
		heldBack.clear();
	}

	ENetPeer* PeerOf(u32 player)
	{
		if (mode != eHost)
		{
			return hostPeer;
		}
		const auto found = players.find(player);
		return found == players.end() ? nullptr : found->second.peer;
	}

	SNetPacket::SPlayer Record(u32 id, const SPlayerInfo& info) const
	{
		return SNetPacket::SPlayer{id, info.flags & ~NetPlayerLocal, info.address, info.port, info.name, info.data};
	}

	/** Host: sends @p packet to every client but @p except. */
	void ToClients(const SNetPacket& packet, u32 except, bool reliable)
	{
		for (auto& [id, info] : players)
		{
			if (id != localId && id != except && info.peer)
			{
				SendPacket(info.peer, packet, reliable);
			}
		}
	}

	void ReportSendComplete(u32 messageId, i32 status) { System(eNetSysSendComplete, 0, 0, {}, messageId, status); }

	/** Back to no session. */
	void ForgetSession()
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

	void RemovePlayer(u32 id)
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

	/** Hands a message to the local player, acknowledging it when the sender asked for completion. */
	void Deliver(u32 from, u32 to, const SNetPacket& packet)
	{
		SNetMessage message;
		message.from = from;
		message.to = to;
		message.data = packet.payload;
		inbox.push_back(std::move(message));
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

	// ---- Host side ----

	void HostPacket(ENetPeer* peer, const SNetPacket& packet)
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

	void Refuse(ENetPeer* peer, ENetResult reason)
	{
		SNetPacket refuse;
		refuse.kind = ePacketRefuse;
		refuse.reason = static_cast<u32>(reason);
		SendPacket(peer, refuse, true);
		enet_peer_disconnect_later(peer, 0);
	}

	void HostJoin(ENetPeer* peer, const SNetPacket& packet)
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

	void HostReconnect(ENetPeer* peer, const SNetPacket& packet)
	{
		const auto found = players.find(packet.id);
		// Only a player of this session that has not come back yet, from the address it played from.
		if (std::memcmp(packet.instance, desc.instance, 16) != 0 || found == players.end() || packet.id == localId ||
			found->second.peer || found->second.address != peer->address.host)
		{
			enet_peer_disconnect_later(peer, 0);
			return;
		}
		found->second.peer = peer;
		found->second.port = peer->address.port;
		SetPeerPlayer(peer, packet.id);
		System(eNetSysPlayerBack, packet.id);
		SendAccept(peer, packet.id);
	}

	/** Tells a joining or returning client its id, the host's id, the description, the password and every player. */
	void SendAccept(ENetPeer* peer, u32 id)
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

	void AckReceived(u32 from, u32 messageId)
	{
		const auto found = awaitingAck.find(messageId);
		if (found != awaitingAck.end() && (found->second == from || found->second == NetAllPlayers))
		{
			awaitingAck.erase(found);
			ReportSendComplete(messageId, eNetOk);
		}
	}

	// ---- Client side ----

	void ClientPacket(ENetPeer* peer, const SNetPacket& packet)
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
			if (mode == eJoining)
			{
				joinResult = packet.reason >= eNetInvalidPassword && packet.reason <= eNetSessionFull
								 ? static_cast<ENetResult>(packet.reason)
								 : eNetNoSession;
				mode = eIdle;
				enet_peer_disconnect(hostPeer, 0);
				hostPeer = nullptr;
			}
			break;
		case ePacketAddPlayer:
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

	void Accepted(const SNetPacket& packet)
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

	/** The host went: the lowest surviving id hosts. */
	void HostLost()
	{
		const u32 oldHost = hostId;
		hostPeer = nullptr;
		players.erase(oldHost);
		desc.currentPlayers = static_cast<u32>(players.size());
		System(eNetSysDestroyPlayer, oldHost, NetPlayerServer);
		Elect();
	}

	void Elect()
	{
		if (players.empty())
		{
			mode = eIdle;
			System(eNetSysSessionLost, 0);
			return;
		}
		const u32 chosen = players.begin()->first;
		hostId = chosen;
		players[chosen].flags |= NetPlayerServer;
		migrationStart = NowMs();
		if (chosen == localId)
		{
			mode = eHost;
			for (auto& [id, info] : players)
			{
				nextId = std::max(nextId, id + 1);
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
			players.erase(chosen);
			Elect();
		}
	}

	// ---- Transport ----

	void Flush()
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
				ToClients(packet, 0, reliable);
			}
			else
			{
				SendPacket(PeerOf(message.to), packet, reliable);
			}
			if (message.flags & NetNotifyComplete)
			{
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

	void OnConnect(ENetPeer* peer)
	{
		enet_peer_timeout(peer, 0, std::max<u32>(config.timeoutMs / 2, 1), std::max<u32>(config.timeoutMs, 1));
		if (peer != hostPeer)
		{
			SetPeerPlayer(peer, 0);
			return;
		}
		SNetPacket hello;
		if (mode == eJoining)
		{
			hello.kind = ePacketJoin;
			std::memcpy(hello.instance, joinInstance, 16);
			hello.password = joinPassword;
			hello.name = joinName;
		}
		else
		{
			hello.kind = ePacketReconnect;
			std::memcpy(hello.instance, desc.instance, 16);
			hello.id = localId;
		}
		SendPacket(peer, hello, true);
	}

	void OnDisconnect(ENetPeer* peer)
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
			players[id].peer = nullptr;
			RemovePlayer(id);
		}
		std::erase_if(earlyReconnects, [peer](const auto& entry) { return entry.first == peer; });
	}

	void OnReceive(ENetPeer* peer, const ENetPacket* raw)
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

	/** A host's answer to an enumeration request from @p from, sent from the session's socket so that the asker
	 * learns the port to join at. Anything but a request for this application is ignored. */
	void AnswerSearch(const u8* data, size_t size, const ENetAddress& from)
	{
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

	/** A host listens on the search port of every address; several hosts of one machine share it. Without it the
	 * host is still found by a request to its session's port. */
	void OpenSearch()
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
		if (search == ENET_SOCKET_NULL || enet_socket_set_option(search, ENET_SOCKOPT_REUSEADDR, 1) != 0 ||
			enet_socket_bind(search, &any) != 0 || enet_socket_set_option(search, ENET_SOCKOPT_NONBLOCK, 1) != 0)
		{
			CloseSearch();
		}
	}

	void CloseSearch()
	{
		if (search != ENET_SOCKET_NULL)
		{
			enet_socket_destroy(search);
			search = ENET_SOCKET_NULL;
		}
	}

	/** Answers the requests waiting on the search port. */
	void PumpSearch()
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
			if (size <= 0)
			{
				break;
			}
			AnswerSearch(datagram, static_cast<size_t>(size), from);
		}
	}

	/** Enumeration datagrams, taken before ENet sees them. */
	int Intercept()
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
				packet.desc.hostPort = host->receivedAddress.port;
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

	void Pump(u32 waitMs)
	{
		ENetEvent event;
		u32 wait = waitMs;
		while (enet_host_service(host, &event, wait) > 0)
		{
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

	void CheckMigration()
	{
		if (mode != eHost || migrationStart == 0 || NowMs() - migrationStart < config.migrationMs)
		{
			return;
		}
		migrationStart = 0;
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
};

namespace
{
thread_local CNetContext::SState* InterceptingState = nullptr;

int ENET_CALLBACK InterceptDatagram(ENetHost*, ENetEvent*)
{
	return InterceptingState ? InterceptingState->Intercept() : 0;
}

/** Fills @p guid with random bytes. */
void MakeInstance(u8 guid[16])
{
	ssize_t got = getrandom(guid, 16, 0);
	if (got != 16)
	{
		const u64 now = NowMs();
		std::memcpy(guid, &now, sizeof(now));
	}
}
} // namespace

std::vector<SNetConnection> ListNetConnections()
{
	// The serial link is offered when a COM port's device opens as a terminal.
	return {{"TCP/IP", true}, {"IPX", false}, {"Modem", false}, {"Serial", !ListSerialPorts().empty()}};
}

std::unique_ptr<CNetContext> CNetContext::Create(const SNetConfig& config)
{
	if (!StartEnet())
	{
		return nullptr;
	}
	ENetAddress address{};
	if (enet_address_set_host_ip(&address, config.bindAddress.c_str()) != 0)
	{
		return nullptr;
	}
	address.port = config.port;
	ENetHost* host = enet_host_create(&address, MaxPeers, 2, 0, 0);
	if (!host)
	{
		return nullptr;
	}
	host->intercept = InterceptDatagram;
	std::unique_ptr<CNetContext> context(new CNetContext);
	context->state = std::make_unique<SState>();
	context->state->config = config;
	context->state->host = host;
	context->state->lossState = config.loss.seed;
	return context;
}

std::unique_ptr<CNetContext> CNetContext::CreateOnSerialLink(const SNetConfig& config,
															 std::unique_ptr<CSerialLink> link)
{
	if (!link)
	{
		return nullptr;
	}
	SNetConfig own = config;
	own.bindAddress = "127.0.0.1";
	own.port = 0;
	std::unique_ptr<CNetContext> context = Create(own);
	if (!context)
	{
		return nullptr;
	}
	auto bridge = std::make_unique<SSerialBridge>();
	bridge->link = std::move(link);
	if (!bridge->Open(context->Port()))
	{
		return nullptr;
	}
	context->state->bridge = std::move(bridge);
	return context;
}

CNetContext::~CNetContext()
{
	if (state)
	{
		state->CloseSearch();
	}
	if (state && state->host)
	{
		// An abrupt end: the others find out by the time-out, as when a machine goes down.
		enet_host_destroy(state->host);
	}
}

u16 CNetContext::Port() const
{
	return state->host->address.port;
}

u16 CNetContext::LinkPort() const
{
	return state->bridge ? state->bridge->own.port : 0;
}

bool CNetContext::LinkGood() const
{
	return state->bridge && !state->bridge->failed;
}

ENetResult CNetContext::Host(const SNetSessionDesc& desc, const std::string& password, const std::string& playerName)
{
	if (state->mode != SState::eIdle)
	{
		return eNetFailed;
	}
	state->desc = desc;
	MakeInstance(state->desc.instance);
	std::memcpy(state->desc.application, state->config.application, 16);
	state->desc.passwordRequired = password.empty() ? 0 : 1;
	state->password = password;
	state->localId = state->hostId = NetServerPlayer;
	state->nextId = NetServerPlayer + 1;
	state->players.clear();
	SState::SPlayerInfo& local = state->players[NetServerPlayer];
	local.flags = NetPlayerServer | NetPlayerLocal;
	local.name = playerName;
	state->desc.currentPlayers = 1;
	state->mode = SState::eHost;
	state->joinsOpen = true;
	state->OpenSearch();
	state->System(eNetSysCreatePlayer, NetServerPlayer, NetPlayerServer | NetPlayerLocal, playerName);
	return eNetOk;
}

ENetResult CNetContext::Join(const std::string& address, u16 port, const u8 instance[16], const std::string& password,
							 const std::string& playerName)
{
	SState& s = *state;
	const bool same = s.joinAddress == address && s.joinPort == port &&
					  std::memcmp(s.joinInstance, instance, 16) == 0 && s.joinPassword == password &&
					  s.joinName == playerName;
	if (s.mode == SState::eJoining && same)
	{
		return eNetConnecting;
	}
	if (same && s.joinResult != eNetConnecting && s.mode != SState::eHost)
	{
		const ENetResult result = s.joinResult;
		if (result != eNetOk)
		{
			s.joinAddress.clear();
		}
		return result;
	}
	if (s.mode != SState::eIdle)
	{
		return eNetFailed;
	}
	ENetAddress target{};
	if (enet_address_set_host(&target, address.c_str()) != 0)
	{
		return eNetNoSession;
	}
	target.port = port;
	s.hostPeer = enet_host_connect(s.host, &target, 2, 0);
	if (!s.hostPeer)
	{
		return eNetFailed;
	}
	enet_peer_timeout(s.hostPeer, 0, std::max<u32>(s.config.timeoutMs / 2, 1), std::max<u32>(s.config.timeoutMs, 1));
	s.joinAddress = address;
	s.joinPort = port;
	std::memcpy(s.joinInstance, instance, 16);
	s.joinPassword = password;
	s.joinName = playerName;
	s.joinResult = eNetConnecting;
	s.mode = SState::eJoining;
	return eNetConnecting;
}

std::vector<SNetSessionDesc> CNetContext::EnumSessions(const std::string& address, u16 port)
{
	SState& s = *state;
	ENetAddress target{};
	const bool broadcast = address.empty() && !s.bridge;
	if (broadcast && !s.broadcasting)
	{
		s.broadcasting = enet_socket_set_option(s.host->socket, ENET_SOCKOPT_BROADCAST, 1) == 0;
	}
	if (broadcast ? s.broadcasting && enet_address_set_host_ip(&target, s.config.broadcastAddress.c_str()) == 0
				  : enet_address_set_host(&target, address.c_str()) == 0)
	{
		target.port = port;
		u8 request[20];
		std::memcpy(request, EnumRequestMagic, 4);
		std::memcpy(request + 4, s.config.application, 16);
		ENetBuffer buffer;
		buffer.data = request;
		buffer.dataLength = sizeof(request);
		enet_socket_send(s.host->socket, &target, &buffer, 1);
	}
	return s.enumReplies;
}

void CNetContext::StopEnumSessions()
{
	state->enumReplies.clear();
}

void CNetContext::Close()
{
	SState& s = *state;
	if (s.mode == SState::eIdle)
	{
		return;
	}
	SNetPacket leave;
	leave.kind = ePacketLeave;
	if (s.mode == SState::eHost)
	{
		// The clients see the host go and choose a new one among themselves.
		for (auto& [id, info] : s.players)
		{
			if (info.peer)
			{
				enet_peer_disconnect(info.peer, 0);
			}
		}
	}
	else if (s.hostPeer)
	{
		s.SendPacket(s.hostPeer, leave, true);
		enet_peer_disconnect_later(s.hostPeer, 0);
	}
	enet_host_flush(s.host);
	s.ForgetSession();
}

u32 CNetContext::LocalPlayer() const
{
	return state->mode == SState::eIdle || state->mode == SState::eJoining ? 0 : state->localId;
}

u32 CNetContext::HostPlayer() const
{
	return state->mode == SState::eIdle || state->mode == SState::eJoining ? 0 : state->hostId;
}

bool CNetContext::IsHost() const
{
	return state->mode == SState::eHost;
}

std::vector<u32> CNetContext::Players() const
{
	std::vector<u32> ids;
	for (const auto& [id, info] : state->players)
	{
		ids.push_back(id);
	}
	return ids;
}

bool CNetContext::GetPlayerFlags(u32 player, u32& flags) const
{
	const auto found = state->players.find(player);
	if (found == state->players.end())
	{
		return false;
	}
	flags = found->second.flags;
	return true;
}

bool CNetContext::GetPlayerName(u32 player, std::string& name) const
{
	const auto found = state->players.find(player);
	if (found == state->players.end())
	{
		return false;
	}
	name = found->second.name;
	return true;
}

bool CNetContext::GetPlayerData(u32 player, std::vector<u8>& data) const
{
	const auto found = state->players.find(player);
	if (found == state->players.end())
	{
		return false;
	}
	data = found->second.data;
	return true;
}

ENetResult CNetContext::SetPlayerData(const void* data, u32 size)
{
	SState& s = *state;
	if (s.mode == SState::eIdle || s.mode == SState::eJoining)
	{
		return eNetNoPlayer;
	}
	const u8* bytes = static_cast<const u8*>(data);
	s.players[s.localId].data.assign(bytes, bytes + size);
	SNetPacket packet;
	packet.kind = ePacketPlayerData;
	packet.id = s.localId;
	packet.payload = s.players[s.localId].data;
	if (s.mode == SState::eHost)
	{
		s.ToClients(packet, 0, true);
	}
	else
	{
		s.SendPacket(s.hostPeer, packet, true);
	}
	s.System(eNetSysSetPlayerData, s.localId);
	return eNetOk;
}

ENetResult CNetContext::GetSessionDesc(SNetSessionDesc& desc) const
{
	if (state->mode == SState::eIdle || state->mode == SState::eJoining)
	{
		return eNetNoSession;
	}
	desc = state->desc;
	return eNetOk;
}

ENetResult CNetContext::SetSessionDesc(const SNetSessionDesc& desc)
{
	SState& s = *state;
	if (s.mode != SState::eHost)
	{
		return eNetFailed;
	}
	SNetSessionDesc changed = desc;
	std::memcpy(changed.instance, s.desc.instance, 16);
	std::memcpy(changed.application, s.desc.application, 16);
	changed.currentPlayers = static_cast<u32>(s.players.size());
	changed.passwordRequired = s.desc.passwordRequired;
	s.desc = changed;
	SNetPacket packet;
	packet.kind = ePacketDesc;
	packet.desc = changed;
	s.ToClients(packet, 0, true);
	return eNetOk;
}

void CNetContext::SetJoinsOpen(bool open)
{
	state->joinsOpen = open;
}

u32 CNetContext::Send(u32 to, const void* data, u32 size, u32 flags)
{
	SState& s = *state;
	if (s.mode == SState::eIdle || s.mode == SState::eJoining || (to != NetAllPlayers && !s.players.count(to)))
	{
		return 0;
	}
	const u32 id = s.nextMessageId++;
	if (s.nextMessageId == 0)
	{
		s.nextMessageId = 1;
	}
	const u8* bytes = static_cast<const u8*>(data);
	s.outgoing.push_back(SState::SOutgoing{id, to, flags, std::vector<u8>(bytes, bytes + size)});
	return id;
}

ENetResult CNetContext::DestroyPlayer(u32 player)
{
	SState& s = *state;
	if (s.mode != SState::eHost || player == s.localId || !s.players.count(player))
	{
		return eNetNoPlayer;
	}
	s.RemovePlayer(player);
	return eNetOk;
}

ENetResult CNetContext::CancelMessage(u32 messageId)
{
	auto& queue = state->outgoing;
	const auto found = std::find_if(queue.begin(), queue.end(),
									[messageId](const SState::SOutgoing& entry) { return entry.id == messageId; });
	if (found == queue.end())
	{
		return eNetNotPending;
	}
	queue.erase(found);
	return eNetOk;
}

ENetResult CNetContext::SendChat(u32 to, const std::string& text)
{
	SState& s = *state;
	if (s.mode == SState::eIdle || s.mode == SState::eJoining)
	{
		return eNetNoPlayer;
	}
	SNetPacket packet;
	packet.kind = ePacketChat;
	packet.from = s.localId;
	packet.to = to;
	packet.text = text;
	if (s.mode == SState::eHost)
	{
		if (to == NetAllPlayers)
		{
			s.ToClients(packet, 0, true);
		}
		else
		{
			s.SendPacket(s.PeerOf(to), packet, true);
		}
	}
	else
	{
		s.SendPacket(s.hostPeer, packet, true);
	}
	return eNetOk;
}

bool CNetContext::Receive(SNetMessage& message)
{
	if (state->inbox.empty())
	{
		return false;
	}
	message = std::move(state->inbox.front());
	state->inbox.pop_front();
	return true;
}

size_t CNetContext::Waiting() const
{
	return state->inbox.size();
}

void CNetContext::Service(u32 waitMs)
{
	SState& s = *state;
	InterceptingState = &s;
	s.Flush();
	if (s.bridge)
	{
		// The wait is on the context's socket only: the line is looked at before and after a short one.
		s.bridge->Pump();
		s.Pump(std::min<u32>(waitMs, 1));
		enet_host_flush(s.host);
		s.bridge->Pump();
	}
	else
	{
		s.Pump(waitMs);
	}
	s.PumpSearch();
	s.FlushHeldBack();
	s.CheckMigration();
	enet_host_flush(s.host);
	if (s.bridge)
	{
		s.bridge->Pump();
	}
	InterceptingState = nullptr;
}
