// The sample data set's palette, read with the sample parameter file as the editor reads it at its start.
#include "base/FileSystemFixture.h"
#include "databuilder/SampleData.h"
#include "editor/PaletteFile.h"
#include "engine/model/Model.h"
#include "world/ModelLoader.h"
#include "world/ParameterDatabase.h"
#include "world/RecordLayout.h"

#include <gtest/gtest.h>

namespace
{
class SamplePaletteTest : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		ResetRecordLayouts();
		ASSERT_NO_FATAL_FAILURE(WriteSampleDataSet());
		StartFileSystem();
		// The objects take their models from the sample data, as after the program's start-up.
		ModelLoader = &LoadModel;
	}
	void TearDown() override
	{
		ParameterDatabase.Clear();
		CFileSystemFixture::TearDown();
	}
};
} // namespace

TEST_F(SamplePaletteTest, EveryListOfTheSamplePaletteIsFilled)
{
	ASSERT_EQ(LoadParameterFile(), 1);
	CEditorPalette palette;
	ASSERT_EQ(palette.Load(), 1);
	for (i32 side = 1; side <= 3; ++side)
	{
		EXPECT_EQ(palette.categories[side].size(), 5u) << side;
		EXPECT_EQ(palette.units[side].size(), 3u) << side;
	}
	ASSERT_EQ(palette.categories[0].size(), 1u);
	EXPECT_STREQ(palette.categories[0][0].Text(), "SampleTeleport") << "trailing blanks cut";
	EXPECT_STREQ(palette.categories[1][0].Text(), "RIR_Headquarters") << "the carriage return cut";
	EXPECT_STREQ(palette.bridgeNames[0], "SampleBridge");
	// The bridges the editor builds take a piece's shape as the record index in the bridge's table.
	const i32 bridge = ParameterDatabase.FindRecordIdByName(palette.bridgeNames[0]);
	ASSERT_GE(bridge, 0);
	EXPECT_EQ(bridge & 0xFFFF, 0);
	for (i32 shape = 0; shape < 7; ++shape)
	{
		const CParameterRecord* record = ParameterDatabase.GetRecord(bridge | shape);
		ASSERT_NE(record, nullptr) << shape;
		EXPECT_EQ(record->GetWord(0), 0x201) << shape;
		EXPECT_EQ(record->GetWord(21), 0x100) << shape;
	}
	EXPECT_EQ(palette.startMarkerDefinition, ParameterDatabase.FindRecordIdByName("SampleStartPoint"));
	EXPECT_EQ(palette.markPointDefinition, palette.startMarkerDefinition);
}
