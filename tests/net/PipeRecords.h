/** @file
 * Whole records through a pipe, for the tests whose peers run in child processes.
 */
#pragma once

#include <cstddef>
#include <sys/types.h>
#include <unistd.h>

/** Writes all @p size bytes; false when the pipe fails. */
inline bool WriteAll(int fd, const void* data, size_t size)
{
	const unsigned char* bytes = static_cast<const unsigned char*>(data);
	while (size)
	{
		const ssize_t n = write(fd, bytes, size);
		if (n <= 0)
		{
			return false;
		}
		bytes += n;
		size -= static_cast<size_t>(n);
	}
	return true;
}

/** Reads all @p size bytes; false at the end of the pipe or when it fails. */
inline bool ReadAll(int fd, void* data, size_t size)
{
	unsigned char* bytes = static_cast<unsigned char*>(data);
	while (size)
	{
		const ssize_t n = read(fd, bytes, size);
		if (n <= 0)
		{
			return false;
		}
		bytes += n;
		size -= static_cast<size_t>(n);
	}
	return true;
}
