// Fuzzing entry of the player-profile reader. Input: the decompressed body of a UserInfo.dat as the data-file stream
// hands it to the reader (magic, kind, the three strings, the design arrays, the seen videos, the options record).
// A body read whole has its options record decoded and applied, as selecting the profile does.

#include "app/PlayerProfile.h"
#include "app/SettingsRecord.h"
#include "base/Memory.h"
#include "base/MemoryStream.h"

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
	std::memcpy(buffer, data, length);
	CMemoryStream stream(&buffer, &length, CStream::eModeRead);
	SPlayerProfile profile;
	u8 bytes[CGameSettings::eSize];
	if (ReadProfileBody(stream, profile, bytes))
	{
		CGameSettings settings;
		settings.Decode(bytes);
		settings.interfaceFlags |= eInterfaceLayoutChanged | eInterfaceStyleChanged;
		settings.Apply();
		ResetLiveOptions();
	}
	stream.Close();
	FreeMemory(buffer);
	return 0;
}
