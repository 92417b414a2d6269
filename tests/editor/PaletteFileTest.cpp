// The palette file: each line lands in the list its record's class, side and flags choose, and lines that do not
// fit their destination are refused without writing past it.
#include "EditorFixture.h"

#include <cstdio>
#include <cstring>

namespace
{
class PaletteFileTest : public CEditorFixture
{
protected:
	CEditorPalette palette;
};
} // namespace

TEST_F(PaletteFileTest, LinesLandInTheListsTheirRecordsChoose)
{
	const struct
	{
		const char* line;
		i32 taken;
	} cases[] = {
		{"  RIR_Headquarters # full shield \r", 1}, // trimmed: leading blanks, the carriage return
		{"ED_Headquarters...", 1},                  // trailing punctuation cut before the look-up
		{"SampleRock", 1},                          // a passive object of wall type 2: the neutral list
		{"Unknown_Thing", 0},                       // not in the database
		{"", 0},
		{"   \t ", 0},
		{"RIR_Tank0", 1}, // a unit of side 1
		{"ED_Tank0", 0},  // a unit of side 0 (the fixture's table has no side)
		{"Tree12", 1},    // group 1
		{"Stone31", 1},   // group 3
		{"Wreck", 1},     // wreck group of side 2
		{"Relic", 1},     // the artefacts list
		{"SampleTeleport", 1},
	};
	for (const auto& c : cases)
	{
		EXPECT_EQ(palette.TakeLine(c.line), c.taken) << c.line;
	}
	ASSERT_EQ(palette.categories[1].size(), 1u);
	EXPECT_STREQ(palette.categories[1][0].Text(), "RIR_Headquarters # full shield");
	ASSERT_EQ(palette.categories[2].size(), 1u);
	EXPECT_STREQ(palette.categories[2][0].Text(), "ED_Headquarters");
	EXPECT_EQ(palette.categories[0].size(), 2u) << "the rock and the teleport of no side";
	ASSERT_EQ(palette.units[1].size(), 1u);
	EXPECT_EQ(palette.trees[0].count, 1);
	EXPECT_STREQ(palette.trees[0].names[0], "Tree12");
	EXPECT_EQ(palette.stones[2].count, 1);
	EXPECT_EQ(palette.wrecks[1].count, 1);
	ASSERT_EQ(palette.artefacts.size(), 1u);
}

TEST_F(PaletteFileTest, ATreeLineEndingInTwoThreeLandsInGroupTwo)
{
	u16 table = 0x140;
	AddPassive(table++, "Pine23", eTree, 0);
	AddPassive(table++, "Pine63", eTree, 0);            // group 6: outside 1..5
	AddPassive(table++, "Pine", eTree, 0);              // no group number
	AddPassive(table++, "Pine0123456789012", eTree, 0); // 17 characters: longer than a name slot
	EXPECT_EQ(palette.TakeLine("Pine23"), 1);
	EXPECT_EQ(palette.TakeLine("Pine63"), 0);
	EXPECT_EQ(palette.TakeLine("Pine"), 0);
	EXPECT_EQ(palette.TakeLine("Pine0123456789012"), 0);
	EXPECT_EQ(palette.trees[1].count, 1);
	EXPECT_STREQ(palette.trees[1].names[0], "Pine23");
}

TEST_F(PaletteFileTest, AGroupTakesTenNamesAndRefusesTheEleventh)
{
	for (i32 i = 0; i < 11; ++i)
	{
		EXPECT_EQ(palette.TakeLine("Tree11"), i < 10 ? 1 : 0) << i;
	}
	EXPECT_EQ(palette.trees[0].count, 10);
	EXPECT_EQ(palette.trees[1].count, 0) << "nothing written past the full group";
}

TEST_F(PaletteFileTest, BridgesFindTheFirstFreeSlotFromTheirSide)
{
	// The bridge belongs to side 1: slots 1, 2, 3, and then none; slot 0 stays free.
	EXPECT_EQ(palette.TakeLine("Bridge"), 1);
	EXPECT_EQ(palette.TakeLine("Bridge"), 1);
	EXPECT_EQ(palette.TakeLine("Bridge"), 1);
	EXPECT_EQ(palette.TakeLine("Bridge"), 0);
	EXPECT_STREQ(palette.bridgeNames[0], "");
	for (i32 slot = 1; slot < 4; ++slot)
	{
		EXPECT_STREQ(palette.bridgeNames[slot], "Bridge") << slot;
	}
}

TEST_F(PaletteFileTest, TheOrderOfTheMarkerLinesMatters)
{
	const i32 mark = ParameterDatabase.FindRecordIdByName("MarkMarker");
	const i32 start = ParameterDatabase.FindRecordIdByName("StartMarker");
	EXPECT_EQ(palette.TakeLine("MarkMarker"), 1);
	EXPECT_EQ(palette.TakeLine("StartMarker"), 1);
	EXPECT_EQ(palette.startMarkerDefinition, start);
	EXPECT_EQ(palette.markPointDefinition, start) << "a start-marker line after the mark-point line overrides it";
	palette.Clear();
	EXPECT_EQ(palette.TakeLine("StartMarker"), 1);
	EXPECT_EQ(palette.TakeLine("MarkMarker"), 1);
	EXPECT_EQ(palette.startMarkerDefinition, start);
	EXPECT_EQ(palette.markPointDefinition, mark);
}

TEST_F(PaletteFileTest, TheEditorReadsThePaletteFileAtItsStart)
{
	WritePalette("RIR_Headquarters\r\nTree11\nTree12\n\nStone31\nLongerThanTheLineLimit" + std::string(300, 'x') +
				 "\nRelic");
	ASSERT_EQ(palette.Load(), 1);
	EXPECT_EQ(palette.categories[1].size(), 1u);
	EXPECT_EQ(palette.trees[0].count, 2);
	EXPECT_EQ(palette.stones[2].count, 1);
	EXPECT_EQ(palette.artefacts.size(), 1u) << "the line after an over-long one is still read";

	// A missing file leaves every list empty; the editor still starts.
	ASSERT_EQ(std::remove(DataFile("Parameters\\objdef.txt").c_str()), 0);
	Rescan();
	EXPECT_EQ(palette.Load(), 0);
	EXPECT_TRUE(palette.categories[1].empty());
	EXPECT_EQ(palette.trees[0].count, 0);
	EXPECT_EQ(StartMapEditorController(), 1);
}
