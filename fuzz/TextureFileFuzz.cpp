// Fuzzing entry of the .tex reader. Input: the file's bytes as the data-file stream hands them to the reader
// (header, counts, image headers and bodies). Texture images also arrive from peers (banners).

#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "engine/texture/Texture.h"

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
	if (!buffer)
	{
		return 0;
	}
	if (size != 0)
	{
		std::memcpy(buffer, data, size);
	}
	{
		CMemoryStream stream(&buffer, &length, CStream::eModeRead, static_cast<i32>(length));
		CTextureData images;
		u32 a = 0;
		u32 b = 0;
		u32 c = 0;
		(void)ReadTexStream(images, stream, a, b, c);
	}
	FreeMemory(buffer);
	return 0;
}
