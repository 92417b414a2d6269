// Fuzz target: the game messages of a network game as a peer receives them. The input is split into messages; each
// is read by the readers of its kind as both a host and a client read it, and every record a reader hands out must
// lie inside the input.

#include "net/NetMessages.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
const uint8_t* InputStart = nullptr;
const uint8_t* InputEnd = nullptr;

void Inside(const u8* data, u32 size)
{
	if (size > 0 && (data < InputStart || data + size > InputEnd))
	{
		std::abort();
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > 1 << 20)
	{
		return 0;
	}
	InputStart = data;
	InputEnd = data + size;
	std::vector<SMessageView> messages;
	if (!ParseGamePacket(data, static_cast<u32>(size), messages))
	{
		return 0;
	}
	for (const SMessageView& message : messages)
	{
		Inside(message.data, message.size);
		(void)CheckGameMessage(message, true);
		(void)CheckGameMessage(message, false);
		std::vector<SCommandView> commands;
		if (ParseCommandGroup(message, commands))
		{
			for (const SCommandView& command : commands)
			{
				Inside(command.data, command.size);
			}
		}
		std::vector<STurnRecordView> records;
		if (ParseTurnGroup(message, records))
		{
			for (const STurnRecordView& record : records)
			{
				Inside(record.data, record.size);
			}
		}
		std::vector<u32> numbers;
		u8 slot = 0;
		(void)ParseTurnResend(message, numbers);
		(void)ParseCommandResend(message, slot, numbers);
		SChunkView chunk;
		if (ParseChunk(message, chunk))
		{
			Inside(chunk.data, chunk.size);
		}
		u32 marks[2];
		(void)ParseTurnMark(message, 1, marks);
		(void)ParseTurnMark(message, 2, marks);
		u32 subKind = 0;
		SMessageView rest;
		if (ParseStatus(message, false, subKind, rest))
		{
			Inside(rest.data, rest.size);
		}
	}
	return 0;
}
