// One game tick of 10,000 script instances of one class: each runs a state function of about 200 guest instructions
// with two host calls (ScriptRandom and ScriptStreamValue). BM_TickAwake ticks instances whose state runs at every
// tick; BM_TickTypical ticks instances whose state sleeps three ticks out of four, as most unit scripts do;
// BM_TickEmptyState runs a state of two instructions, the cost of the tick and the entry call alone. Every entry call
// runs isolated (only its own block and its class's data writable) and counts against its class's tick budget.
#include "script/ScriptBuiltins.h"
#include "script/ScriptClass.h"
#include "script/ScriptHostTable.h"
#include "script/ScriptInstance.h"
#include "scriptapi/ScriptHostEntries.h"
#include "scriptasm/ScriptAssembler.h"

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{
constexpr int InstanceCount = 10000;

/**
 * A state of 6 + 36 x 5 + 11 = 197 instructions: a loop over the variables, a random number and a streamed value,
 * returning the sleep count given.
 */
std::string StateScript(int sleep)
{
	return R"(
variables 32
state s0
code
s0:   0x1900 esi                 ; push esi
      0x1600 esi, [esp+8]        ; the variable block
      0x1600 ecx, 36
      0x1600 eax, 0
      0x1600 edx, 0
      0x1600 edx, [esi+8]
loop: 0x300 eax, [esi+8]         ; add
      0x306 eax, ecx             ; xor
      0x300 eax, 3               ; add
      0x901 ecx                  ; dec
      0x1105 loop                ; jne
      0x1600 [esi+20], eax
      0x1900 100
      host ScriptRandom
      0x1600 [esi+12], eax
      0x1600 eax, esi
      0x300 eax, 16
      0x1900 eax
      host ScriptStreamValue     ; no archive: does nothing
      0x1600 eax, )" +
		   std::to_string(sleep) + R"(
      0x1800 esi                 ; pop esi
      0x1B00 4
)";
}

/** A state that only returns 0. */
const char* const EmptyScript = R"(
variables 8
state s0
code
s0: 0x1600 eax, 0
    0x1B00 4
)";

void Quiet(const char*) {}

/** A class assembled and relocated in the program's machine, and its instances. */
class CTickRig
{
public:
	CTickRig(int sleep, const std::string& text)
	{
		SetScriptDisplay(&Quiet);
		InstallScriptHostEntries();
		if (ScriptHostTable.count == 0)
		{
			ScriptHostTable.SetSize(ScriptHostFunctionCount, -1, 1);
			for (i32 i = 0; i < ScriptHostFunctionCount; i++)
			{
				ScriptHostTable[i] = CScriptMachine::GetHostAddress(static_cast<u32>(i));
			}
		}
		scriptClass = new CScriptClass;
		SScriptAsmHeader header;
		std::string error;
		if (!AssembleScript(text, *scriptClass, header, error))
		{
			failure = error;
			return;
		}
		scriptClass->raw.CopyFrom(*scriptClass);
		if (!RelocateScriptImage(*scriptClass))
		{
			failure = "relocation failed";
			return;
		}
		for (int i = 0; i < InstanceCount; ++i)
		{
			CScriptInstance* instance = CreateScriptInstance(scriptClass, nullptr);
			if (!instance)
			{
				failure = "no room for the instances";
				return;
			}
			// Spread the sleepers over the ticks, as units created at different times are.
			instance->SetCountdown(i % (sleep + 1));
			instances.push_back(instance);
		}
	}
	~CTickRig()
	{
		for (CScriptInstance* instance : instances)
		{
			DestroyScriptInstance(instance);
			FreeScriptInstance(instance);
		}
		ReleaseScriptClass(scriptClass);
		SetScriptDisplay(nullptr);
	}
	void Tick()
	{
		BeginScriptTick();
		for (CScriptInstance* instance : instances)
		{
			TickScriptInstance(instance);
		}
	}

	CScriptClass* scriptClass = nullptr;
	std::vector<CScriptInstance*> instances;
	std::string failure;
};

void RunTicks(benchmark::State& state, int sleep, const std::string& text)
{
	CTickRig rig(sleep, text);
	if (!rig.failure.empty())
	{
		state.SkipWithError(rig.failure.c_str());
		return;
	}
	for (auto _ : state)
	{
		rig.Tick();
	}
	if (GetScriptMachine().GetLastFault() != eFaultReturned)
	{
		state.SkipWithError("a state faulted");
	}
	state.counters["instances_per_second"] = benchmark::Counter(
		static_cast<double>(InstanceCount) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
} // namespace

static void BM_TickAwake(benchmark::State& state)
{
	RunTicks(state, 0, StateScript(0));
}
BENCHMARK(BM_TickAwake)->Unit(benchmark::kMillisecond);

static void BM_TickTypical(benchmark::State& state)
{
	RunTicks(state, 3, StateScript(3));
}
BENCHMARK(BM_TickTypical)->Unit(benchmark::kMillisecond);

static void BM_TickEmptyState(benchmark::State& state)
{
	RunTicks(state, 0, EmptyScript);
}
BENCHMARK(BM_TickEmptyState)->Unit(benchmark::kMillisecond);
