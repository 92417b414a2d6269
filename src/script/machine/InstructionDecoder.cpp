// Decodes guest instructions into SInstr records: the one- and two-byte opcode maps of 32-bit code with the
// prefixes 66, F2, F3 and F0. Opcodes outside the machine's vocabulary decode to ExecUndefined, privileged and I/O
// instructions to ExecForbidden.
//
// Two opcodes keep the meaning that the script toolchain's encoder gives them: 0F A6 / 0F A7 run as CMPXCHG on
// bytes / words and dwords (the encoding of the earliest processors that had it), and 0F 10 … 0F 13 run as UMOV, a
// plain MOV in the four directions of 88 … 8B. Today's processors read both differently, but they are what the
// encoder writes and nothing else in the machine's vocabulary uses those bytes.
#include "script/machine/GuestCpu.h"
#include "script/machine/Instruction.h"

#include <algorithm>

namespace
{

/** Longest instruction the processor accepts. */
constexpr u32 MaxInstructionLength = 15;

class CCursor
{
public:
	CCursor(const u8* bytes, u32 available) : bytes(bytes), available(std::min(available, MaxInstructionLength)) {}

	u8 Byte()
	{
		if (pos >= available)
		{
			ok = false;
			return 0;
		}
		return bytes[pos++];
	}
	/** size bytes little-endian, zero-extended. */
	u32 Immediate(u32 size)
	{
		u32 v = 0;
		for (u32 i = 0; i < size; i++)
			v |= (u32)Byte() << (8 * i);
		return v;
	}
	/** size bytes, sign-extended to 32 bits. */
	u32 SignedImmediate(u32 size)
	{
		const u32 v = Immediate(size);
		return size == 1 ? (u32)(i32)(i8)v : size == 2 ? (u32)(i32)(i16)v : v;
	}

	const u8* bytes;
	u32 available;
	u32 pos = 0;
	bool ok = true;
};

struct SModRm
{
	u32 reg;
	u32 rm;
	bool mem;
};

/** Reads a ModRM byte with its SIB byte and displacement (32-bit addressing) into out's address fields. */
SModRm ReadModRm(CCursor& cur, SInstr& out)
{
	const u8 m = cur.Byte();
	const u32 mod = m >> 6;
	SModRm r{(u32)(m >> 3) & 7, (u32)m & 7, mod != 3};
	if (!r.mem)
		return r;
	if (r.rm == 4)
	{
		const u8 sib = cur.Byte();
		const u32 index = (sib >> 3) & 7;
		const u32 base = sib & 7;
		if (index != eEsp)
		{
			out.index = (u8)index;
			out.scale = (u8)(sib >> 6);
		}
		if (base == eEbp && mod == 0)
			out.disp = cur.Immediate(4);
		else
			out.base = (u8)base;
	}
	else if (r.rm == eEbp && mod == 0)
		out.disp = cur.Immediate(4);
	else
		out.base = (u8)r.rm;
	if (mod == 1)
		out.disp += cur.SignedImmediate(1);
	else if (mod == 2)
		out.disp += cur.Immediate(4);
	return r;
}

/** Decoding state of one instruction. */
struct SDecoder
{
	CCursor cur;
	SInstr& out;
	bool o16 = false;
	bool lock = false;
	u32 rep = 0;
	u32 osz = 4;
	bool lockable = false;
	/** A relative branch: its displacement, made absolute when the length is known. */
	bool relative = false;
	u32 rel = 0;

	SDecoder(const u8* bytes, u32 available, SInstr& out) : cur(bytes, available), out(out) {}

	SModRm ModRm() { return ReadModRm(cur, out); }

	/** An r/m operand with the register operand in the reg field; fills reg and rm with register offsets. */
	SModRm RegRm(u32 size)
	{
		const SModRm m = ModRm();
		out.reg = RegisterOffset(m.reg, size);
		if (!m.mem)
			out.rm = RegisterOffset(m.rm, size);
		return m;
	}

	void Relative(u32 size)
	{
		relative = true;
		rel = cur.SignedImmediate(size);
	}

	ExecFn OneByte(u8 b);
	ExecFn TwoByte(u8 b);
	ExecFn Alu(u8 b);
	ExecFn Mov(u8 b);
	ExecFn Group1(u32 size, u32 immediateSize);
	ExecFn Shift(u32 size, u32 count);
	ExecFn Group3(u32 size);
	ExecFn Mmx(u8 b);
};

ExecFn SDecoder::Alu(u8 b)
{
	const u32 op = b >> 3;
	const u32 t = b & 7;
	const u32 size = (t & 1) ? osz : 1;
	if (t >= 4)
	{
		out.rm = 0;
		out.imm = cur.SignedImmediate(size);
		return SelectAlu(op, size, eFormRI);
	}
	const SModRm m = RegRm(size);
	const bool toReg = t & 2;
	if (m.mem)
	{
		lockable = !toReg && op != 7;
		return SelectAlu(op, size, toReg ? eFormRM : eFormMR);
	}
	if (toReg)
		std::swap(out.reg, out.rm);
	return SelectAlu(op, size, eFormRR);
}

// 88 … 8B and their UMOV twins 0F 10 … 0F 13: bit 0 picks byte or operand size, bit 1 moves into the register.
ExecFn SDecoder::Mov(u8 b)
{
	const u32 size = (b & 1) ? osz : 1;
	const SModRm m = RegRm(size);
	if (m.mem)
		return SelectMov(size, (b & 2) ? eFormRM : eFormMR);
	if (b & 2)
		std::swap(out.reg, out.rm);
	return SelectMov(size, eFormRR);
}

// 80, 81, 83: the ALU operation in the reg field, an immediate source.
ExecFn SDecoder::Group1(u32 size, u32 immediateSize)
{
	const SModRm m = RegRm(size);
	out.imm = cur.SignedImmediate(immediateSize);
	if (m.mem)
	{
		lockable = m.reg != 7;
		return SelectAlu(m.reg, size, eFormMI);
	}
	return SelectAlu(m.reg, size, eFormRI);
}

// C0, C1, D0 … D3.
ExecFn SDecoder::Shift(u32 size, u32 count)
{
	const SModRm m = RegRm(size);
	if (count == 2)
		out.imm8 = cur.Byte();
	return SelectShift(m.reg, size, count, m.mem);
}

// F6, F7: TEST with an immediate, NOT, NEG, MUL, IMUL, DIV, IDIV.
ExecFn SDecoder::Group3(u32 size)
{
	const SModRm m = RegRm(size);
	if (m.reg == 0)
	{
		out.imm = cur.SignedImmediate(size);
		return SelectAlu(8, size, m.mem ? eFormMI : eFormRI);
	}
	if (m.reg == 1)
		return ExecUndefined;
	lockable = m.mem && (m.reg == 2 || m.reg == 3);
	return SelectUnary(m.reg, size, m.mem);
}

ExecFn SDecoder::OneByte(u8 b)
{
	if (b < 0x40 && (b & 7) < 6)
		return Alu(b);
	if (b >= 0x40 && b < 0x50)
	{
		out.rm = RegisterOffset(b & 7, osz);
		return SelectIncDec(b >= 0x48, osz, false);
	}
	if (b >= 0x50 && b < 0x60)
	{
		out.rm = RegisterOffset(b & 7, osz);
		return b < 0x58 ? SelectPush(osz, 0) : SelectPop(osz, false);
	}
	if (b >= 0x70 && b < 0x80)
	{
		Relative(1);
		return SelectJcc(b & 15);
	}
	if (b >= 0x91 && b < 0x98)
	{
		out.reg = 0;
		out.rm = RegisterOffset(b & 7, osz);
		return SelectXchg(osz, false);
	}
	if (b >= 0xB0 && b < 0xC0)
	{
		const u32 size = b < 0xB8 ? 1 : osz;
		out.rm = RegisterOffset(b & 7, size);
		out.imm = cur.Immediate(size);
		return SelectMov(size, eFormRI);
	}
	switch (b)
	{
	case 0x0F:
		return TwoByte(cur.Byte());
	case 0x27:
		return SelectBcd(0);
	case 0x2F:
		return SelectBcd(1);
	case 0x37:
		return SelectBcd(2);
	case 0x3F:
		return SelectBcd(3);
	case 0x60:
		return SelectMisc(o16 ? eMiscPushaw : eMiscPushad);
	case 0x61:
		return SelectMisc(o16 ? eMiscPopaw : eMiscPopad);
	case 0x63: // ARPL
		ModRm();
		return ExecForbidden;
	case 0x68:
		out.imm = cur.Immediate(osz);
		return SelectPush(osz, 2);
	case 0x6A:
		out.imm = cur.SignedImmediate(1);
		return SelectPush(osz, 2);
	case 0x69:
	case 0x6B:
	{
		const SModRm m = RegRm(osz);
		out.imm = cur.SignedImmediate(b == 0x69 ? osz : 1);
		return SelectImul(osz, m.mem, true);
	}
	case 0x6C: // INS, OUTS
	case 0x6D:
	case 0x6E:
	case 0x6F:
		return ExecForbidden;
	case 0x80:
		return Group1(1, 1);
	case 0x81:
		return Group1(osz, osz);
	case 0x83:
		return Group1(osz, 1);
	case 0x84:
	case 0x85:
	{
		const u32 size = b == 0x84 ? 1 : osz;
		const SModRm m = RegRm(size);
		return SelectAlu(8, size, m.mem ? eFormMR : eFormRR);
	}
	case 0x86:
	case 0x87:
	{
		const SModRm m = RegRm(b == 0x86 ? 1 : osz);
		lockable = m.mem;
		return SelectXchg(b == 0x86 ? 1 : osz, m.mem);
	}
	case 0x88:
	case 0x89:
	case 0x8A:
	case 0x8B:
		return Mov(b);
	case 0x8D:
	{
		const SModRm m = RegRm(osz);
		return m.mem ? SelectLea(osz) : ExecUndefined;
	}
	case 0x8F:
	{
		const SModRm m = RegRm(osz);
		if (m.reg != 0)
			return ExecUndefined;
		return SelectPop(osz, m.mem);
	}
	case 0x90:
		return SelectMisc(eMiscNop);
	case 0x98:
		return SelectMisc(o16 ? eMiscCbw : eMiscCwde);
	case 0x99:
		return SelectMisc(o16 ? eMiscCwd : eMiscCdq);
	case 0x9B: // WAIT: no floating-point unit to wait for.
		return SelectMisc(eMiscNop);
	case 0x9C:
		return SelectMisc(o16 ? eMiscPushfw : eMiscPushfd);
	case 0x9D:
		return SelectMisc(o16 ? eMiscPopfw : eMiscPopfd);
	case 0x9F:
		return SelectMisc(eMiscLahf);
	case 0xA0:
	case 0xA1:
	case 0xA2:
	case 0xA3:
	{
		const u32 size = (b & 1) ? osz : 1;
		out.disp = cur.Immediate(4);
		out.reg = 0;
		return SelectMov(size, (b & 2) ? eFormMR : eFormRM);
	}
	case 0xA4:
	case 0xA5:
	case 0xA6:
	case 0xA7:
	case 0xAA:
	case 0xAB:
	case 0xAC:
	case 0xAD:
	case 0xAE:
	case 0xAF:
	{
		static const u8 kinds[6] = {0, 1, 0xFF, 2, 3, 4};
		return SelectString(kinds[(b - 0xA4) / 2], (b & 1) ? osz : 1, rep);
	}
	case 0xA8:
	case 0xA9:
	{
		const u32 size = b == 0xA8 ? 1 : osz;
		out.rm = 0;
		out.imm = cur.SignedImmediate(size);
		return SelectAlu(8, size, eFormRI);
	}
	case 0xC0:
		return Shift(1, 2);
	case 0xC1:
		return Shift(osz, 2);
	case 0xC2:
		out.imm = cur.Immediate(2);
		return SelectRet(osz, true);
	case 0xC3:
		return SelectRet(osz, false);
	case 0xC6:
	case 0xC7:
	{
		const u32 size = b == 0xC6 ? 1 : osz;
		const SModRm m = RegRm(size);
		out.imm = cur.Immediate(size);
		if (m.reg != 0)
			return ExecUndefined;
		return SelectMov(size, m.mem ? eFormMI : eFormRI);
	}
	case 0xC8:
		out.imm = cur.Immediate(2);
		out.imm8 = cur.Byte();
		return SelectEnter(osz);
	case 0xC9:
		return SelectLeave(osz);
	case 0xCA: // RETF: far returns load a code segment.
		cur.Immediate(2);
		return ExecForbidden;
	case 0xCB:
	case 0xCC: // INT3, INT n, INTO, IRET
	case 0xCE:
	case 0xCF:
		return ExecForbidden;
	case 0xCD:
		cur.Byte();
		return ExecForbidden;
	case 0xD0:
		return Shift(1, 0);
	case 0xD1:
		return Shift(osz, 0);
	case 0xD2:
		return Shift(1, 1);
	case 0xD3:
		return Shift(osz, 1);
	case 0xD4:
		out.imm = cur.Byte();
		return SelectBcd(4);
	case 0xD5:
		out.imm = cur.Byte();
		return SelectBcd(5);
	case 0xD7:
		return SelectMisc(eMiscXlat);
	case 0xE0:
	case 0xE1:
	case 0xE2:
	case 0xE3:
		Relative(1);
		return SelectLoop(b - 0xE0);
	case 0xE4: // IN, OUT
	case 0xE5:
	case 0xE6:
	case 0xE7:
		cur.Byte();
		return ExecForbidden;
	case 0xEC:
	case 0xED:
	case 0xEE:
	case 0xEF:
		return ExecForbidden;
	case 0xE8:
		Relative(osz);
		return SelectCall(osz, 0);
	case 0xE9:
		Relative(osz);
		return SelectJmp(osz, 0);
	case 0xEB:
		Relative(1);
		return SelectJmp(osz, 0);
	case 0xF4: // HLT, CLI, STI
	case 0xFA:
	case 0xFB:
		return ExecForbidden;
	case 0xF5:
		return SelectMisc(eMiscCmc);
	case 0xF6:
		return Group3(1);
	case 0xF7:
		return Group3(osz);
	case 0xF8:
		return SelectMisc(eMiscClc);
	case 0xF9:
		return SelectMisc(eMiscStc);
	case 0xFC:
		return SelectMisc(eMiscCld);
	case 0xFD:
		return SelectMisc(eMiscStd);
	case 0xFE:
	{
		const SModRm m = RegRm(1);
		if (m.reg > 1)
			return ExecUndefined;
		lockable = m.mem;
		return SelectIncDec(m.reg == 1, 1, m.mem);
	}
	case 0xFF:
	{
		const SModRm m = RegRm(osz);
		switch (m.reg)
		{
		case 0:
		case 1:
			lockable = m.mem;
			return SelectIncDec(m.reg == 1, osz, m.mem);
		case 2:
			return SelectCall(osz, m.mem ? 2 : 1);
		case 4:
			return SelectJmp(osz, m.mem ? 2 : 1);
		case 6:
			return m.mem ? SelectPush(osz, 1) : SelectPush(osz, 0);
		default:
			return ExecUndefined;
		}
	}
	default:
		return ExecUndefined;
	}
}

ExecFn SDecoder::Mmx(u8 b)
{
	// MMX forms carry no prefix: with 66, F2 or F3 the same bytes name SSE instructions, which the machine lacks.
	if (o16 || rep)
		return ExecUndefined;
	if (b == 0x77)
		return SelectMisc(eMiscEmms);
	if (b >= 0x71 && b <= 0x73)
	{
		const SModRm m = ModRm();
		out.imm8 = cur.Byte();
		if (m.mem)
			return ExecUndefined;
		out.rm = (u8)m.rm;
		const ExecFn f = SelectMmxShiftImmediate(b, m.reg);
		return f ? f : ExecUndefined;
	}
	const SModRm m = ModRm();
	out.reg = (u8)m.reg;
	if (b == 0x6E || b == 0x7E)
	{
		if (!m.mem)
			out.rm = RegisterOffset(m.rm, 4);
		return SelectMovd(b == 0x6E, m.mem);
	}
	if (!m.mem)
		out.rm = (u8)m.rm;
	if (b == 0x6F || b == 0x7F)
		return SelectMovq(b == 0x6F, m.mem);
	const ExecFn f = SelectMmx(b, m.mem);
	return f ? f : ExecUndefined;
}

ExecFn SDecoder::TwoByte(u8 b)
{
	if ((b >= 0x60 && b <= 0x7F) || b >= 0xD0)
		return Mmx(b);
	// F2 and F3 turn many two-byte opcodes into other instructions (SSE moves, POPCNT, TZCNT, LZCNT).
	if (rep)
		return ExecUndefined;
	if (b >= 0x40 && b < 0x50)
	{
		const SModRm m = RegRm(osz);
		return SelectCmov(b & 15, osz, m.mem);
	}
	if (b >= 0x80 && b < 0x90)
	{
		Relative(osz);
		return SelectJcc(b & 15);
	}
	if (b >= 0x90 && b < 0xA0)
	{
		const SModRm m = RegRm(1);
		return SelectSetcc(b & 15, m.mem);
	}
	if (b >= 0xC8)
	{
		out.rm = RegisterOffset(b & 7, 4);
		return o16 ? ExecUndefined : SelectBswap();
	}
	switch (b)
	{
	case 0x02: // LAR, LSL
	case 0x03:
		ModRm();
		return ExecForbidden;
	case 0x06: // CLTS, INVD, WBINVD
	case 0x08:
	case 0x09:
		return ExecForbidden;
	case 0x10: // UMOV, run as MOV
	case 0x11:
	case 0x12:
	case 0x13:
		return Mov(b);
	case 0xA3:
	case 0xAB:
	case 0xB3:
	case 0xBB:
	{
		const u32 op = (b >> 3) & 3;
		const SModRm m = RegRm(osz);
		lockable = m.mem && op != 0;
		return SelectBitTest(op, osz, false, m.mem);
	}
	case 0xBA:
	{
		const SModRm m = RegRm(osz);
		out.imm8 = cur.Byte();
		if (m.reg < 4)
			return ExecUndefined;
		lockable = m.mem && m.reg != 4;
		return SelectBitTest(m.reg - 4, osz, true, m.mem);
	}
	case 0xA4:
	case 0xA5:
	case 0xAC:
	case 0xAD:
	{
		const SModRm m = RegRm(osz);
		if (!(b & 1))
			out.imm8 = cur.Byte();
		return SelectDoubleShift(b >= 0xAC, osz, b & 1, m.mem);
	}
	case 0xA6:
	case 0xA7:
	{
		const u32 size = b == 0xA6 ? 1 : osz;
		const SModRm m = RegRm(size);
		lockable = m.mem;
		return SelectCmpxchg(size, m.mem);
	}
	case 0xAF:
	{
		const SModRm m = RegRm(osz);
		return SelectImul(osz, m.mem, false);
	}
	case 0xB6:
	case 0xB7:
	case 0xBE:
	case 0xBF:
	{
		const u32 from = (b & 1) ? 2 : 1;
		const SModRm m = ModRm();
		out.reg = RegisterOffset(m.reg, osz);
		if (!m.mem)
			out.rm = RegisterOffset(m.rm, from);
		return SelectMovExtend(b >= 0xBE, from, osz, m.mem);
	}
	case 0xBC:
	case 0xBD:
	{
		const SModRm m = RegRm(osz);
		return SelectBitScan(b == 0xBD, osz, m.mem);
	}
	case 0xC0:
	case 0xC1:
	{
		const u32 size = b == 0xC0 ? 1 : osz;
		const SModRm m = RegRm(size);
		lockable = m.mem;
		return SelectXadd(size, m.mem);
	}
	default:
		return ExecUndefined;
	}
}

} // namespace

bool DecodeInstruction(const u8* bytes, u32 available, u32 address, SInstr& out)
{
	out = SInstr{};
	out.base = eZeroRegister;
	out.index = eZeroRegister;
	SDecoder d(bytes, available, out);
	u8 b;
	for (;;)
	{
		b = d.cur.Byte();
		if (b == 0x66)
			d.o16 = true;
		else if (b == 0xF2 || b == 0xF3)
			d.rep = b & 3;
		else if (b == 0xF0)
			d.lock = true;
		else
			break;
	}
	d.osz = d.o16 ? 2 : 4;
	ExecFn exec = d.cur.ok ? d.OneByte(b) : nullptr;
	if (!d.cur.ok)
	{
		// Past 15 bytes the processor refuses the instruction; short of them the code simply ends too early.
		if (d.cur.available < MaxInstructionLength)
			return false;
		exec = ExecUndefined;
	}
	if (d.lock && !d.lockable)
		exec = ExecUndefined;
	out.length = (u8)d.cur.pos;
	out.next = address + d.cur.pos;
	if (d.relative)
		out.disp = d.o16 ? (out.next + d.rel) & 0xFFFF : out.next + d.rel;
	out.exec = exec;
	return true;
}
