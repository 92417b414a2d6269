/** @file
 * CCodeEmitter, the script toolchain's x86 machine-code encoder: it turns instruction records into 32-bit x86
 * machine code appended to a growable byte buffer.
 *
 * How to call it:
 * @code
 *   CCodeEmitter emitter;                                   // empty code buffer
 *   int n = emitter.Encode(eInsAdd, CCodeOperand::Register(eRegEcx), CCodeOperand::Immediate(5)); // 83 C1 05
 *   n = emitter.Encode(eInsInc, CCodeOperand::Memory(4, eRegEsp, 0, 1, 8));                   // FF 44 24 08
 *   n = emitter.Encode(eInsRet);                                                               // C3
 *   const u8* bytes = emitter.GetBytes(); i32 size = emitter.GetSize();
 * @endcode
 *
 * - One call encodes one instruction: the id (CodeIds.h) and 0 to 3 operands. The encoder picks the first form of
 *   the handler's list that matches; the lists put the shortest forms first (accumulator forms, sign-extended 8-bit
 *   immediates, 8-bit displacements). It returns the number of bytes appended; 0 means the instruction is not
 *   encodable, and then nothing was appended.
 * - Operands (CCodeOperand): registers by number (class + hardware number, see CodeIds.h: eRegEax = 0x40 …,
 *   eRegAx = 0x20 …, eRegAl = 0x10 …, eRegMm0 = 0x80 …); kind-2 immediates take 8- or 16-bit forms when the value
 *   fits (-128 … 127, -32768 … 32767), kind-3 immediates always take 32 bits; kind-4 memory takes the shortest
 *   displacement, kind-5 memory always a 32-bit displacement. The class of a register and the width of a memory
 *   operand must agree with the form: 16-bit forms carry the 66 prefix, the encoder never converts widths.
 * - Immediates are signed: an 8-bit field (MOV r8, IN/OUT port, INT number, SETcc ModRM) takes -128 … 127, so a
 *   byte 0x80 … 0xFF is passed as its negative value (0xC0 as -64).
 * - Relative targets (Jcc, JMP, CALL, LOOP, JECXZ): the operand's value is the displacement, written unchanged; the
 *   caller computes it against the end of the instruction. A kind-2 value in -128 … 127 takes the 2-byte short form
 *   (Jcc, JMP, LOOPcc, JECXZ), so a caller tries disp = target − (offset + 2) first; otherwise it passes a kind-3
 *   immediate for the 32-bit form (Jcc 6 bytes, JMP and CALL 5 bytes). A kind-2 value that needs 16 bits takes the
 *   66-prefixed 16-bit form, which truncates the instruction pointer to 16 bits when it runs: 32-bit code uses
 *   kind 3 for every target beyond the short range (CALL has no short form, so always kind 3). Forward references
 *   are encoded with a kind-3 placeholder and patched in GetCode() afterwards.
 * - Prefixes LOCK (eInsLock), REPNE and REP are instructions of their own, emitted just before the instruction
 *   they modify.
 * - Instruction meanings that differ from today's processors: CMPXCHG (eInsCmpxchg) encodes as 0F A6 / 0F A7,
 *   UMOV (eInsUmov) as 0F 10 … 0F 13, the 16-bit JCXZ (eInsJcxz) as 66 E3.
 *
 * The encoder keeps no state but the buffer; it takes no locks. An emitter is used by one thread at a time.
 * Handlers and primitives below are public because the dispatch tables name them; callers use Encode.
 */
#pragma once

#include "base/DynArray.h"
#include "platform/Types.h"
#include "script/encoder/CodeIds.h"
#include "script/encoder/CodeOperand.h"

/** The x86 encoder: a code buffer and the handlers that append instructions to it. */
class CCodeEmitter
{
public:
	CCodeEmitter() = default;
	CCodeEmitter(const CCodeEmitter&) = delete;
	CCodeEmitter& operator=(const CCodeEmitter&) = delete;

	/**
	 * Encodes one instruction: the handler of group (id >> 8) in the dispatch table of the operand count, called
	 * with the full id. Returns the bytes appended; 0 (nothing appended) for an id outside the 39 groups, a group
	 * without a handler for that operand count, or operands that match none of the handler's forms.
	 */
	[[nodiscard]] int Encode(i32 id);
	[[nodiscard]] int Encode(i32 id, const CCodeOperand& a);
	[[nodiscard]] int Encode(i32 id, const CCodeOperand& a, const CCodeOperand& b);
	[[nodiscard]] int Encode(i32 id, const CCodeOperand& a, const CCodeOperand& b, const CCodeOperand& c);
	/** The same with count (0 … 3) operands from an array of at least count records; another count answers 0. */
	[[nodiscard]] int Encode(i32 id, const CCodeOperand* operands, i32 count);

	/** The code buffer; its count is the offset of the next instruction. */
	CByteArray& GetCode() { return code; }
	const CByteArray& GetCode() const { return code; }
	/** Number of bytes emitted so far. */
	i32 GetSize() const;
	/** The emitted bytes (null while none). */
	const u8* GetBytes() const;

	/** @name Byte primitives: each appends at the end of the buffer and returns the bytes appended. */
	///@{
	int EmitByte(i32 value);
	/** The low 16 bits, little-endian; 2. */
	int EmitWord(i32 value);
	/** 32 bits, little-endian; 4. */
	int EmitDword(i32 value);
	/** 66 when flag is non-zero (1), else nothing (0). */
	int EmitOperandSizePrefix(i32 flag);
	///@}

	/**
	 * @name Composite primitives.
	 * widthType 0 = byte operation (no prefix, 8-bit immediate), 1 = word operation (66 prefix, 16-bit immediate),
	 * 2 = dword operation (no prefix, 32-bit immediate); any other value: no prefix and no immediate. The forms with
	 * an r/m part append all or nothing: when the r/m operand cannot be encoded they cut the buffer back and
	 * return 0.
	 */
	///@{
	/** [66] opcode immediate. */
	int EmitOpcodeImmediate(i32 widthType, i32 opcode, const CCodeOperand& immediate);
	/** [66] opcode r/m. */
	int EmitOpcodeRm(i32 widthType, i32 opcode, i32 regField, const CCodeOperand& rm);
	/** [66] opcode r/m immediate-of-the-width-type. */
	int EmitOpcodeRmImmediate(i32 widthType, i32 opcode, i32 regField, const CCodeOperand& rm,
							  const CCodeOperand& immediate);
	/** [66] opcode r/m ib. */
	int EmitOpcodeRmImm8(i32 widthType, i32 opcode, i32 regField, const CCodeOperand& rm,
						 const CCodeOperand& immediate);
	/** [66] 0F opcode r/m. */
	int EmitEscapedOpcodeRm(i32 widthType, i32 opcode, i32 regField, const CCodeOperand& rm);
	/** [66] 0F opcode. */
	int EmitEscapedOpcode(i32 widthType, i32 opcode);
	///@}

	/** Default handlers of the four tables: 0, nothing appended. */
	int EncodeNothing0(i32 id);
	int EncodeNothing1(i32 id, const CCodeOperand& a);
	int EncodeNothing2(i32 id, const CCodeOperand& a, const CCodeOperand& b);
	int EncodeNothing3(i32 id, const CCodeOperand& a, const CCodeOperand& b, const CCodeOperand& c);

	/**
	 * @name Handlers without operand.
	 */
	///@{
	/** Group 1: one opcode byte, 66 before the word members (DAA … STD, 0x100 … 0x135). */
	int EncodeOneByte(i32 id);
	/** Group 2: AAD D5 0A, AAM D4 0A, CLTS 0F 06, INVD 0F 08, WBINVD 0F 09, EMMS 0F 77. */
	int EncodeTwoByteFixed(i32 id);
	/** Group 27: RET C3, RETF CB. */
	int EncodeRet(i32 id);
	///@}

	/**
	 * @name Handlers with one operand.
	 */
	///@{
	/** Group 5: encodes nothing, returns 0 for every id. */
	int EncodeGroup5(i32 id, const CCodeOperand& a);
	/** Group 9 INC, DEC: r16 66 40+8m+r; r32 40+8m+r; r/m8 FE /m; r/m16 66 FF /m; r/m32 FF /m. */
	int EncodeIncDec(i32 id, const CCodeOperand& a);
	/** Group 10 NOT, NEG, MUL, DIV, IDIV: F6 /d, 66 F7 /d, F7 /d. */
	int EncodeUnaryArith(i32 id, const CCodeOperand& a);
	/** Group 12 BSWAP r32: 0F C8+r. */
	int EncodeBswap(i32 id, const CCodeOperand& a);
	/** Group 13 IMUL r/m: F6 /5, 66 F7 /5, F7 /5. */
	int EncodeImul1(i32 id, const CCodeOperand& a);
	/** Group 16 INT imm8: 3 → CC, 4 → CE, else CD ib. */
	int EncodeInt(i32 id, const CCodeOperand& a);
	/** Group 17 Jcc: imm8 70+cc cb; imm16 66 0F 80+cc cw; imm32 0F 80+cc cd. */
	int EncodeJcc(i32 id, const CCodeOperand& a);
	/** Group 18 imm8: 0x1200 66 E3 cb, 0x1201 JECXZ E3 cb. */
	int EncodeJecxz(i32 id, const CCodeOperand& a);
	/** Group 19 CALL: imm16 66 E8 cw; imm32 E8 cd; r/m16 66 FF /2; r/m32 FF /2. */
	int EncodeCall(i32 id, const CCodeOperand& a);
	/** Group 20 JMP: imm8 EB cb; imm16 66 E9 cw; imm32 E9 cd; r/m16 66 FF /4; r/m32 FF /4. */
	int EncodeJmp(i32 id, const CCodeOperand& a);
	/** Group 21 LOOPNE, LOOPE, LOOP imm8: E0+m cb. */
	int EncodeLoop(i32 id, const CCodeOperand& a);
	/** Group 24 POP: abs16 66 8F /0; abs32 8F /0; r16 66 58+r; r32 58+r. */
	int EncodePop(i32 id, const CCodeOperand& a);
	/** Group 25 PUSH: abs16 66 FF /6; abs32 FF /6; r16 66 50+r; r32 50+r; imm8 6A; imm16 66 68 iw; imm32 68 id. */
	int EncodePush(i32 id, const CCodeOperand& a);
	/** Group 27 RET, RETF imm16: 0 → C3+8m; else C2+8m iw. */
	int EncodeRetImm(i32 id, const CCodeOperand& a);
	/** Group 28 SETcc: the imm8 carries the ModRM byte: 0F 90+cc modrm. */
	int EncodeSetcc(i32 id, const CCodeOperand& a);
	///@}

	/**
	 * @name Handlers with two operands.
	 */
	///@{
	/** Group 3 ADD OR ADC SBB AND SUB XOR CMP. */
	int EncodeArith(i32 id, const CCodeOperand& a, const CCodeOperand& b);
	/** Group 4 ARPL r/m16, r16: 66 63 /r. */
	int EncodeArpl(i32 id, const CCodeOperand& a, const CCodeOperand& b);
	/** Group 6 LAR, LSL, BSF, BSR (0F op), LEA (8D): r16, r/m16 and r32, r/m32. */
	int EncodeRegRm(i32 id, const CCodeOperand& a, const CCodeOperand& b);
	/** Group 7 BT, BTS, BTR, BTC. */
	int EncodeBitTest(i32 id, const CCodeOperand& a, const CCodeOperand& b);
	/** Group 8 CMPXCHG (0F A6 / A7), XADD (0F C0 / C1). */
	int EncodeExchangeAdd(i32 id, const CCodeOperand& a, const CCodeOperand& b);
	/** Group 11 ENTER imm16, imm8: 66 C8 iw ib. */
	int EncodeEnter(i32 id, const CCodeOperand& a, const CCodeOperand& b);
	/** Group 13 IMUL r, r/m and r, imm. */
	int EncodeImul2(i32 id, const CCodeOperand& a, const CCodeOperand& b);
	/** Group 14 IN. */
	int EncodeIn(i32 id, const CCodeOperand& a, const CCodeOperand& b);
	/** Group 15 OUT. */
	int EncodeOut(i32 id, const CCodeOperand& a, const CCodeOperand& b);
	/** Group 22 MOV. */
	int EncodeMov(i32 id, const CCodeOperand& a, const CCodeOperand& b);
	/**
	 * Group 23 MOVZX (0x1700), MOVSX (0x1701) with caller-encoded bytes in the immediate; the first operand only
	 * selects the form, its register is not encoded. r16, imm8 → 66 0F B6+8m ib; r32, imm8 → 0F B6+8m ib (byte
	 * source, ib = the ModRM byte); r/m32, imm16 → 0F B7+8m iw (word source, iw = the ModRM byte and the one byte
	 * after it). The forms are tried in that order, so a 32-bit register with a value in -128 … 127 always takes the
	 * byte-source opcode; the word-source form always appends exactly two bytes after the opcode.
	 */
	int EncodeMovExtend(i32 id, const CCodeOperand& a, const CCodeOperand& b);
	/** Group 26 ROL ROR RCL RCR SHL SHR SAR by 1, CL or imm8. */
	int EncodeShift(i32 id, const CCodeOperand& a, const CCodeOperand& b);
	/** Group 30 TEST. */
	int EncodeTest(i32 id, const CCodeOperand& a, const CCodeOperand& b);
	/** Group 31 XCHG. */
	int EncodeXchg(i32 id, const CCodeOperand& a, const CCodeOperand& b);
	/** Group 32 UMOV: 0F 10 … 0F 13. */
	int EncodeUmov(i32 id, const CCodeOperand& a, const CCodeOperand& b);
	/** Group 33 CMOVcc r, r/m: [66] 0F 40+cc /r. */
	int EncodeCmov(i32 id, const CCodeOperand& a, const CCodeOperand& b);
	/** Group 34 PUNPCKLBW, PUNPCKLWD, PUNPCKLDQ mm, mm/m: 0F 60+m /r. */
	int EncodeMmxUnpackLow(i32 id, const CCodeOperand& a, const CCodeOperand& b);
	/** Group 35 MMX arithmetic mm, mm/m: 0F op /r. */
	int EncodeMmxArith(i32 id, const CCodeOperand& a, const CCodeOperand& b);
	/** Group 36 MOVQ: mm, mm/m 0F 6F /r; mm/m, mm 0F 7F /r. */
	int EncodeMovq(i32 id, const CCodeOperand& a, const CCodeOperand& b);
	/** Group 37 MOVD: mm, r/m32 0F 6E /r; r/m32, mm 0F 7E /r. */
	int EncodeMovd(i32 id, const CCodeOperand& a, const CCodeOperand& b);
	/** Group 38 MMX shifts: mm, mm/m 0F op /r; mm, imm8 0F group /d ib. */
	int EncodeMmxShift(i32 id, const CCodeOperand& a, const CCodeOperand& b);
	///@}

	/**
	 * @name Handlers with three operands.
	 */
	///@{
	/** Group 13 IMUL r, r/m, imm. */
	int EncodeImul3(i32 id, const CCodeOperand& a, const CCodeOperand& b, const CCodeOperand& c);
	/** Group 29 SHLD, SHRD r/m, r, imm8 or CL. */
	int EncodeDoubleShift(i32 id, const CCodeOperand& a, const CCodeOperand& b, const CCodeOperand& c);
	///@}

	/** Cuts the buffer back to size bytes (used to undo a form whose r/m part failed). */
	void CutBack(i32 size);

private:
	/** Appends [66] [0F] opcode r/m [immediate of immediateBytes], all or nothing. */
	int EmitForm(bool wordPrefix, bool escaped, i32 opcode, i32 regField, const CCodeOperand& rm, i32 immediateBytes,
				 i32 immediate);

	CByteArray code;
};

/** Handler of the dispatch table for k operands. */
typedef int (CCodeEmitter::*EncodeHandler0)(i32 id);
typedef int (CCodeEmitter::*EncodeHandler1)(i32 id, const CCodeOperand& a);
typedef int (CCodeEmitter::*EncodeHandler2)(i32 id, const CCodeOperand& a, const CCodeOperand& b);
typedef int (CCodeEmitter::*EncodeHandler3)(i32 id, const CCodeOperand& a, const CCodeOperand& b,
											const CCodeOperand& c);

/**
 * The four dispatch tables, one per operand count, indexed by group. Every entry holds a vocabulary handler or the
 * table's default handler. They are filled before the program's main entry and never change afterwards.
 */
struct EncoderDispatchTable
{
	EncodeHandler0 noOperand[CodeGroupCount];
	EncodeHandler1 oneOperand[CodeGroupCount];
	EncodeHandler2 twoOperands[CodeGroupCount];
	EncodeHandler3 threeOperands[CodeGroupCount];
};

/** The encoder's dispatch tables. */
extern const EncoderDispatchTable EncoderDispatch;
