// The sample data set's palette, read with the sample parameter file as the editor reads it at its start.
#include "base/DataFile.h"
#include "base/FileSystemFixture.h"
#include "databuilder/SampleData.h"
#include "editor/PaletteFile.h"
#include "engine/model/Model.h"
#include "level/LevelFiles.h"
#include "level/TerrainSet.h"
#include "world/ModelLoader.h"
#include "world/ParameterDatabase.h"
#include "world/RecordLayout.h"

#include <string>
#include <utility>
#include <vector>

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
		ClearTerrainSet();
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

// The Special page's wreck buttons and the objects page's Artefacts list stayed empty: the sample palette fills wreck
// group 1 and the artefacts list, each name a passive object of its kind (artefacts of the artefact class, which the
// game lets units take) with a mesh of its own.
TEST_F(SamplePaletteTest, TheWreckGroupAndTheArtefactsListNameObjectsWithModels)
{
	ASSERT_EQ(LoadParameterFile(), 1);
	CEditorPalette palette;
	ASSERT_EQ(palette.Load(), 1);
	std::vector<std::pair<std::string, u32>> names;
	for (i32 n = 0; n < palette.wrecks[0].count; ++n)
	{
		names.emplace_back(palette.wrecks[0].names[n], 0x201u);
	}
	EXPECT_GE(names.size(), 2u) << "wreck group 1";
	for (const CCountedString& artefact : palette.artefacts)
	{
		names.emplace_back(artefact.Text(), 0x1020201u);
	}
	EXPECT_GE(palette.artefacts.size(), 2u) << "artefacts";
	for (const auto& [name, classId] : names)
	{
		const CParameterRecord* record =
			ParameterDatabase.GetRecord(ParameterDatabase.FindRecordIdByName(name.c_str()));
		ASSERT_NE(record, nullptr) << name;
		EXPECT_EQ(static_cast<u32>(record->GetWord(0)), classId) << name;
		const std::string mesh = std::string("Meshes\\") + record->GetText(1) + ".aod";
		CDataFile file;
		EXPECT_TRUE(file.Open(mesh.c_str(), CStream::eModeRead)) << name << ": " << mesh;
	}
}

// The new-level dialog's surfaces (Winter to Lava pits; City ruins is hidden) name the sets "teren1" to "teren7": each
// is in the sample data and loads, so that no choice leaves the level on the set loaded before. The sets that only
// the editor uses carry the terrain kind of their surface. (Early spring's "teren2" comes with the skirmish maps,
// which the data builder writes besides this data set.)
TEST_F(SamplePaletteTest, EverySurfaceOfTheNewLevelDialogHasATerrainSet)
{
	for (const i32 n : {1, 3, 4, 5, 6, 7})
	{
		const std::string name = "teren" + std::to_string(n);
		GUID guid{};
		ASSERT_EQ(FindLevelFileGuid(eTerrainSetFile, name.c_str(), guid), 1) << name;
		ASSERT_EQ(LoadTerrainSet(guid), 1) << name;
		EXPECT_TRUE(CurrentTerrainSetGuid == guid) << name;
		if (n >= 3)
		{
			EXPECT_EQ(TerrainKind, n - 1) << name;
		}
	}
}
