/*
 * Encodes x86 instructions with two or three operands, destination first, into bytes appended
 * through the emitter's primitives. EncoderDispatch selects a handler by group number and operand
 * count; the handler tests operand kinds and widths against its instruction forms in a fixed
 * order. The first form that matches is emitted and its byte count returned, so the order of the
 * tests decides which of several valid encodings comes out; 0 means that no form fits. Width types
 * tie the tests to the opcodes: 0 for byte, 1 for word, 2 for dword, and 3 passed for MMX forms.
 */
#include "script/encoder/CodeEmitter.h"
#include "script/encoder/EncoderForms.h"
#include "script/encoder/EncoderTables.h"

using namespace EncoderForms;

// ---------------------------------------------------------------------------------------------------------------
// Two operands.

int CCodeEmitter::EncodeArith(i32 id, const CCodeOperand& a, const CCodeOperand& b)
{
	// Members 0 … 7 fill opcodes 00 … 3F in blocks of eight, so member 5 (SUB) has 2C for AL with
	// an immediate and 29 for a dword r/m with a register. Member 8 would already run into 40,
	// another instruction.
	if (id > 0x307)
	{
		return 0;
	}
	const i32 m = Member(id);
	// Accumulator with an immediate of its own width: the short forms without ModRM, tried first.
	for (i32 widthType = 0; widthType <= 2; ++widthType)
	{
		// Coming before the sign-extended 83 form, this also catches small values: ADD EAX, 5
		// becomes 05 with a full 32-bit immediate, while ADD ECX, 5 becomes 83 C1 05.
		if (a.IsRegisterNumber(Accumulator(widthType)) && FitsWidthType(b, widthType))
		{
			return EmitOpcodeImmediate(widthType, 8 * m + (widthType == 0 ? 4 : 5), b);
		}
	}
	const i32 widthType = RmWidthType(a);
	if (widthType < 0)
	{
		return 0;
	}
	if (b.kind == OperandImmediate || b.kind == OperandWideImmediate)
	{
		if (widthType == 0)
		{
			return b.IsImm8() ? EmitOpcodeRmImm8(0, 0x80, m, a, b) : 0;
		}
		// 83 sign-extends its single immediate byte to the operand's width. A wide immediate fails
		// IsImm8 because of its kind, so it goes on to 81 even when its value is small.
		if (b.IsImm8())
		{
			return EmitOpcodeRmImm8(widthType, 0x83, m, a, b);
		}
		// IsImm16 also refuses wide immediates, so they fit a dword operand but not a word one.
		if (FitsWidthType(b, widthType))
		{
			return EmitOpcodeRmImmediate(widthType, 0x81, m, a, b);
		}
		return 0;
	}
	// r/m, r before r, r/m: a register pair takes the first.
	if (RegisterWidthType(b) == widthType)
	{
		return EmitOpcodeRm(widthType, 8 * m + (widthType == 0 ? 0 : 1), R(b), a);
	}
	// The check for >= 0 is needed because -1 can equal -1: with a dword in memory as a and an MMX
	// register as b, both calls return -1.
	if (RegisterWidthType(a) == RmWidthType(b) && RegisterWidthType(a) >= 0)
	{
		return EmitOpcodeRm(widthType, 8 * m + (widthType == 0 ? 2 : 3), R(a), b);
	}
	return 0;
}

int CCodeEmitter::EncodeArpl(i32 id, const CCodeOperand& a, const CCodeOperand& b)
{
	// The id is compared whole, so no other member of the group gets through. The source register
	// goes into the reg field and the destination into r/m.
	if (id != eInsArpl || !a.IsWordRm() || !b.IsRegister(eRegClass16))
	{
		return 0;
	}
	return EmitOpcodeRm(1, 0x63, R(b), a);
}

int CCodeEmitter::EncodeRegRm(i32 id, const CCodeOperand& a, const CCodeOperand& b)
{
	const i32 m = Member(id);
	// Member masks the id to 0 … 255, so it cannot be negative and the upper bound alone protects
	// the table read.
	if (m >= RegRmInstructionCount)
	{
		return 0;
	}
	const CRegRmInstruction& ins = RegRmInstructions[m];
	// LEA computes an address: a register source has none, and the processor faults on it.
	if (id == eInsLea && b.kind == OperandRegister)
	{
		return 0;
	}
	// Both operands must have the same width, and this holds for LEA too: its memory operand must
	// carry the width of the destination register although nothing is read from memory.
	i32 widthType = -1;
	if (a.IsRegister(eRegClass16) && b.IsWordRm())
	{
		widthType = 1;
	}
	else if (a.IsRegister(eRegClass32) && b.IsDwordRm())
	{
		widthType = 2;
	}
	else
	{
		return 0;
	}
	return EmitForm(widthType == 1, ins.escaped != 0, ins.opcode, R(a), b, 0, 0);
}

int CCodeEmitter::EncodeBitTest(i32 id, const CCodeOperand& a, const CCodeOperand& b)
{
	const i32 m = Member(id);
	if (m > 3)
	{
		return 0;
	}
	i32 widthType = a.IsWordRm() ? 1 : a.IsDwordRm() ? 2 : -1;
	if (widthType < 0)
	{
		return 0;
	}
	// The immediate form shares opcode 0F BA and tells the instructions apart by digits 4 … 7; the
	// register form has an opcode each, 8 apart. Member 1 (BTS) is thus 0F BA /5 or 0F AB.
	if (b.IsImm8())
	{
		return EmitForm(widthType == 1, true, 0xBA, 4 + m, a, 1, b.value);
	}
	if (RegisterWidthType(b) == widthType)
	{
		return EmitEscapedOpcodeRm(widthType, 0xA3 + 8 * m, R(b), a);
	}
	return 0;
}

int CCodeEmitter::EncodeExchangeAdd(i32 id, const CCodeOperand& a, const CCodeOperand& b)
{
	const i32 m = Member(id);
	if (m > 1)
	{
		return 0;
	}
	const i32 widthType = RmWidthType(a);
	if (widthType < 0 || RegisterWidthType(b) != widthType)
	{
		return 0;
	}
	// CMPXCHG is 0F A6 / 0F A7 here, XADD 0F C0 / 0F C1: the byte opcode is A6 + 26m, the wider one A7 + 26m.
	return EmitEscapedOpcodeRm(widthType, (widthType == 0 ? 0xA6 : 0xA7) + 26 * m, R(b), a);
}

int CCodeEmitter::EncodeEnter(i32 id, const CCodeOperand& a, const CCodeOperand& b)
{
	const i32 m = Member(id);
	if (m > 1 || !a.IsImm16() || !b.IsImm8())
	{
		return 0;
	}
	// The 16-bit frame size has to precede the nesting level byte. Emitting it in its own
	// statement fixes that order, since the operands of + are unsequenced.
	int n = EmitOpcodeImmediate(1, 0xC8, a);
	return n + EmitByte(b.value);
}

int CCodeEmitter::EncodeImul2(i32, const CCodeOperand& a, const CCodeOperand& b)
{
	if (a.IsRegister(eRegClass16) && b.IsWordRm())
	{
		return EmitEscapedOpcodeRm(1, 0xAF, R(a), b);
	}
	if (a.IsRegister(eRegClass32) && b.IsDwordRm())
	{
		return EmitEscapedOpcodeRm(2, 0xAF, R(a), b);
	}
	// Reached when b is no r/m operand of a's width. Only 16- and 32-bit registers go on, as
	// two-operand IMUL has no byte form.
	const i32 widthType = a.IsRegister(eRegClass16) ? 1 : a.IsRegister(eRegClass32) ? 2 : -1;
	if (widthType < 0)
	{
		return 0;
	}
	// The immediate forms name the register twice: as the destination (reg field) and the source (r/m).
	if (b.IsImm8())
	{
		// IMUL ECX, 10 becomes 6B C9 0A, where C9 holds register 1 in both fields.
		return EmitOpcodeRmImm8(widthType, 0x6B, R(a), a, b);
	}
	if (FitsWidthType(b, widthType))
	{
		return EmitOpcodeRmImmediate(widthType, 0x69, R(a), a, b);
	}
	return 0;
}

namespace
{
/**
 * IN and OUT: the accumulator of any width with a port given as imm8 (portImmOpcode, +1 above a byte) or as DX
 * (portDxOpcode, +1 above a byte). 0 where the operands fit neither form.
 */
int EncodePortTransfer(CCodeEmitter& emitter, const CCodeOperand& accumulator, const CCodeOperand& port,
					   i32 portImmOpcode, i32 portDxOpcode)
{
	for (i32 widthType = 0; widthType <= 2; ++widthType)
	{
		if (!accumulator.IsRegisterNumber(Accumulator(widthType)))
		{
			continue;
		}
		const i32 wide = widthType == 0 ? 0 : 1;
		// IsImm8 is a signed test, so an immediate port above 127 passes only as its negative
		// equivalent, 200 as -56, for example.
		if (port.IsImm8())
		{
			int n = emitter.EmitOperandSizePrefix(widthType == 1 ? 1 : 0);
			// The port stays one byte whatever the accumulator's width, hence width type 0 here
			// and the prefix for words emitted separately beforehand.
			return n + emitter.EmitOpcodeImmediate(0, portImmOpcode + wide, port);
		}
		if (port.IsRegisterNumber(eRegDx))
		{
			int n = emitter.EmitOperandSizePrefix(widthType == 1 ? 1 : 0);
			return n + emitter.EmitByte(portDxOpcode + wide);
		}
		// The three accumulators have distinct numbers, so once one has matched, no later pass
		// could.
		return 0;
	}
	return 0;
}
} // namespace

int CCodeEmitter::EncodeIn(i32, const CCodeOperand& a, const CCodeOperand& b)
{
	return EncodePortTransfer(*this, a, b, 0xE4, 0xEC);
}

// OUT names the port first, so the operands are swapped to give the helper its accumulator and
// port.
int CCodeEmitter::EncodeOut(i32, const CCodeOperand& a, const CCodeOperand& b)
{
	return EncodePortTransfer(*this, b, a, 0xE6, 0xEE);
}

int CCodeEmitter::EncodeMov(i32, const CCodeOperand& a, const CCodeOperand& b)
{
	// Accumulator to or from an absolute address: A0 … A3 with a 32-bit address and no ModRM.
	const i32 memoryWidths[3] = {1, 2, 4};
	for (i32 widthType = 0; widthType <= 2; ++widthType)
	{
		const i32 shortForm = widthType == 0 ? 0 : 1;
		// Skipping ModRM saves a byte: MOV EAX, [0x1234] becomes A1 34 12 00 00.
		if (a.IsRegisterNumber(Accumulator(widthType)) && b.IsAbsolute(memoryWidths[widthType]))
		{
			int n = EmitOperandSizePrefix(widthType == 1 ? 1 : 0);
			n += EmitByte(0xA0 + shortForm);
			return n + EmitDword(b.value);
		}
		if (a.IsAbsolute(memoryWidths[widthType]) && b.IsRegisterNumber(Accumulator(widthType)))
		{
			int n = EmitOperandSizePrefix(widthType == 1 ? 1 : 0);
			n += EmitByte(0xA2 + shortForm);
			return n + EmitDword(a.value);
		}
	}
	const i32 registerWidthType = RegisterWidthType(a);
	// The register number is part of the opcode, so MOV ECX, 5 becomes B9 05 00 00 00. MOV has no
	// sign-extended imm8 form; the immediate takes the full operand width.
	if (registerWidthType >= 0 && FitsWidthType(b, registerWidthType))
	{
		return EmitOpcodeImmediate(registerWidthType, (registerWidthType == 0 ? 0xB0 : 0xB8) + R(a), b);
	}
	const i32 widthType = RmWidthType(a);
	if (widthType < 0)
	{
		return 0;
	}
	if (b.kind == OperandImmediate || b.kind == OperandWideImmediate)
	{
		// A register whose immediate fits has already returned above, so the C6 and C7 forms are
		// emitted for memory destinations only. MOV AL, 300 ends here with 0.
		if (!FitsWidthType(b, widthType))
		{
			return 0;
		}
		return EmitOpcodeRmImmediate(widthType, widthType == 0 ? 0xC6 : 0xC7, 0, a, b);
	}
	// A register pair of equal width ends here: MOV EAX, ECX becomes 89 C8. The 8A and 8B forms
	// below are left with loads from memory.
	if (RegisterWidthType(b) == widthType)
	{
		return EmitOpcodeRm(widthType, widthType == 0 ? 0x88 : 0x89, R(b), a);
	}
	if (registerWidthType >= 0 && RmWidthType(b) == registerWidthType)
	{
		return EmitOpcodeRm(widthType, widthType == 0 ? 0x8A : 0x8B, R(a), b);
	}
	return 0;
}

int CCodeEmitter::EncodeMovExtend(i32 id, const CCodeOperand& a, const CCodeOperand& b)
{
	const i32 m = Member(id);
	if (m > 1)
	{
		return 0;
	}
	// The immediate holds bytes the caller encoded (the ModRM byte, and in the last form the byte after it); the
	// first operand only selects the form.
	if (a.IsRegister(eRegClass16) && b.IsImm8())
	{
		int n = EmitEscapedOpcode(1, 0xB6 + 8 * m);
		return n + EmitByte(b.value);
	}
	if (a.IsRegister(eRegClass32) && b.IsImm8())
	{
		int n = EmitEscapedOpcode(2, 0xB6 + 8 * m);
		return n + EmitByte(b.value);
	}
	// For a 32-bit register this is reached only by values outside -128 … 127, because the test
	// above takes the smaller ones with one byte.
	if (a.IsDwordRm() && b.IsImm16())
	{
		int n = EmitEscapedOpcode(2, 0xB7 + 8 * m);
		return n + EmitWord(b.value);
	}
	return 0;
}

int CCodeEmitter::EncodeShift(i32 id, const CCodeOperand& a, const CCodeOperand& b)
{
	const i32 m = Member(id);
	const i32 widthType = RmWidthType(a);
	if (m >= ShiftCount || widthType < 0)
	{
		return 0;
	}
	// Digit 6 is absent from the table, so the last member, 6, maps to digit 7 (SAR).
	const i32 digit = ShiftDigits[m];
	const i32 wide = widthType == 0 ? 0 : 1;
	// Shifting by one has its own opcode without an immediate: SHL EAX, 1 becomes D1 E0 rather
	// than C1 E0 01. This must precede the IsImm8 test, which would accept 1 as well.
	if (b.kind == OperandImmediate && b.value == 1)
	{
		return EmitOpcodeRm(widthType, 0xD0 + wide, digit, a);
	}
	if (b.IsRegisterNumber(eRegCl))
	{
		return EmitOpcodeRm(widthType, 0xD2 + wide, digit, a);
	}
	if (b.IsImm8())
	{
		return EmitOpcodeRmImm8(widthType, 0xC0 + wide, digit, a, b);
	}
	return 0;
}

int CCodeEmitter::EncodeTest(i32, const CCodeOperand& a, const CCodeOperand& b)
{
	for (i32 widthType = 0; widthType <= 2; ++widthType)
	{
		if (a.IsRegisterNumber(Accumulator(widthType)) && FitsWidthType(b, widthType))
		{
			return EmitOpcodeImmediate(widthType, widthType == 0 ? 0xA8 : 0xA9, b);
		}
	}
	const i32 opcode = 0x84;
	const i32 widthType = RmWidthType(a);
	if (widthType >= 0)
	{
		if (b.kind == OperandImmediate || b.kind == OperandWideImmediate)
		{
			if (!FitsWidthType(b, widthType))
			{
				return 0;
			}
			return EmitOpcodeRmImmediate(widthType, widthType == 0 ? 0xF6 : 0xF7, 0, a, b);
		}
		if (RegisterWidthType(b) == widthType)
		{
			return EmitOpcodeRm(widthType, opcode + (widthType == 0 ? 0 : 1), R(b), a);
		}
	}
	// TEST has no opcode for the reverse direction and needs none, as its flags do not depend on
	// operand order. A register with a memory operand reuses 84 or 85, with a in the reg field.
	const i32 registerWidthType = RegisterWidthType(a);
	if (registerWidthType >= 0 && RmWidthType(b) == registerWidthType)
	{
		return EmitOpcodeRm(registerWidthType, opcode + (registerWidthType == 0 ? 0 : 1), R(a), b);
	}
	return 0;
}

int CCodeEmitter::EncodeXchg(i32, const CCodeOperand& a, const CCodeOperand& b)
{
	// Exchanges with the accumulator: one byte 90+r (66 90+r for words), the other register's number added.
	if (a.IsRegisterNumber(eRegAx) && b.IsRegister(eRegClass16))
	{
		int n = EmitOperandSizePrefix(1);
		return n + EmitByte(0x90 + R(b));
	}
	if (a.IsRegisterNumber(eRegEax) && b.IsRegister(eRegClass32))
	{
		return EmitByte(0x90 + R(b));
	}
	// Exchanging is symmetric, so XCHG ECX, EAX yields the same byte, 91, as XCHG EAX, ECX. AL has
	// no such short form and falls through to 86.
	if (a.IsRegister(eRegClass16) && b.IsRegisterNumber(eRegAx))
	{
		int n = EmitOperandSizePrefix(1);
		return n + EmitByte(0x90 + R(a));
	}
	if (a.IsRegister(eRegClass32) && b.IsRegisterNumber(eRegEax))
	{
		return EmitByte(0x90 + R(a));
	}
	const i32 widthType = RmWidthType(a);
	if (widthType >= 0 && RegisterWidthType(b) == widthType)
	{
		return EmitOpcodeRm(widthType, widthType == 0 ? 0x86 : 0x87, R(b), a);
	}
	const i32 registerWidthType = RegisterWidthType(a);
	if (registerWidthType >= 0 && RmWidthType(b) == registerWidthType)
	{
		return EmitOpcodeRm(registerWidthType, registerWidthType == 0 ? 0x86 : 0x87, R(a), b);
	}
	return 0;
}

int CCodeEmitter::EncodeUmov(i32, const CCodeOperand& a, const CCodeOperand& b)
{
	const i32 widthType = RmWidthType(a);
	// 10 and 11 write to the r/m operand, 12 and 13 read from it. A register pair fits both
	// directions and takes the first.
	if (widthType >= 0 && RegisterWidthType(b) == widthType)
	{
		return EmitEscapedOpcodeRm(widthType, widthType == 0 ? 0x10 : 0x11, R(b), a);
	}
	const i32 registerWidthType = RegisterWidthType(a);
	if (registerWidthType >= 0 && RmWidthType(b) == registerWidthType)
	{
		return EmitEscapedOpcodeRm(registerWidthType, registerWidthType == 0 ? 0x12 : 0x13, R(a), b);
	}
	return 0;
}

int CCodeEmitter::EncodeCmov(i32 id, const CCodeOperand& a, const CCodeOperand& b)
{
	const i32 cc = Member(id);
	if (cc > 15)
	{
		return 0;
	}
	if (a.IsRegister(eRegClass16) && b.IsWordRm())
	{
		// The condition code is added to the opcode: code 4 (equal) gives 0F 44.
		return EmitEscapedOpcodeRm(1, 0x40 + cc, R(a), b);
	}
	if (a.IsRegister(eRegClass32) && b.IsDwordRm())
	{
		return EmitEscapedOpcodeRm(2, 0x40 + cc, R(a), b);
	}
	return 0;
}

int CCodeEmitter::EncodeMmxUnpackLow(i32 id, const CCodeOperand& a, const CCodeOperand& b)
{
	const i32 m = Member(id);
	if (m > 2 || !a.IsRegister(eRegClassMmx) || !b.IsMmxRm())
	{
		return 0;
	}
	return EmitEscapedOpcodeRm(3, 0x60 + m, R(a), b);
}

int CCodeEmitter::EncodeMmxArith(i32 id, const CCodeOperand& a, const CCodeOperand& b)
{
	const i32 m = Member(id);
	if (m >= MmxArithCount || !a.IsRegister(eRegClassMmx) || !b.IsMmxRm())
	{
		return 0;
	}
	// The opcodes have gaps, so they come from a table instead of being computed from the member.
	return EmitEscapedOpcodeRm(3, MmxArithOpcodes[m], R(a), b);
}

int CCodeEmitter::EncodeMovq(i32, const CCodeOperand& a, const CCodeOperand& b)
{
	// Memory operands must be declared with width 4 even though MOVQ moves 64 bits; width 8 is
	// refused. A pair of MMX registers takes this load form.
	if (a.IsRegister(eRegClassMmx) && b.IsMmxRm())
	{
		return EmitEscapedOpcodeRm(3, 0x6F, R(a), b);
	}
	if (a.IsMmxRm() && b.IsRegister(eRegClassMmx))
	{
		return EmitEscapedOpcodeRm(3, 0x7F, R(b), a);
	}
	return 0;
}

int CCodeEmitter::EncodeMovd(i32, const CCodeOperand& a, const CCodeOperand& b)
{
	// MOVD and MOVQ accept the same memory operands, so only the opcode decides how many bytes
	// move. The general register here must be a 32-bit one.
	if (a.IsRegister(eRegClassMmx) && b.IsDwordRm())
	{
		return EmitEscapedOpcodeRm(3, 0x6E, R(a), b);
	}
	if (a.IsDwordRm() && b.IsRegister(eRegClassMmx))
	{
		return EmitEscapedOpcodeRm(3, 0x7E, R(b), a);
	}
	return 0;
}

int CCodeEmitter::EncodeMmxShift(i32 id, const CCodeOperand& a, const CCodeOperand& b)
{
	const i32 m = Member(id);
	if (m >= MmxShiftCount || !a.IsRegister(eRegClassMmx))
	{
		return 0;
	}
	const CMmxShiftInstruction& ins = MmxShiftInstructions[m];
	if (b.IsMmxRm())
	{
		return EmitEscapedOpcodeRm(3, ins.registerOpcode, R(a), b);
	}
	if (b.IsImm8())
	{
		// With an immediate count the shifted register moves to r/m and the digit fills the reg
		// field: PSRLW MM1, 4 becomes 0F 71 D1 04.
		return EmitForm(false, true, ins.groupOpcode, ins.digit, a, 1, b.value);
	}
	return 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Three operands.

int CCodeEmitter::EncodeImul3(i32, const CCodeOperand& a, const CCodeOperand& b, const CCodeOperand& c)
{
	i32 widthType = -1;
	if (a.IsRegister(eRegClass16) && b.IsWordRm())
	{
		widthType = 1;
	}
	else if (a.IsRegister(eRegClass32) && b.IsDwordRm())
	{
		widthType = 2;
	}
	else
	{
		return 0;
	}
	if (c.IsImm8())
	{
		return EmitOpcodeRmImm8(widthType, 0x6B, R(a), b, c);
	}
	// IMUL EAX, ECX, 1000 lands here and becomes 69 C1 E8 03 00 00. A wide immediate does too when
	// the operands are dwords, whatever its value.
	if (FitsWidthType(c, widthType))
	{
		return EmitOpcodeRmImmediate(widthType, 0x69, R(a), b, c);
	}
	return 0;
}

int CCodeEmitter::EncodeDoubleShift(i32 id, const CCodeOperand& a, const CCodeOperand& b, const CCodeOperand& c)
{
	const i32 m = Member(id);
	if (m > 1)
	{
		return 0;
	}
	const i32 widthType = a.IsWordRm() ? 1 : a.IsDwordRm() ? 2 : -1;
	if (widthType < 0 || RegisterWidthType(b) != widthType)
	{
		return 0;
	}
	// Register b supplies the bits shifted in and sits in the reg field, while a is the r/m
	// destination: SHLD EAX, EDX, 4 becomes 0F A4 D0 04. Member 1 (SHRD) lies 8 opcodes higher.
	if (c.IsImm8())
	{
		return EmitForm(widthType == 1, true, 0xA4 + 8 * m, R(b), a, 1, c.value);
	}
	if (c.IsRegisterNumber(eRegCl))
	{
		return EmitEscapedOpcodeRm(widthType, 0xA5 + 8 * m, R(b), a);
	}
	return 0;
}
