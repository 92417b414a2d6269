// The weapon's ammunition, its ratings and ranges: what units, buildings, supply and the designer read.
#include "objects/Weapon.h"
#include "world/Active.h"
#include "world/ClassIds.h"
#include "world/ExperienceTable.h"
#include "world/ParameterDatabase.h"
#include "world/UnitDesign.h"

#include <algorithm>

namespace
{
/** Rounds per salvo by the salvo rule for @p barrels barrels (at least one shot). */
i32 RoundsPerSalvo(i32 rule, i32 barrels)
{
	const i32 rounds = rule == 1 ? barrels : (rule == 2 ? barrels / 2 : 1);
	return rounds < 1 ? 1 : rounds;
}

/**
 * Damage per second of a weapon of @p kind: @p damage per shot with @p bonusPercent, @p rounds shots a salvo, one
 * salvo per reload time plus beam lifetime; -1 for the defensive kinds and kinds outside 1..14.
 */
i32 Firepower(const CParameterRecord& weapon, i32 kind, i32 damage, i32 bonusPercent, i32 rounds, i32 beamLifetime)
{
	if (kind == 2 || kind == 9 || kind < 1 || kind > 14)
	{
		return -1;
	}
	const u32 extra = static_cast<u32>(damage) * static_cast<u32>(bonusPercent) / 100u;
	i32 value = (weapon.GetWord(CWeapon::eWordDamageBonus) + damage + static_cast<i32>(extra)) * rounds;
	const i32 cycle = beamLifetime + weapon.GetWord(CWeapon::eWordReloadTime);
	if ((weapon.GetWord(CWeapon::eWordFiniteAmmo) || weapon.GetWord(CWeapon::eWordCapacity) != 1) && cycle > 0)
	{
		value = value * 20 / cycle;
	}
	return value;
}
} // namespace

void CWeapon::UpdateRatings()
{
	if (kind == 6)
	{
		cannonType = ammoRecord == -1 || AmmoWord(eAmmoWordVariant) == 1 ? 5 : 6;
	}
	else if (kind >= 1 && kind <= 14)
	{
		cannonType = kind > 6 ? kind : kind - 1;
	}
	else
	{
		cannonType = 3;
	}
	if (!definition || ammoRecord == -1)
	{
		firePower = -1;
		return;
	}
	const i32 bonus = GetActiveOwner() ? GetActiveOwner()->GetExperienceBonus(eExperienceFirePower) : 0;
	firePower =
		Firepower(*definition, kind, AmmoWord(eAmmoWordDamage), bonus, ammoPerShot, AmmoWord(eAmmoWordBeamLifetime));
}

i32 GetWeaponValues(i32 definitionId, i32& firepower, i32& range, i32& antiAir, i32& capacity)
{
	firepower = range = antiAir = capacity = -1;
	const CParameterRecord* weapon = GetDefinitionRecord(definitionId);
	if (!weapon)
	{
		return 0;
	}
	const i32 kind = weapon->GetWord(CWeapon::eWordKind);
	const CParameterRecord* ammo = GetDefinitionRecord(weapon->GetWord(CWeapon::eWordDefaultAmmo));
	const i32 barrels = weapon->GetWord(CWeapon::eWordBarrels) < 1 ? 1 : weapon->GetWord(CWeapon::eWordBarrels);
	const i32 rounds = RoundsPerSalvo(weapon->GetWord(CWeapon::eWordSalvoRule), barrels);
	range = (ammo ? ammo->GetWord(CWeapon::eAmmoWordRange) : 0) + weapon->GetWord(CWeapon::eWordRange);
	capacity = weapon->GetWord(CWeapon::eWordCapacity);
	// Launchers of kinds 2 and 9 and kinds the fire cycle does not know have no firepower or air flag to show.
	if (kind == 2 || kind == 9 || kind < 1 || kind > 14)
	{
		return 1;
	}
	firepower = ammo ? Firepower(*weapon, kind, ammo->GetWord(CWeapon::eAmmoWordDamage), 0, rounds,
								 ammo->GetWord(CWeapon::eAmmoWordBeamLifetime))
					 : -1;
	antiAir = weapon->GetWord(CWeapon::eWordAntiAir) ? 1 : 0;
	return 1;
}

namespace
{
/** Definition value of a sapper chassis: the mines it carries. */
constexpr i32 ValueMineCapacity = 52;

/** Adds @p value to @p sum, where -1 stands for none: -1 plus a value is the value, a value of -1 adds nothing. */
void AddValue(i32& sum, i32 value)
{
	if (value != -1)
	{
		sum = sum == -1 ? value : sum + value;
	}
}
} // namespace

void CalcDesignValues(const CUnitDesign& design, i32& firepower, i32& range, i32& antiAir, i32& count)
{
	firepower = range = antiAir = count = -1;
	if (design.chassis == -1)
	{
		return;
	}
	const u32 chassisClass = static_cast<u32>(GetDefinitionValue(design.chassis, 0, 0));
	if (IsClassId(chassisClass, eClassSapper))
	{
		count = GetDefinitionValue(design.chassis, ValueMineCapacity, 0);
	}
	const auto isWeapon = [](i32 id)
	{ return id != -1 && IsClassId(static_cast<u32>(GetDefinitionValue(id, 0, 0)), eClassWeapon); };
	for (const CUnitDesignSlot& slot : design.slots)
	{
		if (slot.part == -1)
		{
			continue;
		}
		i32 f = -1, r = -1, g = -1, n = -1;
		if (isWeapon(slot.part) && GetWeaponValues(slot.part, f, r, g, n))
		{
			AddValue(firepower, f);
			range = std::max(range, r);
			antiAir = std::max(antiAir, g);
			AddValue(count, n);
		}
		if (isWeapon(slot.subPart) && GetWeaponValues(slot.subPart, f, r, g, n))
		{
			firepower = std::max(firepower, f);
			range = std::max(range, r);
			antiAir = std::max(antiAir, g);
			AddValue(count, n);
		}
	}
}

i32 CWeapon::RoundsPerSalvoOf(i32 rule, i32 barrelCount)
{
	return RoundsPerSalvo(rule, barrelCount);
}

void CWeapon::SetAmmo(i32 ammoRecordId, i32 count)
{
	ammoRecord = ammoRecordId;
	i32 total = ammoCount + count;
	if (total > maxAmmo)
	{
		total = maxAmmo;
	}
	ammoCount = total;
	if (weaponFlags & eWeaponShowsRockets)
	{
		(void)RemoveAttachments(-1); // a new kind of ammunition shows its own rockets
	}
	ShowRockets();
	reload = ReloadAfterSalvo();
	selfReloadCountdown = Word(eWordSelfReload);
	UpdateRatings();
	if (state != eNoAmmo)
	{
		return;
	}
	// The attack that waited for ammunition goes on when its target is still there and within reach.
	if (target && !pointTarget && MayAttack(target))
	{
		CPosition base;
		u8 heading = 0;
		GetBasePoint(base, heading);
		CPosition point;
		target->GetNearestTargetPoint(base, point);
		if (TestReach(target, base, point, GetCarrierDirection()) == eReachCanHit)
		{
			stateTicks = countdown = 0;
			if (weaponFlags & (eWeaponTurns | eWeaponElevates))
			{
				state = eAiming;
			}
			else
			{
				state = eEngaging;
				aimed = rangeCheckDue = 1;
			}
			return;
		}
	}
	ClearTarget();
	if (mode == eModeAuto)
	{
		state = eSearching;
		countdown = SearchPeriod();
	}
	else
	{
		state = eIdle;
	}
}

void CWeapon::SetAmmoCount(i32 count)
{
	ammoCount = count;
	CActive* holder = GetActiveOwner();
	if (holder)
	{
		if (count < ammoPerShot)
		{
			holder->OnAmmoOut(this);
			holder->RequestSupply(0);
		}
		else if (count <= maxAmmo / 2)
		{
			holder->OnAmmoLow(this);
		}
	}
	ShowRockets();
}

void CWeapon::TakeOverRounds(CWorldObject* previous)
{
	if (CWeapon* old = IsOfClass(previous, eClassWeapon) ? dynamic_cast<CWeapon*>(previous) : nullptr)
	{
		SetAmmoCount(old->ammoCount);
		SetMode(old->mode);
	}
}

u16 CWeapon::GetAmmo()
{
	const i32 sub = subPart ? subPart->GetAmmo() : 0;
	return static_cast<u16>(sub + ammoCount);
}

u16 CWeapon::GetMaxAmmo()
{
	const i32 sub = subPart ? subPart->GetMaxAmmo() : 0;
	return static_cast<u16>(sub + maxAmmo);
}

i32 CWeapon::GetRange()
{
	i32 cells = Word(eWordRange) + AmmoWord(eAmmoWordRange);
	if (CActive* holder = GetActiveOwner())
	{
		cells += holder->GetExperienceBonus(eExperienceFireRange);
	}
	return cells * 256;
}

i32 CWeapon::GetSearchRange()
{
	const i32 bonus = GetActiveOwner() ? GetActiveOwner()->GetExperienceBonus(eExperienceSight) : 0;
	return bonus + Word(eWordViewRange);
}
