// Fuzzing entry of the serial link's frame reader. Input: the bytes that arrive on the line, pushed in pieces whose
// sizes the first byte chooses; every frame taken out is encoded again and must read back as the same payload.

#include "platform/SerialLink.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size == 0 || size > (1u << 20))
	{
		return 0;
	}
	const size_t step = static_cast<size_t>(data[0]) + 1;
	CSerialFrameReader reader;
	std::vector<u8> payload;
	for (size_t at = 1; at < size; at += step)
	{
		reader.Push(data + at, std::min(step, size - at));
		while (reader.Pop(payload))
		{
			const std::vector<u8> again = EncodeSerialFrame(payload.data(), static_cast<u32>(payload.size()));
			CSerialFrameReader check;
			check.Push(again.data(), again.size());
			std::vector<u8> back;
			if (!check.Pop(back) || back != payload)
			{
				std::abort();
			}
		}
	}
	return 0;
}
