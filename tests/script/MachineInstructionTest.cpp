// Table-driven tests of the machine's instruction groups: results and the six arithmetic flags for edge values.
#include "MachineHarness.h"

#include <cstring>
#include <string_view>

#include <gtest/gtest.h>

namespace
{

// Feeds short x86 byte sequences to the script machine and compares registers, flags, memory and
// the last fault with expected results. The plain cases are table rows that go through RunCases,
// which loads the registers, runs the bytes and checks what comes back; the string, MMX and fault
// tests drive the harness themselves. RunBytes appends a RET to each sequence, so a sequence that
// is meant to return must leave the stack balanced and run on to its last byte. Expected values
// are mostly written out by hand, but the memory-operand test takes the register form of the same
// instruction as its reference.
constexpr u32 CF = eFlagCf;
constexpr u32 PF = eFlagPf;
constexpr u32 AF = eFlagAf;
constexpr u32 ZF = eFlagZf;
constexpr u32 SF = eFlagSf;
constexpr u32 OF = eFlagOf;

/** One instruction (or a few), the registers and flags before, and EAX, ECX, EDX and the flags after. */
struct SCase
{
	// The rows fill these fields by position. The eight u32 values sit side by side, so a changed
	// field order would still compile and would silently swap inputs with expectations.
	const char* name;
	// Holds the instruction bytes without a RET, because RunBytes adds it.
	std::vector<u8> code;
	u32 eax;
	u32 ecx;
	u32 edx;
	// A flag set here and missing from flagsOut shows that the instruction clears it; one set in
	// both shows that it is kept or set again.
	u32 flagsIn;
	u32 eaxOut;
	u32 ecxOut;
	u32 edxOut;
	// Compared after masking with eFlagsArith, so only the six arithmetic flags can appear here. A
	// row that expected DF would never match.
	u32 flagsOut;
};

// Runs all rows on one harness, so memory and MMX registers carry over from row to row. General
// registers and flags do not: Run reloads them each time, with zero in the registers that a row
// cannot name. The checks are EXPECTs, so one bad row does not hide the rows after it.
void RunCases(const std::vector<SCase>& cases)
{
	CMachineHarness h;
	for (const SCase& c : cases)
	{
		SRegs in;
		in.r[eEax] = c.eax;
		in.r[eEcx] = c.ecx;
		in.r[eEdx] = c.edx;
		in.flags = c.flagsIn;
		const SRegs out = h.RunBytes(c.code, in);
		// Run copies the registers back whatever the outcome of the call, so a fault has to be
		// checked by itself: the values alone could match by chance.
		EXPECT_EQ(h.machine.GetLastFault(), eFaultReturned) << c.name;
		EXPECT_EQ(out.r[eEax], c.eaxOut) << c.name;
		EXPECT_EQ(out.r[eEcx], c.ecxOut) << c.name;
		EXPECT_EQ(out.r[eEdx], c.edxOut) << c.name;
		// The mask drops bits that the rows do not describe, such as DF and the 0x202 that the
		// PUSHF rows see in EAX.
		EXPECT_EQ(out.flags & eFlagsArith, c.flagsOut) << c.name;
	}
}

} // namespace

// The operands sit at the borders of the signed and unsigned ranges, where CF and OF part ways.
// 0x7FFFFFFF + 1 sets OF because two positive numbers give a negative one, but not CF; 0xFFFFFFFF
// + 1 does the reverse. PF looks at the low byte only, so 0x80000000 has even parity. INC and DEC
// must leave CF as it was, and NOT must leave all the flags.
TEST(MachineInstructionTest, ArithmeticResultsAndFlags)
{
	// The carry-in rows catch a CF worked out from wrapped values. In 0xFFFFFFFF + 0xFFFFFFFF + 1
	// the result equals the first operand, so testing for "result below operand" would miss the
	// carry. In 0 - 0xFFFFFFFF - 1 the subtrahend plus borrow wraps to 0, yet a borrow is due.
	RunCases({
		{"ADD max+1", {0x01, 0xC8}, 0x7FFFFFFF, 1, 0, 0, 0x80000000, 1, 0, OF | SF | AF | PF},
		{"ADD -1+1", {0x01, 0xC8}, 0xFFFFFFFF, 1, 0, 0, 0, 1, 0, CF | ZF | AF | PF},
		{"ADD 0+0", {0x01, 0xC8}, 0, 0, 0, CF | OF | SF | AF, 0, 0, 0, ZF | PF},
		{"ADD min+min", {0x01, 0xC8}, 0x80000000, 0x80000000, 0, 0, 0, 0x80000000, 0, CF | ZF | OF | PF},
		{"SUB 0-1", {0x29, 0xC8}, 0, 1, 0, 0, 0xFFFFFFFF, 1, 0, CF | SF | AF | PF},
		{"SUB min-1", {0x29, 0xC8}, 0x80000000, 1, 0, 0, 0x7FFFFFFF, 1, 0, OF | AF | PF},
		{"CMP equal", {0x39, 0xC8}, 5, 5, 0, CF, 5, 5, 0, ZF | PF},
		{"ADC carry in", {0x11, 0xC8}, 0xFFFFFFFF, 0, 0, CF, 0, 0, 0, CF | ZF | AF | PF},
		{"ADC -1+-1+1", {0x11, 0xC8}, 0xFFFFFFFF, 0xFFFFFFFF, 0, CF, 0xFFFFFFFF, 0xFFFFFFFF, 0, CF | SF | AF | PF},
		{"SBB borrow in", {0x19, 0xC8}, 0, 0, 0, CF, 0xFFFFFFFF, 0, 0, CF | SF | AF | PF},
		{"SBB 0-(-1)-1", {0x19, 0xC8}, 0, 0xFFFFFFFF, 0, CF, 0, 0xFFFFFFFF, 0, CF | ZF | AF | PF},
		{"ADD AL,imm8 0x7F+1", {0x04, 0x01}, 0x1234567F, 0, 0, 0, 0x12345680, 0, 0, OF | SF | AF},
		{"ADD AX,0x8000 twice", {0x66, 0x05, 0x00, 0x80}, 0xABCD8000, 0, 0, 0, 0xABCD0000, 0, 0, CF | ZF | OF | PF},
		{"ADD CL,AH byte regs", {0x00, 0xE1}, 0x00008000, 0x00000080, 0, 0, 0x8000, 0, 0, CF | ZF | OF | PF},
		{"83 /0 sign-extended imm8", {0x83, 0xC0, 0xFF}, 1, 0, 0, 0, 0, 0, 0, CF | ZF | AF | PF},
		{"81 /7 CMP imm32",
		 {0x81, 0xF9, 0x00, 0x00, 0x00, 0x80},
		 0,
		 0x7FFFFFFF,
		 0,
		 0,
		 0,
		 0x7FFFFFFF,
		 0,
		 CF | OF | SF | PF},
		{"XOR self", {0x31, 0xC0}, 0x1234, 0, 0, CF | OF | SF, 0, 0, 0, ZF | PF},
		{"OR clears CF and OF", {0x09, 0xC8}, 0x80000000, 1, 0, CF | OF, 0x80000001, 1, 0, SF},
		{"TEST leaves operands", {0x85, 0xC8}, 0xF0, 0x0F, 0, CF, 0xF0, 0x0F, 0, ZF | PF},
		{"INC max keeps CF", {0x40}, 0x7FFFFFFF, 0, 0, CF, 0x80000000, 0, 0, CF | OF | SF | AF | PF},
		{"INC -1", {0x40}, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0, ZF | AF | PF},
		{"DEC 0 keeps CF clear", {0x48}, 0, 0, 0, 0, 0xFFFFFFFF, 0, 0, SF | AF | PF},
		{"DEC min", {0x48}, 0x80000000, 0, 0, CF, 0x7FFFFFFF, 0, 0, CF | OF | AF | PF},
		{"INC word 0xFFFF", {0x66, 0x40}, 0x1234FFFF, 0, 0, 0, 0x12340000, 0, 0, ZF | AF | PF},
		{"NEG 0", {0xF7, 0xD8}, 0, 0, 0, CF, 0, 0, 0, ZF | PF},
		{"NEG 1", {0xF7, 0xD8}, 1, 0, 0, 0, 0xFFFFFFFF, 0, 0, CF | SF | AF | PF},
		{"NEG min", {0xF7, 0xD8}, 0x80000000, 0, 0, 0, 0x80000000, 0, 0, CF | OF | SF | PF},
		{"NOT keeps flags", {0xF7, 0xD0}, 0x0F0F0F0F, 0, 0, CF | ZF, 0xF0F0F0F0, 0, 0, CF | ZF},
	});
}

// CF and OF tell whether the upper half of a product matters. SF, ZF and PF, which x86 leaves
// undefined for some of these instructions, are pinned here to the low half: IMUL of the bytes
// 0x80 and 2 gives AX = 0xFF00, and ZF is expected because AL is 0. Division is expected to leave
// the flags alone.
TEST(MachineInstructionTest, MultiplyAndDivide)
{
	// Signed division rounds toward zero and the remainder takes the sign of the dividend: -7 / 2
	// gives -3 with remainder -1, and 7 / -2 gives -3 with remainder 1. The byte row 0xFE01 / 0xFF
	// gives 0xFF, the largest quotient that AL can hold.
	RunCases({
		{"MUL -1*-1", {0xF7, 0xE1}, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 1, 0xFFFFFFFF, 0xFFFFFFFE, CF | OF},
		{"MUL small", {0xF7, 0xE1}, 3, 5, 0x1234, CF | OF, 15, 5, 0, PF},
		{"MUL byte", {0xF6, 0xE1}, 0xAB0000FF, 2, 0, 0, 0xAB0001FE, 2, 0, CF | OF | SF},
		{"MUL word", {0x66, 0xF7, 0xE1}, 0xFFFF, 0x10, 0xAAAA5555, 0, 0xFFF0, 0x10, 0xAAAA000F, CF | OF | SF | PF},
		{"IMUL -1*-1", {0xF7, 0xE9}, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 1, 0xFFFFFFFF, 0, 0},
		{"IMUL min*-1", {0xF7, 0xE9}, 0x80000000, 0xFFFFFFFF, 0, 0, 0x80000000, 0xFFFFFFFF, 0, CF | OF | SF | PF},
		{"IMUL byte 0x80*2", {0xF6, 0xE9}, 0x80, 2, 0, 0, 0xFF00, 2, 0, CF | OF | ZF | PF},
		{"IMUL r32,imm32",
		 {0x69, 0xC1, 0x00, 0x00, 0x01, 0x00},
		 0,
		 0x8000,
		 0,
		 0,
		 0x80000000,
		 0x8000,
		 0,
		 CF | OF | SF | PF},
		{"IMUL r16,r16", {0x66, 0x0F, 0xAF, 0xC1}, 0xFFFF0100, 0x0100, 0, 0, 0xFFFF0000, 0x0100, 0, CF | OF | ZF | PF},
		{"DIV 2^32/2", {0xF7, 0xF1}, 0, 2, 1, 0, 0x80000000, 2, 0, 0},
		{"DIV remainder", {0xF7, 0xF1}, 100, 7, 0, CF | ZF, 14, 7, 2, CF | ZF},
		{"DIV byte", {0xF6, 0xF1}, 0x0000FE01, 0xFF, 0, 0, 0x000000FF, 0xFF, 0, 0},
		{"IDIV -7/2", {0xF7, 0xF9}, 0xFFFFFFF9, 2, 0xFFFFFFFF, 0, 0xFFFFFFFD, 2, 0xFFFFFFFF, 0},
		{"IDIV 7/-2", {0xF7, 0xF9}, 7, 0xFFFFFFFE, 0, 0, 0xFFFFFFFD, 0xFFFFFFFE, 1, 0},
		{"IDIV word -32768/1", {0x66, 0xF7, 0xF9}, 0x8000, 1, 0xFFFF, 0, 0x8000, 1, 0, 0},
	});
}

// A division that cannot deliver its quotient must end the call with a fault and leave the machine
// usable.
TEST(MachineInstructionTest, DivisionFaultsStopTheCall)
{
	struct SFaultCase
	{
		const char* name;
		std::vector<u8> code;
		u32 eax, ecx, edx;
		EScriptFault fault;
	};
	// The dividend is twice as wide as the quotient, which is how a nonzero divisor can still
	// overflow: EDX:EAX = 1:0 is 2^32, and divided by 1 it does not fit in EAX. The signed minimum
	// divided by -1 is one above the signed maximum. In the 64-bit row even a host division of
	// int64 values would overflow, so the machine has to detect that case before it divides.
	const SFaultCase cases[] = {
		{"DIV by 0", {0xF7, 0xF1}, 1, 0, 0, eFaultDivideByZero},
		{"IDIV byte by 0", {0xF6, 0xF9}, 1, 0, 0, eFaultDivideByZero},
		{"DIV quotient too big", {0xF7, 0xF1}, 0, 1, 1, eFaultDivideOverflow},
		{"DIV byte quotient too big", {0xF6, 0xF1}, 0x100, 1, 0, eFaultDivideOverflow},
		{"IDIV min/-1", {0xF7, 0xF9}, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFF, eFaultDivideOverflow},
		{"IDIV 64-bit min/-1", {0xF7, 0xF9}, 0, 0xFFFFFFFF, 0x80000000, eFaultDivideOverflow},
		{"IDIV word min/-1", {0x66, 0xF7, 0xF9}, 0x8000, 0xFFFF, 0xFFFF, eFaultDivideOverflow},
		{"AAM 0", {0xD4, 0x00}, 5, 0, 0, eFaultDivideByZero},
	};
	for (const SFaultCase& c : cases)
	{
		// A new harness for each case keeps lines empty at the start, so the count below covers
		// this fault alone.
		CMachineHarness h;
		SRegs in;
		in.r[eEax] = c.eax;
		in.r[eEcx] = c.ecx;
		in.r[eEdx] = c.edx;
		h.RunBytes(c.code, in);
		EXPECT_EQ(h.machine.GetLastFault(), c.fault) << c.name;
		// An ASSERT, because the next check reads lines[0], which must exist.
		ASSERT_EQ(h.lines.size(), 1u) << c.name;
		EXPECT_NE(h.lines[0].find(CScriptMachine::DescribeFault(c.fault)), std::string::npos) << h.lines[0];
		// The machine goes on: the next call runs.
		h.RunBytes({0x90}, in);
		// The last fault describes the latest call only, so a successful call replaces the earlier
		// division fault.
		EXPECT_EQ(h.machine.GetLastFault(), eFaultReturned) << c.name;
	}
}

// Counts are taken modulo 32 for byte and word operands too, so they can exceed the operand width:
// SAR of the word 0x8000 by 20 leaves only sign bits, 0xFFFF. A count that is 0 after masking,
// such as 32, changes no flag. Rotates touch CF and OF only.
TEST(MachineInstructionTest, ShiftsAndRotates)
{
	// OF is pinned for counts above 1 as well, where x86 leaves it undefined. For SHL and ROL it
	// is the top result bit XOR CF: ROL of 0x12345678 by 4 gives top bit 0 and CF 1, hence OF.
	// SHLD by 4 has the same top bit and CF but expects OF clear, so it cannot share that formula.
	// RCL on a byte turns nine bits, CF included, so a count of 9 restores both.
	RunCases({
		{"SHL by 0 keeps flags", {0xC1, 0xE0, 0x00}, 0x80000001, 0, 0, CF | ZF, 0x80000001, 0, 0, CF | ZF},
		{"SHL by 1", {0xD1, 0xE0}, 0x80000001, 0, 0, 0, 2, 0, 0, CF | OF},
		{"SHL by 31", {0xC1, 0xE0, 0x1F}, 3, 0, 0, 0, 0x80000000, 0, 0, CF | SF | PF},
		{"SHL by 32 is by 0", {0xD3, 0xE0}, 0x80000001, 32, 0, SF, 0x80000001, 32, 0, SF},
		{"SHL byte by 8 (CL)", {0xD2, 0xE0}, 0x12345681, 8, 0, 0, 0x12345600, 8, 0, CF | ZF | PF | OF},
		{"SHR by 1", {0xD1, 0xE8}, 0x80000001, 0, 0, 0, 0x40000000, 0, 0, CF | OF | PF},
		{"SHR by 31", {0xC1, 0xE8, 0x1F}, 0x80000000, 0, 0, 0, 1, 0, 0, 0},
		{"SAR by 1", {0xD1, 0xF8}, 0x80000001, 0, 0, OF, 0xC0000000, 0, 0, CF | SF | PF},
		{"SAR by 31", {0xC1, 0xF8, 0x1F}, 0x80000000, 0, 0, 0, 0xFFFFFFFF, 0, 0, SF | PF},
		{"SAR word by 20 (CL)", {0x66, 0xD3, 0xF8}, 0xAAAA8000, 20, 0, 0, 0xAAAAFFFF, 20, 0, CF | SF | PF},
		{"ROL by 1", {0xD1, 0xC0}, 0x80000000, 0, 0, 0, 1, 0, 0, CF | OF},
		{"ROL keeps ZF", {0xC1, 0xC0, 0x04}, 0x12345678, 0, 0, ZF, 0x23456781, 0, 0, CF | ZF | OF},
		{"ROR by 1", {0xD1, 0xC8}, 1, 0, 0, 0, 0x80000000, 0, 0, CF | OF},
		{"ROL byte by 8 (CL)", {0xD2, 0xC0}, 0x81, 8, 0, 0, 0x81, 8, 0, CF},
		{"RCL by 1 through CF", {0xD1, 0xD0}, 0x80000000, 0, 0, CF, 1, 0, 0, CF | OF},
		{"RCR by 1 through CF", {0xD1, 0xD8}, 0, 0, 0, CF, 0x80000000, 0, 0, OF},
		{"RCL byte by 9 is identity", {0xD2, 0xD0}, 0x5A, 9, 0, CF, 0x5A, 9, 0, CF | OF},
		{"SHLD by 4", {0x0F, 0xA4, 0xD0, 0x04}, 0x12345678, 0, 0xABCDEF01, 0, 0x2345678A, 0, 0xABCDEF01, CF},
		{"SHRD by CL 8", {0x0F, 0xAD, 0xD0}, 0x12345678, 8, 0xABCDEF01, 0, 0x01123456, 8, 0xABCDEF01, PF},
	});
}

// BT, BTS, BTR and BTC put the old bit in CF and leave ZF alone. With a register operand the
// offset wraps at the operand width, so 63 selects bit 31. SETcc writes one byte: 0xFFFFFFFF
// becomes 0xFFFFFF01 or 0xFFFFFF00. BSF of 0 sets ZF and must not write its destination.
TEST(MachineInstructionTest, BitInstructions)
{
	RunCases({
		{"BT reg bit 31", {0x0F, 0xA3, 0xC8}, 0x80000000, 31, 0, ZF, 0x80000000, 31, 0, CF | ZF},
		{"BT reg offset masked", {0x0F, 0xA3, 0xC8}, 0x80000000, 63, 0, 0, 0x80000000, 63, 0, CF},
		{"BTS imm", {0x0F, 0xBA, 0xE8, 0x04}, 0, 0, 0, CF, 0x10, 0, 0, 0},
		{"BTR imm", {0x0F, 0xBA, 0xF0, 0x00}, 0xFF, 0, 0, 0, 0xFE, 0, 0, CF},
		{"BTC reg", {0x0F, 0xBB, 0xC8}, 0x0F, 3, 0, 0, 0x07, 3, 0, CF},
		{"BSF", {0x0F, 0xBC, 0xC1}, 0xAAAA, 0x80000100, 0, ZF, 8, 0x80000100, 0, 0},
		{"BSR", {0x0F, 0xBD, 0xC1}, 0xAAAA, 0x80000100, 0, ZF, 31, 0x80000100, 0, 0},
		{"BSF zero keeps destination", {0x0F, 0xBC, 0xC1}, 0xAAAA, 0, 0, 0, 0xAAAA, 0, 0, ZF},
		{"BSWAP", {0x0F, 0xC8}, 0x12345678, 0, 0, 0, 0x78563412, 0, 0, 0},
		{"SETL", {0x0F, 0x9C, 0xC1}, 0, 0xFFFFFFFF, 0, SF, 0, 0xFFFFFF01, 0, SF},
		{"SETG false", {0x0F, 0x9F, 0xC1}, 0, 0xFFFFFFFF, 0, ZF, 0, 0xFFFFFF00, 0, ZF},
		{"CMOVB taken", {0x0F, 0x42, 0xC1}, 1, 2, 0, CF, 2, 2, 0, CF},
		{"CMOVB not taken", {0x0F, 0x42, 0xC1}, 1, 2, 0, 0, 1, 2, 0, 0},
	});
}

TEST(MachineInstructionTest, BitTestWithRegisterOffsetReachesOutsideTheOperand)
{
	// BTS dword [data + 8], ECX with ECX = -1: the bit is bit 31 of the dword at data + 4.
	CMachineHarness h;
	// ModRM 0x0D selects ECX as the register and a 32-bit absolute address as the operand; the
	// loop below appends that address, low byte first.
	std::vector<u8> code = {0x0F, 0xAB, 0x0D};
	const u32 address = h.data + 8;
	for (u32 i = 0; i < 4; i++)
		code.push_back((u8)(address >> (8 * i)));
	SRegs in;
	// The offset is signed and is not masked for a memory operand. -1 lies in the dword before the
	// operand, as -1 = -1 * 32 + 31, so the access moves 4 bytes down and uses bit 31.
	in.r[eEcx] = 0xFFFFFFFF;
	h.RunBytes(code, in);
	EXPECT_EQ(h.machine.GetLastFault(), eFaultReturned);
	u32 word;
	std::memcpy(&word, h.dataHost + 4, 4);
	// The whole dword is compared, so this also relies on a freshly mapped data region being zero.
	EXPECT_EQ(word, 0x80000000u);
}

// Inputs are the raw binary results that the adjustment has to repair. 0x79 + 0x35 = 0xAE: the low
// digit E is above 9, so DAA adds 6, and the value is above 0x99, so it adds 0x60, which leaves
// 0x14 with CF standing for the hundred. For DAS, 0x35 - 0x47 = 0xEE with a borrow, and taking off
// 0x66 gives 0x88. AAM splits 79 into the digits 7 and 9, and AAD joins them again.
TEST(MachineInstructionTest, DecimalAdjustments)
{
	RunCases({
		{"DAA after 79+35", {0x27}, 0xAE, 0, 0, 0, 0x14, 0, 0, CF | AF | PF},
		{"DAA no adjust", {0x27}, 0x45, 0, 0, 0, 0x45, 0, 0, 0},
		{"DAS after 35-47", {0x2F}, 0xEE, 0, 0, CF, 0x88, 0, 0, CF | AF | SF | PF},
		{"AAA adjusts", {0x37}, 0x000B, 0, 0, 0, 0x0101, 0, 0, CF | AF},
		{"AAS adjusts", {0x3F}, 0x0205, 0, 0, AF, 0x000F, 0, 0, CF | AF | PF},
		{"AAM 10", {0xD4, 0x0A}, 0x4F, 0, 0, 0, 0x0709, 0, 0, PF},
		{"AAD 10", {0xD5, 0x0A}, 0x0709, 0, 0, 0, 0x004F, 0, 0, 0},
	});
}

// Writes to byte and word registers must keep the rest of the register, while MOVZX, MOVSX and
// 32-bit writes replace all of it. Each row that pushes also pops the same number of bytes, since
// the appended RET takes its address from the stack.
TEST(MachineInstructionTest, MovesAndStack)
{
	// CMPXCHG is encoded here as 0F A7, and 0F B1 is expected to fault in a later test. It
	// compares EAX with ECX: on a match ECX takes EDX, otherwise EAX takes ECX, with the flags of
	// the subtraction either way. The POPF row loads all ones and reads back just the arithmetic
	// flags, DF and the fixed 0x202. DF stays set at its end, which does no harm because Run loads
	// the flags anew for the next row.
	RunCases({
		{"MOVZX byte", {0x0F, 0xB6, 0xC1}, 0xFFFFFFFF, 0x80, 0, 0, 0x80, 0x80, 0, 0},
		{"MOVSX word", {0x0F, 0xBF, 0xC1}, 0, 0x8000, 0, 0, 0xFFFF8000, 0x8000, 0, 0},
		{"MOVSX AH", {0x0F, 0xBE, 0xC4}, 0x8000, 0, 0, 0, 0xFFFFFF80, 0, 0, 0},
		{"MOV r16 keeps upper half", {0x66, 0x89, 0xC8}, 0xAAAAAAAA, 0x1234, 0, 0, 0xAAAA1234, 0x1234, 0, 0},
		{"MOV AH, imm8", {0xB4, 0x7F}, 0x12345678, 0, 0, 0, 0x12347F78, 0, 0, 0},
		{"UMOV r/m32, r32 runs as MOV", {0x0F, 0x11, 0xC8}, 0, 0x1234, 0, 0, 0x1234, 0x1234, 0, 0},
		{"UMOV r32, r/m32 runs as MOV", {0x0F, 0x13, 0xC1}, 0, 0x1234, 0, 0, 0x1234, 0x1234, 0, 0},
		{"UMOV r8, r/m8 runs as MOV", {0x0F, 0x12, 0xC1}, 0xFFFF, 0x12, 0, 0, 0xFF12, 0x12, 0, 0},
		{"XCHG AX, CX", {0x66, 0x91}, 0xAAAA1111, 0xBBBB2222, 0, 0, 0xAAAA2222, 0xBBBB1111, 0, 0},
		{"XADD", {0x0F, 0xC1, 0xC8}, 1, 2, 0, 0, 3, 1, 0, PF},
		{"CMPXCHG equal", {0x0F, 0xA7, 0xD1}, 5, 5, 9, 0, 5, 9, 9, ZF | PF},
		{"CMPXCHG differ", {0x0F, 0xA7, 0xD1}, 5, 6, 9, 0, 6, 6, 9, CF | SF | AF | PF},
		{"PUSH POP", {0x51, 0x58}, 0, 0xCAFE, 0, 0, 0xCAFE, 0xCAFE, 0, 0},
		{"PUSH imm8 sign-extended", {0x6A, 0xFF, 0x58}, 0, 0, 0, 0, 0xFFFFFFFF, 0, 0, 0},
		{"PUSH word imm", {0x66, 0x68, 0x34, 0x12, 0x66, 0x58}, 0xAAAA0000, 0, 0, 0, 0xAAAA1234, 0, 0, 0},
		{"PUSHA POPA", {0x60, 0x31, 0xC0, 0x31, 0xC9, 0x61}, 1, 2, 3, 0, 1, 2, 3, ZF | PF},
		{"PUSHF POPF", {0x9C, 0x58, 0x50, 0x9D}, 0, 0, 0, CF | OF, 0x202 | CF | OF, 0, 0, CF | OF},
		{"POPF sets only user flags",
		 {0x68, 0xFF, 0xFF, 0xFF, 0xFF, 0x9D, 0x9C, 0x58},
		 0,
		 0,
		 0,
		 0,
		 0x202 | eFlagsArith | eFlagDf,
		 0,
		 0,
		 eFlagsArith},
		{"LAHF", {0x9F}, 0, 0, 0, CF | ZF | SF, (CF | ZF | SF | 2) << 8, 0, 0, CF | ZF | SF},
		{"CLC STC CMC", {0xF8, 0xF9, 0xF5, 0xF5}, 0, 0, 0, 0, 0, 0, 0, CF},
		{"LEA scaled", {0x8D, 0x84, 0x88, 0x00, 0x01, 0x00, 0x00}, 0x10, 0x3, 0, 0, 0x11C, 0x3, 0, 0},
		{"CDQ", {0x99}, 0x80000000, 0, 0, 0, 0x80000000, 0, 0xFFFFFFFF, 0},
	});
}

// The steps share one data region and one set of input registers, so a step inherits what earlier
// ones left in both. Each step uses its own offsets, and moving one can disturb the zero bytes or
// the pattern that another relies on.
TEST(MachineInstructionTest, StringInstructions)
{
	CMachineHarness h;
	u8* d = h.dataHost;
	// Byte i holds i + 1, so the source is nowhere zero and copied bytes stand out from untouched
	// memory.
	for (u32 i = 0; i < 64; i++)
		d[i] = (u8)(i + 1);
	SRegs in;

	// REP MOVSB forward, 5 bytes from data to data + 100.
	in.r[eEsi] = h.data;
	in.r[eEdi] = h.data + 100;
	in.r[eEcx] = 5;
	SRegs out = h.RunBytes({0xF3, 0xA4}, in);
	EXPECT_EQ(0, std::memcmp(d + 100, d, 5));
	// The byte after the copy is still zero, so exactly 5 bytes were written.
	EXPECT_EQ(d[105], 0);
	EXPECT_EQ(out.r[eEsi], h.data + 5);
	EXPECT_EQ(out.r[eEdi], h.data + 105);
	EXPECT_EQ(out.r[eEcx], 0u);

	// REP MOVSD backward (STD): 3 dwords ending at data + 8 copied to the 3 dwords ending at data + 208.
	in.r[eEsi] = h.data + 8;
	in.r[eEdi] = h.data + 208;
	in.r[eEcx] = 3;
	// The bytes are STD, REP MOVSD, CLD. Going backward, ESI and EDI start at the last dword, not
	// at the end of the block, and finish 4 below the first one: 8 - 3 * 4 = -4.
	out = h.RunBytes({0xFD, 0xF3, 0xA5, 0xFC}, in);
	EXPECT_EQ(0, std::memcmp(d + 200, d, 12));
	EXPECT_EQ(out.r[eEsi], h.data - 4);
	EXPECT_EQ(out.r[eEdi], h.data + 196);

	// REP STOSW fills words; ECX 0 does nothing.
	in.r[eEax] = 0xBEEF;
	in.r[eEdi] = h.data + 300;
	in.r[eEcx] = 4;
	// The 0x66 prefix after REP turns STOSD into STOSW, so ECX counts words and EDI advances by 4
	// * 2 = 8.
	out = h.RunBytes({0xF3, 0x66, 0xAB}, in);
	for (u32 i = 0; i < 4; i++)
		EXPECT_EQ(d[300 + 2 * i] | d[301 + 2 * i] << 8, 0xBEEF);
	EXPECT_EQ(out.r[eEdi], h.data + 308);
	in.r[eEcx] = 0;
	in.r[eEdi] = h.data + 400;
	out = h.RunBytes({0xF3, 0xAA}, in);
	EXPECT_EQ(out.r[eEdi], h.data + 400);
	// AL is still 0xEF here, so a single stray store would show up as a nonzero byte.
	EXPECT_EQ(d[400], 0);

	// REPE CMPSB stops at the first difference.
	std::memcpy(d + 500, "abcdef", 6);
	std::memcpy(d + 600, "abcxef", 6);
	in.r[eEsi] = h.data + 500;
	in.r[eEdi] = h.data + 600;
	in.r[eEcx] = 6;
	out = h.RunBytes({0xF3, 0xA6}, in);
	// The differing pair is counted and stepped over before the loop ends: four pairs are
	// compared, so ECX goes from 6 to 2 and ESI stands one past the 'd'.
	EXPECT_EQ(out.r[eEcx], 2u);
	EXPECT_EQ(out.r[eEsi], h.data + 504);
	EXPECT_EQ(out.flags & (ZF | CF), CF); // 'd' < 'x'

	// REPNE SCASB finds the zero byte: the length of a text.
	std::memcpy(d + 700, "hello", 6);
	in.r[eEax] = 0;
	in.r[eEdi] = h.data + 700;
	in.r[eEcx] = 0xFFFFFFFF;
	out = h.RunBytes({0xF2, 0xAE}, in);
	// Six bytes are scanned, the five letters and the zero. That is the usual length idiom: ~ECX -
	// 1 = 6 - 1 = 5.
	EXPECT_EQ(out.r[eEcx], 0xFFFFFFFF - 6);
	EXPECT_EQ(out.flags & ZF, ZF);

	// LODSD backward.
	in.r[eEsi] = h.data + 4;
	out = h.RunBytes({0xFD, 0xAD, 0xFC}, in);
	// The dword at offset 4 holds the pattern bytes 5 to 8, low byte first.
	EXPECT_EQ(out.r[eEax], 0x08070605u);
	EXPECT_EQ(out.r[eEsi], h.data);

	// A REP that runs off the region faults with a bad access.
	in.r[eEdi] = h.data + CMachineHarness::DataSize - 2;
	in.r[eEcx] = 10;
	h.RunBytes({0xF3, 0xAA}, in);
	EXPECT_EQ(h.machine.GetLastFault(), eFaultBadAccess);
}

// Each lane is computed alone, with no carry into its neighbour. Signed forms clamp at 0x7FFF and
// 0x8000 (0x7F and 0x80 for bytes), unsigned ones at 0 and all ones, and the plain PADDW wraps.
TEST(MachineInstructionTest, MmxSaturationAndPacking)
{
	struct SMmxCase
	{
		const char* name;
		std::vector<u8> code;
		// First operand and destination; mm1 is the second operand, or the count for PSLLQ, and
		// has no part in the rows with an immediate count.
		u64 mm0;
		u64 mm1;
		u64 expected;
	};
	// PACKSSWB puts the destination's words in the low bytes and the source's in the high ones:
	// 0x0080 is 128 and clamps to 0x7F, 0xFF7F is -129 and clamps to 0x80. PMADDWD adds two
	// products per dword: 2 * 4 + 3 * 5 = 23 = 0x17, while two products of 0x8000 by itself reach
	// 2^31 and wrap to 0x80000000. MMX counts are not masked: a shift by 64 clears the register
	// and PSRAD by 40 leaves only the sign.
	const SMmxCase cases[] = {
		{"PADDSW saturates up",
		 {0x0F, 0xED, 0xC1},
		 0x7FFF800000017FFFull,
		 0x0001FFFF00010001ull,
		 0x7FFF800000027FFFull},
		{"PSUBSB saturates down",
		 {0x0F, 0xE8, 0xC1},
		 0x8080808080808080ull,
		 0x0101010101010101ull,
		 0x8080808080808080ull},
		{"PADDUSB clamps at 255",
		 {0x0F, 0xDC, 0xC1},
		 0xFF01FF01FF01FF01ull,
		 0x0101FFFF01010101ull,
		 0xFF02FFFFFF02FF02ull},
		{"PSUBUSW clamps at 0",
		 {0x0F, 0xD9, 0xC1},
		 0x0000000100020003ull,
		 0x0001000100010001ull,
		 0x0000000000010002ull},
		{"PADDW wraps", {0x0F, 0xFD, 0xC1}, 0x7FFFFFFF00000000ull, 0x0001000100000000ull, 0x8000000000000000ull},
		{"PACKSSWB", {0x0F, 0x63, 0xC1}, 0x0080FF7F7FFF8000ull, 0x0001FFFF00000005ull, 0x01FF00057F807F80ull},
		{"PACKUSWB", {0x0F, 0x67, 0xC1}, 0x0100FFFF00FF0010ull, 0x0000000000000000ull, 0x00000000FF00FF10ull},
		{"PACKSSDW", {0x0F, 0x6B, 0xC1}, 0xFFFF000000010000ull, 0x0000000180000000ull, 0x0001800080007FFFull},
		{"PUNPCKLBW", {0x0F, 0x60, 0xC1}, 0x0000000044332211ull, 0x00000000DDCCBBAAull, 0xDD44CC33BB22AA11ull},
		{"PUNPCKHDQ", {0x0F, 0x6A, 0xC1}, 0x1111111122222222ull, 0x3333333344444444ull, 0x3333333311111111ull},
		{"PMADDWD", {0x0F, 0xF5, 0xC1}, 0x8000800000020003ull, 0x8000800000040005ull, 0x8000000000000017ull},
		{"PMULHW", {0x0F, 0xE5, 0xC1}, 0x7FFF800000020003ull, 0x7FFF800000040005ull, 0x3FFF400000000000ull},
		{"PCMPGTB signed", {0x0F, 0x64, 0xC1}, 0x017F80FF00000000ull, 0x0080000000000000ull, 0xFFFF000000000000ull},
		{"PSRLW by 5 (imm)", {0x0F, 0x71, 0xD0, 0x05}, 0xFFFF800000200001ull, 0, 0x07FF040000010000ull},
		{"PSRAD by 40 (imm) fills sign", {0x0F, 0x72, 0xE0, 0x28}, 0x8000000012345678ull, 0, 0xFFFFFFFF00000000ull},
		{"PSLLQ by 64 clears", {0x0F, 0xF3, 0xC1}, ~0ull, 64, 0},
		{"PANDN", {0x0F, 0xDF, 0xC1}, 0x00FF00FF00FF00FFull, 0x0F0F0F0F0F0F0F0Full, 0x0F000F000F000F00ull},
		{"MOVQ mm, mm", {0x0F, 0x6F, 0xC1}, 5, 0x123456789ABCDEF0ull, 0x123456789ABCDEF0ull},
		{"EMMS keeps registers", {0x0F, 0x77}, 42, 0, 42},
	};
	CMachineHarness h;
	for (const SMmxCase& c : cases)
	{
		// Run copies only the general registers and flags, so MMX registers are set in the
		// processor state directly and can be read there after the call.
		h.machine.Cpu().mm[0] = c.mm0;
		h.machine.Cpu().mm[1] = c.mm1;
		h.RunBytes(c.code, SRegs{});
		EXPECT_EQ(h.machine.GetLastFault(), eFaultReturned) << c.name;
		EXPECT_EQ(h.machine.Cpu().mm[0], c.expected) << c.name << std::hex << " got " << h.machine.Cpu().mm[0];
	}

	// MOVD and MOVQ through memory and general registers.
	h.machine.Cpu().mm[2] = 0x1122334455667788ull;
	SRegs in;
	in.r[eEbx] = h.data;
	const SRegs out = h.RunBytes({0x0F, 0x7F, 0x13, 0x0F, 0x6E, 0x5B, 0x04, 0x0F, 0x7E, 0xD8, 0x0F, 0x62, 0x23}, in);
	// MOVQ [EBX], MM2; MOVD MM3, [EBX + 4]; MOVD EAX, MM3; PUNPCKLDQ MM4, [EBX] (reads 32 bits).
	EXPECT_EQ(out.r[eEax], 0x11223344u);
	// Compared as 64 bits, because MOVD into an MMX register must clear the upper half.
	EXPECT_EQ(h.machine.Cpu().mm[3], 0x11223344ull);
	// Only the upper half comes from memory. The lower half is whatever MM4 held before, so it is
	// shifted out.
	EXPECT_EQ(h.machine.Cpu().mm[4] >> 32, 0x55667788ull);
}

// Two refusals are told apart. Privileged, port, interrupt and far-return instructions are
// reported as forbidden; encodings that the machine does not run are undefined, even where a
// processor would accept them, such as x87, SAHF or the segment prefix. LOCK needs an instruction
// that writes to memory, so CMP fails even with a memory operand. The last row exceeds the x86
// limit of 15 bytes per instruction.
TEST(MachineInstructionTest, ForbiddenAndUndefinedInstructionsFault)
{
	struct SFault
	{
		const char* name;
		std::vector<u8> code;
		EScriptFault fault;
	};
	const SFault cases[] = {
		{"HLT", {0xF4}, eFaultForbiddenInstruction},
		{"CLI", {0xFA}, eFaultForbiddenInstruction},
		{"STI", {0xFB}, eFaultForbiddenInstruction},
		{"INT3", {0xCC}, eFaultForbiddenInstruction},
		{"INT 0x80", {0xCD, 0x80}, eFaultForbiddenInstruction},
		{"INTO", {0xCE}, eFaultForbiddenInstruction},
		{"IRETD", {0xCF}, eFaultForbiddenInstruction},
		{"IRETW", {0x66, 0xCF}, eFaultForbiddenInstruction},
		{"RETF", {0xCB}, eFaultForbiddenInstruction},
		{"IN AL, imm8", {0xE4, 0x60}, eFaultForbiddenInstruction},
		{"IN EAX, DX", {0xED}, eFaultForbiddenInstruction},
		{"OUT imm8, AL", {0xE6, 0x60}, eFaultForbiddenInstruction},
		{"OUT DX, AX", {0x66, 0xEF}, eFaultForbiddenInstruction},
		{"OUTSB", {0x6E}, eFaultForbiddenInstruction},
		{"REP OUTSD", {0xF3, 0x6F}, eFaultForbiddenInstruction},
		{"CLTS", {0x0F, 0x06}, eFaultForbiddenInstruction},
		{"INVD", {0x0F, 0x08}, eFaultForbiddenInstruction},
		{"WBINVD", {0x0F, 0x09}, eFaultForbiddenInstruction},
		{"ARPL", {0x66, 0x63, 0xC8}, eFaultForbiddenInstruction},
		{"LAR", {0x0F, 0x02, 0xC1}, eFaultForbiddenInstruction},
		{"LSL", {0x66, 0x0F, 0x03, 0xC1}, eFaultForbiddenInstruction},
		{"UD2", {0x0F, 0x0B}, eFaultUndefinedInstruction},
		{"the processor's CMPXCHG", {0x0F, 0xB1, 0xC8}, eFaultUndefinedInstruction},
		{"segment prefix", {0x2E, 0x90}, eFaultUndefinedInstruction},
		{"address-size prefix", {0x67, 0x90}, eFaultUndefinedInstruction},
		{"x87", {0xD9, 0xC0}, eFaultUndefinedInstruction},
		{"SAHF", {0x9E}, eFaultUndefinedInstruction},
		{"MOV from a segment register", {0x8C, 0xC0}, eFaultUndefinedInstruction},
		{"LEA with a register", {0x8D, 0xC1}, eFaultUndefinedInstruction},
		{"LOCK on a register destination", {0xF0, 0x01, 0xC8}, eFaultUndefinedInstruction},
		{"LOCK on CMP", {0xF0, 0x39, 0x03}, eFaultUndefinedInstruction},
		{"LOCK NOP", {0xF0, 0x90}, eFaultUndefinedInstruction},
		{"SSE form of PAND", {0x66, 0x0F, 0xDB, 0xC1}, eFaultUndefinedInstruction},
		{"TZCNT", {0xF3, 0x0F, 0xBC, 0xC1}, eFaultUndefinedInstruction},
		{"shift /6", {0xD1, 0xF0}, eFaultUndefinedInstruction},
		{"too long",
		 {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x90},
		 eFaultUndefinedInstruction},
	};
	for (const SFault& c : cases)
	{
		CMachineHarness h;
		h.RunBytes(c.code, SRegs{});
		EXPECT_EQ(h.machine.GetLastFault(), c.fault) << c.name;
		// Exactly one line per fault, counted on a harness that has run nothing else.
		EXPECT_EQ(h.lines.size(), 1u) << c.name;
	}

	// LOCK on a memory destination is accepted.
	CMachineHarness h;
	SRegs in;
	in.r[eEbx] = h.data;
	in.r[eEcx] = 7;
	h.RunBytes({0xF0, 0x01, 0x0B}, in);
	EXPECT_EQ(h.machine.GetLastFault(), eFaultReturned);
	// ADD [EBX], ECX on a zeroed dword: 0 + 7 = 7.
	EXPECT_EQ(h.dataHost[0], 7);
}

TEST(MachineInstructionTest, MemoryFormsMatchRegisterForms)
{
	// Each instruction runs once on EAX (or with EAX as its source) and once on the dword at [EBX] (or with it as
	// its source), from the same values: results and flags must agree. This checks the ModRM, SIB and
	// displacement decoding of every group against its register form.
	enum EWhere
	{
		// The operand at EAX or [EBX] is the one written. CMP and TEST belong here too: they write
		// nothing, so both places must still hold the same input.
		eResultInDestination,
		// The operand at EAX or [EBX] is only read, so memory must keep its value. BT is listed
		// this way because it changes nothing but CF.
		eResultInEcx,
	};
	struct SPair
	{
		const char* name;
		std::vector<u8> reg;
		std::vector<u8> mem;
		EWhere where;
	};
	CMachineHarness h;
	// The absolute-address row needs the guest address inside its bytes, so the harness must exist
	// before the table is built.
	const u32 abs = h.data;
	const std::vector<SPair> pairs = {
		{"ADD r/m, r", {0x01, 0xC8}, {0x01, 0x0B}, eResultInDestination},
		{"ADD [EBX+ESI*4+8]", {0x01, 0xC8}, {0x01, 0x4C, 0xB3, 0x08}, eResultInDestination},
		{"ADD [EBP+disp32]", {0x01, 0xC8}, {0x01, 0x8D, 0x00, 0x01, 0x00, 0x00}, eResultInDestination},
		{"ADD [abs]",
		 {0x01, 0xC8},
		 {0x01, 0x0D, (u8)abs, (u8)(abs >> 8), (u8)(abs >> 16), (u8)(abs >> 24)},
		 eResultInDestination},
		{"ADD word", {0x66, 0x01, 0xC8}, {0x66, 0x01, 0x0B}, eResultInDestination},
		{"ADD byte", {0x00, 0xC8}, {0x00, 0x0B}, eResultInDestination},
		{"SUB r/m, r", {0x29, 0xC8}, {0x29, 0x0B}, eResultInDestination},
		{"SBB r/m, r", {0x19, 0xC8}, {0x19, 0x0B}, eResultInDestination},
		{"AND r/m, r", {0x21, 0xC8}, {0x21, 0x0B}, eResultInDestination},
		{"CMP r/m, r", {0x39, 0xC8}, {0x39, 0x0B}, eResultInDestination},
		{"TEST r/m, r", {0x85, 0xC8}, {0x85, 0x0B}, eResultInDestination},
		{"ADD r, r/m", {0x03, 0xC8}, {0x03, 0x0B}, eResultInEcx},
		{"SUB r, r/m", {0x2B, 0xC8}, {0x2B, 0x0B}, eResultInEcx},
		{"ADD r/m, imm32",
		 {0x81, 0xC0, 0x78, 0x56, 0x34, 0x12},
		 {0x81, 0x03, 0x78, 0x56, 0x34, 0x12},
		 eResultInDestination},
		{"SUB r/m, imm8", {0x83, 0xE8, 0x80}, {0x83, 0x2B, 0x80}, eResultInDestination},
		{"CMP byte r/m, imm8", {0x80, 0xF8, 0x7F}, {0x80, 0x3B, 0x7F}, eResultInDestination},
		{"TEST r/m, imm32",
		 {0xF7, 0xC0, 0x01, 0x80, 0x00, 0x00},
		 {0xF7, 0x03, 0x01, 0x80, 0x00, 0x00},
		 eResultInDestination},
		{"NEG", {0xF7, 0xD8}, {0xF7, 0x1B}, eResultInDestination},
		{"NOT word", {0x66, 0xF7, 0xD0}, {0x66, 0xF7, 0x13}, eResultInDestination},
		{"INC", {0xFF, 0xC0}, {0xFF, 0x03}, eResultInDestination},
		{"DEC byte", {0xFE, 0xC8}, {0xFE, 0x0B}, eResultInDestination},
		{"SHL 1", {0xD1, 0xE0}, {0xD1, 0x23}, eResultInDestination},
		{"SAR CL", {0xD3, 0xF8}, {0xD3, 0x3B}, eResultInDestination},
		{"ROL imm", {0xC1, 0xC0, 0x05}, {0xC1, 0x03, 0x05}, eResultInDestination},
		{"RCR byte CL", {0xD2, 0xD8}, {0xD2, 0x1B}, eResultInDestination},
		{"SHLD CL", {0x0F, 0xA5, 0xC8}, {0x0F, 0xA5, 0x0B}, eResultInDestination},
		{"SHRD imm", {0x0F, 0xAC, 0xC8, 0x07}, {0x0F, 0xAC, 0x0B, 0x07}, eResultInDestination},
		{"BTS imm", {0x0F, 0xBA, 0xE8, 0x05}, {0x0F, 0xBA, 0x2B, 0x05}, eResultInDestination},
		{"BTC word imm", {0x66, 0x0F, 0xBA, 0xF8, 0x11}, {0x66, 0x0F, 0xBA, 0x3B, 0x11}, eResultInDestination},
		{"XADD", {0x0F, 0xC1, 0xC8}, {0x0F, 0xC1, 0x0B}, eResultInDestination},
		{"CMPXCHG", {0x0F, 0xA7, 0xC8}, {0x0F, 0xA7, 0x0B}, eResultInDestination},
		{"XCHG", {0x87, 0xC8}, {0x87, 0x0B}, eResultInDestination},
		{"MOV r/m, r", {0x89, 0xC8}, {0x89, 0x0B}, eResultInDestination},
		{"MOV r/m, imm",
		 {0xC7, 0xC0, 0x44, 0x33, 0x22, 0x11},
		 {0xC7, 0x03, 0x44, 0x33, 0x22, 0x11},
		 eResultInDestination},
		{"MOV byte r/m, imm", {0xC6, 0xC0, 0x99}, {0xC6, 0x03, 0x99}, eResultInDestination},
		{"SETO", {0x0F, 0x90, 0xC0}, {0x0F, 0x90, 0x03}, eResultInDestination},
		{"UMOV r/m, r", {0x0F, 0x11, 0xC8}, {0x0F, 0x11, 0x0B}, eResultInDestination},
		{"MOV r, r/m", {0x8B, 0xC8}, {0x8B, 0x0B}, eResultInEcx},
		{"IMUL r, r/m", {0x0F, 0xAF, 0xC8}, {0x0F, 0xAF, 0x0B}, eResultInEcx},
		{"IMUL r, r/m, imm8", {0x6B, 0xC8, 0x85}, {0x6B, 0x0B, 0x85}, eResultInEcx},
		{"MOVZX byte", {0x0F, 0xB6, 0xC8}, {0x0F, 0xB6, 0x0B}, eResultInEcx},
		{"MOVSX word", {0x0F, 0xBF, 0xC8}, {0x0F, 0xBF, 0x0B}, eResultInEcx},
		{"CMOVE", {0x0F, 0x44, 0xC8}, {0x0F, 0x44, 0x0B}, eResultInEcx},
		{"BSF", {0x0F, 0xBC, 0xC8}, {0x0F, 0xBC, 0x0B}, eResultInEcx},
		{"BT r/m, r (offset below 32)", {0x0F, 0xA3, 0xC8}, {0x0F, 0xA3, 0x0B}, eResultInEcx},
	};
	// Borders of the 8-, 16- and 32-bit ranges and a mixed pattern, plus 17 and 31 as shift
	// counts. Twelve values for each operand and two flag settings give 288 combinations for a
	// pair.
	const u32 values[] = {0, 1, 0x7F, 0x80, 0xFFFF, 0x8000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x1234ABCD, 17, 31};
	for (const SPair& p : pairs)
		for (const u32 a : values)
			for (const u32 c : values)
				for (const u32 flags : {0u, eFlagsArith})
				{
					// A register bit offset of 32 or more selects another dword in memory.
					if (std::string_view(p.name).starts_with("BT r/m, r") && c >= 32)
						continue;
					SRegs in;
					in.r[eEax] = a;
					in.r[eEcx] = c;
					// The base registers are chosen so that each addressing form lands on the same
					// dword. ESI is -2, so EBX + ESI * 4 + 8 is EBX again, and EBP lies 0x100
					// below the data to cancel the disp32 of 0x100.
					in.r[eEbx] = h.data;
					in.r[eEsi] = 0xFFFFFFFE;
					in.r[eEbp] = h.data - 0x100;
					in.flags = flags;
					const SRegs reg = h.RunBytes(p.reg, in);
					// Reloaded for each combination, since the previous memory form may have
					// overwritten it. EAX holds the same value, so CMPXCHG finds a match in both
					// forms.
					std::memcpy(h.dataHost, &a, 4);
					const SRegs mem = h.RunBytes(p.mem, in);
					u32 stored;
					std::memcpy(&stored, h.dataHost, 4);
					ASSERT_EQ(h.machine.GetLastFault(), eFaultReturned) << p.name;
					EXPECT_EQ(mem.flags & eFlagsArith, reg.flags & eFlagsArith) << p.name << " " << a << " " << c;
					// Checked for both kinds of pair, because XADD and XCHG also write ECX when
					// their main result goes to the destination.
					EXPECT_EQ(mem.r[eEcx], reg.r[eEcx]) << p.name << " " << a << " " << c;
					if (p.where == eResultInDestination)
						EXPECT_EQ(stored, reg.r[eEax]) << p.name << " " << a << " " << c;
					else
						EXPECT_EQ(stored, a) << p.name;
				}

	// PUSH and POP with absolute memory operands: FF /6 and 8F /0.
	std::memcpy(h.dataHost + 8, "\x11\x22\x33\x44", 4);
	// FF with ModRM 0x35 is PUSH from an absolute address, and 8F with 0x05 is POP to one. Both
	// addresses are appended low byte first.
	std::vector<u8> code = {0xFF, 0x35};
	for (u32 i = 0; i < 4; i++)
		code.push_back((u8)((h.data + 8) >> (8 * i)));
	code.insert(code.end(), {0x8F, 0x05});
	for (u32 i = 0; i < 4; i++)
		code.push_back((u8)((h.data + 12) >> (8 * i)));
	h.RunBytes(code, SRegs{});
	EXPECT_EQ(0, std::memcmp(h.dataHost + 12, "\x11\x22\x33\x44", 4));
	// The push, the pop and the final RET must cancel out, so ESP ends where the call began.
	EXPECT_EQ(h.machine.Cpu().r[eEsp], h.machine.GetStackTop());
}
