/*
 * Keeps design templates per race and turns them into buildable designs once technology allows it.
 * A template holds record ids without a version; a list copies the templates of its race from the
 * store, and InstantiateDesign later picks the versions the technology state offers.
 * HandOverAvailable tries the whole list, OnResearchCompleted those that one research touches;
 * both go through HandOver, which passes the finished design to a callback and takes the template
 * off the list. FillFromProfile or Load has to set the race and copy the templates first.
 */
#include "game/UnitDesignList.h"

#include "base/Stream.h"
#include "game/TechnologyState.h"
#include "world/ParameterDatabase.h"
#include "world/ParameterTable.h"
#include "world/TakeOutAt.h"

#include <algorithm>

CUnitDesignArray PredefinedDesigns[3];

namespace
{
constexpr u32 TableBits = 0xFFFF0000u;

/** Definition values read here. */
enum : i32
{
	eValueSubPartMask = 16, ///< of a part: the sub-parts it takes; 0 none
	eValueShieldTable = 25, ///< of a chassis: its shield-generator table; -1 none
	eValueFirstSlot = 27,   ///< of a chassis: the slot masks of slots 0..3; 0 no slot
};

// Record ids carry the table in the upper 16 bits and the version in the lower 16, so 0x00050003
// becomes 0x00050000. -1 is kept apart, since masking it would give 0xFFFF0000, which no longer
// reads as none.
i32 TableOnly(i32 id)
{
	return id == -1 ? -1 : static_cast<i32>(static_cast<u32>(id) & TableBits);
}

CUnitDesignArray* StoreOf(i32 race)
{
	return race >= 1 && race <= 3 ? &PredefinedDesigns[race - 1] : nullptr;
}

i32 FindTemplate(const CUnitDesignArray& store, const CUnitDesign& design)
{
	for (i32 i = 0; i < store.count; ++i)
	{
		if (PredefinedDesignEquals(store[i], design))
		{
			return i;
		}
	}
	return -1;
}

/** 1 when @p templ names version 0 of table @p table as its chassis (kind 1) or as any part or sub-part. */
bool UsesTable(const CUnitDesign& templ, i32 kind, i32 table)
{
	// Templates hold ids with version bits 0, so table 5 is looked for as 0x00050000 by plain
	// comparison.
	const i32 id = static_cast<i32>(static_cast<u32>(table) << 16);
	if (kind == 1)
	{
		return templ.chassis == id;
	}
	for (const CUnitDesignSlot& slot : templ.slots)
	{
		if (slot.part == id || slot.subPart == id)
		{
			return true;
		}
	}
	return false;
}
} // namespace

bool PredefinedDesignEquals(const CUnitDesign& a, const CUnitDesign& b)
{
	if (TableOnly(a.chassis) != TableOnly(b.chassis) || a.shieldGenerator != b.shieldGenerator ||
		!(a.scriptGuid == b.scriptGuid) || a.name.Length() != b.name.Length() ||
		!std::equal(a.name.Text(), a.name.Text() + a.name.Length(), b.name.Text()))
	{
		return false;
	}
	for (i32 i = 0; i < CUnitDesign::eSlotCount; ++i)
	{
		if (TableOnly(a.slots[i].part) != TableOnly(b.slots[i].part) ||
			TableOnly(a.slots[i].subPart) != TableOnly(b.slots[i].subPart))
		{
			return false;
		}
	}
	return true;
}

void TogglePredefinedDesign(i32 race, const CUnitDesign& design)
{
	CUnitDesignArray* store = StoreOf(race);
	if (!store)
	{
		return;
	}
	const i32 index = FindTemplate(*store, design);
	if (index != -1)
	{
		(void)TakeOutAt(*store, index);
		return;
	}
	CUnitDesign templ;
	templ.chassis = TableOnly(design.chassis);
	for (i32 i = 0; i < CUnitDesign::eSlotCount; ++i)
	{
		templ.slots[i].part = TableOnly(design.slots[i].part);
		templ.slots[i].subPart = TableOnly(design.slots[i].subPart);
	}
	templ.shieldGenerator = design.shieldGenerator;
	templ.scriptGuid = design.scriptGuid;
	templ.name = design.name;
	(void)store->Add(templ);
}

i32 IsPredefinedDesign(i32 race, const CUnitDesign& design)
{
	const CUnitDesignArray* store = StoreOf(race);
	return store && FindTemplate(*store, design) != -1 ? 1 : 0;
}

void CUnitDesignList::CopyTemplates()
{
	designs.SetSize(0, -1, 1);
	if (const CUnitDesignArray* store = StoreOf(race))
	{
		for (const CUnitDesign& templ : *store)
		{
			(void)designs.Add(templ);
		}
	}
}

void CUnitDesignList::FillFromProfile(i32 newRace, i32 newEnabled)
{
	enabled = newEnabled;
	race = newRace;
	filled = 1;
	CopyTemplates();
}

// The chassis is settled first because the shield table and the slot masks are read from the
// version found, not from the template. out is cleared before templ is read, so the two must be
// different objects.
i32 CUnitDesignList::InstantiateDesign(const CTechnologyState& technology, const CUnitDesign& templ, CUnitDesign& out)
{
	out = CUnitDesign();
	if (templ.chassis == -1)
	{
		return 0;
	}
	out.chassis = technology.FindAvailableChassis(templ.chassis);
	if (out.chassis == -1)
	{
		return 0;
	}
	if (templ.shieldGenerator != -1)
	{
		const i32 table = GetDefinitionValue(out.chassis, eValueShieldTable, -1);
		const i32 shield = table == -1 ? -1 : technology.FindAvailableShieldGenerator(table);
		// The low 16 bits of the available generator are its level: with 0x00120002 available, a
		// template asking for 3 fails and one asking for 2 passes. The design keeps the level
		// asked for, not the best one.
		if (shield == -1 || (shield & 0xFFFF) < templ.shieldGenerator)
		{
			return 0;
		}
	}
	out.shieldGenerator = templ.shieldGenerator;
	for (i32 i = 0; i < CUnitDesign::eSlotCount; ++i)
	{
		const CUnitDesignSlot& slot = templ.slots[i];
		if (slot.part == -1)
		{
			continue;
		}
		if (GetDefinitionValue(out.chassis, eValueFirstSlot + i, 0) == 0)
		{
			return 0;
		}
		out.slots[i].part = technology.FindAvailablePart(slot.part);
		if (out.slots[i].part == -1)
		{
			return 0;
		}
		if (slot.subPart != -1)
		{
			if (GetDefinitionValue(out.slots[i].part, eValueSubPartMask, 0) == 0)
			{
				return 0;
			}
			out.slots[i].subPart = technology.FindAvailablePart(slot.subPart);
			if (out.slots[i].subPart == -1)
			{
				return 0;
			}
		}
	}
	out.scriptGuid = templ.scriptGuid;
	out.name = templ.name;
	return 1;
}

i32 CUnitDesignList::HandOver(i32 index, const CTechnologyState& technology, AddDesignFn add, void* context)
{
	CUnitDesign design;
	if (!InstantiateDesign(technology, designs[index], design))
	{
		return 0;
	}
	// Without a callback the template still leaves the list. The index is used again below, so the
	// callback must leave designs unchanged.
	if (add)
	{
		add(context, design);
	}
	(void)TakeOutAt(designs, index);
	return 1;
}

void CUnitDesignList::HandOverAvailable(const CTechnologyState& technology, AddDesignFn add, void* context)
{
	if (!enabled)
	{
		return;
	}
	// The index advances only when the template stays; after a removal the same index holds
	// another template still to be tried.
	for (i32 i = 0; i < designs.count;)
	{
		i += HandOver(i, technology, add, context) ? 0 : 1;
	}
}

void CUnitDesignList::OnResearchCompleted(i32 number, const CTechnologyState& technology, AddDesignFn add,
										  void* context)
{
	if (!enabled || designs.count == 0)
	{
		return;
	}
	for (i32 t = 0; t < ParameterDatabase.GetTableCount(); ++t)
	{
		const CParameterTable* table = ParameterDatabase.GetTable(t);
		const CParameterRecord* first = table->GetRecord(0);
		if (table->race != race || (table->kind != 1 && table->kind != 2 && table->kind != 6) || !first)
		{
			continue;
		}
		// A table counts when its first record requires this research and all its requirements are
		// complete; a record without requirements leaves names false and is skipped. The
		// technology state must already count the research as completed.
		bool names = false;
		bool complete = true;
		for (i32 required : first->numbers)
		{
			names = names || required == number;
			complete = complete && technology.IsResearchCompleted(required);
		}
		if (!names || !complete)
		{
			continue;
		}
		for (i32 i = 0; i < designs.count;)
		{
			const bool taken = UsesTable(designs[i], table->kind, t) && HandOver(i, technology, add, context);
			i += taken ? 0 : 1;
		}
	}
}

int CUnitDesignList::Save(CStream& stream)
{
	for (const i32* word : {&filled, &handedOver, &enabled, &race})
	{
		stream.Write(word, sizeof(i32));
	}
	return stream.status == CStreamBase::eStatusGood;
}

int CUnitDesignList::Load(CStream& stream)
{
	for (i32* word : {&filled, &handedOver, &enabled, &race})
	{
		stream.Read(word, sizeof(i32));
	}
	// The status is checked before race picks a store. A race outside 1..3 yields an empty list.
	if (stream.status != CStreamBase::eStatusGood)
	{
		return 0;
	}
	if (race != 0)
	{
		CopyTemplates();
	}
	return 1;
}
