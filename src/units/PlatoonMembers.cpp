#include "game/ParameterDatabase.h"
#include "units/MovingUnit.h"
#include "units/Platoon.h"
#include "units/Repairer.h"
#include "units/Sapper.h"
#include "world/ClassIds.h"
#include "world/TakeOutAt.h"

namespace
{
/** The first of the part slots @p parts that holds an object of class @p classId, or null. */
CWorldObject* FirstPartOfClass(CWorldObject* const (&parts)[4], u32 classId)
{
	for (CWorldObject* part : parts)
	{
		if (IsOfClass(part, classId))
		{
			return part;
		}
	}
	return nullptr;
}
} // namespace

i32 GetMovementDomain(i32 definitionId)
{
	const CParameterRecord* record = definitionId == -1 ? nullptr : GetDefinitionRecord(definitionId);
	if (!record || !IsClassId(static_cast<u32>(record->GetWord(0)), eClassMovingUnit))
	{
		return 1;
	}
	const i32 chassis = (record->GetWord(38) >> 3) & 7;
	if (chassis == 2)
	{
		return 2;
	}
	return chassis >= 3 && chassis <= 5 ? 3 : 1;
}

i32 CPlatoon::FindMember(CActive* unit) const
{
	for (i32 i = 0; i < members.count; ++i)
	{
		if (members.items[i] == unit)
		{
			return i;
		}
	}
	return -1;
}

i32 CPlatoon::AddMember(CActive* unit)
{
	if (!unit || unit->HasFlag1000())
	{
		return 0;
	}
	const i32 domain = GetMovementDomain(unit->definitionId);
	if (members.count > 0 && movementKind != 0 && domain != movementKind)
	{
		return 0;
	}
	if (members.count == 0)
	{
		movementKind = domain;
	}
	unit->AddRef();
	members.Add(unit);
	leaveLater.Add(0);
	return 1;
}

i32 CPlatoon::RemoveMember(CActive* unit, i32 force, i32 markLater)
{
	const i32 index = FindMember(unit);
	if (index < 0)
	{
		return 1;
	}
	if (!force && unit->HasFlag1000())
	{
		if (markLater)
		{
			leaveLater.items[index] = 1;
		}
		return 0;
	}
	// The unit leaves the platoon first; the member entry's reference goes last.
	unit->SetPlatoon(nullptr, 0);
	CActive* member = TakeOutAt(members, index);
	(void)TakeOutAt(leaveLater, index);
	if (member)
	{
		member->Release();
	}
	return 1;
}

void CPlatoon::ReleaseReferences()
{
	for (CActive* member : members)
	{
		if (member && member->platoon == this)
		{
			member->SetPlatoonField(nullptr);
		}
	}
	members.SetSize(0, -1, 1);
	leaveLater.SetSize(0, -1, 1);
	CActive::ReleaseReferences();
}

void CSapper::AddMines(i32 mineDefinition, i32 count)
{
	mineKind = mineDefinition;
	mineCount += count;
}

void CRepairer::FindEquipment()
{
	equipment = FirstPartOfClass(parts, eClassRepairEquipment);
}
