// The editor panel's buttons and tabs: what a click changes at once, what it queues for the next tick, and the tools
// the pages choose.
#include "EditorFixture.h"
#include "engine/view/View.h"
#include "level/TerrainRecompute.h"
#include "level/TerrainSet.h"

#include <functional>

namespace
{
class EditorPanelTest : public CEditorFixture
{
protected:
	void SetUp() override
	{
		CEditorFixture::SetUp();
		WritePalette("RIR_Headquarters\nTree11\nStone31\nStartMarker\nMarkMarker\n");
		ASSERT_EQ(editor->InitMapEditor(96, 96, 0), 1);
		while (editor->QueuedCommands() > 0)
		{
			editor->Tick();
		}
	}

	void TearDown() override
	{
		CameraLimits = CCameraLimits();
		CEditorFixture::TearDown();
	}
};
} // namespace

TEST_F(EditorPanelTest, ButtonsSetTheToolState)
{
	struct SCase
	{
		i32 id;
		i32 checked;
		const char* what;
		std::function<i32(const CMapEditor&)> read;
		i32 expected;
	};
	const SCase cases[] = {
		{1243, 0, "texture kind", [](const CMapEditor& e) { return e.terrainKind; }, 3},
		{1243, 0, "textures tool", [](const CMapEditor&) { return static_cast<i32>(CurrentTool()); }, eToolTextures},
		{1075, 0, "altitude shape", [](const CMapEditor& e) { return e.altitudeShape; }, 3},
		{1075, 0, "altitudes tool", [](const CMapEditor&) { return static_cast<i32>(CurrentTool()); }, eToolAltitudes},
		{1251, 0, "hold kind 2", [](const CMapEditor&) { return ReplaceableKinds[2]; }, 0},
		{1110, 0, "hit points", [](const CMapEditor& e) { return e.placeHitPoints; }, 50},
		{1108, 0, "disabled", [](const CMapEditor& e) { return e.placeDisabled; }, 100},
		{1211, 0, "tunnel side", [](const CMapEditor& e) { return e.tunnelType; }, 2},
		{1215, 1, "tunnel variant", [](const CMapEditor& e) { return static_cast<i32>(e.tunnelVariantMask); }, 4},
		{1230, 0, "tunnel width", [](const CMapEditor& e) { return e.tunnelWidth; }, 1},
		{1269, 0, "automatic rock", [](const CMapEditor&) { return AutoTexture; }, 1},
		{1268, 0, "trash painting", [](const CMapEditor&) { return static_cast<i32>(EditorFlags & eEditorTrash); },
		 eEditorTrash},
		{1267, 1, "water tool", [](const CMapEditor&) { return static_cast<i32>(CurrentTool()); }, eToolWater},
		{1248, 1, "resources tool", [](const CMapEditor&) { return static_cast<i32>(CurrentTool()); }, eToolResources},
		{1312, 1, "bridge", [](const CMapEditor& e) { return e.bridgeIndex; }, 1},
		{1324, 1, "tunnel rock", [](const CMapEditor& e) { return e.tunnelRockMode; }, 1},
	};
	for (const SCase& c : cases)
	{
		EXPECT_EQ(editor->OnEditorPanelClick(c.id, c.checked), 1) << c.what;
		EXPECT_EQ(c.read(*editor), c.expected) << c.what;
	}
	// A second click on a switch turns it back.
	(void)editor->OnEditorPanelClick(1251, 0);
	EXPECT_EQ(ReplaceableKinds[2], 1);
	(void)editor->OnEditorPanelClick(1108, 0);
	EXPECT_EQ(editor->placeDisabled, 0);
	EXPECT_EQ(editor->OnEditorPanelClick(4000, 0), 0) << "no button of the panel";
}

TEST_F(EditorPanelTest, WholeMapButtonsQueueTheirCommandForTheNextTick)
{
	const i32 cell = CellIndex(40, 40);
	WaterLayer[cell] = static_cast<u16>(0x2000 | 3000);
	EXPECT_EQ(editor->OnPanelMessage(nullptr, 0, CMapEditor::ePanelRemoveWater, 0), 1);
	EXPECT_EQ(editor->QueuedCommands(), 1);
	EXPECT_EQ(WaterAt(40, 40), 3000) << "nothing before the tick";
	editor->Tick();
	EXPECT_EQ(WaterAt(40, 40), 0);
	EXPECT_EQ(WaterLayer[cell], 0x2000) << "the flag bits stay";

	// Trash: scattered over the map where the terrain set has trash tiles, then removed.
	auto trashed = []
	{
		i32 count = 0;
		for (i32 i = 0; i < GridCellCount; ++i)
		{
			count += (CornerKindLayer[i] & 0x08) ? 1 : 0;
		}
		return count;
	};
	u16 tiles[MaxTilesPerCode];
	const bool trashTiles = FindTerrainTiles(3, 3, 3, 3, 1, tiles, 0) > 0;
	editor->terrainSizeIndex = 0;
	EXPECT_EQ(editor->OnEditorPanelClick(CMapEditor::ePanelAddTrash, 0), 1);
	editor->Tick();
	EXPECT_EQ(trashed() > 100, trashTiles) << "one cell in every 4 x 4 block";
	// Each mark lies inside its own block, so no block holds two.
	for (i32 by = 0; by < 96; by += 4)
	{
		for (i32 bx = 0; bx < 96; bx += 4)
		{
			i32 marks = 0;
			for (i32 i = 0; i < 16; ++i)
			{
				marks += (CornerKindLayer[CellIndex(bx + i % 4, by + i / 4)] & 0x08) ? 1 : 0;
			}
			EXPECT_LE(marks, 1) << bx << "," << by;
		}
	}
	// The top draw of the generator (32767, from this seed) still picks the block's last cell.
	SetGameRandomSeed(-266602943);
	EXPECT_EQ(NextGameRandomIndex(4), 3);
	EXPECT_EQ(NextGameRandomIndex(0), 0);
	for (i32 y = 10; y < 20; ++y)
	{
		CornerKindLayer[CellIndex(y, y)] |= 0x08;
	}
	EXPECT_EQ(editor->OnEditorPanelClick(CMapEditor::ePanelRemoveTrash, 0), 1);
	EXPECT_GT(trashed(), 0);
	editor->Tick();
	EXPECT_EQ(trashed(), 0);

	// The relief and texturing buttons are queued by their id for the generators.
	for (const i32 id : {1168, 1236, 1302, 1303, 1304, 1306, 1318, 1321})
	{
		EXPECT_EQ(editor->OnEditorPanelClick(id, 1), 1) << id;
		ASSERT_EQ(editor->QueuedCommands(), 1) << id;
		EXPECT_EQ(editor->queue[0].kind, id);
		editor->Tick();
	}
	// Undoing water is a water-tool command only.
	editor->SetTool(eToolTextures);
	(void)editor->OnEditorPanelClick(CMapEditor::ePanelUndoWater, 1);
	EXPECT_EQ(editor->QueuedCommands(), 0);
	editor->SetTool(eToolWater);
	(void)editor->OnEditorPanelClick(CMapEditor::ePanelUndoWater, 1);
	EXPECT_EQ(editor->QueuedCommands(), 1);
}

TEST_F(EditorPanelTest, PreviousAndNextStopAtTheirEnds)
{
	struct SCase
	{
		u32 mode;
		i32 start;
		i32 button;
		i32 clicks;
		i32 expected;
	};
	const SCase cases[] = {
		{0, 1, 1281, 3, 0},
		{0, 12, 1282, 5, 14},
		{eEditorMarkPoints, 60, 1282, 5, 63},
		{eEditorMarkPoints, 2, 1281, 5, 0},
	};
	for (const SCase& c : cases)
	{
		EditorFlags = (EditorFlags & ~static_cast<u32>(eEditorSubModes)) | c.mode;
		editor->currentPlayer = editor->markPointId = c.start;
		for (i32 i = 0; i < c.clicks; ++i)
		{
			(void)editor->OnEditorPanelClick(c.button, 0);
		}
		EXPECT_EQ(c.mode ? editor->markPointId : editor->currentPlayer, c.expected) << c.start << " " << c.button;
	}
}

TEST_F(EditorPanelTest, TabsChooseTheirTools)
{
	struct SCase
	{
		i32 page;
		u32 tool;
		i32 currentTab;
	};
	const SCase cases[] = {
		{CMapEditor::eTabAltitudes, eToolAltitudes, 1}, {CMapEditor::eTabTextures, eToolTextures, 0},
		{CMapEditor::eTabTunnels, eToolTunnels, 4},     {CMapEditor::eTabView, eToolTunnels, 5},
		{CMapEditor::eTabObjects, eToolObjects, 2},     {CMapEditor::eTabGenerator, eToolObjects, 5},
	};
	for (const SCase& c : cases)
	{
		EXPECT_EQ(editor->OnPanelMessage(nullptr, -552, 0, static_cast<u32>(c.page)), 1);
		EXPECT_EQ(CurrentTool(), c.tool) << c.page;
		EXPECT_EQ(editor->currentTab, c.currentTab) << c.page;
	}
}

TEST_F(EditorPanelTest, SceneryButtonsWithoutPaletteObjectsChangeNothing)
{
	editor->SetTool(eToolTextures);
	(void)editor->OnEditorPanelClick(1263, 1); // trees of group 2: none in the palette
	EXPECT_EQ(CurrentTool(), eToolTextures);
	EXPECT_EQ(editor->treeGroupMask, 0u);
	// Bit g for group g: the first button's group 1 is bit 1, which the scatter reads (bit 0 made it place nothing).
	(void)editor->OnEditorPanelClick(1262, 1); // trees of group 1
	EXPECT_EQ(CurrentTool(), eToolTrees);
	EXPECT_EQ(editor->treeGroupMask, 2u);
	editor->sizeIndex = 1;
	editor->ScatterScenery(40, 40, 42, 42);
	EXPECT_NE(ObjectAt(40, 40, 0), nullptr) << "the first tree button's stroke placed no tree";
	(void)editor->OnEditorPanelClick(1259, 1); // stones of group 3
	EXPECT_EQ(CurrentTool(), eToolStones);
	EXPECT_EQ(editor->stoneGroupMask, 8u);
	(void)editor->OnEditorPanelClick(1287, 1); // a wreck group without wrecks leaves no tool
	EXPECT_EQ(CurrentTool(), eToolNone);
}

TEST_F(EditorPanelTest, TheViewPresetsSetTheCameraLimits)
{
	(void)editor->OnEditorPanelClick(1309, 1);
	EXPECT_EQ(CameraLimits.MaxDistance, 40.0f);
	CameraLimits.CouplingLimit = 3.0f;
	(void)editor->OnEditorPanelClick(1309, 0); // unchecking the editor preset checks the game's
	EXPECT_EQ(CameraLimits.MaxDistance, 16.0f);
	EXPECT_EQ(CameraLimits.CouplingLimit, 10.0f);
	EXPECT_EQ(CameraLimits.MinDistance, 7.0f);
	(void)editor->OnEditorPanelClick(1308, 0);
	EXPECT_EQ(CameraLimits.BorderMargin, 0);
	(void)editor->OnEditorPanelClick(1308, 1);
	EXPECT_EQ(CameraLimits.BorderMargin, 1);
}

TEST_F(EditorPanelTest, TheCombosChooseWhatAClickPlacesAndTheListChoosesWhich)
{
	struct SCase
	{
		i32 category;
		i32 row;
		u32 tool;
		u32 subMode;
	};
	// Neutral rows are buildings, start points, mark points and artefacts; a side's are buildings and units.
	const SCase cases[] = {
		{0, 1, eToolObjects, eEditorStartPoints},
		{0, 2, eToolObjects, eEditorMarkPoints},
		{0, 3, eToolObjects, eEditorArtefacts},
		{0, 0, eToolObjects, 0},
		{2, 1, eToolUnits, 0},
		{1, 0, eToolObjects, 0},
	};
	for (const SCase& c : cases)
	{
		EXPECT_EQ(editor->OnPanelMessage(nullptr, 5, CMapEditor::eIdCategoryCombo, static_cast<u32>(c.category)), 1);
		EXPECT_EQ(editor->OnPanelMessage(nullptr, 5, CMapEditor::eIdKindCombo, static_cast<u32>(c.row)), 1);
		EXPECT_EQ(CurrentTool(), c.tool) << c.category << " " << c.row;
		EXPECT_EQ(EditorFlags & eEditorSubModes, c.subMode) << c.category << " " << c.row;
	}
	// With start points listed, a row chooses its player.
	editor->objectCategory = 0;
	editor->SelectListKind(CMapEditor::eListStartPoints);
	editor->currentPlayer = 3;
	ASSERT_EQ(editor->PlacePoint(30, 30, 0), 1);
	ASSERT_EQ(editor->listNumbers, (std::vector<i32>{0, 3}));
	(void)editor->OnPanelMessage(nullptr, 17, CMapEditor::eIdObjectList, 0);
	EXPECT_EQ(editor->currentPlayer, 0);
	(void)editor->OnPanelMessage(nullptr, 17, CMapEditor::eIdObjectList, 1);
	EXPECT_EQ(editor->currentPlayer, 3);
	(void)editor->OnPanelMessage(nullptr, 17, CMapEditor::eIdObjectList, 7); // no such row
	EXPECT_EQ(editor->currentPlayer, 3);
}

TEST_F(EditorPanelTest, ADepositIsCountedOverItsConnectedCellsOnly)
{
	const CLevelMap& level = *LevelTable[0];
	struct SCell
	{
		i32 x;
		i32 y;
		u8 amount;
	};
	// One deposit of three cells reaching the first row, one cell touching it only at a corner, one elsewhere.
	for (const SCell& c :
		 {SCell{10, 1, 5}, SCell{10, 2, 6}, SCell{11, 2, 7}, SCell{10, 0, 50}, SCell{12, 3, 100}, SCell{40, 40, 9}})
	{
		ResourceLayer[CellIndex(c.x, c.y)] = c.amount;
	}
	WorkLayer[CellIndex(10, 2)] = 1234;
	EXPECT_EQ(CountDeposit(10, 2, level), 18u) << "not the first row, not the corner neighbour";
	EXPECT_EQ(CountDeposit(11, 2, level), 18u);
	EXPECT_EQ(CountDeposit(40, 40, level), 9u);
	EXPECT_EQ(CountDeposit(20, 20, level), 0u) << "a cell without resources";
	EXPECT_EQ(CountDeposit(10, 0, level), 0u) << "the first row is never entered";
	EXPECT_EQ(WorkLayer[CellIndex(10, 2)], 1234) << "the undo copy stays";
}
