/*
 * Runs the recurring sound pass in a fixed order: channels are marked, music is faded or started,
 * the world pass renews the loops it still wants, and the marks become the keep flags that let
 * unrenewed loops end. Music requests only set shared globals, which a later UpdateSound turns
 * into a fade, a stop or a new stream. PlayObjectSounds and PlayAmbientLoops turn requests and
 * weather into channel volumes.
 */
#include "sound/SoundUpdate.h"

#include "base/FileSystem.h"
#include "platform/Files.h"
#include "sound/SoundOutput.h"
#include "sound/SoundUpdateCounter.h"
#include "sound/SoundWorld.h"
#include "sound/StreamSound.h"
#include "sound/WavePack.h"
#include "sound/WaveSound.h"
#include "world/SoundPack.h"

SoundWorldPassFunction SoundWorldPass = PlayWorldSounds;

namespace
{
/** Steps of the channel pass at the start of an update; answers the live music channel's index, or -1. */
i32 MarkChannels()
{
	i32 music = -1;
	for (i32 i = 0; i < SoundChannelCount; ++i)
	{
		SoundChannel& c = SoundChannels[i];
		// A channel without an owner counts as renewed from the start; an owned loop begins at 0
		// and must be renewed before the closing pass.
		c.touched = c.owner == 0 ? 1 : 0;
		if (c.source->streamed == StreamedMusic)
		{
			music = i;
		}
	}
	return music;
}

void StartPendingMusic()
{
	// Reached only when no music channel was found, so leftover stop flags are cleared before they
	// could fade the new track.
	MusicStarted = 0;
	MusicStopRequest = 0;
	MusicStopAtOnce = 0;
	if ((!MusicRepeat && !MusicStartRequest) || PendingMusicName.IsEmpty())
	{
		return;
	}
	MusicStartRequest = 0;
	MusicLevel = MusicVolume / 2;
	CCountedString path;
	GetDiskFilePath(path, PendingMusicName.Text());
	if (path.IsEmpty())
	{
		return;
	}
	CStreamSound* stream = CreateStreamSound(path.Text());
	MusicStarted = 1;
	(void)PlayOwnedLoop(0, stream, 64, 64);
	// Drops the creator's reference; a channel that took the stream holds its own.
	stream->Release();
}
} // namespace

void UpdateSound()
{
	// The counter stamps the objects the update hears (a search of the world), so it runs with or without sound:
	// the world is the same whether a machine plays sound or not.
	++SoundUpdateCounter;
	if (!SoundRunning)
	{
		return;
	}
	bool musicLive = false;
	{
		// This lock must end before the music and the world pass start sounds, because
		// PlayOwnedLoop and PlaySample take the same non-recursive mutex.
		const std::lock_guard<std::mutex> hold(SoundSemaphore);
		const i32 music = MarkChannels();
		musicLive = music >= 0;
		if (musicLive && MusicStopRequest)
		{
			if (MusicLevel > 0 && !MusicStopAtOnce)
			{
				// One step per update: a level of 100 reaches 0 after 100 updates, and the next
				// one lets the channel end.
				--MusicLevel;
			}
			else
			{
				// Cleared along with keep, or the closing pass would copy a 1 back into it.
				SoundChannels[music].touched = 0;
				SoundChannels[music].keep = 0;
			}
		}
	}
	if (!musicLive)
	{
		StartPendingMusic();
	}
	if (SoundWorldPass)
	{
		SoundWorldPass();
	}
	const std::lock_guard<std::mutex> hold(SoundSemaphore);
	for (i32 i = 0; i < SoundChannelCount; ++i)
	{
		SoundChannels[i].keep = SoundChannels[i].touched;
	}
}

void PlayObjectSounds(CSoundPack* soundSet, u8 requestByte, std::uintptr_t owner, i32 left, i32 right)
{
	if (!soundSet)
	{
		return;
	}
	u32 entryVolume = 100;
	for (i32 k = 0; k < 8; ++k)
	{
		if (!(requestByte & (1u << k)))
		{
			continue;
		}
		CWaveSound* sample = nullptr;
		if (static_cast<std::size_t>(k) < soundSet->packs.size() && soundSet->packs[static_cast<std::size_t>(k)])
		{
			sample = soundSet->packs[static_cast<std::size_t>(k)]->PickSample(0, &entryVolume);
		}
		// With the effects volume at 255, an entry volume of 100 and a gain of 127, this gives
		// 3238500 / 51200 = 63.
		const i32 leftVolume =
			static_cast<i32>(static_cast<u32>(SoundFxVolume) * entryVolume * static_cast<u32>(left) / 51200);
		const i32 rightVolume =
			static_cast<i32>(static_cast<u32>(SoundFxVolume) * entryVolume * static_cast<u32>(right) / 51200);
		if (k < 4)
		{
			(void)PlaySample(0, sample, leftVolume, rightVolume, 0);
		}
		else if (sample)
		{
			(void)PlayOwnedLoop(owner, sample, leftVolume, rightVolume);
		}
	}
}

void PlayAmbientLoops(i32 raining, u32 rainSum, i32 blockCount, i32 windStrength)
{
	// Integer forms of volume x density and volume x strength / 15, truncated as the fractions would be.
	if (raining && EnvironmentSoundVolume > 0 && blockCount > 0 && rainSum > 0)
	{
		// Volume 200 and a sum of 20400 over 10 blocks give 200 x 20400 / 40800 = 100, halved to
		// 50 below.
		const u64 scaled = static_cast<u64>(EnvironmentSoundVolume) * rainSum / (4080u * static_cast<u64>(blockCount));
		const i32 v = static_cast<i32>(scaled) / 2;
		(void)PlayOwnedLoop(RainLoopOwner, RainSample, v, v);
	}
	if (windStrength != 0 && EnvironmentSoundVolume > 0)
	{
		const i32 v = EnvironmentSoundVolume * windStrength / 15 / 2;
		(void)PlayOwnedLoop(WindLoopOwner, WindSample, v, v);
	}
}

i32 PlayMusicFile(const char* name)
{
	if (!SoundRunning || !name)
	{
		return 0;
	}
	CCountedString path;
	GetDiskFilePath(path, name);
	CDiskEntry entry;
	if (path.IsEmpty() || !GetDiskEntry(path.Text(), entry) || entry.isFolder)
	{
		return 0;
	}
	if (MusicVolume == 0)
	{
		return 1;
	}
	const std::lock_guard<std::mutex> hold(SoundSemaphore);
	PendingMusicName = name;
	// The stop request makes way for the new track: once the present channel is gone,
	// StartPendingMusic takes up the name.
	MusicStopRequest = 1;
	MusicStartRequest = 1;
	return 1;
}

i32 StopMusic()
{
	MusicStopRequest = 1;
	MusicStopAtOnce = 1;
	MusicStartRequest = 0;
	return 1;
}
