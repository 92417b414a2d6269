/*
 * Copies the values of each level out of the parameter database and derives a level from a kill
 * count.
 */
#include "world/ExperienceTable.h"

#include "world/ParameterDatabase.h"

const u16 KillThresholds[ExperienceLevelCount] = {0, 4, 12, 28, 60, 124, 252, 508, 1020};

i32 ExperienceTable[ExperienceLevelCount][ExperienceValueCount] = {};

void LoadExperienceTable()
{
	const i32 first = ParameterDatabase.GetSpecialUpdateId(9);
	for (i32 level = 0; level < ExperienceLevelCount; ++level)
	{
		// The upper 16 bits of the entry select the table and the level replaces the lower 16:
		// 0x00120005 at level 3 gives 0x00120003.
		const CParameterRecord* record =
			first == -1 ? nullptr
						: GetDefinitionRecord(static_cast<i32>(static_cast<u32>(first) & 0xFFFF0000u) | level);
		for (i32 value = 0; value < ExperienceValueCount; ++value)
		{
			ExperienceTable[level][value] = record ? record->GetWord(value) : 0;
		}
	}
}

i32 GetExperienceLevelForKills(u32 kills)
{
	// The first threshold is 0, which every count reaches: one kill is level 1.
	i32 level = 0;
	for (i32 n = 0; n < ExperienceLevelCount; ++n)
	{
		if (kills >= KillThresholds[n])
		{
			level = n + 1;
		}
	}
	// From 1020 kills all nine thresholds are reached, which would give 9, beyond the table's last
	// row.
	return level > 8 ? 8 : level;
}
