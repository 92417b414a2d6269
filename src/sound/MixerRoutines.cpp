/*
 * Mixes 16-bit mono samples and at most one stereo source into interleaved left/right frames, with
 * every input taken from the global MixParameters. A template makes one SSE2 routine per mono
 * count, with or without stereo, so the source count is fixed at compile time; a scalar routine
 * reads the count at run time instead. MixerRoutineSetFor turns a setting and the processor flags
 * into a set number, and SetMixerRoutines copies that set into MixRoutineTable. The caller fills
 * the block first and then calls a table entry; the routines leave the block unchanged, so it must
 * be filled again for the next stretch.
 */
#include "sound/MixerRoutines.h"

#include "base/CpuInfo.h"

#include <array>
#include <cstring>
#include <emmintrin.h>
#include <utility>

CMixParameters MixParameters;
MixRoutine MixRoutineTable[MixRoutineCount] = {};

namespace
{
/** The high half of each 16 x 16 product: truncated (set 1) or rounded to nearest (set 2). Eight words. */
template <bool Rounded>
inline __m128i MulHigh(__m128i x, __m128i factor)
{
	if constexpr (!Rounded)
	{
		return _mm_mulhi_epi16(x, factor);
	}
	else
	{
		const __m128i low = _mm_mullo_epi16(x, factor);
		const __m128i high = _mm_mulhi_epi16(x, factor);
		// Adding half of 65536 before the shift gives the rounding. With x = 1000 and factor = 100
		// the product is 100000: truncation gives 1, while (100000 + 32768) >> 16 gives 2.
		const __m128i half = _mm_set1_epi32(0x8000);
		// (x * f + 0x8000) >> 16 stays within 16 bits for all 16-bit x and f, so packing never saturates.
		const __m128i first = _mm_srai_epi32(_mm_add_epi32(_mm_unpacklo_epi16(low, high), half), 16);
		const __m128i second = _mm_srai_epi32(_mm_add_epi32(_mm_unpackhi_epi16(low, high), half), 16);
		return _mm_packs_epi32(first, second);
	}
}

/** One step of four frames: mono samples at @p mono[j], the stereo frames at @p stereo, written to @p out. */
template <int K, bool Stereo, bool Rounded>
inline void MixGroup(const i16* const* mono, const i16* stereo, i16* out)
{
	__m128i left = _mm_setzero_si128();
	__m128i right = _mm_setzero_si128();
	for (int j = 0; j < K; ++j)
	{
		// Loads four samples into the low half; the upper half is zero and is dropped by the
		// interleaving below. The factors are stored four times over so that one load matches the
		// four samples.
		const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mono[j]));
		const __m128i lf = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(MixParameters.leftFactors[j]));
		const __m128i rf = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(MixParameters.rightFactors[j]));
		left = _mm_add_epi16(left, MulHigh<Rounded>(x, lf));
		right = _mm_add_epi16(right, MulHigh<Rounded>(x, rf));
	}
	__m128i mix = _mm_unpacklo_epi16(left, right);
	if constexpr (Stereo)
	{
		const __m128i factor4 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(MixParameters.stereoFactor));
		// Repeats left, right, left, right to fill eight words, the same order as the interleaved
		// samples of four stereo frames.
		const __m128i factor = _mm_unpacklo_epi64(factor4, factor4);
		const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stereo));
		mix = _mm_add_epi16(mix, MulHigh<Rounded>(s, factor));
	}
	// Unity is 32767, so taking the high half of a product also halves the sample; the doubling
	// restores the level. At unity a sample of 10000 gives 4999, then 9998 in set 1, and 5000,
	// then 10000 in set 2.
	_mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_slli_epi16(mix, 1));
}

template <int K, bool Stereo, bool Rounded>
void MixSseRoutine()
{
	const i32 n = MixParameters.frameCount;
	if (n <= 0)
	{
		return;
	}
	// An array of length zero is not allowed, so the routines without mono sources keep one unused
	// entry.
	const i16* mono[K > 0 ? K : 1];
	for (int j = 0; j < K; ++j)
	{
		mono[j] = MixParameters.monoSources[j];
	}
	const i16* stereo = MixParameters.stereoSource;
	i16* out = MixParameters.destination;
	const i32 groups = n / 4;
	for (i32 g = 0; g < groups; ++g)
	{
		MixGroup<K, Stereo, Rounded>(mono, stereo, out);
		for (int j = 0; j < K; ++j)
		{
			mono[j] += 4;
		}
		if constexpr (Stereo)
		{
			stereo += 8;
		}
		out += 8;
	}
	// One to three frames are left here.
	const i32 rest = n - groups * 4;
	if (rest == 0)
	{
		return;
	}
	// The last frames: a step over copies padded with zeros, so nothing is read or written past the counts.
	i16 monoTail[K > 0 ? K : 1][4] = {};
	const i16* monoTailAt[K > 0 ? K : 1];
	for (int j = 0; j < K; ++j)
	{
		std::memcpy(monoTail[j], mono[j], static_cast<std::size_t>(rest) * 2);
		monoTailAt[j] = monoTail[j];
	}
	i16 stereoTail[8] = {};
	if constexpr (Stereo)
	{
		std::memcpy(stereoTail, stereo, static_cast<std::size_t>(rest) * 4);
	}
	i16 outTail[8];
	// The step writes four full frames, so it goes to a local buffer from which just the remaining
	// frames are copied: 4 bytes for each.
	MixGroup<K, Stereo, Rounded>(monoTailAt, stereoTail, outTail);
	std::memcpy(out, outTail, static_cast<std::size_t>(rest) * 4);
}

template <bool Rounded, std::size_t... I>
constexpr std::array<MixRoutine, MixRoutineCount> MakeSet(std::index_sequence<I...>)
{
	// The order must match the index the mixer computes: K mono sources at entry K, the same with
	// stereo at 33 + K.
	return {MixSseRoutine<static_cast<int>(I), false, Rounded>...,
			MixSseRoutine<static_cast<int>(I), true, Rounded>...};
}

constexpr auto RoutineSet1 = MakeSet<false>(std::make_index_sequence<MixStereoIndex>());
constexpr auto RoutineSet2 = MakeSet<true>(std::make_index_sequence<MixStereoIndex>());
} // namespace

void MixScalarRoutine()
{
	const CMixParameters& p = MixParameters;
	// The count is clamped to the size of the source and factor arrays before it is used as an
	// index.
	const i32 count = p.monoCount < 0 ? 0 : (p.monoCount > MaxMixSources ? MaxMixSources : p.monoCount);
	for (i32 i = 0; i < p.frameCount; ++i)
	{
		// 32-bit sums that wrap as the processor's do (33 full-scale products exceed the signed range).
		u32 left = 0;
		u32 right = 0;
		for (i32 j = 0; j < count; ++j)
		{
			const i32 x = p.monoSources[j][i];
			left += static_cast<u32>(x * p.leftFactors[j][0]);
			right += static_cast<u32>(x * p.rightFactors[j][0]);
		}
		i32 shift = 16;
		if (p.stereoSource)
		{
			left += static_cast<u32>(p.stereoSource[2 * i] * p.stereoFactor[0]);
			right += static_cast<u32>(p.stereoSource[2 * i + 1] * p.stereoFactor[0]);
			shift = 15;
		}
		// The cast keeps the low 16 bits, so a result beyond the range wraps instead of clipping:
		// 40000 becomes -25536.
		p.destination[2 * i] = static_cast<i16>(static_cast<i32>(left) >> shift);
		p.destination[2 * i + 1] = static_cast<i16>(static_cast<i32>(right) >> shift);
	}
}

MixRoutine GetMixerRoutine(i32 set, i32 index)
{
	if (index < 0 || index >= MixRoutineCount)
	{
		return nullptr;
	}
	if (set == 1)
	{
		return RoutineSet1[static_cast<std::size_t>(index)];
	}
	if (set == 2)
	{
		return RoutineSet2[static_cast<std::size_t>(index)];
	}
	// The scalar routine fits every valid index because it reads monoCount and stereoSource
	// itself.
	return set == 0 ? MixScalarRoutine : nullptr;
}

void SetMixerRoutines(i32 type)
{
	if (type < 0 || type > 2)
	{
		return;
	}
	for (i32 i = 0; i < MixRoutineCount; ++i)
	{
		MixRoutineTable[i] = GetMixerRoutine(type, i);
	}
}

i32 MixerRoutineSetFor(u32 mixerType)
{
	if (mixerType == 1)
	{
		return 0;
	}
	if (mixerType == 2)
	{
		return CpuHasMmx ? 1 : 0;
	}
	if (CpuHas3DNow)
	{
		return 2;
	}
	return CpuHasMmx ? 1 : 0;
}
