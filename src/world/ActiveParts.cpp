// Parts, cargo, purchases, upgrades and regeneration of active objects.

#include "world/Active.h"
#include "world/ClassIds.h"
#include "world/LevelMapQueries.h"
#include "world/ModelCache.h"
#include "world/ModelPart.h"
#include "world/ParameterDatabase.h"

namespace
{
/** Releases a counted slot and empties it. */
void ReleaseHeld(CWorldObject*& slot)
{
	// The slot is emptied first, so whatever runs inside Release no longer finds the object there.
	CWorldObject* object = slot;
	slot = nullptr;
	if (object)
	{
		object->Release();
	}
}

/**
 * Takes @p object out of slot @p index of @p slots (-1: the slot that holds it), clears its carrier and releases the
 * slot's reference. 1, or 0 when the object is null or not in that slot.
 */
i32 DetachFromSlots(CWorldObject* (&slots)[4], CWorldObject* object, i32 index)
{
	if (!object)
	{
		return 0;
	}
	if (index == -1)
	{
		for (i32 i = 0; i < 4; ++i)
		{
			if (slots[i] == object)
			{
				index = i;
				break;
			}
		}
	}
	// Also covers an index given by the caller: the slot must really hold this object, or nothing
	// is changed.
	if (index < 0 || index >= 4 || slots[index] != object)
	{
		return 0;
	}
	// Must come before the release, which may drop the last reference. A caller that still needs
	// the object afterwards has to hold its own.
	object->carrier = nullptr;
	ReleaseHeld(slots[index]);
	return 1;
}

/** True when @p candidate is a newer version of the same table as @p current. */
bool IsNewerVersion(i32 candidate, i32 current)
{
	// The upper 16 bits name the table and the lower 16 the version. 0x00030002 is newer than
	// 0x00030001, while 0x00040005 is not, as its table differs. -1 means no record and never
	// compares as newer.
	return candidate != -1 && current != -1 &&
		   (static_cast<u32>(candidate) >> 16) == (static_cast<u32>(current) >> 16) &&
		   (candidate & 0xFFFF) > (current & 0xFFFF);
}

/** True when @p a and @p b are versions of the same table. */
bool SameTable(i32 a, i32 b)
{
	return a != -1 && b != -1 && (static_cast<u32>(a) >> 16) == (static_cast<u32>(b) >> 16);
}

// Yields 0 for id -1 or an unknown record, so a price read through it is then 0.
i32 RecordWord(i32 recordId, i32 index)
{
	const CParameterRecord* record = recordId == -1 ? nullptr : GetDefinitionRecord(recordId);
	return record ? record->GetWord(index) : 0;
}

/** Word of a part's record with its price. */
constexpr i32 PartPriceWord = 4;

/** The weapon @p object is, or null. */
CWorldObject* AsWeapon(CWorldObject* object)
{
	return IsOfClass(object, eClassWeapon) ? object : nullptr;
}

/** Calls @p visit for every weapon among the parts and their sub-parts, in slot order (a part before its sub-part). */
template <class Visit>
void ForEachWeapon(CWorldObject* const* parts, Visit visit)
{
	// A sub-part is looked at even when its part is no weapon. The walk cannot be stopped early,
	// which is why visitors that answer yes or no keep their first hit with "found || ...".
	for (i32 i = 0; i < 4; ++i)
	{
		CWorldObject* part = parts[i];
		if (!part)
		{
			continue;
		}
		if (CWorldObject* weapon = AsWeapon(part))
		{
			visit(weapon);
		}
		if (CWorldObject* weapon = AsWeapon(part->GetPart(0)))
		{
			visit(weapon);
		}
	}
}

/** The new object's ammunition and mode from the old one, when both are weapons. */
void TakeOverAmmo(CWorldObject* newObject, CWorldObject* oldObject)
{
	if (CWorldObject* newWeapon = AsWeapon(newObject))
	{
		newWeapon->TakeOverRounds(oldObject);
	}
}

/** Makes the exchange object of @p exchangeDefinition and starts it in part slot @p slot of @p carrier. */
void StartExchangeObject(i32 exchangeDefinition, CActive* carrier, i32 flags, i32 slot, i32 firstId, i32 secondId)
{
	if (CWorldObject* created = CWorldObject::CreateObjectForDefinition(exchangeDefinition))
	{
		created->StartExchange(carrier, flags, slot, firstId, secondId);
		// Gives up the reference from creation; from here on the object lives only by references
		// that StartExchange led to.
		created->Release();
	}
}
} // namespace

// Slots.

CWorldObject* CActive::GetPart(i32 index)
{
	return index >= 0 && index < 4 ? parts[index] : nullptr;
}

// Puts @p part in a free slot, or with @p asSubPart on the part that already fills the slot. Index
// -1 searches for a free slot and so cannot serve a sub-part, which needs the index of its part.
// The slot takes its own reference; the caller keeps the one it has.
i32 CActive::AttachPart(CWorldObject* part, i32 index, i32 asSubPart)
{
	if (!part)
	{
		return 0;
	}
	if (index == -1)
	{
		for (i32 i = 0; i < 4; ++i)
		{
			// A free slot counts only if the definition provides for it with a nonzero word. An
			// index given by the caller skips this check.
			if (!parts[i] && DefinitionWord(eWordFirstPartSlot + i, 0) != 0)
			{
				index = i;
				break;
			}
		}
		if (index == -1)
		{
			return 0;
		}
	}
	if (index < 0 || index >= 4)
	{
		return 0;
	}
	if (parts[index])
	{
		if (!asSubPart)
		{
			return 0;
		}
		// The sub-part goes to the part's own AttachPart; the slots of this object do not change.
		parts[index]->AttachPart(part, -1, 0);
	}
	else
	{
		if (asSubPart)
		{
			return 0;
		}
		part->AddRef();
		parts[index] = part;
		// A carrier that is already set is kept.
		if (!part->carrier)
		{
			part->carrier = this;
		}
	}
	// This also holds for a sub-part, so a weapon mounted on an unarmed part arms the object as
	// well.
	if (IsOfClass(part, eClassWeapon))
	{
		roleFlags |= eRoleArmed;
	}
	return 1;
}

i32 CActive::DetachPart(CWorldObject* part, i32 index)
{
	return DetachFromSlots(parts, part, index);
}

// Empties slot @p index, or all four with -1. The result is 1 even when there was nothing to
// detach.
i32 CActive::DetachAllParts(i32 index)
{
	for (i32 i = 0; i < 4; ++i)
	{
		if ((index == -1 || index == i) && parts[i])
		{
			DetachPart(parts[i], i);
		}
	}
	return 1;
}

// Looks only at the parts themselves, not at sub-parts. When @p part is null or not fitted here,
// @p out keeps its old value, so the caller should set it beforehand.
void CActive::GetPartMountOffset(CWorldObject* part, CPosition& out)
{
	for (i32 i = 0; i < 4; ++i)
	{
		if (part && parts[i] == part)
		{
			// The mount slot of part i, unturned (quarter 64); the origin when the model has no such slot.
			CShortTriple offset;
			if (!GetSlotOffset(model, 4 + i, 64, offset))
			{
				offset = CShortTriple{0, 0, 0};
			}
			// A negative offset wraps: -16 becomes 65520. Added to a 16-bit coordinate it wraps
			// back, as 1000 + 65520 gives 984.
			out.x = static_cast<u16>(offset.x);
			out.y = static_cast<u16>(offset.y);
			out.z = static_cast<u16>(offset.z);
			return;
		}
	}
}

void CActive::GetPartMountAngles(CWorldObject* part, u8& first, u8& second)
{
	for (i32 i = 0; i < 4; ++i)
	{
		if (part && parts[i] == part)
		{
			// Part slots begin at model slot 4, as in GetPartMountOffset. Without a model both
			// angles are 0, and for a part that is not fitted they stay untouched.
			first = model ? model->Slots[4 + i].Direction : 0;
			second = model ? model->Slots[4 + i].Angle : 0;
			return;
		}
	}
}

CWorldObject* CActive::GetCargo(i32 index)
{
	return index >= 0 && index < 4 ? cargo[index] : nullptr;
}

// Works like AttachPart without sub-parts: -1 takes the first free slot, an occupied slot is
// refused, and the slot holds its own reference. The definition is not asked which slots exist.
i32 CActive::AttachCargo(CWorldObject* object, i32 index)
{
	if (!object)
	{
		return 0;
	}
	if (index == -1)
	{
		for (i32 i = 0; i < 4; ++i)
		{
			if (!cargo[i])
			{
				index = i;
				break;
			}
		}
		if (index == -1)
		{
			return 0;
		}
	}
	if (index < 0 || index >= 4 || cargo[index])
	{
		return 0;
	}
	object->AddRef();
	cargo[index] = object;
	if (!object->carrier)
	{
		object->carrier = this;
	}
	return 1;
}

i32 CActive::DetachCargo(CWorldObject* object, i32 index)
{
	return DetachFromSlots(cargo, object, index);
}

i32 CActive::DetachAllCargo(i32 index)
{
	for (i32 i = 0; i < 4; ++i)
	{
		if ((index == -1 || index == i) && cargo[i])
		{
			DetachCargo(cargo[i], i);
		}
	}
	return 1;
}

// The code is twice the slot for a part and one more for its sub-part, so the sub-part in slot 2
// gives 5. RetargetPartWeapon takes such codes apart again.
i32 CActive::FindPartSlot(CWorldObject* part)
{
	for (i32 i = 0; i < 4; ++i)
	{
		if (!parts[i])
		{
			continue;
		}
		if (parts[i] == part)
		{
			return 2 * i;
		}
		if (parts[i]->GetPart(0) == part)
		{
			return 2 * i + 1;
		}
	}
	return -1;
}

void CActive::RetargetPartWeapon(i32 slotCode, CWorldObject* oldTarget, CWorldObject* newTarget)
{
	// Four slots with two places each give the codes 0 to 7; the -1 of FindPartSlot is turned away
	// here too.
	if (slotCode < 0 || slotCode > 7)
	{
		return;
	}
	// Code 5 gives slot 2, and its odd bit then selects the sub-part.
	CWorldObject* part = parts[slotCode / 2];
	if (part && (slotCode & 1))
	{
		part = part->GetPart(0);
	}
	if (part)
	{
		part->RetargetWeapon(oldTarget, newTarget);
	}
}

// Questions about the weapons.

i32 CActive::HasWeaponPart()
{
	// A sapper counts as armed without any weapon part. For the others only weapons with supplied
	// ammunition count.
	bool found = IsClassId(GetTypeId(), eClassSapper);
	ForEachWeapon(parts, [&](CWorldObject* weapon) { found = found || weapon->HasSuppliedAmmo(); });
	return found ? 1 : 0;
}

i32 CActive::NeedsAmmo()
{
	// One such weapon that is not full is enough, as is a shortage of mines. Weapons without
	// supplied ammunition are left out even when their rounds are not at capacity.
	bool needs = false;
	ForEachWeapon(
		parts, [&](CWorldObject* weapon)
		{ needs = needs || (weapon->HasSuppliedAmmo() && weapon->GetRoundsLoaded() != weapon->GetRoundCapacity()); });
	return (needs || IsShortOfMines()) ? 1 : 0;
}

i32 CActive::HasUsableWeapon()
{
	bool found = false;
	ForEachWeapon(parts,
				  [&](CWorldObject* weapon)
				  {
					  const i32 type = weapon->GetCannonType(0);
					  // Cannon types 1 and 9 do not count, so an object that carries only these
					  // gets 0.
					  found = found || (type != 1 && type != 9);
				  });
	return found ? 1 : 0;
}

i32 CActive::GetFirePower()
{
	i32 total = -1;
	ForEachWeapon(parts,
				  [&](CWorldObject* weapon)
				  {
					  const i32 power = weapon->GetWeaponFirePower();
					  if (power != -1)
					  {
						  // -1 stands for "no value" and must not enter the sum: powers of 30, -1
						  // and 20 give 50. Only when no weapon has a value does the total stay
						  // -1.
						  total = total == -1 ? power : total + power;
					  }
				  });
	return total;
}

i32 CActive::GetFireRange()
{
	i32 best = -1;
	ForEachWeapon(parts,
				  [&](CWorldObject* weapon)
				  {
					  const i32 range = weapon->GetFiringRange();
					  if (range > best)
					  {
						  best = range;
					  }
				  });
	// Turns the longest range into units of 256, so 2560 becomes 10. The -1 for "no weapon" stays
	// -1, since the shift keeps the sign.
	return best >> 8;
}

i32 CActive::HasPartExchange()
{
	for (CWorldObject* part : parts)
	{
		if (IsOfClass(part, eClassPartExchange))
		{
			return 1;
		}
	}
	return 0;
}

i32 CActive::ArePartUpgradesAvailable()
{
	// Without an owner that has a player there is no technology to ask, so no upgrade is reported.
	if (!owner || !owner.Get()->player)
	{
		return 0;
	}
	const CObjectOwner& technologyOwner = *owner.Get();
	for (CWorldObject* part : parts)
	{
		if (!part)
		{
			continue;
		}
		// What the owner has available must be a higher version in the same table; another kind of
		// part is no upgrade.
		if (IsNewerVersion(technologyOwner.FindAvailablePart(part->definitionId), part->definitionId))
		{
			return 1;
		}
		CWorldObject* sub = part->GetPart(0);
		if (sub && IsNewerVersion(technologyOwner.FindAvailablePart(sub->definitionId), sub->definitionId))
		{
			return 1;
		}
	}
	return 0;
}

i32 CActive::IsChassisUpgradeAvailable()
{
	if (!owner || !owner.Get()->player)
	{
		return 0;
	}
	return IsNewerVersion(owner.Get()->FindAvailableChassis(definitionId), definitionId) ? 1 : 0;
}

// Shield generators.

void CActive::SetShieldGenerator(i32 version)
{
	const i32 table = DefinitionWord(eWordShieldTable, -1);
	if (version == -1 || table == -1)
	{
		// Only the flag is cleared, which is enough for ShieldStep to let damage pass.
		// BuyShieldGenerator clears the remaining shield fields itself when it removes a
		// generator.
		hasShield = 0;
		return;
	}
	shieldGenerator = version;
	// The record id joins the table's upper half with the version: table 0x00070000 and version 2
	// give 0x00070002.
	const CParameterRecord* record = GetDefinitionRecord(
		static_cast<i32>((static_cast<u32>(table) & 0xFFFF0000u) | (static_cast<u32>(version) & 0xFFFF)));
	if (!record)
	{
		hasShield = 0;
		return;
	}
	hasShield = 1;
	// A newly fitted generator starts with a full shield, so there is nothing to regenerate and
	// the countdown is 0.
	shield = maxShield = static_cast<u16>(record->GetWord(1) & 0xFFFF);
	shieldPeriod = static_cast<u8>(record->GetWord(2) & 0xFF);
	shieldCountdown = 0;
}

// Returns the full record id of the best generator that is both researched and allowed for this
// object, or -1 when the fitted one is already as good.
i32 CActive::GetShieldUpgrade()
{
	const i32 table = DefinitionWord(eWordShieldTable, -1);
	const i32 highest = DefinitionWord(eWordShieldMaxVersion, 0);
	if (table == -1 || shieldGenerator == highest || !owner || !owner.Get()->player)
	{
		return -1;
	}
	const i32 researched = owner.Get()->FindAvailableShieldGenerator(table);
	// The fitted generator is stored as a bare version, so only the lower half of the researched
	// id may be compared with it.
	if (researched == -1 || shieldGenerator >= (researched & 0xFFFF))
	{
		return -1;
	}
	if ((researched & 0xFFFF) > highest)
	{
		// Research may be ahead of what this object can carry. With version 2 fitted, 5 researched
		// and 3 as the highest allowed, the result is the id of version 3.
		return static_cast<i32>((static_cast<u32>(table) & 0xFFFF0000u) | static_cast<u32>(highest & 0xFFFF));
	}
	return researched;
}

i32 CActive::IsShieldUpgradeAvailable()
{
	return GetShieldUpgrade() != -1 ? 1 : 0;
}

i32 CActive::UpgradeShield()
{
	const i32 upgrade = GetShieldUpgrade();
	if (upgrade == -1)
	{
		return -1;
	}
	// BuyShieldGenerator expects the version without the table bits. It reports no result, so the
	// id returned below names the upgrade that was tried, even if money was short.
	BuyShieldGenerator(upgrade & 0xFFFF);
	return upgrade;
}

void CActive::BuyShieldGenerator(i32 version)
{
	const i32 table = DefinitionWord(eWordShieldTable, -1);
	if (!owner || table == -1)
	{
		return;
	}
	const u32 tableBits = static_cast<u32>(table) & 0xFFFF0000u;
	if (version == -1)
	{
		// Removing the generator costs nothing and pays nothing back.
		hasShield = 0;
		shield = 0;
		maxShield = 0;
		shieldPeriod = 0;
		shieldCountdown = 0;
		shieldGenerator = -1;
	}
	else
	{
		const CParameterRecord* record = GetDefinitionRecord(static_cast<i32>(tableBits | (version & 0xFFFF)));
		if (!record)
		{
			return;
		}
		i32 price = record->GetWord(0);
		// A fitted generator is traded in at its full price: going from one for 300 to one for 500
		// costs 200. If the record of the fitted one cannot be found, the purchase is dropped
		// before money moves.
		if (hasShield && shieldGenerator != -1)
		{
			const CParameterRecord* fitted =
				GetDefinitionRecord(static_cast<i32>(tableBits | (static_cast<u32>(shieldGenerator) & 0xFFFF)));
			if (!fitted)
			{
				return;
			}
			price -= fitted->GetWord(0);
		}
		if (owner.Get()->money < price)
		{
			// Nothing has been changed yet at this point, so too little money leaves the old
			// generator in place.
			CanReportNoMoney();
			owner.Get()->NotifyObjectChanged(this, 0);
			return;
		}
		owner.Get()->SpendMoney(price, IsClassId(GetTypeId(), eClassBuilding) ? CObjectOwner::eSpentOnBuildings
																			  : CObjectOwner::eSpentOnUnits);
		upgradeSpending += price;
		SetShieldGenerator(version);
	}
	// Reached after a purchase and after a removal; both count as a part upgrade.
	owner.Get()->CountPartUpgrade();
	owner.Get()->NotifyObjectChanged(this, 3);
}

// Raises the generator without charging the owner, unlike BuyShieldGenerator. The level is cut to
// the highest the definition allows: level 4 with a highest of 2 fits version 2. Returns 1 only
// when a generator was set, and never lowers the fitted one.
i32 CActive::UpgradeShieldGenerator(i32 level)
{
	const i32 highest = DefinitionWord(eWordShieldMaxVersion, 0);
	const i32 target = level < highest ? level : highest;
	if (hasShield)
	{
		if (shieldGenerator < target)
		{
			SetShieldGenerator(target);
			return 1;
		}
		return 0;
	}
	// Without a shield table this object cannot carry a generator at all.
	if (DefinitionWord(eWordShieldTable, -1) == -1)
	{
		return 0;
	}
	SetShieldGenerator(target);
	return 1;
}

// Exchanges.

i32 CActive::PartPrice(i32 recordId, CWorldObject* current, bool half)
{
	i32 price = RecordWord(recordId, PartPriceWord);
	// A new version from the table of the current part costs half: 400 becomes 200. A part from
	// another table, or one for an empty place, costs the full price.
	if (half && current && SameTable(current->definitionId, recordId))
	{
		price /= 2;
	}
	return price;
}

namespace
{
/** Creates the part of definition @p id and puts it in @p slot of @p holder, set up; null when that fails. The slot
 * holds the only reference. */
CWorldObject* AttachNewPart(CActive* holder, i32 id, i32 slot)
{
	CWorldObject* part = id == -1 ? nullptr : CWorldObject::CreateObjectForDefinition(id);
	if (!part)
	{
		return nullptr;
	}
	const i32 attached = holder->AttachPart(part, slot, 0);
	// Setup runs only once the part sits in its slot.
	if (attached)
	{
		part->Setup(-1);
	}
	// Drops the reference from creation. After a failed attach this was the only one held here, so
	// the pointer must not be handed out and null is returned.
	part->Release();
	return attached ? part : nullptr;
}

/** Creates the sub-part of definition @p id and mounts it on @p part, set up; null when that fails. */
CWorldObject* MountNewSubPart(CWorldObject* part, i32 id)
{
	CWorldObject* sub = id == -1 || !part ? nullptr : CWorldObject::CreateObjectForDefinition(id);
	if (!sub)
	{
		return nullptr;
	}
	part->AttachPart(sub, -1, 0);
	// Success is judged by what the part now holds, not by the result of AttachPart.
	const bool mounted = part->GetPart(0) == sub;
	if (mounted)
	{
		sub->Setup(-1);
	}
	sub->Release();
	return mounted ? sub : nullptr;
}

} // namespace

// The low two bits choose the exchange: 3 replaces part and sub-part, 1 only the part, 2 only the
// sub-part, whose id then comes in @p firstId, and 0 empties the slot. The result is 0 only for 2
// without a part. @p slot is not checked here and must be 0 to 3.
i32 CActive::ExchangeNow(i32 exchangeFlags, i32 slot, i32 firstId, i32 secondId, bool keepAmmo)
{
	// The old equipment stays alive until the exchange is over, so that what moves over can be taken from it.
	CWorldObject* oldPart = parts[slot];
	CWorldObject* oldSub = oldPart ? oldPart->GetPart(0) : nullptr;
	if (oldPart)
	{
		oldPart->AddRef();
	}
	if (oldSub)
	{
		oldSub->AddRef();
	}
	i32 done = 1;
	switch (exchangeFlags & 3)
	{
	case 3:
	{
		// The old sub-part stays mounted on the old part and leaves together with it.
		if (oldPart)
		{
			DetachPart(oldPart, slot);
		}
		CWorldObject* newPart = AttachNewPart(this, firstId, slot);
		CWorldObject* newSub = MountNewSubPart(newPart, secondId);
		if (keepAmmo)
		{
			TakeOverAmmo(newPart, oldPart);
			TakeOverAmmo(newSub, oldSub);
		}
		break;
	}
	case 1:
	{
		// The sub-part is taken off first, so that it can move to the new part.
		if (oldSub)
		{
			oldPart->DetachPart(oldSub, -1);
		}
		if (oldPart)
		{
			DetachPart(oldPart, slot);
		}
		CWorldObject* newPart = AttachNewPart(this, firstId, slot);
		if (keepAmmo)
		{
			TakeOverAmmo(newPart, oldPart);
		}
		// If the sub-part does not fit the new part, or no new part could be made, it is not
		// mounted again and goes with the release at the end.
		if (newPart && oldSub && SubPartFits(newPart->definitionId, oldSub->definitionId))
		{
			newPart->AttachPart(oldSub, -1, 0);
		}
		break;
	}
	case 2:
	{
		if (!oldPart)
		{
			done = 0;
			break;
		}
		// The place has to be free first, because a new sub-part can be mounted only where none
		// sits.
		if (oldSub)
		{
			oldPart->DetachPart(oldSub, -1);
		}
		CWorldObject* newSub = MountNewSubPart(oldPart, firstId);
		if (keepAmmo)
		{
			TakeOverAmmo(newSub, oldSub);
		}
		break;
	}
	default:
		// With neither bit set the part is just removed, and its sub-part with it.
		if (oldPart)
		{
			DetachPart(oldPart, slot);
		}
		break;
	}
	// Equipment that was not mounted again may end here, so nothing below may use these pointers.
	if (oldSub)
	{
		oldSub->Release();
	}
	if (oldPart)
	{
		oldPart->Release();
	}
	return done;
}

// Checks the request, charges the owner and then either starts an exchange object or swaps the
// parts at once. All refusals for a bad slot, a running exchange, a missing part or too little
// money come before the payment.
void CActive::ExchangePart(i32 exchangeFlags, i32 slot, i32 firstId, i32 secondId)
{
	if (!owner || slot < 0 || slot > 3)
	{
		return;
	}
	CWorldObject* part = parts[slot];
	// An exchange is already running in this slot, and its object must not be replaced.
	if (IsOfClass(part, eClassPartExchange))
	{
		return;
	}
	// A sub-part alone needs a part to sit on: refuse before any money is taken.
	if ((exchangeFlags & 3) == 2 && !part)
	{
		return;
	}
	CWorldObject* currentSub = part ? part->GetPart(0) : nullptr;
	i32 cost = 0;
	if (firstId != -1)
	{
		// With bit 1 set, @p firstId is a part and is priced against the fitted part; otherwise it
		// is a sub-part. For flags 3, a part of 400 from the same table and a sub-part of 300 from
		// another one cost 200 + 300 = 500.
		cost += PartPrice(firstId, (exchangeFlags & 1) ? part : currentSub, true);
	}
	if (secondId != -1)
	{
		cost += PartPrice(secondId, currentSub, true);
	}
	if (owner.Get()->money < cost)
	{
		CanReportNoMoney();
		owner.Get()->NotifyObjectChanged(this, 0);
		return;
	}
	const bool building = IsClassId(GetTypeId(), eClassBuilding);
	owner.Get()->SpendMoney(cost, building ? CObjectOwner::eSpentOnBuildings : CObjectOwner::eSpentOnUnits);

	// The definition of the slot decides whether the exchange is carried out by an object of its
	// own. In that case the notice and the equipment search below are not done here.
	const i32 exchangeDefinition = GetExchangeDefinition(DefinitionWord(eWordFirstPartSlot + slot, 0));
	if (exchangeDefinition != -1)
	{
		StartExchangeObject(exchangeDefinition, this, exchangeFlags, slot, firstId, secondId);
	}
	else
	{
		// Ammunition is not carried over, unlike in UpgradeAllWeapons.
		if (!ExchangeNow(exchangeFlags, slot, firstId, secondId, false))
		{
			return;
		}
		owner.Get()->NotifyObjectChanged(this, 2);
		FindEquipment();
		SetChanged();
	}
	owner.Get()->CountPartUpgrade();
}

// Buys the available newer versions slot by slot until all four are handled. A slot that cannot be
// paid for does not stop the later ones, which may be cheaper.
void CActive::UpgradeAllWeapons()
{
	if (!owner || !owner.Get()->player)
	{
		return;
	}
	const CObjectOwner& technologyOwner = *owner.Get();
	const i32 reason =
		IsClassId(GetTypeId(), eClassBuilding) ? CObjectOwner::eSpentOnBuildings : CObjectOwner::eSpentOnUnits;
	bool anyChanged = false;
	for (i32 slot = 0; slot < 4; ++slot)
	{
		CWorldObject* part = parts[slot];
		if (!part || IsOfClass(part, eClassPartExchange))
		{
			continue;
		}
		i32 newPart = technologyOwner.FindAvailablePart(part->definitionId);
		if (!IsNewerVersion(newPart, part->definitionId))
		{
			newPart = -1;
		}
		CWorldObject* sub = part->GetPart(0);
		i32 newSub = sub ? technologyOwner.FindAvailablePart(sub->definitionId) : -1;
		if (sub && !IsNewerVersion(newSub, sub->definitionId))
		{
			newSub = -1;
		}
		if (newPart == -1 && newSub == -1)
		{
			continue;
		}
		i32 marks = 0;
		// Pays for one upgrade and sets its mark. When money is short it resets the id to -1
		// instead, so that the exchange below leaves this piece out.
		auto buy = [&](i32& id, i32 mark)
		{
			if (id == -1)
			{
				return;
			}
			// Always half the price, since an upgrade is by the check above from the same table as
			// the piece it replaces.
			const i32 price = static_cast<i32>(static_cast<u32>(RecordWord(id, PartPriceWord)) / 2);
			if (owner.Get()->money >= price)
			{
				owner.Get()->SpendMoney(price, reason);
				marks |= mark;
			}
			else
			{
				CanReportNoMoney();
				id = -1;
			}
		};
		// The part goes first. With 250 in money and half prices of 200 and 100, the part is
		// bought and the sub-part has to wait.
		buy(newPart, 1);
		buy(newSub, 2);
		if (marks == 0)
		{
			continue;
		}
		// Matches what ExchangeNow expects: for a sub-part alone its id comes first, and the
		// second id is used only when both are replaced.
		const i32 firstId = marks == 2 ? newSub : newPart;
		const i32 secondId = marks == 3 ? newSub : -1;
		const i32 exchangeDefinition = GetExchangeDefinition(DefinitionWord(eWordFirstPartSlot + slot, 0));
		if (exchangeDefinition != -1)
		{
			StartExchangeObject(exchangeDefinition, this, marks, slot, firstId, secondId);
		}
		else
		{
			// The same weapons in a newer version, so their rounds and mode move over.
			ExchangeNow(marks, slot, firstId, secondId, true);
			FindEquipment();
			SetChanged();
		}
		owner.Get()->CountPartUpgrade();
		anyChanged = true;
	}
	if (anyChanged)
	{
		// One notice after the loop covers all slots.
		owner.Get()->NotifyObjectChanged(this, 2);
	}
}

void CActive::UpgradeChassis()
{
	if (!owner || !owner.Get()->player)
	{
		return;
	}
	const i32 newer = owner.Get()->FindAvailableChassis(definitionId);
	if (!IsNewerVersion(newer, definitionId))
	{
		return;
	}
	const CParameterRecord* record = GetDefinitionRecord(newer);
	// Word 0 of the record must name the class this object already has, as an existing object
	// cannot turn into another class.
	if (!record || static_cast<u32>(record->GetWord(0)) != GetTypeId())
	{
		return;
	}
	definitionId = newer;
	definition = record;
	CModel* newModel = GetModel(record->GetModelName());
	if (!newModel)
	{
		return;
	}
	// The old model is let go only after the new one has been obtained.
	ReleaseModel(model);
	model = newModel;
	// Read before the new maximum is stored, so that the share of hit points can be kept: 50 of
	// 200 becomes 75 of 300.
	const i32 oldMax = GetMaxHP();
	maxHitPoints = static_cast<u16>(record->GetWord(eWordHitPoints) & 0xFFFF);
	if (oldMax != 0)
	{
		hitPoints = static_cast<u16>(static_cast<i32>(hitPoints) * GetMaxHP() / oldMax);
	}
	calorificCapacity = static_cast<u16>(record->GetWord(eWordCalorificCapacity));
	// The resting temperature scales with the capacity and the level's temperature: a capacity of
	// 690 at 24 gives 690 * 69 / 345 = 138.
	baseTemperature =
		static_cast<u16>(static_cast<i32>(calorificCapacity) * (LevelMapTemperature(GetLevelMap()) + 45) / 345);
	OnUpgraded();
}

void CActive::GetHardpointPosition(CPosition& out, u8& outDirection)
{
	CShortTriple point;
	GetSlotPosition(model, 0, direction, point);
	out = position;
	// An x of 0x8000 marks a slot the model does not have; the point is then the object's position
	// raised by the first box height.
	if (point.x == static_cast<i16>(0x8000))
	{
		out.z = static_cast<u16>(out.z + (model ? model->BoxHeights[0] : 0));
	}
	else
	{
		out.x = static_cast<u16>(out.x + point.x);
		out.y = static_cast<u16>(out.y + point.y);
		out.z = static_cast<u16>(out.z + point.z);
		// A fitted first part raises the point further by its own first box height.
		if (parts[0] && parts[0]->model)
		{
			out.z = static_cast<u16>(out.z + parts[0]->model->BoxHeights[0]);
		}
	}
	outDirection = direction;
}

// Regeneration and repair.

i32 CActive::RegenerateHP()
{
	const u16 maximum = GetMaxHP();
	if (hitPoints < maximum)
	{
		hitPoints = maximum;
		return 1;
	}
	return 0;
}

i32 CActive::RegenerateTemperature()
{
	// Heat starts this countdown when the object warms up, so 0 means there is nothing to cool.
	if (coolingCountdown > 0)
	{
		temperature = baseTemperature;
		coolingCountdown = 0;
		return 1;
	}
	return 0;
}

i32 CActive::RegenerateElectronics()
{
	i32 changed = 0;
	// The counter and the disabled state are reset separately, because an object may have a
	// counter above 0 without being disabled.
	if (disabledCounter != 0)
	{
		disabledCounter = 0;
		changed = 1;
	}
	if (flags & eFlagDisabled)
	{
		Enable();
		changed = 1;
	}
	return changed;
}

i32 CActive::RegenerateShield()
{
	// ShieldStep starts the countdown when the shield loses points; a countdown of 0 therefore
	// means no refill is due.
	if (hasShield && shieldCountdown > 0)
	{
		shield = maxShield;
		shieldCountdown = 0;
		return 1;
	}
	return 0;
}

// Mode 0 serves all weapons, 1 only those with supplied ammunition and 2 only the others. Returns
// 1 when at least one weapon or the mines were refilled.
i32 CActive::RefillAmmo(i32 mode)
{
	i32 refilled = 0;
	const CObjectOwner* technologyOwner = owner && owner.Get()->player ? owner.Get() : nullptr;
	ForEachWeapon(parts,
				  [&](CWorldObject* weapon)
				  {
					  const bool supplied = weapon->HasSuppliedAmmo() != 0;
					  // Without a player the available ammunition cannot be looked up, so weapons
					  // are skipped in every mode.
					  if ((mode == 1 && !supplied) || (mode == 2 && supplied) || !technologyOwner)
					  {
						  return;
					  }
					  const i32 ammo = technologyOwner->FindAvailableKind3(weapon->GetAmmoDefinition());
					  const i32 loaded = weapon->GetRoundsLoaded();
					  const i32 capacity = weapon->GetRoundCapacity();
					  if (ammo != -1 && loaded != capacity)
					  {
						  // Only the missing rounds are passed: 15 for a capacity of 20 with 5
						  // loaded.
						  weapon->SetAmmo(ammo, capacity - loaded);
						  refilled = 1;
					  }
				  });
	// Mines belong to the supplied ammunition, so mode 2 does not touch them. They do not depend
	// on the technology check above.
	if (mode != 2 && RefillMines())
	{
		refilled = 1;
	}
	return refilled;
}

i32 CActive::RegenerateAmmo()
{
	return RefillAmmo(0);
}

i32 CActive::RegenerateAmmoActive()
{
	return RefillAmmo(1);
}

i32 CActive::RegenerateAmmoInactive()
{
	return RefillAmmo(2);
}

// One step repairs either hit points or electronics, never both; @p hitPointsFirst says which goes
// first while both need it. Returns 1 once the repair is complete.
i32 CActive::RepairStep(i32 hpAmount, i32 electronicsAmount, i32 hitPointsFirst)
{
	const i32 maximum = GetMaxHP();
	const bool hurt = hitPoints < maximum;
	const bool jammed = disabledCounter > 0;
	auto heal = [&]()
	{
		// Added up in 32 bits and cut at the maximum: 90 + 20 of 100 gives 100.
		const i32 healed = static_cast<i32>(hitPoints) + hpAmount;
		hitPoints = static_cast<u16>(healed > maximum ? maximum : healed);
	};
	auto unjam = [&]()
	{
		// Computed with a sign, because the unsigned counter would wrap to a huge value below 0.
		const i32 counter = static_cast<i32>(disabledCounter) - electronicsAmount;
		disabledCounter = static_cast<u16>(counter < 0 ? 0 : counter);
	};
	bool electronicsStep = false;
	if (hitPointsFirst)
	{
		if (hurt)
		{
			heal();
		}
		else if (jammed)
		{
			unjam();
			electronicsStep = true;
		}
	}
	else if (jammed)
	{
		unjam();
		electronicsStep = true;
	}
	else if (hurt)
	{
		heal();
	}
	const i32 threshold = DefinitionWord(eWordDisabledThreshold, 0);
	// Mirrors DamageElectronics, which disables above the threshold: the object works again as
	// soon as the counter is back at or below it.
	if (electronicsStep && (flags & eFlagDisabled) && disabledCounter <= threshold)
	{
		Enable();
	}
	if (hitPoints < GetMaxHP())
	{
		return 0;
	}
	// The repair goes on beyond the point of switching on. With a threshold of 40 the object is
	// enabled at 40 but finished only at 20, which leaves a margin before the next hit disables
	// it.
	return disabledCounter <= threshold / 2 ? 1 : 0;
}

void CActive::ClearElectronics()
{
	disabledCounter = 0;
	Enable();
}
