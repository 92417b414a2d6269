/** @file
 * Guest programs for the machine's tests, built with the script toolchain's encoder: operand makers, labels,
 * relative jumps and host calls patched when the program is mapped into a test harness's machine.
 */
#pragma once

#include "MachineHarness.h"
#include "script/encoder/CodeEmitter.h"

#include <cstring>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

inline CCodeOperand R(i32 number)
{
	return CCodeOperand::Register(number);
}

inline CCodeOperand I(i32 value)
{
	return CCodeOperand::Immediate(value);
}

inline CCodeOperand W(i32 value)
{
	return CCodeOperand::WideImmediate(value);
}

/** A program built with the encoder: labels, relative jumps and host calls patched when it is loaded. */
class CProgram
{
public:
	template <typename... T>
	void Op(i32 id, const T&... operands)
	{
		const int n = emitter.Encode(id, operands...);
		EXPECT_GT(n, 0) << "not encodable: id " << std::hex << id;
	}
	/** A new label at the current offset. */
	int Label()
	{
		labels.push_back(emitter.GetSize());
		return (int)labels.size() - 1;
	}
	/** A label to be placed later with Place. */
	int Forward()
	{
		labels.push_back(-1);
		return (int)labels.size() - 1;
	}
	void Place(int label) { labels[label] = emitter.GetSize(); }
	/** Jcc, JMP or CALL to a label, with a 32-bit displacement. */
	void Branch(i32 id, int label)
	{
		Op(id, W(0));
		fixups.push_back({emitter.GetSize() - 4, label});
	}
	/** CALL to host function index (bound when loaded, target − site − 4). */
	void CallHost(u32 index)
	{
		Op(eInsCall, W(0));
		hostCalls.push_back({emitter.GetSize() - 4, index});
	}
	/** Maps the code into the harness's machine and answers the address of offset 0. */
	u32 Load(CMachineHarness& h)
	{
		std::vector<u8> bytes(emitter.GetBytes(), emitter.GetBytes() + emitter.GetSize());
		for (const auto& [site, label] : fixups)
		{
			const i32 disp = labels[label] - (site + 4);
			std::memcpy(&bytes[site], &disp, 4);
		}
		const u32 base = h.MapCode(bytes);
		for (const auto& [site, index] : hostCalls)
		{
			const u32 value = CScriptMachine::GetHostAddress(index) - (base + site) - 4;
			std::memcpy(h.machine.Memory().HostPointer(base + site, 4), &value, 4);
		}
		h.machine.Memory().InvalidateCode(base);
		return base;
	}
	i32 Offset(int label) const { return labels[label]; }
	i32 Here() const { return emitter.GetSize(); }

private:
	CCodeEmitter emitter;
	std::vector<i32> labels;
	std::vector<std::pair<i32, int>> fixups;
	std::vector<std::pair<i32, u32>> hostCalls;
};
