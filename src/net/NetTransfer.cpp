// File transfers over the session: held sends, one chunk in flight per receiver, chunks written to a temporary file.
#include "net/NetSession.h"

#include <algorithm>
#include <cstdio>

STransferRecord::~STransferRecord()
{
	if (file)
	{
		std::fclose(file);
	}
}

STransferRecord* CNetSession::FindTransfer(u32 id)
{
	for (auto it = transfers.rbegin(); it != transfers.rend(); ++it)
	{
		if ((*it)->id == id)
		{
			return it->get();
		}
	}
	return nullptr;
}

void CNetSession::RemoveTransfer(STransferRecord* record)
{
	std::erase_if(transfers, [record](const auto& entry) { return entry.get() == record; });
}

i32 CNetSession::StartFileSend(const std::string& path, i32 receiverIndex)
{
	std::lock_guard lock(semaphore);
	std::FILE* file = std::fopen(path.c_str(), "rb");
	if (!file)
	{
		return -1;
	}
	auto record = std::make_unique<STransferRecord>();
	record->id = transfers.empty() ? 1 : transfers.back()->id + 1;
	record->file = file;
	record->path = path;
	record->nextChunk = -1;
	if (receiverIndex < 0)
	{
		record->receiver = NetAllPlayers;
	}
	else if (receiverIndex == 0)
	{
		record->receiver = NetServerPlayer;
	}
	else if (static_cast<size_t>(receiverIndex) < table.size())
	{
		record->receiver = table[static_cast<size_t>(receiverIndex)].id;
	}
	else
	{
		return -1;
	}
	const i32 id = static_cast<i32>(record->id);
	transfers.push_back(std::move(record));
	return id;
}

int CNetSession::ReleaseTransfer(u32 id)
{
	std::lock_guard lock(semaphore);
	if (STransferRecord* record = FindTransfer(id); record && record->messageInFlight == 0)
	{
		record->nextChunk = 0;
	}
	PumpTransfers();
	return 1;
}

void CNetSession::PumpTransfers()
{
	while (STransferRecord* record = PickNextTransfer())
	{
		if (SendNextChunk(*record) <= 0)
		{
			const u32 id = record->id;
			RemoveTransfer(record);
			game.TransferEnded(id, 0);
		}
	}
}

STransferRecord* CNetSession::PickNextTransfer()
{
	u32 busy = 0;
	for (size_t slot = table.size(); slot < 16; ++slot)
	{
		busy |= 1u << slot;
	}
	auto slotsOf = [this](u32 receiver) -> u32
	{
		if (receiver == NetAllPlayers)
		{
			return 0xFFFF;
		}
		const u8 slot = receiver == NetServerPlayer ? 0 : SlotOf(receiver);
		return slot < 16 ? 1u << slot : 0u;
	};
	for (const auto& record : transfers)
	{
		if (record->messageInFlight != 0)
		{
			busy |= slotsOf(record->receiver);
		}
	}
	if (busy == 0xFFFF)
	{
		return nullptr;
	}
	// A transfer to all waits for the slots of the players present: the slots past the table are busy for
	// everybody else, and counting them for it as well would hold it for ever.
	u32 present = 0;
	for (size_t slot = 0; slot < table.size() && slot < 16; ++slot)
	{
		present |= 1u << slot;
	}
	for (const auto& record : transfers)
	{
		const u32 wanted = record->receiver == NetAllPlayers ? present : slotsOf(record->receiver);
		if (record->messageInFlight == 0 && record->nextChunk == 0 && !(wanted & busy))
		{
			return record.get();
		}
	}
	return nullptr;
}

i32 CNetSession::SendNextChunk(STransferRecord& record)
{
	if (record.nextChunk == -1)
	{
		return 0;
	}
	if (!record.file)
	{
		return -1;
	}
	// A chunk carries the limit + 1 bytes, fewer at the end of the file.
	std::vector<u8> bytes(static_cast<size_t>(settings.chunkLimit) + 1);
	const size_t got = std::fread(bytes.data(), 1, bytes.size(), record.file);
	if (std::ferror(record.file))
	{
		return -1;
	}
	const bool last = got < bytes.size() || std::fgetc(record.file) == EOF;
	if (!last)
	{
		std::fseek(record.file, -1, SEEK_CUR);
	}
	std::vector<u8> message;
	CMessageWriter writer(message);
	const size_t start = writer.Begin(eMessageChunk);
	writer.U32(record.id);
	writer.U32(static_cast<u32>(record.nextChunk));
	const i32 next = last ? -1 : record.nextChunk + 1;
	writer.U32(static_cast<u32>(next));
	writer.Bytes(bytes.data(), static_cast<u32>(got));
	writer.End(start);
	record.messageInFlight =
		net.Send(record.receiver, message.data(), static_cast<u32>(message.size()), NetGuaranteed | NetNotifyComplete);
	if (record.messageInFlight == 0)
	{
		return -1;
	}
	record.nextChunk = next;
	if (last)
	{
		std::fclose(record.file);
		record.file = nullptr;
	}
	return 1;
}

void CNetSession::TransferSendComplete(u32 messageId, i32 status)
{
	STransferRecord* found = nullptr;
	for (auto it = transfers.rbegin(); it != transfers.rend() && !found; ++it)
	{
		if ((*it)->messageInFlight == messageId)
		{
			found = it->get();
		}
	}
	if (!found)
	{
		return;
	}
	i32 notice = 0;
	if (status == eNetOk)
	{
		const i32 sent = SendNextChunk(*found);
		if (sent == 1)
		{
			PumpTransfers();
			return;
		}
		notice = sent == 0 ? 1 : 0;
	}
	const u32 id = found->id;
	RemoveTransfer(found);
	game.TransferEnded(id, notice);
	PumpTransfers();
}

i32 CNetSession::StartFileReceive(u32 id, const std::string& folder)
{
	std::lock_guard lock(semaphore);
	// The first free numbered name; "x" opens only a file that did not exist.
	for (u32 number = 0; number < 100000; ++number)
	{
		char name[16];
		std::snprintf(name, sizeof name, "%08u.tmp", number);
		const std::string path = folder + "/" + name;
		if (std::FILE* file = std::fopen(path.c_str(), "wbx"))
		{
			auto record = std::make_unique<STransferRecord>();
			record->id = id;
			record->file = file;
			record->path = path;
			record->nextChunk = 0;
			record->receiver = NetServerPlayer;
			transfers.push_back(std::move(record));
			return 1;
		}
	}
	return -1;
}

void CNetSession::ReceiveChunk(const SChunkView& chunk)
{
	STransferRecord* record = FindTransfer(chunk.transfer);
	// Chunks come in order from the host; one of another index is not this transfer's next and is dropped.
	if (!record || !record->file || static_cast<u32>(record->nextChunk) != chunk.index)
	{
		return;
	}
	const bool written = std::fwrite(chunk.data, 1, chunk.size, record->file) == chunk.size;
	if (written && chunk.next != 0xFFFFFFFFu)
	{
		record->nextChunk = static_cast<i32>(chunk.next);
		return;
	}
	const bool closed = std::fclose(record->file) == 0;
	record->file = nullptr;
	const u32 id = record->id;
	// A file that could not be written whole is reported as failed and not left behind half written.
	const bool complete = written && closed;
	if (!complete)
	{
		std::remove(record->path.c_str());
	}
	record->nextChunk = -1;
	if (complete)
	{
		// Keep the path readable for the set-up layer: the record stays out of the list, its name is told.
		completedPaths.emplace_back(id, record->path);
	}
	RemoveTransfer(record);
	game.TransferEnded(id, complete ? 1 : 0);
}

int CNetSession::CancelPendingSend(u32 id)
{
	std::lock_guard lock(semaphore);
	STransferRecord* record = FindTransfer(id);
	if (!record)
	{
		return 1;
	}
	// A transfer that has not started is simply taken back; one in flight only when its chunk could be recalled.
	if (record->messageInFlight == 0 || net.CancelMessage(record->messageInFlight) == eNetOk)
	{
		RemoveTransfer(record);
	}
	return 1;
}

std::string CNetSession::TransferPath(u32 id)
{
	std::lock_guard lock(semaphore);
	if (STransferRecord* record = FindTransfer(id))
	{
		return record->path;
	}
	for (const auto& [done, path] : completedPaths)
	{
		if (done == id)
		{
			return path;
		}
	}
	return {};
}
