// Host migration: the new host's take-over, the clients' answers and the new host's use of them.
#include "net/NetSession.h"

#include <algorithm>

void CNetSession::ReturnToQueue(std::vector<STurnRecord>& records)
{
	const u8 local = SlotOf(localPlayer);
	std::vector<SCommandEntry> back;
	for (STurnRecord& record : records)
	{
		if ((record.slot & 15) == local)
		{
			SCommandEntry entry;
			entry.sequence = record.sequence;
			entry.slot = local;
			entry.data = std::move(record.data);
			back.push_back(std::move(entry));
		}
	}
	commandQueue.insert(commandQueue.begin(), std::make_move_iterator(back.begin()),
						std::make_move_iterator(back.end()));
}

void CNetSession::RenumberQueue()
{
	// Sent entries keep their number (an asked-for one gets it back); from the first unsent entry on, fresh ones.
	bool fresh = false;
	for (SCommandEntry& entry : commandQueue)
	{
		if (entry.sequence == SequenceUnsent)
		{
			fresh = true;
		}
		if (fresh)
		{
			entry.sequence = nextSequence++;
		}
		else if (entry.sequence < 0)
		{
			entry.sequence = ~entry.sequence;
		}
	}
}

i32 CNetSession::HeldTurnsEnd(i32 from) const
{
	// The list is in turn order; several records may share a turn.
	i32 end = from;
	for (const STurnRecord& record : turnList)
	{
		if (record.turn == end)
		{
			++end;
		}
		else if (record.turn > end)
		{
			break;
		}
	}
	return end;
}

int CNetSession::TakeOverAsHost()
{
	InstallHandlers(true);
	flags = (flags & ~(0xFFu | eNetHostLost)) | eStateHostGame;
	if (oldHostSlot != NoSlot)
	{
		DropLaggingPlayer(oldHostSlot);
		oldHostSlot = NoSlot;
	}
	// Migration in progress from here: the drop above must not find the migration complete before the slots
	// that are to answer are marked.
	flags |= eNetHostLost;
	// The restart turn lies past every turn of the old host that this machine holds from its own position on: the old
	// host ran them, and so may a client that does not come back to answer. They are played as they stand, so that
	// whoever answers, and whoever fails to, nobody has run a turn that the game plays otherwise.
	const i32 restart = HeldTurnsEnd(RestartTurn());
	const u8 local = SlotOf(localPlayer);
	// Records of the restart turn on leave; the local slot's go back into the queue to be collected again.
	const auto from = std::find_if(turnList.begin(), turnList.end(),
								   [restart](const STurnRecord& record) { return record.turn >= restart; });
	std::vector<STurnRecord> later(std::make_move_iterator(from), std::make_move_iterator(turnList.end()));
	turnList.erase(from, turnList.end());
	ReturnToQueue(later);
	RenumberQueue();
	// The records kept came from the old host: absent slots have them, and the local slot once it has run them.
	for (STurnRecord& record : turnList)
	{
		record.acknowledged = static_cast<u16>(absentMask | (record.turn < currentTurn ? 1u << local : 0u));
	}
	for (u8 slot = 0; slot < 16; ++slot)
	{
		slotSequence[slot] = (absentMask & 1u << slot) ? 0 : SlotUnanswered;
	}
	slotSequence[local] = commandQueue.empty() ? nextSequence : commandQueue.front().sequence;
	// From here nextDelivery counts turns, the host's meaning.
	nextDelivery = currentTurn;
	migrationTurn = restart;
	hostPlayer = localPlayer;
	TellNewHost();
	if ((absentMask | 1u << local) == 0xFFFF)
	{
		// Alone: nobody is to answer, and the game held at the boundaries it had no turn for goes on at once.
		flags &= ~eNetHostLost;
		game.ResyncClock();
		game.SetGameRunning(true);
		return 1;
	}
	SendStatus(NetAllPlayers, eStatusMigrate, static_cast<u32>(restart));
	return 1;
}

int CNetSession::ResyncWithNewHost(i32 restart)
{
	const i32 position = RestartTurn();
	// Records this client will not run before the boundary leave, its own going back into the queue; but the turns
	// before the restart turn are the old host's, which the new host plays as they stand: those stay, and none of
	// this client's commands in them is sent a second time.
	const i32 keep = std::max(position, restart);
	const auto from = std::find_if(turnList.begin() + std::min<size_t>(nextDelivery, turnList.size()), turnList.end(),
								   [keep](const STurnRecord& record) { return record.turn >= keep; });
	std::vector<STurnRecord> later(std::make_move_iterator(from), std::make_move_iterator(turnList.end()));
	turnList.erase(from, turnList.end());
	ReturnToQueue(later);
	RenumberQueue();

	std::vector<u8> bytes;
	CMessageWriter writer(bytes);
	const size_t start = writer.Begin(eMessageStatus);
	writer.U32(eStatusResync);
	if (restart < position)
	{
		for (size_t at = 0; at < turnList.size();)
		{
			const i32 turn = turnList[at].turn;
			if (static_cast<i64>(turn) < static_cast<i64>(restart) - 1)
			{
				++at;
				continue;
			}
			const size_t group = writer.Begin(turn);
			for (; at < turnList.size() && turnList[at].turn == turn; ++at)
			{
				const STurnRecord& record = turnList[at];
				const size_t entry = writer.BeginRecord();
				writer.U32(static_cast<u32>(record.sequence));
				writer.Byte(record.slot);
				writer.Bytes(record.data.data(), static_cast<u32>(record.data.size()));
				writer.EndRecord(entry);
			}
			writer.End(group);
		}
	}
	writer.End(writer.Begin(eMessageBundle)); // the end mark
	writer.U32(static_cast<u32>(commandQueue.empty() ? nextSequence : commandQueue.front().sequence));
	for (const SCommandEntry& entry : commandQueue)
	{
		const size_t record = writer.BeginRecord();
		writer.Bytes(entry.data.data(), static_cast<u32>(entry.data.size()));
		writer.EndRecord(record);
	}
	writer.End(start);
	(void)net.Send(hostPlayer, bytes.data(), static_cast<u32>(bytes.size()), NetGuaranteed);
	return 1;
}

int CNetSession::HandleResyncReply(const u8* data, u32 length, u8 slot)
{
	SResyncReplyView reply;
	if (!ParseResyncReply(data, length, reply))
	{
		return 0;
	}
	for (const STurnGroupView& group : reply.groups)
	{
		const i32 turn = static_cast<i32>(group.turn);
		// Only turns this host has not run yet and holds no record of: a turn it ran stays as it ran it.
		const auto at = std::find_if(turnList.begin(), turnList.end(),
									 [turn](const STurnRecord& record)
									 { return (record.turn < 0 ? ~record.turn : record.turn) >= turn; });
		const bool have = at != turnList.end() && (at->turn < 0 ? ~at->turn : at->turn) == turn;
		if (have || turn < nextDelivery || turn < 0)
		{
			continue;
		}
		size_t index = static_cast<size_t>(at - turnList.begin());
		for (const STurnRecordView& view : group.records)
		{
			STurnRecord record;
			record.turn = turn;
			record.sequence = static_cast<i32>(view.sequence);
			record.slot = view.slot & 15;
			record.acknowledged = static_cast<u16>(absentMask | 1u << slot);
			record.data.assign(view.data, view.data + view.size);
			const u8 owner = record.slot;
			if (slotSequence[owner] != SlotUnanswered)
			{
				const auto queued = std::find_if(commandQueue.begin(), commandQueue.end(),
												 [owner](const SCommandEntry& entry) { return entry.slot == owner; });
				if (queued != commandQueue.end() && queued->sequence == record.sequence)
				{
					commandQueue.erase(queued);
				}
				slotSequence[owner] = std::max(slotSequence[owner], record.sequence + 1);
			}
			turnList.insert(turnList.begin() + static_cast<std::ptrdiff_t>(index++), std::move(record));
		}
		currentTurn = std::max(currentTurn, turn + 1);
	}
	slotSequence[slot] = static_cast<i32>(reply.firstPending);
	// The pending commands were read with their bounds and are not queued: the client sends them again when this
	// host asks for the numbers its turn reports name.
	FinishMigrationIfAnswered();
	return 1;
}

void CNetSession::FinishMigrationIfAnswered()
{
	if (!(flags & eNetHostLost) || (flags & 0xFF) != eStateHostGame)
	{
		return;
	}
	for (u8 slot = 0; slot < 16; ++slot)
	{
		// Slots that left count as answered.
		if (slotSequence[slot] == SlotUnanswered && !(absentMask & 1u << slot))
		{
			return;
		}
	}
	for (i32& sequence : slotSequence)
	{
		if (sequence == SlotUnanswered)
		{
			sequence = 0;
		}
	}
	SendStatus(NetAllPlayers, eStatusMigrated, static_cast<u32>(currentTurn));
	flags &= ~eNetHostLost;
	// The game held at the boundaries it had no turn for goes on.
	game.ResyncClock();
	game.SetGameRunning(true);
}
