// The end of a building (the collapse, the immediate death, the fall of a carried building) and the power buildings'
// routines (accumulator, solar battery).
#include "BuildingKindsFixture.h"
#include "app/GameThread.h"
#include "objects/AttachedObject.h"
#include "world/CellGrid.h"
#include "world/CellQueries.h"
#include "world/GameRandom.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <string>

namespace
{
// Fixture for the tests of how buildings end. A house definition points to a spawner record, whose
// collapse words decide how it dies, and to the rubble record, which gives its remains. The power
// building tests use the fixture too but need neither record.
class CBuildingCollapseTest : public CBuildingKindsTest
{
protected:
	void SetUp() override
	{
		CBuildingKindsTest::SetUp();
		// A fixed seed makes the random shakes of a sinking building the same in each run.
		SetGameRandomSeed(7);
		// Ground well above the bottom of the level, so that a building can sink its whole height into it.
		std::fill(std::begin(TerrainHeights), std::end(TerrainHeights), u16{1024});
		// Both height tables get the same value, so the ground is level whichever of them a
		// routine reads.
		std::fill(std::begin(SmoothedHeights), std::end(SmoothedHeights), u16{1024});
		i32 rubble[40] = {};
		rubble[0] = 0x201;
		rubble[7] = rubble[9] = rubble[11] = rubble[13] = -1;
		rubbleId = ParameterDatabase.AddRecord(20, "Rubble", rubble, 40, "One");
	}
	/** An object-spawner definition with the collapse words @p flag, @p delay and @p sinking and no spawns. */
	static i32 DefineSpawner(u16 table, i32 flag, i32 delay, i32 sinking, u32 classId = 0x10004)
	{
		i32 values[57] = {};
		values[0] = static_cast<i32>(classId);
		values[7] = values[9] = values[11] = values[13] = -1;
		values[CBuilding::eWordCollapseFlag] = flag;
		values[CBuilding::eWordCollapseDelay] = delay;
		values[CBuilding::eWordCollapseSinking] = sinking;
		for (i32 entry = 0; entry < 8; ++entry)
		{
			// The eight entries are five words apart: 18, 23 and so on up to 53, inside the 57
			// words. The -1 leaves each of them empty.
			values[18 + 5 * entry] = -1;
		}
		return ParameterDatabase.AddRecord(table, ("Spawner" + std::to_string(table)).c_str(), values, 57, "");
	}
	/** A building of kind 12 whose destruction record is @p record and whose remains are the rubble. */
	i32 DefineHouse(u16 table, i32 record, const char* model = "One")
	{
		// With @p record at -1 the house has no destruction record and dies at once.
		return Define(table, ("House" + std::to_string(table)).c_str(), 12, model,
					  {{CBuilding::eWordDestruction, record}, {13, rubbleId}});
	}
	/** The rubble standing on cell (@p x, @p y), or null. */
	static CMapObject* RubbleAt(i32 x, i32 y, i32 id)
	{
		// The scan can meet objects of neighbouring cells, so the cell is compared as well as the
		// definition.
		CMapObject* found =
			ScanBlock(x, y,
					  [&](CMapObject& object)
					  { return object.definitionId == id && object.CellX() == x && object.CellY() == y; });
		if (found)
		{
			// Gives back the reference that came with the scan's answer. The returned pointer is
			// therefore borrowed and good only while the object stays on the map.
			found->Release();
		}
		return found;
	}
	// Moves the game clock on before the update, as a new tick would. Answers Update's result: 1
	// while a countdown or collapse goes on, 0 on the tick that ends it.
	static i32 Tick(CBuilding* building)
	{
		++GameTickCounter;
		return building->Update(0);
	}

	i32 rubbleId = -1;
};

TEST_F(CBuildingCollapseTest, ACollapseWaitsSinksWithItsRemainsAndIsRemovedAtTheEnd)
{
	AddModel("Tall", 0x8000, {}, 0, 400);
	// 20 ticks of waiting and 40 of sinking: destructionTicks starts at their sum, 60, and
	// stageTicks holds the length of the sinking stage.
	CBuilding* house = Place(DefineHouse(40, DefineSpawner(41, 1, 20, 40), "Tall"), 10, 10);
	const CPosition start = house->position;
	const i32 top = house->aimPoint.z;
	const i32 ground = GetGroundHeightAt(10, 10);
	ASSERT_GT(top, ground);
	house->Kill(0, 0);
	EXPECT_EQ(house->flags & CWorldObject::eFlagInitialised, 0u) << "no longer alive";
	EXPECT_NE(house->flags & CWorldObject::eFlagOnGrid, 0u) << "but still standing";
	EXPECT_EQ(house->destructionFlags, CBuilding::eCollapsing);
	EXPECT_EQ(house->destructionTicks, 60);
	EXPECT_EQ(house->stageTicks, 40);

	// The building sinks its whole height in equal steps: the 400 of the model over 40 ticks gives
	// 10 a tick.
	const i32 step = (top - ground) / 40;
	ASSERT_EQ(step, 10);
	for (i32 tick = 1; tick <= 20; ++tick)
	{
		ASSERT_EQ(Tick(house), 1);
	}
	EXPECT_EQ(house->position.z, start.z) << "the waiting stage only counts";
	EXPECT_EQ(RubbleAt(10, 10, rubbleId), nullptr);
	i32 centred = 0;
	std::set<i32> shakes;
	for (i32 tick = 21; tick <= 60; ++tick)
	{
		// Read again before each tick, so that every single step is checked and not just the
		// total.
		const i32 z = house->position.z;
		ASSERT_EQ(Tick(house), 1);
		EXPECT_EQ(z - house->position.z, step) << "tick " << tick;
		if (tick == 21)
		{
			EXPECT_NE(RubbleAt(10, 10, rubbleId), nullptr) << "the remains appear as the sinking starts";
		}
		EXPECT_EQ(house->CellX(), 10);
		EXPECT_EQ(house->CellY(), 10);
		// A cell is 256 units wide and 0x80 is its centre. Of the 40 sinking ticks about 20 end
		// there; the bounds below leave one either way, since a random shake may itself be 0.
		centred += (house->position.x & 0xFF) == 0x80 && (house->position.y & 0xFF) == 0x80 ? 1 : 0;
		const i32 shake = (house->position.x & 0xFF) - 0x80;
		EXPECT_GE(shake, -16);
		EXPECT_LE(shake, 15);
		shakes.insert(shake);
	}
	// The centred ticks put 0 into the set, so more than four values means at least four different
	// shakes off the centre.
	EXPECT_GT(shakes.size(), 4u) << "the shakes differ from draw to draw";
	EXPECT_GE(centred, 19) << "back on the cell centre every second tick";
	EXPECT_LE(centred, 21);
	EXPECT_NE(house->flags & CWorldObject::eFlagOnGrid, 0u);
	EXPECT_EQ(Tick(house), 0) << "the 61st tick ends it";
	EXPECT_EQ(house->flags & CWorldObject::eFlagOnGrid, 0u);
	EXPECT_EQ(house->position.x & 0xFF, 0x80);
	EXPECT_EQ(house->position.y & 0xFF, 0x80);
	CMapObject* rubble = RubbleAt(10, 10, rubbleId);
	ASSERT_NE(rubble, nullptr) << "the remains stay";
	// House and rubble shared this cell. Taking the house off the grid must not leave the cell
	// marked empty under the rubble.
	EXPECT_NE(GetOccupancyCode(CellWords[CellIndex(10, 10)], 0), 0u) << "and mark their cell again";
}

TEST_F(CBuildingCollapseTest, DestructionRecordsDecideBetweenCollapseAndImmediateDeath)
{
	struct SCase
	{
		const char* name;
		i32 flag;
		i32 sinking;
		u32 classId;
		bool noRecord;
		bool collapses;
	};
	// Three things lead to immediate death: no record, a record of another class, or a collapse
	// flag of 0. A sinking time of 0 does not; such a building still waits out its delay.
	const SCase cases[] = {
		{"no record", 1, 5, 0x10004, true, false},
		{"a record of another class", 1, 5, 0x20401, false, false},
		{"collapse flag 0", 0, 5, 0x10004, false, false},
		{"a collapse", 1, 5, 0x10004, false, true},
		{"a collapse without sinking", 1, 0, 0x10004, false, true},
	};
	u16 table = 50;
	i32 x = 4;
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		// Each case takes two table numbers, one for the spawner and the next for the house, and a
		// spot four cells further on, so no case finds the remains of another.
		const i32 record = c.noRecord ? -1 : DefineSpawner(table, c.flag, 3, c.sinking, c.classId);
		CBuilding* house = Place(DefineHouse(static_cast<u16>(table + 1), record), x, 20);
		table = static_cast<u16>(table + 2);
		house->Kill(0, 0);
		if (!c.collapses)
		{
			EXPECT_EQ(house->flags & CWorldObject::eFlagOnGrid, 0u) << "gone at once";
			EXPECT_NE(RubbleAt(x, 20, rubbleId), nullptr) << "leaving its remains";
			x += 4;
			continue;
		}
		const i32 total = 3 + c.sinking;
		EXPECT_EQ(house->destructionTicks, total);
		house->Kill(0, 0);
		EXPECT_EQ(house->destructionTicks, total) << "a second kill does not start it again";
		for (i32 tick = 0; tick < total; ++tick)
		{
			ASSERT_EQ(Tick(house), 1);
		}
		// Remains appear when the sinking starts, so a collapse that only waits has none. The
		// check comes before the final tick, with the house still on the grid.
		EXPECT_EQ(RubbleAt(x, 20, rubbleId) != nullptr, c.sinking > 0) << "no sinking stage, no remains";
		EXPECT_EQ(Tick(house), 0);
		EXPECT_EQ(house->flags & CWorldObject::eFlagOnGrid, 0u);
		x += 4;
	}
}

TEST_F(CBuildingCollapseTest, AnAutodestructionThatStartsACollapseLeavesNoRemainsAndGoesOnSinking)
{
	CBuilding* house = Place(DefineHouse(60, DefineSpawner(61, 1, 2, 4)), 30, 30);
	// Sets the countdown by hand with one tick left. The first tick uses it up, and the second
	// brings the hit that starts the collapse.
	house->destructionFlags = CBuilding::eAutodestruction;
	house->destructionTicks = 1;
	EXPECT_EQ(Tick(house), 1);
	EXPECT_EQ(Tick(house), 0) << "the countdown ends with the building's own hit";
	// The countdown's flag stays set beside the collapse's, and the pair is what suppresses the
	// remains at the end. The ticks start afresh at 2 + 4 = 6.
	EXPECT_EQ(house->destructionFlags, CBuilding::eAutodestruction | CBuilding::eCollapsing);
	EXPECT_NE(house->flags & CWorldObject::eFlagOnGrid, 0u) << "the collapse keeps it standing";
	EXPECT_EQ(house->destructionTicks, 6);
	for (i32 tick = 0; tick < 6; ++tick)
	{
		ASSERT_EQ(Tick(house), 1);
	}
	EXPECT_EQ(Tick(house), 0);
	EXPECT_EQ(house->flags & CWorldObject::eFlagOnGrid, 0u);
	EXPECT_EQ(RubbleAt(30, 30, rubbleId), nullptr) << "a collapse joined to a countdown leaves no remains";
}

TEST_F(CBuildingCollapseTest, ACarriedBuildingFallsFasterEachTickAndDiesOnTheGround)
{
	const i32 id = DefineHouse(70, -1);
	const i32 ground = GetGroundHeightAt(12, 40);
	// Makes a building carried @p above units over the ground at the centre of cell (12, 40), with
	// 256 units to a cell.
	auto carried = [&](i32 above)
	{
		CBuilding* building = Make(id);
		building->EnterCarriedState(CPosition{12 * 256 + 128, 40 * 256 + 128, static_cast<u16>(ground + above)}, 64,
									ground);
		return building;
	};

	CBuilding* low = carried(30);
	low->Kill(0, 0);
	EXPECT_EQ(low->flags & CWorldObject::eFlagOnGrid, 0u) << "30 above its ground it dies at once";
	EXPECT_EQ(RubbleAt(12, 40, rubbleId), nullptr) << "a carried building leaves no remains";

	CBuilding* high = carried(100);
	high->Kill(0, 0);
	ASSERT_NE(high->flags & CWorldObject::eFlagOnGrid, 0u) << "31 or more above its ground it falls";
	EXPECT_EQ(high->workState, 34);
	EXPECT_EQ(high->working, 1);
	// The fall gains 7 units a tick, starting from 0. These five drops add up to 70 and bring the
	// building from 100 down to 30 above the ground.
	const i32 drops[] = {0, 7, 14, 21, 28};
	for (i32 drop : drops)
	{
		const i32 z = high->position.z;
		high->RunTickRoutine();
		EXPECT_EQ(z - high->position.z, drop);
	}
	EXPECT_EQ(high->position.z, ground + 30);
	EXPECT_EQ(high->workState, 35) << "30 above the ground: the outline dust";
	// The next drop would be 35 with 30 left, so the building is set on the ground and killed
	// there instead of going below it.
	high->RunTickRoutine();
	EXPECT_EQ(high->flags & CWorldObject::eFlagOnGrid, 0u) << "the next step passes the ground: killed there";
	EXPECT_EQ(high->position.z, ground);
}

TEST_F(CBuildingCollapseTest, TheAccumulatorChargesDischargesAndShowsItsChargeEvery41Ticks)
{
	AddTrackModel("Gauge", 0x8000, {}, {1, 1, 5, 1});
	CBuilding* battery = Make(Define(80, "Store", 4, "Gauge", {{CBuilding::eWordAccumulatorCapacity, 1}}));
	// Round numbers replace what the definition gave. State 39 charges and state 40 discharges, by
	// chargeRate each tick; workTicks at 0 makes the first tick refresh the display.
	battery->chargeCapacity = 1000;
	battery->chargeRate = 300;
	battery->storedCharge = 0;
	battery->workTicks = 0;
	battery->workState = 39;
	Work(battery);
	EXPECT_EQ(battery->storedCharge, 300);
	EXPECT_EQ(battery->animation[2], 1) << "300 x 5 / 1000";
	EXPECT_EQ(battery->workTicks, 40);
	// The step from 900 is added whole and gives 1200. The surplus lasts until the next tick,
	// which finds the charge above the capacity and cuts it to 1000.
	Work(battery, 3);
	EXPECT_EQ(battery->storedCharge, 1200) << "the last step may pass the capacity";
	EXPECT_EQ(battery->animation[2], 1) << "the display waits for its 41st tick";
	Work(battery);
	EXPECT_EQ(battery->storedCharge, 1000) << "then it is cut back";
	EXPECT_EQ(battery->workState, 39) << "without a network it stays charging";

	battery->workState = 40;
	battery->storedCharge = 500;
	battery->workTicks = 0;
	Work(battery);
	EXPECT_EQ(battery->storedCharge, 200);
	// The display is worked out after the step: 200 x 5 / 1000 gives frame 1, where the 500 from
	// before it would have given 2.
	EXPECT_EQ(battery->animation[2], 1);
	Work(battery);
	EXPECT_EQ(battery->storedCharge, 0) << "a rate larger than the rest empties it, never wraps round";
	Work(battery);
	EXPECT_EQ(battery->storedCharge, 0);

	// In a network a full or empty accumulator goes idle.
	CBuilding* plant = Make(Define(81, "Plant", 1, "One", {{CBuilding::eWordRatedPower, 10}}));
	plant->isNetworkRoot = 1;
	// The added reference is for powerParent to hold, apart from the one that came with the plant.
	plant->AddRef();
	battery->powerParent.Reset(plant);
	battery->workState = 39;
	battery->storedCharge = 1000;
	// A charge already at the capacity sends the accumulator to state 0. When discharging, the
	// tick that takes the last 100 empties it and goes idle at once.
	Work(battery);
	EXPECT_EQ(battery->workState, 0);
	battery->workState = 40;
	battery->storedCharge = 100;
	Work(battery);
	EXPECT_EQ(battery->workState, 0);
	EXPECT_EQ(battery->storedCharge, 0);
	battery->powerParent.Reset();
}

TEST_F(CBuildingCollapseTest, TheSolarBatteryPanelTurnsOpensAndCloses)
{
	CBuilding* cell = Make(Define(90, "Cell", 23, "One"));
	// Turning (29), opening (31) and closing (32) all work on the panel, so without one the
	// battery goes straight to closed, 33.
	for (i32 state : {29, 31, 32})
	{
		cell->workState = state;
		Work(cell);
		EXPECT_EQ(cell->workState, 33) << "without its panel state " << state << " closes";
	}

	CAttachedObject* panel = new CAttachedObject;
	panel->turnStep = 8;
	cell->parts[0] = panel;
	cell->workState = 29;
	cell->sideOrAngle = 20;
	// The panel turns by 8 a tick towards 20: 8, then 16, then a last step cut to 4 so that it
	// does not overshoot. Arriving and changing to state 31 happen in the same tick.
	Work(cell, 2);
	EXPECT_EQ(panel->direction, 16);
	EXPECT_EQ(cell->workState, 29);
	Work(cell);
	EXPECT_EQ(panel->direction, 20);
	EXPECT_EQ(cell->workState, 31) << "on target: opening";
	Work(cell);
	EXPECT_EQ(cell->workState, 30) << "a one-frame panel is open at once";
	cell->workState = 32;
	panel->animation[2] = 2;
	// Two ticks bring the panel from frame 2 to 0, yet the state stays at closing; it takes a
	// third tick that finds frame 0 to change it to closed.
	Work(cell, 2);
	EXPECT_EQ(panel->animation[2], 0);
	EXPECT_EQ(cell->workState, 32);
	Work(cell);
	EXPECT_EQ(cell->workState, 33);
	// Empties the slot before the release, so that the building is not left with a pointer to a
	// panel the test has given up.
	cell->parts[0] = nullptr;
	panel->Release();
}

// An open panel that follows the sun sheds half of the battery's snow with each step it turns, and none while it
// stands; a closed or turning battery keeps its snow.
TEST_F(CBuildingCollapseTest, AnOpenPanelShedsHalfTheSnowWhenItTurns)
{
	CBuilding* cell = Make(Define(90, "Cell", 23, "One"));
	cell->direction = 16;
	CAttachedObject* panel = new CAttachedObject;
	cell->parts[0] = panel;
	struct SCase
	{
		i32 workState;
		u8 panelDirection;
		i32 phase;
		u8 before, after;
	};
	// Halving rounds down, so 1 becomes 0 and 255 becomes 127. Snow goes in states 30 and 31, and
	// only when the panel really turns.
	const SCase cases[] = {
		{30, 40, 100, 40, 20},                          // turns from 40 to 84
		{30, 40, 100, 1, 0},     {30, 84, 100, 40, 40}, // already facing the sun
		{31, 40, 100, 255, 127},                        // opening: it follows the sun too
		{29, 40, 100, 40, 40},                          // turning to its first direction: left alone
		{30, 40, 220, 40, 40},                          // night: it closes
	};
	for (const SCase& c : cases)
	{
		// All cases share one battery and panel, and TrackSun may change state, direction and
		// snow, so each is set again before the call.
		cell->workState = c.workState;
		panel->direction = c.panelDirection;
		cell->snowCover = c.before;
		cell->TrackSun(c.phase);
		EXPECT_EQ(cell->snowCover, c.after) << c.workState << " " << int(c.panelDirection) << " " << c.phase;
	}
	cell->parts[0] = nullptr;
	panel->Release();
}
} // namespace
