/*
 * Streams a media file block by block: Load opens the decoder, sizes the buffers and pulls the
 * first block through Rewind, and each later Rewind overwrites that block. Audio already in the
 * output format is read straight into the data buffer; other formats pass through sourceBuffer and
 * the converter. Running out of input closes the stream, so a later Load opens the file anew.
 */
#include "sound/StreamSound.h"

#include "platform/Media.h"
#include "sound/SoundOutput.h"

#include <cstring>

namespace
{
/** Room after the converted size for the rounding of a block's frame count up to a multiple of 4. */
constexpr u32 RoundingSlackBytes = 16;
} // namespace

CStreamSound* CreateStreamSound(const char* path)
{
	CStreamSound* stream = new CStreamSound;
	stream->streamed = StreamedMusic;
	stream->name = path;
	return stream;
}

CStreamSound::~CStreamSound()
{
	Close();
	FreeMemory(sourceBuffer);
	sourceBuffer = nullptr;
}

int CStreamSound::Load()
{
	if (loaded)
	{
		return 0;
	}
	loaded = OpenAudioStream();
	return loaded;
}

const i16* CStreamSound::SampleAt(u32 index) const
{
	return reinterpret_cast<const i16*>(data) + 2 * static_cast<std::size_t>(index);
}

void CStreamSound::Close()
{
	CloseMediaAudioConverter(converter);
	converter = nullptr;
	CloseMediaStream(media);
	media = nullptr;
	loaded = 0;
}

int CStreamSound::OpenAudioStream()
{
	if (media)
	{
		return 0;
	}
	media = OpenMediaAudioFile(name.Text());
	if (!media)
	{
		return 0;
	}
	GetMediaAudioFormat(media, &sourceRate, &sourceBits, &sourceChannels);
	const u32 outputRate = SoundOutputRate;
	// The source rate, the channel count and sourceBits / 8 are divisors below, so none of them
	// may be 0; an output rate of 0 means there is no sound.
	if (sourceRate == 0 || sourceBits < 8 || sourceChannels == 0 || outputRate == 0)
	{
		Close();
		return 0;
	}
	u8* block = static_cast<u8*>(AllocZeroed(StreamBlockBytes));
	if (sourceRate == outputRate && sourceBits == 16 && sourceChannels == 2)
	{
		conversion = 0;
		blockBufferSize = StreamBlockBytes;
		FreeMemory(data);
		data = block;
	}
	else
	{
		conversion = 1;
		FreeMemory(sourceBuffer);
		sourceBuffer = block;
		// Mono 16-bit at 22050 for an output of 44100: 32768 doubles to 65536 for the rate, stays
		// there for the bits, and doubles to 131072 for the channels.
		u64 size = StreamBlockBytes;
		size = size * outputRate / sourceRate;
		size = size * 2 / (sourceBits / 8);
		size = size * 2 / sourceChannels;
		blockBufferSize = static_cast<u32>(size);
		FreeMemory(data);
		data = static_cast<u8*>(AllocZeroed(blockBufferSize + RoundingSlackBytes));
		converter = OpenMediaAudioConverter(sourceRate, sourceBits, sourceChannels, outputRate, 16, 2);
	}
	u32 position = 0;
	return Rewind(&position);
}

int CStreamSound::Rewind(u32* position)
{
	*position = 0;
	u8* block = conversion ? sourceBuffer : data;
	const i32 n = media && block && data ? ReadMediaAudio(media, block, static_cast<i32>(StreamBlockBytes)) : 0;
	if (n <= 0)
	{
		// A stream that is already closed ends up here too, so repeated calls keep answering 0.
		Close();
		frameCount = 0;
		byteCount = 0;
		return 0;
	}
	byteCount = static_cast<u32>(n);
	frameCount = static_cast<u32>(n) / 4;
	if (!conversion)
	{
		return 1;
	}
	u64 frames = static_cast<u64>(n) * SoundOutputRate / sourceRate;
	frames = frames * 2 / (sourceBits / 8);
	frames = frames / 4;
	frames = frames * 2 / sourceChannels;
	// Stereo 16-bit at 48000 for an output of 44100: a full block gives 7526 frames, rounded up to
	// 7528. That is 30112 bytes against a blockBufferSize of 30105, and the slack covers the
	// difference.
	frames = (frames + 3) & ~static_cast<u64>(3);
	// The rounded count never reaches past the slack of the data buffer.
	const u64 room = (static_cast<u64>(blockBufferSize) + RoundingSlackBytes) / 4;
	frameCount = static_cast<u32>(frames < room ? frames : room);
	const i32 wanted = static_cast<i32>(frameCount * 4);
	const i32 written = ConvertMediaAudio(converter, sourceBuffer, n, data, wanted);
	// Frames the conversion did not fill (or all of them when it failed) are silence, not the last block's sound.
	if (written < wanted)
	{
		std::memset(data + (written > 0 ? written : 0), 0,
					static_cast<std::size_t>(wanted - (written > 0 ? written : 0)));
	}
	return 1;
}
