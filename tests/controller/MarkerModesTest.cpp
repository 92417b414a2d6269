// The marker modes through the cursor and clicks, the cell rules and styles of the command kinds, and the painters of
// the cell marker layer, near the edges of the map as well.
#include "MouseFixture.h"
#include "game/Player.h"
#include "units/ContainerTransporter.h"
#include "units/Miner.h"
#include "units/Sapper.h"
#include "units/SupplyTransporter.h"
#include "world/CellGrid.h"

#include <string>
#include <vector>

namespace
{
/** The cells of row @p y from @p x0 to @p x1 (inclusive) with their marker values on @p level. */
std::vector<i32> MmRow(i32 y, i32 x0, i32 x1, i32 level = 0)
{
	// Both ends are painted cells or their neighbours in the callers below, so a row is usually
	// read one cell wider than the marker to catch a line that runs too far. With x0 above x1 the
	// result is empty.
	std::vector<i32> out;
	for (i32 x = x0; x <= x1; ++x)
		out.push_back(COrderMarkers::GetCellMarker(x, y, level));
	return out;
}

/** How many cells of the grid carry a marker on @p level, and how many outside the test map's 128 x 128 cells. */
std::pair<i32, i32> MmCount(i32 level = 0)
{
	// The scan covers the whole grid, not just the map. A marker beyond the map counts in both
	// numbers, so a second number of 0 shows that no painter spilled over the edge.
	i32 all = 0;
	i32 outside = 0;
	for (i32 y = 0; y < GridSize; ++y)
		for (i32 x = 0; x < GridSize; ++x)
			if (COrderMarkers::GetCellMarker(x, y, level))
			{
				++all;
				outside += x >= 128 || y >= 128 ? 1 : 0;
			}
	return {all, outside};
}

// Replaces the cell kind, the low four bits of the cell word, and keeps the occupancy, tunnel and
// marker bits above. The kind is not masked, so it must stay below 16: 16 would set bit 4 and
// leave the kind at 0.
void MmSetKind(i32 x, i32 y, u32 kind)
{
	u32& word = CellWords[CellIndex(x, y)];
	word = (word & ~15u) | kind;
}
} // namespace

// Works directly on the state of the controller's markers. Markers are stored inside the cell
// words, next to the terrain and occupancy bits, so tests that change those bits by hand also put
// them back by hand.
class MarkerModesTest : public CMouseWorldTest
{
protected:
	COrderMarkers& markers = controller.orderMarkers;

	void SetUp() override
	{
		// The base has to run first, because it makes the level players that the markers are given
		// next.
		CMouseWorldTest::SetUp();
		markers.SetLocalPlayer(levelPlayers[0]);
	}

	void TearDown() override
	{
		// The reverse order of the set-up: the markers are reset and let go of the level player
		// before the base teardown deletes it.
		markers.Reset();
		markers.SetLocalPlayer(nullptr);
		CMouseWorldTest::TearDown();
	}
};

TEST_F(MarkerModesTest, MarkerFieldsOfTheTwoLevelsLeaveTheRestOfTheCellWord)
{
	// The marker of level 0 takes bits 22 to 26 and that of level 1 bits 27 to 31, so 31 is the
	// largest value. All 22 lower bits are set first to show any damage: 17 and 31 then give
	// 0xFC7FFFFF, and clearing level 1 leaves 0x047FFFFF.
	u32& word = CellWords[CellIndex(40, 41)];
	word = 0x003FFFFF;
	COrderMarkers::SetCellMarker(40, 41, 0, 17);
	COrderMarkers::SetCellMarker(40, 41, 1, 31);
	EXPECT_EQ(word, 0x003FFFFFu | 17u << 22 | 31u << 27);
	COrderMarkers::SetCellMarker(40, 41, 1, 0);
	EXPECT_EQ(word, 0x003FFFFFu | 17u << 22) << "painting 0 on level 1 keeps the surface marker";
	EXPECT_EQ(COrderMarkers::GetCellMarker(40, 41, 0), 17);
	// Outside the grid nothing is read or written.
	COrderMarkers::SetCellMarker(-1, 5, 0, 3);
	// Column 256 is the first one past the grid, and level 2 in the next call the first one past
	// the two levels.
	COrderMarkers::SetCellMarker(256, 5, 0, 3);
	COrderMarkers::SetCellMarker(5, 5, 2, 3);
	EXPECT_EQ(COrderMarkers::GetCellMarker(-1, 5, 0), 0);
	word = 0;
}

TEST_F(MarkerModesTest, CommandKindsTestCellsByTheirRules)
{
	// Cells 30 to 34 get one peculiarity apiece and cell 35 stays plain ground, so a 0 can be
	// traced to a single rule. Cell 35 is the control that all four kinds accept.
	const i32 y = 50;
	MmSetKind(30, y, 8);                                   // water
	CellWords[CellIndex(31, y)] |= eOccupancyStatic << 12; // occupied on the surface
	MmSetKind(32, y, eCellKindBridge);                     // a surface bridge
	CornerKindLayer[CellIndex(33, y)] = 9;                 // ground byte with low bits 1
	MmSetKind(34, y, eCellKindShore);                      // shore
	const struct
	{
		i32 kind;
		std::vector<i32> accepted; ///< cells 30..35
	} cases[] = {
		{29, {0, 0, 0, 0, 0, 1}},
		{31, {0, 0, 0, 1, 0, 1}},
		{32, {0, 0, 0, 1, 0, 1}},
		{2, {1, 1, 1, 1, 1, 1}},
	};
	for (const auto& c : cases)
	{
		i32 test = 0;
		u8 flags = 0;
		i32 good = 0;
		i32 bad = 0;
		// The kind is first turned into a cell test with its flags, and TestCell then applies them
		// to a cell. The two marker values come from the same call but are not looked at here.
		// Kind 29 differs from 31 and 32 only at cell 33, the one with the changed ground byte.
		COrderMarkers::GetCommandStyles(c.kind, test, flags, good, bad, nullptr);
		std::vector<i32> got;
		for (i32 x = 30; x <= 35; ++x)
			got.push_back(markers.TestCell(x, y, 0, test, flags));
		EXPECT_EQ(got, c.accepted) << "kind " << c.kind;
	}
	// The band inside the border: 16 cells of border, then one more cell.
	const struct
	{
		// With flag 1 the first usable column is 16 + 1 = 17 and the last is 127 - 17 = 110; rows
		// follow the same limits. The pairs 16/17 and 110/111 sit on either side of them, and
		// (255, 255) lies in the grid but outside the map.
		i32 x, y, accepted;
	} band[] = {{16, 60, 0}, {17, 60, 1},  {110, 60, 1}, {111, 60, 0},
				{60, 16, 0}, {60, 111, 0}, {0, 0, 0},    {255, 255, 0}};
	for (const auto& b : band)
		EXPECT_EQ(markers.TestCell(b.x, b.y, 0, 0, 1), b.accepted) << b.x << "," << b.y;
	// Cell 31 is cleared as a whole word, since MmSetKind touches just the low four bits and would
	// leave the occupancy at bit 12 behind.
	CellWords[CellIndex(31, y)] = 0;
	for (i32 x = 30; x <= 34; ++x)
		MmSetKind(x, y, 0);
	CornerKindLayer[CellIndex(33, y)] = 0;
}

TEST_F(MarkerModesTest, SapperRulesComeFromTheChassis)
{
	const struct
	{
		i32 chassis;
		u8 flags;
	} cases[] = {{1, 7}, {2, 2}, {0, 5}};
	for (const auto& c : cases)
	{
		SMoverDefinition d;
		d.classId = 0x8c00101;
		d.chassis = c.chassis;
		// The chassis belongs to the definition and not to the unit, so each case needs a
		// definition of its own, with the number making its name unique.
		const i32 definition = DefineMover(("Sapper" + std::to_string(c.chassis)).c_str(), d);
		CSapper* sapper = MakeActive<CSapper>(definition, 0, 40, 40, 0, false);
		i32 test = 0;
		u8 flags = 0;
		i32 good = 0;
		i32 bad = 0;
		// The kind stays 38 in all three cases; the flags differ because the sapper itself is
		// passed in and its chassis is consulted. The markers for accepted and refused cells do
		// not depend on it.
		COrderMarkers::GetCommandStyles(38, test, flags, good, bad, sapper);
		EXPECT_EQ(flags, c.flags) << "chassis " << c.chassis;
		EXPECT_EQ(good, 27);
		EXPECT_EQ(bad, 28);
	}
}

TEST_F(MarkerModesTest, LineModeFollowsTheCursorAndTakesTwoClicks)
{
	MmSetKind(42, 40, 8);
	// Kind 30 paints accepted cells with 16 and refused ones with 17. The first argument decides
	// which levels are usable: 3 admits level 0, while the 2 used further down does not.
	markers.BeginLine(3, 30);
	EXPECT_EQ(markers.IsTrackingCursor(), 0) << "waiting for the first point";
	EXPECT_EQ(markers.TrackCursor(40, 40, 0, 0, 0, -1), 1);
	// ClickCell answers 0 while the mode goes on and 1 when the click completes it. The first
	// click fixes the start point, and from then on the line runs to the cursor.
	EXPECT_EQ(markers.ClickCell(40, 40, 0), 0) << "the first point";
	EXPECT_EQ(markers.IsTrackingCursor(), 1);
	EXPECT_EQ(markers.TrackCursor(44, 40, 0, 0, 0, -1), 1);
	// The answer of TrackCursor is about the cursor's own cell, so it was 1 although cell 42 on
	// the way is refused. The zeros at 39 and 45 show that the line ends exactly at its two
	// points.
	EXPECT_EQ(MmRow(40, 39, 45), (std::vector<i32>{0, 16, 16, 17, 16, 16, 0})) << "water is refused";

	// The same cell again answers from the cache without painting.
	COrderMarkers::SetCellMarker(41, 40, 0, 0);
	// Cell 41 was wiped by hand as a probe. It stays 0 as long as nothing is painted and returns
	// to 16 once the fifth argument forces the work to be done again.
	EXPECT_EQ(markers.TrackCursor(44, 40, 0, 0, 0, -1), 1);
	EXPECT_EQ(COrderMarkers::GetCellMarker(41, 40, 0), 0);
	EXPECT_EQ(markers.TrackCursor(44, 40, 0, 0, 1, -1), 1) << "force recomputes";
	EXPECT_EQ(COrderMarkers::GetCellMarker(41, 40, 0), 16);

	EXPECT_EQ(markers.TrackCursor(40, 43, 0, 0, 0, -1), 1);
	EXPECT_EQ(MmRow(40, 41, 44), (std::vector<i32>{0, 0, 0, 0})) << "the old line is erased";
	EXPECT_EQ(COrderMarkers::GetCellMarker(40, 43, 0), 16);
	EXPECT_EQ(markers.ClickCell(40, 43, 0), 1);
	EXPECT_EQ(markers.IsModeOn(), 0);
	EXPECT_EQ(MmCount().first, 0) << "finishing erases the line";
	// The two points can still be read after the mode has ended. They are packed as x * 1000 + y
	// for a single comparison: (40, 43) gives 40043.
	CMapPoint a{}, b{};
	markers.GetDragPoints(a, b);
	EXPECT_EQ(a.x * 1000 + a.y, 40040);
	EXPECT_EQ(b.x * 1000 + b.y, 40043);

	// A line on a level the command cannot use answers 0 and paints nothing; the click is still taken.
	markers.BeginLine(2, 30);
	EXPECT_EQ(markers.TrackCursor(40, 40, 0, 0, 0, -1), 0);
	EXPECT_EQ(markers.ClickCell(40, 40, 0), 0);
	EXPECT_EQ(markers.TrackCursor(44, 40, 0, 0, 0, -1), 0);
	EXPECT_EQ(MmCount().first, 0);
	// This line never got its second point, so the mode has to be ended explicitly.
	markers.EndMode();
	MmSetKind(42, 40, 0);
}

TEST_F(MarkerModesTest, AreaModePaintsHiddenCellsRefused)
{
	// Fog is kept per block of cells, so hiding the block of (52, 50) also hides (53, 50), (52,
	// 51) and (53, 51). The fixture's teardown clears the whole plane, which is why nothing is
	// restored here.
	FogPlane[BlockIndexOfCell(52, 50)] = levelPlayers[0]->ownBit;
	markers.BeginArea(3, 31);
	(void)markers.TrackCursor(50, 50, 0, 0, 0, -1);
	EXPECT_EQ(markers.ClickCell(50, 50, 0), 0);
	EXPECT_EQ(markers.TrackCursor(53, 51, 0, 0, 0, -1), 0) << "the cursor's cell is hidden";
	EXPECT_EQ(MmRow(50, 50, 54), (std::vector<i32>{20, 20, 21, 21, 0}));
	EXPECT_EQ(MmRow(51, 50, 53), (std::vector<i32>{20, 20, 21, 21}));
	// The rectangle from (50, 50) to (53, 51) has 4 x 2 = 8 cells. Refused cells are painted as
	// well, so they count too.
	EXPECT_EQ(MmCount().first, 8);
	markers.EndMode();
	EXPECT_EQ(MmCount().first, 0) << "ending the mode erases the rectangle";
}

TEST_F(MarkerModesTest, PlacementPaintsTheFootprintInsideTheMapAndRefusesClicksItCannotUse)
{
	const i32 definition = DefineBuilding("Plant", 1);
	markers.BeginObjectPlacement(definition, 3);
	ASSERT_NE(markers.previewObject, nullptr);
	ASSERT_EQ(markers.state, 1);
	// The placement code is not assumed; the checks tie the three results together instead. Code 0
	// means refused: the answer is 0 and the cell shows marker 6. A code of 2 would answer 1 and
	// show 8.
	const i32 usable = markers.TrackCursor(60, 60, 0, 0, 0, -1);
	const i32 code = markers.lastResult;
	EXPECT_EQ(usable, code != 0 ? 1 : 0);
	EXPECT_EQ(COrderMarkers::GetCellMarker(60, 60, 0), 6 + code) << "the footprint shows the placement code";
	EXPECT_GT(MmCount().first, 1) << "with its arrow";
	markers.RotatePlacement();
	EXPECT_EQ(markers.direction, 1);

	// Near the far corner of the map only the cells inside it are painted.
	(void)markers.TrackCursor(127, 127, 0, 0, 1, -1);
	// At (127, 127) the next column and row already belong to the grid beyond the map, where a
	// marker could be stored without any error. The second count would reveal it.
	EXPECT_EQ(MmCount().second, 0);
	(void)markers.TrackCursor(0, 0, 0, 0, 1, -1);
	EXPECT_EQ(MmCount().second, 0);

	// A refused placement keeps the mode.
	markers.lastResult = 0;
	EXPECT_EQ(markers.ClickCell(0, 0, 0), 0);
	EXPECT_EQ(markers.state, 1);

	// Only a tunnel entrance stands on the tunnel level.
	markers.EndMode();
	EXPECT_EQ(MmCount().first, 0);
	markers.BeginObjectPlacement(definition, 2);
	// On level 1 the building is refused for its kind, and on level 0 because the placement was
	// begun for the other level. Both levels are counted afterwards, as either could have been
	// painted by mistake.
	EXPECT_EQ(markers.TrackCursor(60, 60, 1, 0, 0, -1), 0);
	EXPECT_EQ(markers.TrackCursor(61, 60, 0, 0, 0, -1), 0);
	EXPECT_EQ(MmCount(0).first + MmCount(1).first, 0);
	markers.EndMode();
	EXPECT_EQ(markers.previewObject, nullptr);
}

TEST_F(MarkerModesTest, ErasingRepaintsTheTunnelOverlayAndRangeDiscsStayInTheMap)
{
	for (i32 x = 40; x <= 44; ++x)
		CellWords[CellIndex(x, 40)] |= CellTunnelOpen;
	markers.ToggleTunnelView();
	// The overlay draws the open tunnel cells with 29 into the surface markers, so it shares its
	// field with the line painted next.
	EXPECT_EQ(MmRow(40, 39, 45), (std::vector<i32>{0, 29, 29, 29, 29, 29, 0}));
	// Kind 2 accepts any of the terrain tried above and paints 1, so the whole line across the
	// tunnel has the same value.
	markers.BeginLine(3, 2);
	(void)markers.TrackCursor(38, 40, 0, 0, 0, -1);
	(void)markers.ClickCell(38, 40, 0);
	(void)markers.TrackCursor(46, 40, 0, 0, 0, -1);
	EXPECT_EQ(COrderMarkers::GetCellMarker(42, 40, 0), 1) << "the mode paints on top";
	(void)markers.TrackCursor(38, 44, 0, 0, 0, -1);
	// Erasing a mode's cell must give back what lies beneath it: 29 over the open tunnel, and 0 at
	// 39 and 45, where there is none.
	EXPECT_EQ(MmRow(40, 39, 45), (std::vector<i32>{0, 29, 29, 29, 29, 29, 0})) << "the overlay comes back";
	markers.EndMode();
	markers.ToggleTunnelView();
	EXPECT_EQ(MmCount().first, 0);
	for (i32 x = 40; x <= 44; ++x)
		CellWords[CellIndex(x, 40)] &= ~CellTunnelOpen;

	// Centred at (126, 2) with range 5, the disc would reach column 131 and row -3, so it is cut
	// at two edges. The second range of 3 lies wholly inside the first.
	markers.rangeCircles.push_back(CRangeCircle{{126, 2, 0}, 5, 3});
	markers.PaintRanges(1);
	EXPECT_EQ(COrderMarkers::GetCellMarker(126, 2, 0), 4);
	// The distance is the larger offset plus half the smaller, in whole numbers. Here the offsets
	// are 1 and 5, giving 5 + 0 = 5, just within the range; (126, 8) has 6 and stays clear.
	EXPECT_EQ(COrderMarkers::GetCellMarker(127, 7, 0), 4) << "max + min / 2 <= r";
	EXPECT_EQ(COrderMarkers::GetCellMarker(126, 8, 0), 0);
	EXPECT_EQ(MmCount().second, 0) << "a disc at the edge stays in the map";
	// The outer variable is passed as the row, so the two loops together read all 128 x 128 cells
	// of the map.
	for (i32 x = 0; x < 128; ++x)
		for (const i32 value : MmRow(x, 0, 127))
			EXPECT_NE(value, 5) << "a second range not larger than the first is not painted";
	// Erasing works from the same list as painting, so the circle may be taken out of the list
	// only afterwards.
	markers.PaintRanges(0);
	EXPECT_EQ(MmCount().first, 0);
	markers.rangeCircles.clear();
}

TEST_F(MarkerModesTest, ThePowerRangesShowTheLinkedObjectsOfEachSourceWhileTheyAreInTheWorld)
{
	// A plant (a power source by its kind) with ranges 2 and 4, linked to a building of another kind with range 3;
	// each range from its own definition.
	auto define = [](const char* name, i32 kind, i32 first, i32 second)
	{
		// The words are those of DefineBuilding in the fixture, with the two range words filled in
		// and the entrance flags left at 0.
		i32 values[82] = {};
		values[0] = 0x10101;
		values[7] = values[9] = values[11] = values[13] = -1;
		values[14] = values[17] = values[18] = 100;
		values[21] = 3;
		values[23] = values[25] = -1;
		for (i32 reference : {35, 37, 39, 41, 43, 46, 48, 50, 52, 55, 64, 68, 70})
		{
			values[reference] = -1;
		}
		values[CBuilding::eWordFoundationTerrain] = -1;
		values[CBuilding::eWordBuildingKind] = kind;
		values[CBuilding::eWordSourceRange] = first;
		values[CBuilding::eWordConsumerRange] = second;
		return ParameterDatabase.AddRecord(0x62, name, values, 82, "TestModel");
	};
	CBuilding* plant = MakeActive<CBuilding>(define("RangePlant", 1, 2, 4), 0, 20, 20);
	CBuilding* relay = MakeActive<CBuilding>(define("RangeRelay", 5, 3, 0), 0, 60, 20);
	CBuilding* gone = MakeActive<CBuilding>(define("RangeGone", 5, 5, 0), 0, 100, 20);
	i32 index = 0;
	ASSERT_EQ(NextLiveObject(*levelPlayers[0]->GetPowerSourceList(), index), plant) << "the plant is a power source";
	plant->AddLinkedObject(relay);
	plant->AddLinkedObject(gone);
	// The object is linked first and then taken out of the world, so the plant's list still refers
	// to it when the ranges are collected.
	gone->RemoveFromMap(0);
	gone->ClearAttached(); // out of the world
	markers.ToggleRanges();
	ASSERT_EQ(markers.rangeCircles.size(), 2u) << "the plant and its linked relay; the removed one is dropped";
	EXPECT_EQ(markers.rangeCircles[1].centre[0], 60);
	EXPECT_EQ(markers.rangeCircles[1].firstRange, 3u);
	// (60, 23) is 3 cells from the relay, the limit of its range. In the next check (20, 24) is 4
	// from the plant: beyond its first range of 2 but within the second of 4, hence marker 5
	// instead of 4.
	EXPECT_EQ(COrderMarkers::GetCellMarker(60, 23, 0), 4) << "the relay's own range";
	EXPECT_EQ(COrderMarkers::GetCellMarker(20, 24, 0), 5) << "the plant's second range beyond its first";
	EXPECT_EQ(COrderMarkers::GetCellMarker(100, 20, 0), 0);
	EXPECT_EQ(plant->GetLinkedObjects()->Count(), 1) << "the walk dropped the object that left the world";

	// A plant built while the ranges show joins them; once it is gone its disc is erased.
	CBuilding* second = MakeActive<CBuilding>(define("RangeSecond", 1, 2, 0), 0, 100, 40);
	controller.OnBuildingAdded(second);
	ASSERT_EQ(markers.rangeCircles.size(), 3u);
	EXPECT_EQ(COrderMarkers::GetCellMarker(101, 41, 0), 4);
	// The building leaves the world before the controller is told, so the ranges are collected
	// again without it.
	second->RemoveFromMap(0);
	second->ClearAttached();
	controller.OnBuildingRemoved(second);
	EXPECT_EQ(markers.rangeCircles.size(), 2u);
	EXPECT_EQ(COrderMarkers::GetCellMarker(101, 41, 0), 0);
	EXPECT_EQ(COrderMarkers::GetCellMarker(60, 23, 0), 4) << "the others are painted again";
	markers.ToggleRanges();
	EXPECT_EQ(MmCount().first, 0);
	plant->RemoveLinkedObject(relay);
	// With its last link removed the plant has no list at all, so callers must be ready for null
	// and not just for an empty list.
	EXPECT_EQ(plant->GetLinkedObjects(), nullptr);
}

TEST_F(MarkerModesTest, TickRefreshesEveryEleventhOrSixteenthTick)
{
	for (const i32 allUnits : {1, 0})
	{
		markers.allUnitsOrders = allUnits;
		// The request makes the very next tick refresh and reload the countdown, which gives both
		// cases the same starting point.
		markers.RequestRefresh();
		markers.Tick();
		EXPECT_EQ(markers.refreshCountdown, allUnits ? 10 : 15);
		i32 ticks = 1;
		// The countdown already holds its reload value on entry, so the check for the first tick
		// is what gets the loop started. With 10 it falls to 0 at tick 11 and is reloaded at tick
		// 12, a period of 11; with 15 the reload comes at tick 17.
		while (markers.refreshCountdown != (allUnits ? 10 : 15) || ticks == 1)
		{
			markers.Tick();
			++ticks;
			// Stops the loop if the countdown never returns to its reload value.
			ASSERT_LT(ticks, 40);
		}
		EXPECT_EQ(ticks, allUnits ? 12 : 17);
	}
}

TEST_F(MarkerModesTest, OrderDisplayOfAMixedSelectionFollowsTargetsAndTrimsThem)
{
	GameController = &controller;
	CMovingUnit* own = Unit(tank, 40, 40);
	CMovingUnit* enemy = Unit(tank, 50, 50, 2);
	CMovingUnit* foreign = Unit(tank, 45, 45, 1);
	CBuilding* factory = Building(5);
	// The qualified name calls the base class version directly and bypasses any override in the
	// building class.
	factory->CMapObject::PlaceAtCell(60, 60, 0, 0, 1);
	// Positions count 256 units to a cell, so 64 * 256 is the edge of cell 64.
	factory->destinationPoint = CPosition{static_cast<u16>(64 * 256), static_cast<u16>(66 * 256), 0};
	CBuilding* store = Building(4);
	store->CMapObject::PlaceAtCell(70, 60, 0, 0, 1);
	// The foreign tank has an order too, so its absence from the display is due to its owner and
	// not to an empty queue.
	foreign->commandQueue.Add(new CCommand(7));
	// The tank moves to (44, 41) now, then attacks the enemy and moves on to (46, 47).
	CCommand* move = new CCommand(7);
	move->cellX = 44;
	move->cellY = 41;
	own->currentCommand = move;
	CCommand* attack = new CCommand(8);
	attack->SetTarget(enemy);
	CCommand* moveOn = new CCommand(7);
	moveOn->cellX = 46;
	moveOn->cellY = 47;
	// The move is held twice, as the current command and in the queue, so it needs a second
	// reference. The other two commands are in the queue alone and keep the one they were created
	// with.
	move->AddRef();
	own->commandQueue.Add(move);
	own->commandQueue.Add(attack);
	own->commandQueue.Add(moveOn);
	own->queuePosition = 0;
	Select({own, foreign, factory, store});

	markers.RebuildOrderEntries();
	ASSERT_EQ(markers.orderEntries.size(), 2u) << "the own tank and the factory; not the foreign tank or the store";
	EXPECT_EQ(COrderMarkers::GetCellMarker(44, 41, 0), 10) << "the current move";
	EXPECT_EQ(COrderMarkers::GetCellMarker(50, 50, 0), 30) << "the queued attack's target";
	EXPECT_EQ(COrderMarkers::GetCellMarker(46, 47, 0), 10) << "the queued move";
	EXPECT_EQ(COrderMarkers::GetCellMarker(64, 66, 0), 15) << "the factory's destination";
	EXPECT_EQ(MmCount().first, 4);

	// Update: the target moves, the destination moves, then the target dies.
	enemy->CMapObject::PlaceAtCell(52, 50, 0, 0, 1);
	factory->destinationPoint = CPosition{static_cast<u16>(65 * 256), static_cast<u16>(66 * 256), 0};
	const i32 moved = markers.UpdateOrderEntries();
	// The answer is a code and not a number of changes: two things moved here and it is 3, and 0
	// means that nothing did. It is handed to AfterOrderChanges before the cells are checked.
	EXPECT_EQ(moved, 3);
	markers.AfterOrderChanges(moved);
	EXPECT_EQ(COrderMarkers::GetCellMarker(50, 50, 0), 0);
	EXPECT_EQ(COrderMarkers::GetCellMarker(52, 50, 0), 30) << "the marker follows its object";
	EXPECT_EQ(COrderMarkers::GetCellMarker(64, 66, 0), 0);
	EXPECT_EQ(COrderMarkers::GetCellMarker(65, 66, 0), 15);
	EXPECT_EQ(markers.UpdateOrderEntries(), 0) << "nothing changed since";

	// The enemy object stays alive and merely loses its flag, so the entry has to look at the flag
	// and not just for a missing object.
	enemy->flags &= ~CWorldObject::eFlagOnGrid;
	markers.AfterOrderChanges(markers.UpdateOrderEntries());
	EXPECT_EQ(COrderMarkers::GetCellMarker(52, 50, 0), 0) << "a target that left the grid is trimmed";
	EXPECT_EQ(MmCount().first, 3);

	// The unit takes its next command: the markers are made again from the queue.
	own->queuePosition = 2;
	own->currentCommand = moveOn;
	// The new current command gains a reference while the queue keeps its own. The release on the
	// next line gives up only the one that the old current command held; the queue still owns the
	// move.
	moveOn->AddRef();
	move->Release();
	markers.AfterOrderChanges(markers.UpdateOrderEntries());
	EXPECT_EQ(COrderMarkers::GetCellMarker(44, 41, 0), 0);
	EXPECT_EQ(COrderMarkers::GetCellMarker(46, 47, 0), 10);
	EXPECT_EQ(MmCount().first, 2);

	// The key toggles: units' orders off keeps the factory; the display off erases everything.
	markers.ToggleUnitOrders();
	EXPECT_EQ(markers.orderEntries.size(), 1u);
	EXPECT_EQ(MmCount().first, 1);
	markers.ToggleUnitOrders();
	EXPECT_EQ(markers.orderEntries.size(), 2u);
	markers.ToggleOrders();
	EXPECT_TRUE(markers.orderEntries.empty());
	EXPECT_EQ(MmCount().first, 0);
	markers.ToggleOrders();
	EXPECT_EQ(MmCount().first, 2);

	// Entries are not saved: after a load the display is made again from the selection.
	markers.Reset();
	EXPECT_EQ(MmCount().first, 0);
	markers.RebuildOrderEntries();
	EXPECT_EQ(MmCount().first, 2);
	// The global points at a member of this fixture, so it must be cleared before the fixture is
	// destroyed.
	GameController = nullptr;
}

TEST_F(MarkerModesTest, TheModesMarkersComeBackOnTopWhenALayerIsRepainted)
{
	for (i32 x = 40; x <= 44; ++x)
		CellWords[CellIndex(x, 40)] |= CellTunnelOpen;
	markers.BeginLine(3, 2);
	(void)markers.TrackCursor(38, 40, 0, 0, 0, -1);
	(void)markers.ClickCell(38, 40, 0);
	// Repainting a layer draws the mode's line again to the remembered cursor cell. That cell has
	// to be set here, as TrackCursor alone is not relied on for it.
	markers.SetCursorCell(46, 40, 0);
	(void)markers.TrackCursor(46, 40, 0, 0, 0, -1);
	ASSERT_EQ(COrderMarkers::GetCellMarker(42, 40, 0), 1);

	// The overlay is painted, then the line at the cursor on top of it; erasing the overlay repaints the line too.
	markers.ToggleTunnelView();
	EXPECT_EQ(COrderMarkers::GetCellMarker(42, 40, 0), 1);
	markers.ToggleTunnelView();
	EXPECT_EQ(COrderMarkers::GetCellMarker(42, 40, 0), 1);

	// A pointer off the ground or off the local player's level leaves the overlay on top.
	for (const CMapPoint cursor : {CMapPoint{0, 0, 0xFFFF}, CMapPoint{200, 40, 0}})
	{
		// A map point marks "off the ground" with 0xFFFF in z, while SetCursorCell expects -1. The
		// other case, column 200, is on level 0 but beyond the map's 128 columns.
		markers.SetCursorCell(cursor.x, cursor.y, cursor.z == 0xFFFF ? -1 : cursor.z);
		markers.ToggleTunnelView();
		EXPECT_EQ(COrderMarkers::GetCellMarker(42, 40, 0), 29) << cursor.x;
		// Turns the overlay off again, so that the next pass starts from the same state and its
		// first toggle turns it on.
		markers.ToggleTunnelView();
	}
	markers.EndMode();
	EXPECT_EQ(MmCount().first, 0);
	for (i32 x = 40; x <= 44; ++x)
		CellWords[CellIndex(x, 40)] &= ~CellTunnelOpen;
}

TEST_F(MarkerModesTest, WorkMarkersShowWhatTransportersMinersAndLinkedUnitsWorkOn)
{
	GameController = &controller;
	const auto mover = [&](const char* name, u32 classId)
	{
		SMoverDefinition kind;
		kind.classId = classId;
		return DefineMover(name, kind);
	};
	const auto at = [](i32 x, i32 y) {
		// The 128 puts x in the middle of the cell while y lies on its edge; both still belong to
		// cell (x, y).
		return CPosition{static_cast<u16>(x * 256 + 128), static_cast<u16>(y * 256), 0};
	};
	CBuilding* refinery = Building(10);
	refinery->CMapObject::PlaceAtCell(90, 90, 0, 0, 1);
	CMovingUnit* enemy = Unit(tank, 70, 30, 2);

	CMiner* miner = MakeActive<CMiner>(mover("WorkMiner", 0x4c00101), 0, 30, 30);
	miner->SetHarvestPoint(34, 30, 0);
	miner->deliveryBuilding.Reset(refinery);
	// Supplies the reference that the pointer set on the line before will give up later. The same
	// pairing follows for the transporter's source and destination.
	refinery->AddRef();
	miner->deliveryPoint = at(36, 32);
	CMiner* minedOut = MakeActive<CMiner>(mover("WorkMiner2", 0x4c00101), 0, 30, 40);
	minedOut->SetHarvestPoint(34, 40, 0);
	CContainerTransporter* carrier = MakeActive<CContainerTransporter>(mover("WorkCarrier", 0x10c00101), 0, 50, 20);
	// Source and destination are the same building at (90, 90) but have points of their own. The
	// markers are expected at those points, which shows that the building's position is not what
	// counts here.
	carrier->source.Reset(refinery);
	refinery->AddRef();
	carrier->sourcePoint = at(50, 30);
	carrier->destination.Reset(refinery);
	refinery->AddRef();
	carrier->destinationPoint = at(52, 30);
	CSupplyTransporter* supplier = MakeActive<CSupplyTransporter>(mover("WorkSupplier", 0x1c00101), 0, 60, 20);
	supplier->SetLinkedObject(enemy);
	CMovingUnit* escort = Unit(tank, 62, 20);
	escort->SetLinkedObject(refinery);
	ResourceLayer[CellIndex(34, 30)] = 5;
	Select({miner, minedOut, carrier, supplier, escort});

	markers.RebuildOrderEntries();
	struct SCell
	{
		i32 x, y, value;
		const char* what;
	};
	const SCell shown[] = {
		{34, 30, 31, "the miner's harvest point"},
		{36, 32, 10, "its delivery building"},
		{34, 40, 0, "a harvest point without resources"},
		{50, 30, 10, "the transporter's source"},
		{52, 30, 10, "its destination"},
		{70, 30, 31, "the supplier's linked object"},
		{90, 90, 30, "another unit's linked object"},
	};
	for (const SCell& c : shown)
		EXPECT_EQ(COrderMarkers::GetCellMarker(c.x, c.y, 0), c.value) << c.what;
	// Entries follow the order of the selection. The second miner has nothing to show yet but
	// keeps an entry with no flags, through which its harvest point can appear later.
	ASSERT_EQ(markers.orderEntries.size(), 5u);
	EXPECT_EQ(markers.orderEntries[0].flags, COrderEntry::eHasFirstWorkPoint | COrderEntry::eHasSecondWorkPoint);
	EXPECT_EQ(markers.orderEntries[1].flags, 0);
	EXPECT_EQ(markers.orderEntries[3].flags, COrderEntry::eHasLinkedObject);

	// The work goes on: the field is mined out, the delivery point and the linked unit move, the source is given up,
	// and the second miner's field gets resources.
	ResourceLayer[CellIndex(34, 30)] = 0;
	miner->deliveryPoint = at(37, 32);
	enemy->CMapObject::PlaceAtCell(72, 30, 0, 0, 1);
	carrier->source.Reset();
	ResourceLayer[CellIndex(34, 40)] = 3;
	const i32 changes = markers.UpdateOrderEntries();
	// Five things changed and the answer is again 3, the same code as for two changes.
	EXPECT_EQ(changes, 3);
	markers.AfterOrderChanges(changes);
	const SCell followed[] = {
		{34, 30, 0, "the mined-out harvest point is erased"},
		{36, 32, 0, "the old delivery cell is cleared"},
		{37, 32, 10, "the new one painted"},
		{70, 30, 0, "the linked object's old cell is cleared"},
		{72, 30, 31, "the marker follows it"},
		{50, 30, 0, "the given-up source is erased"},
		{52, 30, 10, "the destination stays"},
		{34, 40, 31, "the second miner's harvest point appears"},
	};
	for (const SCell& c : followed)
		EXPECT_EQ(COrderMarkers::GetCellMarker(c.x, c.y, 0), c.value) << c.what;
	// The harvest point's flag has gone and the delivery flag stayed, so the two work points of an
	// entry come and go independently. The transporter's entry below loses its source in the same
	// way.
	EXPECT_EQ(markers.orderEntries[0].flags, COrderEntry::eHasSecondWorkPoint);
	EXPECT_EQ(markers.orderEntries[2].flags, COrderEntry::eHasSecondWorkPoint);
	EXPECT_EQ(markers.UpdateOrderEntries(), 0) << "nothing changed since";

	// With the all-units flag off no work markers are shown.
	markers.ToggleUnitOrders();
	EXPECT_EQ(MmCount().first, 0);
	markers.ToggleUnitOrders();
	// Turning the display off erases the markers before the links and resources behind them are
	// taken away.
	markers.ToggleOrders();
	ResourceLayer[CellIndex(34, 40)] = 0;
	supplier->SetLinkedObject(nullptr);
	escort->SetLinkedObject(nullptr);
}

TEST_F(MarkerModesTest, ASideThreePlayerSeesItsConstructionOrders)
{
	GameController = &controller;
	CLevelPlayer* local = levelPlayers[0];
	CPlayer* player = local->player;
	ASSERT_NE(player, nullptr);
	const i32 factory = DefineBuilding("OrderedFactory", 5);
	const i32 tower = DefineBuilding("OrderedTower", 27);
	const auto order = [&](CPlayerOrderArray& list, i32 definition, i32 x, i32 y, i32 direction)
	{
		CCommand* command = new CCommand(292);
		// The command carries the site in its first cell, the direction in the x of its second
		// cell and the building definition in its value. Cells are stored in one byte.
		command->cellX = static_cast<u8>(x);
		command->cellY = static_cast<u8>(y);
		command->cell2X = static_cast<u8>(direction);
		command->value = definition;
		list.Add(CPlayerOrder(command, local, nullptr, -1, -1, -1, -1, 1));
		// The order in the list keeps its own reference, so the one from creation is given up
		// here.
		command->Release();
	};
	local->side = 1;
	markers.RebuildOrderEntries();
	EXPECT_TRUE(markers.orderEntries.empty()) << "only side 3 orders buildings by air";

	local->side = 3;
	order(player->waitingOrders, tower, 40, 50, 0);
	order(player->deliveringOrders, tower, 44, 50, 0);
	order(player->waitingOrders, factory, 60, 60, 1);
	CellWords[CellIndex(40, 50)] |= 1u << 12; // the first tower's cell is taken
	markers.RebuildOrderEntries();
	// Nothing is selected: a single entry gathers the player's orders from both the waiting and
	// the delivering list.
	ASSERT_EQ(markers.orderEntries.size(), 1u);
	EXPECT_EQ(markers.orderEntries[0].kind, 0);
	ASSERT_EQ(markers.orderEntries[0].markers.size(), 3u);
	EXPECT_EQ(COrderMarkers::GetCellMarker(40, 50, 0), 21) << "a waiting tower on a taken cell";
	EXPECT_EQ(COrderMarkers::GetCellMarker(44, 50, 0), 20) << "a delivering tower";
	// Index 1 is the factory's marker because the waiting orders, tower then factory, come before
	// the delivering one.
	EXPECT_EQ(markers.orderEntries[0].markers[1].kind, COrderMarker::eBuilding);
	EXPECT_NE(COrderMarkers::GetCellMarker(60, 60, 0), 0) << "the factory's footprint";

	// The factory's order goes and two towers are ordered: the markers follow at the next refresh.
	player->waitingOrders.SetSize(1, -1, 1);
	order(player->waitingOrders, tower, 48, 50, 0);
	order(player->waitingOrders, tower, 52, 50, 0);
	const i32 changes = markers.UpdateOrderEntries();
	EXPECT_EQ(changes, 3);
	markers.AfterOrderChanges(changes);
	EXPECT_EQ(markers.orderEntries[0].markers.size(), 4u);
	EXPECT_EQ(COrderMarkers::GetCellMarker(60, 60, 0), 0) << "the factory's order is gone";
	EXPECT_EQ(COrderMarkers::GetCellMarker(48, 50, 0), 20);
	EXPECT_EQ(markers.UpdateOrderEntries(), 0) << "the same number of orders is not compared again";

	// Another local player takes the entry away.
	markers.SetLocalPlayer(levelPlayers[1]);
	EXPECT_TRUE(markers.orderEntries.empty());
	EXPECT_EQ(MmCount().first, 0);
	markers.SetLocalPlayer(local);
	CellWords[CellIndex(40, 50)] &= ~(1u << 12);
	// The orders refer to the level player, so both lists are emptied before the teardown deletes
	// it.
	player->waitingOrders.SetSize(0, -1, 1);
	player->deliveringOrders.SetSize(0, -1, 1);
	local->side = 1;
}
