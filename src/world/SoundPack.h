/** @file
 * Sound packs: what objects and players play. A `CSoundPack` belongs to one sound-pack record of the parameter
 * database and holds, by field, the wave pack (a loaded `.wpk` file, sound/WavePack.h) that the field names. Packs
 * are shared by record id; the id table holds no reference of its own, so the last Release removes a pack from it.
 *
 * The wave packs come from the sound output, through WavePackSource: the program's start-up installs the sound's
 * source; while none is installed, a pack holds no wave pack (every field null, as when its files fail) and the
 * objects that use it are made all the same, silent.
 *
 * Threading: the main and game threads, under the world lock; the mixer never touches packs.
 */
#pragma once

#include "base/RefCounted.h"
#include "platform/Types.h"

#include <vector>

class CWavePack;

/** Where the wave packs of the sound packs come from. Both entries may be null: nothing is loaded or released. */
struct SWavePackSource
{
	/** The shared wave pack called @p name with one more reference; null when it fails. */
	CWavePack* (*get)(const char* name) = nullptr;
	/** Drops one reference to @p pack. */
	void (*release)(CWavePack* pack) = nullptr;
};

/** The source the sound packs load and release their wave packs with. Set once at start-up, on the main thread. */
extern SWavePackSource WavePackSource;

/** One sound-pack record's packs (counted): element i is the `.wpk` of field i, null where the field is empty or
 * its file failed. Releasing the last reference removes it from the id table and releases its wave packs. */
class CSoundPack : public CRefCounted
{
public:
	CSoundPack() = default;
	~CSoundPack() override;

	/** Fills the pack from its record in the parameter database. */
	void Load();

	std::vector<CWavePack*> packs; ///< counted references, or null
	i32 recordId = -1;             ///< the record it was loaded for (table << 16 | index)
};

/** The pack of @p recordId with one more reference, created and loaded on first use (a pack whose files all fail
 * is all nulls); null only when the parameter database has no record of that id. */
CSoundPack* AcquireSoundPack(i32 recordId);

/** Enters @p pack in the id table under its record id and keeps the caller's reference until ClearSoundPackCache
 * (packs made by hand rather than from the database). */
void AddSoundPackToCache(CSoundPack* pack);

/** Drops the references that AddSoundPackToCache kept. */
void ClearSoundPackCache();

/** Number of packs in the id table. For tests. */
i32 RegisteredSoundPackCount();
