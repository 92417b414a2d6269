// Fuzzing entry of the interface's block in saved games. Input: the block as the save-game reader hands it over (the
// camera records, three view levels, the panel, map and extra-view values), read over two loaded levels with the
// three game views on them.

#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "engine/view/View.h"
#include "interface/Interface.h"
#include "level/LevelMap.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1u << 16))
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
	CLevelMap first;
	CLevelMap second;
	second.x0 = 64;
	second.x1 = 128;
	first.x1 = 64;
	first.y1 = 64;
	second.y1 = 64;
	LevelTable[0] = &first;
	LevelTable[2] = &second;
	ResetCameras();
	CamerasActive = 1;
	InterfaceMode = 1;
	CreateInterfaceViews();
	{
		CObjectArchive archive(new CMemoryStream(&buffer, &length, CStream::eModeRead, static_cast<i32>(length)));
		(void)LoadInterfaceState(archive);
		(void)archive.Close();
	}
	// What the game reads after a load: the level each view shows.
	for (i32 view = 0; view < 3; ++view)
	{
		(void)GetViewLevelSlot(view);
	}
	DeleteInterfaceViews();
	ResetCameras();
	InterfaceMode = eInterfaceNone;
	InterfaceFlags = 0x80009;
	LevelTable[0] = nullptr;
	LevelTable[2] = nullptr;
	FreeMemory(buffer);
	return 0;
}
