#include "base/Memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Small blocks come from malloc and are cleared here: glibc's calloc skips its per-thread cache, which makes it
// several times slower for the many small strings and nodes. Large blocks come from calloc, which gets fresh zero
// pages from the kernel without clearing them.
constexpr std::size_t LargeBlock = 64 * 1024;

[[noreturn]] void OutOfMemory(std::size_t size)
{
	std::fprintf(stderr, "Out of memory (%zu bytes requested)\n", size);
	std::abort();
}
} // namespace

void* AllocZeroed(std::size_t size)
{
	// A size of 0 still gives a distinct, freeable pointer.
	std::size_t bytes = size ? size : 1;
	void* memory = bytes < LargeBlock ? std::malloc(bytes) : std::calloc(bytes, 1);
	if (!memory)
	{
		OutOfMemory(size);
	}
	if (bytes < LargeBlock)
	{
		std::memset(memory, 0, bytes);
	}
	return memory;
}

void FreeMemory(void* memory)
{
	std::free(memory);
}

void* ResizeMemory(void* memory, std::size_t oldSize, std::size_t newSize)
{
	if (!memory)
	{
		return AllocZeroed(newSize);
	}
	std::size_t bytes = newSize ? newSize : 1;
	void* moved = std::realloc(memory, bytes);
	if (!moved)
	{
		OutOfMemory(newSize);
	}
	if (bytes > oldSize)
	{
		std::memset(static_cast<char*>(moved) + oldSize, 0, bytes - oldSize);
	}
	return moved;
}
