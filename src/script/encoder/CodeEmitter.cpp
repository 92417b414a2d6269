/*
 * Turns an instruction id and up to three operands into x86 bytes at the end of one growable
 * buffer. Encode splits the id: the high part picks a handler from the dispatch table for that
 * operand count, and the handler uses the member to pick an opcode or reject the id. Handlers test
 * their operand forms in order and pass the first match to the Emit primitives, which are the
 * layer that writes bytes. A return of 0 promises an unchanged buffer, so a handler must finish
 * its checks before it emits; only forms with an r/m part can fail later, and EmitForm undoes
 * those.
 */
#include "script/encoder/CodeEmitter.h"

#include "script/encoder/EncoderForms.h"
#include "script/encoder/EncoderTables.h"

using namespace EncoderForms;

// ---------------------------------------------------------------------------------------------------------------
// Dispatch and buffer.

int CCodeEmitter::Encode(i32 id)
{
	// The sign test is needed because a negative id shifts to a negative group, which the upper
	// bound alone would let through as a table index.
	if (id < 0 || (id >> 8) >= CodeGroupCount)
	{
		return 0;
	}
	// The handler gets the full id because it extracts the member itself: 0x1B01 selects group 27,
	// and EncodeRet then sees member 1.
	return (this->*EncoderDispatch.noOperand[id >> 8])(id);
}

int CCodeEmitter::Encode(i32 id, const CCodeOperand& a)
{
	if (id < 0 || (id >> 8) >= CodeGroupCount)
	{
		return 0;
	}
	return (this->*EncoderDispatch.oneOperand[id >> 8])(id, a);
}

int CCodeEmitter::Encode(i32 id, const CCodeOperand& a, const CCodeOperand& b)
{
	if (id < 0 || (id >> 8) >= CodeGroupCount)
	{
		return 0;
	}
	return (this->*EncoderDispatch.twoOperands[id >> 8])(id, a, b);
}

int CCodeEmitter::Encode(i32 id, const CCodeOperand& a, const CCodeOperand& b, const CCodeOperand& c)
{
	if (id < 0 || (id >> 8) >= CodeGroupCount)
	{
		return 0;
	}
	return (this->*EncoderDispatch.threeOperands[id >> 8])(id, a, b, c);
}

int CCodeEmitter::Encode(i32 id, const CCodeOperand* operands, i32 count)
{
	// With count 0 the array is not touched, so it may be null.
	switch (count)
	{
	case 0:
		return Encode(id);
	case 1:
		return Encode(id, operands[0]);
	case 2:
		return Encode(id, operands[0], operands[1]);
	case 3:
		return Encode(id, operands[0], operands[1], operands[2]);
	default:
		return 0;
	}
}

i32 CCodeEmitter::GetSize() const
{
	return code.count;
}

const u8* CCodeEmitter::GetBytes() const
{
	return code.items;
}

void CCodeEmitter::CutBack(i32 size)
{
	// Only a real shortening acts; a negative size or one at or past the end leaves the buffer
	// alone, so this can never grow it.
	if (size >= 0 && size < code.count)
	{
		code.SetSize(size, -1, 0);
	}
}

int CCodeEmitter::EmitByte(i32 value)
{
	code.SetSize(code.count + 1, -1, 1);
	code.items[code.count - 1] = static_cast<u8>(value);
	return 1;
}

int CCodeEmitter::EmitWord(i32 value)
{
	code.SetSize(code.count + 2, -1, 1);
	// The pointer is taken after SetSize, since growing may move the storage.
	u8* p = code.items + code.count - 2;
	p[0] = static_cast<u8>(value);
	p[1] = static_cast<u8>(value >> 8);
	return 2;
}

int CCodeEmitter::EmitDword(i32 value)
{
	code.SetSize(code.count + 4, -1, 1);
	u8* p = code.items + code.count - 4;
	// The unsigned copy keeps the shifts free of sign bits; 0x12345678 is stored as 78 56 34 12.
	const u32 v = static_cast<u32>(value);
	p[0] = static_cast<u8>(v);
	p[1] = static_cast<u8>(v >> 8);
	p[2] = static_cast<u8>(v >> 16);
	p[3] = static_cast<u8>(v >> 24);
	return 4;
}

int CCodeEmitter::EmitOperandSizePrefix(i32 flag)
{
	if (flag == 0)
	{
		return 0;
	}
	return EmitByte(0x66);
}

// ---------------------------------------------------------------------------------------------------------------
// Composite primitives.

int CCodeEmitter::EmitForm(bool wordPrefix, bool escaped, i32 opcode, i32 regField, const CCodeOperand& rm,
						   i32 immediateBytes, i32 immediate)
{
	// Taken before the prefix, so that a failed r/m operand also removes the 66, 0F and opcode
	// bytes already written.
	const i32 start = GetSize();
	EmitOperandSizePrefix(wordPrefix ? 1 : 0);
	if (escaped)
	{
		EmitByte(0x0F);
	}
	EmitByte(opcode);
	if (rm.EncodeRm(*this, regField) == 0)
	{
		// An operand that no ModRM form expresses: leave the buffer exactly as it was.
		CutBack(start);
		return 0;
	}
	// The immediate has to follow EncodeRm, because x86 places it after the ModRM byte and any SIB
	// byte and displacement.
	switch (immediateBytes)
	{
	case 1:
		EmitByte(immediate);
		break;
	case 2:
		EmitWord(immediate);
		break;
	case 4:
		EmitDword(immediate);
		break;
	default:
		break;
	}
	return GetSize() - start;
}

int CCodeEmitter::EmitOpcodeImmediate(i32 widthType, i32 opcode, const CCodeOperand& immediate)
{
	// Nothing after this point can fail, so no rollback is needed. Width type 1 with opcode 0x68
	// and value 1000 gives 66 68 E8 03.
	int n = EmitOperandSizePrefix(widthType == 1 ? 1 : 0);
	n += EmitByte(opcode);
	switch (ImmediateBytes(widthType))
	{
	case 1:
		return n + EmitByte(immediate.value);
	case 2:
		return n + EmitWord(immediate.value);
	case 4:
		return n + EmitDword(immediate.value);
	default:
		return n;
	}
}

int CCodeEmitter::EmitOpcodeRm(i32 widthType, i32 opcode, i32 regField, const CCodeOperand& rm)
{
	return EmitForm(widthType == 1, false, opcode, regField, rm, 0, 0);
}

int CCodeEmitter::EmitOpcodeRmImmediate(i32 widthType, i32 opcode, i32 regField, const CCodeOperand& rm,
										const CCodeOperand& immediate)
{
	return EmitForm(widthType == 1, false, opcode, regField, rm, ImmediateBytes(widthType), immediate.value);
}

int CCodeEmitter::EmitOpcodeRmImm8(i32 widthType, i32 opcode, i32 regField, const CCodeOperand& rm,
								   const CCodeOperand& immediate)
{
	// The immediate stays one byte whatever the operation width: width type 2, opcode 0x83, field
	// 0, ECX and 5 give 83 C1 05.
	return EmitForm(widthType == 1, false, opcode, regField, rm, 1, immediate.value);
}

int CCodeEmitter::EmitEscapedOpcodeRm(i32 widthType, i32 opcode, i32 regField, const CCodeOperand& rm)
{
	return EmitForm(widthType == 1, true, opcode, regField, rm, 0, 0);
}

int CCodeEmitter::EmitEscapedOpcode(i32 widthType, i32 opcode)
{
	// Writes no ModRM byte or displacement; the caller appends what follows and adds its length to
	// the returned count.
	int n = EmitOperandSizePrefix(widthType == 1 ? 1 : 0);
	n += EmitByte(0x0F);
	return n + EmitByte(opcode);
}

// ---------------------------------------------------------------------------------------------------------------
// Default handlers.

int CCodeEmitter::EncodeNothing0(i32)
{
	// The default handlers let Encode call through a table entry without testing it for null.
	return 0;
}

int CCodeEmitter::EncodeNothing1(i32, const CCodeOperand&)
{
	return 0;
}

int CCodeEmitter::EncodeNothing2(i32, const CCodeOperand&, const CCodeOperand&)
{
	return 0;
}

int CCodeEmitter::EncodeNothing3(i32, const CCodeOperand&, const CCodeOperand&, const CCodeOperand&)
{
	return 0;
}

// ---------------------------------------------------------------------------------------------------------------
// No operand.

int CCodeEmitter::EncodeOneByte(i32 id)
{
	const i32 m = Member(id);
	if (m >= OneByteInstructionCount)
	{
		return 0;
	}
	const COneByteInstruction& ins = OneByteInstructions[m];
	int n = EmitOperandSizePrefix(ins.size == eSizeWord ? 1 : 0);
	return n + EmitByte(ins.opcode);
}

int CCodeEmitter::EncodeTwoByteFixed(i32 id)
{
	const i32 m = Member(id);
	if (m >= TwoByteInstructionCount)
	{
		return 0;
	}
	int n = EmitByte(TwoByteInstructions[m].first);
	return n + EmitByte(TwoByteInstructions[m].second);
}

int CCodeEmitter::EncodeRet(i32 id)
{
	const i32 m = Member(id);
	if (m > 1)
	{
		return 0;
	}
	// The far return lies 8 above the near one: C3 + 8 = CB.
	return EmitByte(0xC3 + 8 * m);
}

// ---------------------------------------------------------------------------------------------------------------
// One operand.

int CCodeEmitter::EncodeGroup5(i32, const CCodeOperand&)
{
	// The group has no instruction that the rest of the toolchain uses; it encodes nothing.
	return 0;
}

int CCodeEmitter::EncodeIncDec(i32 id, const CCodeOperand& a)
{
	const i32 m = Member(id);
	if (m > 1)
	{
		return 0;
	}
	// The one-byte register forms come before the general r/m form to keep the code short; DEC ECX
	// is 40 + 8 + 1 = 49.
	if (a.IsRegister(eRegClass16))
	{
		int n = EmitOperandSizePrefix(1);
		return n + EmitByte(0x40 + 8 * m + R(a));
	}
	if (a.IsRegister(eRegClass32))
	{
		return EmitByte(0x40 + 8 * m + R(a));
	}
	const i32 widthType = RmWidthType(a);
	if (widthType < 0)
	{
		return 0;
	}
	// The member doubles as the ModRM opcode extension, /0 for INC and /1 for DEC.
	return EmitOpcodeRm(widthType, widthType == 0 ? 0xFE : 0xFF, m, a);
}

int CCodeEmitter::EncodeUnaryArith(i32 id, const CCodeOperand& a)
{
	const i32 m = Member(id);
	const i32 widthType = RmWidthType(a);
	if (m >= UnaryArithCount || widthType < 0)
	{
		return 0;
	}
	// F6 and F7 are shared by the whole group, so only the digit from the table tells the
	// operations apart.
	return EmitOpcodeRm(widthType, widthType == 0 ? 0xF6 : 0xF7, UnaryArithDigits[m], a);
}

int CCodeEmitter::EncodeBswap(i32, const CCodeOperand& a)
{
	if (!a.IsRegister(eRegClass32))
	{
		return 0;
	}
	// Width type 2 merely suppresses the 66 prefix; BSWAP EDX becomes 0F CA.
	return EmitEscapedOpcode(2, 0xC8 + R(a));
}

int CCodeEmitter::EncodeImul1(i32, const CCodeOperand& a)
{
	const i32 widthType = RmWidthType(a);
	if (widthType < 0)
	{
		return 0;
	}
	// Shares F6/F7 with EncodeUnaryArith under digit 5, but has its own group because IMUL also
	// has two- and three-operand handlers.
	return EmitOpcodeRm(widthType, widthType == 0 ? 0xF6 : 0xF7, 5, a);
}

int CCodeEmitter::EncodeInt(i32, const CCodeOperand& a)
{
	if (!a.IsImm8())
	{
		return 0;
	}
	if (a.value == 3)
	{
		return EmitByte(0xCC);
	}
	if (a.value == 4)
	{
		return EmitByte(0xCE);
	}
	return EmitOpcodeImmediate(0, 0xCD, a);
}

int CCodeEmitter::EncodeJcc(i32 id, const CCodeOperand& a)
{
	const i32 cc = Member(id);
	if (cc > 15)
	{
		return 0;
	}
	// Must precede the 16-bit test, which small kind-2 values pass too. JE with displacement 16
	// gives 74 10; the same value as kind 3 gives 0F 84 10 00 00 00.
	if (a.IsImm8())
	{
		return EmitOpcodeImmediate(0, 0x70 + cc, a);
	}
	if (a.IsImm16())
	{
		int n = EmitEscapedOpcode(1, 0x80 + cc);
		return n + EmitWord(a.value);
	}
	if (a.IsImm32())
	{
		int n = EmitEscapedOpcode(2, 0x80 + cc);
		return n + EmitDword(a.value);
	}
	return 0;
}

int CCodeEmitter::EncodeJecxz(i32 id, const CCodeOperand& a)
{
	const i32 m = Member(id);
	if (m > 1 || !a.IsImm8())
	{
		return 0;
	}
	int n = EmitOperandSizePrefix(m == 0 ? 1 : 0);
	return n + EmitOpcodeImmediate(0, 0xE3, a);
}

namespace
{
// CALL and JMP with a 16- or 32-bit relative target (relativeOpcode) or a word or dword r/m target (FF /digit).
int EncodeNearTransfer(CCodeEmitter& emitter, const CCodeOperand& a, i32 relativeOpcode, i32 digit)
{
	// Even a small kind-2 value takes the 16-bit form here, as there is no 8-bit branch; EncodeJmp
	// tries its short form before calling.
	if (a.IsImm16())
	{
		return emitter.EmitOpcodeImmediate(1, relativeOpcode, a);
	}
	if (a.IsImm32())
	{
		return emitter.EmitOpcodeImmediate(2, relativeOpcode, a);
	}
	if (a.IsWordRm())
	{
		return emitter.EmitOpcodeRm(1, 0xFF, digit, a);
	}
	if (a.IsDwordRm())
	{
		return emitter.EmitOpcodeRm(2, 0xFF, digit, a);
	}
	return 0;
}
} // namespace

int CCodeEmitter::EncodeCall(i32, const CCodeOperand& a)
{
	return EncodeNearTransfer(*this, a, 0xE8, 2);
}

int CCodeEmitter::EncodeJmp(i32, const CCodeOperand& a)
{
	if (a.IsImm8())
	{
		return EmitOpcodeImmediate(0, 0xEB, a);
	}
	return EncodeNearTransfer(*this, a, 0xE9, 4);
}

int CCodeEmitter::EncodeLoop(i32 id, const CCodeOperand& a)
{
	const i32 m = Member(id);
	if (m > 2 || !a.IsImm8())
	{
		return 0;
	}
	// These instructions have only an 8-bit displacement, so a farther target answers 0 and the
	// caller has to choose another sequence. LOOP is E0 + 2 = E2.
	return EmitOpcodeImmediate(0, 0xE0 + m, a);
}

int CCodeEmitter::EncodePop(i32, const CCodeOperand& a)
{
	// Memory is accepted only when IsAbsolute holds for 2 or 4 bytes; there is no general r/m
	// branch, so other memory operands end at the final 0.
	if (a.IsAbsolute(2))
	{
		return EmitOpcodeRm(1, 0x8F, 0, a);
	}
	if (a.IsAbsolute(4))
	{
		return EmitOpcodeRm(2, 0x8F, 0, a);
	}
	if (a.IsRegister(eRegClass16))
	{
		int n = EmitOperandSizePrefix(1);
		return n + EmitByte(0x58 + R(a));
	}
	if (a.IsRegister(eRegClass32))
	{
		return EmitByte(0x58 + R(a));
	}
	return 0;
}

int CCodeEmitter::EncodePush(i32, const CCodeOperand& a)
{
	if (a.IsAbsolute(2))
	{
		return EmitOpcodeRm(1, 0xFF, 6, a);
	}
	if (a.IsAbsolute(4))
	{
		return EmitOpcodeRm(2, 0xFF, 6, a);
	}
	if (a.IsRegister(eRegClass16))
	{
		int n = EmitOperandSizePrefix(1);
		return n + EmitByte(0x50 + R(a));
	}
	if (a.IsRegister(eRegClass32))
	{
		return EmitByte(0x50 + R(a));
	}
	// The processor sign-extends this byte to a full stack slot: PUSH -1 is 6A FF and pushes
	// FFFFFFFF in 32-bit code.
	if (a.IsImm8())
	{
		return EmitOpcodeImmediate(0, 0x6A, a);
	}
	// This form moves ESP by 2 only. A kind-2 value of 1000 lands here, so a caller that wants a
	// dword pushed passes kind 3.
	if (a.IsImm16())
	{
		return EmitOpcodeImmediate(1, 0x68, a);
	}
	if (a.IsImm32())
	{
		return EmitOpcodeImmediate(2, 0x68, a);
	}
	return 0;
}

int CCodeEmitter::EncodeRetImm(i32 id, const CCodeOperand& a)
{
	const i32 m = Member(id);
	if (m > 1 || !a.IsImm16())
	{
		return 0;
	}
	// Dropping zero bytes of arguments equals a plain return, which saves the two immediate bytes;
	// a count of 8 gives C2 08 00.
	if (a.value == 0)
	{
		return EmitByte(0xC3 + 8 * m);
	}
	int n = EmitByte(0xC2 + 8 * m);
	return n + EmitWord(a.value);
}

int CCodeEmitter::EncodeSetcc(i32 id, const CCodeOperand& a)
{
	const i32 cc = Member(id);
	if (cc > 15 || !a.IsImm8())
	{
		return 0;
	}
	// SETE AL is passed as -64 and gives 0F 94 C0. Just one byte follows the opcode, so the ModRM
	// value must be one that needs no SIB byte or displacement.
	int n = EmitEscapedOpcode(2, 0x90 + cc);
	return n + EmitByte(a.value);
}
