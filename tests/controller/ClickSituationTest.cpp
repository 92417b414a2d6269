/*
 * Checks how a click on the map is turned into a row of the controller's click table. Ground
 * cells, units and buildings are each set up by hand, and the row query is compared with the
 * situation expected for them. For those tests the table is overwritten with its own indices; the
 * last test instead reads the rows the selection itself puts there. Both use the same table, so
 * numbering has to come after any change of selection.
 */
#include "controller/MouseFixture.h"

#include <functional>
#include <string>

namespace
{
class ClickSituationTest : public CMouseWorldTest
{
protected:
	/** Makes the click table answer each situation's own number, so that a row query tells the situation. */
	void NumberTheSituations()
	{
		for (i32 i = 0; i < CClickTable::EntryCount; ++i)
		{
			controller.clickTable.entries[i] = i;
		}
	}
};

TEST_F(ClickSituationTest, GroundCellsFallIntoTheirSituation)
{
	const struct
	{
		u32 cellClass;
		u8 resources;
		bool tunnel;
		bool dug;
		i32 situation;
	} cases[] = {
		{0, 0, false, false, 0},  {4, 0, false, false, 0},  {7, 0, false, false, 0},  {3, 9, false, false, 5},
		{5, 0, false, false, 1},  {11, 0, false, false, 1}, {15, 0, false, false, 1}, {6, 0, false, false, 2},
		{8, 0, false, false, 3},  {10, 0, false, false, 3}, {9, 0, false, false, 4},  {13, 0, false, false, 1},
		{14, 0, false, false, 1}, {9, 5, true, true, 0},    {0, 5, true, false, 1},
	};
	for (const auto& c : cases)
	{
		NumberTheSituations();
		// The cell class sits in the low bits and bit 19 marks a dug cell, so class 9 dug is
		// 0x80009. In the tunnel view only that bit decides: the dug class 9 cell gives situation
		// 0 and the undug class 0 cell gives 1, although both hold 5 resources.
		CellWords[CellIndex(60, 60)] = c.cellClass | (c.dug ? 1u << 19 : 0u);
		ResourceLayer[CellIndex(60, 60)] = c.resources;
		controller.mouseView.tunnelView = c.tunnel ? 1 : 0;
		// Classes 13 and 14 are always refused: row 1, which is also situation 1's number here.
		EXPECT_EQ(controller.GetGroundClickRow(60, 60), c.situation)
			<< "class " << c.cellClass << (c.tunnel ? " tunnel" : "") << (c.dug ? " dug" : "");
	}
}

TEST_F(ClickSituationTest, ObjectsFallIntoTheirSituation)
{
	// Player 0 is the local player; 1 its ally, 2 the enemy, 3 neutral.
	const auto damaged = [](CActive* object) { object->hitPoints = 10; };
	const auto disabled = [](CActive* object) { object->flags |= CWorldObject::eFlagDisabled; };
	const auto none = [](CActive*) {};
	const struct
	{
		std::string what;
		// A function rather than a ready object, so that each object comes into being in its own
		// turn of the loop, after the table is numbered.
		std::function<CActive*()> make;
		std::function<void(CActive*)> change;
		i32 situation;
	} cases[] = {
		{"own tank", [&] { return Unit(tank, 50, 50); }, none, 6},
		{"allied tank", [&] { return Unit(tank, 50, 51, 1); }, none, 6},
		{"damaged own tank", [&] { return Unit(tank, 50, 52); }, damaged, 7},
		{"damaged own boat", [&] { return MakeActive<CMovingUnit>(boat, 0, 0, 0, 0, false); }, damaged, 8},
		{"neutral tank", [&] { return Unit(tank, 50, 53, 3); }, none, 9},
		{"enemy tank", [&] { return Unit(tank, 50, 54, 2); }, none, 10},
		{"disabled enemy tank", [&] { return Unit(tank, 50, 55, 2); }, disabled, 11},
		{"disabled enemy boat", [&] { return MakeActive<CMovingUnit>(boat, 2, 0, 0, 0, false); }, disabled, 12},
		{"own building", [&] { return Building(1); }, none, 13},
		{"damaged own building", [&] { return Building(1); }, damaged, 14},
		{"neutral building", [&] { return Building(1, 3); }, none, 15},
		{"enemy building", [&] { return Building(1, 2); }, none, 16},
		{"disabled enemy building", [&] { return Building(1, 2); }, disabled, 17},
		{"own teleport", [&] { return Building(16); }, none, 19},
		{"damaged allied teleport", [&] { return Building(16, 1); }, damaged, 21},
		{"enemy teleport", [&] { return Building(16, 2); }, none, 16},
		{"enemy kind 25", [&] { return Building(25, 2); }, none, 23},
		{"damaged own kind 25", [&] { return Building(25); }, damaged, 24},
		{"mine with containers", [&] { return Building(9, 0, 0x10); }, none, 25},
		{"mine", [&] { return Building(9); }, none, 27},
		{"refinery with containers", [&] { return Building(30, 0, 0x01); }, none, 29},
		{"refinery with miners", [&] { return Building(10, 0, 0x20); }, none, 31},
		{"plain refinery", [&] { return Building(10); }, none, 13},
		{"base", [&] { return Building(31); }, none, 33},
		{"base with containers", [&] { return Building(11, 0, 0x11); }, damaged, 36},
		{"base with miners", [&] { return Building(11, 0, 0x20); }, none, 37},
		{"own kind 8", [&] { return Building(8); }, none, 39},
		{"allied kind 8", [&] { return Building(8, 1); }, none, 13},
		{"laser-wall tower", [&] { return Building(27); }, damaged, 42},
	};
	for (const auto& c : cases)
	{
		NumberTheSituations();
		CActive* object = c.make();
		c.change(object);
		EXPECT_EQ(controller.GetObjectClickRow(object), c.situation) << c.what;
	}
}

TEST_F(ClickSituationTest, ASoleSelectedTeleportOrTowerIsTheGeneralCase)
{
	// Unselected, these kinds have situations of their own, such as 19 for the own teleport above.
	for (i32 kind : {16, 27})
	{
		CBuilding* building = Building(kind);
		controller.ClearSelection(nullptr);
		Select({building});
		NumberTheSituations();
		// 13 is the number an ordinary undamaged own building gets.
		EXPECT_EQ(controller.GetObjectClickRow(building), 13) << kind;
		// Select adds to the selection, so the building is now one of two selected objects and its
		// special situation returns. The column depends on the kind (66 and 77), which keeps the
		// two tanks on different cells.
		Select({Unit(tank, 50 + kind, 50)});
		// Selecting rewrote the rows, so the numbers must be put back before the query.
		NumberTheSituations();
		EXPECT_NE(controller.GetObjectClickRow(building), 13) << kind;
	}
}

TEST_F(ClickSituationTest, TheSelectionsRowsMergeByPriority)
{
	CMovingUnit* armed = Unit(tank, 50, 50);
	armed->roleFlags |= CActive::eRoleArmed;
	CMovingUnit* unarmed = Unit(tank, 52, 50);
	CMovingUnit* flyer = MakeActive<CMovingUnit>(plane, 0, 0, 0, 0, false);
	CBuilding* teleport = Building(16);
	CMovingUnit* enemy = Unit(tank, 54, 50, 2);
	// Entries looked at: e0 passable, e1 rock, e3 water, e10 enemy unit, e18 own teleport, e45 own aircraft, e48
	// container. The rows follow the terrain the units' step times allow: the plane's definition also drives on land,
	// so it enters a teleport as the tank does.
	const i32 looked[] = {0, 1, 3, 10, 18, 45, 48};
	const struct
	{
		std::string what;
		std::vector<CWorldObject*> selection;
		// One row for each element of looked, in the same order.
		std::vector<i32> rows;
	} cases[] = {
		{"nothing", {}, {0, 0, 0, 2, 2, 0, 0}},
		{"unarmed tank", {unarmed}, {8, 1, 1, 2, 9, 0, 1}},
		{"armed tank", {armed}, {8, 1, 1, 15, 9, 0, 1}},
		{"unarmed then armed", {unarmed, armed}, {8, 1, 1, 15, 9, 0, 1}},
		{"flyer", {flyer}, {8, 8, 8, 2, 9, 0, 1}},
		{"teleport", {teleport}, {0, 0, 0, 2, 27, 0, 0}},
		{"teleport and tank", {teleport, unarmed}, {8, 0, 0, 2, 27, 0, 0}},
		{"tank and flyer", {unarmed, flyer}, {8, 8, 8, 2, 9, 0, 1}},
		{"enemy first", {enemy, armed}, {0, 0, 0, 2, 2, 0, 0}},
	};
	for (const auto& c : cases)
	{
		// Rows merge into what is already there, so each case has to start from the rows of an
		// empty selection.
		controller.ClearSelection(nullptr);
		for (CWorldObject* object : c.selection)
		{
			// Objects join one at a time, so the order in the case is the order of merging. The
			// priority is not the size of the row number: for teleport and tank, rock keeps the
			// teleport's 0 over the tank's 1, while passable ground takes the tank's 8 over the
			// teleport's 0.
			Select({object});
		}
		std::vector<i32> rows;
		for (i32 entry : looked)
		{
			rows.push_back(controller.clickTable.entries[entry]);
		}
		EXPECT_EQ(rows, c.rows) << c.what;
	}
}
} // namespace
