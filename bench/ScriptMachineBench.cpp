// The script machine's speed: guest instructions a second on an integer loop with memory operands, and the cost of
// a host call and of an entry call from the host.
#include "script/machine/HostCall.h"
#include "script/machine/ScriptMachine.h"

#include <vector>

#include <benchmark/benchmark.h>

namespace
{

void Le32(std::vector<u8>& code, u32 v)
{
	for (u32 i = 0; i < 4; i++)
		code.push_back((u8)(v >> (8 * i)));
}

/** Maps code (kept in the vector, which must outlive the machine's use of it). */
u32 MapCode(CScriptMachine& machine, std::vector<u8>& code)
{
	return machine.Memory().Map(code.data(), (u32)code.size(), eGuestCode);
}

u32 Identity(CHostCall& call)
{
	return call.Word(0);
}

} // namespace

// F(n): six instructions per round, three of them with memory operands.
static void BM_IntegerLoop(benchmark::State& state)
{
	const u32 rounds = (u32)state.range(0);
	CScriptMachine machine;
	machine.SetBudget(1ll << 40);
	const u32 data = machine.Memory().MapOwned(4096, eGuestData);
	std::vector<u8> code = {0xBB};
	Le32(code, data);                                  // mov ebx, data
	code.insert(code.end(), {0x8B, 0x4C, 0x24, 0x04}); // mov ecx, [esp+4]
	const std::vector<u8> body = {
		0x8B, 0x03,       // mov eax, [ebx]
		0x01, 0xC8,       // add eax, ecx
		0x89, 0x03,       // mov [ebx], eax
		0x33, 0x53, 0x04, // xor edx, [ebx+4]
		0x49,             // dec ecx
		0x75, 0xF4,       // jnz body
	};
	code.insert(code.end(), body.begin(), body.end());
	code.insert(code.end(), {0xC2, 0x04, 0x00}); // ret 4
	const u32 address = MapCode(machine, code);
	for (auto _ : state)
		benchmark::DoNotOptimize(machine.Call(address, {rounds}));
	if (machine.GetLastFault() != eFaultReturned)
		state.SkipWithError("the loop faulted");
	state.counters["guest_instructions_per_second"] =
		benchmark::Counter((double)rounds * 6 * (double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IntegerLoop)->Arg(1000000);

// F(n): n rounds of push ecx; call host 0 (returns its argument); dec ecx; jnz. Compare with the same loop that
// calls a guest function instead (BM_GuestCallLoop) to see what the host call itself costs.
static void HostCallLoop(benchmark::State& state, bool host)
{
	const u32 rounds = (u32)state.range(0);
	CScriptMachine machine;
	machine.SetBudget(1ll << 40);
	if (!machine.RegisterHostFunction(0, "i", Identity))
		state.SkipWithError("registration failed");
	std::vector<u8> code = {0x8B, 0x4C, 0x24, 0x04}; // mov ecx, [esp+4]
	code.insert(code.end(), {0x51, 0xE8});           // loop: push ecx; call
	Le32(code, 0);
	code.insert(code.end(), {0x49, 0x75, 0xF7, 0xC2, 0x04, 0x00});       // dec ecx; jnz loop; ret 4
	code.insert(code.end(), {0x8B, 0x44, 0x24, 0x04, 0xC2, 0x04, 0x00}); // callee: mov eax, [esp+4]; ret 4
	const u32 address = MapCode(machine, code);
	const u32 site = address + 6;
	const u32 target = host ? CScriptMachine::GetHostAddress(0) : address + 16;
	const u32 disp = target - site - 4;
	u8* operand = machine.Memory().HostPointer(site, 4);
	for (u32 i = 0; i < 4; i++)
		operand[i] = (u8)(disp >> (8 * i));
	machine.Memory().InvalidateCode(address);
	for (auto _ : state)
		benchmark::DoNotOptimize(machine.Call(address, {rounds}));
	if (machine.GetLastFault() != eFaultReturned)
		state.SkipWithError("the loop faulted");
	state.counters["calls_per_second"] =
		benchmark::Counter((double)rounds * (double)state.iterations(), benchmark::Counter::kIsRate);
	state.counters["ns_per_round"] = benchmark::Counter((double)rounds * (double)state.iterations(),
														benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

static void BM_HostCallLoop(benchmark::State& state)
{
	HostCallLoop(state, true);
}
BENCHMARK(BM_HostCallLoop)->Arg(100000);

static void BM_GuestCallLoop(benchmark::State& state)
{
	HostCallLoop(state, false);
}
BENCHMARK(BM_GuestCallLoop)->Arg(100000);

// One entry call from the host: MOV EAX, [ESP+4]; RET 4.
static void BM_EntryCall(benchmark::State& state)
{
	CScriptMachine machine;
	std::vector<u8> code = {0x8B, 0x44, 0x24, 0x04, 0xC2, 0x04, 0x00};
	const u32 address = MapCode(machine, code);
	u32 i = 0;
	for (auto _ : state)
		benchmark::DoNotOptimize(machine.Call(address, {i++}));
}
BENCHMARK(BM_EntryCall);
