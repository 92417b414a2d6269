/*
 * Keeps the counted sound packs in one cache and finds them by a linear search over their record
 * ids.
 */
#include "sound/SoundPack.h"

#include "base/RefArray.h"

namespace
{
CRefArray<CSoundPack> SoundPackCache;
} // namespace

CSoundPack* AcquireSoundPack(i32 recordId)
{
	for (CSoundPack* pack : SoundPackCache)
	{
		if (pack->recordId == recordId)
		{
			// The caller gets a reference of its own.
			pack->AddRef();
			return pack;
		}
	}
	return nullptr;
}

void AddSoundPackToCache(CSoundPack* pack)
{
	if (pack)
	{
		SoundPackCache.Add(pack);
	}
}

void ClearSoundPackCache()
{
	SoundPackCache.SetSize(0, -1, 1);
}
