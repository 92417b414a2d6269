// The mixing routines: hand-computed samples of the three sets, and the SSE routines of sets 1 and 2 bit-identical
// to the per-sample rule for every table index and frame count.
#include "sound/MixerRoutines.h"

#include "base/CpuInfo.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace
{
/** Sources and destination for one routine call, and the block filled from them. */
struct CMixCase
{
	std::vector<std::vector<i16>> mono;
	std::vector<i16> stereo;
	std::vector<i16> out;
	i16 left[MaxMixSources] = {};
	i16 right[MaxMixSources] = {};
	i16 stereoLeft = 0;
	i16 stereoRight = 0;

	void Fill(i32 frames)
	{
		out.assign(static_cast<std::size_t>(frames) * 2, 0x5A5A);
		CMixParameters& p = MixParameters;
		p = CMixParameters{};
		p.frameCount = frames;
		p.destination = out.data();
		p.monoCount = static_cast<i32>(mono.size());
		for (std::size_t j = 0; j < mono.size(); ++j)
		{
			p.monoSources[j] = mono[j].data();
			for (int k = 0; k < 4; ++k)
			{
				p.leftFactors[j][k] = left[j];
				p.rightFactors[j][k] = right[j];
			}
		}
		p.stereoSource = stereo.empty() ? nullptr : stereo.data();
		p.stereoFactor[0] = p.stereoFactor[2] = stereoLeft;
		p.stereoFactor[1] = p.stereoFactor[3] = stereoRight;
	}
	i32 Index() const { return static_cast<i32>(mono.size()) + (stereo.empty() ? 0 : MixStereoIndex); }
};

/** Set 1 or 2 one sample at a time: per side 2 x sum of the high halves of the products, wrapping in 16 bits. */
std::vector<i16> ReferenceMix(const CMixCase& c, i32 frames, bool rounded)
{
	auto high = [rounded](i32 x, i32 f) { return static_cast<i16>((x * f + (rounded ? 0x8000 : 0)) >> 16); };
	std::vector<i16> out(static_cast<std::size_t>(frames) * 2);
	for (i32 i = 0; i < frames; ++i)
	{
		i16 l = 0;
		i16 r = 0;
		for (std::size_t j = 0; j < c.mono.size(); ++j)
		{
			l = static_cast<i16>(l + high(c.mono[j][i], c.left[j]));
			r = static_cast<i16>(r + high(c.mono[j][i], c.right[j]));
		}
		if (!c.stereo.empty())
		{
			l = static_cast<i16>(l + high(c.stereo[2 * i], c.stereoLeft));
			r = static_cast<i16>(r + high(c.stereo[2 * i + 1], c.stereoRight));
		}
		out[2 * i] = static_cast<i16>(l * 2);
		out[2 * i + 1] = static_cast<i16>(r * 2);
	}
	return out;
}

/** The first frame written by routine @p index of @p set for @p c, over four frames. */
std::pair<i16, i16> FirstFrame(CMixCase c, i32 set)
{
	c.Fill(4);
	GetMixerRoutine(set, c.Index())();
	return {c.out[0], c.out[1]};
}

CMixCase Constant(std::vector<i16> monoValues, i16 factor, std::vector<i16> stereoFrame = {})
{
	CMixCase c;
	for (std::size_t j = 0; j < monoValues.size(); ++j)
	{
		c.mono.emplace_back(4, monoValues[j]);
		c.left[j] = c.right[j] = factor;
	}
	for (int k = 0; k < 4 && !stereoFrame.empty(); ++k)
	{
		c.stereo.insert(c.stereo.end(), stereoFrame.begin(), stereoFrame.end());
	}
	c.stereoLeft = c.stereoRight = factor;
	return c;
}
} // namespace

TEST(MixerRoutinesTest, HandComputedFramesOfTheThreeSets)
{
	struct Row
	{
		const char* what;
		CMixCase c;
		std::pair<i16, i16> set1, set2, scalar;
	};
	const Row rows[] = {
		// (1000 x 32767) >> 16 = 499 doubled; rounded 500 doubled; the portable routine keeps (1000 x 32767) >> 15.
		{"music alone", Constant({}, 32767, {1000, -1000}), {998, -1000}, {1000, -1000}, {999, -1000}},
		// -1 x 32767 >> 16 is -1 (toward minus infinity), doubled -2; rounded 0; the portable routine >> 16: -1.
		{"one quiet mono sample", Constant({-1}, 32767), {-2, -2}, {0, 0}, {-1, -1}},
		// 16383 + 16383 = 32766, doubled 65532, which wraps to -4 in both fast sets; the portable sum 2 x 32767 x
		// 32767 >> 16 = 32766.
		{"two loud samples wrap", Constant({32767, 32767}, 32767), {-4, -4}, {-4, -4}, {32766, 32766}},
		{"silence", Constant({}, 32767), {0, 0}, {0, 0}, {0, 0}},
	};
	for (const Row& row : rows)
	{
		EXPECT_EQ(FirstFrame(row.c, 1), row.set1) << row.what;
		EXPECT_EQ(FirstFrame(row.c, 2), row.set2) << row.what;
		EXPECT_EQ(FirstFrame(row.c, 0), row.scalar) << row.what;
	}
}

TEST(MixerRoutinesTest, VolumeAndBalanceScaleEachSide)
{
	// One sample of 20000 at full left and half right, with music (8000, -8000) at half level.
	CMixCase c = Constant({20000}, 0);
	c.left[0] = 32767;
	c.right[0] = 16384;
	c.stereo = {8000, -8000, 8000, -8000, 8000, -8000, 8000, -8000};
	c.stereoLeft = c.stereoRight = 16384;
	// Set 1: left (20000 x 32767) >> 16 = 9999, music (8000 x 16384) >> 16 = 2000: 2 x 11999 = 23998; right
	// (20000 x 16384) >> 16 = 5000, music -2000: 2 x 3000 = 6000.
	EXPECT_EQ(FirstFrame(c, 1), (std::pair<i16, i16>{23998, 6000}));
	// The portable routine: (8000 x 16384 + 20000 x 32767) >> 15 = 23999; (-8000 x 16384 + 20000 x 16384) >> 15
	// = 6000.
	EXPECT_EQ(FirstFrame(c, 0), (std::pair<i16, i16>{23999, 6000}));
}

TEST(MixerRoutinesTest, FastSetsMatchThePerSampleRuleForEveryIndexAndCount)
{
	std::mt19937 random(12345);
	std::uniform_int_distribution<int> value(-32768, 32767);
	for (i32 set : {1, 2})
	{
		for (i32 index = 0; index < MixRoutineCount; ++index)
		{
			const i32 monoCount = index % MixStereoIndex;
			const bool stereo = index >= MixStereoIndex;
			// Multiples of 4 as the mixer asks, and the counts whose last step is padded.
			for (i32 frames : {4, 64, 7, 1})
			{
				CMixCase c;
				for (i32 j = 0; j < monoCount; ++j)
				{
					c.mono.emplace_back(static_cast<std::size_t>(frames));
					for (i16& s : c.mono.back())
						s = static_cast<i16>(value(random));
					c.left[j] = static_cast<i16>(value(random));
					c.right[j] = static_cast<i16>(value(random));
				}
				if (stereo)
				{
					c.stereo.resize(static_cast<std::size_t>(frames) * 2);
					for (i16& s : c.stereo)
						s = static_cast<i16>(value(random));
					c.stereoLeft = static_cast<i16>(value(random));
					c.stereoRight = static_cast<i16>(value(random));
				}
				c.Fill(frames);
				GetMixerRoutine(set, index)();
				ASSERT_EQ(c.out, ReferenceMix(c, frames, set == 2))
					<< "set " << set << " index " << index << " frames " << frames;
			}
		}
	}
}

TEST(MixerRoutinesTest, TableChoiceAndUnknownTypes)
{
	SetMixerRoutines(0);
	for (MixRoutine routine : MixRoutineTable)
		EXPECT_EQ(routine, MixScalarRoutine);
	SetMixerRoutines(7);
	EXPECT_EQ(MixRoutineTable[65], MixScalarRoutine) << "an unknown type leaves the table as it was";
	SetMixerRoutines(1);
	EXPECT_EQ(MixRoutineTable[5], GetMixerRoutine(1, 5));

	const u32 mmx = CpuHasMmx;
	const u32 amd = CpuHas3DNow;
	struct Row
	{
		u32 mmx, amd, mixerType;
		i32 set;
	};
	const Row rows[] = {
		{1, 0, 0, 1},
		{1, 1, 0, 2},
		{1, 1, 3, 2},
		{0, 0, 0, 0},
		{1, 1, 1, 0},
		{1, 1, 2, 1},
		{0, 0, 2, 0},
		// A type above 3 would leave the table empty: it counts as the default.
		{1, 0, 9, 1},
		{1, 1, 4, 2},
	};
	for (const Row& row : rows)
	{
		CpuHasMmx = row.mmx;
		CpuHas3DNow = row.amd;
		EXPECT_EQ(MixerRoutineSetFor(row.mixerType), row.set) << row.mixerType << " " << row.mmx << row.amd;
	}
	CpuHasMmx = mmx;
	CpuHas3DNow = amd;
}
