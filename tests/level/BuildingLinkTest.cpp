#include "LevelFixture.h"
#include "base/CountedString.h"
#include "editor/LevelObjectText.h"
#include "world/CellQueries.h"
#include "world/LevelFile.h"

#include <string>

namespace
{
/** Adds a building definition of @p kind (taking modules of @p moduleDefinition, at most @p maxModules). */
i32 AddLinkTestBuilding(u16 table, const char* name, i32 kind, i32 moduleDefinition = -1, i32 maxModules = 0)
{
	i32 words[50] = {};
	words[0] = 0x10101;
	words[7] = words[9] = words[11] = words[13] = -1;
	words[14] = 100;
	words[17] = words[18] = 100;
	words[21] = 3;
	words[23] = words[25] = -1;
	words[CBuilding::eWordBuildingKind] = kind;
	words[CBuilding::eWordModuleDefinition] = moduleDefinition;
	words[CBuilding::eWordMaxModules] = maxModules;
	return ParameterDatabase.AddRecord(table, name, words, 50, "TestModel");
}

/** The building standing in cell (@p x, @p y) of @p level, or null. */
CBuilding* LinkTestBuildingAt(i32 x, i32 y, i32 level)
{
	CMapObjectHolder holder;
	CMapObject* found = FindStaticObjectInCell(x, y, level, holder);
	return found && found->GetTypeId() == 0x10101 ? static_cast<CBuilding*>(found) : nullptr;
}
} // namespace

class BuildingLinkTest : public CLevelFixture
{
protected:
	/** Writes the test level with @p lines as its objects and starts it in slot 0. */
	void StartWithObjects(const std::vector<std::string>& lines)
	{
		SLevelSample level = MakeTestLevel();
		level.objectLines = lines;
		WriteLevelFile("Levels\\TestLevel.mis", Header("TestLevel", 0x0700444D, TestMissionGuid),
					   EncodeMissionBody(level, TestLandGuid));
		Rescan();
		ASSERT_EQ(StartLevel(TestMissionGuid, 0, 15, 0, 0), 1);
	}
};

TEST_F(BuildingLinkTest, TeleportsLinkOnlyToTeleportsOfTheSameOwner)
{
	AddLinkTestBuilding(0x70, "Gate", 16);
	AddLinkTestBuilding(0x71, "Depot", 8);
	StartWithObjects({
		"4, 4, 0, 0, 0, 100, 0, 0, -1, 12, 4, -1, -1 Gate",  // to the teleport at (12, 4), a later line
		"12, 4, 0, 0, 0, 100, 0, 0, -1, 28, 4, -1, -1 Gate", // to a teleport of player 1
		"28, 4, 0, 0, 1, 100, 0, 0, -1, 4, 4, -1, -1 Gate",  // to a teleport of player 0
		"4, 14, 0, 0, 0, 100, 0, 0, -1, 8, 14, -1, -1 Gate", // to a building that is no teleport
		"8, 14, 0, 0, 0, 100, 0, 0, -1, -1, -1, -1, -1 Depot",
		"14, 14, 0, 0, 0, 100, 0, 0, -1, 15, 15, -1, -1 Gate", // to an empty cell
		"16, 16, 0, 0, 0, 100, 0, 0, -1 Gate",                 // nine numbers: no link
	});
	CBuilding* first = LinkTestBuildingAt(4, 4, 0);
	CBuilding* second = LinkTestBuildingAt(12, 4, 0);
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(first->GetLinkedBuilding(), second);
	EXPECT_EQ(second->GetLinkedBuilding(), nullptr) << "another player's teleport";
	EXPECT_EQ(LinkTestBuildingAt(28, 4, 0)->GetLinkedBuilding(), nullptr);
	EXPECT_EQ(LinkTestBuildingAt(4, 14, 0)->GetLinkedBuilding(), nullptr) << "a building that is no teleport";
	EXPECT_EQ(LinkTestBuildingAt(14, 14, 0)->GetLinkedBuilding(), nullptr);
	EXPECT_EQ(LinkTestBuildingAt(16, 16, 0)->GetLinkedBuilding(), nullptr);

	// The writer gives the destination as link 1, relative to the level's origin; an unlinked teleport writes -1.
	CCountedString line;
	ASSERT_EQ(WriteObjectLine(first, LevelTable[0]->x0, LevelTable[0]->y0, line), 1);
	EXPECT_STREQ(line.Text(), "4, 4, 0, 0, 0, 100, 0, 0, -1, 12, 4, -1, -1 Gate");
	ASSERT_EQ(WriteObjectLine(second, LevelTable[0]->x0, LevelTable[0]->y0, line), 1);
	EXPECT_STREQ(line.Text(), "12, 4, 0, 0, 0, 100, 0, 0, -1, -1, -1, -1, -1 Gate");
}

TEST_F(BuildingLinkTest, ModulesJoinTheirParentUntilItIsFull)
{
	const i32 silo = AddLinkTestBuilding(0x72, "Silo", 20);
	AddLinkTestBuilding(0x73, "Generator", 22);
	AddLinkTestBuilding(0x74, "Control", 14, silo, 2);
	StartWithObjects({
		"10, 10, 0, 0, 0, 100, 0, 0, -1, 14, 14, -1, -1 Silo",
		"10, 12, 0, 0, 0, 100, 0, 0, -1, 14, 14, -1, -1 Silo",
		"10, 16, 0, 0, 0, 100, 0, 0, -1, 14, 14, -1, -1 Silo",
		"10, 18, 0, 0, 0, 100, 0, 0, -1, 14, 14, -1, -1 Generator", // the control takes no generators
		"10, 20, 0, 0, 1, 100, 0, 0, -1, 14, 14, -1, -1 Silo",      // another player's
		"14, 14, 0, 0, 0, 100, 0, 0, -1, -1, -1, -1, -1 Control",
	});
	CBuilding* control = LinkTestBuildingAt(14, 14, 0);
	ASSERT_NE(control, nullptr);
	CBuilding* silos[3] = {LinkTestBuildingAt(10, 10, 0), LinkTestBuildingAt(10, 12, 0), LinkTestBuildingAt(10, 16, 0)};
	for (CBuilding* module : silos)
	{
		ASSERT_NE(module, nullptr);
		EXPECT_EQ(module->GetParentBuilding(), control) << "every silo of the owner names the control as parent";
	}
	ASSERT_EQ(control->GetConnectedCount(), 2) << "the third silo finds the control full";
	EXPECT_EQ(control->IsConnectionFull(), 1);
	EXPECT_EQ(control->GetConnection(0), silos[1]) << "newest first";
	EXPECT_EQ(control->GetConnection(1), silos[0]);
	EXPECT_EQ(LinkTestBuildingAt(10, 18, 0)->GetParentBuilding(), nullptr);
	EXPECT_EQ(LinkTestBuildingAt(10, 20, 0)->GetParentBuilding(), nullptr);

	CCountedString line;
	ASSERT_EQ(WriteObjectLine(silos[2], LevelTable[0]->x0, LevelTable[0]->y0, line), 1);
	EXPECT_STREQ(line.Text(), "10, 16, 0, 0, 0, 100, 0, 0, -1, 14, 14, -1, -1 Silo");
}

TEST_F(BuildingLinkTest, TunnelEntrancesLinkWithTheirPartnerOnTheOtherLevel)
{
	AddLinkTestBuilding(0x75, "Entrance", 25);
	StartWithObjects({
		"8, 24, 0, 0, 0, 100, 0, 0, -1, -1, -1, -1, -1 Entrance",
		"8, 24, 1, 0, 0, 100, 0, 0, -1, -1, -1, -1, -1 Entrance",
		"10, 24, 1, 0, 0, 100, 0, 0, -1, -1, -1, -1, -1 Entrance", // nothing above it
	});
	CBuilding* surface = LinkTestBuildingAt(8, 24, 0);
	CBuilding* tunnel = LinkTestBuildingAt(8, 24, 1);
	ASSERT_NE(surface, nullptr);
	ASSERT_NE(tunnel, nullptr);
	EXPECT_EQ(surface->GetLinkedBuilding(), tunnel);
	EXPECT_EQ(tunnel->GetLinkedBuilding(), surface);
	ASSERT_NE(LinkTestBuildingAt(10, 24, 1), nullptr);
	EXPECT_EQ(LinkTestBuildingAt(10, 24, 1)->GetLinkedBuilding(), nullptr);
}
