#include "game/TechnologyState.h"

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
