// The editor makes a level that plays: a level shaped with the editor's tools and filled from its palette is saved,
// loaded by the game as a mission and played headless.
#include "EditorFixture.h"
#include "ai/PlayerAI.h"
#include "app/GameThread.h"
#include "app/Headless.h"
#include "app/Session.h"
#include "level/LevelFiles.h"
#include "level/TerrainRecompute.h"

namespace
{
class EditorLevelTest : public CEditorFixture
{
protected:
	// The level is played as the program plays it: with the players' computer players, whose activity keeps a
	// headless run going.
	void SetUp() override
	{
		CEditorFixture::SetUp();
		ComputerPlayerMakers = PlayerAIMakers;
	}
	void TearDown() override
	{
		ComputerPlayerMakers = SComputerPlayerMakers{};
		CEditorFixture::TearDown();
	}
};
} // namespace

TEST_F(EditorLevelTest, ALevelMadeWithTheToolsIsSavedLoadedAndPlayed)
{
	WritePalette("RIR_Headquarters\nED_Headquarters\nTree11\nTree12\nStone31\n");
	ASSERT_EQ(editor->InitMapEditor(96, 96, 0), 1);
	while (editor->QueuedCommands() > 0)
	{
		editor->Tick(); // the start commands: the textures tool, the start point of player 0
	}
	ASSERT_NE(LevelTable[0]->description.startPoints[0].flags & CStartPoint::eSet, 0u);

	// A hill with every raising shape and a hollow with the flat one.
	editor->SetTool(eToolAltitudes);
	for (const i32 shape : {CMapEditor::eShapeSmooth, CMapEditor::eShapeCone, CMapEditor::eShapeRandom})
	{
		editor->SelectAltitudeShape(shape);
		Stroke(30, 60, CMapEditor::eButtonsLeft, 5);
	}
	editor->SelectAltitudeShape(CMapEditor::eShapeFlat);
	Stroke(60, 30, CMapEditor::eButtonsShift, 10);
	EXPECT_GT(HeightAt(30, 60), 2048);
	EXPECT_LT(HeightAt(60, 30), 2048);
	// Water in the hollow, grass painted on the flat, trees and stones scattered.
	editor->SetTool(eToolWater);
	editor->lastButtons = 0;
	Stroke(60, 30, CMapEditor::eButtonsLeft, 20);
	EXPECT_GT(WaterAt(60, 30), HeightAt(60, 30));
	EXPECT_EQ(ClassAt(60, 30), 8u) << "shallow water after the stroke's recompute";
	editor->SetTool(eToolTextures);
	editor->SelectTerrainKind(4);
	Stroke(45, 45, CMapEditor::eButtonsLeft);
	EXPECT_EQ(CornerKindLayer[CellIndex(45, 45)] & 7, 4);
	editor->SetTool(eToolTrees);
	editor->treeGroupMask = 1u << 1;
	editor->sizeIndex = 4;
	editor->ChangeBrushSize(-1);
	Stroke(70, 70, CMapEditor::eButtonsLeft, 30);
	editor->SetTool(eToolStones);
	editor->stoneGroupMask = 1u << 3;
	editor->sizeIndex = 4;
	editor->ChangeBrushSize(-1);
	Stroke(24, 24, CMapEditor::eButtonsLeft, 30);
	const i32 scenery = CountObjects(*LevelTable[0]);
	EXPECT_GT(scenery, 0);

	// Headquarters for both sides: players 0 and 1.
	editor->SetTool(eToolObjects);
	editor->paletteItem = 0;
	for (const i32 side : {1, 2})
	{
		editor->objectCategory = side;
		editor->currentPlayer = side - 1;
		ASSERT_EQ(editor->SelectPaletteDefinition(), 1);
		// The pointer over the cell for a tick, which finds the place valid; then the click.
		editor->pointer = CMapEditor::CEditorPointer{side == 1 ? 40 : 56, 50, CMapEditor::eButtonsLeft, 0};
		editor->Tick();
		EXPECT_EQ(editor->placementValid, 1);
		editor->ClickGround(side == 1 ? 40 : 56, 50);
	}
	ASSERT_NE(PlayerTable[1], nullptr);
	EXPECT_EQ(CountObjects(*LevelTable[0]), scenery + 2);

	// Saved as a mission, loaded by the game and played.
	ASSERT_EQ(SaveLevel("EditorMade", GUID{}, 0), 1);
	Rescan();
	std::vector<u16> heights(TerrainHeights, TerrainHeights + GridCellCount);
	delete GameController;
	GameController = nullptr;
	TearDownSession();
	ASSERT_EQ(RunHeadlessLevel("EditorMade", 300), 1);
	ASSERT_NE(LevelTable[0], nullptr);
	EXPECT_EQ(std::vector<u16>(TerrainHeights, TerrainHeights + GridCellCount), heights) << "the land as made";
	EXPECT_EQ(CountObjects(*LevelTable[0]), scenery + 2);
	EXPECT_EQ(GameTickCounter, GameStartTick + 300);
	EXPECT_EQ(LevelTable[0]->tickCount, 300);
	TearDownSession();
	GameMode = eModeStartUp;
}
