// The host half of the turn engine: commands in, turns built, executed and sent, acknowledgements, holds and drops.
#include "base/CountedString.h"
#include "base/TranslationTable.h"
#include "net/GameCheck.h"
#include "net/LobbyText.h"
#include "net/NetSession.h"

#include <algorithm>

namespace
{
/** A host record's turn, whether or not it waits to be sent (then its field holds the complement). */
i32 RealTurn(const STurnRecord& record)
{
	return record.turn < 0 ? ~record.turn : record.turn;
}

constexpr i32 TurnLagLimit = 100;
/** 45 s in 100-nanosecond units. */
constexpr u64 DropTimeout = 450000000;
/** A player who publishes nothing this long on the set-up screen is removed (100 ns units: 30 s); a client's screen
 * keeps itself alive every 15 s. */
constexpr u64 SetupSilenceLimit = 300000000;
/** How far past the next expected group a slot's group or reported last group may lie; further is not believed. */
constexpr i64 MaxSequenceAhead = 4096;
/** Resend requests of one slot in one packet; the rest are asked for in the next. */
constexpr size_t MaxResendNumbers = 64;

/** Whether @p sequence lies too far past @p expected (a slot whose next group is known) to be a real group. */
bool TooFarAhead(i32 sequence, i32 expected)
{
	return expected != SlotUnanswered && static_cast<i64>(sequence) - expected > MaxSequenceAhead;
}
} // namespace

void CNetSession::RemoveCompleteRecords()
{
	const size_t before = turnList.size();
	std::erase_if(turnList, [](const STurnRecord& record) { return record.acknowledged == 0xFFFF; });
	if (turnList.size() != before && (flags & eNetHolding) && !(flags & eNetPaused) && AllAcknowledged())
	{
		flags &= ~eNetSync;
		game.SetGameRunning(true);
	}
}

void CNetSession::AcknowledgeUpTo(u8 slot, i32 turn)
{
	for (STurnRecord& record : turnList)
	{
		if (RealTurn(record) > turn)
		{
			break;
		}
		record.acknowledged = static_cast<u16>(record.acknowledged | 1u << slot);
	}
	RemoveCompleteRecords();
}

void CNetSession::TakeCommandGroup(u8 slot, i32 sequence, const std::vector<SCommandView>& records)
{
	// Groups already taken into a turn come again only as duplicates.
	if (sequence < slotSequence[slot] || records.empty() || TooFarAhead(sequence, slotSequence[slot]))
	{
		return;
	}
	// The queue holds each slot's entries in increasing sequence order; a group goes in its place, a late or
	// resent one before the later groups, and fills the placeholder of its own number.
	auto at =
		std::find_if(commandQueue.begin(), commandQueue.end(),
					 [&](const SCommandEntry& entry) { return entry.slot == slot && entry.sequence >= sequence; });
	if (at != commandQueue.end() && at->sequence == sequence)
	{
		if (!at->placeholder)
		{
			return; // a duplicate of a queued group
		}
		at = commandQueue.erase(at);
	}
	for (const SCommandView& record : records)
	{
		SCommandEntry entry;
		entry.sequence = sequence;
		entry.slot = slot;
		entry.data.assign(record.data, record.data + record.size);
		at = commandQueue.insert(at, std::move(entry)) + 1;
	}
}

i32 CNetSession::HostReceive(const SMessageView& message, u32 sender)
{
	const u8 slot = SlotOf(sender);
	if (slot >= 16)
	{
		return 0;
	}
	if (message.kind >= 0)
	{
		std::vector<SCommandView> records;
		if (!ParseCommandGroup(message, records))
		{
			return 0;
		}
		TakeCommandGroup(slot, message.kind, records);
		return 1;
	}
	switch (message.kind)
	{
	case eMessageResend:
	{
		std::vector<u32> turns;
		if (!ParseTurnResend(message, turns))
		{
			return 0;
		}
		for (u32 wanted : turns)
		{
			const i32 turn = static_cast<i32>(wanted);
			for (STurnRecord& record : turnList)
			{
				// Only records sent already; one waiting to be sent goes out anyway.
				if (record.turn == turn)
				{
					record.turn = ~turn;
					sendCountdown = 1;
				}
			}
		}
		return 1;
	}
	case eMessageTurnMark:
	{
		u32 numbers[2];
		if (!ParseTurnMark(message, 2, numbers))
		{
			return 0;
		}
		AcknowledgeUpTo(slot, static_cast<i32>(numbers[0]));
		if (turnList.empty() && !(flags & eNetPaused) && !game.IsGameRunning())
		{
			game.SetGameRunning(true);
		}
		const i32 last = static_cast<i32>(numbers[1]);
		if (slotSequence[slot] != SlotUnanswered && last >= slotSequence[slot] &&
			!TooFarAhead(last, slotSequence[slot]))
		{
			auto at =
				std::find_if(commandQueue.begin(), commandQueue.end(),
							 [&](const SCommandEntry& entry) { return entry.slot == slot && entry.sequence >= last; });
			if (at == commandQueue.end() || at->sequence != last)
			{
				SCommandEntry placeholder;
				placeholder.sequence = last;
				placeholder.slot = slot;
				placeholder.placeholder = true;
				commandQueue.insert(at, std::move(placeholder));
				sendCountdown = 1;
			}
		}
		return 1;
	}
	case eMessageStatus:
	{
		u32 subKind = 0;
		SMessageView rest;
		if (!ParseStatus(message, false, subKind, rest))
		{
			return 0;
		}
		if (subKind == eStatusHold)
		{
			flags |= eNetSync;
		}
		else if (subKind == eStatusPause)
		{
			// A pause begins only with its command's turn, on every machine at once, and only its player ends it
			// (the host ends the pause of a player who has left, CNetGameLink): another player's request changes
			// nothing.
			if (rest.data[0] != 0 || static_cast<i32>(slot) != pauserSlot)
			{
				return 1;
			}
			if (flags & eNetPaused)
			{
				flags &= ~(eNetPauseRequest | eNetPaused);
				game.RefreshAfterNetworkPause();
				if (!(flags & eNetHolding) && AllAcknowledged())
				{
					flags &= ~eNetSync;
					game.ResyncClock();
					game.SetGameRunning(true);
				}
			}
		}
		else if (subKind == eStatusResync)
		{
			return HandleResyncReply(rest.data, rest.size, slot);
		}
		return 1;
	}
	default:
		return 1;
	}
}

void CNetSession::HostSystemMessage(const SNetMessage& message)
{
	switch (message.system)
	{
	case eNetSysCreatePlayer:
		if (!AddJoinedPlayer(message.player, message.text) && (flags & eNetGame) && message.player != localPlayer &&
			SlotOf(message.player) == NoSlot)
		{
			// A join that slipped in as the game began: the newcomer gets no seat and leaves again.
			(void)net.DestroyPlayer(message.player);
		}
		break;
	case eNetSysDestroyPlayer:
	{
		if (message.player == localPlayer)
		{
			ReleaseNetworkSession();
			return;
		}
		const bool known =
			std::any_of(table.begin(), table.end(), [&](const auto& e) { return e.id == message.player; });
		const u8 slot = known ? SlotOf(message.player) : NoSlot;
		RemovePlayerEntry(message.player);
		playersChanged = 1;
		if ((flags & eNetGame) && slot < 16 && !(absentMask & 1u << slot))
		{
			DropLaggingPlayer(slot);
		}
		break;
	}
	case eNetSysSetPlayerData:
		for (SNetworkPlayerEntry& entry : table)
		{
			if (entry.id == message.player && entry.id != localPlayer)
			{
				entry.changed = 1;
				entry.timeStamp = game.Now();
			}
		}
		break;
	case eNetSysChat:
		ChatReceived(message);
		break;
	case eNetSysJoinRefused:
	{
		// The host's screen names who was refused and what his machine has that this one has not.
		const size_t end = message.text.find('\n');
		const std::string name = message.text.substr(0, end);
		const std::string check = end == std::string::npos ? std::string() : message.text.substr(end + 1);
		const std::string parts = GameCheckDifferenceText(GameCheckDifference(LocalGameCheck(), check));
		CCountedString line;
		(void)FormatDataText(line, Translate("translateMultiplayerJoinRefusedDifferentGame"),
							 {TransformLobbyText(name, LobbyProtectTags).c_str(), parts.c_str()});
		QueueChatLine(line.Text());
		break;
	}
	case eNetSysSendComplete:
		TransferSendComplete(message.messageId, message.status);
		break;
	case eNetSysPlayerBack:
	{
		// A client that reconnected after a host change hears where the game goes on.
		const u8 slot = SlotOf(message.player);
		if ((flags & eNetHostLost) && slot < 16 && slotSequence[slot] == SlotUnanswered)
		{
			SendStatus(message.player, eStatusMigrate, static_cast<u32>(migrationTurn));
		}
		break;
	}
	default:
		break;
	}
}

void CNetSession::DropSilentPlayers()
{
	// The time stamp is that of the player's join or of his last published data. Removing him tells everybody (the
	// layer destroys his player), and the set-up screen opens his slot when it next publishes.
	const u64 now = game.Now();
	for (u32 index = static_cast<u32>(table.size()); index-- > 0;)
	{
		const SNetworkPlayerEntry& entry = table[index];
		if (entry.id != localPlayer && now > entry.timeStamp + SetupSilenceLimit)
		{
			(void)RemoveNetworkPlayer(index);
		}
	}
}

void CNetSession::HostTickCheck()
{
	if (turnTicksLeft <= 1 && !(flags & eNetHolding) && !turnList.empty() &&
		((flags & eNetSync) || RealTurn(turnList.front()) < currentTurn - TurnLagLimit))
	{
		for (u8 slot = 0; slot < 16; ++slot)
		{
			if (!(turnList.front().acknowledged & 1u << slot))
			{
				const std::string line = game.WaitingForPlayerLine(slot);
				SendChatMessage(line, nullptr, 0xFFFF);
			}
		}
		flags |= eNetHolding;
		waitStartTime = game.Now();
		sendCountdown = 0;
	}
	if (turnTicksLeft == 2)
	{
		if (flags & (eNetHolding | eNetPaused))
		{
			if (!AllAcknowledged() || (flags & eNetPaused))
			{
				game.SetGameRunning(false);
			}
			else
			{
				flags &= ~eNetSync;
			}
		}
		if ((flags & eNetHostLost) && game.IsGameRunning() &&
			std::none_of(turnList.begin(), turnList.end(),
						 [this](const STurnRecord& record) { return RealTurn(record) == currentTurn; }))
		{
			game.SetGameRunning(false);
		}
	}
}

void CNetSession::CollectTurn()
{
	if (std::any_of(turnList.begin(), turnList.end(),
					[this](const STurnRecord& record) { return RealTurn(record) == currentTurn; }))
	{
		++currentTurn;
		return;
	}
	bool appended = false;
	for (auto at = commandQueue.begin(); at != commandQueue.end();)
	{
		const u8 slot = at->slot & 15;
		if (at->placeholder || slotSequence[slot] == SlotUnanswered || at->sequence > slotSequence[slot])
		{
			++at;
			continue;
		}
		STurnRecord record;
		record.turn = ~currentTurn;
		record.sequence = at->sequence;
		record.slot = slot;
		record.acknowledged = absentMask;
		record.data = std::move(at->data);
		// The expected number moves on once per group: the group's further records share its number.
		slotSequence[slot] = std::max(slotSequence[slot], at->sequence + 1);
		turnList.push_back(std::move(record));
		at = commandQueue.erase(at);
		appended = true;
	}
	if (!appended)
	{
		const u8 own = SlotOf(localPlayer) & 15;
		STurnRecord record;
		record.turn = ~currentTurn;
		record.sequence = slotSequence[own]++;
		record.slot = own;
		record.acknowledged = absentMask;
		turnList.push_back(std::move(record));
		++nextSequence;
	}
	if ((flags & eNetHolding) && !(flags & eNetSync) && RealTurn(turnList.front()) >= currentTurn - TurnLagLimit)
	{
		flags &= ~eNetHolding;
		game.ResyncClock();
	}
	++currentTurn;
}

void CNetSession::NetHostTurnStep()
{
	const u8 own = SlotOf(localPlayer) & 15;
	for (STurnRecord& record : turnList)
	{
		if (RealTurn(record) != nextDelivery)
		{
			continue;
		}
		DeliverCommand(record);
		record.acknowledged = static_cast<u16>(record.acknowledged | 1u << own);
	}
	++nextDelivery;
	// With no other player left a turn is complete once the host has run it.
	RemoveCompleteRecords();
	const u32 lobbyTurn = game.TickRate() * 180 / std::max(settings.ticksPerTurn, 1u);
	if ((flags & eNetLobby) && static_cast<u32>(nextDelivery) == lobbyTurn)
	{
		game.SendLobbyPlayLine();
	}
}

bool CNetSession::BuildHostPacket(std::vector<u8>& buffer)
{
	CMessageWriter writer(buffer);
	// 1. Turn groups of the records waiting to be sent.
	for (size_t at = 0; at < turnList.size();)
	{
		if (turnList[at].turn >= 0)
		{
			++at;
			continue;
		}
		const i32 turn = ~turnList[at].turn;
		const size_t start = writer.Begin(turn);
		for (; at < turnList.size() && turnList[at].turn == ~turn; ++at)
		{
			STurnRecord& record = turnList[at];
			const size_t entry = writer.BeginRecord();
			writer.U32(static_cast<u32>(record.sequence));
			writer.Byte(record.slot);
			writer.Bytes(record.data.data(), static_cast<u32>(record.data.size()));
			writer.EndRecord(entry);
			record.turn = turn;
			record.slot = static_cast<u8>(record.slot + 16);
		}
		writer.End(start);
	}
	// 2. Turns freed.
	const i32 freed = (turnList.empty() ? currentTurn : RealTurn(turnList.front())) - 1;
	if (freed != -1)
	{
		const size_t start = writer.Begin(eMessageTurnMark);
		writer.U32(static_cast<u32>(freed));
		writer.End(start);
	}
	// 3. The hold.
	if (flags & eNetHolding)
	{
		const size_t start = writer.Begin(eMessageStatus);
		writer.U32(eStatusHold);
		writer.U32(static_cast<u32>(currentTurn));
		writer.End(start);
	}
	// 4. Command groups missed: the numbers below each queued entry of a slot, the placeholders' own included.
	for (u8 slot = 0; slot < 16; ++slot)
	{
		if (slotSequence[slot] == SlotUnanswered)
		{
			continue;
		}
		std::vector<u32> missing;
		i32 expected = slotSequence[slot];
		for (const SCommandEntry& entry : commandQueue)
		{
			if (entry.slot != slot || entry.sequence < expected)
			{
				continue;
			}
			for (i32 s = expected; s < entry.sequence && missing.size() < MaxResendNumbers; ++s)
			{
				missing.push_back(static_cast<u32>(s));
			}
			if (entry.placeholder && missing.size() < MaxResendNumbers)
			{
				missing.push_back(static_cast<u32>(entry.sequence));
			}
			if (missing.size() >= MaxResendNumbers)
			{
				break;
			}
			expected = entry.sequence + 1;
		}
		if (!missing.empty())
		{
			const size_t start = writer.Begin(eMessageResend);
			writer.Byte(slot);
			for (u32 s : missing)
			{
				writer.U32(s);
			}
			writer.End(start);
		}
	}
	return false;
}

i32 CNetSession::DropLaggingPlayer(u8 slot)
{
	if ((flags & 0xFF) != eStateHostGame)
	{
		return 1;
	}
	const bool search = slot == NoSlot;
	for (;;)
	{
		if (search)
		{
			const u64 timeout = currentTurn == 1 ? 4 * DropTimeout : DropTimeout;
			if (!(flags & eNetHolding) || turnList.empty() || game.Now() - waitStartTime <= timeout)
			{
				return 0;
			}
			const auto oldest = std::find_if(turnList.begin(), turnList.end(),
											 [](const STurnRecord& record) { return record.acknowledged != 0xFFFF; });
			if (oldest == turnList.end() || RealTurn(*oldest) >= currentTurn - TurnLagLimit)
			{
				return 0;
			}
			slot = 0;
			while (oldest->acknowledged & 1u << slot)
			{
				++slot;
			}
		}
		if (slot >= 16)
		{
			return 1;
		}
		for (STurnRecord& record : turnList)
		{
			record.acknowledged = static_cast<u16>(record.acknowledged | 1u << slot);
		}
		RemoveCompleteRecords();
		absentMask = static_cast<u16>(absentMask | 1u << slot);
		std::erase_if(commandQueue, [slot](const SCommandEntry& entry) { return entry.slot == slot; });
		// A departed slot counts as answered in a migration.
		slotSequence[slot] = 0;
		game.IssuePlayerLeft(slot);
		const u32 player = PlayerOfSlot(slot);
		if (player == localPlayer && player != 0)
		{
			ReleaseNetworkSession();
			return 1;
		}
		if (player != 0)
		{
			RemovePlayerEntry(player);
			playersChanged = 1;
			(void)net.DestroyPlayer(player);
		}
		FinishMigrationIfAnswered();
		if (!search)
		{
			return 1;
		}
	}
}
