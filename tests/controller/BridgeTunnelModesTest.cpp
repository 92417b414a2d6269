// The bridge and tunnel marker modes through the cursor and clicks on a small level: the banks shown while the first
// end is chosen, the planned cells with their codes, the level rule, and what ending a mode leaves behind.
#include "MouseFixture.h"
#include "engine/terrain/TerrainGrid.h"
#include "level/CellGrid.h"
#include "units/BridgePlanner.h"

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
