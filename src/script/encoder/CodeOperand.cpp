#include "script/encoder/CodeOperand.h"

#include "script/encoder/CodeEmitter.h"

namespace
{
// Width in bytes of a register class, 0 for a number of no class.
i32 ClassWidth(i32 number)
{
	switch (number & ~0xF)
	{
	case eRegClass8:
		return 1;
	case eRegClass16:
		return 2;
	case eRegClass32:
		return 4;
	case eRegClassMmx:
		return 8;
	default:
		return 0;
	}
}

// A register number is its class plus 0 … 7; a low nibble of 8 … 15 names no register.
bool IsRegisterOfClass(i32 number, i32 registerClass)
{
	return (number & ~0xF) == registerClass && (number & 0xF) <= 7;
}

bool FitsInt8(i32 value)
{
	return value >= -128 && value <= 127;
}

i32 ScaleBits(i32 scale)
{
	switch (scale)
	{
	case 1:
		return 0;
	case 2:
		return 1;
	case 4:
		return 2;
	case 8:
		return 3;
	default:
		return -1;
	}
}
} // namespace

CCodeOperand CCodeOperand::Register(i32 number)
{
	return CCodeOperand{OperandRegister, number, 0, 0, 0, ClassWidth(number)};
}

CCodeOperand CCodeOperand::Immediate(i32 value)
{
	return CCodeOperand{OperandImmediate, 0, 0, 0, value, 0};
}

CCodeOperand CCodeOperand::WideImmediate(i32 value)
{
	return CCodeOperand{OperandWideImmediate, 0, 0, 0, value, 0};
}

CCodeOperand CCodeOperand::Memory(i32 width, i32 base, i32 index, i32 scale, i32 displacement)
{
	return CCodeOperand{OperandMemory, base, index, scale, displacement, width};
}

CCodeOperand CCodeOperand::WideMemory(i32 width, i32 base, i32 index, i32 scale, i32 displacement)
{
	return CCodeOperand{OperandWideMemory, base, index, scale, displacement, width};
}

CCodeOperand CCodeOperand::Absolute(i32 width, i32 address)
{
	return CCodeOperand{OperandMemory, 0, 0, 1, address, width};
}

int CCodeOperand::EncodeRm(CCodeEmitter& emitter, i32 regField) const
{
	const i32 g = (regField & 7) << 3;
	if (kind == OperandRegister)
	{
		if (width != 1 && width != 2 && width != 4 && width != 8)
		{
			return 0;
		}
		if (ClassWidth(reg) == 0 || (reg & 0xF) > 7)
		{
			return 0;
		}
		return emitter.EmitByte(0xC0 | g | (reg & 7));
	}
	if (kind != OperandMemory && kind != OperandWideMemory)
	{
		return 0;
	}
	if (index != 0)
	{
		return EncodeIndexedMemory(emitter, regField);
	}
	return EncodeBaseMemory(emitter, regField);
}

int CCodeOperand::EncodeBaseMemory(CCodeEmitter& emitter, i32 regField) const
{
	const i32 g = (regField & 7) << 3;
	if (reg == 0)
	{
		// Absolute address: mod 00, r/m 101, always four bytes, for kinds 4 and 5 alike.
		int n = emitter.EmitByte(g | 0x05);
		return n + emitter.EmitDword(value);
	}
	if (!IsRegisterOfClass(reg, eRegClass32))
	{
		return 0;
	}
	const i32 b = reg & 7;
	const bool wide = kind == OperandWideMemory;
	// ESP as a base can only be written with a SIB byte (r/m 100 means "SIB follows"); EBP without displacement
	// would read as the absolute form, so it always takes one.
	const bool needsDisplacement = value != 0 || wide || reg == eRegEbp;
	const bool sib = reg == eRegEsp;
	if (!needsDisplacement)
	{
		if (sib)
		{
			int n = emitter.EmitByte(g | 0x04);
			return n + emitter.EmitByte(0x24);
		}
		return emitter.EmitByte(g | b);
	}
	const bool short8 = !wide && FitsInt8(value);
	int n = emitter.EmitByte((short8 ? 0x40 : 0x80) | g | b);
	if (sib)
	{
		n += emitter.EmitByte(0x24);
	}
	return n + (short8 ? emitter.EmitByte(value) : emitter.EmitDword(value));
}

int CCodeOperand::EncodeIndexedMemory(CCodeEmitter& emitter, i32 regField) const
{
	const i32 g = (regField & 7) << 3;
	const i32 scaleBits = ScaleBits(scale);
	if (index == eRegEsp || !IsRegisterOfClass(index, eRegClass32) || scaleBits < 0)
	{
		return 0;
	}
	// The SIB form needs a base: r/m 100 with base 101 and mod 00 would mean "no base, 32-bit displacement",
	// which is not a form this encoder offers.
	if (!IsRegisterOfClass(reg, eRegClass32))
	{
		return 0;
	}
	const i32 sibByte = scaleBits << 6 | (index & 7) << 3 | (reg & 7);
	const bool wide = kind == OperandWideMemory;
	const bool needsDisplacement = value != 0 || wide || reg == eRegEbp;
	// The bytes are appended one statement at a time: the operands of + are not sequenced.
	if (!needsDisplacement)
	{
		int n = emitter.EmitByte(g | 0x04);
		return n + emitter.EmitByte(sibByte);
	}
	const bool short8 = !wide && FitsInt8(value);
	int n = emitter.EmitByte((short8 ? 0x44 : 0x84) | g);
	n += emitter.EmitByte(sibByte);
	return n + (short8 ? emitter.EmitByte(value) : emitter.EmitDword(value));
}

bool CCodeOperand::IsByteRm() const
{
	return IsMemory(1) || IsRegister(eRegClass8);
}

bool CCodeOperand::IsWordRm() const
{
	return IsMemory(2) || IsRegister(eRegClass16);
}

bool CCodeOperand::IsDwordRm() const
{
	return IsMemory(4) || IsRegister(eRegClass32);
}

bool CCodeOperand::IsImm8() const
{
	return kind == OperandImmediate && FitsInt8(value);
}

bool CCodeOperand::IsImm16() const
{
	return kind == OperandImmediate && value >= -32768 && value <= 32767;
}

bool CCodeOperand::IsImm32() const
{
	return kind == OperandImmediate || kind == OperandWideImmediate;
}

bool CCodeOperand::IsRegister(i32 registerClass) const
{
	return kind == OperandRegister && IsRegisterOfClass(reg, registerClass);
}

bool CCodeOperand::IsRegisterNumber(i32 number) const
{
	return kind == OperandRegister && reg == number;
}

bool CCodeOperand::IsMemory(i32 memoryWidth) const
{
	return (kind == OperandMemory || kind == OperandWideMemory) && width == memoryWidth;
}

bool CCodeOperand::IsAbsolute(i32 memoryWidth) const
{
	return IsMemory(memoryWidth) && reg == 0 && index == 0;
}

bool CCodeOperand::IsMmxRm() const
{
	return IsRegister(eRegClassMmx) || IsMemory(4);
}
