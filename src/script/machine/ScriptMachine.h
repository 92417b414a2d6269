/** @file
 * CScriptMachine, the sandboxed i386 machine that runs compiled scripts.
 */
#pragma once

#include "platform/Types.h"
#include "script/machine/GuestCpu.h"
#include "script/machine/GuestMemory.h"

#include <initializer_list>
#include <memory>
#include <vector>

class CHostCall;
struct SInstr;

/** A host function: receives the call's resolved arguments, returns the value the script gets in EAX. */
typedef u32 (*ScriptHostFunction)(CHostCall& call);
/** Receives each script error line (it starts with a line break, like the other script error reports). */
typedef void (*ScriptOutputFunction)(void* context, const char* line);

/**
 * What an entry call runs as (CScriptMachine::Call): the private regions it may write, the instruction account of
 * the host's that its own instructions spend, and the host's context for the host functions it calls.
 */
struct SScriptEntryScope
{
	/** Guest addresses inside private regions (eGuestPrivate) that the call may write; 0 for none. Every other
	 * private region is read-only while the call runs, and again while a call nested in it runs. */
	u32 writable[2] = {};
	/**
	 * Instructions left in an account of the host's (a script class's budget for the current tick), or null for
	 * none. The call's own instructions are taken from it (not those of calls nested in it, which spend their own);
	 * when it runs out the call stops with eFaultTickBudget.
	 */
	i64* account = nullptr;
	/** The host's context (the running script), for host functions: CScriptMachine::GetScope. */
	void* owner = nullptr;
};

/**
 * An interpreter of 32-bit x86 code with its own guest address space, in which compiled scripts run without any
 * access to the host.
 *
 * - Memory: the host maps code (read and execute), data and variable blocks (read and write) into Memory();
 *   the machine maps its own stack and the host-call gate. Decoded instructions are cached per code address and
 *   dropped when a code region is unmapped or invalidated.
 * - Isolation: data that belongs to one script (a class's data block, an instance's variable block) is mapped
 *   private (eGuestPrivate): an entry call may write only the private regions its scope names; all others are
 *   read-only to it. The machine switches the rights when a call starts, when a nested call starts and returns,
 *   and leaves them as they are between calls, so that consecutive calls of one class touch only the instance
 *   blocks. A nested call runs on a stack of its own (one per nesting level), and the stacks of the calls that wait
 *   are read-only to it: it cannot change their frames, return addresses or saved registers.
 * - Host calls: a call to GetHostAddress(index) (gate base + 16 × index) runs the host function registered at
 *   that index with the arguments its signature describes, removes them from the guest stack (stdcall) and puts
 *   the result in EAX.
 * - Entry calls: Call pushes the arguments and a return address that stops the machine, then runs until that
 *   return. A host function may call into the guest again (nested calls, at most MaxNesting deep); the registers
 *   of the waiting script are restored afterwards.
 * - Text results: a host function that answers a text copies it into the machine's text-result region
 *   (SetTextResult, CHostCall::ReturnText) and answers its guest address; the script never sees a host pointer.
 * - Faults (bad access, undefined or forbidden instruction, division error, stack overflow, unknown host
 *   function, instruction budget or the scope's account spent) stop that entry call only: an error line goes to
 *   the output function and the call returns 0. The address of a bad access is the first byte that cannot be
 *   accessed; a transfer of control to an address that holds no code reports that address as the place.
 * - Objects: scripts name host objects by 32-bit handles that the host gives out and resolves itself
 *   (CHostCall::Handle); the machine keeps no table of objects.
 *
 * Threading: one thread at a time (the game thread, under the world lock).
 */
class CScriptMachine
{
public:
	/** Guest address of the host-call gate; host function i is reached at GateBase + 16 × i. */
	static constexpr u32 GateBase = 0x00010000;
	/** Host-function slots of the gate; the last one is the return address of entry calls. */
	static constexpr u32 GateSlots = 4096;
	static constexpr u32 MaxHostFunctions = GateSlots - 1;
	/** Guest address to which entry calls return. */
	static constexpr u32 ReturnAddress = GateBase + 16 * MaxHostFunctions;
	/** Instructions that one entry call (with the calls nested in it) may run. */
	static constexpr i64 DefaultBudget = 50000000;
	/** Entry calls that may wait for each other (a host function calling into the guest again). */
	static constexpr u32 MaxNesting = 16;
	static constexpr u32 DefaultStackSize = 256 * 1024;
	/** Bytes of the stack of each nesting level above the outermost (mapped when a call first nests that deep). */
	static constexpr u32 NestedStackSize = 64 * 1024;
	/** Bytes of the text-result region: a text result keeps at most TextResultSize - 1 bytes before its zero byte. */
	static constexpr u32 TextResultSize = 4096;

	explicit CScriptMachine(u32 stackSize = DefaultStackSize);
	CScriptMachine(const CScriptMachine&) = delete;
	CScriptMachine& operator=(const CScriptMachine&) = delete;
	~CScriptMachine();

	/** The guest address space. */
	CGuestMemory& Memory() { return memory; }
	/** The processor's registers (for tests, and for reading the state after a run). */
	CGuestCpu& Cpu() { return cpu; }

	/**
	 * Registers a host function at index with its signature: one letter per argument, in the order the script
	 * pushes them last first (the first letter is the argument nearest the return address): i integer, s text,
	 * a array (a guest address), and u p m q h for object handles. A method's target handle is its first letter.
	 * False for an index of MaxHostFunctions or more, a null function, an unknown letter or more than
	 * CHostCall::MaxArguments letters. A call of the function counts @p cost instructions against the budgets (at
	 * least 1, the call itself), so that the host's work is paid for as the script's own; false for a cost below 1.
	 */
	[[nodiscard]] bool RegisterHostFunction(u32 index, const char* signature, ScriptHostFunction function,
											void* context = nullptr, i64 cost = 1);
	/** Guest address of host function index (the target that a bound call site reaches). */
	static u32 GetHostAddress(u32 index) { return GateBase + 16 * index; }

	/**
	 * Calls the guest function at address with count 32-bit arguments (stdcall: pushed last first, removed by the
	 * callee) as scope (null: no private region writable, no account). Returns its EAX, or 0 when it faults (the
	 * fault is reported and stops this call only).
	 */
	u32 Call(u32 address, const u32* args, u32 count, const SScriptEntryScope* scope = nullptr);
	u32 Call(u32 address, std::initializer_list<u32> args, const SScriptEntryScope* scope = nullptr)
	{
		return Call(address, args.begin(), (u32)args.size(), scope);
	}
	/** The scope of the entry call that runs now (the innermost); null outside any call or for a call without. */
	const SScriptEntryScope* GetScope() const
	{
		return depth && frames[depth - 1].hasScope ? &frames[depth - 1].scope : nullptr;
	}

	/** Why the last entry call stopped (eFaultReturned when it returned normally). */
	EScriptFault GetLastFault() const { return lastFault; }
	/** Entry calls now running (0 outside any call). */
	u32 GetDepth() const { return depth; }
	/** The instruction budget of each outermost entry call. */
	void SetBudget(i64 instructions) { budget = instructions; }
	[[nodiscard]] i64 GetBudget() const { return budget; }
	/** Where script error lines go; null restores the default (standard output). */
	void SetOutput(ScriptOutputFunction function, void* context);
	/** Guest address range of the machine's stack (the one of outermost calls). */
	u32 GetStackBase() const { return stackBase; }
	u32 GetStackTop() const { return stackBase + stackSize; }

	/**
	 * Makes text the current text result: copies it, cut to TextResultSize - 1 bytes, with its zero byte to the start
	 * of the text-result region and answers that guest address. The copy stays valid until the next text result
	 * replaces it (bytes of a longer previous text are cleared). A null text answers 0, the null text; an empty text
	 * answers the address of an empty text. The region is read-only to the guest: a store through the address
	 * faults, and a read past the region's end faults. text may point into the region itself.
	 */
	[[nodiscard]] u32 SetTextResult(const char* text);
	/** Guest address of the text-result region (where every text result starts). */
	u32 GetTextResultAddress() const { return textBase; }

	/** Text of a fault kind, as it appears in error lines. */
	static const char* DescribeFault(EScriptFault fault);

private:
	struct SHostEntry
	{
		ScriptHostFunction function = nullptr;
		void* context = nullptr;
		/** Instructions a call counts (the call itself included). */
		i64 cost = 1;
		u8 count = 0;
		/** Per argument: 'i', 's', 'a' or 'h' (any handle). */
		char kinds[16] = {};
	};
	/** One entry call that runs or waits for a call nested in it. */
	struct SFrame
	{
		SScriptEntryScope scope;
		bool hasScope = false;
		/** The budget counter when the frame last started running (what it used is taken from this). */
		i64 start = 0;
		/** Guest address of the stack the frame runs on. */
		u32 stack = 0;
	};
	/** Decoded instructions of one code region, in chunks of ChunkSize addresses allocated on first use. */
	struct SCodeCache
	{
		u32 serial = 0;
		std::vector<std::unique_ptr<SInstr[]>> chunks;
	};
	static constexpr u32 ChunkShift = 10;
	static constexpr u32 ChunkSize = 1u << ChunkShift;

	/** Runs from eip until the return address or a fault; the reason is in cpu.fault, the place in faultEip. */
	void Run(u32 eip);
	/** The host call at the gate address gateEip; sets eip to the return address. False on a fault. */
	bool HostCall(u32 gateEip, u32& eip);
	/** The decoded slots of the chunk of a code region that holds eip (allocated on first use). */
	SInstr* ChunkFor(const CGuestMemory::SRegion& region, u32 regionId, u32 eip);
	/** Drops the caches of regions that were unmapped or invalidated. */
	void SweepCodeCaches();
	void Report(EScriptFault fault, u32 eip, u32 address);
	/** Lets frame n run: its private regions writable, the others not; the budget counter at the smaller of the
	 * entry budget and the frame's account. */
	void Resume(u32 n);
	/** Takes what frame n ran since Resume from the entry budget and from its account. */
	void Settle(u32 n);
	/** Guest address of the stack of nesting level n (mapped on first use), or 0 when there is no room. */
	u32 StackOfLevel(u32 n);

	CGuestCpu cpu;
	CGuestMemory memory;
	std::vector<SHostEntry> hostTable;
	/** By region id; codeRegions lists the ids that have a cache. */
	std::vector<SCodeCache> codeCaches;
	std::vector<u32> codeRegions;
	u32 sweptGeneration = 0;
	std::unique_ptr<u8[]> gateMemory;
	ScriptOutputFunction output = nullptr;
	void* outputContext = nullptr;
	u32 stackBase = 0;
	u32 stackSize = 0;
	/** The text-result region: guest address, host memory (owned by memory) and the length of the current text. */
	u32 textBase = 0;
	u8* textHost = nullptr;
	u32 textLength = 0;
	u32 depth = 0;
	i64 budget = DefaultBudget;
	/** What the outermost entry call and the calls nested in it may still run. */
	i64 entryLeft = 0;
	SFrame frames[MaxNesting];
	/** The private regions made writable last (guest addresses; 0 for none): two of the scope, and a stack. */
	u32 openRegions[3] = {};
	/** The stacks of nesting levels 1 and deeper (0 until mapped); level 0's is stackBase. */
	u32 nestedStacks[MaxNesting] = {};
	EScriptFault lastFault = eFaultNone;
	/** Address of the instruction that faulted. */
	u32 faultEip = 0;
};
