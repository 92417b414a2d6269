/** @file
 * `CObjectPool`: fixed-size slots for the small objects that the game makes and drops in large numbers (commands,
 * missiles, explosions, debris, beams, mines, spawners, and item records of other subsystems).
 */
#pragma once

#include "platform/Types.h"

#include <bit>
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
 * initialiser; destroying a pool frees every block without destroying objects still living in it. A pooled class
 * names the class its pool is sized for as `PoolSlotClass`, so that registering a larger subclass that would inherit
 * its operator new does not compile (CreateRegisteredObject); Allocate refuses a larger size at run time as well.
 *
 * The block table grows as needed: a pool is not limited to 255 blocks.
 *
 * Cost: Allocate and Free take constant time whatever the number of blocks. Each block lies in a region of its own,
 * whose size and alignment are the power of two that holds a 16-byte header (the block's index) and the 256 slots, so
 * Free finds a slot's block by masking the address (the region's bytes past the slots are address space, not memory
 * the pool touches); Allocate finds the lowest block with a free slot in a two-level bit set (one bit per block,
 * one summary bit per 64 blocks). The heap is called only for a new block (one per 256 objects). No lock: callers hold
 * the world semaphore.
 */
class CObjectPool
{
public:
	/** Slots per block. */
	static constexpr i32 eSlotsPerBlock = 256;
	/** Bytes before the first slot of a block: its index (and the alignment of the slots). */
	static constexpr std::size_t eBlockHeader = 16;

	/** An empty pool of slots of @p itemSize bytes (at least 1). */
	constexpr explicit CObjectPool(u32 itemSize)
		: itemSize(itemSize ? itemSize : 1),
		  regionSize(std::bit_ceil(eBlockHeader + static_cast<std::size_t>(this->itemSize) * eSlotsPerBlock))
	{
	}
	CObjectPool(const CObjectPool&) = delete;
	CObjectPool& operator=(const CObjectPool&) = delete;
	/** Frees every block and free stack; objects still live in them are not destroyed. */
	virtual ~CObjectPool();

	/**
	 * Answers the address of a free slot: the top of the free stack of the first block, in index order, that has
	 * one; a new block (slots handed out 0, 1, 2 ...) when none has. @p size is the size of the object to be built
	 * there: a size above the item size (a class larger than the one the pool serves) is refused with a message on
	 * standard error and the end of the program, as an exhausted heap is, rather than overflowing the slot.
	 */
	void* Allocate(std::size_t size);

	/** Gives back a slot that this pool handed out and that is not free (anything else is a caller error; a slot
	 * already free, or an address that masks to no block of this pool, is ignored). */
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
		u8* address; ///< slot 0; the block's region (and its header) begins eBlockHeader bytes before
		u16* freeStack;
		i32 freeCount;
	};

	/** Makes block blockCount (growing the tables when full) and answers its index. */
	i32 AddBlock();
	/** Records whether block @p index has a free slot in the two bit sets. */
	void MarkFree(i32 index, bool hasFree);
	/** The lowest block with a free slot; blockCount when none has one. */
	i32 LowestFree() const;

	CBlock* blocks = nullptr;  ///< blocks 0 .. blockCount - 1
	u64* freeBlocks = nullptr; ///< bit b of word w: block 64 w + b has a free slot
	u64* freeWords = nullptr;  ///< bit b of word w: freeBlocks[64 w + b] is not 0
	i32 blockCount = 0;
	i32 blockCapacity = 0; ///< a multiple of 64 * 64 once the tables exist
	u32 liveCount = 0;
	u32 itemSize;
	std::size_t regionSize; ///< power of two holding the header and 256 slots: the alignment of every block
};
