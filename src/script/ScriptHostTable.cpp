#include "script/ScriptHostTable.h"

#include "script/ScriptBuiltins.h"
#include "script/ScriptHostLists.h"
#include "script/machine/HostCall.h"
#include "scriptapi/MissionHostFunctions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

CDynArray<u32> ScriptHostTable;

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

CScriptMachine* ProgramMachine = nullptr;

void PrintMachineLine(void*, const char* line)
{
	ScriptDisplayPrintf("%s", line);
}

CScriptMachine* NewProgramMachine()
{
	CScriptMachine* machine = new CScriptMachine();
	machine->SetOutput(&PrintMachineLine, nullptr);
	RegisterScriptHostFunctions(*machine);
	return machine;
}
} // namespace

EScriptTypeId ScriptTypeOfLetter(char letter, EScriptTypeId ownType)
{
	switch (letter)
	{
	case 0:
		return eScriptTypeVoid;
	case 'i':
		return eScriptTypeInt;
	case 's':
		return eScriptTypeString;
	case 'a':
		return eScriptTypeIntArray;
	case 'u':
		return eScriptTypeUnit;
	case 'p':
		return eScriptTypePlayer;
	case 'm':
		return eScriptTypeMissionUnit;
	case 'q':
		return eScriptTypePlatoonUnit;
	case 'h':
		return ownType;
	default:
		return eScriptTypeCount;
	}
}

const SScriptHostEntry& GetScriptHostEntry(i32 index)
{
	return Entries().entries[index];
}

u32 ScriptHostWaiting(CHostCall&)
{
	return 0;
}

namespace
{
const char* NoText(CHostCall&)
{
	return nullptr;
}
} // namespace

u32 ScriptHostWaitingText(CHostCall& call)
{
	return ScriptHostTextResult<&NoText>(call);
}

namespace
{
ScriptHostFunction InstalledFunctions[ScriptHostFunctionCount] = {};
} // namespace

u32 ScriptHostInstalled(CHostCall& call)
{
	const SScriptHostEntry* entry = static_cast<const SScriptHostEntry*>(call.Context());
	const ScriptHostFunction function = entry ? InstalledFunctions[entry->index] : nullptr;
	return function ? function(call) : 0;
}

void SetScriptHostFunction(i32 index, ScriptHostFunction function)
{
	if (index >= 0 && index < ScriptHostFunctionCount)
	{
		InstalledFunctions[index] = function;
	}
}

namespace
{
ScriptHostRightsCheck RightsCheck = nullptr;

/** Every entry runs through here: the rights check, then the entry's own function. */
u32 CheckedHostCall(CHostCall& call)
{
	const SScriptHostEntry& entry = *static_cast<const SScriptHostEntry*>(call.Context());
	if (RightsCheck && !RightsCheck(call, entry))
	{
		return 0;
	}
	return entry.function(call);
}
} // namespace

void SetScriptHostRightsCheck(ScriptHostRightsCheck check)
{
	RightsCheck = check;
}

void RegisterScriptHostFunctions(CScriptMachine& machine)
{
	const CHostEntryTable& table = Entries();
	for (const SScriptHostEntry& entry : table.entries)
	{
		if (!machine.RegisterHostFunction(static_cast<u32>(entry.index), entry.signature,
										  entry.function ? &CheckedHostCall : nullptr,
										  const_cast<SScriptHostEntry*>(&entry)))
		{
			std::fprintf(stderr, "host-function table: entry %d refused by the machine\n", entry.index);
			std::abort();
		}
	}
}

void ClearScriptHostTable()
{
	ScriptHostTable.SetSize(0, -1, 1);
}

CScriptMachine& GetScriptMachine()
{
	if (!ProgramMachine)
	{
		ProgramMachine = NewProgramMachine();
	}
	return *ProgramMachine;
}

void ResetScriptMachine()
{
	delete ProgramMachine;
	ProgramMachine = NewProgramMachine();
}
