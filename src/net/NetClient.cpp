// The client half of the turn engine: commands out, turns in, the hold at the turn boundary and the speed nudges.
#include "base/TranslationTable.h"
#include "net/NetSession.h"

#include <algorithm>
#include <cstdint>

i32 CNetSession::LookAheadEnd(bool capped) const
{
	// In 64 bits: the turn numbers come from the host, and a hold may name any.
	const i64 perTurn = settings.ticksPerTurn;
	constexpr i64 LagTicks = 10;
	const i64 now = perTurn * currentTurn - turnTicksLeft;
	i64 target = now + static_cast<i64>(game.LateTicks()) - 2;
	if (LagTicks > perTurn)
	{
		target += LagTicks / 2;
	}
	if (capped)
	{
		// At most five seconds ahead of the present tick (a cap on the absolute tick would stop all resend
		// requests once a game has run for five seconds).
		target = std::min(target, now + static_cast<i64>(game.TickRate()) * 5);
	}
	// The turn limit of a hold ends the look-ahead, but never before the turn this client waits for: a pause keeps
	// the limit of the last hold, long past, and a record of the current turn lost on the way would otherwise never be
	// asked for again, which holds this client at its boundary for good while the host goes on.
	const i64 limit = std::max<i64>(slotSequence[0], currentTurn);
	if ((flags & (eNetHolding | eNetPaused)) && target >= limit * perTurn)
	{
		target = (limit + 1) * perTurn;
	}
	return static_cast<i32>(std::clamp<i64>(target / perTurn, INT32_MIN, INT32_MAX));
}

bool CNetSession::BuildClientPacket(std::vector<u8>& buffer)
{
	CMessageWriter writer(buffer);
	// 1. Command groups: runs of entries with the same negative sequence (all unsent ones, or one asked-for group).
	for (size_t at = 0; at < commandQueue.size();)
	{
		const i32 stored = commandQueue[at].sequence;
		if (stored >= 0)
		{
			++at;
			continue;
		}
		const i32 sequence = stored == SequenceUnsent ? nextSequence++ : ~stored;
		const size_t start = writer.Begin(sequence);
		while (at < commandQueue.size() && commandQueue[at].sequence == stored)
		{
			SCommandEntry& entry = commandQueue[at++];
			const size_t record = writer.BeginRecord();
			writer.Bytes(entry.data.data(), static_cast<u32>(entry.data.size()));
			writer.EndRecord(record);
			entry.sequence = sequence;
		}
		writer.End(start);
	}
	// 2. The turn report.
	bool guaranteed = false;
	if (!((flags & eNetHolding) && game.IsGameRunning()))
	{
		const size_t start = writer.Begin(eMessageTurnMark);
		writer.U32(static_cast<u32>(currentTurn - 1));
		writer.U32(static_cast<u32>(nextSequence - 1));
		writer.End(start);
		if (flags & eNetHolding)
		{
			flags |= eNetHoldSent;
			guaranteed = true;
		}
	}
	// 3. Synchronisation and 4. pause requests.
	if (flags & eNetSync)
	{
		const size_t start = writer.Begin(eMessageStatus);
		writer.U32(eStatusHold);
		writer.End(start);
	}
	if (!(flags & eNetPauseRequest) != !(flags & eNetPaused))
	{
		const size_t start = writer.Begin(eMessageStatus);
		writer.U32(eStatusPause);
		writer.Byte((flags & eNetPauseRequest) ? 1 : 0);
		writer.End(start);
	}
	// 5. The turns missing before the look-ahead end.
	const i32 end = LookAheadEnd(true);
	std::vector<u32> missing;
	size_t at = 0;
	for (i32 turn = currentTurn; turn < end; ++turn)
	{
		while (at < turnList.size() && turnList[at].turn < turn)
		{
			++at;
		}
		if (at == turnList.size() || turnList[at].turn != turn)
		{
			missing.push_back(static_cast<u32>(turn));
		}
	}
	if (!missing.empty())
	{
		const size_t start = writer.Begin(eMessageResend);
		for (u32 turn : missing)
		{
			writer.U32(turn);
		}
		writer.End(start);
	}
	return guaranteed;
}

bool CNetSession::TakeTurnGroup(const SMessageView& message)
{
	std::vector<STurnRecordView> records;
	if (!ParseTurnGroup(message, records))
	{
		return false;
	}
	const i32 turn = message.kind;
	auto at = std::find_if(turnList.begin(), turnList.end(), [turn](const STurnRecord& r) { return r.turn >= turn; });
	if (turn >= currentTurn && (at == turnList.end() || at->turn > turn))
	{
		const u8 local = SlotOf(localPlayer);
		for (const STurnRecordView& view : records)
		{
			STurnRecord record;
			record.turn = turn;
			record.sequence = static_cast<i32>(view.sequence);
			record.slot = view.slot & 15;
			record.data.assign(view.data, view.data + view.size);
			at = turnList.insert(at, std::move(record)) + 1;
			if ((view.slot & 15) == local && !commandQueue.empty())
			{
				commandQueue.erase(commandQueue.begin());
			}
		}
	}
	const size_t next = static_cast<size_t>(nextDelivery);
	if (!game.IsGameRunning() && next < turnList.size() && turnList[next].turn == currentTurn)
	{
		game.SetGameRunning(true);
		game.AdjustGameSpeed(settings.up, settings.up1);
	}
	return true;
}

i32 CNetSession::ClientReceive(const SMessageView& message, u32 sender)
{
	// While the host is lost, the first packet from the host that the layer announces makes it the host; a
	// packet from anybody else is never taken as the host's.
	if (sender != hostPlayer && (flags & eNetHostLost) && sender == net.HostPlayer())
	{
		hostPlayer = sender;
		flags |= eNetHolding;
		waitStartTime = game.Now();
		TellNewHost();
	}
	if (sender != hostPlayer)
	{
		return 0;
	}
	if (message.kind >= 0)
	{
		return TakeTurnGroup(message) ? 1 : 0;
	}
	switch (message.kind)
	{
	case eMessageResend:
	{
		u8 slot = 0;
		std::vector<u32> sequences;
		if (!ParseCommandResend(message, slot, sequences))
		{
			return 0;
		}
		if (slot != SlotOf(localPlayer))
		{
			return 1;
		}
		for (u32 wanted : sequences)
		{
			const i32 s = static_cast<i32>(wanted);
			for (SCommandEntry& entry : commandQueue)
			{
				if (entry.sequence < s)
				{
					continue;
				}
				if (entry.sequence > s)
				{
					break;
				}
				entry.sequence = ~s;
				sendCountdown = 1;
			}
		}
		return 1;
	}
	case eMessageChunk:
	{
		SChunkView chunk;
		if (!ParseChunk(message, chunk))
		{
			return 0;
		}
		ReceiveChunk(chunk);
		return 1;
	}
	case eMessageTurnMark:
	{
		u32 numbers[2];
		if (!ParseTurnMark(message, 1, numbers))
		{
			return 0;
		}
		const i32 freed = static_cast<i32>(numbers[0]);
		i32 removed = 0;
		while (!turnList.empty() && turnList.front().turn <= freed && removed < nextDelivery)
		{
			// Only delivered records go: a freed mark never takes a turn this client has not executed yet.
			turnList.erase(turnList.begin());
			++removed;
		}
		nextDelivery -= removed;
		return 1;
	}
	case eMessageStatus:
	{
		u32 subKind = 0;
		SMessageView rest;
		if (!ParseStatus(message, true, subKind, rest))
		{
			return 0;
		}
		const i32 turn = rest.size >= 4 ? static_cast<i32>(ReadU32(rest.data)) : 0;
		switch (subKind)
		{
		case eStatusMigrated:
			flags &= ~(eNetHostLost | eNetHoldSent);
			[[fallthrough]];
		case eStatusHold:
			if (!((flags & eNetHolding) && !(flags & eNetSync) && slotSequence[0] == turn))
			{
				slotSequence[0] = turn;
				flags &= ~(eNetSync | eNetHoldSent);
				flags |= eNetHolding;
				waitStartTime = game.Now();
			}
			break;
		case eStatusMigrate:
			ResyncWithNewHost(turn);
			break;
		default:
			break;
		}
		return 1;
	}
	default:
		return 1;
	}
}

void CNetSession::ClientSystemMessage(const SNetMessage& message)
{
	switch (message.system)
	{
	case eNetSysCreatePlayer:
		AddJoinedPlayer(message.player, message.text);
		break;
	case eNetSysDestroyPlayer:
	{
		if (message.player == localPlayer)
		{
			ReleaseNetworkSession();
			return;
		}
		const u8 slot = SlotOf(message.player);
		if ((flags & eNetGame) && slot < 16)
		{
			absentMask = static_cast<u16>(absentMask | 1u << slot);
			if (message.playerFlags & NetPlayerServer)
			{
				flags |= eNetHostLost;
			}
			if (message.player == hostPlayer)
			{
				oldHostSlot = slot;
			}
		}
		RemovePlayerEntry(message.player);
		break;
	}
	case eNetSysHost:
		if ((flags & eNetGame) && message.player == localPlayer)
		{
			TakeOverAsHost();
		}
		break;
	case eNetSysSetPlayerData:
		if (message.player == NetServerPlayer)
		{
			playersChanged = 1;
			hostDataTime = game.Now();
			++hostDataArrivals;
		}
		break;
	case eNetSysChat:
		ChatReceived(message);
		break;
	case eNetSysSessionLost:
		if (flags & eNetGame)
		{
			// The others went on without this machine (it came back to the new host too late): its game ends here,
			// and its players are told why.
			QueueChatLine(Translate("translateNetworkGameWentOn"));
		}
		ReleaseNetworkSession();
		break;
	default:
		break;
	}
}

void CNetSession::ClientTickCheck()
{
	const i32 perTurn = static_cast<i32>(settings.ticksPerTurn);
	i32 ready = currentTurn;
	for (size_t at = static_cast<size_t>(nextDelivery); at < turnList.size(); ++at)
	{
		if (turnList[at].turn == ready)
		{
			++ready;
		}
		else if (turnList[at].turn > ready)
		{
			break;
		}
	}
	if (ready > currentTurn && (ready - currentTurn - 1) * perTurn + turnTicksLeft > 12)
	{
		game.AdjustGameSpeed(settings.down, settings.down1);
	}
	const i32 end = LookAheadEnd(false);
	for (i32 turn = currentTurn; turn < end; ++turn)
	{
		if (std::none_of(turnList.begin(), turnList.end(), [turn](const STurnRecord& r) { return r.turn == turn; }))
		{
			sendCountdown = 0;
			break;
		}
	}
	const size_t next = static_cast<size_t>(nextDelivery);
	if (turnTicksLeft == 2 && (next >= turnList.size() || turnList[next].turn != currentTurn))
	{
		game.SetGameRunning(false);
	}
}

void CNetSession::NetClientTurnStep()
{
	if (flags & eNetPaused)
	{
		game.RefreshAfterNetworkPause();
		slotSequence[0] = currentTurn;
		flags &= ~(eNetPauseRequest | eNetPaused);
		flags |= eNetHolding;
		waitStartTime = game.Now();
	}
	while (static_cast<size_t>(nextDelivery) < turnList.size() && turnList[nextDelivery].turn == currentTurn)
	{
		DeliverCommand(turnList[nextDelivery]);
		++nextDelivery;
	}
	if (flags & eNetHolding)
	{
		if (slotSequence[0] == currentTurn + 1)
		{
			sendCountdown = 0;
		}
		else if (slotSequence[0] == currentTurn)
		{
			flags &= ~eNetHolding;
			game.Wait(10);
			game.ResyncClock();
		}
	}
	++currentTurn;
}
