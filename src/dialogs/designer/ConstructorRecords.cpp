// Record values and design conversions of the designer.

#include "dialogs/designer/ConstructorRecords.h"

#include "controller/GameController.h"
#include "game/LevelPlayer.h"
#include "game/TechnologyState.h"
#include "objects/PartExchange.h"
#include "units/CacheListing.h"
#include "world/Active.h"
#include "world/ClassIds.h"
#include "world/ParameterDatabase.h"

#include <algorithm>

// Looks up and derives values from definition records for the designer, with guards that turn an
// absent id into a neutral result such as an empty name, -1 or 0. Shield lookups and the
// same-table test share one id format: the table in the upper 16 bits and the version in the lower
// 16. The other functions gather matching parts and scripts or work out a chassis's speed, and
// none keeps state between calls.
CCountedString RecordName(i32 recordId)
{
	const char* name = recordId == -1 ? nullptr : GetDefinitionName(recordId);
	return name ? TranslatedName("translate%s", name) : CCountedString();
}

i32 ShieldRecord(i32 chassis, i32 version)
{
	const i32 table = chassis == -1 ? -1 : GetDefinitionValue(chassis, eDefShieldTable, -1);
	if (table == -1 || version < 0)
	{
		return -1;
	}
	// Table 0x00120000 with version 3 gives record 0x00120003.
	return static_cast<i32>((static_cast<u32>(table) & 0xFFFF0000u) | (static_cast<u32>(version) & 0xFFFFu));
}

i32 ShieldPrice(i32 chassis, i32 version)
{
	const i32 record = ShieldRecord(chassis, version);
	return record == -1 ? 0 : GetDefinitionValue(record, eDefShieldPrice, 0);
}

bool SameTable(i32 a, i32 b)
{
	// Without the -1 tests two absent ids would match, since both have 0xFFFF as their upper half.
	return a != -1 && b != -1 && (static_cast<u32>(a) >> 16) == (static_cast<u32>(b) >> 16);
}

void ListChoicesForMask(const CTechnologyState& technology, i32 mask, bool ammunition, CDynArray<i32>& ids)
{
	technology.ListPartsForSlot(mask, ids);
	if (!ammunition)
	{
		return;
	}
	const CSortedIdArray& others = technology.availableRecords[CTechnologyState::eRecordsKind3];
	for (i32 i = 0; i < others.Count(); ++i)
	{
		if (TargetMaskMatches(mask, GetDefinitionValue(others[i], eDefMountMask, 0)))
		{
			(void)ids.Add(others[i]);
		}
	}
}

bool SubPartFitsKind(i32 subPart, i32 kind)
{
	return subPart != -1 && TargetMaskMatches(kind, GetDefinitionValue(subPart, eDefMountMask, 0)) != 0;
}

void ListDesignScripts(i32 classId, i32 armed, i32 flying, std::vector<GUID>& guids, std::vector<CCountedString>& names)
{
	guids.clear();
	names.clear();
	if (classId == -1)
	{
		return;
	}
	CDynArray<GUID> foundGuids;
	CDynArray<CCountedString> foundNames;
	ListScriptsForObject(static_cast<u32>(classId), armed, flying, foundGuids, foundNames);
	// The arrays run in parallel, so stopping at the shorter one keeps each GUID paired with its
	// name.
	for (i32 i = 0; i < foundGuids.count && i < foundNames.count; ++i)
	{
		guids.push_back(foundGuids[i]);
		names.push_back(foundNames[i]);
	}
}

i32 GetChassisSpeed(i32 chassis)
{
	// Bits 3 to 5 select the domain: a value of 0x10 gives k = 2, the water periods.
	const i32 k = (GetDefinitionValue(chassis, eDefMovementKind, 0) >> 3) & 7;
	u32 period = 0;
	if (k > 5)
	{
		return 0;
	}
	if (k <= 1)
	{
		period = static_cast<u32>(GetDefinitionValue(chassis, eDefLandPeriod, 0));
	}
	else if (k == 2)
	{
		period = static_cast<u32>(GetDefinitionValue(chassis, eDefWaterPeriod, 0));
		if (period == 0)
		{
			period = static_cast<u32>(GetDefinitionValue(chassis, eDefWaterPeriodAlternative, 0));
		}
	}
	else
	{
		period = static_cast<u32>(GetDefinitionValue(chassis, eDefAirPeriod, 0));
	}
	// The division truncates: a period of 20 shows 12, and one above 256 shows 0.
	return period == 0 ? 0 : static_cast<i32>(256u / period);
}

i32 LocalColour()
{
	const CLevelPlayer* local = GameController ? GameController->localPlayer : nullptr;
	return local ? local->colour : 0;
}
