// What a click on the ground orders a selected unit, by the terrain the unit can drive on.
#include "controller/MouseFixture.h"

#include <cstring>
#include <string>

namespace
{
class MovingUnitClickTableTest : public CMouseWorldTest
{
protected:
	static i32 Mover(const char* name, i32 chassis, const i32 (&steps)[7])
	{
		SMoverDefinition d;
		d.chassis = chassis;
		std::memcpy(d.stepTimes, steps, sizeof(steps));
		return DefineMover(name, d);
	}

	static void SetClass(i32 x, i32 y, u32 cellClass)
	{
		CellWords[CellIndex(x, y)] = (CellWords[CellIndex(x, y)] & ~0xFu) | cellClass;
	}
};

TEST_F(MovingUnitClickTableTest, AGroundClickMovesAUnitOnlyOntoTerrainItDrivesOn)
{
	// Land classes 0-3, water classes 4 and 5 (shallow, deep), flying 6.
	const i32 land = Mover("LandCar", 0, {16, 16, 24, 32, 0, 0, 0});
	const i32 amphibian = Mover("Amphibian", 1, {16, 16, 24, 32, 16, 16, 0});
	const i32 boat = Mover("Ship", 2, {0, 0, 0, 0, 16, 16, 0});
	const i32 wader = Mover("Wader", 1, {16, 16, 24, 32, 16, 0, 0}); // shallow water only
	const i32 flyer = Mover("Flyer", 3, {0, 0, 0, 0, 4, 4, 4});
	// Cell class: 0 open ground, 3 wide sand, 6 shore, 8 shallow water, 9 deep water, 10 wide deep water.
	const u32 classes[6] = {0, 3, 6, 8, 9, 10};
	const struct
	{
		const char* what;
		i32 definition;
		u32 standsOn; ///< the class of the unit's own cell
		bool moves[6];
	} cases[] = {
		{"land unit", land, 0, {true, true, true, false, false, false}},
		{"amphibian", amphibian, 8, {true, true, true, true, true, true}},
		{"boat", boat, 9, {false, false, false, true, true, true}},
		{"wader", wader, 0, {true, true, true, true, false, true}},
		{"aircraft", flyer, 0, {true, true, true, true, true, true}},
	};
	for (const auto& c : cases)
	{
		SetClass(40, 40, c.standsOn);
		CMovingUnit* unit = Unit(c.definition, 40, 40);
		Select({unit});
		for (i32 k = 0; k < 6; ++k)
		{
			SCOPED_TRACE(std::string(c.what) + ", cell class " + std::to_string(classes[k]));
			levelPlayers[0]->orderQueue.SetSize(0, -1, 1);
			SetClass(60, 60, classes[k]);
			Click(60, 60);
			const std::vector<SQueuedClick> orders = Orders();
			ASSERT_EQ(orders.size(), c.moves[k] ? 1u : 0u);
			if (c.moves[k])
			{
				EXPECT_EQ(orders[0].kind, 7);
				EXPECT_EQ(orders[0].x, 60);
				EXPECT_EQ(orders[0].y, 60);
				EXPECT_EQ(orders[0].units, std::vector<CWorldObject*>{unit});
			}
		}
		// Escape clears the selection for the next unit.
		controller.CancelOrDeselect();
		ASSERT_TRUE(Selected().empty());
		unit->RemoveFromMap(0);
	}
}

TEST_F(MovingUnitClickTableTest, AMixedSelectionIsSentOntoWaterThatOneOfItsUnitsCrosses)
{
	const i32 land = Mover("LandCar", 0, {16, 16, 24, 32, 0, 0, 0});
	const i32 amphibian = Mover("Amphibian", 1, {16, 16, 24, 32, 16, 16, 0});
	CMovingUnit* car = Unit(land, 40, 40);
	CMovingUnit* swimmer = Unit(amphibian, 42, 40);
	Select({car});
	SetClass(60, 60, 9);
	Click(60, 60);
	EXPECT_TRUE(Orders().empty()) << "the land unit alone takes no order onto deep water";
	Select({swimmer});
	Click(60, 60);
	const std::vector<SQueuedClick> orders = Orders();
	ASSERT_EQ(orders.size(), 1u);
	EXPECT_EQ(orders[0].kind, 7);
	EXPECT_EQ(orders[0].units, (std::vector<CWorldObject*>{car, swimmer}));
}
} // namespace
