/*
 * Tests the functions scripts reach through the host table for random numbers, error reports,
 * traces, streaming and reference counting. A test calls the C++ function directly, or loads a
 * small script into a CScriptRig and runs its states, so that the function is reached by a host
 * call. Handles are resolved through ThingResolver and one static map, which SThingScope empties
 * and connects for the length of a test. For streaming, SArchive puts an archive over a memory
 * buffer and CScriptArchiveScope makes it current; the scope is declared after the archive so that
 * it ends first.
 */
#include "ScriptTestSupport.h"
#include "base/ObjectArchive.h"
#include "base/SharedObject.h"
#include "script/ScriptHandles.h"
#include "world/GameRandom.h"

#include <cstring>
#include <map>

namespace
{
/** A counted object that notes its deletion. */
class CCountedThing : public CSharedObject
{
public:
	// The flag belongs to the test and is written by the destructor, so it must outlive the
	// object.
	explicit CCountedThing(bool* deleted) : deleted(deleted) {}
	~CCountedThing() override { *deleted = true; }
	bool* deleted;
};

/** Players of the tests: handle n names things[n]. */
std::map<u32, CSerializable*>& Things()
{
	static std::map<u32, CSerializable*> things;
	return things;
}

CSerializable* ResolveThing(u32 handle)
{
	const auto found = Things().find(handle);
	return found == Things().end() ? nullptr : found->second;
}

u32 HandleOfThing(CSerializable* object)
{
	// Searches by value from the lowest handle up, so an object stored under two handles answers
	// the lower one. 0 means that no handle names it.
	for (const auto& [handle, thing] : Things())
	{
		if (thing == object)
		{
			return handle;
		}
	}
	return 0;
}

const SScriptHandleResolver ThingResolver = {&ResolveThing, &HandleOfThing};

/** Installs ThingResolver for map objects while it lives. */
struct SThingScope
{
	SThingScope()
	{
		Things().clear();
		SetScriptHandleResolver(eScriptHandleMapObject, &ThingResolver);
	}
	~SThingScope()
	{
		// The map holds plain pointers and drops them without a release, so a test must release
		// its objects itself.
		SetScriptHandleResolver(eScriptHandleMapObject, nullptr);
		Things().clear();
	}
};

/** An object archive over a memory buffer. */
struct SArchive
{
	SArchive(u32 mode, std::vector<u8> bytes = {})
	{
		size = static_cast<u32>(bytes.size());
		// An empty archive still asks for one byte, so there is memory to point at while size
		// stays 0.
		buffer = static_cast<u8*>(AllocZeroed(size ? size : 1));
		if (size)
		{
			std::memcpy(buffer, bytes.data(), size);
		}
		// The stream gets the addresses of buffer and size, not their values, so Close can read
		// what writing made of both. The write bit is tested before the choice of 64 or 0, since &
		// binds tighter than the conditional operator.
		archive = new CObjectArchive(new CMemoryStream(&buffer, &size, mode, -1, mode & CStream::eModeWrite ? 64 : 0));
	}
	~SArchive()
	{
		delete archive;
		FreeMemory(buffer);
	}
	std::vector<u8> Close()
	{
		// Closing comes before the copy, so the bytes are those of a finished archive. The copy
		// stays valid after the buffer is freed.
		archive->Close();
		return std::vector<u8>(buffer, buffer + size);
	}
	u8* buffer = nullptr;
	u32 size = 0;
	CObjectArchive* archive = nullptr;
};
} // namespace

TEST(ScriptBuiltinsTest, GameRandomGeneratorFollowsItsRule)
{
	SetGameRandomSeed(1);
	// One step from seed 1 gives 1 * 214013 + 2531011 = 2745024, and 2745024 / 65536 rounded down
	// is 41.
	EXPECT_EQ(NextGameRandom(), 41);
	EXPECT_EQ(NextGameRandom(), 18467);
	EXPECT_EQ(NextGameRandom(), 6334);
	SetGameRandomSeed(1);
	EXPECT_EQ(ScriptRandom(0), 0);
	EXPECT_EQ(ScriptRandom(-3), 0);
	EXPECT_EQ(GameRandomSeed, 1); // no draw for 0 or less
	// The two refused calls used up nothing, so this is the first draw again: 41 % 10 = 1. The
	// next gives 18467 % 1000 = 467.
	EXPECT_EQ(ScriptRandom(10), 1);
	EXPECT_EQ(ScriptRandom(1000), 467);
	// The seed wraps in 32 bits.
	SetGameRandomSeed(-1);
	NextGameRandom();
	// Computed unsigned, where overflow wraps by definition; in signed arithmetic it would be
	// undefined. 0xFFFFFFFF acts as -1, so the result is 2531011 - 214013 = 2316998.
	EXPECT_EQ(GameRandomSeed, static_cast<i32>(0xFFFFFFFFu * 214013u + 2531011u));
	SetGameRandomSeed(1);
}

TEST(ScriptBuiltinsTest, ScriptsDrawFromTheSameSeed)
{
	CScriptRig rig;
	ASSERT_TRUE(rig.Load(R"(
state s0
code
s0: 0x1900 100
    host ScriptRandom
    0x1B00 4
)"));
	SetGameRandomSeed(1);
	// 41 % 100 is still 41. The draws match those of the C++ calls, so scripts have no seed of
	// their own.
	EXPECT_EQ(rig.State(0), 41u);
	EXPECT_EQ(rig.State(0), 67u); // 18467 % 100
	SetGameRandomSeed(1);
}

TEST(ScriptBuiltinsTest, ReportsShowTheirShapes)
{
	CDisplayCapture display;
	ReportScriptError("GiveAllUnitsTo", 0);
	ReportScriptErrorInt5("ShowArea", 0x1F, 1, -2, 3, 4, 5);
	ReportScriptErrorIntText("RegisterGoal", 0xABCDEF01, 7, "goal");
	ReportScriptErrorTextInt5("CreateArtefact", 2, "name", 1, 2, 3, 4, 5);
	ReportScriptErrorPtr2("GiveTo", 3, 0xFF, 0);
	ReportScriptErrorPtrInts("X", 4, 0x10, -1, 0, 1);
	ReportScriptErrorInt9("Storm", 5, 1, 2, 3, 4, 5, 6, 7, 8, 9);
	// Targets and pointers are printed as eight upper-case hex digits, integers as signed decimals
	// and texts in single quotes. 0x1F becomes 0000001F, while the argument -2 stays -2.
	const std::vector<std::string> expected = {
		"\nError in script -> (00000000)->GiveAllUnitsTo()",
		"\nError in script -> (0000001F)->ShowArea(1,-2,3,4,5)",
		"\nError in script -> (ABCDEF01)->RegisterGoal(7,'goal')",
		"\nError in script -> (00000002)->CreateArtefact('name',1,2,3,4,5)",
		"\nError in script -> (00000003)->GiveTo(000000FF,00000000)",
		"\nError in script -> (00000004)->X(00000010,-1,0,1)",
		"\nError in script -> (00000005)->Storm(1,2,3,4,5,6,7,8,9)",
	};
	EXPECT_EQ(CDisplayCapture::Texts(), expected);
}

TEST(ScriptBuiltinsTest, LongTextsAreCutAt255Characters)
{
	CDisplayCapture display;
	const std::string text(400, 'x');
	ScriptTraceText(text.c_str());
	ScriptTraceNumber(-12);
	// Stops here unless both texts arrived, because the next lines index them. Of the 400
	// characters, 255 are kept and 145 dropped.
	ASSERT_EQ(CDisplayCapture::Texts().size(), 2u);
	EXPECT_EQ(CDisplayCapture::Texts()[0], std::string(255, 'x'));
	EXPECT_EQ(CDisplayCapture::Texts()[1], "-12");
}

TEST(ScriptBuiltinsTest, TracesFromAScriptReachTheDisplay)
{
	CDisplayCapture display;
	CScriptRig rig;
	ASSERT_TRUE(rig.Load(R"(
state s0
data
hello: text "hello"
code
s0: 0x1900 @hello
    host ScriptTraceText
    0x1900 -7
    host ScriptTraceNumber
    0x1B00 4
)"));
	rig.State(0);
	EXPECT_EQ(display.All(), "hello-7");
}

TEST(ScriptBuiltinsTest, StreamBuiltinsDoNothingWithoutAnArchive)
{
	// The current archive is cleared after each streaming call, so a stray call cannot reach a closed archive.
	SThingScope scope;
	bool deleted = false;
	CCountedThing* thing = new CCountedThing(&deleted);
	Things()[9] = thing;
	SetScriptArchive(nullptr);
	u32 value = 0x1234;
	ScriptStreamValue(value);
	u32 handle = 9;
	CScriptReferences references;
	ASSERT_EQ(references.Add(eScriptHandleMapObject, 9), CScriptReferences::eDone);
	// With no current archive, both calls must leave the handle and the held reference alone. A
	// release here would show in refCount, which is 1 from new plus 1 from Add.
	ScriptStreamCountedRef(&references, eScriptHandleMapObject, handle);
	ScriptStreamObjectRef(&references, eScriptHandleMapObject, handle);
	EXPECT_EQ(value, 0x1234u);
	EXPECT_EQ(handle, 9u);
	EXPECT_FALSE(deleted);
	EXPECT_EQ(thing->refCount, 2);
	references.ReleaseAll();
	EXPECT_EQ(thing->refCount, 1);
	{
		SArchive write(CStream::eModeWrite);
		CScriptArchiveScope streaming(write.archive);
		EXPECT_EQ(GetScriptArchive(), write.archive);
	}
	EXPECT_EQ(GetScriptArchive(), nullptr);
	thing->Release();
	EXPECT_TRUE(deleted);
}

TEST(ScriptBuiltinsTest, ValuesStreamBothWaysFromAScript)
{
	// The script streams words 2 and 3 of its variable block through ScriptStreamValue.
	CScriptRig rig;
	ASSERT_TRUE(rig.Load(R"(
variables 16
state stream
code
stream: 0x1600 eax, [esp+4]
        0x604 ecx, [eax+8]       ; lea ecx, [vars+8]
        0x1900 ecx
        host ScriptStreamValue
        0x1600 eax, [esp+4]
        0x604 ecx, [eax+12]
        0x1900 ecx
        host ScriptStreamValue
        0x1600 eax, 1
        0x1B00 4
)"));
	const u32 saved[2] = {0xCAFE, 0xBEEF};
	// Byte offset 8 is word 2, and 8 bytes cover words 2 and 3, whose addresses the script passes.
	std::memcpy(rig.variables + 8, saved, 8);
	std::vector<u8> bytes;
	{
		SArchive write(CStream::eModeWrite);
		{
			// The inner block ends the streaming scope before Close, so no closed archive stays
			// current.
			CScriptArchiveScope streaming(write.archive);
			rig.State(0);
		}
		bytes = write.Close();
	}
	ASSERT_EQ(bytes.size(), 8u);
	std::memset(rig.variables + 8, 0, 8);
	{
		SArchive read(CStream::eModeRead, bytes);
		CScriptArchiveScope streaming(read.archive);
		// The same state runs again; the mode of the archive decides that it now loads.
		rig.State(0);
	}
	u32 loaded[2];
	std::memcpy(loaded, rig.variables + 8, 8);
	EXPECT_EQ(loaded[0], 0xCAFEu);
	EXPECT_EQ(loaded[1], 0xBEEFu);
	EXPECT_TRUE(rig.faults.empty());
}

TEST(ScriptBuiltinsTest, ReadingACountedRefReleasesTheOldObjectFirst)
{
	SThingScope scope;
	bool deleted = false;
	CCountedThing* thing = new CCountedThing(&deleted);
	Things()[5] = thing;
	// The script holds the only reference.
	CScriptReferences references;
	// Adopt takes over the count that new gave, where Add would raise it to 2. The release during
	// the read therefore deletes the object.
	ASSERT_EQ(references.Adopt(eScriptHandleMapObject, 5, thing), CScriptReferences::eDone);
	u32 handle = 5;
	SArchive read(CStream::eModeRead, std::vector<u8>(4, 0)); // a null reference
	CScriptArchiveScope streaming(read.archive);
	ScriptStreamCountedRef(&references, eScriptHandleMapObject, handle);
	EXPECT_TRUE(deleted); // it held the last reference
	EXPECT_EQ(handle, 0u);
	EXPECT_EQ(references.GetHeld(), 0u);
	Things().clear();
}

TEST(ScriptBuiltinsTest, ReadingAnObjectRefOverwritesWithoutRelease)
{
	SThingScope scope;
	bool deleted = false;
	CCountedThing* thing = new CCountedThing(&deleted);
	Things()[5] = thing;
	CScriptReferences references;
	ASSERT_EQ(references.Add(eScriptHandleMapObject, 5), CScriptReferences::eDone);
	u32 handle = 5;
	{
		SArchive read(CStream::eModeRead, std::vector<u8>(4, 0));
		CScriptArchiveScope streaming(read.archive);
		// Only the handle becomes 0. The count stays with the holder until ReleaseAll, unlike in
		// the counted read above.
		ScriptStreamObjectRef(&references, eScriptHandleMapObject, handle);
	}
	EXPECT_FALSE(deleted);
	EXPECT_EQ(handle, 0u);
	EXPECT_EQ(thing->refCount, 2);
	references.ReleaseAll();
	EXPECT_EQ(thing->refCount, 1);
	thing->Release();
}

TEST(ScriptBuiltinsTest, AScriptDropsOnlyTheReferencesItAdded)
{
	SThingScope scope;
	bool deleted = false;
	bool otherDeleted = false;
	CCountedThing* thing = new CCountedThing(&deleted);
	CCountedThing* other = new CCountedThing(&otherDeleted);
	Things()[3] = thing;
	Things()[4] = other;
	CScriptReferences references;
	EXPECT_EQ(ScriptAddRef(&references, eScriptHandleMapObject, 3), CScriptReferences::eDone);
	EXPECT_EQ(ScriptAddRef(&references, eScriptHandleMapObject, 3), CScriptReferences::eDone);
	EXPECT_EQ(ScriptAddRef(&references, eScriptHandleMapObject, 0), CScriptReferences::eNoObject);
	EXPECT_EQ(ScriptAddRef(&references, eScriptHandleMapObject, 77), CScriptReferences::eNoObject);
	EXPECT_EQ(thing->refCount, 3);
	// The count is 1 from new plus two adds; handles 0 and 77 added nothing. The holder reports
	// only its own 2.
	EXPECT_EQ(references.GetHeld(eScriptHandleMapObject, 3), 2u);
	// Three drops for two adds: the third is refused and the holder's own reference stays.
	for (int i = 0; i < 2; i++)
	{
		EXPECT_EQ(ScriptReleaseObject(&references, eScriptHandleMapObject, 3), CScriptReferences::eDone);
	}
	EXPECT_EQ(ScriptReleaseObject(&references, eScriptHandleMapObject, 3), CScriptReferences::eNotHeld);
	// Handle 4 names a live object that was never added, hence eNotHeld; handle 0 names nothing,
	// hence eNoObject.
	EXPECT_EQ(ScriptReleaseObject(&references, eScriptHandleMapObject, 4), CScriptReferences::eNotHeld);
	EXPECT_EQ(ScriptReleaseObject(&references, eScriptHandleMapObject, 0), CScriptReferences::eNoObject);
	EXPECT_EQ(thing->refCount, 1);
	EXPECT_EQ(other->refCount, 1);
	// Without a script nothing is held and nothing released.
	EXPECT_EQ(ScriptAddRef(nullptr, eScriptHandleMapObject, 3), CScriptReferences::eFull);
	EXPECT_EQ(ScriptReleaseObject(nullptr, eScriptHandleMapObject, 3), CScriptReferences::eNotHeld);
	EXPECT_EQ(thing->refCount, 1);

	// A reference goes back to its object even after the handle stopped naming it.
	EXPECT_EQ(ScriptAddRef(&references, eScriptHandleMapObject, 4), CScriptReferences::eDone);
	// Handle 4 no longer resolves now, so the release has to find the object in what the holder
	// recorded when it was added.
	Things().erase(4);
	EXPECT_EQ(ScriptReleaseObject(&references, eScriptHandleMapObject, 4), CScriptReferences::eDone);
	EXPECT_EQ(other->refCount, 1);

	// At most MaxHeld references; the rest are refused and released with the holder.
	for (u32 i = 0; i < CScriptReferences::MaxHeld; i++)
	{
		ASSERT_EQ(references.Add(eScriptHandleMapObject, 3), CScriptReferences::eDone);
	}
	EXPECT_EQ(references.Add(eScriptHandleMapObject, 3), CScriptReferences::eFull);
	// The refused add must not have raised the count: 1 from new plus MaxHeld, and no more.
	EXPECT_EQ(thing->refCount, 1 + static_cast<i32>(CScriptReferences::MaxHeld));
	references.ReleaseAll();
	EXPECT_EQ(thing->refCount, 1);
	EXPECT_FALSE(deleted);
	thing->Release();
	other->Release();
	EXPECT_TRUE(deleted && otherDeleted);
	Things().clear();
}

TEST(ScriptBuiltinsTest, AScriptOutsideAnyInstanceHoldsNothing)
{
	SThingScope scope;
	bool deleted = false;
	CCountedThing* thing = new CCountedThing(&deleted);
	Things()[3] = thing;
	CScriptRig rig;
	ASSERT_TRUE(rig.Load(R"(
state addRef
state release
code
addRef:  0x1900 3
         host ScriptAddRef       ; 12, on the unit base
         0x1900 0
         host ScriptAddRef       ; null: nothing
         0x1B00 4
release: 0x1900 3
         host 1221               ; ScriptReleaseObject of the platoon units
         0x1B00 4
)"));
	CDisplayCapture display;
	rig.State(0);
	// Handle 3 does resolve, so the add is refused for want of a script instance to hold it. Had
	// it gone through, the count would be 2.
	EXPECT_EQ(thing->refCount, 1);
	rig.State(1);
	rig.State(1);
	EXPECT_EQ(thing->refCount, 1);
	EXPECT_FALSE(deleted);
	// One report for the refused add and one for each of the two releases. The add of handle 0
	// stays silent.
	EXPECT_EQ(display.All(), "\nError in script -> (00000003)->ScriptAddRef()"
							 "\nError in script -> (00000003)->ScriptReleaseObject()"
							 "\nError in script -> (00000003)->ScriptReleaseObject()");
	thing->Release();
	Things().clear();
}
