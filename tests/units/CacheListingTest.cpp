/*
 * Checks how scripts and textures are listed from a small set of files, and which script kinds
 * suit which class of unit. The fixture writes loose unit scripts, cached scripts and one texture,
 * then calls BuildDefault, so the files must exist before that call. Each fixture test runs the
 * listing functions against this same set and compares counts, GUIDs, names and kinds. The kind
 * table test needs no files and calls the fitting function directly.
 */
#include "units/CacheListing.h"

#include "base/FileSystemFixture.h"
#include "script/ScriptImage.h"
#include "world/ClassIds.h"
#include "world/ObjectCreation.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace
{
/** A script body that the script reader accepts: one "ret" of code, an 8-byte variable block. */
std::string ScriptBody(u32 variableSize = 8)
{
	std::string body(41, '\0');
	// The header words are stored low byte first: a variable size of 8 puts 8 in byte 8 and zeros
	// in bytes 9 to 11.
	const u32 words[] = {ScriptFileMagic, 1, variableSize};
	for (size_t w = 0; w < 3; ++w)
	{
		for (size_t i = 0; i < 4; ++i)
		{
			body[4 * w + i] = static_cast<char>(words[w] >> (8 * i));
		}
	}
	body[36] = 1; // code length
	body[40] = static_cast<char>(0xC3);
	return body;
}

class CacheListingTest : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		// Fetched first because the header of Default.eco must carry this GUID for the armed
		// ground unit's default to be found among the files.
		GetDefaultUnitScriptGuid(eClassMovingUnit, 1, 0, defaultArmed, 1);
		WriteLoose("Scripts\\Units\\Tank.eco", TestHeader("Tank script", 2, TestGuidAt(1)), ScriptBody());
		WriteLoose("Scripts\\Units\\Hidden.eco", TestHeader("Hidden", 0x1002, TestGuidAt(2)), ScriptBody());
		WriteLoose("Scripts\\Units\\Fly.eco", TestHeader("", 9, TestGuidAt(3)), ScriptBody());
		WriteLoose("Scripts\\Units\\Default.eco", TestHeader("Default", 2, &defaultArmed), ScriptBody());
		WriteLoose("Cache\\Good.eco", TestHeader("Good", 2, TestGuidAt(5)), ScriptBody());
		// Each rejected cache file fails for its own reason: Bad has a variable block of size 0,
		// Cut ends at 30 bytes, before the code length at byte 36, and NoGuid has no GUID in its
		// header.
		WriteLoose("Cache\\Bad.eco", TestHeader("Bad", 2, TestGuidAt(6)), ScriptBody(0));
		WriteLoose("Cache\\Cut.eco", TestHeader("Cut", 2, TestGuidAt(8)), ScriptBody().substr(0, 30));
		WriteLoose("Cache\\NoGuid.eco", TestHeader("NoGuid", 2), ScriptBody());
		WriteLoose("Cache\\Skin.tex", TestHeader("Skin", 0, TestGuidAt(7)), "texture");
		BuildDefault();
	}

	// Collects the last GUID byte of the entries from @p from up to but excluding @p to. A set
	// ignores order and hides duplicates, so callers must check counts separately.
	static std::set<u8> LastBytes(const CDynArray<GUID>& guids, i32 from, i32 to)
	{
		std::set<u8> bytes;
		for (i32 i = from; i < to; ++i)
		{
			bytes.insert(guids.items[i].Data4[7]);
		}
		return bytes;
	}

	GUID defaultArmed = {};
};
} // namespace

TEST(ScriptKindFits, FollowsTheKindTable)
{
	const struct
	{
		u32 classId;
		i32 kind, armed, flying, exact, fits;
	} cases[] = {
		{eClassMovingUnit, 2, 1, 0, 1, 1},      {eClassMovingUnit, 9, 1, 0, 1, 0},
		{eClassMovingUnit, 9, 1, 1, 1, 1},      {eClassMovingUnit, 2, 1, 1, 1, 0},
		{eClassMovingUnit, 10, 0, 1, 1, 1},     {eClassMovingUnit, 2, 0, 0, 1, 0},
		{eClassMovingUnit, 0x1002, 1, 0, 0, 1}, // hidden: may be given
		{eClassMovingUnit, 0x1002, 1, 0, 1, 0}, // but is not offered
		{eClassSapper, 3, 1, 0, 1, 1},          {eClassSapper, 2, 1, 0, 1, 0},
		{eClassMiner, 4, 0, 0, 1, 1},           {eClassContainerTransporter, 5, 0, 0, 1, 1},
		{eClassRepairer, 6, 0, 0, 1, 1},        {eClassSupplyTransporter, 7, 0, 0, 1, 1},
		{eClassBuilder, 8, 0, 0, 1, 1},         {eClassPlatoon, 11, 0, 0, 1, 1},
		{eClassActive, 2, 1, 0, 0, 0},          {eClassBuilder, 4, 0, 0, 0, 0},
	};
	for (const auto& c : cases)
	{
		EXPECT_EQ(ScriptKindFits(c.classId, c.kind, c.armed, c.flying, c.exact), c.fits)
			<< std::hex << c.classId << " kind " << c.kind;
	}
	EXPECT_EQ(ScriptKindFitsObjectOf(nullptr, 2, 0), 0);
}

TEST_F(CacheListingTest, UnitScriptsAreListedWithNameAndKind)
{
	CDynArray<GUID> guids;
	CDynArray<CCountedString> names;
	CDynArray<i32> kinds;
	ListUnitScripts(guids, names, kinds);
	ASSERT_EQ(guids.count, 4);
	std::set<std::string> listed;
	for (i32 i = 0; i < guids.count; ++i)
	{
		listed.insert(std::string(names.items[i].Text()) + "/" + std::to_string(kinds.items[i]));
	}
	// The count of 4 was asserted before, so the set cannot hide a duplicate. 4098 is 0x1002: the
	// listed kind keeps its hidden bit.
	EXPECT_EQ(listed, (std::set<std::string>{"Tank script/2", "Hidden/4098", "Fly.eco/9", "Default/2"}))
		<< "a script without header text is listed under its file name";

	// The arrays still hold the four earlier entries; a count of 2 also shows that the call
	// replaces them.
	ListScriptsForObject(eClassMovingUnit, 1, 0, guids, names);
	ASSERT_EQ(guids.count, 2) << "armed ground scripts only, the hidden one left out";
	EXPECT_EQ(guids.items[0], defaultArmed) << "the default script comes first";
	EXPECT_STREQ(names.items[0].Text(), "Default");
	EXPECT_EQ(guids.items[1], TestGuid(1));
}

TEST_F(CacheListingTest, CachedScriptsAreListedOnlyWhenTheyPassTheChecks)
{
	CDynArray<GUID> guids;
	i32 unitCount = -1;
	ListCachedScriptGuids(guids, unitCount);
	EXPECT_EQ(unitCount, 4);
	ASSERT_EQ(guids.count, 5);
	// The four unit scripts take indices 0 to 3, so unitCount is also the index of the first
	// cached script.
	EXPECT_EQ(guids.items[4], TestGuid(5)) << "damaged, cut and GUID-less cached scripts are left out";

	const struct
	{
		u8 guid;
		i32 found, kind;
	} lookups[] = {{1, 1, 2}, {5, 1, 2}, {6, 0, 0}, {8, 0, 0}, {9, 0, 0}};
	for (const auto& l : lookups)
	{
		// Starts at -1 to prove that a failed lookup writes 0. GUIDs 6 and 8 belong to rejected
		// files, 9 to none.
		i32 kind = -1;
		EXPECT_EQ(FindUnitScriptKind(TestGuid(l.guid), kind), l.found) << int(l.guid);
		EXPECT_EQ(kind, l.kind) << int(l.guid);
	}

	ListCachedTextureGuids(guids);
	ASSERT_EQ(guids.count, 1);
	EXPECT_EQ(guids.items[0], TestGuid(7));
}

TEST_F(CacheListingTest, WithoutCachedScriptsTheCountIsTheWholeList)
{
	// Good.eco is the only cached script that passes the checks, so without it just the unit
	// scripts remain.
	DeleteDataFile("Cache\\Good.eco");
	CDynArray<GUID> guids;
	i32 unitCount = -1;
	ListCachedScriptGuids(guids, unitCount);
	EXPECT_EQ(unitCount, guids.count);
	EXPECT_EQ(LastBytes(guids, 0, guids.count), (std::set<u8>{1, 2, 3, defaultArmed.Data4[7]}));
}
