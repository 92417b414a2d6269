/** @file
 * A script machine with a data region, code mapped from byte lists and the error lines it printed, for the
 * machine's tests.
 */
#pragma once

#include "platform/Types.h"
#include "script/machine/ScriptMachine.h"

#include <deque>
#include <string>
#include <vector>

/** The registers that a test sets and reads: EAX … EDI (ESP is the machine's) and EFLAGS. */
struct SRegs
{
	u32 r[8] = {};
	u32 flags = 0;
};

class CMachineHarness
{
public:
	static constexpr u32 DataSize = 0x10000;

	CMachineHarness()
	{
		machine.SetOutput(&CMachineHarness::Collect, this);
		data = machine.Memory().MapOwned(DataSize, eGuestData);
		dataHost = machine.Memory().HostPointer(data, DataSize);
	}

	/** Maps bytes as a code region (kept alive by the harness); answers its guest address. */
	u32 MapCode(const std::vector<u8>& bytes)
	{
		codes.push_back(bytes);
		return machine.Memory().Map(codes.back().data(), (u32)codes.back().size(), eGuestCode);
	}

	/** Calls address with the registers of in (ESP excepted) and answers the registers afterwards. */
	SRegs Run(u32 address, const SRegs& in, std::initializer_list<u32> args = {})
	{
		CGuestCpu& cpu = machine.Cpu();
		for (u32 i = 0; i < 8; i++)
			if (i != eEsp)
				cpu.r[i] = in.r[i];
		cpu.eflags = in.flags;
		machine.Call(address, args);
		SRegs out;
		for (u32 i = 0; i < 8; i++)
			out.r[i] = cpu.r[i];
		out.flags = cpu.eflags;
		return out;
	}

	/** Maps bytes followed by RET, runs them once with in, unmaps them. */
	SRegs RunBytes(std::vector<u8> bytes, const SRegs& in)
	{
		bytes.push_back(0xC3);
		const u32 code = MapCode(bytes);
		const SRegs out = Run(code, in);
		const bool unmapped = machine.Memory().Unmap(code);
		(void)unmapped;
		codes.pop_back();
		return out;
	}

	CScriptMachine machine;
	u32 data = 0;
	u8* dataHost = nullptr;
	std::vector<std::string> lines;

private:
	static void Collect(void* context, const char* line)
	{
		static_cast<CMachineHarness*>(context)->lines.push_back(line);
	}

	std::deque<std::vector<u8>> codes;
};
