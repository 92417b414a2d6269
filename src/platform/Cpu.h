/** @file
 * The cpu layer: processor identification (CPUID), the time-stamp counter, the SSE probe, the performance counter
 * and the calling thread's scheduling priority.
 *
 * The performance counter is the monotonic clock (std::chrono::steady_clock) counted in units of 100 ns, so its
 * frequency is 10,000,000 counts per second; it never fails on this platform.
 *
 * Thread priority: raising a thread above normal needs privileges on Linux, so the priority of a thread cannot be
 * read here (CpuReadThreadPriority answers 0) and callers that raise it only when they could read it leave it alone.
 *
 * Tests may replace every source of this layer with CpuSetHooks, for example to play a processor without CPUID or
 * without a time-stamp counter, or a counter that advances by fixed steps. All functions are thread-safe as long as
 * hooks are not changed while other threads call them.
 */
#pragma once

#include "platform/Types.h"

/** The register values of one CPUID leaf. */
struct CCpuIdRegisters
{
	u32 eax;
	u32 ebx;
	u32 ecx;
	u32 edx;
};

/** 1 when the processor has the CPUID instruction (always on x86-64). */
int CpuIdSupported();

/** Runs CPUID for @p leaf (sub-leaf 0); all zero when CPUID is missing. */
CCpuIdRegisters CpuId(u32 leaf);

/** Reads the time-stamp counter. */
u64 ReadTimeStampCounter();

/** Executes one SSE register move; 1 when it ran without fault (always on x86-64). */
int ProbeSseInstruction();

/** The performance counter's frequency in counts per second; 1 on success, 0 when there is no counter. */
int QueryPerformanceFrequency(i64* frequency);

/** The performance counter's current count; 1 on success, 0 when there is no counter. */
int QueryPerformanceCounter(i64* count);

/** The counts per second of the real performance counter. */
constexpr i64 PerformanceCounterFrequency = 10000000;

/** The time-critical scheduling priority. */
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;

/** Reads the calling thread's priority; 1 on success, 0 when it cannot be read (always here). */
int CpuReadThreadPriority(int* priority);

/** Sets the calling thread's priority; 1 on success, 0 when refused (always here). */
int CpuSetThreadPriority(int priority);

/**
 * Replacement sources for tests. A null member keeps the real source. The hook object must outlive its use.
 */
struct CCpuHooks
{
	int (*cpuIdSupported)() = nullptr;
	CCpuIdRegisters (*cpuId)(u32 leaf) = nullptr;
	u64 (*readTimeStampCounter)() = nullptr;
	int (*probeSse)() = nullptr;
	int (*queryPerformanceFrequency)(i64* frequency) = nullptr;
	int (*queryPerformanceCounter)(i64* count) = nullptr;
};

/** Installs @p hooks (null: the real sources everywhere). */
void CpuSetHooks(const CCpuHooks* hooks);
