// Fuzzing entry of the GUI data file reader. Input: the file's body as the data-file stream hands it to the reader
// (design size, scale, texture, sound and font lists, look tables). Interface sets can come with user maps.

#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "gui/LookTable.h"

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
		CGuiData gui;
		if (ReadGuiData(stream, gui))
		{
			// What the builders walk in an accepted file: every table's entries and property records.
			for (CLookTable* table : gui.tables)
			{
				for (i32 id = 0; table && id < 64; ++id)
				{
					for (i32 tag = 0; tag < 5; ++tag)
					{
						(void)table->GetProperty(id, tag);
					}
				}
			}
		}
	}
	FreeMemory(buffer);
	return 0;
}
