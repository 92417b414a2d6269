// Fuzz target: the order, unit-design and state-check messages that peers send in a network game. The input is
// read as an order message, as a unit-design message and as a state-check message; a message that reads is written
// again, and the writing must read back to the same fields.

#include "net/OrderMessage.h"
#include "world/Command.h"
#include "world/UnitDesign.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
bool SameOrder(const SOrderMessage& a, const SOrderMessage& b)
{
	return a.kind == b.kind && std::memcmp(a.bytes, b.bytes, sizeof(a.bytes)) == 0 &&
		   std::memcmp(a.words, b.words, sizeof(a.words)) == 0 &&
		   std::memcmp(&a.identifier, &b.identifier, sizeof(GUID)) == 0 && a.targetId == b.targetId &&
		   a.unitCount == b.unitCount && a.unitIds == b.unitIds;
}

void CheckOrder(const u8* data, u32 size)
{
	SOrderMessage order;
	if (!ReadOrderMessage(data, size, order))
	{
		return;
	}
	CCommand* command = new CCommand();
	FillCommandFromMessage(order, *command);
	std::vector<u8> written;
	const u32 length =
		WriteOrderMessage(written, *command, order.sender, order.targetId, order.unitCount, order.unitIds.data());
	command->Release();
	SOrderMessage again;
	if (length == 0 || !ReadOrderMessage(written.data(), length, again) || !SameOrder(order, again))
	{
		std::abort();
	}
}

void CheckDesign(const u8* data, u32 size)
{
	CUnitDesign design;
	if (!ReadUnitDesignMessage(data, size, design))
	{
		return;
	}
	std::vector<u8> written;
	const u32 length = WriteUnitDesignMessage(written, design, 0);
	CUnitDesign again;
	if (length > written.size() || !ReadUnitDesignMessage(written.data(), length, again) || !again.Equals(design) ||
		std::strcmp(again.name.Text(), design.name.Text()) != 0)
	{
		std::abort();
	}
}

void CheckStateCheck(const u8* data, u32 size)
{
	SStateCheck check;
	if (!ReadStateCheckMessage(data, size, check))
	{
		return;
	}
	std::vector<u8> written;
	SStateCheck again;
	if (WriteStateCheckMessage(written, check) != size || !ReadStateCheckMessage(written.data(), size, again) ||
		again.tick != check.tick || again.hash != check.hash)
	{
		std::abort();
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const u32 length = size > 0xFFFFFF ? 0xFFFFFF : static_cast<u32>(size);
	CheckOrder(data, length);
	CheckDesign(data, length);
	CheckStateCheck(data, length);
	return 0;
}
