// Fuzz target: a client's answer to a new host after a host change (delivered turns, end mark, first pending
// sequence, pending commands). Every group, record and command handed out must lie inside the input.

#include "net/NetMessages.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > 1 << 20)
	{
		return 0;
	}
	SResyncReplyView reply;
	if (!ParseResyncReply(data, static_cast<u32>(size), reply))
	{
		return 0;
	}
	auto inside = [&](const u8* at, u32 length)
	{
		if (length > 0 && (at < data || at + length > data + size))
		{
			std::abort();
		}
	};
	for (const STurnGroupView& group : reply.groups)
	{
		for (const STurnRecordView& record : group.records)
		{
			inside(record.data, record.size);
		}
	}
	for (const SCommandView& command : reply.pending)
	{
		inside(command.data, command.size);
	}
	return 0;
}
