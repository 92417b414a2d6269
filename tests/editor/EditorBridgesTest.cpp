// The bridges tool on the editor's 96 x 96 level: two clicks over a river take the ends through the order markers and
// the palette's selected bridge is built between them, narrow or wide by the special page's size, at once.
#include "EditorFixture.h"
#include "level/TerrainRecompute.h"
#include "objects/PassiveObject.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/ParameterDatabase.h"

#include <cstring>
#include <string>

namespace
{
constexpr i32 RiverFirst = 40;
constexpr i32 RiverLast = 44;
constexpr i32 RiverTop = 30;
constexpr i32 RiverBottom = 60;
/** The table of the bridge pieces this test defines. */
constexpr u16 DeckTable = 0x140;

class EditorBridgesTest : public CEditorFixture
{
protected:
	void SetUp() override
	{
		CEditorFixture::SetUp();
		// The bridge the palette names first: seven records, one for each shape of a piece.
		for (i32 version = 0; version < 7; ++version)
		{
			i32 words[24] = {};
			words[0] = 0x201;
			words[7] = words[9] = words[11] = words[13] = -1;
			words[14] = 100;
			words[CMapObject::eWordFlags] = CPassiveObject::eFlagBridge;
			words[CPassiveObject::eWordEffect] = -1;
			const std::string name = version ? "Deck" + std::to_string(version) : std::string("Deck");
			ASSERT_GE(ParameterDatabase.AddRecord(DeckTable, name.c_str(), words, 24, "TestModel"), 0);
		}
		ParameterDatabase.tables.items[DeckTable].race = 0;
		WritePalette("Deck\nBridge\n");
		ASSERT_EQ(editor->InitMapEditor(96, 96, 0), 1);
		while (editor->QueuedCommands() > 0)
		{
			editor->Tick();
		}
		ASSERT_STREQ(editor->palette.bridgeNames[0], "Deck");
		ASSERT_EQ(editor->palette.bridgeNames[2][0], 0);
		// Land at 1000; a river running north to south, its vertices at 800.
		for (i32 y = RiverTop - 10; y <= RiverBottom + 10; ++y)
		{
			for (i32 x = RiverFirst - 15; x <= RiverLast + 15; ++x)
			{
				const bool river = x >= RiverFirst && x <= RiverLast + 1 && y >= RiverTop && y <= RiverBottom;
				const i32 index = CellIndex(x, y);
				TerrainHeights[index] = GroundHeights[index] = static_cast<u16>(river ? 800 : 1000);
				CornerKindLayer[index] = 0;
				WaterLayer[index] = 0;
				const bool water = x >= RiverFirst && x <= RiverLast && y >= RiverTop && y <= RiverBottom;
				CellWords[index] = (CellWords[index] & ~0xFu) | (water ? eTerrainShallowWater : eTerrainOpen);
			}
		}
	}

	/** The cursor moved over cell (@p x, @p y) (a tick follows it), then a left click there. */
	void Click(i32 x, i32 y)
	{
		editor->pointer.x = x;
		editor->pointer.y = y;
		editor->pointer.buttons = CMapEditor::eButtonsNone;
		(void)editor->Tick();
		Stroke(x, y, CMapEditor::eButtonsLeft);
	}

	static bool IsBridgeCell(i32 x, i32 y) { return GetSurfaceKind(CellWords[CellIndex(x, y)]) == eCellKindBridge; }

	/** The bridge cells of row @p y between the river's banks and a little beyond. */
	static i32 BridgeCellsInRow(i32 y)
	{
		i32 count = 0;
		for (i32 x = RiverFirst - 10; x <= RiverLast + 10; ++x)
		{
			count += IsBridgeCell(x, y) ? 1 : 0;
		}
		return count;
	}

	/** The bridge cells around the river's rows. */
	static i32 BridgeCells()
	{
		i32 count = 0;
		for (i32 y = RiverTop - 5; y <= RiverBottom + 5; ++y)
		{
			count += BridgeCellsInRow(y);
		}
		return count;
	}

	/** Whether a piece of the test's bridge stands in cell (@p x, @p y). */
	static bool HasDeckPiece(i32 x, i32 y)
	{
		const CWorldObject* object = ObjectAt(x, y, 0);
		return object && IsOfClass(object, 0x201) && (object->definitionId >> 16) == DeckTable;
	}
};
} // namespace

TEST_F(EditorBridgesTest, TwoClicksOverTheRiverBuildTheBridgeNarrowOrWideBySize)
{
	struct SCase
	{
		i32 size;
		i32 row;
		i32 rows; ///< rows the bridge covers
	};
	for (const SCase& c : {SCase{1, 40, 1}, SCase{2, 50, 2}, SCase{4, 34, 2}})
	{
		SCOPED_TRACE(c.size);
		editor->specialSizeIndex = c.size;
		editor->SetTool(eToolBridges);
		ASSERT_EQ(editor->markerModeActive, 1);
		ASSERT_EQ(editor->orderMarkers.IsModeOn(), 1) << "the tool starts the bridge markers";
		EXPECT_EQ(editor->placementValid, 0) << "until the cursor is over a bank";
		const i32 before = BridgeCells();
		Click(RiverFirst - 1, c.row);
		EXPECT_EQ(BridgeCells(), before) << "the first end builds nothing";
		Click(RiverLast + 3, c.row);
		// The span covers the river and both end rows; beyond the far bank's row nothing.
		for (i32 x = RiverFirst - 1; x <= RiverLast + 1; ++x)
		{
			EXPECT_TRUE(IsBridgeCell(x, c.row)) << x;
			EXPECT_TRUE(HasDeckPiece(x, c.row)) << x;
		}
		EXPECT_FALSE(IsBridgeCell(RiverFirst - 2, c.row));
		EXPECT_FALSE(IsBridgeCell(RiverLast + 3, c.row));
		const i32 width = BridgeCellsInRow(c.row);
		EXPECT_EQ(BridgeCells() - before, width * c.rows);
		EXPECT_EQ(BridgeCellsInRow(c.row - 1) + BridgeCellsInRow(c.row + 1), c.rows == 2 ? width : 0);
		EXPECT_EQ(editor->markerModeActive, 1) << "the markers start again for the next bridge";
		EXPECT_EQ(editor->orderMarkers.IsModeOn(), 1);
		EXPECT_EQ(editor->placementValid, 0);
	}
}

TEST_F(EditorBridgesTest, EscapeAndANewWidthForgetTheFirstEnd)
{
	editor->specialSizeIndex = 2;
	editor->SetTool(eToolBridges);
	Click(RiverFirst - 1, 36);
	EXPECT_EQ(editor->OnKeyDown(1, 0), 1); // Escape
	EXPECT_EQ(editor->markerModeActive, 1);
	EXPECT_EQ(editor->orderMarkers.IsModeOn(), 1);
	// The click on the far bank is a first end again: nothing is built.
	Click(RiverLast + 3, 36);
	EXPECT_EQ(BridgeCells(), 0);
	// The size bar restarts the markers too, now narrow: two new ends, a bridge one cell wide.
	EXPECT_EQ(editor->OnPanelScroll(CMapEditor::eIdSpecialSize, 1), 1);
	EXPECT_EQ(editor->specialSizeIndex, 1);
	Click(RiverFirst - 1, 45);
	Click(RiverLast + 3, 45);
	EXPECT_EQ(BridgeCells(), BridgeCellsInRow(45));
	EXPECT_TRUE(IsBridgeCell(RiverFirst, 45));
	EXPECT_FALSE(IsBridgeCell(RiverFirst, 36));

	// Leaving the tool ends the markers.
	editor->SetTool(eToolTextures);
	EXPECT_EQ(editor->markerModeActive, 0);
	EXPECT_EQ(editor->orderMarkers.IsModeOn(), 0);
}

TEST_F(EditorBridgesTest, ABridgeNameThePaletteLacksBuildsNothing)
{
	editor->SetTool(eToolBridges);
	editor->bridgeIndex = 2; // an empty slot
	Click(RiverFirst - 1, 40);
	Click(RiverLast + 3, 40);
	EXPECT_EQ(BridgeCells(), 0);
	EXPECT_EQ(editor->markerModeActive, 1) << "the markers start again all the same";
	EXPECT_EQ(editor->BuildBridge(RiverFirst - 1, 40, RiverLast + 3, 40), 0);
	// A name that is no definition.
	std::memcpy(editor->palette.bridgeNames[3], "Nowhere", 8);
	editor->bridgeIndex = 3;
	EXPECT_EQ(editor->BuildBridge(RiverFirst - 1, 40, RiverLast + 3, 40), 0);
	editor->bridgeIndex = 0;
	EXPECT_EQ(editor->BuildBridge(RiverFirst - 1, 40, RiverLast + 3, 40), 1);
	EXPECT_TRUE(IsBridgeCell(RiverFirst, 40));
}

TEST_F(EditorBridgesTest, AClickOverAnObjectTakesAnEndAtTheCursorButLeftShiftOnlyDeletes)
{
	editor->specialSizeIndex = 1;
	editor->SetTool(eToolBridges);
	Click(RiverFirst - 1, 52);
	Click(RiverLast + 3, 52);
	ASSERT_TRUE(HasDeckPiece(RiverFirst + 2, 52));
	const i32 cells = BridgeCells();

	// Left Shift on a piece of it: the piece goes, no end is taken.
	editor->pointer.x = RiverFirst - 1;
	editor->pointer.y = 40;
	editor->pointer.buttons = CMapEditor::eButtonsNone;
	(void)editor->Tick();
	CWorldObject* piece = ObjectAt(RiverFirst + 2, 52, 0);
	piece->AddRef();
	editor->pointer.buttons = CMapEditor::eButtonsShift;
	editor->ClickObject(piece);
	EXPECT_FALSE(HasDeckPiece(RiverFirst + 2, 52));
	EXPECT_FALSE(IsBridgeCell(RiverFirst + 2, 52));
	EXPECT_EQ(BridgeCells(), cells - 1) << "the rest of the bridge keeps its cells";

	// A left click over another piece with the cursor on a bank: that bank is the first end.
	piece = ObjectAt(RiverFirst + 3, 52, 0);
	ASSERT_NE(piece, nullptr);
	piece->AddRef();
	editor->pointer.buttons = CMapEditor::eButtonsLeft;
	editor->ClickObject(piece);
	EXPECT_EQ(BridgeCells(), cells - 1);
	Click(RiverLast + 3, 40);
	EXPECT_TRUE(IsBridgeCell(RiverFirst, 40));
	EXPECT_TRUE(HasDeckPiece(RiverLast, 40));
}
