/** @file
 * Helpers of the script runtime's tests: assembling script text into images and bodies, reading bodies back, and a
 * script machine with every host function registered, a variable block, and the script display captured.
 */
#pragma once

#include "base/MemoryStream.h"
#include "platform/Types.h"
#include "script/ScriptBuiltins.h"
#include "script/ScriptClass.h"
#include "script/ScriptHostTable.h"
#include "script/ScriptImage.h"
#include "script/machine/HostCall.h"
#include "script/machine/ScriptMachine.h"
#include "scriptapi/ScriptHostEntries.h"
#include "scriptasm/ScriptAssembler.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

/** Assembles @p text into @p image; a failure fails the test with the assembler's message. */
inline void AssembleInto(const std::string& text, CScriptImage& image)
{
	SScriptAsmHeader header;
	std::string error;
	ASSERT_TRUE(AssembleScript(text, image, header, error)) << error;
}

/** The `.eco` body of @p text. */
inline std::vector<u8> AssembleBody(const std::string& text)
{
	CScriptImage image;
	AssembleInto(text, image);
	return EncodeScriptBody(image);
}

/**
 * A class assembled from @p text and relocated in the program's script machine against ScriptHostTable (which must
 * be filled); null when relocation fails. The caller releases it (ReleaseScriptClass).
 */
inline CScriptClass* MakeScriptClass(const std::string& text)
{
	CScriptClass* scriptClass = new CScriptClass;
	SScriptAsmHeader header;
	std::string error;
	if (!AssembleScript(text, *scriptClass, header, error))
	{
		ADD_FAILURE() << error;
		delete scriptClass;
		return nullptr;
	}
	scriptClass->raw.CopyFrom(*scriptClass);
	if (!RelocateScriptImage(*scriptClass))
	{
		delete scriptClass;
		return nullptr;
	}
	return scriptClass;
}

/** Reads @p body with ReadEcoFile through a memory stream. */
inline int ReadBody(const std::vector<u8>& body, CScriptImage& image)
{
	u8* buffer = const_cast<u8*>(body.data());
	u32 size = static_cast<u32>(body.size());
	CMemoryStream stream(&buffer, &size, CStream::eModeRead);
	const int result = ReadEcoFile(image, stream);
	stream.Close();
	return result;
}

/**
 * The script tests run with the game's entries of the host-function table, installed before any test as the program's
 * start-up installs them (the program machine, made on first use, registers them).
 */
inline const bool ScriptHostEntriesInstalled = (InstallScriptHostEntries(), true);

/** Gate addresses of all host indexes, as RegisterScriptBuiltins fills ScriptHostTable. */
inline void FillGateTable(CDynArray<u32>& table)
{
	table.SetSize(ScriptHostFunctionCount, -1, 1);
	for (i32 i = 0; i < ScriptHostFunctionCount; i++)
	{
		table[i] = CScriptMachine::GetHostAddress(static_cast<u32>(i));
	}
}

/** Collects the texts of the script display while it lives. */
class CDisplayCapture
{
public:
	CDisplayCapture()
	{
		Texts().clear();
		SetScriptDisplay(&Collect);
	}
	~CDisplayCapture() { SetScriptDisplay(nullptr); }
	std::string All() const
	{
		std::string all;
		for (const std::string& text : Texts())
		{
			all += text;
		}
		return all;
	}
	static std::vector<std::string>& Texts()
	{
		static std::vector<std::string> texts;
		return texts;
	}

private:
	static void Collect(const char* text) { Texts().push_back(text); }
};

/** A machine with every host function registered, a gate table and a variable block. */
class CScriptRig
{
public:
	static constexpr u32 VariableSize = 64;

	CScriptRig()
	{
		machine.SetOutput(&CScriptRig::Collect, this);
		RegisterScriptHostFunctions(machine);
		FillGateTable(gates);
		vars = machine.Memory().Map(variables, VariableSize, eGuestData);
	}

	/** Reads, relocates and keeps @p text's image; false when reading or relocation fails. */
	bool Load(const std::string& text)
	{
		const std::vector<u8> body = AssembleBody(text);
		return ReadBody(body, image) && RelocateScriptImage(image, machine, gates);
	}

	/** Calls state @p n with the variable block, as the image's script (its data block writable), run by @p owner
	 * (the instance the host's functions see as their caller; null: none). */
	u32 State(i32 n, void* owner = nullptr)
	{
		SScriptEntryScope scope;
		scope.writable[0] = image.dataAddress;
		scope.owner = owner;
		return machine.Call(image.stateTable[n], {vars}, &scope);
	}

	CScriptMachine machine;
	CDynArray<u32> gates;
	CScriptImage image;
	u8 variables[VariableSize] = {};
	u32 vars = 0;
	std::vector<std::string> faults;

private:
	static void Collect(void* context, const char* line) { static_cast<CScriptRig*>(context)->faults.push_back(line); }
};
