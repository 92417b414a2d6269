/*
 * Checks the wire layout of order and unit design messages byte by byte. The tests fill a command
 * or a design, write it into a byte vector, compare lengths and bytes with values worked out by
 * hand, then read the message back into a fresh object. Altered lengths, counts and types must
 * make the reader return 0, and a unit count out of range must make the writer return 0.
 */
#include "net/OrderMessage.h"

#include "world/Command.h"
#include "world/UnitDesign.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// Gives the fields different values, so that two swapped fields change the bytes; the negative
// value also shows sign extension (F9 FF FF FF). The caller has to call Release on the result.
CCommand* OmCommand(u16 kind)
{
	CCommand* command = new CCommand(kind);
	command->cellX = 1;
	command->cellY = 2;
	command->cellLayer = 3;
	command->cell2X = 4;
	command->cell2Y = 5;
	command->cell2Layer = 6;
	command->value = -7;
	command->definitionId1 = 0x01020304;
	command->definitionId2 = static_cast<i32>(0xA1B2C3D4u);
	return command;
}
} // namespace

TEST(OrderMessage, FieldsLieAtTheirOffsetsAndReadBackWithoutTouchingBytesBeyond)
{
	CCommand* command = OmCommand(261);
	const u32 ids[3] = {10, 0xFFFFFFFE, 12};
	std::vector<u8> buffer(60, 0xEE); // a guard beyond the message
	const u32 length = WriteOrderMessage(buffer, *command, 9, 0x55, 3, ids);
	// 40 bytes of header plus 3 ids of 4 bytes each.
	ASSERT_EQ(length, 52u);
	EXPECT_EQ(buffer.size(), 60u) << "a larger buffer is kept";
	EXPECT_EQ(buffer[52], 0xEE);
	// Little-endian throughout: kind 261 is 0x0105 and lies as 5, 1 at offset 12, and the unit
	// count follows the target id at offset 36.
	const u8 header[40] = {0,    0,    0,    0,    52, 0, 0, 0, 9,    0,    0,    0,    5,    1, 1, 2, 3, 4, 5, 6,
						   0xF9, 0xFF, 0xFF, 0xFF, 4,  3, 2, 1, 0xD4, 0xC3, 0xB2, 0xA1, 0x55, 0, 0, 0, 3, 0, 0, 0};
	EXPECT_EQ(std::memcmp(buffer.data(), header, 40), 0);

	SOrderMessage read;
	ASSERT_EQ(ReadOrderMessage(buffer.data(), length, read), 1);
	EXPECT_EQ(read.unitIds, (std::vector<u32>{10, 0xFFFFFFFE, 12}));
	CCommand* again = new CCommand();
	FillCommandFromMessage(read, *again);
	std::vector<u8> second;
	ASSERT_EQ(WriteOrderMessage(second, *again, read.sender, read.targetId, read.unitCount, read.unitIds.data()),
			  length);
	EXPECT_EQ(std::memcmp(second.data(), buffer.data(), length), 0);
	command->Release();
	again->Release();
}

TEST(OrderMessage, TheScriptKindCarriesItsIdentifierOverTheParameters)
{
	CCommand* command = OmCommand(CCommand::eKindIdentifier);
	for (u8 i = 0; i < 16; ++i)
	{
		reinterpret_cast<u8*>(&command->identifier)[i] = static_cast<u8>(0x30 + i);
	}
	std::vector<u8> buffer;
	ASSERT_EQ(WriteOrderMessage(buffer, *command, 0, 0, -1, nullptr), 40u);
	// The 16 identifier bytes fill offsets 14 to 29, over the six cell bytes, the value, the first
	// definition id and the lower half of the second.
	EXPECT_EQ(buffer[14], 0x30);
	EXPECT_EQ(buffer[29], 0x3F);
	EXPECT_EQ(buffer[30], 0xB2) << "the upper half of the third parameter stays";
	SOrderMessage read;
	ASSERT_EQ(ReadOrderMessage(buffer.data(), 40, read), 1);
	CCommand* again = new CCommand();
	FillCommandFromMessage(read, *again);
	EXPECT_EQ(std::memcmp(&again->identifier, &command->identifier, 16), 0);
	// Bytes 28 and 29 now hold 0x3E and 0x3F, so the low half of 0xA1B2C3D4 reads back as 0x3F3E.
	EXPECT_EQ(static_cast<u32>(again->definitionId2), 0xA1B23F3Eu);
	command->Release();
	again->Release();
}

TEST(OrderMessage, LengthsAndCountsFromPeersAreChecked)
{
	CCommand* command = OmCommand(7);
	const u32 ids[2] = {1, 2};
	std::vector<u8> buffer;
	const u32 length = WriteOrderMessage(buffer, *command, 0, 0, 2, ids);
	const struct
	{
		u32 length;
		i16 count;
		u8 type;
		i32 accepted;
	} cases[] = {
		{48, 2, 0, 1},  {47, 2, 0, 0},  {48, 0, 0, 1}, {40, 0, 0, 1},      {40, -1, 0, 1},
		{40, -2, 0, 0}, {39, -1, 0, 0}, {48, 2, 1, 0}, {48, 0x7FFF, 0, 0},
	};
	// The message is copied anew for each case, so changes do not add up. Its own length field
	// stays 48, hence the length argument decides: 2 ids need 40 + 2 * 4 = 48, so 47 fails, while
	// spare bytes after 0 ids are accepted.
	for (const auto& c : cases)
	{
		std::vector<u8> bytes(buffer.begin(), buffer.begin() + length);
		std::memcpy(bytes.data() + 36, &c.count, 2);
		bytes[0] = c.type;
		bytes.resize(c.length);
		SOrderMessage read;
		EXPECT_EQ(ReadOrderMessage(bytes.data(), c.length, read), c.accepted)
			<< "length " << c.length << " count " << c.count << " type " << i32(c.type);
	}
	// Counts run from -1, which needs no ids, to OrderMaxUnits.
	EXPECT_EQ(WriteOrderMessage(buffer, *command, 0, 0, -2, nullptr), 0u);
	EXPECT_EQ(WriteOrderMessage(buffer, *command, 0, 0, OrderMaxUnits + 1, nullptr), 0u);
	command->Release();
}

TEST(UnitDesignMessage, RoundTripAndRefusals)
{
	CUnitDesign design;
	design.number = 3;
	design.chassis = 0x10002;
	design.flags = 0x11;
	design.totalTime = 400;
	design.totalCost = 900;
	design.shieldGenerator = 1;
	design.scriptGuid.Data1 = 0xDEADBEEF;
	for (i32 i = 0; i < CUnitDesign::eSlotCount; ++i)
	{
		design.slots[i] = {100 + i, 200 + i};
	}
	design.name = "Lancer";
	std::vector<u8> buffer;
	const u32 length = WriteUnitDesignMessage(buffer, design, 4);
	ASSERT_EQ(length, 97u);
	EXPECT_GE(buffer.size(), static_cast<size_t>(DesignBufferLength));
	CUnitDesign read;
	ASSERT_EQ(ReadUnitDesignMessage(buffer.data(), length, read), 1);
	EXPECT_TRUE(read.Equals(design));
	EXPECT_EQ(read.number, 3);
	EXPECT_EQ(read.totalCost, 900);
	EXPECT_STREQ(read.name.Text(), "Lancer");

	CUnitDesign untouched;
	EXPECT_EQ(ReadUnitDesignMessage(buffer.data(), 93, untouched), 0) << "the name runs past the message";
	EXPECT_EQ(ReadUnitDesignMessage(buffer.data(), 87, untouched), 0);
	// Low byte 0 and high byte 1 make a name length of 256, refused even with the whole buffer on
	// offer.
	buffer[84] = 0;
	buffer[85] = 1;
	EXPECT_EQ(ReadUnitDesignMessage(buffer.data(), static_cast<u32>(buffer.size()), untouched), 0);
	// The refused reads must leave the target as it was constructed.
	EXPECT_EQ(untouched.chassis, -1);
	buffer[85] = 0;
	ASSERT_EQ(ReadUnitDesignMessage(buffer.data(), 88, untouched), 1) << "an empty name";
	EXPECT_TRUE(untouched.name.IsEmpty());
}
