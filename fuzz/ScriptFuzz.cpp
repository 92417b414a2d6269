// Fuzz target: a compiled script. The input is written to the data folder as Scripts\Input.eco and loaded the way a
// unit's class is: by name through its header GUID, read, checked, relocated into the program's script machine and
// cached. Every entry point and every command-row query is asked (with a zeroed variable block and with state words
// that point at each state), the class goes through a save and a load as save games carry it, and everything is
// released again.

#include "FuzzSupport.h"
#include "base/FileSystem.h"
#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "base/TranslationTable.h"
#include "script/ScriptClass.h"
#include "script/ScriptHostTable.h"
#include "script/ScriptTypeRegistry.h"
#include "scriptapi/ScriptRuntimeStart.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
/** Rows, events, states and state names asked beyond the tables' ends, to see them refused. */
constexpr i32 PastTheEnd = 2;
/** Most states asked of one command row: the count is the file's, up to four billion. */
constexpr u32 MaxStatesAsked = 64;

void AskCommandRows(const CScriptClass& scriptClass)
{
	std::vector<u8> vars(scriptClass.GetVariableSize() + 4);
	for (i32 row = -1; row < scriptClass.functionTable.count + PastTheEnd; row++)
	{
		scriptClass.GetFunction(row);
		scriptClass.GetCommandName(row);
		scriptClass.GetCommandDescription(row);
		scriptClass.GetCommandParam(row);
		scriptClass.GetCommandFlags(row);
		CCommandRowInfo info;
		const bool described = row >= 0 && GetCommandRowInfo(scriptClass, row, info);
		const u32 states = described ? (info.stateCount < MaxStatesAsked ? info.stateCount : MaxStatesAsked) : 0;
		for (u32 index = 0; index <= states + 1; index++)
		{
			scriptClass.GetCommandStateName(row, index);
			// The state word where the row keeps it, set to each state in turn and one past them.
			if (described && static_cast<u64>(info.stateOffset) + 4 <= vars.size())
			{
				std::memcpy(vars.data() + info.stateOffset, &index, 4);
			}
			scriptClass.GetCommandState(row, vars.data());
			scriptClass.GetCommandStateText(row, vars.data());
		}
	}
	for (i32 n = -1; n < scriptClass.eventTable.count + PastTheEnd; n++)
	{
		scriptClass.GetEvent(n);
	}
	for (i32 n = -1; n < scriptClass.stateTable.count + PastTheEnd; n++)
	{
		scriptClass.GetState(n);
	}
}

/** Saves the class as a save game holds it and loads it back into a second holder. */
void SaveAndLoad(CScriptClass* scriptClass)
{
	u8* buffer = nullptr;
	u32 size = 0;
	{
		CObjectArchive archive(new CMemoryStream(&buffer, &size, CStream::eModeWrite));
		WriteScriptClassRef(archive, scriptClass);
		archive.Close();
	}
	CScriptClass* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&buffer, &size, CStream::eModeRead));
		ReadScriptClassRef(archive, loaded);
		archive.Close();
	}
	ClearScriptClassRef(loaded);
	FreeMemory(buffer);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (ScriptHostTable.count == 0)
	{
		RegisterScriptBuiltins();
		// As at the program's exit, the registry's reference cycles are broken when the process ends.
		std::atexit(&ShutdownScriptRegistry);
	}
	if (!WriteFuzzDataFile("Scripts\\Input.eco", data, size))
	{
		return 0;
	}
	BuildFuzzFileSystem();
	CreateTranslationTable();
	if (CScriptClass* scriptClass = LoadScriptClass("Scripts\\Input.eco"))
	{
		AskCommandRows(*scriptClass);
		SaveAndLoad(scriptClass);
		ReleaseScriptClass(scriptClass);
	}
	DestroyTranslationTable();
	DestroyFileSystem();
	return 0;
}
