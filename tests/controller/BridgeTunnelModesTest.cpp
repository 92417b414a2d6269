// The bridge and tunnel marker modes through the cursor and clicks on a small level: the banks shown while the first
// end is chosen, the planned cells with their codes, the level rule, and what ending a mode leaves behind.
#include "MouseFixture.h"
#include "engine/terrain/TerrainGrid.h"
#include "units/BridgePlanner.h"
#include "units/Builder.h"
#include "units/Sapper.h"
#include "world/CellGrid.h"
#include "world/Command.h"

#include <vector>

namespace
{
/** A river of water cells from x 20 to 24, rows 20..50, between two banks at height 1000. */
constexpr i32 BtRiverFirst = 20;
constexpr i32 BtRiverLast = 24;

std::vector<i32> BtRow(i32 y, i32 x0, i32 x1, i32 level)
{
	std::vector<i32> out;
	for (i32 x = x0; x <= x1; ++x)
		out.push_back(COrderMarkers::GetCellMarker(x, y, level));
	return out;
}

/** The number of cells with any marker on @p level. */
i32 BtCount(i32 level)
{
	i32 n = 0;
	for (i32 y = 0; y < GridSize; ++y)
		for (i32 x = 0; x < GridSize; ++x)
			n += COrderMarkers::GetCellMarker(x, y, level) != 0 ? 1 : 0;
	return n;
}

void BtHeight(i32 x, i32 y, u16 h)
{
	TerrainHeights[CellIndex(x, y)] = h;
	GroundHeights[CellIndex(x, y)] = h;
	CornerKindLayer[CellIndex(x, y)] = 0;
	WaterLayer[CellIndex(x, y)] = 0;
}

void BtSetView(i32 x0, i32 y0, i32 x1, i32 y1)
{
	VisibleRange[eRangeFirstX] = static_cast<u32>(x0);
	VisibleRange[eRangeFirstY] = static_cast<u32>(y0);
	VisibleRange[eRangeLastX] = static_cast<u32>(x1);
	VisibleRange[eRangeLastY] = static_cast<u32>(y1);
}
} // namespace

class BridgeTunnelModesTest : public CMouseWorldTest
{
protected:
	COrderMarkers& markers = controller.orderMarkers;
	u32 savedRange[4] = {};

	void SetUp() override
	{
		CMouseWorldTest::SetUp();
		for (i32 i = 0; i < 4; ++i)
			savedRange[i] = VisibleRange[i];
		GameController = &controller;
		markers.SetLocalPlayer(levelPlayers[0]);
		for (i32 y = 0; y < 128; ++y)
			for (i32 x = 0; x < 128; ++x)
				BtHeight(x, y, 1000);
		for (i32 y = 20; y <= 50; ++y)
		{
			for (i32 x = BtRiverFirst; x <= BtRiverLast; ++x)
			{
				u32& word = CellWords[CellIndex(x, y)];
				word = (word & ~0xFu) | 8u;
				BtHeight(x, y, 800);
			}
			BtHeight(BtRiverLast + 1, y, 800);
		}
	}

	void TearDown() override
	{
		markers.Reset();
		markers.SetLocalPlayer(nullptr);
		GameController = nullptr;
		for (i32 i = 0; i < 4; ++i)
			VisibleRange[i] = savedRange[i];
		CMouseWorldTest::TearDown();
	}

	/** Every cell carrying 22 on the surface is a bank of the bridge kind inside the view, and every such bank
	 * carries 22. */
	void ExpectBanksOfView(bool wide, i32 x0, i32 y0, i32 x1, i32 y1)
	{
		i32 banks = 0;
		for (i32 y = 0; y < 128; ++y)
			for (i32 x = 0; x < 128; ++x)
			{
				const bool inView = x >= x0 && x <= x1 && y >= y0 && y <= y1;
				const i32 bank = wide ? CanStartWideBridgeAt(x, y, 0) : CanStartNarrowBridgeAt(x, y, 0);
				const i32 want = inView && bank ? 22 : 0;
				ASSERT_EQ(COrderMarkers::GetCellMarker(x, y, 0), want) << x << ", " << y;
				banks += want ? 1 : 0;
			}
		EXPECT_GT(banks, 0) << "the view shows some bank";
	}
};

TEST_F(BridgeTunnelModesTest, NarrowBridgeShowsBanksThenPlansAndPaintsItsCells)
{
	BtSetView(10, 25, 40, 35);
	markers.BeginNarrowBridge(1);
	ExpectBanksOfView(false, 10, 25, 40, 35);
	EXPECT_EQ(markers.IsTrackingCursor(), 0);
	EXPECT_EQ(markers.TrackCursor(17, 30, 0, 0, 0, -1), 0) << "inland is no bank";
	EXPECT_EQ(markers.TrackCursor(19, 30, 0, 0, 0, -1), 1);
	EXPECT_EQ(markers.TrackCursor(19, 30, 1, 0, 0, -1), 0) << "no bridge on the tunnel level";

	EXPECT_EQ(markers.ClickCell(19, 30, 0), 0);
	EXPECT_EQ(BtCount(0), 0) << "the bank overlay goes with the first end";
	EXPECT_EQ(markers.IsTrackingCursor(), 1);

	// Bank to bank: end rows 22, span 23, the cells past the landing 24.
	EXPECT_EQ(markers.TrackCursor(27, 30, 0, 0, 0, -1), 1);
	EXPECT_EQ(BtRow(30, 18, 28, 0), (std::vector<i32>{0, 22, 23, 23, 23, 23, 23, 22, 24, 24, 0}));
	// Moving on erases the old plan: into open water there is no landing row.
	EXPECT_EQ(markers.TrackCursor(23, 30, 0, 0, 0, -1), 1);
	EXPECT_EQ(BtRow(30, 18, 28, 0), (std::vector<i32>{0, 22, 23, 23, 23, 23, 0, 0, 0, 0, 0}));
	// A far end the fog hides is refused and its cells shown refused.
	FogPlane[BlockIndexOfCell(27, 30)] = levelPlayers[0]->ownBit;
	EXPECT_EQ(markers.TrackCursor(27, 30, 0, 0, 0, -1), 0);
	EXPECT_EQ(COrderMarkers::GetCellMarker(24, 30, 0), 24) << "a hidden cell is painted refused";
	EXPECT_EQ(COrderMarkers::GetCellMarker(20, 30, 0), 23);
	FogPlane[BlockIndexOfCell(27, 30)] = 0;
	// The cursor on the tunnel level: the level rule refuses and nothing is painted.
	EXPECT_EQ(markers.TrackCursor(27, 30, 1, 0, 0, -1), 0);
	EXPECT_EQ(BtCount(0) + BtCount(1), 0);

	EXPECT_EQ(markers.TrackCursor(27, 30, 0, 0, 0, -1), 1);
	EXPECT_EQ(markers.ClickCell(27, 30, 0), 1);
	EXPECT_EQ(BtCount(0), 0);
	EXPECT_EQ(markers.IsModeOn(), 0);
	CMapPoint first = {};
	CMapPoint second = {};
	markers.GetDragPoints(first, second);
	EXPECT_EQ((std::vector<i32>{first.x, first.y, first.z, second.x, second.y, second.z}),
			  (std::vector<i32>{19, 30, 0, 27, 30, 0}));
}

TEST_F(BridgeTunnelModesTest, WideBanksFollowTheViewAndEndingLeavesNoMarker)
{
	BtSetView(10, 15, 40, 25);
	markers.BeginWideBridge(3);
	ExpectBanksOfView(true, 10, 15, 40, 25);
	// The periodic refresh follows a scrolled view.
	BtSetView(15, 40, 30, 60);
	markers.RequestRefresh();
	markers.Tick();
	ExpectBanksOfView(true, 15, 40, 30, 60);
	markers.EndMode();
	EXPECT_EQ(BtCount(0), 0);

	// Ending in the second state erases the planned cells; a narrow plan is one row, a wide one two.
	struct SCase
	{
		bool wide;
		i32 cells;
	};
	for (const SCase c : {SCase{false, 9}, SCase{true, 14}})
	{
		SCOPED_TRACE(c.wide ? "wide" : "narrow");
		c.wide ? markers.BeginWideBridge(3) : markers.BeginNarrowBridge(3);
		EXPECT_EQ(markers.TrackCursor(19, 42, 0, 0, 0, -1), 1);
		EXPECT_EQ(markers.ClickCell(19, 42, 0), 0);
		EXPECT_EQ(markers.TrackCursor(27, 42, 0, 0, 0, -1), 1);
		EXPECT_GE(BtCount(0), c.cells);
		markers.EndMode();
		EXPECT_EQ(BtCount(0), 0);
		EXPECT_EQ(markers.IsModeOn(), 0);
	}
}

TEST_F(BridgeTunnelModesTest, TunnelStartsNextToADugCellAndPaintsItsLineOnTheTunnelLevel)
{
	const i32 y = 70;
	for (i32 x = 60; x <= 67; ++x)
		TunnelLayer[CellIndex(x, y)] = NoTunnel;
	CellWords[CellIndex(60, y)] |= CellTunnelOpen;
	TunnelLayer[CellIndex(65, y)] = ClosedToTunnels;

	markers.BeginNarrowTunnel(2);
	EXPECT_EQ(markers.IsTrackingCursor(), 0);
	struct SCase
	{
		const char* what;
		i32 x, level;
		i32 want;
	};
	const SCase starts[] = {
		{"next to the dug cell", 61, 1, 1},
		{"no dug neighbour", 63, 1, 0},
		{"the dug cell itself", 60, 1, 0},
		{"on the surface", 61, 0, 0},
	};
	for (const SCase& c : starts)
		EXPECT_EQ(markers.TrackCursor(c.x, y, c.level, 0, 1, -1), c.want) << c.what;
	// Refused only when the cell's block and its west, east and south neighbours' blocks are all hidden.
	FogPlane[GridBlockCount + BlockIndexOfCell(61, y)] = levelPlayers[0]->ownBit;
	EXPECT_EQ(markers.TrackCursor(61, y, 1, 0, 1, -1), 0);
	FogPlane[GridBlockCount + BlockIndexOfCell(61, y)] = 0;

	EXPECT_EQ(markers.TrackCursor(61, y, 1, 0, 1, -1), 1);
	EXPECT_EQ(markers.ClickCell(61, y, 1), 0);
	EXPECT_EQ(markers.IsTrackingCursor(), 1);
	// Diggable cells 25, the closed cell and all beyond it 26; the surface keeps no marker.
	EXPECT_EQ(markers.TrackCursor(67, y, 1, 0, 0, -1), 1);
	EXPECT_EQ(BtRow(y, 60, 68, 1), (std::vector<i32>{0, 25, 25, 25, 25, 26, 26, 26, 0}));
	EXPECT_EQ(BtCount(0), 0);
	// A cursor on the surface fails the level rule: the old line is gone and nothing new painted.
	EXPECT_EQ(markers.TrackCursor(67, y, 0, 0, 0, -1), 0);
	EXPECT_EQ(BtCount(0) + BtCount(1), 0);
	EXPECT_EQ(markers.TrackCursor(63, y, 1, 0, 0, -1), 1);
	EXPECT_EQ(BtRow(y, 60, 68, 1), (std::vector<i32>{0, 25, 25, 25, 0, 0, 0, 0, 0}));
	EXPECT_EQ(markers.ClickCell(63, y, 1), 1);
	EXPECT_EQ(BtCount(1), 0);

	// Ending in the second state erases the cells too.
	markers.BeginWideTunnel(3);
	EXPECT_EQ(markers.TrackCursor(61, y, 1, 0, 1, -1), 1);
	EXPECT_EQ(markers.ClickCell(61, y, 1), 0);
	EXPECT_EQ(markers.TrackCursor(64, y, 1, 0, 1, -1), 1);
	EXPECT_GT(BtCount(1), 0);
	markers.EndMode();
	EXPECT_EQ(BtCount(1), 0);
	for (i32 x = 60; x <= 67; ++x)
		TunnelLayer[CellIndex(x, y)] = 0;
	CellWords[CellIndex(60, y)] &= ~CellTunnelOpen;
}

namespace
{
/** A command of @p kind from (@p x0, @p y0) to (@p x1, @p y1) on @p level. */
CCommand* BtCommand(u16 kind, u8 x0, u8 y0, u8 x1, u8 y1, u8 level = 0)
{
	CCommand* command = new CCommand(kind);
	command->cellX = x0;
	command->cellY = y0;
	command->cellLayer = level;
	command->cell2X = x1;
	command->cell2Y = y1;
	command->cell2Layer = level;
	return command;
}
} // namespace

TEST_F(BridgeTunnelModesTest, QueuedBuilderAndSapperCommandsShowTheirCellsWithTheAllUnitsFlagOff)
{
	const i32 ty = 70;
	for (i32 x = 60; x <= 67; ++x)
		TunnelLayer[CellIndex(x, ty)] = NoTunnel;
	CellWords[CellIndex(60, ty)] |= CellTunnelOpen;
	TunnelLayer[CellIndex(65, ty)] = ClosedToTunnels;
	CellWords[CellIndex(42, 80)] |= 1u << 12; // an occupied cell in the wall's way

	SMoverDefinition builderKind;
	builderKind.classId = 0x2c00101;
	CBuilder* builder = MakeActive<CBuilder>(DefineMover("MarkBuilder", builderKind), 0, 10, 90);
	SMoverDefinition sapperKind;
	sapperKind.classId = 0x8c00101;
	CSapper* sapper = MakeActive<CSapper>(DefineMover("MarkSapper", sapperKind), 0, 12, 90);
	// The builder waits with a wall, a narrow bridge and a narrow tunnel queued; the sapper with a field and a line.
	builder->commandQueue.Add(BtCommand(29, 40, 80, 44, 80));
	builder->commandQueue.Add(BtCommand(34, 19, 30, 27, 30));
	builder->commandQueue.Add(BtCommand(36, 61, ty, 67, ty, 1));
	builder->queuePosition = -2;
	sapper->commandQueue.Add(BtCommand(38, 52, 62, 50, 60));
	sapper->commandQueue.Add(BtCommand(40, 50, 66, 53, 66));
	sapper->queuePosition = -2;
	CellWords[CellIndex(51, 61)] |= 1u << 12;
	Select({builder, sapper});
	markers.allUnitsOrders = 0;

	markers.RebuildOrderEntries();
	ASSERT_EQ(markers.orderEntries.size(), 2u);
	EXPECT_EQ(markers.orderEntries[0].markers.size(), 3u);
	EXPECT_EQ(BtRow(80, 39, 45, 0), (std::vector<i32>{0, 18, 18, 19, 18, 18, 0})) << "wall: refused where occupied";
	EXPECT_EQ(BtRow(30, 18, 28, 0), (std::vector<i32>{0, 22, 23, 23, 23, 23, 23, 22, 24, 24, 0})) << "bridge";
	EXPECT_EQ(BtRow(ty, 60, 68, 1), (std::vector<i32>{0, 25, 25, 25, 25, 26, 26, 26, 0})) << "tunnel";
	EXPECT_EQ(BtRow(ty, 60, 68, 0), std::vector<i32>(9, 0)) << "the tunnel keeps to its level";
	// The field between the sorted corners, the sapper's rules deciding (an occupied cell refused).
	EXPECT_EQ(BtRow(60, 49, 53, 0), (std::vector<i32>{0, 27, 27, 27, 0}));
	EXPECT_EQ(BtRow(61, 49, 53, 0), (std::vector<i32>{0, 27, 28, 27, 0}));
	EXPECT_EQ(BtRow(62, 49, 53, 0), (std::vector<i32>{0, 27, 27, 27, 0}));
	EXPECT_EQ(BtRow(66, 49, 54, 0), (std::vector<i32>{0, 27, 27, 27, 27, 0})) << "mine line";

	// A tank's orders are not shown with the flag off; a builder command given to a tank has no marker at all.
	CMovingUnit* tankUnit = Unit(tank, 20, 90);
	tankUnit->commandQueue.Add(BtCommand(29, 40, 84, 44, 84));
	tankUnit->queuePosition = -2;
	Select({tankUnit});
	markers.allUnitsOrders = 1;
	markers.RebuildOrderEntries();
	ASSERT_EQ(markers.orderEntries.size(), 3u);
	EXPECT_TRUE(markers.orderEntries[2].markers.empty());
	EXPECT_EQ(BtRow(84, 39, 45, 0), std::vector<i32>(7, 0));

	markers.ToggleOrders();
	EXPECT_EQ(BtCount(0) + BtCount(1), 0) << "switching the display off erases every kind";
	for (i32 x = 60; x <= 67; ++x)
		TunnelLayer[CellIndex(x, ty)] = 0;
	CellWords[CellIndex(60, ty)] &= ~CellTunnelOpen;
	CellWords[CellIndex(42, 80)] &= ~(1u << 12);
	CellWords[CellIndex(51, 61)] &= ~(1u << 12);
}

TEST_F(BridgeTunnelModesTest, RemainingAreaPaintsTheRestOfTheRowOrColumnAndWhatLiesAhead)
{
	// Field (40, 40)..(44, 43), the sapper at (42, 41); one cell in and one out of what remains for each pattern.
	struct SCase
	{
		i32 pattern;
		i32 cells;
		i32 inX, inY;
		i32 outX, outY;
	};
	const SCase cases[] = {
		{0, 3 + 10, 40, 42, 41, 41}, {1, 3 + 5, 40, 40, 41, 41}, {2, 3 + 10, 40, 41, 43, 41},
		{3, 3 + 5, 44, 40, 43, 41},  {4, 3 + 8, 42, 43, 42, 40}, {5, 3 + 8, 40, 40, 42, 40},
		{6, 2 + 8, 42, 40, 42, 42},  {7, 2 + 8, 41, 43, 42, 42},
	};
	const CMapPoint a = {44, 43, 0};
	const CMapPoint b = {40, 40, 0};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.pattern);
		markers.PaintRemainingArea(a, b, 0, CMapPoint{42, 41, 0}, c.pattern, 0, 1, 28, 27, 1);
		EXPECT_EQ(BtCount(0), c.cells);
		EXPECT_EQ(COrderMarkers::GetCellMarker(c.inX, c.inY, 0), 27);
		EXPECT_EQ(COrderMarkers::GetCellMarker(c.outX, c.outY, 0), 0);
		markers.PaintRemainingArea(a, b, 0, CMapPoint{42, 41, 0}, c.pattern, 0, 1, 28, 27, 0);
		EXPECT_EQ(BtCount(0), 0);
	}
	// On the field's edge the rectangle ahead is empty and only the rest of the row is painted (not a reversed
	// rectangle reaching back over the field).
	markers.PaintRemainingArea(a, b, 0, CMapPoint{40, 43, 0}, 0, 0, 1, 28, 27, 1);
	EXPECT_EQ(BtCount(0), 5);
	markers.PaintRemainingArea(a, b, 0, CMapPoint{40, 43, 0}, 0, 0, 1, 28, 27, 0);
}

TEST_F(BridgeTunnelModesTest, ASappersCurrentFieldShrinksAsItLaysAndGoesWhenDone)
{
	SMoverDefinition sapperKind;
	sapperKind.classId = 0x8c00101;
	CSapper* sapper = MakeActive<CSapper>(DefineMover("FieldSapper", sapperKind), 0, 40, 40);
	ASSERT_EQ(sapper->SetMineField(40, 40, 0, 43, 42, 0, 1), 1);
	CCommand* lay = BtCommand(37, 40, 40, 43, 42);
	sapper->currentCommand = lay;
	lay->AddRef();
	sapper->commandQueue.Add(lay);
	sapper->queuePosition = 0;
	Select({sapper});
	markers.RebuildOrderEntries();
	ASSERT_EQ(markers.orderEntries.size(), 1u);
	ASSERT_EQ(markers.orderEntries[0].markers.size(), 1u);
	EXPECT_EQ(BtCount(0), 12) << "at the first cell the whole field remains";

	ASSERT_EQ(sapper->NextFieldCell(), 1);
	const i32 changes = markers.UpdateOrderEntries();
	EXPECT_EQ(changes & 2, 2);
	markers.AfterOrderChanges(changes);
	EXPECT_EQ(BtCount(0), 11) << "the cell laid drops out";

	// The command done and nothing queued: nothing shown.
	sapper->currentCommand = nullptr;
	lay->Release();
	sapper->queuePosition = -1;
	markers.AfterOrderChanges(markers.UpdateOrderEntries());
	EXPECT_EQ(BtCount(0), 0);
	EXPECT_TRUE(markers.orderEntries[0].markers.empty());
}
