/** @file
 * A block of program memory and its size, as a memory stream hands one out or takes one in; freed when it goes.
 */
#pragma once

#include "base/Memory.h"
#include "platform/Types.h"

#include <cstring>
#include <vector>

struct CBuffer
{
	CBuffer() = default;
	CBuffer(const CBuffer&) = delete;
	CBuffer& operator=(const CBuffer&) = delete;
	~CBuffer() { FreeMemory(data); }

	std::vector<u8> Bytes() const { return std::vector<u8>(data, data + size); }
	/** Replaces the block with a zero-filled allocation that holds @p bytes and one zero byte after them. */
	void Set(const std::vector<u8>& bytes)
	{
		FreeMemory(data);
		data = static_cast<u8*>(AllocZeroed(bytes.size() + 1));
		if (!bytes.empty())
		{
			std::memcpy(data, bytes.data(), bytes.size());
		}
		size = static_cast<u32>(bytes.size());
	}
	/** Number of times @p pattern occurs in the data. */
	i32 Count(const std::vector<u8>& pattern) const
	{
		i32 found = 0;
		for (u32 i = 0; i + pattern.size() <= size; ++i)
		{
			if (std::memcmp(data + i, pattern.data(), pattern.size()) == 0)
			{
				++found;
			}
		}
		return found;
	}

	u8* data = nullptr;
	u32 size = 0;
};
