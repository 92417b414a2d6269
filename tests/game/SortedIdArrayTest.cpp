/*
 * Exercises the sorted id array by itself, then as the storage behind the enable switches of the
 * technology state. The switch tests build a tiny database of two research entries and one
 * building, switch them by name and read the arrays back to see ids move between available and
 * held back. Whole arrays are compared as vectors, so order and duplicates count too.
 */
#include "game/SortedIdArray.h"

#include "ParameterFixture.h"
#include "game/TechnologyState.h"
#include "world/ResearchEntry.h"

#include <vector>

namespace
{
std::vector<i32> Ids(const CSortedIdArray& ids)
{
	return std::vector<i32>(ids.begin(), ids.end());
}
} // namespace

TEST(SortedIdArrayTest, InsertKeepsOrderAndFindGivesTheFirstEqual)
{
	CSortedIdArray ids;
	EXPECT_EQ(ids.Find(5), -1) << "empty";
	EXPECT_EQ(ids.Insert(5), 0) << "into an empty array";
	struct Case
	{
		i32 id;
		i32 index;
	};
	// Starting from {5}, the second 5 meets {1, 5, 9} and enters at 1, before its equal. The last
	// id goes to the front because ids compare as signed numbers.
	const Case inserts[] = {{1, 0}, {9, 2}, {5, 1}, {-3, 0}, {0x7FFFFFFF, 5}, {static_cast<i32>(0x80000000), 0}};
	for (const Case& c : inserts)
	{
		EXPECT_EQ(ids.Insert(c.id), c.index) << c.id;
	}
	EXPECT_EQ(Ids(ids), (std::vector<i32>{static_cast<i32>(0x80000000), -3, 1, 5, 5, 9, 0x7FFFFFFF}));
	const Case finds[] = {{5, 3}, {1, 2}, {4, -1}, {10, -1}, {0x7FFFFFFF, 6}, {-4, -1}};
	for (const Case& c : finds)
	{
		EXPECT_EQ(ids.Find(c.id), c.index) << c.id;
	}
	EXPECT_EQ(ids.Remove(5), 1);
	EXPECT_EQ(ids.Find(5), 3) << "one of the two left";
	EXPECT_EQ(ids.Remove(4), 0);
	// Neither -1 nor count is a valid index, so both calls must leave the six remaining ids alone.
	ids.RemoveAt(-1);
	ids.RemoveAt(ids.count);
	EXPECT_EQ(ids.count, 6);

	// A comparison of its own: ids ordered by their low 16 bits.
	CSortedIdArray byVersion([](const i32* element, i32 id) { return (*element & 0xFFFF) < (id & 0xFFFF); });
	for (i32 id : {0x00030002, 0x00010005, 0x00020001})
	{
		(void)byVersion.Insert(id);
	}
	EXPECT_EQ(Ids(byVersion), (std::vector<i32>{0x00020001, 0x00030002, 0x00010005}));
	// The searched id itself is not in the array: its low half 2 matches 0x00030002, which sits at
	// index 1.
	EXPECT_EQ(byVersion.Find(0x00770002), 1) << "equal by the comparison";
}

class SortedIdSwitchTest : public CParameterFixture
{
protected:
	void SetUp() override
	{
		CParameterFixture::SetUp();
		for (const char* name : {"Open", "Later"})
		{
			ParameterDatabase.research.SetSize(ParameterDatabase.research.count + 1, -1, 1);
			ParameterDatabase.research[ParameterDatabase.research.count - 1].name = name;
		}
		// Entry 1, "Later", requires entry 0, "Open", so only 0 is available at the start.
		ParameterDatabase.research[1].requirements.Add(0);
		const i32 word = 0;
		building = ParameterDatabase.AddRecord(2, "Hall", &word, 1, "");
		ParameterDatabase.tables[2].kind = 4;
		ParameterDatabase.tables[2].race = 1;
		// The table's kind and race must be set before this call, which fills the available
		// buildings from the database. Levels are added afterwards because a rebuild forgets those
		// present.
		state.Rebuild(nullptr, 1);
		state.OnLevelAdded(0);
	}

	i32 building = -1;
	CTechnologyState state;
};

TEST_F(SortedIdSwitchTest, ResearchSwitchCountsItsDisables)
{
	EXPECT_EQ(Ids(state.availableResearch), (std::vector<i32>{0}));
	// Names match without regard to case: "OPEN" and "open" both reach entry 0.
	state.SetResearchEnabled("OPEN", 0);
	state.SetResearchEnabled("open", 0);
	EXPECT_EQ(Ids(state.disabledResearch), (std::vector<i32>{0, 0})) << "two disables, two entries";
	EXPECT_EQ(Ids(state.heldBackResearch), (std::vector<i32>{0}));
	EXPECT_EQ(state.availableResearch.count, 0);
	// One enable takes away one of the two disable entries, yet the research becomes available at
	// once although the other entry remains.
	state.SetResearchEnabled("Open", 1);
	EXPECT_EQ(Ids(state.disabledResearch), (std::vector<i32>{0}));
	EXPECT_EQ(Ids(state.availableResearch), (std::vector<i32>{0})) << "one enable moves it back";

	// Enabling what was never disabled changes nothing; unknown names change nothing.
	state.SetResearchEnabled("Later", 1);
	state.SetResearchEnabled("Nothing", 0);
	state.SetResearchEnabled(nullptr, 0);
	EXPECT_EQ(Ids(state.availableResearch), (std::vector<i32>{0}));
	EXPECT_EQ(Ids(state.disabledResearch), (std::vector<i32>{0}));

	// Disabled before its requirements are met: it is held back when they are, also after a rebuild.
	state.SetResearchEnabled("Later", 0);
	EXPECT_EQ(state.heldBackResearch.count, 0) << "neither available nor held back: only disabled";
	state.AddResearch(0);
	EXPECT_EQ(Ids(state.heldBackResearch), (std::vector<i32>{1}));
	// The disable entry left over for "Open" takes effect here, so 0 is held back beside 1.
	state.Rebuild(nullptr, 1);
	EXPECT_EQ(Ids(state.heldBackResearch), (std::vector<i32>{0, 1})) << "the rebuild keeps the held-back entries";
	EXPECT_EQ(state.availableResearch.count, 0);
}

TEST_F(SortedIdSwitchTest, BuildingSwitchWorksPerLevel)
{
	EXPECT_EQ(Ids(state.levelAvailableBuildings[0]), (std::vector<i32>{building}));
	state.SetBuildingEnabled(0, "hall", 0);
	EXPECT_EQ(Ids(state.levelHeldBackBuildings[0]), (std::vector<i32>{building}));
	EXPECT_EQ(state.levelAvailableBuildings[0].count, 0);
	EXPECT_EQ(Ids(state.availableBuildings), (std::vector<i32>{building})) << "the template stays";
	state.SetBuildingEnabled(0, "Hall", 1);
	EXPECT_EQ(Ids(state.levelAvailableBuildings[0]), (std::vector<i32>{building}));

	// Slots from scripts outside 0..3 and unknown names change nothing.
	for (i32 slot : {-1, 4, 0x7FFFFFFF})
	{
		// The slot selects one of the per-level arrays, so it has to be refused before it is used
		// as an index.
		state.SetBuildingEnabled(slot, "Hall", 0);
	}
	state.SetBuildingEnabled(0, "NoSuchHall", 0);
	// The earlier enable removed the only entry, and the refused calls must not have added
	// another.
	EXPECT_EQ(state.levelDisabledBuildings[0].count, 0);
	EXPECT_EQ(Ids(state.levelAvailableBuildings[0]), (std::vector<i32>{building}));
}
