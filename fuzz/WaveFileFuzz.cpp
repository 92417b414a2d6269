// Fuzzing entry of the wave-file reader. Input: a sample file's bytes as the data-file stream hands them to the
// reader (RIFF header, format chunk, data size and data), read for the 22050 Hz set; then the data is walked frame
// by frame as the mixer reads it.

#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "sound/WaveSound.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1u << 22))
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
		CWaveSound* sample = new CWaveSound;
		if (ReadWaveData(sample, stream, 22050))
		{
			i32 sum = 0;
			for (u32 i = 0; i < sample->frameCount; ++i)
			{
				sum += *sample->SampleAt(i);
			}
			(void)sum;
		}
		sample->Release();
	}
	FreeMemory(buffer);
	return 0;
}
