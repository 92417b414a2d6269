/** @file
 * Constant tables of the x86 encoder's handlers, indexed by the member number of an instruction id. Used only by
 * CodeEmitter.cpp; defined in EncoderTables.cpp.
 */
#pragma once

#include "platform/Types.h"

/** Operand-size marks of the one-byte instructions. */
enum EOneByteSize : u8
{
	eSizeNone = 0,
	eSizeWord = 1,
	eSizeDword = 2,
};

/** One member of group 1: the opcode and whether 66 precedes it (word members). */
struct COneByteInstruction
{
	u8 opcode;
	u8 size;
};

/** One member of group 2: two fixed bytes. */
struct CTwoByteInstruction
{
	u8 first;
	u8 second;
};

/** One member of group 6: the opcode and whether the 0F escape precedes it. */
struct CRegRmInstruction
{
	u8 opcode;
	u8 escaped;
};

/** One member of group 38: the register-form opcode and the immediate form's group opcode and digit. */
struct CMmxShiftInstruction
{
	u8 registerOpcode;
	u8 groupOpcode;
	u8 digit;
};

constexpr i32 OneByteInstructionCount = 54;
constexpr i32 TwoByteInstructionCount = 6;
constexpr i32 RegRmInstructionCount = 5;
constexpr i32 UnaryArithCount = 5;
constexpr i32 ShiftCount = 7;
constexpr i32 MmxArithCount = 33;
constexpr i32 MmxShiftCount = 8;

extern const COneByteInstruction OneByteInstructions[OneByteInstructionCount];
extern const CTwoByteInstruction TwoByteInstructions[TwoByteInstructionCount];
extern const CRegRmInstruction RegRmInstructions[RegRmInstructionCount];
/** ModRM digits of NOT, NEG, MUL, DIV, IDIV. */
extern const u8 UnaryArithDigits[UnaryArithCount];
/** ModRM digits of ROL, ROR, RCL, RCR, SHL, SHR, SAR. */
extern const u8 ShiftDigits[ShiftCount];
/** Second opcode bytes (after 0F) of the MMX arithmetic members. */
extern const u8 MmxArithOpcodes[MmxArithCount];
extern const CMmxShiftInstruction MmxShiftInstructions[MmxShiftCount];
