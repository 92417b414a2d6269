// MMX instructions: moves, packed arithmetic with and without saturation, comparisons, packing and unpacking,
// logic and shifts on the eight 64-bit MMX registers.
#include "script/machine/ExecHelpers.h"

#include <algorithm>
#include <limits>
#include <type_traits>

namespace
{

/** The 64-bit value as lanes of T. */
template <typename T>
struct SLanes
{
	// 8 lanes for bytes, 4 for words, 2 for dwords and 1 for u64.
	static constexpr u32 Count = 8 / sizeof(T);
	T v[Count];

	// Copying the bytes avoids aliasing trouble. On a little-endian host lane 0 holds the lowest
	// bits, the order that Pack and Unpack count on.
	explicit SLanes(u64 x) { std::memcpy(v, &x, 8); }
	// Leaves the lanes uninitialized, so whoever uses it must fill every lane before Get.
	SLanes() = default;
	u64 Get() const
	{
		u64 x;
		std::memcpy(&x, v, 8);
		return x;
	}
};

// Combines lane i of a with lane i of b through f. The cast back to T makes plain arithmetic wrap,
// so the bytes 0xFF + 1 give 0, and turns a comparison's -1 into a lane of all ones. Saturating
// operations must therefore clamp inside f.
template <typename T, typename F>
inline u64 LaneWise(u64 a, u64 b, F f)
{
	SLanes<T> x(a);
	const SLanes<T> y(b);
	for (u32 i = 0; i < SLanes<T>::Count; i++)
		x.v[i] = (T)f(x.v[i], y.v[i]);
	return x.Get();
}

// Clamps while the value is still 32 bits wide, before the narrowing cast could wrap it: 200
// becomes 127 for i8, and -5 becomes 0 for u8.
template <typename T>
inline T Saturate(i32 v)
{
	return (T)std::clamp<i32>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
}

/** Packs the lanes of a then b (From) into lanes of To with saturation. */
template <typename From, typename To>
inline u64 Pack(u64 a, u64 b)
{
	const SLanes<From> x(a);
	const SLanes<From> y(b);
	SLanes<To> r;
	// To has twice as many lanes as From, so a fills the lower N and b the upper N. The source
	// lanes are signed even when To is unsigned: packing words to u8 turns 256 into 255 and -1
	// into 0.
	constexpr u32 N = SLanes<From>::Count;
	for (u32 i = 0; i < N; i++)
	{
		r.v[i] = Saturate<To>(x.v[i]);
		r.v[i + N] = Saturate<To>(y.v[i]);
	}
	return r.Get();
}

/** Interleaves the low (High false) or high halves of a and b, lane by lane, a first. */
template <typename T, bool High>
inline u64 Unpack(u64 a, u64 b)
{
	const SLanes<T> x(a);
	const SLanes<T> y(b);
	SLanes<T> r;
	// With words the low form gives a0 b0 a1 b1 and the high form a2 b2 a3 b3, starting from the
	// lowest lane.
	constexpr u32 Half = SLanes<T>::Count / 2;
	for (u32 i = 0; i < Half; i++)
	{
		r.v[2 * i] = x.v[i + (High ? Half : 0)];
		r.v[2 * i + 1] = y.v[i + (High ? Half : 0)];
	}
	return r.Get();
}

/** Logical (Arith false) or arithmetic shift of every lane of T by count. */
template <typename T, bool Left, bool Arith>
inline u64 ShiftLanes(u64 a, u64 count)
{
	// The count is compared at its full 64 bits, because C++ leaves a shift by the type's width or
	// more undefined. A logical shift by that much clears the lane.
	constexpr u32 Bits = 8 * sizeof(T);
	SLanes<T> x(a);
	for (u32 i = 0; i < SLanes<T>::Count; i++)
	{
		if constexpr (Arith)
		{
			typedef std::make_signed_t<T> S;
			// T is unsigned, so the lane is made signed for the sign bit to be copied in. Counts
			// past the lane stop at Bits - 1, which leaves only sign bits: the word 0x8000 shifted
			// by 20 becomes 0xFFFF.
			x.v[i] = (T)((S)x.v[i] >> (count >= Bits ? Bits - 1 : count));
		}
		else if (count >= Bits)
			x.v[i] = 0;
		else
			x.v[i] = Left ? (T)(x.v[i] << count) : (T)(x.v[i] >> count);
	}
	return x.Get();
}

/** The result of the mm, mm/m instruction 0F Op on a (destination) and b (source). */
template <u32 Op>
inline u64 MmxValue(u64 a, u64 b)
{
	// The opcode picks its branch at compile time, so each handler holds just its own operation.
	// Operand order matters for packing, unpacking, subtraction, the greater-than comparisons and
	// 0xDF, which inverts a and not b. The shifts take all 64 bits of b as one count for every
	// lane. 0xD5 keeps the low and 0xE5 the high word of the same signed product: 0x0100 * 0x0100
	// = 0x10000 gives 0 and 1.
	if constexpr (Op == 0x60)
		return Unpack<u8, false>(a, b);
	else if constexpr (Op == 0x61)
		return Unpack<u16, false>(a, b);
	else if constexpr (Op == 0x62)
		return Unpack<u32, false>(a, b);
	else if constexpr (Op == 0x63)
		return Pack<i16, i8>(a, b);
	else if constexpr (Op == 0x64)
		return LaneWise<i8>(a, b, [](i8 x, i8 y) { return x > y ? -1 : 0; });
	else if constexpr (Op == 0x65)
		return LaneWise<i16>(a, b, [](i16 x, i16 y) { return x > y ? -1 : 0; });
	else if constexpr (Op == 0x66)
		return LaneWise<i32>(a, b, [](i32 x, i32 y) { return x > y ? -1 : 0; });
	else if constexpr (Op == 0x67)
		return Pack<i16, u8>(a, b);
	else if constexpr (Op == 0x68)
		return Unpack<u8, true>(a, b);
	else if constexpr (Op == 0x69)
		return Unpack<u16, true>(a, b);
	else if constexpr (Op == 0x6A)
		return Unpack<u32, true>(a, b);
	else if constexpr (Op == 0x6B)
		return Pack<i32, i16>(a, b);
	else if constexpr (Op == 0x74)
		return LaneWise<u8>(a, b, [](u8 x, u8 y) { return x == y ? 0xFF : 0; });
	else if constexpr (Op == 0x75)
		return LaneWise<u16>(a, b, [](u16 x, u16 y) { return x == y ? 0xFFFF : 0; });
	else if constexpr (Op == 0x76)
		return LaneWise<u32>(a, b, [](u32 x, u32 y) { return x == y ? 0xFFFFFFFFu : 0; });
	else if constexpr (Op == 0xD1)
		return ShiftLanes<u16, false, false>(a, b);
	else if constexpr (Op == 0xD2)
		return ShiftLanes<u32, false, false>(a, b);
	else if constexpr (Op == 0xD3)
		return ShiftLanes<u64, false, false>(a, b);
	else if constexpr (Op == 0xD5)
		return LaneWise<i16>(a, b, [](i16 x, i16 y) { return (i32)x * y; });
	else if constexpr (Op == 0xD8)
		return LaneWise<u8>(a, b, [](u8 x, u8 y) { return x > y ? x - y : 0; });
	else if constexpr (Op == 0xD9)
		return LaneWise<u16>(a, b, [](u16 x, u16 y) { return x > y ? x - y : 0; });
	else if constexpr (Op == 0xDB)
		return a & b;
	else if constexpr (Op == 0xDC)
		return LaneWise<u8>(a, b, [](u8 x, u8 y) { return std::min(x + y, 0xFF); });
	else if constexpr (Op == 0xDD)
		return LaneWise<u16>(a, b, [](u16 x, u16 y) { return std::min(x + y, 0xFFFF); });
	else if constexpr (Op == 0xDF)
		return ~a & b;
	else if constexpr (Op == 0xE1)
		return ShiftLanes<u16, false, true>(a, b);
	else if constexpr (Op == 0xE2)
		return ShiftLanes<u32, false, true>(a, b);
	else if constexpr (Op == 0xE5)
		return LaneWise<i16>(a, b, [](i16 x, i16 y) { return ((i32)x * y) >> 16; });
	else if constexpr (Op == 0xE8)
		return LaneWise<i8>(a, b, [](i8 x, i8 y) { return Saturate<i8>(x - y); });
	else if constexpr (Op == 0xE9)
		return LaneWise<i16>(a, b, [](i16 x, i16 y) { return Saturate<i16>(x - y); });
	else if constexpr (Op == 0xEB)
		return a | b;
	else if constexpr (Op == 0xEC)
		return LaneWise<i8>(a, b, [](i8 x, i8 y) { return Saturate<i8>(x + y); });
	else if constexpr (Op == 0xED)
		return LaneWise<i16>(a, b, [](i16 x, i16 y) { return Saturate<i16>(x + y); });
	else if constexpr (Op == 0xEF)
		return a ^ b;
	else if constexpr (Op == 0xF1)
		return ShiftLanes<u16, true, false>(a, b);
	else if constexpr (Op == 0xF2)
		return ShiftLanes<u32, true, false>(a, b);
	else if constexpr (Op == 0xF3)
		return ShiftLanes<u64, true, false>(a, b);
	else if constexpr (Op == 0xF5)
	{
		// Multiplies signed words and adds neighbouring products into dwords: the low pairs (1, 2)
		// and (3, 4) give 1 * 3 + 2 * 4 = 11. The additions are done in u32, where wrapping is
		// defined.
		const SLanes<i16> x(a);
		const SLanes<i16> y(b);
		SLanes<u32> r;
		// Both products of the pair 0x8000 × 0x8000 add up to 0x80000000, which wraps as on the processor.
		r.v[0] = (u32)((i32)x.v[0] * y.v[0]) + (u32)((i32)x.v[1] * y.v[1]);
		r.v[1] = (u32)((i32)x.v[2] * y.v[2]) + (u32)((i32)x.v[3] * y.v[3]);
		return r.Get();
	}
	else if constexpr (Op == 0xF8)
		return LaneWise<u8>(a, b, [](u8 x, u8 y) { return x - y; });
	else if constexpr (Op == 0xF9)
		return LaneWise<u16>(a, b, [](u16 x, u16 y) { return x - y; });
	else if constexpr (Op == 0xFA)
		return LaneWise<u32>(a, b, [](u32 x, u32 y) { return x - y; });
	else if constexpr (Op == 0xFC)
		return LaneWise<u8>(a, b, [](u8 x, u8 y) { return x + y; });
	else if constexpr (Op == 0xFD)
		return LaneWise<u16>(a, b, [](u16 x, u16 y) { return x + y; });
	else
	{
		// Stops the build for an opcode without a branch, which would otherwise silently become a
		// dword addition.
		static_assert(Op == 0xFE);
		return LaneWise<u32>(a, b, [](u32 x, u32 y) { return x + y; });
	}
}

// The generic Load passes values as u32, so eight bytes need their own path. On failure the fault
// is recorded and v is left unset.
inline bool Load64(CGuestCpu& c, u32 address, u64& v)
{
	const u8* p = c.memory->Translate(address, 8, eGuestRead);
	if (!p)
	{
		BadAccess(c, address, 8, eGuestRead);
		return false;
	}
	std::memcpy(&v, p, 8);
	return true;
}

// The low unpacks read only 32 bits from memory.
template <u32 Op, bool Mem>
u32 MmxOp(CGuestCpu& c, const SInstr& in)
{
	u64 b;
	if constexpr (Mem)
	{
		// A low unpack uses only the lower half of b. Reading eight bytes could fault on an
		// operand whose first four are accessible but whose next four are not.
		if constexpr (Op >= 0x60 && Op <= 0x62)
		{
			u32 low;
			if (!Load<4>(c, Ea(c, in), low))
				return 0;
			b = low;
		}
		else if (!Load64(c, Ea(c, in), b))
			return 0;
	}
	else
		b = c.mm[in.rm];
	// The destination register is also the first operand. It is written only after the source was
	// read, so a fault leaves it unchanged.
	c.mm[in.reg] = MmxValue<Op>(c.mm[in.reg], b);
	return in.next;
}

template <u32 Op>
u32 MmxShiftImmediateOp(CGuestCpu& c, const SInstr& in)
{
	// In this form rm names the register that is shifted, and the count comes from the immediate
	// instead of a second register.
	c.mm[in.rm] = MmxValue<Op>(c.mm[in.rm], in.imm8);
	return in.next;
}

template <bool Mem>
u32 MovdToMmx(CGuestCpu& c, const SInstr& in)
{
	u32 v;
	if (!ReadRm<4, Mem>(c, in, v))
		return 0;
	// Assigning the 32-bit value to the 64-bit register clears its upper half.
	c.mm[in.reg] = v;
	return in.next;
}

template <bool Mem>
u32 MovdFromMmx(CGuestCpu& c, const SInstr& in)
{
	// Only the low half of the MMX register is moved; the register itself does not change.
	const u32 v = (u32)c.mm[in.reg];
	if constexpr (Mem)
		return Store<4>(c, Ea(c, in), v) ? in.next : 0;
	SetR<4>(c, in.rm, v);
	return in.next;
}

template <bool Mem>
u32 MovqLoad(CGuestCpu& c, const SInstr& in)
{
	u64 v;
	if constexpr (Mem)
	{
		if (!Load64(c, Ea(c, in), v))
			return 0;
	}
	else
		v = c.mm[in.rm];
	c.mm[in.reg] = v;
	return in.next;
}

template <bool Mem>
u32 MovqStore(CGuestCpu& c, const SInstr& in)
{
	if constexpr (Mem)
	{
		u8* p = c.memory->Translate(Ea(c, in), 8, eGuestWrite);
		// BadAccess answers 0, which passes on as the handler's sign of a fault.
		if (!p)
			return BadAccess(c, Ea(c, in), 8, eGuestWrite);
		std::memcpy(p, &c.mm[in.reg], 8);
	}
	else
		c.mm[in.rm] = c.mm[in.reg];
	return in.next;
}

struct SMmxEntry
{
	u8 opcode;
	ExecFn reg;
	ExecFn mem;
};

// Uses the opcode both as the search key and as the template argument, so a table entry cannot
// point to another opcode's handler.
#define ORVALE_MMX(op)                                                                                                 \
	{                                                                                                                  \
		op, MmxOp<op, false>, MmxOp<op, true>                                                                          \
	}

// SelectMmx searches by opcode, so the order is free. A new entry also needs a branch in MmxValue,
// or the static_assert there fails.
const SMmxEntry MmxEntries[] = {
	ORVALE_MMX(0x60), ORVALE_MMX(0x61), ORVALE_MMX(0x62), ORVALE_MMX(0x63), ORVALE_MMX(0x64), ORVALE_MMX(0x65),
	ORVALE_MMX(0x66), ORVALE_MMX(0x67), ORVALE_MMX(0x68), ORVALE_MMX(0x69), ORVALE_MMX(0x6A), ORVALE_MMX(0x6B),
	ORVALE_MMX(0x74), ORVALE_MMX(0x75), ORVALE_MMX(0x76), ORVALE_MMX(0xD1), ORVALE_MMX(0xD2), ORVALE_MMX(0xD3),
	ORVALE_MMX(0xD5), ORVALE_MMX(0xD8), ORVALE_MMX(0xD9), ORVALE_MMX(0xDB), ORVALE_MMX(0xDC), ORVALE_MMX(0xDD),
	ORVALE_MMX(0xDF), ORVALE_MMX(0xE1), ORVALE_MMX(0xE2), ORVALE_MMX(0xE5), ORVALE_MMX(0xE8), ORVALE_MMX(0xE9),
	ORVALE_MMX(0xEB), ORVALE_MMX(0xEC), ORVALE_MMX(0xED), ORVALE_MMX(0xEF), ORVALE_MMX(0xF1), ORVALE_MMX(0xF2),
	ORVALE_MMX(0xF3), ORVALE_MMX(0xF5), ORVALE_MMX(0xF8), ORVALE_MMX(0xF9), ORVALE_MMX(0xFA), ORVALE_MMX(0xFC),
	ORVALE_MMX(0xFD), ORVALE_MMX(0xFE)};

} // namespace

// Answers null for an opcode that is not in the table, so the caller must test the result before
// using it as a handler.
ExecFn SelectMmx(u8 opcode, bool mem)
{
	for (const SMmxEntry& e : MmxEntries)
		if (e.opcode == opcode)
			return mem ? e.mem : e.reg;
	return nullptr;
}

ExecFn SelectMmxShiftImmediate(u8 opcode, u32 digit)
{
	// Group opcode and digit name the same operation as the register form: 71 /2 = D1, 71 /4 = E1, 71 /6 = F1 …
	switch (opcode * 8 + digit)
	{
	// The digit must be below 8 to keep the combined keys distinct: 0x71 with digit 10 would give
	// the same number as 0x72 with digit 2.
	case 0x71 * 8 + 2:
		return MmxShiftImmediateOp<0xD1>;
	case 0x72 * 8 + 2:
		return MmxShiftImmediateOp<0xD2>;
	case 0x73 * 8 + 2:
		return MmxShiftImmediateOp<0xD3>;
	case 0x71 * 8 + 4:
		return MmxShiftImmediateOp<0xE1>;
	case 0x72 * 8 + 4:
		return MmxShiftImmediateOp<0xE2>;
	case 0x71 * 8 + 6:
		return MmxShiftImmediateOp<0xF1>;
	case 0x72 * 8 + 6:
		return MmxShiftImmediateOp<0xF2>;
	case 0x73 * 8 + 6:
		return MmxShiftImmediateOp<0xF3>;
	// Other pairs answer null. That includes 0x73 with digit 4, as there is no arithmetic right
	// shift of the whole 64-bit value here.
	default:
		return nullptr;
	}
}

// toMmx gives the direction: true writes the MMX register in the reg field, false writes the r/m
// operand from it.
ExecFn SelectMovd(bool toMmx, bool mem)
{
	if (toMmx)
		return mem ? MovdToMmx<true> : MovdToMmx<false>;
	return mem ? MovdFromMmx<true> : MovdFromMmx<false>;
}

// Between two registers both directions exist: load copies rm to reg, store copies reg to rm.
ExecFn SelectMovq(bool load, bool mem)
{
	if (load)
		return mem ? MovqLoad<true> : MovqLoad<false>;
	return mem ? MovqStore<true> : MovqStore<false>;
}
