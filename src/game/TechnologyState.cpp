#include "game/TechnologyState.h"

#include "game/ParameterDatabase.h"
#include "level/LevelMap.h"

void CTechnologyState::AddResearched(i32 recordId)
{
	researched.Add(recordId);
}

i32 CTechnologyState::FindNewest(i32 recordId) const
{
	const u32 table = static_cast<u32>(recordId) >> 16;
	i32 best = -1;
	for (i32 id : researched)
	{
		if ((static_cast<u32>(id) >> 16) == table && (best == -1 || (id & 0xFFFF) > (best & 0xFFFF)))
		{
			best = id;
		}
	}
	return best;
}

i32 CTechnologyState::IsResearchCompleted(i32 number) const
{
	for (i32 done : completedResearch)
	{
		if (done == number)
		{
			return 1;
		}
	}
	return 0;
}

void CTechnologyState::AddResearch(i32 number)
{
	if (number < 0 || IsResearchCompleted(number))
	{
		return;
	}
	completedResearch.Add(number);
	for (i32 t = 0; t < ParameterDatabase.GetTableCount(); ++t)
	{
		const CParameterTable* table = ParameterDatabase.GetTable(t);
		if (table->race != side && table->race != 0)
		{
			continue;
		}
		for (i32 v = 0; v < table->records.count; ++v)
		{
			const CDynArray<i32>& required = table->records[v]->numbers;
			bool names = false;
			bool met = true;
			for (i32 r : required)
			{
				names = names || r == number;
				met = met && IsResearchCompleted(r);
			}
			if (names && met)
			{
				AddResearched(static_cast<i32>((static_cast<u32>(t) << 16) | static_cast<u32>(v)));
			}
		}
	}
}

void CTechnologyState::AddStartingResearch(int networkGame)
{
	bool extraLevel = false;
	for (i32 slot = 1; slot < MaxLevelSlots; ++slot)
	{
		extraLevel = extraLevel || LevelTable[slot] != nullptr;
	}
	const i32 names[2] = {extraLevel ? 1 : 2, extraLevel ? -1 : (networkGame ? 3 : 4)};
	for (i32 n : names)
	{
		const char* name = n >= 0 ? ParameterDatabase.GetSpecialName(n) : nullptr;
		if (name)
		{
			AddResearch(FindEntryByName(name));
		}
	}
}
