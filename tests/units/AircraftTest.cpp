/*
 * Checks aircraft flight in small steps against exact positions, then whole trips of docking
 * aircraft to a building. Flyers are built from a record of words and a small model registered by
 * name, and are created through the ordinary object factory. The flight tests call single steps
 * directly, while the docking tests only set a home building and then call Update until a mode or
 * map flag changes. That call places the aircraft and picks its first mode, so load, player
 * counters and the building's stock are set before it. Buildings share one cell, which is why a
 * test with several cases takes its building off the map after each.
 */
#include "units/Aircraft.h"

#include "buildings/Building.h"
#include "buildings/BuildingFixture.h"
#include "engine/model/Model.h"
#include "game/Player.h"
#include "units/DockingAircraft.h"
#include "world/CellGrid.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"

#include <vector>

#include <gtest/gtest.h>

namespace
{
/** Words of a test aircraft definition. */
struct SFlyerValues
{
	// Docking tests replace this with 0x2040101, the class id whose objects they use as
	// CDockingAircraft.
	u32 classId = 0x40101;
	i32 speed = 64;
	i32 flightFlags = 0;
	i32 dockingKind = 0;
	i32 unfoldingLength = 0;
	const char* model = "Flyer";
};

/** Animation frame counts of a flyer model: tracks 1 (rotor) and 2 (unfolding). */
void AddFlyerModel(const char* name, i32 rotorFrames, i32 unfoldFrames)
{
	CModel* model = new CModel;
	model->Name = name;
	model->Footprint = 0x8000;
	// The rotor count goes into bits 16 to 23 and the unfolding count into bits 8 to 15, so 30
	// rotor frames give 0x1E0000 and 10 unfolding frames give 0xA00. A count above 255 would spill
	// into the next byte.
	model->FrameCounts = static_cast<u32>(rotorFrames) << 16 | static_cast<u32>(unfoldFrames) << 8;
	AddModelToCache(model);
}

// Fills the 37 words of one record and returns its id. The model is passed by name, and SetUp
// registers the models before a test makes its first flyer.
i32 DefineFlyer(const char* name, const SFlyerValues& v)
{
	i32 words[37] = {};
	words[0] = static_cast<i32>(v.classId);
	words[7] = words[9] = words[11] = words[13] = -1;
	words[14] = words[17] = words[18] = 100;
	words[21] = 3;
	words[23] = words[25] = -1;
	words[CAircraft::eWordSpeed] = v.speed;
	words[CAircraft::eWordFlightFlags] = v.flightFlags;
	words[CDockingAircraft::eWordDockingKind] = v.dockingKind;
	words[CDockingAircraft::eWordUnfoldingLength] = v.unfoldingLength;
	words[36] = -1;
	return ParameterDatabase.AddRecord(0x67, name, words, 37, v.model);
}

// Coordinates are in 256ths of a cell, so 10 * 256 + 128 is the middle of cell 10. Values are cut
// to 16 bits.
CPosition At(i32 x, i32 y, i32 z)
{
	CPosition point;
	point.x = static_cast<u16>(x);
	point.y = static_cast<u16>(y);
	point.z = static_cast<u16>(z);
	return point;
}

/** The building world with flyer models and a helper that makes aircraft. */
class CAircraftTest : public CBuildingWorldTest
{
protected:
	void SetUp() override
	{
		CBuildingWorldTest::SetUp();
		AddFlyerModel("Flyer", 0, 0);
		AddFlyerModel("Rotor8", 8, 0);
		AddFlyerModel("Rotor30", 30, 0);
		AddFlyerModel("Folded", 0, 10);
	}

	// The cast at the end is unchecked: T must fit the class id in the values, or the test works
	// on the wrong type.
	template <class T = CAircraft>
	T* MakeFlyer(const SFlyerValues& values)
	{
		// The counter gives each definition its own name, even when two flyers have the same
		// values.
		const i32 id = DefineFlyer(("Flyer" + std::to_string(++flyerCount)).c_str(), values);
		CWorldObject* object = CreateObjectFromDefinition(id, levelPlayer, 1);
		EXPECT_NE(object, nullptr);
		objects.push_back(object);
		return static_cast<T*>(object);
	}

	/** Ticks of @p aircraft until @p done holds; the ticks taken, limit + 1 when it never did. */
	template <class Done>
	static i32 RunUntil(CAircraft* aircraft, i32 limit, Done done)
	{
		// The condition is tested after the update, so at least one tick is taken even if it held
		// before. With a condition that stays false this simply runs the given number of ticks,
		// which some tests use to let time pass.
		for (i32 tick = 1; tick <= limit; ++tick)
		{
			(void)aircraft->Update(0);
			if (done())
			{
				return tick;
			}
		}
		return limit + 1;
	}

	static u16 AirWord(i32 x, i32 y) { return AirLayerGrid[CellIndex(x, y)]; }

	i32 flyerCount = 0;
};
} // namespace

// A step answers 1 while there is height left to cover and 0 when it arrives, and the last step is
// shortened to land on the target.
TEST_F(CAircraftTest, DescentAndClimbsEndExactlyAtTheirAltitudes)
{
	CAircraft* aircraft = MakeFlyer(SFlyerValues{});
	const u8 angles[3] = {0, 0, 0};
	aircraft->EnterAir(At(10 * 256 + 128, 10 * 256 + 128, 1000), angles);
	EXPECT_EQ(aircraft->speed, 64) << "the definition's speed on entering the air";
	// From 1000 the first step of 64 gives 936. A second full step would give 872, below 900, so
	// it stops at 900.
	aircraft->SetFlightTarget(At(0, 0, 900), angles);
	EXPECT_EQ(aircraft->DescendStep(), 1);
	EXPECT_EQ(aircraft->position.z, 936);
	EXPECT_EQ(aircraft->DescendStep(), 0) << "the last step would pass below the target";
	EXPECT_EQ(aircraft->position.z, 900);

	struct SClimbCase
	{
		i32 from, to;
	};
	// StartClimb raises the target by 4096 but not above 7936: 3839 gives 7935, 3840 just reaches
	// the limit, and 7000 would give 11096 and is cut.
	for (const SClimbCase& c : {SClimbCase{0, 4096}, SClimbCase{3839, 7935}, SClimbCase{3840, 7936}, {7000, 7936}})
	{
		aircraft->target.z = static_cast<u16>(c.from);
		aircraft->StartClimb();
		EXPECT_EQ(aircraft->target.z, c.to) << "from " << c.from;
	}
	// The target is set directly here to get a short climb from 900: 964 first, then 1028 would
	// overshoot, so it ends at 1000.
	aircraft->target.z = 1000;
	EXPECT_EQ(aircraft->ClimbStep(), 1);
	EXPECT_EQ(aircraft->position.z, 964);
	EXPECT_EQ(aircraft->ClimbStep(), 0) << "a vertical climb ends at the target";
	EXPECT_EQ(aircraft->position.z, 1000);
}

TEST_F(CAircraftTest, ForwardClimbFollowsTheHeadingAndStopsAtTheLevelEdge)
{
	struct SForwardCase
	{
		u8 heading;
		i32 cellX, dx, dy;
		i32 answer;
	};
	// Speed 64: each step moves 32 along the heading and 64 up; a step out of the 64 x 64 level does not move.
	const SForwardCase cases[] = {
		{0, 10, 0, -32, 1},
		{64, 10, 32, 0, 1},
		{128, 10, 0, 32, 1},
		{64, 63, 0, 0, 0},
	};
	for (const SForwardCase& c : cases)
	{
		CAircraft* aircraft = MakeFlyer(SFlyerValues{.flightFlags = CAircraft::eFlightForward});
		const u8 angles[3] = {c.heading, 0, 0};
		// Starting at 240 within the cell puts the step of 32 across its edge. In cell 63 that
		// means 16368 + 32 = 16400, past the level's end at 16384, so neither position nor height
		// may change.
		const CPosition start = At(c.cellX * 256 + 240, 10 * 256 + 128, 1000);
		aircraft->EnterAir(start, angles);
		aircraft->SetFlightTarget(start, angles);
		// The target becomes 5096, far above a single step, so an answer of 0 can only come from
		// the level edge.
		aircraft->StartClimb();
		EXPECT_EQ(aircraft->ClimbStep(), c.answer) << "heading " << static_cast<i32>(c.heading);
		EXPECT_EQ(aircraft->position.x - start.x, c.dx) << "heading " << static_cast<i32>(c.heading);
		EXPECT_EQ(aircraft->position.y - start.y, c.dy) << "heading " << static_cast<i32>(c.heading);
		EXPECT_EQ(aircraft->position.z, start.z + (c.answer ? 64 : 0));
		// Three of the cases start in the same cell, so each aircraft leaves the map before the
		// next one enters.
		aircraft->RemoveFromMap(0);
	}
}

// The occupied bit must move with the aircraft from cell to cell and go when it leaves the map,
// without touching other bits of the same word.
TEST_F(CAircraftTest, AirBitFollowsTheCurrentCell)
{
	CAircraft* aircraft = MakeFlyer(SFlyerValues{});
	const u8 angles[3] = {0, 0, 0};
	aircraft->EnterAir(At(10 * 256 + 10, 10 * 256 + 10, 2000), angles);
	EXPECT_EQ(AirWord(10, 10), CAircraft::AirOccupied);
	AirLayerGrid[CellIndex(10, 10)] |= 0x0004; // a transporter's band, which the aircraft leaves alone
	// From 10 to 250 is still the same cell; the next move to 11 * 256 + 5 crosses the border and
	// has to clear the old bit and set the new one.
	aircraft->MoveInAir(At(10 * 256 + 250, 10 * 256 + 10, 2000), angles);
	EXPECT_EQ(AirWord(10, 10), CAircraft::AirOccupied | 0x0004) << "a move within the cell";
	aircraft->MoveInAir(At(11 * 256 + 5, 10 * 256 + 10, 2000), angles);
	EXPECT_EQ(AirWord(10, 10), 0x0004);
	EXPECT_EQ(AirWord(11, 10), CAircraft::AirOccupied);
	aircraft->RemoveFromMap(0);
	EXPECT_EQ(AirWord(11, 10), 0);
}

TEST_F(CAircraftTest, RotorAndUnfoldingAnimations)
{
	struct SAnimationCase
	{
		const char* model;
		i32 flags, phase, steps;
		u8 spin;
		i32 track1, track2;
	};
	// In flight the spin angle grows by 22 a step and on the ground by 12, so three steps give 66
	// and two on the ground give 24. Track 1 of the 30-frame rotor moves 12 or 4 frames a step.
	// Twenty steps are more than the ten unfolding frames need, so those rows show where the track
	// stops.
	const SAnimationCase cases[] = {
		{"Rotor8", CAircraft::eFlightRotor, 1, 3, 66, 0, 0},   // 8 frames: the frame stays, the rotor turns
		{"Rotor30", CAircraft::eFlightRotor, 1, 2, 44, 24, 0}, // flying
		{"Rotor30", CAircraft::eFlightRotor, 0, 2, 24, 8, 0},  // on the ground
		{"Folded", CAircraft::eFlightForward, 1, 20, 0, 0, 9}, // unfolds up to the last frame
		{"Folded", CAircraft::eFlightForward, 0, 20, 0, 0, 5}, // on the ground only half-way
	};
	for (const SAnimationCase& c : cases)
	{
		CAircraft* aircraft = MakeFlyer(SFlyerValues{.flightFlags = c.flags, .model = c.model});
		for (i32 i = 0; i < c.steps; ++i)
		{
			aircraft->AnimateFlight(c.phase);
		}
		EXPECT_EQ(aircraft->GetSpinAngle(), c.spin) << c.model << " phase " << c.phase;
		EXPECT_EQ(aircraft->animation[1], c.track1) << c.model << " phase " << c.phase;
		EXPECT_EQ(aircraft->animation[2], c.track2) << c.model << " phase " << c.phase;
	}
}

TEST_F(CAircraftTest, DisablingDestroysTheAircraft)
{
	CAircraft* aircraft = MakeFlyer(SFlyerValues{});
	const u8 angles[3] = {0, 0, 0};
	aircraft->EnterAir(At(10 * 256 + 128, 10 * 256 + 128, 2000), angles);
	aircraft->Disable();
	// Disabling does not leave a disabled aircraft hanging in the air: the flag stays clear and
	// the object leaves the grid along with its air bit.
	EXPECT_EQ(aircraft->flags & CWorldObject::eFlagDisabled, 0u);
	EXPECT_EQ(aircraft->flags & CWorldObject::eFlagOnGrid, 0u) << "destroyed and off the map";
	EXPECT_EQ(AirWord(10, 10), 0);
}

namespace
{
/** A resource aircraft at a building: where it lands, what it waits for and what the player hears. */
class CDockingAircraftTest : public CAircraftTest
{
protected:
	/** A working one-cell building of @p kind at (20, 20) holding @p stock (its store takes 50). */
	CBuilding* Dock(i32 kind, i32 stock)
	{
		// Numbered names keep the definitions apart when a test asks for several docks.
		const i32 id = Define(0x40, ("Dock" + std::to_string(++dockCount)).c_str(), kind, "One",
							  {{CBuilding::eWordStoreCapacity, 50}});
		CBuilding* building = Place(id, 20, 20);
		// Working state and stock are written directly, so the building needs no workers or
		// supplies for the transfer to go ahead.
		building->working = 1;
		building->stock = stock;
		return building;
	}
	i32 dockCount = 0;
};
} // namespace

// Each kind flies down, waits its ticks, is held up by an idle building and leaves once that works
// again. Stock, load and player counters are compared only after it has left the map.
TEST_F(CDockingAircraftTest, DockingKindsAtTheirDestination)
{
	struct SDockingCase
	{
		i32 kind;
		i32 waitTicks;    ///< ticks on the ground before the building is asked
		i32 stockAfter;   ///< the building's store once the aircraft left
		i32 loadAfter;    ///< the aircraft's load once it left
		i32 deliveries;   ///< the player's unloading count
		i32 inFlightDrop; ///< aircraft under way the player lost count of
	};
	const SDockingCase cases[] = {
		{1, 100, 60, 0, 0, 1}, // hands its 30 over to the 30 in store
		{3, 40, 0, 30, 1, 0},  // takes one container load
		{2, 0, 0, 30, 1, 0},   // takes one container load at once
	};
	for (const SDockingCase& c : cases)
	{
		SCOPED_TRACE(testing::Message() << "docking kind " << c.kind);
		// The store holds 30 and the aircraft carries 30, so a delivery by kind 1 shows as 60,
		// while kinds 2 and 3 empty the store.
		CBuilding* building = Dock(5, 30);
		CDockingAircraft* aircraft =
			MakeFlyer<CDockingAircraft>(SFlyerValues{.classId = 0x2040101, .speed = 256, .dockingKind = c.kind});
		aircraft->load = 30;
		player->deliveryCount = 0;
		player->inFlightCount = 5;
		// Setting the home building starts the trip: the aircraft appears 4096 above it, already
		// descending.
		aircraft->SetHomeBuilding(building);
		EXPECT_EQ(aircraft->mode, CDockingAircraft::eDescendToDestination);
		EXPECT_EQ(aircraft->position.z, building->position.z + 4096);
		// At speed 256 the 4096 take about 16 steps, so 40 ticks leave room to spare.
		ASSERT_LE(RunUntil(aircraft, 40, [&] { return aircraft->mode == CDockingAircraft::eAtDestination; }), 40);
		EXPECT_EQ(aircraft->transferWait, c.waitTicks);
		EXPECT_EQ(aircraft->CellX(), 20);
		// The building stops before the wait is over and the run goes five ticks beyond it. The
		// wait must then stand at 1, even for kind 2 which began at 0, so that the building is
		// asked again on later ticks.
		building->working = 0;
		(void)RunUntil(aircraft, c.waitTicks + 5, [] { return false; });
		EXPECT_EQ(aircraft->mode, CDockingAircraft::eAtDestination) << "waits while the building does not work";
		EXPECT_EQ(aircraft->transferWait, 1);
		building->working = 1;
		ASSERT_LE(RunUntil(aircraft, 60, [&] { return !(aircraft->flags & CWorldObject::eFlagOnGrid); }), 60);
		EXPECT_EQ(building->stock, c.stockAfter);
		EXPECT_EQ(aircraft->load, c.loadAfter);
		EXPECT_EQ(player->deliveryCount, c.deliveries);
		EXPECT_EQ(5 - player->inFlightCount, c.inFlightDrop);
		// The next case puts its dock on the same cell.
		building->RemoveFromMap(0);
	}
}

// The same docking kind 1 that delivers to a building of kind 5 picks up from one of kind 11, so
// the building decides the direction of the trip.
TEST_F(CDockingAircraftTest, PickUpTakesTheLoadAndReportsIt)
{
	CBuilding* store = Dock(11, 80);
	CDockingAircraft* aircraft =
		MakeFlyer<CDockingAircraft>(SFlyerValues{.classId = 0x2040101, .speed = 256, .dockingKind = 1});
	player->inFlightCount = 1;
	aircraft->SetHomeBuilding(store);
	EXPECT_EQ(aircraft->mode, CDockingAircraft::eDescendToPickUp);
	ASSERT_LE(RunUntil(aircraft, 40, [&] { return aircraft->mode == CDockingAircraft::eAtPickUp; }), 40);
	ASSERT_LE(RunUntil(aircraft, 200, [&] { return !(aircraft->flags & CWorldObject::eFlagOnGrid); }), 200);
	// The store holds 80 but one load is limited to its capacity word of 50, which leaves 30.
	EXPECT_EQ(aircraft->load, 50) << "one store load";
	EXPECT_EQ(store->stock, 30);
	EXPECT_EQ(player->inFlightCount, 0) << "the player heard of the trip (no air base: no transit)";
	EXPECT_EQ(aircraft->GetHomeBuilding(), nullptr);
}

TEST_F(CDockingAircraftTest, HomeLostWhileDescendingSendsItAwayUnloaded)
{
	CBuilding* store = Dock(11, 80);
	// The lower speed matters: 4096 at 64 a tick takes about 64 ticks, so after five the aircraft
	// is only 320 down and still on its way.
	CDockingAircraft* aircraft =
		MakeFlyer<CDockingAircraft>(SFlyerValues{.classId = 0x2040101, .speed = 64, .dockingKind = 1});
	player->inFlightCount = 1;
	aircraft->SetHomeBuilding(store);
	(void)RunUntil(aircraft, 5, [] { return false; });
	store->RemoveFromMap(0);
	(void)aircraft->Update(0);
	// The loss is noticed in the very next update. The climb mode is the one used with a load, yet
	// nothing was taken aboard, and the player's count must still drop.
	EXPECT_EQ(aircraft->mode, CDockingAircraft::eClimbWithLoad);
	ASSERT_LE(RunUntil(aircraft, 200, [&] { return !(aircraft->flags & CWorldObject::eFlagOnGrid); }), 200);
	EXPECT_EQ(aircraft->load, 0);
	EXPECT_EQ(player->inFlightCount, 0);
}

TEST_F(CDockingAircraftTest, UnfoldingAircraftNeverLeavesItsAnchor)
{
	// Unfolding lengths within and beyond the model's ten frames both end the unfolding.
	for (i32 length : {6, 40})
	{
		SCOPED_TRACE(testing::Message() << "unfolding length " << length);
		CBuilding* building = Dock(28, 30);
		CDockingAircraft* aircraft = MakeFlyer<CDockingAircraft>(
			SFlyerValues{.classId = 0x2040101, .dockingKind = 4, .unfoldingLength = length, .model = "Folded"});
		player->deliveryCount = 0;
		aircraft->SetHomeBuilding(building);
		ASSERT_EQ(aircraft->mode, CDockingAircraft::eUnfolding);
		// The position is kept from the start so that the checks after departure can show it moved
		// neither in x nor in y.
		const CPosition start = aircraft->position;
		EXPECT_EQ(start.z, building->position.z) << "it enters the air on the anchor itself";
		ASSERT_LE(RunUntil(aircraft, 20, [&] { return aircraft->mode == CDockingAircraft::eAtDestination; }), 20);
		// The track counts from 0, so 1 is added. Length 6 ends on frame 5 and gives 6; length 40
		// is cut to the model's last frame 9 and gives 10.
		EXPECT_EQ(aircraft->animation[2] + 1, length < 10 ? length : 9 + 1);
		EXPECT_EQ(aircraft->transferWait, 100);
		ASSERT_LE(RunUntil(aircraft, 200, [&] { return !(aircraft->flags & CWorldObject::eFlagOnGrid); }), 200);
		EXPECT_EQ(aircraft->position.x, start.x);
		EXPECT_EQ(aircraft->position.y, start.y);
		// No load was set beforehand, so the 30 can only have come from the building's store.
		EXPECT_EQ(aircraft->load, 30);
		EXPECT_EQ(player->deliveryCount, 1) << "the load was sent off once";
		building->RemoveFromMap(0);
	}
}

// A transit of 2 answers 0 twice and reports arrival with 1 on the third update. It needs neither
// a building nor a place on the map.
TEST_F(CDockingAircraftTest, TransitCountsDownToArrival)
{
	CDockingAircraft* aircraft = MakeFlyer<CDockingAircraft>(SFlyerValues{.classId = 0x2040101, .dockingKind = 1});
	aircraft->load = 12;
	aircraft->StartTransit(2);
	EXPECT_EQ(aircraft->Update(0), 0);
	EXPECT_EQ(aircraft->Update(0), 0);
	EXPECT_EQ(aircraft->Update(0), 1);
	EXPECT_EQ(aircraft->load, 12) << "the load stays aboard in transit";
}
