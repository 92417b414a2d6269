// Samples and sound packs read from a data folder: the wave reader's refusals and its padding, sharing by name,
// the .wpk reader's bounds, the pick by the runtime's generator, and the packs of the parameter file's records.
#include "base/CRuntime.h"
#include "base/FileSystem.h"
#include "base/FileSystemFixture.h"
#include "base/MemoryStream.h"
#include "databuilder/DataSet.h"
#include "databuilder/ParameterFile.h"
#include "databuilder/SoundSamples.h"
#include "platform/Cpu.h"
#include "sound/MixerRoutines.h"
#include "sound/SoundMixer.h"
#include "sound/SoundOutput.h"
#include "sound/StreamSound.h"
#include "sound/WavePack.h"
#include "sound/WaveSound.h"
#include "world/ParameterDatabase.h"
#include "world/SoundPack.h"

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

namespace
{
/** The time stamp PickSample seeds the generator with. */
u64 PackTestStamp = 0;
u64 FixedStamp()
{
	return PackTestStamp;
}

/** The runtime's rand right after srand(seed). */
u32 FirstRand(u32 seed)
{
	return ((seed * 214013u + 2531011u) >> 16) & 0x7FFF;
}

std::vector<u8> Patched(std::vector<u8> bytes, std::size_t at, std::vector<u8> with)
{
	std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
	return bytes;
}

class SamplePackTest : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		SoundOutputRate = 22050;
		hooks.readTimeStampCounter = FixedStamp;
		CpuSetHooks(&hooks);
		// The sound packs load their wave packs from the data.
		savedSource = WavePackSource;
		InstallWavePackSource();
	}
	void TearDown() override
	{
		CpuSetHooks(nullptr);
		SoundOutputRate = 0;
		ParameterDatabase.Clear();
		EXPECT_EQ(RegisteredWaveSoundCount(), 0) << "every sample was released";
		EXPECT_EQ(RegisteredWavePackCount(), 0);
		EXPECT_EQ(RegisteredSoundPackCount(), 0);
		WavePackSource = savedSource;
		CFileSystemFixture::TearDown();
	}
	void Write(const std::string& name, const std::vector<u8>& bytes)
	{
		ASSERT_EQ(WriteFileBytes(DataFile(name), bytes), 1) << name;
	}
	void WriteWave(const std::string& name, u32 rate, const std::vector<i16>& samples)
	{
		Write("Wave22KH\\" + name, EncodeWaveFile(rate, samples));
	}

	CCpuHooks hooks;
	SWavePackSource savedSource;
};
} // namespace

TEST_F(SamplePackTest, WaveFilesThatDoNotLoadAreRefusedAndForgotten)
{
	const std::vector<u8> good = EncodeWaveFile(22050, {1, 2, 3, 4, 5});
	std::vector<u8> between = good;
	// A chunk between "fmt " and "data".
	between.insert(between.begin() + 36, {'L', 'I', 'S', 'T', 0, 0, 0, 0});
	const struct
	{
		const char* name;
		std::vector<u8> bytes;
	} cases[] = {
		{"notriff.wav", Patched(good, 0, {'R', 'I', 'F', 'X'})},
		{"notwave.wav", Patched(good, 8, {'W', 'A', 'V', 'X'})},
		{"fmt18.wav", Patched(good, 16, {18})},
		{"between.wav", between},
		{"stereo.wav", EncodeWaveFile(22050, {1, 2, 3, 4}, 2)},
		{"rate.wav", EncodeWaveFile(44100, {1, 2, 3, 4})},
		{"float.wav", Patched(good, 20, {3})},
		{"short.wav", std::vector<u8>(good.begin(), good.begin() + 30)},
		// The declared data size is far beyond the file: refused before anything is allocated.
		{"oversize.wav", Patched(good, 40, {0xFF, 0xFF, 0xFF, 0x7F})},
		{"beyond.wav", Patched(good, 40, {12})},
	};
	for (const auto& c : cases)
		Write(std::string("Wave22KH\\") + c.name, c.bytes);
	BuildDefault();
	for (const auto& c : cases)
	{
		EXPECT_EQ(GetWaveSound(c.name), nullptr) << c.name;
		EXPECT_EQ(RegisteredWaveSoundCount(), 0) << c.name << ": a failed sample stays registered";
	}
	EXPECT_EQ(GetWaveSound("missing.wav"), nullptr);
}

TEST_F(SamplePackTest, SamplesArePaddedSharedByNameAndReadAgainAfterTheLastRelease)
{
	WriteWave("ten.wav", 22050, {100, -200, 300, -400, 500});
	BuildDefault();
	CWaveSound* first = GetWaveSound("ten.wav");
	ASSERT_NE(first, nullptr);
	// 10 bytes of data become 16: 8 frames, the last three silent.
	EXPECT_EQ(first->byteCount, 16u);
	EXPECT_EQ(first->frameCount, 8u);
	const std::vector<i16> frames(first->SampleAt(0), first->SampleAt(8));
	EXPECT_EQ(frames, (std::vector<i16>{100, -200, 300, -400, 500, 0, 0, 0}));
	u32 position = 77;
	EXPECT_EQ(first->Rewind(&position), 1);
	EXPECT_EQ(position, 0u);

	CWaveSound* second = GetWaveSound("TEN.WAV");
	EXPECT_EQ(second, first);
	EXPECT_EQ(first->refCount, 2);
	EXPECT_EQ(first->Unload(), 1);
	EXPECT_EQ(first->data, nullptr);
	EXPECT_EQ(first->loaded, 0);
	EXPECT_EQ(second->Release(), 1);
	EXPECT_EQ(first->Release(), 0);
	EXPECT_EQ(RegisteredWaveSoundCount(), 0);

	CWaveSound* again = GetWaveSound("ten.wav");
	ASSERT_NE(again, nullptr);
	EXPECT_EQ(again->loaded, 1);
	EXPECT_EQ(*again->SampleAt(4), 500);
	again->Release();

	// The sample set follows the output rate: the 22050 Hz set is not read at 44100 Hz.
	SoundOutputRate = 44100;
	EXPECT_EQ(GetWaveSound("ten.wav"), nullptr);
}

TEST_F(SamplePackTest, PickFollowsTheRuntimeGeneratorWithinEachGroup)
{
	for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"})
		WriteWave(name, 22050, {1, 2, 3, 4});
	const std::vector<SWavePackEntry> groups[3] = {
		{{10, "a.wav"}, {11, "b.wav"}, {12, "c.wav"}}, {}, {{13, "d.wav"}, {14, "e.wav"}}};
	Write("sounds\\Mixed.wpk", EncodeWavePackFile(groups));
	BuildDefault();
	CWavePack* pack = GetWavePack("mixed");
	ASSERT_NE(pack, nullptr);
	EXPECT_EQ(GetWavePack("MIXED"), pack);
	EXPECT_EQ(pack->refCount, 2);
	pack->Release();
	ASSERT_EQ(pack->entries.size(), 5u);

	for (u64 stamp : {0ull, 1ull, 0x123456789ull, 0xFFFFFFFFull, 41ull})
	{
		PackTestStamp = stamp;
		const u32 r = FirstRand(static_cast<u32>(stamp));
		u32 volume = 0;
		EXPECT_EQ(pack->PickSample(0, &volume), pack->entries[r % 3].sample) << stamp;
		EXPECT_EQ(volume, 10 + r % 3);
		EXPECT_EQ(pack->PickSample(2, &volume), pack->entries[3 + r % 2].sample) << stamp;
		EXPECT_EQ(volume, 13 + r % 2);
		// An empty group has nothing to pick (no division by zero) and leaves the volume alone.
		EXPECT_EQ(pack->PickSample(1, &volume), nullptr);
		EXPECT_EQ(volume, 13 + r % 2);
		EXPECT_EQ(pack->PickSample(7, &volume), pack->entries[0].sample);
		EXPECT_EQ(volume, 10u);
	}
	pack->Release();
}

TEST_F(SamplePackTest, DamagedPackFilesAreRefusedWhole)
{
	WriteWave("a.wav", 22050, {1, 2, 3, 4});
	const std::vector<SWavePackEntry> groups[3] = {{{10, "a.wav"}, {11, "missing.wav"}}, {}, {}};
	const std::vector<u8> good = EncodeWavePackFile(groups);
	std::vector<u8> unterminated = good;
	unterminated.back() = 'x';
	const struct
	{
		const char* name;
		std::vector<u8> bytes;
	} cases[] = {
		{"Word", Patched(good, 4, {1})},
		{"Magic", Patched(good, 0, {'W', 'P', 'X'})},
		{"Header", std::vector<u8>(good.begin(), good.begin() + 20)},
		// Three entries counted in a block that holds two.
		{"Count", Patched(good, 8, {3})},
		// The last name runs to the end of the block without its terminator.
		{"Unterminated", unterminated},
		{"BlockBeyondFile", Patched(good, 20, {0xFF, 0xFF})},
		{"HugeCounts", Patched(good, 12, {0xFF, 0xFF, 0xFF, 0xFF})},
	};
	for (const auto& c : cases)
		Write(std::string("sounds\\") + c.name + ".wpk", c.bytes);
	Write("sounds\\Good.wpk", good);
	BuildDefault();
	for (const auto& c : cases)
		EXPECT_EQ(GetWavePack(c.name), nullptr) << c.name;
	EXPECT_EQ(RegisteredWavePackCount(), 0);

	// A name whose sample fails keeps its place with no sample.
	CWavePack* pack = GetWavePack("Good");
	ASSERT_NE(pack, nullptr);
	ASSERT_EQ(pack->entries.size(), 2u);
	EXPECT_NE(pack->entries[0].sample, nullptr);
	EXPECT_EQ(pack->entries[1].sample, nullptr);
	EXPECT_EQ(pack->entries[1].volume, 11u);
	pack->Release();
}

TEST_F(SamplePackTest, RecordsShareTheirPacksAndKeepEmptyFieldsInPlace)
{
	for (const char* name : {"a.wav", "b.wav"})
		WriteWave(name, 22050, {1, 2, 3, 4});
	const std::vector<SWavePackEntry> first[3] = {{{100, "a.wav"}}, {}, {}};
	const std::vector<SWavePackEntry> second[3] = {{{90, "b.wav"}, {80, "A.WAV"}}, {}, {}};
	Write("sounds\\One.wpk", EncodeWavePackFile(first));
	Write("sounds\\Two.wpk", EncodeWavePackFile(second));
	BuildDefault();
	SParFile file;
	SParTable table;
	table.race = 1;
	table.kind = 8;
	SParRecord talk;
	talk.name = "TalkA";
	talk.Text(0, "One").Text(1, "").Text(2, "Two").Text(3, "Absent");
	SParRecord other;
	other.name = "TalkB";
	other.Text(0, "ONE");
	table.records = {talk, other};
	file.tables.push_back(table);
	std::vector<u8> bytes = EncodeParameterFile(file);
	u8* buffer = bytes.data();
	u32 size = static_cast<u32>(bytes.size());
	CMemoryStream stream(&buffer, &size, CStream::eModeRead, static_cast<i32>(size));
	ASSERT_EQ(LoadParameterStream(ParameterDatabase, stream, "test.par"), 1);
	const i32 idA = ParameterDatabase.FindRecordIdByName("TalkA");
	const i32 idB = ParameterDatabase.FindRecordIdByName("TalkB");

	CSoundPack* a = AcquireSoundPack(idA);
	CSoundPack* again = AcquireSoundPack(idA);
	EXPECT_EQ(again, a);
	EXPECT_EQ(a->refCount, 2);
	ASSERT_EQ(a->packs.size(), 4u);
	EXPECT_NE(a->packs[0], nullptr);
	EXPECT_EQ(a->packs[1], nullptr) << "an empty field keeps its place";
	EXPECT_NE(a->packs[2], nullptr);
	EXPECT_EQ(a->packs[3], nullptr) << "a missing file leaves null";
	CSoundPack* b = AcquireSoundPack(idB);
	EXPECT_EQ(b->packs[0], a->packs[0]) << "the same .wpk in another case is one pack";
	EXPECT_EQ(a->packs[0]->refCount, 2);
	// The same sample through two packs is one sample.
	EXPECT_EQ(a->packs[2]->entries[1].sample, a->packs[0]->entries[0].sample);

	EXPECT_EQ(AcquireSoundPack(0x7FFF0000), nullptr) << "no such record";
	// Player talk plays nothing while the output does not run.
	EXPECT_EQ(PlaySoundSetEntry(a, 0), 0);
	EXPECT_EQ(RegisteredSoundPackCount(), 2);
	again->Release();
	a->Release();
	b->Release();
	EXPECT_EQ(RegisteredSoundPackCount(), 0);

	// Without the sound's source a record still gives its pack, every field silent: what uses it is made all the same.
	WavePackSource = SWavePackSource{};
	CSoundPack* silent = AcquireSoundPack(idA);
	ASSERT_NE(silent, nullptr);
	EXPECT_EQ(silent->packs, std::vector<CWavePack*>(4, nullptr));
	EXPECT_EQ(RegisteredWavePackCount(), 0);
	EXPECT_EQ(AcquireSoundPack(0x7FFF0000), nullptr) << "no such record, source or not";
	silent->Release();
}

namespace
{
/** The largest magnitude among @p count values. */
i32 Peak(const i16* values, std::size_t count)
{
	i32 peak = 0;
	for (std::size_t i = 0; i < count; ++i)
	{
		peak = std::max(peak, std::abs(static_cast<i32>(values[i])));
	}
	return peak;
}
} // namespace

// The shipped sounds: every sound set that the data builder writes loads with samples that are not silent, every
// music track the music packs name is found on disc by the music player's path and plays as a stream, and a shot, an
// explosion, an engine loop and the theme mixed together sound on both sides.
TEST_F(SamplePackTest, SampleSoundSetsAndMusicLoadAndMixToSound)
{
	{
		CDataSet data(DataRoot());
		AddSoundSamples(data);
		ASSERT_EQ(data.GetFailures(), 0);
	}
	BuildDefault();
	std::vector<CWavePack*> packs;
	for (const std::string& name : SampleSoundSetNames())
	{
		CWavePack* pack = GetWavePack(name.c_str());
		ASSERT_NE(pack, nullptr) << name;
		packs.push_back(pack);
		ASSERT_FALSE(pack->entries.empty()) << name;
		for (const auto& entry : pack->entries)
		{
			ASSERT_NE(entry.sample, nullptr) << name;
			ASSERT_EQ(entry.sample->Load(), 1) << name;
			EXPECT_GT(entry.sample->frameCount, SoundOutputRate / 5) << name;
			EXPECT_GT(Peak(entry.sample->SampleAt(0), entry.sample->frameCount), 4000) << name;
			entry.sample->Unload();
		}
	}
	CStreamSound* theme = nullptr;
	for (const std::string& track : SampleMusicTrackNames())
	{
		CCountedString path;
		GetDiskFilePath(path, ("Music\\" + track + ".mp2").c_str());
		ASSERT_FALSE(path.IsEmpty()) << track;
		CStreamSound* stream = CreateStreamSound(path.Text());
		ASSERT_EQ(stream->Load(), 1) << track;
		EXPECT_GT(Peak(stream->SampleAt(0), 2 * static_cast<std::size_t>(stream->frameCount)), 3000) << track;
		if (track == "Theme")
		{
			stream->Close();
			theme = stream;
			continue;
		}
		stream->Release();
	}
	ASSERT_NE(theme, nullptr);

	// Mixed as the sound output does: a cannon shot, a large explosion, a tracked engine's loop and the theme.
	SetSoftwareMixerSizes(SoundOutputRate * 4);
	SetMixerRoutines(1);
	SoundChannelLimit = 32;
	u32 volume = 0;
	for (const char* name : {"WeaponCannon", "ExplosionLarge", "EngineTracked"})
	{
		CWavePack* pack = GetWavePack(name);
		ASSERT_NE(pack, nullptr);
		EXPECT_EQ(PlaySample(0, pack->PickSample(0, &volume), 100, 60, 0), 1) << name;
		pack->Release();
	}
	EXPECT_EQ(PlaySample(0, theme, 64, 64, 1), 1);
	BalanceChannelVolumes();
	std::vector<i16> mixed(2 * 4096);
	MixRegion(mixed.data(), 4096);
	i32 left = 0, right = 0;
	for (std::size_t i = 0; i < mixed.size(); i += 2)
	{
		left = std::max(left, std::abs(static_cast<i32>(mixed[i])));
		right = std::max(right, std::abs(static_cast<i32>(mixed[i + 1])));
	}
	EXPECT_GT(left, 4000);
	EXPECT_GT(right, 2000);
	for (i32 i = SoundChannelCount - 1; i >= 0; --i)
	{
		EndChannel(i);
	}
	SetMixerRoutines(0);
	theme->Release();
	for (CWavePack* pack : packs)
	{
		pack->Release();
	}
}
