// Damage, experience and kills of active objects.

#include "world/Active.h"
#include "world/ClassIds.h"
#include "world/ExperienceTable.h"

namespace
{
/** The debug trace of the damage steps; the game's trace prints nothing. */
void Trace(const char*, ...) {}

/** Outcomes of the shield step. */
enum : i32
{
	eShieldPassed = 0,   ///< the damage (what is left of it) goes on
	eShieldAbsorbed = 1, ///< the shield took the whole hit
	eShieldStopped = 2,  ///< a shield with points stops damage that neither passes nor is absorbed
};

/** Flight types of missiles that this code tells apart. */
enum : i32
{
	eFlightLaser = 1,
	eFlightElectric = 3,
	eFlightIon = 12,
};

/** Damage flags. */
enum : i32
{
	eDamagePassesShield = 2,
	eDamageShieldAbsorbs = 4,
};
} // namespace

i32 CActive::ShieldStep(i32& damage, i32 damageFlags, const char* brokenText)
{
	if (!hasShield || shield == 0)
	{
		return eShieldPassed;
	}
	if (damageFlags & eDamageShieldAbsorbs)
	{
		if (damage <= shield)
		{
			shield = static_cast<u16>(shield - damage);
			if (shieldCountdown == 0)
			{
				shieldCountdown = static_cast<i8>(shieldPeriod);
			}
			Trace("CActive::Hit: shield decreased to %d\n", shield);
			return eShieldAbsorbed;
		}
		damage -= shield;
		shield = 0;
		if (shieldCountdown == 0)
		{
			shieldCountdown = static_cast<i8>(shieldPeriod);
		}
		Trace(brokenText, 0);
		return eShieldPassed;
	}
	return (damageFlags & eDamagePassesShield) ? eShieldPassed : eShieldStopped;
}

i32 CActive::Heat(i32 amount, const char* text)
{
	// The sum is compared before it is stored, so that a huge amount cannot wrap the 16-bit temperature below the
	// capacity.
	const i32 heated = static_cast<i32>(temperature) + amount;
	temperature = static_cast<u16>(heated > 0xFFFF ? 0xFFFF : (heated < 0 ? 0 : heated));
	Trace(text, temperature, calorificCapacity);
	if (heated > calorificCapacity)
	{
		Kill(0, 0);
		return 1;
	}
	if (coolingCountdown == 0)
	{
		coolingCountdown = 10;
	}
	return 0;
}

void CActive::DamageElectronics(i32 amount)
{
	i32 counter = static_cast<i32>(disabledCounter) + amount;
	if (counter > eMaxElectronics)
	{
		counter = eMaxElectronics;
	}
	disabledCounter = static_cast<u16>(counter < 0 ? 0 : counter);
	if (!(flags & eFlagDisabled) && disabledCounter > DefinitionWord(eWordDisabledThreshold, 0))
	{
		Disable();
	}
	Trace("CActive::Hit: electricMissile/ionMissile set disabled counter to %d\n", disabledCounter);
}

i32 CActive::Hit(CWorldObject* missile, const CPosition& hitPosition, i32 pointIndex, i32 damage, i32 damageFlags,
				 i32* absorbed, i32 report)
{
	if (absorbed)
	{
		*absorbed = 0;
	}
	const i32 flightType = missile ? missile->GetFlightType() : 0;

	if (report)
	{
		if (owner)
		{
			PlayAttackedTalk();
			owner.Get()->NoteAttack();
		}
		CWorldObject* shooter = missile ? missile->GetShooter() : nullptr;
		if (shooter)
		{
			CObjectOwner* shooterOwner = shooter->GetObjectOwner();
			const u16 vision = owner ? owner.Get()->visionMask : 0;
			if (!shooterOwner || !(vision & (1u << (shooterOwner->playerNumber & 15))))
			{
				shooter->AddRef();
				if (lastAttacker)
				{
					lastAttacker->Release();
				}
				lastAttacker = shooter;
				OnAttacked();
			}
		}
		if (flightType == eFlightLaser)
		{
			stepCounter = 0;
		}
	}
	if (owner)
	{
		// The local player's music turns to battle while its objects are hit.
		owner.Get()->NoteBattle();
	}

	const i32 shieldOutcome = ShieldStep(damage, damageFlags, "CActive::Hit: shield decreased to %d\n");
	if (shieldOutcome == eShieldAbsorbed)
	{
		if (absorbed)
		{
			*absorbed = 1;
		}
		return 0;
	}
	if (shieldOutcome == eShieldStopped)
	{
		return 0;
	}

	switch (flightType)
	{
	case eFlightLaser:
		// Laser hits heat the object and never take hit points.
		return Heat(damage, "CActive::Hit: laserMissile increased calorific capacity to %d/%d\n");
	case eFlightIon:
		DamageElectronics(10 * damage);
		return 0;
	case eFlightElectric:
		DamageElectronics(damage);
		break;
	default:
		break;
	}
	return CMapObject::HitBySplash(hitPosition, pointIndex, damage, damageFlags);
}

i32 CActive::HitBySplash(const CPosition& hitPosition, i32 pointIndex, i32 damage, i32 damageFlags)
{
	if (ShieldStep(damage, damageFlags, "CActive::Hit: shield decreased to %d\n") != eShieldPassed)
	{
		return 0;
	}
	return CMapObject::HitBySplash(hitPosition, pointIndex, damage, damageFlags);
}

i32 CActive::HitByLaserWall(i32 damage)
{
	if (ShieldStep(damage, eDamageShieldAbsorbs, "CActive::HitByLaserWall: shield decreased to %d\n") != eShieldPassed)
	{
		return 0;
	}
	return Heat(damage, "CActive::HitByLaserWall: wallLaser increased calorific capacity to %d/%d\n");
}

void CActive::OnDestroyed()
{
	for (CWorldObject* slot : parts)
	{
		if (slot)
		{
			slot->OnDestroyed();
		}
	}
	if (owner)
	{
		owner.Get()->PlayPlayerTalkAt(IsClassId(GetTypeId(), eClassBuilding) ? 23 : 15, position, 0);
	}
}

void CActive::AddKill(CWorldObject* victim)
{
	CObjectOwner* victimOwner = victim ? victim->GetObjectOwner() : nullptr;
	if (!victimOwner)
	{
		return;
	}
	const i32 victimPlayer = victimOwner->playerNumber & 15;
	if (owner && owner.Get()->player && (owner.Get()->PlayerEnemyMask() & (1u << victimPlayer)))
	{
		kills = static_cast<u16>(kills + 1);
		const i32 level = GetExperienceLevelForKills(kills);
		if (level != experienceLevel)
		{
			const i32 oldMax = GetMaxHP();
			experienceLevel = static_cast<u8>(level);
			// An object without hit points keeps its (zero) hit points; the level still changes.
			if (oldMax != 0)
			{
				hitPoints = static_cast<u16>(static_cast<i32>(hitPoints) * GetMaxHP() / oldMax);
			}
		}
	}
	CountDestroyedObject(owner.Get(), victim);
}

void CountDestroyedObject(CObjectOwner* owner, CWorldObject* victim)
{
	CObjectOwner* victimOwner = victim ? victim->GetObjectOwner() : nullptr;
	if (!owner || !victimOwner)
	{
		return;
	}
	const i32 victimPlayer = victimOwner->playerNumber & 15;
	const u32 victimClass = victim->GetTypeId();
	if (IsClassId(victimClass, eClassMovingUnit))
	{
		owner->CountObjectDestroyed(victimPlayer, false);
	}
	else if (const CMapObject* building = dynamic_cast<const CMapObject*>(victim);
			 building && building->GetBuildingKind() >= 0)
	{
		const i32 kind = building->GetBuildingKind();
		const bool tunnelEntrance = kind == 25 && (building->position.z & 0xE000) == 0x2000;
		if (kind != 27 && !(kind >= 20 && kind <= 23) && !tunnelEntrance)
		{
			owner->CountObjectDestroyed(victimPlayer, true);
		}
	}
}

u16 CActive::GetExperienceLevel()
{
	if (bonusFlags & 0x22)
	{
		const i32 level = experienceLevel + (bonusValues & 0xF);
		return static_cast<u16>(level > 8 ? 8 : level);
	}
	return experienceLevel;
}

i32 CActive::GetExperienceBonus(i32 index)
{
	if (index < 0 || index >= ExperienceValueCount)
	{
		return 0;
	}
	// A level read from a damaged record may lie beyond the table; the table's last row is the most there is.
	const i32 level = GetExperienceLevel();
	return ExperienceTable[level > 8 ? 8 : level][index];
}

u16 CActive::GetMaxHP()
{
	const i32 maximum = CMapObject::GetMaxHP();
	const i32 level = experienceLevel > 8 ? 8 : experienceLevel;
	return static_cast<u16>(maximum + maximum * ExperienceTable[level][eExperienceMaxHP] / 100);
}
