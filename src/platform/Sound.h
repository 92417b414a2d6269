/** @file
 * The sound layer: the output device and its one looping buffer, with the play and write cursors and the locked
 * regions through which the mixer writes ahead of the write cursor.
 *
 * The real device runs on SDL2 audio. The buffer is a ring of the given length: SDL's callback drains it from the
 * play cursor (wrapping at the end), and the write cursor is always one device period ahead of the play cursor, the
 * first byte that is still free to write. Locked regions are copies that Unlock writes into the ring under SDL's
 * device lock, so the callback never reads half-written data. Before Play nothing is drained and the device is not
 * yet open (the file of SDL's disk driver holds exactly what was played). Hardware mixing is not offered.
 *
 * Tests put their own device behind SoundDeviceCreate with SetSoundDeviceFactory (a ring whose cursors they move).
 *
 * Threading: a device and its buffer belong to the thread that created them (the mixer thread).
 */
#pragma once

#include "platform/Types.h"

/** A PCM format record. */
struct WAVEFORMATEX
{
	u16 wFormatTag;
	u16 nChannels;
	u32 nSamplesPerSec;
	u32 nAvgBytesPerSec;
	u16 nBlockAlign;
	u16 wBitsPerSample;
	u16 cbSize;
};

constexpr u16 WAVE_FORMAT_PCM = 1;

/** Results of the layer's calls. */
enum ESoundResult : i32
{
	DS_OK = 0,
	DSERR_UNSUPPORTED = 1,
	DSERR_OUTOFMEMORY = 2,
	DSERR_INVALIDPARAM = 3,
	DSERR_NODRIVER = 4,
	DSERR_BUFFERLOST = 5,
};

/** Play flag: the buffer loops. */
constexpr u32 DSBPLAY_LOOPING = 1;
/** Status bit: the buffer plays. */
constexpr u32 DSBSTATUS_PLAYING = 1;

/** The looping buffer. */
class CSoundBuffer
{
public:
	virtual ~CSoundBuffer() = default;
	/** The play cursor and the write cursor, byte offsets within the buffer. */
	virtual i32 GetCurrentPosition(u32* play, u32* write) = 0;
	/**
	 * Locks @p bytes at @p offset: the first region up to the end of the buffer, the second (or null and 0) from
	 * its start. DSERR_INVALIDPARAM when the offset or length exceed the buffer.
	 */
	virtual i32 Lock(u32 offset, u32 bytes, void** first, u32* firstBytes, void** second, u32* secondBytes) = 0;
	/** Ends a lock; the regions' contents become the buffer's. */
	virtual i32 Unlock(void* first, u32 firstBytes, void* second, u32 secondBytes) = 0;
	virtual i32 Play(u32 flags) = 0;
	virtual i32 Stop() = 0;
	/** Brings back a lost buffer (its contents are then undefined). */
	virtual i32 Restore() = 0;
	virtual i32 GetStatus(u32* status) = 0;
};

/** The output device. */
class CSoundDevice
{
public:
	virtual ~CSoundDevice() = default;
	/** Makes the looping buffer of @p bytes in @p format (16-bit PCM), filled with zeros. */
	virtual i32 CreateLoopingBuffer(const WAVEFORMATEX& format, u32 bytes, CSoundBuffer** buffer) = 0;
};

/** Opens the default output device: SDL's, or the test's (SetSoundDeviceFactory). */
i32 SoundDeviceCreate(CSoundDevice** device);

/** Replaces the device SoundDeviceCreate makes; null: SDL's again. */
void SetSoundDeviceFactory(i32 (*factory)(CSoundDevice** device));

/** Lets go of what the layer kept for the calling thread; a thread that opened a device calls it before it ends. */
void SoundThreadEnd();

/** Frames per period that the SDL device asks for (the distance of the write cursor ahead of the play cursor). */
constexpr u32 SoundDevicePeriodFrames = 512;
