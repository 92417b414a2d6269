/*
 * Loads packs of samples sorted into three groups and shares each pack by name. GetWavePack
 * answers from the table or has LoadSoundPack open the file and ReadWavePack parse it, and
 * registers the pack only when that succeeded. PickSample then draws a sample at random from a
 * group. The table takes no reference of its own, so the last Release also removes the entry.
 * InstallWavePackSource hands the get and release functions to WavePackSource.
 */
#include "sound/WavePack.h"

#include "base/CRuntime.h"
#include "base/CpuInfo.h"
#include "base/DataFile.h"
#include "base/HashMap.h"
#include "sound/WaveSound.h"
#include "world/SoundPack.h"

#include <algorithm>
#include <cstring>

namespace
{
CHashMap<CStringKeys, CWavePack*>& WavePackTable()
{
	static CHashMap<CStringKeys, CWavePack*> table(101);
	return table;
}

// Lowest byte first, whatever the machine's order: bytes 01 02 00 00 give 513.
u32 WordAt(const u8* bytes)
{
	return static_cast<u32>(bytes[0]) | static_cast<u32>(bytes[1]) << 8 | static_cast<u32>(bytes[2]) << 16 |
		   static_cast<u32>(bytes[3]) << 24;
}

void ReleaseEntries(CWavePack* pack)
{
	for (CWavePack::CEntry& entry : pack->entries)
	{
		if (entry.sample)
		{
			entry.sample->Release();
			entry.sample = nullptr;
		}
	}
	pack->entries.clear();
}
} // namespace

CWavePack::~CWavePack()
{
	ReleaseEntries(this);
}

i32 CWavePack::Release()
{
	const i32 left = --refCount;
	if (left == 0)
	{
		// Only the pack that is registered under the name removes the entry, so releasing an
		// unregistered one leaves its namesake in place. This comes before the delete because the
		// name is a member.
		CWavePack** entry = WavePackTable().Lookup(name.Text());
		if (entry && *entry == this)
		{
			WavePackTable().Remove(name.Text());
		}
		delete this;
	}
	return left;
}

CWaveSound* CWavePack::PickSample(i32 group, u32* volume)
{
	CrtSrand(static_cast<u32>(ReadTimeStamp()));
	u32 index = 0;
	if (group >= 0 && group <= 2)
	{
		// A group without entries has nothing to pick (the modulo would divide by zero).
		if (groupSizes[group] == 0)
		{
			return nullptr;
		}
		// The groups lie one behind another in entries: with sizes 3, 2 and 4, group 1 starts at 3
		// and picks 3 or 4. A group outside 0 to 2 takes entry 0.
		for (i32 g = 0; g < group; ++g)
		{
			index += groupSizes[g];
		}
		index += static_cast<u32>(CrtRand()) % groupSizes[group];
	}
	if (index >= entries.size())
	{
		return nullptr;
	}
	*volume = entries[index].volume;
	return entries[index].sample;
}

int ReadWavePack(CWavePack* pack, CStream& stream)
{
	u8 header[WavePackHeaderSize];
	stream.Read(header, sizeof(header));
	if (stream.status != 0 || WordAt(header) != WavePackMagic || WordAt(header + 4) != 0)
	{
		return 0;
	}
	const u32 sizes[3] = {WordAt(header + 8), WordAt(header + 12), WordAt(header + 16)};
	const u32 blockSize = WordAt(header + 20);
	// Every entry takes at least 5 bytes (volume and terminator): counts and size are checked against each other
	// and against the data that is there before anything is allocated.
	const u64 entryCount = static_cast<u64>(sizes[0]) + sizes[1] + sizes[2];
	// The 64-bit sum keeps three large counts from wrapping to a small one. A Remaining of
	// 0xFFFFFFFF skips the comparison with the data left.
	if (entryCount * 5 > blockSize || (stream.Remaining() != 0xFFFFFFFFu && blockSize > stream.Remaining()) ||
		blockSize > MaxWaveDataBytes)
	{
		return 0;
	}
	std::vector<u8> block(static_cast<std::size_t>(blockSize) + 1, 0);
	stream.Read(block.data(), blockSize);
	if (blockSize && stream.status != 0)
	{
		return 0;
	}
	// Parse every entry within the block first; a block that runs short is refused whole.
	std::vector<std::pair<u32, const char*>> parsed;
	u32 at = 0;
	for (u64 i = 0; i < entryCount; ++i)
	{
		// The position never passes blockSize, since each terminator is found inside the block, so
		// this subtraction cannot wrap.
		if (blockSize - at < 5)
		{
			return 0;
		}
		const u32 volume = WordAt(block.data() + at);
		const char* text = reinterpret_cast<const char*>(block.data() + at + 4);
		const void* end = std::memchr(text, 0, blockSize - at - 4);
		if (!end)
		{
			return 0;
		}
		parsed.emplace_back(volume, text);
		// An entry at 0 with the text "ab" has its terminator at 6, so the next begins at 7.
		at = static_cast<u32>(static_cast<const u8*>(end) - block.data()) + 1;
	}
	// Old entries go only now, so a refused stream leaves the pack as it was. The parsed names
	// still point into block, which must outlive the loop below.
	ReleaseEntries(pack);
	std::copy(sizes, sizes + 3, pack->groupSizes);
	pack->entries.resize(parsed.size());
	for (std::size_t i = 0; i < parsed.size(); ++i)
	{
		pack->entries[i].volume = parsed[i].first;
		pack->entries[i].sample = GetWaveSound(parsed[i].second);
	}
	return 1;
}

int LoadSoundPack(CWavePack* pack, const char* name)
{
	pack->name = name;
	CDataFile file;
	if (!file.OpenFormatted("sounds", "%s.wpk", name))
	{
		return 0;
	}
	const int ok = ReadWavePack(pack, file);
	file.Close();
	return ok;
}

CWavePack* GetWavePack(const char* name)
{
	if (!name || !*name)
	{
		return nullptr;
	}
	if (CWavePack** found = WavePackTable().Lookup(name))
	{
		(*found)->AddRef();
		return *found;
	}
	// A failed load is not remembered: the next request for the name tries the file again.
	CWavePack* pack = new CWavePack;
	if (!LoadSoundPack(pack, name))
	{
		delete pack;
		return nullptr;
	}
	WavePackTable().Insert(pack->name, pack);
	return pack;
}

void ReleaseWavePack(CWavePack* pack)
{
	pack->Release();
}

void InstallWavePackSource()
{
	WavePackSource.get = &GetWavePack;
	WavePackSource.release = &ReleaseWavePack;
}

i32 RegisteredWavePackCount()
{
	return WavePackTable().Count();
}
