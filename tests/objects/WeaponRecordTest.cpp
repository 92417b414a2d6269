#include "WeaponFixture.h"
#include "base/Memory.h"
#include "base/MemoryBuffer.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"

#include <cstring>

namespace
{
class CWeaponRecordTest : public CWeaponWorldTest
{
protected:
	/** Writes @p unit (and what it holds) into @p bytes. */
	static void Write(CActive* unit, CBuffer& bytes)
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(unit);
		ASSERT_EQ(archive.Close(), 1);
	}
	/** Reads a unit back from @p bytes; the answer of Close in @p closed. */
	static CActive* Read(CBuffer& bytes, i32& closed)
	{
		CActive* loaded = nullptr;
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		closed = archive.Close();
		return loaded;
	}
};

bool Same(const CPosition& a, const CPosition& b)
{
	return a.x == b.x && a.y == b.y && a.z == b.z;
}
} // namespace

TEST_F(CWeaponRecordTest, RoundTripKeepsEveryItem)
{
	// Owners are left out: the record of a level-player needs its players written first, which is not the point here.
	CActive* unit = MakeActive(unitDefinition, -1, 10, 10);
	CActive* enemy = MakeActive(unitDefinition, -1, 13, 10);
	CActive* other = MakeActive(unitDefinition, -1, 12, 12);
	CWeapon* gun = Mount(unit, DefineWeapon("Gun", 1, {{CWeapon::eWordBarrels, 3}, {CWeapon::eWordSalvoRule, 1}}));
	gun->SetAmmo(laserId, 7);
	gun->SetTargetObject(enemy, 5, 0);
	ASSERT_EQ(gun->target, enemy);
	// Every item a value of its own.
	gun->state = CWeapon::eFiringBeam;
	gun->countdown = -3;
	gun->recoil = 3;
	gun->stateTicks = 0x01020304;
	gun->reload = 11;
	gun->selfReloadCountdown = 12;
	gun->nextBarrel = 2;
	gun->slotCode = 1;
	gun->fireGeometry = 2;
	gun->targetPointIndex = 3;
	gun->aimPoint = CPosition{1, 2, 3};
	gun->firePoint = CPosition{4, 5, 6};
	gun->lineClear = 1;
	gun->ownerDirection = 77;
	gun->ownerPosition = CPosition{7, 8, 9};
	gun->aimPointThen = CPosition{10, 11, 12};
	gun->inRange = 1;
	gun->aimed = 1;
	gun->rangeCheckDue = 0;
	gun->beamHitsObject = 1;
	gun->beamOnTarget = 1;
	gun->barrelHeight = -12;
	gun->beamTarget = other;
	other->AddRef();
	gun->cachedTarget = enemy;
	enemy->AddRef();
	gun->cachedFrom = CPosition{13, 14, 15};
	gun->cachedAim = CPosition{16, 17, 18};
	gun->cachedDirection = 19;
	gun->cachedAnswer = 4;
	gun->beams = new CArchivedObjectArray<CWorldObject>;
	CWorldObject* beam = CWorldObject::CreateObjectForDefinition(laserId);
	ASSERT_NE(beam, nullptr);
	gun->beams->Add(beam);

	ASSERT_EQ(gun->owner, unit);

	CBuffer bytes;
	Write(unit, bytes);
	i32 closed = 0;
	CActive* loaded = Read(bytes, closed);
	ASSERT_EQ(closed, 1);
	ASSERT_NE(loaded, nullptr);
	CWeapon* copy = dynamic_cast<CWeapon*>(loaded->GetPart(0));
	ASSERT_NE(copy, nullptr);
	// Fault guarded: the owner read was forgotten while the weapon was read (its carrier comes after the record), and
	// a loaded game saved again differed from the one saved.
	EXPECT_EQ(copy->owner, loaded);
	EXPECT_EQ(copy->state, gun->state);
	EXPECT_EQ(copy->countdown, -3);
	EXPECT_EQ(copy->mode, gun->mode);
	EXPECT_EQ(copy->weaponFlags, gun->weaponFlags);
	EXPECT_EQ(copy->recoil, 3);
	EXPECT_EQ(copy->stateTicks, 0x01020304);
	EXPECT_EQ(copy->ammoRecord, laserId) << "by the ammunition's name";
	EXPECT_EQ(copy->ammoCount, 7);
	EXPECT_EQ(copy->reload, 11);
	EXPECT_EQ(copy->selfReloadCountdown, 12);
	EXPECT_EQ(copy->barrels, 3);
	EXPECT_EQ(copy->ammoPerShot, 3);
	EXPECT_EQ(copy->nextBarrel, 2);
	EXPECT_EQ(copy->slotCode, 1);
	EXPECT_EQ(copy->shotsLeft, 5);
	EXPECT_EQ(copy->pointTarget, 0);
	EXPECT_EQ(copy->fireGeometry, 2);
	ASSERT_NE(copy->target, nullptr);
	EXPECT_EQ(copy->target->position.x, enemy->position.x);
	EXPECT_EQ(copy->targetPointIndex, 3);
	EXPECT_TRUE(Same(copy->aimPoint, gun->aimPoint));
	EXPECT_TRUE(Same(copy->firePoint, gun->firePoint));
	EXPECT_EQ(copy->lineClear, 1);
	EXPECT_EQ(copy->ownerDirection, 77);
	EXPECT_TRUE(Same(copy->ownerPosition, gun->ownerPosition));
	EXPECT_TRUE(Same(copy->aimPointThen, gun->aimPointThen));
	EXPECT_EQ(copy->inRange, 1);
	EXPECT_EQ(copy->aimed, 1);
	EXPECT_EQ(copy->rangeCheckDue, 0);
	ASSERT_NE(copy->beams, nullptr);
	ASSERT_EQ(copy->beams->Count(), 1);
	EXPECT_EQ((*copy->beams)[0]->GetTypeId(), 0x10401u);
	ASSERT_NE(copy->beamTarget, nullptr);
	EXPECT_EQ(copy->beamTarget->position.y, other->position.y);
	EXPECT_EQ(copy->beamHitsObject, 1);
	EXPECT_EQ(copy->beamOnTarget, 1);
	EXPECT_EQ(copy->barrelHeight, -12);
	EXPECT_EQ(copy->cachedTarget, copy->target) << "one object, two holders";
	EXPECT_TRUE(Same(copy->cachedFrom, gun->cachedFrom));
	EXPECT_TRUE(Same(copy->cachedAim, gun->cachedAim));
	EXPECT_EQ(copy->cachedDirection, 19);
	EXPECT_EQ(copy->cachedAnswer, 4);

	loaded->ReleaseReferences();
	loaded->Release();
	gun->state = CWeapon::eIdle; // the beam was never placed
	gun->StopFiring();
}

TEST_F(CWeaponRecordTest, DamagedRecordsAreRefused)
{
	CActive* unit = MakeActive(unitDefinition, -1, 10, 10);
	CWeapon* gun = Mount(unit, DefineWeapon("Gun", 5));
	gun->SetAmmo(shellId, 4);
	CBuffer bytes;
	Write(unit, bytes);
	const u32 fullSize = bytes.size;

	// Cut short anywhere in the weapon's items: the load fails cleanly.
	for (u32 cut : {fullSize - 1, fullSize - 40, fullSize - 90})
	{
		bytes.size = cut;
		i32 closed = 1;
		CActive* loaded = Read(bytes, closed);
		EXPECT_EQ(closed, 0) << "cut at " << cut;
		if (loaded)
		{
			loaded->ReleaseReferences();
			loaded->Release();
		}
	}
	bytes.size = fullSize;

	// A state outside the machine is bad data, not a state to run.
	gun->state = 0xEE;
	CBuffer bad;
	Write(unit, bad);
	gun->state = CWeapon::eIdle;
	i32 closed = 1;
	CActive* loaded = Read(bad, closed);
	EXPECT_EQ(closed, 0);
	if (loaded)
	{
		loaded->ReleaseReferences();
		loaded->Release();
	}
}
