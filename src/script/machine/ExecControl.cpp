// Jumps, calls, returns, loops, ENTER and LEAVE, and the handlers of instructions that fault. With the 66 prefix a
// branch runs with a 16-bit operand size, as on the processor: its target is cut to 16 bits (the decoder already
// did it for relative targets) and CALL and RET move 16-bit return addresses.
#include "script/machine/ExecHelpers.h"

namespace
{

template <u32 Cc>
u32 JccOp(CGuestCpu& c, const SInstr& in)
{
	return Condition<Cc>(c.eflags) ? in.disp : in.next;
}

const ExecFn JccTable[16] = {JccOp<0>, JccOp<1>, JccOp<2>,  JccOp<3>,  JccOp<4>,  JccOp<5>,  JccOp<6>,  JccOp<7>,
							 JccOp<8>, JccOp<9>, JccOp<10>, JccOp<11>, JccOp<12>, JccOp<13>, JccOp<14>, JccOp<15>};

/** Target of an indirect branch: the r/m operand (zero-extended from 16 bits for size 2); false on a fault. */
template <int S, u32 Kind>
inline bool Target(CGuestCpu& c, const SInstr& in, u32& target)
{
	if constexpr (Kind == 0)
		target = in.disp;
	else if constexpr (Kind == 1)
		target = GetR<S>(c, in.rm);
	else
		return Load<S>(c, Ea(c, in), target);
	return true;
}

template <int S, u32 Kind>
u32 JmpOp(CGuestCpu& c, const SInstr& in)
{
	u32 target;
	return Target<S, Kind>(c, in, target) ? target : 0;
}

template <int S, u32 Kind>
u32 CallOp(CGuestCpu& c, const SInstr& in)
{
	u32 target;
	if (!Target<S, Kind>(c, in, target))
		return 0;
	return Push<S>(c, in.next & W<S>::Mask) ? target : 0;
}

template <int S, bool Imm>
u32 RetOp(CGuestCpu& c, const SInstr& in)
{
	u32 target;
	if (!Pop<S>(c, target))
		return 0;
	if constexpr (Imm)
		c.r[eEsp] += in.imm;
	return target;
}

u32 LoopneOp(CGuestCpu& c, const SInstr& in)
{
	return --c.r[eEcx] != 0 && !(c.eflags & eFlagZf) ? in.disp : in.next;
}

u32 LoopeOp(CGuestCpu& c, const SInstr& in)
{
	return --c.r[eEcx] != 0 && (c.eflags & eFlagZf) ? in.disp : in.next;
}

u32 LoopOp(CGuestCpu& c, const SInstr& in)
{
	return --c.r[eEcx] != 0 ? in.disp : in.next;
}

u32 JecxzOp(CGuestCpu& c, const SInstr& in)
{
	return c.r[eEcx] == 0 ? in.disp : in.next;
}

// ENTER with the stack of 32-bit addresses: EBP moves by the operand size while the outer frame pointers are
// copied; with a 16-bit operand size only BP takes the new frame pointer.
template <int S>
u32 EnterOp(CGuestCpu& c, const SInstr& in)
{
	const u32 level = in.imm8 & 31;
	if (!Push<S>(c, c.r[eEbp]))
		return 0;
	const u32 frame = c.r[eEsp];
	if (level > 0)
	{
		u32 ebp = c.r[eEbp];
		for (u32 i = 1; i < level; i++)
		{
			ebp -= S;
			u32 v;
			if (!Load<S>(c, ebp, v) || !Push<S>(c, v))
				return 0;
		}
		c.r[eEbp] = ebp;
		if (!Push<S>(c, frame))
			return 0;
	}
	SetR<S>(c, eEbp * 4, frame);
	c.r[eEsp] -= in.imm & 0xFFFF;
	return in.next;
}

template <int S>
u32 LeaveOp(CGuestCpu& c, const SInstr& in)
{
	const u32 oldEsp = c.r[eEsp];
	c.r[eEsp] = c.r[eEbp];
	u32 v;
	if (!Pop<S>(c, v))
	{
		c.r[eEsp] = oldEsp;
		return 0;
	}
	SetR<S>(c, eEbp * 4, v);
	return in.next;
}

} // namespace

u32 ExecUndefined(CGuestCpu& c, const SInstr&)
{
	return c.Fault(eFaultUndefinedInstruction);
}

u32 ExecForbidden(CGuestCpu& c, const SInstr&)
{
	return c.Fault(eFaultForbiddenInstruction);
}

ExecFn SelectJcc(u32 cc)
{
	return JccTable[cc & 15];
}

ExecFn SelectJmp(u32 size, u32 kind)
{
	static const ExecFn table[2][3] = {{JmpOp<2, 0>, JmpOp<2, 1>, JmpOp<2, 2>},
									   {JmpOp<4, 0>, JmpOp<4, 1>, JmpOp<4, 2>}};
	return kind < 3 ? table[size == 4][kind] : ExecUndefined;
}

ExecFn SelectCall(u32 size, u32 kind)
{
	static const ExecFn table[2][3] = {{CallOp<2, 0>, CallOp<2, 1>, CallOp<2, 2>},
									   {CallOp<4, 0>, CallOp<4, 1>, CallOp<4, 2>}};
	return kind < 3 ? table[size == 4][kind] : ExecUndefined;
}

ExecFn SelectRet(u32 size, bool immediate)
{
	static const ExecFn table[2][2] = {{RetOp<2, false>, RetOp<2, true>}, {RetOp<4, false>, RetOp<4, true>}};
	return table[size == 4][immediate];
}

ExecFn SelectLoop(u32 which)
{
	static const ExecFn table[4] = {LoopneOp, LoopeOp, LoopOp, JecxzOp};
	return which < 4 ? table[which] : ExecUndefined;
}

ExecFn SelectEnter(u32 size)
{
	return size == 4 ? EnterOp<4> : EnterOp<2>;
}

ExecFn SelectLeave(u32 size)
{
	return size == 4 ? LeaveOp<4> : LeaveOp<2>;
}
