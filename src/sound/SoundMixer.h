/** @file
 * The mixer thread and its software mixing cycle: every 5 ms, under `SoundSemaphore`, the stretch of the looping
 * buffer from the last mixed byte to lead + span beyond the device's write cursor is filled with the mix of all live
 * channels, in chunks in which no channel starts or ends, each mixed by the one routine made for its number of
 * sources (MixerRoutines.h).
 *
 * Sizes: at 22050 Hz the buffer is 67360 bytes (about 0.76 s), the lead 8192 and the span 16384 bytes; at 44100 Hz
 * 134720 (the same time, kept a whole number of 16-byte groups), 16384 and 32768. Every offset and amount of a cycle
 * is a whole number of 16-byte groups.
 *
 * A lock that fails is reported once (not under the lock) until a lock succeeds again; a lost buffer is restored.
 */
#pragma once

#include "platform/Types.h"

class CSoundBuffer;
struct SoundChannel;

/** The software mixer's sizes and cursor memory. */
struct CSoftwareMixerState
{
	u32 bufferBytes = 0;         ///< B: length of the looping buffer
	u32 lead = 0;                ///< kept between the write cursor and the first byte mixed
	u32 span = 0;                ///< how far beyond the lead the buffer stays filled
	i32 mixingPosition = -1;     ///< first byte not yet mixed; -1 unset
	u32 writeCursor = 0;         ///< the device's write cursor in this cycle
	u32 previousWriteCursor = 0; ///< and in the previous one
	i32 pendingError = 0;        ///< a failed lock's result, waiting to be reported
	i32 errorReported = 0;       ///< the current run of failing locks has been reported
};

extern CSoftwareMixerState SoftwareMixer;

/** The looping buffer the cycles write into; owned by the mixer thread while it runs. */
extern CSoundBuffer* SoundLoopingBuffer;

/** Sets the sizes for @p bytesPerSecond and clears the cursor memory. */
void SetSoftwareMixerSizes(u32 bytesPerSecond);

/** One software cycle into SoundLoopingBuffer; 1, or 0 when the lock failed. Under the semaphore. */
i32 MixSoftwareCycle();

/** Mixes all live channels into @p frames frames at @p destination. Under the semaphore. */
void MixRegion(i16* destination, u32 frames);

/** Sort order of MixRegion: channels without a source last, else the most remaining frames first. */
int CompareChannels(const SoundChannel& a, const SoundChannel& b);

/** Starts the mixer thread; it sets SoundRunning when its device is ready. */
void StartMixerThread();

/** Clears the run flag and waits for the thread to end. */
void StopMixerThread();

/** 1 once the thread has ended (on its own when its start failed). */
i32 MixerThreadEnded();

/** The text of the error box for a device result. */
const char* SoundErrorText(i32 result);
