// Fuzzing entry of the credits reader. Input: the text of "Language\credits.txt" as the data files hand it to the
// reader; the groups it reads are appended to a text that holds a lead-in line, as the credits screen does.

#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "frontend/Credits.h"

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
		CCountedString text("\n");
		(void)ParseCredits(stream, text);
	}
	FreeMemory(buffer);
	return 0;
}
