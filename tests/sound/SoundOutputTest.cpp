// The sound output: the channel table's rules, the volume balance, the mixing cycle over a fake ring and over SDL's
// disk driver byte for byte, the update's loops and music fade, and the start-up settings.
#include "sound/SoundOutput.h"

#include "base/TempFolder.h"
#include "platform/Registry.h"
#include "platform/Sound.h"
#include "sound/MixerRoutines.h"
#include "sound/SoundMixer.h"
#include "sound/SoundUpdate.h"
#include "sound/SoundWorld.h"
#include "sound/WavePack.h"
#include "sound/WaveSound.h"
#include "world/SoundPack.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

namespace
{
/** A sample made in memory; counts its rewinds. */
class CTestSample : public CWaveSound
{
public:
	// A non-zero failLoad makes every Load fail, which lets a test check how a refused sample
	// leaves the channel table.
	explicit CTestSample(std::vector<i16> frames, i32 failLoad = 0) : frames(std::move(frames)), failLoad(failLoad) {}
	int Load() override
	{
		if (failLoad)
			return 0;
		// The old block is freed first, so loading twice does not leak. The two extra bytes keep
		// the request above zero even for an empty frame list.
		FreeMemory(data);
		data = static_cast<u8*>(AllocZeroed(frames.size() * 2 + 2));
		std::memcpy(data, frames.data(), frames.size() * 2);
		frameCount = static_cast<u32>(frames.size());
		byteCount = frameCount * 2;
		loaded = 1;
		return 1;
	}
	int Rewind(u32* position) override
	{
		// Counts first and then lets the base class set the position back, so a test can tell how
		// often a loop wrapped without changing how it plays.
		++rewinds;
		return CWaveSound::Rewind(position);
	}
	std::vector<i16> frames;
	i32 failLoad;
	i32 rewinds = 0;
};

/** A ring whose cursors the test sets; locks point straight into it. */
class CFakeRing : public CSoundBuffer
{
public:
	// The 0xEE fill differs from silence, so a frame that reads back as zero was really written by
	// the mixer.
	explicit CFakeRing(u32 size) : bytes(size, 0xEE) {}
	i32 GetCurrentPosition(u32* p, u32* w) override
	{
		*p = play;
		*w = write;
		return DS_OK;
	}
	i32 Lock(u32 offset, u32 n, void** first, u32* firstBytes, void** second, u32* secondBytes) override
	{
		// The call is recorded before the result is checked, so a refused lock counts too.
		++locks;
		lockedAt = offset;
		lockedBytes = n;
		if (lockResult != DS_OK)
			return lockResult;
		// Splits a stretch that runs over the end, as a real ring does. With 1000 bytes, offset
		// 900 and n 300, the head is 100 bytes at 900 and the second part is 200 bytes at the
		// start. Without a wrap the second pointer is null and its size 0.
		const u32 head = std::min<u32>(n, static_cast<u32>(bytes.size()) - offset);
		*first = bytes.data() + offset;
		*firstBytes = head;
		*second = n > head ? bytes.data() : nullptr;
		*secondBytes = n - head;
		return DS_OK;
	}
	i32 Unlock(void*, u32, void*, u32) override { return DS_OK; }
	i32 Play(u32) override { return DS_OK; }
	i32 Stop() override { return DS_OK; }
	i32 Restore() override
	{
		// Restoring also clears the lock failure, so the next cycle can lock again.
		++restores;
		lockResult = DS_OK;
		return DS_OK;
	}
	i32 GetStatus(u32* status) override
	{
		*status = DSBSTATUS_PLAYING;
		return DS_OK;
	}
	/** Frame @p index (left, right) counted from byte @p from. */
	std::pair<i16, i16> Frame(u32 from, u32 index) const
	{
		i16 pair[2];
		std::memcpy(pair, bytes.data() + from + 4 * index, 4);
		return {pair[0], pair[1]};
	}

	std::vector<u8> bytes;
	u32 play = 0;
	u32 write = 0;
	i32 lockResult = DS_OK;
	i32 locks = 0;
	i32 restores = 0;
	u32 lockedAt = 0;
	u32 lockedBytes = 0;
};

// Sets up a 22050 Hz mixer without a device and owns the samples of each test. A channel holds its
// own reference beside the fixture's, so a sample stays readable after its channel has dropped it.
class SoundOutputTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SoundOutputRate = 22050;
		SetSoftwareMixerSizes(22050 * 4);
		SetMixerRoutines(1);
		SoundChannelLimit = 32;
		MusicLevel = 51;
		MusicVolume = 102;
	}
	void TearDown() override
	{
		// Counts down so that the indices still to be ended stay valid while the table shrinks.
		// The channels go before the samples because they still refer to them.
		for (i32 i = SoundChannelCount - 1; i >= 0; --i)
			EndChannel(i);
		for (CTestSample* sample : samples)
			sample->Release();
		// The fake rings are locals of the test bodies and no longer exist here, so the pointer is
		// only cleared and not deleted.
		SoundLoopingBuffer = nullptr;
		SoundOutputRate = 0;
		SoundRunning = 0;
		// The update test replaces this pass with its own and then with null; later tests need the
		// real one back.
		SoundWorldPass = PlayWorldSounds;
		MusicStopRequest = MusicStopAtOnce = MusicStartRequest = MusicRepeat = 0;
		PendingMusicName = "";
		SetMixerRoutines(0);
	}
	// The fixture keeps the reference the sample is created with and gives it back in TearDown, so
	// tests must not release what they get from here.
	CTestSample* Sample(std::vector<i16> frames, i32 failLoad = 0)
	{
		samples.push_back(new CTestSample(std::move(frames), failLoad));
		return samples.back();
	}
	CTestSample* Constant(u32 frames, i16 value) { return Sample(std::vector<i16>(frames, value)); }

	std::vector<CTestSample*> samples;
};
} // namespace

TEST_F(SoundOutputTest, FullTableTakesOverOnlyAQuieterSampleChannel)
{
	// Four places: the music at volume 1 and three samples at 64. The music is the quietest
	// channel, so only its streamed mark can keep it from being replaced.
	SoundChannelLimit = 4;
	CTestSample* music = Constant(100, 0);
	music->streamed = 1;
	ASSERT_EQ(PlaySample(0, music, 1, 1, 1), 1);
	for (i32 i = 0; i < 3; ++i)
		ASSERT_EQ(PlaySample(0, Constant(100, 1), 64, 64, 0), 1);
	ASSERT_EQ(SoundChannelCount, 4);
	// The newcomer must be louder by more than 5 on both sides: 69 against 64 is refused, 70 is
	// accepted further down. 100 and 60 fails because the right side is below 64.
	EXPECT_EQ(PlaySample(0, Constant(100, 2), 69, 69, 0), 0) << "louder by 5 only";
	EXPECT_EQ(PlaySample(0, Constant(100, 2), 100, 60, 0), 0) << "louder on one side only";
	CTestSample* loud = Constant(100, 3);
	// Taken before the call, since the slot is overwritten. The object outlives its channel
	// through the fixture's reference.
	CWaveSound* replaced = SoundChannels[3].source;
	EXPECT_EQ(PlaySample(0, loud, 70, 70, 0), 1);
	EXPECT_EQ(SoundChannels[3].source, loud) << "the last quieter channel";
	EXPECT_EQ(replaced->playCount, 0);
	EXPECT_EQ(replaced->data, nullptr) << "the dropped source was unloaded";
	EXPECT_EQ(SoundChannels[0].source, music) << "the music is never taken over";
	EXPECT_EQ(SoundChannelCount, 4);

	// Refusals leave the table as it was.
	EXPECT_EQ(PlaySample(0, nullptr, 100, 100, 0), 0);
	// The raised limit leaves a place free, so the refusal that follows can only come from the
	// failed load and not from a full table.
	SoundChannelLimit = 5;
	EXPECT_EQ(PlaySample(0, Sample({1}, 1), 100, 100, 0), 0);
	EXPECT_EQ(SoundChannelCount, 4);
	EXPECT_EQ(SoundChannels[4].source, nullptr);
}

TEST_F(SoundOutputTest, OwnedLoopIsRenewedNotDoubled)
{
	CTestSample* loop = Constant(100, 1);
	EXPECT_EQ(PlayOwnedLoop(0x1234, loop, 10, 20), 1);
	// Cleared by hand, so the 1 expected below must come from the second call. That call finds the
	// channel by owner and sample, and changes its volumes without raising the play count or
	// taking another reference.
	SoundChannels[0].touched = 0;
	EXPECT_EQ(PlayOwnedLoop(0x1234, loop, 30, 40), 1);
	ASSERT_EQ(SoundChannelCount, 1);
	EXPECT_EQ(SoundChannels[0].leftVolume, 30);
	EXPECT_EQ(SoundChannels[0].rightVolume, 40);
	EXPECT_EQ(SoundChannels[0].touched, 1);
	EXPECT_EQ(SoundChannels[0].mode, 1);
	EXPECT_EQ(loop->playCount, 1);
	EXPECT_EQ(loop->refCount, 2);
}

TEST_F(SoundOutputTest, BalanceKeepsTheSumWithinTheMusicsRoom)
{
	struct Row
	{
		i32 channels, volume;
		bool music;
		i32 effective, musicEffective;
	};
	// A sum within 255 leaves the factor at 255, so 128 gives 32640. Above that the factor
	// shrinks: twelve channels at 64 sum to 768, and the division is rounded down before it is
	// multiplied.
	const Row rows[] = {
		{1, 128, false, 32640, 0},     // sums within 255: volume x 255
		{12, 64, false, 2304, 0},      // (32767 - 6553) / (768 - 51) = 36; 64 x 36
		{3, 85, true, 85 * 255, 6553}, // 255 + 51 on a side is more than 255: balanced
	};
	for (const Row& row : rows)
	{
		for (i32 i = SoundChannelCount - 1; i >= 0; --i)
			EndChannel(i);
		if (row.music)
		{
			// The music is started at volumes 0 and 0 and still comes out at 6553, so its share
			// does not depend on the volumes passed here. Played first, it takes channel 0.
			CTestSample* music = Constant(100, 0);
			music->streamed = 1;
			PlaySample(0, music, 0, 0, 1);
		}
		for (i32 i = 0; i < row.channels; ++i)
			PlaySample(0, Constant(100, 1), row.volume, row.volume, 0);
		BalanceChannelVolumes();
		// All samples of a row have the same volume, so the last channel stands for the others.
		// With music it is still a sample, because the music was added first.
		const SoundChannel& last = SoundChannels[SoundChannelCount - 1];
		if (!row.music)
		{
			EXPECT_EQ(last.effectiveLeft, row.effective) << row.channels;
			EXPECT_EQ(last.effectiveRight, row.effective) << row.channels;
			continue;
		}
		// 255 - 0 + 51 sums: room (32767 - 6553) / 255 = 102 per unit.
		EXPECT_EQ(last.effectiveLeft, 85 * 102);
		EXPECT_EQ(SoundChannels[0].effectiveLeft, row.musicEffective);
	}
}

TEST_F(SoundOutputTest, CycleCursorsLocksAndWrap)
{
	CFakeRing ring(SoftwareMixer.bufferBytes);
	SoundLoopingBuffer = &ring;
	ring.write = 100;
	ASSERT_EQ(MixSoftwareCycle(), 1);
	// 100 + 8192 is 8292, which goes up to 8304, the next multiple of 16.
	EXPECT_EQ(ring.lockedAt, 8304u) << "the first mix starts a lead ahead of the write cursor";
	EXPECT_EQ(ring.lockedBytes, 16384u);
	EXPECT_EQ(SoftwareMixer.mixingPosition, 8304 + 16384);
	EXPECT_EQ(ring.Frame(8304, 0), (std::pair<i16, i16>{0, 0})) << "no channel: silence";

	ASSERT_EQ(MixSoftwareCycle(), 1);
	EXPECT_EQ(ring.locks, 1) << "an unchanged write cursor mixes nothing";

	// The write cursor moves near the end: the stretch wraps and is mixed in two regions, each with its own chunks.
	CTestSample* sample = Constant(40000, 16000);
	PlaySample(0, sample, 128, 128, 0);
	const u32 size = SoftwareMixer.bufferBytes;
	// The lead of 8192 and the 16384 bytes mixed beyond it reach 400 bytes past the end of the
	// ring from this cursor, which forces the wrap.
	ring.write = size - 8192 - 16384 + 400;
	ASSERT_EQ(MixSoftwareCycle(), 1);
	const u32 start = 8304 + 16384;
	EXPECT_EQ(ring.lockedAt, start);
	EXPECT_GT(ring.lockedAt + ring.lockedBytes, size);
	const u32 firstFrames = (size - start) / 4;
	// (16000 x 32640) >> 16 = 7968, doubled.
	EXPECT_EQ(ring.Frame(start, 0), (std::pair<i16, i16>{15936, 15936}));
	EXPECT_EQ(ring.Frame(start, firstFrames - 1), (std::pair<i16, i16>{15936, 15936}));
	EXPECT_EQ(ring.Frame(0, 0), (std::pair<i16, i16>{15936, 15936})) << "the second region goes on with the sample";
	const u32 mixedFrames = ring.lockedBytes / 4;
	EXPECT_EQ(sample->rewinds, 0);
	// The position moves on by the frames of both regions together. A restart at the wrap would
	// leave it at the length of the second region alone.
	EXPECT_EQ(SoundChannels[0].position, mixedFrames);
	EXPECT_EQ(SoftwareMixer.mixingPosition, static_cast<i32>((start + ring.lockedBytes) % size));
}

TEST_F(SoundOutputTest, RegionChunksEndWhereChannelsRunOut)
{
	// Filled with a value that is not silence, so the zeros expected after the sample's end show
	// that the mixer clears what no channel covers.
	std::vector<i16> out(2 * 4096, 0x7777);
	CTestSample* once = Constant(1000, 20000);
	PlaySample(0, once, 128, 0, 0);
	BalanceChannelVolumes();
	MixRegion(out.data(), 4096);
	// (20000 x 32640) >> 16 = 9960, doubled; the right side is silent.
	EXPECT_EQ(out[0], 19920);
	EXPECT_EQ(out[2 * 999], 19920);
	EXPECT_EQ(out[1], 0);
	EXPECT_EQ(out[2 * 1000], 0) << "after the sample: silence";
	EXPECT_EQ(out[2 * 4095 + 1], 0);
	// Mixing leaves a finished one-shot in the table; this separate step removes it.
	RetireEndedChannels(0);
	EXPECT_EQ(SoundChannelCount, 0) << "the one-shot ends at the next cycle's start";

	// A looping sample of 400 frames in a region of 1000: chunks of 400, 400 and 200, two rewinds.
	std::vector<i16> ramp(400);
	// Every frame has its own value, so a chunk that starts at the wrong position shows. The
	// largest, 399 x 64 = 25536, still fits 16 bits.
	for (i32 i = 0; i < 400; ++i)
		ramp[i] = static_cast<i16>(i * 64);
	CTestSample* loop = Sample(ramp);
	PlaySample(0, loop, 128, 128, 1);
	BalanceChannelVolumes();
	std::vector<i16> region(2 * 1000);
	MixRegion(region.data(), 1000);
	EXPECT_EQ(loop->rewinds, 2);
	EXPECT_EQ(SoundChannels[0].position, 200u);
	// The first and last frame of each chunk. Frame 999 is ramp[199] = 12736; 12736 x 32640 >> 16
	// is 6343, doubled 12686.
	for (i32 i : {0, 399, 400, 799, 800, 999})
		EXPECT_EQ(region[2 * i], static_cast<i16>(2 * ((ramp[i % 400] * 32640) >> 16))) << i;

	// Two overlapping channels: the longer one first, the shorter chunk mixes both.
	for (i32 i = SoundChannelCount - 1; i >= 0; --i)
		EndChannel(i);
	// Both sound for frames 0 to 99, the 300-frame sample alone up to 299, then silence. The shift
	// rounds negative products down: -3000 x 5100 / 65536 is -233.46 and becomes -234. Doubling
	// comes after the channels are added.
	PlaySample(0, Constant(100, 1000), 100, 50, 0);
	PlaySample(0, Constant(300, -3000), 20, 120, 0);
	BalanceChannelVolumes();
	std::vector<i16> both(2 * 400);
	MixRegion(both.data(), 400);
	// Effective (25500, 12750) and (5100, 30600): 2 x (389 - 234) = 310 and 2 x (194 - 1401) = -2414 together,
	// then 2 x -234 = -468 and 2 x -1401 = -2802 for the longer one alone.
	EXPECT_EQ(both[0], 310);
	EXPECT_EQ(both[1], -2414);
	EXPECT_EQ(both[2 * 99], 310);
	EXPECT_EQ(both[2 * 100], -468);
	EXPECT_EQ(both[2 * 100 + 1], -2802);
	EXPECT_EQ(both[2 * 300], 0);
}

TEST_F(SoundOutputTest, LostBufferIsRestoredAndReportedOnce)
{
	CFakeRing ring(SoftwareMixer.bufferBytes);
	SoundLoopingBuffer = &ring;
	ASSERT_EQ(MixSoftwareCycle(), 1);
	const i32 before = SoftwareMixer.mixingPosition;
	// The write cursor has to move, because a cycle with an unchanged cursor returns before it
	// locks and would never meet the error.
	ring.write = 4096;
	ring.lockResult = DSERR_BUFFERLOST;
	EXPECT_EQ(MixSoftwareCycle(), 0);
	EXPECT_EQ(ring.restores, 1);
	EXPECT_EQ(SoftwareMixer.mixingPosition, before) << "nothing moves";
	EXPECT_EQ(SoftwareMixer.pendingError, DSERR_BUFFERLOST);
	EXPECT_STREQ(SoundErrorText(SoftwareMixer.pendingError), "Unknown error!");
	EXPECT_EQ(MixSoftwareCycle(), 1) << "the restored buffer locks again";
	EXPECT_EQ(SoftwareMixer.errorReported, 0);
}

TEST_F(SoundOutputTest, DiskDriverPlaysTheMixedRingByteForByte)
{
	CTempFolder folder;
	const std::string file = folder.File("out.raw");
	const char* driver = std::getenv("SDL_AUDIODRIVER");
	// Copied now, because the pointer from getenv may no longer hold the old value once setenv has
	// run.
	const std::string oldDriver = driver ? driver : "";
	setenv("SDL_AUDIODRIVER", "disk", 1);
	setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
	setenv("SDL_DISKAUDIODELAY", "0", 1);
	CSoundDevice* device = nullptr;
	ASSERT_EQ(SoundDeviceCreate(&device), DS_OK);
	WAVEFORMATEX format;
	GetOutputFormat(&format);
	const u32 size = SoftwareMixer.bufferBytes;
	ASSERT_EQ(device->CreateLoopingBuffer(format, size, &SoundLoopingBuffer), DS_OK);

	// A sample that began 200 frames ago and one that starts now overlap for 300 frames.
	PlaySample(0, Constant(600, 1000), 100, 50, 0);
	// Leaves 400 of the 600 frames: 300 under the second sample and 100 alone.
	SoundChannels[0].position = 200;
	PlaySample(0, Constant(300, -3000), 20, 120, 0);
	// Mixed once before playing and not again, so the ring stays unchanged and its second turn
	// must equal the first.
	ASSERT_EQ(MixSoftwareCycle(), 1);
	ASSERT_EQ(SoundLoopingBuffer->Play(DSBPLAY_LOOPING), DS_OK);
	// Two full turns are awaited. The deadline keeps a stalled driver from hanging the test; the
	// size check below then fails instead.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	std::error_code error;
	while (std::filesystem::file_size(file, error) < 2 * size && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	delete SoundLoopingBuffer;
	SoundLoopingBuffer = nullptr;
	delete device;
	if (oldDriver.empty())
		unsetenv("SDL_AUDIODRIVER");
	else
		setenv("SDL_AUDIODRIVER", oldDriver.c_str(), 1);

	// Before playing, the write cursor is one period (2048 bytes) ahead; the mix starts a lead (8192) beyond.
	std::vector<u8> expected(size, 0);
	// Writes one stereo frame at its place in the ring, where 10240 is the 2048 of the write
	// cursor plus the lead of 8192. Everything not put stays silent.
	auto put = [&](u32 frame, i16 left, i16 right)
	{
		std::memcpy(expected.data() + 10240 + 4 * frame, &left, 2);
		std::memcpy(expected.data() + 10240 + 4 * frame + 2, &right, 2);
	};
	for (u32 i = 0; i < 300; ++i)
		put(i, 310, -2414);
	// The first sample alone: 2 x 389 = 778 and 2 x 194 = 388.
	for (u32 i = 300; i < 400; ++i)
		put(i, 778, 388);
	const std::vector<u8> played = folder.Read("out.raw");
	ASSERT_GE(played.size(), 2 * static_cast<std::size_t>(size));
	EXPECT_TRUE(std::equal(expected.begin(), expected.end(), played.begin())) << "the first turn of the ring";
	EXPECT_TRUE(std::equal(expected.begin(), expected.end(), played.begin() + size)) << "and the next";
}

TEST_F(SoundOutputTest, UpdateKeepsRenewedLoopsAndEndsTheOthers)
{
	SoundRunning = 1;
	CWavePack* wave = new CWavePack;
	// With one entry in the group the random pick can only return that entry, so the test does not
	// depend on the generator.
	wave->groupSizes[0] = 1;
	CTestSample* shot = Constant(100, 1);
	CTestSample* hum = Constant(100, 2);
	shot->Load();
	hum->Load();
	// The packs get references of their own, since they are released at the end of the test while
	// the fixture still holds the samples.
	shot->AddRef();
	hum->AddRef();
	wave->entries = {{shot, 100}};
	CWavePack* loopPack = new CWavePack;
	loopPack->groupSizes[0] = 1;
	loopPack->entries = {{hum, 50}};
	CSoundPack set;
	set.packs = {wave, nullptr, nullptr, nullptr, loopPack, nullptr};
	// Static because the world pass is set from a lambda without captures, which cannot reach a
	// local variable of the test.
	static CSoundPack* worldSet;
	worldSet = &set;

	// 204 x 100 x 127 / 51200 = 50 on the left.
	PlayObjectSounds(&set, 0x11, 0x5000, 127, 0);
	// The mask 0x11 starts the packs at places 0 and 4: the shot as a one-shot and the hum as a
	// loop with an owner. The mask 0x10 used below renews the loop alone.
	ASSERT_EQ(SoundChannelCount, 2);
	EXPECT_EQ(SoundChannels[0].leftVolume, 50);
	EXPECT_EQ(SoundChannels[0].rightVolume, 0);
	EXPECT_EQ(SoundChannels[0].mode, 0);
	EXPECT_EQ(SoundChannels[1].owner, 0x5000u);
	EXPECT_EQ(SoundChannels[1].leftVolume, 25) << "the loop's own entry volume";

	SoundWorldPass = [] { PlayObjectSounds(worldSet, 0x10, 0x5000, 127, 127); };
	UpdateSound();
	EXPECT_EQ(SoundChannels[0].keep, 1) << "a one-shot has no owner to renew it";
	EXPECT_EQ(SoundChannels[1].keep, 1) << "renewed";
	SoundWorldPass = nullptr;
	UpdateSound();
	EXPECT_EQ(SoundChannels[1].keep, 0) << "not renewed: ends after its repetition";

	// Rain over the whole area at 255 and wind 15 at volume 127: 63 per side each; no wind at strength 0.
	RainSample = Constant(100, 3);
	WindSample = Constant(100, 4);
	// At wind strength 0 only the rain starts. The next call renews that rain by its owner and
	// adds the wind, so the table holds four channels and not five.
	PlayAmbientLoops(1, 16 * 255 * 6, 6, 0);
	PlayAmbientLoops(1, 16 * 255 * 6, 6, 15);
	ASSERT_EQ(SoundChannelCount, 4);
	EXPECT_EQ(SoundChannels[2].owner, RainLoopOwner);
	EXPECT_EQ(SoundChannels[2].leftVolume, 63);
	EXPECT_EQ(SoundChannels[3].owner, WindLoopOwner);
	EXPECT_EQ(SoundChannels[3].rightVolume, 63);
	RainSample = WindSample = nullptr;
	for (i32 i = SoundChannelCount - 1; i >= 0; --i)
		EndChannel(i);
	// Emptied before the packs are released by hand, so the local set no longer refers to them
	// when it goes out of scope.
	set.packs.clear();
	wave->Release();
	loopPack->Release();
}

TEST_F(SoundOutputTest, MusicFadesOneStepPerUpdateOrStopsAtOnce)
{
	SoundRunning = 1;
	CTestSample* music = Constant(100, 0);
	music->streamed = 1;
	PlaySample(0, music, 64, 64, 1);
	// Set directly, the request fades: each update takes one step off the level, and the channel
	// is let go only by an update that finds it already at 0. StopMusic, used below, skips the
	// fade and leaves the level alone.
	MusicStopRequest = 1;
	MusicLevel = 51;
	for (i32 i = 0; i < 51; ++i)
		UpdateSound();
	EXPECT_EQ(MusicLevel, 0);
	EXPECT_EQ(SoundChannels[0].keep, 1);
	UpdateSound();
	EXPECT_EQ(SoundChannels[0].keep, 0) << "the 52nd update lets it end";

	SoundChannels[0].keep = 1;
	MusicLevel = 40;
	EXPECT_EQ(StopMusic(), 1);
	UpdateSound();
	EXPECT_EQ(SoundChannels[0].keep, 0);
	EXPECT_EQ(MusicLevel, 40) << "no fade";
}

TEST_F(SoundOutputTest, StartUpSettingsAndChannelLimits)
{
	CTempFolder folder;
	const char* driver = std::getenv("SDL_AUDIODRIVER");
	const std::string oldDriver = driver ? driver : "";
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	auto writeSettings = [&](const std::string& values)
	{
		const std::string text =
			"REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Tessavane\\Orvale\\BaseGame\\Sound]\r\n" + values;
		folder.Write("machine.reg", std::vector<u8>(text.begin(), text.end()));
		// The user file is removed so that nothing stored during an earlier row, such as a default
		// written for a missing value, reaches the next one.
		std::filesystem::remove(folder.File("user.reg"));
		RegistrySetPaths(folder.File("user.reg").c_str(), folder.File("machine.reg").c_str());
	};
	struct Row
	{
		const char* values;
		i32 started;
		i32 limit;
	};
	// 0xbb80 is 48000 Hz and is refused, while 0xac44, 44100 Hz, starts. The channel count is held
	// between 1 and 32: 0x28 is 40 and becomes 32, and 0 becomes 1.
	const Row rows[] = {
		{"\"SoundType\"=dword:00000000\r\n", 0, 0},
		{"\"Frequency\"=dword:0000bb80\r\n", 0, 0},
		{"\"SoundType\"=dword:00000003\r\n", 0, 0}, // hardware only: no device qualifies
		{"\"SoftwareChannels\"=dword:00000028\r\n", 1, 32},
		{"\"SoftwareChannels\"=dword:00000000\r\n\"Frequency\"=dword:0000ac44\r\n", 1, 1},
	};
	for (const Row& row : rows)
	{
		writeSettings(row.values);
		// Reset so that the limit checked below comes from this start and not from SetUp or the
		// row before.
		SoundChannelLimit = 0;
		EXPECT_EQ(StartSound(ReadSoundSettings()), row.started) << row.values;
		if (row.started)
		{
			EXPECT_EQ(SoundRunning.load(), 1);
			EXPECT_EQ(SoundChannelLimit, row.limit) << row.values;
			EXPECT_EQ(PlayUiSound(Constant(4000, 100)), 1);
			// Gives the running output a moment with a sound in its table, so the shutdown is
			// tested while something plays.
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
			ShutdownSound();
		}
		EXPECT_EQ(SoundRunning.load(), 0);
		EXPECT_EQ(PlayUiSound(Constant(10, 1)), 0) << "no sound: the entry points play nothing";
	}
	EXPECT_EQ(ReadSoundSettings().hardwareChannels, 16u) << "a missing value is written with its default";
	// Detaches the registry from the temporary files before their folder goes out of scope.
	RegistrySetPaths(nullptr, nullptr);
	if (oldDriver.empty())
		unsetenv("SDL_AUDIODRIVER");
	else
		setenv("SDL_AUDIODRIVER", oldDriver.c_str(), 1);
}
