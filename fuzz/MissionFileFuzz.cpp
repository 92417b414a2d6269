// Fuzzing entry of the mission-file reader. Input: the file's u32 header value, then the body as the data-file stream
// hands it to the reader (the description, the form word, land changes, mark points, object lines). The body is
// read on an empty 64 x 64 level in slot 0, in level-file mode, as StartLevel reads it after loading the land.

#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "editor/LevelObjectText.h"
#include "level/LevelMap.h"
#include "level/TerrainSet.h"
#include "world/CellGrid.h"
#include "world/LevelFile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
/** Makes a one-tile terrain set current, so that empty lands can be made without a data folder. */
bool MakeTerrainSet()
{
	static const u8 body[] = {3, 0xDB, 0x06, 0xFF, 0xFF, 1, 0, 0, 0, 'T', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
							  0, 0,    0,    0,    0,    0, 0, 0, 0, 0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
	u32 length = sizeof(body);
	u8* buffer = static_cast<u8*>(AllocZeroed(length));
	std::memcpy(buffer, body, length);
	CMemoryStream stream(&buffer, &length, CStream::eModeRead);
	const GUID guid = {0x46555A5A, 1, 1, {1, 1, 1, 1, 1, 1, 1, 1}};
	const bool ok = ReadTerrainSet(stream, 0x05004454, "FUZZ", guid) == 1;
	stream.Close();
	FreeMemory(buffer);
	// The object lines are read by the program's own reader.
	InstallObjectLineHooks();
	return ok;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static const bool ready = MakeTerrainSet();
	if (!ready || size < 4 || size > (1u << 20))
	{
		return 0;
	}
	u32 headerValue = 0;
	std::memcpy(&headerValue, data, 4);
	u32 length = static_cast<u32>(size - 4);
	u8* buffer = static_cast<u8*>(AllocZeroed(length + 1));
	if (!buffer)
	{
		return 0;
	}
	std::memcpy(buffer, data + 4, length);
	CMemoryStream stream(&buffer, &length, CStream::eModeRead);
	CLevelDescription description;
	const u32 type = ReadMissionHead(stream, headerValue, 15, description);
	if (type && description.width == 64 && description.height == 64)
	{
		CLevelMap* map = new CLevelMap(&description);
		if (map->InitEmptyLand(64, 64, 0, 0) && AddLevel(map, 0, -1))
		{
			SetLevelFileMode(1, 0);
			(void)map->ReadMissionBody(stream, (type & 0xFFFF0000u) | 15);
			SetLevelFileMode(0, 0);
			RemoveLevel(0);
		}
		else
		{
			delete map;
		}
	}
	stream.Close();
	FreeMemory(buffer);
	return 0;
}
