/*
 * Turns received packet bytes into views of messages, records and chunks, and appends outgoing
 * messages to a byte buffer. ParseGamePacket flattens a packet into messages; CheckGameMessage
 * then runs the parser matching a message's kind and direction and discards the result, so a whole
 * packet can be checked before its first message is acted on. The views point into the received
 * bytes, which must outlive them. On the writing side, each Begin or BeginRecord needs its End or
 * EndRecord before anything outside that span is appended.
 */
#include "net/NetMessages.h"

#include <cstring>

u32 ReadU32(const u8* at)
{
	// Each byte is widened before shifting: a plain u8 would promote to int, and a top byte of
	// 0x80 or more would reach the sign bit.
	return static_cast<u32>(at[0]) | static_cast<u32>(at[1]) << 8 | static_cast<u32>(at[2]) << 16 |
		   static_cast<u32>(at[3]) << 24;
}

namespace
{
// Appends to out without clearing it, since the recursive calls for nested bundles share the one
// list. Messages come out in packet order: a 28-byte bundle holding messages of 8 and 12 bytes
// adds two views, not three.
bool SplitMessages(const u8* bytes, u32 size, u32 depth, std::vector<SMessageView>& out)
{
	u32 at = 0;
	while (at < size)
	{
		// Each length must hold the header and stay within what was received.
		if (size - at < MessageHeaderSize)
		{
			return false;
		}
		const u32 length = ReadU32(bytes + at);
		// Comparing with size - at, which cannot wrap while at < size, avoids the overflow that at
		// + length could have. The lower bound also guarantees that the loop advances.
		if (length < MessageHeaderSize || length > size - at)
		{
			return false;
		}
		SMessageView view{static_cast<i32>(ReadU32(bytes + at + 4)), bytes + at + MessageHeaderSize,
						  length - MessageHeaderSize};
		if (view.kind == eMessageBundle)
		{
			// The packet itself is depth 0, so four nested bundles are opened and a fifth refuses
			// the packet, even an empty one.
			if (depth >= MaxBundleDepth || !SplitMessages(view.data, view.size, depth + 1, out))
			{
				return false;
			}
		}
		else
		{
			out.push_back(view);
		}
		at += length;
	}
	return true;
}

/** Walks records whose first u32 is their own length, at least @p minimum; false when one overruns. */
template <class F>
bool WalkRecords(const u8* bytes, u32 size, u32 minimum, F&& take)
{
	u32 at = 0;
	while (at < size)
	{
		if (size - at < minimum)
		{
			return false;
		}
		const u32 length = ReadU32(bytes + at);
		if (length < minimum || length > size - at)
		{
			return false;
		}
		take(bytes + at, length);
		at += length;
	}
	return true;
}
} // namespace

bool ParseGamePacket(const u8* bytes, u32 size, std::vector<SMessageView>& out)
{
	out.clear();
	// The size test refuses an empty packet, which the loop alone would accept.
	return size >= MessageHeaderSize && SplitMessages(bytes, size, 0, out);
}

bool ParseCommandGroup(const SMessageView& message, std::vector<SCommandView>& out)
{
	out.clear();
	return WalkRecords(message.data, message.size, 4,
					   [&](const u8* record, u32 length) {
						   out.push_back({record + 4, length - 4});
					   });
}

bool ParseTurnGroup(const SMessageView& message, std::vector<STurnRecordView>& out)
{
	out.clear();
	// The minimum of 9 is length (4), sequence (4) and slot (1); a record of length 12 thus
	// carries 3 data bytes.
	return WalkRecords(message.data, message.size, 9,
					   [&](const u8* record, u32 length) {
						   out.push_back({ReadU32(record + 4), record[8], record + 9, length - 9});
					   });
}

bool ParseTurnResend(const SMessageView& message, std::vector<u32>& turns)
{
	turns.clear();
	if (message.size % 4 != 0)
	{
		return false;
	}
	for (u32 at = 0; at < message.size; at += 4)
	{
		turns.push_back(ReadU32(message.data + at));
	}
	return true;
}

bool ParseCommandResend(const SMessageView& message, u8& slot, std::vector<u32>& sequences)
{
	sequences.clear();
	// Valid sizes are 1 + 4n with n at least 1: 9 bytes give a slot and two numbers, 8 are
	// refused.
	if (message.size < 5 || (message.size - 1) % 4 != 0)
	{
		return false;
	}
	slot = message.data[0];
	for (u32 at = 1; at < message.size; at += 4)
	{
		sequences.push_back(ReadU32(message.data + at));
	}
	return true;
}

bool ParseChunk(const SMessageView& message, SChunkView& out)
{
	if (message.size < 12)
	{
		return false;
	}
	out = {ReadU32(message.data), ReadU32(message.data + 4), ReadU32(message.data + 8), message.data + 12,
		   message.size - 12};
	return true;
}

bool ParseTurnMark(const SMessageView& message, u32 count, u32 numbers[2])
{
	// The bound on count protects the two-element array.
	if (count > 2 || message.size != 4 * count)
	{
		return false;
	}
	for (u32 n = 0; n < count; ++n)
	{
		numbers[n] = ReadU32(message.data + 4 * n);
	}
	return true;
}

bool ParseStatus(const SMessageView& message, bool fromHost, u32& subKind, SMessageView& rest)
{
	if (message.size < 4)
	{
		return false;
	}
	subKind = ReadU32(message.data);
	rest = {message.kind, message.data + 4, message.size - 4};
	switch (subKind)
	{
	case eStatusHold:
		return rest.size == (fromHost ? 4u : 0u);
	case eStatusMigrate:
	case eStatusMigrated:
		return rest.size == 4;
	case eStatusPause:
		return rest.size == 1;
	default:
		return true;
	}
}

bool ParseResyncReply(const u8* bytes, u32 size, SResyncReplyView& out)
{
	out = {};
	u32 at = 0;
	// Turn groups up to the end mark [u32 8][i32 -1].
	for (;;)
	{
		if (size - at < MessageHeaderSize)
		{
			return false;
		}
		const u32 length = ReadU32(bytes + at);
		if (length < MessageHeaderSize || length > size - at)
		{
			return false;
		}
		const i32 kind = static_cast<i32>(ReadU32(bytes + at + 4));
		if (kind == eMessageBundle)
		{
			// The end mark reuses the bundle kind but must be a bare header. It is the only
			// successful way out of the loop, so a reply without it fails.
			if (length != MessageHeaderSize)
			{
				return false;
			}
			at += length;
			break;
		}
		// The kind field holds the turn number here, so other negative values are refused.
		if (kind < 0)
		{
			return false;
		}
		STurnGroupView group;
		group.turn = static_cast<u32>(kind);
		if (!ParseTurnGroup({kind, bytes + at + 8, length - 8}, group.records))
		{
			return false;
		}
		out.groups.push_back(std::move(group));
		at += length;
	}
	if (size - at < 4)
	{
		return false;
	}
	out.firstPending = ReadU32(bytes + at);
	at += 4;
	// The kind 0 is only a filler; ParseCommandGroup reads just the data and size.
	return ParseCommandGroup({0, bytes + at, size - at}, out.pending);
}

bool CheckGameMessage(const SMessageView& message, bool fromHost)
{
	if (message.kind >= 0)
	{
		if (fromHost)
		{
			std::vector<STurnRecordView> records;
			return ParseTurnGroup(message, records);
		}
		std::vector<SCommandView> records;
		return ParseCommandGroup(message, records);
	}
	switch (message.kind)
	{
	case eMessageResend:
	{
		std::vector<u32> numbers;
		u8 slot = 0;
		return fromHost ? ParseCommandResend(message, slot, numbers) : ParseTurnResend(message, numbers);
	}
	case eMessageChunk:
	{
		SChunkView chunk;
		return ParseChunk(message, chunk);
	}
	case eMessageTurnMark:
	{
		u32 numbers[2];
		return ParseTurnMark(message, fromHost ? 1 : 2, numbers);
	}
	case eMessageStatus:
	{
		u32 subKind = 0;
		SMessageView rest;
		if (!ParseStatus(message, fromHost, subKind, rest))
		{
			return false;
		}
		SResyncReplyView reply;
		// Only a client's resync answer has its body walked here, as ParseStatus passes that
		// sub-kind without a size check.
		return subKind != eStatusResync || fromHost || ParseResyncReply(rest.data, rest.size, reply);
	}
	default:
		return true;
	}
}

size_t CMessageWriter::Begin(i32 kind)
{
	// An offset stays valid when the vector reallocates; a pointer would not.
	const size_t start = bytes.size();
	U32(0);
	U32(static_cast<u32>(kind));
	return start;
}

void CMessageWriter::End(size_t start)
{
	const u32 length = static_cast<u32>(bytes.size() - start);
	std::memcpy(bytes.data() + start, &length, 4);
}

void CMessageWriter::U32(u32 value)
{
	const u8 b[4] = {static_cast<u8>(value), static_cast<u8>(value >> 8), static_cast<u8>(value >> 16),
					 static_cast<u8>(value >> 24)};
	bytes.insert(bytes.end(), b, b + 4);
}

void CMessageWriter::Byte(u8 value)
{
	bytes.push_back(value);
}

void CMessageWriter::Bytes(const void* data, u32 size)
{
	const u8* from = static_cast<const u8*>(data);
	bytes.insert(bytes.end(), from, from + size);
}

size_t CMessageWriter::BeginRecord()
{
	const size_t start = bytes.size();
	U32(0);
	return start;
}

void CMessageWriter::EndRecord(size_t start)
{
	End(start);
}
