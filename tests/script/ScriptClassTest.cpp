/*
 * Tests the life of script classes: loading them from files by name or GUID, sharing them through
 * ScriptClassCache, reading their command rows, and bringing them back from an archive together
 * with their instances. The scripts are assembled from text and written as files by the fixture.
 * Each successful load adds a holder, ReleaseScriptClass takes one away and returns how many
 * remain, and the last release removes the cache entry of that GUID. The cache is global and
 * several tests compare its exact count, so a test must give back every reference it took.
 */
#include "ScriptRuntimeFixture.h"
#include "WorkerScript.h"

#include <string>
#include <vector>

namespace
{
using ScriptClassTest = CScriptRuntimeTest;

const char* const WorkerFile = "Scripts\\Units\\Worker.eco";

TEST_F(ScriptClassTest, LoadsAreCachedAndTheLastReleaseEmptiesTheCache)
{
	const GUID guid = TestGuid(0x71);
	WriteScript(WorkerFile, &guid, WorkerScript());
	CScriptClass* first = LoadScriptClass(WorkerFile);
	ASSERT_NE(first, nullptr);
	// The cache does not count as a holder, otherwise the last release below could not reach 0.
	EXPECT_EQ(first->refCount, 1);
	EXPECT_EQ(first->guid, guid);
	EXPECT_TRUE(first->IsRelocated());
	EXPECT_EQ(first->GetVariableSize(), 32u);
	EXPECT_NE(first->GetState(0), 0u);
	EXPECT_EQ(first->GetState(4), 0u) << "beyond the state table";
	EXPECT_EQ(first->GetFunction(7), 0u);
	EXPECT_NE(first->GetEvent(4), 0u);
	EXPECT_EQ(first->GetEvent(5), 0u);
	// The raw copy is the body as read, unrelocated.
	EXPECT_EQ(EncodeScriptBody(first->raw), AssembleBody(WorkerScript()));

	// The name is matched without regard to case. This load and the next, by GUID, find the cached
	// class and raise its count to 3.
	EXPECT_EQ(LoadScriptClass("scripts\\units\\WORKER.eco"), first);
	EXPECT_EQ(LoadScriptClassByKey(guid), first);
	EXPECT_EQ(first->refCount, 3);
	EXPECT_EQ(ScriptClassCache.Count(), 1);
	EXPECT_EQ(ReleaseScriptClass(first), 2);
	EXPECT_EQ(ReleaseScriptClass(first), 1);
	EXPECT_EQ(ReleaseScriptClass(first), 0);
	// The cache holds no memory once its last entry is gone.
	EXPECT_EQ(ScriptClassCache.Count(), 0);
	EXPECT_EQ(ScriptClassCache.Buckets(), nullptr);
	EXPECT_EQ(ScriptClassCache.Blocks(), nullptr);
	EXPECT_EQ(ReleaseScriptClass(nullptr), 0);
}

TEST_F(ScriptClassTest, FilesThatCannotBeLoadedGiveNullAndLeaveTheCacheAlone)
{
	const GUID badGuid = TestGuid(0x72);
	const GUID goodGuid = TestGuid(0x73);
	std::vector<u8> wrongVersion = AssembleBody(WorkerScript());
	// Only this byte differs from a body that loads, and the file has a GUID, so the version is
	// the one reason for refusal.
	wrongVersion[4] = 2;
	WriteScript("Scripts\\NoGuid.eco", nullptr, WorkerScript());
	WriteRawScript("Scripts\\Bad.eco", &badGuid, wrongVersion);
	struct SCase
	{
		const char* what;
		CScriptClass* loaded;
	};
	// The loads run while the array is built, before any result is checked. A load that wrongly
	// succeeded would also leave an entry, which the count after the loop catches.
	const SCase cases[] = {
		{"unknown name", LoadScriptClass("Scripts\\Missing.eco")},
		{"file without GUID", LoadScriptClass("Scripts\\NoGuid.eco")},
		{"wrong version", LoadScriptClass("Scripts\\Bad.eco")},
		{"unknown GUID", LoadScriptClassByKey(goodGuid)},
		{"null GUID", LoadScriptClassByKey(GUID{})},
		{"null name", LoadScriptClass(nullptr)},
	};
	for (const SCase& c : cases)
	{
		EXPECT_EQ(c.loaded, nullptr) << c.what;
	}
	EXPECT_EQ(ScriptClassCache.Count(), 0);
}

// A row holds the state count, the byte offset of the state word, the parameter and the flags,
// then the keys for the name, the states and the description. In twoStates that is 2 states,
// offset 12 (variable word 3), parameter 77 and flags 3. In stateless the count is 0, so the
// description follows the name directly.
const char* const CommandScript = R"(
variables 24
state s0
function 5 cmd row twoStates
function 6 cmd row stateless
data
twoStates: word 2, 12, 77, 3, @name, @stateA, @stateB, @desc
stateless: word 0, 0, 5, 1, @name, @desc
name:   key "cmdName"
stateA: key "cmdStateA"
stateB: key "cmdStateB"
desc:   key "cmdDesc"
code
s0:  0x1600 eax, 0
     0x1B00 4
cmd: 0x1600 eax, 0
     0x1B00 4
)";

TEST_F(ScriptClassTest, CommandRowsAnswerTheirKeysAndStates)
{
	const GUID guid = TestGuid(0x74);
	WriteScript("Scripts\\Command.eco", &guid, CommandScript);
	CScriptClass* scriptClass = LoadScriptClassByKey(guid);
	ASSERT_NE(scriptClass, nullptr);
	u32 vars[6] = {};

	// A row with two states; its state word is variable word 3.
	EXPECT_STREQ(scriptClass->GetCommandName(5), "cmdName");
	EXPECT_STREQ(scriptClass->GetCommandDescription(5), "cmdDesc");
	EXPECT_STREQ(scriptClass->GetCommandStateName(5, 1), "cmdStateB");
	// Index 2 is one past the last state, where the row stores its description key; it must give
	// null and not that key.
	EXPECT_EQ(scriptClass->GetCommandStateName(5, 2), nullptr) << "the state count is not the description";
	EXPECT_EQ(scriptClass->GetCommandParam(5), 77u);
	EXPECT_EQ(scriptClass->GetCommandFlags(5), 3u);
	struct SState
	{
		u32 word;
		i32 state;
		const char* text;
	};
	// Two states make 0 and 1 valid. 2 tests the upper bound, and 0xFFFFFFFF, which is -1 when
	// read as signed, tests both ends.
	const SState states[] = {{0, 0, "cmdStateA"}, {1, 1, "cmdStateB"}, {2, -1, "???"}, {0xFFFFFFFF, -1, "???"}};
	for (const SState& s : states)
	{
		vars[3] = s.word;
		const u8* block = reinterpret_cast<const u8*>(vars);
		EXPECT_EQ(scriptClass->GetCommandState(5, block), s.state) << s.word;
		EXPECT_STREQ(scriptClass->GetCommandStateText(5, block), s.text) << s.word;
	}

	// A row without state answers its description for any state.
	const u8* block = reinterpret_cast<const u8*>(vars);
	EXPECT_EQ(scriptClass->GetCommandState(6, block), 0);
	EXPECT_STREQ(scriptClass->GetCommandStateText(6, block), "cmdDesc");
	EXPECT_STREQ(scriptClass->GetCommandStateName(6, 9), "cmdDesc");
	EXPECT_EQ(scriptClass->GetCommandParam(6), 5u);

	// Rows without function and rows beyond the table are empty.
	for (i32 row : {0, 7, 99, -1})
	{
		// A missing row answers an empty string, not the null that a state index out of range gets
		// in row 5.
		EXPECT_STREQ(scriptClass->GetCommandName(row), "") << row;
		EXPECT_STREQ(scriptClass->GetCommandDescription(row), "") << row;
		EXPECT_STREQ(scriptClass->GetCommandStateName(row, 0), "") << row;
		EXPECT_EQ(scriptClass->GetCommandState(row, block), -1) << row;
		EXPECT_STREQ(scriptClass->GetCommandStateText(row, block), "") << row;
		EXPECT_EQ(scriptClass->GetCommandParam(row), 0u) << row;
		EXPECT_EQ(scriptClass->GetCommandFlags(row), 0u) << row;
	}
	ReleaseScriptClass(scriptClass);
}

/** Saves one instance of @p scriptClass into @p buffer, twice (one class with two holders). */
void SaveOneInstance(CScriptClass* scriptClass, CBuffer& buffer)
{
	CScriptInstance* instance = CreateScriptInstance(scriptClass, nullptr);
	// A failed ASSERT leaves only this helper, so the calling test goes on with whatever the
	// buffer holds.
	ASSERT_NE(instance, nullptr);
	CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStream::eModeWrite));
	SaveScriptInstance(archive, instance);
	SaveScriptInstance(archive, instance);
	ASSERT_EQ(archive.Close(), 1);
	DestroyScriptInstance(instance);
	FreeScriptInstance(instance);
}

TEST_F(ScriptClassTest, AClassFromASaveGameTakesOverTheCacheEntryOfItsGuid)
{
	const GUID guid = TestGuid(0x75);
	WriteScript(WorkerFile, &guid, WorkerScript());
	CScriptClass* fromFile = LoadScriptClassByKey(guid);
	ASSERT_NE(fromFile, nullptr);
	CBuffer buffer;
	SaveOneInstance(fromFile, buffer);

	// The save holds the same instance twice: one class with two holders.
	std::vector<CScriptInstance*> loaded;
	ASSERT_EQ(CScriptRuntimeTest::LoadInstances(buffer, 2, loaded), 1);
	ASSERT_TRUE(loaded[0] && loaded[1]);
	CScriptClass* fromSave = loaded[0]->scriptClass;
	ASSERT_NE(fromSave, fromFile);
	EXPECT_EQ(fromSave->refCount, 2);
	EXPECT_EQ(fromSave->guid, guid);
	// The older class has lost its cache entry but lives on with its holder, so two classes share
	// one GUID here.
	EXPECT_EQ(fromFile->refCount, 1);
	EXPECT_EQ(ScriptClassCache.Count(), 1);
	EXPECT_EQ(*ScriptClassCache.Lookup(guid), fromSave);
	// Loads of the GUID answer the class of the save game now.
	EXPECT_EQ(LoadScriptClassByKey(guid), fromSave);
	EXPECT_EQ(ReleaseScriptClass(fromSave), 2);

	// The older class's last release takes the GUID's entry with it; the next load reads the file again.
	EXPECT_EQ(ReleaseScriptClass(fromFile), 0);
	// Entries are removed by GUID, so the cache is empty although fromSave still has two holders.
	EXPECT_EQ(ScriptClassCache.Count(), 0);
	CScriptClass* reread = LoadScriptClassByKey(guid);
	ASSERT_NE(reread, nullptr);
	EXPECT_NE(reread, fromSave);
	EXPECT_EQ(reread->refCount, 1);

	// The loaded class goes with its last holder, and its release leaves the cache consistent.
	Drop(loaded[0]);
	Drop(loaded[1]);
	EXPECT_EQ(ScriptClassCache.Count(), 0) << "the saved class's release removed the GUID's entry";
	// The entry is already gone, so this last release has to cope with a GUID the cache no longer
	// knows.
	ReleaseScriptClass(reread);
}

TEST_F(ScriptClassTest, ALoadedClassCountsItsHoldersWhateverCountWasStored)
{
	const GUID guid = TestGuid(0x76);
	WriteScript(WorkerFile, &guid, WorkerScript());
	CScriptClass* scriptClass = LoadScriptClassByKey(guid);
	ASSERT_NE(scriptClass, nullptr);
	// The class's count when saved: the caller, and the instance.
	CBuffer saved;
	SaveOneInstance(scriptClass, saved);
	ReleaseScriptClass(scriptClass);
	ASSERT_EQ(ScriptClassCache.Count(), 0);

	// The stored count lies before the GUID in the class's record.
	const std::vector<u8> bytes = saved.Bytes();
	std::vector<u8> guidBytes(reinterpret_cast<const u8*>(&guid), reinterpret_cast<const u8*>(&guid) + 16);
	// Exactly one match shows that the class is stored once for both saves. It also guarantees
	// that the unbounded search below stops.
	ASSERT_EQ(saved.Count(guidBytes), 1);
	size_t at = 0;
	while (std::memcmp(bytes.data() + at, guidBytes.data(), 16) != 0)
	{
		++at;
	}
	i32 stored = 0;
	// Copied byte by byte, since the count may lie at an unaligned offset.
	std::memcpy(&stored, bytes.data() + at - 4, 4);
	EXPECT_EQ(stored, 2);

	for (i32 damaged : {0, -3, 1, 50})
	{
		std::vector<u8> copy = bytes;
		std::memcpy(copy.data() + at - 4, &damaged, 4);
		CBuffer buffer;
		buffer.Set(copy);
		std::vector<CScriptInstance*> loaded;
		ASSERT_EQ(LoadInstances(buffer, 2, loaded), 1) << damaged;
		ASSERT_TRUE(loaded[0] && loaded[1]) << damaged;
		// The two loaded holders make 2, whatever was stored. Trusting a stored 1 would free the
		// class at the first Drop while the second holder still uses it; trusting 50 would never
		// free it.
		EXPECT_EQ(loaded[0]->scriptClass->refCount, 2) << "stored " << damaged;
		Drop(loaded[0]);
		Drop(loaded[1]);
		EXPECT_EQ(ScriptClassCache.Count(), 0) << "stored " << damaged;
	}
}
} // namespace
