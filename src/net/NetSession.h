/** @file
 * The session of a network game: the state word, the player table, the lock-step turn engine (client and host
 * halves), chat, file transfers and host migration, over one `CNetContext` of the platform layer.
 *
 * Every turn is a fixed number of game ticks. A player's commands are queued (QueueNetworkMessage), sent to the host,
 * put by the host into a turn and executed by every peer at the end of that turn, in the same order. Most packets
 * travel unguaranteed; turn reports, freed-turn marks and resend requests make good what is lost.
 *
 * All state of one session lives in one `CNetSession`, so that tests run several peers in one process. Its
 * structures are guarded by its network semaphore: every public operation takes it, and the callbacks into
 * `CNetGameSide` run with it held, on the network thread (receive handlers, send step) or the game thread
 * (NetworkTick). The semaphore may be taken again by the thread that holds it, because the host's drop of a player
 * queues the player-left command through IssuePlayerLeft and QueueNetworkMessage.
 *
 * What a peer sends is always acted on as coming from the sender that the platform layer reports: turns, holds,
 * freed-turn marks, migration messages and chunks only from the current host (while the host is lost, only from the
 * host the layer announces), commands and reports only from players of the table with a slot.
 */
#pragma once

#include "net/NetMessages.h"
#include "platform/Net.h"

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

/** Bits of the session's state word (the low byte is the session state). */
enum : u32
{
	eNetClient = 0x1,
	eNetSession = 0x4,
	eNetGame = 0x8,
	eNetHolding = 0x200,
	eNetSync = 0x400,
	eNetHoldSent = 0x800,
	eNetPauseRequest = 0x1000,
	eNetPaused = 0x2000,
	eNetHostLost = 0x4000,
	eNetLobby = 0x8000,
};

/** Session states (the low byte of the state word). */
enum : u32
{
	eStateNone = 0,
	eStateConnecting = 2,
	eStateLobbyJoin = 3,
	eStateHostSetup = 4,
	eStateClientSetup = 5,
	eStateHostGame = 12,
	eStateClientGame = 13,
};

/** No slot: a player id that is not in the table. */
constexpr u8 NoSlot = 255;
/** A slot of the new host's SlotSequence that has not answered the migration yet. */
constexpr i32 SlotUnanswered = static_cast<i32>(0x80000000u);
/** The sequence of a client command that has not been sent yet. */
constexpr i32 SequenceUnsent = static_cast<i32>(0x80000000u);

/** What the session asks of the game it runs for. Called with the network semaphore held. */
class CConsole;

class CNetGameSide
{
public:
	virtual ~CNetGameSide() = default;
	/** Executes a delivered command of player slot @p slot. */
	virtual void ApplyNetworkMessage(const u8* data, u32 length, i32 slot) = 0;
	/** Host: queues the command that removes the player of @p slot at the same turn on every peer. */
	virtual void IssuePlayerLeft(i32 slot) = 0;
	/** After a network pause ended. */
	virtual void RefreshAfterNetworkPause() {}
	/** Moves the tick period by @p change per mille within @p limit per mille of the nominal one. */
	virtual void AdjustGameSpeed(i32 change, i32 limit) = 0;
	/** Ticks a second. */
	virtual u32 TickRate() = 0;
	/** Whole tick periods by which the game clock is late for its next tick. */
	virtual u32 LateTicks() { return 0; }
	/** The run event: false holds the game thread at the next tick, true lets it go on. */
	virtual void SetGameRunning(bool run) = 0;
	[[nodiscard]] virtual bool IsGameRunning() = 0;
	/** The clock re-sync: the game clock does not try to catch up time lost while it waited. */
	virtual void ResyncClock() {}
	/** The present time in 100-nanosecond units. */
	virtual u64 Now() = 0;
	/** A short wait that a stop ends early; @p ms milliseconds. */
	virtual void Wait(u32 ms) { (void)ms; }
	/** The host's notice that it waits for the player of @p slot ("translateWaitingForPlayer" with the name). */
	virtual std::string WaitingForPlayerLine(i32 slot) = 0;
	/** The lobby game's "/playi" line, once per game after three minutes of game time. */
	virtual void SendLobbyPlayLine() {}
	/** A transfer ended: @p status 1 received (complete) or sent, 0 failed. */
	virtual void TransferEnded(u32 transfer, i32 status) = 0;
};

/** One player of the session table. */
struct SNetworkPlayerEntry
{
	u32 id = 0;
	std::string name;
	u32 changed = 0;
	u64 timeStamp = 0;
	u8 slot = 0;
};

/** A queued command: a client's own (not yet in a turn) or, on the host, one waiting for a turn. */
struct SCommandEntry
{
	i32 sequence = 0;
	u8 slot = 0;
	std::vector<u8> data; ///< empty in a host's placeholder
	bool placeholder = false;
};

/** One record of a turn. */
struct STurnRecord
{
	i32 turn = 0; ///< host: the complement while waiting to be sent
	i32 sequence = 0;
	u8 slot = 0; ///< low four bits; the host counts sends in the high four
	u16 acknowledged = 0;
	std::vector<u8> data;
};

/** A file transfer, sending (host) or receiving (client). */
struct STransferRecord
{
	u32 id = 0;
	u32 messageInFlight = 0;
	i32 nextChunk = -1;
	u32 receiver = 0; ///< sender: 0 all, 1 the host, else a player id; receiver: 1
	std::string path; ///< the file read, or the temporary file written
	std::FILE* file = nullptr;

	STransferRecord() = default;
	STransferRecord(const STransferRecord&) = delete;
	STransferRecord& operator=(const STransferRecord&) = delete;
	~STransferRecord();
};

/** The network settings. */
struct SNetSettings
{
	u32 ticksPerTurn = 2;
	u32 keepAlive = 40;
	i32 up = 50, up1 = 300, down = -25, down1 = 200;
	u32 chunkLimit = 8191; ///< a chunk carries at most this + 1 bytes
};

class CNetSession
{
public:
	/** A session on @p context (not owned) for @p game (not owned). */
	CNetSession(CNetContext& context, CNetGameSide& game);
	~CNetSession();
	CNetSession(const CNetSession&) = delete;
	CNetSession& operator=(const CNetSession&) = delete;

	SNetSettings settings;

	// ---- Life of the session ----
	/** Starts the session on a context that hosts or has joined one: the local player, state 4 or 5. */
	int StartNetworkSession(bool host);
	/** Starts the game: slots by table order, the turn engine reset, state 12 or 13, holding. */
	void BeginNetworkGame();
	/** Leaves the session and forgets everything. */
	int ReleaseNetworkSession();
	/** Releases any session and starts afresh: the counters reset, state 0, a held game let go. */
	int ResetNetworkSession();
	/** The game mode changes to @p newMode: any mode but 2 (a network game) ends a session that runs. */
	void ShutdownNetworkSession(int newMode);
	/** Removes the player of table entry @p index (the local player: the whole session). */
	int RemoveNetworkPlayer(u32 index);
	/** Host on the set-up screen, at each publication: removes every player silent for 30 s (no data published since
	 * joining or since his last data). */
	void DropSilentPlayers();
	/** The published data of the player of table entry @p index; its size, 0 when none. */
	u32 GetNetworkPlayerData(u32 index, std::vector<u8>& data);
	/** Takes the changed flag of table entry @p index (set when that player's data arrived); 0 past the table. */
	u32 TakePlayerDataChanged(u32 index);
	/** Takes the players-changed flag (1 when the host removed a player or, on a client, the host's data changed). */
	u32 TakePlayersChanged();

	// ---- Driving ----
	/**
	 * One pass of the network thread: services the context (waiting up to @p waitMs), drains the received messages
	 * and, while a game runs, the send step. @p timedOut: the wait ended without news (forces a send). Answers the
	 * number of messages drained.
	 */
	u32 NetworkPass(u32 waitMs, bool timedOut = false);
	/**
	 * Starts the network thread, which makes the passes: it polls the context every millisecond (the context has no
	 * event another thread could wait on), at once when QueueNetworkMessage or SetNetworkTurnLength wake it, and
	 * forces a send when nothing arrived for a turn's time while the game stands waiting. Without it the owner
	 * calls NetworkPass. Answers false when it runs already.
	 */
	bool StartNetworkThread();
	/** Ends the network thread and waits for it. */
	void StopNetworkThread();
	/** The tick rate changed: the network thread takes the new wait time. */
	int SetNetworkTurnLength();
	/** The game thread's hook, once per game tick before the game's own tick. */
	void NetworkTick();

	// ---- The controller's calls ----
	int QueueNetworkMessage(const u8* data, u32 length);
	int SetNetworkPause(int pause);
	void SetNetTicksPerTurn(u32 ticks);
	void SetNetKeepAliveInterval(u32 ticks);
	/**
	 * Registers the console variables of this session on @p console, in this order, stopping at the first name that
	 * is registered already: "Network.Sync" (the synchronisation bit of the state word, 0 or 1), "Network.Up",
	 * "Network.Down", "Network.Up1", "Network.Down1" (the speed nudges, per mille). The console touches them under
	 * the world lock, as every console variable. Answers the number registered.
	 */
	int RegisterNetworkVariables(CConsole& console);

	// ---- Chat ----
	/** Sends @p line to the slots of @p mask; the echo (or the line) goes to the local queue. 1 when all sends went. */
	int SendChatMessage(const std::string& line, const std::string* echo, u16 mask);
	/** The local player's line: "name: text", or with the slot's colour when @p coloured. */
	std::string FormatOwnChatLine(const std::string& name, const std::string& text, bool coloured, u32 colour) const;
	/** Moves the queued lines into @p lines. */
	int TakeChatLines(std::vector<std::string>& lines);

	// ---- Data transfer ----
	/** Host: a held transfer of the file at @p path to @p receiverIndex (< 0 all, 0 the host, else a table entry);
	 * its id, or -1 when the file does not open. */
	i32 StartFileSend(const std::string& path, i32 receiverIndex);
	/** Lets a held transfer go. */
	int ReleaseTransfer(u32 id);
	/** Client: receives transfer @p id into a new numbered file in @p folder; -1 when it cannot be made. */
	i32 StartFileReceive(u32 id, const std::string& folder);
	/** Takes back a transfer whose chunk in flight could be cancelled, or that has not started. */
	int CancelPendingSend(u32 id);
	/** The path a receiving transfer writes (empty when there is none). */
	[[nodiscard]] std::string TransferPath(u32 id);

	// ---- Player data and the session name ----
	int SetLocalPlayerData(const void* data, u32 size);
	u32 GetServerPlayerData(std::vector<u8>& data);
	/** Client: how often the host's player data arrived, also when it published the same data again (a sign of
	 * life). */
	[[nodiscard]] u32 HostDataArrivals();
	int SetSessionNameData(const u8* bytes, u32 length);
	u32 GetSessionNameData(u8* buffer, u32 size);
	/** The session's description as this peer knows it; false outside a session. */
	bool GetSessionDesc(SNetSessionDesc& desc);

	// ---- Reading the state (tests, screens) ----
	[[nodiscard]] u32 Flags();
	[[nodiscard]] u32 LocalPlayer();
	[[nodiscard]] u32 HostPlayerId();
	[[nodiscard]] u8 LocalSlot();
	[[nodiscard]] u16 AbsentSlots();
	[[nodiscard]] std::vector<SNetworkPlayerEntry> PlayerTable();

	/** Handles one received packet (after the sender checks); exposed for the forged-packet tests and fuzzing. */
	void ReceivePacket(const u8* bytes, u32 size, u32 sender);
	/** Handles one system message; exposed for tests. */
	void ReceiveSystem(const SNetMessage& message);

	struct SHandlers;

private:
	friend struct SNetSessionAccess;
	CNetContext& net;
	CNetGameSide& game;
	std::recursive_mutex semaphore;
	std::thread networkThread;
	std::mutex wakeMutex;
	std::condition_variable wakeEvent;
	bool wakeSet = false;
	bool stopThread = false;
	void NetworkThread();
	void Wake();
	const SHandlers* handlers = nullptr;

	u32 flags = 0;
	u32 localPlayer = 0;
	u32 hostPlayer = 0;
	u16 absentMask = 0;
	u8 oldHostSlot = NoSlot;
	std::vector<SNetworkPlayerEntry> table;
	u32 playersChanged = 0;
	u64 hostDataTime = 0;
	u32 hostDataArrivals = 0;

	i32 sendCountdown = 0x7FFFFFFF;
	i32 turnTicksLeft = 2;
	i32 nextSequence = 0;
	i32 currentTurn = 0;
	i32 nextDelivery = 0;
	i32 slotSequence[16] = {};
	std::vector<SCommandEntry> commandQueue;
	std::vector<STurnRecord> turnList;
	u64 waitStartTime = 0;
	u64 lastSendTime = 0;
	i32 migrationTurn = 0; ///< the new host's restart turn, told again to clients that reconnect late
	/** The slot whose command is being executed (DeliverCommand), else -1. */
	i32 deliveringSlot = -1;
	/** The slot whose pause command began the pause in force (or the last one), -1 when none did: the host ends a
	 * pause at a client's request only when it comes from this slot. */
	i32 pauserSlot = -1;

	std::vector<std::string> chatLines;
	std::vector<std::unique_ptr<STransferRecord>> transfers;
	std::vector<std::pair<u32, std::string>> completedPaths;

	// Common steps.
	u8 SlotOf(u32 player) const;
	u32 PlayerOfSlot(u8 slot) const;
	bool LocalIsClient() const { return (flags & eNetClient) != 0; }
	bool AllAcknowledged() const;
	void PacketStep();
	void SendStatus(u32 to, u32 subKind, u32 turn);
	void QueueChatLine(const std::string& line);
	/** After a host change: the line that names the new host, for this machine's players. */
	void TellNewHost();
	void ChatReceived(const SNetMessage& message);
	i32 LookAheadEnd(bool capped) const;
	i32 RestartTurn() const;
	/** Executes the command @p record of a turn, remembered as coming from its slot while it runs. */
	void DeliverCommand(const STurnRecord& record);
	/** A host that leaves a running game: serves the others until each has run every turn it ran (bounded). */
	void HandOverRunTurns();
	void RemovePlayerEntry(u32 id);
	/** Adds player @p id at the table's end, seated behind the others; false in a running game or when he is known. */
	bool AddJoinedPlayer(u32 id, const std::string& name);
	/** Before the game: every player's slot is his place in the table (join order), on every peer alike. */
	void RenumberSetupSlots();
	void InstallHandlers(bool host);

	// Client half.
	i32 ClientReceive(const SMessageView& message, u32 sender);
	void ClientSystemMessage(const SNetMessage& message);
	bool BuildClientPacket(std::vector<u8>& buffer);
	void ClientTickCheck();
	void NetClientTurnStep();
	bool TakeTurnGroup(const SMessageView& message);

	// Host half.
	i32 HostReceive(const SMessageView& message, u32 sender);
	void HostSystemMessage(const SNetMessage& message);
	bool BuildHostPacket(std::vector<u8>& buffer);
	void HostTickCheck();
	void CollectTurn();
	void NetHostTurnStep();
	i32 DropLaggingPlayer(u8 slot);
	void TakeCommandGroup(u8 slot, i32 sequence, const std::vector<SCommandView>& records);
	void AcknowledgeUpTo(u8 slot, i32 turn);
	void RemoveCompleteRecords();

	// Migration.
	/** The first turn from @p from on of which this client holds no record (its list runs without a gap to it). */
	i32 HeldTurnsEnd(i32 from) const;
	int TakeOverAsHost();
	int ResyncWithNewHost(i32 restart);
	int HandleResyncReply(const u8* data, u32 length, u8 slot);
	void ReturnToQueue(std::vector<STurnRecord>& records);
	void RenumberQueue();
	void FinishMigrationIfAnswered();

	// Transfers.
	STransferRecord* FindTransfer(u32 id);
	STransferRecord* PickNextTransfer();
	i32 SendNextChunk(STransferRecord& record);
	void PumpTransfers();
	void RemoveTransfer(STransferRecord* record);
	void TransferSendComplete(u32 messageId, i32 status);
	void ReceiveChunk(const SChunkView& chunk);
};

/** EncodeSessionBytes: each byte as two capital letters, low four bits first. */
std::string EncodeSessionBytes(const u8* bytes, u32 length);
/** DecodeSessionBytes: at most @p size bytes; an odd last letter is ignored; answers the count. */
u32 DecodeSessionBytes(const std::string& text, u8* buffer, u32 size);
/**
 * A received chat line as the screens show it. A line that begins with its real sender's name as the session knows
 * it, in the form FormatOwnChatLine writes (plain, or behind a colour tag), is kept; any other line is shown behind
 * that name with its tags written out, so that no peer can speak in another's name.
 */
std::string ReceivedChatLine(const std::string& senderName, const std::string& text);
/** The network thread's wait in milliseconds: ticks per turn x 1000 / tick rate. */
u32 NetworkWaitMs(u32 ticksPerTurn, u32 tickRate);
