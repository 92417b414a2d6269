/*
 * Tests how a part mounted on a unit or building turns, returns to rest, finds its place in the
 * world and survives saving. The usual path is to set a mount arc in the shared test model, create
 * a carrier, mount the part so that it takes over that arc, then turn it tick by tick and compare.
 * Directions are bytes in which 256 is a full circle, and a part's own direction is relative to
 * its carrier. Later tests hang sub-parts and riders on a part and follow directions, queries,
 * events and reference counts along the chain, ending with a record written and read back, whole
 * and cut short.
 */
#include "EquipFixture.h"
#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "objects/Weapon.h"

#include <vector>

namespace
{
/** A stand-in whose class id makes it a building for the mount rules. */
class CMountTestBuilding : public CActive
{
public:
	// Nothing but the id differs from a plain active object, so a different rest direction on this
	// carrier can come from the id alone.
	u32 GetTypeId() const override { return 0x10101; }
};

/** The offset of @p direction from @p rest as a signed byte. */
i32 ArcOffset(u8 direction, i8 rest)
{
	// The subtraction is cut to a byte before it is read as signed, so the result lies in -128 to
	// 127 and wraps correctly: direction 192 from rest 0 gives -64, not 192.
	return static_cast<i8>(static_cast<u8>(direction - static_cast<u8>(rest)));
}

// Adds two part definitions to the equipment world. They are defined anew in each test's set-up,
// so the ids are valid only after SetUp has run.
class CAttachedObjectTest : public CEquipWorldTest
{
protected:
	i32 turretId = -1; ///< a plain part, turn step 8, view range 4
	i32 scopeId = -1;  ///< a plain part, view range 9

	void SetUp() override
	{
		CEquipWorldTest::SetUp();
		// The turn step of 8 is what the tick counts in the tests below are worked out from.
		turretId = DefinePart("Turret", 0x2,
							  {{CAttachedObject::eWordTurnSpeed, 8},
							   {CAttachedObject::eWordElevationSpeed, 3},
							   {CAttachedObject::eWordViewRange, 4}});
		scopeId =
			DefinePart("Scope", 0x2, {{CAttachedObject::eWordTurnSpeed, 4}, {CAttachedObject::eWordViewRange, 9}});
	}

	/** A unit at (10, 10) with a turret in slot 0 whose mount has the arc (@p rest, @p half). */
	CAttachedObject* TurretWithArc(i8 rest, u8 half, CActive** outUnit = nullptr)
	{
		// The arc has to be in the model before the part is mounted, because the part keeps its
		// own copy of the mount's values; changing the model later does not reach a part already
		// set up.
		SetMountArc(0, rest, half);
		CActive* unit = MakeActive(unitDefinition, 0, 10, 10);
		if (outUnit)
		{
			*outUnit = unit;
		}
		// The pointer is borrowed: Mount has given up the creation reference and only the unit
		// keeps the part alive.
		return Mount(unit, turretId, 0);
	}
};

TEST_F(CAttachedObjectTest, OneTurningStepByTheArcRules)
{
	// One call of TurnToward: the arc as rest direction and half range, the step, the direction
	// before, the target, then the direction after and the call's answer.
	struct CCase
	{
		const char* name;
		i8 rest;
		u8 half;
		u8 step;
		u8 from;
		u8 target;
		u8 expected;
		i32 answer;
	};
	// The answer tells whether the target was within one step, not whether it was reached: from 30
	// toward 36 with an edge at 32 the part stops at 32 and answers 1. From 28 toward 60 it also
	// stops at 32 but answers 0. From 60 toward 156 the short way is 96 upward through the back,
	// so a part with an arc of 64 goes down to 52 instead. From 125 toward 130 the target reads as
	// -126, the far edge, yet the part must stay on its own side at 126.
	const CCase cases[] = {
		{"full circle: within one step it snaps", 0, 128, 8, 10, 14, 14, 1},
		{"full circle: the short way may pass the back", 0, 128, 8, 120, 140, 128, 0},
		{"full circle: turning left", 0, 128, 8, 10, 250, 2, 0},
		{"arc: within one step past the edge it stops at the edge", 0, 32, 8, 30, 36, 32, 1},
		{"arc: a step past the edge stops at the edge", 0, 32, 8, 28, 60, 32, 0},
		{"arc: a target behind on the other side turns toward the rest direction", 0, 64, 8, 60, 156, 52, 0},
		{"arc: the same side turns the short way", 0, 64, 8, 10, 40, 18, 0},
		{"arc: a snap next to the back stops at the edge, not on the far side", 0, 126, 8, 125, 130, 126, 1},
		{"arc around a turned mount", 64, 32, 8, 64, 0, 56, 0},
	};
	for (const CCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		CAttachedObject* turret = TurretWithArc(c.rest, c.half);
		ASSERT_NE(turret, nullptr);
		turret->turnStep = c.step;
		turret->SetDirection(c.from);
		// The first argument is the part's absolute direction and the target is absolute too,
		// while the field checked next is relative to the unit. The table can use one scale for
		// both because the unit is not turned here.
		EXPECT_EQ(turret->TurnToward(turret->GetAbsoluteDirection(), c.target), c.answer);
		EXPECT_EQ(turret->direction, c.expected);
		// Every case puts its unit on the same cell, so the previous one has to go first. The
		// turret goes with it and must not be used after this.
		RemoveAllObjects();
	}
}

TEST_F(CAttachedObjectTest, LimitedArcNeverTurnsThroughTheBackAndStopsAtTheEdge)
{
	// Arc of 64 either side of straight ahead; the target lies 100 to the left, beyond the arc: the short way from
	// +60 would pass the back. The unit itself faces 100, so the target's absolute direction is 100 - 100 = 0.
	CActive* unit = nullptr;
	CAttachedObject* turret = TurretWithArc(0, 64, &unit);
	// With the unit at 100 and the turret at 60 the absolute direction is 160. The short way to
	// target 0 is 96 upward, which would cross the back.
	unit->direction = 100;
	turret->SetDirection(60);
	const u8 target = static_cast<u8>(100 - 100);
	std::vector<i32> offsets;
	// From +60 to -64 is 124 units, or 16 ticks at 8 a tick. The remaining ticks check that the
	// turret then stays at the edge instead of swinging back.
	for (i32 tick = 0; tick < 40; ++tick)
	{
		EXPECT_EQ(turret->TurnToward(turret->GetAbsoluteDirection(), target), 0) << "the target is out of reach";
		offsets.push_back(ArcOffset(turret->direction, 0));
	}
	for (size_t i = 0; i < offsets.size(); ++i)
	{
		EXPECT_LE(offsets[i], 64);
		EXPECT_GE(offsets[i], -64);
		if (i > 0)
		{
			// Offsets may only fall or stay equal, the first being 52. A single step toward the
			// back would show as a rise, even if the turret still ended at the right edge.
			EXPECT_LE(offsets[i], offsets[i - 1]) << "step " << i << " turned away from the front";
		}
	}
	EXPECT_EQ(offsets.back(), -64) << "stops at the edge of the arc nearest the target";
}

TEST_F(CAttachedObjectTest, FullCircleTakesTheShortWayAndArrives)
{
	CAttachedObject* turret = TurretWithArc(0, 128);
	EXPECT_TRUE(turret->TurnsFullCircle());
	turret->SetDirection(100);
	i32 ticks = 0;
	// The turn happens inside the loop condition, so the call that arrives is not counted: seven
	// calls lead from 100 to 156, the eighth covers the last 4 and ends the loop. The limit of 100
	// keeps a turret that never arrives from hanging the test.
	while (!turret->TurnToward(turret->GetAbsoluteDirection(), 160) && ticks < 100)
	{
		++ticks;
		// Going the long way round would first lower the direction below 100.
		EXPECT_GT(turret->direction, 100);
	}
	EXPECT_EQ(turret->direction, 160);
	EXPECT_EQ(ticks, 7) << "60 units at 8 a tick: seven full steps, the eighth arrives";
}

TEST_F(CAttachedObjectTest, RestDirectionByCarrierAndArc)
{
	struct CCase
	{
		const char* name;
		bool building;
		i8 mountRest;
		u8 half;
		i8 rest;
	};
	// A unit's part rests straight ahead when 0 lies in its arc, edges included: 16 with half
	// range 32 spans -16 to 48, and -40 with 40 spans -80 to 0. An arc of 64 with 32 spans 32 to
	// 96 and leaves 0 out, so the part rests at the mount's own direction. On a building the
	// mount's direction is used even though 0 is within the arc.
	const CCase cases[] = {
		{"unit, straight ahead within the arc", false, 16, 32, 0},
		{"unit, straight ahead on the edge of the arc", false, -40, 40, 0},
		{"unit, straight ahead outside the arc", false, 64, 32, 64},
		{"building, straight ahead within the arc", true, 16, 32, 16},
	};
	for (const CCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		SetMountArc(1, c.mountRest, c.half);
		CActive* carrier = c.building ? MakeActive<CMountTestBuilding>(unitDefinition, 0, 10, 10, 0, false)
									  : MakeActive(unitDefinition, 0, 10, 10);
		CAttachedObject* part = Mount(carrier, turretId, 1);
		ASSERT_NE(part, nullptr);
		EXPECT_EQ(part->mountRestDirection, c.mountRest);
		EXPECT_EQ(part->halfRange, c.half);
		EXPECT_EQ(part->restDirection, c.rest);
		// The rest direction is signed while the current direction is an unsigned byte, so the
		// expected value is cast before comparing.
		EXPECT_EQ(part->direction, static_cast<u8>(c.rest)) << "set up facing its rest direction";
		// Turned away to the edge of its arc, it comes back one step a tick and reports its arrival.
		part->SetDirection(static_cast<u8>(c.mountRest + c.half));
		i32 ticks = 0;
		// The limit stands in for a part that never arrives. The longest way here is 48 units, far
		// fewer than 64 steps of 8. In the second case the edge, -40 + 40, is already the rest
		// direction.
		while (!part->ReturnToRest() && ticks < 64)
		{
			++ticks;
		}
		EXPECT_EQ(part->direction, static_cast<u8>(c.rest));
		EXPECT_LT(ticks, 64);
		RemoveAllObjects();
	}
}

TEST_F(CAttachedObjectTest, SubPartDirectionsAndPositionFollowTheChain)
{
	CActive* unit = MakeActive(unitDefinition, 0, 10, 10);
	CAttachedObject* turret = Mount(unit, turretId, 2);
	CAttachedObject* scope = MountSub(turret, scopeId);
	ASSERT_NE(scope, nullptr);
	// The carrier is the next link up, the owner is the active object at the top; for the turret
	// the two are the same, for the scope they differ.
	EXPECT_EQ(scope->carrier, turret);
	EXPECT_EQ(scope->GetOwner(), unit) << "the owner is the active object up the chain";
	EXPECT_EQ(turret->GetOwner(), unit);

	unit->direction = 10;
	turret->SetDirection(20);
	scope->SetDirection(30);
	// Absolute directions add up along the chain, 10 + 20 + 30. The carrier's direction leaves out
	// the scope's own 30, and the variant with an argument puts 100 in place of the unit's 10,
	// giving 100 + 20. The relative direction leaves out the unit: 20 + 30.
	EXPECT_EQ(scope->GetAbsoluteDirection(), 60);
	EXPECT_EQ(scope->GetCarrierDirection(), 30);
	EXPECT_EQ(scope->GetCarrierDirectionWith(100), 120);
	EXPECT_EQ(scope->GetRelativeDirection(), 50) << "its carrier is not the owner";
	EXPECT_EQ(turret->GetRelativeDirection(), 20);
	unit->direction = 15;
	EXPECT_EQ(scope->GetAbsoluteDirection(), 65) << "turning the unit turns every part with it";

	// The world position: the unit's, its mount 2 for the turret, the turret model's mount 0 for the scope.
	CPosition where;
	scope->GetWorldPosition(where);
	// Mount 2 lies at x 64 + 16 * 2 = 96 and mount 0 at 64, so the scope is 160 to the side, 128
	// ahead and 64 up. The offsets are expected unrotated although unit and turret are both
	// turned. The casts bring the sums back to the 16 bits of a position.
	EXPECT_EQ(where.x, static_cast<u16>(unit->position.x + (64 + 32) + 64));
	EXPECT_EQ(where.y, static_cast<u16>(unit->position.y - 64 - 64));
	EXPECT_EQ(where.z, static_cast<u16>(unit->position.z + 32 + 32));
	EXPECT_EQ(turret->mountOffset.x, 96);
	EXPECT_EQ(scope->mountOffset.x, 64) << "the scope's mount is relative to the turret";
}

TEST_F(CAttachedObjectTest, EventsAndQueriesReachTheSubPart)
{
	CActive* unit = MakeActive(unitDefinition, 0, 10, 10);
	CAttachedObject* turret = Mount(unit, turretId, 0);
	EXPECT_EQ(turret->GetSightRange(), 4);
	EXPECT_EQ(turret->GetAmmo(), 0) << "no sub-part, no rounds";

	// The weapon is created directly because the scope's definition carries the class id of a
	// plain part. It borrows that definition for its view range of 9.
	CWeapon* gun = new CWeapon;
	ASSERT_EQ(gun->InitFromDefinition(scopeId), 1);
	ASSERT_EQ(turret->AttachPart(gun, -1, 0), 1);
	gun->Setup(1);
	// The set-up loads what the owner's player has; the rounds are set after it.
	gun->maxAmmo = 12;
	gun->ammoCount = 7;
	// From here on only the turret holds the gun; the pointer stays usable as long as the turret
	// keeps it.
	gun->Release();
	EXPECT_EQ(turret->GetSightRange(), 9) << "the larger of its own range and the sub-part's";
	EXPECT_EQ(turret->GetAmmo(), 7);
	EXPECT_EQ(turret->GetMaxAmmo(), 12);
	EXPECT_EQ(unit->GetAmmo(), 7);

	turret->SetLight(0);
	EXPECT_EQ(gun->light, 0);
	// The top byte is the frame count belonging to animation[0]. With four frames one update can
	// move the turret and the gun on to frame 1.
	testModel->FrameCounts = 4u << 24;
	turret->Update(0);
	EXPECT_EQ(turret->animation[0], 1);
	EXPECT_EQ(gun->animation[0], 1) << "the update reaches the sub-part";
	unit->visibilityMask = 0x0005;
	unit->visibleToPrevious = 0;
	EXPECT_EQ(gun->GetVisibilityMask(), 0x0005) << "seen as its owner is";
	EXPECT_EQ(gun->GetOwnerLevelPlayer(), levelPlayers[0]);
}

TEST_F(CAttachedObjectTest, SubPartIsReplacedAndLetGo)
{
	CActive* unit = MakeActive(unitDefinition, 0, 10, 10);
	CAttachedObject* turret = Mount(unit, turretId, 0);
	CWorldObject* first = CWorldObject::CreateObjectForDefinition(scopeId);
	CWorldObject* second = CWorldObject::CreateObjectForDefinition(scopeId);
	// Attaching takes a reference of its own beside the one from creation, hence the count of 2
	// that follows.
	ASSERT_EQ(turret->AttachPart(first, 0, 0), 1);
	EXPECT_EQ(first->refCount, 2);
	// A part has room for one sub-part, so attaching another replaces the first instead of being
	// refused. The old one must lose both its reference and its carrier link, or it would go on
	// pointing at a turret that no longer knows it.
	ASSERT_EQ(turret->AttachPart(second, 0, 0), 1);
	EXPECT_EQ(first->refCount, 1) << "the previous sub-part is released";
	EXPECT_EQ(first->carrier, nullptr);
	EXPECT_EQ(turret->GetPart(3), second) << "any index answers the one sub-part";
	EXPECT_EQ(turret->DetachAllParts(-1), 1);
	EXPECT_EQ(second->carrier, nullptr);
	EXPECT_EQ(turret->DetachAllParts(-1), 0) << "nothing left to detach";
	// The turret has let go of both, so these calls give up the creation references, the last ones
	// the test holds.
	first->Release();
	second->Release();
}

TEST_F(CAttachedObjectTest, AttachmentPlaces)
{
	CActive* unit = MakeActive(unitDefinition, 0, 10, 10);
	CAttachedObject* turret = Mount(unit, turretId, 0);
	CAttachedObject* sub = MountSub(turret, scopeId);
	std::vector<CWorldObject*> riders;
	// Six riders for four places: the fifth is used for the refusals and the sixth is never
	// offered, so its count of 1 at the end is the plain creation reference.
	for (i32 i = 0; i < 6; ++i)
	{
		riders.push_back(CWorldObject::CreateObjectForDefinition(scopeId));
	}
	for (i32 i = 0; i < 4; ++i)
	{
		// Place -1 means the first free one, so rider i lands in place i.
		EXPECT_EQ(turret->AddAttachment(riders[static_cast<size_t>(i)], -1), 1);
		EXPECT_EQ(turret->GetAttachment(i), riders[static_cast<size_t>(i)]);
		EXPECT_EQ(riders[static_cast<size_t>(i)]->carrier, turret);
	}
	EXPECT_EQ(turret->AddAttachment(riders[4], -1), 0) << "every place taken";
	EXPECT_EQ(riders[4]->refCount, 1) << "a refused object is not held";
	EXPECT_EQ(turret->AddAttachment(riders[4], 4), 0) << "no fifth place";
	EXPECT_EQ(turret->AddAttachment(riders[4], 2), 0) << "a taken place";
	// Object and place have to match for a removal; with -1 the place is found from the object.
	EXPECT_EQ(turret->RemoveAttachment(riders[1], 2), 0) << "the place holds another object";
	EXPECT_EQ(turret->GetAttachment(1), riders[1]);
	EXPECT_EQ(turret->RemoveAttachment(riders[1], -1), 1);
	EXPECT_EQ(turret->GetAttachment(1), nullptr);
	EXPECT_EQ(riders[1]->carrier, nullptr);

	// A rider that leaves the world frees its own place only: the sub-part stays.
	riders[2]->ClearAttached();
	EXPECT_EQ(turret->GetAttachment(2), nullptr);
	EXPECT_EQ(turret->GetPart(0), sub);

	// Riders 0 and 3 are still attached at this point, with gaps between them, and one call must
	// release both.
	EXPECT_EQ(turret->RemoveAttachments(-1), 1);
	for (i32 i = 0; i < 4; ++i)
	{
		EXPECT_EQ(turret->GetAttachment(i), nullptr);
	}
	for (CWorldObject* rider : riders)
	{
		EXPECT_EQ(rider->refCount, 1);
		rider->Release();
	}
}

TEST_F(CAttachedObjectTest, RecordRoundTripKeepsTheMountAndTheChain)
{
	// The arc spans -16 to 64 and contains straight ahead, so the part rests at 0 while its mount
	// says 24. Different values show that both fields are saved separately.
	SetMountArc(1, 24, 40);
	CActive* unit = MakeActive(unitDefinition, -1, 10, 10, 0, false);
	CAttachedObject* turret = Mount(unit, turretId, 1);
	CAttachedObject* scope = MountSub(turret, scopeId);
	CWorldObject* rider = CWorldObject::CreateObjectForDefinition(scopeId);
	ASSERT_EQ(turret->AddAttachment(rider, 3), 1);
	rider->Release();
	turret->SetDirection(50);
	// These differ from what the definition gives, the elevation step being 3 there, so a loaded
	// part that was merely set up again from its definition would fail.
	turret->highestElevation = 20;
	turret->lowestElevation = -10;
	turret->elevationStep = 6;

	u8* data = nullptr;
	u32 size = 0;
	{
		// The inner block ends the archive's life before the buffer is read. The same data and
		// size variables then feed the reading archive.
		CObjectArchive archive(new CMemoryStream(&data, &size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(unit);
		ASSERT_EQ(archive.Close(), 1);
	}
	CActive* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&data, &size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		ASSERT_EQ(archive.Close(), 1);
	}
	FreeMemory(data);
	ASSERT_NE(loaded, nullptr);
	CAttachedObject* part = dynamic_cast<CAttachedObject*>(loaded->GetPart(1));
	ASSERT_NE(part, nullptr);
	EXPECT_EQ(part->carrier, loaded);
	EXPECT_EQ(part->owner, loaded);
	EXPECT_EQ(part->direction, 50);
	EXPECT_EQ(part->turnStep, turret->turnStep);
	EXPECT_EQ(part->elevationStep, 6);
	EXPECT_EQ(part->mountRestDirection, 24);
	EXPECT_EQ(part->restDirection, turret->restDirection);
	EXPECT_EQ(part->halfRange, 40);
	EXPECT_EQ(part->fullCircle, 0u);
	EXPECT_EQ(part->highestElevation, 20);
	EXPECT_EQ(part->lowestElevation, -10);
	EXPECT_EQ(part->mountOffset.x, turret->mountOffset.x);
	EXPECT_EQ(part->mountOffset.y, turret->mountOffset.y);
	EXPECT_EQ(part->mountOffset.z, turret->mountOffset.z);
	ASSERT_NE(part->GetPart(0), nullptr);
	EXPECT_EQ(part->GetPart(0)->carrier, part);
	// The owner must be the loaded unit, two links up, and not the part that carries the scope.
	EXPECT_EQ(static_cast<CAttachedObject*>(part->GetPart(0))->owner, loaded);
	EXPECT_EQ(part->GetPart(0)->definitionId, scope->definitionId);
	// Places 0 to 2 are empty, so the rider comes back at 3 only if the record keeps the place and
	// not just the order.
	ASSERT_NE(part->GetAttachment(3), nullptr);
	EXPECT_EQ(part->GetAttachment(3)->carrier, part) << "a rider's carrier link is accepted through its place";
	loaded->ReleaseReferences();
	loaded->Release();
}

TEST_F(CAttachedObjectTest, TruncatedRecordIsRefused)
{
	CActive* unit = MakeActive(unitDefinition, -1, 10, 10, 0, false);
	Mount(unit, turretId, 0);
	u8* data = nullptr;
	u32 size = 0;
	{
		CObjectArchive archive(new CMemoryStream(&data, &size, CStreamBase::eModeWrite));
		// Only the part is written as the root object, so the end of the buffer belongs to its
		// record.
		archive.WriteObjectRef(unit->GetPart(0));
		ASSERT_EQ(archive.Close(), 1);
	}
	// Cut inside the mount offset, the last item of the part record.
	size -= 3;
	CWorldObject* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&data, &size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		EXPECT_EQ(archive.Close(), 0);
	}
	FreeMemory(data);
	// A failed read may still have handed out an object, so the reference is given back only if
	// there is one.
	if (loaded)
	{
		loaded->Release();
	}
}
} // namespace
