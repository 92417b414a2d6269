/*
 * Serves raw stream reads and writes from a buffer the caller owns, reached through the two
 * addresses given to Open. Open must succeed before RawRead or RawWrite, since both go through
 * those addresses. One position field is the read offset in one direction and the capacity in the
 * other, so mixing directions on an open stream would spoil it.
 */
#include "base/MemoryStream.h"

#include <cstdlib>
#include <cstring>

CMemoryStream::CMemoryStream(u8** buffer, u32* size, u32 openMode, i32 openLength, u32 growthStep)
{
	Open(buffer, size, openMode, openLength, growthStep);
}

CMemoryStream::~CMemoryStream()
{
	Close();
}

int CMemoryStream::Open(u8** buffer, u32* size, u32 openMode, i32 openLength, u32 growthStep)
{
	// Larger sizes would turn negative when cast to the signed length below.
	if (!buffer || !size || *size > 0x7FFFFFFFu)
	{
		status = eStatusDeviceError;
		return 0;
	}
	if (openLength < 0)
		openLength = static_cast<i32>(*size);
	if (growthStep == 0 && (!*buffer || *size == 0))
		growthStep = eDefaultStep;
	if (!Init(openMode, 0, openLength))
		return 0;
	bufferAddress = buffer;
	sizeAddress = size;
	step = growthStep;
	memoryPosition = (mode & eModeWrite) ? static_cast<u32>(openLength) : 0;
	return 1;
}

int CMemoryStream::RawRead(void* destination, i32& count, i32 devicePosition)
{
	// A negative position continues where the last read ended.
	if (devicePosition >= 0)
		memoryPosition = static_cast<u32>(devicePosition);
	const u32 size = *sizeAddress;
	u32 available = memoryPosition < size && *bufferAddress ? size - memoryPosition : 0;
	if (count < 0)
		count = 0;
	if (static_cast<u32>(count) > available)
		count = static_cast<i32>(available);
	if (count > 0)
		std::memcpy(destination, *bufferAddress + memoryPosition, static_cast<size_t>(count));
	memoryPosition += static_cast<u32>(count);
	// A short read is still good; the end is reported when no byte was copied.
	return count == 0 ? eStatusEnd : eStatusGood;
}

int CMemoryStream::RawWrite(const void* source, i32& count, i32 devicePosition)
{
	// A negative position appends; 64-bit sums cannot wrap before the limit checks.
	const u64 at = devicePosition < 0 ? *sizeAddress : static_cast<u32>(devicePosition);
	const u64 need = at + static_cast<u64>(count > 0 ? count : 0);
	if (need > memoryPosition)
	{
		if (step == 0 || need > 0x7FFFFFFFu)
		{
			count = 0;
			return eStatusDeviceError;
		}
		// Grow by whole steps, as many as this write needs, so that a step smaller than one write still works.
		const u64 steps = (need - memoryPosition + step - 1) / step;
		// Capacity 100, step 64 and need 230 give 3 steps, so 292.
		const u64 capacity = memoryPosition + steps * step;
		if (capacity > 0x7FFFFFFFu)
		{
			count = 0;
			return eStatusDeviceError;
		}
		u8* grown = static_cast<u8*>(std::calloc(static_cast<size_t>(capacity), 1));
		if (!grown)
		{
			count = 0;
			return eStatusDeviceError;
		}
		if (*bufferAddress && *sizeAddress > 0)
			std::memcpy(grown, *bufferAddress, *sizeAddress);
		std::free(*bufferAddress);
		*bufferAddress = grown;
		memoryPosition = static_cast<u32>(capacity);
	}
	if (count > 0)
		std::memcpy(*bufferAddress + at, source, static_cast<size_t>(count));
	// Overwriting earlier data leaves the size alone: 10 bytes at 20 of 100 need only 30.
	if (need > *sizeAddress)
		*sizeAddress = static_cast<u32>(need);
	return eStatusGood;
}

int CMemoryStream::RawFlush()
{
	return eStatusGood;
}
