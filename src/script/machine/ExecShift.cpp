// Shifts and rotations, SHLD and SHRD, the bit tests, BSF, BSR and BSWAP. Flags that the processor leaves
// undefined get fixed values here so that every run gives the same state: AF cleared by shifts, OF computed by the
// one-bit rule for every count, the other flags of the bit instructions left as they were.
#include "script/machine/ExecHelpers.h"

namespace
{

// Executes the guest's shifts, rotations, double shifts, bit tests, bit scans and byte swap. The
// Select functions pick a template instance from a table by operation, size and operand form. For
// shifts and bit tests the instance fetches the operand, passes it to a value function that
// computes the result and updates the flags in the guest state, and then stores what comes back.
// Memory operands are checked before the flags change, so a faulting instruction leaves them
// alone. The enum values double as table indices, so their order matters.
enum EShiftOp : u32
{
	eRol,
	eRor,
	eRcl,
	eRcr,
	eShl,
	eShr,
	eSal,
	eSar,
};

/** Shifts a (S bytes) by count (already masked to 5 bits, not 0); sets the flags, answers the result. */
template <u32 Op, int S>
inline u32 ShiftValue(CGuestCpu& c, u32 a, u32 count)
{
	constexpr u32 Bits = W<S>::Bits;
	constexpr u32 M = W<S>::Mask;
	const u32 cfIn = c.eflags & eFlagCf;
	u32 r;
	u32 cf;
	if constexpr (Op == eRol || Op == eRor)
	{
		// A rotation by a multiple of the width changes nothing, yet CF and OF are still set from
		// the result: an 8-bit ROL by 8 keeps the value and copies its bit 0 to CF. The test for n
		// = 0 also avoids a shift by the full 32 bits, which C++ leaves undefined.
		const u32 n = count & (Bits - 1);
		if (Op == eRol)
			r = n ? ((a << n) | (a >> (Bits - n))) & M : a;
		else
			r = n ? ((a >> n) | (a << (Bits - n))) & M : a;
		u32 of;
		if (Op == eRol)
		{
			cf = r & 1;
			of = ((r >> (Bits - 1)) ^ cf) & 1;
		}
		else
		{
			cf = (r >> (Bits - 1)) & 1;
			of = ((r >> (Bits - 1)) ^ (r >> (Bits - 2))) & 1;
		}
		// Rotations replace only CF and OF; the other flags survive. OF is bit 11, hence the
		// shift.
		SetFlags(c, cf | (of << 11), eFlagCf | eFlagOf);
		return r;
	}
	else if constexpr (Op == eRcl || Op == eRcr)
	{
		// The rotation runs through CF and so has a period of Bits + 1: 9 for bytes and 17 for
		// words. A 32-bit operand has a period of 33, which a 5-bit count never reaches.
		const u32 n = S == 4 ? count : count % (Bits + 1);
		// CF sits just above the operand, forming one value of Bits + 1 bits. For an 8-bit RCL by
		// 1 of 0x80 with CF clear, wide is 0x080 and turns into 0x100: the result is 0, and CF and
		// OF are both 1.
		const u64 wide = ((u64)cfIn << Bits) | a;
		const u64 wideMask = (2ull << Bits) - 1;
		u64 v = wide;
		if (n)
			v = Op == eRcl ? ((wide << n) | (wide >> (Bits + 1 - n))) & wideMask
						   : ((wide >> n) | (wide << (Bits + 1 - n))) & wideMask;
		r = (u32)v & M;
		cf = (u32)(v >> Bits) & 1;
		// RCR takes OF from the operand and carry as they were before the rotation, RCL from the
		// result and the new carry.
		const u32 of = Op == eRcl ? ((r >> (Bits - 1)) ^ cf) & 1 : ((a >> (Bits - 1)) ^ cfIn) & 1;
		SetFlags(c, cf | (of << 11), eFlagCf | eFlagOf);
		return r;
	}
	else
	{
		u32 of;
		if constexpr (Op == eShl)
		{
			// Counts reach 31 even for narrow operands, so a count of Bits or more must give 0
			// explicitly. CF is the last bit shifted out, and past Bits that is 0 too: an 8-bit
			// 0x81 shifted by 1 gives 0x02 with CF and OF set, by 8 gives 0 with CF 1, by 9 gives
			// 0 with CF 0.
			r = count < Bits ? (a << count) & M : 0;
			cf = count <= Bits ? (a >> (Bits - count)) & 1 : 0;
			of = ((r >> (Bits - 1)) ^ cf) & 1;
		}
		else if constexpr (Op == eShr)
		{
			r = count < Bits ? a >> count : 0;
			cf = count <= Bits ? (a >> (count - 1)) & 1 : 0;
			of = count == 1 ? (a >> (Bits - 1)) & 1 : 0;
		}
		else
		{
			const i32 sa = (i32)SignExtend<S>(a);
			// The count is capped at Bits - 1, which already fills the result with the sign: an
			// 8-bit 0x80 shifted by 9 gives 0xFF with CF 1.
			r = (u32)(sa >> (count < Bits ? count : Bits - 1)) & M;
			cf = (u32)(sa >> (count <= Bits ? count - 1 : Bits - 1)) & 1;
			of = 0;
		}
		SetFlags(c, SzpFlags<S>(r) | cf | (of << 11));
		return r;
	}
}

/** The count of a shift: 1, CL or the immediate, masked to 5 bits. */
template <u32 Count>
inline u32 ShiftCount(const CGuestCpu& c, const SInstr& in)
{
	if constexpr (Count == 0)
		return 1;
	else if constexpr (Count == 1)
		return c.r[eEcx] & 0x1F;
	else
		return in.imm8 & 0x1F;
}

// The count is read before the operand is written, so a shift of CL by CL uses the old CL. A count
// of 0 skips ShiftValue, which needs at least 1, and so leaves operand and flags unchanged.
template <u32 Op, int S, u32 Count, bool Mem>
u32 ShiftOp(CGuestCpu& c, const SInstr& in)
{
	const u32 count = ShiftCount<Count>(c, in);
	if constexpr (Mem)
	{
		// The access is checked even for a count of 0, as the processor does.
		u8* p = Access<S>(c, Ea(c, in), eGuestWrite);
		if (!p)
			return 0;
		if (count)
			StoreLe<S>(p, ShiftValue<Op, S>(c, LoadLe<S>(p), count));
	}
	else if (count)
		SetR<S>(c, in.rm, ShiftValue<Op, S>(c, GetR<S>(c, in.rm), count));
	return in.next;
}

#define ORVALE_SHIFT_COUNTS(Op, S)                                                                                     \
	{                                                                                                                  \
		{ShiftOp<Op, S, 0, false>, ShiftOp<Op, S, 0, true>}, {ShiftOp<Op, S, 1, false>, ShiftOp<Op, S, 1, true>},      \
		{                                                                                                              \
			ShiftOp<Op, S, 2, false>, ShiftOp<Op, S, 2, true>                                                          \
		}                                                                                                              \
	}
#define ORVALE_SHIFT_SIZES(Op)                                                                                         \
	{                                                                                                                  \
		ORVALE_SHIFT_COUNTS(Op, 1), ORVALE_SHIFT_COUNTS(Op, 2), ORVALE_SHIFT_COUNTS(Op, 4)                             \
	}

// Indexed by operation, size, count source (1, CL, immediate) and memory operand.
const ExecFn ShiftTable[8][3][3][2] = {ORVALE_SHIFT_SIZES(eRol), ORVALE_SHIFT_SIZES(eRor), ORVALE_SHIFT_SIZES(eRcl),
									   ORVALE_SHIFT_SIZES(eRcr), ORVALE_SHIFT_SIZES(eShl), ORVALE_SHIFT_SIZES(eShr),
									   ORVALE_SHIFT_SIZES(eShl), ORVALE_SHIFT_SIZES(eSar)};

/** SHLD (Right false) or SHRD of d by count (1 … 31) with bits from s. */
template <bool Right, int S>
inline u32 DoubleShiftValue(CGuestCpu& c, u32 d, u32 s, u32 count)
{
	constexpr u32 Bits = W<S>::Bits;
	constexpr u32 M = W<S>::Mask;
	u32 r;
	u32 cf;
	if (count <= Bits)
	{
		if constexpr (Right)
		{
			// The bits that enter from above are the low bits of s. With 16-bit d = 0x1234, s =
			// 0xABCD and a count of 4, the result is 0xD123 and CF is bit 3 of d, 0.
			const u64 v = ((u64)s << Bits) | d;
			r = (u32)(v >> count) & M;
			cf = (d >> (count - 1)) & 1;
		}
		else
		{
			// Here d is on top and the high bits of s move up into it: the same operands and count
			// give 0x234A, and CF is bit 12 of d, 1.
			const u64 v = ((u64)d << Bits) | s;
			r = (u32)((v << count) >> Bits) & M;
			cf = (d >> (Bits - count)) & 1;
		}
	}
	else
	{
		// Only 16-bit operands get here (a count of 17 … 31): the result is undefined; shift through the
		// pattern d:s:d.
		const u64 v = ((u64)d << 32) | ((u64)s << 16) | d;
		if constexpr (Right)
		{
			r = (u32)(v >> count) & M;
			cf = (u32)(v >> (count - 1)) & 1;
		}
		else
		{
			// Selects the 16 bits that lie count places below the upper d, and CF is the bit just
			// above them. With d = 0x1234, s = 0xABCD and a count of 20, v is 0x1234ABCD1234, the
			// result 0xBCD1 and CF 0.
			r = (u32)(v >> (32 - count)) & M;
			cf = (u32)(v >> (48 - count)) & 1;
		}
	}
	SetFlags(c, SzpFlags<S>(r) | cf | OfFromSign<S>(r ^ d));
	return r;
}

// As with the single shifts, a memory operand is checked for writing even when the count is 0, but
// then neither it nor the flags change.
template <bool Right, int S, bool ByCl, bool Mem>
u32 DoubleShiftOp(CGuestCpu& c, const SInstr& in)
{
	const u32 count = (ByCl ? c.r[eEcx] : in.imm8) & 0x1F;
	const u32 s = GetR<S>(c, in.reg);
	if constexpr (Mem)
	{
		u8* p = Access<S>(c, Ea(c, in), eGuestWrite);
		if (!p)
			return 0;
		if (count)
			StoreLe<S>(p, DoubleShiftValue<Right, S>(c, LoadLe<S>(p), s, count));
	}
	else if (count)
		SetR<S>(c, in.rm, DoubleShiftValue<Right, S>(c, GetR<S>(c, in.rm), s, count));
	return in.next;
}

#define ORVALE_DSHIFT(Right, S)                                                                                        \
	{                                                                                                                  \
		{DoubleShiftOp<Right, S, false, false>, DoubleShiftOp<Right, S, false, true>},                                 \
		{                                                                                                              \
			DoubleShiftOp<Right, S, true, false>, DoubleShiftOp<Right, S, true, true>                                  \
		}                                                                                                              \
	}

const ExecFn DoubleShiftTable[2][2][2][2] = {{ORVALE_DSHIFT(false, 2), ORVALE_DSHIFT(false, 4)},
											 {ORVALE_DSHIFT(true, 2), ORVALE_DSHIFT(true, 4)}};

enum EBitOp : u32
{
	eBt,
	eBts,
	eBtr,
	eBtc,
};

// CF receives the bit as it was before the change, and no other flag is touched. The bit number
// must already be below the operand width. BT shares the last branch with BTC, but BitTestOp
// discards its result.
template <u32 Op>
inline u32 BitValue(CGuestCpu& c, u32 v, u32 bit)
{
	const u32 mask = 1u << bit;
	SetFlags(c, (v & mask) ? eFlagCf : 0, eFlagCf);
	if constexpr (Op == eBts)
		return v | mask;
	else if constexpr (Op == eBtr)
		return v & ~mask;
	else
		return v ^ mask;
}

template <u32 Op, int S, bool Imm, bool Mem>
u32 BitTestOp(CGuestCpu& c, const SInstr& in)
{
	constexpr u32 Bits = W<S>::Bits;
	if constexpr (!Mem)
	{
		// With a register operand the bit number wraps at the width: bit 35 of a 32-bit register
		// means bit 3.
		const u32 bit = (Imm ? in.imm8 : GetR<S>(c, in.reg)) & (Bits - 1);
		const u32 v = GetR<S>(c, in.rm);
		const u32 r = BitValue<Op>(c, v, bit);
		if constexpr (Op != eBt)
			SetR<S>(c, in.rm, r);
	}
	else
	{
		u32 address = Ea(c, in);
		u32 bit;
		if constexpr (Imm)
			bit = in.imm8 & (Bits - 1);
		else
		{
			// A register bit offset is signed and may reach outside the operand: it selects the unit at
			// address + (offset / Bits) × S.
			const i32 offset = (i32)SignExtend<S>(GetR<S>(c, in.reg));
			// The arithmetic shift rounds down, so negative offsets reach lower units: with 32-bit
			// operands an offset of -1 gives address - 4 and bit 31, while 16-bit operands with
			// offset 17 give address + 2 and bit 1.
			address += (u32)((offset >> (S == 4 ? 5 : 4)) * S);
			bit = (u32)offset & (Bits - 1);
		}
		// BT only reads, so it must work on memory that the guest may not write; the other three
		// need write access.
		u8* p = Access<S>(c, address, Op == eBt ? eGuestRead : eGuestWrite);
		if (!p)
			return 0;
		const u32 r = BitValue<Op>(c, LoadLe<S>(p), bit);
		if constexpr (Op != eBt)
			StoreLe<S>(p, r);
	}
	return in.next;
}

#define ORVALE_BT(Op, S)                                                                                               \
	{                                                                                                                  \
		{BitTestOp<Op, S, false, false>, BitTestOp<Op, S, false, true>},                                               \
		{                                                                                                              \
			BitTestOp<Op, S, true, false>, BitTestOp<Op, S, true, true>                                                \
		}                                                                                                              \
	}
#define ORVALE_BT_SIZES(Op)                                                                                            \
	{                                                                                                                  \
		ORVALE_BT(Op, 2), ORVALE_BT(Op, 4)                                                                             \
	}

const ExecFn BitTestTable[4][2][2][2] = {ORVALE_BT_SIZES(eBt), ORVALE_BT_SIZES(eBts), ORVALE_BT_SIZES(eBtr),
										 ORVALE_BT_SIZES(eBtc)};

// BSF and BSR: ZF tells whether the source was 0, in which case the destination keeps its value.
template <bool Reverse, int S, bool Mem>
u32 BitScanOp(CGuestCpu& c, const SInstr& in)
{
	u32 v;
	if (!ReadRm<S, Mem>(c, in, v))
		return 0;
	if (v == 0)
	{
		SetFlags(c, eFlagZf, eFlagZf);
		return in.next;
	}
	SetFlags(c, 0, eFlagZf);
	// The zero case has returned above, as both builtins are undefined for 0. The value is held in
	// 32 bits, so 31 minus the leading zeros is right for words too: 0x0100 has 23 of them and
	// gives 8.
	SetR<S>(c, in.reg, Reverse ? 31 - (u32)__builtin_clz(v) : (u32)__builtin_ctz(v));
	return in.next;
}

const ExecFn BitScanTable[2][2][2] = {
	{{BitScanOp<false, 2, false>, BitScanOp<false, 2, true>}, {BitScanOp<false, 4, false>, BitScanOp<false, 4, true>}},
	{{BitScanOp<true, 2, false>, BitScanOp<true, 2, true>}, {BitScanOp<true, 4, false>, BitScanOp<true, 4, true>}}};

u32 BswapOp(CGuestCpu& c, const SInstr& in)
{
	SetR<4>(c, in.rm, __builtin_bswap32(GetR<4>(c, in.rm)));
	return in.next;
}

} // namespace

// The digit is an EShiftOp value, and count names the source of the count, not its amount: 0 for
// one, 1 for CL, 2 for the immediate. Values outside the table get ExecUndefined.
ExecFn SelectShift(u32 digit, u32 size, u32 count, bool mem)
{
	return digit < 8 && digit != eSal && count < 3 ? ShiftTable[digit][SizeIndex(size)][count][mem] : ExecUndefined;
}

ExecFn SelectDoubleShift(bool right, u32 size, bool byCl, bool mem)
{
	return DoubleShiftTable[right][size == 4][byCl][mem];
}

// The operation follows EBitOp, and a number of 4 or more gets ExecUndefined. Any size other than
// 4 selects the 16-bit handler.
ExecFn SelectBitTest(u32 op, u32 size, bool immediate, bool mem)
{
	return op < 4 ? BitTestTable[op][size == 4][immediate][mem] : ExecUndefined;
}

ExecFn SelectBitScan(bool reverse, u32 size, bool mem)
{
	return BitScanTable[reverse][size == 4][mem];
}

ExecFn SelectBswap()
{
	return BswapOp;
}
