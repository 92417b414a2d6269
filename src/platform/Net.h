/** @file
 * The `net` layer: game sessions between peers over UDP, on ENet.
 *
 * A session has one host, whose player is the server player (id 1); every other peer joins it and gets the next
 * free id. Clients talk only to the host: what a client sends to another client travels through the host, which sets
 * the real sender on the way, so a receiver learns the sender from the layer and never from a message body. Sends are
 * guaranteed (reliable, in order) or not (may be lost, doubled or reordered); a guaranteed send can ask for a
 * send-complete notice, which comes when the receiver has taken it. Players publish player data; every peer keeps
 * every player's and hears of changes. Sessions are found by an enumeration datagram: directed to a host, or
 * broadcast on the local network when no address is given. Every host listens for it on the search port, shared by
 * all hosts of a machine, and answers from its session's own port, which may be any; a password is checked on the
 * host and never travels in an enumeration reply. When the
 * host goes, the surviving player of the lowest id becomes the host and the others connect to it.
 *
 * Everything lives in one `CNetContext`, so that tests run several peers in one process. A context is not locked:
 * its owner calls it from one thread at a time (the network thread, under the network semaphore).
 */
#pragma once

#include "platform/Types.h"

#include <memory>
#include <string>
#include <vector>

/** The server player's id: the host's player. */
constexpr u32 NetServerPlayer = 1;
/** Send to every other player. */
constexpr u32 NetAllPlayers = 0;

/** Send flags. */
constexpr u32 NetGuaranteed = 0x1;
constexpr u32 NetNotifyComplete = 0x2;

/** Player flags. */
constexpr u32 NetPlayerServer = 0x1;
constexpr u32 NetPlayerLocal = 0x2;

/** Results of the session operations. */
enum ENetResult : i32
{
	eNetOk = 0,
	eNetConnecting = 1,      ///< not yet: call again after servicing the context
	eNetInvalidPassword = 2, ///< the host refused the password
	eNetNoSession = 3,       ///< no such session, or it refused the join
	eNetSessionFull = 4,
	eNetNotPending = 5, ///< a cancel came too late: the message is on its way
	eNetNoPlayer = 6,
	eNetFailed = 7,
	eNetDifferentGame = 8, ///< the host refused: its join check (program version, data) differs from this one's
};

/** Kinds of system messages (sender 0). */
enum ENetSystem : u32
{
	eNetSysNone = 0,
	eNetSysCreatePlayer = 1,  ///< player joined (player, flags, text = name)
	eNetSysDestroyPlayer = 2, ///< player left (player, flags)
	eNetSysSetPlayerData = 3, ///< player changed its data (player)
	eNetSysChat = 4,          ///< chat (player = sender, text)
	eNetSysSendComplete = 5,  ///< a send asking for it completed (messageId, status eNetOk or eNetFailed)
	eNetSysHost = 6,          ///< this peer has become the host
	eNetSysSessionLost = 7,   ///< the session is gone (the host left and no migration was possible)
	eNetSysPlayerBack = 8,    ///< new host: a player reconnected after the host change (player)
	eNetSysJoinRefused = 9,   ///< host: a join was refused for its join check (text = name, a newline, its check)
};

/** A session as enumeration reports it and as the host describes it. */
struct SNetSessionDesc
{
	u8 instance[16] = {};    ///< made by the host when it creates the session
	u8 application[16] = {}; ///< the game's; enumeration lists only sessions of the same application
	std::string name;        ///< at most 1,024 bytes; the set-up screens encode bytes in it
	u32 maxPlayers = 16;
	u32 currentPlayers = 0;
	u32 user[2] = {};
	u8 passwordRequired = 0;
	/** Where an enumeration heard the session: the host's address and session port, to join it at (not sent). */
	std::string hostAddress;
	u16 hostPort = 0;
};

/** One received message. From 0: a system message of kind `system`. */
struct SNetMessage
{
	u32 from = 0;
	u32 to = 0;
	ENetSystem system = eNetSysNone;
	u32 player = 0;
	u32 playerFlags = 0;
	u32 messageId = 0;
	i32 status = eNetOk;
	std::string text;
	std::vector<u8> data;
};

/** Lossy transport for tests: what happens to unguaranteed packets, per mille, from a seeded generator. */
struct SNetLoss
{
	u32 seed = 0;
	u16 dropPerMille = 0;
	u16 duplicatePerMille = 0;
	u16 reorderPerMille = 0;
};

/** How a context is made. */
struct SNetConfig
{
	std::string bindAddress = "0.0.0.0";
	u16 port = 0;            ///< 0: an ephemeral port
	u32 timeoutMs = 10000;   ///< a silent peer is dropped after this long
	u32 migrationMs = 10000; ///< after a host change, players that have not come back by then are dropped
	u8 application[16] = {};
	SNetLoss loss;
	/** A host listens here, on every address, for the enumeration of the players who search (0: it does not). */
	u16 searchPort = 0;
	/** Where an enumeration without an address goes: the local network's broadcast address. */
	std::string broadcastAddress = "255.255.255.255";
	/**
	 * What a machine must match to join: a text naming the program's version and its data (the net layer's game
	 * check). A joining machine sends its own with the join; a host refuses a join whose text differs from its own with
	 * eNetDifferentGame and tells its own side through eNetSysJoinRefused. Empty on both: nothing to tell apart.
	 */
	std::string joinCheck;
};

/** The connections the connection screen offers and whether each is available here. */
struct SNetConnection
{
	const char* name;
	bool available;
};
/** TCP/IP (UDP sessions), IPX, modem and serial link, in that order; the serial link when a COM port opens
 * (ListSerialPorts). */
std::vector<SNetConnection> ListNetConnections();

class CSerialLink;

class CNetContext
{
public:
	/** A context on its own socket; null when the socket could not be opened. */
	static std::unique_ptr<CNetContext> Create(const SNetConfig& config);
	/**
	 * A context whose sessions travel over @p link, a cable to one other machine: the context's own socket is bound
	 * on the loopback address, and a bridge carries each datagram between it and the line, one frame each (the
	 * line's damaged frames are lost datagrams, which the session's transport sends again). The other machine is
	 * enumerated and joined at 127.0.0.1 : LinkPort(). The bridge passes on only what this context's socket sends.
	 * Null when @p link is null or a socket could not be opened.
	 */
	static std::unique_ptr<CNetContext> CreateOnSerialLink(const SNetConfig& config, std::unique_ptr<CSerialLink> link);
	~CNetContext();
	CNetContext(const CNetContext&) = delete;
	CNetContext& operator=(const CNetContext&) = delete;

	/** The local port. */
	[[nodiscard]] u16 Port() const;
	/** A context on a serial link: the port at which the machine at the other end is reached; 0 for others. */
	[[nodiscard]] u16 LinkPort() const;
	/** A context on a serial link: false once the line has failed (the device went away). */
	[[nodiscard]] bool LinkGood() const;

	/** After a join refused with eNetDifferentGame: the host's join check. */
	[[nodiscard]] std::string RefusingHostCheck() const;

	/** Creates a session (its instance is made here) and the local server player @p playerName. */
	ENetResult Host(const SNetSessionDesc& desc, const std::string& password, const std::string& playerName);
	/**
	 * Joins the session @p instance of the host at @p address : @p port as @p playerName. eNetConnecting until the
	 * host answered (service the context and call again with the same arguments); then eNetOk,
	 * eNetInvalidPassword, eNetSessionFull or eNetNoSession.
	 */
	ENetResult Join(const std::string& address, u16 port, const u8 instance[16], const std::string& password,
					const std::string& playerName);
	/**
	 * Asks the host at @p address : @p port for its sessions, or, with an empty @p address, every host of the local
	 * network whose search port is @p port (a broadcast to the configured broadcast address). It does not wait: the
	 * answers arrive while the context is serviced, and each call answers the sessions heard of so far (the latest
	 * description of each, with the address and port it is joined at) and asks again. StopEnumSessions forgets them.
	 */
	std::vector<SNetSessionDesc> EnumSessions(const std::string& address, u16 port);
	void StopEnumSessions();
	/** Leaves the session (the others hear of it) and forgets it. */
	void Close();

	/** The local player's id; 0 outside a session. */
	[[nodiscard]] u32 LocalPlayer() const;
	/** The current host's player id; 0 outside a session. */
	[[nodiscard]] u32 HostPlayer() const;
	[[nodiscard]] bool IsHost() const;
	/** Ids of the players in the session, ascending. */
	[[nodiscard]] std::vector<u32> Players() const;
	/** False when @p player is not in the session. */
	bool GetPlayerFlags(u32 player, u32& flags) const;
	bool GetPlayerName(u32 player, std::string& name) const;
	bool GetPlayerData(u32 player, std::vector<u8>& data) const;
	/** Publishes the local player's data (guaranteed); every peer gets eNetSysSetPlayerData. */
	ENetResult SetPlayerData(const void* data, u32 size);
	/** The session's description as this peer knows it. */
	ENetResult GetSessionDesc(SNetSessionDesc& desc) const;
	/** Host only: changes the description (instance and application stay); the clients get it. */
	ENetResult SetSessionDesc(const SNetSessionDesc& desc);

	/**
	 * Whether newcomers may join (they may, in a new session). A peer that closes it refuses every join with
	 * eNetNoSession while it hosts; every peer of a running game closes it, so that a new host after a host change
	 * refuses them as well.
	 */
	void SetJoinsOpen(bool open);

	/** Host only: removes @p player from the session (every peer hears of it). */
	ENetResult DestroyPlayer(u32 player);

	/** Sends @p size bytes to @p to (a player or NetAllPlayers) with @p flags. Answers the message id, 0 when refused.
	 */
	u32 Send(u32 to, const void* data, u32 size, u32 flags);
	/** Takes back a send that has not been handed to the transport yet. */
	ENetResult CancelMessage(u32 messageId);
	/** Sends a chat line (guaranteed); the receivers get eNetSysChat. */
	ENetResult SendChat(u32 to, const std::string& text);

	/** Takes the next received message; false when none waits. */
	bool Receive(SNetMessage& message);
	/** Messages waiting. */
	[[nodiscard]] size_t Waiting() const;
	/** Moves packets: sends what was queued, takes in what arrived, waiting up to @p waitMs for traffic. */
	void Service(u32 waitMs);

	struct SState;

private:
	CNetContext() = default;
	std::unique_ptr<SState> state;
};

/** Kinds of session packets. */
enum ENetPacketKind : u8
{
	ePacketJoin = 1,         ///< client -> host: instance, password, name
	ePacketAccept = 2,       ///< host -> client: its id, the host's id, the description, the password, every player
	ePacketRefuse = 3,       ///< host -> client: an ENetResult
	ePacketAddPlayer = 4,    ///< host -> clients: a player joined
	ePacketRemovePlayer = 5, ///< host -> clients: a player left
	ePacketData = 6,         ///< a message; the host sets the sender when it passes one on
	ePacketAck = 7,          ///< the receiver took a guaranteed message that asked for completion
	ePacketPlayerData = 8,   ///< a player's data; the host sets the player when it passes it on
	ePacketDesc = 9,         ///< host -> clients: the session's description
	ePacketChat = 10,        ///< a chat line; the host sets the sender
	ePacketReconnect = 11,   ///< client -> new host after a host change: instance and the client's id
	ePacketLeave = 12,       ///< the sender leaves
};

/** A decoded session packet (the peers' wire form); exposed for the fuzz target and the tests. */
struct SNetPacket
{
	u8 kind = 0;
	u32 id = 0, from = 0, to = 0, flags = 0, messageId = 0, reason = 0;
	u8 instance[16] = {};
	std::string password, name, text;
	std::vector<u8> payload;
	SNetSessionDesc desc;
	struct SPlayer
	{
		u32 id, flags, address;
		u16 port;
		std::string name;
		std::vector<u8> data;
	};
	std::vector<SPlayer> players;
};
/** Decodes one packet; false for anything malformed (every length and count is checked against the bytes). */
[[nodiscard]] bool ParseNetPacket(const u8* bytes, size_t size, SNetPacket& packet);
/** Encodes a packet of kind `packet.kind`. */
[[nodiscard]] std::vector<u8> EncodeNetPacket(const SNetPacket& packet);
