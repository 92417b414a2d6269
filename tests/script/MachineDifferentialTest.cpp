// The same operations run natively (inline assembly on this x86-64 host) and in the script machine must give the
// same registers and flags, bit for bit, except the flags that the processor leaves undefined for the instruction.
#include "MachineHarness.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#if defined(__x86_64__)

namespace
{

/** The three registers an operation uses, and RFLAGS. */
struct SNative
{
	// The asm block binds these fields as read-write operands, so one struct carries the inputs in
	// and the processor's results out.
	u32 eax;
	u32 ecx;
	u32 edx;
	// 64 bits wide because PUSHQ and POPQ move eight bytes. Comparisons cut it to the low 32 bits
	// and mask it.
	u64 flags;
};

// The lambdas that fill this type capture nothing, and the unary plus turns them into plain
// function pointers. A call overwrites its argument, so a caller that still needs the inputs must
// copy them first.
typedef void (*NativeFn)(SNative& s);

// Runs one instruction on fixed registers with the given flags. The red zone below RSP is stepped over before
// pushing the flags.
#define ORVALE_NATIVE(insn)                                                                                            \
	+[](SNative& s)                                                                                                    \
	{                                                                                                                  \
		asm volatile("sub $128, %%rsp\n\tpushq %3\n\tpopfq\n\t" insn "\n\tpushfq\n\tpopq %3\n\tadd $128, %%rsp"        \
					 : "+a"(s.eax), "+c"(s.ecx), "+d"(s.edx), "+r"(s.flags)                                            \
					 :                                                                                                 \
					 : "cc", "memory");                                                                                \
	}

/** Which flags the processor leaves undefined, by kind of instruction. */
enum EUndefined
{
	// Nothing is masked out. For instructions that leave the flags alone, such as NOT or MOVZX,
	// this checks that the incoming flags come through unchanged.
	eDefined,
	eUndefAf,
	eUndefMul,
	eUndefDiv,
	eUndefShift,
	eUndefRotate,
	eUndefRotateCarry,
	eUndefDoubleShift,
	eUndefBit,
	eUndefBitScan,
	eUndefDivSigned,
};

// One operation written twice: as guest bytes for the machine and as host assembly for the
// processor. Both forms must use the same registers in the same roles, or the comparison means
// nothing.
struct SDiffCase
{
	const char* name;
	// Operand width in bytes: 1, 2 or 4. UndefinedFlags derives its masks, quotient ranges and
	// shift limits from it.
	u32 size;
	// Holds the instruction alone; the test appends the return.
	std::vector<u8> code;
	NativeFn native;
	// Also steers the inputs: the shift and rotate kinds take ECX from Counts, and the divisions
	// and double shifts vary EDX.
	EUndefined undefined;
};

/** Undefined flags of one run; skip is set when the run must not be compared at all. */
u32 UndefinedFlags(const SDiffCase& c, const SNative& in, bool& skip)
{
	const u32 bits = 8 * c.size;
	// The processor uses only the low five bits of CL for these widths, so 32 behaves as 0, 33 as
	// 1 and 0xFFFFFFFF as 31. The rules below must look at the masked count.
	const u32 count = in.ecx & 31;
	skip = false;
	switch (c.undefined)
	{
	case eDefined:
		return 0;
	case eUndefAf:
		return eFlagAf;
	case eUndefMul:
		// CF and OF stay compared: they tell whether the product overflowed the lower half.
		return eFlagSf | eFlagZf | eFlagAf | eFlagPf;
	case eUndefDiv:
	case eUndefDivSigned:
	{
		// Only divisions that do not fault run natively.
		const u32 mask = c.size == 4 ? 0xFFFFFFFFu : (1u << bits) - 1;
		const u32 divisor = in.ecx & mask;
		if (divisor == 0)
		{
			// Natively a zero divisor raises a divide error, which would end the test process with
			// a signal instead of a failed check.
			skip = true;
			return 0;
		}
		if (c.undefined == eUndefDiv)
		{
			// The 8-bit form divides AX; the wider ones join EDX and EAX at the operand width. For
			// size 2 with EDX = 1 and EAX = 0 the dividend is 0x10000; divided by 1 it exceeds the
			// mask 0xFFFF, so the run is skipped, because the processor faults when the quotient
			// does not fit.
			const u64 dividend = c.size == 1 ? (in.eax & 0xFFFF) : ((u64)(in.edx & mask) << bits) | (in.eax & mask);
			skip = dividend / divisor > mask;
		}
		else
		{
			// Each cast makes the top bit of the joined dividend its sign before widening to 64
			// bits. With size 1, EAX = 0xFF80 gives -128, not 65408.
			const i64 d = c.size == 1   ? (i16)in.eax
						  : c.size == 2 ? (i32)(((in.edx & 0xFFFF) << 16) | (in.eax & 0xFFFF))
										: (i64)(((u64)in.edx << 32) | in.eax);
			// The divisor was masked as an unsigned number, so it has to be narrowed again to
			// regain its sign: 0xFF at size 1 becomes -1.
			const i64 v = c.size == 1 ? (i8)divisor : c.size == 2 ? (i16)divisor : (i32)divisor;
			// This one quotient, 2^63, does not fit in i64, so the division below would itself
			// overflow on the host.
			if (v == -1 && d == INT64_MIN)
				skip = true;
			else
			{
				const i64 q = d / v;
				// A signed quotient must lie in [-2^(bits-1), 2^(bits-1)). At size 1, 128 / 1 is
				// skipped, while 128 / -1 = -128 still fits and runs.
				skip = q >= (i64)(1ll << (bits - 1)) || q < -(i64)(1ll << (bits - 1));
			}
		}
		// Every arithmetic flag is undefined after a division, which leaves the registers as the
		// only thing compared.
		return eFlagsArith;
	}
	case eUndefShift:
		// A masked count of zero changes no flags, so all of them must equal the incoming ones.
		if (count == 0)
			return 0;
		// OF has a meaning only for a shift by one, and CF is dropped once the count reaches the
		// operand width. An 8-bit shift by 9 leaves SF, ZF and PF to compare; a 32-bit shift keeps
		// CF in every run, since the count stops at 31.
		return eFlagAf | (count != 1 ? eFlagOf : 0) | (count >= bits ? eFlagCf : 0);
	case eUndefRotate:
	case eUndefRotateCarry:
		// Rotates leave SF, ZF, AF and PF untouched, so those are compared along with CF. OF joins
		// them only for a masked count of one; a count of zero takes the other branch.
		return count == 1 ? 0 : eFlagOf;
	case eUndefDoubleShift:
		// Only the 16-bit forms get here, with masked counts of 17 to 31. The destination itself
		// is then undefined, so masking flags would not be enough.
		if (count > bits)
		{
			skip = true;
			return 0;
		}
		return count == 0 ? 0 : eFlagAf | (count != 1 ? eFlagOf : 0);
	case eUndefBit:
		// CF, which receives the tested bit, and ZF, which is left unchanged, remain compared.
		return eFlagOf | eFlagSf | eFlagAf | eFlagPf;
	case eUndefBitScan:
		// Only ZF is left, which reports whether the source was zero.
		return eFlagCf | eFlagOf | eFlagSf | eFlagAf | eFlagPf;
	}
	return 0;
}

/** A reg-reg instruction in three widths: dst EAX / AX / AL, src ECX / CX / CL. */
#define ORVALE_ALU_CASE(name, op, insn)                                                                                \
	{name "32", 4, {op + 1, 0xC8}, ORVALE_NATIVE(insn "l %%ecx, %%eax"), eDefined},                                    \
		{name "16", 2, {0x66, op + 1, 0xC8}, ORVALE_NATIVE(insn "w %%cx, %%ax"), eDefined},                            \
	{                                                                                                                  \
		name "8", 1, {op, 0xC8}, ORVALE_NATIVE(insn "b %%cl, %%al"), eDefined                                          \
	}
// Same encodings as the arithmetic cases, but AF is not compared. The opcode given is the byte
// form, op + 1 is the wider form, and the prefix 0x66 makes that one 16-bit. ModRM 0xC8 selects
// ECX as source and EAX as destination, so OR with 0x08 becomes 09 C8 at 32 bits.
#define ORVALE_LOGIC_CASE(name, op, insn)                                                                              \
	{name "32", 4, {op + 1, 0xC8}, ORVALE_NATIVE(insn "l %%ecx, %%eax"), eUndefAf},                                    \
		{name "16", 2, {0x66, op + 1, 0xC8}, ORVALE_NATIVE(insn "w %%cx, %%ax"), eUndefAf},                            \
	{                                                                                                                  \
		name "8", 1, {op, 0xC8}, ORVALE_NATIVE(insn "b %%cl, %%al"), eUndefAf                                          \
	}
/** One-operand F6/F7 or FE/FF instruction on EAX / AX / AL (ModRM byte given), or by ECX for MUL and DIV. */
#define ORVALE_UNARY_CASE(name, op8, modrm, insn, operand32, operand16, operand8, undef)                               \
	{name "32", 4, {op8 + 1, modrm}, ORVALE_NATIVE(insn "l " operand32), undef},                                       \
		{name "16", 2, {0x66, op8 + 1, modrm}, ORVALE_NATIVE(insn "w " operand16), undef},                             \
	{                                                                                                                  \
		name "8", 1, {op8, modrm}, ORVALE_NATIVE(insn "b " operand8), undef                                            \
	}
// The digit fills the middle field of the ModRM byte and picks the operation: SHL has digit 4, so
// 0xC0 | (4 << 3) = 0xE0. The count comes from CL in all three widths.
#define ORVALE_SHIFT_CASE(name, digit, insn, undef)                                                                    \
	{name "32", 4, {0xD3, 0xC0 | (digit << 3)}, ORVALE_NATIVE(insn "l %%cl, %%eax"), undef},                           \
		{name "16", 2, {0x66, 0xD3, 0xC0 | (digit << 3)}, ORVALE_NATIVE(insn "w %%cl, %%ax"), undef},                  \
	{                                                                                                                  \
		name "8", 1, {0xD2, 0xC0 | (digit << 3)}, ORVALE_NATIVE(insn "b %%cl, %%al"), undef                            \
	}
// These instructions have no 8-bit form. With a register destination the bit index wraps at the
// operand width, so any value in ECX is a valid input.
#define ORVALE_BIT_CASE(name, op, insn, undef)                                                                         \
	{name "32", 4, {0x0F, op, 0xC8}, ORVALE_NATIVE(insn "l %%ecx, %%eax"), undef},                                     \
	{                                                                                                                  \
		name "16", 2, {0x66, 0x0F, op, 0xC8}, ORVALE_NATIVE(insn "w %%cx, %%ax"), undef                                \
	}

std::vector<SDiffCase> Cases()
{
	// The guest bytes are 32-bit code and cannot simply be run on the host: 0x40 and 0x48, INC and
	// DEC here, are REX prefixes in 64-bit mode. Constants must agree between the two forms by
	// hand: the byte 0x85 is -123, the bytes 34 92 are 0x9234 or -28108 as a signed word, and the
	// LEA displacement 0x80 is -128.
	return {
		ORVALE_ALU_CASE("ADD", 0x00, "add"),
		ORVALE_ALU_CASE("ADC", 0x10, "adc"),
		ORVALE_ALU_CASE("SBB", 0x18, "sbb"),
		ORVALE_ALU_CASE("SUB", 0x28, "sub"),
		ORVALE_ALU_CASE("CMP", 0x38, "cmp"),
		ORVALE_LOGIC_CASE("OR", 0x08, "or"),
		ORVALE_LOGIC_CASE("AND", 0x20, "and"),
		ORVALE_LOGIC_CASE("XOR", 0x30, "xor"),
		ORVALE_LOGIC_CASE("TEST", 0x84, "test"),
		{"ADD r32,r/m32", 4, {0x03, 0xC1}, ORVALE_NATIVE("addl %%ecx, %%eax"), eDefined},
		{"SUB AH,CH", 1, {0x28, 0xEC}, ORVALE_NATIVE("subb %%ch, %%ah"), eDefined},
		{"ADD CL,AH", 1, {0x00, 0xE1}, ORVALE_NATIVE("addb %%ah, %%cl"), eDefined},
		{"INC32", 4, {0x40}, ORVALE_NATIVE("incl %%eax"), eDefined},
		{"INC16", 2, {0x66, 0x40}, ORVALE_NATIVE("incw %%ax"), eDefined},
		{"INC8", 1, {0xFE, 0xC0}, ORVALE_NATIVE("incb %%al"), eDefined},
		{"DEC32", 4, {0x48}, ORVALE_NATIVE("decl %%eax"), eDefined},
		{"DEC16", 2, {0x66, 0x48}, ORVALE_NATIVE("decw %%ax"), eDefined},
		{"DEC8", 1, {0xFE, 0xC8}, ORVALE_NATIVE("decb %%al"), eDefined},
		ORVALE_UNARY_CASE("NEG", 0xF6, 0xD8, "neg", "%%eax", "%%ax", "%%al", eDefined),
		ORVALE_UNARY_CASE("NOT", 0xF6, 0xD0, "not", "%%eax", "%%ax", "%%al", eDefined),
		ORVALE_UNARY_CASE("MUL", 0xF6, 0xE1, "mul", "%%ecx", "%%cx", "%%cl", eUndefMul),
		ORVALE_UNARY_CASE("IMUL", 0xF6, 0xE9, "imul", "%%ecx", "%%cx", "%%cl", eUndefMul),
		ORVALE_UNARY_CASE("DIV", 0xF6, 0xF1, "div", "%%ecx", "%%cx", "%%cl", eUndefDiv),
		ORVALE_UNARY_CASE("IDIV", 0xF6, 0xF9, "idiv", "%%ecx", "%%cx", "%%cl", eUndefDivSigned),
		{"IMUL r32,r/m32", 4, {0x0F, 0xAF, 0xC1}, ORVALE_NATIVE("imull %%ecx, %%eax"), eUndefMul},
		{"IMUL r16,r/m16", 2, {0x66, 0x0F, 0xAF, 0xC1}, ORVALE_NATIVE("imulw %%cx, %%ax"), eUndefMul},
		{"IMUL r32,r/m32,imm8", 4, {0x6B, 0xC1, 0x85}, ORVALE_NATIVE("imull $-123, %%ecx, %%eax"), eUndefMul},
		{"IMUL r16,r/m16,imm16",
		 2,
		 {0x66, 0x69, 0xC1, 0x34, 0x92},
		 ORVALE_NATIVE("imulw $-28108, %%cx, %%ax"),
		 eUndefMul},
		ORVALE_SHIFT_CASE("ROL", 0, "rol", eUndefRotate),
		ORVALE_SHIFT_CASE("ROR", 1, "ror", eUndefRotate),
		ORVALE_SHIFT_CASE("RCL", 2, "rcl", eUndefRotateCarry),
		ORVALE_SHIFT_CASE("RCR", 3, "rcr", eUndefRotateCarry),
		ORVALE_SHIFT_CASE("SHL", 4, "shl", eUndefShift),
		ORVALE_SHIFT_CASE("SHR", 5, "shr", eUndefShift),
		ORVALE_SHIFT_CASE("SAR", 7, "sar", eUndefShift),
		{"SHLD32", 4, {0x0F, 0xA5, 0xD0}, ORVALE_NATIVE("shldl %%cl, %%edx, %%eax"), eUndefDoubleShift},
		{"SHRD32", 4, {0x0F, 0xAD, 0xD0}, ORVALE_NATIVE("shrdl %%cl, %%edx, %%eax"), eUndefDoubleShift},
		{"SHLD16", 2, {0x66, 0x0F, 0xA5, 0xD0}, ORVALE_NATIVE("shldw %%cl, %%dx, %%ax"), eUndefDoubleShift},
		{"SHRD16", 2, {0x66, 0x0F, 0xAD, 0xD0}, ORVALE_NATIVE("shrdw %%cl, %%dx, %%ax"), eUndefDoubleShift},
		ORVALE_BIT_CASE("BT", 0xA3, "bt", eUndefBit),
		ORVALE_BIT_CASE("BTS", 0xAB, "bts", eUndefBit),
		ORVALE_BIT_CASE("BTR", 0xB3, "btr", eUndefBit),
		ORVALE_BIT_CASE("BTC", 0xBB, "btc", eUndefBit),
		{"BSF32", 4, {0x0F, 0xBC, 0xC1}, ORVALE_NATIVE("bsfl %%ecx, %%eax"), eUndefBitScan},
		{"BSR32", 4, {0x0F, 0xBD, 0xC1}, ORVALE_NATIVE("bsrl %%ecx, %%eax"), eUndefBitScan},
		{"BSF16", 2, {0x66, 0x0F, 0xBC, 0xC1}, ORVALE_NATIVE("bsfw %%cx, %%ax"), eUndefBitScan},
		{"BSR16", 2, {0x66, 0x0F, 0xBD, 0xC1}, ORVALE_NATIVE("bsrw %%cx, %%ax"), eUndefBitScan},
		{"BSWAP", 4, {0x0F, 0xC8}, ORVALE_NATIVE("bswapl %%eax"), eDefined},
		{"XADD32", 4, {0x0F, 0xC1, 0xC8}, ORVALE_NATIVE("xaddl %%ecx, %%eax"), eDefined},
		{"XADD16", 2, {0x66, 0x0F, 0xC1, 0xC8}, ORVALE_NATIVE("xaddw %%cx, %%ax"), eDefined},
		{"XADD8", 1, {0x0F, 0xC0, 0xC8}, ORVALE_NATIVE("xaddb %%cl, %%al"), eDefined},
		// The machine's CMPXCHG sits at 0F A6 / 0F A7; the processor's at 0F B0 / 0F B1.
		{"CMPXCHG32", 4, {0x0F, 0xA7, 0xD1}, ORVALE_NATIVE("cmpxchgl %%edx, %%ecx"), eDefined},
		{"CMPXCHG16", 2, {0x66, 0x0F, 0xA7, 0xD1}, ORVALE_NATIVE("cmpxchgw %%dx, %%cx"), eDefined},
		{"CMPXCHG8", 1, {0x0F, 0xA6, 0xD1}, ORVALE_NATIVE("cmpxchgb %%dl, %%cl"), eDefined},
		{"XCHG", 4, {0x91}, ORVALE_NATIVE("xchgl %%ecx, %%eax"), eDefined},
		{"CWDE", 4, {0x98}, ORVALE_NATIVE("cwtl"), eDefined},
		{"CBW", 2, {0x66, 0x98}, ORVALE_NATIVE("cbtw"), eDefined},
		{"CDQ", 4, {0x99}, ORVALE_NATIVE("cltd"), eDefined},
		{"CWD", 2, {0x66, 0x99}, ORVALE_NATIVE("cwtd"), eDefined},
		{"MOVZX r32,r/m8", 4, {0x0F, 0xB6, 0xC1}, ORVALE_NATIVE("movzbl %%cl, %%eax"), eDefined},
		{"MOVZX r32,r/m16", 4, {0x0F, 0xB7, 0xC1}, ORVALE_NATIVE("movzwl %%cx, %%eax"), eDefined},
		{"MOVSX r32,r/m8", 4, {0x0F, 0xBE, 0xC5}, ORVALE_NATIVE("movsbl %%ch, %%eax"), eDefined},
		{"MOVSX r16,r/m8", 2, {0x66, 0x0F, 0xBE, 0xC1}, ORVALE_NATIVE("movsbw %%cl, %%ax"), eDefined},
		{"MOVSX r32,r/m16", 4, {0x0F, 0xBF, 0xC1}, ORVALE_NATIVE("movswl %%cx, %%eax"), eDefined},
		{"LAHF", 4, {0x9F}, ORVALE_NATIVE("lahf"), eDefined},
		{"CMC", 4, {0xF5}, ORVALE_NATIVE("cmc"), eDefined},
		{"LEA", 4, {0x8D, 0x44, 0x48, 0x80}, ORVALE_NATIVE("leal -128(%%eax,%%ecx,2), %%eax"), eDefined},
	};
}

// Sits on the sign and carry edges of each width, such as 0x7F and 0x80 for bytes. An ordinary
// case pairs all 20 values with each other under two flag settings, which makes 800 runs.
const u32 Values[] = {0,          1,          2,          0x7F,       0x80,       0xFF,       0x100,
					  0x7FFF,     0x8000,     0xFFFF,     0x10000,    0x7FFFFFFF, 0x80000000, 0x80000001,
					  0xFFFFFFFE, 0xFFFFFFFF, 0x12345678, 0xDEADBEEF, 0x00008001, 0x0000FF80};
// Steps across the operand widths, and across 9 and 17, where RCL and RCR come full circle because
// CF takes part as an extra bit. The last three entries exercise the masking of the count.
const u32 Counts[] = {0, 1, 2, 3, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 0xFFFFFFFF};
// Values for EDX. Zero and 0xFFFFFFFF extend small dividends without and with sign, so that more
// divisions have a quotient that fits. The entry at index 1 also marks the runs in which CMPXCHG
// gets equal operands.
const u32 HighWords[] = {0, 1, 0xFFFFFFFF, 0x00007FFF, 0x12345678};

} // namespace

// For each case the guest code is mapped once and then run over the whole input grid, each time
// followed by the native form on the same inputs.
TEST(MachineDifferentialTest, IntegerInstructionsMatchTheProcessor)
{
	CMachineHarness h;
	for (const SDiffCase& c : Cases())
	{
		std::vector<u8> code = c.code;
		// A near return, which hands control back to the harness; the run then has to end with
		// eFaultReturned.
		code.push_back(0xC3);
		const u32 address = h.MapCode(code);
		// CL is the count for these kinds, and most of Values would be poor counts: 0x80, 0x100
		// and 0x8000 all mask to zero.
		const bool countInEcx = c.undefined == eUndefShift || c.undefined == eUndefRotate ||
								c.undefined == eUndefRotateCarry || c.undefined == eUndefDoubleShift;
		// EDX multiplies the number of runs by five, so it varies only for instructions that read
		// it. Elsewhere it holds a fixed pattern, which still shows a stray write to EDX.
		const bool usesEdx = c.undefined == eUndefDiv || c.undefined == eUndefDivSigned ||
							 c.undefined == eUndefDoubleShift || std::string(c.name).starts_with("CMPXCHG");
		u32 mismatches = 0;
		for (const u32 a : Values)
			for (size_t bi = 0; bi < (countInEcx ? std::size(Counts) : std::size(Values)); bi++)
				for (size_t di = 0; di < (usesEdx ? std::size(HighWords) : 1); di++)
					for (const u32 flagsIn : {0u, eFlagsArith})
					{
						// 0x202 sets the interrupt flag and the bit that always reads as one, and
						// keeps the trap and direction flags clear while the host executes. The
						// machine receives only flagsIn; the difference falls outside the compared
						// mask.
						SNative n{a, countInEcx ? Counts[bi] : Values[bi], usesEdx ? HighWords[di] : 0x5A5A5A5Au,
								  0x202 | flagsIn};
						// CMPXCHG: make the operands equal now and then.
						if (std::string(c.name).starts_with("CMPXCHG") && di == 1)
							n.ecx = n.eax;
						// Left unset here because UndefinedFlags assigns it before anything reads
						// it.
						bool skip;
						// Has to come before the native call: it keeps faulting divisions off the
						// processor, and it needs the inputs that the call overwrites.
						const u32 undefined = UndefinedFlags(c, n, skip);
						if (skip)
							continue;
						SRegs in;
						in.r[eEax] = n.eax;
						in.r[eEcx] = n.ecx;
						in.r[eEdx] = n.edx;
						in.flags = flagsIn;
						const SRegs out = h.Run(address, in);
						// Fatal, unlike the mismatch reports below: if the code did not return
						// normally, its registers are not a result worth comparing.
						ASSERT_EQ(h.machine.GetLastFault(), eFaultReturned) << c.name;
						// Keeps the inputs for the bit scan rule and the failure message, since
						// the native call replaces them in n.
						const SNative before = n;
						c.native(n);
						const u32 mask = eFlagsArith & ~undefined;
						// Registers are compared in full even for 8-bit and 16-bit operations,
						// which also proves that the upper bits are preserved.
						bool same = out.r[eEax] == n.eax && out.r[eEcx] == n.ecx && out.r[eEdx] == n.edx &&
									(out.flags & mask) == ((u32)n.flags & mask);
						// BSF and BSR leave the destination undefined for a zero source.
						if (c.undefined == eUndefBitScan && (before.ecx & (c.size == 2 ? 0xFFFF : ~0u)) == 0)
							same = out.r[eEcx] == n.ecx && (out.flags & eFlagZf) == ((u32)n.flags & eFlagZf);
						// The counter moves only on a mismatch, because of the short circuit, and
						// only the first five of a case are printed. The loop still runs to the
						// end.
						if (!same && mismatches++ < 5)
							ADD_FAILURE()
								<< c.name << " eax=" << std::hex << before.eax << " ecx=" << before.ecx
								<< " edx=" << before.edx << " flags=" << flagsIn << ": machine eax=" << out.r[eEax]
								<< " ecx=" << out.r[eEcx] << " edx=" << out.r[eEdx] << " flags=" << (out.flags & mask)
								<< ", processor eax=" << n.eax << " ecx=" << n.ecx << " edx=" << n.edx
								<< " flags=" << ((u32)n.flags & mask);
					}
		// All cases share one harness, so each removes its code before the next is mapped.
		const bool unmapped = h.machine.Memory().Unmap(address);
		EXPECT_TRUE(unmapped);
	}
}

// Only SETcc runs natively. Its answer then serves as the expected condition for the machine's
// CMOVcc and Jcc as well.
TEST(MachineDifferentialTest, ConditionsMatchTheProcessor)
{
	// SETcc AL and CMOVcc EAX, ECX for every combination of CF, PF, ZF, SF and OF.
	CMachineHarness h;
	// The order is the processor's condition numbering, because the index is added to the base
	// opcodes below. Index 4 is SETE and pairs with 0x94, 0x44 and 0x74; swapping entries would
	// compare different conditions.
	const NativeFn setcc[16] = {ORVALE_NATIVE("seto %%al"),  ORVALE_NATIVE("setno %%al"), ORVALE_NATIVE("setb %%al"),
								ORVALE_NATIVE("setae %%al"), ORVALE_NATIVE("sete %%al"),  ORVALE_NATIVE("setne %%al"),
								ORVALE_NATIVE("setbe %%al"), ORVALE_NATIVE("seta %%al"),  ORVALE_NATIVE("sets %%al"),
								ORVALE_NATIVE("setns %%al"), ORVALE_NATIVE("setp %%al"),  ORVALE_NATIVE("setnp %%al"),
								ORVALE_NATIVE("setl %%al"),  ORVALE_NATIVE("setge %%al"), ORVALE_NATIVE("setle %%al"),
								ORVALE_NATIVE("setg %%al")};
	// AF is absent because no condition reads it.
	const u32 flagBits[5] = {eFlagCf, eFlagPf, eFlagZf, eFlagSf, eFlagOf};
	for (u32 cc = 0; cc < 16; cc++)
	{
		const u32 setAddress = h.MapCode({0x0F, (u8)(0x90 + cc), 0xC0, 0xC3});
		// CMOVcc EAX, ECX and a return: EAX ends as the ECX value if the condition holds and keeps
		// its own otherwise.
		const u32 cmovAddress = h.MapCode({0x0F, (u8)(0x40 + cc), 0xC1, 0xC3});
		// The jump skips two bytes, exactly the XOR EAX, EAX that follows, and lands on the
		// return. EAX therefore survives when the jump is taken and becomes zero when it is not.
		const u32 jccAddress = h.MapCode({(u8)(0x70 + cc), 0x02, 0x31, 0xC0, 0xC3});
		for (u32 combo = 0; combo < 32; combo++)
		{
			u32 flags = 0;
			// Each bit of combo switches one flag: combo 5 has bits 0 and 2 set, giving CF and ZF.
			for (u32 i = 0; i < 5; i++)
				if (combo & (1u << i))
					flags |= flagBits[i];
			SNative n{0xAAAAAAAA, 0x11111111, 0, 0x202 | flags};
			setcc[cc](n);
			SRegs in;
			in.r[eEax] = 0xAAAAAAAA;
			in.r[eEcx] = 0x11111111;
			in.flags = flags;
			// SETcc writes AL alone, so the whole register must read 0xAAAAAA00 or 0xAAAAAA01.
			EXPECT_EQ(h.Run(setAddress, in).r[eEax], n.eax) << "SETcc " << cc << " flags " << flags;
			// The initial low byte 0xAA is neither 0 nor 1, so a 1 here can only come from the
			// native SETcc.
			const bool taken = (n.eax & 0xFF) == 1;
			EXPECT_EQ(h.Run(cmovAddress, in).r[eEax], taken ? 0x11111111u : 0xAAAAAAAAu) << "CMOVcc " << cc;
			EXPECT_EQ(h.Run(jccAddress, in).r[eEax], taken ? 0xAAAAAAAAu : 0u) << "Jcc " << cc;
		}
	}
}

namespace
{

// Takes the destination operand first and the source second, and returns the destination
// afterwards.
typedef u64 (*NativeMmxFn)(u64 a, u64 b);

// The result is moved out before EMMS. MMX registers share their state with the x87 unit, and
// without EMMS later x87 code in the test process would find its register stack marked full.
#define ORVALE_NATIVE_MMX(insn)                                                                                        \
	+[](u64 a, u64 b)                                                                                                  \
	{                                                                                                                  \
		u64 r;                                                                                                         \
		asm volatile("movq %1, %%mm0\n\tmovq %2, %%mm1\n\t" insn " %%mm1, %%mm0\n\tmovq %%mm0, %0\n\temms"             \
					 : "=r"(r)                                                                                         \
					 : "r"(a), "r"(b)                                                                                  \
					 : "mm0", "mm1");                                                                                  \
		return r;                                                                                                      \
	}

// The opcode is the byte after 0x0F; the test adds the ModRM byte 0xC1, which makes MM0 the
// destination and MM1 the source.
struct SMmxCase
{
	const char* name;
	u8 opcode;
	NativeMmxFn native;
};

} // namespace

TEST(MachineDifferentialTest, MmxInstructionsMatchTheProcessor)
{
	const SMmxCase cases[] = {
		{"PUNPCKLBW", 0x60, ORVALE_NATIVE_MMX("punpcklbw")},
		{"PUNPCKLWD", 0x61, ORVALE_NATIVE_MMX("punpcklwd")},
		{"PUNPCKLDQ", 0x62, ORVALE_NATIVE_MMX("punpckldq")},
		{"PACKSSWB", 0x63, ORVALE_NATIVE_MMX("packsswb")},
		{"PCMPGTB", 0x64, ORVALE_NATIVE_MMX("pcmpgtb")},
		{"PCMPGTW", 0x65, ORVALE_NATIVE_MMX("pcmpgtw")},
		{"PCMPGTD", 0x66, ORVALE_NATIVE_MMX("pcmpgtd")},
		{"PACKUSWB", 0x67, ORVALE_NATIVE_MMX("packuswb")},
		{"PUNPCKHBW", 0x68, ORVALE_NATIVE_MMX("punpckhbw")},
		{"PUNPCKHWD", 0x69, ORVALE_NATIVE_MMX("punpckhwd")},
		{"PUNPCKHDQ", 0x6A, ORVALE_NATIVE_MMX("punpckhdq")},
		{"PACKSSDW", 0x6B, ORVALE_NATIVE_MMX("packssdw")},
		{"PCMPEQB", 0x74, ORVALE_NATIVE_MMX("pcmpeqb")},
		{"PCMPEQW", 0x75, ORVALE_NATIVE_MMX("pcmpeqw")},
		{"PCMPEQD", 0x76, ORVALE_NATIVE_MMX("pcmpeqd")},
		{"PSRLW", 0xD1, ORVALE_NATIVE_MMX("psrlw")},
		{"PSRLD", 0xD2, ORVALE_NATIVE_MMX("psrld")},
		{"PSRLQ", 0xD3, ORVALE_NATIVE_MMX("psrlq")},
		{"PMULLW", 0xD5, ORVALE_NATIVE_MMX("pmullw")},
		{"PSUBUSB", 0xD8, ORVALE_NATIVE_MMX("psubusb")},
		{"PSUBUSW", 0xD9, ORVALE_NATIVE_MMX("psubusw")},
		{"PAND", 0xDB, ORVALE_NATIVE_MMX("pand")},
		{"PADDUSB", 0xDC, ORVALE_NATIVE_MMX("paddusb")},
		{"PADDUSW", 0xDD, ORVALE_NATIVE_MMX("paddusw")},
		{"PANDN", 0xDF, ORVALE_NATIVE_MMX("pandn")},
		{"PSRAW", 0xE1, ORVALE_NATIVE_MMX("psraw")},
		{"PSRAD", 0xE2, ORVALE_NATIVE_MMX("psrad")},
		{"PMULHW", 0xE5, ORVALE_NATIVE_MMX("pmulhw")},
		{"PSUBSB", 0xE8, ORVALE_NATIVE_MMX("psubsb")},
		{"PSUBSW", 0xE9, ORVALE_NATIVE_MMX("psubsw")},
		{"POR", 0xEB, ORVALE_NATIVE_MMX("por")},
		{"PADDSB", 0xEC, ORVALE_NATIVE_MMX("paddsb")},
		{"PADDSW", 0xED, ORVALE_NATIVE_MMX("paddsw")},
		{"PXOR", 0xEF, ORVALE_NATIVE_MMX("pxor")},
		{"PSLLW", 0xF1, ORVALE_NATIVE_MMX("psllw")},
		{"PSLLD", 0xF2, ORVALE_NATIVE_MMX("pslld")},
		{"PSLLQ", 0xF3, ORVALE_NATIVE_MMX("psllq")},
		{"PMADDWD", 0xF5, ORVALE_NATIVE_MMX("pmaddwd")},
		{"PSUBB", 0xF8, ORVALE_NATIVE_MMX("psubb")},
		{"PSUBW", 0xF9, ORVALE_NATIVE_MMX("psubw")},
		{"PSUBD", 0xFA, ORVALE_NATIVE_MMX("psubd")},
		{"PADDB", 0xFC, ORVALE_NATIVE_MMX("paddb")},
		{"PADDW", 0xFD, ORVALE_NATIVE_MMX("paddw")},
		{"PADDD", 0xFE, ORVALE_NATIVE_MMX("paddd")},
	};
	// Serves both as lane patterns, for saturation and sign edges, and as shift counts. The pairs
	// 15/16, 31/32 and 63/64 straddle the lane widths. 0x100000000 has a zero low half, so a
	// machine that read only 32 bits of the count would shift by nothing, where PSRLD must clear
	// every lane.
	const u64 values[] = {0,
						  ~0ull,
						  0x8000800080008000ull,
						  0x7FFF7FFF7FFF7FFFull,
						  0x0123456789ABCDEFull,
						  0x807F01FF00FE7F80ull,
						  0xFEDCBA9876543210ull,
						  0x00FF00FF00FF00FFull,
						  0x8000000080000000ull,
						  1,
						  7,
						  15,
						  16,
						  31,
						  32,
						  63,
						  64,
						  0x100000000ull};
	CMachineHarness h;
	for (const SMmxCase& c : cases)
	{
		// op MM0, MM1
		const u32 address = h.MapCode({0x0F, c.opcode, 0xC1, 0xC3});
		// All 18 values meet each other in both roles, 324 runs for each instruction, since many
		// of these operations are not symmetric.
		for (const u64 a : values)
			for (const u64 b : values)
			{
				// Operands go straight into the register file, as the call passes no arguments.
				// MM0 must be set again each time because the previous run left its result there.
				h.machine.Cpu().mm[0] = a;
				h.machine.Cpu().mm[1] = b;
				h.machine.Call(address, {});
				EXPECT_EQ(h.machine.Cpu().mm[0], c.native(a, b)) << c.name << " " << std::hex << a << ", " << b;
			}
	}
}

#endif
