/** @file
 * The decoded form of one guest instruction and the interpreter's handler table, shared by the decoder and the
 * instruction groups (internal to the machine).
 */
#pragma once

#include "platform/Types.h"

class CGuestCpu;
struct SInstr;

/**
 * Executes one decoded instruction; answers the address of the next instruction, or 0 when the run stops (the
 * reason is in cpu.fault; 0 without a fault is a jump to address 0, a bad access).
 */
typedef u32 (*ExecFn)(CGuestCpu& cpu, const SInstr& in);

/**
 * One decoded instruction, cached per code address. Register operands are byte offsets into CGuestCpu::r
 * (so AH is offset 1); MMX operands are register numbers.
 */
struct SInstr
{
	/** Null while the slot is not decoded yet. */
	ExecFn exec;
	/** Address of the following instruction. */
	u32 next;
	/** Memory displacement (or absolute address); for relative branches the target. */
	u32 disp;
	/** Immediate, sign- or zero-extended as the instruction reads it. */
	u32 imm;
	/** Base and index register numbers of a memory operand (eZeroRegister when absent), scale as a shift. */
	u8 base;
	u8 index;
	u8 scale;
	/** Register operand from the ModRM reg field or the opcode. */
	u8 reg;
	/** Register operand from the ModRM r/m field. */
	u8 rm;
	/** A second small immediate (ENTER's level, a shift count). */
	u8 imm8;
	u8 length;
	u8 spare;
};

/** Operand forms of two-operand instructions: destination then source; R register, M memory, I immediate. */
enum EOperandForm : u32
{
	eFormRR,
	eFormRM,
	eFormMR,
	eFormRI,
	eFormMI,
};

/** Byte offset in CGuestCpu::r of register n of size bytes (AL CL DL BL AH CH DH BH for size 1). */
inline u8 RegisterOffset(u32 n, u32 size)
{
	return (u8)(size == 1 ? (n & 3) * 4 + (n >> 2) : n * 4);
}

/**
 * Decodes the instruction at address from bytes, of which available are readable code. False when the
 * instruction runs past them (the bytes are not all there); undefined and forbidden instructions decode to
 * handlers that fault.
 */
bool DecodeInstruction(const u8* bytes, u32 available, u32 address, SInstr& out);

/** @name Handlers that fault. */
///@{
u32 ExecUndefined(CGuestCpu& cpu, const SInstr& in);
u32 ExecForbidden(CGuestCpu& cpu, const SInstr& in);
///@}

/** @name Arithmetic group (ExecArith.cpp). Sizes are 1, 2 or 4 bytes. */
///@{
/** op 0-7: ADD OR ADC SBB AND SUB XOR CMP; 8: TEST. */
ExecFn SelectAlu(u32 op, u32 size, EOperandForm form);
ExecFn SelectIncDec(bool dec, u32 size, bool mem);
/** digit of F6/F7: 2 NOT, 3 NEG, 4 MUL, 5 IMUL, 6 DIV, 7 IDIV. */
ExecFn SelectUnary(u32 digit, u32 size, bool mem);
/** IMUL reg, r/m (withImmediate false: reg × r/m; true: r/m × imm). */
ExecFn SelectImul(u32 size, bool mem, bool withImmediate);
ExecFn SelectXadd(u32 size, bool mem);
ExecFn SelectCmpxchg(u32 size, bool mem);
/** 0 DAA, 1 DAS, 2 AAA, 3 AAS, 4 AAM, 5 AAD (base in imm). */
ExecFn SelectBcd(u32 which);
///@}

/** @name Shift and bit group (ExecShift.cpp). */
///@{
/** digit 0-5, 7: ROL ROR RCL RCR SHL SHR SAR; count 0: by 1, 1: by CL, 2: by imm8. */
ExecFn SelectShift(u32 digit, u32 size, u32 count, bool mem);
ExecFn SelectDoubleShift(bool right, u32 size, bool byCl, bool mem);
/** op 0 BT, 1 BTS, 2 BTR, 3 BTC. */
ExecFn SelectBitTest(u32 op, u32 size, bool immediate, bool mem);
ExecFn SelectBitScan(bool reverse, u32 size, bool mem);
ExecFn SelectBswap();
///@}

/** Other instructions without a group of their own (ExecMove.cpp). */
enum EMiscOp : u32
{
	eMiscPushaw,
	eMiscPushad,
	eMiscPopaw,
	eMiscPopad,
	eMiscPushfw,
	eMiscPushfd,
	eMiscPopfw,
	eMiscPopfd,
	eMiscLahf,
	eMiscCbw,
	eMiscCwde,
	eMiscCwd,
	eMiscCdq,
	eMiscClc,
	eMiscStc,
	eMiscCmc,
	eMiscCld,
	eMiscStd,
	eMiscNop,
	eMiscXlat,
	eMiscEmms,
	eMiscCount,
};

/** @name Move and stack group (ExecMove.cpp). */
///@{
ExecFn SelectMov(u32 size, EOperandForm form);
ExecFn SelectMovExtend(bool sign, u32 sourceSize, u32 size, bool mem);
ExecFn SelectXchg(u32 size, bool mem);
ExecFn SelectLea(u32 size);
ExecFn SelectCmov(u32 cc, u32 size, bool mem);
ExecFn SelectSetcc(u32 cc, bool mem);
/** kind 0 register, 1 memory, 2 immediate. */
ExecFn SelectPush(u32 size, u32 kind);
ExecFn SelectPop(u32 size, bool mem);
ExecFn SelectMisc(EMiscOp op);
///@}

/** @name Control group (ExecControl.cpp). Targets of relative forms are decoded into SInstr::disp. */
///@{
ExecFn SelectJcc(u32 cc);
/** JMP: kind 0 relative, 1 register, 2 memory; size 2 truncates to 16 bits. */
ExecFn SelectJmp(u32 size, u32 kind);
/** CALL: the same kinds; size 2 pushes a 16-bit return address. */
ExecFn SelectCall(u32 size, u32 kind);
ExecFn SelectRet(u32 size, bool immediate);
/** 0 LOOPNE, 1 LOOPE, 2 LOOP, 3 JECXZ; the target is already truncated for size 2. */
ExecFn SelectLoop(u32 which);
ExecFn SelectEnter(u32 size);
ExecFn SelectLeave(u32 size);
///@}

/** @name String group (ExecString.cpp). */
///@{
/** kind 0 MOVS, 1 CMPS, 2 STOS, 3 LODS, 4 SCAS; rep 0 none, 2 REPNE (F2), 3 REP/REPE (F3). */
ExecFn SelectString(u32 kind, u32 size, u32 rep);
///@}

/** @name MMX group (ExecMmx.cpp). */
///@{
/** The mm, mm/m instructions by their second opcode byte (0F xx); null for a byte that is none of them. */
ExecFn SelectMmx(u8 opcode, bool mem);
/** 0F 71/72/73 with digit 2, 4 or 6; null for another combination. */
ExecFn SelectMmxShiftImmediate(u8 opcode, u32 digit);
/** MOVD: toMmx for 0F 6E, else 0F 7E. */
ExecFn SelectMovd(bool toMmx, bool mem);
/** MOVQ: load for 0F 6F, else 0F 7F. */
ExecFn SelectMovq(bool load, bool mem);
///@}
