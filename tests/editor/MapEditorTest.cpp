// The editor's controller: its queue and tick, keys pushed through the interface's hook, tools and brush sizes,
// the altitude mask and shapes, water, scenery and placement from the palette.
#include "EditorFixture.h"
#include "app/Session.h"
#include "editor/LevelObjectText.h"
#include "gui/KeyboardState.h"
#include "interface/EditorHooks.h"
#include "interface/Interface.h"
#include "level/TerrainRecompute.h"
#include "world/ShortcutKeyState.h"
#include "world/ShortcutTable.h"

#include <cmath>
#include <cstring>

extern i32 (*InterfaceControllerKeyDown)(u32 key, u32 modifiers);

namespace
{
class MapEditorTest : public CEditorFixture
{
protected:
	void SetUp() override
	{
		CEditorFixture::SetUp();
		BuildShortcutIndex();
		ResetKeyBindings();
		std::memset(KeyboardState, 0, sizeof KeyboardState);
		ShortcutKeyState = KeyboardState; // as start-up installs it
		InstallControllerHookup();
		InstallEditorHooks(); // as start-up installs them
	}
	void TearDown() override
	{
		EditorHooks = SEditorHooks{};
		RemoveControllerHookup();
		CEditorFixture::TearDown();
	}
	/** Pushes the key of shortcut @p id as the interface hands keys to the controller. */
	static i32 PushShortcut(i32 id, u32 modifiers = 0)
	{
		const i32 key = GetShortcutKey(id);
		return key > 0 && InterfaceControllerKeyDown ? InterfaceControllerKeyDown(static_cast<u32>(key), modifiers)
													 : -1;
	}
	/** Heights of the vertices x, y in [30, 50). */
	static std::vector<i32> Patch()
	{
		std::vector<i32> heights;
		for (i32 y = 30; y < 50; ++y)
		{
			for (i32 x = 30; x < 50; ++x)
			{
				heights.push_back(HeightAt(x, y));
			}
		}
		return heights;
	}
	void UseAltitudes(i32 shape, i32 force)
	{
		editor->brushForce = force;
		editor->SetTool(eToolAltitudes);
		editor->SelectAltitudeShape(shape);
	}
};
} // namespace

TEST_F(MapEditorTest, TheQueueHoldsFiveCommandsAndTheTickRunsOne)
{
	editor->Tick(); // the editor's start command
	ASSERT_EQ(editor->QueuedCommands(), 0);
	editor->terrainSizeIndex = 0;
	editor->SetTool(eToolTextures);
	for (i32 i = 0; i < 5; ++i)
	{
		EXPECT_EQ(editor->QueueCommand(CMapEditor::eCommandLarger, 0), 1);
	}
	EXPECT_EQ(editor->QueueCommand(CMapEditor::eCommandSetTool, eToolWater), 0) << "the sixth is dropped";
	for (i32 tick = 1; tick <= 5; ++tick)
	{
		editor->Tick();
		EXPECT_EQ(editor->sizeIndex, tick < 4 ? tick : 4) << "one command a tick, the size stops at index 4";
	}
	EXPECT_EQ(CurrentTool(), static_cast<u32>(eToolTextures));
	EXPECT_EQ(editor->QueueCommand(12345, 0), 1);
	editor->Tick(); // an unknown kind is let go
	EXPECT_EQ(editor->QueuedCommands(), 0);
}

TEST_F(MapEditorTest, PushedKeysQueueTheirCommandsForTheTick)
{
	editor->Tick();
	EXPECT_EQ(PushShortcut(326), 1); // A: the altitudes tool
	EXPECT_EQ(CurrentTool(), static_cast<u32>(eToolTextures)) << "nothing changes before the tick";
	editor->Tick();
	EXPECT_EQ(CurrentTool(), static_cast<u32>(eToolAltitudes));
	EXPECT_EQ(editor->brushSize, 8);
	EXPECT_EQ(PushShortcut(315), 1); // keypad +
	EXPECT_EQ(PushShortcut(321), 1); // 6: the cone
	editor->Tick();
	EXPECT_EQ(editor->brushSize, 12);
	editor->Tick();
	EXPECT_EQ(editor->altitudeShape, CMapEditor::eShapeCone);
	EXPECT_EQ(PushShortcut(315, InputRepeatBit), 1) << "a repeated key is taken without effect";
	EXPECT_EQ(editor->QueuedCommands(), 0);
	EXPECT_EQ(InterfaceControllerKeyDown(0x01, 0), 1) << "Escape";
	EXPECT_EQ(InterfaceControllerKeyDown(0x58, 0), 0) << "F12 is no editor shortcut";
	// The editor's tick runs in the session's editor mode.
	GameMode = eModeEditor;
	EXPECT_EQ(PushShortcut(327), 1); // T: the textures tool
	(void)GameTick(0);
	GameMode = eModeStartUp;
	EXPECT_EQ(CurrentTool(), static_cast<u32>(eToolTextures));
}

TEST_F(MapEditorTest, BrushSizesStepWithinTheirTables)
{
	const struct
	{
		u32 tool;
		i32 index;
		i32 direction;
		i32 size;
		i32 indexAfter;
	} cases[] = {
		{eToolAltitudes, 4, 0, 24, 4}, {eToolAltitudes, 0, 1, 2, 0}, {eToolAltitudes, 2, 0, 12, 3},
		{eToolTextures, 1, 1, 1, 0},   {eToolTextures, 3, -1, 5, 3}, {eToolTrees, 1, 1, 1, 1},
		{eToolTunnels, 2, 0, 3, 2},    {eToolResources, 4, 0, 7, 4},
	};
	for (const auto& c : cases)
	{
		editor->SetTool(c.tool);
		editor->sizeIndex = c.index;
		editor->ChangeBrushSize(c.direction);
		EXPECT_EQ(editor->brushSize, c.size) << c.tool << " " << c.index;
		EXPECT_EQ(editor->sizeIndex, c.indexAfter) << c.tool << " " << c.index;
	}
	editor->SetTool(eToolTextures);
	editor->sizeIndex = 1;
	editor->ChangeBrushSize(1);
	EXPECT_EQ(editor->singleVertexTexture, 1) << "index 0 paints single vertices";
	// Switching tools keeps the sub-mode and trash bits.
	EditorFlags |= eEditorTrash | eEditorArtefacts;
	editor->SetTool(eToolWater);
	EXPECT_EQ(EditorFlags,
			  static_cast<u32>(eToolWater) | static_cast<u32>(eEditorTrash) | static_cast<u32>(eEditorArtefacts));
}

TEST_F(MapEditorTest, TheAltitudeMaskFollowsShapeSizeAndForce)
{
	UseAltitudes(CMapEditor::eShapeFlat, 10);
	editor->brushSize = 2;
	editor->BuildBrushMask();
	for (i32 i : {0, 1, CMapEditor::eMaskSize, CMapEditor::eMaskSize + 1})
	{
		EXPECT_EQ(editor->brushMask[i], 10) << "an even edge of 2: all four entries inside";
	}
	EXPECT_EQ(editor->brushMask[2], 0) << "column s is zero";
	for (const i32 shape : {CMapEditor::eShapeSmooth, CMapEditor::eShapeCone, CMapEditor::eShapeFlat})
	{
		editor->brushKindIndex = shape;
		editor->brushSize = 7;
		editor->BuildBrushMask();
		EXPECT_EQ(editor->brushMask[3 * CMapEditor::eMaskSize + 3], 10) << "odd edge: the centre is the force";
	}
	editor->brushKindIndex = CMapEditor::eShapeCone;
	editor->brushSize = 9;
	editor->BuildBrushMask();
	EXPECT_EQ(editor->brushMask[4 * CMapEditor::eMaskSize + 2], 5) << "the cone falls linearly: half way, half";
	EXPECT_EQ(editor->brushMask[4 * CMapEditor::eMaskSize + 0], 0) << "at the radius, nothing";
	// Forces up to 255 and the random shape's 100 + force do not wrap into negative entries that dig pits.
	editor->brushKindIndex = CMapEditor::eShapeFlat;
	editor->brushForce = 200;
	editor->BuildBrushMask();
	EXPECT_EQ(editor->brushMask[4 * CMapEditor::eMaskSize + 4], 200);
	editor->brushKindIndex = CMapEditor::eShapeRandom;
	editor->brushForce = 30;
	editor->BuildBrushMask();
	for (const i16 entry : editor->brushMask)
	{
		EXPECT_TRUE(entry == 0 || (entry >= 70 && entry <= 130)) << entry << ": 100 and at most the force either way";
	}
}

TEST_F(MapEditorTest, EachAltitudeShapeRaisesAndLowers)
{
	RecomputeTerrainRect(*LevelTable[0], 0, 0, 96, 96, 0);
	const std::vector<i32> flat = Patch();
	// Smooth, cone, flat and random: the Left Shift stroke takes back what the left stroke did with the same mask.
	for (const i32 shape :
		 {CMapEditor::eShapeSmooth, CMapEditor::eShapeCone, CMapEditor::eShapeFlat, CMapEditor::eShapeRandom})
	{
		UseAltitudes(shape, 40);
		Stroke(40, 40, CMapEditor::eButtonsLeft);
		if (shape == CMapEditor::eShapeRandom)
		{
			EXPECT_NE(Patch(), flat);
		}
		else
		{
			EXPECT_GT(HeightAt(40, 40), 2048) << shape;
		}
		Stroke(40, 40, CMapEditor::eButtonsShift);
		EXPECT_EQ(Patch(), flat) << shape;
	}
	// MinMax lifts every masked vertex to the highest; Average smooths a bump; Enlarge sharpens it.
	TerrainHeights[CellIndex(40, 40)] = 2100;
	UseAltitudes(CMapEditor::eShapeMinMax, 10);
	Stroke(40, 40, CMapEditor::eButtonsLeft);
	EXPECT_EQ(HeightAt(39, 39), 2100);
	EXPECT_EQ(HeightAt(41, 41), 2100);
	Stroke(40, 40, CMapEditor::eButtonsShift);
	EXPECT_EQ(HeightAt(40, 40), 2100) << "all masked vertices are 2100: the lowest is 2100";
	TerrainHeights[CellIndex(44, 44)] = 2148;
	UseAltitudes(CMapEditor::eShapeAverage, 20);
	Stroke(44, 44, CMapEditor::eButtonsLeft);
	EXPECT_LT(HeightAt(44, 44), 2148);
	EXPECT_GT(HeightAt(44, 44), 2048);
	const i32 smoothed = HeightAt(44, 44);
	UseAltitudes(CMapEditor::eShapeEnlarge, 10);
	Stroke(44, 44, CMapEditor::eButtonsLeft);
	EXPECT_GT(HeightAt(44, 44), smoothed) << "above the mean: raised";
	// Constance: Left Shift remembers the mean, the left button applies it.
	UseAltitudes(CMapEditor::eShapeConstance, 10);
	Stroke(60, 60, CMapEditor::eButtonsShift);
	EXPECT_EQ(editor->rememberedHeight, 2048);
	Stroke(40, 40, CMapEditor::eButtonsLeft);
	EXPECT_EQ(HeightAt(40, 40), 2048);
}

TEST_F(MapEditorTest, AStrokePastTheTopRecentresTheLevel)
{
	for (i32 i = 0; i < GridCellCount; ++i)
	{
		TerrainHeights[i] = 6715;
	}
	UseAltitudes(CMapEditor::eShapeFlat, 10);
	Stroke(40, 40, CMapEditor::eButtonsLeft);
	// The first out-of-range vertex recentred the flat level: offset (5951 / 2) - 6715 + 768.
	const i32 offset = 5951 / 2 - 6715 + 768;
	EXPECT_EQ(HeightAt(10, 10), 6715 + offset);
	EXPECT_EQ(LevelTable[0]->seaLevel, 6715 + offset);
	EXPECT_EQ(EditorFlags & eEditorHeightsFull, 0u);
	EXPECT_GT(HeightAt(40, 40), 6715 + offset) << "later vertices of the stroke were raised";
}

TEST_F(MapEditorTest, WaterFloodsTheConnectedLowAreaOnly)
{
	// A pit of 3 x 3 vertices at 1900 and a second pit that touches it only diagonally.
	for (i32 y = 40; y <= 42; ++y)
	{
		for (i32 x = 40; x <= 42; ++x)
		{
			TerrainHeights[CellIndex(x, y)] = 1900;
		}
	}
	TerrainHeights[CellIndex(43, 43)] = 1900;
	RecomputeTerrainRect(*LevelTable[0], 0, 0, 96, 96, 0);
	CornerKindLayer[CellIndex(42, 42)] |= 0x80; // the quad between the pits is split the other way
	CEditorRect box = RaiseWater(40, 40, 2000);
	EXPECT_EQ(box.left, 40);
	EXPECT_EQ(box.right, 42);
	EXPECT_EQ(WaterAt(42, 42), 2000);
	EXPECT_EQ(WaterAt(39, 40), 2000) << "the bank gets the water level but the fill stops there";
	EXPECT_EQ(WaterAt(38, 40), 0);
	EXPECT_EQ(WaterAt(43, 43), 0) << "the diagonal runs across the gap";
	CornerKindLayer[CellIndex(42, 42)] &= 0x7F;
	box = RaiseWater(40, 40, 2010);
	EXPECT_EQ(WaterAt(43, 43), 2010) << "now the quad's diagonal joins the pits";
	EXPECT_EQ(box.right, 43);
	box = LowerWater(40, 40, 1950);
	EXPECT_EQ(WaterAt(41, 41), 1950);

	// The water tool: 5 above the higher of ground and water; the first frame of a stroke keeps an undo copy.
	editor->SetTool(eToolWater);
	WorkLayer[CellIndex(41, 41)] = 77;
	editor->lastButtons = 0;
	(void)editor->ApplyWaterBrush(41, 41, CMapEditor::eButtonsLeft);
	EXPECT_EQ(WorkLayer[CellIndex(41, 41)], 1950);
	EXPECT_EQ(WaterAt(41, 41), 1955);
	editor->lastButtons = CMapEditor::eButtonsLeft;
	(void)editor->ApplyWaterBrush(41, 41, CMapEditor::eButtonsLeft);
	EXPECT_EQ(WaterAt(41, 41), 1960);
	EXPECT_EQ(WorkLayer[CellIndex(41, 41)], 1950) << "later frames of the stroke keep the copy";
	RecomputeTerrainRect(*LevelTable[0], 0, 0, 96, 96, 0);
	EXPECT_EQ(ClassAt(40, 40), 8u);
}

TEST_F(MapEditorTest, ScenerySpreadsFromTheEnabledGroups)
{
	WritePalette("Tree11\nTree12\nTree13\nTree14\nTree15\nTree16\nStone31\nWreck\n");
	ASSERT_EQ(editor->palette.Load(), 1);
	editor->SetTool(eToolTrees);
	editor->sizeIndex = 1;
	editor->ScatterScenery(40, 40, 44, 44);
	EXPECT_EQ(CountObjects(*LevelTable[0]), 0) << "no group enabled: nothing";
	editor->treeGroupMask = 1u << 1;
	editor->ScatterScenery(40, 40, 44, 44);
	EXPECT_EQ(CountObjects(*LevelTable[0]), 16) << "size index 1: every cell";
	editor->ScatterScenery(40, 40, 44, 44);
	EXPECT_EQ(CountObjects(*LevelTable[0]), 16) << "standing scenery is replaced";
	RemoveScenery(40, 40, 42, 44);
	EXPECT_EQ(CountObjects(*LevelTable[0]), 8);
	// A wreck replaces the scenery of its cell.
	editor->SetTool(eToolWrecks);
	editor->wreckGroup = 1;
	EXPECT_EQ(editor->PlaceObject(43u | (43u << 16), 0), 1);
	EXPECT_EQ(CountObjects(*LevelTable[0]), 8);
	CWorldObject* wreck = ObjectAt(43, 43, 0);
	ASSERT_NE(wreck, nullptr);
	EXPECT_STREQ(wreck->definition->GetName(), "Wreck");
}

TEST_F(MapEditorTest, TheFirstObjectOfAPlayerMakesThePlayer)
{
	AddPassive(0x160, "Boulder", 0x400, 0);
	WritePalette("RIR_Headquarters\nBoulder\n");
	ASSERT_EQ(editor->palette.Load(), 1);
	editor->SetTool(eToolObjects);
	// A passive object never makes a player.
	editor->objectCategory = 0;
	editor->paletteItem = 0;
	ASSERT_EQ(editor->SelectPaletteDefinition(), 1);
	editor->currentPlayer = 1;
	EXPECT_EQ(editor->PlaceObject(30u | (30u << 16), 0), 1);
	EXPECT_EQ(PlayerTable[1], nullptr);
	ASSERT_NE(ObjectAt(30, 30, 0), nullptr);
	// A building of side 1 for player 1: the player is made, allied with player 0, its start point the cell.
	editor->objectCategory = 1;
	ASSERT_EQ(editor->SelectPaletteDefinition(), 1);
	EXPECT_EQ(editor->PlaceObject(50u | (50u << 16), 0), 1);
	ASSERT_NE(PlayerTable[1], nullptr);
	EXPECT_EQ(PlayerTable[1]->race, 1);
	EXPECT_NE(PlayerTable[0]->allyMask & PlayerTable[1]->ownBit, 0);
	const CStartPoint& start = LevelTable[0]->description.startPoints[1];
	EXPECT_NE(start.flags & CStartPoint::eSet, 0u);
	EXPECT_EQ(start.x, 50);
	EXPECT_EQ(start.y, 50);
	CWorldObject* building = ObjectAt(50, 50, 0);
	ASSERT_NE(building, nullptr);
	EXPECT_EQ(ObjectLinePlayer(building), 1);
	// Past the end of the list nothing is placed.
	editor->paletteItem = 5;
	EXPECT_EQ(editor->PlaceObject(60u | (60u << 16), 0), 0);
}

TEST_F(MapEditorTest, ACrackLinksPointsAtMostTwoVerticesApart)
{
	UseAltitudes(CMapEditor::eShapeCrack, 10);
	editor->ApplyCrack(40, 40, false);
	EXPECT_EQ(HeightAt(40, 40), 2048 - 1024);
	EXPECT_EQ(CornerKindLayer[CellIndex(39, 41)] & 7, 0) << "the 3 x 3 kinds around the start";
	// Two vertices on: the point between is cut as well, and the crack's end follows it.
	editor->ApplyCrack(42, 40, true);
	EXPECT_EQ(HeightAt(41, 40), 2048 - 1024);
	EXPECT_EQ(HeightAt(42, 40), MinLandHeight) << "the midpoint's height less 1024, not below 768";
	EXPECT_EQ(editor->lastCrackPoint[0], 41);
	// Three on is a jump: no link, the new point is cut from its own height.
	editor->ApplyCrack(46, 40, true);
	EXPECT_EQ(HeightAt(45, 40), 2048);
	EXPECT_EQ(HeightAt(44, 40), 2048);
	EXPECT_EQ(HeightAt(46, 40), 2048 - 1024);
}

TEST_F(MapEditorTest, ResourcesAreAddedAndTakenWithinTheirByte)
{
	editor->SetTool(eToolResources);
	EXPECT_EQ(editor->resourceTotal, 0);
	editor->resourceForce = 200;
	Stroke(40, 40, CMapEditor::eButtonsLeft, 2);
	EXPECT_EQ(ResourceLayer[CellIndex(40, 40)], 255) << "200 twice stops at 255";
	EXPECT_EQ(editor->resourceTotal, 9 * 255) << "a 3 x 3 brush";
	EXPECT_EQ(editor->ShownResourceTotal(), 9u * 255u * 250u / 8u);
	Stroke(40, 40, CMapEditor::eButtonsShift, 2);
	EXPECT_EQ(ResourceLayer[CellIndex(40, 40)], 0);
	EXPECT_EQ(editor->resourceTotal, 0);
}

TEST_F(MapEditorTest, BuildingsStayLevelAndSceneryFollowsTheGround)
{
	WritePalette("RIR_Headquarters\nTree11\n");
	ASSERT_EQ(editor->palette.Load(), 1);
	editor->SetTool(eToolObjects);
	editor->objectCategory = 1;
	editor->paletteItem = 0;
	ASSERT_EQ(editor->SelectPaletteDefinition(), 1);
	ASSERT_EQ(editor->PlaceObject(40u | (40u << 16), 0), 1);
	editor->SetTool(eToolTrees);
	editor->treeGroupMask = 1u << 1;
	editor->sizeIndex = 1;
	editor->ScatterScenery(44, 40, 45, 41);
	CWorldObject* tree = ObjectAt(44, 40, 0);
	ASSERT_NE(tree, nullptr);
	// A flat stroke of 40 beside the building and under the tree.
	UseAltitudes(CMapEditor::eShapeFlat, 40);
	Stroke(42, 40, CMapEditor::eButtonsLeft);
	const i32 h = HeightAt(40, 40);
	EXPECT_EQ(HeightAt(41, 41), h) << "the building's corners are level";
	CWorldObject* building = ObjectAt(40, 40, 0);
	ASSERT_NE(building, nullptr);
	EXPECT_EQ(building->position.z & 0x1FFF, h);
	CPosition ground = tree->position;
	EXPECT_EQ(tree->position.z, static_cast<u16>(SnapPointToGround(ground)));
	EXPECT_GT(tree->position.z, 2048);
}

TEST_F(MapEditorTest, TheCursorIsDrawnIntoTheCellsUnderIt)
{
	auto mark = [](i32 x, i32 y) { return (CellWords[CellIndex(x, y)] >> 22) & 31; };
	while (editor->QueuedCommands() > 0)
	{
		editor->Tick();
	}
	editor->pointer = CMapEditor::CEditorPointer{40, 40, 0, 0};
	editor->Tick(); // the textures tool, 3 x 3
	EXPECT_EQ(mark(39, 39), 1u);
	EXPECT_EQ(mark(41, 41), 1u);
	EXPECT_EQ(mark(42, 41), 0u);
	editor->pointer.x = 60;
	editor->Tick();
	EXPECT_EQ(mark(40, 40), 0u) << "the old cursor is cleared";
	EXPECT_EQ(mark(60, 40), 1u);
	// The altitudes tool marks the cells whose four corners the mask covers: the middle, not the square's corners.
	UseAltitudes(CMapEditor::eShapeSmooth, 10);
	editor->Tick();
	EXPECT_EQ(mark(60, 40), 1u);
	EXPECT_EQ(mark(57, 37), 0u);
	// Objects: the footprint cell is invalid over an occupied cell and in the border ring.
	AddPassive(0x160, "Boulder", 0x400, 0);
	WritePalette("Boulder\n");
	ASSERT_EQ(editor->palette.Load(), 1);
	editor->SetTool(eToolObjects);
	editor->paletteItem = 0;
	ASSERT_EQ(editor->SelectPaletteDefinition(), 1);
	editor->Tick();
	EXPECT_EQ(mark(60, 40), 1u);
	EXPECT_EQ(editor->placementValid, 1);
	CellWords[CellIndex(60, 40)] |= eOccupancyStatic << 12; // a static object's footprint
	editor->Tick();
	EXPECT_EQ(mark(60, 40), 2u) << "occupied now";
	EXPECT_EQ(editor->placementValid, 0);
	editor->pointer = CMapEditor::CEditorPointer{3, 40, 0, 0};
	editor->Tick();
	EXPECT_EQ(mark(3, 40), 2u) << "the border ring";
	editor->pointer = CMapEditor::CEditorPointer{-1, -1, 0, 0};
	editor->Tick();
	EXPECT_EQ(mark(3, 40), 0u) << "no cursor outside the view";
}

TEST_F(MapEditorTest, APassableStrokeThatWouldCutCellsOffIsTakenBack)
{
	RecomputeTerrainRect(*LevelTable[0], 0, 0, 96, 96, 0);
	const std::vector<i32> flat = Patch();
	// A gentle stroke keeps every cell reachable and stays.
	UseAltitudes(CMapEditor::eShapePassable, 10);
	Stroke(40, 40, CMapEditor::eButtonsLeft);
	EXPECT_NE(Patch(), flat);
	for (i32 y = 30; y < 50; ++y)
	{
		for (i32 x = 30; x < 50; ++x)
		{
			TerrainHeights[CellIndex(x, y)] = 2048;
		}
	}
	RecomputeTerrainRect(*LevelTable[0], 0, 0, 96, 96, 0);
	// A wild one would leave cells without a way in or out: the same stroke takes it back.
	UseAltitudes(CMapEditor::eShapePassable, 250);
	Stroke(40, 40, CMapEditor::eButtonsLeft);
	EXPECT_EQ(Patch(), flat);
}

TEST_F(MapEditorTest, LeftShiftRemovesSceneryUnderThePointerInEveryTool)
{
	WritePalette("Tree11\n");
	ASSERT_EQ(editor->palette.Load(), 1);
	for (const u32 tool : {eToolTextures, eToolWater, eToolObjects})
	{
		editor->SetTool(eToolTrees);
		editor->treeGroupMask = 1u << 1;
		editor->sizeIndex = 1;
		editor->ScatterScenery(40, 40, 41, 41);
		ASSERT_NE(ObjectAt(40, 40, 0), nullptr);
		editor->SetTool(tool);
		Stroke(40, 40, CMapEditor::eButtonsShift);
		EXPECT_EQ(ObjectAt(40, 40, 0), nullptr) << tool;
	}
}
