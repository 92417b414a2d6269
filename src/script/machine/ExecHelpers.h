/** @file
 * Inline helpers of the interpreter's instruction groups: operand access, effective addresses, flag computation
 * (internal to the machine).
 */
#pragma once

#include "platform/Types.h"
#include "script/machine/GuestCpu.h"
#include "script/machine/GuestMemory.h"
#include "script/machine/Instruction.h"

#include <array>
#include <cstring>

/** Width traits of an operand of S bytes. */
template <int S>
struct W
{
	static constexpr u32 Bits = 8 * S;
	static constexpr u32 Mask = S == 4 ? 0xFFFFFFFFu : (1u << (8 * S)) - 1;
	static constexpr u32 Sign = 1u << (8 * S - 1);
};

/** Bytes of n little-endian at p, zero-extended. */
template <int S>
inline u32 LoadLe(const u8* p)
{
	if constexpr (S == 1)
		return *p;
	else if constexpr (S == 2)
	{
		u16 v;
		std::memcpy(&v, p, 2);
		return v;
	}
	else
	{
		u32 v;
		std::memcpy(&v, p, 4);
		return v;
	}
}

template <int S>
inline void StoreLe(u8* p, u32 v)
{
	if constexpr (S == 1)
		*p = (u8)v;
	else if constexpr (S == 2)
	{
		const u16 w = (u16)v;
		std::memcpy(p, &w, 2);
	}
	else
		std::memcpy(p, &v, 4);
}

/** Register operand at byte offset off of the register file. */
template <int S>
inline u32 GetR(const CGuestCpu& c, u8 off)
{
	return LoadLe<S>(reinterpret_cast<const u8*>(c.r) + off);
}

template <int S>
inline void SetR(CGuestCpu& c, u8 off, u32 v)
{
	StoreLe<S>(reinterpret_cast<u8*>(c.r) + off, v);
}

/** Effective address of the memory operand. */
inline u32 Ea(const CGuestCpu& c, const SInstr& in)
{
	return in.disp + c.r[in.base] + (c.r[in.index] << in.scale);
}

/** Records a bad access of size bytes at a, at the first of them that cannot be accessed; answers 0. */
inline u32 BadAccess(CGuestCpu& c, u32 a, u32 size, u32 need)
{
	return c.Fault(eFaultBadAccess, c.memory->FirstInaccessible(a, size, need));
}

/** Host address of S bytes at a for the access need, or null after recording a bad access. */
template <int S>
inline u8* Access(CGuestCpu& c, u32 a, u32 need)
{
	u8* p = c.memory->Translate(a, S, need);
	if (!p)
		BadAccess(c, a, S, need);
	return p;
}

template <int S>
inline bool Load(CGuestCpu& c, u32 a, u32& v)
{
	const u8* p = Access<S>(c, a, eGuestRead);
	if (!p)
		return false;
	v = LoadLe<S>(p);
	return true;
}

/** Reads the S-byte r/m operand: memory at the effective address with Mem, else the rm register. */
template <int S, bool Mem>
inline bool ReadRm(CGuestCpu& c, const SInstr& in, u32& v)
{
	if constexpr (Mem)
		return Load<S>(c, Ea(c, in), v);
	v = GetR<S>(c, in.rm);
	return true;
}

template <int S>
inline bool Store(CGuestCpu& c, u32 a, u32 v)
{
	u8* p = Access<S>(c, a, eGuestWrite);
	if (!p)
		return false;
	StoreLe<S>(p, v);
	return true;
}

/** Pushes S bytes; false after recording the fault. ESP changes only when the store succeeds. */
template <int S>
inline bool Push(CGuestCpu& c, u32 v)
{
	const u32 esp = c.r[eEsp] - S;
	if (!Store<S>(c, esp, v))
		return false;
	c.r[eEsp] = esp;
	return true;
}

template <int S>
inline bool Pop(CGuestCpu& c, u32& v)
{
	if (!Load<S>(c, c.r[eEsp], v))
		return false;
	c.r[eEsp] += S;
	return true;
}

/** eFlagPf for an even number of set bits in a byte. */
extern const std::array<u8, 256> ParityFlags;

/** PF, ZF and SF of a result of S bytes. */
template <int S>
inline u32 SzpFlags(u32 r)
{
	r &= W<S>::Mask;
	return ParityFlags[r & 0xFF] | (r == 0 ? eFlagZf : 0) | ((r >> (W<S>::Bits - 8)) & 0x80);
}

/** OF from the sign bit of x. */
template <int S>
inline u32 OfFromSign(u32 x)
{
	return ((x >> (W<S>::Bits - 1)) & 1) << 11;
}

/** Flags of r = a + b + carry (a, b, r masked to S bytes); cf is the carry out (0 or 1). */
template <int S>
inline u32 AddFlags(u32 a, u32 b, u32 r, u32 cf)
{
	return SzpFlags<S>(r) | cf | ((a ^ b ^ r) & eFlagAf) | OfFromSign<S>((a ^ r) & (b ^ r));
}

/** Flags of r = a - b - borrow; cf is the borrow (0 or 1). */
template <int S>
inline u32 SubFlags(u32 a, u32 b, u32 r, u32 cf)
{
	return SzpFlags<S>(r) | cf | ((a ^ b ^ r) & eFlagAf) | OfFromSign<S>((a ^ b) & (a ^ r));
}

/** Replaces the arithmetic flags in mask with f. */
inline void SetFlags(CGuestCpu& c, u32 f, u32 mask = eFlagsArith)
{
	c.eflags = (c.eflags & ~mask) | (f & mask);
}

/** Condition code cc (0 O, 1 NO, 2 B, 3 AE, 4 E, 5 NE, 6 BE, 7 A, 8 S, 9 NS, 10 P, 11 NP, 12 L, 13 GE, 14 LE, 15 G). */
template <u32 Cc>
inline bool Condition(u32 f)
{
	bool v;
	switch (Cc >> 1)
	{
	case 0:
		v = f & eFlagOf;
		break;
	case 1:
		v = f & eFlagCf;
		break;
	case 2:
		v = f & eFlagZf;
		break;
	case 3:
		v = f & (eFlagCf | eFlagZf);
		break;
	case 4:
		v = f & eFlagSf;
		break;
	case 5:
		v = f & eFlagPf;
		break;
	case 6:
		v = ((f >> 7) ^ (f >> 11)) & 1;
		break;
	default:
		v = (f & eFlagZf) || (((f >> 7) ^ (f >> 11)) & 1);
		break;
	}
	return (Cc & 1) ? !v : v;
}

/** Sign-extends the low S bytes of v. */
template <int S>
inline u32 SignExtend(u32 v)
{
	if constexpr (S == 1)
		return (u32)(i32)(i8)v;
	else if constexpr (S == 2)
		return (u32)(i32)(i16)v;
	else
		return v;
}

/** Maps a size in bytes to 0, 1, 2. */
inline u32 SizeIndex(u32 size)
{
	return size == 1 ? 0 : size == 2 ? 1 : 2;
}
