#include "script/ScriptInstance.h"

#include "base/Guid.h"
#include "base/Memory.h"
#include "base/ObjectArchive.h"
#include "script/ScriptBuiltins.h"
#include "script/ScriptClass.h"
#include "script/ScriptHandles.h"
#include "script/ScriptReferences.h"
#include "script/machine/ScriptMachine.h"

#include <utility>

namespace
{
/** Instructions that the scripts may still run in this game tick (BeginScriptTick makes it whole). */
i64 ScriptTickInstructionsLeft = ScriptTickBudget;
/** Game ticks begun since start-up (BeginScriptTick), and the display lines the scripts wrote in the current one. */
u32 ScriptTickSerial = 0;
u32 ScriptTickLinesWritten = 0;
u32 ScriptTickFaultLines = 0;
/** The instance whose entry call runs now (the innermost), or null. */
CScriptInstance* CurrentInstance = nullptr;

/** The owner's script handle, of whichever kind names it; 0 when none does. */
u32 OwnerHandle(CSerializable* owner)
{
	if (!owner)
	{
		return 0;
	}
	for (u32 kind = 0; kind < eScriptHandleKindCount; ++kind)
	{
		if (const u32 handle = GetScriptHandle(static_cast<EScriptHandleKind>(kind), owner))
		{
			return handle;
		}
	}
	return 0;
}

/** The class word of the guest header: a non-zero number of the class that is the same on every machine. */
u32 ClassWord(const CScriptClass* scriptClass)
{
	if (!scriptClass)
	{
		return 0;
	}
	return scriptClass->guid.Data1 ? scriptClass->guid.Data1 : 1;
}

/** Maps the header and variable block into @p machine; false when the guest address space is full. */
bool MapInstance(CScriptInstance* instance, CScriptMachine& machine)
{
	const u32 size = 4 * ScriptInstanceHeaderWords + instance->variableSize;
	const u32 address = machine.Memory().Map(instance->Words(), size, eGuestData | eGuestPrivate);
	if (!address)
	{
		return false;
	}
	instance->machine = &machine;
	instance->address = address;
	return true;
}

/** Releases the references the script still holds. */
void ReleaseReferences(CScriptInstance* instance)
{
	CScriptReferences* references = instance->references;
	instance->references = nullptr;
	delete references;
}

/** Frees the block now: unmaps it and gives its memory back. */
void FreeNow(CScriptInstance* instance)
{
	ReleaseReferences(instance);
	if (instance->scriptClass)
	{
		ClearScriptClassRef(instance->scriptClass);
	}
	if (instance->machine && instance->address)
	{
		instance->machine->Memory().Unmap(instance->address);
	}
	FreeMemory(instance);
}

/**
 * Runs the entry point at @p address with the variable-block address and @p count further arguments, as the
 * instance: its block and its class's data writable, the tick's budget spent. The instance and its class stay alive
 * until the call returns even when a host function destroys or frees them meanwhile. With @p tick the result becomes
 * the countdown. Once the tick's budget is spent, or when the instance was stopped, nothing runs and the result is 0.
 * A call that runs past its own budget stops its instance.
 */
u32 RunEntry(CScriptInstance* instance, u32 address, const u32* args, u32 count, bool tick)
{
	if (!address || !instance->address || instance->GetCountdown() == ScriptStoppedCountdown)
	{
		return 0;
	}
	CScriptClass* running = instance->scriptClass;
	if (ScriptTickInstructionsLeft <= 0)
	{
		// The call that spent it was reported; the others of this tick stay silent.
		if (tick)
		{
			instance->SetCountdown(0);
		}
		return 0;
	}
	SScriptEntryScope scope;
	scope.writable[0] = instance->address;
	scope.writable[1] = running->dataAddress;
	scope.account = &ScriptTickInstructionsLeft;
	scope.owner = instance;
	u32 words[1 + 6];
	words[0] = instance->GetVariablesAddress();
	for (u32 i = 0; i < count; ++i)
	{
		words[1 + i] = args[i];
	}
	running->AddRef();
	if (instance->running++ == 0)
	{
		instance->refusals = 0;
	}
	CScriptMachine& machine = *instance->machine;
	const i64 callBudget = machine.GetBudget();
	machine.SetBudget(ScriptCallBudget);
	CScriptInstance* const caller = std::exchange(CurrentInstance, instance);
	const u32 result = machine.Call(address, words, count + 1, &scope);
	CurrentInstance = caller;
	machine.SetBudget(callBudget);
	--instance->running;
	if (machine.GetLastFault() == eFaultTooLong)
	{
		// The machine reported it; the instance runs no more (also after a save and load: the countdown is saved).
		instance->SetCountdown(ScriptStoppedCountdown);
	}
	else if (tick)
	{
		// A negative result counts as 0, and so does the one that would read as stopped.
		instance->SetCountdown(result == static_cast<u32>(ScriptStoppedCountdown) ? 0 : static_cast<i32>(result));
	}
	if (instance->running == 0 && instance->freePending)
	{
		FreeNow(instance);
	}
	ReleaseScriptClass(running);
	return result;
}

u32 CallFunction(CScriptInstance* instance, i32 n, const u32* args, u32 count)
{
	if (!instance || !instance->scriptClass)
	{
		return 0;
	}
	return RunEntry(instance, instance->scriptClass->GetFunction(n), args, count, false);
}

u32 SendEvent(CScriptInstance* instance, i32 n, const u32* args, u32 count)
{
	if (!instance || !instance->scriptClass)
	{
		return 0;
	}
	return RunEntry(instance, instance->scriptClass->GetEvent(n), args, count, false);
}

/** Calls function 1 with @p archive as the current script archive, restoring the one before afterwards (an instance
 * saved or loaded from inside another one's function 1). */
void StreamVariables(CObjectArchive& archive, CScriptInstance* instance)
{
	CObjectArchive* previous = GetScriptArchive();
	SetScriptArchive(&archive);
	// A save between ticks must not find the tick's budget spent: the load streams with a whole one. What the
	// function runs leaves the tick's budget as it was.
	const i64 tickLeft = std::exchange(ScriptTickInstructionsLeft, ScriptTickBudget);
	CallScriptFunction(instance, eScriptFunctionStream);
	ScriptTickInstructionsLeft = tickLeft;
	SetScriptArchive(previous);
}

/** Marks a refused record in the archive's status. */
void Refuse(CObjectArchive& archive)
{
	if (archive.status == CStream::eStatusGood)
	{
		archive.status = CStream::eStatusBadData;
	}
}
} // namespace

CScriptInstance* AllocScriptInstance(u32 variableSize)
{
	if (variableSize > MaxScriptSectionSize)
	{
		return nullptr;
	}
	if (variableSize < MinScriptVariableSize)
	{
		variableSize = MinScriptVariableSize;
	}
	void* memory = AllocZeroed(sizeof(CScriptInstance) + 4 * ScriptInstanceHeaderWords + variableSize);
	if (!memory)
	{
		return nullptr;
	}
	// The fields are plain data and the memory is zero-filled: owner, class, machine and countdown start null.
	CScriptInstance* instance = static_cast<CScriptInstance*>(memory);
	instance->variableSize = variableSize;
	instance->Variables()[1] = ScriptInstanceWord1;
	return instance;
}

CScriptInstance* CreateScriptInstance(CScriptClass* scriptClass, CSerializable* owner)
{
	if (!scriptClass || !scriptClass->machine)
	{
		return nullptr;
	}
	CScriptInstance* instance = AllocScriptInstance(scriptClass->GetVariableSize());
	if (!instance)
	{
		return nullptr;
	}
	if (!MapInstance(instance, *scriptClass->machine))
	{
		FreeNow(instance);
		return nullptr;
	}
	instance->owner = owner;
	SetScriptClassRef(instance->scriptClass, scriptClass);
	instance->Words()[0] = OwnerHandle(owner);
	instance->Words()[2] = ClassWord(scriptClass);
	return instance;
}

void DestroyScriptInstance(CScriptInstance* instance)
{
	if (!instance)
	{
		return;
	}
	CallScriptFunction(instance, eScriptFunctionCleanUp);
	ReleaseReferences(instance);
	ClearScriptClassRef(instance->scriptClass);
	instance->Words()[2] = 0;
}

void BeginScriptTick()
{
	ScriptTickInstructionsLeft = ScriptTickBudget;
	++ScriptTickSerial;
	ScriptTickLinesWritten = 0;
	ScriptTickFaultLines = 0;
}

u32 GetScriptTickSerial()
{
	return ScriptTickSerial;
}

bool TakeScriptLine(bool ownShare)
{
	CScriptInstance* instance = CurrentInstance;
	if (!instance)
	{
		return true;
	}
	if (!ownShare)
	{
		if (ScriptTickFaultLines >= ScriptTickLines)
		{
			return false;
		}
		++ScriptTickFaultLines;
		return true;
	}
	if (instance->lineTick != ScriptTickSerial)
	{
		instance->lineTick = ScriptTickSerial;
		instance->lines = 0;
	}
	if (instance->lines >= ScriptInstanceTickLines || ScriptTickLinesWritten >= ScriptTickLines)
	{
		return false;
	}
	++instance->lines;
	++ScriptTickLinesWritten;
	return true;
}

CScriptInstance* GetRunningScriptInstance(const CScriptMachine& machine)
{
	const SScriptEntryScope* scope = machine.GetScope();
	return scope ? static_cast<CScriptInstance*>(scope->owner) : nullptr;
}

CScriptReferences* GetScriptReferences(CScriptInstance* instance)
{
	if (!instance || !instance->scriptClass)
	{
		return nullptr;
	}
	if (!instance->references)
	{
		instance->references = new CScriptReferences;
	}
	return instance->references;
}

void FreeScriptInstance(CScriptInstance* instance)
{
	if (!instance)
	{
		return;
	}
	if (instance->running)
	{
		instance->freePending = true;
		return;
	}
	FreeNow(instance);
}

void TickScriptInstance(CScriptInstance* instance)
{
	if (!instance)
	{
		return;
	}
	const i32 countdown = instance->GetCountdown();
	if (countdown == ScriptStoppedCountdown)
	{
		return;
	}
	if (countdown > 0)
	{
		instance->SetCountdown(countdown - 1);
		return;
	}
	const CScriptClass* scriptClass = instance->scriptClass;
	if (!scriptClass)
	{
		return;
	}
	// A state index outside the table finds no function: the instance does nothing until the script changes it.
	const u32 index = instance->GetStateIndex();
	if (index >= static_cast<u32>(scriptClass->stateTable.count))
	{
		return;
	}
	RunEntry(instance, scriptClass->stateTable.items[index], nullptr, 0, true);
}

u32 CallScriptFunction(CScriptInstance* instance, i32 n)
{
	return CallFunction(instance, n, nullptr, 0);
}

u32 CallScriptFunction1(CScriptInstance* instance, i32 n, u32 a)
{
	const u32 args[] = {a};
	return CallFunction(instance, n, args, 1);
}

u32 CallScriptFunction3(CScriptInstance* instance, i32 n, u32 a, u32 b, u32 c)
{
	const u32 args[] = {a, b, c};
	return CallFunction(instance, n, args, 3);
}

u32 CallScriptFunction5(CScriptInstance* instance, i32 n, u32 a, u32 b, u32 c, u32 d, u32 e)
{
	const u32 args[] = {a, b, c, d, e};
	return CallFunction(instance, n, args, 5);
}

u32 CallScriptFunction6(CScriptInstance* instance, i32 n, u32 a, u32 b, u32 c, u32 d, u32 e, u32 f)
{
	const u32 args[] = {a, b, c, d, e, f};
	return CallFunction(instance, n, args, 6);
}

u32 SendScriptEvent(CScriptInstance* instance, i32 n)
{
	return SendEvent(instance, n, nullptr, 0);
}

u32 SendScriptEvent1(CScriptInstance* instance, i32 n, u32 a)
{
	const u32 args[] = {a};
	return SendEvent(instance, n, args, 1);
}

u32 SendScriptEvent2(CScriptInstance* instance, i32 n, u32 a, u32 b)
{
	const u32 args[] = {a, b};
	return SendEvent(instance, n, args, 2);
}

u32 SendScriptEvent3(CScriptInstance* instance, i32 n, u32 a, u32 b, u32 c)
{
	const u32 args[] = {a, b, c};
	return SendEvent(instance, n, args, 3);
}

u32 SendScriptEvent4(CScriptInstance* instance, i32 n, u32 a, u32 b, u32 c, u32 d)
{
	const u32 args[] = {a, b, c, d};
	return SendEvent(instance, n, args, 4);
}

int SaveScriptInstance(CObjectArchive& archive, CScriptInstance* instance)
{
	// Readers test the presence word only for 0; an address would not fit 32 bits here anyway.
	const u32 presence = instance ? 1 : 0;
	archive.Write(&presence, sizeof(presence));
	if (!instance)
	{
		return 1;
	}
	const u32 size = instance->scriptClass ? instance->scriptClass->GetVariableSize() : instance->variableSize;
	archive.Write(&size, sizeof(size));
	WriteScriptClassRef(archive, instance->scriptClass);
	const i32 countdown = instance->GetCountdown();
	archive.Write(&countdown, sizeof(countdown));
	StreamVariables(archive, instance);
	return 1;
}

int LoadScriptInstance(CObjectArchive& archive, CScriptInstance*& out, CSerializable* owner)
{
	out = nullptr;
	u32 presence = 0;
	archive.Read(&presence, sizeof(presence));
	if (archive.status != CStream::eStatusGood)
	{
		return 0;
	}
	if (presence == 0)
	{
		return 1;
	}
	u32 storedSize = 0;
	archive.Read(&storedSize, sizeof(storedSize));
	CScriptClass* scriptClass = nullptr;
	ReadScriptClassRef(archive, scriptClass);
	i32 countdown = 0;
	archive.Read(&countdown, sizeof(countdown));
	// The class decides the size of the block: the script addresses its variables by the class's layout, whatever
	// the record says.
	CScriptInstance* instance = nullptr;
	if (archive.status == CStream::eStatusGood && scriptClass && scriptClass->machine)
	{
		instance = AllocScriptInstance(scriptClass->GetVariableSize());
	}
	if (!instance || !MapInstance(instance, *scriptClass->machine))
	{
		if (instance)
		{
			FreeNow(instance);
		}
		ClearScriptClassRef(scriptClass);
		Refuse(archive);
		return 0;
	}
	// The reference that ReadScriptClassRef gave the local holder becomes the instance's.
	instance->scriptClass = scriptClass;
	instance->owner = owner;
	instance->SetCountdown(countdown);
	// A map object that had left the map for good when the game was saved (a destroyed unit still held by a weapon
	// or a command) had given its id back: it takes none for its script now, as in the game that was saved.
	instance->Words()[0] = HasScriptObjectLeftForGood(owner) ? 0 : OwnerHandle(owner);
	instance->Words()[2] = ClassWord(scriptClass);
	out = instance;
	StreamVariables(archive, instance);
	if (archive.status != CStream::eStatusGood)
	{
		// The variables are half read: let the script drop what it took, then throw the instance away.
		out = nullptr;
		DestroyScriptInstance(instance);
		FreeScriptInstance(instance);
		return 0;
	}
	return 1;
}
