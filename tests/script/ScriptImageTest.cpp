/*
 * Assembles small scripts from text, reads them into script images, relocates them and runs their
 * code on a script machine, checking results, host-call arguments and written bytes. A freshly
 * read image holds offsets; relocation turns them into guest addresses and binds host calls to
 * gates, after which FullScript's image no longer encodes to the body it came from. Tests that run
 * script code go through CScriptRig, the others call ReadBody, FillGateTable and
 * RelocateScriptImage in that order. FullScript is the shared good input, which the refusal tests
 * damage one rule at a time.
 */
#include "ScriptTestSupport.h"
#include "base/FileSystemFixture.h"

#include <cstring>
#include <functional>

namespace
{
/** A script with every section in use: states, a command row with its keys, an event, data and host calls. */
const char* const FullScript = R"(
variables 16
state s0
state s1
function 0 cleanup
function 5 move row moveRow
event 2 onHit
data
lead:    word 0x7FFFFFFF         ; no command row: a row at data offset 0 is checked only when used
moveRow: word 1, 8, 77, 3, @nameKey, @state0, @descKey
nameKey: key "translateMove"
state0: key "translateMoving"
descKey: key "translateMoveDescription"
code
s0:     0x1600 eax, 0           ; mov eax, 0
        0x1B00 4                ; ret 4
s1:     0x1900 7                ; push 7
        host ScriptTraceNumber
        0x1600 eax, @nameKey    ; a data address
        0x1B00 4
cleanup: 0x1600 eax, 1
        0x1B00 4
move:   0x1900 1
        host ScriptTraceNumber
        0x1600 eax, 1
        0x1B00 12
onHit:  0x1600 eax, 2
        0x1B00 4
)";

// Overwrites four bytes in place and does not grow the vector, so offset + 4 must not exceed its
// size.
void PutWord(std::vector<u8>& body, size_t offset, u32 value)
{
	std::memcpy(body.data() + offset, &value, 4);
}

// Needs offset + 4 to lie within the bytes; memcpy keeps the read valid at unaligned offsets, such
// as a fixup field in the middle of the code.
u32 Word(const std::vector<u8>& bytes, size_t offset)
{
	u32 value;
	std::memcpy(&value, bytes.data() + offset, 4);
	return value;
}

/** The host function that the recording tests put in place of an entry: keeps the words it was called with. */
struct SRecorder
{
	std::vector<std::vector<u32>> calls;
	std::vector<std::string> texts;

	// Takes argument 1 as a text on each call, so it fits only entries whose second argument is a
	// text, such as 480 and 606. The context must be the recorder that was given at registration.
	static u32 Record(CHostCall& call)
	{
		SRecorder* self = static_cast<SRecorder*>(call.Context());
		std::vector<u32> words;
		for (u32 i = 0; i < call.Count(); i++)
		{
			words.push_back(call.Word(i));
		}
		self->calls.push_back(words);
		self->texts.push_back(call.Text(1));
		// A recognisable value: the script returns it as its own result, which shows that the
		// host's answer arrives in eax.
		return 0x5A;
	}
};
} // namespace

// At a state's entry [esp] is the return address and [esp+4] the single argument, the variable
// block's address, which ret 4 removes.
TEST(ScriptImageTest, ReadsRelocatesAndRunsStatesWithTheirResults)
{
	CScriptRig rig;
	ASSERT_TRUE(rig.Load(R"(
variables 16
state s0
state s1
state s2
state s3
code
s0: 0x1600 eax, 0
    0x1B00 4
s1: 0x1600 eax, 3
    0x1B00 4
s2: 0x1600 eax, -5
    0x1B00 4
s3: 0x1600 eax, [esp+4]      ; the variable block's address
    0x1600 eax, [eax+4]      ; its word 1
    0x1B00 4
)"));
	EXPECT_EQ(rig.State(0), 0u);
	EXPECT_EQ(rig.State(1), 3u);
	EXPECT_EQ(static_cast<i32>(rig.State(2)), -5);
	const u32 word1 = 200;
	// Word 1 begins at byte 4 of the block, the place that s3 reads through [eax+4].
	std::memcpy(rig.variables + 4, &word1, 4);
	EXPECT_EQ(rig.State(3), 200u);
	EXPECT_TRUE(rig.faults.empty());
}

// A table is as long as its highest used index plus one: function 5 gives 6 rows and event 2 gives
// 3 entries, with zeros in the gaps.
TEST(ScriptImageTest, RelocationGivesGuestAddressesAndLeavesAbsentEntriesZero)
{
	CScriptRig rig;
	ASSERT_TRUE(rig.Load(FullScript));
	const CScriptImage& image = rig.image;
	ASSERT_NE(image.codeAddress, 0u);
	ASSERT_NE(image.dataAddress, 0u);
	// A state at code offset 0 relocates to the code address.
	EXPECT_EQ(image.stateTable[0], image.codeAddress);
	// Rows and events without function stay 0; the others become code addresses.
	ASSERT_EQ(image.functionTable.count, 6);
	// Strictly greater, because cleanup is assembled after s0 and s1 and so cannot start at code
	// offset 0.
	EXPECT_GT(image.functionTable[0].code, image.codeAddress);
	for (i32 row = 1; row < 5; row++)
	{
		EXPECT_EQ(image.functionTable[row].code, 0u) << row;
	}
	ASSERT_EQ(image.eventTable.count, 3);
	EXPECT_EQ(image.eventTable[0], 0u);
	EXPECT_EQ(image.eventTable[1], 0u);
	// After relocation a table entry can be called as it stands; onHit takes one word, the
	// variable block, and removes it with ret 4.
	EXPECT_EQ(rig.machine.Call(image.eventTable[2], {rig.vars}), 2u);
	// The data fixup now holds the data block's address plus the key's offset (32, after the lead and the row).
	EXPECT_EQ(rig.State(1), image.dataAddress + 32);
	// The command-row function pops its two arguments.
	EXPECT_EQ(rig.machine.Call(image.functionTable[5].code, {rig.vars, 1, 2}), 1u);
	EXPECT_TRUE(rig.faults.empty());
}

// Arguments are pushed last first, so word 0 is the handle pushed just before the host call and
// word 1 is the text. ebx keeps the starting esp: if one word were left on the stack, sub ebx, esp
// would give 4 and eax would become 0x5A + 4 = 0x5E.
TEST(ScriptImageTest, HostCallsReachTheirEntriesWithTheirArguments)
{
	CScriptRig rig;
	SRecorder recorder;
	// 480 SetConsoleText (mission method: target, text) and 606, the SetConsoleText2 variant with one integer.
	ASSERT_TRUE(
		rig.machine.RegisterHostFunction(480, GetScriptHostEntry(480).signature, &SRecorder::Record, &recorder));
	ASSERT_TRUE(
		rig.machine.RegisterHostFunction(606, GetScriptHostEntry(606).signature, &SRecorder::Record, &recorder));
	ASSERT_TRUE(rig.Load(R"(
state s0
data
hello: text "translateHello"
code
s0: 0x1600 ebx, esp            ; remember the stack
    0x1900 @hello
    0x1900 0x1234              ; the mission's handle
    host SetConsoleText
    0x1900 @hello
    0x1900 0x4321
    host SetConsoleText        ; a second site of the same index
    0x1900 -9                  ; the integer extra
    0x1900 @hello
    0x1900 0x77
    host 606
    0x305 ebx, esp             ; sub ebx, esp: 0 when every call removed its arguments
    0x300 eax, ebx             ; add eax, ebx (eax is the last result)
    0x1B00 4
)"));
	EXPECT_EQ(rig.State(0), 0x5Au);
	ASSERT_EQ(recorder.calls.size(), 3u);
	// The text is the first item of the data block, so its guest address equals dataAddress.
	EXPECT_EQ(recorder.calls[0], (std::vector<u32>{0x1234, rig.image.dataAddress}));
	EXPECT_EQ(recorder.calls[1], (std::vector<u32>{0x4321, rig.image.dataAddress}));
	EXPECT_EQ(recorder.calls[2], (std::vector<u32>{0x77, rig.image.dataAddress, static_cast<u32>(-9)}));
	EXPECT_EQ(recorder.texts[0], "translateHello");
	EXPECT_EQ(recorder.texts[2], "translateHello");
	EXPECT_TRUE(rig.faults.empty());
}

// The script pushes 4 bytes for entry 365, 4 for 366 and 8 for 385, then returns its starting esp
// minus the current one. A result of 0 means that all 16 bytes were removed.
TEST(ScriptImageTest, EntriesThatTakeMoreThanTheyReadStillRemoveAll)
{
	// 365 StoreCamera (one integer), 366 RestoreCamera (one integer), 385 IsAnyMissionFlag20InMask (two).
	CScriptRig rig;
	ASSERT_TRUE(rig.Load(R"(
state s0
code
s0: 0x1600 ebx, esp
    0x1900 1
    host 365
    0x1900 2
    host 366
    0x1900 3
    0x1900 4
    host 385
    0x305 ebx, esp
    0x1600 eax, ebx
    0x1B00 4
)"));
	EXPECT_EQ(rig.State(0), 0u);
	EXPECT_TRUE(rig.faults.empty());
}

TEST(ScriptImageTest, BodyWithOnlyOneCodeByteReadsAndRelocates)
{
	// The fixed words fill bytes 0 to 39 and the code follows at 40. The words at 12 to 32 stay 0,
	// which makes the other sections empty; resize(41) then leaves exactly the one code byte that
	// the length at 36 announces.
	std::vector<u8> body(44, 0);
	PutWord(body, 0, ScriptFileMagic);
	PutWord(body, 4, 1);
	// The least variable size that is accepted; BrokenBodiesAreRefused shows 4 being turned down.
	PutWord(body, 8, 8);
	PutWord(body, 36, 1); // code length
	body.resize(41);
	body[40] = 0xC3;
	CScriptMachine machine;
	CScriptImage image;
	ASSERT_EQ(ReadBody(body, image), 1);
	CDynArray<u32> gates;
	FillGateTable(gates);
	ASSERT_EQ(RelocateScriptImage(image, machine, gates), 1);
	EXPECT_EQ(image.stateTable.count, 0);
	EXPECT_EQ(image.functionTable.count, 0);
	EXPECT_EQ(image.eventTable.count, 0);
	EXPECT_EQ(image.data.count, 0);
	EXPECT_EQ(image.code.count, 1);
	EXPECT_NE(image.codeAddress, 0u);
}

TEST(ScriptImageTest, WrittenBodyIsByteIdenticalToTheOneRead)
{
	const std::vector<u8> body = AssembleBody(FullScript);
	CScriptMachine machine;
	CScriptImage working;
	ASSERT_EQ(ReadBody(body, working), 1);
	EXPECT_EQ(EncodeScriptBody(working), body);
	// The raw copy taken before relocation writes the same body while the working image runs relocated.
	CScriptImage raw;
	// The copy must come before RelocateScriptImage, which rewrites the image in place, while
	// EncodeScriptBody writes what the image holds at that moment. A body for saving therefore has
	// to come from an unrelocated image.
	raw.CopyFrom(working);
	CDynArray<u32> gates;
	FillGateTable(gates);
	ASSERT_EQ(RelocateScriptImage(working, machine, gates), 1);
	EXPECT_NE(EncodeScriptBody(working), body);
	EXPECT_EQ(EncodeScriptBody(raw), body);
}

TEST(ScriptImageTest, TwoFixupsOfOneIndexBindToTheSameGate)
{
	CScriptMachine machine;
	CScriptImage image;
	AssembleInto(R"(
state s0
code
s0: host ScriptTraceText
    host ScriptTraceText
    0x1B00 4
)",
				 image);
	CDynArray<u32> gates;
	FillGateTable(gates);
	ASSERT_EQ(RelocateScriptImage(image, machine, gates), 1);
	ASSERT_EQ(image.hostCallFixups.count, 2);
	for (const CHostCallFixup& fixup : image.hostCallFixups)
	{
		// The fixup field holds a distance counted from the end of the field, so adding site + 4
		// gives the absolute target. With a site at 0x1000 and a gate at 0x5000 the field holds
		// 0x3FFC. The two sites thus hold different values but must reach the same gate.
		const u32 site = image.codeAddress + fixup.offset;
		EXPECT_EQ(Word(std::vector<u8>(image.code.begin(), image.code.end()), fixup.offset) + site + 4,
				  CScriptMachine::GetHostAddress(9));
	}
}

// An offset of 0 in a data fixup is a real reference, unlike a 0 in an event entry, which stands
// for no function. If relocation skipped it, the second instruction would read guest address 0.
TEST(ScriptImageTest, ADataFixupOfZeroYieldsTheFirstDataByte)
{
	CScriptRig rig;
	ASSERT_TRUE(rig.Load(R"(
state s0
data
first: word 0x11223344
code
s0: 0x1600 eax, @first
    0x1600 eax, [eax]
    0x1B00 4
)"));
	EXPECT_EQ(rig.State(0), 0x11223344u);
}

/** Sets word @p index of the command row of FullScript (which starts at data offset 4). */
void SetRowWord(CScriptImage& image, u32 index, u32 value)
{
	// The row's word 0 is the state count, word 2 the parameter, word 4 the name key; the state
	// keys start at word 5 and the description key follows them, here at word 6. Word 5, for
	// example, lies at data byte 4 + 20 = 24.
	std::memcpy(image.data.items + 4 + 4 * index, &value, 4);
}

TEST(ScriptImageTest, BrokenBodiesAreRefused)
{
	const std::vector<u8> good = AssembleBody(FullScript);
	{
		// The undamaged body has to be readable, otherwise the refusals below would prove nothing.
		CScriptImage image;
		ASSERT_EQ(ReadBody(good, image), 1);
	}
	// Each case breaks one rule in an image read from the good body; the body is then written from it.
	struct SImageCase
	{
		const char* what;
		std::function<void(CScriptImage&)> mutate;
	};
	// Several values sit just past a limit or overflow a plain 32-bit sum. A four-byte field at
	// code.count - 3 ends one byte past the code. Offset 0xFFFFFFFE plus 4 wraps to 2, and row
	// offset 0xFFFFFFF0 plus the row's 28 bytes wraps to 12, so both would look small after an
	// addition. A state count of 0x40000000 times 4 bytes wraps to 0.
	const SImageCase imageCases[] = {
		{"variable block below 8 bytes", [](CScriptImage& i) { i.variableSize = 4; }},
		{"data fixup field past the code", [](CScriptImage& i) { i.dataFixups[0] = i.code.count - 3; }},
		{"host fixup field past the code", [](CScriptImage& i) { i.hostCallFixups[0].offset = i.code.count - 2; }},
		{"host fixup offset that wraps", [](CScriptImage& i) { i.hostCallFixups[0].offset = 0xFFFFFFFE; }},
		{"host index 1224", [](CScriptImage& i) { i.hostCallFixups[0].hostIndex = 1224; }},
		{"state outside the code", [](CScriptImage& i) { i.stateTable[1] = i.code.count; }},
		{"function outside the code", [](CScriptImage& i) { i.functionTable[5].code = i.code.count + 4; }},
		{"event outside the code", [](CScriptImage& i) { i.eventTable[2] = 0x80000000; }},
		{"command row past the data", [](CScriptImage& i) { i.functionTable[5].commandRow = i.data.count - 8; }},
		{"command row offset that wraps", [](CScriptImage& i) { i.functionTable[5].commandRow = 0xFFFFFFF0; }},
		{"name key past the data", [](CScriptImage& i) { SetRowWord(i, 4, i.data.count - 2); }},
		{"state key past the data", [](CScriptImage& i) { SetRowWord(i, 5, 0xFFFFFFFC); }},
		{"description key past the data", [](CScriptImage& i) { SetRowWord(i, 6, i.data.count); }},
		{"state count beyond the data", [](CScriptImage& i) { SetRowWord(i, 0, 0x40000000); }},
		{"last key without its zero byte", [](CScriptImage& i) { i.data[i.data.count - 1] = 'x'; }},
	};
	for (const SImageCase& c : imageCases)
	{
		CScriptMachine machine;
		// Each case starts from a newly read image, so that one case's damage cannot cause the
		// next one's refusal.
		CScriptImage image;
		ASSERT_EQ(ReadBody(good, image), 1);
		c.mutate(image);
		EXPECT_EQ(CheckScriptImage(image), 0) << c.what;
		CScriptImage reread;
		EXPECT_EQ(ReadBody(EncodeScriptBody(image), reread), 0) << c.what;
		// Relocation refuses it too, so an image made in memory cannot bypass the reader's checks.
		CDynArray<u32> gates;
		FillGateTable(gates);
		EXPECT_EQ(RelocateScriptImage(image, machine, gates), 0) << c.what;
		EXPECT_FALSE(image.IsRelocated()) << c.what;
	}

	// Byte-level damage: offsets of the body's words (the data block starts at 16).
	const u32 dataCount = Word(good, 12);
	// The data bytes start at 16 and the next count follows them without padding, so its place
	// depends on the data count.
	const size_t fixupCountAt = 16 + dataCount;
	struct SByteCase
	{
		const char* what;
		std::function<void(std::vector<u8>&)> mutate;
	};
	// Counts are signed: 0xFFFFFFFF and 0x80000000 are negative. Resizing to 14 leaves two of the
	// four bytes of the data count at offset 12.
	const SByteCase byteCases[] = {
		{"wrong magic", [](std::vector<u8>& b) { b[0] = 'X'; }},
		{"version 2", [](std::vector<u8>& b) { PutWord(b, 4, 2); }},
		{"negative data count", [](std::vector<u8>& b) { PutWord(b, 12, 0xFFFFFFFF); }},
		{"negative fixup count", [&](std::vector<u8>& b) { PutWord(b, fixupCountAt, 0x80000000); }},
		{"data count beyond the body", [](std::vector<u8>& b) { PutWord(b, 12, 0x00100000); }},
		{"count beyond every limit", [](std::vector<u8>& b) { PutWord(b, 12, 0x7FFFFFFF); }},
		{"cut short by one byte", [](std::vector<u8>& b) { b.pop_back(); }},
		{"cut inside a count", [](std::vector<u8>& b) { b.resize(14); }},
		{"empty", [](std::vector<u8>& b) { b.clear(); }},
	};
	for (const SByteCase& c : byteCases)
	{
		std::vector<u8> body = good;
		c.mutate(body);
		// Only the reader is tried here, because the damage lies in the bytes and there is no
		// image to hand to the other checks.
		CScriptImage image;
		EXPECT_EQ(ReadBody(body, image), 0) << c.what;
	}
}

TEST(ScriptImageTest, RowsWithoutCommandAreCheckedWhenUsed)
{
	const std::vector<u8> good = AssembleBody(FullScript);
	CScriptImage image;
	ASSERT_EQ(ReadBody(good, image), 1);
	// Row 3 has no function, so reading accepts this offset although it lies far beyond the data.
	image.functionTable[3].commandRow = 0xFFFF0000;
	// A row with a function whose command-row offset is 0 may be a class function without command: it is checked
	// when it is used (here the lead word and the row after it do not describe a command).
	image.functionTable[4].code = image.functionTable[0].code;
	image.functionTable[4].commandRow = 0;
	CScriptImage reread;
	EXPECT_EQ(ReadBody(EncodeScriptBody(image), reread), 1);
	CCommandRowInfo info;
	EXPECT_FALSE(GetCommandRowInfo(reread, 3, info));
	// Row 4 points at the lead word, which would mean 0x7FFFFFFF states; row 99 lies beyond the
	// table's six rows.
	EXPECT_FALSE(GetCommandRowInfo(reread, 4, info));
	EXPECT_FALSE(GetCommandRowInfo(reread, 99, info));
	ASSERT_TRUE(GetCommandRowInfo(reread, 5, info));
	EXPECT_EQ(info.stateCount, 1u);
	EXPECT_EQ(info.param, 77u);
	EXPECT_STREQ(GetScriptKey(reread, info.nameKey), "translateMove");
	// Key indexes run through the state keys first, and the index equal to stateCount gives the
	// description: with one state, 0 is the state key and 1 the description.
	EXPECT_STREQ(GetScriptKey(reread, GetCommandRowKey(reread, 5, 0)), "translateMoving");
	EXPECT_STREQ(GetScriptKey(reread, GetCommandRowKey(reread, 5, 1)), "translateMoveDescription");
}

using ScriptFileTest = CFileSystemFixture;

TEST_F(ScriptFileTest, ReadsABodyByTheGuidOfItsFile)
{
	const std::vector<u8> body = AssembleBody(FullScript);
	const GUID guid = TestGuid(0x51);
	ASSERT_EQ(
		WriteFileBytes(DataFile("Scripts\\Units\\Test.eco"), EncodeDataFile(TestHeader("Test", 2, &guid), body, true)),
		1);
	// The file is in place before this call, and the reader is then given only the GUID from its
	// header, not its path.
	BuildDefault();
	CScriptImage image;
	ASSERT_EQ(ReadEcoFileByGuid(image, guid), 1);
	// Comparing encoded bytes works because the image read from the file still holds offsets, not
	// guest addresses.
	EXPECT_EQ(EncodeScriptBody(image), body);
	CScriptImage missing;
	EXPECT_EQ(ReadEcoFileByGuid(missing, TestGuid(0x52)), 0);
}
