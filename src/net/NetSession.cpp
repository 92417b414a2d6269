#include "net/NetSession.h"

#include "base/Console.h"
#include "base/ConsoleCommand.h"
#include "base/CountedString.h"
#include "base/TranslationTable.h"
#include "net/LobbyText.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <chrono>
#include <cstdio>

/** The seven operations that differ between host and client; migration exchanges them at run time. */
struct CNetSession::SHandlers
{
	i32 (CNetSession::*dropPlayer)(u8 slot);
	void (CNetSession::*onTick)();
	void (CNetSession::*turnStep)();
	void (CNetSession::*beforeTurnStep)();
	bool (CNetSession::*buildPacket)(std::vector<u8>& buffer);
	i32 (CNetSession::*onGameMessage)(const SMessageView& message, u32 sender);
	void (CNetSession::*onSystemMessage)(const SNetMessage& message);
};

namespace
{
/** 0.1 s and 5 s in 100-nanosecond units. */
constexpr u64 MinimumSendGap = 1000000;
constexpr u64 HoldingSendGap = 50000000;
} // namespace

void CNetSession::InstallHandlers(bool host)
{
	static const SHandlers hostSet{&CNetSession::DropLaggingPlayer, &CNetSession::HostTickCheck,
								   &CNetSession::NetHostTurnStep,   &CNetSession::CollectTurn,
								   &CNetSession::BuildHostPacket,   &CNetSession::HostReceive,
								   &CNetSession::HostSystemMessage};
	// The client's DropPlayer and BeforeTurnStep do nothing (a null DropPlayer answers 1).
	static const SHandlers clientSet{nullptr,
									 &CNetSession::ClientTickCheck,
									 &CNetSession::NetClientTurnStep,
									 nullptr,
									 &CNetSession::BuildClientPacket,
									 &CNetSession::ClientReceive,
									 &CNetSession::ClientSystemMessage};
	handlers = host ? &hostSet : &clientSet;
}

CNetSession::CNetSession(CNetContext& context, CNetGameSide& side) : net(context), game(side) {}

CNetSession::~CNetSession()
{
	StopNetworkThread();
	ReleaseNetworkSession();
}

int CNetSession::StartNetworkSession(bool host)
{
	std::lock_guard lock(semaphore);
	InstallHandlers(host);
	localPlayer = net.LocalPlayer();
	hostPlayer = NetServerPlayer;
	if (localPlayer == 0 || host != net.IsHost())
	{
		return 0;
	}
	flags = (flags & ~0xFFu) | (host ? eStateHostSetup : eStateClientSetup);
	table.clear();
	for (u32 id : net.Players())
	{
		std::string name;
		(void)net.GetPlayerName(id, name);
		(void)AddJoinedPlayer(id, name);
	}
	return 1;
}

bool CNetSession::AddJoinedPlayer(u32 id, const std::string& name)
{
	// No seat in a running game; a known player keeps his.
	if ((flags & eNetGame) ||
		std::any_of(table.begin(), table.end(), [id](const auto& entry) { return entry.id == id; }))
	{
		return false;
	}
	// Before the game every peer seats the players in join order, the order the game's slots are given in: the
	// newcomer's seat is the same in the host's table and in his own, whose players arrive in ascending ids.
	const size_t slot = table.size();
	table.push_back({id, name, 1, game.Now(), slot < 16 ? static_cast<u8>(slot) : NoSlot});
	return true;
}

void CNetSession::RenumberSetupSlots()
{
	if (flags & eNetGame)
	{
		return; // a running game's slots stay with their players
	}
	for (size_t index = 0; index < table.size(); ++index)
	{
		table[index].slot = index < 16 ? static_cast<u8>(index) : NoSlot;
	}
}

void CNetSession::BeginNetworkGame()
{
	std::lock_guard lock(semaphore);
	absentMask = 0;
	// From here newcomers are refused, also by a new host after a host change.
	net.SetJoinsOpen(false);
	for (size_t index = 0; index < table.size(); ++index)
	{
		table[index].slot = static_cast<u8>(index);
	}
	for (size_t slot = table.size(); slot < 16; ++slot)
	{
		absentMask = static_cast<u16>(absentMask | 1u << slot);
	}
	commandQueue.clear();
	turnList.clear();
	const u8 local = LocalSlot();
	STurnRecord first;
	first.turn = 0;
	first.acknowledged = static_cast<u16>(absentMask | (local < 16 ? 1u << local : 0u));
	turnList.push_back(std::move(first));
	nextSequence = 0;
	currentTurn = 1;
	nextDelivery = 1;
	pauserSlot = -1;
	turnTicksLeft = static_cast<i32>(settings.ticksPerTurn);
	std::fill(std::begin(slotSequence), std::end(slotSequence), 0);
	if (LocalIsClient())
	{
		slotSequence[0] = 1; // the turn limit
	}
	sendCountdown = 0;
	flags = (flags & ~0xFFu) | (LocalIsClient() ? eStateClientGame : eStateHostGame) | eNetHolding;
	waitStartTime = game.Now();
}

int CNetSession::ReleaseNetworkSession()
{
	// The owner's release ends the network thread first; the thread's own (its player removed) leaves it running
	// idle until the owner stops it.
	if (networkThread.joinable() && std::this_thread::get_id() != networkThread.get_id())
	{
		StopNetworkThread();
	}
	std::lock_guard lock(semaphore);
	if (localPlayer != 0)
	{
		net.Close();
	}
	// A file received only in part is not left behind.
	for (auto& transfer : transfers)
	{
		if (transfer->receiver == NetServerPlayer && LocalIsClient() && transfer->file)
		{
			std::fclose(transfer->file);
			transfer->file = nullptr;
			std::remove(transfer->path.c_str());
		}
	}
	transfers.clear();
	handlers = nullptr;
	localPlayer = 0;
	flags = 0;
	table.clear();
	commandQueue.clear();
	turnList.clear();
	return 1;
}

int CNetSession::ResetNetworkSession()
{
	ReleaseNetworkSession();
	std::lock_guard lock(semaphore);
	turnTicksLeft = static_cast<i32>(settings.ticksPerTurn);
	nextSequence = currentTurn = nextDelivery = 0;
	std::fill(std::begin(slotSequence), std::end(slotSequence), 0);
	pauserSlot = -1;
	flags = 0;
	localPlayer = 0;
	absentMask = 0;
	sendCountdown = 0x7FFFFFFF;
	game.SetGameRunning(true);
	return 1;
}

void CNetSession::ShutdownNetworkSession(int newMode)
{
	if (newMode != 2 && (Flags() & eNetSession))
	{
		bool host = false;
		{
			// A player who leaves a running game sends what it has not sent yet (the host: the turns it has run
			// already), so that the others play those turns as it did before they go on without it.
			std::lock_guard lock(semaphore);
			if (handlers && (flags & eNetGame) && !(flags & eNetHostLost))
			{
				PacketStep();
				host = !LocalIsClient();
			}
		}
		StopNetworkThread();
		if (host)
		{
			HandOverRunTurns();
		}
		ReleaseNetworkSession();
	}
}

void CNetSession::HandOverRunTurns()
{
	// The host runs ahead of the others: the turns it ran last may not have reached them. It answers them (turns
	// asked for again, acknowledgements) until every one has run all of its turns, so that the game goes on after
	// them on every machine and the leaver's last figures are those of a turn that everybody played alike. It waits as
	// long as they come closer (a lagging machine catches up, at most the turn lag limit); one that runs no further
	// turn for a while, or has gone, is left to the host change.
	constexpr auto Stalled = std::chrono::milliseconds(8000);
	constexpr auto Longest = std::chrono::milliseconds(60000);
	constexpr auto SendGap = std::chrono::milliseconds(50);
	const auto start = std::chrono::steady_clock::now();
	auto progress = start;
	auto sent = start;
	size_t left = ~size_t(0);
	for (;;)
	{
		{
			std::lock_guard lock(semaphore);
			if (!handlers || (flags & 0xFF) != eStateHostGame || turnList.empty() || AllAcknowledged())
			{
				return;
			}
			// Progress: any machine has run a further turn (fewer acknowledgements missing).
			size_t incomplete = 0;
			for (const STurnRecord& record : turnList)
			{
				incomplete += static_cast<size_t>(std::popcount(static_cast<u16>(~record.acknowledged)));
			}
			if (incomplete < left)
			{
				left = incomplete;
				progress = std::chrono::steady_clock::now();
			}
		}
		const auto now = std::chrono::steady_clock::now();
		if (now - progress >= Stalled || now - start >= Longest)
		{
			return;
		}
		const bool sendNow = now - sent >= SendGap;
		(void)NetworkPass(5, sendNow);
		if (sendNow)
		{
			sent = now;
		}
	}
}

int CNetSession::RemoveNetworkPlayer(u32 index)
{
	std::lock_guard lock(semaphore);
	if (index >= table.size())
	{
		return 1;
	}
	const u32 id = table[index].id;
	if (id == localPlayer)
	{
		ReleaseNetworkSession();
		return 1;
	}
	table.erase(table.begin() + index);
	RenumberSetupSlots();
	playersChanged = 1;
	(void)net.DestroyPlayer(id);
	return 1;
}

u32 CNetSession::GetNetworkPlayerData(u32 index, std::vector<u8>& data)
{
	std::lock_guard lock(semaphore);
	data.clear();
	return index < table.size() && net.GetPlayerData(table[index].id, data) ? static_cast<u32>(data.size()) : 0;
}

u32 CNetSession::TakePlayerDataChanged(u32 index)
{
	std::lock_guard lock(semaphore);
	if (index >= table.size())
	{
		return 0;
	}
	const u32 changed = table[index].changed;
	table[index].changed = 0;
	return changed;
}

u32 CNetSession::TakePlayersChanged()
{
	std::lock_guard lock(semaphore);
	const u32 changed = playersChanged;
	playersChanged = 0;
	return changed;
}

u8 CNetSession::SlotOf(u32 player) const
{
	for (const SNetworkPlayerEntry& entry : table)
	{
		if (entry.id == player)
		{
			return entry.slot;
		}
	}
	return NoSlot;
}

u32 CNetSession::PlayerOfSlot(u8 slot) const
{
	for (const SNetworkPlayerEntry& entry : table)
	{
		if (entry.slot == slot)
		{
			return entry.id;
		}
	}
	return 0;
}

void CNetSession::RemovePlayerEntry(u32 id)
{
	std::erase_if(table, [id](const SNetworkPlayerEntry& entry) { return entry.id == id; });
	RenumberSetupSlots();
}

bool CNetSession::AllAcknowledged() const
{
	return std::all_of(turnList.begin(), turnList.end(),
					   [](const STurnRecord& record) { return record.acknowledged == 0xFFFF; });
}

u32 CNetSession::NetworkPass(u32 waitMs, bool timedOut)
{
	std::lock_guard lock(semaphore);
	if (!handlers)
	{
		net.Service(waitMs);
		return 0;
	}
	if (timedOut)
	{
		sendCountdown = 0;
	}
	net.Service(waitMs);
	// The drain ends when nothing waits or the clock has moved on, so the semaphore is given up often; a context
	// never reports a persistent receive error (Receive answers false), so the drain cannot spin on one.
	const auto start = std::chrono::steady_clock::now();
	SNetMessage message;
	u32 drained = 0;
	while (handlers && net.Receive(message))
	{
		++drained;
		if (message.from == 0)
		{
			(this->*handlers->onSystemMessage)(message);
		}
		else
		{
			ReceivePacket(message.data.data(), static_cast<u32>(message.data.size()), message.from);
		}
		if (std::chrono::steady_clock::now() - start >= std::chrono::microseconds(100))
		{
			break;
		}
	}
	if (!handlers || (flags & eNetHostLost) || !(flags & eNetGame))
	{
		return drained;
	}
	const u64 now = game.Now();
	if (sendCountdown > 0 && now - lastSendTime < MinimumSendGap)
	{
		return drained;
	}
	if ((flags & eNetHolding) && (flags & eNetHoldSent) && LocalIsClient() && now - lastSendTime < HoldingSendGap)
	{
		return drained;
	}
	// While holding, the host drops the players who lagged too long and still sends: the turns and resend answers
	// that the lagging clients wait for would otherwise come only when its held game thread ticks again.
	if ((flags & eNetHolding) && handlers->dropPlayer)
	{
		(void)(this->*handlers->dropPlayer)(NoSlot);
		if (!handlers || !(flags & eNetGame))
		{
			return drained;
		}
	}
	PacketStep();
	return drained;
}

bool CNetSession::StartNetworkThread()
{
	if (networkThread.joinable())
	{
		return false;
	}
	stopThread = false;
	networkThread = std::thread([this] { NetworkThread(); });
	return true;
}

void CNetSession::StopNetworkThread()
{
	if (!networkThread.joinable())
	{
		return;
	}
	{
		std::lock_guard lock(wakeMutex);
		stopThread = true;
	}
	wakeEvent.notify_all();
	networkThread.join();
}

void CNetSession::Wake()
{
	{
		std::lock_guard lock(wakeMutex);
		wakeSet = true;
	}
	wakeEvent.notify_all();
}

int CNetSession::SetNetworkTurnLength()
{
	if (Flags() & eNetGame)
	{
		Wake();
	}
	return 1;
}

void CNetSession::NetworkThread()
{
	auto lastNews = std::chrono::steady_clock::now();
	for (;;)
	{
		{
			std::unique_lock lock(wakeMutex);
			wakeEvent.wait_for(lock, std::chrono::milliseconds(1), [this] { return wakeSet || stopThread; });
			if (stopThread)
			{
				return;
			}
			wakeSet = false;
		}
		// Nothing for a turn's time while the game waits for the network: a send is due at once.
		const auto now = std::chrono::steady_clock::now();
		bool timedOut = false;
		{
			std::lock_guard lock(semaphore);
			const u32 waitMs = NetworkWaitMs(settings.ticksPerTurn, game.TickRate());
			timedOut =
				now - lastNews >= std::chrono::milliseconds(waitMs) && !game.IsGameRunning() && (flags & eNetGame);
		}
		if (NetworkPass(0, timedOut) > 0 || timedOut)
		{
			lastNews = now;
		}
	}
}

void CNetSession::ReceivePacket(const u8* bytes, u32 size, u32 sender)
{
	std::lock_guard lock(semaphore);
	if (!handlers)
	{
		return;
	}
	std::vector<SMessageView> messages;
	// A packet that fails any length check is refused whole.
	if (!ParseGamePacket(bytes, size, messages))
	{
		return;
	}
	const bool fromHost = LocalIsClient();
	for (const SMessageView& message : messages)
	{
		if (!CheckGameMessage(message, fromHost))
		{
			return;
		}
	}
	for (const SMessageView& message : messages)
	{
		if (!handlers || (this->*handlers->onGameMessage)(message, sender) == 0)
		{
			return;
		}
	}
}

void CNetSession::ReceiveSystem(const SNetMessage& message)
{
	std::lock_guard lock(semaphore);
	if (handlers)
	{
		(this->*handlers->onSystemMessage)(message);
	}
}

void CNetSession::NetworkTick()
{
	std::lock_guard lock(semaphore);
	if (!handlers || !(flags & eNetGame))
	{
		return;
	}
	(this->*handlers->onTick)();
	if (--turnTicksLeft <= 0)
	{
		if (handlers->beforeTurnStep)
		{
			(this->*handlers->beforeTurnStep)();
		}
		(this->*handlers->turnStep)();
		sendCountdown = 0;
		turnTicksLeft = static_cast<i32>(settings.ticksPerTurn);
	}
	if (!handlers || (flags & eNetHostLost))
	{
		return;
	}
	if (sendCountdown > 1 || game.Now() - lastSendTime >= MinimumSendGap)
	{
		--sendCountdown;
	}
	if (sendCountdown <= 0)
	{
		PacketStep();
	}
}

void CNetSession::PacketStep()
{
	std::vector<u8> buffer(MessageHeaderSize);
	const bool guaranteed = (this->*handlers->buildPacket)(buffer);
	const u32 to = LocalIsClient() ? hostPlayer : NetAllPlayers;
	const u32 length = static_cast<u32>(buffer.size());
	if (length > MessageHeaderSize)
	{
		const u32 sendFlags = guaranteed ? NetGuaranteed : 0;
		if (ReadU32(buffer.data() + MessageHeaderSize) == length - MessageHeaderSize)
		{
			(void)net.Send(to, buffer.data() + MessageHeaderSize, length - MessageHeaderSize, sendFlags);
		}
		else
		{
			std::vector<u8> header;
			CMessageWriter writer(header);
			writer.U32(length);
			writer.U32(static_cast<u32>(eMessageBundle));
			std::copy(header.begin(), header.end(), buffer.begin());
			(void)net.Send(to, buffer.data(), length, sendFlags);
		}
	}
	sendCountdown = static_cast<i32>(settings.keepAlive);
	lastSendTime = game.Now();
}

void CNetSession::SendStatus(u32 to, u32 subKind, u32 turn)
{
	std::vector<u8> bytes;
	CMessageWriter writer(bytes);
	const size_t start = writer.Begin(eMessageStatus);
	writer.U32(subKind);
	writer.U32(turn);
	writer.End(start);
	(void)net.Send(to, bytes.data(), static_cast<u32>(bytes.size()), NetGuaranteed);
}

i32 CNetSession::RestartTurn() const
{
	return currentTurn + ((turnTicksLeft < 2 && game.IsGameRunning()) ? 1 : 0);
}

void CNetSession::DeliverCommand(const STurnRecord& record)
{
	if (record.data.empty())
	{
		return;
	}
	// The host keeps the slot in the low four bits (its send count in the high four).
	deliveringSlot = record.slot & 15;
	game.ApplyNetworkMessage(record.data.data(), static_cast<u32>(record.data.size()), deliveringSlot);
	deliveringSlot = -1;
}

int CNetSession::QueueNetworkMessage(const u8* data, u32 length)
{
	std::lock_guard lock(semaphore);
	SCommandEntry entry;
	entry.slot = LocalSlot();
	entry.data.assign(data, data + length);
	if (LocalIsClient())
	{
		entry.sequence = SequenceUnsent;
		commandQueue.push_back(std::move(entry));
		sendCountdown = 0;
		Wake();
	}
	else
	{
		entry.sequence = nextSequence++;
		commandQueue.push_back(std::move(entry));
	}
	return 1;
}

int CNetSession::SetNetworkPause(int pause)
{
	std::lock_guard lock(semaphore);
	if (pause)
	{
		flags |= eNetPauseRequest | eNetPaused;
		pauserSlot = deliveringSlot;
		return 1;
	}
	if (!LocalIsClient())
	{
		flags &= ~eNetPaused;
		if (!(flags & eNetHolding) && (turnList.empty() || AllAcknowledged()))
		{
			flags &= ~eNetSync;
			game.Wait(10 * 1000 / std::max(game.TickRate(), 1u));
			game.ResyncClock();
			game.SetGameRunning(true);
		}
		game.RefreshAfterNetworkPause();
		flags &= ~eNetPauseRequest;
		return 1;
	}
	// A client asks the host to end the pause (the request with state 0) until its next turn boundary, which comes
	// only once the host goes on: its own pause bits may have ended at the boundary after the pause order.
	flags = (flags & ~eNetPauseRequest) | eNetPaused;
	sendCountdown = 0;
	Wake();
	return 1;
}

void CNetSession::SetNetTicksPerTurn(u32 ticks)
{
	std::lock_guard lock(semaphore);
	// A client holds two ticks before a turn's end; with fewer ticks a turn it lacks would never hold it.
	settings.ticksPerTurn = std::max(ticks, 2u);
}

void CNetSession::SetNetKeepAliveInterval(u32 ticks)
{
	std::lock_guard lock(semaphore);
	settings.keepAlive = ticks;
}

int CNetSession::RegisterNetworkVariables(CConsole& console)
{
	static_assert(sizeof(flags) == sizeof(i32));
	CConsoleCommand sync;
	sync.InitIntVariable("Network.Sync", reinterpret_cast<i32*>(&flags)).SetBitFlag(eNetSync);
	if (!console.RegisterConsoleCommand(sync))
	{
		return 0;
	}
	struct SVariable
	{
		const char* name;
		i32* value;
	};
	const SVariable variables[] = {{"Network.Up", &settings.up},
								   {"Network.Down", &settings.down},
								   {"Network.Up1", &settings.up1},
								   {"Network.Down1", &settings.down1}};
	int registered = 1;
	for (const SVariable& variable : variables)
	{
		CConsoleCommand entry;
		entry.InitIntVariable("%s", variable.value, variable.name);
		if (!console.RegisterConsoleCommand(entry))
		{
			break;
		}
		++registered;
	}
	return registered;
}

u32 CNetSession::Flags()
{
	std::lock_guard lock(semaphore);
	return flags;
}

u32 CNetSession::LocalPlayer()
{
	std::lock_guard lock(semaphore);
	return localPlayer;
}

u32 CNetSession::HostPlayerId()
{
	std::lock_guard lock(semaphore);
	return hostPlayer;
}

u8 CNetSession::LocalSlot()
{
	std::lock_guard lock(semaphore);
	return SlotOf(localPlayer);
}

u16 CNetSession::AbsentSlots()
{
	std::lock_guard lock(semaphore);
	return absentMask;
}

std::vector<SNetworkPlayerEntry> CNetSession::PlayerTable()
{
	std::lock_guard lock(semaphore);
	return table;
}

// ---- Chat ----

void CNetSession::QueueChatLine(const std::string& line)
{
	chatLines.push_back(line);
}

void CNetSession::TellNewHost()
{
	std::string name;
	for (const SNetworkPlayerEntry& entry : table)
	{
		if (entry.id == hostPlayer)
		{
			name = entry.name;
		}
	}
	CCountedString line;
	(void)FormatDataText(line, Translate("translateNetNewHost"), {TransformLobbyText(name, LobbyProtectTags).c_str()});
	QueueChatLine(line.Text());
}

int CNetSession::SendChatMessage(const std::string& line, const std::string* echo, u16 mask)
{
	std::lock_guard lock(semaphore);
	int result = 1;
	if ((mask | absentMask) == 0xFFFF)
	{
		result = net.SendChat(NetAllPlayers, line) == eNetOk ? 1 : 0;
	}
	else
	{
		for (const SNetworkPlayerEntry& entry : table)
		{
			if (entry.slot < 16 && (mask & ~absentMask & 1u << entry.slot) && entry.id != localPlayer)
			{
				if (net.SendChat(entry.id, line) != eNetOk)
				{
					result = 0;
				}
			}
		}
	}
	QueueChatLine(echo ? *echo : line);
	return result;
}

std::string CNetSession::FormatOwnChatLine(const std::string& name, const std::string& text, bool coloured,
										   u32 colour) const
{
	const std::string safeName = TransformLobbyText(name, LobbyProtectTags);
	const std::string safeText = TransformLobbyText(text, LobbyProtectTags);
	if (!coloured)
	{
		return safeName + ": " + safeText;
	}
	char tag[16];
	std::snprintf(tag, sizeof tag, "<0x%08x>", colour);
	return tag + safeName + ":<*> " + safeText;
}

int CNetSession::TakeChatLines(std::vector<std::string>& lines)
{
	std::lock_guard lock(semaphore);
	lines = std::move(chatLines);
	chatLines.clear();
	return 1;
}

void CNetSession::ChatReceived(const SNetMessage& message)
{
	std::string senderName;
	for (const SNetworkPlayerEntry& entry : table)
	{
		if (entry.id == message.player)
		{
			senderName = entry.name;
		}
	}
	QueueChatLine(ReceivedChatLine(senderName, message.text));
}

std::string ReceivedChatLine(const std::string& senderName, const std::string& text)
{
	const std::string name = TransformLobbyText(senderName, LobbyProtectTags);
	if (text.compare(0, name.size() + 2, name + ": ") == 0)
	{
		return text;
	}
	if (text.size() > 12 && text.compare(0, 3, "<0x") == 0 && text[11] == '>' &&
		std::all_of(text.begin() + 3, text.begin() + 11, [](char c) { return std::isxdigit(static_cast<u8>(c)); }) &&
		text.compare(12, name.size() + 5, name + ":<*> ") == 0)
	{
		return text;
	}
	return name + ": " + TransformLobbyText(text, LobbyProtectTags);
}

// ---- Player data and the session name ----

int CNetSession::SetLocalPlayerData(const void* data, u32 size)
{
	std::lock_guard lock(semaphore);
	return net.SetPlayerData(data, size) == eNetOk ? 1 : 0;
}

u32 CNetSession::HostDataArrivals()
{
	std::lock_guard lock(semaphore);
	return hostDataArrivals;
}

u32 CNetSession::GetServerPlayerData(std::vector<u8>& data)
{
	std::lock_guard lock(semaphore);
	return net.GetPlayerData(NetServerPlayer, data) ? static_cast<u32>(data.size()) : 0;
}

std::string EncodeSessionBytes(const u8* bytes, u32 length)
{
	std::string text;
	for (u32 n = 0; n < length; ++n)
	{
		text += static_cast<char>('A' + (bytes[n] & 15));
		text += static_cast<char>('A' + (bytes[n] >> 4));
	}
	return text;
}

u32 DecodeSessionBytes(const std::string& text, u8* buffer, u32 size)
{
	u32 count = 0;
	for (size_t n = 0; n + 1 < text.size() && count < size; n += 2)
	{
		buffer[count++] = static_cast<u8>((text[n + 1] - 'A') * 16 + (text[n] - 'A'));
	}
	return count;
}

int CNetSession::SetSessionNameData(const u8* bytes, u32 length)
{
	std::lock_guard lock(semaphore);
	SNetSessionDesc desc;
	if (net.GetSessionDesc(desc) != eNetOk)
	{
		return 0;
	}
	desc.name = EncodeSessionBytes(bytes, length);
	return net.SetSessionDesc(desc) == eNetOk ? 1 : 0;
}

u32 CNetSession::GetSessionNameData(u8* buffer, u32 size)
{
	std::lock_guard lock(semaphore);
	SNetSessionDesc desc;
	if (net.GetSessionDesc(desc) != eNetOk || desc.name.empty())
	{
		return 0;
	}
	return DecodeSessionBytes(desc.name, buffer, size);
}

bool CNetSession::GetSessionDesc(SNetSessionDesc& desc)
{
	std::lock_guard lock(semaphore);
	return net.GetSessionDesc(desc) == eNetOk;
}

u32 NetworkWaitMs(u32 ticksPerTurn, u32 tickRate)
{
	return ticksPerTurn * 1000 / std::max(tickRate, 1u);
}
