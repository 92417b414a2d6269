#include "databuilder/SoundSamples.h"

#include "databuilder/ArchiveWriter.h"
#include "databuilder/DataSet.h"

#include <cmath>

std::vector<u8> EncodeWaveFile(u32 rate, const std::vector<i16>& samples, u16 channels)
{
	const u32 dataBytes = static_cast<u32>(samples.size() * 2);
	std::vector<u8> out;
	out.insert(out.end(), {'R', 'I', 'F', 'F'});
	AppendU32(out, 36 + dataBytes);
	out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
	AppendU32(out, 16);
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
		out[i] = static_cast<i16>(std::lround(amplitude * std::sin(2.0 * M_PI * hertz * i / rate)));
	}
	return out;
}

std::vector<i16> NoiseBurst(u32 frames, i16 amplitude, u32 seed)
{
	std::vector<i16> out(frames);
	u32 state = seed;
	for (u32 i = 0; i < frames; ++i)
	{
		state = state * 214013u + 2531011u;
		const i32 noise = static_cast<i32>((state >> 16) & 0x7FFF) - 16384;
		out[i] = static_cast<i16>(noise * amplitude / 16384 * static_cast<i32>(frames - i) / static_cast<i32>(frames));
	}
	return out;
}

namespace
{
/** A sample in both sets: @p make gives its frames at a rate. */
template <class Make>
void AddSample(CDataSet& data, const std::string& name, Make make)
{
	for (u32 rate : {22050u, 44100u})
	{
		const std::string set = rate == 22050 ? "Wave22KH\\" : "Wave44KH\\";
		data.WriteLoose(set + name, SHeaderFields{}, EncodeWaveFile(rate, make(rate)), false);
	}
}
} // namespace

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
}
