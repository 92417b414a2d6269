/** @file
 * CGuestCpu, the register state of the script machine's i386 processor.
 */
#pragma once

#include "platform/Types.h"

class CGuestMemory;

/** General registers by hardware number. */
enum EGuestRegister : u32
{
	eEax,
	eEcx,
	eEdx,
	eEbx,
	eEsp,
	eEbp,
	eEsi,
	eEdi,
	/** Always 0: stands for a missing base or index in address computations. */
	eZeroRegister,
};

/** @name EFLAGS bits that the machine keeps. */
///@{
constexpr u32 eFlagCf = 1u << 0;
constexpr u32 eFlagPf = 1u << 2;
constexpr u32 eFlagAf = 1u << 4;
constexpr u32 eFlagZf = 1u << 6;
constexpr u32 eFlagSf = 1u << 7;
constexpr u32 eFlagDf = 1u << 10;
constexpr u32 eFlagOf = 1u << 11;
/** The six arithmetic flags. */
constexpr u32 eFlagsArith = eFlagCf | eFlagPf | eFlagAf | eFlagZf | eFlagSf | eFlagOf;
/** Bits that always read as set (bit 1, and the interrupt flag of user code). */
constexpr u32 eFlagsFixed = 0x202;
///@}

/** Why a run stopped (CGuestCpu::fault). */
enum EScriptFault : u32
{
	eFaultNone,
	/** The entry call returned to the host. */
	eFaultReturned,
	eFaultBadAccess,
	eFaultUndefinedInstruction,
	eFaultForbiddenInstruction,
	eFaultDivideByZero,
	eFaultDivideOverflow,
	eFaultStackOverflow,
	eFaultUnknownHostFunction,
	eFaultBadHostArgument,
	eFaultTooLong,
	eFaultNestedTooDeep,
	eFaultBadHostAddress,
	/** The account of the call's scope (its class's budget for this tick) is spent. */
	eFaultTickBudget,
};

/**
 * The processor: eight general registers (and a ninth that is always zero), EFLAGS, the eight MMX registers, the
 * memory it runs against and the state of the current run (budget, fault). The instruction handlers of the
 * interpreter work on it directly.
 */
class CGuestCpu
{
public:
	/** EAX … EDI, then the zero register. Indexed by EGuestRegister. */
	u32 r[9] = {};
	/** Only the bits of EGuestFlag other than eFlagsFixed are stored. */
	u32 eflags = 0;
	u64 mm[8] = {};
	CGuestMemory* memory = nullptr;
	/** Instructions left before the run stops as too long. */
	i64 budget = 0;
	EScriptFault fault = eFaultNone;
	/** The address of a bad access or the number of a bad host function. */
	u32 faultAddress = 0;

	/** Records a fault and answers 0, the next-address value that stops the run. */
	u32 Fault(EScriptFault kind, u32 address = 0)
	{
		fault = kind;
		faultAddress = address;
		return 0;
	}
	/** EFLAGS as the guest reads it (PUSHF). */
	u32 GetEflags() const { return eflags | eFlagsFixed; }
};
