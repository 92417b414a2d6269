/*
 * Tests which objects end up in the controller's selection, and in what order, after adding,
 * removing, dragging a rectangle, double-clicking and changing owners. Objects are placed in the
 * fixture's world, a selection call is made, and the resulting list is compared with the expected
 * objects, often together with the mark on the objects themselves. The selection lives in the
 * shared controller, so loops over cases clear it between rounds. The double-click test also
 * depends on global tables of drawn cells, which its own fixture fills and resets.
 */
#include "controller/ControllerFixture.h"
#include "engine/terrain/TerrainGrid.h"
#include "units/Platoon.h"

#include <cstring>
#include <string>

namespace
{
/** Names of the objects of the adding cases. */
enum ESelectionPiece
{
	eEnemyUnit,
	eOwnUnit,
	eOtherOwnUnit,
	eOwnBuilding,
	eOwnTransporter,
	eOwnAircraft,
	// Must stay last, since it sizes the array of pieces. The enumerators index that array, so
	// both have to keep the same order.
	eSelectionPieces
};

struct SAddingCase
{
	const char* name;
	std::vector<ESelectionPiece> adds;
	// Listed in the order of the selection, because the comparison does not sort.
	std::vector<ESelectionPiece> selected;
};
} // namespace

using CSelectionTest = CControllerWorldTest;

TEST_F(CSelectionTest, AddingKeepsWhatMayBeSelectedTogether)
{
	// The third argument of Seen is the owner; without it the object belongs to the local player.
	CWorldObject* pieces[eSelectionPieces] = {
		Seen(10, 10, 2),
		Seen(11, 10),
		Seen(12, 10),
		SeenOfClass<CGameController::eMaskBuilding>(14, 10),
		SeenOfClass<CGameController::eMaskTransporter>(16, 10),
		SeenOfClass<CGameController::eMaskAircraft>(18, 10),
	};
	const SAddingCase cases[] = {
		{"an enemy alone, then an own unit replaces it", {eEnemyUnit, eOwnUnit}, {eOwnUnit}},
		{"a foreign object joins no selection", {eOwnUnit, eEnemyUnit}, {eOwnUnit}},
		{"a building joins no selection", {eOwnUnit, eOwnBuilding}, {eOwnUnit}},
		{"a unit drops a building selected first", {eOwnBuilding, eOwnUnit}, {eOwnUnit}},
		{"a transporter only alone", {eOwnTransporter}, {eOwnTransporter}},
		{"a transporter joins no selection", {eOwnUnit, eOwnTransporter}, {eOwnUnit}},
		{"an aircraft is never selected", {eOwnAircraft}, {}},
		{"own units together, in order", {eOtherOwnUnit, eOwnUnit, eOtherOwnUnit}, {eOtherOwnUnit, eOwnUnit}},
	};
	for (const SAddingCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		// A null argument empties the whole selection, and the call returns 1 even if nothing was
		// selected, as after the aircraft case.
		ASSERT_EQ(controller->ClearSelection(nullptr), 1);
		EXPECT_EQ(*controller->GetSelection(), nullptr) << "an emptied list is deleted";
		for (ESelectionPiece piece : c.adds)
		{
			// The result is 1 for refused pieces too, so only the list below tells whether a piece
			// joined.
			EXPECT_EQ(controller->AddToSelection(pieces[piece], 1), 1);
		}
		std::vector<CWorldObject*> expected;
		for (ESelectionPiece piece : c.selected)
		{
			expected.push_back(pieces[piece]);
		}
		// Order counts: in the last case the second add of eOtherOwnUnit neither duplicates it nor
		// moves it behind eOwnUnit.
		EXPECT_EQ(Selected(), expected);
		// All pieces are looked at, not just the selected ones, to catch a mark left on an object
		// that was displaced, such as the enemy of the first case.
		for (i32 i = 0; i < eSelectionPieces; ++i)
		{
			const bool in = std::find(expected.begin(), expected.end(), pieces[i]) != expected.end();
			EXPECT_EQ(Marked(pieces[i]), in) << "piece " << i << ": marked exactly while selected";
		}
	}
}

TEST_F(CSelectionTest, APlatoonMemberBringsItsPlatoon)
{
	CPlatoon* platoon = MakeActive<CPlatoon>(unitDefinition, 0, 0, 0, 0, false);
	CMovingUnit* member = Seen(20, 20);
	ASSERT_EQ(member->SetPlatoon(platoon, 1), 1);
	(void)controller->AddToSelection(member, 1);
	// The platoon takes the place of the member that was passed in; the member itself is not
	// listed.
	EXPECT_EQ(Selected(), std::vector<CWorldObject*>{platoon});
	(void)controller->AddToSelection(member, 1);
	EXPECT_EQ(Selected().size(), 1u) << "the platoon is a member already";
	(void)controller->ClearSelection(member);
	EXPECT_TRUE(Selected().empty()) << "removing an own member removes its platoon";
	EXPECT_FALSE(Marked(platoon));
}

TEST_F(CSelectionTest, ARectangleSelectsUnitsOnlyWhateverTheBlockOrder)
{
	struct SRectCase
	{
		const char* name;
		i32 buildingY; ///< the building's row: above the units' block row (walked first) or below (walked after)
	};
	const SRectCase cases[] = {{"building met first", 30}, {"building met after the units", 38}};
	for (const SRectCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		// Column 31 and both rows lie inside the rectangle, so the building is left out for its
		// class and not for its place.
		CActive* building = SeenOfClass<CGameController::eMaskBuilding>(31, c.buildingY);
		CMovingUnit* a = Seen(30, 34);
		CMovingUnit* b = Seen(33, 35);
		CMovingUnit* outside = Seen(40, 34);
		// The corners span x 29 to 33 and y 29 to 39, which leaves out the unit at x 40.
		ASSERT_EQ(controller->SelectInRect(33, 39, 29, 29, 0, 0), 1) << "corners in either order";
		std::vector<CWorldObject*> selected = Selected();
		// The order depends on how the blocks are walked, so both lists are sorted before
		// comparing.
		std::sort(selected.begin(), selected.end());
		std::vector<CWorldObject*> expected = {a, b};
		std::sort(expected.begin(), expected.end());
		EXPECT_EQ(selected, expected);
		EXPECT_FALSE(Marked(building));
		EXPECT_FALSE(Marked(outside));
		// Both cases use the same cells for their units, so the world must be emptied before the
		// next round.
		RemoveAllObjects();
		(void)controller->ClearSelection(nullptr);
	}
}

TEST_F(CSelectionTest, ARectangleTakesWhatTheLocalPlayerSeesOnItsLevelByModifier)
{
	CMovingUnit* kept = Seen(50, 50);
	CMovingUnit* a = Seen(60, 60);
	CMovingUnit* b = Seen(61, 61);
	CMovingUnit* hidden = Seen(62, 60);
	// With both fields at zero the unit counts as unseen. It stands inside the rectangle used
	// below, so visibility alone keeps it out.
	hidden->visibilityMask = 0;
	hidden->visibleToPrevious = 0;
	(void)controller->AddToSelection(kept, 1);

	ASSERT_EQ(controller->SelectInRect(59, 59, 63, 63, 0, 1), 1);
	EXPECT_EQ(Selected(), (std::vector<CWorldObject*>{kept, a, b})) << "modifier 1 adds; the hidden unit stays out";
	// A rectangle of a single cell works because both corners are inclusive; only b stands on 61,
	// 61.
	ASSERT_EQ(controller->SelectInRect(61, 61, 61, 61, 0, 2), 1);
	EXPECT_EQ(Selected(), (std::vector<CWorldObject*>{kept, a})) << "modifier 2 removes";
	EXPECT_FALSE(Marked(b));
	// Modifier 0 would replace the selection, but a rectangle that finds nothing leaves the old
	// one in place.
	ASSERT_EQ(controller->SelectInRect(59, 59, 63, 63, 1, 0), 1);
	EXPECT_EQ(Selected(), (std::vector<CWorldObject*>{kept, a})) << "nothing on the tunnel level: nothing changes";
	ASSERT_EQ(controller->SelectInRect(59, 59, 63, 63, 0, 0), 1);
	EXPECT_EQ(Selected(), (std::vector<CWorldObject*>{a, b})) << "modifier 0 replaces";
	EXPECT_FALSE(Marked(kept));
}

TEST_F(CSelectionTest, TheTurnedRectangleHasItsCornersAcrossTheCameraHeading)
{
	struct SCornerCase
	{
		const char* name;
		// The heading has 256 steps to the full circle, so 64 is a quarter turn.
		i32 a[2], b[2], heading;
		// Lowest x and y, then the limits of x and y, which are exclusive: with 12 and 19 the rows
		// run from 12 to 18.
		i32 bounds[4];
		i32 corners[4][2]; ///< A, C1, B, C2
	};
	// C1 is A plus the part of A to B that runs along the heading, and C2 is A plus the rest. At
	// heading 32, A to B is (10, 0) and splits into (5, -5) and (5, 5), giving C1 = (15, 10) and
	// C2 = (15, 20). The last case clamps those rows to 12 and 18.
	const SCornerCase cases[] = {
		{"heading 0: the axis-parallel rectangle",
		 {10, 10},
		 {20, 20},
		 0,
		 {0, 0, 128, 128},
		 {{10, 10}, {10, 20}, {20, 20}, {20, 10}}},
		{"a quarter turn: the same rectangle, corners swapped",
		 {10, 10},
		 {20, 20},
		 64,
		 {0, 0, 128, 128},
		 {{10, 10}, {20, 10}, {20, 20}, {10, 20}}},
		{"the diagonal along the heading: C1 = B, C2 = A",
		 {10, 10},
		 {20, 20},
		 96,
		 {0, 0, 128, 128},
		 {{10, 10}, {20, 20}, {20, 20}, {10, 10}}},
		{"an eighth turn: a diamond",
		 {10, 15},
		 {20, 15},
		 32,
		 {0, 0, 128, 128},
		 {{10, 15}, {15, 10}, {20, 15}, {15, 20}}},
		{"a corner beyond the level's edge lands on it",
		 {10, 15},
		 {20, 15},
		 32,
		 {0, 12, 128, 19},
		 {{10, 15}, {15, 12}, {20, 15}, {15, 18}}},
	};
	for (const SCornerCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		i32 corners[4][2] = {};
		CGameController::GetViewRectCorners(c.a[0], c.a[1], c.b[0], c.b[1], c.heading, c.bounds, corners);
		for (i32 i = 0; i < 4; ++i)
		{
			EXPECT_EQ(corners[i][0], c.corners[i][0]) << "corner " << i;
			EXPECT_EQ(corners[i][1], c.corners[i][1]) << "corner " << i;
		}
	}
}

TEST_F(CSelectionTest, TheTurnedRectangleSelectsInsideItsOutlineOnly)
{
	CMovingUnit* centre = Seen(15, 15);
	CMovingUnit* nearB = Seen(19, 15);
	CMovingUnit* boxCorner = Seen(11, 11); // inside the axis-parallel box of A and B, outside the diamond
	// The outline is the diamond of the corner test, the cells with |x - 15| + |y - 15| up to 5.
	// The centre gives 0, nearB 4 and boxCorner 8.
	ASSERT_EQ(controller->SelectInViewRect(10, 15, 20, 15, 0, 32, 0), 1);
	std::vector<CWorldObject*> selected = Selected();
	EXPECT_NE(std::find(selected.begin(), selected.end(), centre), selected.end());
	EXPECT_NE(std::find(selected.begin(), selected.end(), nearB), selected.end());
	EXPECT_EQ(std::find(selected.begin(), selected.end(), boxCorner), selected.end());
}

// Stands in for a drawn frame by filling the global visibility tables, which the similar-unit
// selection consults to decide what is on screen.
class CSimilarSelectionTest : public CControllerWorldTest
{
protected:
	void SetUp() override
	{
		CControllerWorldTest::SetUp();
		std::memset(CellVisibility, 0, sizeof(CellVisibility));
		VisibleRange[eRangeFirstX] = 0;
		VisibleRange[eRangeLastX] = 40;
		VisibleRange[eRangeFirstY] = 0;
		VisibleRange[eRangeLastY] = 40;
		// Cells 0..39 x 0..39 were drawn.
		for (i32 x = 0; x < 40; ++x)
		{
			for (i32 y = 0; y < 40; ++y)
			{
				// The table holds 256 entries per column, so cell 12, 10 is entry 3082. The unit
				// at 60, 60 keeps its zero entry and counts as off screen.
				CellVisibility[x * 256 + y] = CellVisible;
			}
		}
	}
	void TearDown() override
	{
		std::memset(CellVisibility, 0, sizeof(CellVisibility));
		for (u32& value : VisibleRange)
		{
			// All ones rather than zero, because zero is a real cell coordinate. The tables are
			// global and would otherwise carry over into later tests.
			value = 0xFFFFFFFFu;
		}
		CControllerWorldTest::TearDown();
	}
	/** Gives @p unit a first part of definition @p definition. */
	static void GivePart(CActive* unit, i32 definition)
	{
		CActive* part = new CActive;
		part->definitionId = definition;
		unit->parts[0] = part;
	}
};

TEST_F(CSimilarSelectionTest, DoubleClickSelectsTheVisibleOwnUnitsOfTheSameDesign)
{
	// Versions differ in the low bits: gun + 1 still matches gun, while 0x00510000 is another
	// part.
	const i32 gun = 0x00500000;
	const i32 rocket = 0x00510000;
	CMovingUnit* clicked = Seen(10, 10);
	GivePart(clicked, gun);
	CMovingUnit* same = Seen(12, 10);
	GivePart(same, gun + 1); // another version of the same part
	CMovingUnit* otherPart = Seen(14, 10);
	GivePart(otherPart, rocket);
	CMovingUnit* noPart = Seen(16, 10);
	CMovingUnit* enemy = Seen(18, 10, 2);
	GivePart(enemy, gun);
	CMovingUnit* offScreen = Seen(60, 60);
	GivePart(offScreen, gun);
	CMovingUnit* plane = Seen(20, 10, 0, this->plane); // the tank's definition in another version
	GivePart(plane, rocket);

	// Mode 5 compares with the clicked unit. The enemy fails by owner, offScreen by its cell, and
	// otherPart, noPart and plane by their first part.
	EXPECT_EQ(controller->SelectSimilarInView(5, 0, clicked), 1);
	std::vector<CWorldObject*> selected = Selected();
	std::sort(selected.begin(), selected.end());
	std::vector<CWorldObject*> expected = {clicked, same};
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(selected, expected);

	// No clearing is needed before this call: the earlier matches are gone afterwards, so mode 5
	// replaces the selection.
	EXPECT_EQ(controller->SelectSimilarInView(5, 0, noPart), 1);
	EXPECT_EQ(Selected(), std::vector<CWorldObject*>{noPart}) << "a unit without parts matches those without";

	struct SFilterCase
	{
		i32 mode;
		std::vector<CWorldObject*> selected;
	};
	// Set only now, so that modes 3 and 4 split the same units into armed and unarmed. Modes 1 and
	// 2 split them into the ground units and the plane.
	clicked->roleFlags |= CActive::eRoleArmed;
	const SFilterCase filters[] = {
		{0, {clicked, same, otherPart, noPart, plane}},
		{1, {clicked, same, otherPart, noPart}},
		{2, {plane}},
		{3, {clicked}},
		{4, {same, otherPart, noPart, plane}},
		{9, {}},
	};
	for (const SFilterCase& c : filters)
	{
		SCOPED_TRACE(c.mode);
		(void)controller->ClearSelection(nullptr);
		// These modes need no clicked unit. The result is 0 when nothing matches, as for mode 9.
		EXPECT_EQ(controller->SelectSimilarInView(c.mode, 0, nullptr), c.selected.empty() ? 0 : 1);
		std::vector<CWorldObject*> got = Selected();
		std::vector<CWorldObject*> want = c.selected;
		std::sort(got.begin(), got.end());
		std::sort(want.begin(), want.end());
		EXPECT_EQ(got, want);
	}
}

TEST_F(CSelectionTest, AConvertedFirstUnitMovesToTheEndSoTheOthersStillTakeOrders)
{
	CMovingUnit* first = Seen(70, 70);
	CMovingUnit* second = Seen(71, 70);
	CMovingUnit* third = Seen(72, 70);
	for (CMovingUnit* unit : {first, second, third})
	{
		(void)controller->AddToSelection(unit, 1);
	}
	first->ChangeOwner(levelPlayers[2]);
	EXPECT_EQ(Selected(), (std::vector<CWorldObject*>{second, third, first}));
	EXPECT_TRUE(Marked(first));
	// True although the converted unit is still listed at the end, so the answer does not require
	// every member to be an own unit.
	EXPECT_TRUE(controller->IsSelectionOwnUnitsOnly()) << "an own unit leads again";

	third->ChangeOwner(levelPlayers[2]);
	EXPECT_EQ(Selected(), (std::vector<CWorldObject*>{second, first})) << "a converted later member just leaves";
	EXPECT_FALSE(Marked(third));

	(void)controller->ClearSelection(nullptr);
	(void)controller->AddToSelection(third, 1);
	// The unit already belonged to another player when it was selected alone, so a further change
	// of owner gives no reason to drop it.
	third->ChangeOwner(levelPlayers[3]);
	EXPECT_EQ(Selected(), std::vector<CWorldObject*>{third}) << "a sole foreign object stays";
}
