/*
 * Answers processor and clock queries from a replaceable set of sources. Apart from the thread
 * priority calls, each query looks in the installed hook table first and uses the real source when
 * the table or its entry is null. The table is kept by address and read without a lock, so it must
 * stay alive, and unchanged by other threads, until another one is installed.
 */
#include "platform/Cpu.h"

#include <chrono>
#include <cpuid.h>
#include <x86intrin.h>

namespace
{
const CCpuHooks* cpuHooks = nullptr;

int RealQueryPerformanceCounter(i64* count)
{
	// The cast drops what is left of a started 100 ns unit, so 1,250 ns count as 12.
	const auto now = std::chrono::steady_clock::now().time_since_epoch();
	*count =
		std::chrono::duration_cast<std::chrono::duration<i64, std::ratio<1, PerformanceCounterFrequency>>>(now).count();
	return 1;
}
} // namespace

int CpuIdSupported()
{
	if (cpuHooks != nullptr && cpuHooks->cpuIdSupported != nullptr)
	{
		return cpuHooks->cpuIdSupported();
	}
	// The identification instruction is part of every x86-64 processor.
	return 1;
}

CCpuIdRegisters CpuId(u32 leaf)
{
	if (cpuHooks != nullptr && cpuHooks->cpuId != nullptr)
	{
		return cpuHooks->cpuId(leaf);
	}
	CCpuIdRegisters registers{0, 0, 0, 0};
	__cpuid_count(leaf, 0, registers.eax, registers.ebx, registers.ecx, registers.edx);
	return registers;
}

u64 ReadTimeStampCounter()
{
	if (cpuHooks != nullptr && cpuHooks->readTimeStampCounter != nullptr)
	{
		return cpuHooks->readTimeStampCounter();
	}
	return __rdtsc();
}

int ProbeSseInstruction()
{
	if (cpuHooks != nullptr && cpuHooks->probeSse != nullptr)
	{
		return cpuHooks->probeSse();
	}
	// One register move; SSE is part of every x86-64 processor, so it cannot fault.
	__m128 value = _mm_setzero_ps();
	asm volatile("movaps %0, %0" : "+x"(value));
	return 1;
}

int QueryPerformanceFrequency(i64* frequency)
{
	if (cpuHooks != nullptr && cpuHooks->queryPerformanceFrequency != nullptr)
	{
		return cpuHooks->queryPerformanceFrequency(frequency);
	}
	*frequency = PerformanceCounterFrequency;
	return 1;
}

int QueryPerformanceCounter(i64* count)
{
	if (cpuHooks != nullptr && cpuHooks->queryPerformanceCounter != nullptr)
	{
		return cpuHooks->queryPerformanceCounter(count);
	}
	return RealQueryPerformanceCounter(count);
}

int CpuReadThreadPriority(int* priority)
{
	*priority = 0;
	return 0;
}

int CpuSetThreadPriority(int /*priority*/)
{
	return 0;
}

void CpuSetHooks(const CCpuHooks* hooks)
{
	cpuHooks = hooks;
}
