/*
 * Drives game sessions over one ENet host. Each call works on the context's shared SState, whose
 * mode decides what is allowed: many operations are refused while it is idle or still joining.
 * Send only queues a message, and Join and EnumSessions only start an exchange; the owner must
 * keep calling Service, which flushes the queue, takes in packets and checks the migration. What
 * has arrived is then fetched with Receive, or by calling Join or EnumSessions again. On a serial
 * link, Service also pumps a bridge between the line and the context's socket.
 */
#include "platform/Net.h"

#include "platform/NetState.h"
#include "platform/SerialLink.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <enet/enet.h>
#include <mutex>
#include <sys/random.h>

namespace
{
// Size of ENet's peer table for one context. An outgoing connection made by Join takes a slot from
// it too.
constexpr size_t MaxPeers = 64;
/** How long a host that leaves serves its connections so that their ends reach the clients (milliseconds). */
constexpr int HostLeaveMs = 1000;

/** ENet's global set-up, once for the process. */
bool StartEnet()
{
	// Later callers get the first call's result, so a failed set-up is not tried again.
	static std::once_flag once;
	static bool started = false;
	std::call_once(once,
				   []
				   {
					   started = enet_initialize() == 0;
					   if (started)
					   {
						   // Registered only after a successful set-up, since the two ENet calls
						   // must pair.
						   std::atexit(enet_deinitialize);
					   }
				   });
	return started;
}

// ENet's intercept callback is given no context pointer of ours, so Service leaves its state here
// while it runs. One variable per thread keeps contexts serviced on different threads apart.
thread_local CNetContext::SState* InterceptingState = nullptr;

// Answering 0 tells ENet to process the datagram as its own; that is the answer whenever no
// Service call is running on this thread.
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
	// Takes a numeric address only; no name is looked up here, unlike the host address in Join.
	if (enet_address_set_host_ip(&address, config.bindAddress.c_str()) != 0)
	{
		return nullptr;
	}
	address.port = config.port;
	// Two channels per connection, as Join also asks for; the two zeros set no bandwidth limit.
	ENetHost* host = enet_host_create(&address, MaxPeers, 2, 0, 0);
	if (!host)
	{
		return nullptr;
	}
	// Lets the state see each datagram on this socket before ENet does, so that datagrams outside
	// ENet's protocol can share the session's port.
	host->intercept = InterceptDatagram;
	std::unique_ptr<CNetContext> context(new CNetContext);
	context->state = std::make_unique<SState>();
	context->state->config = config;
	context->state->host = host;
	context->state->lossState = config.loss.seed;
	return context;
}

// The context is made first because the bridge has to know its port. If the bridge cannot open,
// the context is destroyed again on return.
std::unique_ptr<CNetContext> CNetContext::CreateOnSerialLink(const SNetConfig& config,
															 std::unique_ptr<CSerialLink> link)
{
	if (!link)
	{
		return nullptr;
	}
	SNetConfig own = config;
	// The socket talks only to the bridge on the same machine, so it is bound to the loopback
	// address whatever the caller configured. Port 0 lets the system pick a free one.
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
	// ENet reads the bound address back from the socket, so this is the real port even when the
	// configured one was 0.
	return state->host->address.port;
}

u16 CNetContext::LinkPort() const
{
	return state->bridge ? state->bridge->own.port : 0;
}

bool CNetContext::LinkGood() const
{
	// Also false for a context that has no bridge at all.
	return state->bridge && !state->bridge->failed;
}

// Works only from the idle mode. The instance, application, password flag and player count in the
// caller's description are replaced by the layer's own values; the rest is kept.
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
	// The host's player is 1, so the ids for newcomers start at 2.
	state->nextId = NetServerPlayer + 1;
	state->players.clear();
	SState::SPlayerInfo& local = state->players[NetServerPlayer];
	local.flags = NetPlayerServer | NetPlayerLocal;
	local.name = playerName;
	state->desc.currentPlayers = 1;
	state->mode = SState::eHost;
	state->joinsOpen = true;
	state->OpenSearch();
	// The host hears of its own player through the inbox, as it does of system events in general.
	state->System(eNetSysCreatePlayer, NetServerPlayer, NetPlayerServer | NetPlayerLocal, playerName);
	return eNetOk;
}

std::string CNetContext::RefusingHostCheck() const
{
	return state->refusedCheck;
}

// Made to be polled: the five arguments identify the attempt. The first call starts the connection
// and stores them; equal calls answer eNetConnecting until servicing has settled joinResult, then
// give that result. Different arguments during an attempt get eNetFailed.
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
	// The attempt is settled. A host is left out, so an old eNetOk from an earlier join cannot be
	// answered while hosting; that call falls through to eNetFailed.
	if (same && s.joinResult != eNetConnecting && s.mode != SState::eHost)
	{
		const ENetResult result = s.joinResult;
		if (result != eNetOk)
		{
			// A failure is reported once. With the address cleared, the next equal call no longer
			// matches and can start a new attempt, while a success stays stored and is answered
			// again.
			s.joinAddress.clear();
		}
		return result;
	}
	if (s.mode != SState::eIdle)
	{
		return eNetFailed;
	}
	ENetAddress target{};
	// This may look up a host name, and the call blocks for as long as that takes.
	if (enet_address_set_host(&target, address.c_str()) != 0)
	{
		return eNetNoSession;
	}
	target.port = port;
	// Null when all peer slots are in use. The handshake itself proceeds only while the context is
	// serviced.
	s.hostPeer = enet_host_connect(s.host, &target, 2, 0);
	if (!s.hostPeer)
	{
		return eNetFailed;
	}
	// ENet reads a 0 here as its own default, hence the lower bound of 1; the first 0 asks for
	// that default on purpose. A timeoutMs of 10000 gives a minimum of 5000 and a maximum of
	// 10000.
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
	// The system refuses broadcasts from a socket without this option. It is set at the first need
	// and tried again on a later call if it failed.
	if (broadcast && !s.broadcasting)
	{
		s.broadcasting = enet_socket_set_option(s.host->socket, ENET_SOCKOPT_BROADCAST, 1) == 0;
	}
	// When no target address can be formed, nothing is sent and no error is reported; the caller
	// still gets the sessions heard of so far.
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
		// Sent past ENet, straight on the session's socket, so it is neither acknowledged nor
		// repeated. A lost request is made up for by the next call.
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
	// Collected before ForgetSession, for the wait at the end. The pointers stay valid because
	// ENet keeps its peers in the host's table until the host is destroyed.
	std::vector<ENetPeer*> leaving;
	if (s.mode == SState::eHost)
	{
		// The clients see the host go and choose a new one among themselves; what the host queued for them before
		// (its last turns, which it has already run) reaches them first.
		for (auto& [id, info] : s.players)
		{
			if (info.peer)
			{
				enet_peer_disconnect_later(info.peer, 0);
				leaving.push_back(info.peer);
			}
		}
	}
	else if (s.hostPeer)
	{
		// A leaving client does not wait: it queues its notice and the disconnect behind it,
		// flushes once, and the loop below ends at once because the list is empty.
		s.SendPacket(s.hostPeer, leave, true);
		enet_peer_disconnect_later(s.hostPeer, 0);
	}
	enet_host_flush(s.host);
	s.ForgetSession();
	// A connection ends only once its queue has gone and its end been sent, which takes servicing. Without it the
	// clients would each find the host gone when their own connection timed out, seconds apart, and the new host
	// would wait for the late ones only for the migration's time. A short while at most: a client that does not
	// answer finds out by its time-out.
	const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(HostLeaveMs);
	while (std::any_of(leaving.begin(), leaving.end(),
					   [](const ENetPeer* peer) { return peer->state != ENET_PEER_STATE_DISCONNECTED; }) &&
		   std::chrono::steady_clock::now() < until)
	{
		// Short slices let the loop notice soon that the last peer is gone or that the time is up.
		Service(5);
	}
}

u32 CNetContext::LocalPlayer() const
{
	// While joining, the host has not yet given this peer an id, so the answer is 0 as in the idle
	// mode.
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

// Like the two getters below, leaves the output argument untouched when the player is unknown.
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
	// The local copy changes first and the packet is built from it. A host then sends to its
	// clients directly; a client sends to the host, which passes it on.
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
	// These four fields belong to the layer, whatever the caller filled in: with three players in
	// the session, the clients are told 3 even if the caller wrote 0.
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

// Copies the bytes into the outgoing queue, so the caller's buffer is free on return. Nothing is
// sent before the next Service.
u32 CNetContext::Send(u32 to, const void* data, u32 size, u32 flags)
{
	SState& s = *state;
	if (s.mode == SState::eIdle || s.mode == SState::eJoining || (to != NetAllPlayers && !s.players.count(to)))
	{
		return 0;
	}
	const u32 id = s.nextMessageId++;
	// Id 0 means a refused send, so when the counter wraps after 0xFFFFFFFF it goes on at 1.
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
	// The host cannot remove its own player this way; Close ends the session.
	if (s.mode != SState::eHost || player == s.localId || !s.players.count(player))
	{
		return eNetNoPlayer;
	}
	s.RemovePlayer(player);
	return eNetOk;
}

// Finds a message only between its Send and the Service call that flushes the queue.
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

// Bypasses the outgoing queue that Send uses, so a chat line has no message id and cannot be
// cancelled.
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
	// First, so that messages queued since the last call leave in this round, before any waiting.
	s.Flush();
	if (s.bridge)
	{
		// The wait is on the context's socket only: the line is looked at before and after a short one.
		s.bridge->Pump();
		s.Pump(std::min<u32>(waitMs, 1));
		// Pushes out the answers to what was just received, so that the second bridge pump can put
		// them on the line within the same call.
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
	// Sends what the search, the held-back packets and the migration check have just produced; on
	// a serial link the last pump then carries it to the line.
	enet_host_flush(s.host);
	if (s.bridge)
	{
		s.bridge->Pump();
	}
	// The callback must not keep a pointer to a state that may be destroyed before the next call
	// on this thread.
	InterceptingState = nullptr;
}
