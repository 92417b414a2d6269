// The design lists of a technology state: storing, updating, deleting and moving designs, the totals, flags and
// default names that the state computes for them, and the upgrade of stored designs when research unlocks a newer
// version of one of their definitions.

#include "game/TechnologyState.h"
#include "world/Active.h"
#include "world/ClassIds.h"
#include "world/ParameterDatabase.h"
#include "world/ParameterTable.h"
#include "world/TakeOutAt.h"

#include <algorithm>

namespace
{
/** Definition values the design code reads. */
enum : i32
{
	eValueCost = 4,
	eValueTime = 5,
	eValueMountMask = 15,   ///< of a part or sub-part: the slots it fits
	eValueSubPartMask = 16, ///< of a part: the sub-parts it takes; 0 none
	eValueShieldTable = 25, ///< of a chassis: version 0 of its shield-generator table; -1 none
	eValueShieldMax = 26,   ///< of a chassis: the highest shield level
	eValueFirstSlot = 27,   ///< of a chassis: the slot masks of slots 0..3; 0 no slot
	eValueShieldCost = 0,   ///< of a shield-generator record
};

constexpr i32 WeaponKind = 2;

// A record id holds its table number in the upper 16 bits and its version in the lower 16:
// 0x00120003 is version 3 in table 0x12. The unsigned cast keeps the shift from dragging the sign
// bit down. Answers -1 for no id and for an unknown table.
i32 TableKindOf(i32 recordId)
{
	const CParameterTable* table =
		recordId == -1 ? nullptr : ParameterDatabase.GetTable(static_cast<i32>(static_cast<u32>(recordId) >> 16));
	return table ? table->kind : -1;
}

// True for two versions of one definition, such as 0x00120000 and 0x00120003. Without the -1 tests
// two empty ids would count as the same table.
bool SameTable(i32 a, i32 b)
{
	return a != -1 && b != -1 && (static_cast<u32>(a) >> 16) == (static_cast<u32>(b) >> 16);
}

bool SameName(const CCountedString& a, const CCountedString& b)
{
	// The lengths are compared first, so std::equal cannot read past the end of the second text.
	return a.Length() == b.Length() && std::equal(a.Text(), a.Text() + a.Length(), b.Text());
}

i32 FindNumber(const CUnitDesignArray& list, i32 number)
{
	for (i32 i = 0; i < list.count; ++i)
	{
		if (list[i].number == number)
		{
			return i;
		}
	}
	return -1;
}

/** 1 when @p id is available to @p technology at its version or a newer one (@p available is the answer of the
 * state's finder for it). */
bool AvailableAtVersion(i32 id, i32 available)
{
	// Only the version halves are compared, so both ids must belong to the same table.
	return available != -1 && ParameterDatabase.GetRecord(id) && (id & 0xFFFF) <= (available & 0xFFFF);
}
} // namespace

// Starts again from the chassis values, so it can be called after each change without counting
// anything twice. Without a chassis the old totals stay.
void ComputeDesignTotals(CUnitDesign& design)
{
	if (design.chassis == -1)
	{
		return;
	}
	design.totalTime = GetDefinitionValue(design.chassis, eValueTime, 0);
	design.totalCost = GetDefinitionValue(design.chassis, eValueCost, 0);
	for (const CUnitDesignSlot& slot : design.slots)
	{
		for (i32 id : {slot.part, slot.subPart})
		{
			if (id != -1)
			{
				design.totalTime += GetDefinitionValue(id, eValueTime, 0);
				design.totalCost += GetDefinitionValue(id, eValueCost, 0);
			}
		}
	}
	const i32 shieldTable = GetDefinitionValue(design.chassis, eValueShieldTable, -1);
	if (design.shieldGenerator != -1 && shieldTable != -1)
	{
		// The generator level serves as the version within the chassis's shield table: table
		// 0x00300000 and level 2 give record 0x00300002. The generator adds cost but no time.
		const i32 shieldId = static_cast<i32>((static_cast<u32>(shieldTable) & 0xFFFF0000u) |
											  (static_cast<u32>(design.shieldGenerator) & 0xFFFFu));
		design.totalCost += GetDefinitionValue(shieldId, eValueShieldCost, 0);
	}
}

// Gives one domain flag and one category flag, or 0 without a chassis. A sapper chassis is
// military from the start; for others one weapon, as a part or as the sub-part of a filled slot,
// is enough.
i32 ComputeDesignFlags(const CUnitDesign& design)
{
	if (design.chassis == -1)
	{
		return 0;
	}
	const i32 domain = GetMovementDomain(design.chassis);
	i32 flags = domain == 2 ? CUnitDesign::eFlagWater : (domain == 3 ? CUnitDesign::eFlagAir : CUnitDesign::eFlagLand);
	const u32 classId = static_cast<u32>(GetDefinitionValue(design.chassis, 0, 0));
	i32 category = IsClassId(classId, eClassSapper) ? CUnitDesign::eFlagMilitary : CUnitDesign::eFlagCivil;
	for (const CUnitDesignSlot& slot : design.slots)
	{
		if (slot.part == -1)
		{
			continue;
		}
		if (TableKindOf(slot.part) == WeaponKind || (slot.subPart != -1 && TableKindOf(slot.subPart) == WeaponKind))
		{
			category = CUnitDesign::eFlagMilitary;
		}
	}
	return flags | category;
}

CCountedString MakeDesignName(const CUnitDesign& design)
{
	CCountedString name = TranslatedName("translate%s", GetDefinitionName(design.chassis));
	if (design.slots[0].part != -1)
	{
		// The part is looked up at version 0, so all its versions share one short name, while the
		// chassis is looked up by its full id. If the short name comes out empty, the chassis name
		// stands alone.
		const i32 firstVersion = static_cast<i32>(static_cast<u32>(design.slots[0].part) & 0xFFFF0000u);
		const CCountedString part = TranslatedName("translateShort%s", GetDefinitionName(firstVersion));
		if (!part.IsEmpty())
		{
			name += " ";
			name += part;
		}
	}
	return name;
}

// ---- The design lists ----

CUnitDesignArray* CTechnologyState::ListOfFlags(i32 flags)
{
	// Land and air designs share two lists split by category, while water designs have one list
	// whatever their category. Without a domain flag the answer is null, and the callers then
	// store nothing.
	if (flags & (CUnitDesign::eFlagLand | CUnitDesign::eFlagAir))
	{
		return (flags & CUnitDesign::eFlagMilitary) ? &militaryDesigns
			   : (flags & CUnitDesign::eFlagCivil)  ? &civilDesigns
													: nullptr;
	}
	return (flags & CUnitDesign::eFlagWater) ? &waterDesigns : nullptr;
}

// The index is an offset into the answered list, or -1 when none of the three has the number.
// StoreNewDesign draws the numbers for all lists from one counter, so the number alone identifies
// a design.
CUnitDesignArray* CTechnologyState::FindListOf(i32 number, i32& index)
{
	for (CUnitDesignArray* list : {&militaryDesigns, &civilDesigns, &waterDesigns})
	{
		index = FindNumber(*list, number);
		if (index != -1)
		{
			return list;
		}
	}
	return nullptr;
}

i32 CTechnologyState::StoreNewDesign(const CUnitDesign& design)
{
	CUnitDesign stored = design;
	if (stored.name.IsEmpty())
	{
		stored.name = MakeDesignName(stored);
	}
	// The caller's number is replaced by the next free one, which is used up even when no list
	// takes the design.
	stored.number = nextDesignNumber++;
	ComputeDesignTotals(stored);
	// The flags decide the list, so they must be computed before ListOfFlags is asked. The new
	// design then goes to the front.
	stored.flags = ComputeDesignFlags(stored);
	if (CUnitDesignArray* list = ListOfFlags(stored.flags))
	{
		PutInAt(*list, 0, stored);
	}
	return stored.number;
}

i32 CTechnologyState::AddDesign(const CUnitDesign& design)
{
	const CUnitDesign* equal = FindEqualDesign(design);
	return equal ? equal->number : StoreNewDesign(design);
}

// Answers 2 when the design left its list and 1 otherwise, also for an unknown number. Totals and
// flags are computed afresh from the new content, but an empty name stays empty, unlike in
// StoreNewDesign.
i32 CTechnologyState::UpdateDesign(const CUnitDesign& design)
{
	i32 index = -1;
	CUnitDesignArray* list = FindListOf(design.number, index);
	if (!list)
	{
		return 1;
	}
	CUnitDesign updated = design;
	ComputeDesignTotals(updated);
	updated.flags = ComputeDesignFlags(updated);
	const i32 listBit = list == &militaryDesigns ? CUnitDesign::eFlagMilitary
						: list == &civilDesigns  ? CUnitDesign::eFlagCivil
												 : CUnitDesign::eFlagWater;
	if (updated.flags & listBit)
	{
		(*list)[index] = updated;
		return 1;
	}
	(void)TakeOutAt(*list, index);
	if (CUnitDesignArray* target = ListOfFlags(updated.flags))
	{
		PutInAt(*target, 0, updated);
	}
	return 2;
}

void CTechnologyState::DeleteDesign(i32 number)
{
	i32 index = -1;
	// The copy for deletedDesigns is made before the entry is taken out, because the index would
	// no longer lead to it afterwards. FindDesignAnyList does not search the deleted designs.
	if (CUnitDesignArray* list = FindListOf(number, index))
	{
		(void)deletedDesigns.Add((*list)[index]);
		(void)TakeOutAt(*list, index);
	}
}

void CTechnologyState::MoveDesignAfter(i32 number, i32 anchor)
{
	i32 index = -1;
	CUnitDesignArray* list = FindListOf(number, index);
	// Both designs must be in the same list, or nothing moves.
	if (!list || number == anchor || FindNumber(*list, anchor) == -1)
	{
		return;
	}
	const CUnitDesign moved = TakeOutAt(*list, index);
	// The anchor is looked up again because taking the design out may have shifted it. Moving 5
	// behind 7 in the list 5, 6, 7 leaves 6, 7 with the anchor at index 1, and inserting at 2
	// gives 6, 7, 5.
	PutInAt(*list, FindNumber(*list, anchor) + 1, moved);
}

const CUnitDesign* CTechnologyState::FindEqualDesign(const CUnitDesign& design) const
{
	for (const CUnitDesignArray* list : {&militaryDesigns, &civilDesigns, &waterDesigns})
	{
		for (const CUnitDesign& stored : *list)
		{
			if (stored.Equals(design))
			{
				return &stored;
			}
		}
	}
	return nullptr;
}

const CUnitDesign* CTechnologyState::FindEqualDesignView(const CUnitDesignView& view) const
{
	CUnitDesign design;
	design.InitFromView(view);
	return FindEqualDesign(design);
}

const CUnitDesign* CTechnologyState::FindMilitaryDesign(i32 number) const
{
	const i32 index = FindNumber(militaryDesigns, number);
	return index != -1 ? &militaryDesigns[index] : nullptr;
}

const CUnitDesign* CTechnologyState::FindCivilDesign(i32 number) const
{
	const i32 index = FindNumber(civilDesigns, number);
	return index != -1 ? &civilDesigns[index] : nullptr;
}

const CUnitDesign* CTechnologyState::FindWaterDesign(i32 number) const
{
	const i32 index = FindNumber(waterDesigns, number);
	return index != -1 ? &waterDesigns[index] : nullptr;
}

// The pointer leads into one of the lists, so it must not be kept across a change to that list.
const CUnitDesign* CTechnologyState::FindDesignAnyList(i32 number) const
{
	if (const CUnitDesign* design = FindMilitaryDesign(number))
	{
		return design;
	}
	if (const CUnitDesign* design = FindCivilDesign(number))
	{
		return design;
	}
	return FindWaterDesign(number);
}

void CTechnologyState::ListPartsForSlot(i32 slotMask, CDynArray<i32>& ids) const
{
	// The old content of ids is discarded. Matches from eRecordsKind2 come before those from
	// eRecordsKind6.
	ids.SetSize(0, -1, 0);
	for (i32 array : {eRecordsKind2, eRecordsKind6})
	{
		for (i32 id : availableRecords[array])
		{
			if (TargetMaskMatches(slotMask, GetDefinitionValue(id, eValueMountMask, 0)))
			{
				(void)ids.Add(id);
			}
		}
	}
}

i32 CTechnologyState::IsDesignAvailable(const CUnitDesign& design) const
{
	if (design.chassis == -1 || !AvailableAtVersion(design.chassis, FindAvailableChassis(design.chassis)))
	{
		return 0;
	}
	if (design.shieldGenerator != -1)
	{
		// The version of the available generator record caps the level together with the chassis's
		// own maximum: with record 0x00300002 and a maximum of 3, level 2 passes and level 3 does
		// not. A chassis without a shield table takes no generator.
		const i32 table = GetDefinitionValue(design.chassis, eValueShieldTable, -1);
		const i32 available = table == -1 ? -1 : FindAvailableShieldGenerator(table);
		if (available == -1 || design.shieldGenerator < 0 ||
			design.shieldGenerator > GetDefinitionValue(design.chassis, eValueShieldMax, -1) ||
			design.shieldGenerator > (available & 0xFFFF))
		{
			return 0;
		}
	}
	for (i32 i = 0; i < CUnitDesign::eSlotCount; ++i)
	{
		const CUnitDesignSlot& slot = design.slots[i];
		if (slot.part == -1)
		{
			// An empty slot is fine, but a sub-part needs a part to sit on.
			if (slot.subPart != -1)
			{
				return 0;
			}
			continue;
		}
		// The part must be available and its mount mask must match the mask of this very slot,
		// which the chassis keeps in value 27 + i.
		if (!AvailableAtVersion(slot.part, FindAvailablePart(slot.part)) ||
			!TargetMaskMatches(GetDefinitionValue(design.chassis, eValueFirstSlot + i, 0),
							   GetDefinitionValue(slot.part, eValueMountMask, 0)))
		{
			return 0;
		}
		if (slot.subPart == -1)
		{
			continue;
		}
		// A sub-part may be found among the parts or among the records of kind 3; the second
		// finder is asked only when the first has nothing.
		i32 available = FindAvailablePart(slot.subPart);
		available = available != -1 ? available : FindAvailableKind3(slot.subPart);
		if (!AvailableAtVersion(slot.subPart, available) ||
			!TargetMaskMatches(GetDefinitionValue(slot.part, eValueSubPartMask, 0),
							   GetDefinitionValue(slot.subPart, eValueMountMask, 0)))
		{
			return 0;
		}
	}
	return 1;
}

// The kind picks what is replaced: 1 the chassis, 7 the shield generator, anything else parts and
// sub-parts. For chassis and parts the id is written without comparing versions, so a lower
// version than the stored one would downgrade the design.
void CTechnologyState::UpgradeDesigns(CUnitDesignArray& list, i32 recordId, i32 kind)
{
	const i32 version = recordId & 0xFFFF;
	// Version 0 is the lowest, so no stored design can be older.
	if (version == 0)
	{
		return;
	}
	for (CUnitDesign& design : list)
	{
		if (kind == 1)
		{
			if (!SameTable(design.chassis, recordId))
			{
				continue;
			}
			// The default name must be built before the chassis changes. Only a name that still
			// equals it is renewed, so a name given by hand survives.
			const CCountedString oldDefault = MakeDesignName(design);
			design.chassis = recordId;
			ComputeDesignTotals(design);
			if (SameName(design.name, oldDefault))
			{
				design.name = MakeDesignName(design);
			}
			continue;
		}
		if (kind == 7)
		{
			const i32 table = GetDefinitionValue(design.chassis, eValueShieldTable, -1);
			if (SameTable(table, recordId))
			{
				// Version 3 on a chassis with a maximum of 2 gives level 2.
				design.shieldGenerator = std::min(version, GetDefinitionValue(design.chassis, eValueShieldMax, -1));
				ComputeDesignTotals(design);
			}
			continue;
		}
		CCountedString oldDefault;
		bool changed = false;
		bool firstChanged = false;
		for (i32 i = 0; i < CUnitDesign::eSlotCount; ++i)
		{
			CUnitDesignSlot& slot = design.slots[i];
			if (SameTable(slot.part, recordId))
			{
				// Only the part in slot 0 enters the default name, so a change in another slot
				// needs no renaming.
				if (i == 0)
				{
					oldDefault = MakeDesignName(design);
					firstChanged = true;
				}
				slot.part = recordId;
				changed = true;
			}
			if (SameTable(slot.subPart, recordId))
			{
				slot.subPart = recordId;
				changed = true;
			}
		}
		if (changed)
		{
			ComputeDesignTotals(design);
		}
		if (firstChanged && SameName(design.name, oldDefault))
		{
			design.name = MakeDesignName(design);
		}
	}
}

// ---- The designer's view of a design ----

void CUnitDesign::InitFromView(const CUnitDesignView& view)
{
	*this = CUnitDesign{};
	// The reset has put number, totals and flags back to their defaults; the view's masks and slot
	// flags are not taken over.
	chassis = view.chassis;
	shieldGenerator = view.shieldGenerator;
	scriptGuid = view.scriptGuid;
	for (i32 i = 0; i < eSlotCount; ++i)
	{
		slots[i] = CUnitDesignSlot{view.slots[i].part, view.slots[i].subPart};
	}
	name = view.name;
}

bool CUnitDesign::EqualsView(const CUnitDesignView& view) const
{
	CUnitDesign other;
	other.InitFromView(view);
	return Equals(other);
}

void CUnitDesign::InitFromUnit(CWorldObject* unit)
{
	*this = CUnitDesign{};
	if (!unit)
	{
		return;
	}
	chassis = unit->definitionId;
	// The cast to CActive needs this check. For any other unit the design consists of the chassis
	// alone.
	if (!IsOfClass(unit, eClassActive))
	{
		return;
	}
	CActive* active = static_cast<CActive*>(unit);
	shieldGenerator = active->shieldGenerator;
	for (i32 i = 0; i < eSlotCount; ++i)
	{
		// A slot without a part object keeps the defaults from the reset.
		if (CWorldObject* part = active->parts[i])
		{
			part->GetDesignSlot(slots[i].part, slots[i].subPart);
		}
	}
}

void CUnitDesignView::FromDesign(const CUnitDesign& design)
{
	chassis = design.chassis;
	shieldGenerator = design.shieldGenerator;
	scriptGuid = design.scriptGuid;
	name = design.name;
	designerFlags = 0;
	for (i32 i = 0; i < CUnitDesign::eSlotCount; ++i)
	{
		SSlot& slot = slots[i];
		// Clearing the slot first keeps flags and masks of an earlier design from lingering;
		// without a chassis it stays cleared.
		slot = SSlot{};
		if (chassis == -1)
		{
			continue;
		}
		slot.part = design.slots[i].part;
		slot.subPart = design.slots[i].subPart;
		slot.slotMask = GetDefinitionValue(chassis, eValueFirstSlot + i, 0);
		if (slot.slotMask != 0)
		{
			slot.flags |= eSlotExists;
		}
		if (slot.part != -1)
		{
			slot.flags |= eSlotHasPart;
			// The sub-part flags hang on the part: eSlotHasSub needs a part that takes sub-parts,
			// although the sub-part id itself is copied in any case.
			slot.subPartMask = GetDefinitionValue(slot.part, eValueSubPartMask, 0);
			if (slot.subPartMask != 0)
			{
				slot.flags |= eSlotTakesSub;
				if (slot.subPart != -1)
				{
					slot.flags |= eSlotHasSub;
				}
			}
		}
	}
}

void CUnitDesignView::SetDefaultName()
{
	// MakeDesignName reads only the chassis and the part in slot 0, so a temporary design with
	// just these two is enough.
	CUnitDesign design;
	design.chassis = chassis;
	design.slots[0].part = slots[0].part;
	name = MakeDesignName(design);
}
