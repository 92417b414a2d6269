// Programs assembled with the script toolchain's encoder and run in the machine: loops, calls, frames, host calls
// with every kind of argument, nested calls from host functions, and faults that stop only their own call.
#include "GuestProgram.h"
#include "MachineHarness.h"
#include "script/machine/HostCall.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace
{

CCodeOperand M(i32 base, i32 displacement = 0, i32 index = 0, i32 scale = 1, i32 width = 4)
{
	return CCodeOperand::Memory(width, base, index, scale, displacement);
}

} // namespace

TEST(ScriptMachineTest, LoopOverMemoryOperandsWithStdcallEntry)
{
	// stdcall Sum(block): adds the 100 words of the block; EBX preserved.
	CMachineHarness h;
	for (u32 i = 0; i < 100; i++)
	{
		const u32 v = i * 3 + 1;
		std::memcpy(h.dataHost + 4 * i, &v, 4);
	}
	CProgram p;
	p.Op(eInsPush, R(eRegEbx));
	p.Op(eInsMov, R(eRegEbx), M(eRegEsp, 8));
	p.Op(eInsXor, R(eRegEax), R(eRegEax));
	p.Op(eInsMov, R(eRegEcx), I(100));
	const int loop = p.Label();
	p.Op(eInsAdd, R(eRegEax), M(eRegEbx, -4, eRegEcx, 4));
	p.Op(eInsDec, R(eRegEcx));
	p.Branch(eInsJne, loop);
	p.Op(eInsPop, R(eRegEbx));
	p.Op(eInsRet, I(4));
	const u32 code = p.Load(h);

	SRegs in;
	in.r[eEbx] = 0xB0B0B0B0;
	const SRegs out = h.Run(code, in, {h.data});
	EXPECT_EQ(h.machine.GetLastFault(), eFaultReturned);
	EXPECT_EQ(out.r[eEax], 100u * 99 / 2 * 3 + 100);
	EXPECT_EQ(out.r[eEbx], 0xB0B0B0B0u);
	EXPECT_EQ(h.machine.Cpu().r[eEsp], h.machine.GetStackTop()); // the callee removed its argument
	EXPECT_TRUE(h.lines.empty());
}

TEST(ScriptMachineTest, CallsAndReturnsWithStdcallCleanup)
{
	// Main(a, b) = Sub(a, b) × 2 + LOOP count; Sub(x, y) = x − y, removing its two arguments (RET 8).
	CMachineHarness h;
	CProgram p;
	const int sub = p.Forward();
	p.Op(eInsPush, R(eRegEsi));
	p.Op(eInsMov, R(eRegEsi), R(eRegEsp));
	p.Op(eInsPush, R(eRegEbx));
	p.Op(eInsMov, R(eRegEbx), M(eRegEsi, 12));
	p.Op(eInsPush, R(eRegEbx));
	p.Op(eInsMov, R(eRegEbx), M(eRegEsi, 8));
	p.Op(eInsPush, R(eRegEbx));
	p.Branch(eInsCall, sub);
	p.Op(eInsAdd, R(eRegEax), R(eRegEax));
	p.Op(eInsMov, R(eRegEcx), I(3));
	const int loop = p.Label();
	p.Op(eInsInc, R(eRegEax));
	p.Op(eInsLoop, I(p.Offset(loop) - (p.Here() + 2)));
	p.Op(eInsPop, R(eRegEbx));
	p.Op(eInsPop, R(eRegEsi));
	p.Op(eInsRet, I(8));
	p.Place(sub);
	p.Op(eInsMov, R(eRegEax), M(eRegEsp, 4));
	p.Op(eInsSub, R(eRegEax), M(eRegEsp, 8));
	p.Op(eInsRet, I(8));
	const u32 code = p.Load(h);

	SRegs in;
	in.r[eEsi] = 0x5151;
	in.r[eEbx] = 0xB0B0;
	const SRegs out = h.Run(code, in, {50, 8});
	EXPECT_EQ(h.machine.GetLastFault(), eFaultReturned);
	EXPECT_EQ(out.r[eEax], (50u - 8) * 2 + 3);
	EXPECT_EQ(out.r[eEsi], 0x5151u);
	EXPECT_EQ(out.r[eEbx], 0xB0B0u);
	EXPECT_EQ(h.machine.Cpu().r[eEsp], h.machine.GetStackTop());
}

TEST(ScriptMachineTest, EnterAndLeaveFrames)
{
	CMachineHarness h;
	// The encoder's ENTER is the 16-bit form (66 C8): it saves BP and sets only BP, so the frame pointer's upper
	// half comes from MOV EBP, ESP, and LEAVEW pops the 16-bit BP back.
	CProgram p;
	p.Op(eInsPush, R(eRegEbp));
	p.Op(eInsMov, R(eRegEbp), R(eRegEsp));
	p.Op(eInsEnter, I(8), I(0));
	p.Op(eInsMov, M(eRegEbp, -4), W(0x1234));
	p.Op(eInsMov, R(eRegEax), M(eRegEbp, -4));
	p.Op(eInsMov, R(eRegEcx), R(eRegEsp));
	p.Op(eInsSub, R(eRegEcx), R(eRegEbp));
	p.Op(eInsLeavew);
	p.Op(eInsPop, R(eRegEbp));
	p.Op(eInsRet);
	const u32 code = p.Load(h);
	SRegs in;
	in.r[eEbp] = 0xEEEE0000;
	SRegs out = h.Run(code, in);
	EXPECT_EQ(h.machine.GetLastFault(), eFaultReturned);
	EXPECT_EQ(out.r[eEax], 0x1234u);
	EXPECT_EQ(out.r[eEcx], (u32)-8);
	EXPECT_EQ(out.r[eEbp], 0xEEEE0000u);
	EXPECT_EQ(h.machine.Cpu().r[eEsp], h.machine.GetStackTop());

	// The 32-bit ENTER with nesting level 2 copies the outer frame pointer: C8 10 00 02.
	const u32 nested = h.MapCode({
		0x55,                         // push ebp
		0x89, 0xE5,                   // mov ebp, esp
		0x68, 0x11, 0x11, 0x00, 0x00, // push 0x1111 (the outer frame's display entry)
		0xC8, 0x10, 0x00, 0x02,       // enter 16, 2
		0x8B, 0x45, 0xFC,             // mov eax, [ebp-4]
		0x8B, 0x4D, 0xF8,             // mov ecx, [ebp-8]
		0x89, 0xEA,                   // mov edx, ebp
		0x89, 0xE3,                   // mov ebx, esp
		0xC9,                         // leave
		0x83, 0xC4, 0x04,             // add esp, 4
		0x5D,                         // pop ebp
		0xC3,                         // ret
	});
	out = h.Run(nested, in);
	EXPECT_EQ(h.machine.GetLastFault(), eFaultReturned);
	EXPECT_EQ(out.r[eEax], 0x1111u);
	EXPECT_EQ(out.r[eEcx], out.r[eEdx]);
	// Below the frame: the copied display entry, the new frame pointer, then the 16 bytes.
	EXPECT_EQ(out.r[eEdx] - out.r[eEbx], 24u);
	EXPECT_EQ(out.r[eEbp], 0xEEEE0000u);
	EXPECT_EQ(h.machine.Cpu().r[eEsp], h.machine.GetStackTop());
}

namespace
{

/** Host function 42 (i, s, h, a): checks its arguments and answers their sum; the handle stands as it was pushed. */
u32 MixedArguments(CHostCall& call)
{
	auto* seen = static_cast<std::string*>(call.Context());
	*seen = call.Text(1);
	u32 array[3] = {};
	if (!call.Machine().Memory().ReadWords(call.Address(3), array, 3))
		return 0xBAD;
	return (u32)call.Int(0) + call.Handle(2) + array[0] + array[1] + array[2] + call.Count();
}

} // namespace

TEST(ScriptMachineTest, HostCallWithMixedArgumentKinds)
{
	CMachineHarness h;
	std::string seen;
	ASSERT_TRUE(h.machine.RegisterHostFunction(42, "isha", MixedArguments, &seen));
	const u32 handle = 1000;
	std::memcpy(h.dataHost + 16, "hello", 6);
	const u32 array[3] = {1, 2, 3};
	std::memcpy(h.dataHost + 64, array, 12);

	// stdcall F(): pushes the four arguments last first, calls host 42, adds 1 to the result.
	CProgram p;
	p.Op(eInsPush, W((i32)(h.data + 64)));
	p.Op(eInsPush, W((i32)handle));
	p.Op(eInsPush, W((i32)(h.data + 16)));
	p.Op(eInsPush, I(-5));
	p.CallHost(42);
	p.Op(eInsMov, R(eRegEcx), R(eRegEsp));
	p.Op(eInsInc, R(eRegEax));
	p.Op(eInsRet);
	const u32 code = p.Load(h);
	const SRegs out = h.Run(code, SRegs{});
	EXPECT_EQ(h.machine.GetLastFault(), eFaultReturned);
	EXPECT_EQ(out.r[eEax], (u32)(-5 + 1000 + 6 + 4 + 1));
	EXPECT_EQ(seen, "hello");
	// The host removed its four arguments: ESP after the call is the entry ESP (return address only).
	EXPECT_EQ(out.r[eEcx], h.machine.GetStackTop() - 4);

	// A text address that is not readable faults the call.
	CProgram bad;
	bad.Op(eInsPush, I(0));
	bad.Op(eInsPush, I(0));
	bad.Op(eInsPush, W(0x100));
	bad.Op(eInsPush, I(0));
	bad.CallHost(42);
	bad.Op(eInsRet);
	EXPECT_EQ(h.machine.Call(bad.Load(h), {}), 0u);
	EXPECT_EQ(h.machine.GetLastFault(), eFaultBadHostArgument);
}

TEST(ScriptMachineTest, TextThatRunsToTheRegionEndIsCopiedWithATerminator)
{
	CMachineHarness h;
	std::string seen;
	ASSERT_TRUE(h.machine.RegisterHostFunction(
		1, "s",
		+[](CHostCall& call)
		{
			*static_cast<std::string*>(call.Context()) = call.Text(0);
			return (u32)std::strlen(call.Text(0));
		},
		&seen));
	char tail[3] = {'a', 'b', 'c'};
	const u32 text = h.machine.Memory().Map(tail, 3, eGuestData);
	CProgram p;
	p.Op(eInsPush, W((i32)text));
	p.CallHost(1);
	p.Op(eInsRet);
	EXPECT_EQ(h.machine.Call(p.Load(h), {}), 3u);
	EXPECT_EQ(seen, "abc");
}

namespace
{

struct SNested
{
	u32 callback = 0;
	u32 faulting = 0;
};

/** Host function 7 (i): calls the guest callback with its argument and answers the result + 1. */
u32 CallBack(CHostCall& call)
{
	const auto* n = static_cast<const SNested*>(call.Context());
	return call.Machine().Call(n->callback, {call.Word(0)}) + 1;
}

/** Host function 8 (): calls a guest function that faults, then answers 100 + its (zero) result. */
u32 CallFaulting(CHostCall& call)
{
	const auto* n = static_cast<const SNested*>(call.Context());
	return call.Machine().Call(n->faulting, {}) + 100;
}

} // namespace

TEST(ScriptMachineTest, NestedCallFromAHostFunctionBackIntoTheGuest)
{
	CMachineHarness h;
	SNested n;
	ASSERT_TRUE(h.machine.RegisterHostFunction(7, "i", CallBack, &n));
	ASSERT_TRUE(h.machine.RegisterHostFunction(8, "", CallFaulting, &n));

	// Callback(x) = x × x; it clobbers EBX, which the waiting script must get back.
	CProgram cb;
	cb.Op(eInsMov, R(eRegEbx), I(77));
	cb.Op(eInsMov, R(eRegEax), M(eRegEsp, 4));
	cb.Op(eInsImul, R(eRegEax), R(eRegEax));
	cb.Op(eInsRet, I(4));
	n.callback = cb.Load(h);
	// Faulting() divides by zero.
	CProgram fault;
	fault.Op(eInsXor, R(eRegEcx), R(eRegEcx));
	fault.Op(eInsDiv, R(eRegEcx));
	fault.Op(eInsRet);
	n.faulting = fault.Load(h);

	// Main: EBX = 1000; EAX = host7(5) + EBX; then EAX += host8().
	CProgram p;
	p.Op(eInsPush, R(eRegEbx));
	p.Op(eInsMov, R(eRegEbx), W(1000));
	p.Op(eInsPush, I(5));
	p.CallHost(7);
	p.Op(eInsAdd, R(eRegEax), R(eRegEbx));
	p.Op(eInsMov, R(eRegEsi), R(eRegEax));
	p.CallHost(8);
	p.Op(eInsAdd, R(eRegEax), R(eRegEsi));
	p.Op(eInsPop, R(eRegEbx));
	p.Op(eInsRet);
	const u32 code = p.Load(h);

	EXPECT_EQ(h.machine.Call(code, {}), 25u + 1 + 1000 + 100);
	EXPECT_EQ(h.machine.GetLastFault(), eFaultReturned);
	EXPECT_EQ(h.machine.GetDepth(), 0u);
	// Only the nested call's fault was reported.
	ASSERT_EQ(h.lines.size(), 1u);
	EXPECT_NE(h.lines[0].find("division by zero"), std::string::npos);
	EXPECT_EQ(h.machine.Cpu().r[eEsp], h.machine.GetStackTop());
}

namespace
{

/** Host function 9 (i): calls the guest function in the context again with depth − 1 until 0. */
u32 Recurse(CHostCall& call)
{
	const u32 address = *static_cast<const u32*>(call.Context());
	return call.Word(0) == 0 ? 1000 : call.Machine().Call(address, {call.Word(0) - 1}) + 1;
}

} // namespace

TEST(ScriptMachineTest, NestingDepthIsLimited)
{
	CMachineHarness h;
	u32 address = 0;
	ASSERT_TRUE(h.machine.RegisterHostFunction(9, "i", Recurse, &address));
	// F(n) = host9(n)
	CProgram p;
	p.Op(eInsMov, R(eRegEax), M(eRegEsp, 4));
	p.Op(eInsPush, R(eRegEax));
	p.CallHost(9);
	p.Op(eInsRet, I(4));
	address = p.Load(h);
	// Depth 10 fits.
	EXPECT_EQ(h.machine.Call(address, {9}), 1009u);
	EXPECT_TRUE(h.lines.empty());
	// Depth 20 stops at the limit: the call that would be the 17th answers 0, the 16 others go on.
	EXPECT_EQ(h.machine.Call(address, {19}), CScriptMachine::MaxNesting);
	ASSERT_EQ(h.lines.size(), 1u);
	EXPECT_NE(h.lines[0].find("calls nested too deeply"), std::string::npos);
}

TEST(ScriptMachineTest, EachFaultStopsOnlyItsOwnCall)
{
	struct SFault
	{
		const char* name;
		std::vector<u8> code;
		EScriptFault fault;
		const char* text;
	};
	CMachineHarness probe;
	const u32 data = probe.data;
	auto le = [](u32 v) { return std::vector<u8>{(u8)v, (u8)(v >> 8), (u8)(v >> 16), (u8)(v >> 24)}; };
	auto cat = [](std::vector<u8> a, const std::vector<u8>& b)
	{
		a.insert(a.end(), b.begin(), b.end());
		return a;
	};
	const SFault cases[] = {
		{"read page 0", {0xA1, 0, 0, 0, 0, 0xC3}, eFaultBadAccess, "bad memory access(00000000)"},
		{"read past the data region", cat({0xA1}, cat(le(data + CMachineHarness::DataSize - 2), {0xC3})),
		 eFaultBadAccess, "bad memory access"},
		{"write to code", {0xE8, 0, 0, 0, 0, 0x58, 0xC6, 0x00, 0x90, 0xC3}, eFaultBadAccess, "bad memory access"},
		{"jump into data", cat({0xB8}, cat(le(data), {0xFF, 0xE0})), eFaultBadAccess, "bad memory access"},
		{"run off the code's end", {0x90}, eFaultBadAccess, "bad memory access"},
		{"instruction cut by the code's end", {0xB8, 0x01}, eFaultBadAccess, "bad memory access"},
		{"16-bit jump cuts EIP", {0x66, 0xE9, 0x00, 0x00}, eFaultBadAccess, "bad memory access"},
		{"16-bit call cuts EIP", {0x66, 0xE8, 0x00, 0x00}, eFaultBadAccess, "bad memory access"},
		{"gate read", {0xA1, 0x00, 0x00, 0x01, 0x00, 0xC3}, eFaultBadAccess, "bad memory access(00010000)"},
		{"unknown host function",
		 {0xB8, 0x70, 0x3E, 0x01, 0x00, 0xFF, 0xD0, 0xC3},
		 eFaultUnknownHostFunction,
		 "unknown host function(999)"},
		{"call into the middle of a gate slot",
		 {0xB8, 0x04, 0x00, 0x01, 0x00, 0xFF, 0xD0, 0xC3},
		 eFaultUnknownHostFunction,
		 "unknown host function"},
		{"endless loop", {0xEB, 0xFE}, eFaultTooLong, "script ran too long()"},
		{"endless recursion", {0xE8, 0xFB, 0xFF, 0xFF, 0xFF}, eFaultStackOverflow, "stack overflow()"},
		{"huge REP STOSD over the stack",
		 {0xB9, 0xFF, 0xFF, 0xFF, 0x3F, 0x89, 0xE7, 0xFD, 0xF3, 0xAB, 0xC3},
		 eFaultStackOverflow,
		 "stack overflow()"},
		{"privileged", {0xFA}, eFaultForbiddenInstruction, "forbidden instruction()"},
		{"undefined", {0x0F, 0x0B}, eFaultUndefinedInstruction, "undefined instruction()"},
		{"division", {0x31, 0xC9, 0xF7, 0xF1}, eFaultDivideByZero, "division by zero()"},
	};
	for (const SFault& c : cases)
	{
		CMachineHarness h;
		ASSERT_EQ(h.data, data);
		h.machine.SetBudget(100000);
		const u32 code = h.MapCode(c.code);
		h.machine.Cpu().r[eEax] = 0x77;
		EXPECT_EQ(h.machine.Call(code, {}), 0u) << c.name;
		EXPECT_EQ(h.machine.GetLastFault(), c.fault) << c.name;
		ASSERT_EQ(h.lines.size(), 1u) << c.name;
		EXPECT_EQ(h.lines[0].rfind("\nError in script -> (", 0), 0u) << h.lines[0];
		EXPECT_NE(h.lines[0].find(c.text), std::string::npos) << c.name << ": " << h.lines[0];
		// The next call runs normally.
		const u32 ok = h.MapCode({0xB8, 0x05, 0x00, 0x00, 0x00, 0xC3});
		EXPECT_EQ(h.machine.Call(ok, {}), 5u) << c.name;
		EXPECT_EQ(h.machine.GetLastFault(), eFaultReturned) << c.name;
	}
}

TEST(ScriptMachineTest, ErrorLineNamesTheFaultingInstruction)
{
	CMachineHarness h;
	const u32 code = h.MapCode({0x90, 0x90, 0xF4});
	h.machine.Call(code, {});
	char expected[64];
	std::snprintf(expected, sizeof expected, "\nError in script -> (%08X)->forbidden instruction()", code + 2);
	ASSERT_EQ(h.lines.size(), 1u);
	EXPECT_EQ(h.lines[0], expected);
}

TEST(ScriptMachineTest, FaultAddressesNameTheFirstByteOutOfReach)
{
	CMachineHarness h;
	const u32 end = h.data + CMachineHarness::DataSize;
	struct SCase
	{
		const char* name;
		CProgram program;
		/** The instruction that faults, as an offset into the program; -1 when the place is the target. */
		i32 at;
		u32 address;
	};
	SCase cases[] = {{"read that runs past the region's end", {}, 0, end},
					 {"write that runs past the region's end", {}, 0, end},
					 {"first byte already outside", {}, 0, end},
					 {"REP STOSD that straddles the end", {}, 15, end},
					 {"return to address 0", {}, -1, 0},
					 {"jump to an address without code", {}, -1, 0x00200000}};
	cases[0].program.Op(eInsMov, R(eRegEax), M(0, (i32)end - 2));
	cases[1].program.Op(eInsMov, M(0, (i32)end - 1, 0, 1, 2), R(eRegAx));
	cases[2].program.Op(eInsMov, R(eRegEax), M(0, (i32)end));
	// EDI two bytes into the last word: the last store covers two bytes of the region and two beyond.
	cases[3].program.Op(eInsMov, R(eRegEax), W(0x11111111));
	cases[3].program.Op(eInsMov, R(eRegEdi), W((i32)end - 6));
	cases[3].program.Op(eInsMov, R(eRegEcx), W(100));
	cases[3].program.Op(eInsRep);
	cases[3].program.Op(eInsStosd);
	cases[4].program.Op(eInsPush, I(0));
	cases[4].program.Op(eInsRet);
	cases[5].program.Op(eInsMov, R(eRegEax), W(0x00200000));
	cases[5].program.Op(eInsJmp, R(eRegEax));
	for (SCase& c : cases)
	{
		c.program.Op(eInsRet);
		const u32 code = c.program.Load(h);
		h.lines.clear();
		EXPECT_EQ(h.machine.Call(code, {}), 0u) << c.name;
		EXPECT_EQ(h.machine.GetLastFault(), eFaultBadAccess) << c.name;
		char expected[80];
		std::snprintf(expected, sizeof expected, "\nError in script -> (%08X)->bad memory access(%08X)",
					  c.at < 0 ? c.address : code + (u32)c.at, c.address);
		ASSERT_EQ(h.lines.size(), 1u) << c.name;
		EXPECT_EQ(h.lines[0], expected) << c.name;
	}
	// REP STOSD stored its whole word before the end, and nothing of the one that straddles it.
	u32 stored = 0;
	std::memcpy(&stored, h.dataHost + CMachineHarness::DataSize - 6, 4);
	EXPECT_EQ(stored, 0x11111111u);
	EXPECT_EQ(h.dataHost[CMachineHarness::DataSize - 2], 0);
	EXPECT_EQ(h.dataHost[CMachineHarness::DataSize - 1], 0);
}

namespace
{

struct SCodeChange
{
	u8* code = nullptr;
	u32 address = 0;
	bool unmap = false;
};

/** Host function 3: rewrites the first instruction's immediate (or unmaps the code) while the script waits. */
u32 ChangeCode(CHostCall& call)
{
	auto* c = static_cast<SCodeChange*>(call.Context());
	if (c->unmap)
		return call.Machine().Memory().Unmap(c->address) ? 1 : 0;
	c->code[1] = 9;
	call.Machine().Memory().InvalidateCode(c->address);
	return 0;
}

} // namespace

TEST(ScriptMachineTest, HostChangesToCodeAreSeen)
{
	CMachineHarness h;
	SCodeChange change;
	ASSERT_TRUE(h.machine.RegisterHostFunction(3, "", ChangeCode, &change));
	// F(): MOV EAX, 5; MOV ECX, EAX; CALL host 3; MOV EAX, ECX; RET. Host 3 rewrites the 5 to 9.
	const std::vector<u8> bytes = {0xB8, 0x05, 0x00, 0x00, 0x00, 0x89, 0xC1, 0xE8, 0, 0, 0, 0, 0x89, 0xC8, 0xC3};
	u8 storage[16];
	std::memcpy(storage, bytes.data(), bytes.size());
	change.code = storage;
	change.address = h.machine.Memory().Map(storage, (u32)bytes.size(), eGuestCode);
	const u32 target = CScriptMachine::GetHostAddress(3) - (change.address + 8) - 4;
	std::memcpy(storage + 8, &target, 4);
	h.machine.Memory().InvalidateCode(change.address);
	EXPECT_EQ(h.machine.Call(change.address, {}), 5u);
	// The host rewrote the immediate and invalidated the code: the next call decodes it again.
	EXPECT_EQ(h.machine.Call(change.address, {}), 9u);
	// Unmapping the code while the script waits in a host call ends that call with a bad access, nothing more.
	change.unmap = true;
	EXPECT_EQ(h.machine.Call(change.address, {}), 0u);
	EXPECT_EQ(h.machine.GetLastFault(), eFaultBadAccess);
	EXPECT_EQ(h.lines.size(), 1u);
}

TEST(ScriptMachineTest, RegistrationRefusesBadSignatures)
{
	CScriptMachine machine;
	auto f = +[](CHostCall&) { return 0u; };
	EXPECT_TRUE(machine.RegisterHostFunction(0, "iiii", f));
	EXPECT_TRUE(machine.RegisterHostFunction(1223, "upmqhsa", f));
	EXPECT_FALSE(machine.RegisterHostFunction(1, "ix", f));
	EXPECT_FALSE(machine.RegisterHostFunction(1, "iiiiiiiiiiiiiiiii", f));
	EXPECT_FALSE(machine.RegisterHostFunction(CScriptMachine::MaxHostFunctions, "", f));
	EXPECT_FALSE(machine.RegisterHostFunction(2, "", nullptr));
}

TEST(ScriptMachineTest, GuestMemoryChecksEveryAccess)
{
	CGuestMemory memory;
	u8 block[100] = {};
	const u32 a = memory.Map(block, sizeof block, eGuestData);
	ASSERT_NE(a, 0u);
	EXPECT_EQ(a % CGuestMemory::PageSize, 0u);
	EXPECT_GE(a, CGuestMemory::FirstRegionAddress);
	u32 v = 0;
	EXPECT_TRUE(memory.Write32(a + 96, 0xCAFEBABE));
	EXPECT_TRUE(memory.Read32(a + 96, v));
	EXPECT_EQ(v, 0xCAFEBABEu);
	EXPECT_FALSE(memory.Read32(a + 97, v));
	EXPECT_FALSE(memory.Read32(0, v));
	EXPECT_FALSE(memory.Read32(a - 4, v));
	// A second region gets its own pages with unmapped space between.
	u8 code[10] = {};
	const u32 b = memory.Map(code, sizeof code, eGuestCode);
	ASSERT_NE(b, 0u);
	EXPECT_GT(b, a + CGuestMemory::PageSize);
	EXPECT_FALSE(memory.Write32(b, 1));
	EXPECT_TRUE(memory.Read32(b, v));
	// Texts stop at the zero byte or at the region's end.
	std::memcpy(block + 90, "hi\0", 3);
	std::string_view text;
	EXPECT_TRUE(memory.ReadText(a + 90, text));
	EXPECT_EQ(text, "hi");
	std::memcpy(block + 96, "abcd", 4);
	EXPECT_TRUE(memory.ReadText(a + 96, text));
	EXPECT_EQ(text, "abcd");
	EXPECT_FALSE(memory.ReadText(a + 100, text));
	EXPECT_FALSE(memory.MapAt(a, code, 4, eGuestData));
	EXPECT_EQ(memory.Map(code, sizeof code, eGuestCode | eGuestWrite), 0u);
	EXPECT_TRUE(memory.Unmap(a));
	EXPECT_FALSE(memory.Read32(a, v));
	EXPECT_FALSE(memory.Unmap(a));
	// The freed range is handed out again.
	EXPECT_EQ(memory.Map(block, sizeof block, eGuestData), a);
}

namespace
{

/** Host function 5 (i, i): calls the guest function of the context with the two arguments as the nested scope. */
struct SScopes
{
	u32 function = 0;
	SScriptEntryScope nested;
	/** The owner of the scope that was running when the host function was called. */
	void* callerOwner = nullptr;
	EScriptFault nestedFault = eFaultNone;
};

u32 CallNested(CHostCall& call)
{
	auto* s = static_cast<SScopes*>(call.Context());
	const SScriptEntryScope* running = call.Machine().GetScope();
	s->callerOwner = running ? running->owner : nullptr;
	const u32 result = call.Machine().Call(s->function, {call.Word(0), call.Word(1)}, &s->nested);
	s->nestedFault = call.Machine().GetLastFault();
	return result;
}

/** Store(address, value): writes value at address; returns 1. Answers its address in the harness. */
u32 LoadStoreProgram(CMachineHarness& h)
{
	CProgram p;
	p.Op(eInsMov, R(eRegEcx), M(eRegEsp, 4));
	p.Op(eInsMov, R(eRegEax), M(eRegEsp, 8));
	p.Op(eInsMov, M(eRegEcx), R(eRegEax));
	p.Op(eInsMov, R(eRegEax), I(1));
	p.Op(eInsRet, I(8));
	return p.Load(h);
}

} // namespace

TEST(ScriptMachineTest, PrivateRegionsAreWritableOnlyForTheScopeThatNamesThem)
{
	CMachineHarness h;
	CGuestMemory& memory = h.machine.Memory();
	const u32 a = memory.MapOwned(64, eGuestData | eGuestPrivate);
	const u32 b = memory.MapOwned(64, eGuestData | eGuestPrivate);
	ASSERT_TRUE(a && b);
	const u32 store = LoadStoreProgram(h);
	int ownerA = 0;
	int ownerB = 0;
	SScriptEntryScope scopeA;
	scopeA.writable[0] = a;
	scopeA.owner = &ownerA;

	// Mapped closed: a call without scope reads but cannot write, and neither can the host with the guest's rights.
	u32 v = 0;
	EXPECT_TRUE(memory.Read32(a, v));
	EXPECT_FALSE(memory.Write32(a, 1));
	EXPECT_EQ(h.machine.Call(store, {a, 7}), 0u);
	EXPECT_EQ(h.machine.GetLastFault(), eFaultBadAccess);
	// A's scope writes A, not B; a non-private region stays writable for everyone.
	EXPECT_EQ(h.machine.Call(store, {a, 7}, &scopeA), 1u);
	EXPECT_EQ(h.machine.Call(store, {b, 8}, &scopeA), 0u);
	EXPECT_EQ(h.machine.Call(store, {h.data, 9}, &scopeA), 1u);
	EXPECT_EQ(h.machine.Call(store, {a, 10}), 0u);
	ASSERT_TRUE(memory.Read32(a, v));
	EXPECT_EQ(v, 7u);
	ASSERT_TRUE(memory.Read32(b, v));
	EXPECT_EQ(v, 0u);
	EXPECT_EQ(h.machine.GetScope(), nullptr);

	// Nested: A waits in a host call while B's call tries to write A; afterwards A writes its own block again.
	SScopes s;
	s.function = store;
	s.nested.writable[0] = b;
	s.nested.owner = &ownerB;
	ASSERT_TRUE(h.machine.RegisterHostFunction(5, "ii", CallNested, &s));
	CProgram outer;
	outer.Op(eInsPush, W(11));
	outer.Op(eInsPush, W((i32)a));
	outer.CallHost(5);
	outer.Op(eInsMov, R(eRegEcx), W((i32)a));
	outer.Op(eInsMov, M(eRegEcx, 4), I(12));
	outer.Op(eInsPush, W(13));
	outer.Op(eInsPush, W((i32)b));
	outer.CallHost(5);
	outer.Op(eInsRet);
	const u32 outerCode = outer.Load(h);
	h.lines.clear();
	EXPECT_EQ(h.machine.Call(outerCode, {}, &scopeA), 1u);
	EXPECT_EQ(h.machine.GetLastFault(), eFaultReturned);
	EXPECT_EQ(s.callerOwner, &ownerA);
	ASSERT_EQ(h.lines.size(), 1u);
	char expected[80];
	std::snprintf(expected, sizeof expected, "bad memory access(%08X)", a);
	EXPECT_NE(h.lines[0].find(expected), std::string::npos);
	u32 words[2] = {};
	ASSERT_TRUE(memory.ReadWords(a, words, 2));
	EXPECT_EQ(words[0], 7u);
	EXPECT_EQ(words[1], 12u);
	ASSERT_TRUE(memory.Read32(b, v));
	EXPECT_EQ(v, 13u);

	// The nested call runs on a stack of its own and cannot change the waiting call's: here its return address.
	CProgram frame;
	frame.Op(eInsMov, R(eRegEax), R(eRegEsp));
	frame.Op(eInsPush, I(0));
	frame.Op(eInsPush, R(eRegEax));
	frame.CallHost(5);
	frame.Op(eInsMov, R(eRegEax), I(21));
	frame.Op(eInsRet);
	h.lines.clear();
	EXPECT_EQ(h.machine.Call(frame.Load(h), {}, &scopeA), 21u);
	EXPECT_EQ(h.machine.GetLastFault(), eFaultReturned);
	EXPECT_EQ(s.nestedFault, eFaultBadAccess);
	EXPECT_EQ(h.lines.size(), 1u);
}

TEST(ScriptMachineTest, AnAccountStopsItsCallAndNestedCallsSpendTheirOwn)
{
	CMachineHarness h;
	CProgram loop;
	const int top = loop.Label();
	loop.Op(eInsInc, R(eRegEax));
	loop.Branch(eInsJmp, top);
	const u32 forever = loop.Load(h);
	CProgram straight;
	for (int i = 0; i < 9; i++)
		straight.Op(eInsInc, R(eRegEax));
	straight.Op(eInsRet);
	const u32 ten = straight.Load(h);

	// Ten instructions cost ten, every time.
	i64 account = 1000;
	SScriptEntryScope scope;
	scope.account = &account;
	h.machine.Call(ten, {}, &scope);
	EXPECT_EQ(account, 990);
	h.machine.Call(ten, {}, &scope);
	EXPECT_EQ(account, 980);

	// A loop stops when the account is spent, with its own error line; the next call does not run at all.
	h.lines.clear();
	EXPECT_EQ(h.machine.Call(forever, {}, &scope), 0u);
	EXPECT_EQ(h.machine.GetLastFault(), eFaultTickBudget);
	EXPECT_EQ(account, 0);
	ASSERT_EQ(h.lines.size(), 1u);
	EXPECT_NE(h.lines[0].find("script ran too long this tick"), std::string::npos);
	EXPECT_EQ(h.machine.Call(ten, {}, &scope), 0u);
	EXPECT_EQ(h.machine.GetLastFault(), eFaultTickBudget);

	// A nested call spends its own account: the waiting one pays only for its own instructions.
	i64 outerAccount = 1000;
	i64 innerAccount = 500;
	SScriptEntryScope outerScope;
	outerScope.account = &outerAccount;
	SScopes s;
	s.function = forever;
	s.nested.account = &innerAccount;
	ASSERT_TRUE(h.machine.RegisterHostFunction(5, "ii", CallNested, &s));
	CProgram outer;
	outer.Op(eInsPush, I(0));
	outer.Op(eInsPush, I(0));
	outer.CallHost(5);
	outer.Op(eInsMov, R(eRegEax), I(3));
	outer.Op(eInsRet);
	EXPECT_EQ(h.machine.Call(outer.Load(h), {}, &outerScope), 3u);
	EXPECT_EQ(s.nestedFault, eFaultTickBudget);
	EXPECT_EQ(innerAccount, 0);
	// push, push, call, the host call, mov, ret.
	EXPECT_EQ(outerAccount, 994);

	// The entry budget still bounds a call whose account is larger.
	i64 large = 1000000000;
	scope.account = &large;
	h.machine.SetBudget(5000);
	EXPECT_EQ(h.machine.Call(forever, {}, &scope), 0u);
	EXPECT_EQ(h.machine.GetLastFault(), eFaultTooLong);
	EXPECT_EQ(large, 1000000000 - 5000);
}
