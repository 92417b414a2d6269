// The set-up records' byte layouts against golden bytes, their round trips, and the readers' refusals.
#include "frontend/SetupRecords.h"

#include <cstring>

#include <gtest/gtest.h>

namespace
{
// Every integer field scales with n or carries it, so the ids differ in several bytes and a
// swapped file id shows up in a comparison. Id(2), for example, starts with 0x02040608, then
// 0x0A0C, and has 2 in its first and last tail bytes.
GUID Id(u8 n)
{
	return GUID{0x01020304u * n, static_cast<u16>(0x0506 * n), 0x0708, {n, 0, 0, 0, 0, 0, 0, n}};
}

// Lowest byte first whatever the machine's own order, so 0x1234 gives 34 12 00 00.
std::vector<u8> U32Bytes(u32 value)
{
	return {static_cast<u8>(value), static_cast<u8>(value >> 8), static_cast<u8>(value >> 16),
			static_cast<u8>(value >> 24)};
}

void Append(std::vector<u8>& out, const std::vector<u8>& more)
{
	out.insert(out.end(), more.begin(), more.end());
}

// Copies the 16 bytes as they lie in memory, so the integer fields come out in the machine's byte
// order, unlike the shifts in U32Bytes.
void AppendGuid(std::vector<u8>& out, const GUID& guid)
{
	const u8* bytes = reinterpret_cast<const u8*>(&guid);
	out.insert(out.end(), bytes, bytes + 16);
}

// Fills each part that an ordinary record writes with distinct values. A change here needs the
// same change in OrdinaryGolden, which is written by hand and not derived from this record.
SHostSetupRecord OrdinaryRecord()
{
	SHostSetupRecord record;
	record.programId = Id(1);
	record.gameTypeName = "Duel";
	record.levelName = "Hills";
	record.gameTypeFile = Id(2);
	record.levelFile = Id(3);
	record.landFile = Id(4);
	record.state = eHostSetupOrdinary | eHostSetupRandomPositions;
	for (i32 k = 0; k < SetupSlots; ++k)
	{
		// 256 needs the second byte of its field, so a slot written as a single byte would be
		// caught; -1 becomes four 0xFF bytes.
		record.slots[k] = k < 3 ? (k == 0 ? 256 : k == 1 ? 2 : 0) : -1;
		record.races[k] = k < 3 ? static_cast<u8>(k) : 255;
	}
	record.optionData = {9, 8, 7};
	record.players = {{0x1111, "Host"}, {0x2222, "Guest"}};
	record.transfers = {{0x2222, 77}};
	return record;
}

/** The bytes of OrdinaryRecord, written out field by field. */
std::vector<u8> OrdinaryGolden()
{
	std::vector<u8> bytes;
	AppendGuid(bytes, Id(1));
	Append(bytes, {4, 0, 0, 0, 'D', 'u', 'e', 'l'});
	Append(bytes, {5, 0, 0, 0, 'H', 'i', 'l', 'l', 's'});
	AppendGuid(bytes, Id(2));
	AppendGuid(bytes, Id(3));
	AppendGuid(bytes, Id(4));
	// The ordinary phase and the random-positions bit together come to 1.
	Append(bytes, {1, 0, 0, 0});
	Append(bytes, {0, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0});
	for (i32 k = 3; k < SetupSlots; ++k)
	{
		Append(bytes, {0xFF, 0xFF, 0xFF, 0xFF});
	}
	// One byte for each of the 15 slots: races 0, 1 and 2, then 255 for the other twelve.
	Append(bytes, {0, 1, 2, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255});
	Append(bytes, {3, 0, 0, 0, 9, 8, 7});
	Append(bytes, {0x11, 0x11, 0, 0, 4, 0, 0, 0, 'H', 'o', 's', 't'});
	Append(bytes, {0x22, 0x22, 0, 0, 5, 0, 0, 0, 'G', 'u', 'e', 's', 't'});
	// A player id of 0 ends the player list, which has no count in front of it.
	Append(bytes, {0, 0, 0, 0});
	Append(bytes, {0x22, 0x22, 0, 0, 77, 0, 0, 0, 0, 0, 0, 0});
	return bytes;
}

// Compares the written bytes, so a field that the writer leaves out for the record's state goes
// unnoticed here.
void ExpectSame(const SHostSetupRecord& a, const SHostSetupRecord& b)
{
	EXPECT_EQ(WriteHostSetupRecord(a), WriteHostSetupRecord(b));
}

TEST(SetupRecords, AnOrdinaryHostRecordHasItsGoldenBytesAndReadsBack)
{
	const std::vector<u8> bytes = WriteHostSetupRecord(OrdinaryRecord());
	EXPECT_EQ(bytes, OrdinaryGolden());
	SHostSetupRecord read;
	ASSERT_EQ(ReadHostSetupRecord(bytes.data(), bytes.size(), read), 1);
	EXPECT_EQ(read.gameTypeName, "Duel");
	EXPECT_EQ(read.players.size(), 2u);
	EXPECT_EQ(read.players[1].name, "Guest");
	ASSERT_EQ(read.transfers.size(), 1u);
	EXPECT_EQ(read.transfers[0].sendId, 77u);
	EXPECT_EQ(read.Phase(), static_cast<u32>(eHostSetupOrdinary)) << "the random-positions bit is not the phase";
	ExpectSame(read, OrdinaryRecord());
}

TEST(SetupRecords, TheStartRecordEndsWithTheStartSettings)
{
	// The three settings have different values, so writing two of them in the wrong order changes
	// the bytes.
	SHostSetupRecord record = OrdinaryRecord();
	record.state = eHostSetupStart;
	record.transfers.clear();
	record.resendInterval = 6;
	record.ticksPerTurn = 2;
	record.tickRate = 20;
	std::vector<u8> golden = OrdinaryGolden();
	// Drops the 12 bytes of the transfer part. In a start record the settings come straight after
	// the zero that ends the players, with no empty transfer list between them.
	golden.resize(golden.size() - 12);
	// Offset 81 is the low byte of the state: 16 for the program id, 8 for "Duel" with its count,
	// 9 for "Hills" with its count and 48 for three file ids.
	golden[16 + 8 + 9 + 48] = 2;
	Append(golden, {6, 0, 0, 0, 2, 0, 0, 0, 20, 0, 0, 0});
	const std::vector<u8> bytes = WriteHostSetupRecord(record);
	EXPECT_EQ(bytes, golden);
	SHostSetupRecord read;
	ASSERT_EQ(ReadHostSetupRecord(bytes.data(), bytes.size(), read), 1);
	EXPECT_EQ(read.tickRate, 20u);
	EXPECT_EQ(read.ticksPerTurn, 2u);
	EXPECT_EQ(read.resendInterval, 6u);
}

TEST(SetupRecords, TheBackAndCountdownRecordsAre163Bytes)
{
	for (u32 state : {static_cast<u32>(eHostSetupLeft), static_cast<u32>(eHostSetupCountdown)})
	{
		const std::vector<u8> bytes = WriteHostSetupRecord(MakeHostNoticeRecord(Id(1), state));
		ASSERT_EQ(bytes.size(), 163u) << state;
		std::vector<u8> golden;
		AppendGuid(golden, Id(1));
		// Two name counts of 0 and three zero file ids bring the state to offset 72. After it come
		// 60 bytes of slots, 15 of races and 12 more zeros: 76 + 60 + 15 + 12 = 163.
		golden.resize(16 + 4 + 4 + 48, 0);
		Append(golden, U32Bytes(state));
		golden.resize(163, 0);
		EXPECT_EQ(bytes, golden) << state;
	}
	// Clients leave on the host's Back whatever follows its state.
	std::vector<u8> back = WriteHostSetupRecord(MakeHostNoticeRecord(Id(1), eHostSetupLeft));
	// Keeps 76 bytes, ending right after the state. The reader must accept this cut for the left
	// phase, although it refuses an ordinary record cut at the same place.
	back.resize(16 + 4 + 4 + 48 + 4);
	SHostSetupRecord read;
	ASSERT_EQ(ReadHostSetupRecord(back.data(), back.size(), read), 1);
	EXPECT_EQ(read.Phase(), static_cast<u32>(eHostSetupLeft));
}

TEST(SetupRecords, EmptyNamesAndNoOptionsTakeNoBytes)
{
	SHostSetupRecord record = OrdinaryRecord();
	record.gameTypeName.clear();
	record.levelName.clear();
	record.optionData.clear();
	const std::vector<u8> bytes = WriteHostSetupRecord(record);
	const std::vector<u8> golden = OrdinaryGolden();
	// Only the characters of "Duel" and "Hills" (9) and the three option bytes go; their 4-byte
	// counts stay.
	EXPECT_EQ(bytes.size(), golden.size() - 9 - 3);
	EXPECT_EQ(std::memcmp(bytes.data() + 16, "\0\0\0\0\0\0\0\0", 8), 0) << "two counts of 0";
	// Offset 151, where the option size stands once both names are empty; 0x1111 behind it is the
	// first player's id.
	const size_t options = 16 + 8 + 48 + 4 + 60 + 15;
	EXPECT_EQ(std::vector<u8>(bytes.begin() + options, bytes.begin() + options + 8),
			  (std::vector<u8>{0, 0, 0, 0, 0x11, 0x11, 0, 0}))
		<< "the player list follows the size 0 at once";
	SHostSetupRecord read;
	ASSERT_EQ(ReadHostSetupRecord(bytes.data(), bytes.size(), read), 1);
	EXPECT_TRUE(read.gameTypeName.empty());
	EXPECT_TRUE(read.levelName.empty());
	EXPECT_TRUE(read.optionData.empty());
	ExpectSame(read, record);
}

// A host record of eight players with long names and a large option block is far beyond 260 bytes: every client
// reads it whole.
TEST(SetupRecords, ALargeHostRecordIsReadWhole)
{
	SHostSetupRecord record = OrdinaryRecord();
	record.players.clear();
	for (u32 i = 1; i <= 8; ++i)
	{
		// Each player takes 48 bytes: id, count and 40 characters. Eight of them make 384, and the
		// options add 204 with their size.
		record.players.push_back({i * 0x100, std::string(40, static_cast<char>('a' + i))});
	}
	record.optionData.assign(200, 0x5A);
	const std::vector<u8> bytes = WriteHostSetupRecord(record);
	ASSERT_GT(bytes.size(), 600u);
	SHostSetupRecord read;
	ASSERT_EQ(ReadHostSetupRecord(bytes.data(), bytes.size(), read), 1);
	EXPECT_EQ(read.players.size(), 8u);
	EXPECT_EQ(read.optionData.size(), 200u);
	ExpectSame(read, record);
}

TEST(SetupRecords, CutOrOversizedRecordsAreRefused)
{
	const std::vector<u8> bytes = OrdinaryGolden();
	// Tries every shorter length, so a cut inside a count, a name or the closing zeros must fail
	// too.
	for (size_t size = 0; size < bytes.size(); ++size)
	{
		SHostSetupRecord read = OrdinaryRecord();
		read.levelName = "kept";
		EXPECT_EQ(ReadHostSetupRecord(bytes.data(), size, read), 0) << size;
		EXPECT_EQ(read.levelName, "kept") << "a refused read leaves the record alone";
	}
	// A count that runs past the end.
	std::vector<u8> badCount = bytes;
	// Raises the first name's count from 4 to 255, more than the 188 bytes that follow it in this
	// 208-byte record.
	badCount[16] = 0xFF;
	SHostSetupRecord read;
	EXPECT_EQ(ReadHostSetupRecord(badCount.data(), badCount.size(), read), 0);
	std::vector<u8> huge(MaxSetupRecordSize + 1, 0);
	EXPECT_EQ(ReadHostSetupRecord(huge.data(), huge.size(), read), 0);
	// A player id of 0 would end the list early: not written.
	SHostSetupRecord zero = OrdinaryRecord();
	// The writer reports the refusal by returning no bytes at all.
	zero.players[0].id = 0;
	EXPECT_TRUE(WriteHostSetupRecord(zero).empty());
}

TEST(SetupRecords, ClientRequestsHaveTheirGoldenBytes)
{
	struct SCase
	{
		SSetupRequest request;
		std::vector<u8> body;
	};
	const GUID file = Id(7);
	std::vector<u8> fileBytes;
	AppendGuid(fileBytes, file);
	// A request is the sender's id and the code, four bytes each, then a body that depends on the
	// code: two single bytes, a 16-byte file id or nothing. Slot -1 travels as 0xFF, and the
	// unlisted code 0x77 still passes both ways without a body.
	const SCase cases[] = {
		{{0x1234, eRequestTakeSlot, 3, 2, {}}, {3, 2}},
		{{0x1234, eRequestTakeSlot, -1, 0, {}}, {0xFF, 0}},
		{{0x1234, eRequestHello, 0, 1, {}}, {0, 1}},
		{{0x1234, eRequestFile, 0, 0, file}, fileBytes},
		{{0x1234, eRequestScriptFile, 0, 0, file}, fileBytes},
		{{0x1234, eRequestReady, 0, 0, {}}, {}},
		{{0x1234, eRequestCancel, 0, 0, {}}, {}},
		{{0x1234, eRequestKeepAlive, 0, 0, {}}, {}},
		{{0x1234, 0x77, 0, 0, {}}, {}},
	};
	for (const SCase& c : cases)
	{
		std::vector<u8> golden{0x34, 0x12, 0, 0};
		Append(golden, U32Bytes(c.request.code));
		Append(golden, c.body);
		const std::vector<u8> bytes = WriteSetupRequest(c.request);
		EXPECT_EQ(bytes, golden) << c.request.code;
		SSetupRequest read;
		ASSERT_EQ(ReadSetupRequest(bytes.data(), bytes.size(), read), 1) << c.request.code;
		// Writing the read request again checks its fields through their bytes, without comparing
		// the structs.
		EXPECT_EQ(WriteSetupRequest(read), bytes) << c.request.code;
		if (!c.body.empty())
		{
			// One byte less leaves the header whole and cuts only the body, so requests without a
			// body are left out of this check.
			EXPECT_EQ(ReadSetupRequest(bytes.data(), bytes.size() - 1, read), 0) << "short body " << c.request.code;
		}
	}
	SSetupRequest none;
	EXPECT_EQ(ReadSetupRequest(nullptr, 0, none), 0);
}
} // namespace
