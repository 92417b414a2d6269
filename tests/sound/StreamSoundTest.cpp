// Streamed music: MP2 files made with FFmpeg's encoder pulled block by block, in the output format or converted, and
// the music started by the update and played out through the mixer.
#include "sound/StreamSound.h"

#include "base/FileSystemFixture.h"
#include "platform/VideoClip.h"
#include "sound/MixerRoutines.h"
#include "sound/SoundMixer.h"
#include "sound/SoundOutput.h"
#include "sound/SoundUpdate.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

namespace
{
/** What a stream delivered: every block's frame count and all frames. */
struct CPulled
{
	std::vector<u32> blockFrames;
	std::vector<i16> frames;
};

CPulled PullAll(CStreamSound* stream)
{
	CPulled out;
	u32 position = 5;
	do
	{
		out.blockFrames.push_back(stream->frameCount);
		const i16* at = stream->SampleAt(0);
		out.frames.insert(out.frames.end(), at, at + 2 * stream->frameCount);
	} while (stream->Rewind(&position));
	EXPECT_EQ(position, 0u);
	return out;
}

/** The largest left and right value in the middle half of the frames. */
std::pair<i32, i32> Peaks(const std::vector<i16>& frames)
{
	std::pair<i32, i32> peak{0, 0};
	const std::size_t count = frames.size() / 2;
	for (std::size_t i = count / 4; i < count * 3 / 4; ++i)
	{
		peak.first = std::max<i32>(peak.first, frames[2 * i]);
		peak.second = std::max<i32>(peak.second, frames[2 * i + 1]);
	}
	return peak;
}

class StreamSoundTest : public CFileSystemFixture
{
protected:
	void TearDown() override
	{
		for (i32 i = SoundChannelCount - 1; i >= 0; --i)
			EndChannel(i);
		SoundOutputRate = 0;
		SoundRunning = 0;
		PendingMusicName = "";
		MusicStartRequest = MusicStopRequest = MusicStopAtOnce = MusicRepeat = MusicStarted = 0;
		CFileSystemFixture::TearDown();
	}
	std::string Music(const std::string& name, const CMusicSpec& spec)
	{
		const std::string path = folder.File(name);
		EXPECT_TRUE(WriteMusicClip(path, spec)) << name;
		return path;
	}
};
} // namespace

TEST_F(StreamSoundTest, BlocksInTheOutputFormatOrConvertedToIt)
{
	struct Row
	{
		const char* what;
		CMusicSpec spec;
		u32 outputRate;
		i32 conversion;
		u32 bufferBytes;
		u32 fullBlockFrames;
		double lengthRatio;
	};
	CMusicSpec stereo44;
	CMusicSpec stereo22;
	stereo22.rate = 22050;
	stereo22.frames = 22050;
	stereo22.systemStream = true;
	CMusicSpec mono22 = stereo22;
	mono22.channels = 1;
	mono22.systemStream = false;
	const Row rows[] = {
		// 32768 bytes of 16-bit stereo: 8192 frames, no conversion.
		{"stereo at the output rate", stereo44, 44100, 0, 32768, 8192, 1.0},
		// 22050 Hz stereo to 44100 Hz: a buffer of 65536 bytes, a full block gives 16384 frames.
		{"stereo in a system stream at half the rate", stereo22, 44100, 1, 65536, 16384, 2.0},
		// Mono at half the rate: twice the rate-scaled size; 16384 mono frames give 32768.
		{"mono at half the rate", mono22, 44100, 1, 131072, 32768, 2.0},
	};
	for (const Row& row : rows)
	{
		SoundOutputRate = row.outputRate;
		CStreamSound* stream = CreateStreamSound(Music("music.mp2", row.spec).c_str());
		EXPECT_EQ(stream->streamed, 1);
		EXPECT_EQ(stream->loaded, 0);
		ASSERT_EQ(stream->Load(), 1) << row.what;
		EXPECT_EQ(stream->Load(), 0) << "already open: nothing changes";
		EXPECT_EQ(stream->conversion, row.conversion) << row.what;
		EXPECT_EQ(stream->blockBufferSize, row.bufferBytes) << row.what;
		EXPECT_EQ(stream->frameCount, row.fullBlockFrames) << row.what;
		const CPulled pulled = PullAll(stream);
		for (u32 frames : pulled.blockFrames)
			EXPECT_EQ(frames % 4, 0u) << row.what << ": whole groups of four frames";
		EXPECT_EQ(stream->frameCount, 0u) << "the end leaves no frames";
		EXPECT_EQ(stream->loaded, 0) << "and closes the stream";
		u32 position = 9;
		EXPECT_EQ(stream->Rewind(&position), 0);
		// The length follows the rate (the coder adds up to a few of its 1152-frame blocks).
		const double expected = static_cast<double>(row.spec.frames) * row.lengthRatio;
		const double got = static_cast<double>(pulled.frames.size() / 2);
		EXPECT_GE(got, expected - 1152 * row.lengthRatio) << row.what;
		EXPECT_LE(got, expected + 3 * 1152 * row.lengthRatio) << row.what;
		// A 100 Hz sine of 10000 on the left comes out near its height; the right side is inverted, or for a mono
		// file the same as the left.
		const auto [left, right] = Peaks(pulled.frames);
		EXPECT_NEAR(left, 10000, 800) << row.what;
		EXPECT_NEAR(right, 10000, 800) << row.what;
		const std::size_t middle = pulled.frames.size() / 4 & ~std::size_t{1};
		if (row.spec.channels == 2)
			EXPECT_NEAR(pulled.frames[middle], -pulled.frames[middle + 1], 400) << row.what;
		else
			EXPECT_EQ(pulled.frames[middle], pulled.frames[middle + 1]) << row.what;
		EXPECT_EQ(stream->Release(), 0);
	}
}

TEST_F(StreamSoundTest, FilesThatAreNoMusicDoNotOpen)
{
	SoundOutputRate = 44100;
	folder.Write("noise.mp2", std::vector<u8>(5000, 0x5A));
	for (const std::string& path : {folder.File("noise.mp2"), folder.File("absent.mp2")})
	{
		CStreamSound* stream = CreateStreamSound(path.c_str());
		EXPECT_EQ(stream->Load(), 0) << path;
		EXPECT_EQ(stream->loaded, 0);
		stream->Release();
	}
}

TEST_F(StreamSoundTest, UpdateStartsTheRequestedMusicAndTheMixerPlaysItOut)
{
	CMusicSpec spec;
	spec.rate = 22050;
	spec.frames = 30000;
	std::filesystem::create_directories(DataRoot() + "/Music");
	ASSERT_TRUE(WriteMusicClip(DataFile("Music\\Song.mp2"), spec));
	BuildDefault();
	SoundOutputRate = 22050;
	SoundChannelLimit = 8;
	SetMixerRoutines(1);
	EXPECT_EQ(PlayMusicFile("Music\\Song.mp2"), 0) << "sound does not run";
	SoundRunning = 1;
	EXPECT_EQ(PlayMusicFile("Music\\Absent.mp2"), 0);
	MusicVolume = 102;
	ASSERT_EQ(PlayMusicFile("Music\\Song.mp2"), 1);
	UpdateSound();
	ASSERT_EQ(SoundChannelCount, 1);
	EXPECT_EQ(MusicStarted, 1);
	EXPECT_EQ(MusicLevel, 51);
	CWaveSound* music = SoundChannels[0].source;
	EXPECT_EQ(music->streamed, 1);
	EXPECT_EQ(music->refCount, 1) << "the channel holds the only reference";

	BalanceChannelVolumes();
	EXPECT_EQ(SoundChannels[0].effectiveLeft, 51 * 32767 / 255);
	std::vector<i16> region(2 * 4096);
	i32 regions = 0;
	i32 loudest = 0;
	while (SoundChannelCount > 0 && regions < 20)
	{
		MixRegion(region.data(), 4096);
		for (i16 value : region)
			loudest = std::max<i32>(loudest, value);
		RetireEndedChannels(4096);
		++regions;
	}
	EXPECT_EQ(SoundChannelCount, 0) << "the end of the file ends the channel";
	EXPECT_LE(regions, 9);
	// 10000 x 6552 / 65536, doubled: about 2000 at the music's level.
	EXPECT_NEAR(loudest, 2000, 250);
}
