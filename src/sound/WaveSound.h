/** @file
 * Sound sources: `CWaveSound`, a short mono sample read from the sample set of the output rate and shared by name,
 * and the interface through which the mixer plays every source (the music stream, CStreamSound, derives from it).
 *
 * The sample's data is in memory only while a channel plays it: the mixer calls Load before it starts a channel
 * and Unload when the source's play count falls to 0. The object itself lives while anyone holds a reference.
 *
 * Threading: GetWaveSound runs on the main and game threads; the mixer thread adds and drops references and
 * unloads under the sound semaphore. Every reference change and every look-up of the share table happens under the
 * table's own lock, so the mixer's last Release (which removes the sample) can never meet a look-up that is about
 * to hand out the same sample.
 */
#pragma once

#include "base/CountedString.h"
#include "base/Memory.h"
#include "platform/Types.h"

/** Largest sample data a wave file may declare; a sample is seconds long, not minutes. */
constexpr u32 MaxWaveDataBytes = 16u << 20;

class CStream;

/** Values of CWaveSound::streamed beside 0 (a mono sample): the stereo streams, mixed at the music's level or, for a
 * video's sound, at the channel's own volumes like a sample. */
constexpr i32 StreamedMusic = 1;
constexpr i32 StreamedVideo = 2;

/** A sound source; the base of every source and the ordinary one-sample kind. */
class CWaveSound : public CZeroedAlloc
{
public:
	CWaveSound() = default;
	CWaveSound(const CWaveSound&) = delete;
	CWaveSound& operator=(const CWaveSound&) = delete;
	/** Frees the data. */
	virtual ~CWaveSound();

	/** Makes the data available: reads the wave file. Non-zero on success. */
	virtual int Load();
	/** Called at the end of the data of a looping channel: sets *position to where mixing continues (0 for a
	 * sample) and answers non-zero to go on playing. */
	virtual int Rewind(u32* position);
	/** Frame @p index of the data: mono, one 16-bit value per frame. */
	virtual const i16* SampleAt(u32 index) const;
	/** Drops one reference; at 0 removes the sample from the share table and deletes it. Answers the new count. */
	virtual i32 Release();

	/** Adds one reference. */
	void AddRef();
	/** Frees the data and clears the loaded flag; answers 1. */
	int Unload();

	i32 refCount = 1;    ///< holders: GetWaveSound callers and the channels that play it
	CCountedString name; ///< the file name as requested (a stream: its disk path)
	u32 byteCount = 0;   ///< bytes of data, a multiple of 8 for a sample
	u32 frameCount = 0;  ///< frames of data
	i32 streamed = 0;    ///< StreamedMusic or StreamedVideo for the stereo streams, else 0
	u8* data = nullptr;  ///< owned: 16-bit little-endian PCM
	i32 loaded = 0;      ///< non-zero once Load took the file (a stream: while it is open)
	i32 playCount = 0;   ///< channels playing it; changed by the mixer under the sound semaphore
};

/**
 * The sample registered under @p name (any letter case) with one more reference, or a new one that is registered
 * and loaded. Null when the file does not load; a sample that fails to load is removed again, so a later request
 * reads the file anew.
 */
[[nodiscard]] CWaveSound* GetWaveSound(const char* name);

/**
 * Reads a wave file body from @p stream into @p sample: RIFF/WAVE, a 16-byte "fmt " chunk directly followed by
 * "data", 16-bit mono PCM at @p rate. The data is zero-padded to a multiple of 8 bytes. A declared data size beyond
 * what the stream holds (or beyond MaxWaveDataBytes) is refused before anything is allocated. Answers 1 or 0; the
 * loaded flag is set once the "fmt " tag has been read, as the program always did.
 */
[[nodiscard]] int ReadWaveData(CWaveSound* sample, CStream& stream, u32 rate);

/** Number of samples in the share table. For tests. */
i32 RegisteredWaveSoundCount();

/** Sets the share table's bucket count (the session start sets 1009). */
void SetWaveSoundBuckets(u32 buckets);
