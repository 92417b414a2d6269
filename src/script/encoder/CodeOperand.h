/** @file
 * CCodeOperand, one operand of an instruction given to the x86 machine-code encoder (CCodeEmitter).
 */
#pragma once

#include "platform/Types.h"
#include "script/encoder/CodeIds.h"

class CCodeEmitter;

/** Operand kinds (CCodeOperand::kind). Any other value matches no instruction form. */
enum ECodeOperandKind : i32
{
	/** A register; `reg` holds its number (CodeIds.h). */
	OperandRegister = 1,
	/** An immediate that may take a shorter 8- or 16-bit form when its value fits. */
	OperandImmediate = 2,
	/** An immediate that always fills a 32-bit field (never an 8- or 16-bit form). */
	OperandWideImmediate = 3,
	/** A memory operand with the shortest displacement that holds its value. */
	OperandMemory = 4,
	/** A memory operand that always gets a 32-bit displacement field, even for 0. */
	OperandWideMemory = 5,
};

/**
 * One operand record: six signed 32-bit fields in this order.
 *
 * - kind: an ECodeOperandKind.
 * - reg: for a register, its number; for memory, the base register number (0 = no base).
 * - index: memory only, the index register number (0 = no index). It must be a 32-bit register other than ESP,
 *   and an indexed operand must have a 32-bit base.
 * - scale: memory with an index, 1, 2, 4 or 8.
 * - value: the immediate; for memory the displacement, or the absolute address when there is neither base nor index.
 * - width: bytes, 1, 2, 4 or 8: the access width of memory operands (MMX instructions take width-4 memory
 *   operands, also for 64-bit accesses), the class width for registers (1, 2, 4 or 8).
 *
 * The record is a plain aggregate; the static makers below fill it consistently.
 */
struct CCodeOperand
{
	i32 kind;
	i32 reg;
	i32 index;
	i32 scale;
	i32 value;
	i32 width;

	/** A register operand; its width comes from the number's class (0 for a number of no class). */
	static CCodeOperand Register(i32 number);
	/** A kind-2 immediate (shortest form that fits). */
	static CCodeOperand Immediate(i32 value);
	/** A kind-3 immediate (always 32 bits). */
	static CCodeOperand WideImmediate(i32 value);
	/** A kind-4 memory operand [base + index × scale + displacement] of the given access width. */
	static CCodeOperand Memory(i32 width, i32 base, i32 index = 0, i32 scale = 1, i32 displacement = 0);
	/** The same as a kind-5 operand: the displacement always takes 4 bytes. */
	static CCodeOperand WideMemory(i32 width, i32 base, i32 index = 0, i32 scale = 1, i32 displacement = 0);
	/** A kind-4 memory operand at an absolute address (neither base nor index). */
	static CCodeOperand Absolute(i32 width, i32 address);

	/**
	 * Appends the ModRM byte, any SIB byte and any displacement for this operand as the r/m operand, with
	 * regField (0 … 7) in the ModRM reg field. Returns the bytes appended, or 0 with nothing appended when the
	 * operand cannot be expressed: a register of no class, of a number past class + 7 or whose width is not 1, 2,
	 * 4 or 8; a kind other than register or memory; a base or index that is not a 32-bit register; an index of ESP
	 * or without a base; a scale other than 1, 2, 4 or 8.
	 */
	[[nodiscard]] int EncodeRm(CCodeEmitter& emitter, i32 regField) const;
	/** EncodeRm for a memory operand without index. */
	[[nodiscard]] int EncodeBaseMemory(CCodeEmitter& emitter, i32 regField) const;
	/** EncodeRm for a memory operand with an index. */
	[[nodiscard]] int EncodeIndexedMemory(CCodeEmitter& emitter, i32 regField) const;

	/** Memory operand (kind 4 or 5) of width 1, or a register of the 8-bit class. */
	bool IsByteRm() const;
	/** Memory operand of width 2, or a register of the 16-bit class. */
	bool IsWordRm() const;
	/** Memory operand of width 4, or a register of the 32-bit class. */
	bool IsDwordRm() const;
	/** Kind 2 with a value in -128 … 127. */
	bool IsImm8() const;
	/** Kind 2 with a value in -32768 … 32767. */
	bool IsImm16() const;
	/** Kind 2 or kind 3 (any value). */
	bool IsImm32() const;

	/** A register operand of the given class (class + 0 … 7). */
	bool IsRegister(i32 registerClass) const;
	/** A register operand with exactly this number. */
	bool IsRegisterNumber(i32 number) const;
	/** A memory operand (kind 4 or 5) of the given width. */
	bool IsMemory(i32 memoryWidth) const;
	/** A memory operand of the given width with neither base nor index. */
	bool IsAbsolute(i32 memoryWidth) const;
	/** An MMX register, or a memory operand of width 4. */
	bool IsMmxRm() const;
};
