/*
 * Checks the cost, base time and tick count that a research entry gives for a number of loaded
 * level maps. A test marks a level as loaded by pointing a slot of LevelTable at one of the
 * fixture's own maps. The resulting count selects between the one-level and several-levels values,
 * and the two global divisors then scale cost and ticks.
 */
#include "ParameterFixture.h"
#include "level/LevelMap.h"

namespace
{
class ResearchEntryTest : public CParameterFixture
{
protected:
	// The level table and the divisors are globals that outlive the test. A slot left set would
	// point into the destroyed maps member.
	void TearDown() override
	{
		for (CLevelMap*& slot : LevelTable)
		{
			slot = nullptr;
		}
		ResearchCostDivisor = 1;
		ResearchTimeDivisor = 1;
		CParameterFixture::TearDown();
	}
	CLevelMap maps[MaxLevelSlots];
};

/** Cost and time by the number of loaded level maps and the two divisors. */
struct SResearchCase
{
	const char* what;
	i32 levels;    ///< slots occupied, from slot 0
	bool lastSlot; ///< occupy the last slots instead of the first
	i32 costDivisor;
	i32 timeDivisor;
	i32 timeOneLevel;
	i32 cost;
	// Before the time divisor and in units of 1200 ticks: 4 gives 4800.
	i32 baseTime;
	i32 ticks;
};

// Division comes last and rounds down: 6 * 1200 = 7200, and 7200 / 7 gives 1028, while dividing
// 1200 first would give 171 * 6 = 1026.
const SResearchCase ResearchCases[] = {
	{"no level loaded counts as one", 0, false, 1, 1, 4, 600, 4, 4800},
	{"one level", 1, false, 1, 1, 4, 600, 4, 4800},
	{"two levels take the several-levels values", 2, false, 1, 1, 4, 900, 6, 7200},
	{"two levels in any slots", 2, true, 1, 1, 4, 900, 6, 7200},
	{"four levels", 4, false, 1, 1, 4, 900, 6, 7200},
	{"three research units", 1, false, 1, 1, 3, 600, 3, 3600},
	{"time divisor 10", 1, false, 1, 10, 3, 600, 3, 360},
	{"cost divisor 10", 1, false, 10, 1, 4, 60, 4, 4800},
	{"cost divisor rounds down", 1, false, 7, 1, 4, 85, 4, 4800},
	{"time divisor rounds down after the multiplication", 2, false, 1, 7, 4, 900, 6, 1028},
	{"a divisor of 0 counts as 1", 1, false, 0, 0, 4, 600, 4, 4800},
	{"a damaged time is clamped, not overflowed", 1, false, 1, 1, 0x7FFFFFFF, 600, 0x7FFFFFFF, 0x7FFFFFFF},
};

TEST_F(ResearchEntryTest, CostAndTimeByLevelCount)
{
	for (const SResearchCase& test : ResearchCases)
	{
		SCOPED_TRACE(test.what);
		CResearchEntry entry;
		entry.costOneLevel = 600;
		entry.costSeveralLevels = 900;
		entry.timeOneLevel = test.timeOneLevel;
		entry.timeSeveralLevels = 6;
		for (i32 slot = 0; slot < MaxLevelSlots; ++slot)
		{
			const i32 index = test.lastSlot ? MaxLevelSlots - 1 - slot : slot;
			// Writing null to the other slots also clears what the previous case occupied.
			LevelTable[index] = slot < test.levels ? &maps[index] : nullptr;
		}
		ResearchCostDivisor = test.costDivisor;
		ResearchTimeDivisor = test.timeDivisor;
		EXPECT_EQ(entry.GetCost(LoadedLevelCount()), test.cost);
		EXPECT_EQ(entry.GetBaseTime(LoadedLevelCount()), test.baseTime);
		EXPECT_EQ(entry.GetTime(LoadedLevelCount()), test.ticks);
	}
}

// The sample data set's entries: loading a second level switches every later question to the other values.
TEST_F(ResearchEntryTest, SampleEntriesFollowTheLevelTable)
{
	ASSERT_EQ(LoadFile(BuildSampleParameters()), 1);
	const CResearchEntry* tunnelling = ParameterDatabase.GetResearchEntry(FindEntryByName("Tunnelling"));
	ASSERT_NE(tunnelling, nullptr);
	LevelTable[0] = &maps[0];
	EXPECT_EQ(tunnelling->GetCost(LoadedLevelCount()), 600);
	EXPECT_EQ(tunnelling->GetTime(LoadedLevelCount()), 4 * 1200);
	// Slot 1 stays empty, so occupied slots count even with a gap between them.
	LevelTable[2] = &maps[2];
	EXPECT_EQ(tunnelling->GetCost(LoadedLevelCount()), 900);
	EXPECT_EQ(tunnelling->GetTime(LoadedLevelCount()), 6 * 1200);
}
} // namespace
