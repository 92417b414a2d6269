/*
 * Checks how two towers become partners, when a beam stands between them and what the beam does to
 * the cells on its line. A link takes one of two slots in each tower, and the slot number is
 * shared by wallPartners, beamOn and wallBeams. The beam is on only while both partners work; if
 * something hostile stands on the line, the tower goes to state 14 and strikes on each tick until
 * the line is clear. The tests use the link, toggle and beam calls and then read these fields from
 * both sides.
 */
#include "BuildingKindsFixture.h"
#include "objects/LaserWallBeam.h"
#include "world/CellGrid.h"

#include <vector>

namespace
{
/** A unit that counts the laser-wall hits it takes; it is destroyed by hit number @p lethalHit (0: never). */
class CStruckUnit : public CActive
{
public:
	static constexpr u32 TypeId = 0x44000101u;
	static CClassRegistration classRegistration;
	u32 GetTypeId() const override { return TypeId; }
	i32 HitByLaserWall(i32) override
	{
		++hits;
		// Hits are counted from 1, so with lethalHit at 0 the two never match and the unit
		// survives each strike.
		return hits == lethalHit ? 1 : 0;
	}
	i32 hits = 0;
	i32 lethalHit = 0;
};
CClassRegistration CStruckUnit::classRegistration(CStruckUnit::TypeId, sizeof(CStruckUnit),
												  CreateRegisteredObject<CStruckUnit>);

/** Passage bits of level 0: north, west, north-west, north-east. */
constexpr u32 North = 0x10, West = 0x20, NorthWest = 0x40, NorthEast = 0x80;

class CLaserWallLinkTest : public CBuildingKindsTest
{
protected:
	void SetUp() override
	{
		CBuildingKindsTest::SetUp();
		ASSERT_NE(&CStruckUnit::classRegistration, nullptr);
		// Two anchors in the model are the reason why one link makes two beams.
		AddTrackModel("Tower", 0x8000, {{4, 0, 0, 200}, {5, 0, 0, 100}}, {});
		i32 beamValues[21] = {};
		beamValues[0] = 0x1100401;
		beamValues[7] = beamValues[9] = beamValues[11] = beamValues[13] = -1;
		const i32 beam = ParameterDatabase.AddRecord(30, "WallBeam", beamValues, 21, "One");
		// The beam record has to exist first, because its index is stored in the tower's
		// definition.
		tower = Define(2, "Tower", 27, "Tower", {{CBuilding::eWordWallBeamDefinition, beam}});
		i32 words[40] = {};
		words[0] = static_cast<i32>(CStruckUnit::TypeId);
		words[7] = words[9] = words[11] = words[13] = -1;
		words[14] = 100;
		words[23] = words[25] = -1;
		intruder = ParameterDatabase.AddRecord(5, "Intruder", words, 40, "One");
	}
	/** A working tower at cell (@p x, @p y). */
	CBuilding* Tower(i32 x, i32 y)
	{
		CBuilding* building = Place(tower, x, y);
		// Without this a link would still be made, but no beam would come on.
		building->SetWorking(1);
		return building;
	}
	/** An ownerless unit standing in cell (@p x, @p y). */
	CStruckUnit* Intruder(i32 x, i32 y)
	{
		CWorldObject* object = CreateObjectFromDefinition(intruder, nullptr, 0);
		EXPECT_NE(object, nullptr);
		objects.push_back(object);
		CStruckUnit* unit = static_cast<CStruckUnit*>(object);
		(void)unit->PlaceAtCell(x, y, 0, 0, 1);
		// The occupancy bits of the cell are set by hand here, so a test that takes the unit off
		// the map has to clear bits 12 to 14 itself.
		CellWords[CellIndex(x, y)] |= 1u << 12;
		return unit;
	}
	static i32 Partners(const CBuilding* building)
	{
		return (building->wallPartners[0] ? 1 : 0) + (building->wallPartners[1] ? 1 : 0);
	}

	i32 tower = -1, intruder = -1;
};

TEST_F(CLaserWallLinkTest, TowersLinkWithinFiveCellsUnlessForced)
{
	struct SCase
	{
		i32 dx, dy, force;
		bool linked;
	};
	i32 row = 4;
	// The limit of 1280 is five cells of 256. The diagonal cases fit a distance of the longer side
	// plus half the shorter: 1000 + 560 / 2 = 1280 links and 1000 + 562 / 2 = 1281 does not,
	// although the straight distance is only about 1147. A force of 1 ignores the limit.
	for (const SCase& c : {SCase{1280, 0, 0, true}, SCase{1281, 0, 0, false}, SCase{1281, 0, 1, true},
						   SCase{1000, 560, 0, true}, SCase{1000, 562, 0, false}})
	{
		CBuilding* a = Tower(10, row);
		CBuilding* b = Tower(20, row);
		// The position is overwritten directly, since placing by cell could not reach a distance
		// of 1281.
		b->position.x = static_cast<u16>(a->position.x + c.dx);
		b->position.y = static_cast<u16>(a->position.y + c.dy);
		a->LinkLaserWall(b, c.force);
		EXPECT_EQ(Partners(a), c.linked ? 1 : 0) << c.dx << ", " << c.dy << " force " << c.force;
		EXPECT_EQ(Partners(b), c.linked ? 1 : 0);
		if (c.linked)
		{
			EXPECT_EQ(a->WallSlotOf(b), 0);
			EXPECT_EQ(b->WallSlotOf(a), 0);
			EXPECT_EQ(a->beamOn[0], 1) << "both work: the beam is on";
		}
		// Six rows further on, so a pair stays clear of the towers left by earlier cases.
		row += 6;
	}
}

TEST_F(CLaserWallLinkTest, ATowerWithBothSlotsTakenCannotBeLinkedAndThePartnerSideIsUndone)
{
	CBuilding* centre = Tower(20, 20);
	CBuilding* west = Tower(17, 20);
	CBuilding* east = Tower(23, 20);
	CBuilding* north = Tower(20, 17);
	centre->LinkLaserWall(west, 0);
	centre->LinkLaserWall(east, 0);
	ASSERT_EQ(Partners(centre), 2);
	// All four towers are within reach, so only the lack of a free slot can refuse this link.
	centre->LinkLaserWall(north, 0);
	EXPECT_EQ(Partners(centre), 2);
	EXPECT_EQ(Partners(north), 0) << "the half-made link on the partner's side is cleared";
	// Toggling from the other side must fail in the same way and leave no slot taken.
	north->ToggleLaserWallPartner(centre);
	EXPECT_EQ(Partners(north), 0);
	EXPECT_EQ(centre->WallSlotOf(north), -1);
}

TEST_F(CLaserWallLinkTest, BeamsComeAndGoWithTheLinkAndARestoreCreatesNone)
{
	CBuilding* a = Tower(10, 10);
	CBuilding* b = Tower(14, 10);
	a->ToggleLaserWallPartner(b);
	ASSERT_EQ(a->WallSlotOf(b), 0);
	ASSERT_NE(a->wallBeams[0], nullptr);
	ASSERT_EQ(a->wallBeams[0]->Count(), 2) << "one beam per anchor";
	ASSERT_NE(b->wallBeams[0], nullptr);
	EXPECT_EQ(b->wallBeams[0]->Count(), 2) << "both towers keep the beams";
	CLaserWallBeam* beam = dynamic_cast<CLaserWallBeam*>((*a->wallBeams[0])[0]);
	ASSERT_NE(beam, nullptr);
	// The extra reference keeps the beam alive after the towers have dropped it, so its flags can
	// still be read.
	beam->AddRef();
	CRefHolder<CLaserWallBeam> keep(beam);
	EXPECT_TRUE(beam->flags & CWorldObject::eFlagOnGrid);
	EXPECT_EQ(beam->direction, 64) << "from the west tower towards the east one";
	EXPECT_EQ(beam->endPoint.x, b->position.x);

	// Ordering the link again unlinks the towers and takes the beams away.
	a->ToggleLaserWallPartner(b);
	EXPECT_EQ(Partners(a) + Partners(b), 0);
	EXPECT_EQ(a->wallBeams[0], nullptr);
	EXPECT_EQ(b->wallBeams[0], nullptr);
	EXPECT_FALSE(beam->flags & CWorldObject::eFlagOnGrid);

	// A loaded level restores the flags without making beams.
	a->LinkLaserWall(b, 0);
	a->SetLaserWallBeam(b, 0, 0);
	// The unit stands on the line between the towers, so an ordinary switch-on would start
	// striking. That makes the restore below, with its last argument 1, a real test.
	CStruckUnit* unit = Intruder(12, 10);
	a->SetLaserWallBeam(b, 1, 1);
	EXPECT_EQ(a->beamOn[0], 1);
	EXPECT_EQ(b->beamOn[0], 1);
	EXPECT_EQ(a->wallBeams[0], nullptr);
	EXPECT_EQ(a->workState, 0) << "a restore strikes nothing";
	EXPECT_EQ(unit->hits, 0);
}

TEST_F(CLaserWallLinkTest, TheBeamStandsOnlyBetweenWorkingTowersAndGoesWithATower)
{
	CBuilding* a = Tower(10, 10);
	CBuilding* b = Tower(14, 10);
	a->LinkLaserWall(b, 0);
	ASSERT_EQ(a->beamOn[0], 1);
	// A stopped tower ends the beam but not the link, which is why starting it again is enough to
	// bring the beam back.
	b->SetWorking(0);
	EXPECT_EQ(a->beamOn[0], 0);
	EXPECT_EQ(a->wallBeams[0], nullptr);
	EXPECT_EQ(a->WallSlotOf(b), 0) << "the towers stay partners";
	b->SetWorking(1);
	EXPECT_EQ(a->beamOn[0], 1);
	ASSERT_NE(a->wallBeams[0], nullptr);
	CWorldObject* beam = (*a->wallBeams[0])[0];
	beam->AddRef();
	CRefHolder<CWorldObject> keep(beam);

	// A tower that leaves the map takes its beam along and frees its partner's slot.
	b->RemoveFromMap(0);
	// Leaving the map goes further than stopping: the partner's slot is freed as well.
	EXPECT_EQ(a->beamOn[0], 0);
	EXPECT_EQ(a->WallSlotOf(b), -1);
	EXPECT_EQ(a->wallBeams[0], nullptr);
	EXPECT_FALSE(beam->flags & CWorldObject::eFlagOnGrid);
}

TEST_F(CLaserWallLinkTest, AnOccupiedLineIsStruckEveryTickUntilItIsClear)
{
	// Tower and unit are on the line before the link is made, so the check at switch-on already
	// finds them.
	CBuilding* friendPost = Tower(13, 10);
	CStruckUnit* unit = Intruder(12, 10);
	CBuilding* a = Tower(10, 10);
	CBuilding* b = Tower(15, 10);
	a->LinkLaserWall(b, 0);
	ASSERT_EQ(a->beamOn[0], 1);
	EXPECT_EQ(a->workState, 14);
	// Bit 0 belongs to slot 0, the slot this link took.
	EXPECT_EQ(a->wallLinkFlags, 1);
	Work(a, 3);
	EXPECT_EQ(unit->hits, 3) << "struck on every tick";
	EXPECT_EQ(friendPost->hitPoints, friendPost->GetMaxHP()) << "a friendly tower on the line is left alone";
	unit->RemoveFromMap(0);
	CellWords[CellIndex(12, 10)] &= ~(7u << 12);
	// The tick that finds the line clear strikes nothing, drops the bit and returns the tower to
	// state 0.
	Work(a);
	EXPECT_EQ(unit->hits, 3);
	EXPECT_EQ(a->wallLinkFlags, 0);
	EXPECT_EQ(a->workState, 0) << "nothing left to strike";

	// A line holding only a friendly tower is not occupied.
	CBuilding* e = Tower(11, 16);
	(void)Tower(13, 16);
	CBuilding* f = Tower(15, 16);
	e->LinkLaserWall(f, 0);
	ASSERT_EQ(e->beamOn[0], 1);
	EXPECT_EQ(e->workState, 0);

	// Switching the beam off clears the strike bit.
	CStruckUnit* second = Intruder(12, 10);
	// The beam is still on from before, so it is switched off and on again to have the line
	// checked with the new unit on it.
	a->SetLaserWallBeam(b, 0, 0);
	a->SetLaserWallBeam(b, 1, 0);
	ASSERT_EQ(a->workState, 14);
	a->SetLaserWallBeam(b, 0, 0);
	EXPECT_EQ(a->wallLinkFlags, 0);
	EXPECT_EQ(a->workState, 0);
	// No work tick ran in between: switching on only enters state 14, and the strikes come from
	// the ticks.
	EXPECT_EQ(second->hits, 0);
}

TEST_F(CLaserWallLinkTest, ABeamClosesEveryStepIntoItsCellsIncludingTheDiagonalsItCrosses)
{
	CBuilding* a = Tower(10, 10);
	CBuilding* b = Tower(13, 13);
	a->LinkLaserWall(b, 0);
	ASSERT_EQ(a->beamOn[0], 1);
	for (i32 y = 8; y <= 15; ++y)
	{
		for (i32 x = 8; x <= 15; ++x)
		{
			// All passage bits are set after the link was made, so whatever is missing later was
			// cleared by the call below.
			CellWords[CellIndex(x, y)] |= North | West | NorthWest | NorthEast;
		}
	}
	a->ClearLaserWallCells();
	struct SBits
	{
		i32 x, y;
		u32 closed;
		u32 open;
	};
	// A cell stores only its steps north, west, north-west and north-east; the opposite steps
	// belong to its neighbours, so closing a cell also changes the words around it. From (11, 12)
	// the north-east step leads to (12, 11): neither cell is on the line, but the step crosses it
	// between (11, 11) and (12, 12) and is closed too. West from there leads to (10, 12) and stays
	// open.
	for (const SBits& c : {
			 SBits{11, 11, North | West | NorthWest | NorthEast, 0}, // an inner cell
			 SBits{12, 12, North | West | NorthWest | NorthEast, 0},
			 SBits{12, 11, West, North | NorthWest},      // east of (11, 11): no step west into it
			 SBits{11, 12, North | NorthEast, West},      // south of (11, 11), and the diagonal it crosses
			 SBits{12, 13, North | NorthEast, West},      // the last diagonal step, into the end tower's cell
			 SBits{10, 12, NorthEast, North | NorthWest}, // south-west of (11, 11)
			 SBits{15, 10, 0, North | West | NorthWest | NorthEast},
		 })
	{
		const u32 word = CellWords[CellIndex(c.x, c.y)];
		EXPECT_EQ(word & c.closed, 0u) << c.x << ", " << c.y;
		EXPECT_EQ(word & c.open, c.open) << c.x << ", " << c.y;
	}
	EXPECT_EQ(a->IsCellOffLine(b->position, 12, 12), 0);
	EXPECT_EQ(a->IsCellOffLine(b->position, 13, 13), 0) << "the end is on the line";
	EXPECT_EQ(a->IsCellOffLine(b->position, 12, 11), 1);
}
} // namespace
