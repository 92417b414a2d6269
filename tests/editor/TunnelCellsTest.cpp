// Tunnel cells on the editor's 96 x 96 level: dug with a style from the allowed variants, filled back into rock,
// closed rock, the links between neighbouring tunnel cells, the objects on the tunnel level, and the surface markers.
#include "editor/TunnelCells.h"

#include "EditorFixture.h"
#include "world/MapObject.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"

namespace
{
class TunnelCellsTest : public CEditorFixture
{
protected:
	static bool IsTunnel(i32 x, i32 y) { return (CellWords[CellIndex(x, y)] & CellTunnelOpen) != 0; }
	static u32 LinksAt(i32 x, i32 y) { return CellWords[CellIndex(x, y)] & eTunnelLinks; }
	static i32 FloorAt(i32 x, i32 y) { return GroundHeights[GridCellCount + CellIndex(x, y)]; }
	static u8 StyleAt(i32 x, i32 y) { return TunnelLayer[CellIndex(x, y)]; }
	static u32 MarkerAt(i32 x, i32 y) { return (CellWords[CellIndex(x, y)] >> 22) & 0x3FF; }

	/** Digs with type @p type and variant mask @p mask. */
	void Dig(i32 x0, i32 y0, i32 x1, i32 y1, i32 type = 2, u32 mask = 0x0A)
	{
		editor->tunnelType = type;
		editor->tunnelVariantMask = mask;
		DigTunnelCells(x0, y0, x1, y1, eTunnelDig);
	}

	/** A stone placed in cell (@p x, @p y) on @p level. */
	static void PlaceStone(i32 x, i32 y, i32 level)
	{
		CWorldObject* object = CreateObjectFromDefinition(ParameterDatabase.FindRecordIdByName("Stone31"), nullptr, 1);
		ASSERT_NE(object, nullptr);
		ASSERT_TRUE(IsMapObject(object));
		EXPECT_EQ(static_cast<CMapObject*>(object)->PlaceAtCell(x, y, level, 0, 1), 1);
		object->Release();
	}
};
} // namespace

TEST(TunnelVariants, TheNthSetBitCountedFromBitZeroAndWrapping)
{
	const struct
	{
		u32 mask;
		i32 n;
		i32 variant;
	} cases[] = {
		{0x0001, 1, 0},  {0x0001, 16, 0},  {0x000A, 1, 1},  {0x000A, 2, 3},  {0x000A, 3, 1},
		{0x8000, 5, 15}, {0xFFFF, 16, 15}, {0x0000, 3, -1}, {0x10001, 2, 0}, // bits above 15 are not variants
	};
	for (const auto& c : cases)
	{
		EXPECT_EQ(PickTunnelVariant(c.mask, c.n), c.variant) << std::hex << c.mask << " n " << std::dec << c.n;
	}
}

TEST_F(TunnelCellsTest, DugCellsGetStylesFloorsAndLinks)
{
	Dig(40, 40, 43, 42);
	for (i32 y = 40; y < 42; ++y)
	{
		for (i32 x = 40; x < 43; ++x)
		{
			EXPECT_TRUE(IsTunnel(x, y)) << x << "," << y;
			EXPECT_EQ(FloorAt(x, y), TunnelRockHeight - TunnelDepth);
			EXPECT_TRUE(StyleAt(x, y) == 2 * 16 + 1 || StyleAt(x, y) == 2 * 16 + 3) << int{StyleAt(x, y)};
		}
	}
	EXPECT_FALSE(IsTunnel(43, 40));
	EXPECT_EQ(StyleAt(43, 40), NoTunnel);
	const struct
	{
		i32 x;
		i32 y;
		u32 links;
	} cells[] = {
		{40, 40, 0},                                  // nothing above, nothing left
		{41, 40, eTunnelLinkLeft},                    // the left one only
		{40, 41, eTunnelLinkUp | eTunnelLinkUpRight}, // above, and right with upper-right
		{41, 41, eTunnelLinks},                       // all round
		{42, 41, eTunnelLinkUp | eTunnelLinkLeft | eTunnelLinkUpLeft},
		{43, 41, 0}, // rock beside the tunnel
		{41, 42, 0}, // rock below
	};
	for (const auto& c : cells)
	{
		EXPECT_EQ(LinksAt(c.x, c.y), c.links) << c.x << "," << c.y;
	}
	// Digging again: new styles, the floor stays.
	std::vector<u8> styles;
	for (i32 i = 0; i < 4; ++i)
	{
		Dig(40, 40, 43, 42, 1, 0x8000);
		styles.push_back(StyleAt(41, 41));
	}
	EXPECT_EQ(FloorAt(41, 41), TunnelRockHeight - TunnelDepth);
	EXPECT_EQ(StyleAt(41, 41), 16 + 15);
}

TEST_F(TunnelCellsTest, NothingIsDugWithoutVariantsOrAtTheBorder)
{
	const i32 b = LevelTable[0]->borderWidth; // 16: cells 17..78 may hold tunnels
	const struct
	{
		const char* name;
		i32 rect[4];
		u32 mask;
	} cases[] = {
		{"no variant", {40, 40, 42, 42}, 0},
		{"left", {b, 40, 20, 42}, 1},
		{"top", {40, b, 42, 20}, 1},
		{"right", {70, 40, 96 - b - 1, 42}, 1},
		{"bottom", {40, 70, 42, 96 - b - 1}, 1},
	};
	for (const auto& c : cases)
	{
		Dig(c.rect[0], c.rect[1], c.rect[2], c.rect[3], 0, c.mask);
		EXPECT_FALSE(IsTunnel(c.rect[0], c.rect[1])) << c.name;
		EXPECT_EQ(StyleAt(c.rect[0], c.rect[1]), NoTunnel) << c.name;
	}
	Dig(b + 1, b + 1, 96 - b - 2, b + 2, 0, 1);
	EXPECT_TRUE(IsTunnel(b + 1, b + 1)) << "just inside";
	EXPECT_TRUE(IsTunnel(96 - b - 3, b + 1));
}

TEST_F(TunnelCellsTest, FillingTurnsTunnelsBackIntoRockAndClearsTheTunnelLevel)
{
	Dig(40, 40, 44, 44);
	PlaceStone(41, 41, 1);
	PlaceStone(42, 42, 0);
	PlaceStone(45, 45, 1); // outside the filled rectangle, on rock: not placed
	ASSERT_NE(ObjectAt(41, 41, 1), nullptr);
	ASSERT_NE(ObjectAt(42, 42, 0), nullptr);
	DigTunnelCells(41, 40, 43, 44, eTunnelFill);
	EXPECT_EQ(ObjectAt(41, 41, 1), nullptr) << "the tunnel level inside the rectangle is cleared";
	EXPECT_NE(ObjectAt(42, 42, 0), nullptr) << "the surface keeps its objects";
	for (i32 x = 40; x < 44; ++x)
	{
		const bool filled = x == 41 || x == 42;
		EXPECT_EQ(IsTunnel(x, 42), !filled) << x;
		EXPECT_EQ(FloorAt(x, 42), filled ? TunnelRockHeight : TunnelRockHeight - TunnelDepth) << x;
		EXPECT_EQ(StyleAt(x, 42) == NoTunnel, filled) << x;
	}
	EXPECT_EQ(LinksAt(43, 42), eTunnelLinkUp) << "the left neighbour is rock again";
	EXPECT_EQ(LinksAt(41, 42), 0u);
}

TEST_F(TunnelCellsTest, TheRockSwitchMarksAndUnmarksRockOnly)
{
	Dig(40, 40, 42, 41);
	editor->tunnelRockMode = 1;
	DigTunnelCells(39, 40, 43, 41, eTunnelDig);
	EXPECT_EQ(StyleAt(39, 40), ClosedToTunnels);
	EXPECT_EQ(StyleAt(42, 40), ClosedToTunnels);
	EXPECT_NE(StyleAt(40, 40), ClosedToTunnels) << "tunnel cells keep their style";
	DigTunnelCells(39, 40, 43, 41, eTunnelFill);
	EXPECT_EQ(StyleAt(39, 40), NoTunnel);
	EXPECT_TRUE(IsTunnel(40, 40)) << "the rock switch fills no tunnel";
	editor->tunnelRockMode = 0;
	Dig(39, 40, 40, 41);
	EXPECT_TRUE(IsTunnel(39, 40));
}

TEST_F(TunnelCellsTest, TheToolDigsAndFillsAndShowsTunnelsOnTheSurface)
{
	(void)editor->Tick(); // the editor's start
	editor->SetTool(eToolTunnels);
	editor->tunnelVariantMask = 1;
	editor->showTunnels = 1;
	Stroke(50, 50, CMapEditor::eButtonsLeft);
	ASSERT_TRUE(IsTunnel(50, 50));
	ShowTunnels(1);
	EXPECT_EQ(MarkerAt(50, 50), TunnelCellMarker);
	EXPECT_EQ(MarkerAt(30, 30), 0u);
	// The brush cursor passes over the tunnel cell and moves on: its marker comes back.
	editor->pointer.x = editor->pointer.y = 50;
	(void)editor->Tick();
	EXPECT_EQ(MarkerAt(50, 50) & 31, 1u) << "the cursor";
	editor->pointer.x = editor->pointer.y = 30;
	(void)editor->Tick();
	EXPECT_EQ(MarkerAt(50, 50), TunnelCellMarker);
	EXPECT_EQ(MarkerAt(30, 30) & 31, 1u);
	// The view goes down to the tunnel level: the tick takes the markers off.
	editor->pointer.x = editor->pointer.y = -1;
	editor->pointer.tunnelView = 1;
	(void)editor->Tick();
	EXPECT_EQ(MarkerAt(50, 50) & 31, 0u);
	editor->pointer.tunnelView = 0;
	(void)editor->Tick();
	EXPECT_EQ(MarkerAt(50, 50) & 31, TunnelCellMarker);
	// Under the cursor after a view change: tunnel cells marked, the other cells cleared of both markers.
	editor->cursorRect[0] = 48;
	editor->cursorRect[1] = 48;
	editor->cursorRect[2] = 53;
	editor->cursorRect[3] = 53;
	CellWords[CellIndex(48, 48)] |= 0x3FFu << 22;
	MarkTunnelsUnderCursor();
	EXPECT_EQ(MarkerAt(50, 50), TunnelCellMarker);
	EXPECT_EQ(MarkerAt(48, 48), 0u);
	Stroke(50, 50, CMapEditor::eButtonsShift);
	EXPECT_EQ(FloorAt(50, 50), TunnelRockHeight);
	EXPECT_FALSE(IsTunnel(50, 50));
	editor->SetTool(eToolTextures);
	EXPECT_EQ(MarkerAt(51, 51) & 31, 0u) << "leaving the tool hides the tunnels";
}

TEST_F(TunnelCellsTest, TheTunnelDragDigsALineBetweenItsTwoEnds)
{
	(void)editor->Tick(); // the editor's start
	editor->SetTool(eToolTunnels);
	editor->tunnelType = 3;
	editor->tunnelVariantMask = 0x8000; // the last variant: inner cells must not step out of the type's styles
	editor->RestartTunnelDrag();
	ASSERT_EQ(editor->markerModeActive, 1);
	editor->pointer.x = 40;
	editor->pointer.y = 50;
	(void)editor->Tick(); // the markers follow the cursor
	Stroke(40, 50, CMapEditor::eButtonsLeft);
	EXPECT_FALSE(IsTunnel(40, 50)) << "the first end digs nothing";
	Stroke(45, 50, CMapEditor::eButtonsLeft);
	for (i32 x = 40; x <= 45; ++x)
	{
		EXPECT_TRUE(IsTunnel(x, 50)) << x;
		EXPECT_EQ(FloorAt(x, 50), TunnelRockHeight - TunnelDepth) << x;
		EXPECT_EQ(StyleAt(x, 50) >> 4, 3) << x << ": style " << int{StyleAt(x, 50)};
		EXPECT_EQ(LinksAt(x, 50), x == 40 ? 0u : u32{eTunnelLinkLeft}) << x;
		EXPECT_FALSE(IsTunnel(x, 49) || IsTunnel(x, 51)) << "a narrow tunnel is one cell wide";
	}
	EXPECT_EQ(StyleAt(40, 50), 3 * 16 + 15) << "the ends take the drawn style";
	EXPECT_EQ(StyleAt(45, 50), 3 * 16 + 15);
	EXPECT_FALSE(IsTunnel(39, 50));
	EXPECT_FALSE(IsTunnel(46, 50));
	EXPECT_EQ(editor->markerModeActive, 1) << "the drag starts again";
	EXPECT_EQ(editor->orderMarkers.IsModeOn(), 1);

	// A second line joined to the first from below: the links between the two follow.
	Stroke(42, 51, CMapEditor::eButtonsLeft);
	Stroke(42, 53, CMapEditor::eButtonsLeft);
	EXPECT_TRUE(IsTunnel(42, 53));
	EXPECT_EQ(LinksAt(42, 51), u32{eTunnelLinkUp});
	EXPECT_EQ(LinksAt(42, 52), u32{eTunnelLinkUp});

	// A wide drag digs two rows.
	editor->tunnelWidth = 2;
	editor->tunnelType = 1;
	editor->tunnelVariantMask = 0x0003;
	editor->RestartTunnelDrag();
	Stroke(40, 60, CMapEditor::eButtonsLeft);
	Stroke(45, 60, CMapEditor::eButtonsLeft);
	i32 dug = 0;
	for (i32 y = 58; y <= 62; ++y)
	{
		for (i32 x = 38; x <= 47; ++x)
		{
			dug += IsTunnel(x, y) ? 1 : 0;
			EXPECT_TRUE(!IsTunnel(x, y) || StyleAt(x, y) >> 4 == 1) << x << "," << y;
		}
	}
	EXPECT_EQ(dug, 12);
}

TEST_F(TunnelCellsTest, TheTunnelDragDigsNothingWithoutVariantsAtTheBorderOrAfterEscape)
{
	(void)editor->Tick();
	editor->SetTool(eToolTunnels);
	editor->RestartTunnelDrag();
	const i32 b = LevelTable[0]->borderWidth;
	const struct
	{
		const char* name;
		u32 mask;
		i32 from[2];
		i32 to[2];
	} cases[] = {
		{"no variant", 0, {40, 40}, {44, 40}},
		{"left border", 1, {b, 40}, {b + 4, 40}},
		{"top border", 1, {40, b}, {40, b + 4}},
		{"right border", 1, {96 - b - 6, 40}, {96 - b - 2, 40}},
		{"bottom border", 1, {40, 96 - b - 6}, {40, 96 - b - 2}},
	};
	for (const auto& c : cases)
	{
		editor->tunnelVariantMask = c.mask;
		Stroke(c.from[0], c.from[1], CMapEditor::eButtonsLeft);
		Stroke(c.to[0], c.to[1], CMapEditor::eButtonsLeft);
		EXPECT_FALSE(IsTunnel((c.from[0] + c.to[0]) / 2, (c.from[1] + c.to[1]) / 2)) << c.name;
		EXPECT_EQ(editor->markerModeActive, 1) << c.name;
	}
	editor->tunnelVariantMask = 1;
	Stroke(b + 1, 40, CMapEditor::eButtonsLeft);
	Stroke(96 - b - 3, 40, CMapEditor::eButtonsLeft);
	EXPECT_TRUE(IsTunnel(b + 1, 40)) << "just inside";
	EXPECT_TRUE(IsTunnel(96 - b - 3, 40));

	// Escape forgets the first end.
	Stroke(40, 70, CMapEditor::eButtonsLeft);
	editor->CancelTool();
	EXPECT_EQ(editor->markerModeActive, 1);
	Stroke(44, 70, CMapEditor::eButtonsLeft);
	EXPECT_FALSE(IsTunnel(44, 70));
	Stroke(46, 70, CMapEditor::eButtonsLeft);
	EXPECT_TRUE(IsTunnel(44, 70));
	EXPECT_TRUE(IsTunnel(46, 70));
	EXPECT_FALSE(IsTunnel(43, 70)) << "nothing from the forgotten end";

	// Leaving the tool ends the drag; the brush digs again afterwards.
	editor->SetTool(eToolTextures);
	EXPECT_EQ(editor->markerModeActive, 0);
	EXPECT_EQ(editor->orderMarkers.IsModeOn(), 0);
	editor->SetTool(eToolTunnels);
	Stroke(50, 60, CMapEditor::eButtonsLeft);
	EXPECT_TRUE(IsTunnel(50, 60));
}
