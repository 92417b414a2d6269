/*
 * Checks how weapons judge a shot before it leaves: angles, traced lines, reach answers and their
 * cache, rocket paths, and what firing does with the result. Most tests mount a weapon on a unit,
 * load it, and put targets, bystanders or raised ground in the way. The weapon's base point and an
 * aim point feed the line and trajectory tests, while the reach tests take a target or a cell and
 * also weigh range, arc and elevation. Loading comes before any of these questions, since the
 * ammunition adds to the range.
 */
#include "WeaponFixture.h"
#include "world/CellLine.h"

namespace
{
class CWeaponLineTest : public CWeaponWorldTest
{
protected:
	/** The spatial distance between two points (heights without level bits). */
	static i32 Apart(const CPosition& a, const CPosition& b)
	{
		// The mask keeps the low 13 bits of each height, so 0x2005 and 0x0005 both count as 5.
		return OctagonalLength3(a.x - b.x, a.y - b.y, (a.z & 0x1FFF) - (b.z & 0x1FFF));
	}
};
} // namespace

TEST_F(CWeaponLineTest, DirectionsAndElevations)
{
	struct SDirection
	{
		i32 dx, dy;
		// A full turn is 256 steps: 0 points towards smaller y, 64 towards larger x, and a
		// diagonal falls halfway, as 32 does.
		u8 expected;
	} directions[] = {{0, -5, 0}, {5, 0, 64}, {0, 5, 128}, {-5, 0, 192}, {5, -5, 32}, {-5, 5, 160}, {-5, -5, 224}};
	for (const SDirection& d : directions)
	{
		EXPECT_EQ(DirectionOf(d.dx, d.dy), d.expected) << d.dx << ", " << d.dy;
	}
	EXPECT_EQ(ElevationOf(0, 0), 0);
	EXPECT_EQ(ElevationOf(100, 0), 64) << "straight up";
	// Height comes first, flat distance second. Equal amounts give half of the 64 steps to the
	// vertical, negative when looking down.
	EXPECT_EQ(ElevationOf(-100, 100), -32);
}

TEST_F(CWeaponLineTest, TraceStopsAtWhatStandsInTheLine)
{
	CWeaponOwner* unit = MakeTarget<CWeaponOwner>(0, 10, 10);
	CActive* enemy = MakeTarget(2, 14, 10);
	// A laser: its line starts at the base point itself (guns start theirs 80 higher).
	CWeapon* gun = Mount(unit, DefineWeapon("Laser", 1, {{CWeapon::eWordDefaultAmmo, laserId}}));
	gun->SetAmmo(laserId, 10);
	CPosition base;
	u8 heading = 0;
	gun->GetBasePoint(base, heading);
	CPosition top;
	enemy->GetTopPosition(top);

	CPosition end;
	CWorldObject* hit = nullptr;
	gun->TraceLine(base, top, enemy, end, hit);
	EXPECT_EQ(hit, enemy) << "a clear line ends on the target";
	EXPECT_EQ(gun->CanHitObject(enemy), CWeapon::eReachCanHit);

	CActive* neutral = MakeTarget(3, 12, 10);
	gun->TraceLine(base, top, enemy, end, hit);
	EXPECT_EQ(hit, neutral);
	EXPECT_LT(end.x, 12 * 256) << "it ends before the object it met";
	// Cell 12 begins at 3072, so the line must end between 3008 and 3071.
	EXPECT_GE(end.x, 12 * 256 - 64);
	EXPECT_EQ(gun->CanHitObject(enemy), CWeapon::eReachCanHit)
		<< "same target, points and direction: the cached answer, however the world changed";
	// The from point is part of what the cache compares, so a move of a single unit is enough to
	// make the old answer stale.
	unit->position.x = static_cast<u16>(unit->position.x + 1);
	EXPECT_EQ(gun->CanHitObject(enemy), CWeapon::eReachBlocked) << "a new from point traces again";

	// Raised ground between them blocks the line as well.
	neutral->RemoveFromMap(0);
	for (i32 y = 8; y <= 12; ++y)
	{
		TerrainHeights[CellIndex(12, y)] = 400;
	}
	// The pointer still names the neutral from the earlier trace, so the null expected next also
	// shows that TraceLine clears it when ground stops the line.
	gun->TraceLine(base, top, enemy, end, hit);
	EXPECT_EQ(hit, nullptr);
	EXPECT_LT(end.x, 12 * 256);
}

TEST_F(CWeaponLineTest, ReachabilityAnswersAndTheirCache)
{
	CWeaponOwner* unit = MakeTarget<CWeaponOwner>(0, 20, 20);
	CWeapon* gun = Mount(unit, DefineWeapon("Gun", 5));
	CWeapon* mortar = Mount(unit, DefineWeapon("Mortar", 11));
	gun->SetAmmo(shellId, 10);
	mortar->SetAmmo(shellId, 10);
	// An arc of 32 either side of straight ahead.
	gun->mountRestDirection = gun->restDirection = 0;
	gun->halfRange = 32;
	gun->fullCircle = 0;
	// 16 of 256 steps is 22.5 degrees. The last case lies 512 away and 600 up, about 35 steps, and
	// so fails on elevation although it is within range.
	gun->highestElevation = 16;
	// Range of both: (4 + 2) x 256 = 1536.
	struct SCase
	{
		const char* name;
		i32 x, y, height;
		u8 gunAnswer, mortarAnswer;
	} cases[] = {
		{"ahead, near", 20, 16, 0, CWeapon::eReachCanHit, CWeapon::eReachCanHit},
		{"ahead, beyond range", 20, 10, 0, CWeapon::eReachOutOfRange, CWeapon::eReachOutOfRange},
		{"behind, outside the arc", 20, 24, 0, CWeapon::eReachOutsideArc, CWeapon::eReachCanHit},
		{"high above: flat range only for the mortar", 20, 16, 1500, CWeapon::eReachOutOfRange, CWeapon::eReachCanHit},
		{"steeply above: outside the elevation", 20, 18, 600, CWeapon::eReachOutsideElevation, CWeapon::eReachCanHit},
	};
	for (const SCase& c : cases)
	{
		CActive* target = MakeTarget(2, c.x, c.y);
		// Only the target's height changes after placing. At 1024 flat and 1500 up even the
		// straight distance is about 1816, beyond 1536, while the mortar counts just the 1024.
		target->position.z = static_cast<u16>(c.height);
		EXPECT_EQ(gun->CanHitObject(target), c.gunAnswer) << c.name;
		EXPECT_EQ(mortar->CanHitObject(target), c.mortarAnswer) << c.name;
		// A target left standing at (20, 16) would be in the line to the next one at (20, 10).
		target->RemoveFromMap(0);
	}

	// An elevation above the highest limit counts while it stays within the tolerance of the lowest one.
	CWeapon* flat = Mount(unit, DefineWeapon("Flat", 5, {{CWeapon::eWordElevationTolerance, 40}}));
	flat->SetAmmo(shellId, 10);
	// The limit of 4 alone would refuse this target at about 35 steps; the tolerance of 40 lets it
	// through.
	flat->highestElevation = 4;
	CActive* above = MakeTarget(2, 20, 18);
	above->position.z = 600;
	EXPECT_EQ(flat->CanHitObject(above), CWeapon::eReachCanHit);

	// The second test with the same target, points and direction traces nothing.
	CActive* target = MakeTarget(2, 20, 16);
	// Counting from here isolates the tests below from the traces made by the cases above.
	const i32 traces = gun->traceCount;
	EXPECT_EQ(gun->CanHitObject(target), CWeapon::eReachCanHit);
	EXPECT_EQ(gun->traceCount, traces + 1);
	EXPECT_EQ(gun->CanHitObject(target), CWeapon::eReachCanHit);
	EXPECT_EQ(gun->traceCount, traces + 1) << "answered from the cache";
	// The carrier's direction is part of the cached key as well. Only the trace count matters
	// here, so the answer is dropped.
	unit->direction = 8;
	(void)gun->CanHitObject(target);
	EXPECT_EQ(gun->traceCount, traces + 2) << "a turned carrier tests again";

	EXPECT_EQ(gun->CanHitCell(20, 16, 0), CWeapon::eReachCanHit);
	// Row 2 is 18 cells away, 4608 against a range of 1536.
	EXPECT_EQ(gun->CanHitCell(20, 2, 0), CWeapon::eReachOutOfRange);
}

TEST_F(CWeaponLineTest, RocketNeedsAClearStraightLineOrAnArc)
{
	CWeaponOwner* unit = MakeTarget<CWeaponOwner>(0, 20, 20);
	CActive* enemy = MakeTarget(2, 24, 20);
	CWeapon* rocket = Mount(unit, DefineWeapon("Rocket", 6));
	rocket->SetAmmo(shellId, 10);
	rocket->highestElevation = 24;
	CPosition base;
	u8 heading = 0;
	rocket->GetBasePoint(base, heading);
	CPosition aim;
	enemy->GetNearestTargetPoint(base, aim);
	EXPECT_EQ(rocket->TestTrajectory(enemy, base, aim), 1) << "a clear straight line";

	CActive* blocker = MakeTarget(1, 22, 20);
	EXPECT_EQ(rocket->TestTrajectory(enemy, base, aim), 2) << "an object in the straight line: along the arc";
	rocket->SetTargetObject(enemy, -1, 0);
	EXPECT_EQ(rocket->fireGeometry, 2) << "the target setter keeps the rocket test's answer";

	// The blocker has to go first, so that raised ground is the only thing left in the line.
	blocker->RemoveFromMap(0);
	TerrainHeights[CellIndex(22, 20)] = 200;
	TerrainHeights[CellIndex(22, 21)] = 200;
	EXPECT_EQ(rocket->TestTrajectory(enemy, base, aim), 0) << "ground in the straight line: no shot, arc or not";
	EXPECT_EQ(rocket->CanHitObject(enemy), CWeapon::eReachBlocked);
}

TEST_F(CWeaponLineTest, TracedShotBeyondRangeGoesToTheRange)
{
	CWeaponOwner* unit = MakeTarget<CWeaponOwner>(0, 20, 20);
	CWeapon* gun = Mount(unit, DefineWeapon("Gun", 4, {{CWeapon::eWordDefaultAmmo, bulletId}}));
	gun->SetAmmo(bulletId, 10);
	// The point is 15 cells away, 3840 units, well past the range of 1536, so the shot is cut
	// short on the way.
	gun->SetTargetPoint(20, 5, 0, 1, 0);
	const u32 shots = MissilePool.GetLiveCount();
	EXPECT_EQ(gun->Fire(), 1);
	EXPECT_EQ(MissilePool.GetLiveCount(), shots) << "the traced shot hit the fire point at once";
	CPosition base;
	u8 heading = 0;
	gun->GetBasePoint(base, heading);
	// The margin of 2 leaves room for rounding when the fire point is worked out in whole units.
	EXPECT_NEAR(Apart(base, gun->firePoint), gun->GetRange(), 2) << "the fire point lies on the line at the range";
	EXPECT_EQ(gun->lineClear, 0);

	// Fired at an object behind a hill, the salvo is not fired; a beam behind a neutral object neither.
	CActive* enemy = MakeTarget(2, 20, 16);
	for (i32 y = 17; y <= 18; ++y)
	{
		TerrainHeights[CellIndex(20, y)] = 300;
		TerrainHeights[CellIndex(21, y)] = 300;
	}
	gun->SetTargetObject(enemy, -1, 0);
	// Fire answers 1 when the salvo went off and 2 when a blocked line held it back.
	EXPECT_EQ(gun->Fire(), 2);

	// A second carrier in column 30 keeps the hill out of the laser's line, leaving the neutral at
	// row 18 as the only obstacle.
	CWeaponOwner* other = MakeTarget<CWeaponOwner>(0, 30, 20);
	CActive* second = MakeTarget(2, 30, 16);
	MakeTarget(3, 30, 18);
	CWeapon* laser = Mount(other, DefineWeapon("Laser", 1, {{CWeapon::eWordDefaultAmmo, laserId}}));
	laser->SetAmmo(laserId, 10);
	laser->SetTargetObject(second, -1, 0);
	EXPECT_EQ(laser->Fire(), 2);
	EXPECT_EQ(MissilePool.GetLiveCount(), shots) << "no beam was made";
}
