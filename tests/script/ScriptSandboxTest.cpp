// Scripts tried as an attacker would: hostile guest programs that drop references they never took, take references
// without end, write into other scripts' blocks, loop in every instance, run long REPs and destroy their own instance
// from a nested call. Each is stopped or made harmless: the objects stay intact (the sanitizers watch), and an honest
// script still answers right afterwards.
#include "ScriptRuntimeFixture.h"
#include "script/ScriptReferences.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
/** An honest script: state 0 counts its runs in variable word 2 and in its class's data word; function 2 answers
 * 2 x + 1. */
const char* const HonestScript = R"(
variables 16
state count
function 2 answer
data
counter: word 0
code
count:  0x1600 ecx, [esp+4]
        0x900 dword [ecx+8]
        0x900 dword [@counter]
        0x1600 eax, 0
        0x1B00 4
answer: 0x1600 eax, [esp+8]
        0x300 eax, eax
        0x900 eax
        0x1B00 8
)";

/** The handle of the token that the hostile scripts aim at. */
constexpr u32 TargetHandle = 0x500;

class ScriptSandboxTest : public CScriptRuntimeTest
{
protected:
	void SetUp() override
	{
		CScriptRuntimeTest::SetUp();
		// ScriptTraceNumber (host 7) becomes a hook through which a test acts while a script waits.
		ASSERT_TRUE(GetScriptMachine().RegisterHostFunction(7, "i", &ScriptSandboxTest::RunHook, this));
		token = new CHandleToken(TargetHandle);
		honestClass = MakeScriptClass(HonestScript);
		ASSERT_NE(honestClass, nullptr);
		honest = CreateScriptInstance(honestClass, nullptr);
		ASSERT_NE(honest, nullptr);
	}
	void TearDown() override
	{
		Drop(honest);
		ReleaseScriptClass(honestClass);
		token->Release();
		RegisterScriptHostFunctions(GetScriptMachine());
		CScriptRuntimeTest::TearDown();
	}

	/** The honest script's class data word. */
	u32 HonestCounter() const
	{
		u32 word = 0;
		std::memcpy(&word, honestClass->data.items, 4);
		return word;
	}

	/** The honest script answers and counts as it should, with its block and class data as they were. */
	void ExpectHonestAnswers(const char* row)
	{
		const u32 runs = honest->Variables()[2];
		const u32 counter = HonestCounter();
		EXPECT_EQ(CallScriptFunction1(honest, 2, 20), 41u) << row;
		TickScriptInstance(honest);
		EXPECT_EQ(GetScriptMachine().GetLastFault(), eFaultReturned) << row;
		EXPECT_EQ(honest->Variables()[2], runs + 1) << row;
		EXPECT_EQ(HonestCounter(), counter + 1) << row;
		EXPECT_EQ(honest->Variables()[1], ScriptInstanceWord1) << row;
	}

	/** The error lines of the script display so far. */
	std::vector<std::string> ErrorLines() const
	{
		std::vector<std::string> lines;
		for (const std::string& text : CDisplayCapture::Texts())
		{
			if (text.rfind("\nError in script", 0) == 0)
			{
				lines.push_back(text);
			}
		}
		return lines;
	}

	static u32 RunHook(CHostCall& call)
	{
		auto* test = static_cast<ScriptSandboxTest*>(call.Context());
		return test->hook ? test->hook(call.Word(0)) : 0;
	}

	CHandleToken* token = nullptr;
	CScriptClass* honestClass = nullptr;
	CScriptInstance* honest = nullptr;
	std::function<u32(u32)> hook;
};

TEST_F(ScriptSandboxTest, HostileScriptsAreStoppedOrHarmless)
{
	const std::string hostile = R"(
variables 16
state addForever
state loopForever
state repForever
state repPastEnd
function 2 dropMore
function 3 store
function 4 destroyMe
function 5 nestedStore
code
addForever:  0x1900 1280
             host ScriptAddRef
             0x1400 addForever
loopForever: 0x1600 ecx, [esp+4]
spin:        0x900 dword [ecx+8]
             0x1400 spin
repForever:  0x604 edi, [esp-0x20000]
             0x1600 ecx, 0x20000
             0x12D
             0x11C
             0x1400 repForever
repPastEnd:  0x1600 edi, [esp+4]
             0x300 edi, 2
             0x1600 ecx, -1
             0x12D
             0x11E
             0x1B00 4
dropMore:    0x1900 1280
             host ScriptAddRef
             0x1900 1280
             host ScriptReleaseObject
             0x1900 1280
             host ScriptReleaseObject
             0x1900 1280
             host ScriptReleaseObject
             0x1600 eax, 1
             0x1B00 8
store:       0x1600 ecx, [esp+8]
             0x1600 dword [ecx], 0xBAD
             0x1600 eax, 1
             0x1B00 8
destroyMe:   0x1900 1280
             host ScriptAddRef
             0x1900 0
             host ScriptTraceNumber      ; the hook destroys and frees this instance
             0x1900 1280
             host ScriptReleaseObject
             0x1900 1280
             host ScriptReleaseObject
             0x1900 1280
             host ScriptAddRef
             0x1600 ecx, [esp+4]
             0x1600 dword [ecx+8], 77
             0x1600 eax, 5
             0x1B00 8
nestedStore: 0x1600 eax, [esp+4]
             0x1900 eax
             host ScriptTraceNumber      ; the hook has another instance store into this block
             0x1600 ecx, [esp+4]
             0x1600 dword [ecx+12], 66
             0x1B00 8
)";
	CScriptClass* hostileClass = MakeScriptClass(hostile);
	ASSERT_NE(hostileClass, nullptr);
	CScriptMachine& machine = GetScriptMachine();

	struct SRow
	{
		const char* name;
		/** Runs the hostile instance (and may free it: then it sets the instance to null). */
		std::function<void(CScriptInstance*&)> run;
	};
	const SRow rows[] = {
		{"drops more references than it took",
		 [&](CScriptInstance*& instance)
		 {
			 EXPECT_EQ(CallScriptFunction1(instance, 2, 0), 1u);
			 EXPECT_EQ(token->refCount, 1);
			 EXPECT_EQ(GetScriptReferences(instance)->GetHeld(), 0u);
			 // Two refused drops, one line: the first refusal of the call.
			 ASSERT_EQ(ErrorLines().size(), 1u);
			 EXPECT_EQ(ErrorLines()[0], "\nError in script -> (00000500)->ScriptReleaseObject()");
		 }},
		{"adds references without end",
		 [&](CScriptInstance*& instance)
		 {
			 TickScriptInstance(instance);
			 EXPECT_EQ(machine.GetLastFault(), eFaultTooLong);
			 EXPECT_EQ(instance->GetCountdown(), ScriptStoppedCountdown);
			 EXPECT_EQ(token->refCount, 1 + static_cast<i32>(CScriptReferences::MaxHeld));
			 const std::vector<std::string> lines = ErrorLines();
			 ASSERT_EQ(lines.size(), 2u);
			 EXPECT_EQ(lines[0], "\nError in script -> (00000500)->ScriptAddRef()");
			 EXPECT_NE(lines[1].find("script ran too long"), std::string::npos);
		 }},
		{"writes into another script's data block",
		 [&](CScriptInstance*& instance)
		 {
			 EXPECT_EQ(CallScriptFunction1(instance, 3, honestClass->dataAddress), 0u);
			 EXPECT_EQ(machine.GetLastFault(), eFaultBadAccess);
		 }},
		{"writes into another script's variables",
		 [&](CScriptInstance*& instance)
		 {
			 EXPECT_EQ(CallScriptFunction1(instance, 3, honest->GetVariablesAddress() + 4), 0u);
			 EXPECT_EQ(machine.GetLastFault(), eFaultBadAccess);
		 }},
		{"writes into another script's header words",
		 [&](CScriptInstance*& instance)
		 {
			 EXPECT_EQ(CallScriptFunction1(instance, 3, honest->address + 4), 0u);
			 EXPECT_EQ(machine.GetLastFault(), eFaultBadAccess);
		 }},
		{"writes into its own block (allowed)",
		 [&](CScriptInstance*& instance)
		 {
			 EXPECT_EQ(CallScriptFunction1(instance, 3, instance->GetVariablesAddress() + 12), 1u);
			 EXPECT_EQ(instance->Variables()[3], 0xBADu);
		 }},
		{"long REP that stays inside its region",
		 [&](CScriptInstance*& instance)
		 {
			 instance->Variables()[0] = 2;
			 TickScriptInstance(instance);
			 EXPECT_EQ(machine.GetLastFault(), eFaultTooLong);
		 }},
		{"REP that runs past its block's end",
		 [&](CScriptInstance*& instance)
		 {
			 instance->Variables()[0] = 3;
			 TickScriptInstance(instance);
			 EXPECT_EQ(machine.GetLastFault(), eFaultBadAccess);
			 const u32 end = instance->address + 4 * ScriptInstanceHeaderWords + instance->variableSize;
			 char expected[32];
			 std::snprintf(expected, sizeof expected, "bad memory access(%08X)", end);
			 ASSERT_EQ(ErrorLines().size(), 1u);
			 EXPECT_NE(ErrorLines()[0].find(expected), std::string::npos) << ErrorLines()[0];
		 }},
		{"a nested call destroys its caller's instance",
		 [&](CScriptInstance*& instance)
		 {
			 CScriptInstance* self = instance;
			 hook = [&self](u32)
			 {
				 EXPECT_EQ(self->references->GetHeld(), 1u);
				 Drop(self);
				 return 0u;
			 };
			 EXPECT_EQ(CallScriptFunction1(instance, 4, 0), 5u);
			 hook = nullptr;
			 instance = nullptr;
			 // Its reference went with the instance; the drops and the add after it were refused.
			 EXPECT_EQ(token->refCount, 1);
			 EXPECT_EQ(ErrorLines().size(), 1u);
		 }},
		{"a nested script writes into the block of the script that waits for it",
		 [&](CScriptInstance*& instance)
		 {
			 CScriptInstance* other = CreateScriptInstance(hostileClass, nullptr);
			 ASSERT_NE(other, nullptr);
			 hook = [&other](u32 address) { return CallScriptFunction1(other, 3, address); };
			 CallScriptFunction1(instance, 5, 0);
			 hook = nullptr;
			 EXPECT_EQ(instance->Variables()[0], 0u);
			 EXPECT_EQ(instance->Variables()[3], 66u) << "the waiting script writes its own block again";
			 const std::vector<std::string> lines = ErrorLines();
			 ASSERT_EQ(lines.size(), 1u);
			 EXPECT_NE(lines[0].find("bad memory access"), std::string::npos);
			 Drop(other);
		 }},
	};
	for (const SRow& row : rows)
	{
		SCOPED_TRACE(row.name);
		BeginScriptTick();
		CDisplayCapture capture;
		CScriptInstance* instance = CreateScriptInstance(hostileClass, nullptr);
		ASSERT_NE(instance, nullptr);
		const u32 honestWords[2] = {honest->Words()[0], honest->Words()[2]};
		row.run(instance);
		if (instance)
		{
			Drop(instance);
		}
		EXPECT_EQ(CHandleToken::Live().count(TargetHandle), 1u);
		EXPECT_EQ(token->refCount, 1);
		EXPECT_EQ(honest->Words()[0], honestWords[0]);
		EXPECT_EQ(honest->Words()[2], honestWords[1]);
		ExpectHonestAnswers(row.name);
	}
	ReleaseScriptClass(hostileClass);
}

TEST_F(ScriptSandboxTest, LoopingInstancesAreStoppedAndATickNeverRunsPastItsBudget)
{
	const char* const looperText = R"(
variables 16
state spin
code
spin: 0x1600 ecx, [esp+4]
loop: 0x900 dword [ecx+8]
      0x1400 loop
)";
	// Two classes of loopers: the budget is one for all scripts, not one per class.
	CScriptClass* loopers[2] = {MakeScriptClass(looperText), MakeScriptClass(looperText)};
	ASSERT_NE(loopers[0], nullptr);
	ASSERT_NE(loopers[1], nullptr);
	std::vector<CScriptInstance*> instances;
	for (int i = 0; i < 20; ++i)
	{
		instances.push_back(CreateScriptInstance(loopers[i % 2], nullptr));
		ASSERT_NE(instances.back(), nullptr);
	}
	CDisplayCapture capture;
	const auto loops = [&]
	{
		u64 sum = 0;
		for (CScriptInstance* instance : instances)
		{
			sum += instance->Variables()[2];
		}
		return sum;
	};
	const auto stopped = [&]
	{
		return std::count_if(instances.begin(), instances.end(),
							 [](CScriptInstance* instance)
							 { return instance->GetCountdown() == ScriptStoppedCountdown; });
	};
	// Each tick, the loopers that run are stopped at their call's budget until the tick's is spent; the others wait.
	const std::ptrdiff_t perTick = ScriptTickBudget / ScriptCallBudget;
	for (std::ptrdiff_t tick = 1; stopped() < static_cast<std::ptrdiff_t>(instances.size()); ++tick)
	{
		const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(instances.size());
		ASSERT_LE(tick, (count + perTick - 1) / perTick) << "every looper is stopped as soon as the budget lets it run";
		BeginScriptTick();
		const u64 before = loops();
		for (CScriptInstance* instance : instances)
		{
			TickScriptInstance(instance);
		}
		// Two instructions a loop: the tick ran no more than its budget.
		EXPECT_LE(2 * (loops() - before), static_cast<u64>(ScriptTickBudget));
		EXPECT_EQ(stopped(), std::min<std::ptrdiff_t>(tick * perTick, static_cast<std::ptrdiff_t>(instances.size())));
		EXPECT_EQ(ErrorLines().size(), static_cast<size_t>(stopped())) << "each stopped instance is reported once";
	}
	// Instruction counts, not clocks: every looper stopped at the same place, on every machine.
	for (CScriptInstance* instance : instances)
	{
		EXPECT_EQ(instance->Variables()[2], instances[0]->Variables()[2]);
		EXPECT_LE(2 * static_cast<i64>(instance->Variables()[2]), ScriptCallBudget);
		EXPECT_GT(2 * static_cast<i64>(instance->Variables()[2]), ScriptCallBudget - 10);
	}
	// Stopped for good: the next ticks belong to the others, and the loopers run nothing, not even a function.
	const u64 total = loops();
	BeginScriptTick();
	for (CScriptInstance* instance : instances)
	{
		TickScriptInstance(instance);
		EXPECT_EQ(CallScriptFunction(instance, 0), 0u);
	}
	ExpectHonestAnswers("after the loopers were stopped");
	EXPECT_EQ(loops(), total);
	EXPECT_EQ(ErrorLines().size(), instances.size());
	for (CScriptInstance*& instance : instances)
	{
		Drop(instance);
	}
	ReleaseScriptClass(loopers[0]);
	ReleaseScriptClass(loopers[1]);
}

TEST_F(ScriptSandboxTest, HostCallsCountWhatTheyCostAndTracesAreThrottled)
{
	// A looper that traces in every turn of its loop: the trace entry counts as many instructions as its kind costs.
	RegisterScriptHostFunctions(GetScriptMachine());
	const SScriptHostEntry& trace = GetScriptHostEntry(7);
	ASSERT_STREQ(trace.name, "ScriptTraceNumber");
	const i64 cost = ScriptHostCallCost[trace.cost];
	ASSERT_GT(cost, 100) << "a trace costs more than a question";
	const char* const tracerText = R"(
variables 16
state trace
code
trace: 0x1600 ecx, [esp+4]
loop:  0x900 dword [ecx+8]
       0x1900 ecx
       host ScriptTraceNumber
       0x1600 ecx, [esp+4]
       0x1400 loop
)";
	CScriptClass* tracer = MakeScriptClass(tracerText);
	ASSERT_NE(tracer, nullptr);
	std::vector<CScriptInstance*> instances;
	for (int i = 0; i < 10; ++i)
	{
		instances.push_back(CreateScriptInstance(tracer, nullptr));
		ASSERT_NE(instances.back(), nullptr);
	}
	CDisplayCapture capture;
	BeginScriptTick();
	for (CScriptInstance* instance : instances)
	{
		TickScriptInstance(instance);
	}
	// A turn: the increment, the push, the call and the gate, the cost beyond the call, the reload and the jump.
	const i64 turn = 5 + cost;
	i64 spent = 0;
	size_t ran = 0;
	for (size_t i = 0; i < instances.size(); ++i)
	{
		const i64 turns = instances[i]->Variables()[2];
		spent += turns * turn;
		ran += turns > 0 ? 1 : 0;
		if (i + 1 < static_cast<size_t>(ScriptTickBudget / ScriptCallBudget))
		{
			// Stopped at its call's budget, to the turn, on every machine.
			EXPECT_EQ(turns, (ScriptCallBudget - 1 + turn - 1) / turn) << i;
			EXPECT_EQ(instances[i]->GetCountdown(), ScriptStoppedCountdown) << i;
		}
	}
	// The last call's host cost may run past the budget by less than one call; then the tick is over.
	EXPECT_EQ(ran, static_cast<size_t>(ScriptTickBudget / ScriptCallBudget));
	EXPECT_LE(spent, ScriptTickBudget + static_cast<i64>(ran) * cost);
	EXPECT_GT(spent, ScriptTickBudget - static_cast<i64>(ran) * turn);
	// Each stopped tracer wrote its share of lines and its fault line, within the tick's share of lines.
	size_t traces = 0;
	for (const std::string& text : CDisplayCapture::Texts())
	{
		traces += text.rfind("\nError", 0) == 0 ? 0 : 1;
	}
	EXPECT_EQ(traces, std::min<size_t>(ran * ScriptInstanceTickLines, ScriptTickLines));
	EXPECT_EQ(ErrorLines().size(), ran);
	for (CScriptInstance*& instance : instances)
	{
		Drop(instance);
	}
	ReleaseScriptClass(tracer);
	// The next tests start with a whole tick.
	BeginScriptTick();
}

TEST_F(ScriptSandboxTest, ADestroyedInstanceReleasesItsReferences)
{
	CHandleToken* second = new CHandleToken(0x501);
	CScriptClass* holder = MakeScriptClass(R"(
variables 16
state take
code
take: 0x1900 1280
      host ScriptAddRef
      0x1900 1280
      host ScriptAddRef
      0x1900 1281
      host ScriptAddRef
      0x1600 eax, 0
      0x1B00 4
)");
	ASSERT_NE(holder, nullptr);
	CScriptInstance* a = CreateScriptInstance(holder, nullptr);
	CScriptInstance* b = CreateScriptInstance(holder, nullptr);
	ASSERT_TRUE(a && b);
	TickScriptInstance(a);
	TickScriptInstance(b);
	EXPECT_EQ(token->refCount, 5);
	EXPECT_EQ(second->refCount, 3);
	// Only its own: b's references stay until b goes, even after a's class reference has gone.
	Drop(a);
	EXPECT_EQ(token->refCount, 3);
	EXPECT_EQ(second->refCount, 2);
	ReleaseScriptClass(holder);
	Drop(b);
	EXPECT_EQ(token->refCount, 1);
	EXPECT_EQ(second->refCount, 1);
	second->Release();
}
} // namespace
