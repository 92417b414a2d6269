/*
 * Converts host set-up records and client requests to flat byte sequences and back. Writer and
 * reader handle the fields in the same order with no tags between them, so a change to one side
 * needs the same change on the other. Strings and option data carry their length in front, while
 * the player and transfer lists end with an id of 0. A failed read marks the reader as failed for
 * good, which lets the read functions run through many fields and check once at the end. They fill
 * a local object and assign the output only on success.
 */
#include "frontend/SetupRecords.h"

#include <cstring>

namespace
{
class CRecordWriter
{
public:
	void U32(u32 value)
	{
		// Lowest byte first, whatever the byte order of the machine: 0x12345678 is written as 78
		// 56 34 12.
		for (i32 shift = 0; shift < 32; shift += 8)
		{
			bytes.push_back(static_cast<u8>(value >> shift));
		}
	}
	void Bytes(const void* data, size_t size)
	{
		const u8* from = static_cast<const u8*>(data);
		bytes.insert(bytes.end(), from, from + size);
	}
	void Guid(const GUID& guid) { Bytes(&guid, sizeof guid); }
	void String(const std::string& text)
	{
		// The length counts bytes and no terminator follows: "ab" becomes 02 00 00 00 61 62.
		U32(static_cast<u32>(text.size()));
		Bytes(text.data(), text.size());
	}

	std::vector<u8> bytes;
};

/** Reads front to back; once a read runs past the end every further read fails and the reader stays failed. */
class CRecordReader
{
public:
	// A null pointer counts as empty input, so the first read of any bytes fails without touching
	// it.
	CRecordReader(const u8* data, size_t size) : at(data), left(data ? size : 0) {}

	bool U32(u32& out)
	{
		u8 raw[4];
		if (!Bytes(raw, 4))
		{
			return false;
		}
		// The top byte is cast before the shift because a value of 128 or more moved up by 24 bits
		// does not fit a signed int.
		out = raw[0] | raw[1] << 8 | raw[2] << 16 | static_cast<u32>(raw[3]) << 24;
		return true;
	}
	bool Bytes(void* out, size_t size)
	{
		if (failed || size > left)
		{
			failed = true;
			return false;
		}
		std::memcpy(out, at, size);
		at += size;
		left -= size;
		return true;
	}
	bool Guid(GUID& out) { return Bytes(&out, sizeof out); }
	bool String(std::string& out)
	{
		u32 length = 0;
		// The length is compared with the bytes that are left before anything is allocated, so a
		// huge length in the data fails instead of reserving memory.
		if (!U32(length) || length > left)
		{
			failed = true;
			return false;
		}
		out.assign(reinterpret_cast<const char*>(at), length);
		at += length;
		left -= length;
		return true;
	}
	bool Block(std::vector<u8>& out, u32 size)
	{
		// The same check as in String, but the size has already been read by the caller.
		if (failed || size > left)
		{
			failed = true;
			return false;
		}
		out.assign(at, at + size);
		at += size;
		left -= size;
		return true;
	}
	[[nodiscard]] bool Failed() const { return failed; }

private:
	const u8* at;
	size_t left;
	bool failed = false;
};
} // namespace

SHostSetupRecord MakeHostNoticeRecord(const GUID& programId, u32 state)
{
	SHostSetupRecord record;
	record.programId = programId;
	record.state = state;
	return record;
}

std::vector<u8> WriteHostSetupRecord(const SHostSetupRecord& record)
{
	CRecordWriter out;
	out.Guid(record.programId);
	out.String(record.gameTypeName);
	out.String(record.levelName);
	out.Guid(record.gameTypeFile);
	out.Guid(record.levelFile);
	out.Guid(record.landFile);
	out.U32(record.state);
	for (i32 slot : record.slots)
	{
		// Negative slot values survive the trip: -1 is written as FFFFFFFF and cast back when
		// read.
		out.U32(static_cast<u32>(slot));
	}
	out.Bytes(record.races, sizeof record.races);
	out.U32(static_cast<u32>(record.optionData.size()));
	out.Bytes(record.optionData.data(), record.optionData.size());
	for (const SHostSetupRecord::SPlayer& player : record.players)
	{
		// Id 0 ends the list, so a player with that id would cut it short for the reader. The
		// whole record is given up and an empty vector returned, which callers must treat as
		// failure.
		if (player.id == 0)
		{
			return {};
		}
		out.U32(player.id);
		out.String(player.name);
	}
	out.U32(0);
	// The phase in the state field, written earlier, tells the reader which of the two endings
	// follows: three timing values or the transfer list.
	if (record.Phase() == eHostSetupStart)
	{
		out.U32(record.resendInterval);
		out.U32(record.ticksPerTurn);
		out.U32(record.tickRate);
	}
	else
	{
		for (const SHostSetupRecord::STransfer& transfer : record.transfers)
		{
			if (transfer.player == 0)
			{
				return {};
			}
			out.U32(transfer.player);
			out.U32(transfer.sendId);
		}
		out.U32(0);
	}
	return out.bytes;
}

i32 ReadHostSetupRecord(const u8* data, size_t size, SHostSetupRecord& out)
{
	if (size > MaxSetupRecordSize)
	{
		return 0;
	}
	SHostSetupRecord record;
	CRecordReader in(data, size);
	(void)(in.Guid(record.programId) && in.String(record.gameTypeName) && in.String(record.levelName) &&
		   in.Guid(record.gameTypeFile) && in.Guid(record.levelFile) && in.Guid(record.landFile) &&
		   in.U32(record.state));
	if (in.Failed())
	{
		return 0;
	}
	// For this phase the fields up to the state are enough; whatever follows is not read, and the
	// remaining members keep their defaults.
	if (record.Phase() == eHostSetupLeft)
	{
		out = std::move(record);
		return 1;
	}
	for (i32& slot : record.slots)
	{
		u32 value = 0;
		(void)in.U32(value);
		slot = static_cast<i32>(value);
	}
	(void)in.Bytes(record.races, sizeof record.races);
	u32 optionSize = 0;
	(void)(in.U32(optionSize) && in.Block(record.optionData, optionSize));
	// Ends at the closing 0 or at the first failed read. A name that cannot be read leaves the
	// loop before its player is added.
	for (u32 id = 0; in.U32(id) && id != 0;)
	{
		SHostSetupRecord::SPlayer player;
		player.id = id;
		if (!in.String(player.name))
		{
			break;
		}
		record.players.push_back(std::move(player));
	}
	if (record.Phase() == eHostSetupStart)
	{
		(void)(in.U32(record.resendInterval) && in.U32(record.ticksPerTurn) && in.U32(record.tickRate));
	}
	else
	{
		for (u32 player = 0; in.U32(player) && player != 0;)
		{
			SHostSetupRecord::STransfer transfer;
			transfer.player = player;
			if (!in.U32(transfer.sendId))
			{
				break;
			}
			record.transfers.push_back(transfer);
		}
	}
	// The one check for all reads since the state field, whose results were ignored on the way.
	if (in.Failed())
	{
		return 0;
	}
	out = std::move(record);
	return 1;
}

std::vector<u8> WriteSetupRequest(const SSetupRequest& request)
{
	CRecordWriter out;
	out.U32(request.player);
	out.U32(request.code);
	// The code decides the length: 8 bytes for player and code, then 2 for slot and race, 16 for a
	// file id, or nothing for other codes.
	switch (request.code)
	{
	case eRequestTakeSlot:
	case eRequestHello:
		out.Bytes(&request.slot, 1);
		out.Bytes(&request.race, 1);
		break;
	case eRequestFile:
	case eRequestScriptFile:
		out.Guid(request.file);
		break;
	default:
		break;
	}
	return out.bytes;
}

i32 ReadSetupRequest(const u8* data, size_t size, SSetupRequest& out)
{
	if (size > MaxSetupRecordSize)
	{
		return 0;
	}
	SSetupRequest request;
	CRecordReader in(data, size);
	(void)(in.U32(request.player) && in.U32(request.code));
	// If the code could not be read, the switch sees its default value, but the reader has already
	// failed, so further reads do nothing and the request is refused below.
	switch (request.code)
	{
	case eRequestTakeSlot:
	case eRequestHello:
		(void)(in.Bytes(&request.slot, 1) && in.Bytes(&request.race, 1));
		break;
	case eRequestFile:
	case eRequestScriptFile:
		(void)in.Guid(request.file);
		break;
	default:
		break;
	}
	if (in.Failed())
	{
		return 0;
	}
	out = request;
	return 1;
}
