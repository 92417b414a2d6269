/*
 * Drives instances of one worker script class through their life: creation, ticks, function and
 * event calls, destruction, saving and loading. An instance has a block of variables with three
 * header words before it and a counted reference to its class. The script reads and writes that
 * block, so the tests steer it by setting words and find its run counters there. The fixture holds
 * a class reference of its own, which the expected counts include. A test that gives this
 * reference up early must set worker to null, or TearDown would release it again.
 */
#include "ScriptRuntimeFixture.h"
#include "WorkerScript.h"
#include "script/ScriptReferences.h"

#include <string>
#include <vector>

namespace
{
const char* const WorkerFile = "Scripts\\Units\\Worker.eco";

class ScriptInstanceTest : public CScriptRuntimeTest
{
protected:
	void SetUp() override
	{
		CScriptRuntimeTest::SetUp();
		guid = TestGuid(0x61);
		WriteScript(WorkerFile, &guid, WorkerScript());
		// The script file has to be written before the class can be loaded by its key. The load
		// gives the test one counted reference, so refCount is 1 before an instance exists and one
		// higher for each live instance.
		worker = LoadScriptClassByKey(guid);
		ASSERT_NE(worker, nullptr);
	}
	void TearDown() override
	{
		if (worker)
		{
			ReleaseScriptClass(worker);
		}
		CScriptRuntimeTest::TearDown();
	}

	GUID guid = {};
	// The test's own counted reference, or null once a test has given it up.
	CScriptClass* worker = nullptr;
};

TEST_F(ScriptInstanceTest, NewInstanceIsZeroExceptWordOneAndSeesItsHeaderWords)
{
	CHandleToken* owner = new CHandleToken(0x4711);
	CScriptInstance* instance = CreateScriptInstance(worker, owner);
	ASSERT_NE(instance, nullptr);
	EXPECT_EQ(worker->refCount, 2);
	EXPECT_EQ(instance->scriptClass, worker);
	EXPECT_EQ(instance->owner, owner);
	// 32 bytes are the eight words that the loop below walks through.
	EXPECT_EQ(instance->variableSize, 32u);
	EXPECT_EQ(instance->GetCountdown(), 0);
	for (u32 i = 0; i < 8; ++i)
	{
		EXPECT_EQ(instance->Variables()[i], i == 1 ? 200u : 0u) << "word " << i;
	}
	// The three words before the block: the owner's handle, the countdown and the class's number.
	EXPECT_EQ(instance->Words()[0], 0x4711u);
	// Word 1 of the header, the countdown, is checked through GetCountdown above.
	EXPECT_EQ(instance->Words()[2], guid.Data1);
	// The first tick runs state 0 at once.
	TickScriptInstance(instance);
	EXPECT_EQ(instance->Variables()[eWorkerRuns], 1u);
	// The script reads the owner word from guest memory.
	instance->Variables()[eWorkerState] = 3;
	// The result word is still 0, so the first run left no countdown and state 3 runs at this
	// tick, copying the owner's handle into the event word.
	TickScriptInstance(instance);
	EXPECT_EQ(instance->Variables()[eWorkerEvent], 0x4711u);
	Drop(instance);
	EXPECT_EQ(worker->refCount, 1);
	// The test made the token and gives up its reference only after the instance that points to it
	// is gone.
	owner->Release();
}

// A result n lets n ticks pass between two runs, so a state runs at every (n + 1)th tick. With 3
// it runs at ticks 1, 5 and 9, three times in twelve; with 1 it runs at the six odd ticks.
TEST_F(ScriptInstanceTest, StatesRunAgainAfterTheTicksTheirResultAsks)
{
	struct SCase
	{
		i32 result;
		u32 runsIn12Ticks;
	};
	// 0 runs at every tick, 3 at every fourth, a negative result counts as 0.
	const SCase cases[] = {{0, 12}, {3, 3}, {-5, 12}, {1, 6}};
	for (const SCase& c : cases)
	{
		// A new instance per case starts with its run counter and countdown at 0.
		CScriptInstance* instance = CreateScriptInstance(worker, nullptr);
		ASSERT_NE(instance, nullptr);
		// The worker's state 0 returns this word as its result; the cast keeps the bits of a
		// negative value.
		instance->Variables()[eWorkerResult] = static_cast<u32>(c.result);
		for (int tick = 0; tick < 12; ++tick)
		{
			TickScriptInstance(instance);
		}
		EXPECT_EQ(instance->Variables()[eWorkerRuns], c.runsIn12Ticks) << "result " << c.result;
		Drop(instance);
	}
}

TEST_F(ScriptInstanceTest, StateChangesTakeEffectWhenTheCountdownHasRunOut)
{
	CScriptInstance* instance = CreateScriptInstance(worker, nullptr);
	ASSERT_NE(instance, nullptr);
	instance->Variables()[eWorkerResult] = 2;
	TickScriptInstance(instance); // state 0 runs, sleeps 2 ticks
	instance->Variables()[eWorkerState] = 1;
	// Ticks 2 and 3 only count down from 2 to 0, although the state word already says 1. Tick 4 is
	// the first to look at the new state and runs it.
	TickScriptInstance(instance);
	TickScriptInstance(instance);
	EXPECT_EQ(instance->Variables()[eWorkerRuns1], 0u);
	TickScriptInstance(instance);
	EXPECT_EQ(instance->Variables()[eWorkerRuns1], 1u);
	EXPECT_EQ(instance->Variables()[eWorkerRuns], 1u);
	// A state index beyond the table runs nothing and does not fault.
	instance->Variables()[eWorkerState] = 4;
	TickScriptInstance(instance);
	instance->Variables()[eWorkerState] = 0xFFFFFFFF;
	TickScriptInstance(instance);
	EXPECT_EQ(instance->Variables()[eWorkerRuns1], 1u);
	// Fault values up to eFaultReturned stand for calls that ended without a fault.
	EXPECT_LE(GetScriptMachine().GetLastFault(), eFaultReturned) << "no call faulted";
	Drop(instance);
}

// The worker builds its result from hexadecimal digits: a leading 1, then one digit per argument.
// Arguments 1, 2, 3 give 0x1123 and 8, 9, 10, 11 give 0x189AB, so a lost, swapped or extra
// argument shows up in the number.
TEST_F(ScriptInstanceTest, ClassFunctionsAndEventsGetEveryArgumentInOrder)
{
	CScriptInstance* instance = CreateScriptInstance(worker, nullptr);
	ASSERT_NE(instance, nullptr);
	struct SCall
	{
		const char* what;
		u32 result;
		int word;
		u32 expected;
	};
	// The calls are made while this array is initialised, from top to bottom as the language
	// guarantees for a braced list. The loop below only compares the collected results.
	const SCall calls[] = {
		{"function 0 args", CallScriptFunction(instance, 2), eWorkerFunction, 0x1},
		{"function 1 arg", CallScriptFunction1(instance, 3, 7), eWorkerFunction, 0x17},
		{"function 3 args", CallScriptFunction3(instance, 4, 1, 2, 3), eWorkerFunction, 0x1123},
		{"function 5 args", CallScriptFunction5(instance, 5, 1, 2, 3, 4, 5), eWorkerFunction, 0x112345},
		{"function 6 args", CallScriptFunction6(instance, 6, 6, 5, 4, 3, 2, 1), eWorkerFunction, 0x1654321},
		{"event 0 args", SendScriptEvent(instance, 0), eWorkerEvent, 0x1},
		{"event 1 arg", SendScriptEvent1(instance, 1, 9), eWorkerEvent, 0x19},
		{"event 2 args", SendScriptEvent2(instance, 2, 3, 4), eWorkerEvent, 0x134},
		{"event 3 args", SendScriptEvent3(instance, 3, 5, 6, 7), eWorkerEvent, 0x1567},
		{"event 4 args", SendScriptEvent4(instance, 4, 8, 9, 10, 11), eWorkerEvent, 0x189AB},
	};
	for (const SCall& call : calls)
	{
		EXPECT_EQ(call.result, call.expected) << call.what;
	}
	// Each call stored its result through the variable-block address it was given.
	EXPECT_EQ(instance->Variables()[eWorkerFunction], 0x1654321u);
	// Later calls overwrite the same word, so these are the values of the last function call and
	// the last event in the list.
	EXPECT_EQ(instance->Variables()[eWorkerEvent], 0x189ABu);
	// Rows and events that the class does not define answer 0 without a call; the countdown is untouched.
	EXPECT_EQ(CallScriptFunction1(instance, 7, 1), 0u);
	// Row numbers past the end and below zero are both answered with 0, as is a null instance
	// further down.
	EXPECT_EQ(CallScriptFunction(instance, 125), 0u);
	EXPECT_EQ(CallScriptFunction(instance, -1), 0u);
	EXPECT_EQ(SendScriptEvent(instance, 5), 0u);
	EXPECT_EQ(instance->GetCountdown(), 0);
	EXPECT_EQ(CallScriptFunction(nullptr, 2), 0u);
	Drop(instance);
}

TEST_F(ScriptInstanceTest, InstancesShareTheClassButNotTheirVariables)
{
	CScriptInstance* a = CreateScriptInstance(worker, nullptr);
	CScriptInstance* b = CreateScriptInstance(worker, nullptr);
	ASSERT_TRUE(a && b);
	// One reference from the fixture and one from each of the two instances.
	EXPECT_EQ(worker->refCount, 3);
	EXPECT_NE(a->GetVariablesAddress(), b->GetVariablesAddress());
	TickScriptInstance(a);
	TickScriptInstance(a);
	EXPECT_EQ(a->Variables()[eWorkerRuns], 2u);
	EXPECT_EQ(b->Variables()[eWorkerRuns], 0u);
	Drop(a);
	Drop(b);
	EXPECT_EQ(worker->refCount, 1);
}

/** What the display showed, with the count of the probed class at that moment. */
struct SProbe
{
	// Held in a function-local static because the display callback is a plain function pointer
	// without a context argument.
	static CScriptClass*& Class()
	{
		static CScriptClass* probed = nullptr;
		return probed;
	}
	static std::vector<std::pair<std::string, i32>>& Seen()
	{
		static std::vector<std::pair<std::string, i32>> seen;
		return seen;
	}
	// Reads the class's count at the moment of the call; -1 marks a text shown while no class is
	// being probed.
	static void Display(const char* text) { Seen().emplace_back(text, Class() ? Class()->refCount : -1); }
};

TEST_F(ScriptInstanceTest, DestroyRunsTheCleanUpWhileTheClassIsStillHeld)
{
	CScriptInstance* instance = CreateScriptInstance(worker, nullptr);
	ASSERT_NE(instance, nullptr);
	// The instance holds the class alone.
	ReleaseScriptClass(worker);
	// A plain pointer without a count of its own; it stays valid only as long as the instance
	// keeps its reference.
	CScriptClass* held = worker;
	worker = nullptr;
	EXPECT_EQ(held->refCount, 1);
	SProbe::Class() = held;
	// The list is static and outlives a single test, so it is emptied before the display is
	// installed.
	SProbe::Seen().clear();
	SetScriptDisplay(&SProbe::Display);
	DestroyScriptInstance(instance);
	// The display is taken out before the assertions, because a failing ASSERT leaves the test at
	// once and would leave the probe installed.
	SetScriptDisplay(nullptr);
	SProbe::Class() = nullptr;
	ASSERT_EQ(SProbe::Seen().size(), 1u);
	EXPECT_EQ(SProbe::Seen()[0].first, "999");
	EXPECT_GE(SProbe::Seen()[0].second, 1) << "the clean-up ran after the class was released";
	// Destroying drops the class and clears the pointer, but the instance's memory stays readable
	// until FreeScriptInstance.
	EXPECT_EQ(instance->scriptClass, nullptr);
	// The class went with the instance's reference.
	EXPECT_EQ(ScriptClassCache.Count(), 0);
	FreeScriptInstance(instance);
}

/** A host function in place of ScriptTraceNumber that destroys and frees the instance whose state runs. */
struct SSelfDestruct
{
	static CScriptInstance*& Target()
	{
		static CScriptInstance* target = nullptr;
		return target;
	}
	static u32 Run(CHostCall&)
	{
		if (CScriptInstance* instance = Target())
		{
			// Cleared before the destroy, which runs the class's clean-up function: should that
			// call this host function again, it finds no target and does not destroy the instance
			// twice.
			Target() = nullptr;
			DestroyScriptInstance(instance);
			FreeScriptInstance(instance);
		}
		return 0;
	}
};

TEST_F(ScriptInstanceTest, AnInstanceFreedDuringItsOwnStateIsFreedWhenTheStateReturns)
{
	CScriptMachine& machine = GetScriptMachine();
	const SScriptHostEntry& trace = GetScriptHostEntry(7);
	// Confirms that index 7 still names the entry that the worker's state calls, before it is
	// replaced.
	ASSERT_STREQ(trace.name, "ScriptTraceNumber");
	ASSERT_TRUE(machine.RegisterHostFunction(7, trace.signature, &SSelfDestruct::Run));
	CScriptInstance* instance = CreateScriptInstance(worker, nullptr);
	ASSERT_NE(instance, nullptr);
	// With the fixture's reference gone the instance holds the last one, so the host call takes
	// the class away too while its code is running.
	ReleaseScriptClass(worker);
	worker = nullptr;
	instance->Variables()[eWorkerState] = 2;
	SSelfDestruct::Target() = instance;
	// The state destroys its own instance and class through the host call, then goes on writing its variables and
	// returns its countdown: nothing of that may land in freed memory (the sanitizer watches).
	CDisplayCapture capture;
	TickScriptInstance(instance);
	// A null target shows that the host function really ran; without this the test could pass with
	// nothing destroyed.
	EXPECT_EQ(SSelfDestruct::Target(), nullptr);
	EXPECT_EQ(machine.GetLastFault(), eFaultReturned);
	EXPECT_EQ(ScriptClassCache.Count(), 0);
	// Puts the regular function back under index 7, with its own table entry as the context.
	ASSERT_TRUE(
		machine.RegisterHostFunction(7, trace.signature, trace.function, const_cast<SScriptHostEntry*>(&trace)));
}

TEST_F(ScriptInstanceTest, CreatingForANullOrUnrelocatedClassIsRefused)
{
	EXPECT_EQ(CreateScriptInstance(nullptr, nullptr), nullptr);
	CScriptClass* unloaded = new CScriptClass;
	EXPECT_EQ(CreateScriptInstance(unloaded, nullptr), nullptr);
	// A class starts with one reference, and the refused creation must not have added another.
	EXPECT_EQ(unloaded->refCount, 1);
	delete unloaded;
	TickScriptInstance(nullptr);
	DestroyScriptInstance(nullptr);
	FreeScriptInstance(nullptr);
}

TEST_F(ScriptInstanceTest, SavedInstancesComeBackWithTheirCountdownVariablesHandlesAndOneBody)
{
	CHandleToken* token = new CHandleToken(0x500);
	CScriptInstance* a = CreateScriptInstance(worker, nullptr);
	CScriptInstance* b = CreateScriptInstance(worker, nullptr);
	ASSERT_TRUE(a && b);
	// From here the two instances alone hold the class, so dropping them empties the cache and the
	// load has to rebuild the class from the saved bytes.
	ReleaseScriptClass(worker);
	worker = nullptr;
	a->Variables()[eWorkerState] = 1;
	a->Variables()[eWorkerRuns] = 5;
	// Expected to be 0 after loading, which shows that words the script does not stream start from
	// zero.
	a->Variables()[eWorkerFunction] = 0x55; // not streamed by the script
	a->SetCountdown(7);
	// The variable holds a counted reference to the token, which the script took.
	a->Variables()[eWorkerHandle] = 0x500;
	// Adds the instance's reference to the test's own. The clean-up has to give it back, so the
	// count is 1 again after both drops.
	ASSERT_EQ(GetScriptReferences(a)->Add(eScriptHandleMapObject, 0x500), CScriptReferences::eDone);
	b->Variables()[eWorkerRuns] = 9;
	// A negative countdown has to survive the round trip unchanged.
	b->SetCountdown(-3);

	CBuffer first;
	ASSERT_EQ(SaveInstances({a, nullptr, b}, first), 1);
	// The compiled body travels once, with the class's first reference.
	EXPECT_EQ(first.Count({'E', 'C', 'O', 0}), 1);

	CScriptClass* savedClass = a->scriptClass;
	Drop(a);
	Drop(b);
	EXPECT_EQ(token->refCount, 1) << "the clean-up released the variable's reference";
	// Gives up the last reference, so that no token is live and loading has to make the one for
	// 0x500 anew.
	token->Release();
	EXPECT_TRUE(CHandleToken::Live().empty());
	EXPECT_EQ(ScriptClassCache.Count(), 0);
	(void)savedClass;

	CHandleToken* owner = new CHandleToken(0x600);
	std::vector<CScriptInstance*> loaded;
	std::vector<int> results;
	// Asks for three records because the null between the two instances takes a place of its own.
	ASSERT_EQ(LoadInstances(first, 3, loaded, &results, owner), 1);
	EXPECT_EQ(results, (std::vector<int>{1, 1, 1}));
	ASSERT_NE(loaded[0], nullptr);
	EXPECT_EQ(loaded[1], nullptr);
	ASSERT_NE(loaded[2], nullptr);
	CScriptInstance* a2 = loaded[0];
	CScriptInstance* b2 = loaded[2];
	CScriptClass* restored = a2->scriptClass;
	ASSERT_NE(restored, nullptr);
	EXPECT_EQ(b2->scriptClass, restored);
	EXPECT_EQ(restored->refCount, 2) << "one reference per instance";
	EXPECT_EQ(ScriptClassCache.Count(), 1);
	// Loading by key finds the restored class and raises its count to 3; the release then returns
	// the remaining 2.
	EXPECT_EQ(LoadScriptClassByKey(guid), restored);
	EXPECT_EQ(ReleaseScriptClass(restored), 2);

	EXPECT_EQ(a2->owner, owner);
	// The header word comes from the owner passed to the load, as the saved instances had none.
	EXPECT_EQ(a2->Words()[0], 0x600u);
	EXPECT_EQ(a2->GetCountdown(), 7);
	EXPECT_EQ(a2->Variables()[eWorkerState], 1u);
	EXPECT_EQ(a2->Variables()[eWorkerWord1], 200u);
	EXPECT_EQ(a2->Variables()[eWorkerRuns], 5u);
	EXPECT_EQ(a2->Variables()[eWorkerFunction], 0u);
	EXPECT_EQ(a2->Variables()[eWorkerHandle], 0x500u);
	ASSERT_EQ(CHandleToken::Live().count(0x500), 1u);
	EXPECT_EQ(CHandleToken::Live()[0x500]->refCount, 1) << "the variable holds the only reference";
	EXPECT_EQ(b2->GetCountdown(), -3);
	EXPECT_EQ(b2->Variables()[eWorkerRuns], 9u);
	EXPECT_EQ(b2->Variables()[eWorkerHandle], 0u);

	// The loaded instances resume: a sleeps out its countdown in state 1.
	for (int tick = 0; tick < 8; ++tick)
	{
		TickScriptInstance(a2);
	}
	EXPECT_EQ(a2->Variables()[eWorkerRuns1], 1u);
	// Undoes what the ticks changed, so that the second save starts from the same values as the
	// first.
	a2->Variables()[eWorkerRuns1] = 0;
	a2->SetCountdown(7);

	CBuffer second;
	ASSERT_EQ(SaveInstances({a2, nullptr, b2}, second), 1);
	// These instances have an owner and the first ones had none, so equal bytes also show that the
	// owner does not enter the record.
	EXPECT_EQ(second.Bytes(), first.Bytes());

	Drop(a2);
	Drop(b2);
	owner->Release();
}

TEST_F(ScriptInstanceTest, ANullInstanceIsOneZeroWord)
{
	CBuffer buffer;
	{
		CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStream::eModeWrite));
		EXPECT_EQ(SaveScriptInstance(archive, nullptr), 1);
		const u32 marker = 0xABCD1234;
		archive.Write(&marker, 4);
		ASSERT_EQ(archive.Close(), 1);
	}
	// The null takes four zero bytes; the marker follows with its lowest byte first.
	EXPECT_EQ(buffer.Bytes(), (std::vector<u8>{0, 0, 0, 0, 0x34, 0x12, 0xCD, 0xAB}));
	CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStream::eModeRead));
	// Starts as a non-null value that is not dereferenced here, so the test can see that the load
	// itself sets the pointer to null.
	CScriptInstance* out = reinterpret_cast<CScriptInstance*>(&buffer);
	EXPECT_EQ(LoadScriptInstance(archive, out, nullptr), 1);
	EXPECT_EQ(out, nullptr);
	u32 marker = 0;
	archive.Read(&marker, 4);
	// The marker comes out whole only if the load consumed exactly the one zero word.
	EXPECT_EQ(marker, 0xABCD1234u);
	EXPECT_EQ(archive.Close(), 1);
}

TEST_F(ScriptInstanceTest, DamagedInstanceRecordsAreRefusedWithoutLeaks)
{
	CScriptInstance* instance = CreateScriptInstance(worker, nullptr);
	ASSERT_NE(instance, nullptr);
	instance->Variables()[eWorkerRuns] = 3;
	CBuffer saved;
	ASSERT_EQ(SaveInstances({instance}, saved), 1);
	Drop(instance);
	// With the instance dropped as well, this empties the cache, so a class found there after a
	// failed load could only have been left by that load.
	ReleaseScriptClass(worker);
	worker = nullptr;
	const std::vector<u8> good = saved.Bytes();

	struct SCase
	{
		const char* what;
		std::vector<u8> bytes;
	};
	// Presence word, size, a null class reference, countdown: the class is missing.
	const std::vector<u8> nullClass = {1, 0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0};
	// The first eight bytes are the presence and size words, so that cut ends before the class
	// reference. The last cut takes two bytes off the end of the variables, when the class has
	// already been read.
	const SCase cases[] = {
		{"null class reference", nullClass},
		{"cut after the size", std::vector<u8>(good.begin(), good.begin() + 8)},
		{"cut inside the class body", std::vector<u8>(good.begin(), good.begin() + good.size() / 2)},
		{"cut inside the variables", std::vector<u8>(good.begin(), good.end() - 2)},
	};
	for (const SCase& c : cases)
	{
		CBuffer buffer;
		buffer.Set(c.bytes);
		std::vector<CScriptInstance*> loaded;
		std::vector<int> results;
		EXPECT_EQ(LoadInstances(buffer, 1, loaded, &results), 0) << c.what;
		EXPECT_EQ(results, (std::vector<int>{0})) << c.what;
		EXPECT_EQ(loaded[0], nullptr) << c.what;
		EXPECT_EQ(ScriptClassCache.Count(), 0) << c.what;
	}

	// A record whose size word understates the class's still gets a block of the class's size.
	std::vector<u8> small = good;
	// Byte 4 is the lowest byte of the size word, so the record now says 8 instead of 32.
	small[4] = 8;
	CBuffer buffer;
	buffer.Set(small);
	std::vector<CScriptInstance*> loaded;
	ASSERT_EQ(LoadInstances(buffer, 1, loaded), 1);
	ASSERT_NE(loaded[0], nullptr);
	EXPECT_EQ(loaded[0]->variableSize, 32u);
	// The variables are still read in full despite the smaller size in the record.
	EXPECT_EQ(loaded[0]->Variables()[eWorkerRuns], 3u);
	Drop(loaded[0]);
}
} // namespace
