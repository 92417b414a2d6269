/** @file
 * Sound packs: the counted sets of samples that objects play, found by the record id of their definition.
 */
#pragma once

#include "base/RefCounted.h"
#include "platform/Types.h"

/** A sound pack (counted). So far its record id; the samples follow with the sound code. Release drops one
 * reference. */
class CSoundPack : public CRefCounted
{
public:
	CSoundPack() = default;

	i32 recordId = -1; ///< the definition it was loaded for
};

/** The counted sound pack of definition @p recordId, loaded on first use; null when it cannot be loaded. */
CSoundPack* AcquireSoundPack(i32 recordId);

/** Puts @p pack in the cache under its record id (the loader's way in), taking over the caller's reference. */
void AddSoundPackToCache(CSoundPack* pack);

/** Empties the sound-pack cache. */
void ClearSoundPackCache();
