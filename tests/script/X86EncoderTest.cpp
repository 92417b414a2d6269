/*
 * Feeds instruction ids and operands to the x86 encoder and compares the appended bytes with
 * hand-written sequences. Small operand builders fill tables of cases, and one shared runner
 * encodes a table's cases behind guard bytes, so wrong bytes, a wrong length and leftovers of a
 * refused instruction show up alike. Other tests drive one emitter through several instructions,
 * where the fixed offsets they read depend on the order and size of the earlier ones. The last
 * test reads the dispatch tables directly and checks which groups have a handler for a given
 * number of operands.
 */
#include "script/encoder/CodeEmitter.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// Takes no width, because the register number implies it: Reg(eRegDi) makes DEC give 66 4F, while
// Reg(eRegEcx) makes INC give the bare 41. Cases that need a register with a contradictory width
// fill a CCodeOperand by hand instead.
CCodeOperand Reg(i32 number)
{
	return CCodeOperand::Register(number);
}

// An immediate that the encoder may shorten. Imm(5) added to ECX becomes the sign-extended byte
// form 83 C1 05, but Imm(128) needs 81 C1 80 00 00 00, since the byte 80 would be extended to
// -128.
CCodeOperand Imm(i32 value)
{
	return CCodeOperand::Immediate(value);
}

// An immediate that keeps its four bytes even when the value is small: Wide(5) added to ECX gives
// 81 C1 05 00 00 00. Where the instruction has no 32-bit field for it, as with a word or byte
// destination or JECXZ, the tables expect a refusal and not a narrower form.
CCodeOperand Wide(i32 value)
{
	return CCodeOperand::WideImmediate(value);
}

// The width is in bytes, a base or index of 0 means none, and scale is the factor itself (1, 2, 4
// or 8), not its two-bit code. A displacement of 0 takes no bytes for most bases, but [EBP] still
// gets a zero byte (FF 45 00), because mod 00 with r/m 101 means a plain 32-bit address.
CCodeOperand Mem(i32 width, i32 base, i32 index = 0, i32 scale = 1, i32 displacement = 0)
{
	return CCodeOperand::Memory(width, base, index, scale, displacement);
}

// Like Mem, but the displacement keeps four bytes whatever its value: INC on [EBX] becomes FF 83
// 00 00 00 00 where Mem gives the two-byte form. With base 0 it stands for a bare address and can
// even take the accumulator form A1.
CCodeOperand WideMem(i32 width, i32 base, i32 index = 0, i32 scale = 1, i32 displacement = 0)
{
	return CCodeOperand::WideMemory(width, base, index, scale, displacement);
}

// A memory operand with an address and no registers. It is encoded as mod 00, r/m 101 and four
// address bytes, as in 8B 0D 00 10 00 00 for ECX; moves to or from the accumulator drop the ModRM
// byte (A1 00 10 00 00).
CCodeOperand Abs(i32 width, i32 address)
{
	return CCodeOperand::Absolute(width, address);
}

/** One instruction and the bytes it must give; no bytes means "not encodable" (0, buffer unchanged). */
struct CEncodingCase
{
	// Shown through SCOPED_TRACE when a check fails, so it is the only thing that tells one row of
	// a table from another.
	const char* name;
	// The group in the bits above the low byte and the member in the low byte: 0x1B02 is member 2
	// of group 0x1B (27). Being a plain integer, it also lets a row ask for ids that have no
	// enumerator.
	i32 id;
	// Destination first, as in the row's name. The length of this list picks the dispatch table,
	// so the same id with one operand more or less is a different case.
	std::vector<CCodeOperand> operands;
	// The whole instruction, prefixes included, with multi-byte values in little-endian order. Its
	// size is also the return value that Encode must give.
	std::vector<u8> bytes;
};

// Turns bytes into text so that a failed comparison prints both complete sequences side by side
// rather than the first differing element. Zero bytes give an empty string, which is how a refused
// case compares equal.
std::string Hex(const u8* bytes, i32 n)
{
	std::string text;
	for (i32 i = 0; i < n; ++i)
	{
		// Exactly enough for two digits, the space and the terminating zero; a u8 never prints
		// more than two hexadecimal digits.
		char piece[4];
		std::snprintf(piece, sizeof(piece), "%02X ", bytes[i]);
		text += piece;
	}
	return text;
}

// Lets the expected vector go through the same formatting as the emitter's buffer, so the two
// strings can differ only where the bytes do.
std::string Hex(const std::vector<u8>& bytes)
{
	return Hex(bytes.data(), static_cast<i32>(bytes.size()));
}

// Encodes each case after two guard bytes already in the buffer: a case must append exactly its bytes after them,
// and a failing case must leave the buffer at the two guard bytes.
void RunCases(const std::vector<CEncodingCase>& cases)
{
	// Rows are independent, but the ASSERT below returns from this function: after a size mismatch
	// the remaining rows of that table are not run.
	for (const CEncodingCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		// A fresh emitter for each row keeps the instruction at offset 2 and stops a failure from
		// shifting the rows after it.
		CCodeEmitter emitter;
		// Two distinct nonzero bytes stand for code already emitted. They reveal an encoder that
		// writes at the start of the buffer, or one that cuts back too far when it undoes a
		// refused form.
		emitter.EmitByte(0x5A);
		emitter.EmitByte(0xA5);
		// For a row without operands the count is 0 and the pointer, which may be null, has
		// nothing behind it to read.
		const int n = emitter.Encode(c.id, c.operands.data(), static_cast<i32>(c.operands.size()));
		EXPECT_EQ(n, static_cast<int>(c.bytes.size()));
		// Must stop the run when it fails, because the comparison below reads n bytes from offset
		// 2 and relies on their being in the buffer. ADD ECX, 5 returns 3 and leaves 5 bytes; a
		// refusal returns 0 and leaves 2, which catches bytes left behind despite a return of 0.
		ASSERT_EQ(emitter.GetSize(), 2 + n);
		EXPECT_EQ(emitter.GetBytes()[0], 0x5A);
		EXPECT_EQ(emitter.GetBytes()[1], 0xA5);
		// Still runs when n differs from the expected length, so the report shows what was emitted
		// and not just a wrong count.
		EXPECT_EQ(Hex(emitter.GetBytes() + 2, n), Hex(c.bytes));
	}
}
} // namespace

// The examples that pin the encoder's byte layout, each exactly as a script body must hold it.
TEST(X86Encoder, ReferenceEncodings)
{
	// Rows with empty bytes fix the limits of the encoder, for example PUSH of dword [EBX], though
	// the absolute form is accepted. For jumps the value picks the size: 127 fits a byte (74 7F),
	// -129 is FF7F and takes the 16-bit form 66 0F 84 7F FF, and 0x8000 exceeds a signed word and
	// takes four bytes. In [EBX + ESI*4 + 0x1000] the 84 is mod 10 with r/m 100 (SIB follows), and
	// B3 is scale 10, index 110, base 011. ESP as base needs a SIB byte too, hence the 24.
	const std::vector<CEncodingCase> cases = {
		{"MOV with one operand", eInsMov, {Reg(eRegEax)}, {}},
		{"group 0, no operand", 0x000, {}, {}},
		{"group 0, one operand", 0x001, {Reg(eRegEax)}, {}},
		{"group 0, two operands", 0x000, {Reg(eRegEax), Reg(eRegEcx)}, {}},
		{"group 0, three operands", 0x000, {Reg(eRegEax), Reg(eRegEcx), Imm(1)}, {}},
		{"ADD EAX, 5", eInsAdd, {Reg(eRegEax), Imm(5)}, {0x05, 0x05, 0x00, 0x00, 0x00}},
		{"ADD ECX, 5", eInsAdd, {Reg(eRegEcx), Imm(5)}, {0x83, 0xC1, 0x05}},
		{"ADD ECX, 128", eInsAdd, {Reg(eRegEcx), Imm(128)}, {0x81, 0xC1, 0x80, 0x00, 0x00, 0x00}},
		{"ADD ECX, wide 5", eInsAdd, {Reg(eRegEcx), Wide(5)}, {0x81, 0xC1, 0x05, 0x00, 0x00, 0x00}},
		{"ADD AX, 0x80", eInsAdd, {Reg(eRegAx), Imm(0x80)}, {0x66, 0x05, 0x80, 0x00}},
		{"ADD DX, 0x80", eInsAdd, {Reg(eRegDx), Imm(0x80)}, {0x66, 0x81, 0xC2, 0x80, 0x00}},
		{"ADD CL, 128", eInsAdd, {Reg(eRegCl), Imm(128)}, {}},
		{"INC dword [EBP]", eInsInc, {Mem(4, eRegEbp)}, {0xFF, 0x45, 0x00}},
		{"INC dword [ESP]", eInsInc, {Mem(4, eRegEsp)}, {0xFF, 0x04, 0x24}},
		{"INC dword [ESP + 8]", eInsInc, {Mem(4, eRegEsp, 0, 1, 8)}, {0xFF, 0x44, 0x24, 0x08}},
		{"INC dword [EBX + ESI*4 + 0x1000]",
		 eInsInc,
		 {Mem(4, eRegEbx, eRegEsi, 4, 0x1000)},
		 {0xFF, 0x84, 0xB3, 0x00, 0x10, 0x00, 0x00}},
		{"INC dword [EBP + ESI*4]", eInsInc, {Mem(4, eRegEbp, eRegEsi, 4)}, {0xFF, 0x44, 0xB5, 0x00}},
		{"INC dword wide [EBX]", eInsInc, {WideMem(4, eRegEbx)}, {0xFF, 0x83, 0x00, 0x00, 0x00, 0x00}},
		{"MOV EAX, [0x1000]", eInsMov, {Reg(eRegEax), Abs(4, 0x1000)}, {0xA1, 0x00, 0x10, 0x00, 0x00}},
		{"MOV ECX, [0x1000]", eInsMov, {Reg(eRegEcx), Abs(4, 0x1000)}, {0x8B, 0x0D, 0x00, 0x10, 0x00, 0x00}},
		{"PUSH 5", eInsPush, {Imm(5)}, {0x6A, 0x05}},
		{"PUSH 0x1234", eInsPush, {Imm(0x1234)}, {0x66, 0x68, 0x34, 0x12}},
		{"PUSH dword [0x1000]", eInsPush, {Abs(4, 0x1000)}, {0xFF, 0x35, 0x00, 0x10, 0x00, 0x00}},
		{"PUSH dword [EBX]", eInsPush, {Mem(4, eRegEbx)}, {}},
		{"JE 127", eInsJe, {Imm(127)}, {0x74, 0x7F}},
		{"JE -129", eInsJe, {Imm(-129)}, {0x66, 0x0F, 0x84, 0x7F, 0xFF}},
		{"JE 0x8000", eInsJe, {Imm(0x8000)}, {0x0F, 0x84, 0x00, 0x80, 0x00, 0x00}},
		{"CALL 5", eInsCall, {Imm(5)}, {0x66, 0xE8, 0x05, 0x00}},
		{"INT 3", eInsInt, {Imm(3)}, {0xCC}},
		{"INT 4", eInsInt, {Imm(4)}, {0xCE}},
		{"INT -128", eInsInt, {Imm(-128)}, {0xCD, 0x80}},
		{"INT 128", eInsInt, {Imm(128)}, {}},
		{"RET 0", eInsRet, {Imm(0)}, {0xC3}},
		{"RET 8", eInsRet, {Imm(8)}, {0xC2, 0x08, 0x00}},
		{"RETF 0", eInsRetf, {Imm(0)}, {0xCB}},
		{"XCHG EAX, EAX", eInsXchg, {Reg(eRegEax), Reg(eRegEax)}, {0x90}},
		{"XCHG AX, DX", eInsXchg, {Reg(eRegAx), Reg(eRegDx)}, {0x66, 0x92}},
		{"SHL ECX, 1", eInsShl, {Reg(eRegEcx), Imm(1)}, {0xD1, 0xE1}},
		{"SHL ECX, CL", eInsShl, {Reg(eRegEcx), Reg(eRegCl)}, {0xD3, 0xE1}},
		{"SHL ECX, 5", eInsShl, {Reg(eRegEcx), Imm(5)}, {0xC1, 0xE1, 0x05}},
		{"CMPXCHG dword [EBX], EAX", eInsCmpxchg, {Mem(4, eRegEbx), Reg(eRegEax)}, {0x0F, 0xA7, 0x03}},
		{"XADD CL, AL", eInsXadd, {Reg(eRegCl), Reg(eRegAl)}, {0x0F, 0xC0, 0xC1}},
		{"ENTER 0x1234, 5", eInsEnter, {Imm(0x1234), Imm(5)}, {0x66, 0xC8, 0x34, 0x12, 0x05}},
		{"PAND MM0, [EBX] (width 4)", eInsPand, {Reg(eRegMm0), Mem(4, eRegEbx)}, {0x0F, 0xDB, 0x03}},
		{"PAND MM0, [EBX] (width 8)", eInsPand, {Reg(eRegMm0), Mem(8, eRegEbx)}, {}},
		{"PSRLW MM0, 5", eInsPsrlw, {Reg(eRegMm0), Imm(5)}, {0x0F, 0x71, 0xD0, 0x05}},
		{"LOCK", eInsLock, {}, {0xF0}},
	};
	RunCases(cases);
}

// Which of several encodings is chosen: immediates, accumulator forms, displacements and SIB bytes.
TEST(X86Encoder, ShortestForms)
{
	// The order in which forms are tried matters more than length: CMP EAX, -1 must give the
	// five-byte 3D form although 83 F8 FF would be three bytes. Byte immediates of ADD and MOV are
	// signed, so MOV BH takes -1 but refuses 200. For SETcc, MOVZX and MOVSX the caller passes the
	// r/m part ready-made as an immediate: -64 is the byte C0, and 0x0843 is stored low byte first
	// as ModRM 43 and displacement 08, which also selects the word opcode B7 over B6.
	const std::vector<CEncodingCase> cases = {
		// Immediates: 8-bit sign-extended where the value fits, kind 3 never shortened.
		{"SUB EDX, -128 (imm8)", eInsSub, {Reg(eRegEdx), Imm(-128)}, {0x83, 0xEA, 0x80}},
		{"SUB EDX, -129 (imm32)", eInsSub, {Reg(eRegEdx), Imm(-129)}, {0x81, 0xEA, 0x7F, 0xFF, 0xFF, 0xFF}},
		{"CMP word [EBX], 5 (66 83)", eInsCmp, {Mem(2, eRegEbx), Imm(5)}, {0x66, 0x83, 0x3B, 0x05}},
		{"CMP word [EBX], 300 (66 81 iw)", eInsCmp, {Mem(2, eRegEbx), Imm(300)}, {0x66, 0x81, 0x3B, 0x2C, 0x01}},
		{"CMP word [EBX], 0x8000", eInsCmp, {Mem(2, eRegEbx), Imm(0x8000)}, {}},
		{"CMP word [EBX], wide 5", eInsCmp, {Mem(2, eRegEbx), Wide(5)}, {}},
		{"XOR byte [EAX], -1", eInsXor, {Mem(1, eRegEax), Imm(-1)}, {0x80, 0x30, 0xFF}},
		{"ADD byte [EAX], wide 1", eInsAdd, {Mem(1, eRegEax), Wide(1)}, {}},
		// Accumulator forms come first, even where 83 /m ib would be shorter.
		{"AND AL, 0x0F", eInsAnd, {Reg(eRegAl), Imm(0x0F)}, {0x24, 0x0F}},
		{"CMP EAX, -1 (accumulator wins)", eInsCmp, {Reg(eRegEax), Imm(-1)}, {0x3D, 0xFF, 0xFF, 0xFF, 0xFF}},
		{"CMP EAX, wide -1", eInsCmp, {Reg(eRegEax), Wide(-1)}, {0x3D, 0xFF, 0xFF, 0xFF, 0xFF}},
		{"SUB AX, 5", eInsSub, {Reg(eRegAx), Imm(5)}, {0x66, 0x2D, 0x05, 0x00}},
		{"TEST AL, 1", eInsTest, {Reg(eRegAl), Imm(1)}, {0xA8, 0x01}},
		{"TEST EAX, 1", eInsTest, {Reg(eRegEax), Imm(1)}, {0xA9, 0x01, 0x00, 0x00, 0x00}},
		{"TEST ECX, 1", eInsTest, {Reg(eRegEcx), Imm(1)}, {0xF7, 0xC1, 0x01, 0x00, 0x00, 0x00}},
		{"MOV AL, [0x10]", eInsMov, {Reg(eRegAl), Abs(1, 0x10)}, {0xA0, 0x10, 0x00, 0x00, 0x00}},
		{"MOV [0x10], AX", eInsMov, {Abs(2, 0x10), Reg(eRegAx)}, {0x66, 0xA3, 0x10, 0x00, 0x00, 0x00}},
		{"MOV EAX, [EBX] (no accumulator form)", eInsMov, {Reg(eRegEax), Mem(4, eRegEbx)}, {0x8B, 0x03}},
		{"MOV EAX, wide abs [0x10]",
		 eInsMov,
		 {Reg(eRegEax), WideMem(4, 0, 0, 1, 0x10)},
		 {0xA1, 0x10, 0x00, 0x00, 0x00}},
		// Register with immediate: B0/B8 + r before C6/C7.
		{"MOV ESI, 7", eInsMov, {Reg(eRegEsi), Imm(7)}, {0xBE, 0x07, 0x00, 0x00, 0x00}},
		{"MOV BH, -1", eInsMov, {Reg(eRegBh), Imm(-1)}, {0xB7, 0xFF}},
		{"MOV BH, 200", eInsMov, {Reg(eRegBh), Imm(200)}, {}},
		{"MOV CX, 0x1234", eInsMov, {Reg(eRegCx), Imm(0x1234)}, {0x66, 0xB9, 0x34, 0x12}},
		{"MOV dword [EDI + 4], 1",
		 eInsMov,
		 {Mem(4, eRegEdi, 0, 1, 4), Imm(1)},
		 {0xC7, 0x47, 0x04, 0x01, 0x00, 0x00, 0x00}},
		{"MOV byte [EDI], 1", eInsMov, {Mem(1, eRegEdi), Imm(1)}, {0xC6, 0x07, 0x01}},
		// Register pairs take the r/m, r form (88/89, 01, 85); memory sources the r, r/m form.
		{"MOV ECX, EDX", eInsMov, {Reg(eRegEcx), Reg(eRegEdx)}, {0x89, 0xD1}},
		{"MOV [ESI], DL", eInsMov, {Mem(1, eRegEsi), Reg(eRegDl)}, {0x88, 0x16}},
		{"MOV DX, [ESI]", eInsMov, {Reg(eRegDx), Mem(2, eRegEsi)}, {0x66, 0x8B, 0x16}},
		{"MOV EAX, CX (widths differ)", eInsMov, {Reg(eRegEax), Reg(eRegCx)}, {}},
		{"ADD ECX, EDX", eInsAdd, {Reg(eRegEcx), Reg(eRegEdx)}, {0x01, 0xD1}},
		{"SBB DL, [EAX]", eInsSbb, {Reg(eRegDl), Mem(1, eRegEax)}, {0x1A, 0x10}},
		{"CMP [EAX], ECX", eInsCmp, {Mem(4, eRegEax), Reg(eRegEcx)}, {0x39, 0x08}},
		{"TEST ECX, [EAX]", eInsTest, {Reg(eRegEcx), Mem(4, eRegEax)}, {0x85, 0x08}},
		{"XCHG ECX, EAX", eInsXchg, {Reg(eRegEcx), Reg(eRegEax)}, {0x91}},
		{"XCHG ECX, EDX", eInsXchg, {Reg(eRegEcx), Reg(eRegEdx)}, {0x87, 0xD1}},
		{"XCHG AL, CL (no accumulator form for bytes)", eInsXchg, {Reg(eRegAl), Reg(eRegCl)}, {0x86, 0xC8}},
		// Displacements: 8 bits while the value fits, the r/m byte carries mod 01 or 10.
		{"INC [EAX + 127]", eInsInc, {Mem(4, eRegEax, 0, 1, 127)}, {0xFF, 0x40, 0x7F}},
		{"INC [EAX - 128]", eInsInc, {Mem(4, eRegEax, 0, 1, -128)}, {0xFF, 0x40, 0x80}},
		{"INC [EAX + 128]", eInsInc, {Mem(4, eRegEax, 0, 1, 128)}, {0xFF, 0x80, 0x80, 0x00, 0x00, 0x00}},
		{"INC [EAX - 129]", eInsInc, {Mem(4, eRegEax, 0, 1, -129)}, {0xFF, 0x80, 0x7F, 0xFF, 0xFF, 0xFF}},
		{"INC [EBP + 4]", eInsInc, {Mem(4, eRegEbp, 0, 1, 4)}, {0xFF, 0x45, 0x04}},
		{"INC [ESP + 0x100]", eInsInc, {Mem(4, eRegEsp, 0, 1, 0x100)}, {0xFF, 0x84, 0x24, 0x00, 0x01, 0x00, 0x00}},
		{"INC wide [ESP]", eInsInc, {WideMem(4, eRegEsp)}, {0xFF, 0x84, 0x24, 0x00, 0x00, 0x00, 0x00}},
		{"INC wide [EBP + 4]", eInsInc, {WideMem(4, eRegEbp, 0, 1, 4)}, {0xFF, 0x85, 0x04, 0x00, 0x00, 0x00}},
		{"INC [0x12345678]", eInsInc, {Abs(4, 0x12345678)}, {0xFF, 0x05, 0x78, 0x56, 0x34, 0x12}},
		// SIB: scales, ESP as base with an index, EBP as base without displacement.
		{"INC [EAX + ECX]", eInsInc, {Mem(4, eRegEax, eRegEcx, 1)}, {0xFF, 0x04, 0x08}},
		{"INC [EAX + ECX*2]", eInsInc, {Mem(4, eRegEax, eRegEcx, 2)}, {0xFF, 0x04, 0x48}},
		{"INC [EDI + EDI*8]", eInsInc, {Mem(4, eRegEdi, eRegEdi, 8)}, {0xFF, 0x04, 0xFF}},
		{"INC [ESP + EBP*1]", eInsInc, {Mem(4, eRegEsp, eRegEbp, 1)}, {0xFF, 0x04, 0x2C}},
		{"INC [EBX + ESI*4 - 4]", eInsInc, {Mem(4, eRegEbx, eRegEsi, 4, -4)}, {0xFF, 0x44, 0xB3, 0xFC}},
		{"INC wide [EBX + ESI*4]",
		 eInsInc,
		 {WideMem(4, eRegEbx, eRegEsi, 4)},
		 {0xFF, 0x84, 0xB3, 0x00, 0x00, 0x00, 0x00}},
		// INC, DEC: one-byte register forms for 16 and 32 bits, FE for bytes.
		{"INC ECX", eInsInc, {Reg(eRegEcx)}, {0x41}},
		{"DEC DI", eInsDec, {Reg(eRegDi)}, {0x66, 0x4F}},
		{"DEC AH", eInsDec, {Reg(eRegAh)}, {0xFE, 0xCC}},
		{"DEC word [EAX]", eInsDec, {Mem(2, eRegEax)}, {0x66, 0xFF, 0x08}},
		// Shifts and rotates: count 1, CL, imm8; SAR uses digit 7.
		{"SAR byte [EAX], 1", eInsSar, {Mem(1, eRegEax), Imm(1)}, {0xD0, 0x38}},
		{"ROL DX, CL", eInsRol, {Reg(eRegDx), Reg(eRegCl)}, {0x66, 0xD3, 0xC2}},
		{"RCR AL, 3", eInsRcr, {Reg(eRegAl), Imm(3)}, {0xC0, 0xD8, 0x03}},
		{"SHR ECX, wide 1 (no short count)", eInsShr, {Reg(eRegEcx), Wide(1)}, {}},
		{"SHL ECX, DL", eInsShl, {Reg(eRegEcx), Reg(eRegDl)}, {}},
		// Jumps and calls: 8-bit, 16-bit (66) and 32-bit displacements.
		{"JMP -2", eInsJmp, {Imm(-2)}, {0xEB, 0xFE}},
		{"JMP 0x100", eInsJmp, {Imm(0x100)}, {0x66, 0xE9, 0x00, 0x01}},
		{"JMP wide 5", eInsJmp, {Wide(5)}, {0xE9, 0x05, 0x00, 0x00, 0x00}},
		{"JMP EAX", eInsJmp, {Reg(eRegEax)}, {0xFF, 0xE0}},
		{"JMP dword [EBX + 8]", eInsJmp, {Mem(4, eRegEbx, 0, 1, 8)}, {0xFF, 0x63, 0x08}},
		{"JG wide 0", eInsJg, {Wide(0)}, {0x0F, 0x8F, 0x00, 0x00, 0x00, 0x00}},
		{"CALL wide 0x10", eInsCall, {Wide(0x10)}, {0xE8, 0x10, 0x00, 0x00, 0x00}},
		{"CALL 0x12345", eInsCall, {Imm(0x12345)}, {0xE8, 0x45, 0x23, 0x01, 0x00}},
		{"CALL ESI", eInsCall, {Reg(eRegEsi)}, {0xFF, 0xD6}},
		{"CALL word [EAX]", eInsCall, {Mem(2, eRegEax)}, {0x66, 0xFF, 0x10}},
		{"LOOP -5", eInsLoop, {Imm(-5)}, {0xE2, 0xFB}},
		{"LOOPNE 0", eInsLoopne, {Imm(0)}, {0xE0, 0x00}},
		{"LOOP 200", eInsLoop, {Imm(200)}, {}},
		{"JECXZ 4", eInsJecxz, {Imm(4)}, {0xE3, 0x04}},
		{"0x1200 4", eInsJcxz, {Imm(4)}, {0x66, 0xE3, 0x04}},
		{"JECXZ wide 4", eInsJecxz, {Wide(4)}, {}},
		// PUSH and POP.
		{"PUSH wide 5", eInsPush, {Wide(5)}, {0x68, 0x05, 0x00, 0x00, 0x00}},
		{"PUSH 0x12345", eInsPush, {Imm(0x12345)}, {0x68, 0x45, 0x23, 0x01, 0x00}},
		{"PUSH EBP", eInsPush, {Reg(eRegEbp)}, {0x55}},
		{"PUSH SI", eInsPush, {Reg(eRegSi)}, {0x66, 0x56}},
		{"PUSH word [0x20]", eInsPush, {Abs(2, 0x20)}, {0x66, 0xFF, 0x35, 0x20, 0x00, 0x00, 0x00}},
		{"PUSH AL", eInsPush, {Reg(eRegAl)}, {}},
		{"POP EDI", eInsPop, {Reg(eRegEdi)}, {0x5F}},
		{"POP BX", eInsPop, {Reg(eRegBx)}, {0x66, 0x5B}},
		{"POP dword [0x1000]", eInsPop, {Abs(4, 0x1000)}, {0x8F, 0x05, 0x00, 0x10, 0x00, 0x00}},
		{"POP dword [ECX]", eInsPop, {Mem(4, eRegEcx)}, {}},
		// IMUL: one, two and three operands; the immediate forms name the register twice.
		{"IMUL ECX", eInsImul, {Reg(eRegEcx)}, {0xF7, 0xE9}},
		{"IMUL byte [EAX]", eInsImul, {Mem(1, eRegEax)}, {0xF6, 0x28}},
		{"IMUL EDX, [EAX]", eInsImul, {Reg(eRegEdx), Mem(4, eRegEax)}, {0x0F, 0xAF, 0x10}},
		{"IMUL EDX, 10", eInsImul, {Reg(eRegEdx), Imm(10)}, {0x6B, 0xD2, 0x0A}},
		{"IMUL EDX, 1000", eInsImul, {Reg(eRegEdx), Imm(1000)}, {0x69, 0xD2, 0xE8, 0x03, 0x00, 0x00}},
		{"IMUL DX, 1000", eInsImul, {Reg(eRegDx), Imm(1000)}, {0x66, 0x69, 0xD2, 0xE8, 0x03}},
		{"IMUL EAX, ECX, 3", eInsImul, {Reg(eRegEax), Reg(eRegEcx), Imm(3)}, {0x6B, 0xC1, 0x03}},
		{"IMUL AX, [ESI], 300", eInsImul, {Reg(eRegAx), Mem(2, eRegEsi), Imm(300)}, {0x66, 0x69, 0x06, 0x2C, 0x01}},
		{"IMUL EAX, ECX, wide 3",
		 eInsImul,
		 {Reg(eRegEax), Reg(eRegEcx), Wide(3)},
		 {0x69, 0xC1, 0x03, 0x00, 0x00, 0x00}},
		// Unary arithmetic digits.
		{"NOT EAX", eInsNot, {Reg(eRegEax)}, {0xF7, 0xD0}},
		{"NEG byte [ECX]", eInsNeg, {Mem(1, eRegEcx)}, {0xF6, 0x19}},
		{"MUL CX", eInsMul, {Reg(eRegCx)}, {0x66, 0xF7, 0xE1}},
		{"DIV EBX", eInsDiv, {Reg(eRegEbx)}, {0xF7, 0xF3}},
		{"IDIV dword [EBP - 4]", eInsIdiv, {Mem(4, eRegEbp, 0, 1, -4)}, {0xF7, 0x7D, 0xFC}},
		// Two-byte opcodes.
		{"BSWAP EDX", eInsBswap, {Reg(eRegEdx)}, {0x0F, 0xCA}},
		{"BSF EAX, ECX", eInsBsf, {Reg(eRegEax), Reg(eRegEcx)}, {0x0F, 0xBC, 0xC1}},
		{"BSR AX, [EBX]", eInsBsr, {Reg(eRegAx), Mem(2, eRegEbx)}, {0x66, 0x0F, 0xBD, 0x03}},
		{"LEA EAX, [EBX + ECX*2 + 8]",
		 eInsLea,
		 {Reg(eRegEax), Mem(4, eRegEbx, eRegEcx, 2, 8)},
		 {0x8D, 0x44, 0x4B, 0x08}},
		{"BT EAX, 3", eInsBt, {Reg(eRegEax), Imm(3)}, {0x0F, 0xBA, 0xE0, 0x03}},
		{"BTC word [EAX], 3", eInsBtc, {Mem(2, eRegEax), Imm(3)}, {0x66, 0x0F, 0xBA, 0x38, 0x03}},
		{"BTS [EAX], ECX", eInsBts, {Mem(4, eRegEax), Reg(eRegEcx)}, {0x0F, 0xAB, 0x08}},
		{"BTR EAX, EDX", eInsBtr, {Reg(eRegEax), Reg(eRegEdx)}, {0x0F, 0xB3, 0xD0}},
		{"CMPXCHG byte [EAX], CL", eInsCmpxchg, {Mem(1, eRegEax), Reg(eRegCl)}, {0x0F, 0xA6, 0x08}},
		{"XADD [EAX], DX", eInsXadd, {Mem(2, eRegEax), Reg(eRegDx)}, {0x66, 0x0F, 0xC1, 0x10}},
		{"SHLD EAX, EDX, 4", eInsShld, {Reg(eRegEax), Reg(eRegEdx), Imm(4)}, {0x0F, 0xA4, 0xD0, 0x04}},
		{"SHRD [EBX], CX, CL", eInsShrd, {Mem(2, eRegEbx), Reg(eRegCx), Reg(eRegCl)}, {0x66, 0x0F, 0xAD, 0x0B}},
		{"CMOVL ECX, [EAX]", eInsCmovl, {Reg(eRegEcx), Mem(4, eRegEax)}, {0x0F, 0x4C, 0x08}},
		{"CMOVE DX, AX", eInsCmove, {Reg(eRegDx), Reg(eRegAx)}, {0x66, 0x0F, 0x44, 0xD0}},
		{"SETNE with ModRM C0", eInsSetne, {Imm(-64)}, {0x0F, 0x95, 0xC0}},
		{"MOVZX ECX, ModRM C8", eInsMovzx, {Reg(eRegEcx), Imm(-56)}, {0x0F, 0xB6, 0xC8}},
		{"MOVSX AX, ModRM 03", eInsMovsx, {Reg(eRegAx), Imm(3)}, {0x66, 0x0F, 0xBE, 0x03}},
		{"MOVZX EAX, word [EBX + 8] (ModRM 43, disp 08)",
		 eInsMovzx,
		 {Reg(eRegEax), Imm(0x0843)},
		 {0x0F, 0xB7, 0x43, 0x08}},
		{"UMOV [EAX], CL", eInsUmov, {Mem(1, eRegEax), Reg(eRegCl)}, {0x0F, 0x10, 0x08}},
		{"UMOV ECX, EDX", eInsUmov, {Reg(eRegEcx), Reg(eRegEdx)}, {0x0F, 0x11, 0xD1}},
		{"UMOV DX, [EAX]", eInsUmov, {Reg(eRegDx), Mem(2, eRegEax)}, {0x66, 0x0F, 0x13, 0x10}},
		{"UMOV AL, [EAX]", eInsUmov, {Reg(eRegAl), Mem(1, eRegEax)}, {0x0F, 0x12, 0x00}},
		{"ARPL [EAX], DX", eInsArpl, {Mem(2, eRegEax), Reg(eRegDx)}, {0x66, 0x63, 0x10}},
		{"LAR EAX, ECX", eInsLar, {Reg(eRegEax), Reg(eRegEcx)}, {0x0F, 0x02, 0xC1}},
		// Ports.
		{"IN AL, 0x60", eInsIn, {Reg(eRegAl), Imm(0x60)}, {0xE4, 0x60}},
		{"IN AX, DX", eInsIn, {Reg(eRegAx), Reg(eRegDx)}, {0x66, 0xED}},
		{"IN EAX, DX", eInsIn, {Reg(eRegEax), Reg(eRegDx)}, {0xED}},
		{"OUT 0x43, AL", eInsOut, {Imm(0x43), Reg(eRegAl)}, {0xE6, 0x43}},
		{"OUT 0x43, AX", eInsOut, {Imm(0x43), Reg(eRegAx)}, {0x66, 0xE7, 0x43}},
		{"OUT DX, EAX", eInsOut, {Reg(eRegDx), Reg(eRegEax)}, {0xEF}},
		{"IN ECX, DX", eInsIn, {Reg(eRegEcx), Reg(eRegDx)}, {}},
		// MMX.
		{"PUNPCKLWD MM1, MM2", eInsPunpcklwd, {Reg(eRegMm1), Reg(eRegMm2)}, {0x0F, 0x61, 0xCA}},
		{"PADDD MM7, [ESP + 4]", eInsPaddd, {Reg(eRegMm7), Mem(4, eRegEsp, 0, 1, 4)}, {0x0F, 0xFE, 0x7C, 0x24, 0x04}},
		{"PACKSSWB MM0, MM1", eInsPacksswb, {Reg(eRegMm0), Reg(eRegMm1)}, {0x0F, 0x63, 0xC1}},
		{"MOVQ MM1, MM2", eInsMovq, {Reg(eRegMm1), Reg(eRegMm2)}, {0x0F, 0x6F, 0xCA}},
		{"MOVQ [EAX], MM3", eInsMovq, {Mem(4, eRegEax), Reg(eRegMm3)}, {0x0F, 0x7F, 0x18}},
		{"MOVD MM0, EAX", eInsMovd, {Reg(eRegMm0), Reg(eRegEax)}, {0x0F, 0x6E, 0xC0}},
		{"MOVD [EBX], MM2", eInsMovd, {Mem(4, eRegEbx), Reg(eRegMm2)}, {0x0F, 0x7E, 0x13}},
		{"PSLLQ MM2, MM3", eInsPsllq, {Reg(eRegMm2), Reg(eRegMm3)}, {0x0F, 0xF3, 0xD3}},
		{"PSRAD MM3, 2", eInsPsrad, {Reg(eRegMm3), Imm(2)}, {0x0F, 0x72, 0xE3, 0x02}},
		{"PSLLQ MM0, 63", eInsPsllq, {Reg(eRegMm0), Imm(63)}, {0x0F, 0x73, 0xF0, 0x3F}},
		{"PAND MM0, EAX", eInsPand, {Reg(eRegMm0), Reg(eRegEax)}, {}},
		// Operand-free instructions.
		{"CBW", eInsCbw, {}, {0x66, 0x98}},
		{"CWDE", eInsCwde, {}, {0x98}},
		{"MOVSW", eInsMovsw, {}, {0x66, 0xA5}},
		{"STD", eInsStd, {}, {0xFD}},
		{"AAM", eInsAam, {}, {0xD4, 0x0A}},
		{"EMMS", eInsEmms, {}, {0x0F, 0x77}},
		{"RET", eInsRet, {}, {0xC3}},
		{"RETF", eInsRetf, {}, {0xCB}},
	};
	RunCases(cases);
}

// Every condition code lands in the opcode of Jcc, SETcc and CMOVcc.
TEST(X86Encoder, ConditionCodes)
{
	// Relies on the ids of the three families being consecutive and in the processor's condition
	// order, so that adding cc to the first id of a family gives the matching member.
	for (i32 cc = 0; cc < 16; ++cc)
	{
		SCOPED_TRACE(cc);
		// Created anew in each round because the offsets read below count from the start of the
		// buffer.
		CCodeEmitter emitter;
		// The four lengths are asserted, not just expected, since the offsets below are built from
		// them: 2, 6, 3 and 3 bytes put the instructions at 0, 2, 8 and 11. Changing an operand
		// here, such as a wide displacement to a short one, moves the later offsets.
		ASSERT_EQ(emitter.Encode(eInsJo + cc, Imm(-2)), 2);
		ASSERT_EQ(emitter.Encode(eInsJo + cc, Wide(0)), 6);
		ASSERT_EQ(emitter.Encode(eInsSeto + cc, Imm(0)), 3);
		ASSERT_EQ(emitter.Encode(eInsCmovo + cc, Reg(eRegEax), Reg(eRegEax)), 3);
		// Fetched after the last Encode, when the 14 bytes that the offsets below reach into have
		// been written.
		const u8* b = emitter.GetBytes();
		// The short jump has its opcode first; the other three begin with 0F, so their condition
		// byte is one past the start, at 3, 9 and 12. For cc 4 the expected bytes are 74, 84, 94
		// and 44.
		EXPECT_EQ(b[0], 0x70 + cc);
		EXPECT_EQ(b[3], 0x80 + cc);
		EXPECT_EQ(b[9], 0x90 + cc);
		EXPECT_EQ(b[12], 0x40 + cc);
	}
}

// A word member of group 1 carries 66, the others are single bytes.
TEST(X86Encoder, OneByteInstructionsCarryThePrefixOfTheirWidth)
{
	// Pairs such as PUSHAW and PUSHAD share one opcode (60) and differ only in the 66, so a lost
	// prefix would silently turn one into the other. REP and REPNE are instructions of their own
	// here: a repeated string operation takes two Encode calls, the prefix first.
	const std::vector<CEncodingCase> cases = {
		{"DAA", eInsDaa, {}, {0x27}},
		{"PUSHAW", eInsPushaw, {}, {0x66, 0x60}},
		{"PUSHAD", eInsPushad, {}, {0x60}},
		{"POPFW", eInsPopfw, {}, {0x66, 0x9D}},
		{"POPFD", eInsPopfd, {}, {0x9D}},
		{"CWD", eInsCwd, {}, {0x66, 0x99}},
		{"CDQ", eInsCdq, {}, {0x99}},
		{"SCASW", eInsScasw, {}, {0x66, 0xAF}},
		{"LEAVEW", eInsLeavew, {}, {0x66, 0xC9}},
		{"LEAVE", eInsLeave, {}, {0xC9}},
		{"IRETW", eInsIretw, {}, {0x66, 0xCF}},
		{"XLAT", eInsXlat, {}, {0xD7}},
		{"REP", eInsRep, {}, {0xF3}},
		{"REPNE", eInsRepne, {}, {0xF2}},
	};
	RunCases(cases);
}

// Operands that no form expresses, unlisted members and unknown ids: 0, and the buffer exactly as before.
TEST(X86Encoder, RefusalsLeaveTheBufferAsItWas)
{
	// Operands filled in by hand carry their width as the last value, which allows combinations
	// such as a width of 3 on EAX. The id rows probe the range checks: 0x2700 is group 39, the
	// first past the tables; 0x10000 + eInsNop would pass for a NOP if the bits above the group
	// were dropped; and -1 must not become an index.
	const std::vector<CEncodingCase> cases = {
		// r/m operands that cannot be encoded; the handlers have already chosen a form (66 FF, 0F AF, …) when the
		// r/m part fails, so these also show that the prefix and opcode are taken back.
		{"INC word [EAX + ESP*2] (index ESP)", eInsInc, {Mem(2, eRegEax, eRegEsp, 2)}, {}},
		{"INC [EAX + SI] (16-bit index)", eInsInc, {Mem(4, eRegEax, eRegSi, 1)}, {}},
		{"INC [EAX + ECX*3] (scale 3)", eInsInc, {Mem(4, eRegEax, eRegEcx, 3)}, {}},
		{"INC [BX] (16-bit base)", eInsInc, {Mem(4, eRegBx)}, {}},
		{"INC [ECX*4] (index without base)", eInsInc, {Mem(4, 0, eRegEcx, 4)}, {}},
		{"INC [MM0] (MMX base)", eInsInc, {Mem(4, eRegMm0)}, {}},
		{"INC [0x48] (register number past EDI)", eInsInc, {Mem(4, 0x48)}, {}},
		{"ADD [EAX + ESP], 1000 (immediate not appended)", eInsAdd, {Mem(4, eRegEax, eRegEsp), Imm(1000)}, {}},
		{"IMUL EAX, [EAX + ECX*5]", eInsImul, {Reg(eRegEax), Mem(4, eRegEax, eRegEcx, 5)}, {}},
		{"PSRLW MM0 (width 3), 5", eInsPsrlw, {CCodeOperand{OperandRegister, eRegMm0, 0, 0, 0, 3}, Imm(5)}, {}},
		{"NOT EAX (width 3)", eInsNot, {CCodeOperand{OperandRegister, eRegEax, 0, 0, 0, 3}}, {}},
		{"SHLD [EAX + ESP], EDX, 1", eInsShld, {Mem(4, eRegEax, eRegEsp), Reg(eRegEdx), Imm(1)}, {}},
		// Register numbers past class + 7 name no register.
		{"INC 0x48", eInsInc, {CCodeOperand{OperandRegister, 0x48, 0, 0, 0, 4}}, {}},
		{"PUSH 0x4F", eInsPush, {CCodeOperand{OperandRegister, 0x4F, 0, 0, 0, 4}}, {}},
		// Kinds and widths that match no form.
		{"INC kind 0", eInsInc, {CCodeOperand{0, eRegEax, 0, 0, 0, 4}}, {}},
		{"INC kind 6", eInsInc, {CCodeOperand{6, eRegEax, 0, 0, 0, 4}}, {}},
		{"INC width-8 memory", eInsInc, {Mem(8, eRegEax)}, {}},
		{"INC immediate", eInsInc, {Imm(1)}, {}},
		{"BSWAP AX", eInsBswap, {Reg(eRegAx)}, {}},
		{"ENTER wide 5, 0", eInsEnter, {Wide(5), Imm(0)}, {}},
		{"ENTER 5, 200", eInsEnter, {Imm(5), Imm(200)}, {}},
		{"RET 0x10000", eInsRet, {Imm(0x10000)}, {}},
		{"LEA EAX, ECX (no address)", eInsLea, {Reg(eRegEax), Reg(eRegEcx)}, {}},
		{"MOVD MM0, MM1", eInsMovd, {Reg(eRegMm0), Reg(eRegMm1)}, {}},
		// Members outside their group's list.
		{"group 1 member 0x36", 0x136, {}, {}},
		{"group 2 member 6", 0x206, {}, {}},
		{"RET member 2", 0x1B02, {}, {}},
		{"ADD group member 8", 0x308, {Reg(eRegEcx), Imm(1)}, {}},
		{"ARPL member 1", 0x401, {Mem(2, eRegEax), Reg(eRegDx)}, {}},
		{"group 6 member 5", 0x605, {Reg(eRegEax), Reg(eRegEcx)}, {}},
		{"group 10 member 5", 0xA05, {Reg(eRegEax)}, {}},
		{"ENTER member 2", 0xB02, {Imm(5), Imm(0)}, {}},
		{"Jcc member 16", 0x1110, {Imm(0)}, {}},
		{"group 18 member 2", 0x1202, {Imm(0)}, {}},
		{"LOOP member 3", 0x1503, {Imm(0)}, {}},
		{"shift member 7", 0x1A07, {Reg(eRegEax), Imm(1)}, {}},
		{"MMX arithmetic member 0x21", 0x2321, {Reg(eRegMm0), Reg(eRegMm1)}, {}},
		{"MMX shift member 8", 0x2608, {Reg(eRegMm0), Imm(1)}, {}},
		// Group 5 encodes nothing; ids beyond the 39 groups reach no table.
		{"group 5 word register", 0x500, {Reg(eRegAx)}, {}},
		{"group 5 word memory", 0x505, {Mem(2, eRegEax)}, {}},
		{"group 39", 0x2700, {}, {}},
		{"id 0x10000 (bits above the group)", 0x10000 + eInsNop, {}, {}},
		{"negative id", -1, {Reg(eRegEax)}, {}},
		{"ADD with three operands", eInsAdd, {Reg(eRegEax), Reg(eRegEax), Imm(1)}, {}},
		{"NOP with one operand", eInsNop, {Imm(1)}, {}},
	};
	RunCases(cases);
}

// The handlers themselves (not only Encode) undo a form whose r/m part fails.
TEST(X86Encoder, HandlerCutsBackAfterFailedRm)
{
	CCodeEmitter emitter;
	// One valid byte first, so that cutting back means returning to size 1. A handler that emptied
	// the buffer on failure would be noticed as well.
	ASSERT_EQ(emitter.Encode(eInsNop), 1);
	// ESP cannot be an index, because index code 100 in a SIB byte means no index. The width of 2
	// calls for a 66 prefix, so there is something in front of the r/m part to take back.
	const CCodeOperand badIndex = Mem(2, eRegEax, eRegEsp, 1);
	// These four calls go past Encode on purpose: an undo done only there would hide bytes that a
	// handler or emit helper left behind when called directly.
	EXPECT_EQ(emitter.EncodeIncDec(eInsInc, badIndex), 0);
	EXPECT_EQ(emitter.EncodeArith(eInsAdd, badIndex, Imm(0x1234)), 0);
	EXPECT_EQ(emitter.EmitOpcodeRmImmediate(1, 0x81, 0, badIndex, Imm(0x1234)), 0);
	EXPECT_EQ(emitter.EmitEscapedOpcodeRm(1, 0xAF, 0, badIndex), 0);
	// Checked once after the four failures; a leftover from any of them would make the size larger
	// than the single NOP.
	EXPECT_EQ(emitter.GetSize(), 1);
	// The r/m encoding alone also appends nothing when it fails.
	EXPECT_EQ(badIndex.EncodeRm(emitter, 0), 0);
	// The counterpart that succeeds: a register operand needs only the ModRM byte, so exactly one
	// byte is appended.
	EXPECT_EQ(CCodeOperand::Register(eRegEax).EncodeRm(emitter, 3), 1);
	EXPECT_EQ(emitter.GetSize(), 2);
	// Mod 11 for a register, the digit 3 as 011 and EAX as 000 give 11011000, which is D8.
	EXPECT_EQ(emitter.GetBytes()[1], 0xD8);
}

// Consecutive instructions follow each other: the buffer's count is the offset of the next instruction.
TEST(X86Encoder, InstructionsAppendInOrder)
{
	// The sequence is a complete function that adds its two stack arguments. With EBP saved, the
	// return address lies at [EBP + 4] and the arguments at [EBP + 8] and [EBP + 12]; RET 8
	// removes both arguments.
	CCodeEmitter emitter;
	ASSERT_EQ(emitter.Encode(eInsPush, Reg(eRegEbp)), 1);
	// A register pair takes the r/m, r form, so the source sits in the reg field: 89 E5 is mod 11,
	// reg 100 (ESP), r/m 101 (EBP).
	ASSERT_EQ(emitter.Encode(eInsMov, Reg(eRegEbp), Reg(eRegEsp)), 2);
	ASSERT_EQ(emitter.Encode(eInsMov, Reg(eRegEax), Mem(4, eRegEbp, 0, 1, 8)), 3);
	ASSERT_EQ(emitter.Encode(eInsAdd, Reg(eRegEax), Mem(4, eRegEbp, 0, 1, 12)), 3);
	ASSERT_EQ(emitter.Encode(eInsPop, Reg(eRegEbp)), 1);
	ASSERT_EQ(emitter.Encode(eInsRet, Imm(8)), 3);
	const std::vector<u8> expected = {0x55, 0x89, 0xE5, 0x8B, 0x45, 0x08, 0x03, 0x45, 0x0C, 0x5D, 0xC2, 0x08, 0x00};
	// The returned lengths 1, 2, 3, 3, 1 and 3 add up to the 13 expected bytes, so nothing was
	// written between or after the instructions.
	ASSERT_EQ(emitter.GetSize(), static_cast<i32>(expected.size()));
	EXPECT_EQ(Hex(emitter.GetBytes(), emitter.GetSize()), Hex(expected));
	// Callers patch forward targets in place.
	EXPECT_EQ(emitter.GetCode().count, emitter.GetSize());
}

// The four tables hold 41 vocabulary handlers at their groups and the default everywhere else.
TEST(X86Encoder, DispatchTablesHoldTheVocabulary)
{
	// The index is the number of operands, and a group may appear in several rows: 13 has handlers
	// for one, two and three operands, 27 for none and one. Group 0 appears in no row. Group 5 is
	// listed although its ids are refused, because it has a handler of its own and not the
	// default. A new handler needs its group added here and the total below raised.
	const std::vector<i32> groups[4] = {
		{1, 2, 27},
		{5, 9, 10, 12, 13, 16, 17, 18, 19, 20, 21, 24, 25, 27, 28},
		{3, 4, 6, 7, 8, 11, 13, 14, 15, 22, 23, 26, 30, 31, 32, 33, 34, 35, 36, 37, 38},
		{13, 29},
	};
	// Counts positions in the tables, not distinct functions, so a group listed for three operand
	// counts adds 3.
	i32 handlers = 0;
	for (i32 group = 0; group < CodeGroupCount; ++group)
	{
		SCOPED_TRACE(group);
		// Answers from the lists above and never looks at the encoder, which keeps expectation and
		// tested table apart.
		auto listed = [&](i32 table)
		{
			for (i32 g : groups[table])
			{
				if (g == group)
				{
					return true;
				}
			}
			return false;
		};
		// Comparing two truth values catches both mistakes: a listed group that still has the
		// default, and a handler set for a group that is not listed.
		EXPECT_EQ(EncoderDispatch.noOperand[group] != &CCodeEmitter::EncodeNothing0, listed(0));
		EXPECT_EQ(EncoderDispatch.oneOperand[group] != &CCodeEmitter::EncodeNothing1, listed(1));
		EXPECT_EQ(EncoderDispatch.twoOperands[group] != &CCodeEmitter::EncodeNothing2, listed(2));
		EXPECT_EQ(EncoderDispatch.threeOperands[group] != &CCodeEmitter::EncodeNothing3, listed(3));
		// Each true counts as 1: group 13 adds 3, group 0 adds nothing.
		handlers += listed(0) + listed(1) + listed(2) + listed(3);
	}
	// The rows hold 3, 15, 21 and 2 groups. A listed group at or beyond CodeGroupCount is never
	// visited by the loop, so it would show up only here, as a total that is too low.
	EXPECT_EQ(handlers, 41);
}
