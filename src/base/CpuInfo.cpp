#include "base/CpuInfo.h"

#include "platform/Ascii.h"
#include "platform/Cpu.h"

#include <cstring>

u32 TscTicksPerMs = 0;
u32& TicksPerMillisecond = TscTicksPerMs;
char CpuVendor[13] = {};
u32 CpuExtendedFeatures = 0;
u32 CpuFeatures = 0;
u32 CpuHas3DNow = 0;
u32 CpuHasMmx = 0;
u32 CpuHasTsc = 0;
u32 CpuHasCmov = 0;
u32 CpuSseUsable = 0;

namespace
{
/** Set by CalibrateTimer when time stamps come from the performance counter instead of the time-stamp counter. */
bool timeStampFromCounter = false;
/** DetectCpuFeatures has run. */
bool featuresDetected = false;

bool VendorIs(const char* name)
{
	for (int i = 0; i < 13; ++i)
	{
		const int a = AsciiLower(CpuVendor[i]);
		const int b = AsciiLower(name[i]);
		if (a != b)
		{
			return false;
		}
		if (a == 0)
		{
			return true;
		}
	}
	return true;
}

/** One calibration pass: TSC ticks per millisecond against the performance counter of frequency f. */
u32 MeasurePass(i64 frequency)
{
	int priority = 0;
	const bool havePriority = CpuReadThreadPriority(&priority) != 0;
	if (havePriority)
	{
		CpuSetThreadPriority(THREAD_PRIORITY_TIME_CRITICAL);
	}
	i64 c0 = 0;
	QueryPerformanceCounter(&c0);
	i64 c1 = c0;
	u64 t1 = 0;
	do
	{
		QueryPerformanceCounter(&c1);
		t1 = ReadTimeStampCounter();
	} while (c1 - c0 < 50);
	i64 c2 = c1;
	u64 t2 = t1;
	do
	{
		QueryPerformanceCounter(&c2);
		t2 = ReadTimeStampCounter();
	} while (c2 - c1 < 1000);
	if (havePriority)
	{
		CpuSetThreadPriority(priority);
	}
	if (t2 <= t1)
	{
		return 0;
	}
	const u64 rate = (t2 - t1) * static_cast<u64>(frequency) / static_cast<u64>(c2 - c1);
	const u64 v = rate / 100;
	return static_cast<u32>(v / 10 + (v % 10 >= 5 ? 1 : 0));
}
} // namespace

void DetectCpuFeatures()
{
	const u32 ticks = TscTicksPerMs;
	const bool fromCounter = timeStampFromCounter;
	ResetCpuInfo();
	TscTicksPerMs = ticks;
	timeStampFromCounter = fromCounter;
	featuresDetected = true;
	if (CpuIdSupported() == 0)
	{
		return;
	}
	const CCpuIdRegisters leaf0 = CpuId(0);
	if (leaf0.eax < 1)
	{
		return;
	}
	std::memcpy(CpuVendor, &leaf0.ebx, 4);
	std::memcpy(CpuVendor + 4, &leaf0.edx, 4);
	std::memcpy(CpuVendor + 8, &leaf0.ecx, 4);
	CpuVendor[12] = 0;
	CpuFeatures = CpuId(1).edx;
	if (CpuId(0x80000000u).eax >= 0x80000001u)
	{
		CpuExtendedFeatures = CpuId(0x80000001u).edx;
	}
	if (CpuFeatures == 0)
	{
		CpuVendor[0] = 0;
	}
	CpuHasTsc = CpuFeatures & (1u << 4);
	CpuHasMmx = CpuFeatures & (1u << 23);
	CpuHasCmov = CpuFeatures & (1u << 15);
	if (VendorIs("AuthenticAMD") && (CpuExtendedFeatures & 0x80000000u) != 0)
	{
		CpuHas3DNow = 1;
	}
	if (VendorIs("GenuineIntel"))
	{
		ProbeSse();
	}
}

void ProbeSse()
{
	if (ProbeSseInstruction() != 0)
	{
		CpuSseUsable = 1;
	}
}

void CalibrateTimer()
{
	if (!featuresDetected)
	{
		DetectCpuFeatures();
	}
	i64 frequency = 0;
	if (QueryPerformanceFrequency(&frequency) == 0 || frequency <= 0)
	{
		return;
	}
	if (CpuHasTsc != 0)
	{
		u32 largest[5] = {0, 0, 0, 0, 0};
		for (int pass = 0; pass < 101; ++pass)
		{
			const u32 result = MeasurePass(frequency);
			for (int i = 0; i < 5; ++i)
			{
				if (result > largest[i])
				{
					for (int j = 4; j > i; --j)
					{
						largest[j] = largest[j - 1];
					}
					largest[i] = result;
					break;
				}
			}
		}
		const u64 sum = static_cast<u64>(largest[0]) + largest[1] + largest[2] + largest[3] + largest[4];
		const u32 ticks = static_cast<u32>(sum / 5);
		if (ticks != 0)
		{
			TscTicksPerMs = ticks;
			timeStampFromCounter = false;
			return;
		}
	}
	// No time-stamp counter, or one that does not advance: time stamps come from the performance counter, which
	// needs no measurement. A rate below 1000 counts per second would give 0 ticks per millisecond; keep it at 1.
	const i64 perMs = frequency / 1000;
	TscTicksPerMs = perMs > 0 ? static_cast<u32>(perMs > 0xFFFFFFFF ? 0xFFFFFFFF : perMs) : 1;
	timeStampFromCounter = true;
}

u64 ReadTimeStamp()
{
	if (!featuresDetected)
	{
		DetectCpuFeatures();
	}
	if (CpuHasTsc != 0 && !timeStampFromCounter)
	{
		return ReadTimeStampCounter();
	}
	i64 count = 0;
	QueryPerformanceCounter(&count);
	return static_cast<u64>(count);
}

void ResetCpuInfo()
{
	TscTicksPerMs = 0;
	std::memset(CpuVendor, 0, sizeof(CpuVendor));
	CpuExtendedFeatures = 0;
	CpuFeatures = 0;
	CpuHas3DNow = 0;
	CpuHasMmx = 0;
	CpuHasTsc = 0;
	CpuHasCmov = 0;
	CpuSseUsable = 0;
	timeStampFromCounter = false;
	featuresDetected = false;
}

namespace
{
// The features are known before the first clock of the program asks for the calibration.
const bool cpuFeaturesDetectedAtStart = (DetectCpuFeatures(), true);
} // namespace
