#include "base/Stream.h"

#include <cstdlib>
#include <cstring>

#include <zlib.h>

namespace
{
// The zlib version the stream format was made with; zlib accepts any library of the same major version.
const char* const StreamZlibVersion = "1.1.3";

bool IsStreamSpace(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The stream is open, good and has the direction bit; an open good stream without it turns bad data.
bool IsOpenFor(u32 mode, i32& status, u32 direction)
{
	if (mode == 0 || status != CStream::eStatusGood)
		return false;
	if (!(mode & direction))
	{
		status = CStream::eStatusBadData;
		return false;
	}
	return true;
}
} // namespace

int CStreamBase::Close()
{
	mode = 0;
	status = 0;
	return 1;
}

CStream::~CStream()
{
	// The raw operations of the subclass are gone by now; its destructor has closed (and flushed) already.
	ReleaseBuffers();
}

int CStream::Init(u32 newMode, i32 newBaseOffset, i32 newLength)
{
	const bool reading = (newMode & eModeRead) != 0;
	const bool writing = (newMode & eModeWrite) != 0;
	if (reading == writing || ((newMode & eModeText) && (newMode & eModePositioned)) ||
		(writing && newBaseOffset != 0) || mode != 0 || status != 0)
	{
		status = eStatusDeviceError;
		return 0;
	}
	status = eStatusGood;
	buffer = static_cast<u8*>(std::malloc(eBufferSize));
	if (!buffer)
	{
		status = eStatusDeviceError;
		return 0;
	}
	mode = newMode;
	bufferSize = eBufferSize;
	end = reading ? 0 : bufferSize;
	position = 0;
	start = 0;
	baseOffset = newBaseOffset;
	length = newLength;
	compressedRead = 0;
	rewound = false;
	if ((mode & eModeLevelMask) == 0)
		return 1;
	workBuffer = static_cast<u8*>(std::malloc(eBufferSize));
	if (!workBuffer || !StartZlib())
	{
		ReleaseBuffers();
		mode = 0;
		status = eStatusDeviceError;
		return 0;
	}
	return 1;
}

int CStream::StartZlib()
{
	z_stream* zs = static_cast<z_stream*>(std::calloc(1, sizeof(z_stream)));
	if (!zs)
		return 0;
	int result;
	if (mode & eModeRead)
	{
		zs->next_in = workBuffer;
		zs->avail_in = 0;
		result = inflateInit_(zs, StreamZlibVersion, sizeof(z_stream));
	}
	else
	{
		zs->next_out = workBuffer;
		zs->avail_out = eBufferSize;
		result = deflateInit_(zs, static_cast<int>((mode & eModeLevelMask) >> eModeLevelShift), StreamZlibVersion,
							  sizeof(z_stream));
	}
	if (result != Z_OK)
	{
		std::free(zs);
		return 0;
	}
	zlibState = zs;
	return 1;
}

void CStream::EndZlib()
{
	if (!zlibState)
		return;
	if (mode & eModeRead)
		inflateEnd(zlibState);
	else
		deflateEnd(zlibState);
	std::free(zlibState);
	zlibState = nullptr;
}

void CStream::ReleaseBuffers()
{
	EndZlib();
	std::free(workBuffer);
	workBuffer = nullptr;
	std::free(buffer);
	buffer = nullptr;
	bufferSize = 0;
	end = position = 0;
}

int CStream::Close()
{
	const bool wasOpen = mode != 0;
	// A stream whose compression bits were cleared after it opened (the inner stream of an object archive) has only
	// moved raw bytes: its own zlib stream is dropped, not finished into the data.
	if (zlibState && (mode & eModeLevelMask) == 0)
		EndZlib();
	if (wasOpen && (mode & eModeWrite) && status == eStatusGood)
		Flush(Z_FINISH);
	ReleaseBuffers();
	const int result = wasOpen && status == eStatusGood ? 1 : 0;
	mode = 0;
	status = 0;
	return result;
}

bool CStream::CanRead()
{
	return IsOpenFor(mode, status, eModeRead);
}

bool CStream::CanWrite()
{
	return IsOpenFor(mode, status, eModeWrite);
}

i32 CStream::NextReadPosition(i32 streamOffset)
{
	// A positioned stream names every position; any stream names the start after a rewind, or when its start is
	// device position 0; otherwise the device continues where it stands.
	const i32 devicePosition = baseOffset + streamOffset;
	if ((mode & eModePositioned) || rewound || devicePosition == 0)
	{
		rewound = false;
		return devicePosition;
	}
	return -1;
}

void CStream::Refill()
{
	if (!zlibState)
	{
		start += position;
		position = 0;
		end = bufferSize;
		if (length >= 0 && end > length - start)
			end = length - start > 0 ? length - start : 0;
		if (end == 0)
		{
			status = eStatusEnd;
			return;
		}
		i32 count = end;
		status = RawRead(buffer, count, NextReadPosition(start));
		end = status == eStatusGood ? count : 0;
		if (status == eStatusGood && end == 0)
			status = eStatusEnd;
		return;
	}

	start += position;
	position = 0;
	end = Inflate(buffer, bufferSize);
}

i32 CStream::Inflate(u8* destination, i32 capacity)
{
	// One inflate call may take input without giving output (the zlib header, a block boundary); go on until the
	// output is full, the zlib stream ends, or the data ends.
	i32 produced = 0;
	while (status == eStatusGood && produced < capacity)
	{
		if (zlibState->avail_in == 0)
		{
			i32 count = bufferSize;
			if (length >= 0 && count > length - compressedRead)
				count = length - compressedRead > 0 ? length - compressedRead : 0;
			const int result = count > 0 ? RawRead(workBuffer, count, NextReadPosition(compressedRead)) : eStatusEnd;
			if (result != eStatusGood || count <= 0)
			{
				// What was inflated already is delivered; the next refill meets the end again.
				if (result != eStatusEnd || produced == 0)
					status = result != eStatusGood ? result : eStatusEnd;
				break;
			}
			compressedRead += count;
			zlibState->next_in = workBuffer;
			zlibState->avail_in = static_cast<uInt>(count);
		}
		zlibState->next_out = destination + produced;
		zlibState->avail_out = static_cast<uInt>(capacity - produced);
		const int result = inflate(zlibState, Z_NO_FLUSH);
		produced = capacity - static_cast<i32>(zlibState->avail_out);
		if (result == Z_STREAM_END)
		{
			if (produced == 0)
				status = eStatusEnd;
			break;
		}
		if (result != Z_OK)
			status = eStatusDeviceError;
	}
	return produced;
}

void CStream::Flush(int flushMode)
{
	// Hands the pending bytes at data to the device and keeps what it did not take at the front; answers how many it
	// took.
	auto writeOut = [this](u8* data, i32 pending, i32 devicePosition)
	{
		i32 count = pending;
		status = RawWrite(data, count, devicePosition);
		if (count < 0)
			count = 0;
		if (count > pending)
			count = pending;
		if (status == eStatusGood && count == 0)
		{
			// A device that takes nothing would keep the buffer full for ever.
			status = eStatusDeviceError;
		}
		std::memmove(data, data + count, static_cast<size_t>(pending - count));
		return count;
	};

	if (!zlibState)
	{
		do
		{
			if (position <= 0)
				break;
			const i32 count = writeOut(buffer, position, (mode & eModePositioned) ? start : -1);
			start += count;
			position -= count;
		} while (flushMode != Z_NO_FLUSH && status == eStatusGood);
		if (flushMode != Z_NO_FLUSH)
			RawFlush();
		return;
	}

	zlibState->next_in = buffer;
	zlibState->avail_in = static_cast<uInt>(position);
	bool first = true;
	bool finished = false;
	while (status == eStatusGood)
	{
		const int result = deflate(zlibState, flushMode);
		if (result == Z_STREAM_ERROR || (result == Z_BUF_ERROR && first))
		{
			status = eStatusDeviceError;
			break;
		}
		first = false;
		if (result == Z_STREAM_END)
			finished = true;
		const i32 pending = bufferSize - static_cast<i32>(zlibState->avail_out);
		if ((zlibState->avail_out == 0 || flushMode != Z_NO_FLUSH) && pending > 0)
		{
			const i32 count = writeOut(workBuffer, pending, -1);
			zlibState->next_out = workBuffer + (pending - count);
			zlibState->avail_out = static_cast<uInt>(bufferSize - (pending - count));
			continue;
		}
		if (flushMode == Z_NO_FLUSH ? zlibState->avail_in == 0 : (finished && pending == 0))
			break;
		if (result == Z_BUF_ERROR)
		{
			// No progress was possible and there is nothing to write: give up rather than spin.
			status = eStatusDeviceError;
			break;
		}
	}
	const i32 taken = position - static_cast<i32>(zlibState->avail_in);
	std::memmove(buffer, buffer + taken, static_cast<size_t>(position - taken));
	start += taken;
	position -= taken;
	if (flushMode != Z_NO_FLUSH)
		RawFlush();
}

CStream& CStream::Read(void* destination, u32 n)
{
	if (!CanRead())
		return *this;
	u8* out = static_cast<u8*>(destination);
	while (n > 0)
	{
		if (position >= end)
		{
			if (zlibState && n >= static_cast<u32>(bufferSize))
			{
				// A large read inflates straight into the caller's memory.
				start += position;
				position = end = 0;
				const i32 produced = Inflate(out, n > 0x40000000u ? 0x40000000 : static_cast<i32>(n));
				start += produced;
				out += produced;
				n -= static_cast<u32>(produced);
				if (status != eStatusGood)
					return *this;
				continue;
			}
			if (!zlibState && n >= static_cast<u32>(bufferSize))
			{
				// A large read goes straight to the caller's memory in one raw call.
				start += position;
				position = end = 0;
				i32 count = n > 0x40000000u ? 0x40000000 : static_cast<i32>(n);
				if (length >= 0 && count > length - start)
					count = length - start > 0 ? length - start : 0;
				if (count == 0)
				{
					status = eStatusEnd;
					return *this;
				}
				status = RawRead(out, count, NextReadPosition(start));
				if (status != eStatusGood)
					return *this;
				if (count <= 0)
				{
					status = eStatusEnd;
					return *this;
				}
				start += count;
				out += count;
				n -= static_cast<u32>(count);
				continue;
			}
			Refill();
			if (status != eStatusGood)
				return *this;
		}
		u32 take = static_cast<u32>(end - position);
		if (take > n)
			take = n;
		std::memcpy(out, buffer + position, take);
		position += static_cast<i32>(take);
		out += take;
		n -= take;
	}
	return *this;
}

CStream& CStream::ReadByte(u8& byte)
{
	if (!CanRead())
		return *this;
	if (position >= end)
	{
		Refill();
		if (status != eStatusGood)
			return *this;
	}
	byte = buffer[position++];
	return *this;
}

CStream& CStream::Write(const void* source, u32 n)
{
	if (!CanWrite())
		return *this;
	const u8* in = static_cast<const u8*>(source);
	if (position >= bufferSize)
		Flush(Z_NO_FLUSH);
	while (n > 0 && status == eStatusGood)
	{
		u32 take = static_cast<u32>(bufferSize - position);
		if (take > n)
			take = n;
		std::memcpy(buffer + position, in, take);
		position += static_cast<i32>(take);
		in += take;
		n -= take;
		if (position >= bufferSize)
			Flush(Z_NO_FLUSH);
	}
	return *this;
}

CStream& CStream::WriteByte(u8 byte)
{
	if (!CanWrite())
		return *this;
	if (position >= bufferSize)
	{
		Flush(Z_NO_FLUSH);
		if (status != eStatusGood)
			return *this;
	}
	buffer[position++] = byte;
	if (position >= bufferSize)
		Flush(Z_NO_FLUSH);
	return *this;
}

CStream& CStream::ReadLine(char* destination, u32 max, char delimiter)
{
	if (max == 0)
		return *this;
	destination[0] = 0;
	if (!CanRead())
		return *this;
	if (position >= end)
	{
		Refill();
		if (status != eStatusGood)
			return *this;
	}
	u32 stored = 0;
	for (;;)
	{
		u32 scan = static_cast<u32>(end - position);
		if (scan > max)
			scan = max;
		const u8* from = buffer + position;
		const void* found = std::memchr(from, static_cast<u8>(delimiter), scan);
		const u32 take = found ? static_cast<u32>(static_cast<const u8*>(found) - from) : scan;
		std::memcpy(destination + stored, from, take);
		stored += take;
		destination[stored] = 0;
		if (found)
		{
			position += static_cast<i32>(take) + 1;
			return *this;
		}
		position += static_cast<i32>(take);
		max -= take;
		if (max == 0)
			return *this;
		Refill();
		if (status != eStatusGood)
		{
			// A last line without delimiter is a good line; the next call meets the end.
			if (status == eStatusEnd && stored > 0)
				status = eStatusGood;
			return *this;
		}
	}
}

CStream& CStream::ReadStatement(char* destination, u32 max, u32 options, int* lineCounter)
{
	destination[0] = 0;
	if (!CanRead())
		return *this;
	const bool collapse = (options & eCollapseSpace) != 0;
	u32 n = 0;
	char previous = 0;
	bool inQuotes = false;
	bool inBlock = false;
	bool inLine = false;
	bool dataEnded = false;
	while (n < max)
	{
		if (position >= end)
		{
			Refill();
			if (status != eStatusGood)
			{
				dataEnded = true;
				break;
			}
		}
		const char c = static_cast<char>(buffer[position++]);

		if (c == '\n')
		{
			if (lineCounter)
				++*lineCounter;
			if (!inQuotes && !inBlock)
			{
				if (inLine)
				{
					inLine = false;
					if (n == 0 || (collapse && n == 1 && destination[0] == ' '))
					{
						previous = 0;
						continue;
					}
				}
				if (collapse && n > 0 && destination[n - 1] == ' ')
					--n;
				if (n > 0)
					break;
			}
		}
		else if (c == '"' && (options & eKeepQuoted) && !inBlock && !inLine)
			inQuotes = !inQuotes;

		// Comment detection.
		if (!inQuotes && !inBlock && !inLine)
		{
			if (c == '*' && (options & eBlockComments) && previous == '/')
			{
				inBlock = true;
				if (n > 0)
					--n;
			}
			else if (c == '/' && previous == '/' && (options & eLineComments) && ((options & eBlockComments) || n == 1))
			{
				inLine = true;
				if (n > 0)
					--n;
			}
		}
		else if (inBlock && c == '/' && previous == '*')
		{
			inBlock = false;
			continue;
		}

		// Storing.
		char stored = c;
		if (!inBlock && !inLine)
		{
			if (!collapse || inQuotes)
				destination[n++] = c;
			else if (IsStreamSpace(c))
			{
				if (n > 0 && !IsStreamSpace(previous))
				{
					destination[n++] = ' ';
					stored = ' ';
				}
			}
			else
				destination[n++] = c;
		}
		previous = stored;
	}
	if (dataEnded && collapse && !inQuotes && n > 0 && destination[n - 1] == ' ')
		--n;
	destination[n] = 0;
	if (dataEnded && status == eStatusEnd && n > 0)
		status = eStatusGood;
	return *this;
}

i32 CStream::Seek(i32 offset, int origin)
{
	if (!(mode & eModeRead))
	{
		status = eStatusBadData;
		return -1;
	}
	const bool rewind = offset == 0 && origin == 0;
	if (!rewind && (!(mode & eModePositioned) || zlibState))
	{
		status = eStatusBadData;
		return -1;
	}
	i64 target;
	if (origin == 0)
		target = offset;
	else if (origin == 1)
		target = static_cast<i64>(start) + position + offset;
	else if (origin == 2 && length >= 0)
		target = static_cast<i64>(length) + offset;
	else
		target = -1;
	if (target < 0 || (length >= 0 && target > length))
	{
		status = eStatusBadData;
		return -1;
	}
	if (zlibState)
	{
		// Rewinding a compressed stream starts inflating again from the device's start.
		inflateReset(zlibState);
		zlibState->avail_in = 0;
		compressedRead = 0;
		start = position = end = 0;
		rewound = true;
		return 0;
	}
	if (target >= start && target <= static_cast<i64>(start) + end)
	{
		position = static_cast<i32>(target - start);
		return static_cast<i32>(target);
	}
	start = static_cast<i32>(target);
	position = end = 0;
	rewound = true;
	return start;
}

CStream& CStream::StartCompression()
{
	if (!zlibState || mode == 0)
		return *this;
	if ((mode & eModeWrite) && status == eStatusGood)
		Flush(Z_FINISH);
	// Input already read past the end of the finished zlib stream belongs to the next one.
	const u8* leftover = zlibState->next_in;
	const uInt leftoverCount = (mode & eModeRead) ? zlibState->avail_in : 0;
	EndZlib();
	if (leftoverCount > 0)
		std::memmove(workBuffer, leftover, leftoverCount);
	if (!StartZlib())
	{
		status = eStatusBadData;
		return *this;
	}
	zlibState->avail_in = leftoverCount;
	return *this;
}

u32 CStream::Remaining() const
{
	if (!(mode & eModeRead) || zlibState || length < 0)
		return 0xFFFFFFFFu;
	const i64 left = static_cast<i64>(length) - start - position;
	return left > 0 ? static_cast<u32>(left) : 0;
}

int CStream::HasFlushed() const
{
	if (start > 0)
		return 1;
	if (zlibState && (zlibState->total_in > 0 || zlibState->total_out > 0))
		return 1;
	return 0;
}
