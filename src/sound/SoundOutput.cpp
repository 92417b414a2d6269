/*
 * Manages the channel table that the mixer reads: starting and stopping sound, adding sounds,
 * removing ended ones and setting their levels. InitSound fixes the rate and sizes, starts the
 * mixer thread and waits until it runs or has ended; PlaySample then adds records, and the mixer's
 * cycle calls RetireEndedChannels, which also rebalances the volumes. Records 0 to
 * SoundChannelCount - 1 are kept without gaps and have a source. PlaySample, PlayOwnedLoop and
 * ShutdownSound take SoundSemaphore themselves, while EndChannel, RetireEndedChannels and the
 * volume functions expect the caller to hold it.
 */
#include "sound/SoundOutput.h"

#include "base/CpuInfo.h"
#include "platform/Registry.h"
#include "sound/SoundMixer.h"
#include "sound/WavePack.h"
#include "sound/WaveSound.h"
#include "world/SoundPack.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

i32 MusicVolume = 102;
i32 MusicLevel = 51;
i32 SoundFxVolume = 204;
i32 UnitSpeechVolume = 102;
i32 BuildingsSpeechVolume = 127;
i32 InterfaceSoundVolume = 127;
i32 EnvironmentSoundVolume = 127;

u32 SoundOutputRate = 0;
u32 SoundBytesPerSecond = 0;
std::atomic<i32> SoundRunning{0};
// Stays 0 until InitSound sets it; PlaySample then finds neither a free record nor one to take
// over and returns 0.
i32 SoundChannelLimit = 0;
i32 SoundChannelCount = 0;
SoundChannel SoundChannels[SoundChannelTableSize] = {};
// Not recursive: a function that holds it must not call one that locks it.
std::mutex SoundSemaphore;
CWaveSound* RainSample = nullptr;
CWaveSound* WindSample = nullptr;

CCountedString PendingMusicName;
i32 MusicRepeat = 0;
i32 MusicStartRequest = 0;
i32 MusicStopRequest = 0;
i32 MusicStopAtOnce = 0;
i32 MusicStarted = 0;

namespace
{
/** Drops the channel's hold on its source: play count (Unload at 0) and reference. */
void ReleaseChannelSource(SoundChannel& channel)
{
	CWaveSound* source = channel.source;
	if (!source)
	{
		return;
	}
	// Undoes what PlaySample did: one play count and one reference. Several channels may share a
	// source, so Unload waits for the last of them. Release comes last because the source may be
	// gone after it.
	channel.source = nullptr;
	if (--source->playCount <= 0)
	{
		source->playCount = 0;
		source->Unload();
	}
	source->Release();
}

i32 ClampChannels(u32 channels)
{
	// The table has 32 records and the routines mix at most 32 mono sources.
	if (channels < 1)
	{
		return 1;
	}
	return channels > static_cast<u32>(SoundChannelTableSize) ? SoundChannelTableSize : static_cast<i32>(channels);
}

void ReplaceSample(CWaveSound*& held, const char* name)
{
	// The held pointer owns a reference, which is given back here on replacement or in
	// ShutdownSound.
	CWaveSound* sample = GetWaveSound(name);
	if (held)
	{
		held->Release();
	}
	held = sample;
}

/** Plays a pick of @p pack's element @p index at @p volume x entry volume / 200. */
i32 PlayPackEntry(CSoundPack* pack, i32 index, i32 group, i32 volume)
{
	if (!pack || index < 0 || static_cast<std::size_t>(index) >= pack->packs.size() || !pack->packs[index])
	{
		return 0;
	}
	u32 entryVolume = 100;
	CWaveSound* sample = pack->packs[static_cast<std::size_t>(index)]->PickSample(group, &entryVolume);
	// An entry volume of 100 halves the group's volume: 127 x 100 / 200 gives 63, the same as
	// PlayUiSound makes of 127.
	const i32 v = static_cast<i32>(static_cast<u32>(volume) * entryVolume / 200);
	return PlaySample(0, sample, v, v, 0);
}
} // namespace

CSoundSettings ReadSoundSettings()
{
	CSoundSettings settings;
	CSettingsKeys keys = OpenProgramSettingsKeys("Sound");
	settings.frequency = ReadSettingNumber(keys, "Frequency", 22050);
	settings.soundType = ReadSettingNumber(keys, "SoundType", 1);
	settings.hardwareChannels = ReadSettingNumber(keys, "HardwareChannels", 16);
	settings.softwareChannels = ReadSettingNumber(keys, "SoftwareChannels", 16);
	CloseSettingsKeys(&keys);
	return settings;
}

i32 StartSound(const CSoundSettings& settings)
{
	if (settings.soundType == 0)
	{
		return 0;
	}
	// Type 0 means no sound, so the mode is the type less one; type 3 becomes mode 2, which
	// InitSound turns down.
	return InitSound(settings.frequency, static_cast<i32>(settings.soundType) - 1, settings.hardwareChannels,
					 settings.softwareChannels);
}

void GetOutputFormat(WAVEFORMATEX* format)
{
	format->wFormatTag = WAVE_FORMAT_PCM;
	format->nChannels = 2;
	// Depends on SoundOutputRate, so InitSound must set the rate before the mixer thread asks for
	// the format. A frame is two 16-bit samples, 4 bytes.
	format->nSamplesPerSec = SoundOutputRate;
	format->nAvgBytesPerSec = SoundOutputRate * 4;
	format->nBlockAlign = 4;
	format->wBitsPerSample = 16;
	format->cbSize = 0;
}

i32 InitSound(u32 rate, i32 mode, u32 hardwareChannels, u32 softwareChannels)
{
	(void)hardwareChannels;
	// Cleared first, so that a refused rate leaves 0 behind.
	SoundOutputRate = 0;
	if (rate != 22050 && rate != 44100)
	{
		return 0;
	}
	if (!CpuHasMmx)
	{
		// Without MMX the requested number is replaced by 8, even when fewer were asked for.
		softwareChannels = 8;
	}
	SoundBytesPerSecond = rate * 4;
	SetSoftwareMixerSizes(SoundBytesPerSecond);
	SoundOutputRate = rate;
	SoundChannelCount = 0;

	// Test the device once; the mixer thread opens its own.
	CSoundDevice* device = nullptr;
	if (SoundDeviceCreate(&device) != DS_OK || !device)
	{
		return 0;
	}
	delete device;
	CSettingsKeys keys = OpenProgramSettingsKeys("Sound");
	(void)ReadSettingNumber(keys, "EnumerateEmulatedDrivers", 1);
	CloseSettingsKeys(&keys);
	// No device offers hardware mixing here: "hardware only" has no sound, every other mode mixes in software.
	if (mode == 2)
	{
		return 0;
	}
	SoundChannelLimit = ClampChannels(softwareChannels);

	StartMixerThread();
	// Waits for either outcome. Testing SoundRunning alone would loop forever when the thread
	// fails to open the device.
	while (!SoundRunning && !MixerThreadEnded())
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	if (!SoundRunning)
	{
		// The thread has ended by itself but must still be joined before another can be started.
		StopMixerThread();
		return 0;
	}
	ReplaceSample(RainSample, "special\\rain.wav");
	ReplaceSample(WindSample, "special\\wind.wav");
	return 1;
}

void ShutdownSound()
{
	// The thread is stopped before the semaphore is taken, since it locks the same semaphore on
	// its way out.
	StopMixerThread();
	{
		const std::lock_guard<std::mutex> hold(SoundSemaphore);
		for (SoundChannel& channel : SoundChannels)
		{
			ReleaseChannelSource(channel);
			channel = SoundChannel{};
		}
		SoundChannelCount = 0;
	}
	if (RainSample)
	{
		RainSample->Release();
		RainSample = nullptr;
	}
	if (WindSample)
	{
		WindSample->Release();
		WindSample = nullptr;
	}
	SoundRunning = 0;
}

i32 PlaySample(std::uintptr_t owner, CWaveSound* source, i32 left, i32 right, i32 mode)
{
	if (!source)
	{
		return 0;
	}
	const std::lock_guard<std::mutex> hold(SoundSemaphore);
	i32 record = -1;
	const bool newChannel = SoundChannelCount < SoundChannelLimit;
	if (newChannel)
	{
		record = SoundChannelCount;
	}
	else
	{
		for (i32 i = 0; i < SoundChannelCount; ++i)
		{
			const SoundChannel& c = SoundChannels[i];
			// With the table full, a sound may take over a channel that is more than 5 quieter on
			// both sides: a new 60/60 replaces 54/54 but not 55/55. Streamed sources are left
			// alone. The search does not stop at the first match, so the last one is used.
			if (!c.source->streamed && c.rightVolume + 5 < right && c.leftVolume + 5 < left)
			{
				record = i;
			}
		}
		if (record < 0)
		{
			return 0;
		}
	}
	// Loading comes before the record is touched, so a failed load leaves the channel's present
	// sound playing.
	if (!source->loaded && !source->Load())
	{
		return 0;
	}
	SoundChannel& c = SoundChannels[record];
	// A channel taken over lets go of its source in place; the new sound takes its record.
	ReleaseChannelSource(c);
	source->AddRef();
	c.source = source;
	c.touched = 1;
	c.keep = 1;
	// One-shots get owner 0; the owner is kept for loops so that PlayOwnedLoop can find them
	// again.
	c.owner = mode == 1 ? owner : 0;
	c.rightVolume = right;
	c.leftVolume = left;
	// Placeholders until BalanceChannelVolumes runs in the next cycle, ahead of the mixing.
	c.effectiveLeft = -1;
	c.effectiveRight = -1;
	c.mode = mode;
	c.position = 0;
	++source->playCount;
	if (newChannel)
	{
		++SoundChannelCount;
	}
	return 1;
}

i32 PlayOwnedLoop(std::uintptr_t owner, CWaveSound* source, i32 left, i32 right)
{
	{
		// A repeated call for a running loop just updates its volumes, heard from the next cycle
		// on. The lock's scope ends before PlaySample is called, which takes the same semaphore.
		const std::lock_guard<std::mutex> hold(SoundSemaphore);
		for (i32 i = 0; i < SoundChannelCount; ++i)
		{
			SoundChannel& c = SoundChannels[i];
			if (c.owner == owner && c.source == source)
			{
				c.touched = 1;
				c.rightVolume = right;
				c.leftVolume = left;
				return 1;
			}
		}
	}
	return PlaySample(owner, source, left, right, 1);
}

i32 PlayUiSound(CWaveSound* sample)
{
	if (!SoundRunning)
	{
		return 0;
	}
	const i32 v = InterfaceSoundVolume / 2;
	return PlaySample(0, sample, v, v, 0);
}

i32 PlaySoundSetEntry(CSoundPack* pack, i32 index)
{
	if (!SoundRunning)
	{
		return 0;
	}
	if (BuildingsSpeechVolume == 0)
	{
		// Muted speech is reported as played, although no channel is started.
		return 1;
	}
	return PlayPackEntry(pack, index, 0, BuildingsSpeechVolume);
}

i32 PlayUnitTalk(CSoundPack* pack, i32 index, i32 group)
{
	if (!SoundRunning)
	{
		return 0;
	}
	if (UnitSpeechVolume == 0)
	{
		return 1;
	}
	return PlayPackEntry(pack, index, group, UnitSpeechVolume);
}

void EndChannel(i32 index)
{
	// The last record moves into the gap, which keeps the table dense but changes the order.
	// Clearing the old last record leaves one holder for the moved source and an empty record for
	// PlaySample to fill.
	ReleaseChannelSource(SoundChannels[index]);
	const i32 last = SoundChannelCount - 1;
	if (index != last)
	{
		SoundChannels[index] = SoundChannels[last];
	}
	SoundChannels[last] = SoundChannel{};
	--SoundChannelCount;
}

void RetireEndedChannels(u32 framesPlayed)
{
	i32 i = 0;
	while (i < SoundChannelCount)
	{
		const SoundChannel& c = SoundChannels[i];
		// Added in 64 bits so that a large position cannot wrap to a small one. A loop stays in
		// the table at its end as long as keep is set.
		const bool atEnd = static_cast<u64>(c.position) + framesPlayed >= c.source->frameCount;
		if (atEnd && (c.mode != 1 || c.keep == 0))
		{
			EndChannel(i);
			// The index is not advanced, because EndChannel may have moved another channel into
			// this place.
			continue;
		}
		++i;
	}
	// Runs even when nothing ended, since channels added since the last cycle still need their
	// effective volumes.
	BalanceChannelVolumes();
}

void BalanceChannelVolumes()
{
	const i32 music = std::abs(MusicLevel);
	i32 leftSum = 0;
	i32 rightSum = 0;
	for (i32 i = 0; i < SoundChannelCount; ++i)
	{
		const SoundChannel& c = SoundChannels[i];
		const bool isMusic = c.source->streamed == StreamedMusic;
		leftSum += isMusic ? music : std::abs(c.leftVolume);
		rightSum += isMusic ? music : std::abs(c.rightVolume);
	}
	if (leftSum <= 255 && rightSum <= 255)
	{
		ApplyChannelVolumes(255);
		return;
	}
	// Music keeps its level and the other channels share the room left. With music at 51 and four
	// sounds at 100, the sum is 451 and the room 32767 - 6553 = 26214; 26214 / 400 gives scale 65,
	// so a sound gets 6500 and the total is 32553, within 32767.
	const i32 larger = std::max(leftSum - music, rightSum - music);
	const u32 room = 32767u - static_cast<u32>(music) * 32767u / 255u;
	ApplyChannelVolumes(larger > 0 ? room / static_cast<u32>(larger) : 0);
}

void ApplyChannelVolumes(u32 scale)
{
	for (i32 i = 0; i < SoundChannelCount; ++i)
	{
		SoundChannel& c = SoundChannels[i];
		if (c.source->streamed == StreamedMusic)
		{
			// Music ignores the scale: level 51 gives 6553. Other streams are scaled like ordinary
			// sounds; at scale 255 a volume of 63 gives 16065, about half of unity.
			c.effectiveLeft = c.effectiveRight = MusicLevel * 32767 / 255;
		}
		else
		{
			c.effectiveLeft = static_cast<i32>(static_cast<u32>(c.leftVolume) * scale);
			c.effectiveRight = static_cast<i32>(static_cast<u32>(c.rightVolume) * scale);
		}
	}
}
