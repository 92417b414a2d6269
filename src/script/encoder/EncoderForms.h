/** @file
 * Operand tests shared by the handlers of the x86 encoder (CodeEmitter.cpp, EncodeTwoOperands.cpp).
 */
#pragma once

#include "platform/Types.h"
#include "script/encoder/CodeOperand.h"

// Internal to the encoder; the two handler files open the namespace with a using-directive.
namespace EncoderForms
{

inline i32 Member(i32 id)
{
	return id & 0xFF;
}

// Width type of the composite primitives for an r/m operand: 0 byte, 1 word (66), 2 dword; -1 for none.
inline i32 RmWidthType(const CCodeOperand& rm)
{
	if (rm.IsByteRm())
	{
		return 0;
	}
	if (rm.IsWordRm())
	{
		return 1;
	}
	if (rm.IsDwordRm())
	{
		return 2;
	}
	return -1;
}

// Width type of a general register operand (8-, 16- or 32-bit class), -1 for anything else.
inline i32 RegisterWidthType(const CCodeOperand& r)
{
	if (r.IsRegister(eRegClass8))
	{
		return 0;
	}
	if (r.IsRegister(eRegClass16))
	{
		return 1;
	}
	if (r.IsRegister(eRegClass32))
	{
		return 2;
	}
	return -1;
}

// Whether an immediate fits the immediate field of a width type: imm8, imm16, imm32.
inline bool FitsWidthType(const CCodeOperand& immediate, i32 widthType)
{
	switch (widthType)
	{
	case 0:
		return immediate.IsImm8();
	case 1:
		return immediate.IsImm16();
	case 2:
		return immediate.IsImm32();
	default:
		return false;
	}
}

inline i32 ImmediateBytes(i32 widthType)
{
	switch (widthType)
	{
	case 0:
		return 1;
	case 1:
		return 2;
	case 2:
		return 4;
	default:
		return 0;
	}
}

// Hardware number of a register operand.
inline i32 R(const CCodeOperand& r)
{
	return r.reg & 7;
}

// The accumulator of a width type: AL, AX, EAX.
inline i32 Accumulator(i32 widthType)
{
	return widthType == 0 ? eRegAl : widthType == 1 ? eRegAx : eRegEax;
}
} // namespace EncoderForms
