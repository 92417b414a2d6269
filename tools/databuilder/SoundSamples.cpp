/*
 * Synthesises the sounds of the sample data set from formulas and writes them out, so no
 * recordings are needed. AddSoundSamples drives it: a generator makes 16-bit samples, AddSample
 * encodes them as wave files at two rates, and small pack files then refer to those waves by name
 * with a volume. Effects are functions of time that Render samples frame by frame; music is
 * computed directly as interleaved stereo and written as separate files under Music. Noise comes
 * from fixed seeds, so the generators give the same samples on each run.
 */
#include "databuilder/SoundSamples.h"

#include "databuilder/ArchiveWriter.h"
#include "databuilder/DataSet.h"
#include "platform/VideoClip.h"

extern "C"
{
#include <libavutil/log.h>
}

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <system_error>

std::vector<u8> EncodeWaveFile(u32 rate, const std::vector<i16>& samples, u16 channels)
{
	// Counts the values of every channel together, as stereo samples arrive interleaved. A mono
	// click of 1102 samples has 2204 data bytes, a RIFF size of 2240 (which leaves out the first
	// eight bytes) and a file of 2248.
	const u32 dataBytes = static_cast<u32>(samples.size() * 2);
	std::vector<u8> out;
	// The header's 44 bytes and the samples in one block.
	out.reserve(44 + static_cast<size_t>(dataBytes));
	out.insert(out.end(), {'R', 'I', 'F', 'F'});
	AppendU32(out, 36 + dataBytes);
	out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
	AppendU32(out, 16);
	// Format 1 is plain PCM, which fixes the 16 bits a sample and the factor 2 in the byte counts
	// around it.
	AppendU16(out, 1);
	AppendU16(out, channels);
	AppendU32(out, rate);
	AppendU32(out, rate * 2 * channels);
	AppendU16(out, static_cast<u16>(2 * channels));
	AppendU16(out, 16);
	out.insert(out.end(), {'d', 'a', 't', 'a'});
	AppendU32(out, dataBytes);
	for (i16 sample : samples)
	{
		AppendU16(out, static_cast<u16>(sample));
	}
	return out;
}

// The entries of the three groups lie in one block without separators, so only the counts in the
// header tell where a group ends; counts and entries must keep the same group order. The block is
// built first because its size stands before it. Two entries named "fx\cannon0.wav" and
// "fx\cannon1.wav" take 19 bytes each (volume, 14 characters, closing zero): counts 2, 0, 0 and a
// block of 38.
std::vector<u8> EncodeWavePackFile(const std::vector<SWavePackEntry> groups[3])
{
	std::vector<u8> block;
	for (int g = 0; g < 3; ++g)
	{
		for (const SWavePackEntry& entry : groups[g])
		{
			AppendU32(block, entry.volume);
			block.insert(block.end(), entry.name.begin(), entry.name.end());
			block.push_back(0);
		}
	}
	std::vector<u8> out;
	AppendU32(out, 0x004B5057);
	AppendU32(out, 0);
	for (int g = 0; g < 3; ++g)
	{
		AppendU32(out, static_cast<u32>(groups[g].size()));
	}
	AppendU32(out, static_cast<u32>(block.size()));
	out.insert(out.end(), block.begin(), block.end());
	return out;
}

std::vector<i16> ToneSamples(u32 rate, u32 hertz, u32 frames, i16 amplitude)
{
	std::vector<i16> out(frames);
	for (u32 i = 0; i < frames; ++i)
	{
		// The phase is taken from i / rate, so a tone keeps its pitch at either rate. The product
		// starts with a double, which keeps hertz * i from overflowing as an integer.
		out[i] = static_cast<i16>(std::lround(amplitude * std::sin(2.0 * M_PI * hertz * i / rate)));
	}
	return out;
}

// Noise that fades in a straight line over its whole length. The arithmetic is 32-bit: amplitude
// times frames must stay below 2^31, as with 2000 * 22050 for the longest rain. With no frames the
// loop, and with it the division, is never reached.
std::vector<i16> NoiseBurst(u32 frames, i16 amplitude, u32 seed)
{
	std::vector<i16> out(frames);
	u32 state = seed;
	for (u32 i = 0; i < frames; ++i)
	{
		// The state wraps at 32 bits by design. The noise is cut from the upper bits because the
		// low bits of such a generator repeat after short periods.
		state = state * 214013u + 2531011u;
		const i32 noise = static_cast<i32>((state >> 16) & 0x7FFF) - 16384;
		out[i] = static_cast<i16>(noise * amplitude / 16384 * static_cast<i32>(frames - i) / static_cast<i32>(frames));
	}
	return out;
}

namespace
{
constexpr double TwoPi = 6.283185307179586;

/** The runtime's generator as a noise source: -1..1. */
struct CNoise
{
	u32 state;
	// Each call moves the state on, so the values depend on the number of calls made and not on
	// the time asked for.
	double Next()
	{
		state = state * 214013u + 2531011u;
		return static_cast<double>((state >> 16) & 0x7FFF) / 16384.0 - 1.0;
	}
};

/** @p frames of @p voice (time in seconds to a value in -1..1), scaled to @p peak and clipped. */
std::vector<i16> Render(u32 rate, double seconds, double peak, const std::function<double(double)>& voice)
{
	// The voice is called exactly once a frame in rising order; voices with noise in them rely on
	// this, since they ignore the time and step their own state.
	std::vector<i16> out(static_cast<size_t>(seconds * rate));
	for (size_t i = 0; i < out.size(); ++i)
	{
		// Voices may go beyond -1..1, as their gains add up. A value of 1.5 at peak 26000 would be
		// 39000 and wrap in 16 bits; it is held at 32767.
		const double value = std::clamp(voice(static_cast<double>(i) / rate) * peak, -32767.0, 32767.0);
		out[i] = static_cast<i16>(std::lround(value));
	}
	return out;
}

/** Noise through a one-pole low pass of @p smoothing (0 none .. near 1 heavy), made in sample order. */
std::function<double(double)> LowNoise(u32 seed, double smoothing)
{
	// The state is held by shared pointers because the lambda's own captures are constant, and
	// copies of the function then carry on one common stream.
	auto noise = std::make_shared<CNoise>(CNoise{seed});
	auto level = std::make_shared<double>(0.0);
	// Each call goes the fraction 1 - smoothing of the way to a new noise value: a tenth of it at
	// 0.9. Heavy smoothing makes the result quieter, which the callers make up for with gains such
	// as 3.0 or 7.0.
	return [noise, level, smoothing](double)
	{
		*level += (1.0 - smoothing) * (noise->Next() - *level);
		return *level;
	};
}

/** The sound of one sound set entry: @p kind names it, @p variant changes its pitch and noise a little. */
std::vector<i16> EffectSound(u32 rate, const std::string& kind, u32 variant)
{
	// Variant 1 raises the cannon's 55 Hz to 59.4. Rocket, electric and explosion sounds vary by
	// noise seed alone, and the loops ignore the variant. A kind that matches no branch, such as
	// "hum", gets the building's hum at the end.
	const double pitch = 1.0 + 0.08 * variant;
	if (kind == "cannon")
	{
		// The seed bases of the kinds lie ten apart, so the few variants of one kind don't run
		// into the noise of the next.
		auto noise = LowNoise(11 + variant, 0.9);
		return Render(rate, 0.6, 26000,
					  [=](double t)
					  {
						  const double boom = std::sin(TwoPi * 55 * pitch * t) * std::exp(-t * 9);
						  return 0.6 * boom + 0.7 * noise(t) * std::exp(-t * 7) * 3.0;
					  });
	}
	if (kind == "machinegun")
	{
		auto noise = LowNoise(21 + variant, 0.5);
		return Render(rate, 0.36, 20000,
					  [=](double t)
					  {
						  // The time since the last shot restarts every 0.07 s, so each shot
						  // decays afresh. In 0.36 s six shots begin, the last at 0.35 s and cut
						  // short.
						  const double since = std::fmod(t, 0.07 / pitch);
						  return noise(t) * std::exp(-since * 60) * 1.5;
					  });
	}
	if (kind == "rocket")
	{
		auto noise = LowNoise(31 + variant, 0.7);
		return Render(rate, 0.8, 18000,
					  [=](double t) { return noise(t) * 2.5 * std::min(t * 10, 1.0) * std::exp(-t * 3); });
	}
	if (kind == "laser")
	{
		// Pitch is the rate of change of the phase, here 1800 - 5000t, hence half of 5000 in the
		// square term: 1050 Hz at 0.15 s and 300 Hz at the end.
		return Render(rate, 0.3, 14000,
					  [=](double t)
					  {
						  // A falling sweep: the phase of 1800 Hz going down to about 300 Hz.
						  const double phase = TwoPi * pitch * (1800 * t - 2500 * t * t);
						  return std::sin(phase) * std::exp(-t * 6);
					  });
	}
	if (kind == "electric")
	{
		auto noise = std::make_shared<CNoise>(CNoise{41 + variant});
		return Render(rate, 0.5, 15000,
					  [=](double t)
					  {
						  // The raw noise is spread evenly over -1..1, so about one frame in
						  // twenty crackles.
						  const double crack = noise->Next() > 0.9 ? 1.0 : 0.0;
						  return 0.5 * std::sin(TwoPi * 120 * t) * (std::sin(TwoPi * 360 * t) > 0 ? 1 : -1) +
								 0.8 * crack;
					  });
	}
	if (kind == "explosion" || kind == "blast")
	{
		const bool large = kind == "blast";
		// The large blast is smoothed more, hence its higher gain. Its slower decay suits its
		// length: both sizes have fallen to about 3% when they end.
		auto rumble = LowNoise(51 + variant, large ? 0.97 : 0.93);
		auto crack = LowNoise(61 + variant, 0.3);
		return Render(rate, large ? 1.6 : 1.0, 28000,
					  [=](double t) {
						  return rumble(t) * (large ? 7.0 : 5.0) * std::exp(-t * (large ? 2.2 : 3.5)) +
								 0.4 * crack(t) * std::exp(-t * 25);
					  });
	}
	// Loops of one second, every tone a whole number of periods long so that the repetition joins.
	if (kind == "tracks")
	{
		auto noise = LowNoise(71, 0.8);
		return Render(rate, 1.0, 9000,
					  [=](double t)
					  {
						  const double saw = 2 * std::fmod(t * 44, 1.0) - 1;
						  // Eight clanks a second, a whole number, so the rhythm also holds across
						  // the loop's joint.
						  const double clank = std::exp(-std::fmod(t, 0.125) * 40);
						  return 0.5 * saw + 0.3 * std::sin(TwoPi * 88 * t) + 0.8 * noise(t) * clank;
					  });
	}
	if (kind == "wheels")
	{
		// 161 Hz is one off the octave of 80, so the two tones drift through one full cycle a
		// second and are back in step where the loop joins.
		return Render(rate, 1.0, 8000,
					  [](double t) { return 0.6 * std::sin(TwoPi * 80 * t) + 0.3 * std::sin(TwoPi * 161 * t); });
	}
	if (kind == "rotor")
	{
		auto noise = LowNoise(81, 0.6);
		return Render(rate, 1.0, 12000,
					  [=](double t)
					  {
						  // Squaring narrows the twelve beats a second and leaves silence between
						  // them.
						  const double chop = 0.5 + 0.5 * std::cos(TwoPi * 12 * t);
						  return noise(t) * 2.0 * chop * chop + 0.2 * std::sin(TwoPi * 60 * t);
					  });
	}
	if (kind == "hover")
	{
		auto noise = LowNoise(91, 0.4);
		return Render(rate, 1.0, 7000, [=](double t) { return 0.8 * noise(t) + 0.3 * std::sin(TwoPi * 220 * t); });
	}
	// A building's hum.
	return Render(rate, 1.0, 6000, [](double t) { return std::sin(TwoPi * 50 * t) + 0.4 * std::sin(TwoPi * 100 * t); });
}

/** The sound sets: the .wpk name, the kind of its sound, the number of variants and the volume. */
struct SSoundSet
{
	const char* pack;
	// Selects the branch in EffectSound and also forms the names of the wave files.
	const char* kind;
	u32 variants;
	u32 volume;
};
const SSoundSet SoundSets[] = {
	{"WeaponCannon", "cannon", 2, 100},    {"WeaponMachineGun", "machinegun", 2, 80},
	{"WeaponRocket", "rocket", 2, 90},     {"WeaponLaser", "laser", 2, 80},
	{"WeaponElectric", "electric", 1, 80}, {"ExplosionSmall", "explosion", 2, 100},
	{"ExplosionLarge", "blast", 2, 100},   {"EngineTracked", "tracks", 1, 60},
	{"EngineWheeled", "wheels", 1, 50},    {"EngineRotor", "rotor", 1, 70},
	{"EngineHover", "hover", 1, 50},       {"BuildingHum", "hum", 1, 40},
};

/** The music tracks: the theme, then per side two calm tracks, a battle and a victory track. */
const char* const MusicMoods[] = {"Calm1", "Calm2", "Battle1", "Victory"};

/** A sample in both sets: @p make gives its frames at a rate. */
template <class Make>
void AddSample(CDataSet& data, const std::string& name, Make make)
{
	// The maker runs once for each rate and must work out its frame count from it, or the two
	// files would differ in length.
	for (u32 rate : {22050u, 44100u})
	{
		const std::string set = rate == 22050 ? "Wave22KH\\" : "Wave44KH\\";
		data.WriteLoose(set + name, SHeaderFields{}, EncodeWaveFile(rate, make(rate)), false);
	}
}
} // namespace

std::vector<std::string> SampleSoundSetNames()
{
	std::vector<std::string> names;
	for (const SSoundSet& set : SoundSets)
	{
		names.emplace_back(set.pack);
	}
	return names;
}

// Thirteen names: the theme and four moods for each of three sides. SampleMusic reads side and
// mood back out of them, so the prefixes and mood words must match there.
std::vector<std::string> SampleMusicTrackNames()
{
	std::vector<std::string> names = {"Theme"};
	for (const char* side : {"RIR_", "ED_", "LC_"})
	{
		for (const char* mood : MusicMoods)
		{
			names.push_back(side + std::string(mood));
		}
	}
	return names;
}

std::vector<i16> SampleMusic(u32 rate, const std::string& track, u32 seconds)
{
	// The side's root note and the mood's chords (semitones over the root), tempo and voices.
	const double root = track.rfind("RIR_", 0) == 0  ? 110.0
						: track.rfind("ED_", 0) == 0 ? 73.42
						: track.rfind("LC_", 0) == 0 ? 82.41
													 : 98.0;
	const bool battle = track.find("Battle") != std::string::npos;
	const bool victory = track.find("Victory") != std::string::npos;
	const bool second = track.find("Calm2") != std::string::npos;
	// The first number of each chord is also its bass note.
	static const int minorChords[4][3] = {{0, 3, 7}, {-4, 0, 3}, {-7, -3, 0}, {-5, -2, 2}};
	static const int majorChords[4][3] = {{0, 4, 7}, {5, 9, 12}, {7, 11, 14}, {0, 4, 7}};
	const int(*chords)[3] = victory ? majorChords : minorChords;
	const double beat = battle ? 0.25 : victory ? 0.3 : 0.5; // seconds a note of the arpeggio
	const double chordLength = 2.0;
	// Twelve semitones double the frequency: with root 110, note(12) is 220.
	auto note = [root](int semitones) { return root * std::pow(2.0, semitones / 12.0); };
	CNoise noise{static_cast<u32>(track.size()) * 7 + 3};
	std::vector<i16> out(static_cast<size_t>(seconds) * rate * 2);
	for (size_t i = 0; i < out.size() / 2; ++i)
	{
		const double t = static_cast<double>(i) / rate;
		const int chord = static_cast<int>(t / chordLength) % 4;
		// The second calm track uses the same chords but starts from the third, in the order 2, 3,
		// 0, 1. Four chords of two seconds make one round of eight seconds.
		const int* c = chords[second ? (chord + 2) % 4 : chord];
		// A soft pad of the chord, a bass on the root and an arpeggio over two octaves.
		double pad = 0;
		for (int k = 0; k < 3; ++k)
		{
			pad += std::sin(TwoPi * note(c[k] + 12) * t);
		}
		const double inChord = std::fmod(t, chordLength);
		const double bass =
			std::sin(TwoPi * note(c[0] - 12) * t) * (battle ? (std::fmod(t, beat) < beat / 2 ? 1 : 0.4) : 1);
		const int step = static_cast<int>(t / beat);
		const double since = std::fmod(t, beat);
		// The step picks the chord tone and every three steps the octave changes. Over {0, 3, 7}
		// the first six steps of a battle track give 24, 27, 31, 36, 39, 43.
		const int arpNote = c[step % 3] + 24 + (step / 3 % 2) * 12;
		const double arp = std::sin(TwoPi * note(arpNote) * t) * std::exp(-since * (battle ? 10 : 4));
		double drum = 0;
		if (battle)
		{
			// The kick's sine runs on the time since the kick, so it starts from zero each half
			// second. The noise hit falls on the third of every four steps.
			const double sinceKick = std::fmod(t, 2 * beat);
			drum = std::sin(TwoPi * 50 * sinceKick) * std::exp(-sinceKick * 20) +
				   (step % 4 == 2 ? noise.Next() * std::exp(-since * 30) * 0.6 : 0);
		}
		// Dips the pad to 0.6 at a chord change and restores it within 0.02 s, which softens the
		// jump between chords.
		const double fade = std::min(1.0, std::min(inChord, chordLength - inChord) * 20 + 0.6);
		// Only the arpeggio differs between the channels, which sets it a little to the left. The
		// gains sum to at most 1.62, or 14580 after scaling, well inside the clip.
		const double left = 0.16 * pad * fade + 0.3 * bass + 0.28 * arp + 0.35 * drum;
		const double right = 0.16 * pad * fade + 0.3 * bass + 0.2 * arp + 0.35 * drum;
		out[2 * i] = static_cast<i16>(std::lround(std::clamp(left * 9000, -32767.0, 32767.0)));
		out[2 * i + 1] = static_cast<i16>(std::lround(std::clamp(right * 9000, -32767.0, 32767.0)));
	}
	return out;
}

void AddSoundSamples(CDataSet& data)
{
	AddSample(data, "special\\rain.wav", [](u32 rate) { return NoiseBurst(rate / 2, 2000, 7); });
	AddSample(data, "special\\wind.wav", [](u32 rate) { return ToneSamples(rate, 110, rate / 2, 1500); });
	AddSample(data, "interface\\click.wav", [](u32 rate) { return ToneSamples(rate, 1000, rate / 20, 8000); });
	for (u32 n = 0; n < 4; ++n)
	{
		const std::string index = std::to_string(n);
		AddSample(data, "talk\\tone" + index + ".wav",
				  [n](u32 rate) { return ToneSamples(rate, 300 + 100 * n, rate / 4, 6000); });
		AddSample(data, "talk\\burst" + index + ".wav", [n](u32 rate) { return NoiseBurst(rate / 5, 6000, n + 1); });
	}
	// The talk packs of the three sides: the records list these .wpk names, each pack a tone and a noise burst.
	for (const char* side : {"RIR_", "ED_", "LC_"})
	{
		auto addPack = [&](const std::string& name, u32 n)
		{
			// Packs hold only names, so all 90 talk packs share the eight waves made above; remark
			// 5 uses tone1 and burst1.
			const std::string index = std::to_string(n % 4);
			const std::vector<SWavePackEntry> groups[3] = {
				{{100, "talk\\tone" + index + ".wav"}}, {{80, "talk\\burst" + index + ".wav"}}, {}};
			const std::vector<u8> bytes = EncodeWavePackFile(groups);
			data.WriteLoose("sounds\\" + name + ".wpk", SHeaderFields{}, bytes, false);
		};
		for (u32 n = 0; n < 7; ++n)
		{
			addPack(std::string(side) + "Remark" + std::to_string(n), n);
		}
		for (u32 n = 0; n < 23; ++n)
		{
			addPack(std::string(side) + "Announcement" + std::to_string(n), n);
		}
	}
	// The sound sets of weapons, explosions, engines and buildings.
	for (const SSoundSet& set : SoundSets)
	{
		std::vector<SWavePackEntry> group;
		for (u32 variant = 0; variant < set.variants; ++variant)
		{
			// The same name goes to the wave file and the pack entry, which is how the pack finds
			// its sound.
			const std::string wave = std::string("fx\\") + set.kind + std::to_string(variant) + ".wav";
			const std::string kind = set.kind;
			AddSample(data, wave, [kind, variant](u32 rate) { return EffectSound(rate, kind, variant); });
			group.push_back({set.volume, wave});
		}
		const std::vector<SWavePackEntry> groups[3] = {group, {}, {}};
		data.WriteLoose(std::string("sounds\\") + set.pack + ".wpk", SHeaderFields{}, EncodeWavePackFile(groups),
						false);
	}
	// The music: files of their own on disc, as the music player opens them.
	const int logLevel = av_log_get_level();
	// The log level belongs to the whole process, so it is put back after the last track.
	av_log_set_level(AV_LOG_ERROR);
	const std::filesystem::path folder = std::filesystem::path(data.GetRoot()) / "Music";
	std::error_code error;
	std::filesystem::create_directories(folder, error);
	for (const std::string& track : SampleMusicTrackNames())
	{
		constexpr u32 MusicRate = 22050;
		const std::string path = (folder / (track + ".mp2")).string();
		// The track is written to a neighbouring file and takes its final name only if that
		// succeeded, so a failed write never replaces an existing track. A failure is counted and
		// the next track still gets its turn.
		if (!WriteMusicSamples(FileBeside(path), MusicRate, 2, SampleMusic(MusicRate, track, 8)) ||
			!ReplaceFile(FileBeside(path), path))
		{
			data.CountFailure();
		}
	}
	av_log_set_level(logLevel);
}
