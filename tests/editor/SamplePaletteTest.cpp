// The sample data set's palette, read with the sample parameter file as the editor reads it at its start.
#include "base/DataFile.h"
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

// The Special page's Trees and Stones buttons scatter nothing when their groups are empty: the sample palette fills
// two groups of each, every name a passive object of the group's type with a mesh of its own (not the default box),
// and the first tree group holds large trees (its names from the fifth on) for the largest brushes.
TEST_F(SamplePaletteTest, TheTreeAndStoneGroupsNamePassiveObjectsWithModels)
{
	ASSERT_EQ(LoadParameterFile(), 1);
	CEditorPalette palette;
	ASSERT_EQ(palette.Load(), 1);
	const struct
	{
		const char* what;
		const CSceneryGroup* groups;
		i32 passiveType;
	} kinds[] = {{"trees", palette.trees, 0x8}, {"stones", palette.stones, 0x10}};
	for (const auto& kind : kinds)
	{
		for (i32 g = 0; g < 2; ++g)
		{
			const CSceneryGroup& group = kind.groups[g];
			EXPECT_GE(group.count, 2) << kind.what << " group " << g + 1;
			for (i32 n = 0; n < group.count; ++n)
			{
				const CParameterRecord* record =
					ParameterDatabase.GetRecord(ParameterDatabase.FindRecordIdByName(group.names[n]));
				ASSERT_NE(record, nullptr) << group.names[n];
				EXPECT_EQ(record->GetWord(0), 0x201) << group.names[n];
				EXPECT_EQ(record->GetWord(21), kind.passiveType) << group.names[n];
				const std::string mesh = std::string("Meshes\\") + record->GetText(1) + ".aod";
				CDataFile file;
				EXPECT_TRUE(file.Open(mesh.c_str(), CStream::eModeRead)) << group.names[n] << ": " << mesh;
			}
		}
	}
	EXPECT_GT(palette.trees[0].count, 4) << "no large trees";
}
