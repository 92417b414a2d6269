// Fuzz entry point for the video reader: any bytes as a video file, opened, decoded picture by picture with their
// sound, sought to its middle and its start, and closed. A video is outside data: the reader must refuse or end,
// never read or write out of bounds.
#include "platform/Media.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	CMediaStream* stream = OpenMediaMemory(data, size);
	if (stream == nullptr)
	{
		return 0;
	}
	i32 width = 0;
	i32 height = 0;
	GetMediaVideoSize(stream, &width, &height);
	std::vector<u32> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
	std::vector<i16> sound(2 * 4096);
	i64 at = 0;
	// A bounded number of pictures keeps one input's run short: some from the start, then some after a seek to the
	// middle and back to the start, in a smaller picture size.
	const i64 length = GetMediaDuration(stream);
	for (i32 pass = 0; pass < 3; ++pass)
	{
		if (pass == 1)
		{
			(void)SeekMediaStream(stream, length / 2);
		}
		else if (pass == 2)
		{
			(void)SetMediaVideoOutputSize(stream, width / 2 + 1, height / 2 + 1);
			(void)SeekMediaStream(stream, 0);
		}
		for (i32 picture = 0; picture < 24 && ReadMediaVideoFrame(stream, pixels.data(), &at) != 0; ++picture)
		{
			while (TakeMediaAudio(stream, sound.data(), 4096) > 0)
			{
			}
		}
	}
	CloseMediaStream(stream);
	return 0;
}
