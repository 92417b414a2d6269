/*
 * Checks the processor layer first against the real machine: identification, the two counters and
 * the thread priority. The last test then puts a table of hooks in front of the same functions,
 * reads the substitutes through them and takes the table out again, since hooks stay in force from
 * one call to the next.
 */
#include "platform/Cpu.h"

#include <chrono>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

namespace
{
TEST(CpuTest, IdentificationOfThisProcessor)
{
	ASSERT_EQ(1, CpuIdSupported());
	const CCpuIdRegisters leaf0 = CpuId(0);
	EXPECT_GE(leaf0.eax, 1u);
	char vendor[13] = {};
	// CPUID leaf 0 spreads the twelve vendor letters over EBX, EDX and ECX in that order; the
	// thirteenth byte stays zero and ends the string.
	std::memcpy(vendor, &leaf0.ebx, 4);
	std::memcpy(vendor + 4, &leaf0.edx, 4);
	std::memcpy(vendor + 8, &leaf0.ecx, 4);
	EXPECT_EQ(12u, std::strlen(vendor)) << vendor;
	// Every x86-64 processor has the time-stamp counter, MMX, conditional moves and SSE.
	const u32 features = CpuId(1).edx;
	EXPECT_NE(0u, features & (1u << 4));
	EXPECT_NE(0u, features & (1u << 15));
	EXPECT_NE(0u, features & (1u << 23));
	EXPECT_NE(0u, features & (1u << 25));
	EXPECT_EQ(1, ProbeSseInstruction());
}

TEST(CpuTest, CountersAdvanceWithTime)
{
	i64 frequency = 0;
	ASSERT_EQ(1, QueryPerformanceFrequency(&frequency));
	EXPECT_EQ(10000000, frequency);
	// The steady clock's window encloses the counters' own, so that a pause between the reads cannot widen theirs.
	const auto start = std::chrono::steady_clock::now();
	i64 before = 0;
	ASSERT_EQ(1, QueryPerformanceCounter(&before));
	const u64 tscBefore = ReadTimeStampCounter();
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	i64 after = 0;
	ASSERT_EQ(1, QueryPerformanceCounter(&after));
	const u64 tscAfter = ReadTimeStampCounter();
	const i64 elapsed100ns =
		std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count() / 100;
	// At 10 MHz a unit is 100 ns, so a sleep of 20 ms is at least 200000 units; the upper bound
	// adds 10 units for rounding.
	EXPECT_GE(after - before, 200000);
	EXPECT_LE(after - before, elapsed100ns + 10);
	EXPECT_GT(tscAfter, tscBefore);

	// The priority cannot be raised without privileges, and the layer says so.
	int priority = 5;
	EXPECT_EQ(0, CpuReadThreadPriority(&priority));
	EXPECT_EQ(0, CpuSetThreadPriority(THREAD_PRIORITY_TIME_CRITICAL));
}

TEST(CpuTest, HooksReplaceEachSource)
{
	CCpuHooks hooks;
	hooks.cpuIdSupported = [] { return 0; };
	hooks.cpuId = [](u32 leaf) { return CCpuIdRegisters{leaf, 1, 2, 3}; };
	hooks.readTimeStampCounter = []() -> u64 { return 42; };
	hooks.queryPerformanceFrequency = [](i64*) { return 0; };
	// Until the reset below only EXPECT checks may follow: a failing ASSERT returns at once and
	// would leave the hooks to later tests.
	CpuSetHooks(&hooks);
	EXPECT_EQ(0, CpuIdSupported());
	EXPECT_EQ(7u, CpuId(7).eax);
	EXPECT_EQ(42u, ReadTimeStampCounter());
	i64 value = 0;
	EXPECT_EQ(0, QueryPerformanceFrequency(&value));
	EXPECT_EQ(1, QueryPerformanceCounter(&value)) << "a null hook keeps the real source";
	EXPECT_EQ(1, ProbeSseInstruction());
	CpuSetHooks(nullptr);
	EXPECT_EQ(1, CpuIdSupported());
	EXPECT_NE(42u, ReadTimeStampCounter());
}
} // namespace
