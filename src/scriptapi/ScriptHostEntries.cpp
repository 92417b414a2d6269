#include "scriptapi/ScriptHostEntries.h"

#include "script/ScriptBuiltins.h"
#include "script/machine/HostCall.h"
#include "scriptapi/MissionHostFunctions.h"
#include "scriptapi/ScriptHostLists.h"
#include "world/GameRandom.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
/** A family of text functions: 126 variants of a base that take 1 to 6 extra integers or texts. */
struct STextFamily
{
	i16 first;
	const char* name;
	/** The base function's parameters, which every variant takes first. */
	const char* baseParams;
	/** The host code of every variant. */
	ScriptHostFunction function;
};

constexpr STextFamily TextFamilies[] = {
	{481, "SetConsoleText2", "s", &HostSetConsoleTextFormatted},
	{607, "AddBriefing", "s", &HostAddBriefingFormatted},
	{734, "RegisterGoal", "is", &HostRegisterGoalFormatted},
	{1009, "SetConsoleTextCol2", "is", &HostSetConsoleTextColFormatted},
};
constexpr i32 VariantsPerFamily = 126;
constexpr i32 FamilyCount = sizeof(TextFamilies) / sizeof(TextFamilies[0]);

/** The whole table, joined once from the constant lists and the families. */
class CHostEntryTable
{
public:
	CHostEntryTable()
	{
		for (i32 i = 0; i < ScriptHostUnitEntriesCount; i++)
		{
			Place(ScriptHostUnitEntries[i]);
		}
		for (i32 i = 0; i < ScriptHostScenarioEntriesCount; i++)
		{
			Place(ScriptHostScenarioEntries[i]);
		}
		AddTextFamilies();
		ClassifyScriptHostEntries(entries);
		for (i32 i = 0; i < ScriptHostFunctionCount; i++)
		{
			if (!filled[i])
			{
				Broken(i);
			}
		}
	}

	SScriptHostEntry entries[ScriptHostFunctionCount] = {};

private:
	void Place(const SScriptHostEntry& entry)
	{
		if (entry.index < 0 || entry.index >= ScriptHostFunctionCount || filled[entry.index])
		{
			Broken(entry.index);
		}
		entries[entry.index] = entry;
		filled[entry.index] = true;
	}

	/**
	 * The variants of a family stand from k = 6 extras down to k = 1; within one k the extras' kinds count in binary
	 * from all texts to all integers, the first extra being the most significant digit (text 0, integer 1). So the
	 * variant with k extras of kind digits v stands at first + 128 - 2^(k+1) + v.
	 */
	void AddTextFamilies()
	{
		for (i32 f = 0; f < FamilyCount; f++)
		{
			const STextFamily& family = TextFamilies[f];
			for (i32 k = 6; k >= 1; k--)
			{
				for (i32 v = 0; v < (1 << k); v++)
				{
					const i32 slot = f * VariantsPerFamily + 128 - (2 << k) + v;
					char* params = familyParams[slot];
					char* signature = familySignatures[slot];
					i32 n = std::snprintf(params, sizeof familyParams[0], "%s", family.baseParams);
					for (i32 j = 0; j < k; j++)
					{
						params[n++] = (v >> (k - 1 - j)) & 1 ? 'i' : 's';
					}
					params[n] = 0;
					signature[0] = 'h';
					std::memcpy(signature + 1, params, static_cast<size_t>(n) + 1);
					SScriptHostEntry entry = {};
					entry.index = static_cast<i16>(family.first + 128 - (2 << k) + v);
					entry.type = eScriptTypeMission;
					entry.owner = eScriptHostScriptApi;
					entry.sameAs = -1;
					entry.name = family.name;
					entry.params = params;
					entry.signature = signature;
					entry.function = family.function;
					Place(entry);
				}
			}
		}
	}

	[[noreturn]] static void Broken(i32 index)
	{
		std::fprintf(stderr, "host-function table: entry %d missing or doubled\n", index);
		std::abort();
	}

	bool filled[ScriptHostFunctionCount] = {};
	char familyParams[FamilyCount * VariantsPerFamily][12] = {};
	char familySignatures[FamilyCount * VariantsPerFamily][12] = {};
};

const CHostEntryTable& Entries()
{
	static const CHostEntryTable table;
	return table;
}
} // namespace

const SScriptHostEntry* GetScriptHostEntries()
{
	return Entries().entries;
}

void InstallScriptHostEntries()
{
	SetScriptHostEntries(GetScriptHostEntries());
}

i32 ScriptRandom(i32 n)
{
	if (n <= 0)
	{
		return 0;
	}
	return NextGameRandom() % n;
}

u32 HostScriptRandom(CHostCall& call)
{
	return static_cast<u32>(ScriptRandom(call.Int(0)));
}
