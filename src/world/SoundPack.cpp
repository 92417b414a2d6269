#include "world/SoundPack.h"

#include "world/ParameterDatabase.h"

#include <algorithm>

SWavePackSource WavePackSource;

namespace
{
/** Packs by record id, in the order they were entered; holds no reference. */
std::vector<CSoundPack*> SoundPackTable;
/** The references handed over by AddSoundPackToCache. */
std::vector<CSoundPack*> HandedOverPacks;
} // namespace

CSoundPack::~CSoundPack()
{
	const auto at = std::find(SoundPackTable.begin(), SoundPackTable.end(), this);
	if (at != SoundPackTable.end())
	{
		SoundPackTable.erase(at);
	}
	for (CWavePack*& pack : packs)
	{
		if (pack)
		{
			if (WavePackSource.release)
			{
				WavePackSource.release(pack);
			}
			pack = nullptr;
		}
	}
}

void CSoundPack::Load()
{
	const CParameterRecord* record = ParameterDatabase.GetRecord(recordId);
	const i32 fields = record ? record->GetValueCount() : 0;
	packs.assign(static_cast<std::size_t>(fields), nullptr);
	for (i32 i = 0; i < fields && WavePackSource.get; ++i)
	{
		if (const char* name = record->GetText(i))
		{
			packs[static_cast<std::size_t>(i)] = WavePackSource.get(name);
		}
	}
}

CSoundPack* AcquireSoundPack(i32 recordId)
{
	for (CSoundPack* pack : SoundPackTable)
	{
		if (pack->recordId == recordId)
		{
			pack->AddRef();
			return pack;
		}
	}
	// An id that names no record is a broken definition, not a silent pack: the caller refuses the object.
	if (!ParameterDatabase.GetRecord(recordId))
	{
		return nullptr;
	}
	CSoundPack* pack = new CSoundPack;
	pack->recordId = recordId;
	pack->Load();
	SoundPackTable.push_back(pack);
	return pack;
}

void AddSoundPackToCache(CSoundPack* pack)
{
	if (pack)
	{
		SoundPackTable.push_back(pack);
		HandedOverPacks.push_back(pack);
	}
}

void ClearSoundPackCache()
{
	std::vector<CSoundPack*> held;
	held.swap(HandedOverPacks);
	for (CSoundPack* pack : held)
	{
		pack->Release();
	}
}

i32 RegisteredSoundPackCount()
{
	return static_cast<i32>(SoundPackTable.size());
}
