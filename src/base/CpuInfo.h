/** @file
 * Processor features and the timer calibration: the CCpuInfo record, a set of globals filled once at start-up by
 * DetectCpuFeatures and read by the rest of the program, and TscTicksPerMs from CalibrateTimer.
 *
 * Time stamps: every time measurement of the program reads ReadTimeStamp and converts a difference d to
 * milliseconds as d / TscTicksPerMs (calling CalibrateTimer first while TscTicksPerMs is 0). ReadTimeStamp is the
 * time-stamp counter when the processor has one (CpuHasTsc); without one it is the performance counter, and
 * CalibrateTimer then sets TscTicksPerMs to the performance counter's counts per millisecond, so the conversions
 * stay right and nobody divides by 0.
 *
 * Threads: DetectCpuFeatures and the first CalibrateTimer run on the main thread before other threads exist;
 * afterwards the globals are only read.
 */
#pragma once

#include "platform/Types.h"

/** Time-stamp ticks per millisecond; 0 until CalibrateTimer has run. */
extern u32 TscTicksPerMs;
/** The same calibration under the name the 3D engine reads it by. */
extern u32& TicksPerMillisecond;
/** The processor's vendor text, such as "GenuineIntel"; empty without processor identification. */
extern char CpuVendor[13];
/** EDX of CPUID leaf 0x80000001; 0 when that leaf is missing. */
extern u32 CpuExtendedFeatures;
/** EDX of CPUID leaf 1; 0 without CPUID. */
extern u32 CpuFeatures;
/** 1 for an "AuthenticAMD" processor with extended bit 31 (3DNow!). */
extern u32 CpuHas3DNow;
/** Non-zero when standard bit 23 (MMX) is set. */
extern u32 CpuHasMmx;
/** Non-zero when standard bit 4 (time-stamp counter) is set. */
extern u32 CpuHasTsc;
/** Non-zero when standard bit 15 (conditional move) is set. */
extern u32 CpuHasCmov;
/** 1 when an SSE instruction ran without fault (probed on "GenuineIntel" processors only). */
extern u32 CpuSseUsable;

/**
 * Fills the CCpuInfo globals from the processor identification; every field is set (0 when not found) except
 * TscTicksPerMs, which only CalibrateTimer sets. A static initialiser of this library runs it at start-up, and
 * CalibrateTimer and ReadTimeStamp run it first when nothing has yet.
 */
void DetectCpuFeatures();

/** Executes one SSE instruction; sets CpuSseUsable to 1 when it ran, else leaves it 0. */
void ProbeSse();

/**
 * Measures TscTicksPerMs against the performance counter (101 passes, the mean of the five largest results).
 * Without a time-stamp counter it takes the performance counter's counts per millisecond instead; without a
 * performance counter it leaves TscTicksPerMs as it is. Calling it again replaces the value by a new measurement.
 * Cost: about 101 x 105 microseconds.
 */
void CalibrateTimer();

/** The current time stamp: the time-stamp counter, or the performance counter on a processor without one. */
u64 ReadTimeStamp();

/** Sets every CCpuInfo global back to 0. For tests. */
void ResetCpuInfo();
