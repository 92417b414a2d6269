/*
 * Keeps a looping device buffer filled ahead of the write cursor from a thread of its own. The
 * thread picks the mixing routines, opens the device, starts the buffer silent and then runs
 * MixSoftwareCycle about every 5 ms. A cycle measures how far the device moved, retires ended
 * channels, locks the stretch to fill and hands it to MixRegion, which splits it into chunks and
 * calls one routine for each. SoundSemaphore guards the channel table, the parameter block and the
 * cursor state during a cycle. SetSoftwareMixerSizes must run before StartMixerThread, because the
 * device set-up reads the buffer length.
 */
#include "sound/SoundMixer.h"

#include "platform/Registry.h"
#include "platform/Sound.h"
#include "platform/Window.h"
#include "sound/MixerRoutines.h"
#include "sound/SoundOutput.h"
#include "sound/WaveSound.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

CSoftwareMixerState SoftwareMixer;
CSoundBuffer* SoundLoopingBuffer = nullptr;

namespace
{
std::thread MixerThread;
std::atomic<i32> MixerRunFlag{0};
// Starts at 1, so a thread that was never started counts as ended.
std::atomic<i32> MixerEnded{1};
CSoundDevice* MixerDevice = nullptr;

constexpr const char* SoundErrorCaption = "DirectSound Error!";

i32 RoundUp16(i32 value)
{
	// Rounds up to the next multiple of 16: 17 becomes 32, and 16 stays 16.
	return (value + 15) & ~15;
}

void ReleaseDeviceObjects()
{
	// The buffer goes before the device that created it.
	delete SoundLoopingBuffer;
	SoundLoopingBuffer = nullptr;
	delete MixerDevice;
	MixerDevice = nullptr;
}

/** Reports a failed lock once per run of failures, outside the semaphore. */
void ReportPendingError()
{
	i32 error = 0;
	{
		// The result is copied under the semaphore and shown after it is released, because the
		// message box waits for the user and PlaySample would be blocked meanwhile.
		const std::lock_guard<std::mutex> hold(SoundSemaphore);
		if (SoftwareMixer.pendingError && !SoftwareMixer.errorReported)
		{
			error = SoftwareMixer.pendingError;
			SoftwareMixer.errorReported = 1;
		}
		SoftwareMixer.pendingError = 0;
	}
	if (error)
	{
		ShowMessageBox(nullptr, SoundErrorText(error), SoundErrorCaption, eMessageBoxOk);
	}
}

/** Device set-up of the thread's start; 1 when the looping buffer plays. */
i32 StartDevice()
{
	CSettingsKeys keys = OpenProgramSettingsKeys("Sound");
	const u32 mixerType = ReadSettingNumber(keys, "MixerType", 0);
	CloseSettingsKeys(&keys);
	SetMixerRoutines(MixerRoutineSetFor(mixerType));
	if (SoundDeviceCreate(&MixerDevice) != DS_OK || !MixerDevice)
	{
		return 0;
	}
	WAVEFORMATEX format;
	GetOutputFormat(&format);
	if (MixerDevice->CreateLoopingBuffer(format, SoftwareMixer.bufferBytes, &SoundLoopingBuffer) != DS_OK)
	{
		ReleaseDeviceObjects();
		return 0;
	}
	void* first = nullptr;
	void* second = nullptr;
	u32 firstBytes = 0;
	u32 secondBytes = 0;
	const i32 locked =
		SoundLoopingBuffer->Lock(0, SoftwareMixer.bufferBytes, &first, &firstBytes, &second, &secondBytes);
	if (locked != DS_OK)
	{
		ShowMessageBox(nullptr, SoundErrorText(locked), SoundErrorCaption, eMessageBoxOk);
		ReleaseDeviceObjects();
		return 0;
	}
	// The whole buffer is cleared before Play, so that the device does not sound leftover memory
	// until the first cycles have written to it.
	std::memset(first, 0, firstBytes);
	if (second)
	{
		std::memset(second, 0, secondBytes);
	}
	SoundLoopingBuffer->Unlock(first, firstBytes, second, secondBytes);
	if (SoundLoopingBuffer->Play(DSBPLAY_LOOPING) != DS_OK)
	{
		ReleaseDeviceObjects();
		return 0;
	}
	return 1;
}

void SoundMixerThread()
{
	if (!StartDevice())
	{
		SoundThreadEnd();
		// SoundRunning stays 0 on this path; this flag is what ends the wait in InitSound.
		MixerEnded = 1;
		return;
	}
	SoundRunning = 1;
	while (MixerRunFlag)
	{
		{
			const std::lock_guard<std::mutex> hold(SoundSemaphore);
			(void)MixSoftwareCycle();
		}
		ReportPendingError();
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	{
		// The device objects are deleted under the semaphore, after SoundRunning is cleared, and
		// MixerEnded is set last, when the thread no longer uses them.
		const std::lock_guard<std::mutex> hold(SoundSemaphore);
		SoundRunning = 0;
		ReleaseDeviceObjects();
	}
	SoundThreadEnd();
	MixerEnded = 1;
}
} // namespace

void SetSoftwareMixerSizes(u32 bytesPerSecond)
{
	// 67360 bytes at 22050 Hz; the same time at 44100 Hz, cut to whole 16-byte groups.
	SoftwareMixer.bufferBytes = static_cast<u32>(static_cast<u64>(bytesPerSecond) * 67360 / 88200) & ~15u;
	// 32 bits are enough here: at 44100 Hz the larger product is 176400 x 4096, about 723 million.
	// The buffer length above needs 64 bits, since 88200 x 67360 already exceeds 32.
	SoftwareMixer.lead = bytesPerSecond * 2048 / 22050;
	SoftwareMixer.span = bytesPerSecond * 4096 / 22050;
	SoftwareMixer.mixingPosition = -1;
	SoftwareMixer.writeCursor = 0;
	SoftwareMixer.previousWriteCursor = 0;
	SoftwareMixer.pendingError = 0;
	SoftwareMixer.errorReported = 0;
}

int CompareChannels(const SoundChannel& a, const SoundChannel& b)
{
	if (!a.source)
	{
		return b.source ? 1 : 0;
	}
	if (!b.source)
	{
		return -1;
	}
	// Signed 64-bit differences, because a position can run past the end: 100 frames at position
	// 150 leave -50, which sorts behind the live channels instead of wrapping to a huge count.
	const i64 remainingA = static_cast<i64>(a.source->frameCount) - a.position;
	const i64 remainingB = static_cast<i64>(b.source->frameCount) - b.position;
	return remainingB > remainingA ? 1 : (remainingB < remainingA ? -1 : 0);
}

namespace
{
void SortChannels()
{
	// Sorting moves whole records, so an index or reference to a channel does not stay with its
	// sound across this call.
	std::sort(SoundChannels, SoundChannels + SoundChannelCount,
			  [](const SoundChannel& a, const SoundChannel& b) { return CompareChannels(a, b) < 0; });
}

/** Fills the parameter block from channels 0..last; answers the routine index. */
i32 FillParameters(i32 last)
{
	// Channels 0 to last must have a source; the order set by SortChannels ensures it. The
	// effective volumes come from BalanceChannelVolumes, which the cycle runs before mixing. The
	// index counts just the sources taken: three mono sources and the music give 3 + 33 = 36. A
	// source left out here still advances in MixRegion.
	CMixParameters& p = MixParameters;
	p.stereoSource = nullptr;
	p.monoCount = 0;
	i32 index = 0;
	for (i32 c = 0; c <= last; ++c)
	{
		const SoundChannel& channel = SoundChannels[c];
		const i16 left = static_cast<i16>(channel.effectiveLeft);
		const i16 right = static_cast<i16>(channel.effectiveRight);
		if (channel.source->streamed)
		{
			// The routines mix one stereo source: while the music and a video's sound overlap, one is left out.
			if (p.stereoSource)
			{
				continue;
			}
			p.stereoSource = channel.source->SampleAt(channel.position);
			p.stereoFactor[0] = left;
			p.stereoFactor[1] = right;
			p.stereoFactor[2] = left;
			p.stereoFactor[3] = right;
			index += MixStereoIndex;
			continue;
		}
		if (p.monoCount >= MaxMixSources)
		{
			continue;
		}
		p.monoSources[p.monoCount] = channel.source->SampleAt(channel.position);
		for (i32 k = 0; k < 4; ++k)
		{
			p.leftFactors[p.monoCount][k] = left;
			p.rightFactors[p.monoCount][k] = right;
		}
		++p.monoCount;
		++index;
	}
	return index;
}

void CallRoutine(i32 index, i16* destination, u32 frames)
{
	MixParameters.frameCount = static_cast<i32>(frames);
	MixParameters.destination = destination;
	MixRoutine routine = index >= 0 && index < MixRoutineCount ? MixRoutineTable[index] : nullptr;
	if (!routine)
	{
		// A table that was never filled mixes with the portable routine.
		routine = MixScalarRoutine;
	}
	routine();
}
} // namespace

void MixRegion(i16* destination, u32 frames)
{
	// Longest remaining first, so channel i, walking down from the end, is the live one that ends
	// soonest and bounds the chunk. For 1000 frames and two one-shot channels with 800 and 300
	// left, the first chunk mixes both for 300 frames, the second mixes the longer one for 500,
	// and the last 200 frames are silence.
	SortChannels();
	u32 done = 0;
	i32 i = SoundChannelCount - 1;
	while (i >= 0)
	{
		SoundChannel& c = SoundChannels[i];
		const u32 end = c.source ? c.source->frameCount : 0;
		if (!c.source || end <= c.position)
		{
			--i;
			continue;
		}
		u32 t = end - c.position;
		// The chunk is cut at the end of the region; the channel then goes on from its new
		// position in the next call.
		if (t + done >= frames)
		{
			t = frames - done;
		}
		const i32 index = FillParameters(i);
		CallRoutine(index, destination + 2 * done, t);
		done += t;
		for (i32 j = 0; j < SoundChannelCount; ++j)
		{
			SoundChannel& each = SoundChannels[j];
			if (!each.source)
			{
				continue;
			}
			// Ended channels advance too, so their position may pass frameCount;
			// RetireEndedChannels removes them in a later cycle.
			each.position += t;
			if (each.mode == 1 && each.position >= each.source->frameCount)
			{
				if (!each.source->Rewind(&each.position))
				{
					// A loop that cannot rewind becomes a one-shot, which lets RetireEndedChannels
					// drop it.
					each.mode = 0;
				}
				else if (j == i)
				{
					// Cancels the decrement below: the channel that bounded this chunk is live
					// again and must stay within 0 to i for the next one.
					++i;
				}
			}
		}
		if (done >= frames)
		{
			break;
		}
		SortChannels();
		--i;
	}
	if (done < frames)
	{
		// With no sources the routine writes zeros. Without this the looping buffer would play its
		// old contents again.
		MixParameters.stereoSource = nullptr;
		MixParameters.monoCount = 0;
		CallRoutine(0, destination + 2 * done, frames - done);
	}
}

i32 MixSoftwareCycle()
{
	CSoftwareMixerState& m = SoftwareMixer;
	const i32 size = static_cast<i32>(m.bufferBytes);
	m.previousWriteCursor = m.writeCursor;
	u32 play = 0;
	u32 write = 0;
	SoundLoopingBuffer->GetCurrentPosition(&play, &write);
	m.writeCursor = write;
	// Bytes the cursor moved, across the buffer's end if needed, divided by 4 bytes per frame. In
	// a 67360-byte buffer, from 67000 to 400 is 360 + 400 = 760 bytes, or 190 frames.
	u32 framesPlayed = (write >= m.previousWriteCursor ? write - m.previousWriteCursor
													   : m.bufferBytes - m.previousWriteCursor + write) /
					   4;
	i32 amount = 0;
	if (m.mixingPosition < 0)
	{
		// The first cycle starts at the lead beyond the cursor and fills one span. The previous
		// cursor is just the reset value, so no played frames are counted.
		amount = RoundUp16(static_cast<i32>(m.span));
		m.mixingPosition = RoundUp16(static_cast<i32>(write + m.lead));
		framesPlayed = 0;
	}
	else
	{
		i32 target = RoundUp16(static_cast<i32>(write + m.lead + m.span));
		if (target >= size)
		{
			target -= size;
		}
		// Distance from the first unmixed byte to the target, around the ring. In a 67360-byte
		// buffer with write cursor 43000, the target is 67584, which wraps to 224; from mixing
		// position 67200 that gives -66976, and adding the size gives 384 bytes.
		amount = RoundUp16(target - m.mixingPosition);
		if (amount >= size)
		{
			amount -= size;
		}
		if (amount < 0)
		{
			amount += size;
		}
	}
	// Runs before the test for an empty stretch, so channels end and volumes are updated even when
	// there is nothing to mix.
	RetireEndedChannels(framesPlayed);
	if (m.mixingPosition >= size)
	{
		m.mixingPosition -= size;
	}
	if (amount == 0)
	{
		return 1;
	}
	void* first = nullptr;
	void* second = nullptr;
	u32 firstBytes = 0;
	u32 secondBytes = 0;
	const i32 locked = SoundLoopingBuffer->Lock(static_cast<u32>(m.mixingPosition), static_cast<u32>(amount), &first,
												&firstBytes, &second, &secondBytes);
	if (locked != DS_OK)
	{
		// A lost buffer is brought back so that the next cycle can lock it; the error is reported once, by the
		// thread after it has let go of the semaphore.
		if (locked == DSERR_BUFFERLOST)
		{
			SoundLoopingBuffer->Restore();
		}
		// The mixing position stays where it is, so the next cycle tries again from the same byte.
		m.pendingError = locked;
		return 0;
	}
	m.errorReported = 0;
	if (first && firstBytes)
	{
		MixRegion(static_cast<i16*>(first), firstBytes / 4);
	}
	// Filled when the stretch crosses the buffer's end: the 384 bytes from 67200 split into 160
	// here and 224 at the start. The channels carry on from where the first part left them.
	if (second && secondBytes)
	{
		MixRegion(static_cast<i16*>(second), secondBytes / 4);
	}
	SoundLoopingBuffer->Unlock(first, firstBytes, second, secondBytes);
	m.mixingPosition = (m.mixingPosition + amount) % size;
	return 1;
}

void StartMixerThread()
{
	// Both flags are set before the thread exists; otherwise it could find the run flag at 0 and
	// leave, or InitSound could see the old ended flag. An earlier thread must have been joined,
	// since assigning over a joinable std::thread terminates the program.
	MixerEnded = 0;
	MixerRunFlag = 1;
	MixerThread = std::thread(SoundMixerThread);
}

void StopMixerThread()
{
	MixerRunFlag = 0;
	// The check allows a call when no thread was started or it is already joined. The caller must
	// not hold SoundSemaphore, because the thread needs it to finish.
	if (MixerThread.joinable())
	{
		MixerThread.join();
	}
}

i32 MixerThreadEnded()
{
	return MixerEnded;
}

const char* SoundErrorText(i32 result)
{
	// The results are string literals, so the caller frees nothing. A lost buffer has no text of
	// its own and gets the default.
	switch (result)
	{
	case DSERR_UNSUPPORTED:
		return "The function called is not supported at this time";
	case DSERR_OUTOFMEMORY:
		return "The DirectSound subsystem could not allocate sufficient memory to complete the caller's request";
	case DSERR_INVALIDPARAM:
		return "An invalid parameter was passed to the returning function";
	case DSERR_NODRIVER:
		return "No sound driver is available for use";
	default:
		return "Unknown error!";
	}
}
