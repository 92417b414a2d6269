/** @file
 * Streamed music: a `CStreamSound` decodes a compressed music file on disc (MPEG audio) and hands the mixer one
 * block of 16-bit stereo PCM at a time. The mixer plays it on a looping channel; every Rewind replaces the block by
 * the next one, and at the end of the file Rewind answers 0 with no frames, so the channel runs out.
 *
 * Blocks are decoded 32768 bytes at a time in the file's own format; when that is not the output format (rate, 16
 * bits, stereo) they are converted into a data buffer of 32768 x output rate / source rate x 2 / (source bits / 8) x
 * 2 / source channels bytes (each step truncating), and a block's frame count is ((n x output rate / source rate x 2
 * / (source bits / 8) / 4) x 2 / source channels), rounded up to a multiple of 4. The data buffer has room for that
 * rounding; frames the conversion did not produce are silence, and a block that fails to convert is silence.
 *
 * Threading: opened on the thread that starts the music (under the sound semaphore), pulled by the mixer thread under
 * the same semaphore.
 */
#pragma once

#include "sound/WaveSound.h"

class CMediaStream;
class CMediaAudioConverter;

/** Bytes of decoded audio pulled per block. */
constexpr u32 StreamBlockBytes = 32768;

class CStreamSound : public CWaveSound
{
public:
	CStreamSound() = default;
	/** Closes the stream and frees the buffers. */
	~CStreamSound() override;

	/** Opens the stream and pulls the first block; 0 at once when it is already open. */
	int Load() override;
	/** Pulls the next block and sets *position to 0; 0 with frame count 0 at the end of the file. */
	int Rewind(u32* position) override;
	/** Frame @p index of the block: stereo, two 16-bit values per frame. */
	const i16* SampleAt(u32 index) const override;

	/** Builds the decoder and the conversion and pulls the first block; answers that Rewind's result, or 0. */
	int OpenAudioStream();
	/** Closes the decoder and the conversion and clears the open flag; the buffers stay. */
	void Close();

	CMediaStream* media = nullptr;             ///< the open stream, or null
	u32 blockBufferSize = StreamBlockBytes;    ///< the data buffer's size
	u8* sourceBuffer = nullptr;                ///< owned; with conversion, the decoded block
	i32 conversion = 0;                        ///< 1 when blocks are converted
	CMediaAudioConverter* converter = nullptr; ///< the open conversion
	u32 sourceRate = 0;                        ///< the decoded format
	u32 sourceBits = 0;
	u32 sourceChannels = 0;
};

/** A new, not yet open stream of the music file at @p path (a disk path), with one reference. */
[[nodiscard]] CStreamSound* CreateStreamSound(const char* path);
