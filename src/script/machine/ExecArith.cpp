// Arithmetic instructions: the eight ALU operations and TEST, INC, DEC, NOT, NEG, MUL, IMUL, DIV, IDIV, XADD,
// CMPXCHG and the decimal adjustments.
#include "script/machine/ExecHelpers.h"

namespace
{

// Runs the guest's integer arithmetic. A Select function turns operation, operand size and operand
// form into one ready template instance from a table, and the interpreter calls that handler with
// the CPU state and the decoded instruction. A handler reads its operands, computes the result and
// flags, writes them back and answers the address of the next instruction, or 0 once a fault is
// recorded. Memory access and divisor checks come before the first write, so a faulting
// instruction leaves registers and flags as they were. The values of this enum index the second
// dimension of AluTable, so the two must keep the same order.
enum EAluOp : u32
{
	eAdd,
	eOr,
	eAdc,
	eSbb,
	eAnd,
	eSub,
	eXor,
	eCmp,
	eTest,
};

// CMP and TEST only set flags. The handlers use this both to skip the write-back and to ask for
// read access instead of write access.
constexpr bool Writes(u32 op)
{
	return op != eCmp && op != eTest;
}

/** a op b on S-byte values (zero-extended); sets the flags and answers the S-byte result. */
template <u32 Op, int S>
inline u32 Alu(CGuestCpu& c, u32 a, u32 b)
{
	constexpr u32 M = W<S>::Mask;
	u32 r;
	u32 f;
	if constexpr (Op == eAdd)
	{
		// The masked sum is smaller than a exactly when it wrapped. With bytes, 0xF0 + 0x20 gives
		// 0x10, which is below 0xF0, so CF is set.
		r = (a + b) & M;
		f = AddFlags<S>(a, b, r, r < a);
	}
	else if constexpr (Op == eAdc)
	{
		// The r < a test fails once a carry comes in: 5 + 0xFFFFFFFF + 1 gives r = 5, not below a,
		// although it carries. The 64-bit sum keeps the carry in the bit just above the operand.
		const u64 full = (u64)a + b + (c.eflags & eFlagCf);
		r = (u32)full & M;
		f = AddFlags<S>(a, b, r, (u32)(full >> W<S>::Bits) & 1);
	}
	else if constexpr (Op == eSub || Op == eCmp)
	{
		r = (a - b) & M;
		f = SubFlags<S>(a, b, r, a < b);
	}
	else if constexpr (Op == eSbb)
	{
		// A borrow makes the 64-bit difference wrap, which sets bit 63. Comparing a < b would miss
		// 5 - 5 - 1, where only the incoming CF causes the borrow.
		const u64 full = (u64)a - b - (c.eflags & eFlagCf);
		r = (u32)full & M;
		f = SubFlags<S>(a, b, r, (u32)(full >> 63));
	}
	else
	{
		// AND and TEST share the last branch. The flag value holds only SF, ZF and PF, so SetFlags
		// clears CF, OF and AF for the logic operations.
		if constexpr (Op == eOr)
			r = a | b;
		else if constexpr (Op == eXor)
			r = a ^ b;
		else
			r = a & b;
		f = SzpFlags<S>(r);
	}
	SetFlags(c, f);
	return r;
}

// r/m op= source, the r/m a register: the source is the reg field's register or, with Imm, the immediate.
template <u32 Op, bool Imm, int S>
u32 AluReg(CGuestCpu& c, const SInstr& in)
{
	// The immediate is cut to the operand size because Alu compares a and b as they are. A byte
	// immediate held as 0xFFFFFFFF would otherwise report a borrow for 0xFF - 0xFF.
	const u32 b = Imm ? in.imm & W<S>::Mask : GetR<S>(c, in.reg);
	const u32 r = Alu<Op, S>(c, GetR<S>(c, in.rm), b);
	if constexpr (Writes(Op))
		SetR<S>(c, in.rm, r);
	return in.next;
}

// Register op= memory: here the reg field is the destination, so read access is enough for all
// nine operations.
template <u32 Op, int S>
u32 AluRM(CGuestCpu& c, const SInstr& in)
{
	u32 b;
	if (!Load<S>(c, Ea(c, in), b))
		return 0;
	const u32 r = Alu<Op, S>(c, GetR<S>(c, in.reg), b);
	if constexpr (Writes(Op))
		SetR<S>(c, in.reg, r);
	return in.next;
}

// The same with the r/m in memory.
template <u32 Op, bool Imm, int S>
u32 AluMem(CGuestCpu& c, const SInstr& in)
{
	// The one translated pointer serves both the load and the store. CMP and TEST ask for read
	// access only, so they also work on memory the guest may not write.
	u8* p = Access<S>(c, Ea(c, in), Writes(Op) ? eGuestWrite : eGuestRead);
	if (!p)
		return 0;
	const u32 b = Imm ? in.imm & W<S>::Mask : GetR<S>(c, in.reg);
	const u32 r = Alu<Op, S>(c, LoadLe<S>(p), b);
	if constexpr (Writes(Op))
		StoreLe<S>(p, r);
	return in.next;
}

// ORVALE_ALU_OPS(F) or ORVALE_ALU_OPS(F, imm): F<op[, imm], size> for the nine operations and the three sizes.
#define ORVALE_SIZES(F, ...)                                                                                           \
	{                                                                                                                  \
		F<__VA_ARGS__, 1>, F<__VA_ARGS__, 2>, F<__VA_ARGS__, 4>                                                        \
	}
// __VA_OPT__ adds the comma only when something follows op. AluRM has no immediate parameter and
// so expands to F<op, size>, the others to F<op, imm, size>.
#define ORVALE_ALU_OP(F, op, ...) ORVALE_SIZES(F, op __VA_OPT__(, ) __VA_ARGS__)
#define ORVALE_ALU_OPS(F, ...)                                                                                         \
	{                                                                                                                  \
		ORVALE_ALU_OP(F, eAdd, __VA_ARGS__), ORVALE_ALU_OP(F, eOr, __VA_ARGS__), ORVALE_ALU_OP(F, eAdc, __VA_ARGS__),  \
			ORVALE_ALU_OP(F, eSbb, __VA_ARGS__), ORVALE_ALU_OP(F, eAnd, __VA_ARGS__),                                  \
			ORVALE_ALU_OP(F, eSub, __VA_ARGS__), ORVALE_ALU_OP(F, eXor, __VA_ARGS__),                                  \
			ORVALE_ALU_OP(F, eCmp, __VA_ARGS__), ORVALE_ALU_OP(F, eTest, __VA_ARGS__)                                  \
	}

// Indexed [form][op][size]. The forms are register r/m, register from memory, memory r/m, register
// with immediate and memory with immediate. SelectAlu uses EOperandForm directly as the first
// index, so its values must follow this order.
const ExecFn AluTable[5][9][3] = {ORVALE_ALU_OPS(AluReg, false), ORVALE_ALU_OPS(AluRM), ORVALE_ALU_OPS(AluMem, false),
								  ORVALE_ALU_OPS(AluReg, true), ORVALE_ALU_OPS(AluMem, true)};

// INC and DEC leave CF as it was.
template <bool Dec, int S>
inline u32 IncDecValue(CGuestCpu& c, u32 a)
{
	const u32 r = (Dec ? a - 1 : a + 1) & W<S>::Mask;
	// The mask leaves CF out, so the 0 passed as carry never reaches eflags. INC of the byte 0xFF
	// gives 0 with ZF set and CF unchanged; INC of 0x7F gives 0x80 with OF and SF set.
	SetFlags(c, Dec ? SubFlags<S>(a, 1, r, 0) : AddFlags<S>(a, 1, r, 0), eFlagsArith & ~eFlagCf);
	return r;
}

template <bool Dec, int S>
u32 IncDecR(CGuestCpu& c, const SInstr& in)
{
	SetR<S>(c, in.rm, IncDecValue<Dec, S>(c, GetR<S>(c, in.rm)));
	return in.next;
}

template <bool Dec, int S>
u32 IncDecM(CGuestCpu& c, const SInstr& in)
{
	u8* p = Access<S>(c, Ea(c, in), eGuestWrite);
	if (!p)
		return 0;
	StoreLe<S>(p, IncDecValue<Dec, S>(c, LoadLe<S>(p)));
	return in.next;
}

// NOT changes no flags. The complement also sets bits above the operand, but the S-byte store
// drops them: the byte 0x0F becomes 0xFFFFFFF0 and is stored as 0xF0.
template <int S, bool Mem>
u32 NotOp(CGuestCpu& c, const SInstr& in)
{
	if constexpr (Mem)
	{
		u8* p = Access<S>(c, Ea(c, in), eGuestWrite);
		if (!p)
			return 0;
		StoreLe<S>(p, ~LoadLe<S>(p));
	}
	else
		SetR<S>(c, in.rm, ~GetR<S>(c, in.rm));
	return in.next;
}

template <int S>
inline u32 NegValue(CGuestCpu& c, u32 a)
{
	const u32 r = (0 - a) & W<S>::Mask;
	// Negation is 0 - a, which borrows for every a except 0. The most negative value maps to
	// itself with OF set, for example the byte 0x80.
	SetFlags(c, SubFlags<S>(0, a, r, a != 0));
	return r;
}

template <int S, bool Mem>
u32 NegOp(CGuestCpu& c, const SInstr& in)
{
	if constexpr (Mem)
	{
		u8* p = Access<S>(c, Ea(c, in), eGuestWrite);
		if (!p)
			return 0;
		StoreLe<S>(p, NegValue<S>(c, LoadLe<S>(p)));
	}
	else
		SetR<S>(c, in.rm, NegValue<S>(c, GetR<S>(c, in.rm)));
	return in.next;
}

/** Stores a double-width product in AX, DX:AX or EDX:EAX and sets CF and OF when the high half is needed. */
template <int S>
inline void StoreProduct(CGuestCpu& c, u64 product, bool overflow)
{
	const u32 low = (u32)product & W<S>::Mask;
	// A byte product goes to AX as one word, so its high half lands in AH. Wider products are
	// split between EAX and EDX, whose byte offsets in the register file are the register number
	// times 4.
	if constexpr (S == 1)
		SetR<2>(c, 0, (u32)product);
	else
	{
		SetR<S>(c, eEax * 4, low);
		SetR<S>(c, eEdx * 4, (u32)(product >> W<S>::Bits));
	}
	SetFlags(c, SzpFlags<S>(low) | (overflow ? eFlagCf | eFlagOf : 0));
}

template <int S, bool Mem>
u32 MulOp(CGuestCpu& c, const SInstr& in)
{
	u32 v;
	if (!ReadRm<S, Mem>(c, in, v))
		return 0;
	const u64 product = (u64)GetR<S>(c, 0) * v;
	// An unsigned product overflows when its high half is not zero: the bytes 0x10 * 0x10 give AX
	// = 0x0100 with CF and OF set.
	StoreProduct<S>(c, product, (product >> W<S>::Bits) != 0);
	return in.next;
}

template <int S, bool Mem>
u32 ImulOp(CGuestCpu& c, const SInstr& in)
{
	u32 v;
	if (!ReadRm<S, Mem>(c, in, v))
		return 0;
	const i64 product = (i64)(i32)SignExtend<S>(GetR<S>(c, 0)) * (i32)SignExtend<S>(v);
	// The product fits when sign-extending its low half gives it back. For bytes, -1 * 2 = -2 has
	// the low half 0xFE, which extends to -2. But 0x40 * 2 = 128 has 0x80, which extends to -128,
	// so CF and OF are set.
	const bool overflow = product != (i64)(i32)SignExtend<S>((u32)product & W<S>::Mask);
	StoreProduct<S>(c, (u64)product, overflow);
	return in.next;
}

/** The dividend of a division: AX, DX:AX or EDX:EAX. */
template <int S>
inline u64 Dividend(const CGuestCpu& c)
{
	if constexpr (S == 1)
		return GetR<2>(c, 0);
	else
		return ((u64)GetR<S>(c, eEdx * 4) << W<S>::Bits) | GetR<S>(c, eEax * 4);
}

template <int S>
inline void StoreQuotient(CGuestCpu& c, u32 quotient, u32 remainder)
{
	// Offset 0 is AL and offset 1 is AH.
	if constexpr (S == 1)
	{
		SetR<1>(c, 0, quotient);
		SetR<1>(c, 1, remainder);
	}
	else
	{
		SetR<S>(c, eEax * 4, quotient);
		SetR<S>(c, eEdx * 4, remainder);
	}
}

// Division leaves the flags as they were; a zero divisor or a quotient that does not fit faults.
template <int S, bool Mem>
u32 DivOp(CGuestCpu& c, const SInstr& in)
{
	u32 v;
	if (!ReadRm<S, Mem>(c, in, v))
		return 0;
	if (v == 0)
		return c.Fault(eFaultDivideByZero);
	const u64 dividend = Dividend<S>(c);
	const u64 quotient = dividend / v;
	// The quotient must fit the operand size: AX = 0x0200 divided by 2 gives 0x100, too large for
	// AL, so the instruction faults before anything is stored.
	if (quotient > W<S>::Mask)
		return c.Fault(eFaultDivideOverflow);
	StoreQuotient<S>(c, (u32)quotient, (u32)(dividend % v));
	return in.next;
}

template <int S, bool Mem>
u32 IdivOp(CGuestCpu& c, const SInstr& in)
{
	u32 v;
	if (!ReadRm<S, Mem>(c, in, v))
		return 0;
	if (v == 0)
		return c.Fault(eFaultDivideByZero);
	const i64 divisor = (i32)SignExtend<S>(v);
	i64 dividend;
	// The dividend is twice as wide as the operand. For S = 4 it already fills 64 bits; the
	// narrower ones must be sign-extended from 16 or 32 bits first.
	if constexpr (S == 4)
		dividend = (i64)Dividend<S>(c);
	else
		dividend = (i32)SignExtend<2 * S>((u32)Dividend<S>(c));
	// INT64_MIN / -1 does not fit any quotient (and is undefined in C++).
	if (divisor == -1 && dividend == INT64_MIN)
		return c.Fault(eFaultDivideOverflow);
	// C++ division truncates toward zero and the remainder takes the sign of the dividend, as IDIV
	// does: AX = -7 divided by 2 stores AL = -3 and AH = -1.
	const i64 quotient = dividend / divisor;
	// The range is not symmetric: a byte quotient may be -128 to 127.
	const i64 limit = (i64)(W<S>::Sign);
	if (quotient >= limit || quotient < -limit)
		return c.Fault(eFaultDivideOverflow);
	StoreQuotient<S>(c, (u32)quotient & W<S>::Mask, (u32)(dividend % divisor) & W<S>::Mask);
	return in.next;
}

/** IMUL reg, r/m[, imm]: the truncated signed product, CF and OF when it does not fit. */
template <int S, bool Mem, bool Imm>
u32 Imul2Op(CGuestCpu& c, const SInstr& in)
{
	u32 a;
	if (!ReadRm<S, Mem>(c, in, a))
		return 0;
	// Without an immediate the reg register is both factor and destination; with one, the r/m
	// operand is multiplied by the immediate and reg is only written.
	const u32 b = Imm ? in.imm : GetR<S>(c, in.reg);
	const i64 product = (i64)(i32)SignExtend<S>(a) * (i32)SignExtend<S>(b & W<S>::Mask);
	const u32 r = (u32)product & W<S>::Mask;
	const bool overflow = product != (i64)(i32)SignExtend<S>(r);
	SetR<S>(c, in.reg, r);
	SetFlags(c, SzpFlags<S>(r) | (overflow ? eFlagCf | eFlagOf : 0));
	return in.next;
}

template <int S, bool Mem>
u32 XaddOp(CGuestCpu& c, const SInstr& in)
{
	const u32 s = GetR<S>(c, in.reg);
	if constexpr (Mem)
	{
		u8* p = Access<S>(c, Ea(c, in), eGuestWrite);
		if (!p)
			return 0;
		const u32 d = LoadLe<S>(p);
		const u32 sum = Alu<eAdd, S>(c, d, s);
		SetR<S>(c, in.reg, d);
		StoreLe<S>(p, sum);
	}
	else
	{
		const u32 d = GetR<S>(c, in.rm);
		const u32 sum = Alu<eAdd, S>(c, d, s);
		// The old destination goes to reg before the sum goes to rm. When both name the same
		// register the sum must win: XADD of a register holding 3 with itself leaves 6.
		SetR<S>(c, in.reg, d);
		SetR<S>(c, in.rm, sum);
	}
	return in.next;
}

// CMPXCHG compares the accumulator with the destination; equal: destination = source, else accumulator =
// destination. A memory destination is always written (with its own value when they differ).
template <int S, bool Mem>
u32 CmpxchgOp(CGuestCpu& c, const SInstr& in)
{
	const u32 acc = GetR<S>(c, 0);
	const u32 s = GetR<S>(c, in.reg);
	if constexpr (Mem)
	{
		// Write access is needed before the comparison, so a destination that cannot be written
		// faults whether or not the values match.
		u8* p = Access<S>(c, Ea(c, in), eGuestWrite);
		if (!p)
			return 0;
		const u32 d = LoadLe<S>(p);
		// Only the flags of accumulator - destination are wanted; the result is dropped.
		Alu<eCmp, S>(c, acc, d);
		if (acc == d)
			StoreLe<S>(p, s);
		else
			SetR<S>(c, 0, d);
	}
	else
	{
		const u32 d = GetR<S>(c, in.rm);
		Alu<eCmp, S>(c, acc, d);
		if (acc == d)
			SetR<S>(c, in.rm, s);
		else
			SetR<S>(c, 0, d);
	}
	return in.next;
}

// Builds a [size][mem] block. The extra arguments are pasted straight after the mem value, so they
// must bring their own leading comma; Imul2Table does this with an empty first argument.
#define ORVALE_SIZE_MEM(F, ...)                                                                                        \
	{                                                                                                                  \
		{F<1, false __VA_ARGS__>, F<1, true __VA_ARGS__>}, {F<2, false __VA_ARGS__>, F<2, true __VA_ARGS__>},          \
		{                                                                                                              \
			F<4, false __VA_ARGS__>, F<4, true __VA_ARGS__>                                                            \
		}                                                                                                              \
	}

const ExecFn IncDecTable[2][3][2] = {
	{{IncDecR<false, 1>, IncDecM<false, 1>},
	 {IncDecR<false, 2>, IncDecM<false, 2>},
	 {IncDecR<false, 4>, IncDecM<false, 4>}},
	{{IncDecR<true, 1>, IncDecM<true, 1>}, {IncDecR<true, 2>, IncDecM<true, 2>}, {IncDecR<true, 4>, IncDecM<true, 4>}},
};
// The rows follow ModRM digits 2 to 7: NOT, NEG, MUL, IMUL, DIV, IDIV. SelectUnary subtracts 2 to
// index them.
const ExecFn UnaryTable[6][3][2] = {ORVALE_SIZE_MEM(NotOp),  ORVALE_SIZE_MEM(NegOp), ORVALE_SIZE_MEM(MulOp),
									ORVALE_SIZE_MEM(ImulOp), ORVALE_SIZE_MEM(DivOp), ORVALE_SIZE_MEM(IdivOp)};
const ExecFn Imul2Table[2][3][2] = {ORVALE_SIZE_MEM(Imul2Op, , false), ORVALE_SIZE_MEM(Imul2Op, , true)};
const ExecFn XaddTable[3][2] = ORVALE_SIZE_MEM(XaddOp);
const ExecFn CmpxchgTable[3][2] = ORVALE_SIZE_MEM(CmpxchgOp);

// Decimal adjustments on AL (and AH). Flags that the processor leaves undefined get fixed values here: SF, ZF and
// PF from AL where the processor leaves them open, OF cleared, AF and CF cleared for AAM and AAD.
u32 DaaOp(CGuestCpu& c, const SInstr& in)
{
	const u32 oldAl = GetR<1>(c, 0);
	const bool oldCf = c.eflags & eFlagCf;
	u32 al = oldAl;
	u32 f = 0;
	if ((al & 0x0F) > 9 || (c.eflags & eFlagAf))
	{
		al += 6;
		f |= eFlagAf | (oldCf || al > 0xFF ? eFlagCf : 0);
		al &= 0xFF;
	}
	// Tests AL as it was before the low digit was adjusted. Adding 0x79 and 0x35 leaves 0xAE: the
	// low digit E turns it into 0xB4, then 0xAE > 0x99 adds 0x60, giving 0x14 with CF set, which
	// is decimal 114.
	if (oldAl > 0x99 || oldCf)
	{
		al = (al + 0x60) & 0xFF;
		f |= eFlagCf;
	}
	else
		f &= ~eFlagCf;
	SetR<1>(c, 0, al);
	SetFlags(c, f | SzpFlags<1>(al));
	return in.next;
}

u32 DasOp(CGuestCpu& c, const SInstr& in)
{
	const u32 oldAl = GetR<1>(c, 0);
	const bool oldCf = c.eflags & eFlagCf;
	u32 al = oldAl;
	u32 f = 0;
	if ((al & 0x0F) > 9 || (c.eflags & eFlagAf))
	{
		// The borrow is read off al before the subtraction changes it. It stays set even if the
		// high digit needs no adjustment: AL = 3 with AF set becomes 0xFD with CF set.
		f |= eFlagAf | (oldCf || al < 6 ? eFlagCf : 0);
		al = (al - 6) & 0xFF;
	}
	if (oldAl > 0x99 || oldCf)
	{
		al = (al - 0x60) & 0xFF;
		f |= eFlagCf;
	}
	SetR<1>(c, 0, al);
	SetFlags(c, f | SzpFlags<1>(al));
	return in.next;
}

template <bool Sub>
u32 AaaAasOp(CGuestCpu& c, const SInstr& in)
{
	u32 ax = GetR<2>(c, 0);
	u32 f = 0;
	if ((ax & 0x0F) > 9 || (c.eflags & eFlagAf))
	{
		// One operation adjusts AL by 6 and AH by 1. AAA on AX = 0x000B gives 0x0111, and the mask
		// below clears the upper digit of AL, leaving 0x0101 for decimal 11.
		if (Sub)
			ax = (ax - 6 - 0x100) & 0xFFFF;
		else
			ax = (ax + 0x106) & 0xFFFF;
		f = eFlagAf | eFlagCf;
	}
	ax &= 0xFF0F;
	SetR<2>(c, 0, ax);
	SetFlags(c, f | SzpFlags<1>(ax));
	return in.next;
}

u32 AamOp(CGuestCpu& c, const SInstr& in)
{
	// The immediate is the number base. With base 10, AL = 63 gives AH = 6 and AL = 3; base 0
	// faults like a division by zero.
	const u32 base = in.imm & 0xFF;
	if (base == 0)
		return c.Fault(eFaultDivideByZero);
	const u32 al = GetR<1>(c, 0);
	SetR<1>(c, 1, al / base);
	SetR<1>(c, 0, al % base);
	SetFlags(c, SzpFlags<1>(al % base));
	return in.next;
}

u32 AadOp(CGuestCpu& c, const SInstr& in)
{
	// The reverse of AAM: AH = 6 and AL = 3 with base 10 give 63. Writing the result as a word
	// also clears AH.
	const u32 al = (GetR<1>(c, 0) + GetR<1>(c, 1) * (in.imm & 0xFF)) & 0xFF;
	SetR<2>(c, 0, al);
	SetFlags(c, SzpFlags<1>(al));
	return in.next;
}

} // namespace

constexpr std::array<u8, 256> MakeParityFlags()
{
	std::array<u8, 256> table{};
	for (u32 i = 0; i < 256; i++)
	{
		u32 bits = 0;
		for (u32 v = i; v; v >>= 1)
			bits += v & 1;
		// An even count sets PF: 3 has two bits set and gets eFlagPf, 1 has one and gets 0.
		// SzpFlags looks up just the low byte of a result, whatever its width, so 256 entries are
		// enough.
		table[i] = (bits & 1) ? 0 : eFlagPf;
	}
	return table;
}

const std::array<u8, 256> ParityFlags = MakeParityFlags();

// Neither form nor op is checked: form must be below 5 and op below 9. SizeIndex treats a size
// other than 1 or 2 as 4.
ExecFn SelectAlu(u32 op, u32 size, EOperandForm form)
{
	return AluTable[form][op][SizeIndex(size)];
}

ExecFn SelectIncDec(bool dec, u32 size, bool mem)
{
	return IncDecTable[dec][SizeIndex(size)][mem];
}

ExecFn SelectUnary(u32 digit, u32 size, bool mem)
{
	// Digits 0 and 1 have no row in the table and get the handler that raises the
	// undefined-instruction fault.
	return digit >= 2 && digit <= 7 ? UnaryTable[digit - 2][SizeIndex(size)][mem] : ExecUndefined;
}

ExecFn SelectImul(u32 size, bool mem, bool withImmediate)
{
	return Imul2Table[withImmediate][SizeIndex(size)][mem];
}

ExecFn SelectXadd(u32 size, bool mem)
{
	return XaddTable[SizeIndex(size)][mem];
}

ExecFn SelectCmpxchg(u32 size, bool mem)
{
	return CmpxchgTable[SizeIndex(size)][mem];
}

ExecFn SelectBcd(u32 which)
{
	// The position in this table is the meaning of which, so the order is part of the interface.
	static const ExecFn table[6] = {DaaOp, DasOp, AaaAasOp<false>, AaaAasOp<true>, AamOp, AadOp};
	return which < 6 ? table[which] : ExecUndefined;
}
