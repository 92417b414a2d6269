#include "game/ParameterDatabase.h"
#include "objects/Weapon.h"
#include "world/Active.h"
#include "world/ExperienceTable.h"

namespace
{
/** The active object that carries @p part (directly or through the part it is mounted on), or null. */
CActive* CarrierOf(CWorldObject* part)
{
	CWorldObject* holder = part->carrier;
	for (i32 depth = 0; holder && depth < 4; ++depth)
	{
		if (CActive* active = dynamic_cast<CActive*>(holder))
		{
			return active;
		}
		holder = holder->carrier;
	}
	return nullptr;
}
} // namespace

void CWeapon::SetAmmo(i32 ammoRecordId, i32 count)
{
	ammoRecord = ammoRecordId;
	i32 total = ammoCount + count;
	if (total > maxAmmo)
	{
		total = maxAmmo;
	}
	ammoCount = total;
}

void CWeapon::SetAmmoCount(i32 count)
{
	ammoCount = count;
	CActive* holder = CarrierOf(this);
	if (!holder)
	{
		return;
	}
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

i32 CWeapon::GetFiringRange()
{
	i32 cells = definition ? definition->GetWord(28) : 0;
	if (ammoRecord != -1)
	{
		if (const CParameterRecord* ammo = GetDefinitionRecord(ammoRecord))
		{
			cells += ammo->GetWord(29);
		}
	}
	if (CActive* holder = CarrierOf(this))
	{
		cells += holder->GetExperienceBonus(eExperienceFireRange);
	}
	return cells * 256;
}
