/*
 * Drives the game controller with made-up clicks, drags, double clicks and minimap orders, and
 * checks what comes out: the queued orders, the selection, the input mode, the feedback style and
 * the cursor code. A left click is judged through the controller's click table, which depends on
 * the selection and on the input mode. Tests that set inputMode, pendingCommandKind and targetRow
 * by hand therefore call UpdateClickTable afterwards and click only then. Orders pile up in the
 * queue of level player 0, so loops that count orders empty that queue at the start of a pass. One
 * tank of the local player at cell (40, 40) is made afresh for each test.
 */
#include "controller/ConsoleLines.h"
#include "controller/MouseFixture.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
class MouseInputTest : public CMouseWorldTest
{
protected:
	CMovingUnit* tank = nullptr;

	void SetUp() override
	{
		CMouseWorldTest::SetUp();
		// The qualified name is needed because the member tank of this class hides the inherited
		// one, which names the unit definition.
		tank = Unit(CMoveWorldTest::tank, 40, 40);
	}
};

TEST_F(MouseInputTest, GroundClickMovesTheSelectionOnTheLayerOfTheView)
{
	Select({tank});
	CellWords[CellIndex(60, 61)] |= 1u << 19; // a dug tunnel cell below the target
	// The same cell is clicked in both passes, so the layer of the order can only follow
	// tunnelView: 0 gives layer 0 and 1 gives layer 1.
	for (i32 tunnel : {0, 1})
	{
		levelPlayers[0]->orderQueue.SetSize(0, -1, 1);
		// Reset so that the 33 expected below must come from the click of this pass and not from
		// the one before.
		controller.feedbackStyle = 0;
		controller.mouseView.tunnelView = tunnel;
		Click(60, 61);
		const std::vector<SQueuedClick> orders = Orders();
		// An ASSERT, because the lines below read orders[0], which does not exist in an empty
		// list.
		ASSERT_EQ(orders.size(), 1u) << "tunnel view " << tunnel;
		EXPECT_EQ(orders[0].kind, 7);
		EXPECT_EQ(orders[0].x, 60);
		EXPECT_EQ(orders[0].y, 61);
		EXPECT_EQ(orders[0].layer, tunnel);
		EXPECT_EQ(orders[0].target, nullptr);
		EXPECT_EQ(orders[0].units, std::vector<CWorldObject*>{tank});
		EXPECT_EQ(controller.feedbackStyle, 33u);
	}
}

TEST_F(MouseInputTest, ACommandIsNotIssuedOnALevelItsLayerRuleForbids)
{
	// Set harvest point (kind 13, row 4) may only be given on the surface; one target click ends mode 2 either way.
	Select({tank});
	CellWords[CellIndex(60, 60)] |= 1u << 19;
	// The forbidden pass runs first. The mode fields are written again in each pass because the
	// click ends mode 2 even when no order is issued.
	for (i32 tunnel : {1, 0})
	{
		levelPlayers[0]->orderQueue.SetSize(0, -1, 1);
		controller.feedbackStyle = 0;
		controller.inputMode = 2;
		controller.pendingCommandKind = 13;
		controller.targetRow = 4;
		// Must follow the three fields above, or the table would still be that of the selection.
		// The layer of the view is set only after this call, so the refusal has to show at the
		// click.
		controller.UpdateClickTable();
		controller.mouseView.tunnelView = tunnel;
		Click(60, 60);
		EXPECT_EQ(Orders().size(), tunnel ? 0u : 1u);
		// Staying at 0 shows that the forbidden click gave no order feedback at all, besides
		// queuing nothing.
		EXPECT_EQ(controller.feedbackStyle, tunnel ? 0u : 35u);
		EXPECT_EQ(controller.inputMode, 0);
		EXPECT_EQ(controller.pendingCommandKind, 2);
		EXPECT_EQ(controller.clickTable.entries[0], CClickTable::eRowMove) << "the table of the selection is back";
	}
}

TEST_F(MouseInputTest, ClicksWithinTheLevelBorderAreRefused)
{
	// The level is cells 0..127 with a border of 16: 16 and 111 are the last border cells, 17 and 110 the first
	// cells judged by their class.
	Select({tank});
	// Each edge is tested from both sides. The far edge lies at 127 - 16 = 111, so 111 is refused
	// and 110 is not, just as 16 is refused and 17 is not.
	const struct
	{
		i32 x, y;
		bool refused;
	} cases[] = {{16, 60, true},  {111, 60, true},  {60, 16, true},  {60, 111, true}, {0, 0, true},
				 {17, 60, false}, {110, 60, false}, {60, 17, false}, {60, 110, false}};
	for (const auto& c : cases)
	{
		levelPlayers[0]->orderQueue.SetSize(0, -1, 1);
		// The row and the click are checked apart: first the judgement of the cell, then that the
		// click obeys it.
		EXPECT_EQ(controller.GetGroundClickRow(c.x, c.y) == CClickTable::eRowRefused, c.refused) << c.x << "," << c.y;
		Click(c.x, c.y);
		EXPECT_EQ(Orders().size(), c.refused ? 0u : 1u) << c.x << "," << c.y;
	}
	// A click beyond the level's cells does nothing at all.
	Click(200, 60);
	// The one order left is that of the last case, (60, 110), since the queue was not emptied
	// after it. A count of 1 thus means that the click at x = 200 added nothing.
	EXPECT_EQ(Orders().size(), 1u);
}

TEST_F(MouseInputTest, FoggedGroundIsAMoveWhereverTheSelectionCanMove)
{
	// Only the low four bits, the ground class, are replaced; the other bits of the cell word stay
	// as they were.
	CellWords[CellIndex(60, 60)] = (CellWords[CellIndex(60, 60)] & ~0xFu) | 11; // rock: refused when seen
	// Even on rock the answer is the nothing row and not the refused row: an empty selection is
	// decided before the ground is looked at.
	EXPECT_EQ(controller.GetGroundClickRow(60, 60), CClickTable::eRowNothing) << "nothing selected";
	Select({tank});
	EXPECT_EQ(controller.GetGroundClickRow(60, 60), CClickTable::eRowRefused);
	// The fog bit alone turns the refusal into a move, although the cell is still rock: a player
	// is not told what he cannot see.
	FogPlane[BlockIndexOfCell(60, 60)] = levelPlayers[0]->ownBit;
	EXPECT_EQ(controller.GetGroundClickRow(60, 60), CClickTable::eRowMove);
	// A plain assignment, so the bit of player 0 goes away as that of player 1 is set. Rock is
	// then seen and refused again.
	FogPlane[BlockIndexOfCell(60, 60)] = levelPlayers[1]->ownBit; // hidden from another player only
	EXPECT_EQ(controller.GetGroundClickRow(60, 60), CClickTable::eRowRefused);
}

TEST_F(MouseInputTest, ObjectClicksSelectWithTheModifierKeys)
{
	CMovingUnit* second = Unit(CMoveWorldTest::tank, 42, 40);
	CMovingUnit* enemy = Unit(CMoveWorldTest::tank, 44, 40, 2);
	// With nothing of ours selected a ground click does nothing and a unit click selects.
	Click(60, 60);
	EXPECT_TRUE(Orders().empty());
	// A foreign unit can be selected by a plain click as long as no own unit is selected.
	Click(44, 40, enemy);
	EXPECT_EQ(Selected(), std::vector<CWorldObject*>{enemy});
	EXPECT_EQ(controller.feedbackStyle, 32u);
	Click(40, 40, tank);
	EXPECT_EQ(Selected(), std::vector<CWorldObject*>{tank}) << "a plain click replaces the selection";
	HoldKey(0x1D);
	Click(42, 40, second);
	// The inner parentheses keep the macro from taking the comma in the braces as the end of its
	// argument.
	EXPECT_EQ(Selected(), (std::vector<CWorldObject*>{tank, second})) << "Control adds";
	// Control is released before Alt is held, otherwise the next click would see both modifiers.
	KeyboardState[0x1D] = 0;
	HoldKey(0xB8);
	Click(40, 40, tank);
	EXPECT_EQ(Selected(), std::vector<CWorldObject*>{second}) << "Alt removes";
	EXPECT_FALSE(tank->IsSelected());
	EXPECT_TRUE(second->IsSelected());
	// The queue is not emptied anywhere in this test, so this covers every click above, including
	// the first one on bare ground.
	EXPECT_TRUE(Orders().empty());
}

TEST_F(MouseInputTest, AnArmedSelectionAttacksAnEnemyItClicks)
{
	CMovingUnit* enemy = Unit(CMoveWorldTest::tank, 44, 45, 2);
	// Set before Select, so that the selection is already armed when the controller first looks at
	// it.
	tank->roleFlags |= CActive::eRoleArmed;
	Select({tank});
	Click(44, 45, enemy);
	std::vector<SQueuedClick> orders = Orders();
	ASSERT_EQ(orders.size(), 1u);
	EXPECT_EQ(orders[0].kind, 8);
	EXPECT_EQ(orders[0].target, enemy);
	EXPECT_EQ(orders[0].x, 44);
	EXPECT_EQ(orders[0].y, 45);
	EXPECT_EQ(orders[0].layer, 0);
	EXPECT_EQ(controller.feedbackStyle, 34u);
	// A foreign selection takes no orders.
	levelPlayers[0]->orderQueue.SetSize(0, -1, 1);
	controller.ClearSelection(nullptr);
	// The own tank is selected as well, so a single foreign member is enough to block orders.
	// Neither the ground click nor the click on the tank may queue one.
	Select({enemy, tank});
	Click(60, 60);
	Click(40, 40, tank);
	EXPECT_TRUE(Orders().empty());
}

TEST_F(MouseInputTest, DraggingSelectsInTheRectangleAndReturnsToMode0)
{
	Select({tank});
	HoldKey(0x9D);
	controller.OnLeftDown(At(10, 12), 0);
	controller.OnLeftDrag(At(10, 12), At(14, 15), 0);
	EXPECT_EQ(controller.inputMode, 1);
	EXPECT_EQ(controller.dragModifier, 1);
	// During a drag the whole table holds the select row, so nothing under the pointer can be read
	// as an order.
	for (i32 entry : controller.clickTable.entries)
	{
		EXPECT_EQ(entry, CClickTable::eRowSelect);
	}
	EXPECT_EQ(controller.dragCornerA.x, 10);
	EXPECT_EQ(controller.dragCornerA.y, 12);
	EXPECT_EQ(controller.dragCornerB.x, 14);
	EXPECT_EQ(controller.dragCornerB.y, 15);
	EXPECT_EQ(controller.orderMarkers.dragRectShown, 1);
	controller.OnLeftUp(At(14, 15), 0);
	EXPECT_EQ(controller.inputMode, 0);
	// A first coordinate of -1 means that no drag start is remembered; the release must restore
	// it.
	EXPECT_EQ(controller.dragStartCell[0], -1);
	EXPECT_EQ(controller.orderMarkers.dragRectShown, 0);
	EXPECT_TRUE(Orders().empty()) << "a drag is no click";
	// A drag does not start while the right button is held.
	controller.mouseView.buttons = 2;
	controller.OnLeftDrag(At(10, 12), At(14, 15), 0);
	EXPECT_EQ(controller.inputMode, 0);
}

// The units a rectangle selected take the next ground click as a move: the drag's table (every entry the select row)
// does not outlive the drag.
TEST_F(MouseInputTest, ARectanglesSelectionTakesTheNextGroundClickAsAMove)
{
	// The corners (38, 38) and (42, 42) enclose the tank at (40, 40). Nothing is selected
	// beforehand, so the drag alone must put the tank into the selection.
	controller.OnLeftDown(At(38, 38), 0);
	controller.OnLeftDrag(At(38, 38), At(42, 42), 0);
	controller.OnLeftUp(At(42, 42), 0);
	ASSERT_EQ(controller.inputMode, 0);
	ASSERT_TRUE(tank->IsSelected());
	Click(60, 61);
	const std::vector<SQueuedClick> orders = Orders();
	ASSERT_EQ(orders.size(), 1u);
	EXPECT_EQ(orders[0].x, 60);
	EXPECT_EQ(orders[0].y, 61);
	EXPECT_EQ(orders[0].units, std::vector<CWorldObject*>{tank});
}

/** The cells of layer 0 whose marker is @p value. */
std::vector<std::pair<i32, i32>> MarkedCells(i32 value)
{
	std::vector<std::pair<i32, i32>> cells;
	// Cells are collected row by row, y outside and x inside. The expected lists must be in the
	// same order, because comparing vectors is sensitive to it.
	for (i32 y = 0; y < GridSize; ++y)
	{
		for (i32 x = 0; x < GridSize; ++x)
		{
			if (COrderMarkers::GetCellMarker(x, y, 0) == value)
			{
				cells.emplace_back(x, y);
			}
		}
	}
	return cells;
}

TEST_F(MouseInputTest, TheDragAreaIsPaintedOnTheGroundAndFollowsThePointer)
{
	controller.orderMarkers.SetLocalPlayer(controller.localPlayer);
	SetProjectedSelectionOption(0);
	HoldKey(0x9D); // adding: marker 2
	controller.OnLeftDown(At(10, 12), 0);
	controller.OnLeftDrag(At(10, 12), At(14, 15), 0);
	std::vector<std::pair<i32, i32>> expected;
	// Both corners belong to the area: x 10 to 14 and y 12 to 15 make 5 * 4 = 20 cells.
	for (i32 y = 12; y <= 15; ++y)
	{
		for (i32 x = 10; x <= 14; ++x)
		{
			expected.emplace_back(x, y);
		}
	}
	EXPECT_EQ(MarkedCells(2), expected);
	// Back towards the start: the cells left behind are cleared.
	controller.OnLeftDrag(At(10, 12), At(8, 13), 0);
	// The pointer is now left of the start, so the x range runs from 8 to 10 and y from 12 to 13,
	// which makes 3 * 2 = 6 cells. Columns 11 to 14 and rows 14 and 15 of the earlier area must be
	// gone.
	EXPECT_EQ(MarkedCells(2),
			  (std::vector<std::pair<i32, i32>>{{8, 12}, {9, 12}, {10, 12}, {8, 13}, {9, 13}, {10, 13}}));
	controller.OnLeftUp(At(8, 13), 0);
	EXPECT_TRUE(MarkedCells(2).empty());

	// The projected form: the rectangle with the drag's diagonal turned to the view, inside the map.
	SetProjectedSelectionOption(1);
	std::memset(KeyboardState, 0, sizeof(KeyboardState)); // replacing: marker 1
	controller.mouseView.heading = 32;
	controller.OnLeftDown(At(20, 20), 0);
	controller.OnLeftDrag(At(20, 20), At(30, 30), 0);
	const std::vector<std::pair<i32, i32>> turned = MarkedCells(1);
	// The start and the pointer are the ends of the diagonal, so both cells stay marked however
	// the rectangle is turned.
	EXPECT_NE(std::find(turned.begin(), turned.end(), std::make_pair(20, 20)), turned.end());
	EXPECT_NE(std::find(turned.begin(), turned.end(), std::make_pair(30, 30)), turned.end());
	// Corners 20 and 30 included, the unturned rectangle would have 11 cells a side, 121 in all.
	EXPECT_NE(turned.size(), 11u * 11u) << "not the cell rectangle between the corners";
	const CLevelMap* map = controller.localPlayer->GetLevelMap();
	ASSERT_NE(map, nullptr);
	for (const auto& [x, y] : turned)
	{
		// The map's bounds are half open: x0 and y0 still belong to it, x1 and y1 do not.
		EXPECT_TRUE(x >= map->x0 && x < map->x1 && y >= map->y0 && y < map->y1) << x << "," << y;
	}
	controller.OnLeftUp(At(30, 30), 0);
	EXPECT_TRUE(MarkedCells(1).empty());
	// The option outlives the controller's drag, so it is put back to the plain form used at the
	// start.
	SetProjectedSelectionOption(0);
}

TEST_F(MouseInputTest, Mode3IssuesOnEveryClickUntilTheRightButton)
{
	Select({tank});
	controller.inputMode = 3;
	controller.pendingCommandKind = 12; // patrol, row 14
	controller.targetRow = 14;
	controller.UpdateClickTable();
	Click(50, 50);
	// No field is set again between the two clicks: unlike mode 2, mode 3 keeps its kind and its
	// table after an order.
	Click(52, 53);
	const std::vector<SQueuedClick> orders = Orders();
	ASSERT_EQ(orders.size(), 2u);
	EXPECT_EQ(orders[1].kind, 12);
	EXPECT_EQ(orders[1].x, 52);
	EXPECT_EQ(controller.inputMode, 3);
	controller.OnRightDown();
	controller.OnRightClick();
	EXPECT_EQ(controller.inputMode, 0);
	EXPECT_EQ(controller.pendingCommandKind, 2);
	EXPECT_EQ(controller.clickTable.entries[0], CClickTable::eRowMove);
	EXPECT_EQ(Selected(), std::vector<CWorldObject*>{tank}) << "the first right click only ends the mode";
	// The same pair of calls does something else now: with no mode left to end, the right click
	// clears the selection.
	controller.OnRightDown();
	controller.OnRightClick();
	EXPECT_TRUE(Selected().empty());
}

TEST_F(MouseInputTest, Mode4PlacesWhenTheMarkersAcceptTheCell)
{
	Select({tank});
	controller.orderMarkers.BeginMode(1);
	controller.inputMode = 4;
	controller.pendingCommandKind = 251;
	controller.targetRow = 28;
	controller.placementAllowed = 0;
	controller.UpdateClickTable();
	Click(60, 60);
	EXPECT_TRUE(Orders().empty()) << "placement not allowed yet: every entry refuses";
	// Moving the pointer is what has the markers judge the cell. It sets placementAllowed, and the
	// table then holds the target row 28 in place of refusals.
	controller.OnMouseMove(At(60, 60), 0);
	EXPECT_EQ(controller.placementAllowed, 1u);
	EXPECT_EQ(controller.clickTable.entries[0], 28);
	Click(16, 60);
	EXPECT_TRUE(Orders().empty()) << "the border is refused";
	// A refused click leaves the placement running so that the player can try another cell,
	// whereas in mode 2 a refused click ends the mode.
	EXPECT_EQ(controller.inputMode, 4);
	Click(60, 60);
	const std::vector<SQueuedClick> orders = Orders();
	ASSERT_EQ(orders.size(), 1u);
	EXPECT_EQ(orders[0].kind, 251);
	EXPECT_EQ(orders[0].x, 60);
	EXPECT_EQ(orders[0].y, 60);
	EXPECT_EQ(controller.inputMode, 0);
	EXPECT_EQ(controller.pendingCommandKind, 2);
	EXPECT_EQ(controller.feedbackStyle, 35u);
	EXPECT_EQ(controller.orderMarkers.refreshCountdown, 0);
}

TEST_F(MouseInputTest, PlacedCommandsCarryTheirPointsAndTheirBuilding)
{
	Select({tank});
	// Answers null for an empty queue, where count - 1 would not be a usable index. The queue is
	// never emptied in this test, so the newest entry is the one to look at.
	const auto lastCommand = [&]() -> const CCommand*
	{
		const auto& queue = levelPlayers[0]->orderQueue;
		return queue.count ? queue[queue.count - 1].command : nullptr;
	};
	// A wall button starts the line mode; two clicks give the command both ends.
	CCommandButton wall;
	wall.kind = 29;
	controller.ExecuteCommandButton(wall, -1);
	EXPECT_EQ(controller.orderMarkers.modeType, 1);
	EXPECT_EQ(controller.markerStyle, 1);
	// Each end needs its own pointer move before the click, since the move is what judges the
	// cell.
	controller.OnMouseMove(At(50, 60), 0);
	Click(50, 60);
	EXPECT_TRUE(Orders().empty()) << "the first end only";
	controller.OnMouseMove(At(54, 62), 0);
	Click(54, 62);
	const CCommand* line = lastCommand();
	ASSERT_NE(line, nullptr);
	EXPECT_EQ(line->kind, 29);
	EXPECT_EQ((std::vector<i32>{line->cellX, line->cellY, line->cell2X, line->cell2Y}),
			  (std::vector<i32>{50, 60, 54, 62}));
	EXPECT_FALSE(controller.orderMarkers.IsModeOn());

	// A building for the builder: the placement's cell, direction and definition.
	const i32 definition = DefineBuilding("PlacedStore", 4);
	controller.BeginBuilderPlacement(definition);
	controller.orderMarkers.RotatePlacement();
	controller.OnMouseMove(At(70, 70), 0);
	// The test world's bare ground gives the store no site: the placement is taken as accepted.
	controller.orderMarkers.lastResult = 1;
	// Written after OnMouseMove, which sets this field itself and would overwrite it. The table is
	// rebuilt next because it was made from the earlier value.
	controller.placementAllowed = 1;
	controller.UpdateClickTable();
	Click(70, 70);
	const CCommand* build = lastCommand();
	ASSERT_NE(build, nullptr);
	// The wall order is still in the queue, so a pointer that is not null proves little; the kind
	// shows that a new order arrived.
	EXPECT_EQ(build->kind, 28);
	// The third value is the direction, carried in cell2X: one RotatePlacement call makes it 1.
	EXPECT_EQ((std::vector<i32>{build->cellX, build->cellY, build->cell2X, build->definitionId1}),
			  (std::vector<i32>{70, 70, 1, definition}));
}

TEST_F(MouseInputTest, LeavingTheInputModeKeepsABuildingPlacement)
{
	const struct
	{
		i32 pendingKind;
		i32 alsoPlacement;
		u8 modeAfter;
	} cases[] = {{292, 0, 4}, {293, 0, 4}, {292, 1, 0}, {251, 0, 0}};
	for (const auto& c : cases)
	{
		// The placement is begun anew in each case, because cases with modeAfter 0 switch it off.
		controller.orderMarkers.BeginMode(1);
		controller.inputMode = 4;
		controller.pendingCommandKind = c.pendingKind;
		controller.LeaveInputMode(c.alsoPlacement);
		EXPECT_EQ(controller.inputMode, c.modeAfter) << c.pendingKind << " " << c.alsoPlacement;
		EXPECT_EQ(controller.orderMarkers.IsModeOn(), c.modeAfter == 4 ? 1 : 0);
		// A kept placement keeps its kind as well, such as 292; a mode that was left falls back to
		// kind 2.
		EXPECT_EQ(controller.pendingCommandKind, c.modeAfter == 4 ? c.pendingKind : 2);
		// Reset in every case, even where the placement itself is kept.
		EXPECT_EQ(controller.lastSelectionGroup, -1);
	}
	// Escape ends it all the same.
	controller.orderMarkers.BeginMode(1);
	controller.inputMode = 4;
	controller.pendingCommandKind = 292;
	controller.CancelOrDeselect();
	EXPECT_EQ(controller.inputMode, 0);
	EXPECT_EQ(controller.orderMarkers.IsModeOn(), 0);
}

TEST_F(MouseInputTest, CursorCodeCarriesFeedbackRowAndSelection)
{
	CMovingUnit* second = Unit(CMoveWorldTest::tank, 42, 40);
	EXPECT_EQ(controller.GetCellCursor(60, 60), 4u) << "row 0, nothing selected";
	Select({tank});
	controller.feedbackStyle = 33;
	// The code is packed by bytes: the feedback style 33 sits in the top byte and the cursor 10 in
	// the lowest.
	EXPECT_EQ(controller.GetCellCursor(60, 60), (33u << 24) + 10u) << "row 8 for one unit";
	Select({second});
	EXPECT_EQ(controller.GetCellCursor(60, 60), (33u << 24) + 10u + (30u << 8));
	// Over the border only the lowest byte changes, from 10 to 25; the feedback and the 30 in the
	// second byte stay.
	EXPECT_EQ(controller.GetCellCursor(16, 60), (33u << 24) + 25u + (30u << 8)) << "the refused cursor";
	controller.panelToggleMode = 1;
	// 0x1C00 is 28 in the second byte, so the 30 that was there moves up to the third.
	EXPECT_EQ(controller.GetCellCursor(60, 60), (33u << 24) + 10u + 0x1C00u + (30u << 16));
}
TEST_F(MouseInputTest, DoubleClickNeedsAnOwnSelectableUnit)
{
	CMovingUnit* enemy = Unit(CMoveWorldTest::tank, 44, 40, 2);
	CBuilding* building = Building(1);
	const struct
	{
		CWorldObject* object;
		i32 handled;
	} cases[] = {{tank, 1}, {enemy, 0}, {building, 0}, {nullptr, 0}};
	for (const auto& c : cases)
	{
		// Mode and kind are set in each case, as a handled double click resets the mode.
		controller.inputMode = 2;
		controller.pendingCommandKind = 9;
		// The unit comes from the view's object and not from the point: every case passes cell
		// (44, 40), yet the tank at (40, 40) is handled.
		controller.mouseView.object = c.object;
		EXPECT_EQ(controller.OnLeftDoubleClick(At(44, 40), 0), c.handled);
		EXPECT_EQ(controller.inputMode, c.handled ? 0 : 2) << "only a handled double click leaves the mode";
	}
	controller.mouseView.object = nullptr;
}

TEST_F(MouseInputTest, MinimapOrderMovesOnlyWhenTheSelectionOffersMove)
{
	Select({tank});
	controller.mouseView.tunnelView = 1;
	// A selected tank is not enough: without a button of kind 7 among commandButtons the call
	// answers 0 and queues nothing.
	EXPECT_EQ(controller.OnMinimapOrder(At(70, 71, 0), 0), 0);
	EXPECT_TRUE(Orders().empty());
	CCommandButton move;
	move.kind = 7;
	controller.commandButtons.Add(move);
	EXPECT_EQ(controller.OnMinimapOrder(At(70, 71, 0), 0), 1);
	const std::vector<SQueuedClick> orders = Orders();
	ASSERT_EQ(orders.size(), 1u);
	EXPECT_EQ(orders[0].kind, 7);
	EXPECT_EQ(orders[0].x, 70);
	EXPECT_EQ(orders[0].y, 71);
	// The layer is 1 from tunnelView, although At was given 0 as its third argument.
	EXPECT_EQ(orders[0].layer, 1) << "the layer of the view";
	EXPECT_EQ(orders[0].units, std::vector<CWorldObject*>{tank});
}
} // namespace
