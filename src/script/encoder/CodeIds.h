/** @file
 * Instruction ids and register numbers of the x86 machine-code encoder (CCodeEmitter).
 *
 * An instruction id is group × 256 + member: bits 8-15 are the group (0 … 38), bits 0-7 the member within the
 * group. The group picks the handler, the member picks the variant (ADD 0x300, OR 0x301, …). Groups marked
 * "member ignored" in CodeEmitter.h encode every member alike; their single enumerator here is member 0.
 *
 * A register number is its class plus its hardware number r (0 … 7): class 0x10 holds the 8-bit registers
 * (AL CL DL BL AH CH DH BH), 0x20 the 16-bit ones (AX … DI), 0x40 the 32-bit ones (EAX … EDI) and 0x80 the MMX
 * registers MM0 … MM7. Only class + 0 … 7 are register numbers; 0 means "no register" in memory operands.
 */
#pragma once

#include "platform/Types.h"

/** Register classes: the register number with its low four bits cleared. */
enum ECodeRegisterClass : i32
{
	eRegClass8 = 0x10,
	eRegClass16 = 0x20,
	eRegClass32 = 0x40,
	eRegClassMmx = 0x80,
};

/** Register numbers (class + hardware number). */
enum ECodeRegister : i32
{
	eRegNone = 0,
	eRegAl = 0x10,
	eRegCl,
	eRegDl,
	eRegBl,
	eRegAh,
	eRegCh,
	eRegDh,
	eRegBh,
	eRegAx = 0x20,
	eRegCx,
	eRegDx,
	eRegBx,
	eRegSp,
	eRegBp,
	eRegSi,
	eRegDi,
	eRegEax = 0x40,
	eRegEcx,
	eRegEdx,
	eRegEbx,
	eRegEsp,
	eRegEbp,
	eRegEsi,
	eRegEdi,
	eRegMm0 = 0x80,
	eRegMm1,
	eRegMm2,
	eRegMm3,
	eRegMm4,
	eRegMm5,
	eRegMm6,
	eRegMm7,
};

/** Condition codes in the processor's order; added to the first member of groups 17, 28 and 33. */
enum ECodeCondition : i32
{
	eCondO = 0,
	eCondNo,
	eCondB,
	eCondAe,
	eCondE,
	eCondNe,
	eCondBe,
	eCondA,
	eCondS,
	eCondNs,
	eCondP,
	eCondNp,
	eCondL,
	eCondGe,
	eCondLe,
	eCondG,
};

/** Instruction ids (group × 256 + member). */
enum ECodeId : i32
{
	// Group 1: one opcode byte, optionally preceded by 66 (no operand).
	eInsDaa = 0x100,
	eInsDas = 0x101,
	eInsAaa = 0x102,
	eInsAas = 0x103,
	eInsPushaw = 0x104,
	eInsPushad = 0x105,
	eInsPopaw = 0x106,
	eInsPopad = 0x107,
	eInsOutsb = 0x108,
	eInsOutsw = 0x109,
	eInsOutsd = 0x10A,
	eInsNop = 0x10B,
	eInsCwde = 0x10C,
	eInsCbw = 0x10D,
	eInsCdq = 0x10E,
	eInsCwd = 0x10F,
	eInsWait = 0x110,
	eInsPushfw = 0x111,
	eInsPushfd = 0x112,
	eInsPopfw = 0x113,
	eInsPopfd = 0x114,
	eInsLahf = 0x115,
	eInsMovsb = 0x116,
	eInsMovsw = 0x117,
	eInsMovsd = 0x118,
	eInsCmpsb = 0x119,
	eInsCmpsw = 0x11A,
	eInsCmpsd = 0x11B,
	eInsStosb = 0x11C,
	eInsStosw = 0x11D,
	eInsStosd = 0x11E,
	eInsLodsb = 0x11F,
	eInsLodsw = 0x120,
	eInsLodsd = 0x121,
	eInsScasb = 0x122,
	eInsScasw = 0x123,
	eInsScasd = 0x124,
	eInsLeavew = 0x125,
	eInsLeave = 0x126,
	eInsInto = 0x127,
	eInsIretw = 0x128,
	eInsIretd = 0x129,
	eInsXlat = 0x12A,
	eInsLock = 0x12B,
	eInsRepne = 0x12C,
	eInsRep = 0x12D,
	eInsHlt = 0x12E,
	eInsCmc = 0x12F,
	eInsClc = 0x130,
	eInsStc = 0x131,
	eInsCli = 0x132,
	eInsSti = 0x133,
	eInsCld = 0x134,
	eInsStd = 0x135,

	// Group 2: two fixed bytes (no operand).
	eInsAad = 0x200,
	eInsAam = 0x201,
	eInsClts = 0x202,
	eInsInvd = 0x203,
	eInsWbinvd = 0x204,
	eInsEmms = 0x205,

	// Group 3: arithmetic (two operands).
	eInsAdd = 0x300,
	eInsOr = 0x301,
	eInsAdc = 0x302,
	eInsSbb = 0x303,
	eInsAnd = 0x304,
	eInsSub = 0x305,
	eInsXor = 0x306,
	eInsCmp = 0x307,

	eInsArpl = 0x400,

	// Group 5 encodes nothing; its members are 0x500 … 0x505.
	eInsGroup5 = 0x500,

	// Group 6: register, r/m.
	eInsLar = 0x600,
	eInsLsl = 0x601,
	eInsBsf = 0x602,
	eInsBsr = 0x603,
	eInsLea = 0x604,

	eInsBt = 0x700,
	eInsBts = 0x701,
	eInsBtr = 0x702,
	eInsBtc = 0x703,

	/** Encoded as 0F A6 / 0F A7 (see CCodeEmitter::EncodeExchangeAdd). */
	eInsCmpxchg = 0x800,
	eInsXadd = 0x801,

	eInsInc = 0x900,
	eInsDec = 0x901,

	eInsNot = 0xA00,
	eInsNeg = 0xA01,
	eInsMul = 0xA02,
	eInsDiv = 0xA03,
	eInsIdiv = 0xA04,

	eInsEnter = 0xB00,
	eInsBswap = 0xC00,
	eInsImul = 0xD00,
	eInsIn = 0xE00,
	eInsOut = 0xF00,
	eInsInt = 0x1000,

	/** Conditional jumps: eInsJo + condition code. */
	eInsJo = 0x1100,
	eInsJno,
	eInsJb,
	eInsJae,
	eInsJe,
	eInsJne,
	eInsJbe,
	eInsJa,
	eInsJs,
	eInsJns,
	eInsJp,
	eInsJnp,
	eInsJl,
	eInsJge,
	eInsJle,
	eInsJg,

	/** 66 E3 cb. */
	eInsJcxz = 0x1200,
	/** E3 cb. */
	eInsJecxz = 0x1201,

	eInsCall = 0x1300,
	eInsJmp = 0x1400,

	eInsLoopne = 0x1500,
	eInsLoope = 0x1501,
	eInsLoop = 0x1502,

	eInsMov = 0x1600,

	/** Zero- and sign-extending moves whose ModRM bytes the caller encodes (see CCodeEmitter::EncodeMovExtend). */
	eInsMovzx = 0x1700,
	eInsMovsx = 0x1701,

	eInsPop = 0x1800,
	eInsPush = 0x1900,

	eInsRol = 0x1A00,
	eInsRor = 0x1A01,
	eInsRcl = 0x1A02,
	eInsRcr = 0x1A03,
	eInsShl = 0x1A04,
	eInsShr = 0x1A05,
	eInsSar = 0x1A06,

	eInsRet = 0x1B00,
	eInsRetf = 0x1B01,

	/** SETcc: eInsSeto + condition code; the operand carries the ModRM byte. */
	eInsSeto = 0x1C00,
	eInsSetno,
	eInsSetb,
	eInsSetae,
	eInsSete,
	eInsSetne,
	eInsSetbe,
	eInsSeta,
	eInsSets,
	eInsSetns,
	eInsSetp,
	eInsSetnp,
	eInsSetl,
	eInsSetge,
	eInsSetle,
	eInsSetg,

	eInsShld = 0x1D00,
	eInsShrd = 0x1D01,

	eInsTest = 0x1E00,
	eInsXchg = 0x1F00,

	/** The move forms under the 0F escape, 0F 10 … 0F 13 (see CCodeEmitter::EncodeUmov). */
	eInsUmov = 0x2000,

	/** CMOVcc: eInsCmovo + condition code. */
	eInsCmovo = 0x2100,
	eInsCmovno,
	eInsCmovb,
	eInsCmovae,
	eInsCmove,
	eInsCmovne,
	eInsCmovbe,
	eInsCmova,
	eInsCmovs,
	eInsCmovns,
	eInsCmovp,
	eInsCmovnp,
	eInsCmovl,
	eInsCmovge,
	eInsCmovle,
	eInsCmovg,

	eInsPunpcklbw = 0x2200,
	eInsPunpcklwd = 0x2201,
	eInsPunpckldq = 0x2202,

	// Group 35: MMX arithmetic, mm, mm/m32.
	eInsPacksswb = 0x2300,
	eInsPcmpgtb = 0x2301,
	eInsPcmpgtw = 0x2302,
	eInsPcmpgtd = 0x2303,
	eInsPackuswb = 0x2304,
	eInsPunpckhbw = 0x2305,
	eInsPunpckhwd = 0x2306,
	eInsPunpckhdq = 0x2307,
	eInsPackssdw = 0x2308,
	eInsPcmpeqb = 0x2309,
	eInsPcmpeqw = 0x230A,
	eInsPcmpeqd = 0x230B,
	eInsPmullw = 0x230C,
	eInsPsubusb = 0x230D,
	eInsPsubusw = 0x230E,
	eInsPand = 0x230F,
	eInsPaddusb = 0x2310,
	eInsPaddusw = 0x2311,
	eInsPandn = 0x2312,
	eInsPmulhw = 0x2313,
	eInsPsubsb = 0x2314,
	eInsPsubsw = 0x2315,
	eInsPor = 0x2316,
	eInsPaddsb = 0x2317,
	eInsPaddsw = 0x2318,
	eInsPxor = 0x2319,
	eInsPmaddwd = 0x231A,
	eInsPsubb = 0x231B,
	eInsPsubw = 0x231C,
	eInsPsubd = 0x231D,
	eInsPaddb = 0x231E,
	eInsPaddw = 0x231F,
	eInsPaddd = 0x2320,

	eInsMovq = 0x2400,
	eInsMovd = 0x2500,

	eInsPsrlw = 0x2600,
	eInsPsrld = 0x2601,
	eInsPsrlq = 0x2602,
	eInsPsraw = 0x2603,
	eInsPsrad = 0x2604,
	eInsPsllw = 0x2605,
	eInsPslld = 0x2606,
	eInsPsllq = 0x2607,
};

/** Number of groups, and so of entries in each dispatch table. */
constexpr i32 CodeGroupCount = 39;
