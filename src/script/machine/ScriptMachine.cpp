#include "script/machine/ScriptMachine.h"

#include "platform/Terminal.h"
#include "script/machine/HostCall.h"
#include "script/machine/Instruction.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

/** Unmapped space kept below the stack: a fault there is a stack overflow. */
constexpr u32 StackGuard = 64 * 1024;

void PrintToTerminal(void*, const char* line)
{
	PrintTerminalLine(line);
}

} // namespace

CScriptMachine::CScriptMachine(u32 stackSize)
{
	cpu.memory = &memory;
	hostTable.resize(MaxHostFunctions);
	gateMemory.reset(new u8[GateSlots * 16]());
	const bool gateMapped = memory.MapAt(GateBase, gateMemory.get(), GateSlots * 16, eGuestGate);
	(void)gateMapped;
	this->stackSize = (stackSize + CGuestMemory::PageSize - 1) & ~(CGuestMemory::PageSize - 1);
	stackBase = memory.MapOwned(this->stackSize, eGuestData | eGuestPrivate, StackGuard);
	// Read-only to the guest: a script cannot change a text result, and owned memory starts as an empty text.
	textBase = memory.MapOwned(TextResultSize, eGuestRead);
	textHost = memory.HostPointer(textBase, TextResultSize);
}

CScriptMachine::~CScriptMachine() = default;

bool CScriptMachine::RegisterHostFunction(u32 index, const char* signature, ScriptHostFunction function, void* context,
										  i64 cost)
{
	if (index >= MaxHostFunctions || !function || !signature || cost < 1)
		return false;
	SHostEntry entry;
	entry.function = function;
	entry.context = context;
	entry.cost = cost;
	for (const char* s = signature; *s; s++)
	{
		if (entry.count >= CHostCall::MaxArguments)
			return false;
		char kind;
		switch (*s)
		{
		case 'i':
		case 's':
		case 'a':
			kind = *s;
			break;
		case 'u':
		case 'p':
		case 'm':
		case 'q':
		case 'h':
			kind = 'h';
			break;
		default:
			return false;
		}
		entry.kinds[entry.count++] = kind;
	}
	hostTable[index] = entry;
	return true;
}

u32 CScriptMachine::SetTextResult(const char* text)
{
	if (!text)
		return 0;
	// The region is the machine's own; should a host have unmapped it, the text has nowhere to go.
	const CGuestMemory::SRegion* region = memory.FindRegion(textBase);
	if (!region || region->base != textBase || region->host != textHost)
		return 0;
	const void* zero = std::memchr(text, 0, TextResultSize - 1);
	const u32 length = zero ? (u32)(static_cast<const char*>(zero) - text) : TextResultSize - 1;
	// memmove: the text may be (part of) the current text result, passed back by the script.
	std::memmove(textHost, text, length);
	textHost[length] = 0;
	if (textLength > length)
		std::memset(textHost + length + 1, 0, textLength - length);
	textLength = length;
	return textBase;
}

u32 CHostCall::ReturnText(const char* text) const
{
	return machine.SetTextResult(text);
}

void CScriptMachine::SetOutput(ScriptOutputFunction function, void* context)
{
	output = function;
	outputContext = context;
}

const char* CScriptMachine::DescribeFault(EScriptFault fault)
{
	switch (fault)
	{
	case eFaultNone:
	case eFaultReturned:
		return "no fault";
	case eFaultBadAccess:
		return "bad memory access";
	case eFaultUndefinedInstruction:
		return "undefined instruction";
	case eFaultForbiddenInstruction:
		return "forbidden instruction";
	case eFaultDivideByZero:
		return "division by zero";
	case eFaultDivideOverflow:
		return "division overflow";
	case eFaultStackOverflow:
		return "stack overflow";
	case eFaultUnknownHostFunction:
		return "unknown host function";
	case eFaultBadHostArgument:
		return "bad text argument";
	case eFaultTooLong:
		return "script ran too long";
	case eFaultNestedTooDeep:
		return "calls nested too deeply";
	case eFaultBadHostAddress:
		return "bad call address";
	case eFaultTickBudget:
		return "script ran too long this tick";
	}
	return "fault";
}

void CScriptMachine::Report(EScriptFault fault, u32 eip, u32 address)
{
	char line[160];
	switch (fault)
	{
	case eFaultBadAccess:
	case eFaultBadHostArgument:
		std::snprintf(line, sizeof line, "\nError in script -> (%08X)->%s(%08X)", eip, DescribeFault(fault), address);
		break;
	case eFaultUnknownHostFunction:
		std::snprintf(line, sizeof line, "\nError in script -> (%08X)->%s(%u)", eip, DescribeFault(fault), address);
		break;
	default:
		std::snprintf(line, sizeof line, "\nError in script -> (%08X)->%s()", eip, DescribeFault(fault));
		break;
	}
	(output ? output : PrintToTerminal)(outputContext, line);
}

void CScriptMachine::Resume(u32 n)
{
	SFrame& frame = frames[n];
	// Close what the last frame opened and the new one does not name, then open the new one's: a region named by
	// both stays open (consecutive calls of one class keep its data block open).
	const u32 want[3] = {frame.scope.writable[0], frame.scope.writable[1], frame.stack};
	for (u32& open : openRegions)
	{
		if (open && open != want[0] && open != want[1] && open != want[2])
			memory.SetWritable(open, false);
		open = 0;
	}
	for (u32 i = 0; i < 3; i++)
	{
		if (want[i])
		{
			memory.SetWritable(want[i], true);
			openRegions[i] = want[i];
		}
	}
	cpu.budget = frame.scope.account ? std::min(entryLeft, *frame.scope.account) : entryLeft;
	frame.start = cpu.budget;
}

void CScriptMachine::Settle(u32 n)
{
	SFrame& frame = frames[n];
	const i64 used = frame.start - cpu.budget;
	entryLeft -= used;
	if (frame.scope.account)
		*frame.scope.account -= used;
	frame.start = cpu.budget;
}

u32 CScriptMachine::StackOfLevel(u32 n)
{
	if (n == 0)
		return stackBase;
	if (!nestedStacks[n])
		nestedStacks[n] = memory.MapOwned(NestedStackSize, eGuestData | eGuestPrivate, StackGuard);
	return nestedStacks[n];
}

u32 CScriptMachine::Call(u32 address, const u32* args, u32 count, const SScriptEntryScope* scope)
{
	if (depth >= MaxNesting)
	{
		lastFault = eFaultNestedTooDeep;
		Report(lastFault, address, 0);
		return 0;
	}
	if (depth == 0)
	{
		if (sweptGeneration != memory.GetGeneration())
			SweepCodeCaches();
		entryLeft = budget;
	}
	else
		Settle(depth - 1);
	const u32 stack = StackOfLevel(depth);
	const CGuestCpu saved = cpu;
	// Entry points run with DF clear, as the calling convention promises.
	cpu.eflags &= ~eFlagDf;
	cpu.fault = eFaultNone;
	cpu.faultAddress = 0;

	SFrame& frame = frames[depth];
	frame.scope = scope ? *scope : SScriptEntryScope{};
	frame.hasScope = scope != nullptr;
	frame.stack = stack;
	Resume(depth);

	// Arguments pushed last first, then the return address that stops the machine.
	u32 esp = stack ? stack + (depth ? NestedStackSize : stackSize) : 0;
	bool pushed = stack != 0;
	for (u32 i = count + 1; i-- > 0 && pushed;)
	{
		esp -= 4;
		pushed = memory.Write32(esp, i == 0 ? ReturnAddress : args[i - 1]);
	}
	faultEip = address;
	if (!pushed)
		cpu.Fault(eFaultStackOverflow);
	else if (cpu.budget <= 0)
		cpu.Fault(eFaultTooLong);
	else
	{
		cpu.r[eEsp] = esp;
		depth++;
		Run(address);
		depth--;
	}
	Settle(depth);

	EScriptFault fault = cpu.fault;
	u32 result = cpu.r[eEax];
	if (fault != eFaultReturned)
	{
		if (fault == eFaultBadAccess && cpu.faultAddress < stack && cpu.faultAddress >= stack - StackGuard)
			fault = eFaultStackOverflow;
		// The budget counter stops at the smaller of the two: when the entry budget is left, the account ran out.
		if (fault == eFaultTooLong && entryLeft > 0)
			fault = eFaultTickBudget;
		Report(fault, faultEip, cpu.faultAddress);
		result = 0;
	}
	lastFault = fault;
	if (depth > 0)
	{
		// The waiting script gets its registers and its rights back; the budget goes on from what is left.
		cpu = saved;
		Resume(depth - 1);
	}
	return result;
}

void CScriptMachine::SweepCodeCaches()
{
	sweptGeneration = memory.GetGeneration();
	for (size_t i = 0; i < codeRegions.size();)
	{
		const u32 id = codeRegions[i];
		const CGuestMemory::SRegion* region = memory.GetRegion(id);
		if (!region || region->serial != codeCaches[id].serial)
		{
			codeCaches[id] = SCodeCache{};
			codeRegions[i] = codeRegions.back();
			codeRegions.pop_back();
		}
		else
			i++;
	}
}

SInstr* CScriptMachine::ChunkFor(const CGuestMemory::SRegion& region, u32 regionId, u32 eip)
{
	if (regionId >= codeCaches.size())
		codeCaches.resize(regionId + 1);
	SCodeCache& cache = codeCaches[regionId];
	if (cache.serial != region.serial)
	{
		if (cache.serial == 0)
			codeRegions.push_back(regionId);
		cache.serial = region.serial;
		cache.chunks.clear();
		cache.chunks.resize((region.size + ChunkSize - 1) >> ChunkShift);
	}
	std::unique_ptr<SInstr[]>& chunk = cache.chunks[(eip - region.base) >> ChunkShift];
	if (!chunk)
		chunk.reset(new SInstr[ChunkSize]());
	return chunk.get();
}

bool CScriptMachine::HostCall(u32 gateEip, u32& eip)
{
	const u32 offset = gateEip - GateBase;
	const u32 index = offset / 16;
	if ((offset & 15) || index >= MaxHostFunctions || !hostTable[index].function)
	{
		cpu.Fault(eFaultUnknownHostFunction, index);
		return false;
	}
	const SHostEntry& entry = hostTable[index];
	const u32 esp = cpu.r[eEsp];
	u32 frame[1 + CHostCall::MaxArguments];
	if (!memory.ReadWords(esp, frame, 1 + entry.count))
	{
		cpu.Fault(eFaultBadAccess, memory.FirstInaccessible(esp, 4 * (1 + entry.count), eGuestRead));
		return false;
	}
	CHostCall call(*this, entry.context);
	call.count = entry.count;
	call.kinds = entry.kinds;
	for (u32 i = 0; i < entry.count; i++)
	{
		const u32 word = frame[1 + i];
		call.words[i] = word;
		if (entry.kinds[i] == 's')
		{
			std::string_view text;
			if (!memory.ReadText(word, text))
			{
				cpu.Fault(eFaultBadHostArgument, word);
				return false;
			}
			// A text that runs to its region's end without a zero byte is copied with one added.
			if (memory.HostPointer(word + (u32)text.size(), 1))
				call.texts[i] = text.data();
			else
			{
				if (!call.copies)
					call.copies.reset(new std::string[CHostCall::MaxArguments]);
				call.copies[i].assign(text);
				call.texts[i] = call.copies[i].c_str();
			}
		}
	}
	// The host code may register functions (the table may move): keep the cost before calling.
	const i64 cost = entry.cost;
	const u32 result = entry.function(call);
	// The call instruction itself counts one in Run; the rest of the entry's cost counts here, after any call nested
	// in the host code has given the budget back to this frame.
	cpu.budget -= cost - 1;
	cpu.r[eEax] = result;
	cpu.r[eEsp] = esp + 4 + 4 * entry.count;
	eip = frame[0];
	return true;
}

void CScriptMachine::Run(u32 eip)
{
	// The chunk of decoded slots that holds eip: [chunkBase, chunkBase + chunkLimit).
	u32 chunkBase = 0;
	u32 chunkLimit = 0;
	SInstr* chunk = nullptr;
	u32 generation = memory.GetGeneration();
	for (;;)
	{
		u32 offset = eip - chunkBase;
		if (offset >= chunkLimit)
		{
			if (eip == ReturnAddress)
			{
				cpu.fault = eFaultReturned;
				return;
			}
			const CGuestMemory::SPage* page = memory.GetPage(eip);
			const u32 flags = page ? page->flags : 0;
			if (flags & eGuestGate)
			{
				const u32 gate = eip;
				if (!HostCall(gate, eip))
				{
					faultEip = gate;
					return;
				}
				// A host function may have mapped, unmapped or invalidated code: look the chunk up again.
				if (generation != memory.GetGeneration())
				{
					generation = memory.GetGeneration();
					chunkLimit = 0;
				}
				if (--cpu.budget <= 0)
				{
					cpu.Fault(eFaultTooLong);
					faultEip = eip;
					return;
				}
				continue;
			}
			if (!(flags & eGuestExecute))
			{
				cpu.Fault(eFaultBadAccess, eip);
				faultEip = eip;
				return;
			}
			const CGuestMemory::SRegion& region = *memory.GetRegion(flags >> 8);
			// Pages are whole but the region may end inside its last one.
			if (eip - region.base >= region.size)
			{
				cpu.Fault(eFaultBadAccess, eip);
				faultEip = eip;
				return;
			}
			chunk = ChunkFor(region, flags >> 8, eip);
			chunkBase = region.base + ((eip - region.base) & ~(ChunkSize - 1));
			chunkLimit = std::min<u32>(ChunkSize, region.base + region.size - chunkBase);
			offset = eip - chunkBase;
		}
		SInstr& in = chunk[offset];
		if (!in.exec)
		{
			const CGuestMemory::SPage* page = memory.GetPage(eip);
			const u32 available = page->avail - (eip & (CGuestMemory::PageSize - 1));
			if (!DecodeInstruction(page->host + (eip & (CGuestMemory::PageSize - 1)), available, eip, in))
			{
				cpu.Fault(eFaultBadAccess, eip + available);
				faultEip = eip;
				return;
			}
		}
		const u32 next = in.exec(cpu, in);
		if (!next)
		{
			// A transfer to address 0 reports its target, like a transfer to any other address without code.
			faultEip = cpu.fault == eFaultNone ? 0 : eip;
			if (cpu.fault == eFaultNone)
				cpu.Fault(eFaultBadAccess, 0);
			return;
		}
		eip = next;
		if (--cpu.budget <= 0)
		{
			cpu.Fault(eFaultTooLong);
			faultEip = eip;
			return;
		}
	}
}
