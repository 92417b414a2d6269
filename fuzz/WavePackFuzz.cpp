// Fuzzing entry of the .wpk reader. Input: a sound pack's bytes as the data-file stream hands them to the reader
// (header, group sizes, entry block). The names it finds are looked up as samples (no data folder: none loads); then
// every group is picked from and the pack released.

#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "sound/SoundOutput.h"
#include "sound/WavePack.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1u << 22))
	{
		return 0;
	}
	SoundOutputRate = 22050;
	u32 length = static_cast<u32>(size);
	u8* buffer = static_cast<u8*>(AllocZeroed(length + 1));
	if (size != 0)
	{
		std::memcpy(buffer, data, size);
	}
	{
		CMemoryStream stream(&buffer, &length, CStream::eModeRead, static_cast<i32>(length));
		CWavePack* pack = new CWavePack;
		if (ReadWavePack(pack, stream))
		{
			for (i32 group = -1; group <= 3; ++group)
			{
				u32 volume = 0;
				(void)pack->PickSample(group, &volume);
			}
		}
		pack->Release();
	}
	FreeMemory(buffer);
	return 0;
}
