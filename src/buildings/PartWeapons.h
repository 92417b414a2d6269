/** @file
 * The walk over an object's weapons that the supply centre and the building commands share.
 */
#pragma once

#include "objects/Weapon.h"
#include "platform/Types.h"
#include "world/ClassIds.h"
#include "world/WorldObject.h"

/**
 * Calls @p visit (slot code, weapon) for every weapon among @p object's four parts and their sub-parts, in slot order:
 * part n has slot code 2n, its sub-part 2n + 1. The walk stops when @p visit answers false.
 */
template <class Visit>
void ForEachPartWeapon(CWorldObject* object, Visit visit)
{
	for (i32 i = 0; i < 4; ++i)
	{
		CWorldObject* part = object->GetPart(i);
		if (!part)
		{
			continue;
		}
		if (IsOfClass(part, eClassWeapon) && !visit(2 * i, static_cast<CWeapon*>(part)))
		{
			return;
		}
		CWorldObject* sub = part->GetPart(0);
		if (IsOfClass(sub, eClassWeapon) && !visit(2 * i + 1, static_cast<CWeapon*>(sub)))
		{
			return;
		}
	}
}
