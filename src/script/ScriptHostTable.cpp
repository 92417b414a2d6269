#include "script/ScriptHostTable.h"

#include "script/ScriptBuiltins.h"
#include "script/ScriptInstance.h"
#include "script/machine/HostCall.h"

#include <cstdio>
#include <cstdlib>

CDynArray<u32> ScriptHostTable;

namespace
{
/**
 * The entries of a runtime without the game's: every index names an absent function (no name, no parameters, no
 * host code), which no machine registers, so that a script calling one faults.
 */
class CAbsentEntries
{
public:
	CAbsentEntries()
	{
		for (i32 i = 0; i < ScriptHostFunctionCount; i++)
		{
			entries[i].index = static_cast<i16>(i);
			entries[i].sameAs = -1;
			entries[i].name = "";
			entries[i].params = "";
			entries[i].signature = "";
		}
	}

	SScriptHostEntry entries[ScriptHostFunctionCount] = {};
};

const SScriptHostEntry* AbsentEntries()
{
	static const CAbsentEntries absent;
	return absent.entries;
}

const SScriptHostEntry* InstalledEntries = nullptr;

const SScriptHostEntry* Entries()
{
	return InstalledEntries ? InstalledEntries : AbsentEntries();
}

CScriptMachine* ProgramMachine = nullptr;

void PrintMachineLine(void*, const char* line)
{
	// The fault is shown even when the script spent its own lines, but all scripts together write no more lines in
	// a tick than the tick's share.
	if (TakeScriptLine(false))
	{
		ScriptDisplayPrintf("%s", line);
	}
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
	return Entries()[index];
}

void SetScriptHostEntries(const SScriptHostEntry* entries)
{
	InstalledEntries = entries;
	// A machine made before the entries came gets them now.
	if (ProgramMachine)
	{
		RegisterScriptHostFunctions(*ProgramMachine);
	}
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
/** The innermost host call that runs now, or null. */
CHostCall* RunningHostCall = nullptr;

/** Every entry runs through here: the rights check, then the entry's own function. */
u32 CheckedHostCall(CHostCall& call)
{
	const SScriptHostEntry& entry = *static_cast<const SScriptHostEntry*>(call.Context());
	if (RightsCheck && !RightsCheck(call, entry))
	{
		return 0;
	}
	CHostCall* const outer = RunningHostCall;
	RunningHostCall = &call;
	const u32 result = entry.function(call);
	RunningHostCall = outer;
	return result;
}
} // namespace

void ReportRunningHostCall()
{
	if (!RunningHostCall)
	{
		return;
	}
	const SScriptHostEntry& entry = *static_cast<const SScriptHostEntry*>(RunningHostCall->Context());
	const bool method = !(entry.flags & eScriptHostStatic) && entry.signature && entry.signature[0];
	ReportScriptError(entry.name ? entry.name : "", method ? RunningHostCall->Handle(0) : 0);
}

void SetScriptHostRightsCheck(ScriptHostRightsCheck check)
{
	RightsCheck = check;
}

void RegisterScriptHostFunctions(CScriptMachine& machine)
{
	const SScriptHostEntry* entries = Entries();
	for (i32 i = 0; i < ScriptHostFunctionCount; i++)
	{
		const SScriptHostEntry& entry = entries[i];
		if (!entry.function)
		{
			continue;
		}
		const i64 cost = ScriptHostCallCost[entry.cost < eScriptHostCostKinds ? entry.cost : 0];
		if (!machine.RegisterHostFunction(static_cast<u32>(entry.index), entry.signature, &CheckedHostCall,
										  const_cast<SScriptHostEntry*>(&entry), cost))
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
