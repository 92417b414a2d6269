#include "script/encoder/EncoderTables.h"

#include "script/encoder/CodeEmitter.h"

const COneByteInstruction OneByteInstructions[OneByteInstructionCount] = {
	{0x27, eSizeNone},  // 0x100 DAA
	{0x2F, eSizeNone},  // 0x101 DAS
	{0x37, eSizeNone},  // 0x102 AAA
	{0x3F, eSizeNone},  // 0x103 AAS
	{0x60, eSizeWord},  // 0x104 PUSHAW
	{0x60, eSizeDword}, // 0x105 PUSHAD
	{0x61, eSizeWord},  // 0x106 POPAW
	{0x61, eSizeDword}, // 0x107 POPAD
	{0x6E, eSizeNone},  // 0x108 OUTSB
	{0x6F, eSizeWord},  // 0x109 OUTSW
	{0x6F, eSizeDword}, // 0x10A OUTSD
	{0x90, eSizeNone},  // 0x10B NOP
	{0x98, eSizeDword}, // 0x10C CWDE
	{0x98, eSizeWord},  // 0x10D CBW
	{0x99, eSizeDword}, // 0x10E CDQ
	{0x99, eSizeWord},  // 0x10F CWD
	{0x9B, eSizeNone},  // 0x110 WAIT
	{0x9C, eSizeWord},  // 0x111 PUSHFW
	{0x9C, eSizeDword}, // 0x112 PUSHFD
	{0x9D, eSizeWord},  // 0x113 POPFW
	{0x9D, eSizeDword}, // 0x114 POPFD
	{0x9F, eSizeNone},  // 0x115 LAHF
	{0xA4, eSizeNone},  // 0x116 MOVSB
	{0xA5, eSizeWord},  // 0x117 MOVSW
	{0xA5, eSizeDword}, // 0x118 MOVSD
	{0xA6, eSizeNone},  // 0x119 CMPSB
	{0xA7, eSizeWord},  // 0x11A CMPSW
	{0xA7, eSizeDword}, // 0x11B CMPSD
	{0xAA, eSizeNone},  // 0x11C STOSB
	{0xAB, eSizeWord},  // 0x11D STOSW
	{0xAB, eSizeDword}, // 0x11E STOSD
	{0xAC, eSizeNone},  // 0x11F LODSB
	{0xAD, eSizeWord},  // 0x120 LODSW
	{0xAD, eSizeDword}, // 0x121 LODSD
	{0xAE, eSizeNone},  // 0x122 SCASB
	{0xAF, eSizeWord},  // 0x123 SCASW
	{0xAF, eSizeDword}, // 0x124 SCASD
	{0xC9, eSizeWord},  // 0x125 LEAVEW
	{0xC9, eSizeDword}, // 0x126 LEAVE
	{0xCE, eSizeNone},  // 0x127 INTO
	{0xCF, eSizeWord},  // 0x128 IRETW
	{0xCF, eSizeDword}, // 0x129 IRETD
	{0xD7, eSizeNone},  // 0x12A XLAT
	{0xF0, eSizeNone},  // 0x12B LOCK
	{0xF2, eSizeNone},  // 0x12C REPNE
	{0xF3, eSizeNone},  // 0x12D REP
	{0xF4, eSizeNone},  // 0x12E HLT
	{0xF5, eSizeNone},  // 0x12F CMC
	{0xF8, eSizeNone},  // 0x130 CLC
	{0xF9, eSizeNone},  // 0x131 STC
	{0xFA, eSizeNone},  // 0x132 CLI
	{0xFB, eSizeNone},  // 0x133 STI
	{0xFC, eSizeNone},  // 0x134 CLD
	{0xFD, eSizeNone},  // 0x135 STD
};

const CTwoByteInstruction TwoByteInstructions[TwoByteInstructionCount] = {
	{0xD5, 0x0A}, // 0x200 AAD
	{0xD4, 0x0A}, // 0x201 AAM
	{0x0F, 0x06}, // 0x202 CLTS
	{0x0F, 0x08}, // 0x203 INVD
	{0x0F, 0x09}, // 0x204 WBINVD
	{0x0F, 0x77}, // 0x205 EMMS
};

const CRegRmInstruction RegRmInstructions[RegRmInstructionCount] = {
	{0x02, 1}, // 0x600 LAR
	{0x03, 1}, // 0x601 LSL
	{0xBC, 1}, // 0x602 BSF
	{0xBD, 1}, // 0x603 BSR
	{0x8D, 0}, // 0x604 LEA
};

const u8 UnaryArithDigits[UnaryArithCount] = {2, 3, 4, 6, 7};

const u8 ShiftDigits[ShiftCount] = {0, 1, 2, 3, 4, 5, 7};

const u8 MmxArithOpcodes[MmxArithCount] = {
	0x63, // 0x2300 PACKSSWB
	0x64, // 0x2301 PCMPGTB
	0x65, // 0x2302 PCMPGTW
	0x66, // 0x2303 PCMPGTD
	0x67, // 0x2304 PACKUSWB
	0x68, // 0x2305 PUNPCKHBW
	0x69, // 0x2306 PUNPCKHWD
	0x6A, // 0x2307 PUNPCKHDQ
	0x6B, // 0x2308 PACKSSDW
	0x74, // 0x2309 PCMPEQB
	0x75, // 0x230A PCMPEQW
	0x76, // 0x230B PCMPEQD
	0xD5, // 0x230C PMULLW
	0xD8, // 0x230D PSUBUSB
	0xD9, // 0x230E PSUBUSW
	0xDB, // 0x230F PAND
	0xDC, // 0x2310 PADDUSB
	0xDD, // 0x2311 PADDUSW
	0xDF, // 0x2312 PANDN
	0xE5, // 0x2313 PMULHW
	0xE8, // 0x2314 PSUBSB
	0xE9, // 0x2315 PSUBSW
	0xEB, // 0x2316 POR
	0xEC, // 0x2317 PADDSB
	0xED, // 0x2318 PADDSW
	0xEF, // 0x2319 PXOR
	0xF5, // 0x231A PMADDWD
	0xF8, // 0x231B PSUBB
	0xF9, // 0x231C PSUBW
	0xFA, // 0x231D PSUBD
	0xFC, // 0x231E PADDB
	0xFD, // 0x231F PADDW
	0xFE, // 0x2320 PADDD
};

const CMmxShiftInstruction MmxShiftInstructions[MmxShiftCount] = {
	{0xD1, 0x71, 2}, // 0x2600 PSRLW
	{0xD2, 0x72, 2}, // 0x2601 PSRLD
	{0xD3, 0x73, 2}, // 0x2602 PSRLQ
	{0xE1, 0x71, 4}, // 0x2603 PSRAW
	{0xE2, 0x72, 4}, // 0x2604 PSRAD
	{0xF1, 0x71, 6}, // 0x2605 PSLLW
	{0xF2, 0x72, 6}, // 0x2606 PSLLD
	{0xF3, 0x73, 6}, // 0x2607 PSLLQ
};

namespace
{
// The four tables are built by a constant expression, so they are complete before any code of the program runs
// (before every dynamic static initialiser, too) and live in read-only memory.
constexpr EncoderDispatchTable BuildDispatchTables()
{
	EncoderDispatchTable t{};
	for (i32 group = 0; group < CodeGroupCount; ++group)
	{
		t.noOperand[group] = &CCodeEmitter::EncodeNothing0;
		t.oneOperand[group] = &CCodeEmitter::EncodeNothing1;
		t.twoOperands[group] = &CCodeEmitter::EncodeNothing2;
		t.threeOperands[group] = &CCodeEmitter::EncodeNothing3;
	}

	t.noOperand[1] = &CCodeEmitter::EncodeOneByte;
	t.noOperand[2] = &CCodeEmitter::EncodeTwoByteFixed;
	t.noOperand[27] = &CCodeEmitter::EncodeRet;

	t.oneOperand[5] = &CCodeEmitter::EncodeGroup5;
	t.oneOperand[9] = &CCodeEmitter::EncodeIncDec;
	t.oneOperand[10] = &CCodeEmitter::EncodeUnaryArith;
	t.oneOperand[12] = &CCodeEmitter::EncodeBswap;
	t.oneOperand[13] = &CCodeEmitter::EncodeImul1;
	t.oneOperand[16] = &CCodeEmitter::EncodeInt;
	t.oneOperand[17] = &CCodeEmitter::EncodeJcc;
	t.oneOperand[18] = &CCodeEmitter::EncodeJecxz;
	t.oneOperand[19] = &CCodeEmitter::EncodeCall;
	t.oneOperand[20] = &CCodeEmitter::EncodeJmp;
	t.oneOperand[21] = &CCodeEmitter::EncodeLoop;
	t.oneOperand[24] = &CCodeEmitter::EncodePop;
	t.oneOperand[25] = &CCodeEmitter::EncodePush;
	t.oneOperand[27] = &CCodeEmitter::EncodeRetImm;
	t.oneOperand[28] = &CCodeEmitter::EncodeSetcc;

	t.twoOperands[3] = &CCodeEmitter::EncodeArith;
	t.twoOperands[4] = &CCodeEmitter::EncodeArpl;
	t.twoOperands[6] = &CCodeEmitter::EncodeRegRm;
	t.twoOperands[7] = &CCodeEmitter::EncodeBitTest;
	t.twoOperands[8] = &CCodeEmitter::EncodeExchangeAdd;
	t.twoOperands[11] = &CCodeEmitter::EncodeEnter;
	t.twoOperands[13] = &CCodeEmitter::EncodeImul2;
	t.twoOperands[14] = &CCodeEmitter::EncodeIn;
	t.twoOperands[15] = &CCodeEmitter::EncodeOut;
	t.twoOperands[22] = &CCodeEmitter::EncodeMov;
	t.twoOperands[23] = &CCodeEmitter::EncodeMovExtend;
	t.twoOperands[26] = &CCodeEmitter::EncodeShift;
	t.twoOperands[30] = &CCodeEmitter::EncodeTest;
	t.twoOperands[31] = &CCodeEmitter::EncodeXchg;
	t.twoOperands[32] = &CCodeEmitter::EncodeUmov;
	t.twoOperands[33] = &CCodeEmitter::EncodeCmov;
	t.twoOperands[34] = &CCodeEmitter::EncodeMmxUnpackLow;
	t.twoOperands[35] = &CCodeEmitter::EncodeMmxArith;
	t.twoOperands[36] = &CCodeEmitter::EncodeMovq;
	t.twoOperands[37] = &CCodeEmitter::EncodeMovd;
	t.twoOperands[38] = &CCodeEmitter::EncodeMmxShift;

	t.threeOperands[13] = &CCodeEmitter::EncodeImul3;
	t.threeOperands[29] = &CCodeEmitter::EncodeDoubleShift;
	return t;
}
} // namespace

constinit const EncoderDispatchTable EncoderDispatch = BuildDispatchTables();
