// Fuzz target: the session packets that peers send one another. The input is decoded as one packet; a packet that
// decodes is encoded again, and the encoding must decode to the same bytes.

#include "platform/Net.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	SNetPacket packet;
	if (!ParseNetPacket(data, size, packet))
	{
		return 0;
	}
	const std::vector<u8> encoded = EncodeNetPacket(packet);
	SNetPacket again;
	if (!ParseNetPacket(encoded.data(), encoded.size(), again) || EncodeNetPacket(again) != encoded)
	{
		std::abort();
	}
	return 0;
}
