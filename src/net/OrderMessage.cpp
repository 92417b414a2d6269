/*
 * Packs orders, unit designs and state checks into byte records at fixed offsets and unpacks them
 * again. Each writer sizes the caller's buffer, fills it and answers how many bytes to send, which
 * can be fewer than the buffer holds. The readers finish their checks before they touch the
 * output, so a refused message leaves it as it was. A received order goes through ReadOrderMessage
 * into an SOrderMessage, from which FillCommandFromMessage then fills the command.
 */
#include "net/OrderMessage.h"

#include "world/Command.h"
#include "world/UnitDesign.h"

#include <cstring>

namespace
{
// The messages are exchanged between little-endian machines and laid out as in their memory.
u32 GetU32(const u8* at)
{
	// Copied bytewise, so the field need not be aligned for a u32.
	u32 value;
	std::memcpy(&value, at, 4);
	return value;
}

i32 GetI32(const u8* at)
{
	return static_cast<i32>(GetU32(at));
}

void PutU32(u8* at, u32 value)
{
	std::memcpy(at, &value, 4);
}

void PutI32(u8* at, i32 value)
{
	PutU32(at, static_cast<u32>(value));
}

void Reserve(std::vector<u8>& buffer, u32 length)
{
	// Growing can move the storage, so callers take data() only afterwards.
	if (buffer.size() < length)
	{
		buffer.resize(length);
	}
}
} // namespace

u32 WriteOrderMessage(std::vector<u8>& buffer, const CCommand& command, u8 sender, u32 targetId, i32 unitCount,
					  const u32* unitIds)
{
	if (unitCount < -1 || unitCount > OrderMaxUnits)
	{
		return 0;
	}
	// Three units give 40 + 12 = 52 bytes; with -1 or 0 units the message is the bare header.
	const u32 length = OrderHeaderLength + 4 * static_cast<u32>(unitCount > 0 ? unitCount : 0);
	Reserve(buffer, length);
	u8* out = buffer.data();
	// A reused buffer still holds its last message; this clears the header bytes that no field
	// fills.
	std::memset(out, 0, OrderHeaderLength);
	out[0] = eMessageOrder;
	PutU32(out + 4, length);
	out[8] = sender;
	const u16 kind = command.kind;
	std::memcpy(out + 12, &kind, 2);
	const u8 bytes[6] = {command.cellX,  command.cellY,  command.cellLayer,
						 command.cell2X, command.cell2Y, command.cell2Layer};
	std::memcpy(out + 14, bytes, 6);
	PutI32(out + 20, command.value);
	PutI32(out + 24, command.definitionId1);
	PutI32(out + 28, command.definitionId2);
	// Must follow the writes above: the identifier's 16 bytes replace the six parameter bytes, the
	// first two words and the low half of the third. Of those fields only the upper half of
	// definitionId2, bytes 30..31, survives.
	if (command.kind == CCommand::eKindIdentifier)
	{
		std::memcpy(out + 14, &command.identifier, sizeof(GUID));
	}
	PutU32(out + 32, targetId);
	const i16 count = static_cast<i16>(unitCount);
	std::memcpy(out + 36, &count, 2);
	// Does not run for -1 or 0, so unitIds is not read then.
	for (i32 i = 0; i < unitCount; ++i)
	{
		PutU32(out + OrderHeaderLength + 4 * static_cast<u32>(i), unitIds[i]);
	}
	return length;
}

i32 ReadOrderMessage(const u8* message, u32 length, SOrderMessage& out)
{
	if (!message || length < OrderHeaderLength || message[0] != eMessageOrder)
	{
		return 0;
	}
	i16 count;
	std::memcpy(&count, message + 36, 2);
	// A count of 3 needs 52 arrived bytes; more than that is accepted. The test comes before the
	// resize below, so a false count reserves no memory.
	if (count < -1 || OrderHeaderLength + 4 * static_cast<u32>(count > 0 ? count : 0) > length)
	{
		return 0;
	}
	out.sender = message[8];
	std::memcpy(&out.kind, message + 12, 2);
	std::memcpy(out.bytes, message + 14, 6);
	for (i32 i = 0; i < 3; ++i)
	{
		out.words[i] = GetI32(message + 20 + 4 * i);
	}
	// Read for every kind, though for other kinds these bytes are just the parameters again.
	std::memcpy(&out.identifier, message + 14, sizeof(GUID));
	out.targetId = GetU32(message + 32);
	out.unitCount = count;
	out.unitIds.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
	for (i32 i = 0; i < count; ++i)
	{
		out.unitIds[static_cast<std::size_t>(i)] = GetU32(message + OrderHeaderLength + 4 * static_cast<u32>(i));
	}
	return 1;
}

void FillCommandFromMessage(const SOrderMessage& message, CCommand& command)
{
	command.kind = message.kind;
	command.cellX = message.bytes[0];
	command.cellY = message.bytes[1];
	command.cellLayer = message.bytes[2];
	command.cell2X = message.bytes[3];
	command.cell2Y = message.bytes[4];
	command.cell2Layer = message.bytes[5];
	command.value = message.words[0];
	command.definitionId1 = message.words[1];
	// For an identifier order the low half of this word is the identifier's last two bytes.
	command.definitionId2 = message.words[2];
	if (message.kind == CCommand::eKindIdentifier)
	{
		command.identifier = message.identifier;
	}
}

u32 WriteUnitDesignMessage(std::vector<u8>& buffer, const CUnitDesign& design, u8 sender)
{
	const u32 nameLength =
		static_cast<u32>(design.name.Length()) > DesignMaxName ? DesignMaxName : static_cast<u32>(design.name.Length());
	// A 4-byte name gives 88 + 4 + 3 = 95; the longest, 255 bytes, gives 346 and still fits
	// DesignBufferLength.
	const u32 length = DesignHeaderLength + nameLength + 3;
	Reserve(buffer, DesignBufferLength);
	u8* out = buffer.data();
	std::memset(out, 0, length);
	out[0] = 0;
	PutU32(out + 4, length);
	out[8] = sender;
	PutI32(out + 12, design.number);
	PutI32(out + 16, design.chassis);
	PutI32(out + 20, design.flags);
	PutI32(out + 24, design.totalTime);
	PutI32(out + 28, design.totalCost);
	PutI32(out + 32, design.shieldGenerator);
	std::memcpy(out + 36, &design.scriptGuid, sizeof(GUID));
	for (i32 slot = 0; slot < CUnitDesign::eSlotCount; ++slot)
	{
		// The pairs lie 8 bytes apart: slot 3 writes at 76 and 80 and ends just before the name
		// length at 84.
		PutI32(out + 52 + 8 * slot, design.slots[slot].part);
		PutI32(out + 56 + 8 * slot, design.slots[slot].subPart);
	}
	PutU32(out + 84, nameLength);
	std::memcpy(out + DesignHeaderLength, design.name.Text(), nameLength);
	return length;
}

i32 ReadUnitDesignMessage(const u8* message, u32 length, CUnitDesign& design)
{
	if (!message || length < DesignHeaderLength)
	{
		return 0;
	}
	const u32 nameLength = GetU32(message + 84);
	// The name limit is tested first so that the sum cannot wrap: 0xFFFFFFFF + 88 would come out
	// as 87 and pass.
	if (nameLength > DesignMaxName || DesignHeaderLength + nameLength > length)
	{
		return 0;
	}
	design.number = GetI32(message + 12);
	design.chassis = GetI32(message + 16);
	design.flags = GetI32(message + 20);
	design.totalTime = GetI32(message + 24);
	design.totalCost = GetI32(message + 28);
	design.shieldGenerator = GetI32(message + 32);
	std::memcpy(&design.scriptGuid, message + 36, sizeof(GUID));
	for (i32 slot = 0; slot < CUnitDesign::eSlotCount; ++slot)
	{
		design.slots[slot].part = GetI32(message + 52 + 8 * slot);
		design.slots[slot].subPart = GetI32(message + 56 + 8 * slot);
	}
	if (nameLength != 0)
	{
		// The name travels without a terminator, so it gets one here.
		char name[DesignMaxName + 1];
		std::memcpy(name, message + DesignHeaderLength, nameLength);
		name[nameLength] = 0;
		design.name = name;
	}
	return 1;
}

u32 WriteStateCheckMessage(std::vector<u8>& buffer, const SStateCheck& check)
{
	buffer.assign(StateCheckLength, 0);
	buffer[0] = eMessageStateCheck;
	PutU32(&buffer[4], StateCheckLength);
	PutU32(&buffer[8], check.tick);
	// Low half first: 0x1122334455667788 puts 0x55667788 at 12 and 0x11223344 at 16.
	PutU32(&buffer[12], static_cast<u32>(check.hash));
	PutU32(&buffer[16], static_cast<u32>(check.hash >> 32));
	return StateCheckLength;
}

i32 ReadStateCheckMessage(const u8* message, u32 length, SStateCheck& out)
{
	if (!message || length != StateCheckLength || message[0] != eMessageStateCheck ||
		GetU32(message + 4) != StateCheckLength)
	{
		return 0;
	}
	out.tick = GetU32(message + 8);
	// The upper half is widened before the shift, as shifting a u32 by 32 is undefined.
	out.hash = static_cast<u64>(GetU32(message + 12)) | static_cast<u64>(GetU32(message + 16)) << 32;
	return 1;
}
