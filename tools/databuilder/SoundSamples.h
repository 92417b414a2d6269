// The sample sounds: wave files of both sample sets and the .wpk sound packs that list them.
#pragma once

#include "platform/Types.h"

#include <string>
#include <vector>

class CDataSet;

/** One entry of a .wpk group: its volume and the sample's name. */
struct SWavePackEntry
{
	u32 volume;
	std::string name;
};

/** A RIFF/WAVE file of 16-bit PCM: @p channels channels at @p rate, the interleaved @p samples. */
std::vector<u8> EncodeWaveFile(u32 rate, const std::vector<i16>& samples, u16 channels = 1);

/** A .wpk file of the three groups (header, then the entries back to back). */
std::vector<u8> EncodeWavePackFile(const std::vector<SWavePackEntry> groups[3]);

/** @p frames of a sine tone of @p hertz at @p rate, peak @p amplitude. */
std::vector<i16> ToneSamples(u32 rate, u32 hertz, u32 frames, i16 amplitude);

/** @p frames of noise (the runtime's generator from @p seed) fading out from @p amplitude. */
std::vector<i16> NoiseBurst(u32 frames, i16 amplitude, u32 seed);

/** The sound sets of weapons, explosions, engines and buildings: the .wpk names under "sounds\\" (group 0 holds the
 * sound, two variants where a shot or a blast should not sound the same each time). */
std::vector<std::string> SampleSoundSetNames();

/** The music tracks that the music packs of the parameter file name: "Music\\<name>.mp2" on disc. */
std::vector<std::string> SampleMusicTrackNames();

/** Music of the sample set: @p seconds of stereo frames at @p rate in the mood of @p track's name (a calm, a battle,
 * a victory track or the theme) on the root note of its side. */
std::vector<i16> SampleMusic(u32 rate, const std::string& track, u32 seconds);

/** The samples of "Wave22KH\\" and "Wave44KH\\" (rain, wind, interface, talk, weapon, explosion, engine and building
 * sounds), the .wpk packs under "sounds\\" that the talk records of the parameter file name and the sound sets, and
 * the music tracks as MP2 files under "Music" in the data folder. */
void AddSoundSamples(CDataSet& data);
