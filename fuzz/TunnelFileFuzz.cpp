// Fuzzing entry of the tunnel file reader ("Terrains\Tunnels.atd"). Input: the text as the data-file stream hands it
// over; the types are read into the program's table and forgotten again.

#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "engine/terrain/Tunnels.h"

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
		(void)ReadTunnelTypes(stream);
	}
	ResetTunnels();
	FreeMemory(buffer);
	return 0;
}
