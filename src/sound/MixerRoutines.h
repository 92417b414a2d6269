/** @file
 * The software mixer's routines: one routine per number of mono sources (0 to 32), with and without the one stereo
 * source (the music), in a table of 66 entries. The mixer fills `MixParameters` and calls the routine for exactly
 * the sources of a chunk, so no routine loops over channels per frame.
 *
 * Three routine sets fill the table:
 * - set 1: per side 2 x sum((sample x factor) >> 16), each product truncated toward minus infinity, sums and the
 *   doubling wrapping in 16 bits (no saturation);
 * - set 2: the same with each product rounded to nearest, (sample x factor + 0x8000) >> 16;
 * - `MixScalarRoutine` (type 0): one routine for all 66 entries that keeps the full products and shifts once at the
 *   end, by 15 with the stereo source and by 16 without it.
 * Sets 1 and 2 work on four frames per step with SSE2; a frame count that is not a multiple of 4 is finished with a
 * last, zero-padded step, so every count works (the mixer always asks for multiples of 4).
 *
 * Threading: the mixer thread only, under the sound semaphore (the block is one global instance).
 */
#pragma once

#include "platform/Types.h"

/** Most mono sources a routine mixes. */
constexpr i32 MaxMixSources = 32;
/** Entries of the routine table: 0..32 mono sources, plus 33 when the stereo source takes part. */
constexpr i32 MixRoutineCount = 66;
/** Table index offset of the routines that mix the stereo source too. */
constexpr i32 MixStereoIndex = 33;

/** What a routine reads; the mixer fills it before each call. Factors are signed, 32767 is unity. */
struct CMixParameters
{
	i32 frameCount = 0;                               ///< frames to write
	i16* destination = nullptr;                       ///< frameCount frames of left, right
	i32 monoCount = 0;                                ///< mono sources (read by MixScalarRoutine only)
	alignas(16) i16 stereoFactor[4]{};                ///< left, right, left, right factor of the stereo source
	const i16* stereoSource = nullptr;                ///< the stereo source's next frame, or null
	const i16* monoSources[MaxMixSources]{};          ///< each mono source's next sample
	alignas(16) i16 rightFactors[MaxMixSources][4]{}; ///< each mono source's right factor, four copies
	alignas(16) i16 leftFactors[MaxMixSources][4]{};  ///< each mono source's left factor, four copies
};

/** The one parameter block. */
extern CMixParameters MixParameters;

typedef void (*MixRoutine)();

/** The routine table; null until SetMixerRoutines fills it (the mixer then mixes with MixScalarRoutine). */
extern MixRoutine MixRoutineTable[MixRoutineCount];

/** Fills the table: type 1 routine set 1, type 2 routine set 2, type 0 MixScalarRoutine everywhere; other types
 * leave the table as it is. */
void SetMixerRoutines(i32 type);

/** The routine set for the registry's `MixerType` and the processor: 0 or 3 (and any value above 3, which would
 * otherwise leave the table unfilled) set 2 with 3DNow!, else set 1 with MMX, else type 0; 1 type 0; 2 set 1 with
 * MMX, else type 0. */
i32 MixerRoutineSetFor(u32 mixerType);

/** The portable routine: any frame count (nothing when it is 0 or less), MixParameters.monoCount sources. */
void MixScalarRoutine();

/** Routine @p index (0..65) of set 1 or 2, whatever the table holds; for tests and benchmarks. */
MixRoutine GetMixerRoutine(i32 set, i32 index);
