#include "ParameterFixture.h"

#include <functional>

namespace
{
class RecordLayoutTest : public CParameterFixture
{
};

/** One case: a record in table 1 (of @p kind) beside the record "Target", the id of record 0 of table 0. */
struct SLayoutCase
{
	const char* what;
	u32 kind;
	std::function<SParRecord()> record;
	int validates;       ///< ValidateRecordLayouts' answer
	i32 checkedValue;    ///< a value of the record to check afterwards, -1 for none
	i32 expectedNumber;  ///< its number
	const char* problem; ///< text of the console line the case must print, or null for none
};

constexpr i32 TargetId = 0;

SParRecord Object(u32 classId, size_t values)
{
	return MakeDefinition("Probe", classId, values, "ProbeModel");
}

/** @p record cut to its first @p values values. */
SParRecord Cut(SParRecord record, size_t values)
{
	record.values.resize(values);
	return record;
}

/** A special-update link record (value 0 a name, value 1 its id) with @p extra values after them. */
SParRecord Link(size_t extra)
{
	SParRecord record;
	record.name = "Probe";
	record.Link(0, "");
	record.values.resize(2 + extra);
	return record;
}

SParRecord Data(size_t values)
{
	SParRecord record;
	record.name = "Probe";
	record.values.resize(values);
	return record;
}

const SLayoutCase LayoutCases[] = {
	{"building of its exact size", 5, [] { return Object(0x10101, 82); }, 1, 0, 0x10101, nullptr},
	{"building one value too long", 5, [] { return Object(0x10101, 83); }, 0, -1, 0, "class 00010101 needs 82"},
	{"building one value short", 5, [] { return Object(0x10101, 81); }, 0, -1, 0, "class 00010101 needs 82"},
	{"class derived from the moving unit, longer than it", 5, [] { return Object(0x10c00101, 60); }, 1, -1, 0, nullptr},
	{"class derived from the moving unit, too short for it", 5, [] { return Cut(Object(0x10c00101, 49), 48); }, 0, -1,
	 0, "class 00c00101 needs at least 49"},
	{"builder of its exact size", 5, [] { return Object(0x2c00101, 81); }, 1, -1, 0, nullptr},
	{"cell marker of its exact size", 5, [] { return Object(0x80000000, 14); }, 1, -1, 0, nullptr},
	{"link record of two values", 9, [] { return Link(0); }, 1, -1, 0, nullptr},
	{"link record of three values", 9, [] { return Link(1); }, 0, -1, 0, "tables of kind 9 need 2"},
	{"shield generator of four values", 7, [] { return Data(4); }, 0, -1, 0, "tables of kind 7 need 5"},
	{"kind 8 is never checked", 8, [] { return Data(3); }, 1, -1, 0, nullptr},
	{"kind 10 is never checked", 10, [] { return Data(100); }, 1, -1, 0, nullptr},
	{"reference by name", 5, [] { return Object(0x0, 14).Link(6, "target"); }, 1, 7, TargetId, nullptr},
	{"reference into a slot typed 0", 5,
	 []
	 {
		 SParRecord record = Object(0x0, 14).Link(10, "Target");
		 return record.Number(11, 12345);
	 },
	 1, 11, TargetId, nullptr},
	{"empty name", 5, [] { return Object(0x0, 14); }, 1, 13, -1, nullptr},
	{"unknown name", 5, [] { return Object(0x0, 14).Link(8, "Nobody"); }, 0, 9, -1, "no record is called \"Nobody\""},
	// A number in the name value used to be read as a text pointer.
	{"name value typed as a number", 5, [] { return Object(0x0, 14).Number(6, 77); }, 0, 7, -1,
	 "value 6 should name a record"},
	// A text in the id value used to take the id and be freed as a text.
	{"id value typed as a text", 5, [] { return Object(0x0, 14).Link(6, "Target").Text(7, "kept"); }, 0, 7, 0,
	 "value 7 takes a record id"},
	// Resolving must stay inside the record: only the name value of the first reference is there.
	{"record shorter than its references", 5, [] { return Cut(Object(0x0, 14).Link(6, "Target"), 7); }, 0, 6, 0,
	 "needs 14"},
	// A passive object's only reference is value 22 -> 23: value 18 is a number and value 19 keeps its own.
	{"passive object with numbers in values 18 and 19", 5,
	 [] { return Object(0x201, 24).Number(18, 5).Number(19, 0x1234).Link(22, "Target"); }, 1, 19, 0x1234, nullptr},
	{"passive object's reference", 5, [] { return Object(0x201, 24).Link(22, "Target"); }, 1, 23, TargetId, nullptr},
	// A negative step time let a unit plan a path that it never stepped along: it counts as 0, impassable.
	{"moving unit's negative step time", 5, [] { return Object(0xc00101, 49).Number(33, -5); }, 0, 33, 0,
	 "value 33 is -5, below 0"},
	{"negative flying step time of a class derived from the moving unit", 5,
	 [] { return Object(0x20c00101, 49).Number(37, -1); }, 0, 37, 0, "value 37 is -1, below 0"},
	{"moving unit's step times of 0 and more", 5, [] { return Object(0xc00101, 49).Number(31, 0).Number(37, 12); }, 1,
	 37, 12, nullptr},
	{"negative value of a building beyond the step times", 5, [] { return Object(0x10101, 82).Number(33, -5); }, 1, 33,
	 -5, nullptr},
	// A refinery's refining ticks (value 78) beside its destruction record (63 names it, 64 takes its id): at 63 they
	// could not be set from the file.
	{"building's refining ticks", 5, [] { return Object(0x10101, 82).Link(63, "Target").Number(78, 100); }, 1, 78, 100,
	 nullptr},
	{"building's destruction record beside its refining ticks", 5,
	 [] { return Object(0x10101, 82).Link(63, "Target").Number(78, 100); }, 1, 64, TargetId, nullptr},
	{"special-update link", 9,
	 []
	 {
		 SParRecord record;
		 record.name = "Probe";
		 return record.Link(0, "Target");
	 },
	 1, 1, TargetId, nullptr},
};

TEST_F(RecordLayoutTest, ChecksAndReferencesByCase)
{
	for (const SLayoutCase& test : LayoutCases)
	{
		SCOPED_TRACE(test.what);
		SParFile file;
		file.tables.push_back(SParTable{0, 5, {MakeDefinition("Target", 0x0, 14, "")}});
		file.tables.push_back(SParTable{0, test.kind, {test.record()}});
		ConsoleLines().clear();
		ParameterDatabase.Clear();
		// Layouts are applied by the load itself; read it without them, then apply them here to see the answer.
		ResetRecordLayouts();
		const std::vector<u8> bytes = EncodeParameterFile(file);
		CBuffer buffer;
		buffer.Set(bytes);
		CMemoryStream stream(&buffer.data, &buffer.size, CStream::eModeRead);
		ASSERT_EQ(ParameterDatabase.Load(stream), 1);
		ParameterDatabase.BuildNameHash();
		EXPECT_EQ(ValidateRecordLayouts(ParameterDatabase), test.validates);
		const CParameterRecord* record = GetDefinitionRecord(1 << 16);
		if (test.checkedValue >= 0)
		{
			EXPECT_EQ(record->GetWord(test.checkedValue), test.expectedNumber);
		}
		if (test.problem)
		{
			EXPECT_GE(LinesWith(test.problem), 1) << (ConsoleLines().empty() ? "" : ConsoleLines().front());
		}
		else
		{
			EXPECT_TRUE(ConsoleLines().empty()) << ConsoleLines().front();
		}
	}
}

TEST_F(RecordLayoutTest, TextOfTheIdValueStaysWhenRefused)
{
	SParFile file;
	file.tables.push_back(SParTable{0, 5, {MakeDefinition("Target", 0x0, 14, "")}});
	file.tables.push_back(SParTable{0, 5, {Object(0x0, 14).Link(6, "Target").Text(7, "kept")}});
	ASSERT_EQ(LoadFile(file), 1);
	EXPECT_STREQ(GetDefinitionRecord(1 << 16)->GetText(7), "kept");
	EXPECT_STREQ(GetDefinitionRecord(1 << 16)->GetText(6), "Target");
}

// The layouts are applied once: a second call answers 0 and changes nothing.
TEST_F(RecordLayoutTest, SecondValidationChangesNothing)
{
	SParFile file;
	file.tables.push_back(SParTable{0, 5, {MakeDefinition("Target", 0x0, 14, "")}});
	file.tables.push_back(SParTable{0, 5, {Object(0x0, 14).Link(6, "Target")}});
	ASSERT_EQ(LoadFile(file), 1);
	EXPECT_EQ(GetDefinitionRecord(1 << 16)->GetWord(7), TargetId);

	CParameterRecord* record = ParameterDatabase.tables[1].GetRecord(0);
	record->SetWord(7, 999);
	EXPECT_EQ(ValidateRecordLayouts(ParameterDatabase), 0);
	EXPECT_EQ(record->GetWord(7), 999);
}
} // namespace
