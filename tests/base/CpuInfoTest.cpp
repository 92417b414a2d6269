/*
 * Tests processor detection, timer calibration and time-stamp reading, first against a scripted
 * processor and then on the machine running the tests. The hooks answer from one shared global, so
 * a test sets its fields, calls DetectCpuFeatures, then CalibrateTimer, and checks the resulting
 * globals. That order matters because calibration chooses its time source from the detected
 * CpuHasTsc. The fixture installs and removes the hooks around each of its tests, while the
 * real-machine test runs without them.
 */
#include "base/CpuInfo.h"

#include "platform/Cpu.h"

#include <chrono>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

namespace
{
/** A processor played by the test: CPUID leaves, an SSE probe, and counters that advance by fixed steps. */
struct CFakeProcessor
{
	bool hasCpuid = true;
	u32 maxLeaf = 1;
	char vendor[13] = "GenuineIntel";
	u32 features = 0;
	u32 maxExtendedLeaf = 0x80000001u;
	u32 extendedFeatures = 0;
	int sseRuns = 1;
	int sseProbes = 0;
	// Both simulated clocks derive from this one value, so their ratio is exact and the expected
	// calibration can be compared for equality.
	i64 counter = 0;
	i64 counterStep = 3;
	u64 tscPerCount = 200; ///< 2.0 GHz against a 10 MHz performance counter
	bool tscStopped = false;
	int counterFails = 0;
};
CFakeProcessor fake;

CCpuIdRegisters FakeCpuId(u32 leaf)
{
	CCpuIdRegisters r{0, 0, 0, 0};
	if (leaf == 0)
	{
		r.eax = fake.maxLeaf;
		// CPUID leaf 0 returns the vendor text in the order EBX, EDX, ECX, so "GenuineIntel"
		// splits into "Genu", "ineI" and "ntel".
		std::memcpy(&r.ebx, fake.vendor, 4);
		std::memcpy(&r.edx, fake.vendor + 4, 4);
		std::memcpy(&r.ecx, fake.vendor + 8, 4);
	}
	else if (leaf == 1 && fake.maxLeaf >= 1)
	{
		r.edx = fake.features;
	}
	else if (leaf == 0x80000000u)
	{
		r.eax = fake.maxExtendedLeaf;
	}
	else if (leaf == 0x80000001u && fake.maxExtendedLeaf >= leaf)
	{
		r.edx = fake.extendedFeatures;
	}
	return r;
}

// The hooks read the global when called, so a test can change the processor between two calls
// without installing them again.
const CCpuHooks FakeHooks = []
{
	CCpuHooks hooks;
	hooks.cpuIdSupported = [] { return fake.hasCpuid ? 1 : 0; };
	hooks.cpuId = FakeCpuId;
	hooks.probeSse = []
	{
		++fake.sseProbes;
		return fake.sseRuns;
	};
	hooks.readTimeStampCounter = []() -> u64
	{ return fake.tscStopped ? 1234 : static_cast<u64>(fake.counter) * fake.tscPerCount; };
	hooks.queryPerformanceFrequency = [](i64* frequency)
	{
		*frequency = 10000000;
		return fake.counterFails ? 0 : 1;
	};
	hooks.queryPerformanceCounter = [](i64* count)
	{
		// Each query moves time forward, so a loop waiting for the counter to advance can finish;
		// reading the time-stamp counter moves nothing.
		fake.counter += fake.counterStep;
		*count = fake.counter;
		return fake.counterFails ? 0 : 1;
	};
	return hooks;
}();

class CpuInfoTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// The processor is replaced before the hooks go in, so no setting of an earlier test
		// survives.
		fake = CFakeProcessor();
		CpuSetHooks(&FakeHooks);
		ResetCpuInfo();
	}
	void TearDown() override
	{
		CpuSetHooks(nullptr);
		ResetCpuInfo();
		// Detecting again without the hooks keeps the fake processor's results from reaching later
		// tests in the same process.
		DetectCpuFeatures();
	}
};

// The first three masks apply to EDX of leaf 1, the 3DNow! mask to EDX of leaf 0x80000001.
constexpr u32 Tsc = 1u << 4;
constexpr u32 Cmov = 1u << 15;
constexpr u32 Mmx = 1u << 23;
constexpr u32 Amd3DNow = 1u << 31;

TEST_F(CpuInfoTest, DetectionFromTheIdentification)
{
	const struct
	{
		const char* what;
		bool hasCpuid;
		u32 maxLeaf;
		const char* vendor;
		u32 features;
		u32 maxExtendedLeaf;
		u32 extended;
		const char* expectVendor;
		u32 expect3DNow;
		u32 expectSse;
	} cases[] = {
		{"no CPUID", false, 1, "GenuineIntel", Tsc | Mmx, 0x80000001u, Amd3DNow, "", 0, 0},
		{"highest leaf 0", true, 0, "GenuineIntel", Tsc | Mmx, 0x80000001u, 0, "", 0, 0},
		{"no feature bits", true, 1, "GenuineIntel", 0, 0x80000001u, 0, "", 0, 0},
		{"Intel", true, 1, "GenuineIntel", Tsc | Mmx | Cmov, 0x80000001u, Amd3DNow, "GenuineIntel", 0, 1},
		{"AMD with 3DNow!", true, 1, "AuthenticAMD", Tsc | Mmx, 0x80000001u, Amd3DNow, "AuthenticAMD", 1, 0},
		{"AMD without 3DNow!", true, 1, "AuthenticAMD", Tsc, 0x80000001u, 0, "AuthenticAMD", 0, 0},
		{"vendor case ignored", true, 1, "authenticamd", Tsc, 0x80000001u, Amd3DNow, "authenticamd", 1, 0},
		{"other vendor", true, 1, "CyrixInstead", Tsc | Mmx, 0x80000001u, Amd3DNow, "CyrixInstead", 0, 0},
		{"no extended leaf", true, 1, "AuthenticAMD", Tsc, 0x80000000u, Amd3DNow, "AuthenticAMD", 0, 0},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.what);
		fake = CFakeProcessor();
		fake.hasCpuid = c.hasCpuid;
		fake.maxLeaf = c.maxLeaf;
		// Copies 12 characters and the terminating null, so each vendor in the table must be
		// exactly 12 characters long.
		std::memcpy(fake.vendor, c.vendor, 13);
		fake.features = c.features;
		fake.maxExtendedLeaf = c.maxExtendedLeaf;
		fake.extendedFeatures = c.extended;
		DetectCpuFeatures();
		EXPECT_STREQ(c.expectVendor, CpuVendor);
		const bool identified = c.hasCpuid && c.maxLeaf >= 1;
		EXPECT_EQ(identified ? c.features : 0, CpuFeatures);
		EXPECT_EQ(identified && c.maxExtendedLeaf >= 0x80000001u ? c.extended : 0, CpuExtendedFeatures);
		// These flags hold the masked bit rather than 1: a present TSC gives 16. The 3DNow! and
		// SSE results below are 0 or 1.
		EXPECT_EQ(identified ? c.features & Tsc : 0, CpuHasTsc);
		EXPECT_EQ(identified ? c.features & Mmx : 0, CpuHasMmx);
		EXPECT_EQ(identified ? c.features & Cmov : 0, CpuHasCmov);
		EXPECT_EQ(c.expect3DNow, CpuHas3DNow);
		EXPECT_EQ(c.expectSse, CpuSseUsable);
		EXPECT_EQ(c.expectSse, static_cast<u32>(fake.sseProbes)) << "SSE is probed on GenuineIntel only";
	}

	// A probe that faults leaves SSE unusable.
	fake = CFakeProcessor();
	fake.features = Tsc;
	fake.sseRuns = 0;
	DetectCpuFeatures();
	EXPECT_EQ(0u, CpuSseUsable);
}

TEST_F(CpuInfoTest, CalibrationOfATwoGigahertzCounter)
{
	fake.features = Tsc | Mmx;
	DetectCpuFeatures();
	CalibrateTimer();
	// 10 MHz is 10000 counts per millisecond, and 10000 * 200 gives 2000000 ticks.
	EXPECT_EQ(2000000u, TscTicksPerMs);
	EXPECT_EQ(&TscTicksPerMs, &TicksPerMillisecond);
	// The game clock's default tick of 50 ms, in time-stamp ticks.
	EXPECT_EQ(100000000ull, 50ull * TscTicksPerMs);
	EXPECT_EQ(static_cast<u64>(fake.counter) * 200, ReadTimeStamp()) << "time stamps come from the TSC";

	// Calibrating again replaces the value by a new measurement.
	fake.tscPerCount = 300;
	CalibrateTimer();
	EXPECT_EQ(3000000u, TscTicksPerMs);
}

TEST_F(CpuInfoTest, WithoutATimeStampCounterTimeComesFromThePerformanceCounter)
{
	// Without the fallback the calibration stayed 0 and every user divided by it.
	fake.features = Mmx;
	DetectCpuFeatures();
	ASSERT_EQ(0u, CpuHasTsc);
	CalibrateTimer();
	// The fallback unit is the performance counter itself: 10000000 / 1000 = 10000 counts per
	// millisecond.
	EXPECT_EQ(10000u, TscTicksPerMs);
	const u64 before = ReadTimeStamp();
	fake.counter += 10000 * 50; // 50 ms pass
	const u64 after = ReadTimeStamp();
	// The second read adds its own step of 3, so the difference is 500003; integer division by
	// 10000 still yields 50.
	EXPECT_EQ(50u, (after - before) / TscTicksPerMs);

	// A counter that does not advance is no time source either.
	ResetCpuInfo();
	fake.features = Tsc;
	fake.tscStopped = true;
	DetectCpuFeatures();
	CalibrateTimer();
	EXPECT_EQ(10000u, TscTicksPerMs);
	// 1234 is the stopped counter's constant; the performance counter is already past 500000 here,
	// so the two cannot match by chance.
	EXPECT_NE(1234u, ReadTimeStamp());

	// Without any performance counter there is nothing to measure against: the calibration stays 0.
	ResetCpuInfo();
	fake = CFakeProcessor();
	fake.features = Tsc;
	fake.counterFails = 1;
	DetectCpuFeatures();
	CalibrateTimer();
	EXPECT_EQ(0u, TscTicksPerMs);
}

/** Milliseconds measured by the program's time stamps over a real sleep, against the monotonic clock. */
void ExpectTimeStampsMatchTheClock()
{
	// Stops the helper before the division below when calibration found no time source.
	ASSERT_NE(0u, TscTicksPerMs);
	const auto start = std::chrono::steady_clock::now();
	const u64 before = ReadTimeStamp();
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	const u64 after = ReadTimeStamp();
	const double clockMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
	const double stampMs = static_cast<double>(after - before) / TscTicksPerMs;
	// The tolerance scales with the measured time, so a sleep that overruns does not matter: 100
	// ms allows a difference of 5 ms.
	EXPECT_NEAR(clockMs, stampMs, clockMs * 0.05);
}

TEST(CpuInfoRealTest, ThisMachine)
{
	ResetCpuInfo();
	DetectCpuFeatures();
	EXPECT_EQ(12u, std::strlen(CpuVendor));
	EXPECT_NE(0u, CpuHasTsc);
	EXPECT_NE(0u, CpuHasMmx);
	if (std::strcmp(CpuVendor, "GenuineIntel") == 0)
	{
		EXPECT_EQ(1u, CpuSseUsable);
	}
	CalibrateTimer();
	EXPECT_GT(TscTicksPerMs, 100000u); // faster than 100 MHz
	ExpectTimeStampsMatchTheClock();

	// Forced off the time-stamp counter: the calibration falls back to the monotonic clock.
	CpuHasTsc = 0;
	// No detection may run between clearing the flag and this call, since it would set CpuHasTsc
	// again.
	CalibrateTimer();
	EXPECT_EQ(10000u, TscTicksPerMs);
	ExpectTimeStampsMatchTheClock();

	// Drops the forced flag and the fallback calibration, then restores the machine's real
	// features.
	ResetCpuInfo();
	DetectCpuFeatures();
}
} // namespace
