// Fuzzing entry of the land-file reader. Input: the file's u32 header value (as the file system's directory gives
// it), then the body as the data-file stream hands it to the reader (type word of an old file, width, height, ...).

#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "level/LevelMap.h"
#include "level/TerrainSet.h"
#include "world/CellGrid.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
/** Runs the reader over one body; the level is dropped again, so that inputs do not build on each other. */
void ReadLand(u32 headerValue, const uint8_t* data, size_t size)
{
	u32 length = static_cast<u32>(size);
	u8* buffer = static_cast<u8*>(AllocZeroed(length + 1));
	if (!buffer)
	{
		return;
	}
	std::memcpy(buffer, data, size);
	CMemoryStream stream(&buffer, &length, CStream::eModeRead);
	i32 width = 0;
	i32 height = 0;
	const u32 type = ReadLandHead(stream, headerValue, width, height);
	if (type)
	{
		CLevelMap* map = new CLevelMap;
		if (map->LoadLand(stream, GUID{}, width, height, type, 0, 0, 0))
		{
			map->RebuildCellGrid(CLevelMap::eRebuildReset);
		}
		delete map;
	}
	stream.Close();
	FreeMemory(buffer);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 4 || size > (1u << 20))
	{
		return 0;
	}
	u32 headerValue = 0;
	std::memcpy(&headerValue, data, 4);
	ReadLand(headerValue, data + 4, size - 4);
	return 0;
}
