#include "WeaponFixture.h"
#include "buildings/Building.h"
#include "objects/ExplosionMarks.h"
#include "objects/TargetedExplosion.h"
#include "world/ParameterDatabase.h"

#include <cstdlib>

namespace
{
class CWeaponFireTest : public CWeaponWorldTest
{
protected:
	/** The ticks (counted from 1) at which the rounds of @p weapon went down, over @p ticks updates. */
	static std::vector<i32> SalvoTicks(CWeapon* weapon, i32 ticks)
	{
		std::vector<i32> salvoes;
		for (i32 tick = 1; tick <= ticks; ++tick)
		{
			const i32 before = weapon->ammoCount;
			weapon->Update(0);
			if (weapon->ammoCount < before)
			{
				salvoes.push_back(tick);
			}
		}
		return salvoes;
	}
};
} // namespace

TEST_F(CWeaponFireTest, BuildingGunSearchesAimsAndFiresSalvoes)
{
	// Two barrels fired together (salvo rule 1), six rounds: three salvoes, then it is out.
	const i32 gunId = DefineWeapon("TowerGun", 5,
								   {{CWeapon::eWordBarrels, 2},
									{CWeapon::eWordSalvoRule, 1},
									{CWeapon::eWordCapacity, 6},
									{CWeapon::eWordDefaultAmmo, bulletId}});
	CBuilding* tower = MakeActive<CBuilding>(DefineTower("Tower", gunId), 0, 10, 10);
	CWeapon* gun = dynamic_cast<CWeapon*>(tower->GetPart(0));
	ASSERT_NE(gun, nullptr);
	EXPECT_EQ(gun->mode, CWeapon::eModeAuto) << "a building's weapon searches by itself";
	EXPECT_EQ(gun->state, CWeapon::eNoAmmo);
	gun->SetAmmo(bulletId, 6);
	EXPECT_EQ(gun->state, CWeapon::eSearching);
	EXPECT_EQ(gun->countdown, 30);

	CActive* friendly = MakeTarget(1, 11, 12);
	CActive* enemy = MakeTarget(2, 14, 10);
	Run(gun, 30);
	EXPECT_EQ(gun->target, nullptr) << "the search runs every 31 ticks";
	Run(gun, 1);
	ASSERT_EQ(gun->target, enemy) << "the enemy, never the ally";
	(void)friendly;
	EXPECT_EQ(gun->state, CWeapon::eAiming);

	const u32 shotsBefore = MissilePool.GetLiveCount();
	const u16 enemyBefore = enemy->GetHP();
	const std::vector<i32> salvoes = SalvoTicks(gun, 120);
	ASSERT_EQ(salvoes.size(), 3u);
	EXPECT_EQ(salvoes[1] - salvoes[0], 22) << "reload 20, fired at the next check (every 11 ticks)";
	EXPECT_EQ(salvoes[2] - salvoes[1], 22);
	EXPECT_EQ(enemyBefore - enemy->GetHP(), 60) << "two shots of 10 a salvo, one per barrel";
	EXPECT_EQ(MissilePool.GetLiveCount(), shotsBefore) << "traced shots hit at once and leave nothing in the air";
	EXPECT_EQ(gun->nextBarrel, 0);
	EXPECT_EQ(gun->ammoCount, 0);
	EXPECT_EQ(gun->target, nullptr) << "out of ammunition in mode 1: the target is let go";
	EXPECT_TRUE(gun->state == CWeapon::eCooling || gun->state == CWeapon::eReturning || gun->state == CWeapon::eNoAmmo);
	Run(gun, 60);
	EXPECT_EQ(gun->state, CWeapon::eNoAmmo) << "back at rest, it waits for ammunition";
}

TEST_F(CWeaponFireTest, UnitGunEndsWithReasonsAndRunsShort)
{
	// One barrel, salvo rule 2: one shot a salvo that uses one round, never a free one.
	const i32 gunId = DefineWeapon("Gun", 5, {{CWeapon::eWordSalvoRule, 2}, {CWeapon::eWordCapacity, 4}});
	CWeaponOwner* unit = MakeTarget<CWeaponOwner>(0, 10, 10);
	CActive* enemy = MakeTarget(2, 13, 10);
	CWeapon* gun = Mount(unit, gunId);
	gun->SetAmmo(shellId, 4);
	gun->SetTargetObject(enemy, 2, 0);
	const std::vector<i32> salvoes = SalvoTicks(gun, 100);
	EXPECT_EQ(salvoes.size(), 2u) << "two shots ordered";
	EXPECT_EQ(gun->ammoCount, 2);
	EXPECT_EQ(unit->Notes(), "le0") << "half the capacity reached, then the order is done";
	EXPECT_EQ(gun->target, nullptr);
	EXPECT_EQ(gun->state, CWeapon::eIdle) << "cooled down and back at rest";

	unit->notes.clear();
	gun->SetTargetObject(enemy, -1, 0);
	(void)SalvoTicks(gun, 100);
	EXPECT_EQ(gun->ammoCount, 0);
	EXPECT_EQ(unit->Notes(), "oe2") << "out of rounds: told, then the attack ends for lack of ammunition";
	EXPECT_EQ(gun->target, enemy) << "a weapon on order keeps its target for the next load";

	// A target that is gone ends the attack at the next check.
	gun->SetAmmo(shellId, 4);
	unit->notes.clear();
	gun->SetTargetObject(MakeTarget(2, 12, 12), -1, 0);
	Run(gun, 15);
	objects.back()->RemoveFromMap(0);
	Run(gun, 12);
	EXPECT_EQ(unit->Notes().substr(unit->Notes().size() - 2), "e0");
	EXPECT_EQ(gun->target, nullptr);
}

TEST_F(CWeaponFireTest, GiveUpWhenTheArcNeverReaches)
{
	// The target lies behind a limited arc: the weapon never becomes aimed and gives up (100 ticks in mode 1, 200 in
	// mode 0).
	for (const i32 weaponMode : {0, 1})
	{
		CWeaponOwner* unit = MakeTarget<CWeaponOwner>(0, 20, 20);
		CActive* enemy = MakeTarget(2, 20, 23);
		CWeapon* gun = Mount(unit, DefineWeapon(weaponMode ? "Auto" : "OnOrder", 5, {{CWeapon::eWordFiniteAmmo, 0}}));
		// An arc of 32 either side of straight ahead.
		gun->mountRestDirection = gun->restDirection = 0;
		gun->halfRange = 32;
		gun->fullCircle = 0;
		gun->SetAmmo(shellId, 10);
		gun->SetMode(weaponMode);
		gun->SetTargetObject(enemy, -1, 0);
		i32 ticks = 0;
		while (gun->state == CWeapon::eAiming && ticks < 400)
		{
			gun->Update(0);
			++ticks;
		}
		EXPECT_EQ(gun->state, CWeapon::eReturning) << "mode " << weaponMode;
		EXPECT_GT(ticks, weaponMode ? 100 : 200);
		EXPECT_LE(ticks, (weaponMode ? 100 : 200) + 11);
		EXPECT_EQ(unit->Notes(), "e1");
		const i32 offset = static_cast<i8>(gun->direction);
		EXPECT_EQ(offset < 0 ? -offset : offset, 32) << "it waited at the edge of its arc";
	}
}

TEST_F(CWeaponFireTest, BeamTracksItsTargetAndEndsWhenItLeavesRange)
{
	// A laser whose beam lasts 6 ticks, range 4 + 2 cells.
	const i32 laserGun = DefineWeapon("Laser", 1, {{CWeapon::eWordDefaultAmmo, laserId}});
	CWeaponOwner* unit = MakeTarget<CWeaponOwner>(0, 10, 10);
	CActive* enemy = MakeTarget(2, 14, 10);
	CWeapon* laser = Mount(unit, laserGun);
	laser->SetAmmo(laserId, 10);
	laser->SetTargetObject(enemy, -1, 0);
	i32 ticks = 0;
	while (laser->state != CWeapon::eFiringBeam && ticks < 100)
	{
		laser->Update(0);
		++ticks;
	}
	ASSERT_EQ(laser->state, CWeapon::eFiringBeam);
	ASSERT_NE(laser->beams, nullptr);
	ASSERT_EQ(laser->beams->Count(), 1);
	EXPECT_EQ(laser->beamTarget, enemy);
	EXPECT_EQ(laser->beamOnTarget, 1);
	EXPECT_EQ(laser->stateTicks, 6);

	// The owner and its target move: the beam starts at the muzzle again and ends on the target where it is now.
	CMissile* beam = dynamic_cast<CMissile*>((*laser->beams)[0]);
	ASSERT_NE(beam, nullptr);
	unit->position.y = static_cast<u16>(unit->position.y + 32);
	enemy->position.y = static_cast<u16>(enemy->position.y + 32);
	laser->Update(0);
	ASSERT_EQ(laser->state, CWeapon::eFiringBeam);
	EXPECT_EQ(beam->position.y, unit->position.y);
	CPosition onTarget;
	enemy->GetTargetPoint(laser->targetPointIndex, onTarget);
	CPosition beamEnd;
	beam->GetEndPosition(beamEnd);
	EXPECT_EQ(beamEnd.y, onTarget.y) << "the beam's far end follows the target";

	// The beam runs its time out: the full reload follows.
	Run(laser, 6);
	EXPECT_NE(laser->state, CWeapon::eFiringBeam);
	EXPECT_EQ(laser->beams->Count(), 0);
	EXPECT_EQ(laser->reload, 20);

	// Next salvo; the target runs out of range at once: the beam ends and the reload is shortened by what was left.
	ticks = 0;
	while (laser->state != CWeapon::eFiringBeam && ticks < 100)
	{
		laser->Update(0);
		++ticks;
	}
	ASSERT_EQ(laser->state, CWeapon::eFiringBeam);
	enemy->position.x = static_cast<u16>(enemy->position.x + 10 * 256);
	laser->Update(0);
	EXPECT_NE(laser->state, CWeapon::eFiringBeam);
	EXPECT_EQ(laser->beams->Count(), 0);
	EXPECT_EQ(laser->reload, 20 - 6);
}

TEST_F(CWeaponFireTest, AUnitGunThatFindsItsTargetByItselfHoldsOneReferenceToIt)
{
	CWeaponOwner* unit = MakeTarget<CWeaponOwner>(0, 20, 20);
	CActive* enemy = MakeTarget(2, 20, 23);
	CWeapon* gun = Mount(unit, DefineWeapon("Auto", 5, {{CWeapon::eWordFiniteAmmo, 0}}));
	gun->SetAmmo(shellId, 10);
	const i32 held = enemy->refCount;
	gun->SetMode(CWeapon::eModeAuto);
	for (i32 tick = 0; tick < 200 && gun->target != enemy; ++tick)
	{
		gun->Update(0);
	}
	ASSERT_EQ(gun->target, enemy) << "the gun found the enemy by itself";
	const i32 cached = gun->cachedTarget == enemy ? 1 : 0;
	EXPECT_EQ(enemy->refCount, held + 1 + cached) << "the target's reference and no other";
	// The reach test's cache may keep its own reference to the last object it tested.
	gun->StopFiring();
	EXPECT_EQ(enemy->refCount, held + (gun->cachedTarget == enemy ? 1 : 0))
		<< "letting go of the target leaves no reference behind";
}

// The muzzle flash of a weapon on a flying carrier rides with the carrier, keeping its place around it as it moves
// and turns; on a carrier on the ground it stays where it was fired. The flash of a flying unit once stayed behind
// in the air.
TEST_F(CWeaponFireTest, MuzzleFlashOfAFlyingCarrierFollowsIt)
{
	i32 words[23] = {};
	words[0] = 0x20401;
	words[7] = -1;
	words[eExplosionWordEffect] = words[eExplosionWordNext] = words[eExplosionWordSpawned] = -1;
	words[eExplosionWordDuration] = 10;
	const i32 flashId = ParameterDatabase.AddRecord(0x5d, "MuzzleFlash", words, 23, "TestModel");
	const i32 gunId = DefineWeapon("FlashGun", 5, {{CWeapon::eWordMuzzleEffect, flashId}});
	CWeaponOwner* unit = MakeTarget<CWeaponOwner>(0, 10, 10);
	CWeapon* gun = Mount(unit, gunId);
	const CPosition muzzle{static_cast<u16>(unit->position.x + 128), unit->position.y, unit->position.z};

	CWorldObject* grounded = gun->SpawnMuzzleFlash(muzzle, 64, 0);
	ASSERT_NE(grounded, nullptr);
	EXPECT_EQ(dynamic_cast<CTargetedExplosion*>(grounded), nullptr) << "a plain explosion on the ground";

	gun->weaponFlags |= CWeapon::eWeaponOwnerFlies;
	CTargetedExplosion* flash = dynamic_cast<CTargetedExplosion*>(gun->SpawnMuzzleFlash(muzzle, 64, 0));
	ASSERT_NE(flash, nullptr);
	EXPECT_EQ(flash->followed, unit);
	EXPECT_EQ(flash->rotate, 1);
	EXPECT_EQ(flash->position.x, muzzle.x);
	// The carrier flies on a cell and turns a quarter: the flash keeps half a cell ahead of it, turned with it.
	CPosition next = unit->position;
	next.y = static_cast<u16>(next.y + 256);
	(void)unit->SetPosition(next, static_cast<u8>(unit->direction + 64), unit->pitch, unit->roll, 3);
	ASSERT_EQ(flash->Update(0), 1);
	const i32 dx = static_cast<i32>(flash->position.x) - unit->position.x;
	const i32 dy = static_cast<i32>(flash->position.y) - unit->position.y;
	EXPECT_EQ(std::abs(dx) + std::abs(dy), 128) << dx << "," << dy;
	EXPECT_EQ(std::abs(dy), 128) << "a quarter turn moves the flash from the x side to the y side";
}
