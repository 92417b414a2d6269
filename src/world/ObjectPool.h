/** @file
 * `CObjectPool`: fixed-size slots for the small objects that the game makes and drops in large numbers (commands,
 * missiles, explosions, debris, beams, mines, spawners, and item records of other subsystems).
 */
#pragma once

#include "platform/Types.h"

#include <cstddef>

/**
 * A pool of slots of one item size, handed out from blocks of 256 slots. Blocks are zero-filled when they are made
 * and never given back before the pool is destroyed; freed slots are reused first-in-last-out within their block,
 * from the lowest block that has a free slot. A slot handed out again is not cleared: it keeps the bytes of its
 * previous object until the constructor runs, so pooled classes initialise every field in their constructors.
 *
 * Each pooled class allocates all its objects from its own pool (its operator new, used by its registry create
 * function and every other creation site) and returns the memory with Free (its operator delete). The pools are
 * globals defined beside the classes they serve, constant-initialised, so that they are usable by any static
 * initialiser; destroying a pool frees every block without destroying objects still living in it.
 *
 * The block table grows as needed: a pool is not limited to 255 blocks.
 *
 * Cost: Allocate and Free scan the blocks (one comparison each) and do constant work otherwise; the allocator is called
 * only for a new block (one per 256 objects). No lock: callers hold the world semaphore.
 */
class CObjectPool
{
public:
	/** Slots per block. */
	static constexpr i32 eSlotsPerBlock = 256;

	/** An empty pool of slots of @p itemSize bytes (at least 1). */
	constexpr explicit CObjectPool(u32 itemSize) : itemSize(itemSize ? itemSize : 1) {}
	CObjectPool(const CObjectPool&) = delete;
	CObjectPool& operator=(const CObjectPool&) = delete;
	/** Frees every block and free stack; objects still live in them are not destroyed. */
	virtual ~CObjectPool();

	/**
	 * Answers the address of a free slot: the top of the free stack of the first block, in index order, that has
	 * one; a new block (slots handed out 0, 1, 2 ...) when none has. @p size is the requested object size, which
	 * must not exceed the item size; the pool does not look at it otherwise.
	 */
	void* Allocate(std::size_t size);

	/** Gives back a slot that this pool handed out and that is not free (anything else is a caller error). */
	void Free(void* address);

	/** Bytes per slot. */
	u32 GetItemSize() const { return itemSize; }
	/** Slots handed out and not yet freed. */
	u32 GetLiveCount() const { return liveCount; }
	/** Blocks in use. */
	i32 GetBlockCount() const { return blockCount; }
	/** Free slots of block @p index (0 for an index outside the table). */
	i32 GetFreeCount(i32 index) const;

private:
	/** One block of 256 slots and its stack of free slot indices. */
	struct CBlock
	{
		u8* address;
		u16* freeStack;
		i32 freeCount;
	};

	CBlock* blocks = nullptr; ///< blocks 0 .. blockCount - 1
	i32 blockCount = 0;
	i32 blockCapacity = 0;
	i32 lowestFree = 0; ///< no block below this index has a free slot
	u32 liveCount = 0;
	u32 itemSize;
};
