// Moves, exchanges, LEA, CMOVcc, SETcc, the stack instructions and the one-byte instructions on flags and the
// accumulator.
#include "script/machine/ExecHelpers.h"

namespace
{

// Executes guest instructions that move data or adjust single flags, one small handler per operand
// size and operand form. A handler reads its operands from the decoded instruction, changes
// registers, memory or flags in the guest state, and returns the address of the next instruction;
// when a memory access fails it gives up early, with 0 in place of that address. The Select
// functions at the end are the way in: they index constant tables of template instances, so size
// and form are settled once, at selection, and not on each execution. Register operands are byte
// offsets into the register file, four per register.
template <int S>
u32 MovRR(CGuestCpu& c, const SInstr& in)
{
	SetR<S>(c, in.rm, GetR<S>(c, in.reg));
	return in.next;
}

// The destination register is written only after the load succeeds, so a failed load leaves it
// unchanged.
template <int S>
u32 MovRM(CGuestCpu& c, const SInstr& in)
{
	u32 v;
	if (!Load<S>(c, Ea(c, in), v))
		return 0;
	SetR<S>(c, in.reg, v);
	return in.next;
}

template <int S>
u32 MovMR(CGuestCpu& c, const SInstr& in)
{
	return Store<S>(c, Ea(c, in), GetR<S>(c, in.reg)) ? in.next : 0;
}

template <int S>
u32 MovRI(CGuestCpu& c, const SInstr& in)
{
	SetR<S>(c, in.rm, in.imm);
	return in.next;
}

template <int S>
u32 MovMI(CGuestCpu& c, const SInstr& in)
{
	return Store<S>(c, Ea(c, in), in.imm) ? in.next : 0;
}

const ExecFn MovTable[5][3] = {{MovRR<1>, MovRR<2>, MovRR<4>},
							   {MovRM<1>, MovRM<2>, MovRM<4>},
							   {MovMR<1>, MovMR<2>, MovMR<4>},
							   {MovRI<1>, MovRI<2>, MovRI<4>},
							   {MovMI<1>, MovMI<2>, MovMI<4>}};

// The source is read at its own width, From, and the destination written at width S. With Sign, a
// source byte of 0x80 going to a 16-bit register becomes 0xFF80; without it, 0x0080.
template <bool Sign, int From, int S, bool Mem>
u32 MovExtendOp(CGuestCpu& c, const SInstr& in)
{
	u32 v;
	if (!ReadRm<From, Mem>(c, in, v))
		return 0;
	SetR<S>(c, in.reg, Sign ? SignExtend<From>(v) : v);
	return in.next;
}

#define ORVALE_MOVX(Sign, From)                                                                                        \
	{                                                                                                                  \
		{MovExtendOp<Sign, From, 2, false>, MovExtendOp<Sign, From, 2, true>},                                         \
		{                                                                                                              \
			MovExtendOp<Sign, From, 4, false>, MovExtendOp<Sign, From, 4, true>                                        \
		}                                                                                                              \
	}

// Indexed by sign, source size is 2, destination size is 4, and memory source, in that order;
// SelectMovExtend relies on it.
const ExecFn MovExtendTable[2][2][2][2] = {{ORVALE_MOVX(false, 1), ORVALE_MOVX(false, 2)},
										   {ORVALE_MOVX(true, 1), ORVALE_MOVX(true, 2)}};

template <int S, bool Mem>
u32 XchgOp(CGuestCpu& c, const SInstr& in)
{
	const u32 a = GetR<S>(c, in.reg);
	if constexpr (Mem)
	{
		// One check for writing covers both the read and the write, and it comes before any
		// change, so a fault leaves register and memory as they were.
		u8* p = Access<S>(c, Ea(c, in), eGuestWrite);
		if (!p)
			return 0;
		SetR<S>(c, in.reg, LoadLe<S>(p));
		StoreLe<S>(p, a);
	}
	else
	{
		SetR<S>(c, in.reg, GetR<S>(c, in.rm));
		SetR<S>(c, in.rm, a);
	}
	return in.next;
}

const ExecFn XchgTable[3][2] = {
	{XchgOp<1, false>, XchgOp<1, true>}, {XchgOp<2, false>, XchgOp<2, true>}, {XchgOp<4, false>, XchgOp<4, true>}};

// Only the address is computed and no memory is touched, so LEA cannot fault on it. A 2-byte
// destination takes the low 16 bits.
template <int S>
u32 LeaOp(CGuestCpu& c, const SInstr& in)
{
	SetR<S>(c, in.reg, Ea(c, in));
	return in.next;
}

// The source of CMOVcc is read (and checked) whatever the condition.
template <u32 Cc, int S, bool Mem>
u32 CmovOp(CGuestCpu& c, const SInstr& in)
{
	u32 v;
	if (!ReadRm<S, Mem>(c, in, v))
		return 0;
	if (Condition<Cc>(c.eflags))
		SetR<S>(c, in.reg, v);
	return in.next;
}

template <u32 Cc, bool Mem>
u32 SetccOp(CGuestCpu& c, const SInstr& in)
{
	const u32 v = Condition<Cc>(c.eflags) ? 1 : 0;
	if constexpr (Mem)
		return Store<1>(c, Ea(c, in), v) ? in.next : 0;
	SetR<1>(c, in.rm, v);
	return in.next;
}

// The variable arguments must begin with an empty one, which supplies the comma after the
// condition number: ORVALE_CC(CmovOp, , 2, false) yields CmovOp<0, 2, false> up to CmovOp<15, 2,
// false>.
#define ORVALE_CC(F, ...)                                                                                              \
	{                                                                                                                  \
		F<0 __VA_ARGS__>, F<1 __VA_ARGS__>, F<2 __VA_ARGS__>, F<3 __VA_ARGS__>, F<4 __VA_ARGS__>, F<5 __VA_ARGS__>,    \
			F<6 __VA_ARGS__>, F<7 __VA_ARGS__>, F<8 __VA_ARGS__>, F<9 __VA_ARGS__>, F<10 __VA_ARGS__>,                 \
			F<11 __VA_ARGS__>, F<12 __VA_ARGS__>, F<13 __VA_ARGS__>, F<14 __VA_ARGS__>, F<15 __VA_ARGS__>              \
	}

const ExecFn CmovTable[2][2][16] = {
	{ORVALE_CC(CmovOp, , 2, false), ORVALE_CC(CmovOp, , 2, true)},
	{ORVALE_CC(CmovOp, , 4, false), ORVALE_CC(CmovOp, , 4, true)},
};
const ExecFn SetccTable[2][16] = {ORVALE_CC(SetccOp, , false), ORVALE_CC(SetccOp, , true)};

// The register is read before Push moves ESP, so PUSH ESP stores the old value.
template <int S>
u32 PushReg(CGuestCpu& c, const SInstr& in)
{
	return Push<S>(c, GetR<S>(c, in.rm)) ? in.next : 0;
}

template <int S>
u32 PushMem(CGuestCpu& c, const SInstr& in)
{
	u32 v;
	if (!Load<S>(c, Ea(c, in), v))
		return 0;
	return Push<S>(c, v) ? in.next : 0;
}

template <int S>
u32 PushImm(CGuestCpu& c, const SInstr& in)
{
	return Push<S>(c, in.imm) ? in.next : 0;
}

template <int S>
u32 PopReg(CGuestCpu& c, const SInstr& in)
{
	u32 v;
	if (!Pop<S>(c, v))
		return 0;
	// Written after Pop has advanced ESP, so POP ESP ends with the popped value.
	SetR<S>(c, in.rm, v);
	return in.next;
}

// POP to memory computes its address after ESP has moved past the popped value.
template <int S>
u32 PopMem(CGuestCpu& c, const SInstr& in)
{
	u32 v;
	if (!Pop<S>(c, v))
		return 0;
	if (Store<S>(c, Ea(c, in), v))
		return in.next;
	// Takes back the step made by Pop, so a failed store leaves ESP where the instruction found
	// it.
	c.r[eEsp] -= S;
	return 0;
}

template <int S>
u32 PushaOp(CGuestCpu& c, const SInstr& in)
{
	const u32 esp = c.r[eEsp];
	// The whole block of eight slots is checked first; otherwise a fault midway would leave ESP
	// moved and some registers already pushed.
	if (!c.memory->Translate(esp - 8 * S, 8 * S, eGuestWrite))
		return BadAccess(c, esp - 8 * S, 8 * S, eGuestWrite);
	for (u32 i = 0; i < 8; i++)
	{
		// Push changes ESP on each pass, so that slot gets the value saved at entry.
		const u32 v = i == eEsp ? esp : c.r[i];
		if (!Push<S>(c, v))
			return 0;
	}
	return in.next;
}

template <int S>
u32 PopaOp(CGuestCpu& c, const SInstr& in)
{
	const u32 esp = c.r[eEsp];
	if (!c.memory->Translate(esp, 8 * S, eGuestRead))
		return BadAccess(c, esp, 8 * S, eGuestRead);
	// Runs from 7 down to 0, the reverse of PushaOp, because the register pushed last lies at the
	// lowest address.
	for (u32 i = 8; i-- > 0;)
	{
		u32 v;
		if (!Pop<S>(c, v))
			return 0;
		// The saved ESP is popped but dropped; writing it would derail the pops that follow.
		if (i != eEsp)
			SetR<S>(c, i * 4, v);
	}
	return in.next;
}

template <int S>
u32 PushfOp(CGuestCpu& c, const SInstr& in)
{
	return Push<S>(c, c.GetEflags()) ? in.next : 0;
}

// POPF changes only the flags that user code may change and that the machine keeps.
template <int S>
u32 PopfOp(CGuestCpu& c, const SInstr& in)
{
	u32 v;
	if (!Pop<S>(c, v))
		return 0;
	c.eflags = v & (eFlagsArith | eFlagDf);
	return in.next;
}

u32 LahfOp(CGuestCpu& c, const SInstr& in)
{
	// Offset 1 is AH. Bit 1 of the flags image always reads as 1, so with just ZF and CF set AH
	// becomes 0x43.
	SetR<1>(c, 1, (c.eflags & (eFlagSf | eFlagZf | eFlagAf | eFlagPf | eFlagCf)) | 2);
	return in.next;
}

u32 CbwOp(CGuestCpu& c, const SInstr& in)
{
	SetR<2>(c, 0, SignExtend<1>(GetR<1>(c, 0)));
	return in.next;
}

u32 CwdeOp(CGuestCpu& c, const SInstr& in)
{
	c.r[eEax] = SignExtend<2>(GetR<2>(c, 0));
	return in.next;
}

u32 CwdOp(CGuestCpu& c, const SInstr& in)
{
	SetR<2>(c, eEdx * 4, (GetR<2>(c, 0) & 0x8000) ? 0xFFFF : 0);
	return in.next;
}

u32 CdqOp(CGuestCpu& c, const SInstr& in)
{
	// The arithmetic shift copies the sign bit everywhere: EDX becomes 0xFFFFFFFF for a negative
	// EAX and 0 otherwise.
	c.r[eEdx] = (u32)((i32)c.r[eEax] >> 31);
	return in.next;
}

// Clears, then sets, then toggles the given masks; the table uses one mask per instance, and flags
// outside it keep their values.
template <u32 Clear, u32 Set, u32 Toggle>
u32 FlagOp(CGuestCpu& c, const SInstr& in)
{
	c.eflags = ((c.eflags & ~Clear) | Set) ^ Toggle;
	return in.next;
}

u32 NopOp(CGuestCpu&, const SInstr& in)
{
	return in.next;
}

u32 XlatOp(CGuestCpu& c, const SInstr& in)
{
	u32 v;
	if (!Load<1>(c, c.r[eEbx] + GetR<1>(c, 0), v))
		return 0;
	SetR<1>(c, 0, v);
	return in.next;
}

// Indexed directly by EMiscOp, so the entries must stay in the order of that enum.
const ExecFn MiscTable[eMiscCount] = {
	PushaOp<2>,
	PushaOp<4>,
	PopaOp<2>,
	PopaOp<4>,
	PushfOp<2>,
	PushfOp<4>,
	PopfOp<2>,
	PopfOp<4>,
	LahfOp,
	CbwOp,
	CwdeOp,
	CwdOp,
	CdqOp,
	FlagOp<eFlagCf, 0, 0>,
	FlagOp<0, eFlagCf, 0>,
	FlagOp<0, 0, eFlagCf>,
	FlagOp<eFlagDf, 0, 0>,
	FlagOp<0, eFlagDf, 0>,
	NopOp,
	XlatOp,
	NopOp,
};

} // namespace

// The form is used as a row number without a check, so it must be below 5 and follow the row order
// of MovTable.
ExecFn SelectMov(u32 size, EOperandForm form)
{
	return MovTable[form][SizeIndex(size)];
}

ExecFn SelectMovExtend(bool sign, u32 sourceSize, u32 size, bool mem)
{
	return MovExtendTable[sign][sourceSize == 2][size == 4][mem];
}

ExecFn SelectXchg(u32 size, bool mem)
{
	return XchgTable[SizeIndex(size)][mem];
}

ExecFn SelectLea(u32 size)
{
	return size == 2 ? LeaOp<2> : LeaOp<4>;
}

ExecFn SelectCmov(u32 cc, u32 size, bool mem)
{
	return CmovTable[size == 4][mem][cc & 15];
}

ExecFn SelectSetcc(u32 cc, bool mem)
{
	return SetccTable[mem][cc & 15];
}

// Kind 0 pushes a register, 1 memory and 2 an immediate; anything higher gets ExecUndefined. A
// size other than 4 selects the 16-bit handler.
ExecFn SelectPush(u32 size, u32 kind)
{
	static const ExecFn table[3][2] = {{PushReg<2>, PushReg<4>}, {PushMem<2>, PushMem<4>}, {PushImm<2>, PushImm<4>}};
	return kind < 3 ? table[kind][size == 4] : ExecUndefined;
}

ExecFn SelectPop(u32 size, bool mem)
{
	static const ExecFn table[2][2] = {{PopReg<2>, PopReg<4>}, {PopMem<2>, PopMem<4>}};
	return table[mem][size == 4];
}

ExecFn SelectMisc(EMiscOp op)
{
	return op < eMiscCount ? MiscTable[op] : ExecUndefined;
}
