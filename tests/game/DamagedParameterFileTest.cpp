#include "ParameterFixture.h"

#include <cstring>

namespace
{
class DamagedParameterFileTest : public CParameterFixture
{
};

/** Both ways the program reads the file: from a stream that knows its length, and through zlib, which does not. */
constexpr u32 ReadModes[] = {0, 6};

// A file cut at any section boundary, or one byte before it, is refused whole: nothing of it stays behind.
TEST_F(DamagedParameterFileTest, CutAtEverySectionBoundary)
{
	SParSections sections;
	const std::vector<u8> bytes = EncodeParameterFile(BuildSampleParameters(), &sections);
	ASSERT_GT(sections.offsets.size(), 100u);
	for (u32 level : ReadModes)
	{
		ASSERT_EQ(LoadBytes(bytes, level), 1);
		for (size_t offset : sections.offsets)
		{
			for (size_t cut : {offset, offset ? offset - 1 : 0})
			{
				SCOPED_TRACE(testing::Message() << "cut at " << cut << ", level " << level);
				ConsoleLines().clear();
				ASSERT_EQ(LoadBytes(std::vector<u8>(bytes.begin(), bytes.begin() + static_cast<long>(cut)), level), 0);
				ASSERT_TRUE(DatabaseEmpty());
				ASSERT_EQ(LinesWith("was not loaded"), 1);
			}
		}
		ASSERT_EQ(LoadBytes(std::vector<u8>(bytes.begin(), bytes.end() - 1), level), 0);
	}
}

/**
 * A small file whose fields lie at known offsets:
 *   0 magic, 4 version, 8 table count, 12 grow step, 16 race, 20 kind, 24 record count, 28 name length, 32 "A",
 *   33 number count, 37 number, 41 value count, 45 two type bytes, 47 value 0, 51 text length, 55 "T",
 *   56 research count, 60 grow step, 64..87 six numbers, 88 name length, 92 "R", 93 video length, 97 tab,
 *   101 mesh length, 105 mesh view, 109 requirement count, 113 requirement; 117 bytes.
 */
std::vector<u8> SmallFile()
{
	SParFile file;
	SParRecord record;
	record.name = "A";
	record.numbers = {9};
	record.Number(0, 5).Text(1, "T");
	file.tables.push_back(SParTable{1, 10, {record}});
	SParResearch entry;
	entry.name = "R";
	entry.requirements = {0};
	file.research.push_back(entry);
	return EncodeParameterFile(file);
}

struct SDamage
{
	const char* what;
	size_t offset;
	u32 original; ///< what the small file holds there
	u32 damaged;
};

const SDamage Damages[] = {
	{"table count far too large", 8, 1, 0xFFFFFFFFu},
	{"table count above the table limit", 8, 1, 0x8001},
	{"ten tables in a file that holds one", 8, 1, 10},
	{"table grow step out of range", 12, 0xFFFFFFFFu, 0x7FFFFFFF},
	{"record count above 65536", 24, 1, 0x10001},
	{"record count far too large", 24, 1, 0xFFFFFFFFu},
	{"name length beyond the data", 28, 1, 0xFFFFFFF0u},
	{"number count beyond the data", 33, 1, 0x40000000},
	{"value count far too large", 41, 2, 0xFFFFFFFFu},
	{"value count at the limit, data short", 41, 2, 0x10000},
	{"text length beyond the data", 51, 1, 1000},
	{"research count far too large", 56, 1, 0xFFFFFFFFu},
	{"research grow step below -1", 60, 0xFFFFFFFFu, 0xFFFFFFFEu},
	{"requirement count beyond the data", 109, 1, 0x7FFFFFFF},
};

TEST_F(DamagedParameterFileTest, CountsTooLargeAreRefused)
{
	const std::vector<u8> small = SmallFile();
	ASSERT_EQ(small.size(), 117u);
	ASSERT_EQ(LoadBytes(small), 1);
	for (const SDamage& damage : Damages)
	{
		u32 original = 0;
		std::memcpy(&original, &small[damage.offset], 4);
		ASSERT_EQ(original, damage.original) << damage.what;
		std::vector<u8> bytes = small;
		std::memcpy(&bytes[damage.offset], &damage.damaged, 4);
		for (u32 level : ReadModes)
		{
			SCOPED_TRACE(testing::Message() << damage.what << ", level " << level);
			ConsoleLines().clear();
			EXPECT_EQ(LoadBytes(bytes, level), 0);
			EXPECT_TRUE(DatabaseEmpty());
			EXPECT_EQ(LinesWith("is damaged near byte"), 1);
		}
	}
}

// A refused file replaces nothing with half a database: what the load finds bad leaves the database empty.
TEST_F(DamagedParameterFileTest, RefusedFileLeavesNothingOfAnEarlierLoad)
{
	ASSERT_EQ(LoadBytes(SmallFile()), 1);
	std::vector<u8> bytes = SmallFile();
	bytes.resize(60);
	EXPECT_EQ(LoadBytes(bytes), 0);
	EXPECT_TRUE(DatabaseEmpty());
	EXPECT_EQ(FindEntryByName("R"), -1);
	EXPECT_EQ(GetDefinitionRecord(0), nullptr);
}
} // namespace
