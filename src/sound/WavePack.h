/** @file
 * Wave packs: the `.wpk` files that the sound packs of the objects and players (world/SoundPack.h) hold. A
 * `CWavePack` is one loaded `.wpk` file: samples in three groups, each entry with its volume. Wave packs are shared
 * by name without regard to case; the name table holds no reference of its own, so the last Release removes a pack
 * from it. InstallWavePackSource lets the sound packs load and release them.
 *
 * `.wpk` file ("sounds\<name>.wpk", integers 32-bit little-endian): "WPK\0", a word that must be 0, the group
 * sizes A, B, C, the entry-block size S, then S bytes of A + B + C entries back to back, each a 4-byte volume and a
 * zero-terminated sample name. A file whose block does not hold all its entries is refused whole.
 *
 * Threading: the main and game threads, under the world lock; the mixer never touches packs.
 */
#pragma once

#include "base/CountedString.h"
#include "platform/Types.h"

#include <vector>

class CStream;
class CWaveSound;

/** Size of the `.wpk` header. */
constexpr u32 WavePackHeaderSize = 24;
/** "WPK" and a zero byte as a little-endian word. */
constexpr u32 WavePackMagic = 0x004B5057;

/** One loaded `.wpk` file (counted). */
class CWavePack
{
public:
	/** One entry: a sample reference (null when its file failed) and its volume. */
	struct CEntry
	{
		CWaveSound* sample = nullptr;
		u32 volume = 0;
	};

	CWavePack() = default;
	CWavePack(const CWavePack&) = delete;
	CWavePack& operator=(const CWavePack&) = delete;
	/** Releases the entries' samples. */
	~CWavePack();

	void AddRef() { ++refCount; }
	/** Drops one reference; at 0 removes the pack from the name table and deletes it. Answers the new count. */
	i32 Release();

	/**
	 * A random entry of @p group (0, 1 or 2; any other number: entry 0). The C runtime's generator is seeded with
	 * the low 32 bits of the time stamp, once per call. Answers the entry's sample (no new reference) and writes its
	 * volume to @p volume. A group without entries answers null and leaves @p volume alone.
	 */
	CWaveSound* PickSample(i32 group, u32* volume);

	i32 refCount = 1;
	CCountedString name;           ///< the `.wpk` name as requested
	std::vector<CEntry> entries;   ///< A + B + C entries in file order
	u32 groupSizes[3] = {0, 0, 0}; ///< A, B, C
};

/** The shared `CWavePack` called @p name with one more reference, loaded on first use; null when it fails. */
[[nodiscard]] CWavePack* GetWavePack(const char* name);

/** Fills @p pack from "sounds\<name>.wpk" (the name is stored first); 1 or 0. */
[[nodiscard]] int LoadSoundPack(CWavePack* pack, const char* name);

/** Reads a `.wpk` body from @p stream into @p pack; 1 or 0. Samples are looked up with GetWaveSound. */
[[nodiscard]] int ReadWavePack(CWavePack* pack, CStream& stream);

/** Drops one reference to @p pack (the sound packs' release of their wave packs). */
void ReleaseWavePack(CWavePack* pack);

/** Lets the sound packs load their wave packs with GetWavePack and release them with ReleaseWavePack. */
void InstallWavePackSource();

/** Number of wave packs in the name table. For tests. */
i32 RegisteredWavePackCount();
