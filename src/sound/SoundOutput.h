/** @file
 * The sound output: 16-bit stereo PCM at 22050 or 44100 samples per second, a table of 32 channels that the mixer
 * thread mixes in software into one looping buffer, the volume arithmetic, and the entry points through which the
 * program makes noise (interface clicks, talk, object sounds, rain and wind, music).
 *
 * Lifecycle: StartSound (the game's start-up) reads the key `Sound` and calls InitSound, which starts the mixer
 * thread; ShutdownSound stops it and lets go of everything. While the output does not run, every entry point answers
 * 0 and plays nothing.
 *
 * Threading: the main and the game thread start sounds and run the update; the mixer thread mixes. `SoundSemaphore`
 * is the one lock over the channel table: PlaySample, PlayOwnedLoop, the update's channel passes and every mixing
 * cycle hold it. The volume globals are plain values written by the options and read without it.
 */
#pragma once

#include "base/CountedString.h"
#include "platform/Sound.h"
#include "platform/Types.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class CWaveSound;
class CSoundPack;

/** Channels in the table. */
constexpr i32 SoundChannelTableSize = 32;

/** One channel: a source playing with its volumes. */
struct SoundChannel
{
	i32 rightVolume;      ///< requested right volume, nominally 0..128
	i32 leftVolume;       ///< requested left volume
	i32 effectiveLeft;    ///< left volume x scale; -1 until first computed; its low 16 bits are the mixer's factor
	i32 effectiveRight;   ///< the same for the right side
	i32 mode;             ///< 1 looping, 0 once
	CWaveSound* source;   ///< one reference, play count raised
	u32 position;         ///< next frame of the source's data to mix
	std::uintptr_t owner; ///< loop owner: 0 none, 1 rain, 2 wind, else the object's address
	i32 keep;             ///< a looping channel may end only while this is 0
	i32 touched;          ///< the owner renewed the loop since the last update
};

// Settings and volumes (0..255 each).
extern i32 MusicVolume;
extern i32 MusicLevel;
extern i32 SoundFxVolume;
extern i32 UnitSpeechVolume;
extern i32 BuildingsSpeechVolume;
extern i32 InterfaceSoundVolume;
extern i32 EnvironmentSoundVolume;

// Output state.
extern u32 SoundOutputRate;           ///< 0 while there is no sound
extern u32 SoundBytesPerSecond;       ///< rate x 4
extern std::atomic<i32> SoundRunning; ///< set by the mixer thread when ready
extern i32 SoundChannelLimit;
extern i32 SoundChannelCount;
extern SoundChannel SoundChannels[SoundChannelTableSize];
extern std::mutex SoundSemaphore;
extern CWaveSound* RainSample;
extern CWaveSound* WindSample;

// Music requests (acted on by UpdateSound).
extern CCountedString PendingMusicName;
extern i32 MusicRepeat;
extern i32 MusicStartRequest;
extern i32 MusicStopRequest;
extern i32 MusicStopAtOnce;
extern i32 MusicStarted;

/** The sound settings read from the key `Sound`. */
struct CSoundSettings
{
	u32 frequency = 22050;
	u32 soundType = 1;
	u32 hardwareChannels = 16;
	u32 softwareChannels = 16;
};

/** Reads `Frequency`, `SoundType`, `HardwareChannels` and `SoftwareChannels` (missing values are written with
 * their defaults). */
CSoundSettings ReadSoundSettings();

/** The start-up's call with the settings it read: unless `SoundType` is 0, calls InitSound; answers its result. */
i32 StartSound(const CSoundSettings& settings);

/**
 * Starts the output at @p rate (22050 or 44100) with software mixing (mode 0 automatic and 1 software; mode 2,
 * hardware only, finds no device that qualifies). Channel limits above 32 are bounded to 32 and below 1 raised to
 * 1. Answers 1 when the mixer thread runs, else 0.
 */
i32 InitSound(u32 rate, i32 mode, u32 hardwareChannels, u32 softwareChannels);

/** Stops the mixer thread and releases every channel's source and the rain and wind samples. */
void ShutdownSound();

/** Starts @p source on a channel (see the channel rules); 1 started, 0 refused. The caller keeps its reference. */
i32 PlaySample(std::uintptr_t owner, CWaveSound* source, i32 left, i32 right, i32 mode);

/** Renews @p owner's loop of @p source with new volumes, or starts it; 1 or PlaySample's result. */
i32 PlayOwnedLoop(std::uintptr_t owner, CWaveSound* source, i32 left, i32 right);

/** An interface sound at InterfaceSoundVolume / 2. */
i32 PlayUiSound(CWaveSound* sample);

/** Player talk: element @p index of @p pack, group 0, at BuildingsSpeechVolume. */
i32 PlaySoundSetEntry(CSoundPack* pack, i32 index);

/** Unit talk: element @p index of @p pack, group @p group, at UnitSpeechVolume. */
i32 PlayUnitTalk(CSoundPack* pack, i32 index, i32 group);

/** The output format: PCM, 2 channels, the output rate, 16 bits. */
void GetOutputFormat(WAVEFORMATEX* format);

/** Ends the channels whose data runs out within @p framesPlayed (loops only with keep 0), then balances the
 * volumes. Mixer thread, under the semaphore. */
void RetireEndedChannels(u32 framesPlayed);

/** Scales all effective volumes so that they stay within the 16-bit range left over by the music. */
void BalanceChannelVolumes();

/** Sets every live channel's effective volumes to its requested ones x @p scale (music: MusicLevel). */
void ApplyChannelVolumes(u32 scale);

/** Ends channel @p index: play count, Unload at 0, release, the last live record moved into its place. */
void EndChannel(i32 index);
