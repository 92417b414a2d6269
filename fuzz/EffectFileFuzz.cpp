// Fuzzing entry of the effect readers. Input: one selector byte, then either an effect text after its "Dynamic" line
// (even selector) or the body of an effect's `.msh` file (odd selector).

#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "engine/effect/Effect.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1 || size > (1u << 20))
	{
		return 0;
	}
	const bool binary = (data[0] & 1) != 0;
	u32 length = static_cast<u32>(size - 1);
	u8* buffer = static_cast<u8*>(AllocZeroed(length + 1));
	if (length != 0)
	{
		std::memcpy(buffer, data + 1, length);
	}
	{
		CMemoryStream stream(&buffer, &length, CStream::eModeRead, static_cast<i32>(length));
		CEffect* effect = new CEffect;
		(void)(binary ? effect->LoadBinary(stream) : ReadEffectFile(*effect, stream));
		delete effect;
	}
	FreeMemory(buffer);
	return 0;
}
