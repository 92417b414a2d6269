/** @file
 * The program's one allocator: zero-filled heap memory behind every object and buffer.
 */
#pragma once

#include <cstddef>

/**
 * Returns @p size bytes of heap memory filled with zero; memory goes back with FreeMemory (the standard library's
 * free). A size of 0 still gives a distinct pointer. Never returns null: when the heap is exhausted the program
 * prints a message to standard error and terminates, so callers do not test the result.
 */
void* AllocZeroed(std::size_t size);

/** Gives back memory from AllocZeroed; null is allowed. */
void FreeMemory(void* memory);

/**
 * Moves a block from AllocZeroed to one of @p newSize bytes, as a new allocation, a copy of the first
 * min(oldSize, newSize) bytes and a free of the old block would, but in place when the heap can: bytes past
 * @p oldSize are zero. @p memory may be null (then @p oldSize must be 0). Terminates like AllocZeroed when the heap is
 * exhausted. Only for contents that may move as plain bytes.
 */
void* ResizeMemory(void* memory, std::size_t oldSize, std::size_t newSize);

/**
 * Base of the classes whose objects come from AllocZeroed, so that every field is zero before the constructor runs.
 * Derive from it (the serialisable and reference-counted roots do) instead of writing operator new per class.
 * Placement new stays available for arrays that construct records in place.
 */
class CZeroedAlloc
{
public:
	static void* operator new(std::size_t size) { return AllocZeroed(size); }
	static void* operator new[](std::size_t size) { return AllocZeroed(size); }
	static void* operator new(std::size_t, void* place) noexcept { return place; }
	static void operator delete(void* memory) noexcept { FreeMemory(memory); }
	static void operator delete[](void* memory) noexcept { FreeMemory(memory); }
	static void operator delete(void*, void*) noexcept {}
};
