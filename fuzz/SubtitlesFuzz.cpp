// Fuzzing entry of the subtitles reader. Input: the subtitles file's text as the data files hand it to the reader;
// its block for the video "Intro" is read, and every entry read is laid out over a 256 x 192 picture as the player
// lays it out (eight pixels a character).

#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "sound/Subtitles.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1u << 20))
	{
		return 0;
	}
	u32 length = static_cast<u32>(size);
	u8* buffer = static_cast<u8*>(AllocZeroed(length + 1));
	if (size != 0)
	{
		std::memcpy(buffer, data, size);
	}
	{
		CMemoryStream stream(&buffer, &length, CStream::eModeRead, static_cast<i32>(length));
		if (ReadSubtitles(stream, "Intro") != 0)
		{
			const SubtitleMeasure measure = [](const std::string& text) { return static_cast<i32>(text.size()) * 8; };
			for (const SubtitleEntry& entry : SubtitleTable)
			{
				(void)LayoutSubtitle(entry, 0, 256, 192, 12, measure);
			}
		}
	}
	SubtitleTable.clear();
	FreeMemory(buffer);
	return 0;
}
