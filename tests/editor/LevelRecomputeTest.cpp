// One terrain recompute for the editor and the game: a relief recomputed in the editor, saved and loaded as a game
// loads a level gives the same cell classes and passages, for a table of reliefs.
#include "EditorFixture.h"
#include "editor/EditorLand.h"
#include "editor/TerrainTexturing.h"
#include "level/LevelFiles.h"
#include "level/TerrainRecompute.h"

#include <functional>
#include <vector>

namespace
{
class LevelRecomputeTest : public CEditorFixture
{
protected:
	void SetUp() override
	{
		CEditorFixture::SetUp();
		WritePalette("RIR_Headquarters\nED_Headquarters\nStartMarker\nMarkMarker\n");
		ASSERT_EQ(editor->InitMapEditor(96, 96, 0), 1);
		while (editor->QueuedCommands() > 0)
		{
			editor->Tick();
		}
		// A level is saved with a start point for each of its players.
		editor->SelectListKind(CMapEditor::eListStartPoints);
		editor->currentPlayer = 0;
		ASSERT_EQ(editor->PlaceObject(20u | (70u << 16), 0), 1);
	}

	/** The class, surface passages and tunnel links of every cell of the 96 x 96 level. */
	static std::vector<u32> Cells()
	{
		std::vector<u32> cells;
		for (i32 y = 0; y < 96; ++y)
		{
			for (i32 x = 0; x < 96; ++x)
			{
				cells.push_back(CellWords[CellIndex(x, y)] & 0xFFF);
			}
		}
		return cells;
	}

	static void Flatten(i32 height)
	{
		for (i32 y = 0; y < 96; ++y)
		{
			for (i32 x = 0; x < 96; ++x)
			{
				StoreVertexHeight(x, y, height);
				WaterLayer[CellIndex(x, y)] = 0;
			}
		}
	}
};
} // namespace

TEST_F(LevelRecomputeTest, TheEditorAndALevelLoadGiveTheSameCells)
{
	const struct
	{
		const char* name;
		std::function<void()> relief;
	} reliefs[] = {
		{"flat", [] { Flatten(2048); }},
		{"a hill with slopes and a steep top",
		 []
		 {
			 Flatten(2048);
			 for (i32 y = 30; y < 70; ++y)
			 {
				 for (i32 x = 30; x < 70; ++x)
				 {
					 const i32 d = std::max(std::abs(x - 50), std::abs(y - 50));
					 StoreVertexHeight(x, y, 2048 + (20 - d) * (d < 6 ? 200 : 120));
				 }
			 }
		 }},
		{"a cliff",
		 []
		 {
			 Flatten(2048);
			 for (i32 y = 0; y < 96; ++y)
			 {
				 for (i32 x = 48; x < 96; ++x)
				 {
					 StoreVertexHeight(x, y, 2600);
				 }
			 }
		 }},
		{"a lake, shallow and deep",
		 []
		 {
			 Flatten(2048);
			 for (i32 y = 30; y < 60; ++y)
			 {
				 for (i32 x = 30; x < 60; ++x)
				 {
					 StoreVertexHeight(x, y, x < 45 ? 1900 : 1600);
					 WaterLayer[CellIndex(x, y)] = 2000;
				 }
			 }
		 }},
		{"twisted quads and a painted patch",
		 []
		 {
			 Flatten(2048);
			 for (i32 y = 20; y < 40; y += 2)
			 {
				 for (i32 x = 20; x < 40; x += 2)
				 {
					 StoreVertexHeight(x, y, 2048 + 170);
				 }
			 }
			 for (i32 y = 60; y < 80; ++y)
			 {
				 for (i32 x = 20; x < 40; ++x)
				 {
					 CornerKindLayer[CellIndex(x, y)] = static_cast<u8>((CornerKindLayer[CellIndex(x, y)] & ~7) | 4);
				 }
			 }
		 }},
	};
	editor->levelName = "Relief";
	for (const auto& relief : reliefs)
	{
		relief.relief();
		// The editor's whole recompute, as its texture and relief tools end.
		RetileTerrainRect(0, 0, 96, 96, eRetileTiles);
		const std::vector<u32> inEditor = Cells();
		editor->levelFileName = "Relief";
		ASSERT_EQ(editor->SaveCurrentLevel(), 1) << relief.name;
		Rescan();
		GUID guid{};
		ASSERT_EQ(FindLevelFileGuid(eMissionFile, "Relief", guid), 1) << relief.name;
		ASSERT_EQ(StartLevel(guid, 0, 15, 0, 0), 1) << relief.name;
		EXPECT_EQ(Cells(), inEditor) << relief.name;
	}
}
